#!/usr/bin/env python3
"""quillon-fdf over a form of the corpus: the field values exported as FDF,
new values filled in from an FDF file written here (with a cross-reference
table, as other tools write them), then the exported values filled back.

Each PDF written must pass qpdf --check; qpdf --json's acroform section must
show the new values in the fields' V after the first import, with
NeedAppearances set and the widgets of buttons showing the state set (or
Off), and the original values after the second.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

TIMEOUT = 60
FORM = "qpdf/examples/qtest/set-form-values/form-in.pdf"
# Full field name -> the value filled in: a text string, or a name for
# buttons.
NEW_VALUES = {
    "Text Box 1": ("text", "filled from FDF"),
    "Text Box 2": ("text", "Zo\u00eb \u00fcber \u03c0"),
    "Check Box 1": ("name", "Yes"),
    "Check Box 2": ("name", "Off"),
    "r1": ("name", "2"),
}


def run(arguments):
    return subprocess.run(arguments, capture_output=True, timeout=TIMEOUT)


def fields(path):
    """qpdf's fields by full name: the value as qpdf writes it (the widgets
    of a field agree), NeedAppearances, and the appearance states of each
    field's widgets."""
    done = run(["qpdf", "--json=2", "--json-key=acroform", path])
    if done.returncode not in (0, 3):
        raise SystemExit("qpdf --json failed on %s: %s" % (path, done.stderr.decode()))
    form = json.loads(done.stdout)["acroform"]
    states = {}
    for f in form["fields"]:
        states.setdefault(f["fullname"], []).append(f["annotation"].get("appearancestate"))
    return {f["fullname"]: f["value"] for f in form["fields"]}, form.get("needappearances"), states


def check(path):
    done = run(["qpdf", "--check", path])
    if done.returncode != 0:
        raise SystemExit("qpdf --check of %s: %d\n%s%s" % (path, done.returncode, done.stdout.decode(),
                                                           done.stderr.decode()))


def pdf_string(text):
    if all(ord(c) < 128 for c in text):
        return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"
    return "<FEFF" + text.encode("utf-16-be").hex().upper() + ">"


def write_fdf(path, values):
    """An FDF file with one field per entry (T the full name) and a classic
    cross-reference table."""
    entries = []
    for name, (kind, value) in values.items():
        shown = "/" + value if kind == "name" else pdf_string(value)
        entries.append("<< /T %s /V %s >>" % (pdf_string(name), shown))
    objects = ["<< /FDF << /Fields [%s] >> >>" % " ".join(entries)]
    out = b"%FDF-1.2\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += ("%d 0 obj\n%s\nendobj\n" % (number, body)).encode("latin-1")
    xref = len(out)
    out += ("xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)).encode()
    for offset in offsets:
        out += ("%010d 00000 n \n" % offset).encode()
    out += ("trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)).encode()
    with open(path, "wb") as handle:
        handle.write(out)


def fill(tool, pdf, fdf, output):
    """quillon-fdf import, then qpdf's check and fields of what it wrote."""
    done = run([tool, "import", pdf, fdf, output])
    if done.returncode != 0:
        raise SystemExit("import of %s failed: %s" % (fdf, done.stderr.decode()))
    check(output)
    return fields(output)


def expected(kind, value):
    return "/" + value if kind == "name" else "u:" + value


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fdf", required=True)
    parser.add_argument("--corpus", required=True)
    arguments = parser.parse_args()
    form = os.path.join(arguments.corpus, FORM)
    original, _, _ = fields(form)
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        exported = os.path.join(folder, "exported.fdf")
        done = run([arguments.fdf, "export", form, exported])
        if done.returncode != 0:
            raise SystemExit("export failed: %s" % done.stderr.decode())

        new = os.path.join(folder, "new.fdf")
        write_fdf(new, NEW_VALUES)
        filled = os.path.join(folder, "filled.pdf")
        values, need, states = fill(arguments.fdf, form, new, filled)
        if need is not True:
            problems.append("NeedAppearances is %r after the import" % need)
        for name, (kind, value) in NEW_VALUES.items():
            if values.get(name) != expected(kind, value):
                problems.append("%s: %r, not %r" % (name, values.get(name), expected(kind, value)))
            shown = states.get(name, [])
            if kind == "name" and (set(shown) - {"/" + value, "/Off"} or (value != "Off" and "/" + value not in shown)):
                problems.append("%s: widgets show %r for %s" % (name, shown, value))
        for name, value in original.items():
            if name not in NEW_VALUES and values.get(name) != value:
                problems.append("%s changed: %r, was %r" % (name, values.get(name), value))

        values, _, _ = fill(arguments.fdf, filled, exported, os.path.join(folder, "restored.pdf"))
        for name, value in original.items():
            if values.get(name) != value:
                problems.append("restored %s: %r, was %r" % (name, values.get(name), value))
    for problem in problems:
        print(problem)
    print("%d fields, %d problems" % (len(original), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
