"""Every page of a document whose pages draw forms the structure names as a
whole (a Figure's K holds an object reference to the form, the form's
StructParent key has the Figure as its parent-tree value) written back by
quillon-rewrite with the form's path recoloured, beside the same document
without structure, at page counts 4 times apart.

  python3 named_forms.py [build folder] [runs] [sizes...]

Shapes: `own`, each page draws a form of its own, named by a Figure of its
own; `shared`, one form drawn by every page, named by one Figure (each page
written takes a key of its own and a second reference, but the last). Each
page then draws a square of its own, MCID 0 of a P element. The best of the
runs, in seconds.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tagged_pages  # noqa: E402


def stream(dictionary, content):
    return b"<< %s /Length %d >>\nstream\n%s\nendstream" % (dictionary, len(content), content)


def write(objects, path):
    # The writer of the tagged write-back bench's files.
    numbered = tagged_pages.CObjects()
    for number, body in objects.items():
        numbered.set(number, body.decode("ascii"))
    numbered.write(path)


def build(pages, shared, tagged, path):
    # Page i at 1000 + 4 i: contents +1, P +2, own form +3; own Figures from
    # 1000 + 4 pages on; the shared form 20, its Figure 13.
    objects = {}
    first = 1000
    catalog = b"<< /Type /Catalog /Pages 2 0 R"
    objects[1] = catalog + (b" /StructTreeRoot 10 0 R /MarkInfo << /Marked true >> >>" if tagged else b" >>")
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
        b" ".join(b"%d 0 R" % (first + 4 * i) for i in range(pages)), pages)
    nums, kids = [], []
    named = lambda key: b" /StructParent %d" % key if tagged else b""
    for i in range(pages):
        page = first + 4 * i
        form = 20 if shared else page + 3
        objects[page] = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]%s /Resources << /XObject << " \
                        b"/Fx %d 0 R >> >> /Contents %d 0 R >>" % (
                            b" /StructParents %d" % i if tagged else b"", form, page + 1)
        square = b"1 0 0 rg 10 10 30 30 re f"
        objects[page + 1] = stream(b"", b"/Fx Do\n" + (b"/P <</MCID 0>> BDC %s EMC\n" % square if tagged else square))
        if tagged:
            objects[page + 2] = b"<< /Type /StructElem /S /P /P 11 0 R /Pg %d 0 R /K 0 >>" % page
            nums.append(b"%d [%d 0 R]" % (i, page + 2))
            kids.append(b"%d 0 R" % (page + 2))
        if not shared:
            figure = first + 4 * pages + i
            objects[form] = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 200 200]" + named(pages + i),
                                   b"0 0 1 rg 100 100 40 40 re f\n")
            if tagged:
                objects[figure] = b"<< /Type /StructElem /S /Figure /P 11 0 R /Pg %d 0 R " \
                                  b"/K << /Type /OBJR /Obj %d 0 R >> >>" % (page, form)
                nums.append(b"%d %d 0 R" % (pages + i, figure))
                kids.append(b"%d 0 R" % figure)
    if shared:
        objects[20] = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 200 200]" + named(pages),
                             b"0 0 1 rg 100 100 40 40 re f\n")
        if tagged:
            objects[13] = b"<< /Type /StructElem /S /Figure /P 11 0 R /Pg %d 0 R " \
                          b"/K << /Type /OBJR /Obj 20 0 R >> >>" % first
            nums.append(b"%d 13 0 R" % pages)
            kids.append(b"13 0 R")
    if tagged:
        objects[10] = b"<< /Type /StructTreeRoot /K 11 0 R /ParentTree 12 0 R /ParentTreeNextKey %d >>" % (
            pages + (1 if shared else pages))
        objects[11] = b"<< /Type /StructElem /S /Document /P 10 0 R /K [%s] >>" % b" ".join(kids)
        nums.sort(key=lambda pair: int(pair.split(b" ", 1)[0]))
        objects[12] = b"<< /Nums [%s] >>" % b" ".join(nums)
    write(objects, path)


def best(host, source, output, runs):
    times = []
    for _ in range(runs):
        start = time.monotonic()
        subprocess.run([host, source, output, "--edit", "recolour-path"], check=True, stdout=subprocess.DEVNULL)
        times.append(time.monotonic() - start)
    return min(times)


def main():
    build_folder = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    sizes = [int(size) for size in sys.argv[3:]] or [400, 1600]
    host = os.path.join(build_folder, "examples", "quillon-rewrite")
    work = tempfile.mkdtemp(prefix="quillon-named-forms-")
    try:
        print("| shape | pages | tagged s | untagged s | tagged / untagged | time / time at 1/4 the pages |")
        print("|---|---:|---:|---:|---:|---:|")
        for shape in ("own", "shared"):
            previous = {}
            for pages in sizes:
                row = {}
                for tagged in (True, False):
                    source = os.path.join(work, "%s-%d-%s.pdf" % (shape, pages, "tagged" if tagged else "plain"))
                    build(pages, shape == "shared", tagged, source)
                    row[tagged] = best(host, source, source[:-4] + ".out.pdf", runs)
                growth = "%.2f" % (row[True] / previous[pages // 4]) if pages // 4 in previous else "-"
                previous[pages] = row[True]
                print("| %s | %d | %.2f | %.2f | %.2f | %s |" % (shape, pages, row[True], row[False],
                                                              row[True] / row[False], growth))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
