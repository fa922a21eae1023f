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


FACT_FILES = ("enumerations.json", "naming.json", "dictionary-classes.json")
# The groups whose target is a dictionary class, and those whose target is a whole-array class.
DICT_TARGET_GROUPS = {"subdict", "tree", "dictarray"}
# The map entries that are dictionaries of the target class.
DICT_ENTRIES = {"dict", "dict_indirect"}
ARRAY_TARGET_GROUPS = {"typedarray", "arraylist"}
UNION_ARRAY = re.compile(r"^Unordered\w+Array$")


def is_union_array(name):
    """The typed union arrays, which their own member table defines."""
    return bool(UNION_ARRAY.match(name))


def subsystem_folder(schema_file):
    """The folder of a schema file's classes: document-structure.json gives DocumentStructure."""
    stem = os.path.splitext(os.path.basename(schema_file))[0]
    return "".join(part[:1].upper() + part[1:] for part in re.split(r"[-_.]", stem) if part)


class Schema:
    """All schema files of a folder, cross-indexed and checked.

    `also`: further folders of schema files (each may hold a
    dictionary-classes.json naming its own classes); with `emit_only` only
    their classes are written, under `namespace`."""

    def __init__(self, folder, also=(), namespace="Quillon::AutoTypified", emit_only=False):
        self.folder = folder
        self.namespace = namespace
        self.emit_only = emit_only
        self.enumerations = load_json(os.path.join(folder, "enumerations.json"))
        self.naming = load_json(os.path.join(folder, "naming.json"))
        self.known = {}
        self.also_known = set()
        self.files = []
        self.emitted_files = set()
        for index, where in enumerate([folder] + list(also)):
            listing = os.path.join(where, "dictionary-classes.json")
            if os.path.exists(listing):
                for subsystem, names in load_json(listing)["subsystems"].items():
                    for n in names:
                        if n in self.known:
                            raise SchemaError("%s lists the class %s twice" % (listing, n))
                        self.known[n] = int(subsystem)
                        if index > 0:
                            self.also_known.add(n)
            if os.path.exists(os.path.join(where, "fixed-names.json")):
                raise SchemaError("%s: fixed-names.json is gone; a class's fixed names stand in its record (fixed_names)" % where)
            for name in sorted(os.listdir(where)):
                if not name.endswith(".json") or name in FACT_FILES:
                    continue
                doc = load_json(os.path.join(where, name))
                if CLASS_FILES_KEY in doc:
                    self.files.append((name, doc))
                    if index > 0 or not emit_only:
                        self.emitted_files.add(name)
        self.styles = dict(self.naming["styles"])
        for name, style in list(self.styles.items()):
            self.styles[name] = self.extended(name, style)
        self.classes = {}
        self.arrays = {}
        self.hand_arrays = {}
        for name, doc in self.files:
            if "defined_elsewhere" in doc:
                raise SchemaError("%s: defined_elsewhere is gone; the classes of the library are listed in dictionary-classes.json" % name)
            style = self.file_style(name, doc)
            for c in doc.get("classes", []):
                if c["name"] in self.classes:
                    raise SchemaError("class %s is defined twice" % c["name"])
                c = dict(c)
                c["_own_naming"] = c.get("naming")
                c.setdefault("naming", style)
                c["_file"] = name
                self.classes[c["name"]] = c
            for a in doc.get("arrays", []):
                a = dict(a)
                a["_file"] = name
                self.arrays[a["name"]] = a
            # Whole-array classes written by hand (their elements need more
            # than the element kinds of a record): keys may name them, and
            # the classes that do include their header.
            for a in doc.get("hand_written_arrays", []):
                self.hand_arrays[a["name"]] = a["header"]
        self.enums = {}
        for e in self.enumerations["enumerations"]:
            self.enums[e["name"]] = e
        self.external_enums = {e["name"]: e for e in self.enumerations.get("external", [])}
        # The names a class writes into a dictionary it makes, in their order:
        # the class record's fixed_names, their only source.
        self.fixed_by_class = {n: [tuple(p) for p in c["fixed_names"]]
                               for n, c in self.classes.items() if c.get("fixed_names")}
        self.check()

    def file_style(self, file_name, doc):
        """The naming style of a file: a style of naming.json by name, or a
        style of the file's own that extends one."""
        style = doc.get("naming")
        if isinstance(style, str) or style is None:
            if style not in self.styles:
                raise SchemaError("%s: naming style %r is not defined in naming.json" % (file_name, style))
            return style
        self.styles[file_name] = self.extended(file_name, style)
        return file_name

    def extended(self, where, style):
        """A style given as `{"extends": name, "groups": {...}, ...}`: the named
        style with the groups and fields given replaced one by one."""
        if "extends" not in style:
            return style
        parent = style["extends"]
        if parent not in self.styles or parent == where:
            raise SchemaError("%s: its naming style extends %r, which naming.json does not define" % (where, parent))
        merged = dict(self.extended(parent, self.styles[parent]))
        merged["groups"] = dict(merged["groups"], **style.get("groups", {}))
        for field in ("union_key", "union_suffix", "downcast", "optional_pair"):
            if field in style:
                merged[field] = style[field]
        return merged

    def style(self, name):
        return self.styles[name]

    # -- checks ---------------------------------------------------------------

    def check(self):
        for name, c in self.classes.items():
            where = "%s (%s)" % (name, c["_file"])
            if name not in self.known:
                raise SchemaError("%s: %s is not a dictionary class of the library; add it to dictionary-classes.json" % (where, name))
            self.check_fixed_names(where, c)
            base = c.get("base")
            if base:
                if base not in self.classes:
                    raise SchemaError("%s names the base %s, whose schema file has not landed" % (where, base))
                root = self.family_root(name)
                own = c.get("_own_naming")
                if own is not None and own != self.classes[root].get("_own_naming", self.classes[root]["naming"]):
                    raise SchemaError("%s: naming style %s differs from its family's; the classes of a family follow their base's names" % (where, own))
            for sub in c.get("subtypes", []):
                self.check_class(where, "subtype", sub)
            for k in c["keys"]:
                for r in [k] + k.get("alternatives", []):
                    self.check_target(where + "." + k["key"], r)
        for name, a in self.arrays.items():
            for el in a.get("elements", []):
                if el.get("target"):
                    self.check_class("%s (%s)" % (name, a["_file"]), "element", el["target"])
            if a.get("value_target"):
                self.check_class("%s (%s)" % (name, a["_file"]), "value", a["value_target"])
        for name in self.classes:
            self.class_family_naming(name)

    def check_fixed_names(self, where, c):
        """A class's fixed names are [key, name] pairs, one per key; a key of
        the fixed group has its name there (a fixed key without a value
        would leave every dictionary the class makes without it)."""
        names = c.get("fixed_names", [])
        if not isinstance(names, list) or any(
                not isinstance(p, list) or len(p) != 2 or not all(isinstance(x, str) and x for x in p) for p in names):
            raise SchemaError("%s: fixed_names must be a list of [key, name] pairs" % where)
        keys = [p[0] for p in names]
        if len(set(keys)) != len(keys):
            raise SchemaError("%s: fixed_names gives a key twice" % where)
        for k in c["keys"]:
            if k.get("group") == "fixed" and k["key"] not in keys:
                raise SchemaError("%s.%s: a key of the fixed group without a value in the class's fixed_names" % (where, k["key"]))
            if k["key"] in keys and k.get("group") != "fixed":
                raise SchemaError("%s.%s: a fixed name's key has the fixed group" % (where, k["key"]))

    def class_family_naming(self, name):
        """A family's classes follow the naming of its base."""
        root = self.family_root(name)
        if root != name:
            self.classes[name]["naming"] = self.classes[root]["naming"]

    def check_class(self, where, role, target):
        if target not in self.known:
            raise SchemaError("%s: the %s class %s is not a dictionary class of the library (dictionary-classes.json)" % (where, role, target))

    def check_target(self, where, record):
        group, target = record.get("group"), record.get("target")
        if group in DICT_TARGET_GROUPS or (group in ("map", "selfmap") and record.get("entry", "dict") in DICT_ENTRIES):
            if not target:
                raise SchemaError("%s: group %s needs a target class" % (where, group))
            self.check_class(where, "target", target)
        elif group in ARRAY_TARGET_GROUPS or (group == "map" and record.get("entry") == "array"):
            if target not in self.arrays and target not in self.hand_arrays and not is_union_array(target or ""):
                raise SchemaError("%s: the array class %s is not defined by any schema file" % (where, target))

    # -- the classes as a family tree ----------------------------------------

    def family_root(self, name):
        while self.classes[name].get("base"):
            name = self.classes[name]["base"]
        return name

    def ancestors(self, name):
        out = []
        b = self.classes[name].get("base")
        while b:
            out.append(b)
            b = self.classes[b].get("base")
        return out

    def derives_from(self, name, target):
        return target in self.ancestors(name)

    def owner_of(self, name, key):
        """The class of the family whose own keys hold the key."""
        while name:
            if any(k["key"] == key for k in self.classes[name]["keys"]):
                return name
            name = self.classes[name].get("base")
        raise SchemaError("no class owns the key %s" % key)

    def key_record(self, cls, key):
        for k in cls["keys"]:
            if k["key"] == key:
                return k
        raise SchemaError("%s has no key %s" % (cls["name"], key))

    def folder_of_class(self, name):
        record = self.classes.get(name) or self.arrays.get(name)
        if record:
            return subsystem_folder(record["_file"])
        if self.emit_only:  # the classes declared ahead go beside the classes written
            return subsystem_folder(sorted(self.emitted_files)[0])
        return "Shared"

    def emitted(self, name):
        record = self.classes.get(name) or self.arrays.get(name)
        return bool(record) and record["_file"] in self.emitted_files

    def referenced_classes(self):
        """Every class and array class that a key, a subtype or an array element names."""
        out = set()
        for c in self.classes.values():
            out.update(c.get("subtypes", []))
            for k in c["keys"]:
                for r in [k] + k.get("alternatives", []):
                    if r.get("target"):
                        out.add(r["target"])
        for a in self.arrays.values():
            out.update(el["target"] for el in a.get("elements", []) if el.get("target"))
            if a.get("value_target"):
                out.add(a["value_target"])
        return out

    def forward_declared(self):
        """The classes of the library whose schema file has not landed, and
        the union arrays that keys refer to, which their own table defines.
        With emit_only, those of the further folders' lists only."""
        listed = self.also_known if self.emit_only else self.known
        ahead = {n for n in listed if n not in self.classes}
        if not self.emit_only:
            ahead.update(n for n in self.referenced_classes() if is_union_array(n) and n not in self.arrays)
        return sorted(ahead)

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

    def class_key_names(self, name):
        """The key names a class's own code and fixed names use."""
        names = {k["key"] for k in self.classes[name]["keys"]} if name in self.classes else set()
        names.update(key for key, _ in self.fixed_by_class.get(name, []))
        if name in self.classes:
            names.update(k for k, _, _ in self.key_table(name))
        arr = self.arrays.get(name)
        if arr and arr.get("type_key"):
            names.add(arr["type_key"])
        return names

    def all_key_names(self):
        names = set()
        for c in self.classes.values():
            for k in c["keys"]:
                names.add(k["key"])
        for pairs in self.fixed_by_class.values():
            for key, _ in pairs:
                names.add(key)
        for a in self.arrays.values():
            if a.get("type_key"):
                names.add(a["type_key"])
        names.add("Type")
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

    def expand(record, group, word, alt=None, suffix="", bare=None):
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
            # {KeyAlt}: the key and the alternative's word without the union's joint.
            name = names.get(op, template.replace("{KeyAlt}", bare or word).replace("{Key}", word) + suffix)
            ops.append(Operation(name, op, group, key["key"], alt, record, extra={"parent": key}))

    # A key that is not an identifier ("1.3") names its operations by a stem.
    stem = key.get("stem", key["key"])
    if group == "union":
        expand(key, "union", stem)
        for a in key["alternatives"]:
            # An alternative without a word of its own is named as the key.
            word = style["union_key"].replace("{Key}", stem).replace("{Alt}", a["alt"]) if a["alt"] else stem
            # A style may name the alternative after the whole operation name instead.
            suffix = style.get("union_suffix", "").replace("{Alt}", a["alt"])
            if a["group"] not in groups:
                raise SchemaError("%s.%s: alternative group %s unknown" % (cls["name"], key["key"], a["group"]))
            expand(a, a["group"], word, alt=a, suffix=suffix, bare=stem + a["alt"])
    else:
        expand(key, group, stem)
    if not key.get("required", False):
        for op, template in style["optional_pair"]:
            ops.append(Operation(template.replace("{Key}", stem), op, "opt", key["key"], None, key))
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


def enum_header_stem(schema, name):
    """The word of the enumeration header that holds an enumeration: its group."""
    e = schema.enums.get(name)
    if not e:
        raise SchemaError("unknown enumeration %s" % name)
    return subsystem_folder(e["group"])


def enum_table(schema, name):
    e = schema.enums.get(name)
    if not e:
        raise SchemaError("unknown enumeration %s" % name)
    return e["tables"][0]["name"]
