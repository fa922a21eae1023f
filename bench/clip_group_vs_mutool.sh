#!/bin/sh
# A page whose transparency group form holds 5,000 filled squares, drawn
# under a clip path of 10,000 curves: `quillon-bench render-write` interprets
# it into high-level items and writes them back as the page's content (the
# group, as read, is painted by its form again), beside `mutool trace` of the
# same page (its output thrown away), and the same page with a plain form
# for the memory baseline. Each command runs as its own process several
# times; the row gives the median wall time and peak memory of the process,
# and the seconds of the interpretation and of the write-back measured
# inside it (medians). Below the row it prints whether the targets are met:
# the whole process within 2 x `mutool trace`, the peak memory within 2 x
# that of the page with a plain form (bench/form_bench.py).
#
# Usage: bench/clip_group_vs_mutool.sh [build folder of the bench preset] [runs]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/perf}
runs=${2:-3}

. "$here/bench/bench_files.sh"
bench_form_page "$here" "$build" "$runs" clip-group
