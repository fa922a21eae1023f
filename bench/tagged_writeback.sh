#!/bin/sh
# Every page of a tagged document written back by quillon-rewrite (the
# first painted path of each page recoloured, `--edit recolour-path`; the
# dense files with no edit), beside the same document untagged, at sizes 4
# times apart. The files are made by bench/tagged_pages.py (its shapes: the
# page's own content, each page its own tagged form, one tagged form on
# every page, 100 P elements a page under one Document element) and kept in
# the build folder. Each figure is the best of the runs (wall seconds, one
# process a run). Below the table: whether 4 times the pages costs at most 5
# times the time, and a tagged document at most 3 times the untagged one.
#
# Usage: bench/tagged_writeback.sh [build folder with quillon-rewrite] [runs] [sizes...]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/perf}
runs=${2:-3}
shift 2 2>/dev/null || shift $#
sizes=${*:-400 1600 6400}
host=$build/examples/quillon-rewrite
[ -x "$host" ] || host=$(find "$build" -name quillon-rewrite -type f -perm -u+x | head -1)
[ -x "$host" ] || { echo "no quillon-rewrite under $build" >&2; exit 1; }
work=$build/tagged_writeback
mkdir -p "$work"

best() {
    # The best wall time of the runs of the command.
    best=""
    i=0
    while [ $i -lt "$runs" ]; do
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
        i=$((i + 1))
    done
    printf "%.2f" "$best"
}

printf "| shape | pages | tagged s | untagged s | tagged / untagged | time / time at 1/4 the pages |\n"
printf "|---|---:|---:|---:|---:|---:|\n"
verdict=""
for shape in page own shared dense; do
    previous=""
    for pages in $sizes; do
        n=$pages
        [ "$shape" = dense ] && n=$((pages * 10 / 16))
        tagged=$work/$shape-$n.pdf
        plain=$work/$shape-$n-untagged.pdf
        [ -f "$tagged" ] || python3 "$here/bench/tagged_pages.py" "$shape" "$n" "$tagged"
        [ -f "$plain" ] || python3 "$here/bench/tagged_pages.py" "$shape" "$n" "$plain" --untagged
        edit="--edit recolour-path"
        [ "$shape" = dense ] && edit=""
        # shellcheck disable=SC2086
        t=$(best "$host" "$tagged" "$work/out.pdf" $edit)
        # shellcheck disable=SC2086
        u=$(best "$host" "$plain" "$work/out.pdf" $edit)
        ratio=$(echo "scale=2; $t / $u" | bc)
        growth="-"
        if [ -n "$previous" ]; then
            growth=$(echo "scale=2; $t / $previous" | bc)
            [ "$(echo "$growth > 5" | bc)" = 1 ] && verdict="$verdict $shape-$n grows $growth;"
        fi
        [ "$(echo "$ratio > 3" | bc)" = 1 ] && verdict="$verdict $shape-$n tagged $ratio x untagged;"
        printf "| %s | %d | %s | %s | %s | %s |\n" "$shape" "$n" "$t" "$u" "$ratio" "$growth"
        previous=$t
    done
done
echo
if [ -z "$verdict" ]; then
    echo "targets met: 4 x the pages within 5 x the time, tagged within 3 x untagged"
else
    echo "targets missed:$verdict"
fi
