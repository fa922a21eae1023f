#!/usr/bin/env python3
"""Every form field's type, partial name, flags and value as quillon-dicts
--fields reads them through the typed classes, against qpdf --json's
acroform section of the same file.

qpdf gives one entry per widget, naming the field object; the type, flags
and value are those the field takes from its nearest ancestor holding them.
Widgets qpdf finds on the pages but the form does not list are left out.
Values qpdf writes as binary strings ("b:") or as anything but a name, a
text string or a list of them are not compared. A sample of the files with
forms by default; QUILLON_FORMS_FULL_CORPUS=1 compares them all.
"""
import argparse
import csv
import json
import os
import re
import subprocess
import sys

SAMPLE = 40
TIMEOUT = 60


def corpus_files(corpus):
    for folder in sorted(os.listdir(corpus)):
        manifest = os.path.join(corpus, folder, "manifest.tsv")
        if not os.path.isfile(manifest):
            continue
        with open(manifest, newline="") as handle:
            for row in csv.DictReader(handle, delimiter="\t"):
                if row["password"] not in ("-", "<empty>") or row["qpdf_check"] not in ("0", "3"):
                    continue
                path = os.path.join(corpus, folder, row["path"])
                with open(path, "rb") as pdf:
                    if b"/AcroForm" in pdf.read():
                        yield path


UNREACHABLE = re.compile(r"object (\d+) \d+.*not reachable from /AcroForm")


def qpdf_fields(path):
    """qpdf's fields, without the widgets it gathers from the pages when the
    form does not list them (those are no fields of the form)."""
    run = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path], capture_output=True, timeout=TIMEOUT)
    if run.returncode not in (0, 3):
        return None
    try:
        form = json.loads(run.stdout)["acroform"]
    except (ValueError, KeyError):
        return None
    unlisted = {int(n) for n in UNREACHABLE.findall(run.stderr.decode("utf-8", "replace"))}
    return [f for f in form.get("fields", []) if int(f["annotation"]["object"].split()[0]) not in unlisted]


def our_fields(dicts, path):
    run = subprocess.run([dicts, path, "--fields"], capture_output=True, timeout=TIMEOUT)
    if run.returncode != 0:
        return None, run.stderr.decode("utf-8", "replace")
    fields = {}
    for line in run.stdout.decode("utf-8", "replace").splitlines():
        number, ftype, name, flags, value = line.split("\t")
        fields[int(number)] = (ftype, name, int(flags), value)
    return fields, ""


def qpdf_value(value):
    """The value in quillon-dicts' notation, or None when not compared."""
    if value is None or value == "":
        return "-"
    if isinstance(value, str):
        if value.startswith("u:"):
            return "u:" + value[2:]
        if value.startswith("/"):
            return "n:" + value[1:]
        return None
    if isinstance(value, list) and all(isinstance(v, str) and v.startswith("u:") for v in value):
        return "a:" + "\x1f".join(v[2:] for v in value)
    return None


def compare(dicts, path):
    theirs = qpdf_fields(path)
    if not theirs:
        return 0, []
    ours, error = our_fields(dicts, path)
    if ours is None:
        return 0, ["%s: quillon-dicts failed: %s" % (path, error.strip())]
    faults = []
    compared = 0
    for field in theirs:
        number = int(field["object"].split()[0])
        if number not in ours:
            faults.append("%s: field %d is not read" % (path, number))
            continue
        ftype, name, flags, value = ours[number]
        expected = (field["fieldtype"], field["partialname"], field["fieldflags"])
        if (ftype, name, flags) != expected:
            faults.append("%s: field %d reads %r, qpdf %r" % (path, number, (ftype, name, flags), expected))
        wanted = qpdf_value(field["value"])
        if wanted is not None and wanted != value:
            faults.append("%s: field %d value %r, qpdf %r" % (path, number, value, wanted))
        compared += 1
    return compared, faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dicts", required=True)
    parser.add_argument("--corpus", required=True)
    args = parser.parse_args()
    files = list(corpus_files(args.corpus))
    if os.environ.get("QUILLON_FORMS_FULL_CORPUS") != "1" and len(files) > SAMPLE:
        step = len(files) / SAMPLE
        files = [files[int(i * step)] for i in range(SAMPLE)]
    compared = 0
    faults = []
    for path in files:
        count, found = compare(args.dicts, path)
        compared += count
        faults.extend(found)
    for fault in faults:
        print(fault)
    print("%d files, %d fields compared, %d differences" % (len(files), compared, len(faults)))
    return 1 if faults or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
