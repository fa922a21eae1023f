#!/usr/bin/env python3
"""Lists, from qpdf's JSON of a file, every Type 0 font dictionary that is an
object of its own and has one descendant CIDFont dictionary: one line per
font with its object number and generation, the writing mode ("H", or "V"
for /Identity-V and the UCS2 -V names), the descendant's /DW ("-" when
absent or no integer) and the ranges of its /W as "first last width"
triples, in array order, as the PDF format reads them (CIDs clamped to
0..65535, ranges wholly outside dropped). The listing stops at the first
element of /W that does not fit the format.

Run: composite_font_widths.py QPDF FILE [PASSWORD]"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Typified"))
import qpdf_json  # noqa: E402

VERTICAL = ("/Identity-V", "/UniGB-UCS2-V", "/UniCNS-UCS2-V", "/UniJIS-UCS2-V", "/UniKS-UCS2-V")
MAX_CID = 0xFFFF


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def rounded(value):
    # Half away from zero.
    return int(value + 0.5) if value >= 0 else -int(-value + 0.5)


def ranges(widths, resolve):
    out = []
    i = 0
    n = len(widths)
    while i + 1 < n:
        first = resolve(widths[i])
        if not qpdf_json.is_integer(first):
            break
        second = resolve(widths[i + 1])
        if isinstance(second, list):
            for k, w in enumerate(second):
                w = resolve(w)
                out.append((first + k, first + k, rounded(w) if is_number(w) else 0))
            i += 2
            continue
        if not qpdf_json.is_integer(second) or i + 2 >= n:
            break
        w = resolve(widths[i + 2])
        out.append((first, second, rounded(w) if is_number(w) else 0))
        i += 3
    kept = []
    for first, last, width in out:
        if last < first or last < 0 or first > MAX_CID:
            continue
        kept.append((max(first, 0), min(last, MAX_CID), width))
    return kept


def main():
    objects, resolve = qpdf_json.from_arguments()
    if objects is None:
        return 0
    for key, e in objects.items():
        if not key.startswith("obj:"):
            continue
        font = e.get("value")
        if not isinstance(font, dict) or font.get("/Subtype") != "/Type0":
            continue
        descendants = resolve(font.get("/DescendantFonts"))
        if not isinstance(descendants, list) or len(descendants) != 1:
            continue
        cid_font = resolve(descendants[0])
        if not isinstance(cid_font, dict):
            continue
        encoding = resolve(font.get("/Encoding"))
        mode = "V" if encoding in VERTICAL else "H"
        dw = resolve(cid_font.get("/DW"))
        widths = resolve(cid_font.get("/W"))
        triples = ranges(widths, resolve) if isinstance(widths, list) else []
        number_text, generation = key[4:].split()[:2]
        fields = [number_text, generation, mode, str(dw) if qpdf_json.is_integer(dw) else "-", str(len(triples))]
        for t in triples:
            fields.extend(str(v) for v in t)
        print(*fields)
    return 0


if __name__ == "__main__":
    sys.exit(main())
