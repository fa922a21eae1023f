"""Emits the union arrays from the schema: the arrays whose elements are each
of one of a few listed kinds in any order (`IUnordered<Kinds>Array`), the
arrays of integer keys and structure element collections, and the
collections themselves.

The records are in the schema files that have a `unions` list (see README.md,
"Union arrays"). Each kind's code is one template per value kind (`VALUES`);
every operation is one call into the shared part, `CUnionArray`
(Typified/UnionArray.h). A dictionary kind whose class no schema file defines
yet compiles against its stand-in and reports "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED"
wherever it would convert.
"""

import schema_model as g

NS_OPEN = "namespace Quillon::AutoTypified {\n\n"
NS_CLOSE = "} // namespace Quillon::AutoTypified\n"
INDEX = "std::int32_t index"
MISSING = "ReportNotImplemented();"

# Per value kind: the C++ value type, the argument of the stores, the
# expression of the value to store, the reader's body, the new element's body.
# {k} is the kind's number, {E} and {T} the enumeration and its table.
VALUES = {
    "enum": {"type": "{E}", "arg": "{E} value", "value": "RowName(EnumToName<{E}>({T}, value))",
             "get": "Tsl::CString name;\n    return NameAt(index, {k}, name) ? EnumFromName<{E}>({T}, name) : static_cast<{E}>(-1);",
             "new": "InsertNewName(index);\n    return EnumFromName<{E}>({T}, Tsl::CString());"},
    "double": {"type": "double", "arg": "double value", "value": "NumberValue(value)",
               "get": "return DoubleAt(index, {k});", "new": "InsertNewValue(index, NumberValue(0.0));\n    return 0.0;"},
    "int": {"type": "std::int64_t", "arg": "std::int64_t value", "value": "IntegerValue(value)",
            "get": "return IntAt(index, {k});", "new": "InsertNewValue(index, IntegerValue(0));\n    return 0;"},
    "string": {"type": "Tsl::CString", "arg": "const Tsl::CString& value", "value": "StringValue(value)",
               "get": "return StringAt(index, {k});",
               "new": "InsertNewValue(index, StringValue(Tsl::CString()));\n    return Tsl::CString();"},
    "textstring": {"type": "Tsl::CUnicodeString", "arg": "const Tsl::CUnicodeString& value", "value": "TextValue(value)",
                   "get": "return TextStringAt(index, {k});",
                   "new": "InsertNewValue(index, TextValue(Tsl::CUnicodeString()));\n    return Tsl::CUnicodeString();"},
    "bytestring": {"type": "bool", "arg": "const CByteArray& bytes", "value": "BytesValue(bytes)", "out": "CByteArray& bytes",
                   "get": "return ByteStringAt(index, {k}, bytes);",
                   "new": "InsertNewValue(index, BytesValue(CByteArray()));\n    bytes.RemoveAll();"},
    "name": {"type": "Tsl::CString", "arg": "const Tsl::CString& value", "value": "RowName(value)",
             "get": "Tsl::CString name;\n    NameAt(index, {k}, name);\n    return name;",
             "new": "InsertNewName(index);\n    return Tsl::CString();"},
    # an explicit null: the reader tells whether the element is one
    "null": {"type": "bool", "arg": "std::nullptr_t", "value": "NullValue()",
             "get": "return HoldsKind(index, {k});", "new": "InsertNewValue(index, NullValue());\n    return true;"},
    "stream": {"type": "Tsl::CPtr<ITypifiedStream>", "arg": "ITypifiedStream* stream", "put": "PutStream({place}, stream);",
               "get": "return StreamAt(index, {k});", "new": "return InsertNewStream(index);"},
    "dict": {"type": "Tsl::CPtr<I{X}>", "arg": "I{X}* item", "put": "PutItem({place}, item);",
             "get": "return ItemAt<C{X}Impl, I{X}>(index, {k});", "new": "return InsertNewDict<C{X}Impl, I{X}>(index);"},
    # a dictionary kind whose class is not built yet
    "missing": {"type": "Tsl::CPtr<I{X}>", "arg": "I{X}* item", "put": MISSING,
                "get": "if (HoldsKind(index, {k}))\n        " + MISSING + "\n    return nullptr;", "new": MISSING + "\n    return nullptr;"},
}
PLACES = {"append": "TPlace::Append, 0", "insert_at": "TPlace::Insert, index", "set_at": "TPlace::Replace, index"}
RUNTIME_VALUE = {"enum": "Enum", "dict": "Dict", "missing": "Dict", "double": "Double", "int": "Int", "string": "String",
                 "textstring": "TextString", "bytestring": "ByteString", "stream": "Stream",
                 "name": "Enum", "null": "Null"}


class Op:
    def __init__(self, op, name, kind=None, number=None):
        self.op, self.name, self.kind, self.number = op, name, kind, number


def records(schema):
    """(union records, pair records, kind table, operation shape) of every schema file."""
    unions, pairs, kinds, shape = [], [], {}, None
    for _, doc in schema.files:
        unions += doc.get("unions", [])
        pairs += doc.get("pairs", [])
        kinds.update(doc.get("kinds", {}))
        shape = doc.get("union_operations", shape)
    return unions, pairs, kinds, shape


def union_name(record):
    return "Unordered" + "".join(record["kinds"]) + "Array"


def class_names(schema):
    unions, pairs, _, _ = records(schema)
    names = [union_name(u) for u in unions]
    for p in pairs:
        names += [p["name"], p["collection"]]
    return names


def file_names(schema):
    out = []
    for name in class_names(schema):
        out += ["Typified.%s.h" % name, "Typified.%sImpl.h" % name, "Typified.%sImpl.cpp" % name]
    return out


def kind_of(schema, word):
    _, _, kinds, _ = records(schema)
    if word not in kinds:
        raise g.SchemaError("union kind %s is not in the kind table" % word)
    kind = dict(kinds[word])
    if kind["value"] == "dict":
        target = kind["target"]
        if target not in schema.classes:
            if target not in schema.known:
                raise g.SchemaError("union kind %s names %s, which is not a dictionary class of the library (dictionary-classes.json)" % (word, target))
            kind["value"] = "missing"
    if kind["value"] == "enum":
        kind["table"] = g.enum_table(schema, kind["enum"])
    return kind


def fill(text, kind, number):
    return (text.replace("{k}", str(number)).replace("{E}", kind.get("enum", "")).replace("{T}", kind.get("table", ""))
            .replace("{X}", kind.get("target", "")))


def union_operations(schema, record):
    """The operations of a union array in slot order (6k + 3 of them)."""
    _, _, _, shape = records(schema)
    ops = []
    for entry in shape:
        op, template = entry[0], entry[1]
        if "{Kind}" not in template:
            ops.append(Op(op, template))
            continue
        for number, word in enumerate(record["kinds"]):
            ops.append(Op(op, template.replace("{Kind}", word), kind_of(schema, word), number))
            if len(entry) > 2 and entry[2] == "per_kind_pair":
                ops.append(Op(op + "_const", template.replace("{Kind}", word), kind_of(schema, word), number))
    return ops


def signature(op):
    """(result, parameters, const) of a union array operation."""
    if op.kind is None:
        return {"remove_at": ("void", INDEX, False), "count": ("std::int32_t", "", False),
                "kind": ("TElementKind", INDEX, False)}[op.op]
    v = VALUES[op.kind["value"]]
    value_type = fill(v["type"], op.kind, op.number)
    arg = fill(v["arg"], op.kind, op.number)
    out = ", " + v["out"] if "out" in v else ""
    if op.op in ("get_at", "get_at_const"):
        const = op.op == "get_at_const"
        if const and value_type.startswith("Tsl::CPtr<"):
            value_type = value_type.replace("Tsl::CPtr<", "Tsl::CPtr<const ", 1)
        return value_type, INDEX + out, const
    if op.op == "insert_new_at":
        return ("void" if out else value_type), INDEX + out, False
    if op.op == "append":
        return "void", arg, False
    return "void", INDEX + ", " + arg, False


def body(op, cls, first=True):
    if op.kind is None:
        return {"remove_at": "RemoveElementAt(index);", "count": "return Count();",
                "kind": "return static_cast<TElementKind>(KindOf(index));"}[op.op]
    v = VALUES[op.kind["value"]]
    if first and op.kind["value"] == "missing" and op.op in ("append", "insert_at", "set_at", "insert_new_at"):
        unused = [p.split()[-1].lstrip("*&") for p in signature(op)[1].split(", ") if p]
        return "".join("static_cast<void>(%s);\n    " % n for n in unused) + body(op, cls, first=False)
    if op.op in PLACES:
        if "put" in v:
            return fill(v["put"], op.kind, op.number).replace("{place}", PLACES[op.op])
        return "Put(%s, %s);" % (PLACES[op.op], fill(v["value"], op.kind, op.number))
    if op.op == "get_at":
        return fill(v["get"], op.kind, op.number)
    if op.op == "get_at_const":
        return "return const_cast<%s*>(this)->%s(index%s);" % (cls, op.name, ", bytes" if "out" in v else "")
    if op.op == "insert_new_at":
        return fill(v["new"], op.kind, op.number)
    raise g.SchemaError("no body for union operation %s" % op.op)


def targets(kinds):
    return sorted({k["target"] for k in kinds if k.get("target")})


def emit_class_files(name, ops, sig, bodies, iface_extra, base, ctor_init, prelude, includes, forward, enums=()):
    """The interface, class header and class source of one class."""
    cls = "C%s%s" % (name, "" if name.endswith("Collection") else "Impl")
    fwd = "".join("class I%s;\n" % t for t in forward) + ("\n" if forward else "")
    headers = "".join('#include "%s"\n' % h for h in ["Typified.Common.h"] + list(enums))
    h = [g.HEADER_NOTE, "#pragma once\n\n" + headers + "\n", NS_OPEN, fwd,
         "class I%s : public virtual Tsl::IObject {\npublic:\n" % name, iface_extra]
    hi = [g.HEADER_NOTE, "#pragma once\n\n#include \"Typified.%s.h\"\n#include \"Typified/UnionArray.h\"\n\n" % name, NS_OPEN,
          "class %s final : public I%s, public %s {\npublic:\n    %s(CPdfArray* array, CTypifiedObjectsFactory* factory);\n\n"
          % (cls, name, base, cls)]
    c = [g.HEADER_NOTE, '#include "Typified.%sImpl.h"\n\n' % name]
    c += ['#include "Typified.%sImpl.h"\n' % t for t in includes]
    if "Key_" in prelude:  # the kind keys of a selection of names
        c.append('#include "Typified.KeyNames.h"\n')
    c += ["\n", NS_OPEN, prelude, "%s::%s(CPdfArray* array, CTypifiedObjectsFactory* factory) : %s\n{\n}\n\n" % (cls, cls, ctor_init)]
    for op in ops:
        ret, params, const = sig(op)
        tail = " const" if const else ""
        h.append("    virtual %s %s(%s)%s = 0;\n" % (ret, op.name, params, tail))
        hi.append("    %s %s(%s)%s override;\n" % (ret, op.name, params, tail))
        qualified = ret if ret != "TElementKind" else "%s::TElementKind" % cls
        c.append("%s %s::%s(%s)%s\n{\n    %s\n}\n\n" % (qualified, cls, op.name, params, tail, bodies(op, cls)))
    h.append("};\n\n" + NS_CLOSE)
    hi.append("};\n\n" + NS_CLOSE)
    c.append(NS_CLOSE)
    return {"Typified.%s.h" % name: "".join(h), "Typified.%sImpl.h" % name: "".join(hi), "Typified.%sImpl.cpp" % name: "".join(c)}


def kind_table(schema, record, name):
    """The kind table of a union array's source and the kinds (named after the
    class: generated sources are compiled several to a unit)."""
    kinds = [kind_of(schema, w) for w in record["kinds"]]
    out = ["namespace {\n\n"]
    rows = []
    for word, kind in zip(record["kinds"], kinds):
        names = "nullptr"
        if kind["value"] in ("dict", "missing"):
            names = "C%sImpl::FixedNames" % kind["target"]
            if "select" in kind:
                names = "%s%sNames" % (name, word)
                out.append("const TFixedName %s[] = {\n" % names)
                out += ["    {&%s, %s},\n" % (g.key_global(k), g.cpp_string(v)) for k, v in kind["select"]]
                out.append("    {nullptr, nullptr},\n};\n\n")
        rows.append("    {TUnionValue::%s, %s},\n" % (RUNTIME_VALUE[kind["value"]], names))
    out.append("// The element kinds, in kind order.\nconst TUnionKind %sKinds[] = {\n%s};\n\n} // namespace\n\n" % (name, "".join(rows)))
    return "".join(out), kinds


def emit_union(schema, record):
    name = union_name(record)
    prelude, kinds = kind_table(schema, record, name)
    enum = ["NoKind = -1"] + ["Kind%s = %d" % (w, i) for i, w in enumerate(record["kinds"])]
    extra = ("    // The kinds of the elements, in the order of the class's name.\n"
             "    enum TElementKind : std::int32_t { %s };\n\n" % ", ".join(enum))
    return emit_class_files(name, union_operations(schema, record), signature, body, extra, "CUnionArray",
                            "CUnionArray(array, factory, %sKinds, %d)" % (name, len(kinds)), prelude, targets(kinds), targets(kinds),
                            sorted({"Typified.Enumerations.%s.h" % g.enum_header_stem(schema, k["enum"]) for k in kinds if k["value"] == "enum"}))


PAIR_OPERATIONS = [("count", "GetCount"), ("key_at", "GetKeyAt"), ("set_key_at", "SetKeyAt"),
                   ("value_at_const", "GetCollectionAt"), ("value_at", "GetCollectionAt"), ("insert_at", "InsertAt"),
                   ("insert_new_at", "InsertNewAt"), ("remove_at", "RemoveAt")]
COLLECTION_OPERATIONS = [("count", "GetCount"), ("get_at_const", "GetAt"), ("get_at", "GetAt"), ("insert_at", "InsertAt"),
                         ("set_at", "SetAt"), ("remove_at", "RemoveAt"), ("set_null_at", "SetNullAt")]


def emit_pairs(schema, record):
    name, coll = record["name"], record["collection"]
    ops = [Op(o, n) for o, n in PAIR_OPERATIONS]
    ptr = "Tsl::CPtr<I%s>" % coll

    def sig(op):
        return {"count": ("std::int32_t", "", False), "key_at": ("std::int32_t", INDEX, False),
                "set_key_at": ("void", INDEX + ", std::int32_t key", False),
                "value_at_const": ("Tsl::CPtr<const I%s>" % coll, INDEX, True), "value_at": (ptr, INDEX, False),
                "insert_at": ("void", INDEX + ", std::int32_t key, I%s* collection" % coll, False),
                "insert_new_at": ("void", INDEX + ", std::int32_t key", False), "remove_at": ("void", INDEX, False)}[op.op]

    def bodies(op, cls):
        inside = "index >= 0 && index < PairCount()"
        return {"count": "return PairCount();",
                "key_at": "return %s ? PairKeyAt(index) : -1;" % inside,
                "set_key_at": "SetPairKeyAt(index, key);",
                "value_at_const": "return const_cast<%s*>(this)->GetCollectionAt(index);" % cls,
                "value_at": ("%s result;\n    if (%s)\n        GetObjectManager().TryGetTypifiedArray<C%s>(PairValueAt(index), result);\n"
                             "    return result;") % (ptr, inside, coll),
                "insert_at": ("CPdfArray* value = ArrayOfWrapper<C%s>(collection);\n"
                              "    // The collection's own array, not a copy: its holder keeps seeing it.\n"
                              "    if (CTypifiedObjectManager::HoldsValue(value, GetArray()))\n        TSL_INTERNAL_ERROR();\n"
                              "    InsertPairAt(index, key, value);") % coll,
                "insert_new_at": "InsertPairAt(index, key, GetObjectManager().CreateEmptyArray().Get(), true);",
                "remove_at": "RemovePairAt(index);"}[op.op]

    files = emit_class_files(name, ops, sig, bodies, "", "CTypifiedArray", "CTypifiedArray(array, factory)", "",
                             [coll], [coll])
    files.update(emit_collection(schema, coll, record["element"]))
    return files


def emit_collection(schema, name, element):
    kind = {"value": "dict", "target": element}
    real = element in schema.classes
    if not real and element not in schema.known:
        raise g.SchemaError("collection %s names %s, which is not a dictionary class of the library (dictionary-classes.json)" % (name, element))
    ops = [Op(o, n) for o, n in COLLECTION_OPERATIONS]
    item = "I%s* item" % element

    def sig(op):
        return {"count": ("std::int32_t", "", False), "get_at_const": ("Tsl::CPtr<const I%s>" % element, INDEX, True),
                "get_at": ("Tsl::CPtr<I%s>" % element, INDEX, False), "insert_at": ("void", INDEX + ", " + item, False),
                "set_at": ("void", INDEX + ", " + item, False), "remove_at": ("void", INDEX, False),
                "set_null_at": ("void", INDEX, False)}[op.op]

    def store(place):
        # A null item stands for an element without structure element.
        if real:
            return "if (!item)\n        Put(%s, NullValue());\n    else\n        PutItem(%s, item);" % (place, place)
        return "if (item)\n        %s\n    Put(%s, NullValue());" % (MISSING, place)

    def bodies(op, cls):
        return {"count": "return Count();",
                "get_at_const": "return const_cast<%s*>(this)->GetAt(index);" % cls,
                "get_at": fill(VALUES["dict" if real else "missing"]["get"], kind, 0),
                "insert_at": store(PLACES["insert_at"]), "set_at": store(PLACES["set_at"]),
                "remove_at": "RemoveElementAt(index);", "set_null_at": "Put(%s, NullValue());" % PLACES["set_at"]}[op.op]

    prelude = ("namespace {\n\nconst TUnionKind %sKinds[] = {\n    {TUnionValue::Dict, C%sImpl::FixedNames},\n};\n\n} // namespace\n\n"
               % (name, element))
    return emit_class_files(name, ops, sig, bodies, "", "CUnionArray", "CUnionArray(array, factory, %sKinds, 1)" % name,
                            prelude, [element], [element])


def emit(schema):
    unions, pairs, _, _ = records(schema)
    files = {}
    for record in unions:
        files.update(emit_union(schema, record))
    for record in pairs:
        files.update(emit_pairs(schema, record))
    return files


def listing(schema):
    """The union arrays' interfaces in slot order, for the operation listing."""
    unions, pairs, _, _ = records(schema)
    out = []
    for record in unions:
        ops = union_operations(schema, record)
        out.append("I%s: %d operations\n" % (union_name(record), len(ops)))
        out += ["  %3d %s%s\n" % (i, op.name, " const" if signature(op)[2] else "") for i, op in enumerate(ops)]
        out.append("\n")
    for record in pairs:
        for name, shape in ((record["name"], PAIR_OPERATIONS), (record["collection"], COLLECTION_OPERATIONS)):
            out.append("I%s: %d operations\n" % (name, len(shape)))
            out += ["  %3d %s%s\n" % (i, n, " const" if o.endswith("_const") else "") for i, (o, n) in enumerate(shape)]
            out.append("\n")
    return "".join(out)
