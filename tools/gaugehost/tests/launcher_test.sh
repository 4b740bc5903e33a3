#!/bin/sh
# The ./gaugehost launcher as a caller meets it:
#   launcher_test.sh PROJECT_ROOT
# - called through a symbolic link from another folder, it still finds the
#   build, and the answer passes through in LF lines;
# - started eight at a time while the prefix's Wine server is down, beside a
#   ninth run that keeps the prefix busy, each answer's pipe closes with its
#   own launcher, not when the server ends (the busy run outlives them all).
set -e
root=$1
folder=$(mktemp -d)
holder=''
cleanup() {
    [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
    [ ! -d "$folder/project/build/wine-prefix" ] ||
        WINEPREFIX="$folder/project/build/wine-prefix" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$folder"
}
trap cleanup EXIT
fail() { echo "$*"; exit 1; }

ln -s "$root/gaugehost" "$folder/gh"
cd "$folder"
./gh --version > answer.txt 2> errors.txt || { echo "through a link, --version failed (exit $?):"; cat errors.txt; exit 1; }
printf 'gaugehost 1.0.0\n' > expected.txt
cmp -s answer.txt expected.txt || { echo "through a link, --version printed:"; od -c answer.txt errors.txt; exit 1; }

# A project of its own around the built program, with a copy of the prefix
# whose server no other test uses.
project="$folder/project"
mkdir -p "$project/cmake" "$project/build/tools/gaugehost"
cp "$root/gaugehost" "$project/"
ln -s "$root/cmake/wine-run" "$project/cmake/"
ln -s "$root/build/tools/gaugehost/gaugehost.exe" "$project/build/tools/gaugehost/"
ln -s "$root/dist" "$project/"
"$root/cmake/wine-prefix-copy" "$root/build/wine-prefix" "$project/build/wine-prefix"
cd "$project"
bound=15000    # ms for one cold start read to its end; the busy run lasts 40 s at most
timeout 40 ./gaugehost serve dist/velmira.gau --port 0 </dev/null >/dev/null 2>&1 &
holder=$!
runs=''
for i in 1 2 3 4 5 6 7 8; do
    (
        started=$(date +%s%N)
        ./gaugehost --version 2>&1 | cat > "answer$i.txt"
        echo $((($(date +%s%N) - started) / 1000000)) > "ms$i.txt"
    ) &
    runs="$runs $!"
done
wait $runs
slowest=0
for i in 1 2 3 4 5 6 7 8; do
    cmp -s "answer$i.txt" ../expected.txt || { echo "cold start $i printed:"; od -c "answer$i.txt"; exit 1; }
    ms=$(cat "ms$i.txt")
    [ "$ms" -le "$bound" ] || fail "cold start $i: its output closed after $ms ms (bound $bound ms)"
    [ "$ms" -le "$slowest" ] || slowest=$ms
done
kill -0 "$holder" 2>/dev/null || fail "the busy serve run ended before the eight cold starts did"
echo "eight cold starts beside a busy run: the slowest output closed after $slowest ms"
