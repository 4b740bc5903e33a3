#!/bin/sh
# A command line longer than Windows takes, refused by the ./gaugehost
# launcher before Wine (which would end it with exit status 1 and no word):
#   launcher_line_test.sh PROJECT_ROOT
# The longest line Windows takes still reaches the program, and characters
# outside ASCII count as the UTF-16 units Windows counts, not as bytes.
set -e
root=$1
fail() { echo "$*"; exit 1; }
cd "$root"
program="$root/build/tools/gaugehost/gaugehost.exe"
errors="$root/build/launcher-line.$$"
answer() {
    set +e
    ./gaugehost "$@" >/dev/null 2>"$errors"
    status=$?
    set -e
    message=$(cat "$errors")
    rm -f "$errors"
}
# "Z:..." in quotes, then " version " and the word.
room=$((32766 - (${#program} + 4) - 9))
word=$(head -c "$room" /dev/zero | tr '\0' x)
too_long='gaugehost: the command line is too long'
answer version "$word"
[ "$status" = 2 ] && [ "$message" = "gaugehost: version takes no arguments; usage: gaugehost version" ] ||
    fail "the longest line Windows takes: exit $status: $message"
answer version "${word}x"
[ "$status" = 2 ] && [ "$message" = "$too_long (32767 characters; Windows takes at most 32766)" ] ||
    fail "one character more: exit $status: $message"
# 3000 settings, as a script might give them.
settings=$(yes -- '--set 73=1' | head -3000)
# shellcheck disable=SC2086
answer render dist/tornsey.gau $settings -o "$root/build/long-line.png"
[ "$status" = 2 ] && [ "${message#"$too_long"}" != "$message" ] || fail "3000 settings: exit $status: $message"
[ ! -e "$root/build/long-line.png" ] || fail "3000 settings left a picture"
# 20000 e-acute: 40000 bytes, 20000 characters.
accents=$(printf '%s' "$word" | head -c 20000 | sed 's/x/\xc3\xa9/g')
answer version "$accents"
[ "$status" = 2 ] && [ "$message" = "gaugehost: version takes no arguments; usage: gaugehost version" ] ||
    fail "20000 characters outside ASCII: exit $status: $message"
echo "a line of 32766 characters reaches the program; 32767, and 3000 settings, are refused before Wine"
