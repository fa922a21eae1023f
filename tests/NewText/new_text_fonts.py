"""Pages of new text made by quillon-text in the fonts the library writes, judged
by what a reader sees.

For each case of the table the host writes a one-page document (and the list of
the glyphs it placed, with the characters each shows), then:
- qpdf --check finds nothing, and the host reports no warning (where none is due);
- pdffonts lists every font embedded where the case embeds, in the style asked for;
- pdftotext gives the lines back, in order;
- mutool's structured text stands the characters of a line one after the other
  along it: to the right, or in a vertical font from the top down;
- each glyph is one HarfBuzz (hb-shape, in the line's context) gives the characters
  it shows, and never the dotted circle (found in the font's own cmap by fontTools)
  for another character;
- pdftoppm and mutool draw the page without a word about a font on their error
  output, and what they draw is what FreeType draws from the same programs at the
  same places (a vertical glyph from its vertical origin, where the program has
  vertical metrics; else what the one reader draws, the other draws);
- each glyph of a vertical page stands centred on its column's axis, as pdftoppm draws
  it (the two readers may agree on a glyph off its column), and a long column is shown
  whole;
- where the program names its glyphs, mutool's trace draws each letter with the
  glyph of its own name (<g unicode="H" glyph="H"), and every name the file's
  /Differences write is one of the programs' (fontTools);
- every glyph name the /Differences of a font with an embedded Type 1 program
  write is one of that program's charstrings (fontTools);
- no ToUnicode maps a code to half a surrogate pair.
The Symbol and ZapfDingbats families are shown by their own programs, whatever the
first character and the writing mode, embedded or not (a font outside the file goes
by the standard font's name, which both readers draw).
A character outside the BMP that no font has is drawn as the fallback space and
reported once; a page in the Symbol or ZapfDingbats font outside the file, without
/Encoding, reads (quillon-content --text, pdftotext, mutool) as the font's own
characters.

    new_text_fonts.py --host quillon-text --content quillon-content --draw draw_glyphs --fixture make_cid_keyed_font.py

Exit status 0 when every case passes, 1 otherwise (a missing oracle fails too).
"""
import argparse
import functools
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

DPI = 72

# name, family, options, lines, whether mutool's drawing is compared (it stands its own
# fonts in for a family it does not have).
JAPANESE = "\u65e5\u672c\u8a9e\u306e\u6587\u5b57"
CYRILLIC = "\u041f\u0420\u0418\u0412\u0415\u0422 \u043c\u0438\u0440"
GREEK = "\u03a9 \u0394 \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"
LATIN_EXTENDED = "\u0122 \u0136 \u013b \u0145 \u0156 \u0162 \u0101\u010d\u0113"
COLUMNS = ["\u041f\u0420\u0418\u0412\u0415\u0422\u043c\u0438\u0440", "\u03a9\u0394\u0395\u03bb\u03bb\u03b7",
           "\u0122\u0136\u013b\u0145\u0101\u010d"]
VERTICAL_FORMS = "\u65e5\u672c\u3001\uff08\u30c6\u30ad\u30b9\u30c8\uff09\u30fc\u3002"
OUTSIDE_BMP = "\U0001d11e"
CASES = [
    ("helvetica-italic", "Helvetica", ["--style", "italic", "--pdfa", "2b"], ["Oblique Helvetica"], True),
    ("helvetica-bold-italic", "Helvetica", ["--style", "bold-italic", "--embed"], ["Bold Oblique"], True),
    ("times-italic", "Times", ["--style", "italic", "--pdfa", "2b"], ["Quillon writes Times Italic"], True),
    ("courier-italic", "Courier", ["--style", "italic", "--embed"], ["Courier, oblique"], True),
    ("dejavu-sans", "DejaVu Sans", ["--embed"], ["DejaVu Sans writes"], True),
    ("ipagothic-vertical", "IPAGothic", ["--embed", "--vertical"], [JAPANESE, "\u7e26\u66f8\u304d"], True),
    # Characters the family lacks are drawn in an installed font that has them, whether
    # the family is installed or not.
    ("dejavu-lacks-japanese", "DejaVu Sans", ["--embed"], ["Ab\u65e5\u672c"], True),
    # Outside the file, only poppler finds the font by its name (MuPDF stands a font of its
    # own in for a simple font it does not have).
    ("dejavu-lacks-japanese-none", "DejaVu Sans", [], ["Ab\u65e5\u672c"], False),
    ("family-missing", "Quillon Missing Sans", ["--embed"],
     ["\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8 \u4e2d\u6587"], True),
    ("helvetica-pdfa2b", "Helvetica", ["--pdfa", "2b"], ["Hello, World", "office fit"], True),
    ("helvetica-none", "Helvetica", [], ["Hello, World"], True),
    ("helvetica-pdfa1b", "Helvetica", ["--pdfa", "1b"], ["Hello PDF/A-1b"], True),
    ("times-pdfa2b", "Times", ["--pdfa", "2b"], ["Quillon writes Times"], True),
    # MuPDF stands a font of its own in for one that is not embedded, chosen by the
    # descriptor's flags: the serif class of the standard font, which the URW programs do not
    # name themselves, makes it draw its serif.
    ("times-none", "Times", [], ["Quillon writes Times"], True),
    ("courier-pdfa2b", "Courier", ["--pdfa", "2b"], ["Courier, fixed"], True),
    ("courier-none", "Courier", [], ["Courier, fixed"], True),
    ("dejavu-ligatures", "DejaVu Serif", ["--embed"], ["office fit waffle flow"], True),
    ("dejavu-ligatures-none", "DejaVu Serif", [], ["office fit waffle flow"], False),
    ("liberation", "Liberation Sans", ["--embed"], ["Liberation Sans writes"], True),
    ("ipagothic", "IPAGothic", ["--embed"], ["\u65e5\u672c\u8a9e\u306e\u6587\u5b57"], True),
    ("devanagari", "Lohit Devanagari", ["--embed"], ["\u0928\u092e\u0938\u094d\u0924\u0947 \u0926\u0941\u0928\u093f\u092f\u093e"], True),
    ("cid-keyed", "Quillon CID Test", ["--embed"], ["Hello, World", "CID keyed"], True),
    # A Type 1 family: each glyph by the program's own name (afii10033, Gcommaaccent, uni03A9),
    # embedded or not (MuPDF stands its own font in for one outside the file); vertical text
    # through the family's program with outlines.
    ("type1-family", "Nimbus Sans Narrow", ["--embed"], [CYRILLIC, GREEK, LATIN_EXTENDED], True),
    ("type1-family-none", "Nimbus Sans Narrow", [], [CYRILLIC, GREEK, LATIN_EXTENDED], False),
    # Columns without blanks: pdftotext cuts a column at a blank into blocks of its own.
    ("type1-family-vertical", "Nimbus Sans Narrow", ["--vertical"], COLUMNS, True),
    ("type1-family-vertical-embed", "Nimbus Sans Narrow", ["--embed", "--vertical"], COLUMNS, True),
    # The vertical forms: the ideographic comma and full stop, brackets, the long-vowel mark.
    ("ipagothic-vertical-forms", "IPAGothic", ["--embed", "--vertical"], [VERTICAL_FORMS], True),
]

# A column longer than an em a character: its page takes it whole.
LONG_COLUMN = ("long-column", "Nimbus Sans", ["--style", "bold-italic", "--vertical"], ["ABCDEFGHIJKLMNOPQRST"], True)
# The Symbol and ZapfDingbats families: through the family's programs (the OpenType one, whose
# map holds the Symbol font's codes, and the Type 1 one) and the standard fonts' programs, not
# embedded, embedded, PDF/A-1b and vertical; whatever the first character (the ohm sign's
# glyph is the Greek capital omega's, and two characters may share one glyph: the increment
# and the Greek capital delta).
SYMBOLS = "\u03b1\u03b2\u03b3\u2206\u03a9\u221e"
SYMBOLS_OMEGA_FIRST = "\u03a9\u221e\u03b1\u03b2\u03b3\u2206"
SYMBOLS_SUBSET = "\u03b1\u03a9\u0394\u03bc\u221e"
SYMBOLS_PDFA = "\u03b1\u03b2\u03b3\u0394\u03a9\u221e\u00b5"
DELTAS = "\u0394\u2206"
DINGBATS = "\u2713\u2714\u2764\u2794"
DINGBATS_MORE = "\u2701\u2708\u275e\u27a1"
SYMBOL_CASES = [
    ("symbol", "Symbol", [], [SYMBOLS], True),
    ("symbol-omega-first", "Symbol", [], [SYMBOLS_OMEGA_FIRST], True),
    ("symbol-embed", "Symbol", ["--embed"], [SYMBOLS_SUBSET, DELTAS], True),
    ("symbol-pdfa1b", "Symbol", ["--pdfa", "1b"], [SYMBOLS_PDFA], True),
    ("symbol-vertical", "Symbol", ["--vertical"], [SYMBOLS, SYMBOLS_OMEGA_FIRST], True),
    ("symbol-standard", "AdobeStd#Symbol", [], [SYMBOLS, SYMBOLS_SUBSET], True),
    ("symbol-standard-embed", "AdobeStd#Symbol", ["--embed"], [SYMBOLS_SUBSET, SYMBOLS_OMEGA_FIRST], True),
    ("symbol-standard-pdfa1b", "AdobeStd#Symbol", ["--pdfa", "1b"], [SYMBOLS_PDFA], True),
    ("symbol-standard-deltas", "AdobeStd#Symbol", ["--embed"], [DELTAS], True),
    ("symbol-standard-deltas-reversed", "AdobeStd#Symbol", ["--embed"], [DELTAS[::-1]], True),
    ("symbol-standard-vertical", "AdobeStd#Symbol", ["--vertical"], [SYMBOLS], True),
    ("dingbats", "ZapfDingbats", [], [DINGBATS, DINGBATS_MORE], True),
    ("dingbats-embed", "ZapfDingbats", ["--embed"], [DINGBATS, DINGBATS_MORE], True),
    ("dingbats-pdfa1b", "ZapfDingbats", ["--pdfa", "1b"], [DINGBATS], True),
    ("dingbats-vertical", "ZapfDingbats", ["--vertical"], [DINGBATS, DINGBATS_MORE], True),
    ("dingbats-standard", "AdobeStd#ZapfDingbats", [], [DINGBATS], True),
    ("dingbats-standard-embed", "AdobeStd#ZapfDingbats", ["--embed"], [DINGBATS, DINGBATS_MORE], True),
    ("dingbats-standard-pdfa1b", "AdobeStd#ZapfDingbats", ["--pdfa", "1b"], [DINGBATS], True),
    ("dingbats-standard-vertical", "AdobeStd#ZapfDingbats", ["--vertical"], [DINGBATS], True),
]

LIGATURES = {"ff", "fi", "fl", "ffi", "ffl"}
DOTTED_CIRCLE = 0x25CC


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
    """Installed programs by PostScript name and format (as the listing writes it, without
    blanks): a Type 1 program and an OpenType one may share a name."""
    out = run([tool("fc-list"), "--format", "%{postscriptname}\t%{fontformat}\t%{file}\n"]).stdout.decode()
    files = {}
    for line in sorted(out.splitlines()):
        name, font_format, path = line.split("\t", 2)
        files.setdefault((name, font_format.replace(" ", "")), path)
    return files


def page_height(pdfinfo, pdf):
    out = run([pdfinfo, pdf]).stdout.decode()
    match = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", out)
    return float(match.group(2))


def font_complaints(stderr):
    return [line for line in stderr.decode(errors="replace").splitlines()
            if re.search(r"font|glyph", line, re.IGNORECASE)]


def read_listing(listing):
    """(x, y, size, glyph, program, characters) of each glyph the host placed; the program is
    its PostScript name and format."""
    entries = []
    for line in open(listing, encoding="utf-8").read().splitlines():
        fields = line.split()
        if len(fields) < 7:
            continue
        characters = "" if fields[5] == "-" else "".join(chr(int(point, 16)) for point in fields[5].split(","))
        entries.append((float(fields[0]), float(fields[1]), float(fields[2]), int(fields[3]), (fields[4], fields[6]),
                        characters))
    return entries


def entries_by_line(entries, lines):
    """The glyphs of each line: their characters, one after the other, make the line."""
    result, at = [], 0
    for line in lines:
        taken, text = [], ""
        while at < len(entries) and len(text) < len(line):
            taken.append(entries[at])
            text += entries[at][5]
            at += 1
        result.append((taken, text))
    return result


@functools.lru_cache(maxsize=None)
def harfbuzz_glyphs(program, line, vertical=False):
    """HarfBuzz's glyphs of the line in the program (from the top down when vertical), by
    cluster: (cluster starts, glyphs of each), clusters counted in characters; None when
    HarfBuzz does not read the program."""
    if not program.lower().endswith((".otf", ".ttf", ".ttc")):
        return None
    shaped = run([tool("hb-shape"), "--output-format=json", "--no-glyph-names", "--no-positions", "--cluster-level=1",
                  "--direction=ttb" if vertical else "--direction=auto", program, "--text=" + line])
    if shaped.returncode != 0:
        raise SystemExit("hb-shape fails on " + program + ": " + shaped.stderr.decode(errors="replace"))
    glyphs = {}
    for item in json.loads(shaped.stdout.decode()):
        glyphs.setdefault(item["cl"], set()).add(item["g"])
    return sorted(glyphs), glyphs


def allowed_glyphs(shaped, first, count):
    """The glyphs HarfBuzz gives the clusters of the characters first .. first + count - 1."""
    starts, glyphs = shaped
    allowed = set()
    for index in range(first, first + count):
        before = [start for start in starts if start <= index]
        if before:
            allowed |= glyphs[before[-1]]
    return allowed


@functools.lru_cache(maxsize=None)
def dotted_circle(program):
    """The glyph the font's own cmap gives U+25CC, read by fontTools; None without one."""
    from fontTools.ttLib import TTFont
    if not program.lower().endswith((".otf", ".ttf", ".ttc")):
        return None
    font = TTFont(program, fontNumber=0, lazy=True)
    name = (font.getBestCmap() or {}).get(DOTTED_CIRCLE)
    return font.getGlyphID(name) if name else None


@functools.lru_cache(maxsize=None)
def program_glyph_names(program):
    """The glyph names of a program, read by fontTools: a Type 1 program's charstrings, an
    OpenType or TrueType program's glyph order."""
    if program.lower().endswith((".otf", ".ttf", ".ttc")):
        from fontTools.ttLib import TTFont
        return frozenset(TTFont(program, fontNumber=0, lazy=True).getGlyphOrder())
    from fontTools.t1Lib import T1Font
    font = T1Font(program)
    font.parse()
    return frozenset(font.font["CharStrings"].keys())


def differences_names(pdf):
    """The glyph names of every /Differences array of the file."""
    expanded = run([tool("qpdf"), "--qdf", "--object-streams=disable", pdf, "-"]).stdout.decode("latin-1")
    names = set()
    for array in re.findall(r"/Differences\s*\[(.*?)\]", expanded, re.DOTALL):
        names |= set(re.findall(r"/([^\s/\[\]<>()]+)", array))
    return names


@functools.lru_cache(maxsize=None)
def program_characters(program):
    """The characters an OpenType or TrueType program's cmap maps, read by fontTools; none for
    another program."""
    if not program.lower().endswith((".otf", ".ttf", ".ttc")):
        return frozenset()
    from fontTools.ttLib import TTFont
    return frozenset(TTFont(program, fontNumber=0, lazy=True).getBestCmap() or {})


# The second characters FreeType gives a few glyph names besides the glyph list's.
SECOND_CHARACTERS = {"Delta": "\u0394", "Omega": "\u03a9", "mu": "\u03bc"}


def name_text(name):
    """The characters a glyph name stands for: the glyph list's, else the dingbats font's
    ("a<n>")."""
    from fontTools import agl
    text = agl.toUnicode(name.split(".")[0])
    match = re.fullmatch(r"a(\d+)", name)
    if not text and match and int(match.group(1)) < len(agl._AGL_ZAPF_DINGBATS):
        text = agl._AGL_ZAPF_DINGBATS[int(match.group(1))].strip()
    return text


@functools.lru_cache(maxsize=None)
def named_glyphs(program):
    """The glyphs of an OpenType program by the characters their names read as."""
    from fontTools.ttLib import TTFont
    glyphs = {}
    for index, name in enumerate(TTFont(program, fontNumber=0, lazy=True).getGlyphOrder()):
        for text in {name_text(name), SECOND_CHARACTERS.get(name, "")} - {""}:
            glyphs.setdefault(text, set()).add(index)
    return glyphs


@functools.lru_cache(maxsize=None)
def maps_codes(program):
    """Whether an OpenType program's map gives its letters glyphs named for other characters
    (a symbol font whose map holds its encoding's codes: the letter a for alpha)."""
    if not program.lower().endswith((".otf", ".ttf", ".ttc")):
        return False
    from fontTools.ttLib import TTFont
    cmap = TTFont(program, fontNumber=0, lazy=True).getBestCmap() or {}
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    texts = [(c, name_text(cmap[ord(c)])) for c in letters if ord(c) in cmap]
    return sum(1 for c, text in texts if text and text != c) >= 26


def check_glyph_names(pdf, programs, fail):
    """Each glyph name the file's /Differences write is one of a program the page uses: a
    name of its own, or for an OpenType or TrueType program a name that spells a character
    its cmap maps (a reader finds the glyph by that character)."""
    from fontTools.agl import toUnicode
    known = set()
    characters = set()
    for program in programs:
        known |= program_glyph_names(program)
        characters |= program_characters(program)
    for name in sorted(differences_names(pdf) - known):
        spelled = toUnicode(name)
        if len(spelled) == 1 and ord(spelled) in characters:
            continue
        fail(f"/{name} is written, a glyph name no program of the page has")


def pdf_objects(pdf):
    """The file's objects as qpdf gives them in JSON (version 2), streams decoded."""
    out = run([tool("qpdf"), "--json=2", "--json-stream-data=inline", "--decode-level=generalized", pdf]).stdout
    objects = {}
    for key, value in json.loads(out.decode())["qpdf"][1].items():
        if key.startswith("obj:"):
            objects[key[4:]] = value
    return objects


def type1_charstring_names(program, work):
    """The charstring names of the Type 1 program of a /FontFile stream (its clear-text and
    private parts), read by fontTools."""
    from fontTools.t1Lib import T1Font
    path = os.path.join(work, "embedded-type1.pfb")
    trailer = b"0" * 512 + b"\ncleartomark\n"
    with open(path, "wb") as f:
        for kind, part in ((1, program[0]), (2, program[1]), (1, trailer)):
            f.write(bytes([0x80, kind]) + len(part).to_bytes(4, "little") + part)
        f.write(b"\x80\x03")
    font = T1Font(path)
    font.parse()
    return set(font.font["CharStrings"].keys())


def check_type1_names(pdf, work, fail):
    """Every glyph name the /Differences of a font with an embedded Type 1 program (/FontFile)
    write is one of the program's charstrings: a Type 1 program finds a code's glyph by that
    name alone."""
    import base64
    objects = pdf_objects(pdf)

    def dictionary(value):
        """A dictionary, direct or by its reference ("5 0 R"); a stream's own dictionary."""
        if isinstance(value, str) and value in objects:
            value = objects[value]
            value = value["stream"]["dict"] if "stream" in value else value.get("value")
        return value if isinstance(value, dict) else {}

    for key, entry in objects.items():
        font = entry.get("value")
        if not isinstance(font, dict) or font.get("/Type") != "/Font" or "/FontDescriptor" not in font:
            continue
        descriptor = dictionary(font["/FontDescriptor"])
        if "/FontFile" not in descriptor:
            continue
        stream = objects.get(descriptor["/FontFile"], {}).get("stream", {})
        data = base64.b64decode(stream.get("data", ""))
        first = stream.get("dict", {}).get("/Length1", 0)
        second = stream.get("dict", {}).get("/Length2", 0)
        try:
            charstrings = type1_charstring_names((data[:first], data[first:first + second]), work)
        except Exception as error:  # fontTools cannot read the program: that is a fault too
            fail(f"the Type 1 program of {font.get('/BaseFont')} cannot be read: {error}")
            continue
        encoding = dictionary(font.get("/Encoding", {}))
        written = {name[1:] for name in encoding.get("/Differences", []) if isinstance(name, str)}
        lacking = sorted(written - charstrings)
        if lacking:
            fail(f"the encoding of {font.get('/BaseFont')} names glyphs its embedded program lacks: {lacking}")


@functools.lru_cache(maxsize=None)
def has_vertical_metrics(program):
    """Whether an OpenType or TrueType program has vertical metrics of its own (vmtx)."""
    if not program.lower().endswith((".otf", ".ttf", ".ttc")):
        return False
    from fontTools.ttLib import TTFont
    return "vmtx" in TTFont(program, fontNumber=0, lazy=True)


def stext_characters(pdf):
    """mutool's characters of the page: (character, centre x, centre y), y running down."""
    out = run([tool("mutool"), "draw", "-q", "-F", "stext", "-o", "-", pdf, "1"]).stdout.decode(errors="replace")
    characters = []
    for quad, character in re.findall(r'<char quad="([^"]*)"[^>]*? c="([^"]*)"', out):
        q = [float(v) for v in quad.split()]
        characters.append((html.unescape(character), sum(q[0::2]) / 4, sum(q[1::2]) / 4))
    return characters


def check_order(lines, vertical, characters, fail):
    """Each line's characters stand one after the other along it, as mutool places them."""
    unused = list(characters)
    for line in lines:
        places = []
        for character in line:
            if character.isspace():
                continue
            found = next((c for c in unused if c[0] == character), None)
            if found is None:
                fail(f"mutool's text has no {character!r} of {line!r}")
                return
            unused.remove(found)
            places.append(found)
        # The characters of a ligature share its place.
        for before, after in zip(places, places[1:]):
            along = after[2] - before[2] if vertical else after[1] - before[1]
            across = after[1] - before[1] if vertical else after[2] - before[2]
            # mutool centres a vertical glyph's box on its width: in a column of proportional
            # glyphs the centres stand up to half an em apart across it.
            if along < -0.5 or abs(across) > (12 if vertical else 2):
                fail(f"{after[0]!r} does not follow {before[0]!r} along the line ({before[1:]} then {after[1:]})")
        if len(places) > 1 and (places[-1][2] - places[0][2] if vertical else places[-1][1] - places[0][1]) <= 0:
            fail(f"the characters of {line!r} stand in one place")


def check_case(case, args, env, work, files, failures, shown=None, warnings=()):
    """One case of the table. With `shown`, the lines as the page shows them (a space where a
    character no font has stood), and `warnings`, the host's warnings, one each."""
    name, family, options, written, compare_mutool = case
    lines = shown or written
    vertical = "--vertical" in options
    embeds = "--embed" in options or "--pdfa" in options
    pdf = os.path.join(work, name + ".pdf")
    listing = os.path.join(work, name + ".glyphs")
    made = run([args.host, pdf, "--font", family, *options, "--glyphs", listing, *written], env=env)

    def fail(what):
        failures.append(f"{name}: {what}")

    if made.returncode != 0:
        fail("quillon-text failed: " + made.stderr.decode(errors="replace"))
        return
    reported = made.stderr.decode(errors="replace").splitlines()
    if reported != ["warning: " + warning for warning in warnings]:
        fail("quillon-text reports: " + made.stderr.decode(errors="replace"))
    # No ToUnicode gives a code half a surrogate pair.
    expanded = run([tool("qpdf"), "--qdf", "--object-streams=disable", pdf, "-"]).stdout.decode("latin-1")
    lone = re.findall(r"<(D[89A-F][0-9A-F]{2})>", expanded)
    if lone:
        fail(f"a ToUnicode maps a code to half a surrogate pair: {lone}")
    check = run([tool("qpdf"), "--check", pdf])
    if check.returncode != 0:
        fail("qpdf --check: " + check.stdout.decode() + check.stderr.decode())
    check_type1_names(pdf, work, fail)
    listed = run([tool("pdffonts"), pdf])
    fonts = listed.stdout.decode().splitlines()[2:]
    if listed.returncode != 0 or not fonts:
        fail("pdffonts lists no font: " + listed.stderr.decode(errors="replace"))
    for row in fonts:
        if embeds and row.split()[-5] != "yes":
            fail("not embedded: " + row)
    style = next((options[i + 1] for i, o in enumerate(options) if o == "--style"), "regular")
    if "italic" in style and not any(re.search(r"Italic|Oblique", row.split()[0]) for row in fonts):
        fail("no italic font: " + " / ".join(fonts))
    if "bold" in style and not any("Bold" in row.split()[0] for row in fonts):
        fail("no bold font: " + " / ".join(fonts))
    text = run([tool("pdftotext"), pdf, "-"]).stdout.decode()
    for line in lines:
        if line not in text and sorted(line.replace(" ", "")) != sorted(re.sub(r"\s", "", text)):
            fail(f"pdftotext gives {text!r}, not {line!r}")
        # The characters in order, whatever stands between them.
        if not re.search(".*?".join(re.escape(c) for c in line if not c.isspace()), text, re.DOTALL):
            fail(f"pdftotext gives {text!r}: not the characters of {line!r} in order")
    check_order(lines, vertical, stext_characters(pdf), fail)

    # The glyphs the library chose, each judged by HarfBuzz's shaping of the whole line.
    placed = read_listing(listing)
    programs = {entry[4] for entry in placed}
    missing = [program for program in programs if program not in files]
    check_glyph_names(pdf, [files[program] for program in programs if program in files], fail)
    if missing:
        fail(f"the listing names {missing}, no installed program")
        return
    for (entries, shown), line in zip(entries_by_line(placed, lines), lines):
        if shown != line:
            fail(f"the glyphs show {shown!r}, not {line!r}")
            continue
        at = 0
        for entry in entries:
            program = files[entry[4]]
            characters = entry[5]
            # HarfBuzz's glyphs for the characters in the line, or for them alone where the
            # library draws them so (a ligature's letters in a font that is not embedded).
            shaped = harfbuzz_glyphs(program, line, vertical)
            if shaped is not None:
                allowed = allowed_glyphs(shaped, at, len(characters))
                allowed |= allowed_glyphs(harfbuzz_glyphs(program, characters, vertical), 0, len(characters))
                # A symbol font whose map holds its encoding's codes: each character by the
                # glyph its name reads as.
                if maps_codes(program):
                    allowed |= named_glyphs(program).get(characters, set())
                if entry[3] not in allowed:
                    fail(f"{characters!r} is drawn with glyph {entry[3]} of {entry[4]}, where HarfBuzz gives "
                         f"{sorted(allowed)}")
            circle = dotted_circle(program)
            if circle is not None and entry[3] == circle and characters != chr(DOTTED_CIRCLE):
                fail(f"{characters!r} is drawn as the dotted circle")
            at += len(characters)

    drawn = run([tool("pdftoppm"), "-r", str(DPI), "-gray", "-singlefile", pdf, os.path.join(work, name + "-poppler")])
    if drawn.returncode != 0 or font_complaints(drawn.stderr):
        fail("pdftoppm: " + drawn.stderr.decode(errors="replace"))
    mupdf_out = os.path.join(work, name + "-mupdf.pgm")
    mupdf = run([tool("mutool"), "draw", "-q", "-r", str(DPI), "-c", "gray", "-o", mupdf_out, pdf, "1"])
    if mupdf.returncode != 0 or font_complaints(mupdf.stderr):
        fail("mutool draw: " + mupdf.stderr.decode(errors="replace"))
    width, height, poppler_samples = read_pnm(os.path.join(work, name + "-poppler.pgm"))
    poppler_ink = ink(width, height, poppler_samples)
    # What FreeType draws from each program the listing names (a vertical glyph placed from
    # its vertical origin by the program's vertical metrics). A vertical page of a program
    # without such metrics is held to the other reader: FreeType's made-up bearings are
    # not those a reader takes.
    expected = set()
    if vertical and not all(has_vertical_metrics(files[program]) for program in programs):
        programs = set()
        expected = ink(*read_pnm(mupdf_out))
    for program in sorted(programs):
        label = "-".join(program)
        own = os.path.join(work, f"{name}-{label}.glyphs")
        with open(own, "w", encoding="utf-8") as f:
            f.writelines(" ".join(str(v) for v in entry[:4]) + f" {program[0]}\n"
                         for entry in placed if entry[4] == program)
        expected_path = os.path.join(work, f"{name}-{label}-freetype.pgm")
        drawing = run([args.draw, files[program], own, str(width), str(height),
                       str(page_height(tool("pdfinfo"), pdf)), str(DPI), expected_path] +
                      (["vertical"] if vertical else []))
        if drawing.returncode != 0:
            fail("draw_glyphs: " + drawing.stderr.decode(errors="replace"))
            return
        expected |= ink(*read_pnm(expected_path))
    renders = [("pdftoppm", poppler_ink)]
    if compare_mutool and programs:
        renders.append(("mutool", ink(*read_pnm(mupdf_out))))
    if not expected:
        fail("nothing is drawn")
    for reader, got in renders:
        score = min(covered(expected, got), covered(got, expected))
        if score < args.threshold:
            fail(f"{reader} draws other glyphs than {'FreeType' if programs else 'mutool'} "
                 f"({score:.3f} of the ink agrees)")

    # Each letter with the glyph of its own name, where the program names its glyphs.
    trace = run([tool("mutool"), "draw", "-q", "-F", "trace", "-o", "-", pdf, "1"]).stdout.decode(errors="replace")
    for unicode_value, glyph in re.findall(r'<g unicode="([^"]*)" glyph="([^"]*)"', trace):
        if len(unicode_value) != 1 or not unicode_value.isascii() or not unicode_value.isalpha():
            continue
        if glyph.isdigit() or glyph == unicode_value or glyph in LIGATURES or glyph.startswith(unicode_value + "_"):
            continue
        fail(f'mutool draws {unicode_value!r} with the glyph "{glyph}"')


COLUMN_DPI = 144
# A column of text stands within half the step between columns of its axis.
COLUMN_HALF_WIDTH = 18.0


@functools.lru_cache(maxsize=None)
def glyph_box_and_advance(program, glyph):
    """The glyph's box across (x min, x max) and its advance, in the program's units per em,
    read by fontTools; None for a glyph without outline or a program it does not read."""
    if not program.lower().endswith((".otf", ".ttf", ".ttc")):
        return None
    from fontTools.pens.boundsPen import BoundsPen
    from fontTools.ttLib import TTFont
    font = TTFont(program, fontNumber=0, lazy=True)
    name = font.getGlyphOrder()[glyph]
    glyphs = font.getGlyphSet()
    pen = BoundsPen(glyphs)
    glyphs[name].draw(pen)
    if pen.bounds is None:
        return None
    advance = font["hmtx"][name][0]
    return pen.bounds[0], pen.bounds[2], advance, font["head"].unitsPerEm


def check_down_column(name, entry, following, samples, width, height, scale, top):
    """Whether the glyph's ink stands centred down its cell, from its origin to the next
    glyph's: a failure's text, or None."""
    x, y, _, _, _, characters = entry
    below = following[1]
    columns = range(max(0, int((x - COLUMN_HALF_WIDTH) * scale)), min(width, int((x + COLUMN_HALF_WIDTH) * scale) + 1))
    rows = range(max(0, int((top - y) * scale)), min(height, int((top - below) * scale)))
    inked = [r for r in rows if any(samples[r * width + c] < 128 for c in columns)]
    if not inked:
        return f"{name}: nothing is drawn of {characters!r} in its cell"
    middle = top - (inked[0] + inked[-1] + 1) / 2 / scale
    expected = (y + below) / 2
    if abs(middle - expected) > 1.5 / scale:
        return (f"{name}: {characters!r} stands at {middle:.2f} down its column, not at {expected:.2f} "
                f"(its origin at {y:.2f}, the next at {below:.2f})")
    return None


def check_columns(case, work, files, failures):
    """Each glyph of a vertical page stands centred on its column's axis, as pdftoppm draws it:
    the middle of its ink across the column is where the middle of its advance, set on the
    axis, puts the middle of its box (fontTools), within a pixel and a half. Down the column,
    a glyph of a program without vertical metrics stands centred in its cell: the middle of
    its ink half its vertical advance (the step to the next glyph's origin) below its own
    origin, within a pixel and a half."""
    name, _, options, written, _ = case
    if "--vertical" not in options:
        return
    pdf = os.path.join(work, name + ".pdf")
    listing = os.path.join(work, name + ".glyphs")
    if not os.path.exists(pdf) or not os.path.exists(listing):
        failures.append(f"{name}: no page to judge its columns by")
        return
    base = os.path.join(work, name + "-columns")
    drawn = run([tool("pdftoppm"), "-r", str(COLUMN_DPI), "-gray", "-singlefile", pdf, base])
    if drawn.returncode != 0:
        failures.append(f"{name}: pdftoppm: " + drawn.stderr.decode(errors="replace"))
        return
    width, height, samples = read_pnm(base + ".pgm")
    scale = COLUMN_DPI / 72.0
    top = page_height(tool("pdfinfo"), pdf)
    judged = 0
    for entries, _ in entries_by_line(read_listing(listing), written):
        for index, (x, y, size, glyph, program, characters) in enumerate(entries):
            if program not in files or not characters.strip():
                continue
            if index + 1 < len(entries) and not has_vertical_metrics(files[program]):
                failure = check_down_column(name, entries[index], entries[index + 1], samples, width, height,
                                            scale, top)
                if failure:
                    failures.append(failure)
                judged += 1
            measured = glyph_box_and_advance(files[program], glyph)
            if measured is None:
                continue
            low, high, advance, units = measured
            expected = x + ((low + high) / 2 - advance / 2) * size / units
            # The glyph's band along the column: from its origin to the next glyph's, without
            # the pixel row the next glyph may start in.
            below = entries[index + 1][1] if index + 1 < len(entries) else y - 1.5 * size
            rows = range(max(0, int((top - y) * scale)), min(height, int((top - below) * scale) - 1))
            columns = range(max(0, int((x - COLUMN_HALF_WIDTH) * scale)),
                            min(width, int((x + COLUMN_HALF_WIDTH) * scale) + 1))
            inked = [c for c in columns if any(samples[r * width + c] < 128 for r in rows)]
            if not inked:
                failures.append(f"{name}: nothing is drawn of {characters!r} in its column")
                continue
            centre = (inked[0] + inked[-1] + 1) / 2 / scale
            judged += 1
            if abs(centre - expected) > 1.5 / scale:
                failures.append(f"{name}: {characters!r} stands at {centre:.2f} across its column, not at "
                                f"{expected:.2f} (the axis at {x:.2f})")
    if judged == 0:
        failures.append(f"{name}: no glyph of its columns could be judged")


def check_unshown(args, env, work, failures):
    """A character no installed font has is reported on standard error, and the rest is drawn."""
    pdf = os.path.join(work, "unshown.pdf")
    made = run([args.host, pdf, "--font", "DejaVu Sans", "--embed", "A\ue123B"], env=env)
    if made.returncode != 0 or "warning: MSG_QUILLON_CHARACTER_NOT_SHOWN" not in made.stderr.decode(errors="replace"):
        failures.append("unshown: quillon-text does not report the character no font has: " +
                        made.stderr.decode(errors="replace"))
    text = run([tool("pdftotext"), pdf, "-"]).stdout.decode()
    if not re.search("A.*B", text):
        failures.append(f"unshown: pdftotext gives {text!r}")


def symbol_page(font, font_name="SymbolMT"):
    """A page that shows (abgDW\\245) in the font dictionary given, no program embedded; the
    font descriptor (object 6, symbolic) names the font."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 60] /Resources << /Font << /F0 5 0 R >> >> "
               "/Contents 4 0 R >>"]
    content = b"BT /F0 24 Tf 20 20 Td (abgDW\\245) Tj ET\n"
    objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream")
    objects.append(font)
    objects.append(f"<< /Type /FontDescriptor /FontName /{font_name} /Flags 4 /FontBBox [0 -220 1113 1005] "
                   "/ItalicAngle 0 /Ascent 1005 /Descent -220 /CapHeight 700 /StemV 80 >>")
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + (body if isinstance(body, bytes) else body.encode()) + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def check_symbol_fonts(args, work, failures):
    """The Symbol and ZapfDingbats fonts outside the file, Type 1 or TrueType without /Encoding,
    with a symbolic descriptor or none, read as the font's own encoding, as pdftotext and mutool
    read them (mutool gives the dingbats' codes: pdftotext alone reads those), and both draw
    them alike."""
    symbols = "\u03b1\u03b2\u03b3\u2206\u2126\u221e"
    dingbats = "\u2741\u2742\u2747\u2724\u2737\u2765"
    cases = [
        ("symbolmt-descriptor", "<< /Type /Font /Subtype /TrueType /BaseFont /SymbolMT /FontDescriptor 6 0 R >>",
         "SymbolMT", symbols),
        ("symbolmt-no-descriptor", "<< /Type /Font /Subtype /TrueType /BaseFont /SymbolMT >>", "SymbolMT", symbols),
        ("symbol-truetype", "<< /Type /Font /Subtype /TrueType /BaseFont /Symbol /FontDescriptor 6 0 R >>",
         "SymbolMT", symbols),
        ("zapfdingbats-descriptor", "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /FontDescriptor 6 0 R >>",
         "ZapfDingbats", dingbats),
        ("zapfdingbats-truetype",
         "<< /Type /Font /Subtype /TrueType /BaseFont /ZapfDingbats /FontDescriptor 6 0 R >>", "ZapfDingbats",
         dingbats),
        ("zapfdingbats-no-descriptor", "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>", "ZapfDingbats",
         dingbats),
    ]
    for name, font, font_name, expected in cases:
        pdf = os.path.join(work, name + ".pdf")
        with open(pdf, "wb") as f:
            f.write(symbol_page(font, font_name))
        poppler_image = os.path.join(work, name + "-poppler")
        mupdf_image = os.path.join(work, name + "-mupdf.pgm")
        run([tool("pdftoppm"), "-r", str(DPI), "-gray", "-singlefile", pdf, poppler_image])
        run([tool("mutool"), "draw", "-q", "-r", str(DPI), "-c", "gray", "-o", mupdf_image, pdf, "1"])
        drawn = [ink(*read_pnm(path)) for path in (poppler_image + ".pgm", mupdf_image)]
        if not drawn[0] or min(covered(drawn[0], drawn[1]), covered(drawn[1], drawn[0])) < args.threshold:
            failures.append(f"{name}: pdftoppm and mutool do not draw the page alike")
        check = run([tool("qpdf"), "--check", pdf])
        if check.returncode != 0:
            failures.append(f"{name}: qpdf --check: " + check.stdout.decode() + check.stderr.decode())
        ours = run([args.content, pdf, "1", "--text"]).stdout.decode(errors="replace")
        poppler = run([tool("pdftotext"), pdf, "-"]).stdout.decode(errors="replace")
        mupdf = run([tool("mutool"), "draw", "-q", "-F", "txt", "-o", "-", pdf, "1"]).stdout.decode(errors="replace")
        readers = [("quillon-content", ours), ("pdftotext", poppler)]
        if expected != dingbats:
            readers.append(("mutool", mupdf))
        for reader, text in readers:
            # Ohm and Omega, increment and Delta look alike: readers differ in which they take.
            same = re.sub(r"\s", "", text).replace("\u03a9", "\u2126").replace("\u0394", "\u2206")
            if same != expected:
                failures.append(f"{name}: {reader} reads {text!r}, not {expected!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--content", required=True, help="quillon-content, which reads a page's text back")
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
        # Every column, the long one too, stands on its axis.
        check_case(LONG_COLUMN, args, env, work, files, failures)
        for case in CASES + [LONG_COLUMN]:
            check_columns(case, work, files, failures)
        for case in SYMBOL_CASES:
            check_case(case, args, env, work, files, failures)
        # A character outside the BMP that no installed font has: the fallback space stands in
        # for it whole, reported once, the characters around it in the family.
        for options in ([], ["--embed"]):
            check_case(("outside-bmp" + "".join(options), "DejaVu Sans", options, ["x" + OUTSIDE_BMP + "y"], True),
                       args, env, work, files, failures, shown=["x y"], warnings=["MSG_QUILLON_CHARACTER_NOT_SHOWN"])
        check_unshown(args, env, work, failures)
        check_symbol_fonts(args, work, failures)
    finally:
        if args.keep:
            print("kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(CASES) + len(SYMBOL_CASES)} cases, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
