"""Pages of marked-content sequences left open, one in another, each before
a fill, or each before a fill in a clip group of its own (q, a clip, the
fill, Q): interpreted into high-level items and written back by
`quillon-bench render-write`, at two sizes four times apart, beside
`mutool trace` of the same pages. Prints the rows (the seconds of the
interpretation and of the write-back measured inside the process, medians,
and the whole process) and whether the target is met: four times the
sequences cost at most five times the interpretation and write-back.

  python3 unclosed_sequences_vs_mutool.py BENCH RUNS FOLDER
"""
import os
import sys

import form_pages
import peer_runs
from form_bench import inside
from peer_runs import figure

# Both sizes below the depth past which the renderer keeps no more
# sequences (1,024).
SIZES = (250, 1000)


def page(n, clipped):
    lines = []
    for i in range(n):
        x = i % 300
        fill = "%d 0 1 1 re f" % x
        lines.append("/P <</MCID %d>> BDC %s" % (i, "q %d 0 2 2 re W n %s Q" % (x, fill) if clipped else fill))
    content = "\n".join(lines) + "\n"
    return [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>",
        form_pages.stream("", content),
    ]


def main():
    bench, runs, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    os.makedirs(folder, exist_ok=True)
    print("| page | sequences | render s | write-back s | quillon s | quillon MB | mutool trace s | mutool MB |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    targets = []
    for clipped in (False, True):
        work = []
        for n in SIZES:
            name = "unclosed-%s-%d.pdf" % ("clipped" if clipped else "fills", n)
            path = os.path.join(folder, name)
            form_pages.write_pdf(path, page(n, clipped))
            render, write = inside(bench, path, runs)
            seconds, peak, _ = peer_runs.measure([bench, "render-write", path], runs)
            theirs, their_peak, _ = peer_runs.measure(
                ["sh", "-c", 'exec mutool trace "$0" > /dev/null 2>&1', path], runs)
            print("| %s | %d | %s | %s | %s | %.0f | %s | %.0f |"
                  % (name, n, figure(render), figure(write), figure(seconds), peak, figure(theirs), their_peak))
            work.append(render + write)
        targets.append(("each fill in its own clip" if clipped else "each before a fill", work[1] / work[0]))
    print()
    print("Targets (four times the sequences, at most five times the interpretation and write-back):")
    for label, ratio in targets:
        print("- %s: %s (%.2f)" % (label, "met" if ratio <= 5 else "MISSED", ratio))


if __name__ == "__main__":
    main()
