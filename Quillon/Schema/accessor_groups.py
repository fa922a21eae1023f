"""The accessor groups as data: for every group (and form of a group) the
declaration and the body of each of its operations, as templates.

An entry is `op: (return type, parameters, body)`; an operation whose id ends
in `_const` is a const member. The templates are filled with str.format from
the fields of the key (see `generate_classes.Context`):

  {key}        the key's shared name (Key_X)            {name}  the operation's name
  {self}       the class that holds the body            {mgr}   the item's cell
  {T} {TImpl}  the target's interface and class         {P} {CP} Tsl::CPtr<T>, Tsl::CPtr<const T>
  {V} {arg}    the value type and its parameter          {get} {set} {dflt} the item's reader, writer, default
  {at} {ins}   the item's element reader and inserter   {enum} {table}  an enumeration and its table
  {sib_<op>}   the name of another operation of the same key (for example {sib_count})
  {check_below} {check_upto}  an index check, where the key asks for one

A group is chosen by the key's `group` and, for the groups of VARIANT, by a
field of the key's value type (TYPES) or of its map entry (ENTRIES). Adding
a group is adding an entry here and its operation names to naming.json."""

BYTES = "Tsl::CArray<unsigned char>"
ERROR_IF_NULL = "if (!{0})\n        TSL_INTERNAL_ERROR();\n    "
# An insert of a new element checks its place before it makes anything.
CHECK_INSERT = "CheckArrayInsertIndex({key}, index);\n    "

# The value types of the scalar and scalar-array groups: C++ type, the item's
# reader, writer, default, element reader, inserter, and the form of the group.
# form "value": Get() -> V; "out": Get(V&) -> bool, V reset on failure;
# "bytes": Get(bytes&) -> bool, emptied on failure; "enum": through a name table.
TYPES = {
    "bool": ("bool", "GetBool", "SetBool", "false", "GetBoolAt", "InsertBool", "value"),
    # Read as whole numbers (a real holding one counts), written as integers.
    "integer": ("std::int64_t", "GetWholeNumber", "SetInteger", "0", "GetWholeNumberAt", "InsertInteger", "value"),
    "number": ("double", "GetNumber", "SetNumber", "0.0", "GetNumberAt", "InsertNumber", "value"),
    "text": ("Tsl::CUnicodeString", "GetTextString", "SetTextString", "Tsl::CUnicodeString()", "GetTextStringAt", "InsertTextString", "value"),
    "ascii": ("Tsl::CString", "GetAsciiString", "SetAsciiString", "Tsl::CString()", "GetAsciiStringAt", "InsertAsciiString", "value"),
    "name": ("Tsl::CString", "GetName", "SetName", "Tsl::CString()", "GetNameAt", "InsertName", "value"),
    # a name, read also where a producer wrote it as a string; written as a name
    "nameorstring": ("Tsl::CString", "GetNameOrString", "SetName", "Tsl::CString()", None, None, "value"),
    "uri": ("Tsl::CUnicodeString", "GetUri", "SetUri", "Tsl::CUnicodeString()", None, None, "value"),
    "utf8": ("Tsl::CUnicodeString", "GetUtf8String", "SetUtf8String", "Tsl::CUnicodeString()", None, None, "value"),
    # PDF syntax held in a string (a default appearance): UTF-8 or PDFDocEncoding, never UTF-16.
    "syntax": ("Tsl::CUnicodeString", "GetSyntaxText", "SetSyntaxText", "Tsl::CUnicodeString()", None, None, "value"),
    "rect": ("CPdfRect", "GetRectangle", "SetRectangle", "CPdfRect()", None, None, "value"),
    # [left top right bottom] distances, each kept in its place
    "insets": ("CPdfInsets", "GetInsets", "SetInsets", "CPdfInsets()", None, None, "value"),
    "rgb": ("std::uint32_t", "GetRgbColour", "SetRgbColour", "0", None, None, "value"),
    "matrix": ("CPdfMatrix", "GetMatrix", "SetMatrix", "CPdfMatrix()", None, None, "value"),
    "matrix3x3": ("CPdfMatrix3x3", "GetMatrix3x3", "SetMatrix3x3", "IdentityMatrix3x3()", None, None, "out"),
    "bytes": (BYTES, "GetByteString", "SetByteString", None, "GetByteStringAt", "InsertByteString", "bytes"),
    "enum": (None, None, None, "-1", None, None, "enum"),
    # an integer, or a real that holds a whole number (a rotation of 90.0)
    "whole": ("std::int64_t", "GetWholeNumber", "SetInteger", "0", None, None, "value"),
}
# Types passed by reference.
BY_REFERENCE = {"text", "ascii", "name", "nameorstring", "uri", "utf8", "rect", "insets", "matrix", "matrix3x3", "bytes"}

# The entries of the map groups: entry type, parameter, how an entry is read
# ({v}: the entry's value; a pair when the read by position differs from the
# read by name, {p} the position), what a new entry is, how an entry is stored.
ENTRIES = {
    "dict": ("{P}", "{T}* item", "{P} result;\n    {mgr}.TryGetTypified<{TImpl}>({v}, result);\n    return result;",
             "{mgr}.CreateNewDirectValue<{TImpl}>(this)",
             "if (!item) {{\n        RemoveMapEntry(map, name);\n        return;\n    }}\n    SetMapEntry(*map, name, {mgr}.GetValueOfTypified<{T}>(item).Get());"),
    # as "dict", a new entry being a new indirect object that the map references
    "dict_indirect": ("{P}", "{T}* item", "{P} result;\n    {mgr}.TryGetTypified<{TImpl}>({v}, result);\n    return result;",
                      "{mgr}.CreateNewIndirectValue<{TImpl}>(this)",
                      "if (!item) {{\n        RemoveMapEntry(map, name);\n        return;\n    }}\n    SetMapEntry(*map, name, {mgr}.GetValueOfTypified<{T}>(item).Get());"),
    "destination": ("Tsl::CPtr<ITypifiedDestination>", "ITypifiedDestination* destination",
                    "Tsl::CPtr<ITypifiedDestination> result;\n    {mgr}.ReadDestination({v}, result);\n    return result;",
                    "{mgr}.CreateEmptyArray()",
                    "if (!destination)\n        TSL_INTERNAL_ERROR();\n    SetMapEntry(*map, name, {mgr}.DestinationToValue(destination).Get());"),
    "object": ("Tsl::CPtr<IPdfObject>", "IPdfObject* object", "return {mgr}.ReadObject({v});",
               "MakeReference({mgr}.CreateEmptyDictionary(nullptr).Get())",
               "if (!object)\n        TSL_INTERNAL_ERROR();\n    SetMapEntry(*map, name, {mgr}.CreateObjectReference(object).Get());"),
    # the entry's value itself: a direct value as it stands in the map, a
    # reference as the value of the object it names (null when it names
    # none), so that an edit of what a read gave lands in the document and a
    # read makes nothing; a new entry is a new indirect object
    "value": ("Tsl::CPtr<CPdfValue>", "CPdfValue* value",
              "Tsl::CPtr<CPdfValue> result;\n    if (CPdfValue* stored = {v})\n        stored->Resolve(result, GetDocument());\n    return result;",
              "MakeReference({mgr}.CreateEmptyDictionary(nullptr).Get())",
              "if (!value)\n        TSL_INTERNAL_ERROR();\n    SetMapEntry(*map, name, value);"),
    "text": ("Tsl::CUnicodeString", "const Tsl::CUnicodeString& text",
             "Tsl::CUnicodeString text;\n    {mgr}.ReadTextString({v}, text);\n    return text;",
             "{mgr}.CreateTextString(Tsl::CUnicodeString())",
             "StoreMapEntry(*map, name, {mgr}.CreateTextString(text).Get());"),
    # names (a role map): a string entry reads as its bytes, a write stores a name
    "name": ("Tsl::CString", "const Tsl::CString& text",
             "Tsl::CString text;\n    {mgr}.ReadNameOrString({v}, text);\n    return text;",
             "{mgr}.CreateName(Tsl::CString())",
             "StoreMapEntry(*map, name, {mgr}.CreateName(text).Get());"),
    "number": ("double", "double value", "double number = 0.0;\n    {mgr}.ReadNumber({v}, number);\n    return number;",
               "{mgr}.CreateNumber(0.0)", "StoreMapEntry(*map, name, {mgr}.CreateNumber(value).Get());"),
    "integer": ("std::int64_t", "std::int64_t value", "std::int64_t number = 0;\n    {mgr}.ReadInteger({v}, number);\n    return number;",
                "{mgr}.CreateInteger(0)", "StoreMapEntry(*map, name, {mgr}.CreateInteger(value).Get());"),
    "date": ("Tsl::CTime", "const Tsl::CTime& time", "Tsl::CTime time;\n    return {mgr}.ReadDate({v}, time) ? time : Tsl::CTime();",
             "{mgr}.CreateTextString(Tsl::CUnicodeString())", "StoreMapEntry(*map, name, {mgr}.CreateDate(time).Get());"),
    "colourspace": ("Tsl::CPtr<IColourSpace>", "IColourSpace* colourSpace",
                    ("Tsl::CPtr<IColourSpace> result;\n    {mgr}.TryReadColourSpace({v}, result, map, name);\n    return result;",
                     "Tsl::CPtr<IColourSpace> result;\n    {mgr}.ReadColourSpaceAt({v}, result, map, {p});\n    return result;"),
                    "{mgr}.CreateEmptyArray()",
                    "if (!colourSpace)\n        TSL_INTERNAL_ERROR();\n    SetMapEntry(*map, name, {mgr}.ColourSpaceToValue(colourSpace).Get());"),
    # a map of streams: each entry a reference to a stream object (the glyph procedures of a Type 3 font)
    "stream": ("Tsl::CPtr<ITypifiedStream>", "ITypifiedStream* stream",
               "Tsl::CPtr<ITypifiedStream> result;\n    {mgr}.ReadStream({v}, result);\n    return result;",
               "{mgr}.CreateStreamObject()",
               "if (!stream)\n        TSL_INTERNAL_ERROR();\n    SetMapEntry(*map, name, {mgr}.CreateStreamReference(stream).Get());"),
    # a map of arrays: each entry an array of the target's whole-array class
    "array": ("{P}", "{T}* array", "{P} result;\n    {mgr}.TryGetTypifiedArray<{TImpl}>({v}, result);\n    return result;",
              "{mgr}.CreateEmptyArray()",
              "if (!array)\n        TSL_INTERNAL_ERROR();\n    SetMapEntry(*map, name, ArrayOfWrapper<{TImpl}>(array));"),
}

# The kinds a map entry's value may be as it stands in the map, for the
# entries read as a wrapper or a typed value: a get-or-create over an entry
# held directly as another kind (a font entry of 42) is the file's damage,
# which it reports, where a read of it answers nothing. Entries read as a
# plain value, a number or a text fall back to their defaults and are not
# checked. Kind codes as the value kinds number them (2 dictionary, 3 array,
# 4 string, 7 name); a stream is only ever named by a reference.
ENTRY_DIRECT_KINDS = {
    "dict": [2], "dict_indirect": [2], "destination": [3, 4, 7], "colourspace": [3, 7],
    "stream": [], "array": [3],
}

WRAP = "{P} result;\n    {mgr}.{tryget}<{TImpl}>(%s, result);\n    return result;"
# The wrap of a dictionary the accessor has just made: the new wrapper writes its fixed names.
WRAP_NEW = "{P} result;\n    {mgr}.TryGetTypifiedNew<{TImpl}>(%s, result);\n    return result;"
CONST_CALL = "return const_cast<{self}*>(this)->{name}();"
CONST_CALL_AT = "return const_cast<{self}*>(this)->{name}(index);"
# A get-or-create looks at what the key holds before anything changes: a
# value of another alternative of the key is the host's call that does not
# fit (an internal error, a null result), a value the key does not allow is
# the file's damage; either leaves the entry as it was. A dictionary made
# here is wrapped as made, so that its class writes its fixed names.
GET_OR_CREATE_CHECKED = ("{P} result;\n    const THeldForCreate held = ClassifyHeldForCreate({key}, {allowed}, {kind_names});\n"
                         "    if (held == THeldForCreate::OtherAlternative) {{\n        {other}\n    }}\n"
                         "    if (held == THeldForCreate::Damaged)\n        {refuse}\n"
                         "    if (!{mgr}.{tryget}<{TImpl}>(GetOrCreateValue({key}, indirect).Get(), result, held == THeldForCreate::Nothing))\n        {wrong}")
NEW_DICT = ("Tsl::CPtr<CPdfValue> value = indirect ? {mgr}.CreateNewIndirectValue<{TImpl}>(this) : {mgr}.CreateNewDirectValue<{TImpl}>(this);\n"
            "    {P} result;\n    {mgr}.TryGetTypifiedNew<{TImpl}>(value.Get(), result);\n    %s\n    return result;")
NEW_ARRAY = "Tsl::CPtr<CPdfValue> value = {mgr}.CreateEmptyArray();\n    %s\n    {P} result;\n    {mgr}.TryGetTypifiedArray<{TImpl}>(value.Get(), result);\n    return result;"
ARRAY_COMMON = {
    "remove_at": ("void", "std::int32_t index", "RemoveArrayElement({key}, index);"),
    "clear": ("void", "", "ClearArray({key});"),
    "count": ("std::int32_t", "", "return GetArraySize({key});"),
}

GROUPS = {
    "opt": {
        "has": ("bool", "", "return HasKey({key});"),
        "remove": ("void", "", "RemoveKey({key});"),
    },
    "union": {
        "kind": ("std::int32_t", "", "return GetValueKind({key});"),
    },
    "scalar.value": {
        "get": ("{V}", "", "{V} value = {dflt};\n    return {get}({key}, value) ? value : {dflt};"),
        "set": ("void", "{arg}", "{set}({key}, value);"),
    },
    "scalar.out": {
        "get": ("bool", "{V}& value", "if ({get}({key}, value))\n        return true;\n    value = {dflt};\n    return false;"),
        "set": ("void", "{arg}", "{set}({key}, value);"),
    },
    "scalar.bytes": {
        "get": ("bool", BYTES + "& bytes", "if (GetByteString({key}, bytes))\n        return true;\n    bytes.RemoveAll();\n    return false;"),
        "set": ("void", "const %s& value" % BYTES, "SetByteString({key}, value);"),
    },
    "scalar.enum": {
        "get": ("{enum}", "", "Tsl::CString name;\n    return GetName({key}, name) ? EnumFromName<{enum}>({table}, name) : static_cast<{enum}>({dflt});"),
        "set": ("void", "{enum} value", "SetEnum({key}, {table}, value);"),
        "get_name": ("Tsl::CString", "", "Tsl::CString name;\n    GetName({key}, name);\n    return name;"),
        "set_name": ("void", "const Tsl::CString& name", "SetName({key}, name);"),
    },
    "date": {
        "get": ("Tsl::CTime", "", "Tsl::CTime time;\n    return GetDate({key}, time) ? time : Tsl::CTime();"),
        "get_text": ("Tsl::CUnicodeString", "", "Tsl::CUnicodeString text;\n    GetTextString({key}, text);\n    return text;"),
        "set": ("void", "const Tsl::CTime& time", "SetDate({key}, time);"),
        "set_text": ("void", "const Tsl::CUnicodeString& text", "SetTextString({key}, text);"),
    },
    "subdict": {
        "create": ("{P}", "bool indirect", WRAP_NEW % "CreateDictionary({key}, indirect).Get()"),
        "get_const": ("{CP}", "", CONST_CALL),
        "get": ("{P}", "", "{not_stream}" + WRAP % "GetValue({key}).Get()"),
        "get_or_create": ("{P}", "bool indirect", "{not_stream}" + GET_OR_CREATE_CHECKED),
        "set": ("void", "{T}* item", "SetItem({key}, item);"),
    },
    "tree": {
        "get_const": ("{CP}", "", CONST_CALL),
        "get": ("{P}", "", WRAP % "GetDictionaryValue({key})"),
        "get_or_create": ("{P}", "bool indirect", GET_OR_CREATE_CHECKED),
        "set": ("void", "{T}* item", ERROR_IF_NULL.format("item") + "SetItem({key}, item);"),
    },
    "stream": {
        "get": ("Tsl::CPtr<ITypifiedStream>", "", "Tsl::CPtr<ITypifiedStream> stream;\n    GetStreamValue({key}, stream);\n    return stream;"),
        "get_or_create": ("Tsl::CPtr<ITypifiedStream>", "", "Tsl::CPtr<ITypifiedStream> stream;\n    GetOrCreateStream({key}, stream);\n    return stream;"),
        # a required key has no removal: a null stream is the caller's fault
        "set": ("void", "ITypifiedStream* stream", "{required_null}SetStream({key}, stream);"),
    },
    "colourspace": {
        "get": ("Tsl::CPtr<IColourSpace>", "", "Tsl::CPtr<IColourSpace> colourSpace;\n    GetColourSpace({key}, colourSpace);\n    return colourSpace;"),
        "get_or_create": ("Tsl::CPtr<IColourSpace>", "", "Tsl::CPtr<IColourSpace> colourSpace;\n    if (GetColourSpace({key}, colourSpace))\n        return colourSpace;\n"
                          "    colourSpace = CreateColourSpace();\n    {sib_set}(colourSpace.Get());\n    return colourSpace;"),
        "set": ("void", "IColourSpace* colourSpace", ERROR_IF_NULL.format("colourSpace") + "SetColourSpace({key}, colourSpace);"),
    },
    "dashpattern": {
        "get": ("Tsl::CPtr<IDashPattern>", "", "Tsl::CPtr<IDashPattern> pattern;\n    GetDashPattern({key}, pattern);\n    return pattern;"),
        "get_or_create": ("Tsl::CPtr<IDashPattern>", "", "Tsl::CPtr<IDashPattern> pattern;\n    if (GetDashPattern({key}, pattern))\n        return pattern;\n"
                          "    pattern = CreateDashPattern();\n    {sib_set}(pattern.Get());\n    return pattern;"),
        "set": ("void", "IDashPattern* pattern", ERROR_IF_NULL.format("pattern") + "SetDashPattern({key}, pattern);"),
    },
    "destination": {
        "get_const": ("Tsl::CPtr<const ITypifiedDestination>", "", CONST_CALL),
        "get": ("Tsl::CPtr<ITypifiedDestination>", "", "Tsl::CPtr<ITypifiedDestination> destination;\n    GetTypifiedDestination({key}, destination);\n    return destination;"),
        "create": ("Tsl::CPtr<ITypifiedDestination>", "", "return CreateDestination({key});"),
        "set": ("void", "ITypifiedDestination* destination", "SetDestination({key}, destination);"),
        # the stored destination, or a new empty array where the key holds nothing
        "get_or_create": ("Tsl::CPtr<ITypifiedDestination>", "", "return GetOrCreateDestination({key});"),
    },
    # An appearance (AP's N, R, D): a single appearance is a reference to a
    # stream object, a state map a dictionary without a stream body. Each
    # accessor serves its own alternative and gives null on the other one,
    # writing nothing.
    "appearance": {
        "get": ("Tsl::CPtr<ITypifiedStream>", "", "Tsl::CPtr<ITypifiedStream> stream;\n    GetAppearanceStream({key}, stream);\n    return stream;"),
        "get_or_create": ("Tsl::CPtr<ITypifiedStream>", "", "Tsl::CPtr<ITypifiedStream> stream;\n    GetOrCreateAppearanceStream({key}, stream);\n    return stream;"),
        "set": ("void", "ITypifiedStream* stream", "SetStream({key}, stream);"),
    },
    # The single appearance as a form: a new one is always an indirect stream.
    "appearanceform": {
        "create": ("{P}", "bool", WRAP_NEW % "CreateAppearanceForm({key}).Get()"),
        "get_const": ("{CP}", "", CONST_CALL),
        "get": ("{P}", "", WRAP % "GetAppearanceForm({key}).Get()"),
        "get_or_create": ("{P}", "bool", "const bool made = !HasKey({key});\n    {P} result;\n    {mgr}.TryGetTypified<{TImpl}>(GetOrCreateAppearanceForm({key}).Get(), result, made);\n    return result;"),
        "set": ("void", "{T}* item", "SetItem({key}, item);"),
    },
    "object": {
        "get": ("Tsl::CPtr<IPdfObject>", "", "return GetIndirectObject({key});"),
        "get_or_create": ("Tsl::CPtr<IPdfObject>", "", "return GetOrCreateIndirectObject({key});"),
        "set": ("void", "IPdfObject* object", "SetIndirectObject({key}, object);"),
    },
    "dictarray": dict(ARRAY_COMMON, **{
        "append_new": ("{P}", "bool indirect", NEW_DICT % "AppendNewArrayElement({key}, value);"),
        "append": ("void", "{T}* item", ERROR_IF_NULL.format("item") + "AppendItem({key}, item, false);"),
        "get_at": ("{P}", "std::int32_t index", "if (index < 0)\n        TSL_INTERNAL_ERROR();\n    " + WRAP % "GetArrayElement({key}, index).Get()"),
        "get_at_const": ("{CP}", "std::int32_t index", CONST_CALL_AT),
        "insert_new_at": ("{P}", "std::int32_t index, bool indirect", CHECK_INSERT + NEW_DICT % "InsertNewArrayElement({key}, index, value);"),
        "insert_at": ("void", "std::int32_t index, {T}* item", ERROR_IF_NULL.format("item") + "InsertItem({key}, index, item);"),
        "make_indirect_at": ("void", "std::int32_t index", "MakeArrayElementIndirect({key}, index);"),
    }),
    # indirect objects: an element names its object by a reference
    "objectarray": dict(ARRAY_COMMON, **{
        "get_at": ("Tsl::CPtr<IPdfObject>", "std::int32_t index", "if (index < 0)\n        TSL_INTERNAL_ERROR();\n    return {mgr}.ReadObject(GetArrayElement({key}, index).Get());"),
        "insert_at": ("void", "std::int32_t index, IPdfObject* object", ERROR_IF_NULL.format("object") + "InsertObject({key}, index, object);"),
    }),
    "streamarray": dict(ARRAY_COMMON, **{
        "append_new": ("Tsl::CPtr<ITypifiedStream>", "", "return {sib_insert_new_at}(GetArraySize({key}));"),
        "get_at": ("Tsl::CPtr<ITypifiedStream>", "std::int32_t index", "Tsl::CPtr<ITypifiedStream> stream;\n    GetStreamAt({key}, index, stream);\n    return stream;"),
        "insert_new_at": ("Tsl::CPtr<ITypifiedStream>", "std::int32_t index",
                          CHECK_INSERT + "Tsl::CPtr<CPdfValue> reference = {mgr}.CreateStreamObject();\n    InsertArrayElement({key}, index, reference);\n"
                          "    Tsl::CPtr<ITypifiedStream> stream;\n    if (!{mgr}.ReadStream(reference.Get(), stream))\n        TSL_INTERNAL_ERROR();\n    return stream;"),
        "insert_at": ("void", "std::int32_t index, ITypifiedStream* stream", ERROR_IF_NULL.format("stream") + "InsertStream({key}, index, stream);"),
    }),
    "typedarray": dict(ARRAY_COMMON, **{
        "get": ("{P}", "", "{P} result;\n{single}    GetArrayWrapper<{TImpl}>({key}, result);\n{partner}    return result;"),
        "get_const": ("{CP}", "", CONST_CALL),
        "set": ("void", "{T}* array", "SetValue({key}, ArrayOfWrapper<{TImpl}>(array));"),
    }),
    "arraylist": dict(ARRAY_COMMON, **{
        "append_new": ("{P}", "", NEW_ARRAY % "AppendNewArrayElement({key}, value);"),
        "append": ("void", "{T}* item", "AppendArrayElement({key}, ArrayOfWrapper<{TImpl}>(item));"),
        "get_at": ("{P}", "std::int32_t index", "{P} result;\n    {mgr}.TryGetTypifiedArray<{TImpl}>(GetArrayElement({key}, index).Get(), result);\n    return result;"),
        "insert_new_at": ("{P}", "std::int32_t index", CHECK_INSERT + NEW_ARRAY % "InsertNewArrayElement({key}, index, value);"),
        "insert_at": ("void", "std::int32_t index, {T}* item", "InsertArrayElement({key}, index, ArrayOfWrapper<{TImpl}>(item));"),
    }),
    "scalararray.value": dict(ARRAY_COMMON, **{
        "append": ("void", "{arg}", "{sib_insert_at}({sib_count}(), value);"),
        "remove_at": ("void", "std::int32_t index", "{check_below}RemoveArrayElement({key}, index);"),
        "get_at": ("{V}", "std::int32_t index", "{V} value = {dflt};\n    return {at}({key}, index, value) ? value : {dflt};"),
        "insert_at": ("void", "std::int32_t index, {arg}", "{check_upto}{ins}({key}, index, value);"),
        "set_at": ("void", "std::int32_t index, {arg}", "{set_at}"),
    }),
    "scalararray.bytes": dict(ARRAY_COMMON, **{
        "append": ("void", "{arg}", "{sib_insert_at}({sib_count}(), value);"),
        "remove_at": ("void", "std::int32_t index", "{check_below}RemoveArrayElement({key}, index);"),
        "get_at": ("bool", "std::int32_t index, %s& bytes" % BYTES, "return GetByteStringAt({key}, index, bytes);"),
        "insert_at": ("void", "std::int32_t index, {arg}", "{check_upto}InsertByteString({key}, index, value);"),
        "set_at": ("void", "std::int32_t index, {arg}", "{set_at}"),
    }),
    "scalararray.enum": dict(ARRAY_COMMON, **{
        "append": ("void", "{enum} value", "{sib_insert_at}({sib_count}(), value);"),
        "remove_at": ("void", "std::int32_t index", "{check_below}RemoveArrayElement({key}, index);"),
        "get_at": ("{enum}", "std::int32_t index", "Tsl::CString name;\n    return GetNameAt({key}, index, name) ? EnumFromName<{enum}>({table}, name) : static_cast<{enum}>(-1);"),
        "insert_at": ("void", "std::int32_t index, {enum} value", "{check_upto}InsertEnum({key}, index, {table}, value);"),
        "set_at": ("void", "std::int32_t index, {enum} value", "{set_at}"),
    }),
    # eight numbers per quadrilateral; "order": "array" keeps the points in array order
    "quadpoints": {
        "append": ("void", "const CPdfQuadrilateral& quad", "{sib_insert_at}({sib_count}(), quad);"),
        "remove_at": ("void", "std::int32_t index",
                      "if (index < 0 || index >= {sib_count}())\n        TSL_INTERNAL_ERROR();\n"
                      "    for (int i = 0; i < 8; ++i)\n        RemoveArrayElement({key}, 8 * index);"),
        "clear": ("void", "", "ClearArray({key});"),
        "count": ("std::int32_t", "", "return GetArraySize({key}) / 8;"),
        "get_at": ("bool", "std::int32_t index, CPdfQuadrilateral& quad",
                   "if (index < 0 || index >= {sib_count}())\n        return false;\n    return {quad_get}({key}, index, quad);"),
        "insert_at": ("void", "std::int32_t index, const CPdfQuadrilateral& quad", "{quad_set}({key}, index, quad);"),
    },
}
# A number array whose key has the standard's default array ("default": a
# list): an absent key reads as that array. The count is the range the index
# checks accept, and every change starts from what a read showed: an add,
# insert, set or remove on an absent key writes the default out first, then
# changes it. A clear of an absent key leaves it absent (an empty array would
# be no valid value), and a clear of a present one empties it.
FILL_DEFAULT = ("if (!HasKey({key})) {{\n        static constexpr {V} defaults[] = {defaults};\n"
                "        for (std::int32_t i = 0; i < {dcount}; ++i)\n            {ins}({key}, i, defaults[i]);\n    }}\n    ")
GROUPS["scalararray.value_default"] = dict(GROUPS["scalararray.value"], **{
    "append": ("void", "{arg}", "{sib_insert_at}({sib_count}(), value);"),
    "clear": ("void", "", "ClearArray({key});"),
    "count": ("std::int32_t", "", "return HasKey({key}) ? GetArraySize({key}) : {dcount};"),
    "get_at": ("{V}", "std::int32_t index",
               "if (!HasKey({key})) {{\n        static constexpr {V} defaults[] = {defaults};\n"
               "        return index >= 0 && index < {dcount} ? defaults[index] : {dflt};\n    }}\n"
               "    {V} value = {dflt};\n    return {at}({key}, index, value) ? value : {dflt};"),
    "remove_at": ("void", "std::int32_t index", "{check_below}" + FILL_DEFAULT + "RemoveArrayElement({key}, index);"),
    "insert_at": ("void", "std::int32_t index, {arg}",
                  "if (index < 0 || index > {sib_count}())\n        TSL_INTERNAL_ERROR();\n    " + FILL_DEFAULT + "{ins}({key}, index, value);"),
})
# A number array whose absent key reads as what the rest of the dictionary
# implies ("implied_default": the hand-written function that computes it
# from the item, such as an image's decode array from its colour space). The
# writes follow the default-array form above.
FILL_IMPLIED = ("if (!HasKey({key})) {{\n        const std::vector<{V}> implied = {implied}(*this);\n"
                "        for (std::size_t i = 0; i < implied.size(); ++i)\n            {ins}({key}, static_cast<std::int32_t>(i), implied[i]);\n    }}\n    ")
GROUPS["scalararray.value_implied"] = dict(GROUPS["scalararray.value_default"], **{
    "count": ("std::int32_t", "", "return HasKey({key}) ? GetArraySize({key}) : static_cast<std::int32_t>({implied}(*this).size());"),
    "get_at": ("{V}", "std::int32_t index",
               "if (!HasKey({key})) {{\n        const std::vector<{V}> implied = {implied}(*this);\n"
               "        return index >= 0 && static_cast<std::size_t>(index) < implied.size() ? implied[index] : {dflt};\n    }}\n"
               "    {V} value = {dflt};\n    return {at}({key}, index, value) ? value : {dflt};"),
    "remove_at": ("void", "std::int32_t index", "{check_below}" + FILL_IMPLIED + "RemoveArrayElement({key}, index);"),
    "insert_at": ("void", "std::int32_t index, {arg}",
                  "if (index < 0 || index > {sib_count}())\n        TSL_INTERNAL_ERROR();\n    " + FILL_IMPLIED + "{ins}({key}, index, value);"),
})
# The forms a key's default array selects, by the form its type gives.
DEFAULT_ARRAY_FORMS = {"scalararray.value": "scalararray.value_default"}

for _variant in ("map", "selfmap", "customkeys"):
    GROUPS[_variant] = {
        "create_entry": ("{E}", "const Tsl::CString& name", "{make}\n    Tsl::CPtr<CPdfValue> value = {new};\n    StoreMapEntry(*map, name, value.Get());\n    {read_new}"),
        "get_entry": ("{E}", "const Tsl::CString& name", "{find}\n    if (!map)\n        return {{}};\n    {read_lookup}"),
        "count": ("std::int32_t", "", "{find}\n    return map ? {entry_count} : 0;"),
        "key_at": ("Tsl::CString", "std::int32_t index", "{find}\n    if (!map)\n        TSL_INTERNAL_ERROR();\n    Tsl::CString name;\n    map->GetKeyAt(name, {position});\n    return name;"),
        "at": ("{E}", "std::int32_t index", "{find}\n    if (!map)\n        TSL_INTERNAL_ERROR();\n    {read_at}"),
        # An entry already there is read as it stands: nothing is made or
        # moved. (The item's own entries are refused by name first.)
        "get_or_create_entry": ("{E}", "const Tsl::CString& name",
                                ("{{\n        {find}\n        if (map && map->HasKey(name)) {{\n            {refuse_entry}{read_get_depth3}\n        }}\n    }}\n    {make}\n"
                                 if _variant == "map" else
                                 "{make}\n    if (map->HasKey(name)) {{\n        {read_get_depth2}\n    }}\n")
                                + "    Tsl::CPtr<CPdfValue> value = {new};\n    StoreMapEntry(*map, name, value.Get());\n    {read_new}"),
        "remove_entry": ("void", "const Tsl::CString& name", "{find_remove}\n    RemoveMapEntry(map, name);"),
        "set_entry": ("void", "const Tsl::CString& name, {Earg}", "{make}\n    {store}"),
    }

# The state maps of an appearance, by the kind of their entries: streams, or
# forms over streams. A new entry is always a new stream object.
def _statemap(E, Earg, read, store, new):
    lookup = "const CPdfDictionary* map = GetStateMap({key});\n    "
    return {
        "create_entry": (E, "const Tsl::CString& state",
                         "CPdfDictionary* map = GetOrCreateStateMap({key});\n    if (!map)\n        return {{}};\n"
                         "    Tsl::CPtr<CPdfValue> value = " + new + ";\n    SetMapEntry(*map, state, value.Get());\n    "
                         + read("value.Get()").replace("TryGetTypified<", "TryGetTypifiedNew<")),
        "get_entry": (E, "const Tsl::CString& state", lookup + "if (!map)\n        return {{}};\n    " + read("map->Lookup(state)")),
        "count": ("std::int32_t", "", lookup + "return map ? static_cast<std::int32_t>(map->GetCount()) : 0;"),
        "key_at": ("Tsl::CString", "std::int32_t index",
                   lookup + "if (!map)\n        TSL_INTERNAL_ERROR();\n    Tsl::CString state;\n    map->GetKeyAt(state, index);\n    return state;"),
        "at": (E, "std::int32_t index", lookup + "if (!map)\n        TSL_INTERNAL_ERROR();\n    " + read("map->GetValueAt(index)")),
        "get_or_create_entry": (E, "const Tsl::CString& state",
                                "CPdfDictionary* map = GetOrCreateStateMap({key});\n    if (!map)\n        return {{}};\n"
                                "    if (!map->HasKey(state)) {{\n        Tsl::CPtr<CPdfValue> value = " + new + ";\n"
                                "        SetMapEntry(*map, state, value.Get());\n    }}\n    " + read("map->Lookup(state)")),
        "remove_entry": ("void", "const Tsl::CString& state",
                         "CPdfDictionary* map = GetStateMapForUpdate({key});\n    RemoveMapEntry(map, state);"),
        "set_entry": ("void", "const Tsl::CString& state, " + Earg,
                      "CPdfDictionary* map = GetOrCreateStateMap({key});\n    if (!map)\n        return;\n    " + store),
    }


GROUPS["statemap.stream"] = _statemap(
    "Tsl::CPtr<ITypifiedStream>", "ITypifiedStream* stream",
    lambda v: "Tsl::CPtr<ITypifiedStream> stream;\n    ReadAppearanceStream(%s, stream);\n    return stream;" % v,
    "if (!stream)\n        TSL_INTERNAL_ERROR();\n    SetMapEntry(*map, state, {mgr}.CreateStreamReference(stream).Get());",
    "{mgr}.CreateStreamObject()")
GROUPS["statemap.form"] = _statemap(
    "{P}", "{T}* item",
    lambda v: "{P} result;\n    if (CPdfValue* entry = %s; IsAppearanceStream(entry))\n        {mgr}.TryGetTypified<{TImpl}>(entry, result);\n    return result;" % v,
    "if (!item) {{\n        RemoveMapEntry(map, state);\n        return;\n    }}\n    SetMapEntry(*map, state, {mgr}.GetValueOfTypified<{T}>(item).Get());",
    "{mgr}.CreateStreamObject()")

# Which field of a key picks the form of a group.
VARIANT = {"scalar": "type", "enumraw": "type", "scalararray": "type"}
# enumraw is the enumeration group with its raw-name operations.
ALIAS = {"enumraw": "scalar"}
