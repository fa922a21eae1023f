#!/usr/bin/env python3
"""Lists, from qpdf's JSON of a file, every ICC profile stream that an
[/ICCBased profile] array of the file names: one line per profile with its
object number and generation, its /N (an integer, or "-") and the family of its /Alternate
("-" when absent).

Run: icc_profiles.py QPDF FILE [PASSWORD]"""

import json
import subprocess
import sys


def main():
    qpdf, path = sys.argv[1], sys.argv[2]
    password = sys.argv[3] if len(sys.argv) > 3 else ""
    run = subprocess.run([qpdf, "--json=2", "--json-key=qpdf", "--password=" + password, path],
                         capture_output=True, timeout=60)
    try:
        objects = json.loads(run.stdout)["qpdf"][1]
    except (ValueError, KeyError, IndexError):
        return 0

    def resolve(value, depth=0):
        while isinstance(value, str) and value.endswith(" R") and depth < 32:
            entry = objects.get("obj:" + value, {})
            value = entry.get("value", entry.get("stream", {}).get("dict"))
            depth += 1
        return value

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
        print(number, generation, n if isinstance(n, int) and not isinstance(n, bool) else "-", family)
    return 0


if __name__ == "__main__":
    sys.exit(main())
