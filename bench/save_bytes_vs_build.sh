#!/bin/bash
# Saves corpus files with two builds of the library and compares the bytes,
# for a change that must not alter any output (a faster save, say):
#
#   bench/save_bytes_vs_build.sh OLD_LIB_DIR [EVERY]
#
# OLD_LIB_DIR holds the libquillon.so of the build to compare with (copy it
# there before the change); the new one is the bench build's
# (build/bench/bench/quillon-bench, built with the change). Every EVERY-th
# file (default 6) of tests/corpus/*/manifest.tsv that qpdf reads is saved by
# both; the files must be the same bytes (an /ID the save makes is blanked),
# the warning counts the same, and a file one build refuses the other must
# refuse with the same message. Exits 1 on any difference.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
old=${1:?usage: save_bytes_vs_build.sh OLD_LIB_DIR [EVERY]}
every=${2:-6}
bench=$root/build/bench/bench/quillon-bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
blank_id() { LC_ALL=C sed 's/\/ID *\[<[0-9A-Fa-f]*> *<[0-9A-Fa-f]*>\]/\/ID[]/' "$1"; }

same=0 differ=0 refused=0 index=0
for manifest in "$root"/tests/corpus/*/manifest.tsv; do
    folder=$(dirname "$manifest")
    while IFS=$'\t' read -r path bytes check pages encrypted password; do
        case "$check" in 0 | 2 | 3) ;; *) continue ;; esac
        index=$((index + 1))
        [ $((index % every)) -eq 0 ] || continue
        args=()
        [ -n "$password" ] && [ "$password" != "-" ] && args=(--password "$password")
        for side in old new; do
            lib=$([ $side = old ] && echo "$old" || echo "")
            LD_LIBRARY_PATH=$lib timeout 60 "$bench" save "$folder/$path" "$work/$side.pdf" "${args[@]}" \
                >"$work/$side.out" 2>"$work/$side.err"
            echo $? >"$work/$side.rc"
        done
        if ! cmp -s "$work/old.rc" "$work/new.rc" || ! cmp -s "$work/old.err" "$work/new.err" ||
            ! cmp -s "$work/old.out" "$work/new.out"; then
            differ=$((differ + 1))
            echo "differs (exit, message or warnings): $path"
        elif [ "$(cat "$work/new.rc")" != 0 ]; then
            refused=$((refused + 1))
        elif cmp -s "$work/old.pdf" "$work/new.pdf" || cmp -s <(blank_id "$work/old.pdf") <(blank_id "$work/new.pdf"); then
            same=$((same + 1))
        else
            differ=$((differ + 1))
            echo "differs (bytes): $path"
        fi
    done < <(tail -n +2 "$manifest")
done
echo "same bytes: $same, refused alike: $refused, different: $differ"
[ "$differ" -eq 0 ]
