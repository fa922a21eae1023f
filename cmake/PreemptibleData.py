#!/usr/bin/env python3
"""Writes the dynamic list that libquillon.so is linked with: the global data
symbols its objects define, but for the tables of virtual functions, VTTs and
type information.

Linked with it, every reference of the library to one of its own functions or
tables binds inside the library when the library is linked, so that the
dynamic loader does not look them up at every start of a host; the listed
data stays preemptible as before, so that a program's copy of a variable (a
copy relocation) or of a local static of an inline function remains the one
object that the program and the library share. The tables are never written:
a copy of one in a program holds the same entries as the library's, and
classes compare by the names of their type information.

Usage: PreemptibleData.py --nm NM --out LIST OBJECT...
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys

# nm's letters of global data: initialised, uninitialised, read-only, small,
# common, weak objects, unique globals.
DATA_TYPES = set("BDRGSCVu")
# Tables the library's code only reads: vtables, VTTs, construction vtables,
# type information and its names.
TABLE_PREFIXES = ("_ZTV", "_ZTT", "_ZTC", "_ZTI", "_ZTS")


def data_symbols(nm, objects):
    done = subprocess.run([nm, "--defined-only", "--extern-only", "--portability"] + objects,
                          capture_output=True, text=True)
    if done.returncode != 0:
        sys.stderr.write(done.stderr)
        raise SystemExit("nm failed")
    found = set()
    for line in done.stdout.splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[1] in DATA_TYPES and not parts[0].startswith(TABLE_PREFIXES):
            found.add(parts[0])
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("objects", nargs="+")
    args = parser.parse_args()
    objects = [o for o in args.objects if o.endswith(".o")]
    batches = [objects[i:i + 16] for i in range(0, len(objects), 16)]
    symbols = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        for found in pool.map(lambda batch: data_symbols(args.nm, batch), batches):
            symbols |= found
    text = "{\n" + "".join('  "%s";\n' % name for name in sorted(symbols)) + "};\n"
    try:
        with open(args.out, encoding="utf-8") as handle:
            if handle.read() == text:
                return
    except OSError:
        pass
    with open(args.out, "w", encoding="utf-8") as handle:
        handle.write(text)


if __name__ == "__main__":
    main()
