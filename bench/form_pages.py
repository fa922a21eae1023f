"""Pages of transparency-group forms for the write-back benches, each also
made with plain forms (the same content without /Group) for the memory
baseline.

  python3 form_pages.py clip-group OUT [--plain]
      a group form of 5,000 filled squares drawn under a clip of 10,000
      curves
  python3 form_pages.py nested-groups OUT [--plain]
      50 group forms in 5 chains of 10, each drawn by the one before under a
      clip of curves, each with a shading under a clip of its own and 3,000
      filled squares: about 150,000 content lines
"""
import sys


def ring(curves, x0, x1, y, low, high):
    """A closed ring of curves across [x0, x1] at y, set as the clip."""
    out = ["%.3f %.3f m" % (x0, y)]
    for i in range(curves):
        x = x0 + (x1 - x0) * (i + 1) / curves
        out.append("%.3f %.3f %.3f %.3f %.3f %.3f c" % (x - 0.02, high, x - 0.01, low, x, y))
    out.append("h W n")
    return out


def squares(count, seed):
    return ["%d %d 4 4 re f" % (20 + ((i + seed) % 100) * 5.6, 20 + ((i // 100) % 50) * 11) for i in range(count)]


def write_pdf(path, objects):
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body.encode())
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    open(path, "wb").write(out)


def stream(dictionary, content):
    return "<< %s /Length %d >>\nstream\n%s\nendstream" % (dictionary, len(content), content)


def clip_group(plain):
    group = "" if plain else "/Group << /S /Transparency >> "
    content = "q\n" + "\n".join(ring(10000, 20, 580, 300, 20, 580)) + "\n/G Do\nQ\n"
    return [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Resources << /XObject << /G 5 0 R >> >> "
        "/Contents 4 0 R >>",
        stream("", content),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 600 600] %s" % group, "\n".join(squares(5000, 0))),
    ]


def nested_groups(plain, chains=5, depth=10, fills=3000, curves=200):
    group = "" if plain else "/Group << /S /Transparency /K true >> "
    shading = ("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 600 600] "
               "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >>")
    # 1 catalog, 2 pages, 3 page, 4 contents, 5 shading, 6 ExtGState, then the forms.
    first = 7
    forms = []
    for c in range(chains):
        for d in range(depth):
            number = first + c * depth + d
            lines = ["q"] + ring(curves // 4, 40 + d * 5, 560 - d * 5, 300 + c, 40, 560) + ["/Sh sh", "Q"]
            lines += ["/A gs", "%.2f %.2f %.2f rg" % (d / depth, c / chains, 0.5)] + squares(fills, c * depth + d)
            resources = "/Shading << /Sh 5 0 R >> /ExtGState << /A 6 0 R >>"
            if d + 1 < depth:
                lines += ["q"] + ring(curves, 30 + d * 5, 570 - d * 5, 300 - c, 30, 570) + ["/F Do", "Q"]
                resources += " /XObject << /F %d 0 R >>" % (number + 1)
            forms.append(stream("/Type /XObject /Subtype /Form /BBox [0 0 600 600] %s/Resources << %s >>"
                                % (group, resources), "\n".join(lines)))
    page = []
    names = []
    for c in range(chains):
        names.append("/C%d %d 0 R" % (c, first + c * depth))
        page += ["q"] + ring(curves, 20, 580, 300 + 3 * c, 20, 580) + ["/C%d Do" % c, "Q"]
    return [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Resources << /XObject << %s >> >> "
        "/Contents 4 0 R >>" % " ".join(names),
        stream("", "\n".join(page)),
        shading,
        "<< /Type /ExtGState /ca 0.6 /BM /Multiply >>",
    ] + forms


if __name__ == "__main__":
    kind, out = sys.argv[1], sys.argv[2]
    plain = "--plain" in sys.argv[3:]
    write_pdf(out, {"clip-group": clip_group, "nested-groups": nested_groups}[kind](plain))
