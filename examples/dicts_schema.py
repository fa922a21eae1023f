#!/usr/bin/env python3
"""Writes the table of typed dictionary classes that quillon-dicts walks by.

Reads every schema file of Quillon/Schema (the files that list classes) and
writes, per class, its base, its fixed names and its keys (name, value kind,
accessor group, value type, target class), and per whole-array class its
element targets. A new schema file is picked up as it lands.

usage: dicts_schema.py SCHEMA_DIR OUTPUT
"""
import json
import pathlib
import sys


def cpp(text):
    return '"%s"' % str(text).replace("\\", "\\\\").replace('"', '\\"')


def key_target(key):
    if key.get("group") == "union":
        return "|".join(a.get("target", "") for a in key.get("alternatives", []))
    return key.get("target", "")


def key_type(key):
    if key.get("group") in ("map", "selfmap"):
        return key.get("entry", "")
    if key.get("group") == "union":
        return "|".join(a.get("group", "") for a in key.get("alternatives", []))
    return key.get("type", "")


def main():
    schema_dir = pathlib.Path(sys.argv[1])
    output = pathlib.Path(sys.argv[2])
    classes = []
    arrays = []
    # Fixed names stand in the class records or in a list of their own.
    fixed_names = {}
    for path in sorted(schema_dir.glob("*.json")):
        data = json.loads(path.read_text())
        if not isinstance(data, dict):
            continue
        schema_file = False
        for c in data.get("classes", []):
            if "keys" in c and "name" in c:
                schema_file = True
                classes.append(c)
                for pair in c.get("fixed_names", []):
                    fixed_names.setdefault(c["name"], []).append(tuple(pair))
            elif "class" in c:
                for pair in c.get("names", []):
                    fixed_names.setdefault(c["class"], []).append(tuple(pair))
        if schema_file:
            arrays += data.get("arrays", [])
    lines = ["// Written by examples/dicts_schema.py from the dictionary schema; do not edit.",
             "inline const std::vector<TSchemaClass> SchemaClasses = {"]
    for c in classes:
        fixed = ", ".join("{%s, %s}" % (cpp(k), cpp(v)) for k, v in dict.fromkeys(fixed_names.get(c["name"], [])))
        keys = ",\n      ".join("{%s, %s, %s, %s, %s}" % (cpp(k["key"]), cpp(k.get("kind", "")), cpp(k.get("group", "")),
                                                        cpp(key_type(k)), cpp(key_target(k)))
                                for k in c.get("keys", []))
        lines.append("  {%s, %s, {%s},\n     {%s}}," % (cpp(c["name"]), cpp(c.get("base", "")), fixed, keys))
    lines.append("};")
    lines.append("inline const std::vector<TSchemaArray> SchemaArrays = {")
    for a in arrays:
        elements = ", ".join("{%s, %s, %s}" % (cpp(e.get("value", "")), cpp(e.get("target", "")),
                                              cpp(e.get("kind_name", "")))
                             for e in a.get("elements", []))
        lines.append("  {%s, %s, %s, {%s}}," % (cpp(a["name"]), cpp(a.get("shape", "")),
                                                cpp(a.get("value_target", "")), elements))
    lines.append("};")
    text = "\n".join(lines) + "\n"
    if not output.exists() or output.read_text() != text:
        output.write_text(text)


if __name__ == "__main__":
    main()
