#!/usr/bin/env python3
"""Lists, from qpdf's JSON of a file, every annotation object that a page's
/Annots array refers to: one line per annotation with its object number and
generation, its /Subtype ("-" when it holds no name), the four numbers of its
/Rect (four "-" unless it holds four numbers), its /F ("-" unless an integer)
and its /AS ("-" when it holds no name).

Run: annotations.py QPDF FILE [PASSWORD]"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qpdf_json  # noqa: E402  (beside this script)


def main():
    document = qpdf_json.document(*qpdf_json.arguments(), keys=("pages", "qpdf"))
    if document is None or not isinstance(document.get("pages"), list):
        return 0
    objects = document["qpdf"][1]
    pages = document["pages"]

    def entry(reference):
        return qpdf_json.entry_value(objects, reference)

    def resolve(value):
        return qpdf_json.resolve(objects, value)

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
