#!/bin/sh
# Pages of 250 and 1,000 marked-content sequences left open, each before a
# fill or before a fill in a clip group of its own, interpreted and written
# back by `quillon-bench render-write`, beside `mutool trace`
# (bench/unclosed_sequences_vs_mutool.py says what it prints).
#
# Usage: bench/unclosed_sequences_vs_mutool.sh [build folder of the bench preset] [runs]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/perf}
runs=${2:-5}

. "$here/bench/bench_files.sh"
bench_require
bench_build "$build"
python3 "$here/bench/unclosed_sequences_vs_mutool.py" "$build/bench/quillon-bench" "$runs" "$build/vs_qpdf"
