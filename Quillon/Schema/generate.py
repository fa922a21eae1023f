#!/usr/bin/env python3
"""Generates the typed dictionary code of the library from the dictionary schema.

The schema is the set of JSON files beside this script (see README.md). The
generator reads them with the standard library only and writes, into the
output folder:

  Typified.KeyNames.h/.cpp       one shared string per PDF key name
  Typified.Enumerations.h/.cpp   the enumerations, their name tables and converters
  Typified.KeyTables.h/.cpp      each class's key table as plain data
  Typified.Operations.txt        every interface with its operations in slot order

and, with --classes, the interfaces and classes themselves (one header per
interface, one header and source per class, and the registration).

Usage:
  generate.py --schema DIR --out DIR [--classes]   write the files (unchanged files are left alone)
  generate.py --schema DIR --list [--classes]      print the names of the files it writes

Each file goes to a folder of its own under the output folder: the key names,
enumerations, key tables and the listing to Tables/, the classes of a schema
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
    VERSIONS, enum_table, interface_operations, key_global, operation_count,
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


def emit_key_names(schema):
    names = schema.all_key_names()
    h = [HEADER_NOTE, "// The shared name of every PDF key of the typed dictionaries.\n#pragma once\n\n",
         '#include "Quillon/Export.h"\n#include "Tsl/String.h"\n\n#include <cstddef>\n\nnamespace Quillon::AutoTypified {\n\n']
    for n in names:
        h.append("extern QUILLON_API const Tsl::CString %s;\n" % key_global(n))
    h.append("\n// Every key name above, in byte order.\nextern QUILLON_API const Tsl::CString* const AllKeyNames[];\n")
    h.append("constexpr std::size_t KeyNameCount = %d;\n\n} // namespace Quillon::AutoTypified\n" % len(names))
    c = [HEADER_NOTE, '#include "Typified.KeyNames.h"\n\nnamespace Quillon::AutoTypified {\n\n']
    for n in names:
        c.append("const Tsl::CString %s(%s);\n" % (key_global(n), cpp_string(n)))
    c.append("\nconst Tsl::CString* const AllKeyNames[] = {\n")
    for n in names:
        c.append("    &%s,\n" % key_global(n))
    c.append("};\n\n} // namespace Quillon::AutoTypified\n")
    return {"Typified.KeyNames.h": "".join(h), "Typified.KeyNames.cpp": "".join(c)}


def emit_enumerations(schema):
    h = [HEADER_NOTE,
         "// The enumerations of the typed dictionaries, their name tables and the\n"
         "// conversions between their names and values.\n#pragma once\n\n",
         '#include "Quillon/Export.h"\n#include "StringToEnumFastConverter.h"\n#include "Tsl/String.h"\n\n#include <cstdint>\n\nnamespace Quillon {\n\n']
    c = [HEADER_NOTE, '#include "Typified.Enumerations.h"\n\nnamespace Quillon {\n\n']
    for e in schema.enumerations["enumerations"]:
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
    c.append("\n} // namespace Quillon\n")
    h.append("// The value of a name in a table; -1 for a name that no row holds.\n"
             "template <class E> E EnumFromName(const TStringToEnumTableEntry* table, const Tsl::CString& name)\n{\n"
             "    return CStringToEnumFastConverter<E>::GetInstance(table).StringToEnum(name);\n}\n\n"
             "// The name of a value in a table; empty for a value that no row holds.\n"
             "template <class E> Tsl::CString EnumToName(const TStringToEnumTableEntry* table, E value)\n{\n"
             "    return CStringToEnumFastConverter<E>::GetInstance(table).EnumToString(value);\n}\n\n"
             "} // namespace Quillon\n")
    return {"Typified.Enumerations.h": "".join(h), "Typified.Enumerations.cpp": "".join(c)}


# ---------------------------------------------------------------------------
# Key tables as plain data


def emit_key_tables(schema):
    order = schema.class_order()
    h = [HEADER_NOTE,
         "// The key table of every typed dictionary class as plain data: one row per\n"
         "// key, the class's own keys first and then those of its base.\n#pragma once\n\n",
         '#include "Quillon/Export.h"\n#include "Tsl/String.h"\n\n#include <cstddef>\n#include <cstdint>\n\nnamespace Quillon::AutoTypified {\n\n',
         "struct TKeyTableRow {\n    const Tsl::CString* key;\n    std::int32_t sinceVersion;\n    bool required;\n};\n\n",
         "struct TClassKeyTable {\n    const char* className;\n    const TKeyTableRow* rows;\n    std::size_t rowCount;\n};\n\n",
         "// Every class with its table, in schema order.\nextern QUILLON_API const TClassKeyTable ClassKeyTables[];\n",
         "constexpr std::size_t ClassKeyTableCount = %d;\n\n" % len(order),
         "// The table of a class by its dictionary kind (\"CatalogDict\"); null when unknown.\n"
         "QUILLON_API const TClassKeyTable* FindClassKeyTable(const char* className);\n\n} // namespace Quillon::AutoTypified\n"]
    c = [HEADER_NOTE, '#include "Typified.KeyTables.h"\n\n#include "Typified.KeyNames.h"\n\n#include <cstring>\n\n',
         "namespace Quillon::AutoTypified {\n\nnamespace {\n\n"]
    for name in order:
        rows = schema.key_table(name)
        if rows:
            c.append("const TKeyTableRow %sKeys[] = {\n" % name)
            for key, since, req in rows:
                c.append("    {&%s, %d, %s},\n" % (key_global(key), since, "true" if req else "false"))
            c.append("};\n")
    c.append("\n} // namespace\n\nconst TClassKeyTable ClassKeyTables[] = {\n")
    for name in order:
        rows = schema.key_table(name)
        c.append("    {%s, %s, %d},\n" % (cpp_string(name), ("%sKeys" % name) if rows else "nullptr", len(rows)))
    c.append("};\n\nconst TClassKeyTable* FindClassKeyTable(const char* className)\n{\n"
             "    for (const TClassKeyTable& table : ClassKeyTables) {\n"
             "        if (className != nullptr && std::strcmp(table.className, className) == 0)\n"
             "            return &table;\n    }\n    return nullptr;\n}\n\n} // namespace Quillon::AutoTypified\n")
    return {"Typified.KeyTables.h": "".join(h), "Typified.KeyTables.cpp": "".join(c)}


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


def cpp_outputs_for_classes(schema):
    names = ["Typified.Common.h", "Typified.Registration.h", "Typified.Registration.cpp"]
    for name in schema.class_order():
        names += ["Typified.%s.h" % name, "Typified.%sImpl.h" % name, "Typified.%sImpl.cpp" % name]
    for name in schema.arrays:
        names += ["Typified.%s.h" % name, "Typified.%sImpl.h" % name, "Typified.%sImpl.cpp" % name]
    for name in sorted(set(schema.elsewhere)):
        if name not in schema.classes and name not in schema.arrays:
            names += ["Typified.%s.h" % name, "Typified.%sImpl.h" % name]
    return names


TABLE_FILES = ("Typified.KeyNames.", "Typified.Enumerations.", "Typified.KeyTables.", "Typified.Operations.")
CLASS_FILE = re.compile(r"^Typified\.(\w+?)(?:Impl)?\.(?:h|cpp)$")


def subsystem_folder(schema_file):
    """The folder of a schema file's classes: document-structure.json gives DocumentStructure."""
    stem = os.path.splitext(schema_file)[0]
    return "".join(part[:1].upper() + part[1:] for part in re.split(r"[-_.]", stem) if part)


def folder_of(schema, name):
    """The folder, under the output folder, of a generated file."""
    if name.startswith(TABLE_FILES):
        return "Tables"
    m = CLASS_FILE.match(name)
    record = None
    if m:
        record = schema.classes.get(m.group(1)) or schema.arrays.get(m.group(1))
    return subsystem_folder(record["_file"]) if record else "Shared"


def placed(schema, names):
    return [folder_of(schema, name) + "/" + name for name in names]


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
    files.update(emit_enumerations(schema))
    files.update(emit_key_tables(schema))
    files.update(emit_listing(schema))
    files["Typified.Operations.txt"] += import_union_emitter().listing(schema)
    if with_classes:
        files.update(import_class_emitter().emit_classes(schema))
        files.update(import_union_emitter().emit(schema))  # in place of the stand-ins of the same names
    return files


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--schema", default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--out")
    parser.add_argument("--classes", action="store_true")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args(argv)
    try:
        schema = Schema(args.schema)
        if args.list:
            names = ["Typified.KeyNames.h", "Typified.KeyNames.cpp", "Typified.Enumerations.h", "Typified.Enumerations.cpp",
                     "Typified.KeyTables.h", "Typified.KeyTables.cpp", "Typified.Operations.txt"]
            if args.classes:
                names += cpp_outputs_for_classes(schema)
                names = list(dict.fromkeys(names + import_union_emitter().file_names(schema)))
            print(";".join(placed(schema, names)))
            return 0
        if not args.out:
            parser.error("--out is needed")
        os.makedirs(args.out, exist_ok=True)
        for name, text in outputs(schema, args.classes).items():
            path = os.path.join(args.out, folder_of(schema, name), name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            write_if_changed(path, text)
    except SchemaError as error:
        print("schema error: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
