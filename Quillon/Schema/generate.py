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
"""

import argparse
import json
import os
import re
import sys

CLASS_FILES_KEY = "classes"
VERSIONS = {"1.0": 0, "1.1": 1, "1.2": 2, "1.3": 3, "1.4": 4, "1.5": 5, "1.6": 6, "1.7": 7, "2.0": 8}
ITEM_OPERATIONS = 10  # the operations every typed dictionary starts with


class SchemaError(Exception):
    pass


# ---------------------------------------------------------------------------
# Loading


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


class Schema:
    """All schema files of a folder, cross-indexed."""

    def __init__(self, folder):
        self.folder = folder
        self.enumerations = load_json(os.path.join(folder, "enumerations.json"))
        self.naming = load_json(os.path.join(folder, "naming.json"))
        self.fixed_names = load_json(os.path.join(folder, "fixed-names.json"))
        self.files = []
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".json") or name in ("enumerations.json", "naming.json", "fixed-names.json"):
                continue
            doc = load_json(os.path.join(folder, name))
            if CLASS_FILES_KEY in doc:
                self.files.append((name, doc))
        self.classes = {}
        self.arrays = {}
        self.elsewhere = {}
        for name, doc in self.files:
            style = doc["naming"]
            for c in doc.get("classes", []):
                if c["name"] in self.classes:
                    raise SchemaError("class %s is defined twice" % c["name"])
                c = dict(c)
                c.setdefault("naming", style)
                c["_file"] = name
                self.classes[c["name"]] = c
            for a in doc.get("arrays", []):
                a = dict(a)
                a["_file"] = name
                self.arrays[a["name"]] = a
            for k, v in doc.get("defined_elsewhere", {}).items():
                self.elsewhere[k] = v
        self.enums = {}
        for e in self.enumerations["enumerations"]:
            self.enums[e["name"]] = e
        self.external_enums = {e["name"]: e for e in self.enumerations.get("external", [])}
        self.fixed_by_class = {r["class"]: r["names"] for r in self.fixed_names["classes"]}

    def style(self, name):
        return self.naming["styles"][name]

    def class_order(self):
        """Classes with every base before the classes derived from it."""
        done, out = set(), []

        def visit(name, stack=()):
            if name in done:
                return
            if name in stack:
                raise SchemaError("base cycle at %s" % name)
            base = self.classes[name].get("base")
            if base:
                if base not in self.classes:
                    raise SchemaError("%s names an unknown base %s" % (name, base))
                visit(base, stack + (name,))
            done.add(name)
            out.append(name)

        for name, doc in self.files:
            for c in doc.get("classes", []):
                visit(c["name"])
        return out

    def key_table(self, name):
        """Own keys first, then the base's table."""
        c = self.classes[name]
        rows = [(k["key"], VERSIONS[k["since"]], bool(k.get("required", False))) for k in c["keys"]]
        if c.get("base"):
            rows += self.key_table(c["base"])
        return rows

    def all_key_names(self):
        names = set()
        for c in self.classes.values():
            for k in c["keys"]:
                names.add(k["key"])
            for key, _ in c.get("fixed_names", []):
                names.add(key)
        for r in self.fixed_names["classes"]:
            for key, _ in r["names"]:
                names.add(key)
        return sorted(names, key=lambda s: s.encode("utf-8"))


# ---------------------------------------------------------------------------
# Operations


class Operation:
    def __init__(self, name, op, group, key=None, alt=None, record=None, extra=None):
        self.name = name
        self.op = op
        self.group = group
        self.key = key
        self.alt = alt
        self.record = record or {}
        self.extra = extra or {}

    def __repr__(self):
        return self.name


def interface_stem(schema, target, style_name):
    """The word a down-cast is named by."""
    rule = schema.style(style_name)["downcast"]
    stem = target
    if rule == "strip_I_Dict" and stem.endswith("Dict"):
        stem = stem[: -len("Dict")]
    return stem


def key_operations(schema, cls, key):
    style = schema.style(cls["naming"])
    groups = style["groups"]
    group = key["group"]
    if group not in groups:
        raise SchemaError("%s.%s: group %s has no shape in naming style %s" % (cls["name"], key["key"], group, cls["naming"]))
    ops = []

    def expand(record, group, word, alt=None):
        withs = set(record.get("with", []))
        omit = set(record.get("omit", []))
        names = record.get("names", {})
        for entry in style["groups"][group]:
            op, template = entry[0], entry[1]
            optional = len(entry) > 2 and entry[2] == "optional"
            if optional and op not in withs:
                continue
            if op in omit:
                continue
            name = names.get(op, template.replace("{Key}", word))
            ops.append(Operation(name, op, group, key["key"], alt, record))

    if group == "union":
        expand(key, "union", key["key"])
        for a in key["alternatives"]:
            word = style["union_key"].replace("{Key}", key["key"]).replace("{Alt}", a["alt"])
            if a["group"] not in groups:
                raise SchemaError("%s.%s: alternative group %s unknown" % (cls["name"], key["key"], a["group"]))
            expand(a, a["group"], word, alt=a)
    else:
        expand(key, group, key["key"])
    if not key.get("required", False):
        for op, template in style["optional_pair"]:
            ops.append(Operation(template.replace("{Key}", key["key"]), op, "opt", key["key"], None, key))
    return ops


def own_operations(schema, name):
    """The operations a class adds to the interface of its base."""
    cls = schema.classes[name]
    ops = []
    for key in cls["keys"]:
        ops += key_operations(schema, cls, key)
    for sub in cls.get("subtypes", []):
        stem = interface_stem(schema, sub, cls["naming"])
        ops.append(Operation("As" + stem, "downcast_const", "downcast", extra={"target": sub}))
        ops.append(Operation("As" + stem, "downcast", "downcast", extra={"target": sub}))
    ops.append(Operation("Clone", "clone", "clone", extra={"target": name}))
    if not cls.get("base"):
        ops.append(Operation("GetHashCode", "hash", "hash"))
    return ops


def interface_operations(schema, name):
    """Every operation of a class's interface in slot order, past the typed-item operations."""
    cls = schema.classes[name]
    if cls.get("base"):
        return interface_operations(schema, cls["base"]) + own_operations(schema, name)
    return own_operations(schema, name)


def operation_count(schema, name):
    return ITEM_OPERATIONS + len(interface_operations(schema, name))


def array_operations(schema, arr):
    shapes = schema.naming["arrays"]
    if arr.get("shape") == "pairs":
        ops = []
        for op, template in shapes["pairs"]:
            ops.append(Operation(template.replace("{Value}", arr["value_word"]), op, "pairs"))
        return ops
    shape = shapes[arr.get("shape", "typed")]
    ops = []
    for entry in shape:
        op, template = entry[0], entry[1]
        per_pair = len(entry) > 2 and entry[2] == "per_element_pair"
        if "{Stem}" in template:
            for el in arr["elements"]:
                n = template.replace("{Stem}", el["stem"])
                ops.append(Operation(n, op, "array", extra={"element": el}))
                if per_pair:
                    ops.append(Operation(n, op + "_const", "array", extra={"element": el}))
        else:
            ops.append(Operation(template.replace("{KindQuery}", arr.get("kind_query", "GetElementKind")), op, "array"))
    return ops


# ---------------------------------------------------------------------------
# C++ emission helpers

HEADER_NOTE = "// Generated from the dictionary schema by Quillon/Schema/generate.py; do not edit.\n"


def ident(text):
    s = re.sub(r"[^A-Za-z0-9_]", "_", text)
    return s


def key_global(key):
    return "Key_" + ident(key)


def enum_stem(name):
    """The enumeration's name without its T, which stays before a digit."""
    stem = name[1:] if name.startswith("T") else name
    return name if stem[:1].isdigit() else stem


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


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


# ---------------------------------------------------------------------------
# Enumerations


def enum_constants(e):
    """(identifier, value) of every named constant of an enumeration."""
    stem = enum_stem(e["name"])
    seen = {}
    out = [("%s_NotInTable" % stem, -1)]
    for t in e["tables"]:
        for row_name, value in t["rows"]:
            cname = "%s_%s" % (stem, ident(row_name))
            if cname in seen:
                if seen[cname] != value:
                    raise SchemaError("%s: rows %s clash as %s" % (e["name"], row_name, cname))
                continue
            seen[cname] = value
            out.append((cname, value))
    return out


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


def enum_table(schema, name):
    e = schema.enums.get(name)
    if not e:
        raise SchemaError("unknown enumeration %s" % name)
    return e["tables"][0]["name"]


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


def import_class_emitter():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import generate_classes  # noqa: E402

    return generate_classes


# ---------------------------------------------------------------------------


def outputs(schema, with_classes):
    files = {}
    files.update(emit_key_names(schema))
    files.update(emit_enumerations(schema))
    files.update(emit_key_tables(schema))
    files.update(emit_listing(schema))
    if with_classes:
        files.update(import_class_emitter().emit_classes(schema))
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
            print(";".join(names))
            return 0
        if not args.out:
            parser.error("--out is needed")
        os.makedirs(args.out, exist_ok=True)
        for name, text in outputs(schema, args.classes).items():
            write_if_changed(os.path.join(args.out, name), text)
    except SchemaError as error:
        print("schema error: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
