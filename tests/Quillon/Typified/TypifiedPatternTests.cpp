// The generated DeviceN, function-based and mesh shading, pattern and
// halftone dictionaries: their registration, key tables, down-casts and the
// behaviour of their keys at the edges.
#include "Typified.DeviceNColourSpaceAttributesDictImpl.h"
#include "Typified.DeviceNMixingHintsDictImpl.h"
#include "Typified.DeviceNProcessDictImpl.h"
#include "Typified.FunctionDictImpl.h"
#include "Typified.GraphicsStateParameterDictImpl.h"
#include "Typified.PatternDictImpl.h"
#include "Typified.ResourceDict.h"
#include "Typified.ShadingDictImpl.h"
#include "Typified.StreamDictImpl.h"
#include "Typified.Type10HalftoneDictImpl.h"
#include "Typified.Type16HalftoneDictImpl.h"
#include "Typified.Type1HalftoneDictImpl.h"
#include "Typified.Type1PatternDictImpl.h"
#include "Typified.Type1FormDictImpl.h"
#include "Typified.Type1ShadingDictImpl.h"
#include "Typified.Type0FunctionDictImpl.h"
#include "Typified.Type2FunctionDictImpl.h"
#include "Typified.FileSpecificationDictImpl.h"
#include "Typified.Type2PatternDictImpl.h"
#include "Typified.Type4ShadingDictImpl.h"
#include "Typified.Type5ShadingDictImpl.h"
#include "Typified.Type6HalftoneDictImpl.h"
#include "Typified.Type6ShadingDictImpl.h"
#include "Typified/ColourSpaceImpl.h"
#include "Typified/TypifiedStreamImpl.h"
#include "Typified.Type2ShadingDict.h"
#include "Typified.XObjectDict.h"
#include "Typified.FilterParameterDictArray.h"
#include "TypifiedTestSupport.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::CValues;
using ValueTest::ExpectInternalError;
using ErrorTest::ExpectCheckError;

// A get-or-create over a value of another kind: the value is the file's.
const std::string InvalidFile = "ERR_QUILLON_INVALID_FILE";

// Fixture for the tests that need a document. GoogleTest builds a new instance for every TEST_F,
// so objects and values made in one test are gone before the next. The helpers below look at what
// a dictionary stores, without going through the typed getters under test.
class Patterns : public ::testing::Test, public CTypifiedDocument {
protected:
    Tsl::CPtr<CPdfArray> Numbers(std::initializer_list<double> numbers) { return RealArray(values, numbers); }
    // The object a reference stored under the key names.
    CPdfObject* ObjectUnder(const CPdfDictionary& dictionary, const char* key)
    {
        // The lookup gives the value as stored, without following a reference, and the type test
        // depends on that. Null comes back both for an absent key and for a direct value, so a
        // test that asserts a non-null result also proves that the value was moved into an
        // indirect object.
        const CPdfValue* stored = dictionary.Lookup(Tsl::CString(key));
        if (!stored || stored->GetType() != PdfValueObjRef)
            return nullptr;
        Tsl::CPtr<CPdfObject> object;
        stored->AsObjRef()->GetObject(object, document.Get());
        return object.Get(); // the document keeps it
    }
    TPdfValueType KindUnder(const CPdfDictionary& dictionary, const char* key)
    {
        // A reference is reported as PdfValueObjRef, not as the kind of its target; this is how
        // the tests tell direct values from indirect ones. An absent key and a stored null both
        // give PdfValueNull, so tests that care about absence use HasKey.
        const CPdfValue* stored = dictionary.Lookup(Tsl::CString(key));
        return stored ? stored->GetType() : PdfValueNull;
    }
    // A new indirect object with a stream over the dictionary.
    CPdfObject* StreamObject(std::int32_t number, const Tsl::CPtr<CPdfDictionary>& dictionary)
    {
        CPdfObject* object = AddObject(number, dictionary);
        // The object needs its stream part before CreateStream can open it for writing. The four
        // bytes only make the stream non-empty. No Length key is put in the dictionary here, and
        // later tests rely on GetLength reading 0 for these objects.
        CTypifiedObjectsFactory::CreateEmptyStreamPart(*object);
        const unsigned char data[] = {0, 1, 2, 3};
        Tsl::CPtr<ITypifiedStream> stream = Factory()->CreateStream(object);
        stream->Write(data, sizeof data);
        return object;
    }
};

TEST(TypifiedPatternClasses, EachRegisteredNameCreatesItsClass)
{
    // A row pairs a registered name with a check of the concrete class made for it. A class that
    // gets a new registration needs a row here, and the two columns must name the same type.
    ExpectEachNameCreatesItsClass({
        {u"Typified.DeviceNColourSpaceAttributesDict", IsA<CDeviceNColourSpaceAttributesDictImpl>},
        {u"Typified.DeviceNMixingHintsDict", IsA<CDeviceNMixingHintsDictImpl>},
        {u"Typified.DeviceNProcessDict", IsA<CDeviceNProcessDictImpl>},
        {u"Typified.Type1ShadingDict", IsA<CType1ShadingDictImpl>},
        {u"Typified.Type4ShadingDict", IsA<CType4ShadingDictImpl>},
        {u"Typified.Type5ShadingDict", IsA<CType5ShadingDictImpl>},
        {u"Typified.Type6ShadingDict", IsA<CType6ShadingDictImpl>},
        {u"Typified.PatternDict", IsA<CPatternDictImpl>},
        {u"Typified.Type1PatternDict", IsA<CType1PatternDictImpl>},
        {u"Typified.Type2PatternDict", IsA<CType2PatternDictImpl>},
        {u"Typified.Type1HalftoneDict", IsA<CType1HalftoneDictImpl>},
        {u"Typified.Type6HalftoneDict", IsA<CType6HalftoneDictImpl>},
        {u"Typified.Type10HalftoneDict", IsA<CType10HalftoneDictImpl>},
        {u"Typified.Type16HalftoneDict", IsA<CType16HalftoneDictImpl>},
    });
    // The flags are static, so no instance is needed. They are joined with &&, so a failure tells
    // that one of the three is false but not which one.
    EXPECT_TRUE(CType1ShadingDictImpl::Landed && CPatternDictImpl::Landed && CType16HalftoneDictImpl::Landed);
}

using V = std::vector<std::string>;

// The first list is taken by value: the append works on a copy, so shared lists such as the
// halftone head can be used in several joins without growing.
V Joined(V first, const V& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Each class's key table: its own keys first, then its bases', with the
// version and the required flag of each row.
TEST(TypifiedPatternClasses, KeyTablesListTheKeysInOrder)
{
    // A row reads key, version, then r when the key is required: ColorSpace/0/r is a required key
    // with version 0, Subtype/6 an optional one with version 6. The vectors are compared element
    // by element, so a changed order fails as well as a missing key.
    EXPECT_EQ(KeyRows(CDeviceNColourSpaceAttributesDictImpl()), (V{"Subtype/6", "Colorants/6", "Process/6", "MixingHints/6"}));
    EXPECT_EQ(KeyRows(CDeviceNMixingHintsDictImpl()), (V{"Solidities/0", "PrintingOrder/0", "DotGain/0"}));
    EXPECT_EQ(KeyRows(CDeviceNProcessDictImpl()), (V{"ColorSpace/0/r", "Components/0/r"}));
    // The common tail of the four shading tables below. The keys of the particular shading type
    // come before it.
    const V shading{"ShadingType/0/r", "ColorSpace/0/r", "Background/0", "BBox/0", "AntiAlias/0"};
    EXPECT_EQ(KeyRows(CType1ShadingDictImpl()), Joined({"Domain/0", "Matrix/0", "Function/0/r"}, shading));
    // The three mesh tables differ in their third key alone. For VerticesPerRow the result is
    // BitsPerCoordinate, BitsPerComponent, VerticesPerRow, Decode and Function, then the five
    // common shading rows, ten in all.
    const auto mesh = [&](const char* third) {
        return Joined({"BitsPerCoordinate/0/r", "BitsPerComponent/0/r", std::string(third) + "/0/r", "Decode/0/r",
                       "Function/0"},
                      shading);
    };
    EXPECT_EQ(KeyRows(CType4ShadingDictImpl()), mesh("BitsPerFlag"));
    EXPECT_EQ(KeyRows(CType5ShadingDictImpl()), mesh("VerticesPerRow"));
    EXPECT_EQ(KeyRows(CType6ShadingDictImpl()), mesh("BitsPerFlag"));
    // The stream keys end the pattern tables and the type 16 halftone table, because those classes
    // also answer as stream dictionaries.
    const V stream{"Length/0/r", "Filter/0", "DecodeParms/0", "F/2", "FFilter/2", "FDecodeParms/2", "DL/5"};
    // PatternType plus the seven stream rows makes eight. The type 1 pattern puts eight keys of
    // its own in front, so its table has sixteen rows.
    const V pattern = Joined({"PatternType/0/r"}, stream);
    EXPECT_EQ(KeyRows(CPatternDictImpl()), pattern);
    EXPECT_EQ(KeyRows(CType1PatternDictImpl()),
              Joined({"Type/0", "PaintType/0/r", "TilingType/0/r", "BBox/0/r", "XStep/0/r", "YStep/0/r",
                      "Resources/0/r", "Matrix/0"},
                     pattern));
    EXPECT_EQ(KeyRows(CType2PatternDictImpl()), Joined({"Type/0", "Shading/0/r", "Matrix/0", "ExtGState/0"}, pattern));
    // Halftones start with these three rows, unlike the shadings, whose shared rows come last. The
    // tables of types 6 and 10 hold no stream keys, though GetStream works on a type 6 halftone
    // whose object has a stream.
    const V head{"Type/0", "HalftoneType/0/r", "HalftoneName/0"};
    EXPECT_EQ(KeyRows(CType1HalftoneDictImpl()),
              Joined(head, {"Frequency/0/r", "Angle/0/r", "SpotFunction/0/r", "AccurateScreens/0", "TransferFunction/0"}));
    EXPECT_EQ(KeyRows(CType6HalftoneDictImpl()), Joined(head, {"Width/0/r", "Height/0/r", "TransferFunction/0"}));
    EXPECT_EQ(KeyRows(CType10HalftoneDictImpl()), Joined(head, {"Xsquare/0/r", "Ysquare/0/r", "TransferFunction/0"}));
    EXPECT_EQ(KeyRows(CType16HalftoneDictImpl()),
              Joined(Joined(head, {"Width/0/r", "Height/0/r", "Width2/0", "Height2/0", "TransferFunction/0"}), stream));
}

// DeviceN attributes ------------------------------------------------------------------------------

TEST_F(Patterns, ColorantsMapReadsSpacesAndKeepsItsMapIndirectOnWrite)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict();
    Tsl::CPtr<IDeviceNColourSpaceAttributesDict> attributes = Wrap<CDeviceNColourSpaceAttributesDictImpl>(dictionary.Get());
    EXPECT_EQ(attributes->GetColorantsCount(), 0);
    EXPECT_FALSE(attributes->GetColorantsEntry(Tsl::CString("Spot")));
    EXPECT_FALSE(attributes->HasColorants());
    // On an absent map the count is 0 and a lookup by name gives null, but a name by index is a
    // caller's mistake, since no index is valid. An internal error stands for such misuse; damaged
    // file content is reported as a check error instead.
    ExpectInternalError([&] { attributes->GetColorantsNameAt(0); });
    EXPECT_EQ(attributes->GetSubtype(), -1);

    // an array where the map belongs reads as no map; a write reports the
    // file's value instead of replacing it
    dictionary->SetAt(Tsl::CString("Colorants"), values.Array({values.Name("Spot")}).Get());
    EXPECT_EQ(attributes->GetColorantsCount(), 0);
    EXPECT_FALSE(attributes->GetColorantsEntry(Tsl::CString("Spot")));
    ExpectCheckError(InvalidFile, [&] { attributes->GetOrCreateColorantsEntry(Tsl::CString("Spot")); });
    EXPECT_EQ(KindUnder(*dictionary, "Colorants"), PdfValueArray);
    // The array has to go before the next call, which would otherwise report it again. With the
    // key absent, one get-or-create makes both the map and the entry in it.
    dictionary->RemoveKey(Tsl::CString("Colorants"));
    Tsl::CPtr<IColourSpace> created = attributes->GetOrCreateColorantsEntry(Tsl::CString("Spot"));
    ASSERT_TRUE(created);
    // The map sits in an object of its own, while the entry inside it is a direct array.
    CPdfObject* map = ObjectUnder(*dictionary, "Colorants");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->GetValue()->AsDictionary()->GetCount(), 1);
    EXPECT_EQ(map->GetValue()->AsDictionary()->Lookup(Tsl::CString("Spot"))->GetType(), PdfValueArray);

    // a name that holds an integer is no colour space: the file's damage,
    // reported by a get-or-create, and the entry stays
    map->GetValue()->AsDictionary()->SetAt(Tsl::CString("Odd"), CValues::Int(3).Get());
    EXPECT_FALSE(attributes->GetColorantsEntry(Tsl::CString("Odd")));
    ExpectCheckError(InvalidFile, [&] { attributes->GetOrCreateColorantsEntry(Tsl::CString("Odd")); });
    EXPECT_EQ(map->GetValue()->AsDictionary()->Lookup(Tsl::CString("Odd"))->GetType(), PdfValueInt);
    // an entry that refers to an array object reads as a colour space
    map->GetValue()->AsDictionary()->SetAt(
        Tsl::CString("Ref"), Ref(40, values.Array({values.Name("Separation"), values.Name("Ref")})).Get());
    Tsl::CPtr<IColourSpace> referred = attributes->GetColorantsEntry(Tsl::CString("Ref"));
    ASSERT_TRUE(referred);
    EXPECT_EQ(referred->GetFamily(), ColourSpaceFamily_Separation);
    // The count covers all stored entries, including Odd, which does not read as a colour space.
    // The names keep the order of insertion: Spot at 0, Odd at 1, Ref at 2, so 3 is the first
    // index out of range.
    EXPECT_EQ(attributes->GetColorantsCount(), 3);
    EXPECT_EQ(attributes->GetColorantsNameAt(0).Std(), "Spot");
    EXPECT_EQ(attributes->GetColorantsNameAt(2).Std(), "Ref");
    ExpectInternalError([&] { attributes->GetColorantsNameAt(3); });
    // Null does not mean removal here, in contrast to SetDotGainEntry, which drops the entry.
    ExpectInternalError([&] { attributes->SetColorantsEntry(Tsl::CString("X"), nullptr); });

    attributes->SetSubtype(DeviceNColourSpaceAttributesDictSubtype_NChannel);
    EXPECT_EQ(NameAt(*dictionary, "Subtype"), "NChannel");
    Tsl::CPtr<IDeviceNProcessDict> process = attributes->GetOrCreateProcess(false);
    ASSERT_TRUE(process);
    process->GetOrCreateColorSpace()->SetFamily(ColourSpaceFamily_DeviceCMYK);
    // The list becomes Cyan, then Black, since an insert at the current size appends. With two
    // elements, a set at 2 and an insert at 3 are both out of range and raise.
    process->AddComponents(Tsl::CString("Cyan"));
    process->InsertComponentsAt(1, Tsl::CString("Black"));
    ExpectInternalError([&] { process->SetComponentsAt(2, Tsl::CString("Magenta")); });
    ExpectInternalError([&] { process->InsertComponentsAt(3, Tsl::CString("Magenta")); });
    EXPECT_EQ(process->GetComponentsAt(1).Std(), "Black");
    // Reading past the end of this list gives an empty string, whereas GetColorantsNameAt raises
    // for the same mistake.
    EXPECT_EQ(process->GetComponentsAt(2).Std(), "");
    // The process is fetched anew, which shows that the colour space was written to the dictionary
    // and not merely kept in the first wrapper.
    EXPECT_EQ(attributes->GetProcess()->GetColorSpace()->GetFamily(), ColourSpaceFamily_DeviceCMYK);
    dictionary->SetAt(Tsl::CString("MixingHints"), CValues::Int(1).Get());
    EXPECT_FALSE(attributes->GetMixingHints());
    ExpectCheckError(InvalidFile, [&] { attributes->GetOrCreateMixingHints(false); });
}

TEST_F(Patterns, SolidityEntriesReadNumbersAsStored)
{
    // One entry for each case the getter has to tell apart: integer, real, null, a name, and a
    // reference to a real.
    Tsl::CPtr<CPdfDictionary> solidities = Dict({{"Cyan", CValues::Int(2)},
                                                 {"Magenta", CValues::Real(0.25)},
                                                 {"Null", values.Null()},
                                                 {"Name", values.Name("Half")},
                                                 {"Ref", Ref(41, CValues::Real(0.75))}});
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Solidities", solidities}});
    Tsl::CPtr<IDeviceNMixingHintsDict> hints = Wrap<CDeviceNMixingHintsDictImpl>(dictionary.Get());
    // An integer is converted to a double, and the value is not limited to the range 0 to 1: 2
    // reads as 2.0.
    EXPECT_EQ(hints->GetSoliditiesEntry(Tsl::CString("Cyan")), 2.0);
    EXPECT_EQ(hints->GetSoliditiesEntry(Tsl::CString("Magenta")), 0.25);
    // An entry that is a reference is not followed, so Ref reads as 0.0 although object 41 holds
    // 0.75. An absent name gives the same 0.0, so the result alone does not tell whether an entry
    // exists.
    for (const char* zero : {"Null", "Name", "Ref", "Absent"})
        EXPECT_EQ(hints->GetSoliditiesEntry(Tsl::CString(zero)), 0.0) << zero;
    EXPECT_EQ(KindUnder(*dictionary, "Solidities"), PdfValueDictionary); // reads move nothing

    // a write moves the direct map into an object of its own
    hints->SetSoliditiesEntry(Tsl::CString("Yellow"), 1.0);
    // The map is reached through the reference from here on, because the key no longer holds the
    // direct dictionary. It has the five old entries and Yellow, six in all, so the move loses
    // nothing, not even the null entry.
    CPdfObject* map = ObjectUnder(*dictionary, "Solidities");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->GetValue()->AsDictionary()->GetCount(), 6);
    EXPECT_EQ(map->GetValue()->AsDictionary()->Lookup(Tsl::CString("Yellow"))->GetType(), PdfValueFloat);
    map->GetValue()->AsDictionary()->SetAt(Tsl::CString("Half"), CValues::Real(0.5).Get());
    // Adding a name that is already there resets it: the stored 0.5 becomes 0.0, which is also the
    // value returned.
    EXPECT_EQ(hints->AddSoliditiesEntry(Tsl::CString("Half")), 0.0); // replaces
    EXPECT_EQ(hints->GetSoliditiesEntry(Tsl::CString("Half")), 0.0);

    hints->AddPrintingOrder(Tsl::CString("Cyan"));
    hints->AddPrintingOrder(Tsl::CString("Magenta"));
    hints->SetPrintingOrderAt(0, Tsl::CString("Black"));
    EXPECT_EQ(hints->GetPrintingOrderAt(0).Std(), "Black");
    // The replacement at 0 kept the size at two, so the valid indices are 0 and 1 and removing at
    // 2 raises.
    ExpectInternalError([&] { hints->RemovePrintingOrderAt(2); });
}

TEST_F(Patterns, DotGainEntriesAreFunctions)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict();
    Tsl::CPtr<IDeviceNMixingHintsDict> hints = Wrap<CDeviceNMixingHintsDictImpl>(dictionary.Get());
    Tsl::CPtr<IFunctionDict> gain = hints->GetOrCreateDotGainEntry(Tsl::CString("Cyan"));
    ASSERT_TRUE(gain);
    // The map becomes indirect as soon as its first entry is made. The entry itself is an empty
    // direct dictionary: no FunctionType is filled in, so that is left to the caller.
    CPdfObject* map = ObjectUnder(*dictionary, "DotGain");
    ASSERT_TRUE(map);
    CPdfDictionary* entries = map->GetValue()->AsDictionary();
    EXPECT_EQ(entries->Lookup(Tsl::CString("Cyan"))->GetType(), PdfValueDictionary);
    EXPECT_EQ(entries->Lookup(Tsl::CString("Cyan"))->AsDictionary()->GetCount(), 0);
    // an entry that refers to a function stream reads as a function
    CPdfObject* function = StreamObject(42, Dict({{"FunctionType", CValues::Int(0)}}));
    entries->SetAt(Tsl::CString("Magenta"), RefTo(function).Get());
    // Here the reference is followed to the stream's dictionary, unlike the number entries of
    // Solidities.
    Tsl::CPtr<IFunctionDict> sampled = hints->GetDotGainEntry(Tsl::CString("Magenta"));
    ASSERT_TRUE(sampled);
    EXPECT_EQ(sampled->GetFunctionType(), 0);
    // A null function removes the entry, with the same effect as RemoveDotGainEntry on the next
    // name.
    hints->SetDotGainEntry(Tsl::CString("Magenta"), nullptr);
    EXPECT_FALSE(entries->HasKey(Tsl::CString("Magenta")));
    hints->RemoveDotGainEntry(Tsl::CString("Cyan"));
    EXPECT_EQ(hints->GetDotGainCount(), 0);
    EXPECT_TRUE(hints->HasDotGain()); // the emptied map stays
}

// Function-based and mesh shadings ----------------------------------------------------------------

TEST_F(Patterns, FunctionBasedShadingKeys)
{
    // The stored type is 2 on purpose, so that the cast to type 1 below shows that the method
    // asked for decides and not the key.
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"ShadingType", CValues::Int(2)}});
    Tsl::CPtr<IShadingDict> shading = Wrap<CShadingDictImpl>(dictionary.Get());
    Tsl::CPtr<IType1ShadingDict> functional = shading->AsType1Shading(); // whatever ShadingType says
    ASSERT_TRUE(functional);
    // Still one key, so the down-cast neither corrected ShadingType nor added defaults.
    EXPECT_EQ(dictionary->GetCount(), 1);
    // A wrapper that already has the class returns itself. Asking it for a sibling class is an
    // error, not a null result, so callers who want another view must start from the base wrapper.
    EXPECT_EQ(functional->AsType1Shading().Get(), functional.Get());
    ExpectInternalError([&] { functional->AsType2Shading(); });

    const auto isIdentity = [](const CPdfMatrix& m) {
        const double identity[] = {1, 0, 0, 1, 0, 0};
        return std::equal(std::begin(identity), std::end(identity), std::begin(m.Elements));
    };
    EXPECT_TRUE(isIdentity(functional->GetMatrix()));
    // Five numbers are one too few. The whole array is then ignored; the leading 2 is not mixed
    // into an identity matrix.
    dictionary->SetAt(Tsl::CString("Matrix"), Numbers({2, 0, 0, 2, 10}).Get());
    EXPECT_TRUE(isIdentity(functional->GetMatrix()));
    // Numbers builds an array of reals, so integers need an array of their own. They must convert
    // to the same doubles.
    dictionary->SetAt(Tsl::CString("Matrix"),
                      values.Array({CValues::Int(2), CValues::Int(0), CValues::Int(0), CValues::Int(2), CValues::Int(10),
                                    CValues::Int(20)})
                          .Get());
    EXPECT_EQ(functional->GetMatrix().Elements[4], 10.0);
    EXPECT_EQ(functional->GetMatrix().Elements[5], 20.0);

    EXPECT_EQ(functional->GetDomainCount(), 0); // no default domain is made up
    // A read past the end gives 0.0, while a set past the end raises. With four elements, index 3
    // can be set and index 4 cannot, but an insert at 4 appends and makes five.
    EXPECT_EQ(functional->GetDomainAt(0), 0.0);
    dictionary->SetAt(Tsl::CString("Domain"), Numbers({0, 1, 0, 1}).Get());
    functional->SetDomainAt(3, 2.0);
    EXPECT_EQ(functional->GetDomainAt(3), 2.0);
    ExpectInternalError([&] { functional->SetDomainAt(4, 1.0); });
    functional->InsertDomainAt(4, 5.0);
    EXPECT_EQ(functional->GetDomainCount(), 5);

    // An array around a dictionary is not taken for a function. The getter answers null and the
    // get-or-create reports the file's value.
    dictionary->SetAt(Tsl::CString("Function"), values.Array({values.Dictionary()}).Get());
    EXPECT_FALSE(functional->GetFunction());
    ExpectCheckError(InvalidFile, [&] { functional->GetOrCreateFunction(false); });
    // CreateFunction replaces whatever is stored, where the get-or-create refuses. The flag
    // chooses the storage: false leaves a direct dictionary under the key, true puts a reference
    // there. Setting null in between removes the key, so the last call has to create again.
    ASSERT_TRUE(functional->CreateFunction(false));
    EXPECT_EQ(KindUnder(*dictionary, "Function"), PdfValueDictionary);
    functional->SetFunction(nullptr);
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("Function")));
    ASSERT_TRUE(functional->GetOrCreateFunction(true));
    EXPECT_EQ(KindUnder(*dictionary, "Function"), PdfValueObjRef);
}

TEST_F(Patterns, MeshShadingsShareTheirKeysAndAnswerTheirOwnPair)
{
    // One dictionary serves the base, type 4 and type 5 wrappers in turn, so a write through one
    // is visible to the others. The kinds are deliberately uneven: a real for a whole number and a
    // single number where Decode normally has an array.
    Tsl::CPtr<CPdfDictionary> dictionary =
        Dict({{"ShadingType", CValues::Int(6)}, {"BitsPerCoordinate", CValues::Real(8.0)}, {"BitsPerFlag", CValues::Int(2)},
              {"Decode", CValues::Real(0.5)}});
    Tsl::CPtr<IShadingDict> shading = Wrap<CShadingDictImpl>(dictionary.Get());
    Tsl::CPtr<IType4ShadingDict> free = shading->AsType4Shading();
    ASSERT_TRUE(free);
    EXPECT_EQ(free->GetBitsPerCoordinate(), 8); // a real that holds a whole number
    EXPECT_EQ(free->GetBitsPerFlag(), 2);
    EXPECT_EQ(free->AsType4Shading().Get(), free.Get());
    ExpectInternalError([&] { free->AsType6Shading(); }); // even with ShadingType 6
    // a single number under Decode reads as one element
    EXPECT_EQ(free->GetDecodeCount(), 1);
    EXPECT_EQ(free->GetDecodeAt(0), 0.5);
    // Adding to the single number first turns it into an array, so 0.5 stays as element 0 and 1.0
    // follows. The insert at 2 makes three elements, and index 3 is then out of range for a set.
    free->AddDecode(1.0);
    ASSERT_EQ(KindUnder(*dictionary, "Decode"), PdfValueArray);
    EXPECT_EQ(free->GetDecodeCount(), 2);
    free->InsertDecodeAt(2, 3.0);
    ExpectInternalError([&] { free->SetDecodeAt(3, 1.0); });
    EXPECT_EQ(free->GetDecodeAt(7), 0.0);

    // The base wrapper still converts to a second class after the first cast. Type 5 has no
    // BitsPerFlag of its own, and writing VerticesPerRow leaves that key in place.
    Tsl::CPtr<IType5ShadingDict> lattice = shading->AsType5Shading();
    ASSERT_TRUE(lattice);
    lattice->SetVerticesPerRow(4);
    EXPECT_EQ(dictionary->Lookup(Tsl::CString("BitsPerFlag"))->GetType(), PdfValueInt); // untouched
    EXPECT_FALSE(lattice->GetStream()); // a direct dictionary has no stream
    // Clone is called through the base interface, because its output is a pointer to that
    // interface.
    Tsl::CPtr<IShadingDict> asBase(lattice.Get());
    Tsl::CPtr<IShadingDict> copy;
    asBase->Clone(copy);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->AsType5Shading());

    dictionary->SetAt(Tsl::CString("Function"), values.Array().Get());
    // HasFunction asks whether the key is there, not whether its value is usable: with an empty
    // array it is true while GetFunction is null. Callers must test the pointer.
    EXPECT_TRUE(free->HasFunction());
    EXPECT_FALSE(free->GetFunction());
    ExpectCheckError(InvalidFile, [&] { free->GetOrCreateFunction(false); });

    // a mesh stream: the function it refers to and its data
    CPdfObject* function = StreamObject(43, Dict({{"FunctionType", CValues::Int(0)}}));
    CPdfObject* mesh = StreamObject(44, Dict({{"ShadingType", CValues::Int(6)}, {"Function", RefTo(function)}}));
    // The wrapper is built from the object and not from its dictionary, since the stream belongs
    // to the object. That is why GetStream succeeds here and returned null for the direct
    // dictionary above.
    Tsl::CPtr<IType6ShadingDict> coons = WrapObject<CType6ShadingDictImpl>(mesh);
    ASSERT_TRUE(coons->GetFunction());
    // Comparing the underlying objects shows that the reference leads to object 43 itself and not
    // to a copy of the function.
    EXPECT_EQ(Tsl::CheckedCast<CTypifiedItem>(coons->GetFunction().Get())->GetObject().Get(), function);
    Tsl::CPtr<ITypifiedStream> data = coons->GetStream();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetObject().Get(), mesh);
}

// A matrix that is absent, or not six numbers, reads as the identity in
// every class with a matrix key (the form XObject's too).
TEST_F(Patterns, AnAbsentMatrixReadsAsTheIdentity)
{
    const auto identity = [](const CPdfMatrix& m) {
        const double expected[] = {1, 0, 0, 1, 0, 0};
        return std::equal(std::begin(expected), std::end(expected), std::begin(m.Elements));
    };
    Tsl::CPtr<CPdfDictionary> empty = Dict();
    EXPECT_TRUE(identity(Wrap<CType1ShadingDictImpl>(empty.Get())->GetMatrix()));
    EXPECT_TRUE(identity(Wrap<CType1PatternDictImpl>(empty.Get())->GetMatrix()));
    // An array with one name fails both conditions, the count and the kind of its element.
    Tsl::CPtr<CPdfDictionary> form = Dict({{"Matrix", values.Array({values.Name("a")})}});
    EXPECT_TRUE(identity(Wrap<CType1FormDictImpl>(form.Get())->GetMatrix()));
    // Two matrices were read from this dictionary and it is still empty: the identity is returned
    // but not stored.
    EXPECT_EQ(empty->GetCount(), 0);
}

// Patterns --------------------------------------------------------------------------------------

TEST_F(Patterns, PatternBaseDownCastsToTheKindAskedFor)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"PatternType", CValues::Real(1.0)}});
    Tsl::CPtr<IPatternDict> pattern = Wrap<CPatternDictImpl>(dictionary.Get());
    EXPECT_EQ(pattern->GetPatternType(), 1); // a real that holds a whole number
    EXPECT_EQ(dictionary->GetCount(), 1);    // the wrap wrote nothing
    EXPECT_EQ(pattern->AsPattern().Get(), pattern.Get());
    ExpectInternalError([&] { pattern->AsXObject(); });
    // PatternType now says 2, yet the cast to a type 1 pattern must succeed.
    dictionary->SetAt(Tsl::CString("PatternType"), CValues::Int(2).Get());
    Tsl::CPtr<IType1PatternDict> tiling = pattern->AsType1Pattern(); // the type key is not read
    ASSERT_TRUE(tiling);
    // The const overload is a separate path. Its result must wrap the same dictionary, which the
    // pointer comparison below checks.
    Tsl::CPtr<const IPatternDict> constant(pattern.Get());
    Tsl::CPtr<const IType1PatternDict> again = constant->AsType1Pattern();
    ASSERT_TRUE(again);
    EXPECT_EQ(Tsl::CheckedCast<const CTypifiedItem>(again.Get())->GetPdfValue().Get(), dictionary.Get());
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("Type"))); // a read of a file's dictionary writes nothing
    // a dictionary that names another kind is no pattern of either kind
    dictionary->SetAt(Tsl::CString("Type"), values.Name("XObject").Get());
    // Type does count, in contrast to PatternType: a foreign name makes both casts return null.
    // This is a matter of file content, so no error is raised, unlike asking a type 1 wrapper for
    // type 2.
    EXPECT_FALSE(pattern->AsType1Pattern());
    EXPECT_FALSE(pattern->AsType2Pattern());
    EXPECT_EQ(NameAt(*dictionary, "Type"), "XObject");

    // a generic stream dictionary over a pattern stream reaches the class
    CPdfObject* object = StreamObject(45, Dict({{"PatternType", CValues::Int(1)}, {"PaintType", CValues::Int(1)}}));
    // The path starts at the general stream class and goes through the pattern base to type 1, all
    // over object 45, so keys stored in it can be read at every step.
    Tsl::CPtr<IStreamDict> stream = WrapObject<CStreamDictImpl>(object);
    Tsl::CPtr<IPatternDict> viaStream = stream->AsPattern();
    ASSERT_TRUE(viaStream);
    EXPECT_EQ(viaStream->GetPatternType(), 1);
    EXPECT_EQ(viaStream->AsType1Pattern()->GetPaintType(), 1);
    EXPECT_EQ(viaStream->GetLength(), 0); // no Length stored yet
}

TEST_F(Patterns, TilingPatternKeys)
{
    // With XStep alone stored, every other getter shows its default: 0 for numbers and the
    // rectangle, the identity for the matrix.
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"XStep", CValues::Int(12)}});
    Tsl::CPtr<IType1PatternDict> tiling = Wrap<CType1PatternDictImpl>(dictionary.Get());
    EXPECT_EQ(tiling->GetPaintType(), 0);
    EXPECT_EQ(tiling->GetTilingType(), 0);
    EXPECT_EQ(tiling->GetBBox().Right, 0.0);
    EXPECT_EQ(tiling->GetXStep(), 12.0);
    EXPECT_EQ(tiling->GetYStep(), 0.0);
    EXPECT_EQ(tiling->GetMatrix().Elements[0], 1.0);
    EXPECT_EQ(tiling->GetPatternType(), 0);
    // Type is not written when an existing dictionary is wrapped; compare the new item made by the
    // factory below.
    EXPECT_FALSE(tiling->HasType());
    EXPECT_EQ(tiling->AsType1Pattern().Get(), tiling.Get());
    // AsPattern returns the base interface, so the expected pointer is cast to it before the
    // comparison.
    EXPECT_EQ(tiling->AsPattern().Get(), static_cast<IPatternDict*>(tiling.Get()));
    ExpectInternalError([&] { tiling->AsType2Pattern(); });
    ExpectInternalError([&] { tiling->AsXObject(); });
    EXPECT_FALSE(tiling->GetResources());
    Tsl::CPtr<IResourceDict> resources = tiling->GetOrCreateResources(true);
    ASSERT_TRUE(resources);
    EXPECT_EQ(KindUnder(*dictionary, "Resources"), PdfValueObjRef);
    // An integer replaces the reference, so the next call finds a value that is no dictionary and
    // must report it.
    dictionary->SetAt(Tsl::CString("Resources"), CValues::Int(0).Get());
    ExpectCheckError(InvalidFile, [&] { tiling->GetOrCreateResources(false); });

    // a new one through the factory carries the fixed name
    Tsl::CPtr<ITypifiedItem> made;
    Factory()->CreateTypifiedNew(made, Tsl::CUnicodeString(u"Typified.Type1PatternDict"));
    Tsl::CPtr<IType1PatternDict> fresh(dynamic_cast<IType1PatternDict*>(made.Get()));
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->HasType());
    // PatternType is a required key, but creation fills in Type alone, so a new pattern is
    // incomplete until the caller sets it.
    EXPECT_EQ(fresh->GetPatternType(), 0); // until the caller sets it
    fresh->RemoveType();
    EXPECT_FALSE(fresh->HasType());
    Tsl::CPtr<IPatternDict> asBase(fresh.Get());
    Tsl::CPtr<IPatternDict> copy;
    // The copy is made through the base interface and after Type was removed, yet it has the
    // derived class: the class follows the wrapper and not the dictionary's content.
    asBase->Clone(copy);
    EXPECT_TRUE(dynamic_cast<CType1PatternDictImpl*>(copy.Get()));
}

TEST_F(Patterns, ShadingPatternKeys)
{
    CPdfObject* mesh = StreamObject(46, Dict({{"ShadingType", CValues::Int(4)}, {"BitsPerFlag", CValues::Int(8)}}));
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Shading", RefTo(mesh)}, {"Matrix", values.Array({values.Name("x")})}});
    Tsl::CPtr<IType2PatternDict> pattern = Wrap<CType2PatternDictImpl>(dictionary.Get());
    // The kind is that of the referred value, a dictionary, although the key holds a reference to
    // a stream. The same value can be fetched both as a stream and as a shading.
    EXPECT_EQ(pattern->GetShadingKind(), PdfValueDictionary);
    Tsl::CPtr<ITypifiedStream> data = pattern->GetShadingAsStream();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetObject().Get(), mesh);
    Tsl::CPtr<IShadingDict> shading = pattern->GetShading();
    ASSERT_TRUE(shading);
    EXPECT_EQ(shading->GetShadingType(), 4);
    EXPECT_EQ(shading->AsType4Shading()->GetBitsPerFlag(), 8);

    // This class gives the matrix as a list of numbers, so there is no identity to fall back on,
    // unlike the type 1 pattern's GetMatrix.
    EXPECT_EQ(pattern->GetMatrixAt(0), 0.0); // a name is no number
    pattern->RemoveMatrix();
    EXPECT_EQ(pattern->GetMatrixCount(), 0); // no identity is made up
    EXPECT_FALSE(pattern->HasMatrix());
    // Inserting at 0 works on an absent key and creates the array. With one element, an insert at
    // 2 and a set at 1 both lie outside it; the add then makes two.
    pattern->InsertMatrixAt(0, 1.0);
    ExpectInternalError([&] { pattern->InsertMatrixAt(2, 1.0); });
    ExpectInternalError([&] { pattern->SetMatrixAt(1, 1.0); });
    pattern->AddMatrix(0.0);
    EXPECT_EQ(pattern->GetMatrixCount(), 2);

    EXPECT_EQ(pattern->AsType2Pattern().Get(), pattern.Get());
    ExpectInternalError([&] { pattern->AsType1Pattern(); });
    EXPECT_FALSE(pattern->GetExtGState());
    ASSERT_TRUE(pattern->GetOrCreateExtGState(false));
    EXPECT_EQ(KindUnder(*dictionary, "ExtGState"), PdfValueDictionary);
    dictionary->SetAt(Tsl::CString("Shading"), values.Name("None").Get());
    EXPECT_FALSE(pattern->GetShading());
    ExpectCheckError(InvalidFile, [&] { pattern->GetOrCreateShading(false); });
}

// The Pattern colour space stores the pattern it is given.
TEST_F(Patterns, ThePatternSpaceStoresThePatternItIsGiven)
{
    const Tsl::CString key("CS");
    Tsl::CPtr<CPlainDict> holder = Wrap<CPlainDict>(values.Dictionary().Get());
    // The space starts as an ICCBased array of two elements, so the setters below have to change
    // the family of an existing value under the key, not fill an empty one.
    holder->GetDictionary()->SetAt(key, values.Array({values.Name("ICCBased"), values.Dictionary()}).Get());
    Tsl::CPtr<IColourSpace> space;
    ASSERT_TRUE(holder->GetColourSpace(key, space));
    CPdfObject* object = AddObject(47, Dict({{"PatternType", CValues::Int(2)}}));
    Tsl::CPtr<IPatternDict> pattern = WrapObject<CPatternDictImpl>(object);
    space->SetPattern(pattern.Get());
    EXPECT_EQ(space->GetFamily(), ColourSpaceFamily_Pattern);
    // The array is fetched from the holder after each setter, so the checks see what is stored
    // now. An indirect pattern goes in as a reference to its object, number 47.
    const CPdfArray* array = holder->GetValue(key)->AsArray();
    ASSERT_EQ(array->GetSize(), 2);
    ASSERT_EQ(array->GetAt(1)->GetType(), PdfValueObjRef);
    EXPECT_EQ(array->GetAt(1)->AsObjRef()->GetObjectNumber(document.Get()), 47);
    // a direct shading pattern through the typed-item overload: its own dictionary
    Tsl::CPtr<CPdfDictionary> direct = Dict({{"PatternType", CValues::Int(2)}});
    Tsl::CPtr<IType2PatternDict> shadingPattern = Wrap<CType2PatternDictImpl>(direct.Get());
    // The cast selects the overload for typed items. A direct pattern has no object to refer to,
    // so its dictionary itself is stored, which the pointer comparison proves. The null below is
    // cast for the same reason, to pick one overload.
    space->SetPattern(static_cast<ITypifiedItem*>(shadingPattern.Get()));
    EXPECT_EQ(holder->GetValue(key)->AsArray()->GetAt(1), direct.Get());
    ExpectInternalError([&] { space->SetPattern(static_cast<IPatternDict*>(nullptr)); });

    // a tint transform of an indirect function is stored as a reference to it
    Tsl::CPtr<IFunctionDict> tint = WrapObject<CType2FunctionDictImpl>(AddObject(48, Dict({{"FunctionType", CValues::Int(2)}})));
    Tsl::CPtr<IColourSpace> alternate;
    holder->GetDictionary()->SetAt(Tsl::CString("Alt"), values.Name("DeviceGray").Get());
    ASSERT_TRUE(holder->GetColourSpace(Tsl::CString("Alt"), alternate));
    space->SetSeparation(Tsl::CString("Spot"), alternate.Get(), tint.Get());
    const CPdfArray* separation = holder->GetValue(key)->AsArray();
    // A Separation array holds the family name, the colorant name, the alternate space and the
    // tint transform, so the function is at index 3.
    ASSERT_EQ(separation->GetSize(), 4);
    ASSERT_EQ(separation->GetAt(3)->GetType(), PdfValueObjRef);
    EXPECT_EQ(separation->GetAt(3)->AsObjRef()->GetObjectNumber(document.Get()), 48);
    ExpectInternalError([&] { space->SetSeparation(Tsl::CString("Spot"), alternate.Get(), nullptr); });
}

// The Filespec of a sampled function is read through its class; an absent
// one reads as nothing and the read makes nothing.
TEST_F(Patterns, ASampledFunctionsFileSpecification)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"F", Dict({{"Type", values.Name("Filespec")}})}});
    Tsl::CPtr<IType0FunctionDict> sampled = Wrap<CType0FunctionDictImpl>(dictionary.Get());
    EXPECT_TRUE(sampled->GetF());
    // Removing F leaves the dictionary empty, so the count of 0 after the read shows that no file
    // specification was added.
    dictionary->RemoveKey(Tsl::CString("F"));
    EXPECT_FALSE(sampled->GetF());
    EXPECT_EQ(dictionary->GetCount(), 0);
}

// Halftones -------------------------------------------------------------------------------------

TEST_F(Patterns, TypeOneHalftoneReadsItsDefaultsAndBothFormsOfItsFunctions)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict();
    Tsl::CPtr<IType1HalftoneDict> halftone = Wrap<CType1HalftoneDictImpl>(dictionary.Get());
    // An absent name reads as -1, because 0 is a valid name value, as the Halftone case below
    // shows. Absent numbers and kinds read as 0, and none of these reads stores anything.
    EXPECT_EQ(halftone->GetType(), -1);
    EXPECT_EQ(halftone->GetHalftoneType(), 0);
    EXPECT_EQ(halftone->GetFrequency(), 0.0);
    EXPECT_FALSE(halftone->GetAccurateScreens());
    EXPECT_EQ(halftone->GetSpotFunctionKind(), 0);
    EXPECT_FALSE(halftone->GetSpotFunction());
    EXPECT_EQ(halftone->GetSpotFunctionAsName(), -1);
    EXPECT_FALSE(halftone->HasTransferFunction());
    EXPECT_EQ(dictionary->GetCount(), 0);

    // Names must match exactly: ellipse differs in case, and Ell is just the start of a known
    // name. Both give -1, the same answer as an absent key.
    const struct {
        const char* name;
        int value;
    } spots[] = {{"Round", 10},         {"Ellipse", 11},  {"EllipseA", 12},  {"InvertedEllipseA", 13},
                 {"EllipseB", 14},      {"EllipseC", 15}, {"InvertedEllipseC", 16},
                 {"ellipse", -1},       {"Sq", -1},       {"Ell", -1},       {"", -1}};
    for (const auto& s : spots) {
        dictionary->SetAt(Tsl::CString("SpotFunction"), values.Name(s.name).Get());
        EXPECT_EQ(halftone->GetSpotFunctionAsName(), s.value) << s.name;
    }
    // A name keeps the name kind even when it matches no known value, so callers should use the
    // kind, not -1, to tell an unknown name from another form.
    EXPECT_EQ(halftone->GetSpotFunctionKind(), PdfValueName);
    EXPECT_FALSE(halftone->GetSpotFunction());
    halftone->SetSpotFunctionAsName(Type1HalftoneDictSpotFunction_Diamond);
    EXPECT_EQ(NameAt(*dictionary, "SpotFunction"), "Diamond");

    CPdfObject* sampled = StreamObject(49, Dict({{"FunctionType", CValues::Int(0)}}));
    dictionary->SetAt(Tsl::CString("SpotFunction"), RefTo(sampled).Get());
    // With a reference to a function stream the roles swap: the kind is dictionary, the function
    // getter works and the name getter gives -1.
    EXPECT_EQ(halftone->GetSpotFunctionKind(), PdfValueDictionary);
    ASSERT_TRUE(halftone->GetSpotFunction());
    EXPECT_EQ(halftone->GetSpotFunction()->GetFunctionType(), 0);
    EXPECT_EQ(halftone->GetSpotFunctionAsName(), -1);

    dictionary->SetAt(Tsl::CString("Type"), values.Name("Halftone").Get());
    EXPECT_EQ(halftone->GetType(), 0);
    dictionary->SetAt(Tsl::CString("Type"), values.Name("Pattern").Get());
    EXPECT_EQ(halftone->GetType(), -1);
    dictionary->SetAt(Tsl::CString("Frequency"), CValues::Int(60).Get());
    EXPECT_EQ(halftone->GetFrequency(), 60.0);
    dictionary->SetAt(Tsl::CString("HalftoneType"), CValues::Int(6).Get());
    // The type 1 wrapper returns the stored 6 as it stands; the number is not checked against the
    // class.
    EXPECT_EQ(halftone->GetHalftoneType(), 6);

    dictionary->SetAt(Tsl::CString("TransferFunction"), values.Name("Identity").Get());
    EXPECT_EQ(halftone->GetTransferFunctionAsName(), 0);
    // The name is the key's other alternative: the host's call does not fit.
    ErrorTest::ExpectInternalError([&] { halftone->GetOrCreateTransferFunction(true); });
    EXPECT_EQ(NameAt(*dictionary, "TransferFunction"), "Identity"); // not moved into an object of its own
    // The name has to be removed first; with the key absent, the same get-or-create succeeds.
    // Setting the name afterwards replaces the dictionary without any such step.
    halftone->RemoveTransferFunction();
    ASSERT_TRUE(halftone->GetOrCreateTransferFunction(false));
    EXPECT_EQ(KindUnder(*dictionary, "TransferFunction"), PdfValueDictionary);
    halftone->SetTransferFunctionAsName(HalftoneTransferFunction_Identity);
    EXPECT_EQ(NameAt(*dictionary, "TransferFunction"), "Identity");
    halftone->RemoveTransferFunction();
    EXPECT_FALSE(halftone->HasTransferFunction());
    EXPECT_EQ(halftone->GetTransferFunctionKind(), 0);
}

TEST_F(Patterns, ThresholdHalftones)
{
    Tsl::CPtr<CPdfDictionary> empty = Dict({{"Width", CValues::Real(16.0)}});
    EXPECT_EQ(Wrap<CType6HalftoneDictImpl>(empty.Get())->GetWidth(), 16); // a whole number
    EXPECT_EQ(Wrap<CType6HalftoneDictImpl>(empty.Get())->GetHeight(), 0);
    // The type 10 class reads the same dictionary, which has a Width but no Xsquare, so it answers
    // 0.
    EXPECT_EQ(Wrap<CType10HalftoneDictImpl>(empty.Get())->GetXsquare(), 0);
    // The dictionary pointer is a temporary that ends with this statement, so the reads below
    // depend on the wrapper holding the dictionary itself.
    Tsl::CPtr<IType10HalftoneDict> ten = Wrap<CType10HalftoneDictImpl>(
        Dict({{"TransferFunction", values.Name("Identity")}, {"HalftoneType", CValues::Int(1)}}).Get());
    EXPECT_EQ(ten->GetTransferFunctionAsName(), 0);
    EXPECT_EQ(ten->GetHalftoneType(), 1);
    ErrorTest::ExpectInternalError([&] { ten->GetOrCreateTransferFunction(false); });
    EXPECT_FALSE(ten->GetStream());

    CPdfObject* object = StreamObject(50, Dict({{"HalftoneType", CValues::Int(16)}, {"Width", CValues::Int(2)},
                                                {"Height", CValues::Int(2)}}));
    // Object 50 says type 16 but is wrapped as type 6 here, as a plain stream below and then as
    // type 16. The wrappers share one object, so the stream found must belong to it.
    Tsl::CPtr<IType6HalftoneDict> six = WrapObject<CType6HalftoneDictImpl>(object);
    ASSERT_TRUE(six->GetStream());
    EXPECT_EQ(six->GetStream()->GetObject().Get(), object);

    Tsl::CPtr<IStreamDict> stream = WrapObject<CStreamDictImpl>(object);
    Tsl::CPtr<IType16HalftoneDict> sixteen = stream->AsType16Halftone();
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->GetWidth(), 2);
    EXPECT_EQ(sixteen->GetLength(), 0);
    EXPECT_EQ(sixteen->GetDL(), 0);
    EXPECT_FALSE(sixteen->HasWidth2());
    // Width2 and Height2 are independent keys: setting one does not add the other, so a caller who
    // needs both must set both.
    sixteen->SetWidth2(4);
    EXPECT_TRUE(sixteen->HasWidth2());
    EXPECT_FALSE(sixteen->HasHeight2());
    EXPECT_EQ(sixteen->AsType16Halftone().Get(), sixteen.Get());
    ExpectInternalError([&] { sixteen->AsXObject(); });
    // The result is dropped on purpose; what matters is that asking for absent parameters does not
    // add the key.
    sixteen->GetDecodeParms();
    EXPECT_FALSE(object->GetValue()->AsDictionary()->HasKey(Tsl::CString("DecodeParms"))); // a read stores nothing

    // the graphics state hands the halftone out as the class asked for
    Tsl::CPtr<CPdfDictionary> state = Dict({{"HT", RefTo(object)}});
    Tsl::CPtr<IGraphicsStateParameterDict> graphics = Wrap<CGraphicsStateParameterDictImpl>(state.Get());
    ASSERT_TRUE(graphics->GetHTType16Halftone());
    EXPECT_EQ(graphics->GetHTType16Halftone()->GetHeight(), 2);
    // The type 1 view is handed out over the type 16 object without an error, and HalftoneType
    // still reads 16. A caller who needs to know the real kind must read that key.
    ASSERT_TRUE(graphics->GetHTType1Halftone());
    EXPECT_EQ(graphics->GetHTType1Halftone()->GetHalftoneType(), 16);
}

} // namespace
