#!/usr/bin/env python3
"""Lists, from qpdf's JSON of a file, every action dictionary of the file: a
dictionary (not a stream) whose /S names a kind of action and whose /Type, if
any, is /Action. One line per action, tab-separated:

    PATH  S  KEY  VALUE

PATH is the object ("12 0") and the keys and array positions that lead from
the object's value to the dictionary ("12 0/Annots/3/A"; references are not
followed, so every dictionary has one path). KEY is the action's main target
key for its kind (D, URI, N, JS, F) or "-", and VALUE the target in a form
that does not depend on how either program spells it:

    -            absent            N:HEX   a name (its bytes)
    T:HEX        a text string (the UTF-8 of its text)
    B:HEX        a string qpdf shows as bytes
    I:n          an integer         R:n g   a reference (kept inside arrays)
    A:E0|E1|n    an array: its first two elements and its size
    D:V          a dictionary: V is the value of its D (for a destination) or
                 of its UF, else F (for a Filespec dictionary)
    S:HEX        a stream's decoded data ("S:?" when qpdf cannot decode it)
    X            anything else

A top-level reference is resolved; one inside an array or a dictionary is
shown as a reference.

Run: qpdf_actions.py QPDF FILE [PASSWORD]"""

import base64
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qpdf_json  # noqa: E402  (beside this script)

KINDS = {"GoTo", "GoToR", "GoToE", "GoToDp", "Launch", "Thread", "URI", "Sound", "Movie", "Hide", "Named",
         "SubmitForm", "ResetForm", "ImportData", "JavaScript", "SetOCGState", "Rendition", "Trans", "GoTo3DView",
         "RichMediaExecute"}
TARGET = {"GoTo": "D", "GoToR": "D", "GoToE": "D", "URI": "URI", "Named": "N", "JavaScript": "JS",
          "Launch": "F", "ImportData": "F", "SubmitForm": "F"}


def name_bytes(text):
    """The bytes of a name as qpdf writes it, "/" and #xx escapes undone."""
    raw = text[1:].encode("utf-8")
    out = bytearray()
    i = 0
    while i < len(raw):
        digits = raw[i + 1:i + 3]
        if raw[i] == ord("#") and len(digits) == 2 and all(c in b"0123456789abcdefABCDEF" for c in digits):
            out.append(int(digits, 16))
            i += 3
        else:
            out.append(raw[i])
            i += 1
    return bytes(out)


def is_reference(value):
    return isinstance(value, str) and value.endswith(" R") and value[:1].isdigit()


class Lister:
    def __init__(self, objects):
        self.objects = objects
        self.streams = {}  # object key -> base64 data, filled in by a second run

    def entry(self, reference):
        return self.objects.get("obj:" + reference, {})

    def resolve(self, value):
        depth = 0
        while is_reference(value) and depth < 32:
            entry = self.entry(value)
            if "stream" in entry:
                return ("stream", value)
            value = entry.get("value")
            depth += 1
        return value

    def scalar(self, value):
        if value is None:
            return "X"
        if isinstance(value, bool):
            return "X"
        if isinstance(value, int):
            return "I:%d" % value
        if is_reference(value):
            return "R:" + value[:-2]
        if isinstance(value, str):
            if value.startswith("/"):
                return "N:" + name_bytes(value).hex()
            if value.startswith("u:"):
                return "T:" + value[2:].encode("utf-8").hex()
            if value.startswith("b:"):
                return "B:" + value[2:].lower()
        return "X"

    def canonical(self, value, key):
        value = self.resolve(value)
        if value is None:
            return "-"
        if isinstance(value, tuple):
            data = self.streams.get(value[1])
            return "S:" + base64.b64decode(data).hex() if data is not None else "S:?"
        if isinstance(value, list):
            first = self.scalar(value[0]) if len(value) > 0 else "-"
            second = self.scalar(value[1]) if len(value) > 1 else "-"
            return "A:%s|%s|%d" % (first, second, len(value))
        if isinstance(value, dict):
            if key == "F":
                inner = value.get("/UF", value.get("/F"))
            else:
                inner = value.get("/D")
            if inner is None:
                return "D:-"
            if key == "F":
                return "D:" + self.scalar(self.resolve(inner) if is_reference(inner) else inner)
            return "D:" + (self.canonical(inner, key) if not is_reference(inner) else self.scalar(inner))
        return self.scalar(value)

    def walk(self, value, path, found, depth=0):
        if depth > 64:
            return
        if isinstance(value, list):
            for index, element in enumerate(value):
                self.walk(element, "%s/%d" % (path, index), found, depth + 1)
            return
        if not isinstance(value, dict):
            return
        kind = value.get("/S")
        if isinstance(kind, str) and kind.startswith("/") and kind[1:] in KINDS and value.get("/Type", "/Action") == "/Action":
            found.append((path, kind[1:], value))
        for key, element in value.items():
            self.walk(element, "%s/%s" % (path, name_bytes(key).decode("latin-1")), found, depth + 1)

    def actions(self):
        found = []
        for key, entry in self.objects.items():
            if not key.startswith("obj:") or not isinstance(entry, dict):
                continue
            number = key[4:-2]
            if "value" in entry:
                self.walk(entry["value"], number, found)
            elif "stream" in entry:
                # a stream's dictionary is no action, but may hold one
                for k, element in (entry["stream"].get("dict") or {}).items():
                    self.walk(element, "%s/%s" % (number, name_bytes(k).decode("latin-1")), found)
        return found


def main():
    qpdf, path, password = qpdf_json.arguments()
    objects = qpdf_json.objects(qpdf, path, password, extra=["--json-stream-data=none"])
    if objects is None:
        return 0
    lister = Lister(objects)
    found = lister.actions()
    # The scripts kept in streams: their data from a second run, for those objects alone.
    wanted = set()
    for _, kind, action in found:
        key = TARGET.get(kind)
        if key == "JS" and is_reference(action.get("/JS")):
            target = lister.resolve(action["/JS"])
            if isinstance(target, tuple):
                wanted.add(target[1])
    if wanted:
        extra = ["--json-stream-data=inline"] + ["--json-object=" + w[:-2].replace(" ", ",") for w in sorted(wanted)]
        streams = qpdf_json.objects(qpdf, path, password, extra=extra) or {}
        for w in wanted:
            data = streams.get("obj:" + w, {}).get("stream", {}).get("data")
            if data is not None:
                lister.streams[w] = data
    for where, kind, action in sorted(found):
        key = TARGET.get(kind, "-")
        value = lister.canonical(action.get("/" + key), key) if key != "-" else "-"
        print("%s\t%s\t%s\t%s" % (where, kind, key, value))
    return 0


if __name__ == "__main__":
    sys.exit(main())
