#!/bin/sh
# Open and page count through quillon-info next to qpdf --show-npages, on the
# largest files of the corpus and on generated files of 10,000 pages (one
# with a classic cross-reference table, one rewritten by qpdf with object
# streams and a cross-reference stream). Each figure is the median of the
# runs of one process per run, start-up included.
# Usage: bench/open_pages_vs_qpdf.sh [build folder of the bench preset] [runs]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/bench}
runs=${2:-15}
corpus=$here/tests/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/pages-10000.pdf" <<'PY'
# 10,000 pages, each with its own small content stream, under a page tree of
# nodes of 100 kids: the shape most producers write for long documents.
import sys
pages, width = 10000, 100
objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
font = 3
objects[font] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
next_number = 4
nodes = []
for first in range(0, pages, width):
    nodes.append((next_number, list(range(first, min(first + width, pages)))))
    next_number += 1
kids = {}
for node, indices in nodes:
    kids[node] = []
    for index in indices:
        page, content = next_number, next_number + 1
        next_number += 2
        text = b"BT /F1 24 Tf 72 720 Td (Page %d) Tj ET" % (index + 1)
        objects[content] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text)
        objects[page] = (b"<< /Type /Page /Parent %d 0 R /Contents %d 0 R "
                         b"/Resources << /Font << /F1 %d 0 R >> >> >>" % (node, content, font))
        kids[node].append(page)
    objects[node] = (b"<< /Type /Pages /Parent 2 0 R /Count %d /Kids [%s] >>"
                     % (len(indices), b" ".join(b"%d 0 R" % k for k in kids[node])))
objects[2] = (b"<< /Type /Pages /Count %d /MediaBox [0 0 612 792] /Kids [%s] >>"
              % (pages, b" ".join(b"%d 0 R" % n for n, _ in nodes)))
out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
offsets = {}
for number in sorted(objects):
    offsets[number] = len(out)
    out += b"%d 0 obj\n%s\nendobj\n" % (number, objects[number])
xref = len(out)
size = max(objects) + 1
out += b"xref\n0 %d\n0000000000 65535 f \n" % size
for number in range(1, size):
    out += b"%010d 00000 n \n" % offsets[number]
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
open(sys.argv[1], "wb").write(out)
PY
qpdf --object-streams=generate "$work/pages-10000.pdf" "$work/pages-10000-objstm.pdf"

# The largest files of the corpus that qpdf opens.
for folder in "$corpus"/*/; do
    awk -F '\t' -v folder="$folder" 'NR > 1 && $4 != "-" {print $2 "\t" folder $1}' "$folder/manifest.tsv"
done | sort -rn | head -5 | cut -f2 > "$work/largest"

python3 - "$build/examples/quillon-info" "$runs" "$work/largest" "$work/pages-10000.pdf" \
    "$work/pages-10000-objstm.pdf" <<'PY'
import os, statistics, subprocess, sys, time
info, runs = sys.argv[1], int(sys.argv[2])
files = sys.argv[4:] + open(sys.argv[3]).read().splitlines()
def median_ms(command):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run(command, capture_output=True)
        times.append((time.perf_counter() - start) * 1000)
        if done.returncode != 0:
            raise SystemExit(" ".join(command) + ": " + done.stderr.decode(errors="replace"))
    return statistics.median(times), done.stdout.decode(errors="replace")
print("%-48s %9s %7s %11s %11s %6s" % ("file", "bytes", "pages", "quillon ms", "qpdf ms", "ratio"))
for name in files:
    path = name
    ours, out = median_ms([info, path])
    theirs, npages = median_ms(["qpdf", "--show-npages", path])
    pages = [line.split(": ")[1] for line in out.splitlines() if line.startswith("pages: ")][0]
    if pages != npages.strip():
        print("  page counts differ: %s here, %s by qpdf" % (pages, npages.strip()))
    print("%-48s %9d %7s %11.1f %11.1f %6.2f" % (os.path.basename(path)[:48], os.path.getsize(path), pages, ours,
                                                  theirs, ours / theirs))
PY
