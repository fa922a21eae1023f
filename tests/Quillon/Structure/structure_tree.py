#!/usr/bin/env python3
"""Lists, from qpdf's JSON of a file, the structure tree under the catalog's
/StructTreeRoot: one line per structure element ("E" and its /S, "-" when it
holds no name) and per content item of an element's /K ("M" with the MCID
and the page of an integer, "R" with the MCID and the page of a
marked-content reference, "O" with the page of an object reference). The
page is the object number of the item's /Pg, else of the nearest element
above it with one, -1 for none. Each element is listed once; the lines are
sorted. Nothing for a file without structure tree.

Run: structure_tree.py QPDF FILE [PASSWORD]"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Typified"))
import qpdf_json  # noqa: E402


def main():
    objects = qpdf_json.objects(*qpdf_json.arguments())
    if objects is None:
        return 0

    def resolve(value):
        return qpdf_json.resolve(objects, value)

    def is_ref(value):
        return isinstance(value, str) and value.endswith(" R")

    def number(reference):
        return int(reference.split()[0])

    def type_name(value):
        # The kind name of a K element: "" for a reference to nothing.
        found = resolve(value)
        if found is None:
            return ""
        if isinstance(found, dict):
            kind = found.get("/Type")
            return kind[1:] if isinstance(kind, str) and kind.startswith("/") else "RawDict"
        if qpdf_json.is_integer(found):
            return "Int"
        return "Other"

    def page_of(dictionary, inherited):
        page = dictionary.get("/Pg")
        return number(page) if is_ref(page) else inherited

    trailer = objects.get("trailer", {}).get("value", {})
    catalog = resolve(trailer.get("/Root"))
    if not isinstance(catalog, dict):
        return 0
    root_value = catalog.get("/StructTreeRoot")
    root = resolve(root_value)
    if not isinstance(root, dict):
        return 0
    visited = {root_value if is_ref(root_value) else id(root)}
    kids = root.get("/K")
    kids_found = resolve(kids)
    top = kids_found if isinstance(kids_found, list) else ([kids] if kids is not None and kids_found is not None else [])
    lines = []
    pending = []
    for value in reversed(top):
        element = resolve(value)
        kind = element.get("/Type") if isinstance(element, dict) else None
        if isinstance(element, dict) and (not (isinstance(kind, str) and kind.startswith("/")) or kind == "/StructElem"):
            pending.append((value, element, -1))
    while pending:
        value, element, inherited = pending.pop()
        identity = value if is_ref(value) else id(element)
        if identity in visited:
            continue
        visited.add(identity)
        kind = element.get("/S")
        lines.append("E " + (kind[1:] if isinstance(kind, str) and kind.startswith("/") and kind[1:] else "-"))
        page = page_of(element, inherited)
        k = element.get("/K")
        k_found = resolve(k)
        children = k_found if isinstance(k_found, list) else ([k] if k is not None and k_found is not None else [])
        below = []
        for child in children:
            name = type_name(child)
            if name in ("StructElem", "RawDict"):
                below.append((child, resolve(child), page))
            elif name == "Int":
                mcid = child if qpdf_json.is_integer(child) else 0
                lines.append("M %d %d" % (mcid, page))
            elif name == "MCR":
                found = resolve(child)
                mcid = resolve(found.get("/MCID"))
                lines.append("R %d %d" % (mcid if qpdf_json.is_integer(mcid) else 0, page_of(found, page)))
            elif name == "OBJR":
                lines.append("O %d" % page_of(resolve(child), page))
        pending.extend(reversed(below))
    for line in sorted(lines):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
