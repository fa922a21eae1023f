"""Pages of new text made by quillon-text in the fonts the library writes, judged
by what a reader sees.

For each case of the table the host writes a one-page document (and the list of
the glyphs it placed), then:
- qpdf --check finds nothing;
- pdffonts lists every font embedded where the case embeds;
- pdftotext gives the lines back;
- pdftoppm and mutool draw the page without a word about a font on their error
  output, and what they draw is what FreeType draws from the same program at the
  same places (the library does not shape: the listing holds the glyphs it chose);
- where the program names its glyphs, mutool's trace draws each letter with the
  glyph of its own name (<g unicode="H" glyph="H").

    new_text_fonts.py --host quillon-text --draw draw_glyphs --fixture make_cid_keyed_font.py

Exit status 0 when every case passes, 1 otherwise (a missing oracle fails too).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

DPI = 72

# name, family, options, lines, whether mutool's drawing is compared (it stands its own
# fonts in for a family it does not have).
CASES = [
    ("helvetica-pdfa2b", "Helvetica", ["--pdfa", "2b"], ["Hello, World", "office fit"], True),
    ("helvetica-none", "Helvetica", [], ["Hello, World"], True),
    ("helvetica-pdfa1b", "Helvetica", ["--pdfa", "1b"], ["Hello PDF/A-1b"], True),
    ("times-pdfa2b", "Times", ["--pdfa", "2b"], ["Quillon writes Times"], True),
    # MuPDF stands a font of its own in for one that is not embedded, chosen by the
    # descriptor's flags: the URW programs name no serif class, so it draws a sans.
    ("times-none", "Times", [], ["Quillon writes Times"], False),
    ("courier-pdfa2b", "Courier", ["--pdfa", "2b"], ["Courier, fixed"], True),
    ("courier-none", "Courier", [], ["Courier, fixed"], True),
    ("dejavu-ligatures", "DejaVu Serif", ["--embed"], ["office fit waffle flow"], True),
    ("dejavu-ligatures-none", "DejaVu Serif", [], ["office fit waffle flow"], False),
    ("liberation", "Liberation Sans", ["--embed"], ["Liberation Sans writes"], True),
    ("ipagothic", "IPAGothic", ["--embed"], ["\u65e5\u672c\u8a9e\u306e\u6587\u5b57"], True),
    ("devanagari", "Lohit Devanagari", ["--embed"], ["\u0928\u092e\u0938\u094d\u0924\u0947 \u0926\u0941\u0928\u093f\u092f\u093e"], True),
    ("cid-keyed", "Quillon CID Test", ["--embed"], ["Hello, World", "CID keyed"], True),
]

LIGATURES = {"ff", "fi", "fl", "ffi", "ffl"}


def tool(name):
    path = shutil.which(name)
    if not path:
        raise SystemExit(f"{name} is missing (scripts/setup.sh installs it)")
    return path


def run(command, env=None, timeout=120):
    return subprocess.run(command, capture_output=True, env=env, timeout=timeout)


def read_pnm(path):
    """Gray samples of a binary PGM or PPM: (width, height, list of 0-255)."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 2
    magic = data[:2]
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while data[at:at + 1].isdigit():
            at += 1
        fields.append(int(data[start:at]))
    at += 1
    width, height, _ = fields
    samples = data[at:]
    if magic == b"P6":
        samples = bytes((samples[3 * i] + samples[3 * i + 1] + samples[3 * i + 2]) // 3
                        for i in range(width * height))
    return width, height, samples


def ink(width, height, samples):
    return {(i % width, i // width) for i in range(width * height) if samples[i] < 128}


def covered(a, b, reach=1):
    """The share of the pixels of a that have a pixel of b within reach."""
    if not a:
        return 1.0 if not b else 0.0
    hits = 0
    for (x, y) in a:
        if any((x + dx, y + dy) in b for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1)):
            hits += 1
    return hits / len(a)


def font_files():
    """Installed programs by PostScript name."""
    out = run([tool("fc-list"), "--format", "%{postscriptname}\t%{file}\n"]).stdout.decode()
    files = {}
    # The font services take an OpenType program before a Type 1 one of the same name.
    for line in sorted(out.splitlines(), key=lambda line: not line.lower().endswith((".otf", ".ttf", ".ttc"))):
        name, _, path = line.partition("\t")
        files.setdefault(name, path)
    return files


def page_height(pdfinfo, pdf):
    out = run([pdfinfo, pdf]).stdout.decode()
    match = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", out)
    return float(match.group(2))


def font_complaints(stderr):
    return [line for line in stderr.decode(errors="replace").splitlines()
            if re.search(r"font|glyph", line, re.IGNORECASE)]


def check_case(case, args, env, work, files, failures):
    name, family, options, lines, compare_mutool = case
    pdf = os.path.join(work, name + ".pdf")
    listing = os.path.join(work, name + ".glyphs")
    made = run([args.host, pdf, "--font", family, *options, "--glyphs", listing, *lines], env=env)

    def fail(what):
        failures.append(f"{name}: {what}")

    if made.returncode != 0:
        fail("quillon-text failed: " + made.stderr.decode(errors="replace"))
        return
    check = run([tool("qpdf"), "--check", pdf])
    if check.returncode != 0:
        fail("qpdf --check: " + check.stdout.decode() + check.stderr.decode())
    fonts = run([tool("pdffonts"), pdf]).stdout.decode().splitlines()[2:]
    if not fonts:
        fail("pdffonts lists no font")
    if options:
        for row in fonts:
            if row.split()[-5] != "yes":
                fail("not embedded: " + row)
    text = run([tool("pdftotext"), pdf, "-"]).stdout.decode()
    for line in lines:
        if line not in text and sorted(line.replace(" ", "")) != sorted(re.sub(r"\s", "", text)):
            fail(f"pdftotext gives {text!r}, not {line!r}")

    # The glyphs the library chose, drawn by FreeType from the program.
    placed = [entry.split() for entry in open(listing, encoding="utf-8").read().splitlines() if entry.strip()]
    programs = {entry[4] for entry in placed}
    if len(programs) != 1 or next(iter(programs)) not in files:
        fail(f"the listing names {programs}, no single installed program")
        return
    program = files[next(iter(programs))]
    drawn = run([tool("pdftoppm"), "-r", str(DPI), "-gray", "-singlefile", pdf, os.path.join(work, name + "-poppler")])
    if drawn.returncode != 0 or font_complaints(drawn.stderr):
        fail("pdftoppm: " + drawn.stderr.decode(errors="replace"))
    mupdf_out = os.path.join(work, name + "-mupdf.pgm")
    mupdf = run([tool("mutool"), "draw", "-q", "-r", str(DPI), "-c", "gray", "-o", mupdf_out, pdf, "1"])
    if mupdf.returncode != 0 or font_complaints(mupdf.stderr):
        fail("mutool draw: " + mupdf.stderr.decode(errors="replace"))
    width, height, poppler_samples = read_pnm(os.path.join(work, name + "-poppler.pgm"))
    expected_path = os.path.join(work, name + "-freetype.pgm")
    drawing = run([args.draw, program, listing, str(width), str(height),
                   str(page_height(tool("pdfinfo"), pdf)), str(DPI), expected_path])
    if drawing.returncode != 0:
        fail("draw_glyphs: " + drawing.stderr.decode(errors="replace"))
        return
    expected = ink(*read_pnm(expected_path))
    if not expected:
        fail("FreeType draws nothing")
    renders = [("pdftoppm", ink(width, height, poppler_samples))]
    if compare_mutool:
        renders.append(("mutool", ink(*read_pnm(mupdf_out))))
    for reader, got in renders:
        score = min(covered(expected, got), covered(got, expected))
        if score < args.threshold:
            fail(f"{reader} draws other glyphs than FreeType ({score:.3f} of the ink agrees)")

    # Each letter with the glyph of its own name, where the program names its glyphs.
    trace = run([tool("mutool"), "draw", "-q", "-F", "trace", "-o", "-", pdf, "1"]).stdout.decode(errors="replace")
    for unicode_value, glyph in re.findall(r'<g unicode="([^"]*)" glyph="([^"]*)"', trace):
        if len(unicode_value) != 1 or not unicode_value.isascii() or not unicode_value.isalpha():
            continue
        if glyph.isdigit() or glyph == unicode_value or glyph in LIGATURES or glyph.startswith(unicode_value + "_"):
            continue
        fail(f'mutool draws {unicode_value!r} with the glyph "{glyph}"')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--draw", required=True)
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--threshold", type=float, default=0.97)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quillon-new-text-")
    failures = []
    try:
        # The CID-keyed program no Debian package has, made and shown to fontconfig; its
        # collection is its own, which its CIDFontType0 names.
        fonts_dir = os.path.join(work, "fonts")
        os.makedirs(fonts_dir)
        made = run([sys.executable, args.fixture, os.path.join(fonts_dir, "QuillonCidTest-Regular.otf"),
                    "Quillon", "Test", "3"])
        if made.returncode != 0:
            raise SystemExit("the CID-keyed font cannot be made: " + made.stderr.decode(errors="replace"))
        config = os.path.join(work, "fonts.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
                    '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>\n'
                    f"  <dir>{fonts_dir}</dir>\n  <cachedir>{os.path.join(work, 'cache')}</cachedir>\n"
                    "</fontconfig>\n")
        env = dict(os.environ, FONTCONFIG_FILE=config)
        os.environ["FONTCONFIG_FILE"] = config
        files = font_files()
        for case in CASES:
            check_case(case, args, env, work, files, failures)
    finally:
        if args.keep:
            print("kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(CASES)} cases, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
