#!/bin/sh
# Lexer throughput next to qpdf --check on the same uncompressed file.
# Usage: bench/lexer_vs_qpdf.sh [build folder of the bench preset] [source PDF]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/bench}
source=${2:-$here/tests/corpus/sample-files/009-pdflatex-geotopo/GeoTopo-komprimiert.pdf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Uncompressed streams and no object streams: every byte is PDF syntax.
qpdf --qdf --object-streams=disable "$source" "$work/plain.pdf"
bytes=$(stat -c %s "$work/plain.pdf")

QUILLON_BENCH_PDF="$work/plain.pdf" "$build/bench/quillon_bench" --benchmark_filter='LexWholeFile|ParseWholeFile' \
    --benchmark_min_time=1

start=$(date +%s.%N)
qpdf --check "$work/plain.pdf" > /dev/null || true
end=$(date +%s.%N)
echo "qpdf --check: $(echo "$bytes $start $end" | awk '{printf "%.1f MB/s (%.3f s for %d bytes)", $1 / ($3 - $2) / 1048576, $3 - $2, $1}')"
