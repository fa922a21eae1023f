"""Emits the typed dictionary interfaces and classes from the schema.

Every generated operation is a thin call into the typed item (`CTypifiedItem`)
and its object manager cell (`CTypifiedObjectManager`): the access by key, the
typed conversions and the wrapping templates. The few names the generated code
needs of them beyond those are listed in README.md ("What the classes need of
the typed item").
"""

import re

import schema_model as g

NS_OPEN = "namespace Quillon::AutoTypified {\n\n"
NS_CLOSE = "} // namespace Quillon::AutoTypified\n"

SCALARS = {
    # type: (C++ type, getter, setter, default, element getter, inserter)
    "bool": ("bool", "GetBool", "SetBool", "false", "GetBoolAt", "InsertBool"),
    "integer": ("std::int64_t", "GetInteger", "SetInteger", "0", "GetIntegerAt", "InsertInteger"),
    "number": ("double", "GetNumber", "SetNumber", "0.0", "GetNumberAt", "InsertNumber"),
    "text": ("Tsl::CUnicodeString", "GetTextString", "SetTextString", "Tsl::CUnicodeString()", "GetTextStringAt", "InsertTextString"),
    "ascii": ("Tsl::CString", "GetAsciiString", "SetAsciiString", "Tsl::CString()", "GetAsciiStringAt", "InsertAsciiString"),
    "name": ("Tsl::CString", "GetName", "SetName", "Tsl::CString()", "GetNameAt", "InsertName"),
    "rect": ("CPdfRect", "GetRectangle", "SetRectangle", "CPdfRect()", None, None),
    "rgb": ("std::uint32_t", "GetRgbColour", "SetRgbColour", "0", None, None),
    "matrix": ("CPdfMatrix", "GetMatrix", "SetMatrix", "CPdfMatrix()", None, None),
}
BYTES = "Tsl::CArray<unsigned char>"


def iface(name):
    return "I" + name


def impl(name):
    return "C" + name + "Impl"


def ptr(name, const=False):
    return "Tsl::CPtr<%s%s>" % ("const " if const else "", iface(name))


def default_literal(key, base_default):
    d = key.get("default")
    if d is None:
        return base_default
    if isinstance(d, bool):
        return "true" if d else "false"
    return repr(d) if not isinstance(d, float) else ("%r" % d)


class Emitter:
    """Declarations and bodies of one class's operations."""

    def __init__(self, schema, cls_name):
        self.schema = schema
        self.cls = schema.classes[cls_name]
        self.name = cls_name
        self.includes = set()

    def need(self, target):
        self.includes.add(target)

    def signature(self, op):
        """(return type, name, parameters, const) of an operation."""
        k = op.record
        key = g.key_global(op.key) if op.key else None
        group, o = op.group, op.op
        t = k.get("type")
        tgt = k.get("target")
        if group == "opt":
            return ("bool" if o == "has" else "void", op.name, "", False)
        if group == "union" and o == "kind":
            return ("std::int32_t", op.name, "", False)
        if group in ("scalar", "enumraw"):
            vt = k["enum"] if t == "enum" else (BYTES if t == "bytes" else SCALARS[t][0])
            if o == "get":
                return ("bool", op.name, BYTES + "& bytes", False) if t == "bytes" else (vt, op.name, "", False)
            if o == "set":
                return ("void", op.name, ("const %s& value" % vt) if t in ("bytes", "text", "ascii", "name", "rect", "matrix") else "%s value" % vt, False)
            if o == "get_name":
                return ("Tsl::CString", op.name, "", False)
            if o == "set_name":
                return ("void", op.name, "const Tsl::CString& name", False)
        if group == "date":
            return {"get": ("Tsl::CTime", op.name, "", False), "get_text": ("Tsl::CUnicodeString", op.name, "", False),
                    "set": ("void", op.name, "const Tsl::CTime& time", False),
                    "set_text": ("void", op.name, "const Tsl::CUnicodeString& text", False)}[o]
        if group in ("subdict", "tree"):
            self.need(tgt)
            return {"create": (ptr(tgt), op.name, "bool indirect", False), "get_const": (ptr(tgt, True), op.name, "", True),
                    "get": (ptr(tgt), op.name, "", False), "get_or_create": (ptr(tgt), op.name, "bool indirect", False),
                    "set": ("void", op.name, iface(tgt) + "* item", False)}[o]
        if group in ("stream",):
            return {"get": ("Tsl::CPtr<ITypifiedStream>", op.name, "", False),
                    "get_or_create": ("Tsl::CPtr<ITypifiedStream>", op.name, "", False),
                    "set": ("void", op.name, "ITypifiedStream* stream", False)}[o]
        if group == "destination":
            return {"get_const": ("Tsl::CPtr<const ITypifiedDestination>", op.name, "", True),
                    "get": ("Tsl::CPtr<ITypifiedDestination>", op.name, "", False),
                    "create": ("Tsl::CPtr<ITypifiedDestination>", op.name, "", False),
                    "set": ("void", op.name, "ITypifiedDestination* destination", False)}[o]
        if group == "object":
            return {"get": ("Tsl::CPtr<IPdfObject>", op.name, "", False), "get_or_create": ("Tsl::CPtr<IPdfObject>", op.name, "", False),
                    "set": ("void", op.name, "IPdfObject* object", False)}[o]
        if group in ("dictarray", "arraylist", "typedarray"):
            self.need(tgt)
            indirect = ", bool indirect" if group == "dictarray" else ""
            return {"append_new": (ptr(tgt), op.name, "bool indirect" if group == "dictarray" else "", False),
                    "append": ("void", op.name, iface(tgt) + "* item", False),
                    "remove_at": ("void", op.name, "std::int32_t index", False), "clear": ("void", op.name, "", False),
                    "get_at": (ptr(tgt), op.name, "std::int32_t index", False),
                    "get_at_const": (ptr(tgt, True), op.name, "std::int32_t index", True),
                    "count": ("std::int32_t", op.name, "", False),
                    "insert_new_at": (ptr(tgt), op.name, "std::int32_t index" + indirect, False),
                    "insert_at": ("void", op.name, "std::int32_t index, %s* item" % iface(tgt), False),
                    "make_indirect_at": ("void", op.name, "std::int32_t index", False),
                    "get": (ptr(tgt), op.name, "", False), "get_const": (ptr(tgt, True), op.name, "", True),
                    "set": ("void", op.name, iface(tgt) + "* array", False)}[o]
        if group == "streamarray":
            s = "Tsl::CPtr<ITypifiedStream>"
            return {"append_new": (s, op.name, "", False), "remove_at": ("void", op.name, "std::int32_t index", False),
                    "clear": ("void", op.name, "", False), "count": ("std::int32_t", op.name, "", False),
                    "get_at": (s, op.name, "std::int32_t index", False), "insert_new_at": (s, op.name, "std::int32_t index", False),
                    "insert_at": ("void", op.name, "std::int32_t index, ITypifiedStream* stream", False)}[o]
        if group == "scalararray":
            vt = k["enum"] if t == "enum" else (BYTES if t == "bytes" else SCALARS[t][0])
            arg = ("const %s& value" % vt) if t in ("bytes", "text", "ascii", "name") else "%s value" % vt
            table = {"append": ("void", op.name, arg, False), "remove_at": ("void", op.name, "std::int32_t index", False),
                     "clear": ("void", op.name, "", False), "count": ("std::int32_t", op.name, "", False),
                     "get_at": (vt, op.name, "std::int32_t index", False),
                     "insert_at": ("void", op.name, "std::int32_t index, " + arg, False),
                     "set_at": ("void", op.name, "std::int32_t index, " + arg, False)}
            if t == "bytes":
                table["get_at"] = ("bool", op.name, "std::int32_t index, %s& bytes" % BYTES, False)
            return table[o]
        if group in ("map", "selfmap", "customkeys"):
            entry = k.get("entry", "text")
            if group == "customkeys":
                et, arg = "Tsl::CUnicodeString", "const Tsl::CUnicodeString& text"
            elif entry == "destination":
                et, arg = "Tsl::CPtr<ITypifiedDestination>", "ITypifiedDestination* destination"
            elif entry == "object":
                et, arg = "Tsl::CPtr<IPdfObject>", "IPdfObject* object"
            else:
                self.need(tgt)
                et, arg = ptr(tgt), iface(tgt) + "* item"
            return {"create_entry": (et, op.name, "const Tsl::CString& name", False),
                    "get_entry": (et, op.name, "const Tsl::CString& name", False),
                    "count": ("std::int32_t", op.name, "", False), "key_at": ("Tsl::CString", op.name, "std::int32_t index", False),
                    "at": (et, op.name, "std::int32_t index", False),
                    "get_or_create_entry": (et, op.name, "const Tsl::CString& name", False),
                    "remove_entry": ("void", op.name, "const Tsl::CString& name", False),
                    "set_entry": ("void", op.name, "const Tsl::CString& name, " + arg, False)}[o]
        if group == "downcast":
            tgt = op.extra["target"]
            self.need(tgt)
            return (ptr(tgt, o == "downcast_const"), op.name, "", o == "downcast_const")
        if group == "clone":
            return ("void", "Clone", "Tsl::CPtr<%s>& clone" % iface(op.extra["target"]), False)
        if group == "hash":
            return ("std::uint32_t", "GetHashCode", "", False)
        raise g.SchemaError("no signature for %s %s" % (group, o))

    def body(self, op):
        k = op.record
        key = g.key_global(op.key) if op.key else None
        group, o = op.group, op.op
        t = k.get("type")
        tgt = k.get("target")
        mgr = "GetObjectManager()"
        if group == "opt":
            return "return HasKey(%s);" % key if o == "has" else "RemoveKey(%s);" % key
        if group == "union" and o == "kind":
            return "return GetValueKind(%s);" % key
        if group in ("scalar", "enumraw"):
            if t == "enum":
                table = g.enum_table(self.schema, k["enum"])
                dflt = default_literal(k, "-1")
                return {"get": "Tsl::CString name;\n    return GetName(%s, name) ? EnumFromName<%s>(%s, name) : static_cast<%s>(%s);" % (key, k["enum"], table, k["enum"], dflt),
                        "set": "SetEnum(%s, %s, value);" % (key, table),
                        "get_name": "Tsl::CString name;\n    GetName(%s, name);\n    return name;" % key,
                        "set_name": "SetName(%s, name);" % key}[o]
            if t == "bytes":
                return {"get": "if (GetByteString(%s, bytes))\n        return true;\n    bytes.RemoveAll();\n    return false;" % key,
                        "set": "SetByteString(%s, value);" % key}[o]
            ct, getter, setter, dflt = SCALARS[t][:4]
            dflt = default_literal(k, dflt)
            return {"get": "%s value = %s;\n    return %s(%s, value) ? value : %s;" % (ct, dflt, getter, key, dflt),
                    "set": "%s(%s, value);" % (setter, key)}[o]
        if group == "date":
            return {"get": "Tsl::CTime time;\n    return GetDate(%s, time) ? time : Tsl::CTime();" % key,
                    "get_text": "Tsl::CUnicodeString text;\n    GetTextString(%s, text);\n    return text;" % key,
                    "set": "SetDate(%s, time);" % key, "set_text": "SetTextString(%s, text);" % key}[o]
        wrap = "%s result;\n    %s.TryGetTypified<%s>(%%s, result);\n    return result;" % (ptr(tgt) if tgt else "", mgr, impl(tgt) if tgt else "")
        if group == "subdict" or (group == "tree" and o in ("get_or_create", "get_const")):
            wrong = None if k.get("wrong_kind") == "null" else "ReportValueOfWrongKind(%s);\n    return result;" % key
            return {"create": wrap % ("CreateDictionary(%s, indirect).Get()" % key),
                    "get_const": "return const_cast<%s*>(this)->%s();" % (impl(self.name), op.name),
                    "get": wrap % ("GetValue(%s).Get()" % key),
                    "get_or_create": ("%s result;\n    %s.TryGetTypified<%s>(GetOrCreateValue(%s, indirect).Get(), result);\n    return result;" % (ptr(tgt), mgr, impl(tgt), key))
                    if wrong is None else
                    "%s result;\n    if (!%s.TryGetTypified<%s>(GetOrCreateValue(%s, indirect).Get(), result))\n        %s" % (ptr(tgt), mgr, impl(tgt), key, wrong),
                    "set": ("SetItem(%s, item);" % key) if group == "subdict" else "if (!item)\n        TSL_INTERNAL_ERROR();\n    SetItem(%s, item);" % key}[o]
        if group == "tree":
            return {"get": wrap % ("GetDictionaryValue(%s)" % key),
                    "set": "if (!item)\n        TSL_INTERNAL_ERROR();\n    SetItem(%s, item);" % key}[o]
        if group == "stream":
            return {"get": "Tsl::CPtr<ITypifiedStream> stream;\n    GetStreamValue(%s, stream);\n    return stream;" % key,
                    "get_or_create": "Tsl::CPtr<ITypifiedStream> stream;\n    GetOrCreateStream(%s, stream);\n    return stream;" % key,
                    "set": "SetStream(%s, stream);" % key}[o]
        if group == "destination":
            return {"get_const": "return const_cast<%s*>(this)->%s();" % (impl(self.name), op.name),
                    "get": "Tsl::CPtr<ITypifiedDestination> destination;\n    GetTypifiedDestination(%s, destination);\n    return destination;" % key,
                    "create": "return CreateDestination(%s);" % key, "set": "SetDestination(%s, destination);" % key}[o]
        if group == "object":
            return {"get": "return GetIndirectObject(%s);" % key, "get_or_create": "return GetOrCreateIndirectObject(%s);" % key,
                    "set": "SetIndirectObject(%s, object);" % key}[o]
        common = {"remove_at": "RemoveArrayElement(%s, index);" % key, "clear": "ClearArray(%s);" % key,
                  "count": "return GetArraySize(%s);" % key}
        if group == "dictarray":
            new = ("Tsl::CPtr<CPdfValue> value = indirect ? %s.CreateNewIndirectValue<%s>(this) : %s.CreateNewDirectValue<%s>(this);\n"
                   "    %s result;\n    %s.TryGetTypified<%s>(value.Get(), result);\n    %%s\n    return result;") % (mgr, impl(tgt), mgr, impl(tgt), ptr(tgt), mgr, impl(tgt))
            d = {"append_new": new % ("AppendArrayElement(%s, value);" % key),
                 "append": "if (!item)\n        TSL_INTERNAL_ERROR();\n    AppendItem(%s, item, false);" % key,
                 "get_at": "if (index < 0)\n        TSL_INTERNAL_ERROR();\n    " + wrap % ("GetArrayElement(%s, index).Get()" % key),
                 "get_at_const": "return const_cast<%s*>(this)->%s(index);" % (impl(self.name), op.name),
                 "insert_new_at": "CheckArrayInsertIndex(%s, index);\n    " % key + new % ("InsertArrayElement(%s, index, value);" % key),
                 "insert_at": "if (!item)\n        TSL_INTERNAL_ERROR();\n    InsertItem(%s, index, item);" % key,
                 "make_indirect_at": "MakeArrayElementIndirect(%s, index);" % key}
            d.update(common)
            return d[o]
        if group == "streamarray":
            d = {"append_new": "return %s(GetArraySize(%s));" % (op.name.replace("AppendNew", "InsertNew") + "At" if False else self.sibling(op, "insert_new_at"), key),
                 "get_at": "Tsl::CPtr<ITypifiedStream> stream;\n    GetStreamAt(%s, index, stream);\n    return stream;" % key,
                 "insert_new_at": ("CheckArrayInsertIndex(" + key + ", index);\n    Tsl::CPtr<CPdfValue> reference = %s.CreateStreamObject();\n    InsertArrayElement(%s, index, reference);\n"
                                   "    Tsl::CPtr<ITypifiedStream> stream;\n    if (!%s.ReadStream(reference.Get(), stream))\n        TSL_INTERNAL_ERROR();\n    return stream;") % (mgr, key, mgr),
                 "insert_at": "if (!stream)\n        TSL_INTERNAL_ERROR();\n    InsertStream(%s, index, stream);" % key}
            d.update(common)
            return d[o]
        if group == "typedarray":
            d = {"get": "%s result;\n    %s.TryGetTypifiedArray<%s>(GetArrayForUpdate(%s), result);\n    return result;" % (ptr(tgt), mgr, impl(tgt), key),
                 "get_const": "return const_cast<%s*>(this)->%s();" % (impl(self.name), op.name),
                 "set": "SetValue(%s, ArrayOfWrapper<%s>(array));" % (key, impl(tgt))}
            d.update(common)
            return d[o]
        if group == "arraylist":
            new = ("Tsl::CPtr<CPdfValue> value = %s.CreateEmptyArray();\n    %%s\n    %s result;\n    %s.TryGetTypifiedArray<%s>(value.Get(), result);\n    return result;") % (mgr, ptr(tgt), mgr, impl(tgt))
            d = {"append_new": new % ("AppendArrayElement(%s, value);" % key),
                 "append": "AppendArrayElement(%s, ArrayOfWrapper<%s>(item));" % (key, impl(tgt)),
                 "get_at": "%s result;\n    %s.TryGetTypifiedArray<%s>(GetArrayElement(%s, index).Get(), result);\n    return result;" % (ptr(tgt), mgr, impl(tgt), key),
                 "insert_new_at": "CheckArrayInsertIndex(%s, index);\n    " % key + new % ("InsertArrayElement(%s, index, value);" % key),
                 "insert_at": "InsertArrayElement(%s, index, ArrayOfWrapper<%s>(item));" % (key, impl(tgt))}
            d.update(common)
            return d[o]
        if group == "scalararray":
            checked = k.get("index_checks", False)
            count = self.sibling(op, "count") + "()"
            remove, insert = self.sibling(op, "remove_at"), self.sibling(op, "insert_at")
            if t == "enum":
                table = g.enum_table(self.schema, k["enum"])
                get_at = "Tsl::CString name;\n    return GetNameAt(%s, index, name) ? EnumFromName<%s>(%s, name) : static_cast<%s>(-1);" % (key, k["enum"], table, k["enum"])
                ins = "InsertEnum(%s, index, %s, value);" % (key, table)
            elif t == "bytes":
                get_at = "return GetByteStringAt(%s, index, bytes);" % key
                ins = "InsertByteString(%s, index, value);" % key
            else:
                ct, _, _, dflt, at, inserter = SCALARS[t]
                get_at = "%s value = %s;\n    return %s(%s, index, value) ? value : %s;" % (ct, dflt, at, key, dflt)
                ins = "%s(%s, index, value);" % (inserter, key)
            below = "if (index < 0 || index >= %s)\n        TSL_INTERNAL_ERROR();\n    " % count
            upto = "if (index < 0 || index > %s)\n        TSL_INTERNAL_ERROR();\n    " % count
            d = {"append": "%s(%s, value);" % (insert, count),
                 "remove_at": (below if checked else "") + common["remove_at"],
                 "get_at": get_at, "insert_at": (upto if checked else "") + ins}
            if k.get("set_at") == "replace_or_append":
                d["set_at"] = "if (index < %s)\n        %s(index);\n    %s(index, value);" % (count, remove, insert)
            else:
                d["set_at"] = (below if checked else "if (index < 0 || index >= %s)\n        TSL_INTERNAL_ERROR();\n    " % count) + "%s(index);\n    %s(index, value);" % (remove, insert)
            d["clear"], d["count"] = common["clear"], common["count"]
            return d[o]
        if group in ("map", "selfmap", "customkeys"):
            return self.map_body(op)
        if group == "downcast":
            target = op.extra["target"]
            if o == "downcast_const":
                return "return const_cast<%s*>(this)->%s();" % (impl(self.name), op.name)
            if self.name == target or self.derives_from(target):
                return "return %s(this);" % ptr(target)
            if self.name in self.schema.classes and target in self.schema.classes and self.cls.get("base") is None and target in self.cls.get("subtypes", []):
                return "%s result;\n    %s.TryGetTypified<%s>(GetPdfValue().Get(), result);\n    return result;" % (ptr(target), mgr, impl(target))
            return "TSL_INTERNAL_ERROR();\n    return nullptr;"
        if group == "clone":
            target = op.extra["target"]
            if target == self.name:
                return "Tsl::CPtr<%s> copy(new %s());\n    CopyTo(copy.Get());\n    clone = copy;" % (impl(self.name), impl(self.name))
            return "Tsl::CPtr<%s> own;\n    Clone(own);\n    clone = own;" % iface(self.name)
        if group == "hash":
            return "return CTypifiedItem::GetHashCode();"
        raise g.SchemaError("no body for %s %s" % (group, o))

    def map_body(self, op):
        k = op.record
        key = g.key_global(op.key)
        group, o = op.group, op.op
        mgr = "GetObjectManager()"
        entry = "text" if group == "customkeys" else k.get("entry", "dict")
        # the map dictionary: the bound dictionary itself, or the one under the key
        if group in ("selfmap", "customkeys"):
            make = "CPdfDictionary* map = GetDictionary();"
            find = "CPdfDictionary* map = GetDictionary();"
        else:
            make = "CPdfDictionary* map = GetOrCreateDictionary(%s, true);" % key
            find = "CPdfDictionary* map = GetDictionaryValue(%s);" % key
        if entry == "dict":
            tgt = k["target"]
            read = "%s result;\n    %s.TryGetTypified<%s>(%%s, result);\n    return result;" % (ptr(tgt), mgr, impl(tgt))
            new = "%s.CreateNewDirectValue<%s>(this)" % (mgr, impl(tgt))
            store = "if (!item) {\n        map->RemoveKey(name);\n        return;\n    }\n    SetMapEntry(*map, name, %s.GetValueOfTypified<%s>(item).Get());" % (mgr, iface(tgt))
        elif entry == "destination":
            read = "Tsl::CPtr<ITypifiedDestination> result;\n    %s.ReadDestination(%%s, result);\n    return result;" % mgr
            new = "%s.CreateEmptyArray()" % mgr
            store = "if (!destination)\n        TSL_INTERNAL_ERROR();\n    SetMapEntry(*map, name, %s.DestinationToValue(destination).Get());" % mgr
        elif entry == "object":
            read = "return %s.ReadObject(%%s);" % mgr
            new = "MakeReference(%s.CreateEmptyDictionary(nullptr).Get())" % mgr
            store = "if (!object)\n        TSL_INTERNAL_ERROR();\n    SetMapEntry(*map, name, %s.CreateObjectReference(object).Get());" % mgr
        else:  # text entries of the dictionary itself
            read = "Tsl::CUnicodeString text;\n    %s.ReadTextString(%%s, text);\n    return text;" % mgr
            new = "%s.CreateTextString(Tsl::CUnicodeString())" % mgr
            store = "map->SetAt(name, %s.CreateTextString(text).Get());" % mgr
        skip = group == "selfmap"  # the entries other than Type
        position = "SkipFixedEntries(index)" if skip else "index"
        if o == "create_entry":
            return "%s\n    Tsl::CPtr<CPdfValue> value = %s;\n    map->SetAt(name, value.Get());\n    %s" % (make, new, read % "value.Get()")
        if o == "get_entry":
            lookup = ("GetResolvedEntry(map, name).Get()" if group == "customkeys" else "map->Lookup(name)")
            return "%s\n    if (!map)\n        return {};\n    %s" % (find, read % lookup)
        if o == "count":
            return "%s\n    return map ? %s : 0;" % (find, "CountEntriesBeside(map, Key_Type)" if skip else "static_cast<std::int32_t>(map->GetCount())")
        if o == "key_at":
            return "%s\n    if (!map)\n        TSL_INTERNAL_ERROR();\n    Tsl::CString name;\n    map->GetKeyAt(name, %s);\n    return name;" % (find, position)
        if o == "at":
            return "%s\n    if (!map)\n        TSL_INTERNAL_ERROR();\n    %s" % (find, read % ("map->GetValueAt(%s)" % position))
        if o == "get_or_create_entry":
            return "%s\n    if (!map->HasKey(name)) {\n        Tsl::CPtr<CPdfValue> value = %s;\n        map->SetAt(name, value.Get());\n    }\n    %s" % (make, new, read % "map->Lookup(name)")
        if o == "remove_entry":
            return "%s\n    if (map)\n        map->RemoveKey(name);" % find
        if o == "set_entry":
            return "%s\n    %s" % (make, store)
        raise g.SchemaError("no map body for %s" % o)

    def sibling(self, op, wanted):
        for other in g.key_operations(self.schema, self.schema.classes[self.owner_of(op)], self.key_record(op)):
            if other.op == wanted and other.alt is op.alt:
                return other.name
        raise g.SchemaError("%s has no %s beside %s" % (op.key, wanted, op.name))

    def owner_of(self, op):
        name = self.name
        while name:
            if any(k["key"] == op.key for k in self.schema.classes[name]["keys"]):
                return name
            name = self.schema.classes[name].get("base")
        raise g.SchemaError("no owner of %s" % op.key)

    def key_record(self, op):
        for k in self.schema.classes[self.owner_of(op)]["keys"]:
            if k["key"] == op.key:
                return k
        raise g.SchemaError(op.key)

    def derives_from(self, target):
        name = self.cls.get("base")
        while name:
            if name == target:
                return True
            name = self.schema.classes[name].get("base")
        return False


def declare(ret, name, params, const, pure):
    return "    virtual %s %s(%s)%s%s;\n" % (ret, name, params, " const" if const else "", " = 0" if pure else " override")


def emit_interface(schema, name):
    cls = schema.classes[name]
    em = Emitter(schema, name)
    base = cls.get("base")
    lines = []
    for op in g.own_operations(schema, name):
        if op.group == "clone":
            continue
        ret, n, params, const = em.signature(op)
        lines.append(declare(ret, n, params, const, True))
    lines.append("    virtual void Clone(Tsl::CPtr<%s>& clone) = 0;\n" % iface(name))
    ancestors = []
    b = base
    while b:
        ancestors.append(b)
        b = schema.classes[b].get("base")
    for a in ancestors:
        lines.append("    using %s::Clone;\n" % iface(a))
        lines.append("    // Answers the base's Clone with a copy of this object's own class.\n")
        lines.append("    void Clone(Tsl::CPtr<%s>& clone) override\n    {\n        Tsl::CPtr<%s> own;\n        Clone(own);\n        clone = own;\n    }\n" % (iface(a), iface(name)))
    h = [g.HEADER_NOTE, "#pragma once\n\n"]
    h.append('#include "Typified.%s.h"\n' % base if base else '#include "Typified/TypifiedItem.h"\n')
    h.append('#include "Typified.Enumerations.h"\n\n')
    h.append(NS_OPEN)
    for t in sorted(em.includes - {name}):
        h.append("class %s;\n" % iface(t))
    h.append("\nclass %s : public virtual %s {\npublic:\n" % (iface(name), iface(base) if base else "ITypifiedItem"))
    h += lines
    h.append("};\n\n" + NS_CLOSE)
    return "".join(h)


def all_operations_to_implement(schema, name):
    return g.interface_operations(schema, name)


FORWARDED = {"GetStream", "MakeIndirect", "GetObject", "GetObjectsFactory", "GetReserved", "GetUniqueId", "GetDocument",
             "Assign", "IsEqual", "Serialize", "GetHashCode", "Clone"}
# The typed item's access by key: a call whose first argument is a key name.
CALL = re.compile(r"(?<![\w.>:])([A-Z]\w*)\(Key_")


# The interface's hash is not const; the typed item's const one stays callable
# on a const class beside it.
HASH_OF_CONST_ITEM = "    using CTypifiedItem::GetHashCode;\n"


def hidden_item_operations(schema, name, bodies):
    """The typed item's operations that the bodies call and that an operation
    of the class itself names (a key "Name" gives GetName and SetName)."""
    own = {op.name for op in all_operations_to_implement(schema, name)}
    called = set()
    for body in bodies:
        called.update(CALL.findall(body.split("\n{\n", 1)[1]))
    return sorted((called & own) - FORWARDED)


def emit_class(schema, name):
    cls = schema.classes[name]
    em = Emitter(schema, name)
    fixed = cls.get("fixed_names", [])
    decls, defs = [], []
    seen_clone = False
    for op in all_operations_to_implement(schema, name):
        if op.group == "clone":
            if op.extra["target"] != name:
                continue  # the interface answers the base's Clone itself
            seen_clone = True
        ret, n, params, const = em.signature(op)
        decls.append("    %s %s(%s)%s override;\n" % (ret, n, params, " const" if const else ""))
        body = em.body(op)
        defs.append("%s %s::%s(%s)%s\n{\n    %s\n}\n\n" % (ret, impl(name), n, params, " const" if const else "", body))
    assert seen_clone
    hidden = hidden_item_operations(schema, name, defs)
    h = [g.HEADER_NOTE, "#pragma once\n\n", '#include "Typified.Common.h"\n#include "Typified.%s.h"\n\n' % name, NS_OPEN]
    h.append("class %s final : public %s, public CTypifiedItem {\npublic:\n" % (impl(name), iface(name)))
    h.append("    %s();\n    static Tsl::CPtr<Tsl::IObject> CreateObject();\n" % impl(name))
    h.append("    static const Tsl::CUnicodeString& GetRegisteredName();\n")
    h.append("    // The names written into every dictionary this class wraps.\n    static const TFixedName FixedNames[];\n    static constexpr int FixedNameCount = %d;\n\n" % len(fixed))
    h.append("    void Initialize(CTypifiedObjectsFactory* factory, CPdfValue* value);\n")
    if fixed:
        h.append("    void Attach(CPdfObject* object) override;\n")
    h.append("    const Tsl::CArray<CTypifiedKeyInfo>& GetKeyTable() const override;\n\n")
    h.append("    QUILLON_TYPIFIED_ITEM_FORWARDERS\n\n")
    if hidden:
        h.append("    // Operations of the typed item that an accessor of the same name would hide.\n")
        h += ["    using CTypifiedItem::%s;\n" % n for n in hidden]
        h.append("\n")
    h.append(HASH_OF_CONST_ITEM)
    h += decls
    h.append("\nprivate:\n    static void BuildKeyTable();\n};\n\n" + NS_CLOSE)
    c = [g.HEADER_NOTE, '#include "Typified.%sImpl.h"\n\n' % name]
    for t in sorted(em.includes - {name}):
        c.append('#include "Typified.%sImpl.h"\n' % t if t not in schema.arrays or True else "")
    c.append("\n" + NS_OPEN)
    c.append("namespace {\nTsl::CArray<CTypifiedKeyInfo> g_keyTable;\nTsl::COnceFlag g_keyTableBuilt;\n} // namespace\n\n")
    c.append("const TFixedName %s::FixedNames[] = {\n" % impl(name))
    for key, value in fixed:
        c.append("    {&%s, %s},\n" % (g.key_global(key), g.cpp_string(value)))
    c.append("    {nullptr, nullptr},\n};\n\n")
    c.append("%s::%s()\n{\n    BuildKeyTable();\n}\n\n" % (impl(name), impl(name)))
    c.append("Tsl::CPtr<Tsl::IObject> %s::CreateObject()\n{\n    return Tsl::CPtr<Tsl::IObject>(static_cast<%s*>(new %s()));\n}\n\n" % (impl(name), iface(name), impl(name)))
    c.append("const Tsl::CUnicodeString& %s::GetRegisteredName()\n{\n    static const Tsl::CUnicodeString name(u\"Typified.%s\");\n    return name;\n}\n\n" % (impl(name), name))
    c.append("void %s::BuildKeyTable()\n{\n    Tsl::CallOnce(g_keyTableBuilt, [] {\n" % impl(name))
    for key, since, req in schema.key_table(name):
        c.append("        g_keyTable.Add(CTypifiedKeyInfo{%s, %d, %s});\n" % (g.key_global(key), since, "true" if req else "false"))
    c.append("    });\n}\n\n")
    c.append("const Tsl::CArray<CTypifiedKeyInfo>& %s::GetKeyTable() const\n{\n    return g_keyTable;\n}\n\n" % impl(name))
    c.append("void %s::Initialize(CTypifiedObjectsFactory* factory, CPdfValue* value)\n{\n    CTypifiedItem::Initialize(factory, value);\n%s}\n\n"
             % (impl(name), "    WriteFixedNames(FixedNames);\n" if fixed else ""))
    if fixed:
        c.append("void %s::Attach(CPdfObject* object)\n{\n    CTypifiedItem::Attach(object);\n    WriteFixedNames(FixedNames);\n}\n\n" % impl(name))
    c += defs
    c.append(NS_CLOSE)
    return "".join(h), "".join(c)


ARRAY_VALUE_TYPES = {"bytes": BYTES, "text": "Tsl::CUnicodeString", "destination": "ITypifiedDestination", "object": "IPdfObject"}


def emit_array(schema, arr):
    """A whole-array class: its interface, and its class over the shared
    array part (`CTypifiedArray`), each operation one call into it."""
    name = arr["name"]
    ops = g.array_operations(schema, arr)
    targets = sorted({el["target"] for el in arr.get("elements", []) if el.get("target")} |
                     ({arr["value_target"]} if arr.get("value_target") else set()))
    forward = "".join("class %s;\n" % iface(t) for t in targets) + ("\n" if targets else "")
    h = [g.HEADER_NOTE, "#pragma once\n\n#include \"Typified.Common.h\"\n\n", NS_OPEN, forward]
    h.append("class %s : public virtual Tsl::IObject {\npublic:\n" % iface(name))
    for op in ops:
        h.append(array_declaration(op, arr, pure=True))
    h.append("};\n\n" + NS_CLOSE)
    hi = [g.HEADER_NOTE, "#pragma once\n\n#include \"Typified.%s.h\"\n#include \"Typified/TypifiedArray.h\"\n\n" % name, NS_OPEN]
    hi.append("class %s final : public %s, public CTypifiedArray {\npublic:\n    %s(CPdfArray* array, CTypifiedObjectsFactory* factory);\n\n"
              % (impl(name), iface(name), impl(name)))
    for op in ops:
        hi.append(array_declaration(op, arr, pure=False))
    hi.append("};\n\n" + NS_CLOSE)
    c = [g.HEADER_NOTE, '#include "Typified.%sImpl.h"\n\n' % name]
    for t in targets:
        c.append('#include "Typified.%sImpl.h"\n' % t)
    c.append("\n" + NS_OPEN)
    kinds = [el["kind_name"] for el in arr.get("elements", [])]
    if kinds:
        c.append("namespace {\n// The type names that select the element kinds, in kind order.\nconst char* const ElementKindNames[] = {%s, nullptr};\n} // namespace\n\n"
                 % ", ".join(g.cpp_string(k) for k in kinds))
    c.append("%s::%s(CPdfArray* array, CTypifiedObjectsFactory* factory) : CTypifiedArray(array, factory)\n{\n}\n\n" % (impl(name), impl(name)))
    for op in ops:
        decl = array_declaration(op, arr, pure=False).strip()
        decl = decl[len("virtual "):-len(" override;")]
        ret, rest = split_return(decl)
        c.append("%s %s::%s\n{\n    %s\n}\n\n" % (ret, impl(name), rest, array_body(op, arr, name)))
    c.append(NS_CLOSE)
    return "".join(h), "".join(hi), "".join(c)


def split_return(decl):
    """("Tsl::CPtr<IX>", "GetXAt(std::int32_t index) const") of a declaration."""
    paren = decl.index("(")
    head = decl[:paren]
    cut = head.rindex(" ")
    return decl[:cut], decl[cut + 1:]


ARRAY_STORE = {"bytes": "BytesValue(bytes)", "text": "TextValue(text)", "destination": "DestinationValue(destination)",
               "object": "ObjectValue(object)"}
ARRAY_READ = {"bytes": "BytesAt(index, bytes)", "text": "TextAt(index)", "destination": "DestinationAt(index)",
              "object": "ObjectAt(index)"}
ARRAY_NEW = {"bytes": "InsertNewBytes(index, bytes);", "text": "return InsertNewText(index);",
             "destination": "return InsertNewDestination(index);", "object": "return InsertNewObject(index);"}


def array_body(op, arr, name):
    o = op.op
    if arr.get("shape") == "pairs":
        v = arr["value_target"]
        return {"count": "return PairCount();", "key_at": "return PairKeyAt(index);",
                "set_key_at": "SetPairKeyAt(index, key);",
                "value_at": "return WrapPairValueAt<%s, %s>(index);" % (impl(v), iface(v)),
                "value_at_const": "return const_cast<%s*>(this)->%s(index);" % (impl(name), op.name),
                "insert_at": "if (!value)\n        TSL_INTERNAL_ERROR();\n    InsertPairAt(index, key, GetObjectManager().GetValueOfTypified(value).Get());",
                "insert_new_at": "InsertPairAt(index, key, GetObjectManager().CreateEmptyDictionary().Get());",
                "remove_at": "RemovePairAt(index);"}[o]
    el = op.extra.get("element")
    if el is None:
        return {"remove_at": "RemoveElementAt(index);", "count": "return Count();",
                "kind": "return KindAt(index, Key_%s, ElementKindNames);" % g.ident(arr.get("type_key", "Type"))}[o]
    value = el["value"]
    place = {"append": "TPlace::Append, 0", "insert_at": "TPlace::Insert, index", "set_at": "TPlace::Replace, index"}
    if o in place:
        if value == "dict":
            return "StoreItem(%s, item);" % place[o]
        return "Store(%s, %s);" % (place[o], ARRAY_STORE[value])
    if o == "get_at":
        if value == "dict":
            return "return WrapAt<%s, %s>(index);" % (impl(el["target"]), iface(el["target"]))
        return "return %s;" % ARRAY_READ[value]
    if o == "get_at_const":
        return "return const_cast<%s*>(this)->%s(index%s);" % (impl(name), op.name, ", bytes" if value == "bytes" else "")
    if o == "insert_new_at":
        if value == "dict":
            return "return InsertNewItem<%s, %s>(index, %s);" % (impl(el["target"]), iface(el["target"]),
                                                             "true" if el.get("new") == "indirect" else "false")
        return ARRAY_NEW[value]
    raise g.SchemaError("no body for array operation %s" % o)


def array_declaration(op, arr, pure):
    el = op.extra.get("element")
    tail = " = 0;\n" if pure else " override;\n"
    index = "std::int32_t index"
    if arr.get("shape") == "pairs":
        v = arr["value_target"]
        sig = {"count": ("std::int32_t", ""), "key_at": ("std::int32_t", index), "set_key_at": ("void", index + ", std::int32_t key"),
               "value_at_const": ("Tsl::CPtr<const I%s>" % v, index), "value_at": ("Tsl::CPtr<I%s>" % v, index),
               "insert_at": ("void", index + ", std::int32_t key, I%s* value" % v), "insert_new_at": ("void", index + ", std::int32_t key"),
               "remove_at": ("void", index)}[op.op]
        const = " const" if op.op == "value_at_const" else ""
        return "    virtual %s %s(%s)%s%s" % (sig[0], op.name, sig[1], const, tail)
    if el is None:
        sig = {"remove_at": ("void", index), "count": ("std::int32_t", ""), "kind": ("std::int32_t", index)}[op.op]
        return "    virtual %s %s(%s)%s" % (sig[0], op.name, sig[1], tail)
    if el["value"] == "dict":
        vt, arg = "Tsl::CPtr<I%s>" % el["target"], "I%s* item" % el["target"]
    elif el["value"] == "bytes":
        vt, arg = "bool", "const %s& bytes" % BYTES
    elif el["value"] == "text":
        vt, arg = "Tsl::CUnicodeString", "const Tsl::CUnicodeString& text"
    elif el["value"] == "destination":
        vt, arg = "Tsl::CPtr<ITypifiedDestination>", "ITypifiedDestination* destination"
    else:
        vt, arg = "Tsl::CPtr<IPdfObject>", "IPdfObject* object"
    const = op.op.endswith("_const")
    get_vt = vt
    if const and vt.startswith("Tsl::CPtr<"):
        get_vt = vt.replace("Tsl::CPtr<", "Tsl::CPtr<const ", 1)
    get_args = index + (", %s& bytes" % BYTES if el["value"] == "bytes" else "")
    sig = {"append": ("void", arg), "get_at": (get_vt, get_args), "get_at_const": (get_vt, get_args),
           "insert_new_at": ("void" if el["value"] == "bytes" else vt, index + (", %s& bytes" % BYTES if el["value"] == "bytes" else "")),
           "insert_at": ("void", index + ", " + arg), "set_at": ("void", index + ", " + arg)}[op.op]
    return "    virtual %s %s(%s)%s%s" % (sig[0], op.name, sig[1], " const" if const else "", tail)


def emit_stub(schema, name):
    """A class of another group of dictionaries that keys here refer to: its
    interface and class with no keys yet, so that the classes here compile."""
    if name.startswith("Unordered"):
        iface_h = "%s#pragma once\n\n#include \"Typified.Common.h\"\n\n%sclass %s : public virtual Tsl::IObject {};\n\n%s" % (g.HEADER_NOTE, NS_OPEN, iface(name), NS_CLOSE)
        impl_h = ("%s#pragma once\n\n#include \"Typified.%s.h\"\n\n%sclass %s final : public %s {\npublic:\n"
                  "    %s(CPdfArray* array, CTypifiedObjectsFactory*) : m_array(array) {}\n    CPdfArray* GetArray() const noexcept { return m_array.Get(); }\n\n"
                  "private:\n    Tsl::CPtr<CPdfArray> m_array;\n};\n\n%s") % (g.HEADER_NOTE, name, NS_OPEN, impl(name), iface(name), impl(name), NS_CLOSE)
        return iface_h, impl_h
    fixed = schema.fixed_by_class.get(name, [])
    iface_h = ("%s#pragma once\n\n#include \"Typified/TypifiedItem.h\"\n\n%sclass %s : public virtual ITypifiedItem {\npublic:\n"
               "    virtual void Clone(Tsl::CPtr<%s>& clone) = 0;\n    virtual std::uint32_t GetHashCode() = 0;\n};\n\n%s") % (g.HEADER_NOTE, NS_OPEN, iface(name), iface(name), NS_CLOSE)
    names = "".join("    {&%s, %s},\n" % (g.key_global(k), g.cpp_string(v)) for k, v in fixed)
    impl_h = [g.HEADER_NOTE, "#pragma once\n\n#include \"Typified.Common.h\"\n#include \"Typified.%s.h\"\n\n" % name, NS_OPEN,
              "class %s final : public %s, public CTypifiedItem {\npublic:\n" % (impl(name), iface(name)),
              "    static inline const TFixedName FixedNames[] = {\n%s        {nullptr, nullptr},\n    };\n" % names.replace("    {", "        {"),
              "    void Initialize(CTypifiedObjectsFactory* factory, CPdfValue* value)\n    {\n        CTypifiedItem::Initialize(factory, value);\n        WriteFixedNames(FixedNames);\n    }\n",
              "    void Attach(CPdfObject* object) override\n    {\n        CTypifiedItem::Attach(object);\n        WriteFixedNames(FixedNames);\n    }\n",
              "    QUILLON_TYPIFIED_ITEM_FORWARDERS\n",
              "    void Clone(Tsl::CPtr<%s>& clone) override\n    {\n        Tsl::CPtr<%s> copy(new %s());\n        CopyTo(copy.Get());\n        clone = copy;\n    }\n" % (iface(name), impl(name), impl(name)),
              HASH_OF_CONST_ITEM,
              "    std::uint32_t GetHashCode() override { return CTypifiedItem::GetHashCode(); }\n};\n\n", NS_CLOSE]
    return iface_h, "".join(impl_h)


COMMON = g.HEADER_NOTE + """// What every generated class shares: the typed item, its cell and factory,
// the key names and enumerations, and the ten typed-item operations, which
// each class forwards to its CTypifiedItem part.
#pragma once

#include "Typified.Enumerations.h"
#include "Typified.KeyNames.h"
#include "Typified/TypifiedArray.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectManager.h"
#include "Typified/TypifiedObjectsFactory.h"
#include "Tsl/Object.h"
#include "Tsl/Once.h"

#define QUILLON_TYPIFIED_ITEM_FORWARDERS                                                                 \\
    Tsl::CPtr<ITypifiedStream> GetStream() override { return CTypifiedItem::GetStream(); }              \\
    Tsl::CPtr<IPdfObject> MakeIndirect() override { return CTypifiedItem::MakeIndirect(); }             \\
    Tsl::CPtr<IPdfObject> GetObject() const override { return CTypifiedItem::GetObject(); }             \\
    Tsl::CPtr<IPdfObject> GetObject() override { return CTypifiedItem::GetObject(); }                   \\
    ITypifiedObjectsFactory* GetObjectsFactory() const override { return CTypifiedItem::GetObjectsFactory(); } \\
    Tsl::IObject* GetReserved() const override { return nullptr; }                                      \\
    std::int64_t GetUniqueId() const override { return CTypifiedItem::GetUniqueId(); }                  \\
    CDocument* GetDocument() const override { return CTypifiedItem::GetDocument(); }                    \\
    void Assign(ITypifiedItem* other) override { CTypifiedItem::Assign(other); }                        \\
    bool IsEqual(const ITypifiedItem* other) const override { return CTypifiedItem::IsEqual(other); }   \\
    void Serialize(Tsl::CArchive& archive) override { CTypifiedItem::Serialize(archive); }
"""


def emit_classes(schema):
    files = {"Typified.Common.h": COMMON}
    order = schema.class_order()
    for name in order:
        files["Typified.%s.h" % name] = emit_interface(schema, name)
        h, c = emit_class(schema, name)
        files["Typified.%sImpl.h" % name] = h
        files["Typified.%sImpl.cpp" % name] = c
    for name, arr in schema.arrays.items():
        a, b, c = emit_array(schema, arr)
        files["Typified.%s.h" % name], files["Typified.%sImpl.h" % name], files["Typified.%sImpl.cpp" % name] = a, b, c
    for name in sorted(schema.elsewhere):
        if name not in schema.classes and name not in schema.arrays:
            files["Typified.%s.h" % name], files["Typified.%sImpl.h" % name] = emit_stub(schema, name)
    reg = [g.HEADER_NOTE, '#include "Typified.Registration.h"\n']
    for name in order:
        reg.append('#include "Typified.%sImpl.h"\n' % name)
    reg.append("\n" + NS_OPEN + "// Registers every generated class by its name, \"Typified.\" and its dictionary kind.\n"
               "void RegisterTypifiedClasses(Tsl::CRegistrationType type)\n{\n")
    for name in order:
        reg.append("    Tsl::RegisterCreateObjectFunction(%s::GetRegisteredName(), &%s::CreateObject, type, &typeid(%s));\n" % (impl(name), impl(name), impl(name)))
    reg.append("}\n\n" + NS_CLOSE)
    files["Typified.Registration.cpp"] = "".join(reg)
    files["Typified.Registration.h"] = (g.HEADER_NOTE + "#pragma once\n\n#include \"Tsl/Registry.h\"\n\n" + NS_OPEN +
                                        "// Registers every generated class by its name, \"Typified.\" and its dictionary kind.\n"
                                        "void RegisterTypifiedClasses(Tsl::CRegistrationType type);\n\n" + NS_CLOSE)
    return files
