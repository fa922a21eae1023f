#!/usr/bin/env python3
"""Installs every header that a public header reaches.

The public headers (Quillon/Inc) and the typed dictionary interfaces the
build generates (Typified.*.h, without the Impl headers) include headers of
the implementation, of the generated tables and of the platform libraries;
a host compiling against the installed package needs each of them. This
walks the quoted includes from the public headers, resolves each one as the
compiler does (beside the including file, then along the search folders, in
order), and copies every header reached to the same include path under the
destination. A header no folder holds is an error: the package would not
compile.

  QuillonInstallHeaders.py --destination DIR --public DIR... --generated DIR...
                           [--also HEADER...] --search DIR... [--list FILE]
"""
import argparse
import os
import re
import shutil
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def public_headers(public_dirs, generated_dirs):
    for folder in public_dirs:
        for root, _, files in os.walk(folder):
            for name in sorted(files):
                if name.endswith(".h"):
                    yield os.path.join(root, name)
    for folder in generated_dirs:
        for name in sorted(os.listdir(folder)):
            if name.startswith("Typified.") and name.endswith(".h") and not name.endswith("Impl.h"):
                yield os.path.join(folder, name)


def resolve(include, including, search):
    beside = os.path.normpath(os.path.join(os.path.dirname(including), include))
    candidates = [beside] + [os.path.normpath(os.path.join(folder, include)) for folder in search]
    for candidate in candidates:
        if os.path.isfile(candidate):
            return candidate
    return None


def include_path(path, search):
    """The path under which the header is included: relative to the first
    search folder that holds it."""
    for folder in search:
        relative = os.path.relpath(path, folder)
        if not relative.startswith(".."):
            return relative
    return None


def reached_headers(public_dirs, generated_dirs, also, search, hosts=()):
    """Every header the public headers, the generated interfaces, the further
    headers (by include path) and the host sources include, with them; and
    what no folder holds. `search` is absolute."""
    pending = [os.path.abspath(path) for path in public_headers(public_dirs, generated_dirs)]
    pending += [os.path.abspath(path) for path in hosts]
    missing = []
    for include in also:
        found = resolve(include, os.path.join(search[0], "-"), search)
        if found is None:
            missing.append(include)
        else:
            pending.append(found)
    reached = set()
    while pending:
        path = pending.pop()
        if path in reached:
            continue
        reached.add(path)
        with open(path, encoding="utf-8") as header:
            text = header.read()
        for include in INCLUDE.findall(text):
            found = resolve(include, path, search)
            if found is None:
                missing.append(include + " (from " + path + ")")
            elif found not in reached:
                pending.append(found)
    return reached, missing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--destination", required=True)
    parser.add_argument("--public", nargs="+", default=[])
    parser.add_argument("--generated", nargs="*", default=[])
    parser.add_argument("--also", nargs="*", default=[], help="further headers, by include path")
    parser.add_argument("--search", nargs="+", required=True)
    parser.add_argument("--list", help="write the installed include paths here, one a line")
    arguments = parser.parse_args()
    search = [os.path.abspath(folder) for folder in arguments.search]

    files, missing = reached_headers(arguments.public, arguments.generated, arguments.also, search)
    reached = {}
    for path in files:
        where = include_path(path, search)
        if where is None:
            missing.append(path + " (outside the search folders)")
        else:
            reached[path] = where
    if missing:
        sys.stderr.write("headers the public headers reach but no folder holds:\n  " + "\n  ".join(missing) + "\n")
        return 1
    for path, where in sorted(reached.items(), key=lambda item: item[1]):
        target = os.path.join(arguments.destination, where)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(path, target)
    if arguments.list:
        with open(arguments.list, "w", encoding="utf-8") as listing:
            for where in sorted(reached.values()):
                listing.write(where + "\n")
    print("-- Installed %d headers into %s" % (len(reached), arguments.destination))
    return 0


if __name__ == "__main__":
    sys.exit(main())
