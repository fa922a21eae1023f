#!/usr/bin/env python3
"""Writes the table of every operation of the typed classes that makes a new
stream object: the get-or-create of a stream key (and of a union's stream
alternative), of a single appearance, the new elements of a stream array and
the new entries of a map or a state map of streams, inherited ones included.
Each row names the class that holds the operation, the operation, the class
a stream of that key is (where it is a kind with names of its own; else the
plain stream dictionary) and a function that calls the operation on an item
of the class. A stream key added to the schema is a new row as it lands.

usage: stream_getters.py SCHEMA_DIR OUTPUT
"""
import os
import sys

# The kind of stream a key holds, where that kind fixes names of its own:
# by key, and by class and key where the key's name alone does not tell.
STREAM_KINDS = {
    "Metadata": "MetadataStreamDict",
    "Thumb": "ImageDict",
    "Snapshot": "ImageDict",
    "Extends": "ObjectStreamDict",
    "UseCMap": "CMapStreamDict",
    "Sound": "SoundDict",
    "3DD": "3DStreamDict",
    "ResFork": "EmbeddedFileStreamDict",
}
STREAM_KINDS_OF_CLASS = {
    ("AlternateImageDict", "Image"): "ImageDict",
    ("MovieDict", "Poster"): "ImageDict",
    ("Type0FontDict", "Encoding"): "CMapStreamDict",
    # Appearances, icons and overlays are forms.
    ("AppearanceStreamDict", "N"): "Type1FormDict",
    ("AppearanceStreamDict", "R"): "Type1FormDict",
    ("AppearanceStreamDict", "D"): "Type1FormDict",
    ("AppearanceCharacteristicsDict", "I"): "Type1FormDict",
    ("AppearanceCharacteristicsDict", "RI"): "Type1FormDict",
    ("AppearanceCharacteristicsDict", "IX"): "Type1FormDict",
    ("RedactionAnnotationDict", "RO"): "Type1FormDict",
    ("3DViewDict", "O"): "Type1FormDict",
}
PLAIN = "StreamDict"


def making(op):
    """The arguments of an operation that makes a new stream object; None for
    any other operation."""
    group, kind = op.group, op.op
    entry = op.record.get("entry")
    if group in ("stream", "appearance") and kind == "get_or_create":
        return ""
    if group == "streamarray" and kind == "append_new":
        return ""
    if group == "streamarray" and kind == "insert_new_at":
        return "0"
    if group in ("map", "selfmap", "statemap") and entry == "stream" and kind in ("create_entry", "get_or_create_entry"):
        return 'Tsl::CString("G1")'
    return None


def main():
    schema_dir, output = sys.argv[1], sys.argv[2]
    sys.path.insert(0, schema_dir)
    import schema_model as g

    schema = g.Schema(schema_dir)
    rows = []
    owners = set()
    for name in sorted(schema.classes):
        for op in g.interface_operations(schema, name):
            arguments = making(op)
            if arguments is None:
                continue
            owner_key = schema.owner_of(name, op.key) if schema.classes[name].get("base") else name
            kind = STREAM_KINDS_OF_CLASS.get((owner_key, op.key)) or STREAM_KINDS.get(op.key, PLAIN)
            if kind not in schema.classes:
                raise SystemExit("stream_getters.py: %s is no class of the schema" % kind)
            rows.append((name, op.name, kind, arguments))
            owners.add(name)
    lines = ["// Written from the dictionary schema by tests/Quillon/Typified/stream_getters.py; do not edit.\n",
             "#pragma once\n\n"]
    for name in sorted(owners):
        lines.append('#include "Typified.%s.h"\n' % name)
    lines.append("\nnamespace StreamGettersTest {\n\n")
    lines.append("struct TStreamGetter {\n"
                 "    const char16_t* owner;  // the registered name of the class that holds the operation\n"
                 "    const char* operation;\n"
                 "    const char16_t* kind;   // the registered name of the class the new stream is\n"
                 "    Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> (*make)(Quillon::AutoTypified::ITypifiedItem& item);\n"
                 "};\n\n")
    lines.append("inline const TStreamGetter StreamGetters[] = {\n")
    for name, operation, kind, arguments in rows:
        lines.append('    {u"Typified.%s", "%s", u"Typified.%s",\n'
                     "     [](Quillon::AutoTypified::ITypifiedItem& item) -> Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> {\n"
                     "         return dynamic_cast<Quillon::AutoTypified::I%s&>(item).%s(%s);\n"
                     "     }},\n" % (name, operation, kind, name, operation, arguments))
    lines.append("};\n\n} // namespace StreamGettersTest\n")
    text = "".join(lines)
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
