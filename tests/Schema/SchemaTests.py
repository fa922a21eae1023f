#!/usr/bin/env python3
"""Checks of the dictionary schema: every count it states holds, every name it
refers to exists, and the generator accepts it.

Run: SchemaTests.py [--schema DIR] (default: Quillon/Schema of this checkout).
"""

import contextlib
import io
import json
import os
import re
import sys
import shutil
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA_DIR = os.path.join(HERE, "..", "..", "Quillon", "Schema")
if "--schema" in sys.argv:
    at = sys.argv.index("--schema")
    SCHEMA_DIR = sys.argv[at + 1]
    del sys.argv[at:at + 2]
sys.path.insert(0, SCHEMA_DIR)

import accessor_groups  # noqa: E402
import generate  # noqa: E402

SCALAR_TYPES = set(accessor_groups.TYPES)
ARRAY_ELEMENT_TYPES = {t for t, row in accessor_groups.TYPES.items() if row[4] or row[6] == "enum"}
TARGETED_GROUPS = {"subdict", "tree", "dictarray", "typedarray", "arraylist"}


class SchemaTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.schema = generate.Schema(SCHEMA_DIR)

    # -- classes --------------------------------------------------------------

    def all_keys(self):
        for c in self.schema.classes.values():
            for k in c["keys"]:
                yield c, k
                for a in k.get("alternatives", []):
                    yield c, dict(a, key=k["key"] + "/" + a["alt"])

    def test_operation_counts(self):
        for name, c in self.schema.classes.items():
            with self.subTest(cls=name):
                self.assertEqual(generate.operation_count(self.schema, name), c["operations"])
        for name, a in self.schema.arrays.items():
            with self.subTest(array=name):
                self.assertEqual(len(generate.array_operations(self.schema, a)), a["operations"])

    def test_operation_names_are_unique_per_interface(self):
        # A name may occur twice only as the plain and const forms of one getter,
        # as the Clone of a base and of the interface itself, or as the two
        # forms of an append or insert, a new element's and a given one's,
        # which differ by their arguments.
        for name in self.schema.classes:
            seen = {}
            for op in generate.interface_operations(self.schema, name):
                seen.setdefault(op.name, []).append(op.op)
            for op_name, kinds in seen.items():
                with self.subTest(cls=name, operation=op_name):
                    if len(kinds) > 1:
                        plain = sorted(k.replace("_const", "") for k in kinds)
                        overloads = sorted(kinds) in (["append", "append_new"], ["insert_at", "insert_new_at"])
                        self.assertTrue(kinds.count("clone") == len(kinds) or (len(kinds) == 2 and plain[0] == plain[1])
                                        or overloads, kinds)

    def test_operation_names_of_their_own_classes(self):
        # The names the class's own description gives, where a family's rule
        # would name them otherwise.
        ops = [op.name for op in generate.interface_operations(self.schema, "3DRenderModeDict")]
        for name in ("GetFCKind", "GetFCAsName", "SetFCAsName", "RemoveFCAt", "GetFC", "GetFCCount", "SetFC", "HasFC", "RemoveFC"):
            self.assertIn(name, ops)
        self.assertFalse([n for n in ops if "FCAsArray" in n])
        ops = [op.name for op in generate.interface_operations(self.schema, "ICCProfileStreamDict")]
        self.assertIn("AddRange", ops)
        self.assertNotIn("AppendRange", ops)
        ops = [op.name for op in generate.array_operations(self.schema, self.schema.arrays["NetworkAnnotationVersion"])]
        self.assertEqual(ops[:4], ["AddResourceDict", "AddObject", "AddStream", "AddOPIVersionDict"])

    def test_known_slots(self):
        ops = [op.name for op in generate.interface_operations(self.schema, "JBIG2DecodeParamDict")]
        self.assertEqual(ops.index("GetJBIG2Globals") + generate.ITEM_OPERATIONS, 22)
        ops = [op.name for op in generate.interface_operations(self.schema, "CatalogDict")]
        self.assertEqual(ops[:4], ["GetVersion", "SetVersion", "HasVersion", "RemoveVersion"])
        self.assertNotIn("HasPages", ops)
        self.assertIn("GetOrCreateOpenActionAsActionsDict", ops)
        ops = [op.name for op in generate.interface_operations(self.schema, "PageObject")]
        self.assertNotIn("AppendContents", ops)
        self.assertNotIn("MakeContentsIndirectAt", ops)
        self.assertIn("MakeAnnotsIndirectAt", ops)

    def test_union_alternatives_after_the_whole_name(self):
        # The optional-content style names a union's alternative after the
        # operation, in the slots its interface gives.
        ops = [op.name for op in generate.interface_operations(self.schema, "OptionalContentConfigurationDict")]
        at = generate.ITEM_OPERATIONS
        self.assertEqual(ops.index("GetOrderKind") + at, 66)
        self.assertEqual(ops.index("CreateOrderElementAsOptionalContentGroupDict") + at, 67)
        self.assertEqual(ops.index("MakeOrderElementIndirectAsOptionalContentGroupDict") + at, 76)
        self.assertEqual(ops.index("GetOrderCountAsArray") + at, 81)
        self.assertEqual(ops.index("CreateOrderElementAtAsArray") + at, 83)
        self.assertEqual(ops.index("HasOrder") + at, 85)
        self.assertEqual(ops.index("CreateRBGroupsElementAt") + at, 97)
        ops = [op.name for op in generate.interface_operations(self.schema, "MagnificationRangeDict")]
        self.assertEqual(ops[4:11], ["GetMaxKind", "GetMaxAsNumber", "SetMaxAsNumber", "GetMaxAsName",
                                     "SetMaxAsName", "HasMax", "RemoveMax"])
        # The other styles keep the alternative beside the key.
        ops = [op.name for op in generate.interface_operations(self.schema, "ImageDict")]
        self.assertIn("GetOrCreateOCGroup", ops)

    def test_groups_and_types(self):
        for c, k in self.all_keys():
            with self.subTest(cls=c["name"], key=k["key"]):
                self.assertIn(k["group"], self.schema.style(c["naming"])["groups"])
                if "since" in k:
                    self.assertIn(k["since"], generate.VERSIONS)
                if k["group"] == "scalar":
                    self.assertIn(k.get("type"), SCALAR_TYPES)
                if k["group"] == "scalararray":
                    self.assertIn(k.get("type"), ARRAY_ELEMENT_TYPES)
                if k.get("type") == "enum":
                    self.assertIn(k["enum"], self.schema.enums)
                if k["group"] in TARGETED_GROUPS or k.get("entry") == "dict":
                    target = k["target"]
                    self.assertTrue(target in self.schema.classes or target in self.schema.arrays
                                    or target in self.schema.hand_arrays
                                    or target in self.schema.known or generate.is_union_array(target), target)

    def test_hand_written_arrays_have_their_headers(self):
        src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Quillon", "Src")
        for name, header in self.schema.hand_arrays.items():
            with self.subTest(array=name):
                self.assertTrue(os.path.isfile(os.path.join(src, header)), header)

    def test_required_keys_have_no_default_pair(self):
        for name in self.schema.classes:
            for op in generate.interface_operations(self.schema, name):
                if op.op in ("has", "remove") and op.key:
                    with self.subTest(cls=name, key=op.key):
                        self.assertFalse(op.record.get("required", False))

    def test_every_key_has_a_key_name(self):
        names = set(self.schema.all_key_names())
        for c, k in self.all_keys():
            self.assertIn(k["key"].split("/")[0], names)
        for pairs in self.schema.fixed_by_class.values():
            for key, _ in pairs:
                self.assertIn(key, names)
        self.assertEqual(len(names), len(set(generate.key_global(n) for n in names)))

    def test_fixed_names_have_one_source(self):
        # The names a class writes stand in its own record only; a key of a
        # class that the binding writes has the fixed group, and every key of
        # the fixed group has its name there.
        self.assertFalse(os.path.exists(os.path.join(SCHEMA_DIR, "fixed-names.json")))
        for name, c in self.schema.classes.items():
            with self.subTest(cls=name):
                fixed = dict(self.schema.fixed_by_class.get(name, []))
                for key in fixed:
                    groups = [k["group"] for k in c["keys"] if k["key"] == key]
                    self.assertTrue(not groups or groups == ["fixed"], groups)
                for k in c["keys"]:
                    if k["group"] == "fixed":
                        self.assertIn(k["key"], fixed)

    def test_fixed_names_the_standard_gives(self):
        fixed = self.schema.fixed_by_class
        self.assertEqual(fixed["ObjectStreamDict"], [("Type", "ObjStm")])
        self.assertEqual(fixed["ExternalProjectionAnnotationDataDict"], [("Type", "ExData"), ("Subtype", "3DM")])
        # URLType is the host's to set: Browser is what an absent key means.
        self.assertEqual(fixed["CertificateSeedValueDict"], [("Type", "SVCert")])
        self.assertEqual(fixed["SecurityHandlerDict"], [("Filter", "Standard")])

    def test_fixed_name_table_size(self):
        by_subsystem = {}
        for name in self.schema.fixed_by_class:
            subsystem = self.schema.known[name]
            by_subsystem[subsystem] = by_subsystem.get(subsystem, 0) + 1
        # the page-label dictionary carries its own Type beside the fifteen;
        # the user-properties attribute object names its owner O beside the
        # four Types of the structure dictionaries
        self.assertEqual(by_subsystem, {7: 16, 10: 11, 11: 2, 13: 11, 15: 5, 16: 2, 17: 12, 18: 13, 19: 21, 20: 2,
                                        21: 12, 22: 13, 23: 24, 24: 32, 25: 10})

    def test_key_tables(self):
        rows = self.schema.key_table("OutlineItemDict")
        self.assertEqual([r[0] for r in rows][-3:], ["First", "Last", "Count"])
        rows = dict((r[0], r[1:]) for r in self.schema.key_table("PageObject"))
        self.assertEqual(rows["LastModified"], (3, False))
        self.assertEqual(rows["AF"], (8, False))
        self.assertEqual(rows["Parent"], (0, True))
        self.assertEqual(len(self.schema.key_table("CatalogDict")), 32)
        self.assertEqual(len(self.schema.key_table("PageObject")), 33)

    # -- enumerations ---------------------------------------------------------

    def test_enumeration_totals(self):
        doc = self.schema.enumerations
        totals = doc["totals"]
        tables = [t for e in doc["enumerations"] for t in e["tables"]]
        external = [t for e in doc["external"] for t in e["tables"]]
        rows = sum(len(t["rows"]) for t in tables) + sum(t["row_count"] for t in external)
        added = sum(len(e.get("mended", {}).get("added", [])) for e in doc["enumerations"])
        dropped = sum(len(e.get("mended", {}).get("dropped", [])) for e in doc["enumerations"])
        self.assertEqual(len(doc["enumerations"]) + len(doc["external"]), totals["enumerations"])
        self.assertEqual(len(tables) + len(external), totals["tables"])
        self.assertEqual(rows - added + dropped, totals["rows"])
        sizes = [len(t["rows"]) for t in tables] + [t["row_count"] for t in external]
        self.assertEqual(sizes.count(0), totals["empty_tables"])
        self.assertEqual(max(sizes), totals["largest_table"])
        longest = max((r[0] for t in tables for r in t["rows"]), key=len)
        self.assertEqual(longest, totals["longest_name"])
        stated_single = sum(1 for e in doc["enumerations"] for s in e["stated_rows"] if s == 1)
        self.assertEqual(stated_single, totals["single_row_tables"])

    def test_enumeration_rows_match_what_is_stated(self):
        for e in self.schema.enumerations["enumerations"]:
            with self.subTest(enumeration=e["name"]):
                mended = e.get("mended", {})
                change = len(mended.get("added", [])) - len(mended.get("dropped", []))
                sizes = [len(t["rows"]) for t in e["tables"]]
                self.assertEqual(sizes[0] - change, e["stated_rows"][0])
                self.assertEqual(sizes[1:], e["stated_rows"][1:])

    def test_group_counts(self):
        groups = {}
        for e in self.schema.enumerations["enumerations"]:
            groups[e["group"]] = groups.get(e["group"], 0) + 1
        for group, count in self.schema.enumerations["group_counts"].items():
            self.assertEqual(groups[group], count, group)

    def test_table_rules(self):
        table_names = set()
        for e in self.schema.enumerations["enumerations"]:
            for t in e["tables"]:
                with self.subTest(table=t["name"]):
                    self.assertNotIn(t["name"], table_names)
                    table_names.add(t["name"])
                    names = [r[0] for r in t["rows"]]
                    self.assertEqual(len(names), len(set(names)))
                    for n, v in t["rows"]:
                        self.assertTrue(0 < len(n.encode()) < 64)
                        self.assertGreaterEqual(v, 0)
            generate.enum_constants(e)  # identifiers must not clash

    def test_mended_rows(self):
        enums = self.schema.enums
        rows = enums["TStructureTreeElementDictS"]["tables"][0]["rows"]
        self.assertIn(["L", 20], rows)
        self.assertIn(["List", 20], rows)
        self.assertLess(rows.index(["List", 20]), rows.index(["L", 20]))  # written back as "L"
        self.assertNotIn("EnumCount", [r[0] for r in enums["TType0FontDictEncoding"]["tables"][0]["rows"]])
        # synonyms stay where the tables put them
        filters = enums["TStreamFilter"]["tables"][0]["rows"]
        self.assertEqual(filters[0:2], [["AHx", 0], ["ASCIIHexDecode", 0]])
        blends = enums["TBlendMode"]["tables"][0]["rows"]
        self.assertEqual(blends[-4:], [["Hue", 13], ["Saturation", 14], ["Color", 15], ["Luminosity", 16]])
        named = enums["TNamedActionsDictN"]["tables"][0]["rows"]
        self.assertEqual(len(named), 30)
        self.assertEqual(len(set(v for _, v in named)), 28)
        modes = [r[0] for r in enums["T3DRenderModeDictSubtype"]["tables"][0]["rows"]]
        self.assertEqual(len(modes), 15)
        self.assertEqual(modes[0], "Solid")
        self.assertEqual(modes[-1], "ShadedIllustration")
        self.assertIn("TransparentBoundingBoxOutline", modes)
        styles = enums["T3DAnimationStyleDictSubtype"]["tables"][0]["rows"]
        self.assertEqual(styles, [["None", 0], ["Linear", 1], ["Oscillating", 2]])

    def test_enumerations_referenced_exist_and_are_used(self):
        used = set()
        for c, k in self.all_keys():
            if k.get("enum"):
                used.add(k["enum"])
        self.assertTrue(used <= set(self.schema.enums), used - set(self.schema.enums))

    # -- generator ------------------------------------------------------------

    def test_generator_runs(self):
        files = generate.outputs(self.schema, with_classes=False)
        self.assertIn("Typified.Enumerations.h", files)
        text = files["Typified.KeyNames.cpp"]
        self.assertIn('const Tsl::CString Key_Pages("Pages");', text)

    def test_generated_interfaces_declare_the_stated_operations(self):
        # What the compiler sees: the pure operations each generated root
        # interface declares, beside the ten of the typed item.
        files = generate.outputs(self.schema, with_classes=True)
        stated = {"CatalogDict": 247, "PageObject": 218, "ViewerPreferencesDict": 93,
                  "DocumentInformationDict": 60, "FileTrailerDict": 49}
        for name, c in self.schema.classes.items():
            if c.get("base"):
                continue
            with self.subTest(name=name):
                header = files["Typified.%s.h" % name]
                declared = header.count(") = 0;") + header.count(") const = 0;")
                self.assertEqual(declared + generate.ITEM_OPERATIONS, c["operations"])
                if name in stated:
                    self.assertEqual(declared + generate.ITEM_OPERATIONS, stated[name])
        for name, a in self.schema.arrays.items():
            with self.subTest(name=name):
                header = files["Typified.%s.h" % name]
                self.assertEqual(header.count(") = 0;") + header.count(") const = 0;"), a["operations"])

    # -- union arrays ---------------------------------------------------------

    def test_union_arrays_declare_six_operations_per_kind_and_three(self):
        import generate_unions
        files = generate.outputs(self.schema, with_classes=True)
        unions, pairs, _, _ = generate_unions.records(self.schema)
        self.assertEqual(len(unions), 19)
        for record in unions:
            name = generate_unions.union_name(record)
            with self.subTest(name=name):
                header = files["Typified.%s.h" % name]
                declared = header.count(") = 0;") + header.count(") const = 0;")
                self.assertEqual(declared, 6 * len(record["kinds"]) + 3)
                self.assertIn("I%s: %d operations" % (name, declared), files["Typified.Operations.txt"])
        for record in pairs:
            header = files["Typified.%s.h" % record["name"]]
            self.assertEqual(header.count(") = 0;") + header.count(") const = 0;"), 8)
            header = files["Typified.%s.h" % record["collection"]]
            self.assertEqual(header.count(") = 0;") + header.count(") const = 0;"), 7)

    def with_extra_file(self, name, doc, edit=None):
        import json
        import shutil
        import tempfile
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        for f in os.listdir(SCHEMA_DIR):
            if f.endswith(".json"):
                shutil.copy(os.path.join(SCHEMA_DIR, f), folder)
        if edit:
            edit(folder)
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            json.dump(doc, f)
        return generate.Schema(folder)

    def test_a_union_kind_naming_an_unknown_class_fails_generation(self):
        import json

        def edit(folder):
            path = os.path.join(folder, "union-arrays.json")
            with open(path, encoding="utf-8") as f:
                doc = json.load(f)
            doc["kinds"]["Nowhere"] = {"value": "dict", "target": "NowhereDict"}
            doc["unions"].append({"kinds": ["Nowhere"], "used_by": []})
            with open(path, "w", encoding="utf-8") as f:
                json.dump(doc, f)
        schema = self.with_extra_file("extra.json", {"naming": "graphics", "classes": []}, edit)
        with self.assertRaisesRegex(generate.SchemaError, "NowhereDict"):
            generate.outputs(schema, with_classes=True)

    def test_decode_parameters_are_told_the_key_of_their_filters(self):
        files = generate.outputs(self.schema, with_classes=True)
        body = files["Typified.StreamDictImpl.cpp"]
        self.assertIn("->SetKindsFrom(Key_Filter);", body)
        self.assertIn("->SetKindsFrom(Key_FFilter);", body)
        self.assertIn("SetKindSource(key, FilterParameterDictArrayKindsByPartner);",
                      files["Typified.FilterParameterDictArrayImpl.cpp"])


    # -- the listing is what the headers declare --------------------------------

    def listing(self):
        text = generate.outputs(self.schema, with_classes=False)["Typified.Operations.txt"]
        listed = {}
        for block in text.split("\n\n"):
            lines = block.strip().splitlines()
            m = re.match(r"^I(\w+)(?: : I\w+)?: (\d+) operations$", lines[0]) if lines else None
            if m:
                listed[m.group(1)] = [line.split()[1] for line in lines[1:]]
        return listed

    def test_listing_matches_the_headers_in_order(self):
        files = generate.outputs(self.schema, with_classes=True)
        listed = self.listing()
        for name, c in self.schema.classes.items():
            with self.subTest(cls=name):
                header = files["Typified.%s.h" % name]
                declared = re.findall(r"virtual [^;(]*?(\w+)\([^)]*\)(?: const)? = 0;", header)
                self.assertEqual(listed[name][-len(declared):], declared)
                self.assertEqual(len(listed[name]) + generate.ITEM_OPERATIONS, generate.operation_count(self.schema, name))
                if not c.get("base"):
                    self.assertEqual(declared[-2:], ["Clone", "GetHashCode"])
                else:
                    self.assertEqual(declared[-1], "Clone")

    def test_stream_image_form_and_resource_operations_in_their_order(self):
        def pair(word):
            return ["Get%s" % word, "Set%s" % word]

        def opt(word):
            return ["Has%s" % word, "Remove%s" % word]

        def filters(key):
            return (["Get%sKind" % key] + pair(key) + ["Append%s" % key, "Remove%sAt" % key, "Clear%s" % key,
                    "Get%sCount" % key, "Get%sAt" % key, "Insert%sAt" % key] + opt(key))

        def params(key):
            return ["Remove%sAt" % key, "Get" + key, "Get" + key, "Get%sCount" % key, "Set" + key] + opt(key)

        def subdict(key):
            return ["Create" + key, "Get" + key, "Get" + key, "GetOrCreate" + key, "Set" + key]

        def dictarray(key):
            return ["CreateNew%sElement" % key, "Append" + key, "Remove%sAt" % key, "Clear" + key, "Get%sAt" % key,
                    "Get%sAt" % key, "Get%sCount" % key, "CreateNew%sElementAt" % key, "Insert%sAt" % key,
                    "Make%sElementIndirect" % key] + opt(key)

        def numbers(key):
            return ["Append" + key, "Remove%sAt" % key, "Clear" + key, "Get%sCount" % key, "Get%sAt" % key,
                    "Insert%sAt" % key, "Set%sAt" % key]

        def stream(key):
            return ["Get" + key, "GetOrCreate" + key, "Set" + key] + opt(key)

        def entries(key, create=True, remove=True):
            ops = (["Create%sEntry" % key] if create else []) + ["Get%sEntry" % key, "Get%sEntryCount" % key,
                   "Get%sEntryName" % key, "Get%sEntryAt" % key, "GetOrCreate%sEntry" % key]
            return ops + (["Remove%sEntry" % key] if remove else []) + ["Set%sEntry" % key] + opt(key)

        oc = ["GetOCKind"] + subdict("OCGroup") + subdict("OCMembership") + opt("OC")
        casts = ["Sound", "ICCProfileStream", "CMapStream", "Pattern", "3DStream", "ObjectStream", "XRefStream",
                 "Type16Halftone", "EmbeddedFontStream", "EmbeddedFileStream", "MetadataStream", "XObject"]
        stream_ops = (pair("Length") + filters("Filter") + params("DecodeParms") + opt("F") + filters("FFilter")
                      + params("FDecodeParms") + pair("DL") + opt("DL")
                      + [op for c in casts for op in ("As" + c, "As" + c)] + ["Clone", "GetHashCode"])
        xobject_ops = stream_ops + opt("Type") + pair("Subtype") + ["AsImage"] * 2 + ["AsType1Form"] * 2 + ["Clone"]
        image_own = (pair("Width") + pair("Height") + ["GetColorSpace", "GetOrCreateColorSpace", "SetColorSpace"]
                     + opt("ColorSpace") + pair("BitsPerComponent") + opt("BitsPerComponent")
                     + ["GetIntent", "GetIntentName", "SetIntent", "SetIntentName"] + opt("Intent")
                     + pair("ImageMask") + opt("ImageMask")
                     + ["GetMaskKind"] + subdict("Mask") + numbers("Mask") + opt("Mask")
                     + numbers("Decode") + opt("Decode") + pair("Interpolate") + opt("Interpolate")
                     + dictarray("Alternates") + subdict("SMask") + opt("SMask")
                     + pair("SMaskInData") + opt("SMaskInData") + pair("Name") + opt("Name")
                     + pair("StructParent") + opt("StructParent") + pair("ID") + opt("ID")
                     + subdict("OPI") + opt("OPI") + stream("Metadata") + oc + dictarray("AF")
                     + subdict("Measure") + opt("Measure") + subdict("PtData") + opt("PtData")
                     + numbers("Matte") + opt("Matte") + ["Clone"])
        form_own = (pair("FormType") + opt("FormType") + pair("BBox") + pair("Matrix") + opt("Matrix")
                    + subdict("Resources") + opt("Resources") + subdict("Group") + opt("Group")
                    + subdict("Ref") + opt("Ref") + stream("Metadata") + entries("PieceInfo")
                    + ["GetLastModified", "GetLastModifiedText", "SetLastModified", "SetLastModifiedText"]
                    + opt("LastModified") + pair("StructParent") + opt("StructParent")
                    + pair("StructParents") + opt("StructParents") + subdict("OPI") + opt("OPI") + oc
                    + pair("Name") + opt("Name") + dictarray("AF") + subdict("Measure") + opt("Measure")
                    + subdict("PtData") + opt("PtData") + ["Clone"])
        resource_ops = (entries("ExtGState") + entries("ColorSpace", create=False, remove=False) + entries("Pattern")
                        + entries("Shading") + entries("XObject") + entries("Font")
                        + ["AppendProcSet", "RemoveProcSetAt", "ClearProcSet", "GetProcSetCount", "GetProcSetAt",
                           "InsertProcSetAt"] + opt("ProcSet") + entries("Properties") + ["Clone", "GetHashCode"])
        def function_union(key, alt):
            return ["Get%sKind" % key] + subdict(key + alt) + pair(key + "Name") + opt(key)

        def function_array_union(key):
            return ["Get%sKind" % key] + dictarray(key)[:-2] + pair(key + "Name") + opt(key)

        def scalar(key):
            return pair(key) + opt(key)

        halftones = [op for n in ("16", "10", "6", "1") for op in subdict("HTType%sHalftone" % n)]
        gs_ops = (opt("Type") + scalar("LW") + scalar("LC") + scalar("LJ") + scalar("ML")
                  + ["GetD", "GetOrCreateD", "SetD"] + opt("D") + ["GetRI", "GetRIName", "SetRI", "SetRIName"]
                  + opt("RI") + scalar("OP") + scalar("op") + scalar("OPM") + params("Font") + subdict("BG") + opt("BG")
                  + function_union("BG2", "Function") + subdict("UCR") + opt("UCR") + function_union("UCR2", "Function")
                  + function_array_union("TR") + function_array_union("TR2")
                  + ["GetHTKind"] + halftones + ["GetHTStream", "GetOrCreateHTStream", "SetHTStream"]
                  + pair("HTName") + opt("HT") + scalar("FL") + scalar("SM") + scalar("SA")
                  + ["AppendBM", "RemoveBMAt", "ClearBM", "GetBMCount", "GetBMAt", "InsertBMAt"] + opt("BM")
                  + function_union("SMask", "Dict") + scalar("CA") + scalar("ca") + scalar("AIS") + scalar("TK")
                  + scalar("UseBlackPTComp") + ["Clone", "GetHashCode"])
        listed = self.listing()
        checked = lambda key: numbers(key)
        expected = {"MetadataStreamDict": stream_ops + ["Clone"],
                    "ObjectStreamDict": stream_ops + pair("N") + pair("First") + stream("Extends") + ["Clone"],
                    "XRefStreamDict": stream_ops + pair("Size") + checked("Index") + opt("Index") + scalar("Prev")
                    + checked("W") + ["Clone"],
                    "GraphicsStateParameterDict": gs_ops, "StreamDict": stream_ops, "XObjectDict": xobject_ops, "ImageDict": xobject_ops + image_own,
                    "Type1FormDict": xobject_ops + form_own, "ResourceDict": resource_ops}
        group_ops = opt("Type") + ["AsTransparencyGroupAttributes"] * 2 + ["Clone", "GetHashCode"]
        expected.update({
            "GroupAttributesDict": group_ops,
            "TransparencyGroupAttributesDict": group_ops + ["GetCS", "GetOrCreateCS", "SetCS"] + opt("CS")
            + scalar("I") + scalar("K") + ["Clone"],
            "SoftMaskDict": opt("Type") + pair("S") + subdict("G") + numbers("BC") + opt("BC")
            + function_union("TR", "Function") + ["Clone", "GetHashCode"],
            "ReferenceDict": ["GetPageKind"] + pair("PageInteger") + pair("PageText") + numbers("ID")[:-1] + opt("ID")
            + ["Clone", "GetHashCode"],
            "AlternateImageDict": ["GetImage", "GetOrCreateImage", "SetImage"] + scalar("DefaultForPrinting") + oc
            + ["Clone", "GetHashCode"]})
        for name, ops in expected.items():
            with self.subTest(cls=name):
                self.assertEqual(listed[name], ops)
                self.assertEqual(self.schema.classes[name]["operations"], len(ops) + generate.ITEM_OPERATIONS)

    def test_multimedia_operations_in_their_order(self):
        # The names the multimedia dictionaries give their operations:
        # <Operation><Key>, in the slot order of their groups.
        def opt(key):
            return ["Has" + key, "Remove" + key]

        def scalar(key, required=False):
            return ["Get" + key, "Set" + key] + ([] if required else opt(key))

        def sub(key, required=False):
            return ["Create" + key, "Get" + key, "Get" + key, "GetOrCreate" + key, "Set" + key] + ([] if required else opt(key))

        def array(key, set_at=True, required=False):
            return (["Append" + key, "RemoveAt" + key, "Clear" + key, "GetCount" + key, "GetAt" + key, "InsertAt" + key]
                    + (["SetAt" + key] if set_at else []) + ([] if required else opt(key)))

        def dicts(key, required=False):
            return (["AppendNew" + key, "Append" + key, "RemoveAt" + key, "Clear" + key, "GetAt" + key, "GetAt" + key,
                     "GetCount" + key, "InsertNewAt" + key, "InsertAt" + key, "MakeIndirectAt" + key]
                    + ([] if required else opt(key)))

        def typed(key):
            return ["RemoveAt" + key, "Get" + key, "Get" + key, "GetCount" + key, "Set" + key] + opt(key)

        def casts(*kinds):
            return [op for kind in kinds for op in ("As" + kind, "As" + kind)]

        tail = ["Clone", "GetHashCode"]
        offset = opt("Type") + scalar("S", True) + casts("MediaOffsetTime", "MediaOffsetFrame", "MediaOffsetMarker") + tail
        clip = opt("Type") + scalar("S", True) + scalar("N") + casts("MediaClipData", "MediaClipSection") + tail
        rendition = (opt("Type") + scalar("S", True) + scalar("N") + sub("MH") + sub("BE")
                     + casts("MediaRendition", "SelectorRendition") + tail)
        stream = self.listing()["StreamDict"]
        expected = {
            "MovieDict": array("Aspect") + scalar("Rotate") + ["GetKindPoster", "GetPoster", "SetPoster", "GetStreamPoster",
                         "GetOrCreateStreamPoster", "SetStreamPoster"] + opt("Poster") + tail,
            "MovieActivationDict": (typed("Start") + typed("Duration") + scalar("Rate") + scalar("Volume")
                                    + scalar("ShowControls") + scalar("Mode") + scalar("Synchronous") + array("FWScale")
                                    + array("FWPosition") + tail),
            "SoundDict": (stream + opt("Type") + scalar("R", True) + scalar("C") + scalar("B") + scalar("E") + scalar("CO")
                          + ["GetCP", "GetOrCreateCP", "SetCP"] + opt("CP") + ["Clone"]),
            "TimespanDict": opt("Type") + scalar("V", True) + tail,
            "MediaDurationDict": opt("Type") + scalar("S", True) + sub("T") + tail,
            "MediaOffsetDict": offset,
            "MediaOffsetTimeDict": offset + sub("T", True) + ["Clone"],
            "MediaOffsetFrameDict": offset + scalar("F", True) + ["Clone"],
            "MediaOffsetMarkerDict": offset + scalar("M", True) + ["Clone"],
            "SoftwareIdentifierDict": (opt("Type") + scalar("U", True) + array("L") + scalar("LI") + array("H")
                                       + scalar("HI") + array("OS", set_at=False) + tail),
            "MediaPlayerInfoDict": opt("Type") + sub("PID", True) + opt("MH") + opt("BE") + tail,
            "MediaPlayersDict": opt("Type") + dicts("MU") + dicts("A") + dicts("NU") + tail,
            "MediaClipDict": clip,
            "MediaClipDataDict": (clip + ["GetKindD", "GetStreamD", "GetOrCreateStreamD", "SetStreamD"] + scalar("CT")
                                  + sub("P") + array("Alt") + sub("PL") + sub("MH") + sub("BE") + ["Clone"]),
            "MediaClipDataMHBEDict": scalar("BU") + tail,
            "MediaPermissionsDict": opt("Type") + scalar("TF") + tail,
            "MediaClipSectionDict": clip + sub("D", True) + array("Alt") + sub("MH") + sub("BE") + ["Clone"],
            "MediaClipSectionMHBEDict": sub("B") + sub("E") + tail,
            "MediaCriteriaDict": (opt("Type") + scalar("A") + scalar("C") + scalar("O") + scalar("S") + scalar("R")
                                  + sub("D") + sub("Z") + dicts("V") + array("P", set_at=False)
                                  + array("L", set_at=False) + tail),
            "MinimumBitDepthDict": opt("Type") + scalar("V", True) + scalar("M") + tail,
            "MinimumScreenSizeDict": opt("Type") + array("V", required=True) + scalar("M") + tail,
            "MediaPlayParametersDict": opt("Type") + sub("PL") + sub("MH") + sub("BE") + tail,
            "MediaPlayParametersMHBEDict": (scalar("V") + scalar("C") + scalar("F") + sub("D") + scalar("A")
                                            + scalar("RC") + tail),
            "MediaScreenParametersDict": opt("Type") + sub("MH") + sub("BE") + tail,
            "MediaScreenParametersMHBEDict": scalar("W") + array("B") + scalar("O") + scalar("M") + sub("F") + tail,
            "FloatingWindowParametersDict": (opt("Type") + array("D", required=True) + scalar("RT") + scalar("P")
                                             + scalar("O") + scalar("T") + scalar("UC") + scalar("R") + array("TT")
                                             + tail),
            "RenditionDict": rendition,
            "MediaRenditionDict": rendition + sub("C") + sub("P") + sub("SP") + ["Clone"],
            "SelectorRenditionDict": rendition + dicts("R", True) + ["Clone"],
            "RenditionMHBEDict": sub("C") + tail,
            "SlideshowDict": ["GetResources", "GetResources", "GetOrCreateResources", "SetResources",
                              "GetStartResource", "SetStartResource"] + tail,
        }
        listed = self.listing()
        self.assertEqual(sorted(expected), sorted(n for n, c in self.schema.classes.items() if c["_file"] == "multimedia.json"))
        for name, ops in expected.items():
            with self.subTest(cls=name):
                self.assertEqual(listed[name], ops)
                self.assertEqual(self.schema.classes[name]["operations"], len(ops) + generate.ITEM_OPERATIONS)

    # -- every group of every style has its templates ------------------------------

    def test_every_group_of_every_style_has_templates(self):
        for style_name, style in self.schema.styles.items():
            for group, ops in style["groups"].items():
                if group in ("fixed", "presence"):
                    continue
                base = accessor_groups.ALIAS.get(group, group)
                if group in accessor_groups.VARIANT:
                    forms = {row[6] for row in accessor_groups.TYPES.values()}
                    tables = [accessor_groups.GROUPS[base + "." + f] for f in forms if base + "." + f in accessor_groups.GROUPS]
                elif group == "statemap":  # one table per kind of entry
                    tables = [t for name, t in accessor_groups.GROUPS.items() if name.startswith("statemap.")]
                else:
                    tables = [accessor_groups.GROUPS[base]]
                for table in tables:
                    for entry in ops:
                        with self.subTest(style=style_name, group=group, operation=entry[0]):
                            if group == "scalar" and entry[0] in ("get_name", "set_name"):
                                continue
                            if group == "enumraw" and table is not accessor_groups.GROUPS["scalar.enum"]:
                                continue
                            self.assertIn(entry[0], table)

    def test_the_class_list(self):
        known = self.schema.known
        self.assertEqual(len(known), 312)
        for name in self.schema.classes:
            self.assertIn(name, known)
        for name in self.schema.fixed_by_class:
            self.assertIn(name, self.schema.classes)
        self.assertEqual(known["CatalogDict"], 7)
        self.assertEqual(known["XObjectDict"], 10)
        self.assertEqual(known["AnnotationDict"], 17)

    # -- schema errors ---------------------------------------------------------------

    def generate_with(self, classes, listing=None):
        """Runs the generator over the library schema and a further folder
        holding the given class records; (exit code, error text)."""
        with tempfile.TemporaryDirectory() as folder:
            names = listing if listing is not None else [c["name"] for c in classes]
            with open(os.path.join(folder, "dictionary-classes.json"), "w") as f:
                json.dump({"subsystems": {"98": names}}, f)
            with open(os.path.join(folder, "probe.json"), "w") as f:
                json.dump({"subsystem": 98, "naming": "graphics", "classes": classes}, f)
            error = io.StringIO()
            with contextlib.redirect_stderr(error):
                code = generate.main(["--schema", SCHEMA_DIR, "--also", folder, "--emit-only", "--classes",
                                      "--namespace", "Probe", "--out", os.path.join(folder, "out")])
            return code, error.getvalue()

    def test_a_schema_naming_an_undefined_class_fails_with_a_clear_message(self):
        scalar = {"key": "Count", "since": "1.0", "kind": "integer", "group": "scalar", "type": "integer"}
        code, _ = self.generate_with([{"name": "ProbeDict", "keys": [scalar]}])
        self.assertEqual(code, 0)
        cases = [
            ({"name": "ProbeDict", "keys": [{"key": "Sub", "since": "1.0", "kind": "dictionary", "group": "subdict",
                                             "target": "NoSuchThingDict"}]},
             "ProbeDict (probe.json).Sub: the target class NoSuchThingDict is not a dictionary class of the library"),
            ({"name": "ProbeDict", "subtypes": ["NoSuchThingDict"], "keys": []},
             "ProbeDict (probe.json): the subtype class NoSuchThingDict is not a dictionary class of the library"),
            ({"name": "ProbeDict", "keys": [{"key": "Kids", "since": "1.0", "kind": "array", "group": "dictarray",
                                             "target": "NoSuchThingDict"}]},
             "the target class NoSuchThingDict is not a dictionary class"),
            ({"name": "ProbeDict", "keys": [{"key": "Either", "since": "1.0", "kind": "dictionary", "group": "union",
                                             "alternatives": [{"alt": "X", "group": "subdict", "target": "NoSuchThingDict"}]}]},
             "the target class NoSuchThingDict is not a dictionary class"),
            ({"name": "ProbeDict", "keys": [{"key": "List", "since": "1.0", "kind": "array", "group": "typedarray",
                                             "target": "NoSuchThingArray"}]},
             "the array class NoSuchThingArray is not defined by any schema file"),
            ({"name": "ProbeDict", "keys": [{"key": "Odd", "since": "1.0", "kind": "integer", "group": "nosuchgroup"}]},
             "group nosuchgroup has no shape in naming style graphics"),
            ({"name": "ProbeDict", "keys": [{"key": "Odd", "since": "1.0", "kind": "integer", "group": "scalar", "type": "nosuchtype"}]},
             "value type 'nosuchtype' is not one of"),
            # A fixed name without its value would leave every new dictionary
            # of the class without a key the class requires.
            ({"name": "ProbeDict", "keys": [{"key": "Type", "since": "1.0", "required": True, "kind": "name", "group": "fixed"}]},
             "ProbeDict (probe.json).Type: a key of the fixed group without a value in the class's fixed_names"),
            ({"name": "ProbeDict", "fixed_names": [["Subtype", "Probe"]],
              "keys": [{"key": "Type", "since": "1.0", "kind": "name", "group": "fixed"}]},
             "ProbeDict (probe.json).Type: a key of the fixed group without a value"),
            ({"name": "ProbeDict", "fixed_names": [["Type"]], "keys": []},
             "fixed_names must be a list of [key, name] pairs"),
        ]
        for record, message in cases:
            with self.subTest(message=message):
                code, error = self.generate_with([record])
                self.assertEqual(code, 1)
                self.assertIn("schema error: ", error)
                self.assertIn(message, error)
        code, error = self.generate_with([{"name": "ProbeDict", "keys": []}], listing=[])
        self.assertEqual(code, 1)
        self.assertIn("ProbeDict is not a dictionary class of the library; add it to dictionary-classes.json", error)

    def test_a_target_on_the_list_without_schema_file_is_declared_ahead(self):
        # Every listed class has its schema file now: a copy of the schema
        # without the logical-structure file shows its classes declared ahead.
        with tempfile.TemporaryDirectory() as folder:
            for entry in os.listdir(SCHEMA_DIR):
                if entry.endswith(".json") and entry != "logical-structure.json":
                    shutil.copy(os.path.join(SCHEMA_DIR, entry), folder)
            ahead = generate.outputs(generate.Schema(folder), with_classes=True)
        stub = ahead["Typified.StructureTreeRootDictImpl.h"]
        self.assertIn("static constexpr bool Landed = false;", stub)
        self.assertIn("Typified.StructureTreeRootDict.h", ahead)
        self.assertIn("Typified.UserPropertyDictImpl.h", ahead)
        self.assertNotIn("Typified.UserPropertyDictImpl.cpp", ahead)
        files = generate.outputs(self.schema, with_classes=True)
        self.assertIn("static constexpr bool Landed = true;", files["Typified.StructureTreeRootDictImpl.h"])
        self.assertNotIn("static constexpr bool Landed = false;", "".join(v for k, v in files.items() if k.endswith("Impl.h")))
        self.assertIn("static constexpr bool Landed = true;", files["Typified.3DAnnotationDictImpl.h"])
        self.assertIn("static constexpr bool Landed = true;", files["Typified.FontDictImpl.h"])
        self.assertIn("static constexpr bool Landed = true;", files["Typified.PatternDictImpl.h"])
        self.assertIn("static constexpr bool Landed = true;", files["Typified.XObjectDictImpl.h"])
        self.assertIn("static constexpr bool Landed = true;", files["Typified.CatalogDictImpl.h"])

    def test_a_family_follows_its_base_in_naming_and_implements_its_bases_operations(self):
        code, error = self.generate_with([{"name": "ProbeBaseDict", "subtypes": ["ProbeLeafDict"], "keys": []},
                                          {"name": "ProbeLeafDict", "base": "ProbeBaseDict", "naming": "structure", "keys": []}])
        self.assertEqual(code, 1)
        self.assertIn("differs from its family's", error)
        files = generate.outputs(self.schema, with_classes=True)
        leaf = files["Typified.LZWFlateDecodeParamDictImpl.h"]
        # No class between the interface and the typed item: no construction vtable of one.
        self.assertIn("final : public ILZWFlateDecodeParamDict, public CTypifiedItem {", leaf)
        self.assertNotIn("Ops", "".join(v for k, v in files.items() if k.endswith("Impl.h")))
        source = files["Typified.OutlineItemDictImpl.cpp"]
        self.assertIn("COutlineItemDictImpl::GetFirst(", source)  # the base's key, implemented by the class
        self.assertIn("COutlineParentDictImpl::GetFirst(", files["Typified.OutlineParentDictImpl.cpp"])
        # the base's own down-casts are real operations
        base = files["Typified.FilterParamDictImpl.cpp"]
        self.assertIn("TryGetTypifiedOfKind<CLZWFlateDecodeParamDictImpl>(GetPdfValue().Get(), result, IsMade())", base)

    def test_a_file_may_give_its_own_style(self):
        schema = generate.Schema(SCHEMA_DIR, also=[os.path.join(HERE, "AllGroups")], emit_only=True)
        names = [op.name for op in generate.interface_operations(schema, "GroupsAllDict")]
        self.assertIn("GetEitherAsNumber", names)  # its own union_key
        self.assertIn("CreateNewElemsElement", names)  # the rest from the style it extends
        names = [op.name for op in generate.interface_operations(schema, "GroupsLeafDict")]
        self.assertIn("AsGroupsLeaf", names)

    def test_action_operations_at_their_slots(self):
        def slots(name):
            return {i + generate.ITEM_OPERATIONS: op.name
                    for i, op in enumerate(generate.interface_operations(self.schema, name))}

        base = slots("ActionsDict")
        self.assertEqual([base[i] for i in range(10, 32)],
                         ["HasType", "RemoveType", "GetS", "SetS", "GetNextKind", "AppendNewNext", "AppendNext",
                          "RemoveNextAt", "ClearNext", "GetNextAt", "GetNextAt", "GetNextCount", "InsertNewNextAt",
                          "InsertNextAt", "MakeNextIndirectAt", "CreateNext", "GetNext", "GetNext", "GetOrCreateNext",
                          "SetNext", "HasNext", "RemoveNext"])
        pairs = ["GetOCGStateActionDict", "RemoteGoToActionDict", "NamedActionsDict", "URIActionDict",
                 "GoToDPartActionDict", "SubmitFormActionDict", "JavaScriptActionDict", "ImportDataActionDict",
                 "HideActionDict", "ResetFormActionDict", "RenditionActionDict", "LaunchActionDict", "SoundActionDict",
                 "MovieActionDict", "EmbeddedGoToActionDict", "TransitionActionDict", "GoToActionDict",
                 "GoTo3DViewDict", "ThreadActionDict", "RichMediaExecuteActionDict"]
        for index, kind in enumerate(pairs):
            self.assertEqual(base[32 + 2 * index], "As" + kind)
            self.assertEqual(base[33 + 2 * index], "As" + kind)
            own = slots(kind)
            self.assertEqual((own[72], own[73]), ("Clone", "GetHashCode"), kind)
            self.assertEqual(own[self.schema.classes[kind]["operations"] - 1], "Clone", kind)
        hide = slots("HideActionDict")
        self.assertEqual([hide[i] for i in (74, 75, 80, 82, 88, 89, 98, 99)],
                         ["GetTKind", "CreateT", "GetTText", "AppendTText", "SetTTextAt", "AppendNewT",
                          "MakeTIndirectAt", "GetH"])
        launch = slots("LaunchActionDict")
        self.assertEqual([launch[i] for i in (74, 80, 84, 91, 93, 95)],
                         ["GetFKind", "GetFText", "CreateWin", "HasMac", "HasUnix", "GetNewWindow"])
        thread = slots("ThreadActionDict")
        self.assertEqual([thread[i] for i in (81, 84, 86, 91, 96, 102, 104)],
                         ["GetDKind", "GetOrCreateDDestination", "CreateDThread", "CreateDLinkAnnotation", "GetBKind",
                          "GetBInteger", "HasB"])
        # the named action's command also as a raw name, kept for names of other viewers
        self.assertEqual([slots("NamedActionsDict")[i] for i in range(74, 79)],
                         ["GetN", "GetNName", "SetN", "SetNName", "Clone"])
        additional = slots("AdditionalActionsDict")
        self.assertEqual([additional[i] for i in (11, 13, 15, 17, 18, 19)],
                         ["AsAnnotAdditionalActionsDict", "AsFormFieldAdditionalActionsDict",
                          "AsPageObjAdditionalActionsDict", "AsCatalogAdditionalActionsDict", "Clone", "GetHashCode"])
        self.assertEqual([slots("CatalogAdditionalActionsDict")[i] for i in range(20, 27)],
                         ["CreateWC", "GetWC", "GetWC", "GetOrCreateWC", "SetWC", "HasWC", "RemoveWC"])
        self.assertEqual(slots("WindowsLaunchParameterDict")[24], "Clone")


if __name__ == "__main__":
    unittest.main(verbosity=1)
