"""Emits the typed dictionary interfaces and classes from the schema.

Every generated operation is a thin call into the typed item (`CTypifiedItem`)
and its object manager cell (`CTypifiedObjectManager`): the access by key, the
typed conversions and the wrapping templates. The operations of each accessor
group are templates in accessor_groups.py; this module fills them in and lays
out the classes. The few names the generated code needs of the typed item
beyond its access by key are listed in README.md ("What the classes need of
the typed item").

Every class implements the whole of its interface, its bases' operations
included: a class of a family (a base class with the classes derived from
it) derives from its interface and the typed item alone, so that it carries
no construction vtables of intermediate classes (see class_operations).
"""

import re

import accessor_groups as ag
import schema_model as g

BYTES = ag.BYTES


def iface(name):
    return "I" + name


def registered_name(name):
    """The name a generated class is registered and created by, as a UTF-16 literal."""
    return 'u"Typified.%s"' % name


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
    if isinstance(d, list):  # a default array: its elements are {defaults}
        return base_default
    return repr(d)


IDENTITY_3X3 = "[] {\n        CPdfMatrix3x3 identity;\n        identity.At(0, 0) = identity.At(1, 1) = identity.At(2, 2) = 1.0;\n        return identity;\n    }()"
# An absent or unfit matrix reads as the identity, as the standard says.
IDENTITY_MATRIX = "CPdfMatrix{{1.0, 0.0, 0.0, 1.0, 0.0, 0.0}}"
NOT_IMPLEMENTED = "Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);"


class Context(dict):
    """The fields of one operation's templates; {sib_<op>} names another
    operation of the same key."""

    def __init__(self, emitter, op, fields):
        super().__init__(fields)
        self.emitter = emitter
        self.op = op

    def __missing__(self, field):
        if field.startswith("sib_"):
            return self.emitter.sibling(self.op, field[4:])
        raise g.SchemaError("%s.%s: the template of %s has no field {%s}" % (self.emitter.name, self.op.key, self.op.name, field))


class Emitter:
    """Declarations and bodies of the operations one class emits."""

    def __init__(self, schema, cls_name, holder=None):
        self.schema = schema
        self.cls = schema.classes[cls_name]
        self.name = cls_name
        self.holder = holder or impl(cls_name)  # the C++ class whose members the bodies are
        self.includes = set()

    def need(self, target):
        self.includes.add(target)

    # -- key operations: a template of accessor_groups.py, filled in ----------

    def template(self, op):
        k = op.record
        group = op.group
        base = ag.ALIAS.get(group, group)
        table = base
        if group == "statemap":
            table = "statemap." + k.get("entry", "")
        elif group in ag.VARIANT:
            t = k.get(ag.VARIANT[group])
            if t not in ag.TYPES:
                raise g.SchemaError("%s.%s: value type %r is not one of %s" % (self.name, op.key, t, ", ".join(sorted(ag.TYPES))))
            table = "%s.%s" % (base, ag.TYPES[t][6])
            if k.get("implied_default"):
                if table != "scalararray.value":
                    raise g.SchemaError("%s.%s: only a number array has an implied default" % (self.name, op.key))
                table = "scalararray.value_implied"
            if isinstance(k.get("default"), list):
                if table not in ag.DEFAULT_ARRAY_FORMS:
                    raise g.SchemaError("%s.%s: group %s has no form with a default array" % (self.name, op.key, table))
                table = ag.DEFAULT_ARRAY_FORMS[table]
        entries = ag.GROUPS.get(table)
        if entries is None:
            raise g.SchemaError("%s.%s: group %s has no accessor template" % (self.name, op.key, table))
        if op.op not in entries:
            raise g.SchemaError("%s.%s: group %s has no operation %s" % (self.name, op.key, table, op.op))
        return entries[op.op]

    def fields(self, op):
        k = op.record
        f = {"key": g.key_global(op.key), "name": op.name, "self": self.holder, "mgr": "GetObjectManager()"}
        tgt = k.get("target")
        if tgt:
            self.need(tgt)
            f.update(T=iface(tgt), TImpl=impl(tgt), P=ptr(tgt), CP=ptr(tgt, True))
        # An array whose kinds follow a partner key (DecodeParms beside Filter) is told that key.
        f["partner"] = ("    if (result)\n        static_cast<%s*>(result.Get())->SetKindsFrom(%s);\n"
                        % (impl(tgt), g.key_global(k["kinds_from"])) if k.get("kinds_from") else "")
        # A key whose single value is another alternative of its union (a lone
        # XFA stream): the array view answers null for it and wraps nothing.
        f["single"] = ("    if (HasKey(%s) && !GetArray(%s))\n        return result;\n" % (f["key"], f["key"])
                       if k.get("single") == "alternative" else "")
        t = k.get("type")
        if t in ag.TYPES:
            vt, getter, setter, dflt, at, ins, form = ag.TYPES[t]
            if t == "enum":
                f.update(enum=k["enum"], table=g.enum_table(self.schema, k["enum"]), dflt=default_literal(k, "-1"))
            else:
                f.update(V=vt, get=getter, set=setter, dflt={"matrix3x3": IDENTITY_3X3, "matrix": IDENTITY_MATRIX}.get(t) or default_literal(k, dflt))
                f["arg"] = ("const %s& value" % vt) if t in ag.BY_REFERENCE else "%s value" % vt
                if op.group == "scalararray" and form == "value":
                    if not at:
                        raise g.SchemaError("%s.%s: an array of %s has no element access" % (self.name, op.key, t))
                    f.update(at=at, ins=ins)
        f["required_null"] = ag.ERROR_IF_NULL.format("stream") if op.group == "stream" and k.get("required") else ""
        # A dictionary alternative beside a stream one never reads the stream.
        f["not_stream"] = ("if (HoldsStreamObject(%s))\n        return nullptr;\n    " % f["key"]
                           if op.group == "subdict" and k.get("not_stream") else "")
        f["tryget"] = "TryGetTypified"
        if op.group in ("subdict", "tree", "appearanceform"):
            parent = op.extra.get("parent", k)
            # An alternative that shares its key with other dictionary kinds
            # (an OCG beside an OCMD, a 3D reference beside a 3D stream) is
            # told apart by the names its class fixes; a key with one
            # dictionary class reads any dictionary.
            kinded = parent.get("group") == "union" and sum(
                1 for a in parent.get("alternatives", []) if a.get("group") in ("subdict", "tree", "stream")) > 1
            # A key whose value may be a dictionary of another kind (an
            # element's parent, which may be the tree's root) says so.
            kinded = kinded or bool(k.get("kinded"))
            f["tryget"] = "TryGetTypifiedOfKind" if kinded else "TryGetTypified"
            f["kind_names"] = "%s::FixedNames" % impl(tgt) if kinded and tgt else "nullptr"
            f["allowed"] = "0x%Xu" % allowed_kinds(parent.get("kind", ""))
            f["refuse"] = "return nullptr;" if k.get("wrong_kind") == "null" else "ReportValueOfWrongKind(%s);" % f["key"]
            f["other"] = "return nullptr;" if k.get("wrong_kind") == "null" else "TSL_INTERNAL_ERROR();\n        return result;"
            f["wrong"] = f["refuse"] + "\n    return result;"
        if op.group == "scalararray":
            self.array_checks(op, f)
            if isinstance(k.get("default"), list):
                f["defaults"] = "{%s}" % ", ".join(default_literal({"default": v}, "") for v in k["default"])
                f["dcount"] = str(len(k["default"]))
            f["implied"] = k.get("implied_default", "")
        if op.group == "quadpoints":
            in_array_order = k.get("order") == "array"
            f["quad_get"] = "GetQuadPointsInArrayOrder" if in_array_order else "GetQuadPoints"
            f["quad_set"] = "SetQuadPointsInArrayOrder" if in_array_order else "SetQuadPoints"
        if op.group in ("map", "selfmap", "customkeys"):
            self.map_fields(op, f)
        return Context(self, op, f)

    def array_checks(self, op, f):
        ctx = Context(self, op, f)
        count = ctx["sib_count"] + "()"
        below = "if (index < 0 || index >= %s)\n        TSL_INTERNAL_ERROR();\n    " % count
        upto = "if (index < 0 || index > %s)\n        TSL_INTERNAL_ERROR();\n    " % count
        checked = op.record.get("index_checks", False)
        f["check_below"] = below if checked else ""
        f["check_upto"] = upto if checked else ""
        if "set_at" in op.record.get("with", []):
            remove, insert = ctx["sib_remove_at"], ctx["sib_insert_at"]
            if op.record.get("set_at") == "replace_or_append":
                f["set_at"] = "if (index < %s)\n        %s(index);\n    %s(index, value);" % (count, remove, insert)
            elif op.record.get("set_at") == "numbers_only":
                # A value of another kind in its place (a border's dash array)
                # is kept: replacing it is refused before anything changes.
                keep = ("{\n        double held = 0.0;\n        if (!GetObjectManager().ReadNumber(GetArrayElement(%s, index).Get(), held)) {\n"
                        "            TSL_INTERNAL_ERROR();\n            return;\n        }\n    }\n    " % g.key_global(op.key))
                f["set_at"] = below + keep + "%s(index);\n    %s(index, value);" % (remove, insert)
            else:
                f["set_at"] = below + "%s(index);\n    %s(index, value);" % (remove, insert)

    def map_fields(self, op, f):
        k = op.record
        group = op.group
        entry = "text" if group == "customkeys" else k.get("entry", "dict")
        if entry not in ag.ENTRIES:
            raise g.SchemaError("%s.%s: map entry %r is not one of %s" % (self.name, op.key, entry, ", ".join(sorted(ag.ENTRIES))))
        et, earg, read, new, store = ag.ENTRIES[entry]
        ctx = Context(self, op, f)
        f["find_remove"] = "CPdfDictionary* map = GetDictionaryValue(%s);" % f["key"]
        if group in ("selfmap", "customkeys"):
            # The entries are the item's own: a change goes through the
            # item's dictionary for update, and a map of the entries beside
            # the dictionary's kind refuses the name "Type".
            own = "GetOwnEntryForUpdate(name, %s)" % ("true" if group == "selfmap" else "false")
            f["make"] = "CPdfDictionary* map = &%s;" % own
            f["find"] = "CPdfDictionary* map = GetDictionary();"
            f["find_remove"] = "CPdfDictionary* map = GetOwnEntryForRemoval(name, %s);" % ("true" if group == "selfmap" else "false")
        else:
            f["make"] = "CPdfDictionary* map = GetOrCreateDictionary(%s, true);" % f["key"]
            f["find"] = "CPdfDictionary* map = GetDictionaryValue(%s);" % f["key"]
        skip = group == "selfmap"  # the entries beside Type
        position = "SkipFixedEntries(index)" if skip else "index"
        f["E"], f["Earg"] = et.format_map(ctx), earg.format_map(ctx)
        f["new"], f["store"] = new.format_map(ctx), store.format_map(ctx)

        read_by_name, read_at = read if isinstance(read, tuple) else (read, read)

        def reading(value, template=read_by_name):
            return template.format_map(Context(self, op, dict(f, v=value, p=position)))

        # An entry made here is wrapped as made: its class writes its fixed names.
        f["read_new"] = reading("value.Get()").replace("TryGetTypified<", "TryGetTypifiedNew<")
        f["read_lookup"] = reading("GetResolvedEntry(map, name).Get()" if group == "customkeys" else "map->Lookup(name)")
        f["read_at"] = reading("map->GetValueAt(%s)" % position, read_at)
        # The read of an entry already there stands inside a block two or
        # three levels deep: each of its lines is indented as the first.
        read_get = reading("map->Lookup(name)")
        f["read_get_depth2"] = read_get.replace("\n    ", "\n        ")
        f["read_get_depth3"] = read_get.replace("\n    ", "\n            ")
        if entry in ag.ENTRY_DIRECT_KINDS:
            mask = sum(1 << code for code in ag.ENTRY_DIRECT_KINDS[entry])
            f["refuse_entry"] = "RefuseEntryOfOtherKind(map->Lookup(name), 0x%Xu);\n            " % mask
        else:
            f["refuse_entry"] = ""
        f["entry_count"] = "CountEntriesBeside(map, Key_Type)" if skip else "static_cast<std::int32_t>(map->GetCount())"
        f["position"] = position

    # -- all operations --------------------------------------------------------

    def signature(self, op):
        """(return type, name, parameters, const) of an operation."""
        if op.group == "downcast":
            tgt = op.extra["target"]
            self.need(tgt)
            return (ptr(tgt, op.op == "downcast_const"), op.name, "", op.op == "downcast_const")
        if op.group == "clone":
            return ("void", "Clone", "Tsl::CPtr<%s>& clone" % iface(op.extra["target"]), False)
        if op.group == "hash":
            return ("std::uint32_t", "GetHashCode", "", False)
        ret, params, _ = self.template(op)
        ctx = self.fields(op)
        return (ret.format_map(ctx), op.name, params.format_map(ctx), op.op.endswith("_const"))

    def body(self, op):
        if op.group == "opt" and own_entries(op.record):
            # The key names the entries of the dictionary itself beside its
            # Type, not an entry of its own.
            return {"has": "return HasOwnEntries();", "remove": "RemoveOwnEntries();"}[op.op]
        if op.group == "downcast":
            return self.downcast_body(op)
        if op.group == "clone":
            # Clone hands its copy out through a parameter, not as its
            # result: a counted pointer cannot be a covariant return, and each
            # derived interface answers its bases' Clone with its own class.
            return "Tsl::CPtr<%s> copy(new %s());\n    CopyTo(copy.Get());\n    clone = copy;" % (impl(self.name), impl(self.name))
        if op.group == "hash":
            return "return CTypifiedItem::GetHashCode();"
        if (op.group == "subdict" and op.op != "get_const" and op.record.get("ahead") == "report"
                and op.record.get("target") not in self.schema.classes):
            return self.ahead_body(op)
        return self.template(op)[2].format_map(self.fields(op))

    def ahead_body(self, op):
        """A sub-dictionary whose class is declared ahead, on a key that asks
        so: a held value, and every write, report that the class is not
        built yet, before anything changes; an absent key reads null."""
        params = self.signature(op)[2]
        unused = "".join("(void)%s;\n    " % p.split()[-1].lstrip("*&") for p in params.split(",") if p.strip())
        if op.op == "get":
            return "if (HasKey(%s))\n        %s\n    return nullptr;" % (g.key_global(op.key), NOT_IMPLEMENTED)
        return unused + NOT_IMPLEMENTED

    def downcast_body(self, op):
        target = op.extra["target"]
        if op.op == "downcast_const":
            return "return const_cast<%s*>(this)->%s();" % (self.holder, op.name)
        answer = downcast_answer(self.schema, self.name, target)
        if answer == "this":
            return "return %s(this);" % ptr(target)
        if answer == "wrap":
            # A kind that a dictionary need not name is recognised by its keys first.
            check = ("if (!%s::Recognises(*this))\n        return nullptr;\n    " % impl(target)
                     if recognised(self.schema.classes[target]) else "")
            # A down-cast tells kinds apart by the names they fix, except a
            # font's: a font dictionary is viewed as the kind asked, whatever
            # its Subtype (an MMType1 font read as Type 1, a TrueType one too).
            # A down-cast of a dictionary the library made (its own mark) is a
            # made binding too, so the subclass writes its own names.
            tryget = "TryGetTypified" if self.schema.family_root(self.name) == "FontDict" else "TryGetTypifiedOfKind"
            return "%s%s result;\n    GetObjectManager().%s<%s>(GetPdfValue().Get(), result, IsMade());\n    return result;" % (check, ptr(target), tryget, impl(target))
        if answer == "not_implemented":
            return NOT_IMPLEMENTED
        if answer == "null":
            return "return nullptr;"
        return "TSL_INTERNAL_ERROR();\n    return nullptr;"

    def sibling(self, op, wanted):
        cls = self.schema.classes[self.schema.owner_of(self.name, op.key)]
        for other in g.key_operations(self.schema, cls, self.schema.key_record(cls, op.key)):
            if other.op == wanted and other.alt is op.alt:
                return other.name
        raise g.SchemaError("%s has no %s beside %s" % (op.key, wanted, op.name))


def downcast_answer(schema, name, target):
    """What a class's down-cast to a target gives: the object itself, a new
    wrapper, a report that the target has not landed, or an internal error."""
    if name == target or schema.derives_from(name, target):
        return "this"
    if target in schema.classes[name].get("subtypes", []):
        return "wrap" if target in schema.classes else "not_implemented"
    # A quiet down-cast of the family's root answers null in the family's
    # other classes: asking is how a caller learns the kind.
    if target in schema.classes[schema.family_root(name)].get("quiet_downcasts", []):
        return "null"
    return "error"


def declare(ret, name, params, const, pure):
    return "    virtual %s %s(%s)%s%s;\n" % (ret, name, params, " const" if const else "", " = 0" if pure else " override")


def emit_interface(schema, name):
    cls = schema.classes[name]
    em = Emitter(schema, name)
    base = cls.get("base")
    lines = []
    for op in g.own_operations(schema, name):
        ret, n, params, const = em.signature(op)
        lines.append(declare(ret, n, params, const, True))
    for a in schema.ancestors(name):
        lines.append("    using %s::Clone;\n" % iface(a))
        lines.append("    // Answers the base's Clone with a copy of this object's own class.\n")
        lines.append("    void Clone(Tsl::CPtr<%s>& clone) override\n    {\n        Tsl::CPtr<%s> own;\n        Clone(own);\n        clone = own;\n    }\n" % (iface(a), iface(name)))
    h = [g.HEADER_NOTE, "#pragma once\n\n"]
    h.append('#include "Typified.%s.h"\n' % base if base else '#include "Typified/TypifiedItem.h"\n')
    h += ['#include "%s"\n' % e for e in enumeration_headers(schema, em.enums_used(name))]
    h.append("\n" + NS_OPEN)
    for t in sorted(em.includes - {name}):
        h.append("class %s;\n" % iface(t))
    # The chain of interfaces up to ITypifiedItem is single and not virtual: only
    # Tsl::IObject, which the implementation base shares, is a virtual base. Each
    # interface's slots then follow its base's in one table, and a class needs
    # no construction table for every interface of its chain.
    h.append("\nclass %s : public %s {\npublic:\n" % (iface(name), iface(base) if base else "ITypifiedItem"))
    h += lines
    h.append("};\n\n" + NS_CLOSE)
    return "".join(h)


def enums_used(self, name):
    cls = self.schema.classes[name]
    out = set()
    for k in cls["keys"]:
        for r in [k] + k.get("alternatives", []):
            if r.get("enum"):
                out.add(r["enum"])
    return out


Emitter.enums_used = enums_used


def enumeration_headers(schema, enums):
    return sorted({"Typified.Enumerations.%s.h" % g.enum_header_stem(schema, e) for e in enums})


FORWARDED = {"GetStream", "MakeIndirect", "GetObject", "GetObjectsFactory", "GetReserved", "GetUniqueId", "GetDocument",
             "Assign", "IsEqual", "Serialize", "GetHashCode", "Clone"}
# The typed item's access by key: a call whose first argument is a key name,
# and the item's operations that the templates call without one.
CALL = re.compile(r"(?<![\w.>:])([A-Z]\w*)\(Key_")
ITEM_CALLS = re.compile(r"(?<![\w.>:])(SetMapEntry|StoreMapEntry|RemoveMapEntry|GetResolvedEntry|SkipFixedEntries|CountEntriesBeside|MakeReference|"
                        r"CreateColourSpace|CreateDashPattern|GetDictionary|GetPdfValue|GetObjectManager|CopyTo)\(")

# The interface's hash is not const; the typed item's const one stays callable
# on a const class beside it.
HASH_OF_CONST_ITEM = "    using CTypifiedItem::GetHashCode;\n"


def hidden_item_operations(schema, name, bodies):
    """The typed item's operations that the bodies call and that an operation
    of the interface names (a key "Name" gives GetName and SetName)."""
    names = {op.name for op in g.interface_operations(schema, name)}
    called = set()
    for body in bodies:
        text = body.split("\n{\n", 1)[1]
        called.update(CALL.findall(text))
        called.update(ITEM_CALLS.findall(text))
    return sorted((called & names) - FORWARDED)


def class_operations(schema, name):
    """The operations a class implements: every key and down-cast of its
    interface, its bases' included (each down-cast with this class's answer),
    its own Clone (its interface answers its bases' Clone), and GetHashCode.
    A class of a family implements its bases' operations itself rather than
    building on a shared class of them: a shared class under every class of
    the family would give each of them a construction vtable of its own, which
    the dynamic loader relocates at every start of a host."""
    return [op for op in g.interface_operations(schema, name)
            if op.group != "clone" or op.extra["target"] == name]


def emit_members(schema, name, holder, ops, with_clone):
    em = Emitter(schema, name, holder)
    decls, defs = [], []
    for op in ops:
        if op.group == "clone" and not with_clone:
            continue
        ret, n, params, const = em.signature(op)
        if op.group == "clone":
            # The interface's answers to its bases' Clone stay visible beside
            # the class's own.
            decls.append("    using %s::Clone;\n" % iface(name))
        decls.append("    %s %s(%s)%s override;\n" % (ret, n, params, " const" if const else ""))
        defs.append("%s %s::%s(%s)%s\n{\n    %s\n}\n\n" % (ret, holder, n, params, " const" if const else "", em.body(op)))
    return em, decls, defs


def using_lines(hidden):
    if not hidden:
        return []
    out = ["    // Operations of the typed item that an accessor of the same name would hide.\n"]
    for n in hidden:
        out.append("    using CTypifiedItem::%s;\n" % n)
    return out


def emit_class(schema, name):
    """The class of a dictionary kind: every operation of its interface, over
    the typed item (class_operations)."""
    cls = schema.classes[name]
    fixed = schema.fixed_by_class.get(name, [])
    ops = class_operations(schema, name)
    h = [g.HEADER_NOTE, "#pragma once\n\n", '#include "Typified.Common.h"\n#include "Typified.%s.h"\n' % name]
    if cls.get("base"):
        # The base's class comes with its family's.
        h.append('#include "Typified.%sImpl.h"\n' % cls["base"])
    h.append("\n" + NS_OPEN)
    em, decls, defs = emit_members(schema, name, impl(name), ops, with_clone=True)
    hidden = hidden_item_operations(schema, name, defs)
    h.append("class %s final : public %s, public CTypifiedItem {\npublic:\n" % (impl(name), iface(name)))
    own_part = (["    QUILLON_TYPIFIED_ITEM_FORWARDERS\n\n"] + using_lines(hidden) + [HASH_OF_CONST_ITEM]
                + decls)
    h.append("    %s();\n    static Tsl::CPtr<Tsl::IObject> CreateObject();\n" % impl(name))
    h.append("    static const Tsl::CUnicodeString& GetRegisteredName();\n")
    h.append("    // The names written into every dictionary this class wraps.\n    static const TFixedName FixedNames[];\n    static constexpr int FixedNameCount = %d;\n" % len(fixed))
    h.append("    // Built from its schema file (a class declared ahead of it is not).\n    static constexpr bool Landed = true;\n\n")
    if recognised(cls):
        h.append("    // Whether the item's dictionary is of this kind: it names the kind, or,\n"
                 "    // naming no kind, holds the keys that mark it.\n    static bool Recognises(const CTypifiedItem& item);\n\n")
    h.append("    void Initialize(CTypifiedObjectsFactory* factory, CPdfValue* value);\n")
    h.append("    void Attach(CPdfObject* object) override;\n    const TFixedName* GetFixedNames() const override;\n" if fixed else "")
    h.append("    const Tsl::CArray<CTypifiedKeyInfo>& GetKeyTable() const override;\n")
    h.append("    void CheckValueKinds(std::int32_t level) const override;\n")
    h.append("    void ValidateChildren(CValidationVisited& visited, std::int32_t level) const override;\n\n")
    h += own_part
    h.append("\nprivate:\n    static void BuildKeyTable();\n};\n\n" + NS_CLOSE)
    c = [g.HEADER_NOTE, '#include "Typified.%sImpl.h"\n\n#include "Typified.KeyNames.%s.h"\n' % (name, schema.folder_of_class(name))]
    for t in sorted(em.includes - {name}):
        c.append('#include "%s"\n' % schema.hand_arrays.get(t, "Typified.%sImpl.h" % t))
    c.append("\n" + NS_OPEN)
    table = "g_%sKeyTable" % g.ident(name)
    c.append("namespace {\nTsl::CArray<CTypifiedKeyInfo> %s;\nTsl::COnceFlag %sBuilt;\n} // namespace\n\n" % (table, table))
    c.append("const TFixedName %s::FixedNames[] = {\n" % impl(name))
    for key, value in fixed:
        c.append("    {&%s, %s},\n" % (g.key_global(key), g.cpp_string(value)))
    c.append("    {nullptr, nullptr},\n};\n\n")
    c.append("%s::%s()\n{\n    BuildKeyTable();\n}\n\n" % (impl(name), impl(name)))
    c.append("Tsl::CPtr<Tsl::IObject> %s::CreateObject()\n{\n    return Tsl::CPtr<Tsl::IObject>(static_cast<%s*>(new %s()));\n}\n\n" % (impl(name), iface(name), impl(name)))
    c.append("const Tsl::CUnicodeString& %s::GetRegisteredName()\n{\n    static const Tsl::CUnicodeString name(%s);\n    return name;\n}\n\n" % (impl(name), registered_name(name)))
    c.append("void %s::BuildKeyTable()\n{\n    Tsl::CallOnce(%sBuilt, [] {\n" % (impl(name), table))
    for key, since, req in schema.key_table(name):
        c.append("        %s.Add(CTypifiedKeyInfo{%s, %d, %s});\n" % (table, g.key_global(key), since, "true" if req else "false"))
    c.append("    });\n}\n\n")
    c.append("const Tsl::CArray<CTypifiedKeyInfo>& %s::GetKeyTable() const\n{\n    return %s;\n}\n\n" % (impl(name), table))
    c.append(check_walk(schema, name))
    c.append("void %s::Initialize(CTypifiedObjectsFactory* factory, CPdfValue* value)\n{\n    CTypifiedItem::Initialize(factory, value);\n%s}\n\n"
             % (impl(name), "    WriteFixedNames(FixedNames);\n" if fixed else ""))
    if fixed:
        c.append("void %s::Attach(CPdfObject* object)\n{\n    CTypifiedItem::Attach(object);\n    WriteFixedNames(FixedNames);\n}\n\n" % impl(name))
        c.append("const TFixedName* %s::GetFixedNames() const\n{\n    return FixedNames;\n}\n\n" % impl(name))
    if recognised(cls):
        c.append(recognises(schema, name))
    c += defs
    c.append(NS_CLOSE)
    return "".join(h), "".join(c)


def check_walk(schema, name):
    """The check-walk slots of a class: each own key's kind against the kind
    its schema label expects (a key of several kinds, a union's, against the
    kinds its label allows), and the walk into its own sub-dictionary keys.
    Nothing in the library starts the walk, and it reports nothing."""
    kinds, children = [], []
    for k in schema.classes[name]["keys"]:
        if k.get("group") in ("selfmap", "customkeys") or not k.get("kind"):
            continue
        labels = k["kind"].split("|")
        key = g.key_global(k["key"])
        if len(labels) == 1 and labels[0] in KIND_CODES and labels[0] not in ("real", "number", "integer"):
            kinds.append("    CheckValueKind(GetValueKind(%s), %d);\n" % (key, KIND_CODES[labels[0]]))
        else:
            kinds.append("    if (const std::int32_t kind = GetValueKind(%s); kind != 0 && ((0x%Xu >> kind) & 1u) == 0)\n"
                         "        ReportUnexpectedValueKind(kind);\n" % (key, allowed_kinds(k["kind"])))
        target = k.get("target")
        if k.get("group") in ("subdict", "tree") and target in schema.classes:
            children.append("    GetObjectManager().ValidateTypifiedDictionary<%s>(GetValue(%s).Get(), visited, level);\n" % (impl(target), key))
    out = "void %s::CheckValueKinds(std::int32_t level) const\n{\n    (void)level;\n%s}\n\n" % (impl(name), "".join(kinds))
    out += ("void %s::ValidateChildren(CValidationVisited& visited, std::int32_t level) const\n{\n%s%s}\n\n"
            % (impl(name), "" if children else "    (void)visited;\n    (void)level;\n", "".join(children)))
    return out


# The value kinds a marking key's schema kind stands for.
MARK_KINDS = {"real": ("PdfValueFloat", "PdfValueInt"), "integer": ("PdfValueInt",), "name": ("PdfValueName",),
              "string": ("PdfValueString",), "boolean": ("PdfValueBool",), "array": ("PdfValueArray",),
              "dictionary": ("PdfValueDictionary",)}


def recognised(cls):
    return cls.get("recognised_by") or cls.get("recognised_by_names")


def recognises(schema, name):
    """The test a down-cast to a kind runs first: the kind's names where the
    dictionary gives one, else the keys of `recognised_by` with a value of
    their kind; or, for a kind that spans several names of one key
    (`recognised_by_names`), that key holding one of them."""
    cls = schema.classes[name]
    body = ["bool %s::Recognises(const CTypifiedItem& item)\n{\n" % impl(name)]
    if cls.get("recognised_by_names"):
        key, names = cls["recognised_by_names"]["key"], cls["recognised_by_names"]["names"]
        body.append("    static const char* const names[] = {%s};\n    Tsl::CString name;\n"
                    "    if (!item.GetName(%s, name))\n        return false;\n"
                    "    for (const char* known : names) {\n        if (name == known)\n            return true;\n    }\n"
                    "    return false;\n}\n\n" % (", ".join(g.cpp_string(n) for n in names), g.key_global(key)))
        return "".join(body)
    named = [(key, value) for key, value in schema.fixed_by_class.get(name, []) if key in ("Type", "Subtype", "S")]
    if named:
        body.append("    Tsl::CString name;\n")
    for key, value in named:
        body.append("    if (item.GetName(%s, name))\n        return name == %s;\n" % (g.key_global(key), g.cpp_string(value)))
    tests = []
    for key in cls["recognised_by"]:
        record = schema.key_record(cls, key)
        kinds = [k for part in record["kind"].split("|") for k in MARK_KINDS.get(part, ())]
        if not kinds:
            raise g.SchemaError("%s: the marking key %s has no value kind to test" % (name, key))
        tests.append("(" + " || ".join("item.GetValueKind(%s) == %s" % (g.key_global(key), k) for k in kinds) + ")")
    body.append("    return %s;\n}\n\n" % " && ".join(tests))
    return "".join(body)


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
    partner = arr.get("kinds_by_partner")
    if partner:
        hi.append("    // The key of the owner's dictionary whose names give the kinds of the dictionary elements.\n"
                  "    void SetKindsFrom(const Tsl::CString& key);\n\n")
    for op in ops:
        hi.append(array_declaration(op, arr, pure=False))
    hi.append("};\n\n" + NS_CLOSE)
    c = [g.HEADER_NOTE, '#include "Typified.%sImpl.h"\n\n#include "Typified.KeyNames.%s.h"\n' % (name, schema.folder_of_class(name))]
    for t in targets:
        c.append('#include "Typified.%sImpl.h"\n' % t)
    c.append("\n" + NS_OPEN)
    kinds = [el["kind_name"] for el in arr.get("elements", [])]
    if kinds:
        c.append("namespace {\n// The type names that select the element kinds, in kind order.\nconst char* const %sKindNames[] = {%s, nullptr};\n} // namespace\n\n"
                 % (name, ", ".join(g.cpp_string(k) for k in kinds)))
    c.append("%s::%s(CPdfArray* array, CTypifiedObjectsFactory* factory) : CTypifiedArray(array, factory)\n{\n}\n\n" % (impl(name), impl(name)))
    if partner:
        rows = "".join("    {%s, %d},\n" % (g.cpp_string(n), v) for n, v in partner)
        c.append("namespace {\nconst TStringToEnumTableEntry %sKindsByPartner[] = {\n%s    {nullptr, 0},\n};\n} // namespace\n\n" % (name, rows))
        c.append("void %s::SetKindsFrom(const Tsl::CString& key)\n{\n    SetKindSource(key, %sKindsByPartner);\n}\n\n" % (impl(name), name))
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
               "object": "ObjectValue(object)", "stream": "StreamValue(stream)", "integer": "IntegerValue(integer)",
               "number": "NumberValue(number)", "bool": "BoolValue(flag)"}
ARRAY_READ = {"bytes": "BytesAt(index, bytes)", "text": "TextAt(index)", "destination": "DestinationAt(index)",
              "object": "ObjectAt(index)", "stream": "StreamAt(index)", "integer": "ReadIntegerAt(index)",
              "number": "ReadNumberAt(index)", "bool": "ReadBoolAt(index)"}
# Qualified: an array operation may carry the helper's own name (InsertNewStream).
ARRAY_NEW = {"bytes": "CTypifiedArray::InsertNewBytes(index, bytes);", "text": "return CTypifiedArray::InsertNewText(index);",
             "destination": "return CTypifiedArray::InsertNewDestination(index);",
             "object": "return CTypifiedArray::InsertNewObject(index);",
             "stream": "return CTypifiedArray::InsertNewStream(index);",
             "integer": "return CTypifiedArray::InsertNewInteger(index);",
             "number": "return CTypifiedArray::InsertNewNumber(index);", "bool": "return CTypifiedArray::InsertNewBool(index);"}
# The scalar element values: the type at the interface and the argument of a store.
ARRAY_SCALARS = {"integer": ("std::int64_t", "std::int64_t integer"), "number": ("double", "double number"),
                 "bool": ("bool", "bool flag")}


def array_body(op, arr, name):
    o = op.op
    if arr.get("shape") == "pairs":
        v = arr["value_target"]
        return {"count": "return PairCount();", "key_at": "return PairKeyAt(index);",
                "set_key_at": "SetPairKeyAt(index, key);",
                "value_at": "return WrapPairValueAt<%s, %s>(index);" % (impl(v), iface(v)),
                "value_at_const": "return const_cast<%s*>(this)->%s(index);" % (impl(name), op.name),
                "insert_at": "if (!value)\n        TSL_INTERNAL_ERROR();\n    InsertPairAt(index, key, GetObjectManager().GetValueOfTypified(value).Get());",
                "insert_new_at": "InsertPairAt(index, key, GetObjectManager().CreateEmptyDictionary().Get(), true);",
                "remove_at": "RemovePairAt(index);"}[o]
    el = op.extra.get("element")
    if el is None:
        # An element kind whose dictionaries need not name their type (a
        # structure element's Type is optional) also takes the dictionaries
        # that name none.
        untyped = [i for i, el in enumerate(arr.get("elements", [])) if el.get("untyped")]
        return {"remove_at": "RemoveElementAt(index);", "count": "return Count();",
                "kind": "return KindAt(index, Key_%s, %sKindNames%s);" % (g.ident(arr.get("type_key", "Type")), name,
                                                                      ", %d" % untyped[0] if untyped else "")}[o]
    value = el["value"]
    place = {"append": "TPlace::Append, 0", "insert_at": "TPlace::Insert, index", "set_at": "TPlace::Replace, index"}
    if o in place:
        if value == "dict":
            return "StoreItem(%s, item);" % place[o]
        return "Store(%s, %s);" % (place[o], ARRAY_STORE[value])
    if o == "get_at":
        if value == "dict":
            # Elements of several dictionary kinds (a page tree's nodes and
            # pages) are told apart by the names their classes fix; the one
            # kind of an array reads any dictionary.
            if sum(1 for e in arr.get("elements", []) if e.get("value") == "dict") > 1:
                return ("%s result;\n    GetObjectManager().TryGetTypifiedOfKind<%s>(ElementAt(index), result);\n    return result;"
                        % (ptr(el["target"]), impl(el["target"])))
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
    elif el["value"] == "stream":
        vt, arg = "Tsl::CPtr<ITypifiedStream>", "ITypifiedStream* stream"
    elif el["value"] in ARRAY_SCALARS:
        vt, arg = ARRAY_SCALARS[el["value"]]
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




# The value kind codes of the schema's kind labels.
KIND_CODES = {"reference": 1, "stream": 1, "dictionary": 2, "array": 3, "string": 4, "real": 5, "number": 5,
              "integer": 6, "name": 7, "boolean": 8}


def allowed_kinds(kind):
    """The mask (1 << kind code) of the kinds a key's label allows; a number
    is a real or an integer."""
    mask = 0
    for label in kind.split("|"):
        if label in KIND_CODES:
            mask |= 1 << KIND_CODES[label]
        if label in ("real", "number", "integer"):
            mask |= (1 << 5) | (1 << 6)
    return mask


def own_entries(record):
    """Whether a key stands for the entries of the dictionary itself beside
    its Type (a self map, or a union of self maps)."""
    groups = [a.get("group") for a in record.get("alternatives", [])] if record.get("group") == "union" else [record.get("group")]
    return bool(groups) and all(group == "selfmap" for group in groups)


def emit_stub(schema, name):
    """A class of the library whose schema file has not landed yet: its
    interface and class with no keys, so that the classes that refer to it
    compile and can hand it out; it writes no fixed names until its own
    record (which holds them) lands. A down-cast to it reports that the feature is not
    implemented."""
    if g.is_union_array(name):
        iface_h = "%s#pragma once\n\n#include \"Typified.Common.h\"\n\n%sclass %s : public virtual Tsl::IObject {};\n\n%s" % (g.HEADER_NOTE, NS_OPEN, iface(name), NS_CLOSE)
        impl_h = ("%s#pragma once\n\n#include \"Typified.%s.h\"\n\n%sclass %s final : public %s {\npublic:\n"
                  "    %s(CPdfArray* array, CTypifiedObjectsFactory*) : m_array(array) {}\n    CPdfArray* GetArray() const noexcept { return m_array.Get(); }\n\n"
                  "private:\n    Tsl::CPtr<CPdfArray> m_array;\n};\n\n%s") % (g.HEADER_NOTE, name, NS_OPEN, impl(name), iface(name), impl(name), NS_CLOSE)
        return iface_h, impl_h
    fixed = schema.fixed_by_class.get(name, [])
    iface_h = ("%s#pragma once\n\n#include \"Typified/TypifiedItem.h\"\n\n%s"
               "// Declared ahead of its own schema file: only the typed-item operations yet.\n"
               "class %s : public ITypifiedItem {\npublic:\n"
               "    virtual void Clone(Tsl::CPtr<%s>& clone) = 0;\n    virtual std::uint32_t GetHashCode() = 0;\n};\n\n%s") % (g.HEADER_NOTE, NS_OPEN, iface(name), iface(name), NS_CLOSE)
    names = "".join("    {&%s, %s},\n" % (g.key_global(k), g.cpp_string(v)) for k, v in fixed)
    impl_h = [g.HEADER_NOTE, "#pragma once\n\n#include \"Typified.Common.h\"\n#include \"Typified.KeyNames.%s.h\"\n#include \"Typified.%s.h\"\n\n" % (schema.folder_of_class(name), name), NS_OPEN,
              "class %s final : public %s, public CTypifiedItem {\npublic:\n" % (impl(name), iface(name)),
              "    static constexpr bool Landed = false;\n",
              "    static inline const TFixedName FixedNames[] = {\n%s        {nullptr, nullptr},\n    };\n" % names.replace("    {", "        {"),
              "    void Initialize(CTypifiedObjectsFactory* factory, CPdfValue* value)\n    {\n        CTypifiedItem::Initialize(factory, value);\n        WriteFixedNames(FixedNames);\n    }\n",
              "    void Attach(CPdfObject* object) override\n    {\n        CTypifiedItem::Attach(object);\n        WriteFixedNames(FixedNames);\n    }\n",
              "    const TFixedName* GetFixedNames() const override { return FixedNames; }\n",
              "    QUILLON_TYPIFIED_ITEM_FORWARDERS\n",
              "    void Clone(Tsl::CPtr<%s>& clone) override\n    {\n        Tsl::CPtr<%s> copy(new %s());\n        CopyTo(copy.Get());\n        clone = copy;\n    }\n" % (iface(name), impl(name), impl(name)),
              HASH_OF_CONST_ITEM,
              "    std::uint32_t GetHashCode() override { return CTypifiedItem::GetHashCode(); }\n};\n\n", NS_CLOSE]
    return iface_h, "".join(impl_h)


COMMON = g.HEADER_NOTE + """// What every generated class shares: the typed item, its cell and factory,
// and the enumeration conversions; each class forwards the ten typed-item
// operations to its CTypifiedItem part by the item's own forwarders
// (QUILLON_TYPIFIED_ITEM_FORWARDERS, Typified/TypifiedItem.h). The key names
// and enumerations come from the headers of each subsystem.
#pragma once

#include "Base/QuillonMessages.h"
#include "Typified.EnumerationConversions.h"
#include "Typified/ImageDecode.h"
#include "Typified/TypifiedArray.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectManager.h"
#include "Typified/TypifiedObjectsFactory.h"
#include "Tsl/Object.h"
#include "Tsl/Once.h"
"""

NS_OPEN = "namespace Quillon::AutoTypified {\n\n"
NS_CLOSE = "} // namespace Quillon::AutoTypified\n"


def set_namespace(namespace):
    global NS_OPEN, NS_CLOSE
    NS_OPEN = "namespace %s {\n\n" % namespace
    NS_CLOSE = "} // namespace %s\n" % namespace


def emit_classes(schema):
    set_namespace(schema.namespace)
    files = {} if schema.emit_only else {"Typified.Common.h": COMMON}
    order = [n for n in schema.class_order() if schema.emitted(n)]
    for name in order:
        files["Typified.%s.h" % name] = emit_interface(schema, name)
        h, c = emit_class(schema, name)
        files["Typified.%sImpl.h" % name] = h
        files["Typified.%sImpl.cpp" % name] = c
    for name, arr in schema.arrays.items():
        if schema.emitted(name):
            a, b, c = emit_array(schema, arr)
            files["Typified.%s.h" % name], files["Typified.%sImpl.h" % name], files["Typified.%sImpl.cpp" % name] = a, b, c
    for name in schema.forward_declared():
        files["Typified.%s.h" % name], files["Typified.%sImpl.h" % name] = emit_stub(schema, name)
    if schema.emit_only:
        return files
    reg = [g.HEADER_NOTE, '#include "Typified.Registration.h"\n']
    for name in order:
        reg.append('#include "Typified.%sImpl.h"\n' % name)
    reg.append('#include "Tsl/RegisteredClassTable.h"\n\n#include <iterator>\n')
    # A table the compiler lays out, registered in one call: the load of the
    # library neither runs code of each class nor copies its name.
    reg.append("\n" + NS_OPEN + "namespace {\n\nconst Tsl::TRegisteredClass TypifiedClasses[] = {\n")
    for name in order:
        reg.append("    {%s, &%s::CreateObject, &typeid(%s)},\n" % (registered_name(name), impl(name), impl(name)))
    reg.append("};\n\n} // namespace\n\n"
               "// Registers every generated class by its name, \"Typified.\" and its dictionary kind.\n"
               "void RegisterTypifiedClasses(Tsl::CRegistrationType type)\n{\n"
               "    Tsl::RegisterCreateObjectFunctions(TypifiedClasses, std::size(TypifiedClasses), type);\n")
    reg.append("}\n\n" + NS_CLOSE)
    files["Typified.Registration.cpp"] = "".join(reg)
    files["Typified.Registration.h"] = (g.HEADER_NOTE + "#pragma once\n\n#include \"Tsl/Registry.h\"\n\n" + NS_OPEN +
                                        "// Registers every generated class by its name, \"Typified.\" and its dictionary kind.\n"
                                        "void RegisterTypifiedClasses(Tsl::CRegistrationType type);\n\n" + NS_CLOSE)
    return files
