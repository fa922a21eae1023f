#!/usr/bin/env python3
"""Lists, from qpdf's JSON of a file, every annotation object that a page's
/Annots array refers to: one line per annotation with its object number and
generation, its /Subtype ("-" when it holds no name), the four numbers of its
/Rect (four "-" unless it holds four numbers), its /F ("-" unless an integer),
its /AS ("-" when it holds no name), its /Contents and /T (text: "h" and the
hexadecimal digits of its UTF-8, "?" for a string that is no text, "-" for
none), its /QuadPoints (the numbers joined by commas, "?" when one is no
number, "-" for none) and its /InkList (the strokes so, joined by ";").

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

    def text(value):
        value = resolve(value)
        if not isinstance(value, str) or value.endswith(" R"):
            return "-"
        if value.startswith("u:"):
            return "h" + value[2:].encode("utf-8").hex()
        return "?" if value.startswith("b:") else "-"

    def number_list(value):
        value = resolve(value)
        if not isinstance(value, list):
            return None
        values = [resolve(v) for v in value]
        if not all(is_number(v) for v in values):
            return "?"
        return ",".join(repr(float(v)) for v in values)

    def quad_points(value):
        found = number_list(value)
        return "-" if found is None else found or "[]"

    def ink_list(value):
        value = resolve(value)
        if not isinstance(value, list):
            return "-"
        strokes = [number_list(stroke) for stroke in value]
        if any(stroke is None or stroke == "?" for stroke in strokes):
            return "?"
        return ";".join(stroke or "[]" for stroke in strokes) or "[]"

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
                  name(annotation.get("/AS")), text(annotation.get("/Contents")), text(annotation.get("/T")),
                  quad_points(annotation.get("/QuadPoints")), ink_list(annotation.get("/InkList")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
