#!/usr/bin/env python3
"""Times merging many documents into one: `quillon-pages merge OUT IN...`
beside `mutool merge -o OUT IN...` and `qpdf --empty --pages IN... -- OUT`,
and the appends alone inside one process (`quillon-bench append FILE COUNT`,
the API), each at two sizes 4x apart:

    one-page files     400, 1,600 and 6,400 generated files of one page each
    sample.pdf         examples/data/sample.pdf 400 and 1,600 times
    fields-two-pages   tests/corpus/qpdf/qpdf/qtest/qpdf/fields-two-pages.pdf
                       100 and 400 times (a form: every append renames the
                       fields it brings)

Each command runs `runs` times as its own process under GNU time; the table
gives the median wall time in seconds and peak memory in MiB, and per set how
much more the larger merge costs than the smaller one and how the host's time
compares with mutool's. Every file written must pass qpdf --check with the
page count asked for.

Usage: bench/merge_vs_peers.py [build folder of the release preset] [runs]
                               [folder for the files]
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_tree_shapes import write_pdf  # noqa: E402
from extract_vs_peers import check  # noqa: E402
from peer_runs import bench_arguments, figure, measure  # noqa: E402


def write_one_page(path, number):
    text = b"BT /F1 12 Tf 20 100 Td (File %d) Tj ET" % number
    write_pdf(path, {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        4: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 0 R >> >> "
           b"/Contents 5 0 R >>",
        5: b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text),
    })


def pages_of(path):
    return int(subprocess.run(["qpdf", "--show-npages", path], capture_output=True, text=True).stdout.strip() or 0)


def main():
    here, build, runs, folder = bench_arguments(1, "merge")
    pages_tool = os.path.join(build, "examples", "quillon-pages")
    bench_tool = os.path.join(build, "bench", "quillon-bench")
    if not os.path.exists(bench_tool):
        bench_tool = os.path.join(build, "quillon-bench")

    one_page = [os.path.join(folder, "one-%04d.pdf" % number) for number in range(6400)]
    for number, path in enumerate(one_page):
        if not os.path.exists(path):
            write_one_page(path, number)
    sample = os.path.join(here, "examples", "data", "sample.pdf")
    fields = os.path.join(here, "tests", "corpus", "qpdf", "qpdf", "qtest", "qpdf", "fields-two-pages.pdf")
    sets = [
        ("one-page files", lambda count: one_page[:count], one_page[0], (400, 1600, 6400)),
        ("sample.pdf", lambda count: [sample] * count, sample, (400, 1600)),
        ("fields-two-pages.pdf", lambda count: [fields] * count, fields, (100, 400)),
    ]

    print("| files | merged | quillon-pages merge (s, MiB) | appends in process (s) | mutool merge (s, MiB) "
          "| qpdf --empty --pages (s, MiB) |")
    print("|---|---:|---:|---:|---:|---:|")
    notes = []
    for name, inputs_of, single, counts in sets:
        ours, api, theirs = [], [], []
        for count in counts:
            inputs = inputs_of(count)
            known = {path: pages_of(path) for path in set(inputs)}
            pages = sum(known[path] for path in inputs)
            out = os.path.join(folder, "out-%s-%d" % (name.replace(".pdf", ""), count))
            host = measure([pages_tool, "merge", out + "-q.pdf"] + inputs, runs)
            inside = measure([bench_tool, "append", single, str(count - 1)], runs)
            mutool = measure(["mutool", "merge", "-o", out + "-m.pdf"] + inputs, runs)
            qpdf = measure(["qpdf", "--empty", "--pages"] + inputs + ["--", out + "-p.pdf"], runs)
            for suffix in ("-q.pdf", "-m.pdf", "-p.pdf"):
                check(out + suffix, pages)
            append_seconds = float(inside[2].split("append s: ")[1].split()[0]) if inside[0] is not None else None
            ours.append(host[0])
            api.append(append_seconds)
            theirs.append(mutool[0])
            print("| %s | %d | %s, %.0f | %s | %s, %.0f | %s, %.0f |" % (
                name, count, figure(host[0]), host[1], figure(append_seconds), figure(mutool[0]), mutool[1],
                figure(qpdf[0]), qpdf[1]))
        for smaller in range(len(counts) - 1):
            larger = smaller + 1
            notes.append("%s: %d files cost %.1fx (host) and %.1fx (appends in process) of %d; the host's merge of "
                         "%d takes %.2fx mutool merge's time" % (
                             name, counts[larger], ours[larger] / ours[smaller],
                             api[larger] / max(api[smaller], 1e-4), counts[smaller], counts[larger],
                             ours[larger] / theirs[larger]))
    for note in notes:
        print(note)


if __name__ == "__main__":
    main()
