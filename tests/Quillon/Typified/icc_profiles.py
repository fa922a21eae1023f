#!/usr/bin/env python3
"""Lists, from qpdf's JSON of a file, every ICC profile stream that an
[/ICCBased profile] array of the file names: one line per profile with its
object number and generation, its /N (an integer, or "-") and the family of its /Alternate
("-" when absent).

Run: icc_profiles.py QPDF FILE [PASSWORD]"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qpdf_json  # noqa: E402  (beside this script)


def main():
    objects, resolve = qpdf_json.from_arguments(timeout=60)
    if objects is None:
        return 0

    profiles = set()

    def walk(value):
        if isinstance(value, list):
            if len(value) >= 2 and value[0] == "/ICCBased" and isinstance(value[1], str) and value[1].endswith(" R"):
                profiles.add(value[1])
            for element in value:
                walk(element)
        elif isinstance(value, dict):
            for element in value.values():
                walk(element)

    walk(objects)
    for reference in sorted(profiles):
        stream = objects.get("obj:" + reference, {}).get("stream")
        if stream is None:
            continue
        dictionary = stream.get("dict", {})
        n = resolve(dictionary.get("/N"))
        alternate = resolve(dictionary.get("/Alternate"))
        if isinstance(alternate, list) and alternate:
            alternate = resolve(alternate[0])
        family = alternate[1:] if isinstance(alternate, str) and alternate.startswith("/") else "-"
        number, generation = reference.split()[:2]
        print(number, generation, n if qpdf_json.is_integer(n) else "-", family)
    return 0


if __name__ == "__main__":
    sys.exit(main())
