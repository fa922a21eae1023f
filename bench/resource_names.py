"""A page drawing many one-pixel images written back by quillon-rewrite with
its first path recoloured (`--edit recolour-path`), each image named again
in the page's resources, beside `mutool trace` and `mutool draw` of the same
page, at image counts 4 times apart. The images are all alike but for their
one pixel. The forms shape draws as many small forms instead, each under a
graphics state of its own (`/GSi gs /Fmi Do`), each form and state alike
the others but for its colour and opacity. Median wall seconds and peak resident memory of the runs, one
process a run under GNU time.

  python3 resource_names.py [build folder] [runs] [images|forms] [sizes...]
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_runs  # noqa: E402
import tagged_pages  # noqa: E402


def write_page(images, path):
    # The page 3, its content 4, image i at 10 + i.
    objects = tagged_pages.CObjects()
    objects.set(1, "<< /Type /Catalog /Pages 2 0 R >>")
    objects.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    names = " ".join("/Im%d %d 0 R" % (i, 10 + i) for i in range(images))
    objects.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << %s >> >> "
                   "/Contents 4 0 R >>" % names)
    lines = ["0 0 1 rg 10 10 20 20 re f"]
    for i in range(images):
        lines.append("q 1 0 0 1 %d %d cm /Im%d Do Q" % (i % 600, 40 + (i // 600) % 740, i))
    content = "\n".join(lines)
    objects.set(4, "<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    for i in range(images):
        pixel = "%02x%02x%02x" % ((i >> 16) & 255, (i >> 8) & 255, i & 255)
        data = "%s>" % pixel
        objects.set(10 + i, "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
                            "/BitsPerComponent 8 /Filter /ASCIIHexDecode /Length %d >>\nstream\n%s\nendstream"
                    % (len(data), data))
    objects.write(path)


def write_forms(forms, path):
    # The page 3, its content 4, form i at 10 + i.
    objects = tagged_pages.CObjects()
    objects.set(1, "<< /Type /Catalog /Pages 2 0 R >>")
    objects.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    names = " ".join("/Fm%d %d 0 R" % (i, 10 + i) for i in range(forms))
    states = " ".join("/GS%d << /ca %.4f >>" % (i, 0.5 + (i % 5000) / 10000.0) for i in range(forms))
    objects.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << %s >> "
                   "/ExtGState << %s >> >> /Contents 4 0 R >>" % (names, states))
    lines = ["0 0 1 rg 10 10 20 20 re f"]
    for i in range(forms):
        lines.append("q 1 0 0 1 %d %d cm /GS%d gs /Fm%d Do Q" % (i % 600, 40 + (i // 600) % 740, i, i))
    content = "\n".join(lines)
    objects.set(4, "<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    for i in range(forms):
        data = "%.3f %.3f %.3f rg 0 0 1 1 re f" % (((i >> 8) & 255) / 255.0, (i & 255) / 255.0, 0.5)
        objects.set(10 + i, "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length %d >>\nstream\n%s\nendstream"
                    % (len(data), data))
    objects.write(path)


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "build", "release")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    rest = sys.argv[3:]
    shape = rest.pop(0) if rest and not rest[0].isdigit() else "images"
    sizes = [int(s) for s in rest] or [4000, 16000]
    writer = write_forms if shape == "forms" else write_page
    folder = os.path.join(build, "resource_names")
    os.makedirs(folder, exist_ok=True)
    rewrite = os.path.join(build, "examples", "quillon-rewrite")
    print("| %s | quillon-rewrite s | MB | mutool trace s | MB | mutool draw s | MB | rewrite / trace | rewrite / draw |" % shape)
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    ours = []
    for images in sizes:
        source = os.path.join(folder, "%s-%d.pdf" % (shape, images))
        if not os.path.exists(source):
            writer(images, source)
        out = os.path.join(folder, "out-%s-%d.pdf" % (shape, images))
        q, qm, _ = peer_runs.measure([rewrite, source, out, "--edit", "recolour-path"], runs)
        if q is None or not peer_runs.passes_check(out):
            sys.exit("%s: the write-back failed or qpdf --check found errors" % source)
        t, tm, _ = peer_runs.measure(["mutool", "trace", source, "1"], runs)
        d, dm, _ = peer_runs.measure(["mutool", "draw", "-o", os.path.join(folder, "draw.png"), source, "1"], runs)
        ours.append(q)
        print("| %d | %s | %.0f | %s | %.0f | %s | %.0f | %.2f | %.2f |" % (
            images, peer_runs.figure(q), qm, peer_runs.figure(t), tm, peer_runs.figure(d), dm, q / t, q / d))
    for small, large, a, b in zip(sizes, sizes[1:], ours, ours[1:]):
        print("%d to %d %s: %.1fx the time (at most 5x for 4x)" % (small, large, shape, b / a))


if __name__ == "__main__":
    main()
