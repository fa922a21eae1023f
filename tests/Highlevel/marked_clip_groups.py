"""Tagged pages whose marked-content sequences span clip groups, judged by
round_trip.py's checks.

Each page (one sequence around several clip groups; a sequence nested in
another, both around clip groups; sequences among unmarked clip groups;
sequences left open, each before a fill in a clip group of its own) is
written back by quillon-rewrite as read, then the output written back with
its first path recoloured, then that output written back with the edit
again. After each step: qpdf --check is clean, the page content's q/Q and
BMC/BDC/EMC are balanced, round_trip.py's structure check finds the structure
tree as in the input and every MCID marked no more often than in the input,
and pdftoppm and mutool draw the page as the input (or as the input with the
first path green).

Usage: marked_clip_groups.py --host PATH [--work DIR]
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import round_trip  # noqa: E402

# The colour quillon-rewrite's recolour-path edit fills with (0x00E000).
GREEN = "0 0.878431 0 rg"


def unclosed(n):
    out = []
    for i in range(n):
        colour = "{C}" if i == 0 else ("0 0 1 rg" if i % 2 else "1 0 0 rg")
        out.append("/P <</MCID %d>> BDC q %d 0 5 100 re W n %s %d 10 5 80 re f Q" % (i, 5 * i, colour, 5 * i))
    return "\n".join(out) + "\n"


SHAPES = [
    ("one sequence around clip groups",
     "/P <</MCID 0>> BDC q 0 0 100 100 re W n {C} 10 10 80 80 re f Q "
     "q 100 0 100 100 re W n 0 0 1 rg 110 10 80 80 re f Q q 0 0 200 50 re W n 0 1 1 rg 90 40 20 20 re f Q EMC", 1),
    ("a sequence nested in another, both around clip groups",
     "/P <</MCID 0>> BDC q 0 0 200 100 re W n {C} 10 10 80 80 re f "
     "/Span <</MCID 1>> BDC q 100 0 100 100 re W n 0 0 1 rg 110 10 80 80 re f Q "
     "q 100 50 100 50 re W n 0 1 1 rg 120 60 60 30 re f Q EMC 1 1 0 rg 90 40 20 20 re f Q EMC", 2),
    ("sequences among unmarked clip groups",
     "q 0 0 40 100 re W n {C} 0 0 40 100 re f Q /P <</MCID 0>> BDC q 40 0 40 100 re W n 0 0 1 rg 40 0 40 100 re f "
     "Q q 80 0 40 100 re W n 0 1 1 rg 80 0 40 100 re f Q EMC q 120 0 40 100 re W n 0.5 g 120 0 40 100 re f Q "
     "/P <</MCID 1>> BDC q 160 0 40 100 re W n 1 1 0 rg 160 0 40 100 re f Q q 150 40 50 20 re W n 1 0 1 rg "
     "0 0 200 100 re f Q EMC", 2),
    ("sequences left open, each before a fill in its own clip", unclosed(40), 40),
]


def tagged_page(content, count, recoloured=False):
    """A one-page file of 200 x 100 whose MCIDs 0 to count - 1 under key 0
    are each the K of a P element."""
    data = content.replace("{C}", GREEN if recoloured else "1 0 0 rg", 1).encode()
    refs = " ".join("%d 0 R" % (10 + m) for m in range(count))
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 6 0 R /MarkInfo << /Marked true >> >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /StructParents 0 /Contents 5 0 R >>",
        5: b"<< /Length %d >>\nstream\n%s\nendstream" % (len(data), data),
        6: b"<< /Type /StructTreeRoot /K 7 0 R /ParentTree 8 0 R /ParentTreeNextKey 1 >>",
        7: ("<< /Type /StructElem /S /Document /P 6 0 R /K [%s] >>" % refs).encode(),
        8: ("<< /Nums [0 [%s]] >>" % refs).encode(),
    }
    for m in range(count):
        objects[10 + m] = ("<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K %d >>" % m).encode()
    size = max(objects) + 1
    out = bytearray(b"%PDF-1.7\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (number, objects[number])
    xref = len(out)
    out += b"xref\n0 %d\n" % size
    for number in range(size):
        out += (b"%010d 00000 n \n" % offsets[number]) if number in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    return bytes(out)


def judge(host, reference, expected, source, output, edit):
    """The faults of writing the source back into the output."""
    command = [host, source, output] + (["--edit", "recolour-path"] if edit else [])
    status, _, err = round_trip.run(command, round_trip.HOST_SECONDS)
    if status != 0:
        return ["quillon-rewrite exits %d: %s" % (status, err.strip()[-300:])]
    faults = []
    status, out, err = round_trip.run(["qpdf", "--check", output])
    if status != 0:
        faults.append("qpdf --check exits %d: %s" % (status, (out + err).strip()[-300:]))
    for number in round_trip.page_contents(output, "").get(1, []):
        fault = round_trip.balance(round_trip.stream_data(output, number, "") or b"")
        if fault:
            faults.append("content stream %d: %s" % (number, fault))
    faults += round_trip.structure_faults(reference, "", output, [1])
    verdict = round_trip.CVerdict(None)
    stem = output[:-len(".pdf")]
    faults += [fault for _, fault in round_trip.compare_drawn(verdict, expected, "", output, 1, [], [1], stem)]
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True)
    parser.add_argument("--work")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="quillon-marked-clips-")
    os.makedirs(work, exist_ok=True)
    try:
        return run_shapes(args.host, work)
    finally:
        # A folder of its own goes when the run ends; one named on the command line stays.
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


def run_shapes(host, work):
    failed = 0
    for index, (name, content, count) in enumerate(SHAPES):
        stem = os.path.join(work, "shape-%d" % index)
        given, recoloured = stem + ".in.pdf", stem + ".edited.pdf"
        with open(given, "wb") as out:
            out.write(tagged_page(content, count))
        with open(recoloured, "wb") as out:
            out.write(tagged_page(content, count, True))
        steps = [("written back as read", given, given, stem + ".1.pdf", False),
                 ("written back again, recoloured", given, recoloured, stem + ".2.pdf", True),
                 ("written back again, recoloured again", given, recoloured, stem + ".3.pdf", True)]
        source = given
        for label, reference, expected, output, edit in steps:
            faults = judge(host, reference, expected, source, output, edit)
            print("%s, %s: %s" % (name, label, "; ".join(faults) if faults else "passed"))
            failed += 1 if faults else 0
            source = output
    print("%d of %d steps failed" % (failed, 3 * len(SHAPES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
