"""Tagged documents of many pages for the write-back bench
(bench/tagged_writeback.sh), each shape also made untagged (the same
content without marked content or structure) for the baseline.

  python3 tagged_pages.py SHAPE PAGES OUT [--untagged]

Shapes (every file has one flat /Nums parent tree; every page a filled
square first, the path `--edit recolour-path` recolours, save in the
formfirst shape):
  page    each page's own content only: the square is MCID 0 of a P
          element of its own
  own     each page draws a form of its own with a StructParents key of its
          own, whose Figure and Span are named by marked-content references
          with /Stm and /Pg; then a P of the page's own with MCID 0
  shared  one such form, drawn by every page
  formfirst  the shared form drawn before the page's square, so that the
          first painted path of each page is the form's Figure
  dense   100 P elements a page, each over one square of its own, all
          children of one Document element
  ten     the same with 10 P elements a page
  sect    10 P elements a page under a Sect element of the page's own,
          the Sects children of one Document element
"""
import sys


def square(x, y, size=4):
    return "%d %d %d %d re f" % (x, y, size, size)


def marked(tag, mcid, body, tagged):
    return "/%s <</MCID %d>> BDC\n%s\nEMC" % (tag, mcid, body) if tagged else body


def stream(dictionary, content):
    return "<< %s /Length %d >>\nstream\n%s\nendstream" % (dictionary, len(content), content)


class CObjects:
    """Numbered object bodies, written with an xref table that marks the
    numbers left out free."""

    def __init__(self):
        self.bodies = {}

    def set(self, number, body):
        self.bodies[number] = body

    def write(self, path):
        out = bytearray(b"%PDF-1.7\n")
        offsets = {}
        for number in sorted(self.bodies):
            offsets[number] = len(out)
            out += b"%d 0 obj\n%s\nendobj\n" % (number, self.bodies[number].encode())
        size = max(self.bodies) + 1
        xref = len(out)
        entries = [b"0000000000 65535 f \n"]
        entries += [b"%010d 00000 n \n" % offsets[n] if n in offsets else b"0000000000 65535 f \n"
                    for n in range(1, size)]
        out += b"xref\n0 %d\n" % size + b"".join(entries)
        out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
        with open(path, "wb") as handle:
            handle.write(out)


def form_content(tagged):
    return "\n".join([
        "0 0 1 rg",
        marked("Figure", 0, square(100, 100, 20), tagged),
        marked("Span", 1, square(130, 100, 20), tagged),
    ])


def build(shape, pages, tagged):
    # 1 catalog, 2 pages, 3 structure root, 4 Document, 5 parent tree, 6 the
    # shared form, 7 its Figure, 8 its Span; page i at 10 + 10 i: contents
    # +1, P +2, own form (or Sect) +3, its Figure +4, its Span +5; dense P elements
    # from 10 + 10 pages on.
    objects = CObjects()
    first = 10
    catalog = "<< /Type /Catalog /Pages 2 0 R"
    if tagged:
        catalog += " /StructTreeRoot 3 0 R /MarkInfo << /Marked true >>"
    objects.set(1, catalog + " >>")
    objects.set(2, "<< /Type /Pages /Kids [%s] /Count %d >>" % (
        " ".join("%d 0 R" % (first + 10 * i) for i in range(pages)), pages))
    nums = []
    document_kids = []
    next_key = 0
    shared_key = None
    if shape in ("shared", "formfirst"):
        shared_key = next_key
        next_key += 1
        objects.set(6, stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]" +
                              (" /StructParents %d" % shared_key if tagged else ""), form_content(tagged)))
        if tagged:
            objects.set(7, "<< /Type /StructElem /S /Figure /P 4 0 R /Pg %d 0 R /K << /Type /MCR /Stm 6 0 R "
                           "/MCID 0 >> >>" % first)
            objects.set(8, "<< /Type /StructElem /S /Span /P 4 0 R /Pg %d 0 R /K << /Type /MCR /Stm 6 0 R "
                           "/MCID 1 >> >>" % first)
            document_kids += ["7 0 R", "8 0 R"]
            nums.append("%d [7 0 R 8 0 R]" % shared_key)
    dense_at = first + 10 * pages
    for i in range(pages):
        page = first + 10 * i
        key = next_key
        next_key += 1
        resources = ""
        lines = ["1 0 0 rg"]
        if shape in ("dense", "ten", "sect"):
            elements = []
            for m in range(100 if shape == "dense" else 10):
                x, y = 10 + (m % 10) * 18, 10 + (m // 10) * 18
                lines.append(marked("P", m, square(x, y, 8), tagged))
                number = dense_at + 100 * i + m
                if tagged:
                    parent = "%d 0 R" % (page + 3) if shape == "sect" else "4 0 R"
                    objects.set(number, "<< /Type /StructElem /S /P /P %s /Pg %d 0 R /K %d >>" % (parent, page, m))
                elements.append("%d 0 R" % number)
            if tagged and shape == "sect":
                objects.set(page + 3, "<< /Type /StructElem /S /Sect /P 4 0 R /K [%s] >>" % " ".join(elements))
                document_kids.append("%d 0 R" % (page + 3))
                nums.append("%d [%s]" % (key, " ".join(elements)))
            elif tagged:
                document_kids += elements
                nums.append("%d [%s]" % (key, " ".join(elements)))
        else:
            lines.append(marked("P", 0, square(10, 10, 40), tagged))
            if tagged:
                objects.set(page + 2, "<< /Type /StructElem /S /P /P 4 0 R /Pg %d 0 R /K 0 >>" % page)
                document_kids.append("%d 0 R" % (page + 2))
                nums.append("%d [%d 0 R]" % (key, page + 2))
        if shape in ("own", "shared", "formfirst"):
            if shape == "formfirst":
                lines.insert(0, "/Fm Do")
            else:
                lines.append("/Fm Do")
            form = 6 if shape != "own" else page + 3
            resources = " /Resources << /XObject << /Fm %d 0 R >> >>" % form
            if shape == "own":
                form_key = next_key
                next_key += 1
                objects.set(form, stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]" +
                                         (" /StructParents %d" % form_key if tagged else ""), form_content(tagged)))
                if tagged:
                    for offset, (tag, mcid) in enumerate((("Figure", 0), ("Span", 1))):
                        objects.set(page + 4 + offset,
                                    "<< /Type /StructElem /S /%s /P 4 0 R /Pg %d 0 R /K << /Type /MCR /Stm %d 0 R "
                                    "/Pg %d 0 R /MCID %d >> >>" % (tag, page, form, page, mcid))
                        document_kids.append("%d 0 R" % (page + 4 + offset))
                    nums.append("%d [%d 0 R %d 0 R]" % (form_key, page + 4, page + 5))
        objects.set(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]%s%s /Contents %d 0 R >>" % (
            " /StructParents %d" % key if tagged else "", resources, page + 1))
        objects.set(page + 1, stream("", "\n".join(lines)))
    if tagged:
        objects.set(3, "<< /Type /StructTreeRoot /K 4 0 R /ParentTree 5 0 R /ParentTreeNextKey %d >>" % next_key)
        objects.set(4, "<< /Type /StructElem /S /Document /P 3 0 R /K [%s] >>" % " ".join(document_kids))
        nums.sort(key=lambda pair: int(pair.split(" ", 1)[0]))
        objects.set(5, "<< /Nums [%s] >>" % " ".join(nums))
    return objects


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 3 or args[0] not in ("page", "own", "shared", "formfirst", "dense", "ten", "sect"):
        sys.exit(__doc__)
    build(args[0], int(args[1]), "--untagged" not in sys.argv).write(args[2])


if __name__ == "__main__":
    main()
