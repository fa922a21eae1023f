#!/usr/bin/env python3
"""The pages of the corpus interpreted into high-level items
(quillon-content --items) against what MuPDF's interpreter draws on them
(mutool_items.js through `mutool run`: the calls `mutool trace` prints and the
characters of `mutool draw -F stext`).

Per page, compared:
- paths painted (a path filled and stroked counts once as a fill and once as a
  stroke, as mutool draws it), images and shadings: the count of each kind,
  and each one's CTM in order (ours times MuPDF's page transform against
  MuPDF's, which is in its flipped device space);
- text: the glyphs of the runs, by the way they are drawn (fill, stroke,
  clip, invisible: a run in render mode 2 is filled and stroked, 4 to 6 also
  clip, 7 only clips, 3 draws nothing), in order: the count, each glyph's text
  matrix and its run's CTM;
- glyph origins and advances against the characters of the stext page: each
  glyph's origin on the page and its advance, carried to MuPDF's device space,
  within 0.01 pt of the origin of a character and the bottom side of its
  quad.
Paths and images inside soft masks and tiling patterns are not items of
ours; they are left out of MuPDF's side, and so is the group MuPDF wraps a
page in when the page is a transparency group. Images are compared with
MuPDF's flip of the image square. Other transparency groups are counted, not
compared. A page whose comparison differs is put in a class of reasons by
design: MuPDF rounds glyph widths to whole thousandths (the positions then
drift by at most half a thousandth of the text space a glyph), patterns
(MuPDF paints them as a clip and a tile or shading), watermark forms (one
item of ours), and the files of KNOWN, looked at by hand; any other page is
listed as differing. The stext characters take their advance from the font
program, not from the PDF widths: the glyph figures give the origins and,
apart, the advances that meet too.

A sample by default: SAMPLE clean files of at most SAMPLE_BYTES and MAX_PAGES
pages, spread over the corpus; every page of every file with
QUILLON_TRACE_FULL_CORPUS=1. In the sample every page must compare equal or
differ for a reason by design, and every glyph's origin must meet a
character's; the full corpus prints its figures and the pages that differ.
Either fails when a file makes quillon-content crash or report an internal
error.
"""
import argparse
import bisect
import concurrent.futures
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
from corpus_manifest import given_password, manifest_rows  # noqa: E402

SAMPLE = 24
SAMPLE_BYTES = 400_000
MAX_PAGES = 4
TIMEOUT = 300
GLYPH_TOLERANCE = 0.01
IMAGE_FLIP = [1, 0, 0, -1, 0, 1]

# The ways a text run in each render mode is drawn.
TEXT_TAGS = {0: ["fill"], 1: ["stroke"], 2: ["fill", "stroke"], 3: ["ignore"],
             4: ["fill", "clip"], 5: ["stroke", "clip"], 6: ["fill", "stroke", "clip"], 7: ["clip"]}


# Pages (or whole files) looked at by hand that differ by design, and why.
MISSING_FONT = "missing font: MuPDF shows the text in a font of its own"
SPLIT_TOKEN = "a string split between content streams: MuPDF keeps the break in it"
KNOWN = {
    "qpdf/compare-for-test/qtest/compare/diff-non-stream.pdf": MISSING_FONT,
    "qpdf/compare-for-test/qtest/compare/diff-object-type.pdf": MISSING_FONT,
    "qpdf/qpdf/qtest/qpdf/tokens.pdf": MISSING_FONT,
    "qpdf/qpdf/qtest/qpdf/form-xobjects-some-resources1.pdf": MISSING_FONT,
    "qpdf/qpdf/qtest/qpdf/form-xobjects-some-resources1-out.pdf": MISSING_FONT,
    "qpdf/qpdf/qtest/qpdf/form-xobjects-some-resources2.pdf": MISSING_FONT,
    "qpdf/qpdf/qtest/qpdf/form-xobjects-some-resources2-out.pdf": MISSING_FONT,
    "qpdf/qpdf/qtest/qpdf/split-content-stream.pdf": SPLIT_TOKEN,
    "qpdf/qpdf/qtest/qpdf/split-tokens.pdf": SPLIT_TOKEN,
    "qpdf/qpdf/qtest/qpdf/split-tokens-split-1-2.pdf": SPLIT_TOKEN,
    "qpdf/qpdf/qtest/qpdf/stream-line-enders.pdf": "MuPDF misreads streams whose keyword ends in CR alone",
    "qpdf/qpdf/qtest/qpdf/bad-encryption-length.pdf": "MuPDF does not decrypt a file whose key Length is wrong",
    "qpdf/qpdf/qtest/qpdf/unsupported-optimization.pdf": "MuPDF drops an image of an unknown colour space",
    "qpdf/qpdf/qtest/qpdf/appearances-a-more3.pdf": MISSING_FONT + " (a Tf without a font name)",
    "qpdf/qpdf/qtest/qpdf/xref-compressed-in-compressed.pdf":
        "a damaged cross-reference read otherwise by MuPDF (qpdf crashes on it); on page 5 text outside BT..ET",
    "qpdf/qpdf/qtest/qpdf/bad24.pdf": "MuPDF reads past a stream whose Length is wrong and draws what follows",
}


def corpus_files(corpus, full):
    chosen = []
    for folder, row in manifest_rows(corpus):
        if row["password"] == "?" or row["pages"] in ("-", "0"):
            continue
        if not full and (row["qpdf_check"] != "0" or int(row["bytes"]) > SAMPLE_BYTES
                         or int(row["pages"]) > MAX_PAGES or row["encrypted"] != "no"):
            continue
        chosen.append((os.path.join(corpus, folder, row["path"]), given_password(row)))
    if not full and len(chosen) > SAMPLE:
        # Spread over the folders: every so many files.
        chosen = [chosen[i * len(chosen) // SAMPLE] for i in range(SAMPLE)]
    return chosen


def multiply(m, n):
    """M x N, M applied first."""
    return [m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],
            m[2] * n[0] + m[3] * n[2], m[2] * n[1] + m[3] * n[3],
            m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]]


def apply(m, x, y):
    return m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]


def near(a, b):
    """Matrices equal to MuPDF's single precision."""
    return all(abs(x - y) <= 2e-3 + 2e-5 * max(abs(x), abs(y)) for x, y in zip(a, b))


def numbers(tokens):
    return [float(t) for t in tokens]


class Page:
    def __init__(self):
        self.events = []      # (kind, ctm)
        self.text = {}        # tag -> [(glyph matrix, ctm)]
        self.glyphs = []      # ours: (origin, advance on the page, ctm)
        self.chars = []       # mutool: (x, y, advance x, advance y)
        self.groups = 0
        self.watermarks = 0
        self.patterns = 0
        self.transform = [1, 0, 0, 1, 0, 0]
        self.error = None
        self.internal = None
        self.runs = 0
        self.drawn = 0         # mutool: the calls so far (characters aside)
        self.depth = 0         # mutool: groups open
        self.wrapping = False  # mutool: a group opened before anything was drawn is open
        self.wrapped_at = None
        self.page_group = False
        self.pending = []      # ours: the text runs, with their glyphs
        self.text_calls = []   # mutool: (tag, first glyph, CTM) of each text call


def parse_ours(output):
    pages = {}
    page = None
    run = None
    for line in output.splitlines():
        tokens = line.split()
        if not tokens:
            continue
        kind = tokens[0]
        if kind == "page":
            page = pages.setdefault(int(tokens[1]), Page())
            continue
        if page is None:
            continue
        if kind == "error":
            page.error = tokens[1]
            continue
        if kind == "internal":
            page.internal = line
            continue
        if kind == "g":
            values = numbers(tokens[1:])
            run["glyphs"].append(values)
            continue
        ctm = numbers(tokens[1:7])
        rest = tokens[7:]
        fill_pattern = "fillpattern" in rest
        stroke_pattern = "strokepattern" in rest
        run = None
        if kind == "path":
            paint = rest[0]
            if paint in ("fill", "fillstroke"):
                page.events.append(("patterned" if fill_pattern else "fill", ctm))
            if paint in ("stroke", "fillstroke"):
                page.events.append(("patterned" if stroke_pattern else "stroke", ctm))
        elif kind in ("image", "inline"):
            page.events.append(("image", ctm))
        elif kind == "shading":
            page.events.append(("shade", ctm))
        elif kind == "group":
            page.groups += 1
        elif kind == "watermark":
            page.watermarks += 1
        elif kind == "text":
            mode = int(rest[0])
            run = {"mode": mode, "ctm": ctm, "glyphs": [],
                   "patterned": (fill_pattern and mode in (0, 2, 4, 6)) or (stroke_pattern and mode in (1, 2, 5, 6))}
            page.runs += 1
            page.pending.append(run)
    for page in pages.values():
        for run in page.pending:
            for tag in TEXT_TAGS.get(run["mode"], []):
                key = "patterned" if run["patterned"] and tag != "clip" else tag
                page.text.setdefault(key, []).extend(
                    (g[0:6], run["ctm"], i == 0) for i, g in enumerate(run["glyphs"]))
            for g in run["glyphs"]:
                page.glyphs.append((g[6:8], g[8:10], run["ctm"]))
            if run["patterned"]:
                page.patterns += 1
        if any(kind == "patterned" for kind, _ in page.events):
            page.patterns += 1
    return pages


def parse_mutool(output):
    pages = {}
    page = None
    hidden = 0   # inside a soft mask or a tile
    text = None
    for line in output.splitlines():
        tokens = line.split()
        if not tokens:
            continue
        kind = tokens[0]
        if kind == "page":
            page = pages.setdefault(int(tokens[1]), Page())
            page.transform = numbers(tokens[2:8])
            hidden = 0
            continue
        if page is None:
            continue
        if kind == "error":
            page.error = line
        elif kind in ("beginmask", "tile"):
            hidden += 1
            if kind == "tile":
                page.patterns += 1
        elif kind in ("endmask", "endtile"):
            hidden = max(0, hidden - 1)
        elif kind == "group":
            if not hidden:
                page.groups += 1
                if page.drawn == 0 and page.depth == 0:
                    page.wrapping = True
                page.depth += 1
        elif kind == "endgroup":
            if not hidden:
                page.depth = max(0, page.depth - 1)
                if page.depth == 0 and page.wrapping:
                    page.wrapping = False
                    page.wrapped_at = page.drawn
        elif kind == "char":
            pass
        else:
            page.drawn += 1
        if kind == "char":
            values = numbers(tokens[1:])
            quad = values[2:10]
            page.chars.append((values[0], values[1], quad[6] - quad[4], quad[7] - quad[5]))
        if kind == "g":
            if text is not None:
                text.append((numbers(tokens[1:7]), None, False))
        elif kind == "text":
            text = None
            if not hidden:
                ctm = numbers(tokens[2:8])
                text = page.text.setdefault(tokens[1], [])
                start = len(text)
                page.text_calls.append((tokens[1], start, ctm))
        elif hidden:
            continue
        elif kind in ("fill", "stroke", "image", "mask", "shade"):
            page.events.append(("image" if kind == "mask" else kind, numbers(tokens[1:7])))
        elif kind == "clip":
            page.events.append(("clip", numbers(tokens[1:7])))
    for page in pages.values():
        # A group around everything the page draws is the page's own
        # (MuPDF makes one for a page that is a transparency group or whose
        # resources blend); it is no item of ours.
        if page.wrapped_at is not None and page.wrapped_at == page.drawn:
            page.groups -= 1
            page.page_group = True
    # The CTM of each text call onto its glyphs.
    for page in pages.values():
        calls = page.text_calls
        for index, (tag, start, ctm) in enumerate(calls):
            glyphs = page.text[tag]
            end = len(glyphs)
            for later in calls[index + 1:]:
                if later[0] == tag:
                    end = later[1]
                    break
            for i in range(start, end):
                glyphs[i] = (glyphs[i][0], ctm, False)
    return pages


def rounded_widths(a, b):
    """Whether the glyph positions differ only as MuPDF's glyph widths do,
    which it rounds to whole thousandths: from one glyph to the next the
    difference either goes back to none (a new line starts where the text
    line matrix puts it on both sides) or grows by at most half a thousandth
    of the glyph's text space."""
    previous = (0.0, 0.0)
    for (g, _, _), (h, _, _) in zip(a, b):
        if not near(g[0:4], h[0:4]):
            return False
        dx, dy = g[4] - h[4], g[5] - h[5]
        bound = 0.0005 * (g[0] ** 2 + g[1] ** 2) ** 0.5 + 2e-4
        if not (abs(dx) <= 2e-3 and abs(dy) <= 2e-3) and (abs(dx - previous[0]) > bound
                                                          or abs(dy - previous[1]) > bound):
            return False
        previous = (dx, dy)
    return True


def compare_page(ours, theirs):
    """The reasons the page differs; empty when it compares equal."""
    reasons = []
    transform = theirs.transform
    # MuPDF's images run from the top row down: their unit square is flipped.
    mine = [(k, multiply(IMAGE_FLIP, multiply(c, transform)) if k == "image" else multiply(c, transform))
            for k, c in ours.events if k != "patterned"]
    other = [(k, c) for k, c in theirs.events if k != "clip"]
    patterned = sum(1 for k, _ in ours.events if k == "patterned")
    if patterned:
        # MuPDF paints a pattern as a clip followed by a tile or a shading.
        other = [(k, c) for k, c in other if k != "shade"] if ours.patterns else other
        mine = [(k, c) for k, c in mine if k != "shade"]
    for kind in ("fill", "stroke", "image", "shade"):
        a = [c for k, c in mine if k == kind]
        b = [c for k, c in other if k == kind]
        if len(a) != len(b):
            reasons.append(f"{kind} {len(a)}/{len(b)}")
            continue
        bad = sum(1 for x, y in zip(a, b) if not near(x, y))
        if bad:
            reasons.append(f"{kind} CTM {bad} of {len(a)}")
    for tag in ("fill", "stroke", "clip", "ignore"):
        a = ours.text.get(tag, [])
        b = theirs.text.get(tag, [])
        if len(a) != len(b):
            reasons.append(f"{tag} glyphs {len(a)}/{len(b)}")
            continue
        bad_ctm = sum(1 for (_, c, _), (_, d, _) in zip(a, b) if not near(multiply(c, transform), d))
        bad_trm = sum(1 for (g, _, _), (h, _, _) in zip(a, b) if not near(g, h))
        if bad_ctm:
            reasons.append(f"{tag} glyph CTM {bad_ctm} of {len(a)}")
        if bad_trm:
            rounded = " (widths rounded)" if rounded_widths(a, b) else ""
            reasons.append(f"{tag} glyph matrix {bad_trm} of {len(a)}{rounded}")
    if ours.groups != theirs.groups:
        reasons.append(f"groups {ours.groups}/{theirs.groups}")
    return reasons


def classify(name, number, ours, theirs, reasons):
    """"equal"; the reasons by design the page differs for; or "differs"."""
    if not reasons:
        return "equal"
    known = KNOWN.get(f"{name}#{number}") or KNOWN.get(name)
    if known:
        return known
    found = set()
    for reason in reasons:
        if reason.endswith("(widths rounded)"):
            found.add("rounded widths")
        elif ours.watermarks:
            found.add("watermark")
        elif (ours.patterns or theirs.patterns) and reason.split()[0] in ("fill", "stroke", "shade", "groups"):
            found.add("pattern")
        else:
            return "differs"
    return " and ".join(sorted(found))


def glyph_matches(ours, theirs):
    """Our glyphs whose origin meets the origin of a character of the stext
    page; those of them whose advance also meets the bottom side of that
    character's quad (or whose advance is none: the stext page gives a space
    of no width a width of its own)."""
    transform = theirs.transform
    chars = sorted(theirs.chars)
    xs = [c[0] for c in chars]
    origins = 0
    both = 0
    for origin, advance, ctm in ours.glyphs:
        x, y = apply(transform, origin[0], origin[1])
        page_ctm = multiply(ctm, transform)
        ax = advance[0] * page_ctm[0] + advance[1] * page_ctm[2]
        ay = advance[0] * page_ctm[1] + advance[1] * page_ctm[3]
        lo = bisect.bisect_left(xs, x - GLYPH_TOLERANCE)
        hi = bisect.bisect_right(xs, x + GLYPH_TOLERANCE)
        at = [c for c in chars[lo:hi] if abs(c[1] - y) <= GLYPH_TOLERANCE]
        if not at:
            continue
        origins += 1
        if (ax == 0 and ay == 0) or any(abs(cax - ax) <= GLYPH_TOLERANCE and abs(cay - ay) <= GLYPH_TOLERANCE
                                        for _, _, cax, cay in at):
            both += 1
    return origins, both


def run(command):
    try:
        done = subprocess.run(command, capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    return done


def compare_file(args, chosen):
    """The comparison of every page of one file."""
    path, password = chosen
    result = {"classes": {}, "differing": [], "failures": [], "glyph_misses": [], "glyphs": 0,
              "glyphs_matched": 0, "glyphs_both": 0, "rounded_glyphs": 0, "rounded_matched": 0, "text_pages": 0, "text_pages_matched": 0, "compared": 0, "unreadable": []}
    classes = result["classes"]
    name = os.path.relpath(path, args.corpus) if not args.file else path
    command = [args.content, path, "all", "--items"] + (["--password", password] if password else [])
    done = run(command)
    if done is None:
        result["failures"].append(f"{name}: quillon-content timed out")
        return result
    if done.returncode not in (0, 1, 2, 3):
        result["failures"].append(f"{name}: quillon-content exit {done.returncode}: {done.stderr.decode()[-300:]}")
        return result
    ours = parse_ours(done.stdout.decode("utf-8", "replace"))
    for number, page in sorted(ours.items()):
        if page.internal:
            result["failures"].append(f"{name}#{number}: {page.internal}")
    if done.returncode in (1, 2):
        return result
    theirs_run = run([args.mutool, "run", args.script, path, password or "-", "all"])
    if theirs_run is None or theirs_run.returncode != 0:
        return result
    theirs = parse_mutool(theirs_run.stdout.decode("utf-8", "replace"))
    for number, page in sorted(ours.items()):
        other = theirs.get(number)
        if other is None or other.error or page.error or page.internal:
            classes["unreadable"] = classes.get("unreadable", 0) + 1
            why = page.error or page.internal or (other.error if other else "no page of mutool's")
            result["unreadable"].append(f"{name}#{number}: {why}")
            continue
        result["compared"] += 1
        reasons = compare_page(page, other)
        kind = classify(name, number, page, other, reasons)
        classes[kind] = classes.get(kind, 0) + 1
        if kind != "equal":
            result["differing"].append(f"{name}#{number} [{kind}]: {', '.join(reasons)}")
        if page.glyphs and "rounded widths" in kind:
            # The stext characters stand where MuPDF's rounded widths put them.
            matched, _ = glyph_matches(page, other)
            result["rounded_glyphs"] += len(page.glyphs)
            result["rounded_matched"] += matched
        elif page.glyphs:
            matched, both = glyph_matches(page, other)
            result["text_pages"] += 1
            result["glyphs"] += len(page.glyphs)
            result["glyphs_matched"] += matched
            result["glyphs_both"] += both
            if matched == len(page.glyphs):
                result["text_pages_matched"] += 1
            else:
                result["glyph_misses"].append(
                    f"{name}#{number}: {len(page.glyphs) - matched} of {len(page.glyphs)} off, "
                    f"{matched - both} more of another advance")
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--content", required=True)
    parser.add_argument("--mutool", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--file", action="append", help="compare these files only")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    full = os.environ.get("QUILLON_TRACE_FULL_CORPUS") == "1"
    files = [(f, "") for f in args.file] if args.file else corpus_files(args.corpus, full)
    jobs = int(os.environ.get("QUILLON_TRACE_JOBS", "3"))
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(lambda f: compare_file(args, f), files))
    classes = {}
    differing = []
    failures = []
    glyph_misses = []
    unreadable = []
    rounded_glyphs = rounded_matched = 0
    glyphs = glyphs_matched = glyphs_both = text_pages = text_pages_matched = compared = 0
    for result in results:
        for kind, count in result["classes"].items():
            classes[kind] = classes.get(kind, 0) + count
        differing += result["differing"]
        failures += result["failures"]
        glyph_misses += result["glyph_misses"]
        unreadable += result["unreadable"]
        glyphs += result["glyphs"]
        glyphs_matched += result["glyphs_matched"]
        glyphs_both += result["glyphs_both"]
        rounded_glyphs += result["rounded_glyphs"]
        rounded_matched += result["rounded_matched"]
        text_pages += result["text_pages"]
        text_pages_matched += result["text_pages_matched"]
        compared += result["compared"]
    print(f"items against mutool: {len(files)} files, {compared} pages compared; by class: "
          + ", ".join(f"{k} {v}" for k, v in sorted(classes.items())))
    print(f"glyphs against the stext characters: origins of {glyphs_matched} of {glyphs} within "
          f"{GLYPH_TOLERANCE} pt, and the advance too of {glyphs_both}; "
          f"{text_pages_matched} of {text_pages} text pages wholly; on the pages of rounded widths, "
          f"{rounded_matched} of {rounded_glyphs}")
    if differing and (args.verbose or full or not args.file):
        print("pages that differ (ours/mutool):\n  " + "\n  ".join(differing))
    if unreadable and (args.verbose or full):
        print("pages one side cannot read:\n  " + "\n  ".join(unreadable))
    if glyph_misses and (args.verbose or full):
        print("text pages with glyphs off the stext characters:\n  " + "\n  ".join(glyph_misses))
    if failures:
        print("failures:\n  " + "\n  ".join(failures))
        return 1
    unexplained = [d for d in differing if "[differs]" in d]
    if not full and not args.file and (unexplained or glyphs_matched != glyphs
                                         or compared < 10):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
