#!/usr/bin/env python3
"""The corpus round trip of the high-level content.

Every page of a corpus file is interpreted into high-level items and written
back as the page's content unchanged by quillon-rewrite, and the file saved.
The output is then judged by outside tools against the input:

- `qpdf --check` of the output exits 0 (3, warnings, is accepted only where
  qpdf warned of the input too);
- the output has as many pages as the input;
- `pdftoppm -r 150` and `mutool draw -r 150` each draw every rewritten page
  of input and output alike: a pixel of one counts as different when no
  pixel of the other within one pixel of its place has all channels within
  PIXEL_FUZZ (40) levels of 255 of
  its own (edges anti-aliased a fraction of a pixel apart, as the rounding of
  the written numbers and a text matrix with its scale moved into the font
  size make them, count as the same), and a page may have at most
  PIXEL_TOLERANCE (0.1 %) of its pixels different: about 2100 pixels of a
  letter page, where glyphs of large type placed a fraction of a pixel
  apart differ in their anti-aliased edges by up to some 800 (dropped text is
  the glyph and text checks' to find), or one row and one column of the page
  where that is more (the edge of an image rounded to the next pixel);
- `pdftotext` gives the same text for the rewritten pages (or, where its
  reading order of the blocks changes, `pdftotext -raw` gives the same text
  in the order of the content; such files are counted);
- every content stream of every output page, as qpdf decodes it, has its q/Q
  and its BMC/BDC/EMC balanced (never below zero, zero at its end);
- every glyph the renderer finds on a rewritten page stands within 0.01 pt of
  where it stood in the input (the glyph origins quillon-rewrite lists);
- where the input has a structure tree, the output's is the same (each
  element's type and what it holds, the page of each marked-content item
  among them), every rewritten page marks each MCID under each parent-tree
  key that it marked before, and no more times than before (in its content
  and in the forms it draws, those with StructParents under their own key;
  two sequences of one MCID in a row may become one), the parent tree gives each
  of them the element it gave in the input, and no more marked-content
  references name a form their page does not draw, and no more
  StructParents keys are carried by two of the streams drawn (pages or
  forms) than before.

Where the page count, the text or the pixels differ from the input, the input
saved as read (quillon-rewrite --save-only) is the reference instead: a
difference that the plain save shows too belongs to the reader or the writer
(a repair, an object the reader refuses), not to the round trip; such files
pass and are listed with what differs.

Files whose differences were looked at and found to be the reading of a
damaged input (KNOWN_DIFFERENCES, each with its reason) are reported apart and
do not fail the run.

Files whose qpdf check failed (manifest status other than 0 or 3), encrypted
files without a known password, files quillon-rewrite cannot open and files
on which the renderer refuses a page are skipped and counted. While the
transformer reports ERR_QUILLON_FEATURE_NOT_IMPLEMENTED the test is skipped
(exit status 77).

By default a spread sample of about 25 small files, their first three pages;
with QUILLON_ROUNDTRIP_FULL_CORPUS=1 every page of every file of the corpus.

With --edit NAME quillon-rewrite makes that edit on every page (recolour-path
recolours each page's first path), and the output's qpdf check, balance and
structure are judged, not its pixels, text or glyphs. With --tagged only the
files that have a structure tree are judged (the
others are skipped as untagged); --chunk I/N judges the I-th of N parts of
the files chosen, so that a full run can be shared among processes.

Usage: round_trip.py --host PATH [--corpus DIR] [--work DIR] [--jobs N]
                     [--files N] [--full] [--keep] [--only NAME] [--tagged]
                     [--chunk I/N] [--edit NAME]
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "Quillon", "Typified"))
from corpus_manifest import given_password, manifest_rows  # noqa: E402
import qpdf_json  # noqa: E402

SKIP_STATUS = 77
PIXEL_FUZZ = 40
PIXEL_TOLERANCE = 0.001
ROUGH_LIMIT = 0.05
GLYPH_TOLERANCE = 0.01
DEFAULT_FILES = 25
DEFAULT_PAGES = 3
DEFAULT_MAX_BYTES = 1_500_000
HOST_SECONDS = 600
TOOL_SECONDS = 120

# Files whose differences were looked at and found to be the reading of a
# damaged input, not a fault of the round trip: they are reported as known
# differences and do not fail the run.
KNOWN_DIFFERENCES = {
    "qpdf/qpdf/qtest/qpdf/name-pound-images.pdf":
        "a name with a stray '#' (/Im#1) names the image as written, as qpdf reads it; pdftoppm drops the image "
        "of the input and draws that of the output",
    "qpdf/qpdf/qtest/qpdf/tokens.pdf":
        "page 6's content starts with ID and no BI: the content parser takes what follows as image data, pdftoppm "
        "passes over the ID and shows the text after it",
    "qpdf/qpdf/qtest/qpdf/form-xobjects-some-resources1.pdf":
        "forms name fonts and XObjects their own Resources lack: pdftoppm takes them from the page's resources, "
        "the renderer passes over them as missing",
    "qpdf/qpdf/qtest/qpdf/form-xobjects-some-resources1-out.pdf":
        "as form-xobjects-some-resources1.pdf",
    "qpdf/qpdf/qtest/qpdf/form-xobjects-some-resources2.pdf":
        "as form-xobjects-some-resources1.pdf",
    "qpdf/qpdf/qtest/qpdf/form-xobjects-some-resources2-out.pdf":
        "as form-xobjects-some-resources1.pdf",
    "qpdf/compare-for-test/qtest/compare/diff-non-stream.pdf":
        "the text is shown with /F1, which the page's resources do not name (they name /F2): the renderer drops it "
        "with a warning and pdftoppm draws nothing for it, mutool draws it in a fallback font",
    "qpdf/compare-for-test/qtest/compare/diff-object-type.pdf":
        "as diff-non-stream.pdf",
}

NOT_IMPLEMENTED = "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED"
# quillon-rewrite's exit statuses.
HOST_NO_PASSWORD = 2
HOST_NOT_IMPLEMENTED = 3
HOST_REFUSED = 4


class CFile:
    def __init__(self, folder, row, corpus):
        self.name = folder + "/" + row["path"]
        self.path = os.path.join(corpus, folder, row["path"])
        self.bytes = int(row["bytes"])
        self.check = row["qpdf_check"]
        self.pages = int(row["pages"]) if row["pages"].isdigit() else None
        self.security = row["encrypted"]
        self.password = row["password"]
        self.row = row

    def given_password(self):
        return given_password(self.row)


def corpus_files(corpus):
    files = [CFile(folder, row, corpus) for folder, row in manifest_rows(corpus)]
    return sorted(files, key=lambda f: f.name)


def spread_sample(files, count):
    if len(files) <= count:
        return files
    return [files[index * len(files) // count] for index in range(count)]


def run(args, seconds=TOOL_SECONDS, binary=False):
    try:
        done = subprocess.run(args, capture_output=True, timeout=seconds)
    except subprocess.TimeoutExpired:
        return -1, b"" if binary else "", "timed out after %d s" % seconds
    if binary:
        return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


# ---------------------------------------------------------------------------
# Pixels

def read_ppm(data):
    """(width, height, samples) of a binary PPM; None when it is not one."""
    if not data.startswith(b"P6"):
        return None
    fields = []
    at = 2
    while len(fields) < 3:
        while at < len(data) and data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            while at < len(data) and data[at:at + 1] not in (b"\n", b"\r"):
                at += 1
            continue
        start = at
        while at < len(data) and data[at:at + 1].isdigit():
            at += 1
        if start == at:
            return None
        fields.append(int(data[start:at]))
    return fields[0], fields[1], data[at + 1:]


def differing_pixels(first, second):
    """The number of pixels of two same-sized PPM images that differ: a pixel
    of one differs when no pixel of the other within one pixel of its place
    (3 x 3) has every channel within PIXEL_FUZZ of its own, so that edges
    anti-aliased a fraction of a pixel apart count as the same. None when the
    images are not alike in size."""
    a = read_ppm(first)
    b = read_ppm(second)
    if not a or not b or a[:2] != b[:2]:
        return None
    width, height, sa = a
    sb = b[2]
    if sa == sb:
        return 0
    row = width * 3
    rough = []
    for y in range(height):
        if sa[y * row:(y + 1) * row] == sb[y * row:(y + 1) * row]:
            continue
        for x in range(width):
            at = y * row + 3 * x
            if (abs(sa[at] - sb[at]) > PIXEL_FUZZ or abs(sa[at + 1] - sb[at + 1]) > PIXEL_FUZZ
                    or abs(sa[at + 2] - sb[at + 2]) > PIXEL_FUZZ):
                rough.append((x, y))
        if len(rough) > ROUGH_LIMIT * width * height:
            # Far too many to look at one by one: the page is not alike.
            return len(rough)

    def matched(one, other, x, y):
        at = y * row + 3 * x
        for ny in range(max(0, y - 1), min(height, y + 2)):
            for nx in range(max(0, x - 1), min(width, x + 2)):
                near = ny * row + 3 * nx
                if (abs(one[at] - other[near]) <= PIXEL_FUZZ and abs(one[at + 1] - other[near + 1]) <= PIXEL_FUZZ
                        and abs(one[at + 2] - other[near + 2]) <= PIXEL_FUZZ):
                    return True
        return False

    return sum(1 for x, y in rough if not matched(sa, sb, x, y) or not matched(sb, sa, x, y))


# The two renderers that draw every page: poppler's and MuPDF's.
RENDERERS = ("pdftoppm", "mutool")


def draw_page(path, page, password, out_prefix, renderer="pdftoppm"):
    """The page drawn at 150 dpi by the renderer, as a binary PPM; None when
    it cannot draw it."""
    if renderer == "mutool":
        target = out_prefix + ".mutool.ppm"
        args = ["mutool", "draw", "-q", "-r", "150", "-o", target]
        if password:
            args += ["-p", password]
        args += [path, str(page)]
    else:
        target = out_prefix + ".ppm"
        args = ["pdftoppm", "-r", "150", "-f", str(page), "-l", str(page), "-singlefile"]
        if password:
            args += ["-upw", password]
        args += [path, out_prefix]
    status, _, err = run(args)
    if status != 0 or not os.path.exists(target):
        return None
    with open(target, "rb") as image:
        data = image.read()
    os.remove(target)
    return data


# ---------------------------------------------------------------------------
# Content streams as qpdf decodes them

DELIMITERS = b"()<>[]{}/%"
WHITE = b" \t\r\n\f\0"


def operators(data):
    """The operators of a content stream, in order; strings, names, numbers,
    comments, dictionaries and the data of inline images passed over."""
    at = 0
    end = len(data)
    while at < end:
        c = data[at:at + 1]
        if c in (b" ", b"\t", b"\r", b"\n", b"\f", b"\0"):
            at += 1
        elif c == b"%":
            while at < end and data[at:at + 1] not in (b"\r", b"\n"):
                at += 1
        elif c == b"(":
            depth = 0
            while at < end:
                ch = data[at:at + 1]
                if ch == b"\\":
                    at += 2
                    continue
                if ch == b"(":
                    depth += 1
                elif ch == b")":
                    depth -= 1
                    if depth == 0:
                        at += 1
                        break
                at += 1
        elif c == b"<":
            if data[at + 1:at + 2] == b"<":
                at += 2
            else:
                close = data.find(b">", at)
                at = end if close < 0 else close + 1
        elif c == b">":
            at += 2 if data[at + 1:at + 2] == b">" else 1
        elif c in (b"[", b"]", b"{", b"}"):
            at += 1
        elif c == b"/":
            at += 1
            while at < end and data[at] not in WHITE and data[at] not in DELIMITERS:
                at += 1
        else:
            start = at
            while at < end and data[at] not in WHITE and data[at] not in DELIMITERS:
                at += 1
            if at == start:
                at += 1
                continue
            word = data[start:at]
            if re.fullmatch(rb"[+-]?(\d+\.?\d*|\.\d+)", word) or word in (b"true", b"false", b"null"):
                continue
            yield word
            if word == b"ID":
                # The image data end at the first EI that stands alone.
                found = re.compile(rb"[\0\t\n\f\r ]EI(?=[\0\t\n\f\r ]|$)").search(data, at + 1)
                at = end if not found else found.end()
                yield b"EI"


def balance(data):
    """Empty when q/Q and BMC/BDC/EMC are balanced; else what is not."""
    depth = {"q": 0, "marked": 0}
    faults = []
    for word in operators(data):
        if word == b"q":
            depth["q"] += 1
        elif word == b"Q":
            depth["q"] -= 1
        elif word in (b"BMC", b"BDC"):
            depth["marked"] += 1
        elif word == b"EMC":
            depth["marked"] -= 1
        else:
            continue
        for kind, value in depth.items():
            if value < 0:
                faults.append("%s below zero" % kind)
                depth[kind] = 0
    for kind, value in depth.items():
        if value:
            faults.append("%d %s open at the end" % (value, kind))
    return "; ".join(faults)


def page_contents(path, password):
    """{page number: [object numbers of its content streams]} from qpdf."""
    status, out, _ = run(["qpdf", "--password=" + password, "--show-pages", path])
    pages = {}
    page = None
    for line in out.splitlines():
        header = re.match(r"page (\d+): ", line)
        if header:
            page = int(header.group(1))
            pages[page] = []
        elif page is not None:
            ref = re.match(r"\s+(\d+) (\d+) R$", line)
            if ref:
                pages[page].append(int(ref.group(1)))
    return pages if status in (0, 3) else None


def stream_data(path, number, password):
    status, data, _ = run(["qpdf", "--password=" + password, "--show-object=%d" % number, "--filtered-stream-data",
                           path], binary=True)
    return data if status in (0, 3) else None


# ---------------------------------------------------------------------------
# Glyphs

def read_glyphs(text):
    """{page: [(x, y, code)]} from a glyph listing of quillon-rewrite, and the
    pages it says the renderer refused."""
    glyphs = {}
    refused = set()
    for line in text.splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[0] == "page" and fields[1].isdigit():
            page = int(fields[1])
            glyphs.setdefault(page, [])
            if len(fields) > 2 and fields[2] == "refused":
                refused.add(page)
        elif len(fields) == 4 and glyphs:
            glyphs[page].append((float(fields[0]), float(fields[1]), fields[2] + " " + fields[3]))
    return glyphs, refused


def glyph_faults(before, after, pages):
    faults = []
    for page in pages:
        a = before.get(page, [])
        b = after.get(page, [])
        if len(a) != len(b):
            faults.append("page %d: %d glyphs, %d after" % (page, len(a), len(b)))
            continue
        worst = 0.0
        where = None
        for index, (ga, gb) in enumerate(zip(a, b)):
            if ga[2] != gb[2]:
                faults.append("page %d: glyph %d is %s, %s after" % (page, index, ga[2], gb[2]))
                break
            moved = max(abs(ga[0] - gb[0]), abs(ga[1] - gb[1]))
            if moved > worst:
                worst, where = moved, index
        if worst > GLYPH_TOLERANCE:
            faults.append("page %d: glyph %d moved by %.4f pt" % (page, where, worst))
    return faults


# ---------------------------------------------------------------------------
# Logical structure

MARKED_CONTENT = re.compile(rb"/MCID\s+(\d+)[^>]*>>\s*BDC")
DRAWN_FORM = re.compile(rb"/([^\s/\[\]()<>{}%]+)\s*Do\b")


def is_reference(value):
    return isinstance(value, str) and value.endswith(" R")


def structure_of(path, password, pages):
    """What a file's logical structure says, as comparable values: None when
    qpdf shows nothing, {} without structure tree; else "elements" (the type
    of each element in the tree's depth-first order and what it holds:
    marked content as MCID and page index, object references by page,
    elements), "marked" (how many times each of the pages, 1-based, marks
    each MCID under each parent-tree key, in its content and in the forms it
    draws, under the form's StructParents where it has them), "owners" (the
    element the parent tree gives each of them, by its place in that order;
    None for none) and "undrawn" (the marked-content references of the pages
    whose stream is a form their page does not draw, and the object
    references that name such a form)."""
    shown = qpdf_json.document("qpdf", path, password, keys=("qpdf", "pages"))
    if shown is None:
        return None
    objects = shown["qpdf"][1]

    def resolve(value):
        return qpdf_json.resolve(objects, value)

    page_refs = [page.get("object") for page in shown.get("pages", [])]
    index = {ref: at for at, ref in enumerate(page_refs)}
    catalog = resolve(objects.get("trailer", {}).get("value", {}).get("/Root"))
    root = resolve(catalog.get("/StructTreeRoot")) if isinstance(catalog, dict) else None
    if not isinstance(root, dict):
        return {}

    def held(dictionary):
        kids = dictionary.get("/K")
        found = resolve(kids)
        return found if isinstance(found, list) else ([kids] if kids is not None and found is not None else [])

    def page_of(dictionary, inherited):
        page = dictionary.get("/Pg")
        return index.get(page, -2) if is_reference(page) else inherited

    places = {}
    elements = []
    streamed = []
    pending = [(kid, -1) for kid in reversed(held(root))]
    while pending:
        value, inherited = pending.pop()
        element = resolve(value)
        if not isinstance(element, dict) or element.get("/Type") not in (None, "/StructElem"):
            continue
        identity = value if is_reference(value) else id(element)
        if identity in places:
            continue
        places[identity] = len(elements)
        page = page_of(element, inherited)
        items = []
        below = []
        for kid in held(element):
            found = resolve(kid)
            if qpdf_json.is_integer(found):
                items.append("M%d@%d" % (found, page))
            elif isinstance(found, dict) and found.get("/Type") == "/MCR":
                items.append("R%s@%d" % (resolve(found.get("/MCID")), page_of(found, page)))
                if is_reference(found.get("/Stm")):
                    streamed.append((page_of(found, page), found.get("/Stm")))
            elif isinstance(found, dict) and found.get("/Type") == "/OBJR":
                items.append("O@%d" % page_of(found, page))
                named = resolve(found.get("/Obj"))
                if is_reference(found.get("/Obj")) and isinstance(named, dict) and named.get("/Subtype") == "/Form":
                    streamed.append((page_of(found, page), found.get("/Obj")))
            elif isinstance(found, dict):
                items.append("E")
                below.append((kid, page))
        elements.append((element.get("/S"), tuple(items)))
        pending.extend(reversed(below))

    numbers = {}
    nodes = [(root.get("/ParentTree"), 0)]
    while nodes:
        node, depth = nodes.pop()
        node = resolve(node)
        if not isinstance(node, dict) or depth > 32:
            continue
        nums = resolve(node.get("/Nums"))
        if isinstance(nums, list):
            for at in range(0, len(nums) - 1, 2):
                if qpdf_json.is_integer(nums[at]):
                    numbers[nums[at]] = nums[at + 1]
        kids = resolve(node.get("/Kids"))
        if isinstance(kids, list):
            nodes.extend((kid, depth + 1) for kid in kids)

    streams = {}

    def stream_of(ref):
        if ref not in streams:
            status, out, _ = run(["qpdf", "--password=" + password, "--show-object=" + ref.split()[0],
                                  "--filtered-stream-data", path], binary=True)
            streams[ref] = out if status in (0, 3) else b""
        return streams[ref]

    def xobjects(resources):
        found = resolve(resources)
        found = resolve(found.get("/XObject")) if isinstance(found, dict) else None
        return found if isinstance(found, dict) else {}

    def inherited_resources(page):
        seen = 0
        while isinstance(page, dict) and seen < 32:
            if "/Resources" in page:
                return page["/Resources"]
            page = resolve(page.get("/Parent"))
            seen += 1
        return None

    # The streams drawn that carry each StructParents key: page objects (for
    # their contents) and forms.
    carriers = {}

    def walk(data, resources, key, marks, forms, depth):
        """The (key, MCID) of each marked-content sequence the content and
        the forms it draws mark, each time it is drawn; the forms drawn."""
        marks.extend((key, int(mcid)) for mcid in MARKED_CONTENT.findall(data))
        if depth > 8 or len(marks) > 100000:
            return
        names = xobjects(resources)
        for name in DRAWN_FORM.findall(data):
            ref = names.get("/" + name.decode("latin-1"))
            form = resolve(ref)
            if not is_reference(ref) or not isinstance(form, dict) or form.get("/Subtype") != "/Form":
                continue
            forms.add(ref)
            own = resolve(form.get("/StructParents"))
            if qpdf_json.is_integer(own):
                carriers.setdefault(own, set()).add(ref)
            walk(stream_of(ref), form.get("/Resources", resources), own if qpdf_json.is_integer(own) else key,
                 marks, forms, depth + 1)

    marked = {}
    owners = {}
    drawn = {}
    for number in pages:
        page = resolve(page_refs[number - 1]) if number <= len(page_refs) else None
        if not isinstance(page, dict):
            continue
        contents = page.get("/Contents")
        found = resolve(contents)
        data = b""
        for ref in found if isinstance(found, list) else [contents]:
            if is_reference(ref):
                data += stream_of(ref) + b"\n"
        key = resolve(page.get("/StructParents"))
        if qpdf_json.is_integer(key):
            carriers.setdefault(key, set()).add(page_refs[number - 1])
        marks = []
        forms = set()
        walk(data, inherited_resources(page), key if qpdf_json.is_integer(key) else None, marks, forms, 0)
        counted = {}
        for mark in marks:
            counted[mark] = counted.get(mark, 0) + 1
        marked[number] = sorted(counted.items(), key=lambda item: (str(item[0][0]), item[0][1]))
        drawn[number] = forms
        for (key, mcid) in counted:
            entry = resolve(numbers.get(key)) if qpdf_json.is_integer(key) else None
            owner = entry[mcid] if isinstance(entry, list) and mcid < len(entry) else None
            owners[(number, key, mcid)] = places.get(owner) if is_reference(owner) else None
    # Marked-content references into a form, and object references to one,
    # that their page does not draw.
    undrawn = sum(1 for page, stream in streamed if page + 1 in drawn and stream not in drawn[page + 1])
    # A key names one content stream: the keys two drawn streams carry.
    shared = sorted(key for key, streams in carriers.items() if len(streams) > 1)
    return {"elements": elements, "marked": marked, "owners": owners, "undrawn": undrawn, "shared": shared}


def structure_faults(reference, password, output, pages):
    """What differs between the logical structure of the output and that of
    the reference; the pages are those rewritten."""
    before = structure_of(reference, password, pages)
    if not before:
        return []
    # The output keeps the input's encryption.
    after = structure_of(output, password, pages)
    if not after:
        return ["the structure tree is gone"]
    faults = []
    if before["elements"] != after["elements"]:
        at = next((n for n, (a, b) in enumerate(zip(before["elements"], after["elements"])) if a != b),
                  min(len(before["elements"]), len(after["elements"])))
        faults.append("structure tree: %d elements, %d after; element %d is %s, %s after" % (
            len(before["elements"]), len(after["elements"]), at,
            before["elements"][at] if at < len(before["elements"]) else "none",
            after["elements"][at] if at < len(after["elements"]) else "none"))
    for page in pages:
        # Two sequences of one MCID in a row may be written as one: a mark
        # drawn more often than before, one drawn no more and a new one are
        # faults.
        given = dict(before["marked"].get(page, []))
        made = dict(after["marked"].get(page, []))
        if set(given) != set(made) or any(made[mark] > given[mark] for mark in made):
            faults.append("page %d: marks MCIDs %s, %s after" % (page, before["marked"].get(page),
                                                                 after["marked"].get(page)))
    moved = [key for key in before["owners"] if before["owners"][key] != after["owners"].get(key)]
    if moved:
        faults.append("parent tree: page %d key %s MCID %d belongs to element %s, %s after (%d such)" % (
            moved[0][0], moved[0][1], moved[0][2], before["owners"][moved[0]], after["owners"].get(moved[0]),
            len(moved)))
    if len(after["shared"]) > len(before["shared"]):
        faults.append("StructParents keys %s carried by two drawn streams, %s before" % (
            after["shared"], before["shared"]))
    if after["undrawn"] > before["undrawn"]:
        faults.append("%d references name a form their page does not draw, %d before" % (
            after["undrawn"], before["undrawn"]))
    return faults


# ---------------------------------------------------------------------------
# One file

class CVerdict:
    def __init__(self, file):
        self.file = file
        self.state = "passed"   # passed, failed, skipped
        self.reason = ""
        self.faults = []
        self.pages = 0
        # What differs from the input as it differs in the plain save too.
        self.save_differences = []
        # pdftotext reads the text in another order (its -raw text is the same).
        self.reordered = False

    def skip(self, reason):
        self.state, self.reason = "skipped", reason
        return self

    def fail(self, fault):
        self.state = "failed"
        self.faults.append(fault)


def page_text(path, pages, password, raw=False):
    args = ["pdftotext", "-f", str(pages[0]), "-l", str(pages[-1])] + (["-raw"] if raw else [])
    if password:
        args += ["-upw", password]
    status, out, _ = run(args + [path, "-"])
    return out if status == 0 else None


def compare_drawn(verdict, reference, password, output, output_pages, text_pages, pixel_pages, stem, count=True):
    """[(page, fault)] where the output differs from the reference in its page
    count or the text of the text pages (page 0), or in the pixels of a page
    of the pixel pages. The text may stand in another reading order where
    pdftotext -raw, which keeps the order of the content, finds it the same.
    Both files are read with the password: the output keeps the encryption
    of the input."""
    faults = []
    if count:
        pages = page_contents_count(reference, password)
        if pages is not None and pages != output_pages:
            faults.append((0, "%d pages, %d in the input" % (output_pages, pages)))
    if text_pages:
        text_in = page_text(reference, text_pages, password)
        text_out = page_text(output, text_pages, password)
        if text_in is not None and text_in != text_out:
            raw_in = page_text(reference, text_pages, password, raw=True)
            raw_out = page_text(output, text_pages, password, raw=True)
            if raw_in is None or raw_in != raw_out:
                faults.append((0, "pdftotext differs%s" % first_difference(text_in, text_out or "")))
            else:
                verdict.reordered = True
    for page in pixel_pages:
        for renderer in RENDERERS:
            a = draw_page(reference, page, password, stem + ".in", renderer)
            if a is None:
                continue
            b = draw_page(output, page, password, stem + ".out", renderer)
            if b is None:
                faults.append((page, "page %d: %s cannot draw the output" % (page, renderer)))
                continue
            different = differing_pixels(a, b)
            header = read_ppm(a)
            if different is None:
                faults.append((page, "page %d: %s draws it in another size" % (page, renderer)))
            elif different > max(PIXEL_TOLERANCE * header[0] * header[1], header[0] + header[1]):
                faults.append((page, "page %d: %s: %d pixels of %d differ" % (page, renderer, different,
                                                                               header[0] * header[1])))
    return faults


def is_tagged(path, password):
    """Whether the file's catalog has a structure tree (as qpdf reads it)."""
    status, out, _ = run(["qpdf", "--password=" + password, "--show-object=trailer", path])
    found = re.search(r"/Root (\d+) 0 R", out) if status in (0, 3) else None
    if not found:
        return False
    status, out, _ = run(["qpdf", "--password=" + password, "--show-object=" + found.group(1), path])
    return status in (0, 3) and "/StructTreeRoot" in out


def judge(file, args, work):
    verdict = CVerdict(file)
    if file.check not in ("0", "3"):
        return verdict.skip("qpdf fails on the input")
    if file.password == "?":
        return verdict.skip("encrypted without a known password")
    password = file.given_password()
    if args.tagged and not is_tagged(file.path, password):
        return verdict.skip("untagged")
    stem = os.path.join(work, re.sub(r"[^A-Za-z0-9._-]", "_", file.name))
    output = stem + ".out.pdf"
    listing = stem + ".glyphs-in.txt"
    command = [args.host, file.path, output, "--glyphs", listing]
    if not args.full:
        command += ["--pages", "1-%d" % DEFAULT_PAGES]
    if password:
        command += ["--password", password]
    if args.edit:
        command += ["--edit", args.edit]
    status, out, err = run(command, HOST_SECONDS)
    if status != 0:
        if status == HOST_NOT_IMPLEMENTED or NOT_IMPLEMENTED in err:
            return verdict.skip("not implemented")
        if status == HOST_NO_PASSWORD:
            return verdict.skip("no password opens it")
        if status == HOST_REFUSED:
            return verdict.skip("the renderer refuses a page: " + err.strip().splitlines()[-1])
        if status == 1 and "error: ERR_" in err and "INTERNAL" not in err and not os.path.exists(output):
            # A file error the library reports as such: the file, not the round trip.
            return verdict.skip("the library cannot read it: " + err.strip().splitlines()[-1])
        verdict.fail("quillon-rewrite exits %d: %s" % (status, err.strip()[-400:]))
        return verdict

    # qpdf's check.
    status, out, err = run(["qpdf", "--password=" + password, "--check", output])
    if status != 0 and not (status == 3 and file.check == "3"):
        verdict.fail("qpdf --check exits %d: %s" % (status, (out + err).strip()[-400:]))

    # Balance of every output page's content streams.
    qpdf_pages = page_contents(output, password)
    if qpdf_pages is None:
        verdict.fail("qpdf cannot list the pages")
        return verdict
    with open(listing, encoding="utf-8") as text:
        before, refused = read_glyphs(text.read())
    pages = sorted(p for p in before if p not in refused)
    verdict.pages = len(pages)
    for page in pages:
        for number in qpdf_pages.get(page, []):
            data = stream_data(output, number, password)
            if data is None:
                verdict.fail("page %d: qpdf cannot decode content stream %d" % (page, number))
                continue
            fault = balance(data)
            if fault:
                verdict.fail("page %d: content stream %d: %s" % (page, number, fault))

    if args.edit:
        # The pages are drawn otherwise now: their structure is judged.
        for fault in structure_faults(file.path, password, output, pages):
            verdict.fail(fault)
        return drop_outputs(verdict, args, (output, listing))

    # Pages, text and pixels against the input; where they differ, against
    # the input saved without interpretation, which tells the differences of
    # the save (a repair, an object the reader refuses) from the round trip's.
    differences = compare_drawn(verdict, file.path, password, output, page_contents_count(output, password), pages, pages,
                                stem)
    if differences:
        plain = stem + ".plain.pdf"
        command = [args.host, "--save-only", file.path, plain] + (["--password", password] if password else [])
        status, _, err = run(command, HOST_SECONDS)
        if status != 0:
            verdict.fail("quillon-rewrite --save-only exits %d: %s" % (status, err.strip()[-300:]))
        whole = any(p == 0 for p, _ in differences)
        remaining = differences if status != 0 else compare_drawn(
            verdict, plain, password, output, page_contents_count(output, password), pages if whole else [],
            [p for p, _ in differences if p], stem, whole)
        if remaining:
            for _, fault in differences:
                verdict.fail(fault)
            for _, fault in remaining:
                verdict.fail("against the input saved as read: " + fault)
        else:
            verdict.save_differences = [fault for _, fault in differences]
        if os.path.exists(plain) and not args.keep:
            os.remove(plain)
    # Glyph positions.
    status, out, err = run([args.host, "--glyphs", output] +
                           ([] if args.full else ["--pages", "1-%d" % DEFAULT_PAGES]) +
                           (["--password", password] if password else []), HOST_SECONDS)
    if status != 0:
        verdict.fail("quillon-rewrite --glyphs of the output exits %d: %s" % (status, err.strip()[-300:]))
    else:
        after, refused_after = read_glyphs(out)
        for page in sorted(refused_after):
            verdict.fail("page %d: the renderer refuses the output page" % page)
        for fault in glyph_faults(before, after, pages):
            verdict.fail(fault)
    # Structure tree, parent tree and the marked content they name.
    for fault in structure_faults(file.path, password, output, pages):
        verdict.fail(fault)
    return drop_outputs(verdict, args, (output, listing))


def drop_outputs(verdict, args, paths):
    """The verdict, the outputs of a passing file removed unless kept."""
    if not args.keep and verdict.state == "passed":
        for path in paths:
            if os.path.exists(path):
                os.remove(path)
    return verdict


def page_contents_count(path, password):
    args = ["qpdf", "--show-npages"]
    if password:
        args += ["--password=" + password]
    status, out, _ = run(args + [path])
    return int(out.strip()) if status in (0, 3) and out.strip().isdigit() else None


def first_difference(a, b):
    for index, (ca, cb) in enumerate(zip(a, b)):
        if ca != cb:
            return " at %d: %r / %r" % (index, a[max(0, index - 30):index + 30], b[max(0, index - 30):index + 30])
    return " in length: %d / %d" % (len(a), len(b))


# ---------------------------------------------------------------------------

def choose(files, full, count):
    if full:
        return files
    small = [f for f in files if f.check == "0" and f.password != "?" and f.pages and 1 <= f.pages <= 8
             and f.bytes <= DEFAULT_MAX_BYTES]
    # Producers' documents first (they hold most of the text), the qpdf test
    # files spread over the rest.
    documents = [f for f in small if not f.name.startswith("qpdf/")]
    tests = [f for f in small if f.name.startswith("qpdf/")]
    chosen = spread_sample(documents, count // 2)
    return chosen + spread_sample(tests, count - len(chosen))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True)
    parser.add_argument("--corpus", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus"))
    parser.add_argument("--work")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--files", type=int, default=DEFAULT_FILES)
    parser.add_argument("--full", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep the outputs of passing files")
    parser.add_argument("--only", help="only the files whose name holds this text")
    parser.add_argument("--tagged", action="store_true", help="only the files that have a structure tree")
    parser.add_argument("--edit", help="the edit quillon-rewrite makes on every page (recolour-path, ...): "
                        "the output's qpdf check, balance and structure are judged, not its pixels or text")
    parser.add_argument("--chunk", help="I/N: only the I-th of N parts of the files chosen (1-based), so that "
                        "a full run can be shared among processes")
    args = parser.parse_args()
    args.full = args.full or os.environ.get("QUILLON_ROUNDTRIP_FULL_CORPUS") == "1"
    for tool in ("qpdf", "pdftoppm", "mutool", "pdftotext"):
        if not shutil.which(tool):
            print("%s is not installed (scripts/packages.sh installs it)" % tool)
            return 1
    files = corpus_files(args.corpus)
    if not files:
        print("no corpus at %s" % args.corpus)
        return 1
    if args.only:
        files = [f for f in files if args.only in f.name]
    else:
        files = choose(files, args.full, args.files)
    if args.chunk:
        part, parts = (int(n) for n in args.chunk.split("/"))
        if not 1 <= part <= parts:
            print("--chunk %s: I must be 1 to N" % args.chunk)
            return 1
        files = files[part - 1::parts]
    work = args.work or tempfile.mkdtemp(prefix="quillon-roundtrip-")
    os.makedirs(work, exist_ok=True)
    verdicts = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for verdict in pool.map(lambda f: judge(f, args, work), files):
            verdicts.append(verdict)
            if verdict.state == "failed":
                print("%s %s" % ("KNOWN" if verdict.file.name in KNOWN_DIFFERENCES else "FAIL", verdict.file.name))
                for fault in verdict.faults:
                    print("    %s" % fault)
    passed = [v for v in verdicts if v.state == "passed"]
    known = [v for v in verdicts if v.state == "failed" and v.file.name in KNOWN_DIFFERENCES]
    failed = [v for v in verdicts if v.state == "failed" and v.file.name not in KNOWN_DIFFERENCES]
    skipped = [v for v in verdicts if v.state == "skipped"]
    reasons = {}
    for verdict in skipped:
        key = verdict.reason.split(":")[0]
        reasons[key] = reasons.get(key, 0) + 1
    print("round trip: %d files, %d passed (%d pages), %d failed (%d pages), %d known differences, %d skipped" %
          (len(verdicts), len(passed), sum(v.pages for v in passed), len(failed),
           sum(v.pages for v in failed), len(known), len(skipped)))
    for verdict in known:
        print("    known difference, %s: %s" % (verdict.file.name, KNOWN_DIFFERENCES[verdict.file.name]))
    for reason, count in sorted(reasons.items()):
        print("    skipped, %s: %d" % (reason, count))
    saved = [v for v in verdicts if v.save_differences]
    print("    passed, differing from the input only as the input saved as read does: %d" % len(saved))
    for verdict in saved:
        print("        %s: %s" % (verdict.file.name, "; ".join(verdict.save_differences)))
    reordered = [v.file.name for v in verdicts if v.reordered and v.state == "passed"]
    print("    passed, pdftotext reading the text in another order (the same with -raw): %d%s" %
          (len(reordered), "".join("\n        " + name for name in reordered)))
    for verdict in skipped:
        if verdict.reason.startswith(("the renderer", "the library")):
            print("    %s: %s" % (verdict.file.name, verdict.reason))
    if not args.work and not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    if verdicts and all(v.reason == "not implemented" for v in skipped) and len(skipped) == len(verdicts):
        print("the content transformer is not implemented yet: skipped")
        return SKIP_STATUS
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
