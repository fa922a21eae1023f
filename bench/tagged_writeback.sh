#!/bin/sh
# Every page of a tagged document written back by quillon-rewrite (the
# first painted path of each page recoloured, `--edit recolour-path`; the
# dense files with no edit), beside the same document untagged, at sizes 4
# times apart; the output of the shape whose recoloured path is the shared
# form's item written back again with no edit; and, through quillon-bench,
# the first item of every page of each shape deleted or moved to the end of
# its page. The files are made by bench/tagged_pages.py (its shapes: the
# page's own content, each page its own tagged form, one tagged form on
# every page drawn after or before the page's square, 10 or 100 P elements
# a page under one Document element, 10 P a page under a Sect of the page's
# own) and kept in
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
    printf "%.3f" "$best"
}

bench=$(dirname "$host")/../bench/quillon-bench
[ -x "$bench" ] || bench=$(find "$build" -name quillon-bench -type f -perm -u+x | head -1)

printf "| shape | pages | tagged s | untagged s | tagged / untagged | time / time at 1/4 the pages |\n"
printf "|---|---:|---:|---:|---:|---:|\n"
verdict=""
previous=""
# row NAME PAGES TAGGED UNTAGGED COMMAND...: the command run on each file
# (FILE in it stands for the file).
row() {
    name=$1 n=$2 tagged=$3 plain=$4
    shift 4
    t=$(best sh -c "$(echo "$*" | sed "s|FILE|$tagged|g")")
    u=$(best sh -c "$(echo "$*" | sed "s|FILE|$plain|g")")
    ratio=$(echo "scale=2; $t / $u" | bc)
    growth="-"
    if [ -n "$previous" ]; then
        growth=$(echo "scale=2; $t / $previous" | bc)
        [ "$(echo "$growth > 5" | bc)" = 1 ] && verdict="$verdict $name-$n grows $growth;"
    fi
    [ "$(echo "$ratio > 3" | bc)" = 1 ] && verdict="$verdict $name-$n tagged $ratio x untagged;"
    printf "| %s | %d | %s | %s | %s | %s |\n" "$name" "$n" "$t" "$u" "$ratio" "$growth"
    previous=$t
}
files() {
    # The tagged and untagged files of the shape at n pages.
    [ -f "$work/$1-$2.pdf" ] || python3 "$here/bench/tagged_pages.py" "$1" "$2" "$work/$1-$2.pdf"
    [ -f "$work/$1-$2-untagged.pdf" ] || python3 "$here/bench/tagged_pages.py" "$1" "$2" "$work/$1-$2-untagged.pdf" --untagged
}
for shape in page own shared formfirst dense; do
    previous=""
    for pages in $sizes; do
        n=$pages
        [ "$shape" = dense ] && n=$((pages * 10 / 16))
        files "$shape" "$n"
        edit="--edit recolour-path"
        [ "$shape" = dense ] && edit=""
        row "$shape" "$n" "$work/$shape-$n.pdf" "$work/$shape-$n-untagged.pdf" "$host FILE $work/out.pdf $edit"
    done
done
# The form's own item recoloured on every page, written back again with no
# edit.
previous=""
for n in $sizes; do
    "$host" "$work/formfirst-$n.pdf" "$work/formfirst-$n-once.pdf" --edit recolour-path >/dev/null 2>&1
    "$host" "$work/formfirst-$n-untagged.pdf" "$work/formfirst-$n-untagged-once.pdf" --edit recolour-path >/dev/null 2>&1
    row "formfirst again" "$n" "$work/formfirst-$n-once.pdf" "$work/formfirst-$n-untagged-once.pdf" "$host FILE $work/out.pdf"
done
# Every shape: the first item of every page deleted, or moved to the end of
# its page, then the document saved.
if [ -x "$bench" ]; then
    for shape in page own shared formfirst dense ten sect; do
        for job in delete-write move-write; do
            previous=""
            for pages in $sizes; do
                n=$pages
                [ "$shape" = dense ] && n=$((pages * 10 / 16))
                files "$shape" "$n"
                row "$shape $job" "$n" "$work/$shape-$n.pdf" "$work/$shape-$n-untagged.pdf" "$bench $job FILE $work/out.pdf"
            done
        done
    done
else
    echo "no quillon-bench under $build: the delete and move rows are left out" >&2
fi
echo
if [ -z "$verdict" ]; then
    echo "targets met: 4 x the pages within 5 x the time, tagged within 3 x untagged"
else
    echo "targets missed:$verdict"
fi
