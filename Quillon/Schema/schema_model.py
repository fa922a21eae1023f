"""The dictionary schema as the generator sees it: the loaded files, the
operations of every interface in slot order, and the names of the C++ code.

Shared by generate.py (the data files) and generate_classes.py (the classes),
which both import it; neither imports the other's caller."""

import json
import os
import re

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


def enum_table(schema, name):
    e = schema.enums.get(name)
    if not e:
        raise SchemaError("unknown enumeration %s" % name)
    return e["tables"][0]["name"]
