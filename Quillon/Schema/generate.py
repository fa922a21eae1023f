#!/usr/bin/env python3
"""Generates the typed dictionary code of the library from the dictionary schema.

The schema is the set of JSON files beside this script (see README.md). The
generator reads them with the standard library only and writes, into the
output folder:

  Typified.KeyNames.h/.cpp       one shared string per PDF key name (and, per
                                 folder of classes, Typified.KeyNames.<Folder>.h
                                 declaring the names that folder uses)
  Typified.Enumerations.h        every enumeration (Typified.Enumerations.<Group>.h/.cpp
                                 hold those of one group; Typified.EnumerationConversions.h
                                 the conversions between names and values)
  Typified.Operations.txt        every interface with its operations in slot order

and, with --classes, the interfaces and classes themselves (one header per
interface, one header and source per class, and the registration).

Usage:
  generate.py --schema DIR --out DIR [--classes]   write the files (unchanged files are left alone)
  generate.py --schema DIR --list [--classes]      print the names of the files it writes
  generate.py --schema DIR --also DIR --emit-only --namespace NS --out DIR --classes
                                                   write only the classes of the further folder
                                                   (with their key names), in their own namespace

Each file goes to a folder of its own under the output folder: the key names,
enumerations and the listing to Tables/, the classes of a schema
file to the folder named after it (document-structure.json: DocumentStructure/),
the shared header, the registration and the stand-ins of classes that another
schema file will define to Shared/.
"""


import argparse
import os
import re
import sys

from schema_model import (  # noqa: F401  (the names the checks of the schema use through this module)
    HEADER_NOTE, ITEM_OPERATIONS, Schema, SchemaError, array_operations, cpp_string, enum_constants,
    VERSIONS, enum_table, interface_operations, is_union_array, key_global, operation_count, subsystem_folder,
)


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# ---------------------------------------------------------------------------
# Key names


def key_names_by_folder(schema):
    """The key names each folder of generated classes uses: its classes' own
    keys, their bases' keys and their fixed names; Shared/ those of the
    classes declared ahead of their schema files."""
    folders = {}
    for name in list(schema.classes) + list(schema.arrays):
        if schema.emitted(name):
            folders.setdefault(schema.folder_of_class(name), set()).update(schema.class_key_names(name))
    for name in schema.forward_declared():
        folders.setdefault(schema.folder_of_class(name), set()).update(schema.class_key_names(name))
    return folders


def key_declarations(names, namespace):
    out = ["namespace %s {\n\n" % namespace]
    for n in sorted(names, key=lambda s: s.encode("utf-8")):
        out.append("extern QUILLON_API const Tsl::CString %s;\n" % key_global(n))
    return out


def emit_key_names(schema):
    """The definitions of all key names, one header declaring them all, and
    one header per folder declaring the names its classes use, so that a
    new key rebuilds only the folder that uses it."""
    ns = schema.namespace
    files = {}
    include = '#include "Quillon/Export.h"\n#include "Tsl/String.h"\n\n'
    for folder, names in key_names_by_folder(schema).items():
        h = [HEADER_NOTE, "// The shared names of the PDF keys that the classes of %s use.\n#pragma once\n\n" % folder, include]
        h += key_declarations(names, ns)
        h.append("\n} // namespace %s\n" % ns)
        files["Typified.KeyNames.%s.h" % folder] = "".join(h)
    if schema.emit_only:
        names = sorted(set().union(*key_names_by_folder(schema).values()), key=lambda s: s.encode("utf-8"))
        c = [HEADER_NOTE, "".join('#include "Typified.KeyNames.%s.h"\n' % f for f in sorted(key_names_by_folder(schema))),
             "\nnamespace %s {\n\n" % ns]
        c += ["const Tsl::CString %s(%s);\n" % (key_global(n), cpp_string(n)) for n in names]
        c.append("\n} // namespace %s\n" % ns)
        files["Typified.KeyNames.%s.cpp" % sorted(key_names_by_folder(schema))[0]] = "".join(c)
        return files
    names = schema.all_key_names()
    h = [HEADER_NOTE, "// The shared name of every PDF key of the typed dictionaries.\n#pragma once\n\n", include, "#include <cstddef>\n\n"]
    h += key_declarations(names, ns)
    h.append("\n// Every key name above, in byte order.\nextern QUILLON_API const Tsl::CString* const AllKeyNames[];\n")
    h.append("constexpr std::size_t KeyNameCount = %d;\n\n} // namespace %s\n" % (len(names), ns))
    c = [HEADER_NOTE, '#include "Typified.KeyNames.h"\n\nnamespace %s {\n\n' % ns]
    for n in names:
        c.append("const Tsl::CString %s(%s);\n" % (key_global(n), cpp_string(n)))
    c.append("\nconst Tsl::CString* const AllKeyNames[] = {\n")
    for n in names:
        c.append("    &%s,\n" % key_global(n))
    c.append("};\n\n} // namespace %s\n" % ns)
    files["Typified.KeyNames.h"] = "".join(h)
    files["Typified.KeyNames.cpp"] = "".join(c)
    return files


CONVERSIONS = (HEADER_NOTE + "// The conversions between the names and values of the enumerations.\n#pragma once\n\n"
               '#include "StringToEnumFastConverter.h"\n#include "Tsl/String.h"\n\nnamespace Quillon {\n\n'
               "// The value of a name in a table; -1 for a name that no row holds.\n"
               "template <class E> E EnumFromName(const TStringToEnumTableEntry* table, const Tsl::CString& name)\n{\n"
               "    return CStringToEnumFastConverter<E>::GetInstance(table).StringToEnum(name);\n}\n\n"
               "// The name of a value in a table; empty for a value that no row holds.\n"
               "template <class E> Tsl::CString EnumToName(const TStringToEnumTableEntry* table, E value)\n{\n"
               "    return CStringToEnumFastConverter<E>::GetInstance(table).EnumToString(value);\n}\n\n"
               "} // namespace Quillon\n")


def enumeration_groups(schema):
    groups = {}
    for e in schema.enumerations["enumerations"]:
        groups.setdefault(subsystem_folder(e["group"]), []).append(e)
    return groups


def emit_enumerations(schema):
    """One header and source per group of enumerations, and a header that
    gathers them for the hand-written code."""
    files = {"Typified.EnumerationConversions.h": CONVERSIONS}
    groups = enumeration_groups(schema)
    for group, enums in groups.items():
        h = [HEADER_NOTE, "// The enumerations of the %s dictionaries and their name tables.\n#pragma once\n\n" % group,
             '#include "Quillon/Export.h"\n#include "StringToEnumFastConverter.h"\n#include "Typified.EnumerationConversions.h"\n\n'
             "#include <cstdint>\n\nnamespace Quillon {\n\n"]
        c = [HEADER_NOTE, '#include "Typified.Enumerations.%s.h"\n\nnamespace Quillon {\n\n' % group]
        for e in enums:
            h.append("enum %s : std::int32_t {\n" % e["name"])
            for cname, value in enum_constants(e):
                h.append("    %s = %d,\n" % (cname, value))
            h.append("};\n")
            for t in e["tables"]:
                h.append("extern QUILLON_API const TStringToEnumTableEntry %s[];\n" % t["name"])
                c.append("const TStringToEnumTableEntry %s[] = {\n" % t["name"])
                for row_name, value in t["rows"]:
                    c.append("    {%s, %d},\n" % (cpp_string(row_name), value))
                c.append("    {nullptr, 0},\n};\n")
            h.append("\n")
        h.append("} // namespace Quillon\n")
        c.append("\n} // namespace Quillon\n")
        files["Typified.Enumerations.%s.h" % group] = "".join(h)
        files["Typified.Enumerations.%s.cpp" % group] = "".join(c)
    files["Typified.Enumerations.h"] = (HEADER_NOTE + "// Every enumeration of the typed dictionaries.\n#pragma once\n\n" +
                                        "".join('#include "Typified.Enumerations.%s.h"\n' % group for group in sorted(groups)))
    return files


# ---------------------------------------------------------------------------
# Listing


def emit_listing(schema):
    out = ["Interfaces of the typed dictionaries, their operations in slot order.\n",
           "Each interface begins with the %d operations of ITypifiedItem.\n\n" % ITEM_OPERATIONS]
    for name in schema.class_order():
        cls = schema.classes[name]
        base = cls.get("base")
        out.append("I%s%s: %d operations\n" % (name, " : I" + base if base else "", operation_count(schema, name)))
        slot = ITEM_OPERATIONS
        for op in interface_operations(schema, name):
            suffix = " const" if op.op.endswith("_const") else ""
            out.append("  %3d %s%s\n" % (slot, op.name, suffix))
            slot += 1
        out.append("\n")
    for name, arr in schema.arrays.items():
        ops = array_operations(schema, arr)
        out.append("I%s: %d operations\n" % (name, len(ops)))
        for i, op in enumerate(ops):
            out.append("  %3d %s%s\n" % (i, op.name, " const" if op.op.endswith("_const") else ""))
        out.append("\n")
    return {"Typified.Operations.txt": "".join(out)}


# ---------------------------------------------------------------------------
# Classes


TABLE_FILES = ("Typified.KeyNames.", "Typified.Enumerations", "Typified.Operations.")
CLASS_FILE = re.compile(r"^Typified\.(\w+?)(?:Impl)?\.(?:h|cpp)$")
FOLDER_KEY_NAMES = re.compile(r"^Typified\.KeyNames\.(\w+)\.(?:h|cpp)$")


def folder_of(schema, name):
    """The folder, under the output folder, of a generated file."""
    m = FOLDER_KEY_NAMES.match(name)
    if m:
        return m.group(1)
    if name.startswith(TABLE_FILES):
        return "Tables"
    m = CLASS_FILE.match(name)
    return schema.folder_of_class(m.group(1)) if m else "Shared"


def import_class_emitter():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import generate_classes  # noqa: E402

    return generate_classes


def import_union_emitter():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import generate_unions  # noqa: E402

    return generate_unions


# ---------------------------------------------------------------------------


def outputs(schema, with_classes):
    files = {}
    files.update(emit_key_names(schema))
    if not schema.emit_only:
        files.update(emit_enumerations(schema))
        files.update(emit_listing(schema))
        files["Typified.Operations.txt"] += import_union_emitter().listing(schema)
    if with_classes:
        files.update(import_class_emitter().emit_classes(schema))
        files.update(import_union_emitter().emit(schema))  # in place of the stand-ins of the same names
    return files


def remove_stale(out, written):
    """Removes the generated files of the folders under out that this run no
    longer writes: a class declared ahead in Shared/ whose schema file has
    landed would otherwise shadow its class in its own folder."""
    for folder in sorted(os.listdir(out)):
        path = os.path.join(out, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if os.path.join(folder, name) in written or not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
                generated = f.readline().startswith("// Generated from the dictionary schema")
            if generated:
                os.remove(os.path.join(path, name))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--schema", default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--also", action="append", default=[])
    parser.add_argument("--namespace", default="Quillon::AutoTypified")
    parser.add_argument("--emit-only", action="store_true")
    parser.add_argument("--out")
    parser.add_argument("--classes", action="store_true")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args(argv)
    try:
        schema = Schema(args.schema, also=args.also, namespace=args.namespace, emit_only=args.emit_only)
        files = outputs(schema, args.classes)
        if args.list:
            print(";".join(sorted(folder_of(schema, name) + "/" + name for name in files if name.endswith((".h", ".cpp", ".txt")))))
            return 0
        if not args.out:
            parser.error("--out is needed")
        os.makedirs(args.out, exist_ok=True)
        for name, text in files.items():
            path = os.path.join(args.out, folder_of(schema, name), name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            write_if_changed(path, text)
        remove_stale(args.out, {os.path.join(folder_of(schema, name), name) for name in files})
    except SchemaError as error:
        print("schema error: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
