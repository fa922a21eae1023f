#!/usr/bin/env python3
"""Lists, from qpdf's JSON of a file, every image XObject stream (a stream
whose /Subtype is /Image): one line per image with its object number and
generation, /Width, /Height and /BitsPerComponent (0 when absent or not an
integer), the family of its /ColorSpace ("-" when absent or neither a name
nor an array, "?" for a name that is no family) and its filters by full name,
joined by commas ("-" for none, "?" for an element that is no filter name).

Run: image_xobjects.py QPDF FILE [PASSWORD]"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qpdf_json  # noqa: E402  (beside this script)

FAMILIES = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray", "CalRGB", "Lab", "ICCBased", "Indexed",
            "Pattern", "Separation", "DeviceN"}
FULL_FILTERS = {"AHx": "ASCIIHexDecode", "A85": "ASCII85Decode", "LZW": "LZWDecode", "Fl": "FlateDecode",
                "RL": "RunLengthDecode", "CCF": "CCITTFaxDecode", "DCT": "DCTDecode"}
FILTERS = set(FULL_FILTERS.values()) | {"JBIG2Decode", "JPXDecode", "Crypt"}


def main():
    objects, resolve = qpdf_json.from_arguments(timeout=60)
    if objects is None:
        return 0

    def integer(value):
        value = resolve(value)
        return value if qpdf_json.is_integer(value) else 0

    def family(value):
        value = resolve(value)
        if isinstance(value, list):
            value = resolve(value[0]) if value else None
            if not isinstance(value, str) or not value.startswith("/"):
                return "?"
        if not isinstance(value, str) or not value.startswith("/"):
            return "-"
        return value[1:] if value[1:] in FAMILIES else "?"

    def filter_name(value):
        value = resolve(value)
        if not isinstance(value, str) or not value.startswith("/"):
            return "?"
        name = FULL_FILTERS.get(value[1:], value[1:])
        return name if name in FILTERS else "?"

    def filters(value):
        value = resolve(value)
        if isinstance(value, list):
            names = [filter_name(element) for element in value]
        elif isinstance(value, str) and value.startswith("/"):
            names = [filter_name(value)]
        else:
            names = []
        return ",".join(names) if names else "-"

    for key, entry in objects.items():
        if not key.startswith("obj:") or not isinstance(entry, dict) or "stream" not in entry:
            continue
        dictionary = entry["stream"].get("dict", {})
        if resolve(dictionary.get("/Subtype")) != "/Image":
            continue
        number, generation = key[4:].split()[:2]
        print(number, generation, integer(dictionary.get("/Width")), integer(dictionary.get("/Height")),
              integer(dictionary.get("/BitsPerComponent")), family(dictionary.get("/ColorSpace")),
              filters(dictionary.get("/Filter")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
