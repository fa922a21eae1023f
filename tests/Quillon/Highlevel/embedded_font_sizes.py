#!/usr/bin/env python3
"""Prints one line per embedded font program of a PDF file: the font's name, the
decoded length of its program and the size of the installed font file of that
name (0 when fontconfig finds none): "name<TAB>program<TAB>source".

Usage: embedded_font_sizes.py QPDF FILE.pdf
"""
import base64
import json
import subprocess
import sys


def main():
    qpdf, path = sys.argv[1], sys.argv[2]
    out = subprocess.run([qpdf, "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                          "--decode-level=generalized", path],
                         check=True, capture_output=True).stdout
    objects = json.loads(out)["qpdf"][1]

    def body(ref):
        return objects.get("obj:" + ref.replace(" R", "") + " R", {}) if isinstance(ref, str) else {}

    for key, value in objects.items():
        entry = value.get("value")
        if not isinstance(entry, dict) or entry.get("/Type") != "/FontDescriptor":
            continue
        name = str(entry.get("/FontName", "")).lstrip("/")
        for program in ("/FontFile", "/FontFile2", "/FontFile3"):
            if program not in entry:
                continue
            stream = body(entry[program]).get("stream", {})
            data = base64.b64decode(stream.get("data", "") or "")
            postscript = name.split("+", 1)[-1]
            source = 0
            found = subprocess.run(["fc-match", "-f", "%{file}", ":postscriptname=" + postscript],
                                   capture_output=True, text=True).stdout
            if found:
                try:
                    with open(found, "rb") as handle:
                        source = len(handle.read())
                except OSError:
                    source = 0
            print(f"{name}\t{len(data)}\t{source}")


if __name__ == "__main__":
    main()
