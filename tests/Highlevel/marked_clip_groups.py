"""Tagged pages whose marked-content sequences span clip groups, judged by
round_trip.py's checks.

Each page (one sequence around several clip groups; a sequence nested in
another, both around clip groups; sequences among unmarked clip groups;
sequences left open, each before a fill in a clip group of its own; and
sequences that paint nothing, among them, around them and inside text) is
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

# Sequences that paint nothing (a PDF writer's empty /Link sequences, one
# holding only state or a clip), which stand where they were read.
UNPAINTED_SHAPES = [
    ("BDC EMC before a painted sequence", "/P <</MCID 0>> BDC EMC /P <</MCID 1>> BDC {C} 10 10 80 80 re f EMC", 2),
    ("a sequence holding only state",
     "/P <</MCID 0>> BDC 0 0 1 rg 4 w [2 2] 0 d EMC /P <</MCID 1>> BDC {C} 10 10 80 80 re f EMC", 2),
    ("a sequence holding only a clip",
     "/P <</MCID 0>> BDC 0 0 100 100 re W n EMC /P <</MCID 1>> BDC {C} 10 10 180 80 re f EMC", 2),
    ("a sequence holding only a clip group",
     "/P <</MCID 0>> BDC q 0 0 50 50 re W n Q EMC /P <</MCID 1>> BDC {C} 10 10 180 80 re f EMC", 2),
    ("nested sequences that paint nothing",
     "/Sect <</MCID 0>> BDC /P <</MCID 1>> BDC EMC /Span <</MCID 2>> BDC /Link <</MCID 3>> BDC EMC EMC EMC "
     "/P <</MCID 4>> BDC {C} 10 10 80 80 re f EMC", 5),
    ("at the start and at the end", "/P <</MCID 0>> BDC EMC {C} 10 10 80 80 re f /P <</MCID 1>> BDC EMC", 2),
    ("inside a text object",
     "BT /F1 30 Tf /P <</MCID 0>> BDC 10 50 Td (A) Tj EMC /Link <</MCID 1>> BDC EMC /P <</MCID 2>> BDC (B) Tj EMC "
     "/Link <</MCID 3>> BDC EMC ET {C} 100 10 80 80 re f", 4),
    ("BMC sequences", "/Artifact BMC EMC /P <</MCID 0>> BDC /Span BMC EMC {C} 10 10 80 80 re f EMC /Artifact BMC EMC",
     1),
    ("inside a sequence, between its fills",
     "/P <</MCID 0>> BDC {C} 10 10 80 80 re f /Link <</MCID 1>> BDC EMC 0 0 1 rg 110 10 80 80 re f EMC", 2),
    ("inside a clip group, after its fill",
     "q 0 0 100 100 re W n /P <</MCID 0>> BDC {C} 10 10 80 80 re f EMC /Link <</MCID 1>> BDC EMC Q "
     "/P <</MCID 2>> BDC 0 0 1 rg 110 10 80 80 re f EMC", 3),
    ("inside a sequence opened after a clip group",
     "q 0 0 100 100 re W n {C} 10 10 80 80 re f Q /Sect <</MCID 0>> BDC /Link <</MCID 1>> BDC EMC "
     "0 0 1 rg 110 10 80 80 re f EMC", 2),
    ("inside a sequence, in a clip group of its own",
     "/Sect <</MCID 0>> BDC q 0 0 100 100 re W n {C} 10 10 80 80 re f /Link <</MCID 1>> BDC EMC Q EMC "
     "0 0 1 rg 110 10 80 80 re f", 2),
    ("left open at the end", "/P <</MCID 0>> BDC {C} 10 10 80 80 re f EMC /P <</MCID 1>> BDC /Span <</MCID 2>> BDC", 3),
    ("holding points", "/P <</MCID 0>> BDC /Note MP /Link <</MCID 1>> BDC /Note <</Kind 1>> DP EMC EMC "
     "/P <</MCID 2>> BDC {C} 10 10 80 80 re f EMC", 3),
    ("before a clip the next item is drawn in",
     "/Link <</MCID 0>> BDC EMC /Sect <</MCID 1>> BDC q 0 0 100 100 re W n {C} 10 10 180 80 re f Q EMC", 2),
]
SHAPES += UNPAINTED_SHAPES


def tagged_page(content, count, recoloured=False):
    """A one-page file of 200 x 100 whose MCIDs 0 to count - 1 under key 0
    are each the K of a P element."""
    data = content.replace("{C}", GREEN if recoloured else "1 0 0 rg", 1).encode()
    refs = " ".join("%d 0 R" % (10 + m) for m in range(count))
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 6 0 R /MarkInfo << /Marked true >> >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /StructParents 0 /Contents 5 0 R "
           b"/Resources << /Font << /F1 4 0 R >> >> >>",
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        5: b"<< /Length %d >>\nstream\n%s\nendstream" % (len(data), data),
        6: b"<< /Type /StructTreeRoot /K 7 0 R /ParentTree 8 0 R /ParentTreeNextKey 1 >>",
        7: ("<< /Type /StructElem /S /Document /P 6 0 R /K [%s] >>" % refs).encode(),
        8: ("<< /Nums [0 [%s]] >>" % refs).encode(),
    }
    for m in range(count):
        objects[10 + m] = ("<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K %d >>" % m).encode()
    return pdf_file(objects)


def stream(data):
    return b"<< /Length %d >>\nstream\n%s\nendstream" % (len(data), data)


def tagged_forms_page(recoloured=False):
    """A page that draws a tagged form (key 1) first, whose first path is
    the one recoloured, then a Link element's empty sequence beside its
    annotation's OBJR, a painted P, and a transparency group; the form and
    the group hold sequences that paint nothing at their start and end."""
    colour = GREEN if recoloured else "1 0 0 rg"
    page = (b"/Fm Do /Link <</MCID 0>> BDC EMC /P <</MCID 1>> BDC 0 0 1 rg 10 10 60 80 re f EMC /Gr Do "
            b"/Link <</MCID 4>> BDC EMC")
    form = ("/P <</MCID 0>> BDC EMC /P <</MCID 1>> BDC %s 110 10 30 30 re f EMC /Link <</MCID 2>> BDC EMC"
            % colour).encode()
    group = b"/Link <</MCID 2>> BDC EMC /P <</MCID 3>> BDC 0 1 1 rg 150 50 30 30 re f EMC /Span BMC EMC"
    elements = {40: ("/Link", "[0 << /Type /OBJR /Obj 30 0 R >>]"), 41: ("/P", "1"), 42: ("/Link", "2"),
                43: ("/P", "3"), 44: ("/Link", "4"),
                45: ("/P", "<< /Type /MCR /Stm 20 0 R /MCID 0 >>"), 46: ("/P", "<< /Type /MCR /Stm 20 0 R /MCID 1 >>"),
                47: ("/Link", "<< /Type /MCR /Stm 20 0 R /MCID 2 >>")}
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 6 0 R /MarkInfo << /Marked true >> >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /StructParents 0 /Contents 5 0 R "
           b"/Annots [30 0 R] /Resources << /XObject << /Fm 20 0 R /Gr 21 0 R >> >> >>",
        5: stream(page),
        6: b"<< /Type /StructTreeRoot /K 7 0 R /ParentTree 8 0 R /ParentTreeNextKey 3 >>",
        7: ("<< /Type /StructElem /S /Document /P 6 0 R /K [%s] >>" %
            " ".join("%d 0 R" % n for n in sorted(elements))).encode(),
        8: b"<< /Nums [0 [40 0 R 41 0 R 42 0 R 43 0 R 44 0 R] 1 [45 0 R 46 0 R 47 0 R] 2 40 0 R] >>",
        20: b"<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /StructParents 1 /Length %d >>\nstream\n%s\n"
            b"endstream" % (len(form), form),
        21: b"<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency >> /Length %d >>\n"
            b"stream\n%s\nendstream" % (len(group), group),
        30: b"<< /Type /Annot /Subtype /Link /Rect [10 10 70 90] /Border [0 0 0] /StructParent 2 >>",
    }
    for number, (kind, kids) in elements.items():
        objects[number] = ("<< /Type /StructElem /S %s /P 7 0 R /Pg 3 0 R /K %s >>" % (kind, kids)).encode()
    return pdf_file(objects)


def pdf_file(objects):
    """The bytes of a file of the numbered objects, the catalog object 1."""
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
    fixtures = [(name, lambda edited, c=content, n=count: tagged_page(c, n, edited)) for name, content, count in SHAPES]
    fixtures.append(("a tagged form edited and a group, holding sequences that paint nothing", tagged_forms_page))
    for index, (name, fixture) in enumerate(fixtures):
        stem = os.path.join(work, "shape-%d" % index)
        given, recoloured = stem + ".in.pdf", stem + ".edited.pdf"
        with open(given, "wb") as out:
            out.write(fixture(False))
        with open(recoloured, "wb") as out:
            out.write(fixture(True))
        steps = [("written back as read", given, given, stem + ".1.pdf", False),
                 ("written back again, recoloured", given, recoloured, stem + ".2.pdf", True),
                 ("written back again, recoloured again", given, recoloured, stem + ".3.pdf", True)]
        source = given
        for label, reference, expected, output, edit in steps:
            faults = judge(host, reference, expected, source, output, edit)
            print("%s, %s: %s" % (name, label, "; ".join(faults) if faults else "passed"))
            failed += 1 if faults else 0
            source = output
    print("%d of %d steps failed" % (failed, 3 * len(fixtures)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
