#!/bin/sh
# A page of 50 transparency group forms in 5 chains of 10, each drawn by the
# one before under a clip of curves, each with a shading under a clip of its
# own and 3,000 filled squares (about 150,000 content lines,
# bench/form_pages.py): `quillon-bench render-write` interprets it into
# high-level items and writes them back as the page's content, beside
# `mutool trace` of the same page, and the same page with plain forms for the
# memory baseline. The row and the targets as in clip_group_vs_mutool.sh
# (bench/form_bench.py): the whole process within 2 x `mutool trace`, the
# peak memory within 2 x that of the page with plain forms.
#
# Usage: bench/nested_groups_vs_mutool.sh [build folder of the bench preset] [runs]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/perf}
runs=${2:-3}

. "$here/bench/bench_files.sh"
bench_form_page "$here" "$build" "$runs" nested-groups
