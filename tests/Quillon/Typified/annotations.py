#!/usr/bin/env python3
"""Lists, from qpdf's JSON of a file, every annotation object that a page's
/Annots array refers to: one line per annotation with its object number and
generation, its /Subtype ("-" when it holds no name), the four numbers of its
/Rect (four "-" unless it holds four numbers), its /F ("-" unless an integer)
and its /AS ("-" when it holds no name).

Run: annotations.py QPDF FILE [PASSWORD]"""

import json
import subprocess
import sys


def main():
    qpdf, path = sys.argv[1], sys.argv[2]
    password = sys.argv[3] if len(sys.argv) > 3 else ""
    run = subprocess.run([qpdf, "--json=2", "--json-key=pages", "--json-key=qpdf", "--password=" + password, path],
                         capture_output=True, timeout=120)
    try:
        document = json.loads(run.stdout)
        objects = document["qpdf"][1]
        pages = document["pages"]
    except (ValueError, KeyError, IndexError, TypeError):
        return 0

    def entry(reference):
        found = objects.get("obj:" + reference, {})
        if "stream" in found:
            return found["stream"].get("dict")
        return found.get("value")

    def resolve(value, depth=0):
        while isinstance(value, str) and value.endswith(" R") and depth < 32:
            value = entry(value)
            depth += 1
        return value

    def is_number(value):
        return isinstance(value, (int, float)) and not isinstance(value, bool)

    def name(value):
        value = resolve(value)
        return value[1:] if isinstance(value, str) and value.startswith("/") and value[1:] else "-"

    seen = set()
    for page in pages:
        page_dict = resolve(page.get("object"))
        if not isinstance(page_dict, dict):
            continue
        annots = resolve(page_dict.get("/Annots"))
        if not isinstance(annots, list):
            continue
        for reference in annots:
            if not (isinstance(reference, str) and reference.endswith(" R")) or reference in seen:
                continue
            seen.add(reference)
            annotation = entry(reference)
            if not isinstance(annotation, dict):
                continue
            rect = resolve(annotation.get("/Rect"))
            numbers = [resolve(v) for v in rect] if isinstance(rect, list) else []
            if len(numbers) == 4 and all(is_number(v) for v in numbers):
                rect_text = " ".join(repr(float(v)) for v in numbers)
            else:
                rect_text = "- - - -"
            flags = resolve(annotation.get("/F"))
            flags_text = str(flags) if isinstance(flags, int) and not isinstance(flags, bool) else "-"
            number, generation = reference.split()[:2]
            print(number, generation, name(annotation.get("/Subtype")), rect_text, flags_text,
                  name(annotation.get("/AS")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
