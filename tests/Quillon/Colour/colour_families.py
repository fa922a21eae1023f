#!/usr/bin/env python3
"""Counts, from qpdf's JSON of a file, the colour spaces its dictionaries name
under /ColorSpace, by family: the entries of a ColorSpace resource dictionary
(the value resolves to a dictionary), or the one space of an image or shading
(a name or an array). Each object is walked once, every direct value
within it; a space's family is its name, or its array's first element, resolved;
the abbreviations of inline images count as their families, and anything else
as "other". One line per family: the family and its count.

Run: colour_families.py QPDF FILE [PASSWORD]"""

import collections
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)) + "/../Typified")
import qpdf_json  # noqa: E402  (in the typed tests' folder)

FAMILIES = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray", "CalRGB", "Lab", "ICCBased", "Indexed", "Pattern",
            "Separation", "DeviceN"}
ABBREVIATIONS = {"G": "DeviceGray", "RGB": "DeviceRGB", "CMYK": "DeviceCMYK", "I": "Indexed"}


def family_of(space, resolve):
    space = resolve(space)
    if isinstance(space, list):
        space = resolve(space[0]) if space else None
    if not isinstance(space, str) or not space.startswith("/"):
        return "other"
    name = space[1:]
    name = ABBREVIATIONS.get(name, name)
    return name if name in FAMILIES else "other"


def main():
    objects, resolve = qpdf_json.from_arguments(timeout=60)
    if objects is None:
        return 0
    counts = collections.Counter()

    def walk(value, depth=0):
        if depth > 32:
            return
        if isinstance(value, list):
            for element in value:
                walk(element, depth + 1)
        elif isinstance(value, dict):
            for key, element in value.items():
                if key == "/ColorSpace":
                    named = resolve(element)
                    if isinstance(named, dict):
                        for space in named.values():
                            counts[family_of(space, resolve)] += 1
                    elif isinstance(named, (str, list)):
                        counts[family_of(named, resolve)] += 1
                walk(element, depth + 1)

    for key, entry in objects.items():
        if not key.startswith("obj:"):
            continue
        walk(entry.get("value"))
        stream = entry.get("stream")
        if stream is not None:
            walk(stream.get("dict"))
    for family in sorted(counts):
        print(family, counts[family])
    return 0


if __name__ == "__main__":
    sys.exit(main())
