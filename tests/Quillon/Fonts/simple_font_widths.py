#!/usr/bin/env python3
"""Lists, from qpdf's JSON of a file, every simple font dictionary that is an
object of its own (/Type /Font, /Subtype Type1, MMType1, TrueType or Type3)
with an integer /FirstChar and a /Widths array: one line per font with its
object number and generation, /FirstChar, /LastChar ("-" when it is no
integer) and the elements of /Widths, each a number or "-" for an element of
another kind.

Run: simple_font_widths.py QPDF FILE [PASSWORD]"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Typified"))
import qpdf_json  # noqa: E402  (the JSON reader of the typed-dictionary tests)

SIMPLE = ("/Type1", "/MMType1", "/TrueType", "/Type3")


def number(value):
    if isinstance(value, bool):
        return "-"
    if isinstance(value, (int, float)):
        return repr(float(value))
    return "-"


def main():
    objects, resolve = qpdf_json.from_arguments()
    if objects is None:
        return 0
    for key, e in objects.items():
        if not key.startswith("obj:"):
            continue
        font = e.get("value")
        if not isinstance(font, dict) or font.get("/Type") != "/Font" or font.get("/Subtype") not in SIMPLE:
            continue
        first = resolve(font.get("/FirstChar"))
        last = resolve(font.get("/LastChar"))
        widths = resolve(font.get("/Widths"))
        if not qpdf_json.is_integer(first) or not isinstance(widths, list):
            continue
        number_text, generation = key[4:].split()[:2]
        shown = [number(resolve(w)) for w in widths]
        print(number_text, generation, first, last if qpdf_json.is_integer(last) else "-", len(shown), *shown)
    return 0


if __name__ == "__main__":
    sys.exit(main())
