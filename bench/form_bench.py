"""The write-back benches of group forms: `quillon-bench render-write` over a
page and over the same page with plain forms, beside `mutool trace` of the
page. Prints the row and whether the targets are met: the interpretation
and the write-back (the whole process) within 2 x `mutool trace`, and the
peak memory within 2 x that of the page with plain forms.

  python3 form_bench.py BENCH RUNS PAGE PLAIN_PAGE
"""
import os
import re
import statistics
import subprocess
import sys

import peer_runs
from peer_runs import figure


def inside(bench, page, runs):
    """The median seconds of the interpretation and of the write-back,
    measured inside the process."""
    found = []
    for _ in range(runs):
        out = subprocess.run([bench, "render-write", page], capture_output=True, text=True, check=True).stdout
        match = re.search(r"render s: ([0-9.]+) write s: ([0-9.]+)", out)
        found.append((float(match.group(1)), float(match.group(2))))
    return statistics.median(r for r, _ in found), statistics.median(w for _, w in found)


def main():
    bench, runs, page, plain = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    render, write = inside(bench, page, runs)
    seconds, peak, out = peer_runs.measure([bench, "render-write", page], runs)
    items = int(peer_runs.counted(out, "items"))
    _, plain_peak, _ = peer_runs.measure([bench, "render-write", plain], runs)
    theirs, their_peak, _ = peer_runs.measure(["sh", "-c", 'exec mutool trace "$0" > /dev/null 2>&1', page], runs)
    name = os.path.basename(page)
    print("| file | items | quillon s | quillon MB | render s | write-back s | plain forms MB | mutool trace s "
          "| mutool MB | time ratio | memory ratio |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    print("| %s | %d | %s | %.0f | %s | %s | %.0f | %s | %.0f | %.2f | %.2f |"
          % (name, items, figure(seconds), peak, figure(render), figure(write), plain_peak, figure(theirs),
             their_peak, seconds / theirs, peak / plain_peak))
    print()
    print("Targets:")
    print("- %s: interpreted and written back within 2 x mutool trace: %s (%.2f)"
          % (name, "met" if seconds <= 2 * theirs else "MISSED", seconds / theirs))
    print("- %s: peak memory within 2 x the page with plain forms: %s (%.2f)"
          % (name, "met" if peak <= 2 * plain_peak else "MISSED", peak / plain_peak))


if __name__ == "__main__":
    main()
