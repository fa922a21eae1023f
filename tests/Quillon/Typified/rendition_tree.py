#!/usr/bin/env python3
"""Prints the rendition tree that a page's annotation plays, from qpdf's JSON
of the file: the rendition under /R of the first annotation whose /A is a
rendition action, one line per value, "path value", keys in sorted order.
References are followed (an object met again on the same path is shown as
"(again)"), a stream is shown by its dictionary without /Length, and a text
string by its text.

usage: rendition_tree.py QPDF FILE
"""
import json
import re
import subprocess
import sys

REFERENCE = re.compile(r"^\d+ \d+ R$")
# PDFDocEncoding where it differs from Latin-1 (0x80 to 0xA0).
PDF_DOC = dict(zip(range(0x80, 0xA1), "\u2022\u2020\u2021\u2026\u2014\u2013\u0192\u2044\u2039\u203a\u2212\u2030"
                   "\u201e\u201c\u201d\u2018\u2019\u201a\u2122\ufb01\ufb02\u0141\u0152\u0160\u0178\u017d"
                   "\u0131\u0142\u0153\u0161\u017e\ufffd\u20ac"))


def text_string(data):
    """The text of a PDF text string that qpdf shows as bytes: UTF-16 behind
    its mark, else PDFDocEncoding."""
    if data[:2] == b"\xfe\xff":
        return data[2:].decode("utf-16-be", errors="replace")
    return "".join(PDF_DOC.get(b, chr(b)) for b in data)


def main():
    qpdf, path = sys.argv[1], sys.argv[2]
    shown = subprocess.run([qpdf, "--json", "--json-key=qpdf", path], capture_output=True, check=True)
    objects = json.loads(shown.stdout)["qpdf"][1]

    def target(value):
        """(the value a reference names or the value itself, its object key or None)."""
        if isinstance(value, str) and REFERENCE.match(value):
            entry = objects.get("obj:" + value)
            if entry is None:
                return None, value
            if "stream" in entry:
                return dict(entry["stream"]["dict"], **{"(stream)": True}), value
            return entry["value"], value
        return value, None

    def resolved(value):
        return target(value)[0]

    def leaf(value):
        if isinstance(value, bool):
            return "true" if value else "false"
        if value is None:
            return "null"
        if isinstance(value, str) and value.startswith("u:"):
            return "(" + value[2:] + ")"
        if isinstance(value, str) and value.startswith("b:"):
            return "(" + text_string(bytes.fromhex(value[2:])) + ")"
        return str(value)

    lines = []

    def show(prefix, value, along):
        value, key = target(value)
        if key is not None:
            if key in along:
                lines.append(prefix + " (again)")
                return
            along = along | {key}
        if isinstance(value, dict):
            for name in sorted(value):
                if name in ("/Length", "(stream)"):
                    continue
                show(prefix + name, value[name], along)
            if value.get("(stream)"):
                lines.append(prefix + " stream")
        elif isinstance(value, list):
            for index, element in enumerate(value):
                show("%s[%d]" % (prefix, index), element, along)
        else:
            lines.append(prefix + " " + leaf(value))

    def pages(node, depth=0):
        node = resolved(node)
        if not isinstance(node, dict) or depth > 32:
            return
        if "/Kids" in node:
            for kid in resolved(node["/Kids"]) or []:
                yield from pages(kid, depth + 1)
        else:
            yield node

    root = resolved(resolved(objects["trailer"]["value"])["/Root"])
    for page in pages(root["/Pages"]):
        for annotation in resolved(page.get("/Annots", [])) or []:
            action = resolved(resolved(annotation).get("/A"))
            if isinstance(action, dict) and action.get("/S") == "/Rendition":
                show("R", action["/R"], frozenset())
                print("\n".join(lines))
                return
    print("no rendition action")


if __name__ == "__main__":
    main()
