#!/bin/sh
# Runs the commands of docs/writing-a-gauge.md, so that the guide stays true.
# The guide's gauges are the scaffold's trial build of each kind (vsidial the
# needle, flapsup the plate, speedtape the tape, terrain the light), found in
# SCAFFOLD_DIST; its pictures go to a scratch folder. A command that says
# "refused" must fail with one line; one that says "prints: TEXT" must print
# TEXT. make, ctest and serve are what ran this test, or run until stopped,
# so they are only counted.
#   guide_test.sh PROJECT SCAFFOLD_DIST SCAFFOLD_FOLDERS SCRATCH
set -u
project=$1 scaffold_dist=$2 scaffold_folders=$3 scratch=$4
guide=$project/docs/writing-a-gauge.md
rm -rf "$scratch"
mkdir -p "$scratch/root/gauges/velmira" "$scratch/out"
cd "$project" || exit 1

kind_of() {
    case $1 in
        vsidial) echo needle ;; flapsup) echo plate ;; speedtape) echo tape ;; terrain) echo light ;; *) echo "" ;;
    esac
}

failures=0 ran=0 counted=0
fail() {
    echo "FAILED: $command: $*"
    failures=$((failures + 1))
}

# The guide's commands: its indented lines that start with one of the tools.
grep -E '^    (scripts/new-gauge|\./gaugehost|mkdir|make|ctest) ' "$guide" | sed 's/^    //' >"$scratch/commands"
while IFS= read -r line; do
    command=${line%%#*}
    command=$(printf '%s' "$command" | sed 's/ *$//')
    comment=
    case $line in *"#"*) comment=${line#*#} ;; esac
    case $command in
        make* | ctest* | *" serve "*) counted=$((counted + 1)); continue ;;
    esac
    ran=$((ran + 1))
    # The guide's gauge names stand for the scaffold's trial modules.
    run=$(printf '%s' "$command" | sed -e "s|dist/\([A-Za-z0-9_.-]*\)\.gau|$scaffold_dist/new-gauge-KIND:\1.gau|g" -e "s|out/|$scratch/out/|g" -e "s|^mkdir -p out$|mkdir -p $scratch/out|")
    for name in vsidial flapsup speedtape terrain; do
        run=$(printf '%s' "$run" | sed "s|new-gauge-KIND:$name\.gau|new-gauge-$(kind_of $name).gau|g")
    done
    case $run in
        scripts/new-gauge*) run="$run --root $scratch/root" ;;
    esac
    sh -c "$run" >"$scratch/stdout" 2>"$scratch/stderr" </dev/null
    status=$?
    case $comment in
        *refused*)
            [ $status -eq 2 ] || fail "exit $status, not 2"
            [ "$(wc -l <"$scratch/stderr")" -eq 1 ] || fail "said $(wc -l <"$scratch/stderr") lines, not one: $(cat "$scratch/stderr")" ;;
        *)
            [ $status -eq 0 ] || fail "exit $status: $(cat "$scratch/stderr")" ;;
    esac
    case $comment in
        *"prints: "*)
            text=${comment#*prints: }
            grep -qF -- "$text" "$scratch/stdout" || fail "did not print \"$text\": $(cat "$scratch/stdout")" ;;
    esac
    # A gauge the guide makes is the scaffold's trial of its kind, but for its name.
    case $command in
        scripts/new-gauge*)
            if [ $status -eq 0 ]; then
                name=$(printf '%s' "$command" | awk '{print $2}')
                kind=$(kind_of "$name")
                [ -n "$kind" ] || { fail "makes $name, which is none of the guide's names"; continue; }
                ( cd "$scaffold_folders/$kind/gauges/new-gauge-$kind" && find . -type f ! -name package.txt | sort | while read -r file; do
                    sed "s/new-gauge-$kind/$name/g" "$file" | cmp -s - "$scratch/root/gauges/$name/$file" || echo "$file"
                done ) >"$scratch/differs"
                [ ! -s "$scratch/differs" ] || fail "wrote other files than the build's trial of $kind: $(cat "$scratch/differs")"
            fi ;;
    esac
done <"$scratch/commands"
rm -rf "$scratch"
echo "$((ran - failures)) passed, $failures failed"
[ $failures -eq 0 ] && [ $ran -gt 5 ] && [ $counted -gt 0 ]
