#!/bin/sh
# The ./gaugehost launcher called through a symbolic link from another
# folder: it still finds the build, and the answer passes through in LF lines.
#   launcher_test.sh PROJECT_ROOT
set -e
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
ln -s "$1/gaugehost" "$folder/gh"
cd "$folder"
./gh --version > answer.txt 2> errors.txt
printf 'gaugehost 1.0.0\n' > expected.txt
cmp -s answer.txt expected.txt || { echo "through a link, --version printed:"; od -c answer.txt errors.txt; exit 1; }
