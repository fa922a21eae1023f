#!/bin/sh
# Every page of the generated file of 10,000 pages (the large file of
# bench/vs_qpdf.sh, made the same way and kept in the same place) interpreted
# into high-level items by `quillon-bench render`, beside `mutool trace` over
# the same pages (its output thrown away). Each command runs as its own
# process under GNU time (-v) several times; the row gives the median wall
# time and peak resident memory, the items made a second (ours: the items of
# the contents, text runs, paths, pictures, shadings, groups; mutool's: the
# calls it traces, paths filled, stroked or clipping, text, images,
# shadings) and the glyphs a second. mutool also draws the pages'
# annotations, and writes its trace as XML. Below the row it prints whether
# the targets are met: the render within 1.0 x mutool trace's time, with a
# peak memory below mutool's.
#
# Usage: bench/render_vs_mutool.sh [build folder of the bench preset] [runs]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/perf}
runs=${2:-3}
cache=$build/vs_qpdf
pages=10000

. "$here/bench/bench_files.sh"
bench_require
bench_build "$build"
bench=$build/bench/quillon-bench

mkdir -p "$cache/work"
big=$cache/pages-$pages.pdf
if [ ! -f "$big" ]; then
    bench_unit "$cache/work/unit.pdf"
    bench_join "$cache/work/unit.pdf" "$pages" "$big" distinct
    rm -f "$cache/work/unit.pdf"
fi

python3 - "$bench" "$runs" "$big" "$here/bench" <<'PY'
import os, re, subprocess, sys
bench, runs, big = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sys.path.insert(0, sys.argv[4])
import peer_runs
from peer_runs import figure

seconds, peak, out = peer_runs.measure([bench, "render", big], runs)
items = int(peer_runs.counted(out, "items"))
glyphs = int(peer_runs.counted(out, "glyphs"))
theirs, their_peak, _ = peer_runs.measure(["sh", "-c", 'exec mutool trace "$0" > /dev/null 2>&1', big], runs)
# mutool's calls and glyphs, counted on one more run.
calls = glyphs_theirs = 0
tags = re.compile(rb"<(fill_path|stroke_path|clip_path|clip_stroke_path|fill_text|stroke_text|clip_text|"
                  rb"clip_stroke_text|ignore_text|fill_image|fill_image_mask|clip_image_mask|fill_shade|g) ")
trace = subprocess.Popen(["mutool", "trace", big], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
for line in trace.stdout:
    found = tags.search(line)
    if found:
        if found.group(1) == b"g":
            glyphs_theirs += 1
        else:
            calls += 1
trace.wait()
size = os.path.getsize(big) / 1e6
npages = subprocess.run(["qpdf", "--show-npages", big], capture_output=True).stdout.decode().strip()
print("| file | size MB | pages | work | quillon s | quillon MB | items | items/s | glyphs/s | peer | peer s | peer MB "
      "| peer items | peer items/s | peer glyphs/s | time ratio | memory ratio |")
print("|---|---:|---:|---|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|")
print("| %s | %.1f | %s | render | %s | %.0f | %d | %.0f | %.0f | mutool trace | %s | %.0f | %d | %.0f | %.0f | %.2f | %.2f |"
      % (os.path.basename(big), size, npages, figure(seconds), peak, items, items / seconds, glyphs / seconds,
         figure(theirs), their_peak, calls, calls / theirs, glyphs_theirs / theirs, seconds / theirs, peak / their_peak))


def verdict(met):
    return "met" if met else "MISSED"


print()
print("Targets:")
print("- %s: render within 1.0 x mutool trace: %s (%.2f); memory below mutool's: %s (%.2f)"
      % (os.path.basename(big), verdict(seconds <= theirs), seconds / theirs, verdict(peak < their_peak),
         peak / their_peak))
PY
