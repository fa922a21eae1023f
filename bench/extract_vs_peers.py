#!/usr/bin/env python3
"""Times building a document page by page: `quillon-pages extract IN OUT 1-K`
(a new document, then one insertion of a source page after another) beside
`mutool merge -o OUT IN 1-K` and `qpdf --empty --pages IN 1-K -- OUT`, for two
extracts 4x apart from each of two generated files:

    tree-20000.pdf    20,000 pages under a root of 200 nodes of 100 pages
    tree-100000.pdf   100,000 pages under a root of 1,000 nodes of 100 pages

Each page draws its own text through a font the pages share. The files are
made once and kept in the folder given. Each command runs `runs` times as
its own process; the table gives the median wall time in seconds and, per
file, how much more the larger extract costs than the smaller one. Every
file written must pass qpdf --check with the page count asked for.

Usage: bench/extract_vs_peers.py [build folder of the bench or release preset]
                                 [runs] [folder for the files]
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_tree_shapes import write_pdf  # noqa: E402
from peer_runs import bench_arguments  # noqa: E402


def write_tree(path, pages, per_node=100):
    nodes = pages // per_node
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
               3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}
    node_numbers = [10 + i for i in range(nodes)]
    objects[2] = (b"<< /Type /Pages /Count %d /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 0 R >> >> "
                  b"/Kids [%s] >>" % (pages, b" ".join(b"%d 0 R" % n for n in node_numbers)))
    next_object = 10 + nodes
    for node in node_numbers:
        kids = []
        for _ in range(per_node):
            page, content = next_object, next_object + 1
            next_object += 2
            text = b"BT /F1 12 Tf 20 100 Td (Page %d) Tj ET" % page
            objects[page] = b"<< /Type /Page /Parent %d 0 R /Contents %d 0 R >>" % (node, content)
            objects[content] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text)
            kids.append(b"%d 0 R" % page)
        objects[node] = b"<< /Type /Pages /Parent 2 0 R /Count %d /Kids [%s] >>" % (per_node, b" ".join(kids))
    write_pdf(path, objects)


def timed(command, runs):
    times = []
    for _ in range(runs):
        start = time.monotonic()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.monotonic() - start)
    return statistics.median(times)


def check(path, pages):
    run = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    count = subprocess.run(["qpdf", "--show-npages", path], capture_output=True, text=True).stdout.strip()
    if run.returncode != 0 or count != str(pages):
        sys.exit("%s: qpdf --check exit %d, %s pages (want %d)" % (path, run.returncode, count, pages))


def main():
    _, build, runs, folder = bench_arguments(3, "extract")
    pages_tool = os.path.join(build, "examples", "quillon-pages")
    print("| file | pages extracted | quillon-pages extract (s) | mutool merge (s) | qpdf --empty --pages (s) |")
    print("|---|---:|---:|---:|---:|")
    growth = []
    for total, extracts in ((20000, (500, 2000)), (100000, (1000, 4000))):
        source = os.path.join(folder, "tree-%d.pdf" % total)
        if not os.path.exists(source):
            write_tree(source, total)
        ours = []
        for count in extracts:
            out = os.path.join(folder, "out-%d-%d" % (total, count))
            pages = "1-%d" % count
            row = [timed([pages_tool, "extract", source, out + "-q.pdf", pages], runs),
                   timed(["mutool", "merge", "-o", out + "-m.pdf", source, pages], runs),
                   timed(["qpdf", "--empty", "--pages", source, pages, "--", out + "-p.pdf"], runs)]
            for suffix in ("-q.pdf", "-m.pdf", "-p.pdf"):
                check(out + suffix, count)
            ours.append(row[0])
            print("| tree-%d.pdf | %d | %.2f | %.2f | %.2f |" % (total, count, row[0], row[1], row[2]))
        growth.append((total, ours[1] / ours[0]))
    for total, ratio in growth:
        print("tree-%d.pdf: the extract 4x larger costs %.1fx (at most 5x)" % (total, ratio))


if __name__ == "__main__":
    main()
