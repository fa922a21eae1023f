#!/usr/bin/env python3
"""Lists, from qpdf's JSON of a file, every font dictionary that is an object
of its own (/Type /Font): one line per font with its object number and
generation, /Subtype, /BaseFont, /FirstChar, /LastChar, the number of
/Widths, the /Flags of its font descriptor (a Type 0 font: of its one
descendant's) and the key of the descriptor that holds a font program
(FontFile, FontFile2 or FontFile3). "-" stands for what is absent or of
another kind.

Run: font_dicts.py QPDF FILE [PASSWORD]"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qpdf_json  # noqa: E402  (beside this script)


def main():
    objects, resolve = qpdf_json.from_arguments()
    if objects is None:
        return 0

    def entry(reference):
        return objects.get("obj:" + reference, {})

    def is_stream(value):
        return isinstance(value, str) and value.endswith(" R") and "stream" in entry(value)

    def integer(value):
        value = resolve(value)
        return str(value) if qpdf_json.is_integer(value) else "-"

    def name(value):
        value = resolve(value)
        return value[1:] if isinstance(value, str) and value.startswith("/") and value[1:] else "-"

    for key, e in objects.items():
        if not key.startswith("obj:"):
            continue
        font = e.get("value")
        if not isinstance(font, dict) or font.get("/Type") != "/Font":
            continue
        subtype = name(font.get("/Subtype"))
        widths = resolve(font.get("/Widths"))
        descriptor_of = font
        if subtype == "Type0":
            descendants = resolve(font.get("/DescendantFonts"))
            one = resolve(descendants[0]) if isinstance(descendants, list) and len(descendants) == 1 else None
            descriptor_of = one if isinstance(one, dict) else {}
        descriptor = resolve(descriptor_of.get("/FontDescriptor"))
        if not isinstance(descriptor, dict):
            descriptor = {}
        program = "-"
        for file_key in ("FontFile", "FontFile2", "FontFile3"):
            if is_stream(descriptor.get("/" + file_key)):
                program = file_key
                break
        number, generation = key[4:].split()[:2]
        print(number, generation, subtype, name(font.get("/BaseFont")), integer(font.get("/FirstChar")),
              integer(font.get("/LastChar")), str(len(widths)) if isinstance(widths, list) else "-",
              integer(descriptor.get("/Flags")) if descriptor else "-", program)
    return 0


if __name__ == "__main__":
    sys.exit(main())
