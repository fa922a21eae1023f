#!/usr/bin/env python3
"""Writes the typed walk of quillon-dicts: for every class of the dictionary
schema, a reader that calls the class's own generated getters, key by key.

Each reader reads its base's keys first (through the base's reader), then
its own: a scalar through its Get<Key>, an array through its count and its
Get<Key>At (so a default or implied array shows as the getter gives it), a
map through its count, names and entries, a sub-dictionary through its typed
getter (handed to the walk in the getter's class), a whole array through its
wrapper's own operations; each key's reads are guarded on their own. For
every class with subtypes it writes the down-casts by name, and a table of
the classes by name.

The readers of the classes of one schema file make one source file (a large
file is split), so that no translation unit includes much of the schema;
DictsWalkReaders.h declares every reader ahead.

usage: dicts_walk.py SCHEMA_DIR OUTPUT_DIR
"""
import os
import pathlib
import sys

sys.path.insert(0, sys.argv[1] if len(sys.argv) > 1 else "")

import generate_classes as gc  # noqa: E402
import generate_unions as gu  # noqa: E402
import schema_model as g  # noqa: E402

NOTE = "// Written by examples/dicts_walk.py from the dictionary schema; do not edit.\n"
# The operations that only read.
READS = {"has", "kind", "get", "get_name", "get_text", "count", "get_at", "key_at", "at", "get_entry"}
INDEXED = {"get_at", "key_at", "at"}
# Classes per source file at most.
PART_SIZE = 16


def ident(name):
    return g.ident(name)


def reader(name):
    return "Read" + ident(name)


def array_reader(name):
    return "ReadArray" + ident(name)


class Writer:
    def __init__(self, schema):
        self.schema = schema
        self.unions = {gu.union_name(r): r for r in gu.records(schema)[0]}
        self.pairs = {r["name"]: r for r in gu.records(schema)[1]}
        self.kinds = gu.records(schema)[2]

    def is_array(self, name):
        return name in self.schema.arrays or name in self.unions or name in self.pairs or name in self.schema.hand_arrays

    def header_of(self, name):
        if name in self.schema.hand_arrays:
            return self.schema.hand_arrays[name]
        return "Typified.%s.h" % name

    # -- what a read hands on -------------------------------------------------

    def use(self, ret, call, includes):
        """The statement that reads `call`, whose result is of type `ret`."""
        if ret == "Tsl::CPtr<ITypifiedStream>":
            return "sink.Stream(%s.Get());" % call
        if ret == "Tsl::CPtr<IColourSpace>":
            return "sink.ColourSpace(%s.Get());" % call
        if ret == "Tsl::CPtr<IPdfObject>":
            return "sink.Object(%s.Get());" % call
        if ret == "Tsl::CPtr<CPdfValue>":
            return "sink.Value(%s.Get());" % call
        if ret.startswith("Tsl::CPtr<I") and ret.endswith(">"):
            target = ret[len("Tsl::CPtr<I"):-1]
            if target in self.schema.known:
                includes.add(self.header_of(target))
                return "sink.Dictionary(%s.Get(), %s);" % (call, g.cpp_string(target))
            if self.is_array(target):
                includes.add(self.header_of(target))
                return "if (Tsl::CPtr<I%s> array = %s)\n    %s(sink, *array);" % (target, call, array_reader(target))
        return "(void)%s;" % call

    # -- the readers of the classes -------------------------------------------

    def key_reads(self, name, key, em, includes):
        cls = self.schema.classes[name]
        ops = [op for op in g.key_operations(self.schema, cls, key) if op.op in READS]
        # One block per alternative (the key's own operations first): the
        # count bounds the indexed reads of its alternative.
        blocks = {}
        for op in ops:
            blocks.setdefault(id(op.alt) if op.alt is not None else 0, []).append(op)
        lines = []
        for block in blocks.values():
            plain = [op for op in block if op.op not in INDEXED and op.op != "get_entry"]
            indexed = [op for op in block if op.op in INDEXED]
            by_name = [op for op in block if op.op == "get_entry"]
            for op in plain:
                if op.op == "count" and indexed:
                    continue
                ret, n, params, _ = em.signature(op)
                lines += self.call(ret, n, params, includes, None)
            if not indexed:
                continue
            count = next((op for op in block if op.op == "count"), None)
            if count is None:
                continue
            lines.append("for (std::int32_t i = 0, n = item.%s(); i < n; ++i) {" % count.name)
            lines.append("    sink.ElementRead();")
            key_at = next((op for op in indexed if op.op == "key_at"), None)
            if key_at is not None:
                lines.append("    const Tsl::CString name = item.%s(i);" % key_at.name)
            for op in indexed:
                if op is key_at:
                    continue
                ret, n, params, _ = em.signature(op)
                lines += ["    " + line for line in self.call(ret, n, params, includes, "i")]
            if key_at is not None:
                for op in by_name:
                    ret, n, params, _ = em.signature(op)
                    lines += ["    " + line for line in self.call(ret, n, params, includes, "i", named=True)]
            lines.append("}")
        return lines

    def call(self, ret, name, params, includes, index, named=False):
        """The reads of one operation: its locals and the call."""
        args, locals_ = [], []
        for p in [p.strip() for p in params.split(",") if p.strip()]:
            kind, _, var = p.rpartition(" ")
            if kind == "std::int32_t" and var == "index":
                args.append(index)
            elif kind == "const Tsl::CString&" and named:
                args.append("name")
            elif kind.endswith("&") and not kind.startswith("const "):
                locals_.append("%s %s;" % (kind[:-1], var))
                args.append(var)
            else:
                raise g.SchemaError("dicts_walk: %s has a parameter %r the walk cannot give" % (name, p))
        call = "item.%s(%s)" % (name, ", ".join(args))
        statement = self.use(ret, call, includes)
        if locals_:
            return ["{"] + ["    " + line for line in locals_ + statement.split("\n")] + ["}"]
        return statement.split("\n")

    def class_reader(self, name, includes):
        cls = self.schema.classes[name]
        em = gc.Emitter(self.schema, name)
        includes.add("Typified.%s.h" % name)
        out = ["void %s(CWalkSink& sink, I%s& item)\n{" % (reader(name), name)]
        if cls.get("base"):
            out.append("    %s(sink, item);" % reader(cls["base"]))
        for key in cls["keys"]:
            lines = self.key_reads(name, key, em, includes)
            if not lines:
                continue
            out.append("    try { // %s" % key["key"])
            out += ["        " + line for line in lines]
            out.append("    } catch (Tsl::CException* e) {\n        sink.Raised(e);\n    }")
        if len(out) == 1:
            out.append("    (void)sink;\n    (void)item;")
        out.append("}\n")
        out.append("void Walk%s(CWalkSink& sink, ITypifiedItem& item)\n{\n    %s(sink, Typed<I%s>(item));\n}\n"
                   % (ident(name), reader(name), name))
        subs = [s for s in cls.get("subtypes", []) if s in self.schema.classes]
        if subs:
            out.append("bool DownCast%s(ITypifiedItem& item, const std::string& subtype, Tsl::CPtr<ITypifiedItem>& result)\n{"
                       % ident(name))
            out.append("    I%s& typed = Typed<I%s>(item);" % (name, name))
            for s in subs:
                includes.add("Typified.%s.h" % s)
                stem = g.interface_stem(self.schema, s, cls["naming"])
                out.append("    if (subtype == %s) {\n        result = Tsl::CPtr<ITypifiedItem>(typed.As%s().Get());\n"
                           "        return true;\n    }" % (g.cpp_string(s), stem))
            out.append("    return false;\n}\n")
        return "\n".join(out)

    # -- the readers of the whole arrays --------------------------------------

    def schema_array_reader(self, name, includes):
        arr = self.schema.arrays[name]
        ops = g.array_operations(self.schema, arr)
        includes.add("Typified.%s.h" % name)
        includes.add("Typified/TypifiedArray.h")
        out = ["void %s(CWalkSink& sink, I%s& item)\n{" % (array_reader(name), name)]
        by_op = {}
        for op in ops:
            by_op.setdefault(op.op, []).append(op)
        if arr.get("shape") == "pairs":
            count, key_at, value_at = by_op["count"][0], by_op["key_at"][0], by_op["value_at"][0]
            includes.add("Typified.%s.h" % arr["value_target"])
            out.append("    for (std::int32_t i = 0, n = item.%s(); i < n; ++i) {\n        sink.ElementRead();\n"
                       "        item.%s(i);\n        sink.Dictionary(item.%s(i).Get(), %s);\n    }"
                       % (count.name, key_at.name, value_at.name, g.cpp_string(arr["value_target"])))
            out.append("}\n")
            return "\n".join(out)
        count, kind = by_op["count"][0], by_op["kind"][0]
        out.append("    for (std::int32_t i = 0, n = item.%s(); i < n; ++i) {\n        sink.ElementRead();" % count.name)
        out.append("        const std::int32_t kind = item.%s(i);" % kind.name)
        getters = [op for op in by_op.get("get_at", [])]
        elements = arr.get("elements", [])
        for number, el in enumerate(elements):
            op = next(op for op in getters if op.extra["element"] is el)
            out.append("        if (kind == %d) {" % number)
            out.append("            " + "\n            ".join(self.element_read(op, el, includes)))
            out.append("            continue;\n        }")
        # An element of no kind: each reading of a value that is no
        # dictionary; a dictionary in the kind whose getter takes it (the one
        # that knows most of its keys where several do), else the element
        # itself walked untyped.
        for el in elements:
            if el["value"] != "dict":
                op = next(op for op in getters if op.extra["element"] is el)
                out.append("        " + "\n        ".join(self.element_read(op, el, includes)))
        dicts = [(op, el) for el in elements if el["value"] == "dict"
                 for op in getters if op.extra["element"] is el]
        if dicts:
            out.append("        {")
            for number, (op, el) in enumerate(dicts):
                includes.add("Typified.%s.h" % el["target"])
                out.append("            Tsl::CPtr<I%s> item%d = item.%s(i);" % (el["target"], number, op.name))
            out.append("            ITypifiedItem* const items[] = {%s};" % ", ".join("item%d.Get()" % n for n in range(len(dicts))))
            out.append("            const char* const classes[] = {%s};" % ", ".join(g.cpp_string(el["target"]) for _, el in dicts))
            out.append("            if (sink.OneOf(items, classes, %d))\n                continue;\n        }" % len(dicts))
        out.append("        if (auto* raw = dynamic_cast<CTypifiedArray*>(&item))\n            sink.Value(raw->ElementAt(i));")
        out.append("    }\n}\n")
        return "\n".join(out)

    def element_read(self, op, el, includes):
        value = el["value"]
        if value == "dict":
            includes.add("Typified.%s.h" % el["target"])
            return ["sink.Dictionary(item.%s(i).Get(), %s);" % (op.name, g.cpp_string(el["target"]))]
        if value == "bytes":
            return ["{", "    CByteArray bytes;", "    item.%s(i, bytes);" % op.name, "}"]
        if value == "stream":
            return ["sink.Stream(item.%s(i).Get());" % op.name]
        if value == "object":
            return ["sink.Object(item.%s(i).Get());" % op.name]
        return ["(void)item.%s(i);" % op.name]

    def union_reader(self, name, includes):
        record = self.unions[name]
        includes.add("Typified.%s.h" % name)
        out = ["void %s(CWalkSink& sink, I%s& item)\n{" % (array_reader(name), name)]
        out.append("    for (std::int32_t i = 0, n = item.GetCount(); i < n; ++i) {\n        sink.ElementRead();")
        out.append("        const std::int32_t kind = item.GetElementKind(i);")
        for number, word in enumerate(record["kinds"]):
            kind = self.kinds[word]
            value = kind["value"]
            call = "item.Get%sAt(i)" % word
            if value == "dict":
                target = kind["target"]
                includes.add("Typified.%s.h" % target)
                read = "sink.Dictionary(%s.Get(), %s);" % (call, g.cpp_string(target))
            elif value == "stream":
                read = "sink.Stream(%s.Get());" % call
            elif value == "bytestring":
                read = "CByteArray bytes;\n            item.Get%sAt(i, bytes);" % word
            else:
                read = "(void)%s;" % call
            out.append("        if (kind == %d) {\n            %s\n        }" % (number, read))
        # An element of no kind is walked untyped.
        includes.add("Typified/TypifiedArray.h")
        out.append("        if (kind < 0) {\n            if (auto* raw = dynamic_cast<CTypifiedArray*>(&item))\n"
                   "                sink.Value(raw->ElementAt(i));\n        }")
        out.append("    }\n}\n")
        return "\n".join(out)

    def pairs_reader(self, name, includes):
        record = self.pairs[name]
        includes.add("Typified.%s.h" % name)
        includes.add("Typified.%s.h" % record["collection"])
        includes.add("Typified.%s.h" % record["element"])
        includes.add("Typified/TypifiedArray.h")
        return ("void %s(CWalkSink& sink, I%s& item)\n{\n"
                "    for (std::int32_t i = 0, n = item.GetCount(); i < n; ++i) {\n        sink.ElementRead();\n"
                "        item.GetKeyAt(i);\n        Tsl::CPtr<I%s> collection = item.GetCollectionAt(i);\n"
                "        if (!collection) {\n            // A value that is no array of elements is walked untyped.\n"
                "            if (auto* raw = dynamic_cast<CTypifiedArray*>(&item); raw && 2 * i + 1 < raw->Count())\n"
                "                sink.Value(raw->ElementAt(2 * i + 1));\n            continue;\n        }\n"
                "        for (std::int32_t j = 0, m = collection->GetCount(); j < m; ++j)\n"
                "            sink.Dictionary(collection->GetAt(j).Get(), %s);\n    }\n}\n"
                % (array_reader(name), name, record["collection"], g.cpp_string(record["element"])))

    # -- the files -------------------------------------------------------------

    def source(self, title, bodies, includes):
        head = [NOTE, "// The typed readers of %s.\n" % title, '#include "DictsWalkReaders.h"\n\n']
        head += ['#include "%s"\n' % h for h in sorted(includes)]
        head.append("\n#include <string>\n\nnamespace QuillonDicts {\n\nusing namespace Quillon;\n"
                    "using namespace Quillon::AutoTypified;\n\n")
        return "".join(head) + "\n".join(bodies) + "\n} // namespace QuillonDicts\n"

    def files(self):
        files = {}
        by_file = {}
        for name in self.schema.class_order():
            by_file.setdefault(self.schema.classes[name]["_file"], []).append(name)
        for schema_file, names in by_file.items():
            stem = g.subsystem_folder(schema_file)
            arrays = [a for a, r in self.schema.arrays.items() if r["_file"] == schema_file]
            parts = [names[i:i + PART_SIZE] for i in range(0, len(names), PART_SIZE)] or [[]]
            for number, part in enumerate(parts):
                includes, bodies = set(), []
                bodies += [self.class_reader(n, includes) for n in part]
                if number == 0:
                    bodies += [self.schema_array_reader(a, includes) for a in arrays]
                title = "the classes of %s" % schema_file
                files["DictsWalk.%s%s.cpp" % (stem, number if number else "")] = self.source(title, bodies, includes)
        includes, bodies = set(), []
        bodies += [self.union_reader(n, includes) for n in sorted(self.unions)]
        bodies += [self.pairs_reader(n, includes) for n in sorted(self.pairs)]
        files["DictsWalk.UnionArrays.cpp"] = self.source("the union arrays", bodies, includes)
        files["DictsWalkReaders.h"] = self.declarations()
        files["DictsWalkTable.cpp"] = self.table()
        return files

    def declarations(self):
        out = [NOTE, "// Every typed reader of the walk, declared ahead of its class.\n#pragma once\n\n",
               '#include "DictsWalkSink.h"\n\n#include "Tsl/Object.h"\n\n#include <string>\n\n',
               "namespace Quillon::AutoTypified {\n\n"]
        arrays = sorted(set(self.schema.arrays) | set(self.unions) | set(self.pairs) | set(self.schema.hand_arrays))
        for name in sorted(self.schema.classes):
            out.append("class I%s;\n" % name)
        for name in arrays:
            out.append("class I%s;\n" % name)
        out.append("\n} // namespace Quillon::AutoTypified\n\nnamespace QuillonDicts {\n\n")
        for name in sorted(self.schema.classes):
            out.append("void %s(CWalkSink& sink, Quillon::AutoTypified::I%s& item);\n" % (reader(name), name))
        for name in arrays:
            out.append("void %s(CWalkSink& sink, Quillon::AutoTypified::I%s& item);\n" % (array_reader(name), name))
        out.append("\n// The entry points of the table (ClassWalkOf).\n")
        for name in sorted(self.schema.classes):
            out.append("void Walk%s(CWalkSink& sink, Quillon::AutoTypified::ITypifiedItem& item);\n" % ident(name))
            if any(s in self.schema.classes for s in self.schema.classes[name].get("subtypes", [])):
                out.append("bool DownCast%s(Quillon::AutoTypified::ITypifiedItem& item, const std::string& subtype,\n"
                           "    Tsl::CPtr<Quillon::AutoTypified::ITypifiedItem>& result);\n" % ident(name))
        out.append("\n} // namespace QuillonDicts\n")
        return "".join(out)

    def table(self):
        out = [NOTE, "// The typed readers of the walk by class name.\n", '#include "DictsWalkReaders.h"\n\n',
               "#include <algorithm>\n#include <cstring>\n\nnamespace QuillonDicts {\n\nnamespace {\n\n"
               "// In byte order of the names.\nconst TClassWalk ClassWalks[] = {\n"]
        for name in sorted(self.schema.classes, key=lambda s: s.encode("utf-8")):
            has_subs = any(s in self.schema.classes for s in self.schema.classes[name].get("subtypes", []))
            out.append("    {%s, &Walk%s, %s},\n" % (g.cpp_string(name), ident(name),
                                                    "&DownCast%s" % ident(name) if has_subs else "nullptr"))
        out.append("};\n\n} // namespace\n\n"
                   "const TClassWalk* ClassWalkOf(const std::string& className)\n{\n"
                   "    const auto end = std::end(ClassWalks);\n"
                   "    const auto found = std::lower_bound(std::begin(ClassWalks), end, className,\n"
                   "        [](const TClassWalk& walk, const std::string& name) { return std::strcmp(walk.name, name.c_str()) < 0; });\n"
                   "    return found != end && className == found->name ? found : nullptr;\n}\n\n"
                   "} // namespace QuillonDicts\n")
        return "".join(out)


def main():
    schema = g.Schema(sys.argv[1])
    output = pathlib.Path(sys.argv[2])
    output.mkdir(parents=True, exist_ok=True)
    files = Writer(schema).files()
    if len(sys.argv) > 3 and sys.argv[3] == "--list":
        print(";".join(sorted(str(output / n) for n in files if n.endswith(".cpp"))))
        return
    for name, text in files.items():
        path = output / name
        if not path.exists() or path.read_text() != text:
            path.write_text(text)
    for stale in output.glob("DictsWalk*.cpp"):
        if stale.name not in files:
            os.remove(stale)


if __name__ == "__main__":
    main()
