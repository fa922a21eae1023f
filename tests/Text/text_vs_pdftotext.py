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
import os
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
            a, b = squeeze(our_text, not args.ignore_controls), squeeze(their_text, not args.ignore_controls)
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
