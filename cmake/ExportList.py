#!/usr/bin/env python3
"""Writes what a build of libquillon.so exports and what of it stays
preemptible.

Two files come out:

- the version script (--version-script): with --public, the symbols a host
  can name, and no other: the members, static data, type information and
  virtual tables of every class the host headers define, and the functions
  and variables of their namespaces those headers name. The host headers are
  those the install copies (the public headers, the typed interfaces the
  build generates, the further headers named, and every header they include:
  cmake/QuillonInstallHeaders.py) and the headers the sources of the example
  hosts include, of the folders given as --own (the library's; the platform
  libraries export their own). Without --public the version script exports
  every global symbol, for the build of the library that the tests and the
  fuzzers link, which reach its internals.
- the dynamic list (--dynamic-list): the exported data that stays
  preemptible, so that a program's copy of a variable (a copy relocation)
  remains the one object the program and the library share. The tables of
  virtual functions, VTTs and type information are never written, so they are
  left out: a copy in a program holds the same entries, and classes compare by
  the names of their type information. The local statics of templates and
  inline functions (vague linkage data) of the library are caches built on
  first use (the name converters), so, with --public, a host that instantiates
  one keeps a copy of its own and the library's are not exported.

Linked with both, every reference of the library to one of its own functions,
tables or unexported data binds inside the library when it is linked, and the
dynamic loader looks up only what a host may share with it: a host's start-up
does not pay for tens of thousands of symbols it cannot name.

Usage: ExportList.py --nm NM --cxxfilt CXXFILT --version-script OUT
                     --dynamic-list OUT [--public DIR... --generated DIR...
                     --also HEADER... --hosts PATH... --search DIR...
                     --own DIR...] -- OBJECT...
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from QuillonInstallHeaders import reached_headers  # noqa: E402

# nm's letters of global data: initialised, uninitialised, read-only, small,
# common, weak objects, unique globals.
DATA_TYPES = set("BDRGSCVu")
# Vague linkage data: the local statics of inline functions and templates.
VAGUE_DATA_TYPES = set("Vu")
# Tables the library's code only reads: vtables, VTTs, construction vtables,
# type information and its names.
TABLE_PREFIXES = ("_ZTV", "_ZTT", "_ZTC", "_ZTI", "_ZTS")
# What a demangled name of a class's table or guard begins with.
CLASS_TABLE_PREFIXES = ("typeinfo name for ", "typeinfo for ", "vtable for ", "VTT for ", "guard variable for ")
# Entry points a host never names: reached through a table only.
HIDDEN_PREFIXES = ("construction vtable for ", "non-virtual thunk to ", "virtual thunk to ",
                   "covariant return thunk to ")

# A class or struct definition (not a declaration), with an export macro or not.
CLASS = re.compile(r'\b(?:class|struct)\s+(?:\w+_API\s+)?(\w+)\s*(?:final\s*)?[:{]')
NAMESPACE = re.compile(r'\bnamespace\s+([\w:]+)')
IDENTIFIER = re.compile(r'\b([A-Za-z_]\w*)\b')


def host_sources(paths):
    """The files given, and the sources and headers of the folders given."""
    for path in paths:
        if os.path.isdir(path):
            for folder, _, names in os.walk(path):
                for name in sorted(names):
                    if name.endswith((".h", ".inl", ".cpp")):
                        yield os.path.join(folder, name)
        else:
            yield path


def host_names(arguments):
    """The classes the host headers of the library's own folders define, the
    namespaces they open and every identifier they use."""
    search = [os.path.abspath(folder) for folder in arguments.search]
    # What no folder holds is left out: the hosts' own generated files, which
    # hold nothing of the library (the install checks the public headers).
    headers, _ = reached_headers(arguments.public, arguments.generated, arguments.also, search,
                                 list(host_sources(arguments.hosts)))
    folders = [os.path.abspath(folder) + os.sep for folder in arguments.own]
    classes, namespaces, identifiers = set(), set(), set()
    for path in headers:
        if not any(path.startswith(folder) for folder in folders):
            continue
        with open(path, encoding="utf-8", errors="replace") as handle:
            text = handle.read()
        classes.update(CLASS.findall(text))
        for name in NAMESPACE.findall(text):
            namespaces.update(name.split("::"))
        identifiers.update(IDENTIFIER.findall(text))
    return classes, namespaces, identifiers


def without_templates(name):
    """The name with its template arguments left out."""
    kept, depth = [], 0
    for character in name:
        if character == "<":
            depth += 1
        elif character == ">":
            depth -= 1
        elif depth == 0:
            kept.append(character)
    return "".join(kept)


def name_parts(text):
    """The parts of the qualified name of a demangled symbol, without its
    template arguments, return type and parameters: "R Ns::C<T>::F(A) const"
    gives ["Ns", "C", "F"]."""
    plain = without_templates(text)
    if not plain.startswith("("):
        plain = plain.split("(", 1)[0]
    return [part.strip() for part in plain.rsplit(" ", 1)[-1].split("::")]


def defined_symbols(nm, objects):
    """(name, nm type) of every global symbol the objects define."""
    done = subprocess.run([nm, "--defined-only", "--extern-only", "--portability"] + objects,
                          capture_output=True, text=True)
    if done.returncode != 0:
        sys.stderr.write(done.stderr)
        raise SystemExit("nm failed")
    found = []
    for line in done.stdout.splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[0] != "" and not parts[0].endswith(":"):
            found.append((parts[0], parts[1]))
    return found


def exported(symbols, demangled, classes, namespaces, identifiers):
    """The symbols a host can name."""
    kept = set()
    for (name, kind), text in zip(symbols, demangled):
        if kind in VAGUE_DATA_TYPES and not name.startswith(TABLE_PREFIXES):
            continue
        if text.startswith(HIDDEN_PREFIXES):
            continue
        for prefix in CLASS_TABLE_PREFIXES:
            if text.startswith(prefix):
                text = text[len(prefix):]
                break
        parts = name_parts(text)
        if any(part in classes for part in parts):
            kept.add(name)
        elif len(parts) > 1 and all(part in namespaces for part in parts[:-1]) and parts[-1] in identifiers:
            kept.add(name)
    return kept


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as handle:
            if handle.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    parser.add_argument("--cxxfilt", required=True)
    parser.add_argument("--version-script", required=True)
    parser.add_argument("--dynamic-list", required=True)
    parser.add_argument("--public", nargs="*", default=[], help="folders of public headers")
    parser.add_argument("--generated", nargs="*", default=[], help="folders of generated headers")
    parser.add_argument("--also", nargs="*", default=[], help="further public headers, by include path")
    parser.add_argument("--hosts", nargs="*", default=[], help="sources of host programs, or their folders")
    parser.add_argument("--search", nargs="*", default=[])
    parser.add_argument("--own", nargs="*", default=[], help="the library's folders")
    parser.add_argument("objects", nargs="+")
    args = parser.parse_args()

    objects = [o for o in args.objects if o.endswith(".o")]
    batches = [objects[i:i + 16] for i in range(0, len(objects), 16)]
    symbols = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        for found in pool.map(lambda batch: defined_symbols(args.nm, batch), batches):
            symbols.update(found)
    symbols = sorted(symbols)

    if args.public:
        classes, namespaces, identifiers = host_names(args)
        mangled = [name for name, _ in symbols]
        done = subprocess.run([args.cxxfilt], input="\n".join(mangled) + "\n", capture_output=True, text=True,
                              check=True)
        demangled = done.stdout.split("\n")[:len(mangled)]
        kept = exported(symbols, demangled, classes, namespaces, identifiers)
        script = "{\n  global:\n" + "".join("    %s;\n" % name for name in sorted(kept)) + "  local:\n    *;\n};\n"
    else:
        kept = set(name for name, _ in symbols)
        script = "{\n  global:\n    *;\n};\n"
    data = sorted(name for name, kind in symbols
                  if name in kept and kind in DATA_TYPES and not name.startswith(TABLE_PREFIXES))
    write_if_changed(args.version_script, script)
    write_if_changed(args.dynamic_list, "{\n" + "".join('  "%s";\n' % name for name in data) + "};\n")


if __name__ == "__main__":
    main()
