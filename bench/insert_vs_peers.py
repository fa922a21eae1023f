#!/usr/bin/env python3
"""Times pages inserted one by one before the end of a document, at two
sizes 4x apart (6,400 and 25,600 pages), with peak memory (GNU time -v):

  API, front    quillon-insert-bench SRC front OUT: a new document, every page
                of SRC inserted at index 1 (the first at 0), then saved
  API, middle   the same at half the pages the document holds
  host          quillon-pages insert TWO SRC 2 OUT: every page of SRC put
                into a two-page file before its page 2
  qpdf          qpdf TWO --pages TWO 1 SRC TWO 2-z -- OUT
  mutool        mutool merge -o OUT TWO 1 SRC TWO 2

The sources are generated (a root of nodes of 100 pages, each page drawing
its own text through one shared font) and kept in the folder given. Each
command runs `runs` times as its own process; the table gives the median
wall seconds and peak MiB, the ratio of the larger to the smaller, and the
depth of the tree quillon writes. Every file written must pass qpdf --check
with the page count it should hold.

Usage: bench/insert_vs_peers.py [build folder of the release preset] [runs]
                                [folder for the files]
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from extract_vs_peers import check, write_tree  # noqa: E402
from peer_runs import measure  # noqa: E402

SIZES = (6400, 25600)


def depth_of(path):
    """The most nodes on a way from the root down, as qpdf's JSON lists the
    objects (each page-tree node with its Kids)."""
    out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path], capture_output=True, text=True).stdout
    kids = {}
    for number, body in re.findall(r'"obj:(\d+) 0 R": \{\s*"value": \{(.*?)\n        \}', out, re.S):
        if '"/Type": "/Pages"' in body:
            found = re.search(r'"/Kids": \[(.*?)\]', body, re.S)
            kids[number] = re.findall(r'"(\d+) 0 R"', found.group(1)) if found else []
    root = re.search(r'"/Pages": "(\d+) 0 R"', out)
    if not root:
        return 0
    deepest, pending = 0, [(root.group(1), 1)]
    while pending:
        node, depth = pending.pop()
        deepest = max(deepest, depth)
        pending.extend((kid, depth + 1) for kid in kids.get(node, []) if kid in kids)
    return deepest


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "build", "release")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    folder = sys.argv[3] if len(sys.argv) > 3 else os.path.join(build, "insert")
    os.makedirs(folder, exist_ok=True)
    bench = os.path.join(build, "bench", "quillon-insert-bench")
    pages_tool = os.path.join(build, "examples", "quillon-pages")
    two = os.path.join(folder, "two.pdf")
    if not os.path.exists(two):
        write_tree(two, 2, per_node=2)
    rows = {}
    for size in SIZES:
        source = os.path.join(folder, "tree-%d.pdf" % size)
        if not os.path.exists(source):
            write_tree(source, size)
        out = os.path.join(folder, "out-%d" % size)
        commands = [
            ("API, front", [bench, source, "front", out + "-f.pdf"], out + "-f.pdf", size),
            ("API, middle", [bench, source, "middle", out + "-m.pdf"], out + "-m.pdf", size),
            ("quillon-pages insert", [pages_tool, "insert", two, source, "2", out + "-h.pdf"], out + "-h.pdf",
             size + 2),
            ("qpdf --pages", ["qpdf", two, "--pages", two, "1", source, two, "2-z", "--", out + "-q.pdf"],
             out + "-q.pdf", size + 2),
            ("mutool merge", ["mutool", "merge", "-o", out + "-u.pdf", two, "1", source, two, "2"], out + "-u.pdf",
             size + 2),
        ]
        for name, command, written, pages in commands:
            seconds, peak, _ = measure(command, runs)
            if seconds is None:
                sys.exit("%s: %s" % (name, peak))
            check(written, pages)
            depth = depth_of(written) if not name.startswith(("qpdf", "mutool")) else None
            rows.setdefault(name, []).append((seconds, peak, depth))
    print("| what | %d pages: s | MiB | depth | %d pages: s | MiB | depth | ratio |" % SIZES)
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for name, ((s1, m1, d1), (s2, m2, d2)) in rows.items():
        depth = lambda d: "-" if d is None else str(d)
        print("| %s | %.2f | %.0f | %s | %.2f | %.0f | %s | %.1fx |" % (name, s1, m1, depth(d1), s2, m2, depth(d2),
                                                                      s2 / s1))


if __name__ == "__main__":
    main()
