#!/bin/sh
# Runs the stand-in host, build/gaugehost/gaugehost.exe, under Wine:
#   ./gaugehost.sh check dist/*.gau
# It uses the build's own Wine prefix (build/wine-prefix, the one the tests
# use), made on first use, quiet and without a crash dialog; the arguments
# and the exit status pass through unchanged. Build it first with make.
here=$(cd "$(dirname "$0")" && pwd)
program="$here/build/gaugehost/gaugehost.exe"
if [ ! -f "$program" ]; then
    echo "gaugehost: $program is not built; run make first" >&2
    exit 2
fi
command -v wine >/dev/null 2>&1 || { echo "gaugehost: wine is not installed; run make first" >&2; exit 2; }
prefix="$here/build/wine-prefix"
"$here/cmake/wine-run" "$prefix" --prepare || { echo "gaugehost: cannot prepare the Wine prefix $prefix" >&2; exit 2; }
exec "$here/cmake/wine-run" "$prefix" "$program" "$@"
