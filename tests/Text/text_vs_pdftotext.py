#!/usr/bin/env python3
"""The text of every page as quillon-content --text reads it through the
document's fonts, against pdftotext -raw, white space ignored on both sides
(and both in Unicode normalisation form NFKC, so that a ligature and its
letters compare equal).

A sample of the corpus by default: the files of at most SAMPLE_BYTES, the
first SAMPLE of them, which must agree on at least the required share of
their pages (--file and --required choose one file and its share instead).
QUILLON_TEXT_FULL_CORPUS=1 compares every page of every file
that qpdf opens, prints the share and the pages that differ, and fails below
the required share. No file may make quillon-content fail in any way but
reporting an error of the file (exit status 1), nor crash it.
"""
import argparse
import html
import os
import re
import subprocess
import sys
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
from corpus_manifest import given_password, manifest_rows  # noqa: E402

SAMPLE = 45
SAMPLE_BYTES = 400_000
REQUIRED = 0.95
TIMEOUT = 120


def corpus_files(corpus, full, only=None):
    chosen = []
    for folder, row in manifest_rows(corpus):
        if row["password"] == "?" or row["pages"] in ("-", "0"):
            continue
        if only is not None:
            if os.path.join(folder, row["path"]) == only:
                chosen.append((os.path.join(corpus, folder, row["path"]), given_password(row)))
            continue
        if not full and int(row["bytes"]) > SAMPLE_BYTES:
            continue
        chosen.append((os.path.join(corpus, folder, row["path"]), given_password(row)))
    if not full and only is None:
        chosen = chosen[:SAMPLE]
    return chosen


# The spacing accents quillon-content reads as the combining mark after the
# letter they are drawn over, with those marks.
SPACING_ACCENTS = {
    "\u02c6": "\u0302", "\u02dc": "\u0303", "\u00a8": "\u0308", "\u00b4": "\u0301", "\u02ca": "\u0301",
    "\u0060": "\u0300", "\u02cb": "\u0300", "\u02d8": "\u0306", "\u02c7": "\u030c", "\u02d9": "\u0307",
    "\u02da": "\u030a", "\u00af": "\u0304", "\u02c9": "\u0304", "\u00b8": "\u0327", "\u02db": "\u0328",
    "\u02dd": "\u030b",
}
MARKS = set(SPACING_ACCENTS.values())
BROKEN_ACCENT = re.compile("([" + "".join(SPACING_ACCENTS) + "])[ \t]*\n[ \t]*(\\S)")
STEXT_CHAR = re.compile(r'<char quad="([^"]*)" x="[^"]*" y="([^"]*)"[^>]*c="([^"]*)"')


def mupdf_accents(mutool, path, page, password):
    """For each spacing accent MuPDF finds on the page, in drawing order,
    whether it lies over the glyph drawn after it: on one baseline within an
    em, the centre of the narrower of the two inside the other along it. None
    when MuPDF reads no characters of the page."""
    done, _ = run([mutool, "draw", "-q", "-F", "stext", "-o", "-"] + (["-p", password] if password else []) +
                  [path, str(page)])
    if done is None or done.returncode != 0:
        return None
    chars = []
    for quad, y, c in STEXT_CHAR.findall(done.stdout.decode("utf-8", "replace")):
        q = [float(v) for v in quad.split()]
        chars.append((min(q[0], q[2]), max(q[0], q[2]), float(y), abs(q[5] - q[1]), html.unescape(c)))

    def over(a, b):
        em = max(a[3], b[3])
        if em <= 0 or abs(a[2] - b[2]) >= em:
            return False
        narrow, wide = (a, b) if a[1] - a[0] <= b[1] - b[0] else (b, a)
        centre = (narrow[0] + narrow[1]) / 2
        return wide[0] + 0.01 * em < centre < wide[1] - 0.01 * em

    return [i + 1 < len(chars) and not chars[i + 1][4].isspace() and over(ch, chars[i + 1])
            for i, ch in enumerate(chars) if ch[4] in SPACING_ACCENTS]


def join_broken_accents(text, accents):
    """pdftotext joins a spacing accent and the letter drawn under it only when
    the letter is moved back a little; moved back further (TeX's \\tilde over an
    italic letter, \\dot over \\cup), it ends its line after the accent and
    starts the next with the letter. Such an accent is read here as that letter
    with its mark when MuPDF's glyph boxes show the accent over the letter:
    `accents` are MuPDF's verdicts, one for each accent (spacing or joined) of
    the page in order; a page where the counts differ is left as it is."""
    found = [i for i, c in enumerate(text) if c in SPACING_ACCENTS or c in MARKS]
    if accents is None or len(found) != len(accents):
        return text
    verdict = {at: accents[k] for k, at in enumerate(found)}
    return BROKEN_ACCENT.sub(
        lambda m: m.group(2) + SPACING_ACCENTS[m.group(1)] if verdict.get(m.start(), False) else m.group(0), text)


def squeeze(text, controls=True):
    text = "".join(unicodedata.normalize("NFKC", text).split())
    if not controls:
        # quillon-content prints no control characters; pdftotext prints the
        # codes of glyphs it has no name for, those below U+0020 among them.
        text = "".join(c for c in text if ord(c) >= 0x20 and ord(c) != 0x7F)
    return text


def run(command):
    try:
        done = subprocess.run(command, capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None, "timed out"
    return done, None


def pages_of(output):
    text = output.decode("utf-8", "replace")
    pages = text.split("\f")
    if pages and pages[-1].strip() == "":
        pages = pages[:-1]
    return pages


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--content", required=True)
    parser.add_argument("--pdftotext", default="pdftotext")
    parser.add_argument("--mutool", default="mutool", help="MuPDF's mutool, which places the accents pdftotext breaks")
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--show", type=int, default=60, help="differing pages shown")
    parser.add_argument("--file", help="only this file of the corpus (its path from the corpus folder)")
    parser.add_argument("--required", type=float, default=REQUIRED, help="share of pages that must agree")
    parser.add_argument("--ignore-controls", action="store_true", help="compare without control characters")
    args = parser.parse_args()
    full = os.environ.get("QUILLON_TEXT_FULL_CORPUS") == "1"

    total = equal = 0
    differing = []
    failures = []
    for path, password in corpus_files(args.corpus, full, args.file):
        name = os.path.relpath(path, args.corpus)
        theirs, problem = run([args.pdftotext, "-raw", "-enc", "UTF-8"] +
                              (["-upw", password, "-opw", password] if password else []) + [path, "-"])
        if theirs is None or theirs.returncode != 0:
            continue  # poppler reads no text of it: nothing to compare
        ours, problem = run([args.content, path, "all", "--text"] + (["--password", password] if password else []))
        if ours is None:
            failures.append(f"{name}: {problem}")
            continue
        if ours.returncode not in (0, 1) or b"ERR_INTERNAL" in ours.stderr or b"runtime error" in ours.stderr \
                or b"AddressSanitizer" in ours.stderr:
            failures.append(f"{name}: exit {ours.returncode}: {ours.stderr.decode('utf-8', 'replace')[-400:]}")
            continue
        their_pages = pages_of(theirs.stdout)
        our_pages = pages_of(ours.stdout) if ours.returncode == 0 else []
        for index, their_text in enumerate(their_pages):
            total += 1
            our_text = our_pages[index] if index < len(our_pages) else ""
            a = squeeze(our_text, not args.ignore_controls)
            if BROKEN_ACCENT.search(their_text):
                their_text = join_broken_accents(their_text, mupdf_accents(args.mutool, path, index + 1, password))
            b = squeeze(their_text, not args.ignore_controls)
            if a == b:
                equal += 1
                continue
            at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
            differing.append(f"{name} page {index + 1}: ours {len(a)} chars, pdftotext {len(b)}; "
                             f"from {at}: ours {a[at:at + 40]!r} / pdftotext {b[at:at + 40]!r}")
    share = equal / total if total else 1.0
    print(f"pages compared: {total}, equal: {equal} ({100.0 * share:.1f}%)")
    for line in differing[:args.show]:
        print("differs:", line)
    if len(differing) > args.show:
        print(f"... and {len(differing) - args.show} more")
    for line in failures:
        print("FAILED:", line)
    if failures or share < args.required or total == 0:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
