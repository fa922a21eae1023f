#!/bin/sh
# A page whose transparency group form holds 5,000 filled squares, drawn
# under a clip path of 10,000 curves: `quillon-bench render-write` interprets
# it into high-level items and writes them back as the page's content (the
# group becomes a form of its own again, each member compared with the clip
# in effect), beside `mutool trace` of the same page (its output thrown away).
# Each command runs as its own process several times; the row gives the
# median wall time and peak memory of the process, and the seconds of the
# interpretation and of the write-back measured inside it (medians). Below
# the row it prints whether the target is met: the write-back within twice
# the interpretation.
#
# Usage: bench/clip_group_vs_mutool.sh [build folder of the bench preset] [runs]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/perf}
runs=${2:-3}
cache=$build/vs_qpdf

. "$here/bench/bench_files.sh"
bench_require
bench_build "$build"
bench=$build/bench/quillon-bench

mkdir -p "$cache"
page=$cache/clip-group.pdf
python3 - "$page" <<'PY'
import sys

curves, fills = 10000, 5000
# The clip: a closed ring of curves around the page's middle.
clip = ["20 300 m"]
for i in range(curves):
    x = 20 + 560 * (i + 1) / curves
    clip.append("%.3f %.3f %.3f %.3f %.3f 300 c" % (x - 0.02, 580, x - 0.01, 20, x))
clip.append("h W n")
group = "\n".join("%d %d 4 4 re f" % (20 + (i % 100) * 5.6, 20 + (i // 100) * 11) for i in range(fills))
content = "q\n" + "\n".join(clip) + "\n/G Do\nQ\n"
objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Resources << /XObject << /G 5 0 R >> >> "
    "/Contents 4 0 R >>",
    "<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
    "<< /Type /XObject /Subtype /Form /BBox [0 0 600 600] /Group << /S /Transparency >> /Length %d >>\n"
    "stream\n%s\nendstream" % (len(group), group),
]
out = bytearray(b"%PDF-1.7\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n%s\nendobj\n" % (number, body.encode())
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for offset in offsets:
    out += b"%010d 00000 n \n" % offset
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY

python3 - "$bench" "$runs" "$page" "$here/bench" <<'PY'
import os, re, statistics, subprocess, sys
bench, runs, page = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sys.path.insert(0, sys.argv[4])
import peer_runs
from peer_runs import figure

inside = []
for _ in range(runs):
    out = subprocess.run([bench, "render-write", page], capture_output=True, text=True, check=True).stdout
    found = re.search(r"render s: ([0-9.]+) write s: ([0-9.]+)", out)
    inside.append((float(found.group(1)), float(found.group(2))))
render = statistics.median(r for r, _ in inside)
write = statistics.median(w for _, w in inside)
seconds, peak, out = peer_runs.measure([bench, "render-write", page], runs)
items = int(peer_runs.counted(out, "items"))
theirs, their_peak, _ = peer_runs.measure(["sh", "-c", 'exec mutool trace "$0" > /dev/null 2>&1', page], runs)
print("| file | work | items | quillon s | quillon MB | render s | write-back s | write / render | peer | peer s "
      "| peer MB | time ratio |")
print("|---|---|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|")
print("| %s | render and write back | %d | %s | %.0f | %s | %s | %.2f | mutool trace | %s | %.0f | %.2f |"
      % (os.path.basename(page), items, figure(seconds), peak, figure(render), figure(write), write / render,
         figure(theirs), their_peak, seconds / theirs))
print()
print("Targets:")
print("- %s: write-back within 2 x the interpretation: %s (%.2f)"
      % (os.path.basename(page), "met" if write <= 2 * render else "MISSED", write / render))
PY
