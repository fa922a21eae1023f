#!/usr/bin/env python3
"""Checks the layers of Quillon/Src.

Every include from one folder of Quillon/Src to another must go down the order
that Quillon/Src/README.md gives (its table, first row at the bottom), or be
listed in Quillon/Src/include-allow.txt, one line per allowed upward edge:

    Values/PdfEntities.cpp -> Security/PdfEncryptor.h  # why it is allowed

An upward edge always names a header: no file includes another folder's
sources. A line of the allow-list whose edge no longer exists fails too, so
that the list only ever shrinks with the code.

Generated headers are included by their bare names ("Typified.CatalogDict.h");
the generator's own list places each in its folder. Its tables (key names,
enumerations, key tables) count as the row `Generated/Tables/`; the typed
classes as the row `Generated/`, which shares the layer of `Typified/`: the
framework registers and wraps its generated classes, which call back into it.

The scripts of the schema generator (Quillon/Schema/*.py) must not import each
other in a cycle.

Usage: check_includes.py [--root DIR] [--list]
  --list   print every include from one folder to another, then check
"""

import argparse
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".cpp", ".cc")
GENERATED = "Generated"
GENERATED_TABLES = "Generated/Tables"
SAME_LAYER = {GENERATED: "Typified"}
ROW = re.compile(r"^\|\s*`([A-Za-z0-9_/]+)/`")
ALLOW = re.compile(r"^(\S+)\s*->\s*(\S+)\s*#\s*(\S.*)$")
PY_IMPORT = re.compile(r"^\s*(?:import\s+([A-Za-z_][A-Za-z0-9_]*)|from\s+([A-Za-z_][A-Za-z0-9_]*)\s+import)")


def read_order(src):
    """The folders in the README's table, bottom layer first."""
    order = []
    with open(os.path.join(src, "README.md"), encoding="utf-8") as f:
        for line in f:
            m = ROW.match(line)
            if m:
                order.append(m.group(1))
    return order


def read_allow_list(path, problems):
    """{(from, to): line number} of the allowed upward edges."""
    allowed = {}
    if not os.path.exists(path):
        return allowed
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            m = ALLOW.match(text)
            if not m:
                problems.append("include-allow.txt:%d: not 'From/File -> To/Header  # reason': %s" % (number, text))
                continue
            edge = (m.group(1), m.group(2))
            if edge in allowed:
                problems.append("include-allow.txt:%d: %s -> %s is listed twice" % (number, *edge))
            allowed[edge] = number
    return allowed


def generated_folders(root):
    """{bare name: README row} of every generated header, from the generator's list."""
    schema = os.path.join(root, "Quillon", "Schema")
    listing = subprocess.run([sys.executable, os.path.join(schema, "generate.py"), "--schema", schema, "--list",
                              "--classes"], check=True, capture_output=True, text=True).stdout.strip()
    places = {}
    for path in listing.split(";"):
        folder, name = path.split("/")
        places[name] = GENERATED_TABLES if folder == "Tables" else GENERATED
    return places


def collect_edges(src, folders, generated):
    """[(from file, line, to header, to folder)] of every include from one folder to another."""
    edges = []
    for folder in sorted(folders):
        top = os.path.join(src, folder)
        for root, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(root, name)
                relative = os.path.relpath(path, src).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        head = target.split("/")[0]
                        if "/" in target and head in folders:
                            to_folder = head
                        elif "/" not in target and os.path.exists(os.path.join(root, target)):
                            to_folder = folder  # beside the including file
                        elif target in generated:
                            to_folder = generated[target]
                        else:
                            continue  # the platform stand-ins, the public headers, the standard library
                        if to_folder == folder:
                            continue
                        edges.append((relative, number, target, to_folder))
    return edges


def python_import_cycles(schema):
    """Cycles among the imports of the generator's scripts, as lists of module names."""
    if not os.path.isdir(schema):
        return []
    modules = {n[:-3] for n in os.listdir(schema) if n.endswith(".py")}
    graph = {}
    for module in modules:
        imports = set()
        with open(os.path.join(schema, module + ".py"), encoding="utf-8") as f:
            for line in f:
                m = PY_IMPORT.match(line)
                if m:
                    imported = m.group(1) or m.group(2)
                    if imported in modules and imported != module:
                        imports.add(imported)
        graph[module] = imports
    cycles, state = [], {}

    def visit(module, stack):
        state[module] = "open"
        for imported in sorted(graph[module]):
            if state.get(imported) == "open":
                cycles.append(stack[stack.index(imported):] + [imported])
            elif imported not in state:
                visit(imported, stack + [imported])
        state[module] = "done"

    for module in sorted(graph):
        if module not in state:
            visit(module, [module])
    return cycles


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    default_root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--root", default=default_root)
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args(argv)
    src = os.path.join(args.root, "Quillon", "Src")
    problems = []

    order = read_order(src)
    rank = {folder: i for i, folder in enumerate(order)}
    present = {n for n in os.listdir(src) if os.path.isdir(os.path.join(src, n))}
    for folder in sorted(present - set(rank)):
        problems.append("Quillon/Src/%s/ has no row in Quillon/Src/README.md: add it where it stands in the order" % folder)
    for row in (GENERATED, GENERATED_TABLES, *SAME_LAYER.values()):
        if row not in rank:
            problems.append("Quillon/Src/README.md has no row for `%s/`" % row)
    folders = present & set(rank)
    if problems:
        for problem in problems:
            print("error: " + problem, file=sys.stderr)
        return 1
    allowed = read_allow_list(os.path.join(src, "include-allow.txt"), problems)
    edges = collect_edges(src, folders, generated_folders(args.root))
    for row, layer in SAME_LAYER.items():
        rank[row] = rank[layer]

    used = set()
    for relative, number, target, to_folder in edges:
        from_folder = relative.split("/")[0]
        downward = rank[to_folder] <= rank[from_folder]  # equal: two rows of one layer
        if args.list:
            print("%-4s %s:%d -> %s" % ("down" if downward else "UP", relative, number, target))
        if not target.endswith((".h", ".hpp", ".inl")):
            problems.append("%s:%d includes %s, a source of another folder" % (relative, number, target))
            continue
        if downward:
            continue
        edge = (relative, target)
        if edge in allowed:
            used.add(edge)
            continue
        problems.append("%s:%d includes %s: %s/ stands above %s/ in Quillon/Src/README.md, and "
                        "include-allow.txt does not list the edge" % (relative, number, target, to_folder, from_folder))
    for edge, number in sorted(allowed.items(), key=lambda item: item[1]):
        if edge not in used:
            problems.append("include-allow.txt:%d: %s -> %s is no upward include any more: remove the line" % (number, *edge))

    for cycle in python_import_cycles(os.path.join(args.root, "Quillon", "Schema")):
        problems.append("Quillon/Schema: the scripts import each other in a cycle: %s" % " -> ".join(cycle))

    print("%d includes between folders of Quillon/Src, %d of them upward and allowed, %d allow-list lines"
          % (len(edges), len(used), len(allowed)))
    if problems:
        for problem in problems:
            print("error: " + problem, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
