// Colour spaces where they stand in a document: families in both forms,
// changes of form written back where the value stood, the parameters of
// Indexed, Separation and DeviceN spaces.
#include "Typified/ColourSpaceImpl.h"
#include "Tsl/Archive.h"
#include "Tsl/MemoryFile.h"
#include "Typified.Enumerations.h"
#include "Typified.ResourceDictImpl.h"
#include "Typified/TypifiedObjectsGearsImpl.h"
#include "Typified/TypifiedStreamImpl.h"
#include "TypifiedTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectInternalError;

const Tsl::CString ColorSpaceKey("ColorSpace");

// Fixture for a colour space that stands in a dictionary. Put stores a raw value under the key,
// Read hands back the typed view of it, and Stored shows what the dictionary holds afterwards, so
// a test can compare what the view says with what was written.
class ColourSpace : public ::testing::Test, public CTypifiedDocument {
protected:
    // The base CTypifiedDocument is built before the members, so values can already make the
    // dictionary that resources wraps.
    ColourSpace() : resources(Wrap<CPlainDict>(values.Dictionary().Get())) {}

    // The colour space under "ColorSpace" of the resources.
    Tsl::CPtr<IColourSpace> Read()
    {
        // EXPECT and not ASSERT, because an ASSERT macro can't be used in a function that returns
        // a value. A failed read is recorded and the pointer is returned as it is.
        Tsl::CPtr<IColourSpace> space;
        EXPECT_TRUE(resources->GetColourSpace(ColorSpaceKey, space));
        return space;
    }
    // Writes to the dictionary directly, past the typed setters, so the entry is exactly the value
    // a test gives, malformed ones included.
    void Put(const Tsl::CPtr<CPdfValue>& value) { resources->GetDictionary()->SetAt(ColorSpaceKey, value.Get()); }
    // Returns the entry unresolved: a reference comes back as a reference. Ask again after a
    // change, since a change of form puts another value under the key.
    CPdfValue* Stored() { return resources->GetValue(ColorSpaceKey).Get(); }

    Tsl::CPtr<CPlainDict> resources;
};

TEST_F(ColourSpace, EveryFamilyInBothForms)
{
    // The order matters: the position of a name is compared with its family's enumeration value,
    // from 0 for DeviceGray over 7 for Indexed to 10 for DeviceN.
    const char* const families[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray",    "CalRGB", "Lab",
                                    "ICCBased",   "Indexed",   "Pattern",    "Separation", "DeviceN"};
    for (std::int32_t family = 0; family < 11; ++family) {
        Put(values.Name(families[family]));
        EXPECT_EQ(Read()->GetFamily(), family) << families[family];
        EXPECT_EQ(Read()->GetName().Std(), families[family]);
        Put(values.Array({values.Name(families[family])}));
        EXPECT_EQ(Read()->GetFamily(), family) << families[family];
        // GetName tells the two forms apart: [/DeviceRGB] has family 1 like /DeviceRGB, but its
        // name is empty.
        EXPECT_TRUE(Read()->GetName().IsEmpty());
    }
}

TEST_F(ColourSpace, UnknownFamilies)
{
    // Object 5 holds the name for the case by reference further down.
    CPdfObject* nameObject = AddObject(5, values.Name("DeviceRGB"));
    // A name in the wrong case, an empty array, an array led by a number and one led by a string
    // instead of a name. Read succeeds for all four, as a name or an array is accepted whatever it
    // holds; only the family is unknown.
    for (const Tsl::CPtr<CPdfValue>& value :
         {Tsl::CPtr<CPdfValue>(values.Name("DeviceRgb")), Tsl::CPtr<CPdfValue>(values.Array()),
          Tsl::CPtr<CPdfValue>(values.Array({values.Int(1)})),
          Tsl::CPtr<CPdfValue>(values.Array({values.String("DeviceRGB")}))}) {
        Put(value);
        EXPECT_EQ(Read()->GetFamily(), ColourSpaceFamily_NotInTable);
    }
    // A family name given by reference is read as a direct one.
    Put(values.Array({RefTo(nameObject)}));
    EXPECT_EQ(Read()->GetFamily(), ColourSpaceFamily_DeviceRGB);
    Put(values.Int(3));
    Tsl::CPtr<IColourSpace> none;
    // An integer is neither a name nor an array, so there is no space at all, the same result as
    // for a missing key. Read can't be used here because it expects success.
    EXPECT_FALSE(resources->GetColourSpace(ColorSpaceKey, none));
    EXPECT_FALSE(resources->GetColourSpace("Absent", none));
}

TEST_F(ColourSpace, ChangingFormRewritesTheEntry)
{
    // A highest index of 1 means two entries, and with three components of DeviceRGB that takes
    // the six bytes of "abcdef".
    Tsl::CPtr<CPdfArray> indexed =
        values.Array({values.Name("Indexed"), values.Name("DeviceRGB"), values.Int(1), values.String("abcdef")});
    Put(indexed);
    Tsl::CPtr<IColourSpace> space = Read();
    // DeviceGray needs no parameters, so the four-element array gives way to a bare name.
    space->SetFamily(ColourSpaceFamily_DeviceGray);
    ASSERT_EQ(Stored()->GetType(), PdfValueName);
    EXPECT_EQ(Stored()->AsName()->GetName().Std(), "DeviceGray");
    // The space read before the change follows it, although the array it was read from has left
    // the dictionary.
    EXPECT_EQ(space->GetFamily(), ColourSpaceFamily_DeviceGray);

    // A family that no row names changes nothing.
    ExpectInternalError([&] { space->SetFamily(static_cast<TColourSpaceFamily>(11)); });
    ExpectInternalError([&] { space->SetFamily(static_cast<TColourSpaceFamily>(-2)); });
    EXPECT_EQ(Stored()->AsName()->GetName().Std(), "DeviceGray");

    // Back to an array through a setter.
    Tsl::CPtr<IColourSpace> base = resources->CreateColourSpace();
    // A created space stands nowhere in the document until it is handed to a setter, so giving it
    // a family leaves the entry under test alone.
    base->SetFamily(ColourSpaceFamily_DeviceRGB);
    CByteArray lookup;
    for (unsigned char b : {1, 2, 3})
        lookup.Add(b);
    // Highest index 0 is a single entry, three bytes for an RGB base. The name under the key can't
    // hold parameters, so the setter has to replace it by an array.
    space->SetIndexed(base.Get(), 0, lookup);
    ASSERT_EQ(Stored()->GetType(), PdfValueArray);
    EXPECT_EQ(space->GetFamily(), ColourSpaceFamily_Indexed);
    // Element 3 is the lookup table, after the family, the base and the highest index. Given as
    // bytes, it is written as a hexadecimal string.
    EXPECT_EQ(Stored()->AsArray()->GetAt(3)->AsString()->IsHexForm(), true);
}

TEST_F(ColourSpace, AnEntryThroughAReferenceIsRewrittenInItsObject)
{
    // The name lives in object 6 and the key holds only a reference to it, so other users of that
    // object would see the change too.
    CPdfObject* held = AddObject(6, values.Name("DeviceCMYK"));
    Put(RefTo(held));
    Tsl::CPtr<IColourSpace> space = Read();
    EXPECT_EQ(space->GetFamily(), ColourSpaceFamily_DeviceCMYK);
    space->SetFamily(ColourSpaceFamily_DeviceGray);
    EXPECT_EQ(Stored()->GetType(), PdfValueObjRef); // the key keeps its reference
    EXPECT_EQ(held->GetValue()->AsName()->GetName().Std(), "DeviceGray");
}

// A name read from a file is one cell for every holder of the same bytes in
// its document, so a space given by name takes a new name when it changes,
// in the entry it was read from alone: the same name under another key of
// the same map, or in another dictionary, stays as it was.
TEST_F(ColourSpace, ASharedNameChangesOnlyWhereTheSpaceStands)
{
    // Makes a name the way the parser does, through the document's creator, so that equal bytes
    // yield the shared cell this test is about.
    const auto readName = [&](const char* text) {
        Tsl::CPtr<CPdfName> name;
        document->Creator().TakeReadName(name, reinterpret_cast<const BYTE*>(text), std::strlen(text));
        return Tsl::CPtr<CPdfValue>(name.Get());
    };
    Tsl::CPtr<CPdfDictionary> spaces =
        Dict({{"CS0", readName("DeviceRGB")}, {"CS1", readName("DeviceRGB")}, {"CS2", readName("DeviceRGB")}});
    // The precondition of the whole test: the entries hold the very same cell. With separate cells
    // the checks below would pass without showing anything.
    ASSERT_EQ(spaces->GetValueAt(0), spaces->GetValueAt(1));
    // The same name is also put into object 7 and under "Other" of a second dictionary, to catch a
    // change that leaks beyond the map.
    CPdfObject* held = AddObject(7, readName("DeviceRGB"));
    Tsl::CPtr<CPdfDictionary> image = Dict({{"ColorSpace", RefTo(held)}, {"Other", readName("DeviceRGB")}});
    Tsl::CPtr<CResourceDictImpl> typed = Wrap<CResourceDictImpl>(Dict({{"ColorSpace", spaces}}).Get());
    // Reads the underlying dictionary and not the typed view. It works only while the entry is in
    // name form, so CS0 is checked by type once it has become an array.
    const auto stored = [&](const char* key) { return spaces->Lookup(Tsl::CString(key))->AsName()->GetName().Std(); };

    // By key, by position, made anew, through a reference.
    typed->GetColorSpaceEntry(Tsl::CString("CS1"))->SetFamily(ColourSpaceFamily_DeviceGray);
    EXPECT_EQ(stored("CS0"), "DeviceRGB");
    EXPECT_EQ(stored("CS1"), "DeviceGray");
    EXPECT_EQ(stored("CS2"), "DeviceRGB");
    // Position 2 is CS2. CS0 still shares the cell that CS2 held until now, so it would show a
    // change made inside the cell.
    typed->GetColorSpaceEntryAt(2)->SetFamily(ColourSpaceFamily_DeviceCMYK);
    EXPECT_EQ(stored("CS0"), "DeviceRGB");
    EXPECT_EQ(stored("CS2"), "DeviceCMYK");
    typed->GetOrCreateColorSpaceEntry(Tsl::CString("CS2"))->SetFamily(ColourSpaceFamily_Pattern);
    EXPECT_EQ(stored("CS2"), "Pattern");
    EXPECT_EQ(stored("CS0"), "DeviceRGB");
    Tsl::CPtr<CPlainDict> imageItem = Wrap<CPlainDict>(image.Get());
    Tsl::CPtr<IColourSpace> space;
    ASSERT_TRUE(imageItem->GetColourSpace(ColorSpaceKey, space));
    // The change goes through the reference into object 7, while "Other" and CS0 keep the shared
    // name.
    space->SetFamily(ColourSpaceFamily_DeviceGray);
    EXPECT_EQ(held->GetValue()->AsName()->GetName().Std(), "DeviceGray");
    EXPECT_EQ(image->Lookup(Tsl::CString("Other"))->AsName()->GetName().Std(), "DeviceRGB");
    EXPECT_EQ(stored("CS0"), "DeviceRGB");

    // A change of form by key as well.
    CByteArray lookup;
    for (unsigned char b : {1, 2, 3})
        lookup.Add(b);
    // The space of CS1 serves as base and is only read. Its temporary pointer lives until the end
    // of the full expression, so the raw pointer passed on stays valid during the call.
    typed->GetColorSpaceEntry(Tsl::CString("CS0"))
        ->SetIndexed(typed->GetColorSpaceEntry(Tsl::CString("CS1")).Get(), 0, lookup);
    EXPECT_EQ(spaces->Lookup(Tsl::CString("CS0"))->GetType(), PdfValueArray);
    EXPECT_EQ(stored("CS1"), "DeviceGray");
}

TEST_F(ColourSpace, IndexedSpaces)
{
    // One row for GetIndexed: the value stored, the expected result and the expected outputs. In
    // rows that fail, highest is -5, the value set before the call, and baseFamily isn't looked
    // at.
    struct CCase {
        const char* what;
        Tsl::CPtr<CPdfValue> value;
        bool read;
        std::int32_t highest;
        std::string lookup;
        std::int32_t baseFamily;
    };
    // Object 8 holds a plain string, so this row shows a string lookup found through a reference.
    CPdfObject* lookupStream = AddObject(8, values.String("xyz"));
    // Odd element types are tolerated as long as the family is Indexed and four elements are
    // there: a real index is rounded (7.6 gives 8), null counts as 0, and a lookup that is a
    // number gives no bytes. A shorter array, another family or the name form fails.
    const CCase cases[] = {
        {"name base, real highest index",
         values.Array({values.Name("Indexed"), values.Name("DeviceRGB"), values.Real(255.0), values.String("rgb")}),
         true, 255, "rgb", ColourSpaceFamily_DeviceRGB},
        {"null highest index",
         values.Array({values.Name("Indexed"), values.Name("DeviceGray"), values.Null(), values.String("g")}), true, 0,
         "g", ColourSpaceFamily_DeviceGray},
        {"lookup through a reference",
         values.Array({values.Name("Indexed"), values.Name("DeviceRGB"), values.Int(2), RefTo(lookupStream)}), true, 2,
         "xyz", ColourSpaceFamily_DeviceRGB},
        {"number lookup",
         values.Array({values.Name("Indexed"), values.Name("DeviceRGB"), values.Int(2), values.Int(3)}), true, 2, "",
         ColourSpaceFamily_DeviceRGB},
        {"array base",
         values.Array({values.Name("Indexed"), values.Array({values.Name("ICCBased"), values.Dictionary()}),
                       values.Real(7.6), values.String("")}),
         true, 8, "", ColourSpaceFamily_ICCBased},
        {"three elements", values.Array({values.Name("Indexed"), values.Name("DeviceRGB"), values.Int(2)}), false, -5,
         "", -1},
        {"another family", values.Array({values.Name("Lab"), values.Dictionary(), values.Int(2), values.String("x")}),
         false, -5, "", -1},
        {"name form", values.Name("Indexed"), false, -5, "", -1},
    };
    for (const CCase& c : cases) {
        Put(c.value);
        Tsl::CPtr<IColourSpace> base;
        // The outputs start with values no row expects to be produced: -5 has to survive a
        // failure, while the byte 9 has to be gone after success and failure alike.
        std::int32_t highest = -5;
        CByteArray lookup;
        lookup.Add(9);
        EXPECT_EQ(Read()->GetIndexed(base, highest, lookup), c.read) << c.what;
        EXPECT_EQ(highest, c.highest) << c.what;
        EXPECT_EQ(std::string(lookup.GetData(), lookup.GetData() + lookup.GetSize()), c.lookup) << c.what;
        if (c.read) {
            ASSERT_TRUE(base) << c.what;
            EXPECT_EQ(base->GetFamily(), c.baseFamily) << c.what;
            EXPECT_TRUE(base->GetName().IsEmpty()) << c.what; // a base is always an array
        }
    }
}

TEST_F(ColourSpace, IndexedLookupAsAStream)
{
    // The stream's dictionary stays empty, since only the identity of object 9 matters here.
    CPdfObject* object = AddObject(9, values.Dictionary());
    Tsl::CPtr<CTypifiedStreamImpl> stream = Factory()->CreateStream(object);
    Tsl::CPtr<IColourSpace> space = resources->CreateColourSpace();
    Tsl::CPtr<IColourSpace> base = resources->CreateColourSpace();
    base->SetFamily(ColourSpaceFamily_DeviceGray);
    // The space is filled in before it is stored, so the setter also has to work on a space that
    // stands under no key yet.
    space->SetIndexed(base.Get(), 15, stream.Get());
    resources->SetColourSpace(ColorSpaceKey, space.Get());
    const CPdfArray& array = *Stored()->AsArray();
    ASSERT_EQ(array.GetSize(), 4);
    // The base was made by SetFamily alone and is in name form, and it is written into the array
    // in that form.
    EXPECT_EQ(array.GetAt(1)->GetType(), PdfValueName);
    EXPECT_EQ(array.GetAt(2)->AsInt()->GetValue(), 15);
    // A stream can't stand inside an array, so the element is a reference to object 9, compared by
    // value with a fresh one.
    EXPECT_TRUE(array.GetAt(3)->IsEqual(RefTo(object).Get()));
}

TEST_F(ColourSpace, ASpaceGivenAsItsOwnBaseIsCopied)
{
    Put(values.Array({values.Name("DeviceRGB")}));
    Tsl::CPtr<IColourSpace> space = Read();
    // Base and target are the same array. Storing it without a copy would make the array contain
    // itself, and anything that walks it would not come to an end.
    space->SetIndexed(space.Get(), 1, CByteArray());
    const CPdfArray& array = *Stored()->AsArray();
    ASSERT_EQ(array.GetSize(), 4);
    ASSERT_EQ(array.GetAt(1)->GetType(), PdfValueArray);
    EXPECT_NE(array.GetAt(1), &array);
    EXPECT_EQ(array.GetAt(1)->AsArray()->GetSize(), 1); // the space as it was
}

TEST_F(ColourSpace, SeparationAndDeviceN)
{
    Tsl::CPtr<IColourSpace> space = resources->CreateColourSpace();
    Tsl::CPtr<IColourSpace> alternate = resources->CreateColourSpace();
    alternate->SetFamily(ColourSpaceFamily_DeviceCMYK);
    Tsl::CArray<Tsl::CString> names;
    names.Add("Cyan");
    names.Add("Magenta");
    // Two names and an alternate are not enough: a null last argument is refused with an internal
    // error.
    ExpectInternalError([&] { space->SetDeviceN(names, alternate.Get(), nullptr); });
    ExpectInternalError([&] { space->SetDeviceN(Tsl::CArray<Tsl::CString>(), alternate.Get(), nullptr); });

    Put(values.Array({values.Name("DeviceN"), values.Array({values.Name("Cyan"), values.Name("Magenta")}),
                      values.Name("DeviceCMYK"), values.Dictionary()}));
    Tsl::CArray<Tsl::CString> read;
    ASSERT_TRUE(Read()->GetDeviceNNames(read));
    ASSERT_EQ(read.GetSize(), 2u);
    EXPECT_EQ(read[1].Std(), "Magenta");

    // The list still holds two names from the read above. It is emptied first, takes "Cyan" and
    // stops at the integer, which leaves one name and not three.
    Put(values.Array({values.Name("DeviceN"), values.Array({values.Name("Cyan"), values.Int(2)})}));
    EXPECT_FALSE(Read()->GetDeviceNNames(read));
    ASSERT_EQ(read.GetSize(), 1u); // the names before the failing one stay
    // An empty list of names counts as a failure, as does the bare name below, which has no room
    // for a list.
    Put(values.Array({values.Name("DeviceN"), values.Array()}));
    EXPECT_FALSE(Read()->GetDeviceNNames(read));
    Put(values.Name("DeviceN"));
    EXPECT_FALSE(Read()->GetDeviceNNames(read));

    Put(values.Array({values.Name("Separation"), values.Name("Spot"), values.Name("DeviceGray"), values.Dictionary()}));
    // The old text shows that the output is written in both cases: replaced by "Spot" on success,
    // emptied on failure.
    Tsl::CString colorant("left over");
    ASSERT_TRUE(Read()->GetSeparationName(colorant));
    EXPECT_EQ(colorant.Std(), "Spot");
    Put(values.Array({values.Name("Separation"), values.String("Spot")}));
    EXPECT_FALSE(Read()->GetSeparationName(colorant));
    EXPECT_TRUE(colorant.IsEmpty());
    // The second element would do as a colorant, but the family is DeviceN, so the call fails on
    // the family.
    Put(values.Array({values.Name("DeviceN"), values.Name("Spot")}));
    EXPECT_FALSE(Read()->GetSeparationName(colorant));
}

TEST_F(ColourSpace, TheParameterDictionariesOfASpaceInNameFormAreNone)
{
    // A bare name has no place for a dictionary, so even the getter of the matching family returns
    // none.
    Put(values.Name("CalGray"));
    Tsl::CPtr<IColourSpace> space = Read();
    EXPECT_FALSE(space->GetCalGray());
    EXPECT_FALSE(space->GetCalRGB());
    EXPECT_FALSE(space->GetLab());
    EXPECT_FALSE(space->GetICCBased());
    // The right form and family, but no second element to hold the dictionary.
    Put(values.Array({values.Name("CalGray")}));
    EXPECT_FALSE(Read()->GetCalGray());
}

TEST_F(ColourSpace, EqualityAndHashes)
{
    // The three spaces come from the same key in turn. Each goes on standing for the value it was
    // read from after the next Put replaces it; if they looked the key up again, the first
    // comparison would find them equal.
    Put(values.Name("DeviceRGB"));
    Tsl::CPtr<IColourSpace> name = Read();
    Put(values.Array({values.Name("DeviceRGB")}));
    Tsl::CPtr<IColourSpace> array = Read();
    Put(values.Array({values.Name("DeviceRGB")}));
    Tsl::CPtr<IColourSpace> other = Read();
    EXPECT_FALSE(name->IsEqual(array.Get()));
    // Two separate arrays with equal content are equal, and equal spaces must give equal hash
    // codes to work as keys.
    EXPECT_TRUE(array->IsEqual(other.Get()));
    EXPECT_EQ(array->GetHashCode(), other->GetHashCode());
    EXPECT_FALSE(array->IsEqual(nullptr));
}

TEST_F(ColourSpace, ArchiveNamesTheFactoryByHandle)
{
    Put(values.Array({values.Name("DeviceGray")}));
    Tsl::CPtr<IColourSpace> space = Read();
    Tsl::CMemoryFile file(u"space");
    {
        // The storing archive is closed and destroyed before the file's data is detached for
        // reading.
        Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
        space->Serialize(archive);
        archive.Close();
    }
    Tsl::CMemoryFile in(file.DetachData(), u"space");
    Tsl::CArchive archive(in, Tsl::TArchiveMode::Load);
    // The object is made from its registered class name alone, with no document; everything else
    // comes from Serialize.
    Tsl::CPtr<IColourSpace> loaded = Tsl::CreateObject<IColourSpace>(u"Quillon.ColourSpaceImplClass");
    loaded->Serialize(archive);
    EXPECT_EQ(loaded->GetFamily(), ColourSpaceFamily_DeviceGray);
    EXPECT_TRUE(loaded->IsEqual(space.Get()));
    // The loaded space belongs to the very document of the fixture, compared by address, and not
    // to a copy of it. The cast is there because the question is put to the implementation class.
    EXPECT_EQ(Tsl::CheckedCast<CColourSpaceImpl>(loaded.Get())->GetDocument(), document.Get());
}

} // namespace
