// The union arrays (arrays whose elements are each of one of a few kinds),
// the /Nums pair array of number trees with its structure element
// collections, the element kinds of the decode-parameter array and the
// requirement names: kinds found from the elements themselves, pure reads,
// stores that check first, imports and the refusal of a value stored under
// itself, and the kinds whose classes are not built yet.
#include "Base/QuillonMessages.h"
#include "Typified.DPartDictImpl.h"
#include "Typified.FieldDictImpl.h"
#include "Typified.FilterParameterDictArrayImpl.h"
#include "Typified.NumberTreeNodeImpl.h"
#include "Typified.OptionalContentGroupDictImpl.h"
#include "Typified.RequirementDictImpl.h"
#include "Typified.StreamDictImpl.h"
#include "Typified.StructureElementCollectionImpl.h"
#include "Typified.StructureTreeElementDictImpl.h"
#include "Typified.Type1FontDictImpl.h"
#include "Typified.Type3FontDictImpl.h"
#include "Typified.UnorderedActionStateTypeEnumOptionalContentGroupDictArrayImpl.h"
#include "Typified.UnorderedDPartDictArrayImpl.h"
#include "Typified.UnorderedDoubleArrayImpl.h"
#include "Typified.UnorderedDoubleByteStringArrayImpl.h"
#include "Typified.UnorderedFieldDictTextStringStringArrayImpl.h"
#include "Typified.UnorderedIntByteStringArrayImpl.h"
#include "Typified.UnorderedIntStringArrayImpl.h"
#include "Typified.UnorderedIntStructureTreeElementDictArrayImpl.h"
#include "Typified.UnorderedOptionalContentGroupDictArrayImpl.h"
#include "Typified.UnorderedStringArrayImpl.h"
#include "Typified.UnorderedStringDoubleArrayImpl.h"
#include "Typified.UnorderedStringIntArrayImpl.h"
#include "Typified.UnorderedStringTextStringArrayImpl.h"
#include "Typified.UnorderedTextStringArrayImpl.h"
#include "Typified.UnorderedTextStringOptionalContentGroupDictArrayImpl.h"
#include "Typified.UnorderedTextStringStreamArrayImpl.h"
#include "Typified.UnorderedType1FontDictType3FontDictDoubleArrayImpl.h"
#include "TypifiedTestSupport.h"
#include "Values/PdfValueToStringConverter.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectCheckError;
using ValueTest::ExpectInternalError;

// Google Test builds a fresh fixture for each test, so the inherited document, its object numbers
// and the values made through it start anew every time. The import tests create a second
// CTypifiedDocument inside the test body to play the foreign document.
class UnionArrays : public ::testing::Test, public CTypifiedDocument {
protected:
    using CValues = ValueTest::CValues;

    // Gives a string value made from Unicode text. The kind table sets it beside a plain string,
    // because some members tell the two apart and others put both in one kind.
    Tsl::CPtr<CPdfValue> Utf16(const char16_t* text)
    {
        return cell.CreateTextString(Tsl::CUnicodeString(text));
    }
    // Wraps the caller's own array rather than a copy, so a test can write through the typed
    // member and then check the raw array's text, or change the raw array and read it through the
    // member.
    template <class T> Tsl::CPtr<T> Over(const Tsl::CPtr<CPdfArray>& array)
    {
        return Tsl::CPtr<T>(new T(array.Get(), Factory()));
    }
    // The highest object number in use. Taken before and after a series of reads, equal values
    // show that no read made a new indirect object.
    std::int32_t Objects() { return document->GetObjectsManager().GetMaxObjectNumber(); }
    // Tells three outcomes apart: the error's id when a check exception is thrown, "internal" for
    // another Tsl::CException, and an empty string when f returns normally. An exception of a
    // different type is not caught and fails the test.
    static std::string ErrorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (Tsl::CException* e) {
            // Exceptions are thrown as pointers, so the holder is set up before either return. The
            // id is copied into the result before the holder goes out of scope.
            Tsl::CExceptionHolder holder(e);
            if (auto* check = dynamic_cast<Tsl::CCheckException*>(e))
                return check->GetError().GetId();
            return "internal";
        }
        return "";
    }
};

// Every member over one array of probes: the kind each gives each probe.
TEST_F(UnionArrays, EveryMemberTellsTheKindOfEachElementFromTheElement)
{
    // Made ahead of the probe list, and so ahead of the object count recorded further down, which
    // therefore already includes it.
    Tsl::CPtr<CPdfValue> stream = cell.CreateStreamObject();
    // The position of a probe is its column in the table below, so a new probe belongs at the end,
    // or each row's kinds must shift with it. Probes 12 and 16 are both references: one leads
    // nowhere, the other to a real number.
    Tsl::CPtr<CPdfArray> probes = values.Array({
        values.Name("OFF"),                                                         // 0
        CValues::Real(2.5),                                                         // 1
        CValues::Int(3),                                                            // 2
        values.String("plain"),                                                     // 3
        Utf16(u"\u00e9t\u00e9"),                                                    // 4
        Dict(),                                                                     // 5
        Dict({{"Type", values.Name("OCG")}}),                                       // 6
        Dict({{"Type", values.Name("DPart")}}),                                     // 7
        Dict({{"Type", values.Name("Font")}, {"Subtype", values.Name("Type1")}}),   // 8
        Dict({{"Type", values.Name("Font")}, {"Subtype", values.Name("Type3")}}),   // 9
        Dict({{"Type", values.Name("Font")}, {"Subtype", values.Name("TrueType")}}), // 10
        stream,                                                                     // 11
        Dangling(90),                                                               // 12
        CValues::Null(),                                                            // 13
        values.Array(),                                                             // 14
        CValues::Bool(true),                                                        // 15
        Ref(20, CValues::Real(1.0)),                                                // 16
    });
    using Make = std::function<Tsl::CPtr<Tsl::IObject>(CPdfArray*)>;
    // One member of the family: a label for failure messages, a factory that builds it over a
    // given array, and the expected kind for each probe in order, with -1 for no kind.
    struct Row {
        const char* name;
        Make make;
        std::vector<int> kinds;
    };
    // The tag carries a class as a type without an object of that class being made. Each call
    // returns a factory with one common signature, which lets unrelated classes sit in the same
    // table.
    auto make = [this](auto tag) {
        using T = typename decltype(tag)::type;
        return Make([this](CPdfArray* array) { return Tsl::CPtr<Tsl::IObject>(static_cast<Tsl::IObject*>(new T(array, Factory()))); });
    };
// Pastes the short name into the class name and also keeps it as text. ROW(Double, ...) gives the
// label "Double" and a factory for CUnorderedDoubleArrayImpl, and the remaining arguments become
// the list of kinds.
#define ROW(K, ...) Row{#K, make(std::type_identity<CUnordered##K##ArrayImpl>{}), {__VA_ARGS__}}
    // A dictionary without Type (5) is accepted by the members that have a dictionary kind, and
    // the font row gives it the first font kind, 0. A wrong Type is refused, as with DPart (7) in
    // the group rows, but the field row takes any dictionary. Integers count as doubles, while a
    // real is never an integer, not even through reference 16. Dangling, null, array and boolean
    // probes have no kind in any row.
    const Row rows[] = {
        //                                           0   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16
        ROW(ActionStateTypeEnumOptionalContentGroupDict, 0, -1, -1, -1, -1, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
        ROW(Double,                                 -1, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0),
        ROW(DoubleByteString,                       -1, 0, 0, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0),
        ROW(DPartDict,                              -1, -1, -1, -1, -1, 0, -1, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1),
        ROW(FieldDictTextStringString,              -1, -1, -1, 2, 1, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1),
        ROW(IntByteString,                          -1, -1, 0, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
        ROW(IntString,                              -1, -1, 0, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
        ROW(OptionalContentGroupDict,               -1, -1, -1, -1, -1, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
        ROW(String,                                 -1, -1, -1, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
        ROW(StringDouble,                           -1, 1, 1, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1),
        ROW(StringInt,                              -1, -1, 1, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
        ROW(StringTextString,                       -1, -1, -1, 0, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
        ROW(TextString,                             -1, -1, -1, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
        ROW(TextStringOptionalContentGroupDict,     -1, -1, -1, 0, 0, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
        ROW(TextStringStream,                       -1, -1, -1, 0, 0, -1, -1, -1, -1, -1, -1, 1, -1, -1, -1, -1, -1),
        ROW(Type1FontDictType3FontDictDouble,       -1, 2, 2, -1, -1, 0, -1, -1, 0, 1, -1, -1, -1, -1, -1, -1, 2),
    };
#undef ROW
    // Text and object count are recorded once all probes exist, so a later difference can come
    // only from the queries.
    const std::string before = Text(probes.Get());
    const std::int32_t objects = Objects();
    for (const Row& row : rows) {
        // Each row works on the same probe array, so a write by one member would disturb the rows
        // after it and show in the final text comparison.
        Tsl::CPtr<Tsl::IObject> object = row.make(probes.Get());
        // KindOf is asked through the shared base class, which lets one loop check every row.
        auto* array = dynamic_cast<CUnionArray*>(object.Get());
        ASSERT_NE(array, nullptr) << row.name;
        // Must stop the test on a mismatch: the loop indexes kinds by probe position and would
        // read beyond the vector if a row were too short.
        ASSERT_EQ(row.kinds.size(), static_cast<std::size_t>(probes->GetSize())) << row.name;
        for (std::int32_t i = 0; i < probes->GetSize(); ++i)
            EXPECT_EQ(array->KindOf(i), row.kinds[i]) << row.name << " element " << i;
        EXPECT_EQ(array->KindOf(probes->GetSize()), -1) << row.name; // past the end: no kind
        EXPECT_EQ(array->KindOf(-1), -1) << row.name;
    }
    // The query is pure: the array and the document are as they were.
    EXPECT_EQ(Text(probes.Get()), before);
    // An object created but never put into the array would not show in its text, so the object
    // number is compared as well.
    EXPECT_EQ(Objects(), objects);
}

// Follows one array from empty through add, insert, replace and remove. Comparing the whole text
// after the refusals shows that a refused call left no partial store behind.
TEST_F(UnionArrays, StateNamesAreWrittenFromTheirRowsAndValuesWithoutARowAreRefused)
{
    Tsl::CPtr<CPdfArray> array = values.Array();
    auto state = Over<CUnorderedActionStateTypeEnumOptionalContentGroupDictArrayImpl>(array);
    state->AddActionStateTypeEnum(ActionStateType_OFF);
    EXPECT_EQ(Text(array.Get()), "[/OFF]");
    EXPECT_EQ(state->GetElementKind(0), IUnorderedActionStateTypeEnumOptionalContentGroupDictArray::KindActionStateTypeEnum);
    EXPECT_EQ(state->GetActionStateTypeEnumAt(0), ActionStateType_OFF);
    // The value 7 has no name to write, so the call has to fail before the array is touched.
    ExpectInternalError([&] { state->AddActionStateTypeEnum(static_cast<TActionStateType>(7)); });
    // The array holds one element, so index 5 lies beyond the count, the last position where an
    // insert may go.
    ExpectInternalError([&] { state->InsertActionStateTypeEnumAt(5, ActionStateType_ON); });
    EXPECT_EQ(Text(array.Get()), "[/OFF]"); // nothing stored by a refusal
    state->InsertActionStateTypeEnumAt(0, ActionStateType_Toggle);
    // The insert before this moved /OFF to index 1, which is the element replaced here.
    state->SetActionStateTypeEnumAt(1, ActionStateType_ON);
    EXPECT_EQ(Text(array.Get()), "[/Toggle /ON]");
    // A new state element is stored as a name, so it has kind 0 and raises the count to 3, but
    // that name matches no state and its value reads as -1. Kind and value therefore have to be
    // checked separately.
    EXPECT_EQ(state->InsertNewActionStateTypeEnumAt(2), -1);
    EXPECT_EQ(state->GetCount(), 3);
    EXPECT_EQ(state->GetElementKind(2), 0);
    EXPECT_EQ(state->GetActionStateTypeEnumAt(2), -1);
    state->RemoveAt(2);
    // The first removal brought the count back to 2, so index 2 is now one past the last element.
    ExpectInternalError([&] { state->RemoveAt(2); });
    // A name outside the table reads as -1; an element of the other kind
    // reads as -1 or null; past the end too.
    array->Add(values.Name("Maybe").Get());
    // Added behind the member's back: /Maybe is now element 2 and the group dictionary element 3.
    // The member reads both at once, since it works on the live array.
    array->Add(Dict({{"Type", values.Name("OCG")}}).Get());
    EXPECT_EQ(state->GetActionStateTypeEnumAt(2), -1);
    EXPECT_EQ(state->GetActionStateTypeEnumAt(3), -1);
    EXPECT_EQ(state->GetActionStateTypeEnumAt(9), -1);
    EXPECT_EQ(state->GetOptionalContentGroupDictAt(0), nullptr);
    EXPECT_EQ(state->GetOptionalContentGroupDictAt(9), nullptr);
    EXPECT_EQ(state->GetElementKind(3), IUnorderedActionStateTypeEnumOptionalContentGroupDictArray::KindOptionalContentGroupDict);
}

// The field dictionaries have their classes now, as the group dictionaries
// do: a read hands the element out and writes nothing.
TEST_F(UnionArrays, FieldAndGroupKindsConvertThroughTheirClassesAndReadsWriteNothing)
{
    // Both elements are direct values, a state name and a group dictionary, so handing out the
    // dictionary gives no reason for a new object.
    Tsl::CPtr<CPdfArray> array = values.Array({values.Name("ON"), Dict({{"Type", values.Name("OCG")}})});
    const std::string before = Text(array.Get());
    const std::int32_t objects = Objects();
    auto state = Over<CUnorderedActionStateTypeEnumOptionalContentGroupDictArrayImpl>(array);
    EXPECT_NE(state->GetOptionalContentGroupDictAt(1), nullptr);
    // ErrorOf separates a check error from an internal one; a null dictionary has to end as the
    // internal kind. The text comparison at the end of the test also covers this refused call.
    EXPECT_EQ(ErrorOf([&] { state->AddOptionalContentGroupDict(nullptr); }), "internal");
    Tsl::CPtr<CPdfArray> named = values.Array({values.Name("NotAField"), Dict({{"T", values.String("name")}})});
    const std::string namedBefore = Text(named.Get());
    auto fields = Over<CUnorderedFieldDictTextStringStringArrayImpl>(named);
    Tsl::CPtr<IFieldDict> field = fields->GetFieldDictAt(1);
    ASSERT_TRUE(field);
    // T was stored as a plain string and comes back as Unicode text, so the conversion happens in
    // the getter and the stored value keeps its form.
    EXPECT_EQ(field->GetT(), Tsl::CUnicodeString(u"name"));
    EXPECT_EQ(fields->GetFieldDictAt(0), nullptr); // a name is no field: null, no report
    EXPECT_EQ(Text(array.Get()), before);
    EXPECT_EQ(Text(named.Get()), namedBefore);
    // The count was taken before the second array was built and still matches, because direct
    // values take no object number.
    EXPECT_EQ(Objects(), objects);
}

// The font dictionaries have their classes: a new font is made and read
// back, and a null font is the caller's error that changes nothing.
TEST_F(UnionArrays, FontKindsConvertThroughTheirClasses)
{
    Tsl::CPtr<CPdfArray> array = values.Array({values.Real(2.0)});
    auto fonts = Over<CUnorderedType1FontDictType3FontDictDoubleArrayImpl>(array);
    // Inserting at 0 moves the number 2.0 to index 1, which gives the count of 2 checked below.
    Tsl::CPtr<IType1FontDict> made = fonts->InsertNewType1FontDictAt(0);
    ASSERT_TRUE(made);
    made->SetBaseFont(Tsl::CString("Courier"));
    ASSERT_EQ(fonts->GetCount(), 2);
    EXPECT_EQ(fonts->GetElementKind(0), 0);
    // The name was set through the font returned by the insert and is read here through a new
    // lookup in the array, so both must stand on the same dictionary.
    EXPECT_EQ(fonts->GetType1FontDictAt(0)->GetBaseFont(), Tsl::CString("Courier"));
    const std::string before = Text(array.Get());
    ExpectInternalError([&] { fonts->AddType3FontDict(nullptr); });
    EXPECT_EQ(Text(array.Get()), before);
}

// The steps build up as [1.5], [1.5 (Cyan)], [0 1.5 (Cyan)], then an empty string at 3, then 4 at
// the end. Replacing the empty string with Black gives the text that is checked.
TEST_F(UnionArrays, NumbersAndStringsAreAppendedInsertedReplacedAndRead)
{
    Tsl::CPtr<CPdfArray> array = values.Array();
    auto mixed = Over<CUnorderedStringDoubleArrayImpl>(array);
    mixed->AddDouble(1.5);
    mixed->AddString(Tsl::CString("Cyan"));
    EXPECT_EQ(mixed->InsertNewDoubleAt(0), 0.0);
    EXPECT_EQ(mixed->InsertNewStringAt(3), Tsl::CString());
    mixed->InsertDoubleAt(mixed->GetCount(), 4.0); // at the count: appended
    mixed->SetStringAt(3, Tsl::CString("Black"));
    EXPECT_EQ(Text(array.Get()), "[0 1.5 (Cyan) (Black) 4]");
    // With five elements, index 5 is valid for an insert, which appends, but not for a
    // replacement, which needs an existing element.
    ExpectInternalError([&] { mixed->SetDoubleAt(5, 1.0); });
    ExpectInternalError([&] { mixed->InsertStringAt(-1, Tsl::CString("x")); });
    EXPECT_EQ(mixed->GetDoubleAt(1), 1.5);
    EXPECT_EQ(mixed->GetStringAt(2), Tsl::CString("Cyan"));
    // Another kind reads as the empty value, and past the end too.
    EXPECT_EQ(mixed->GetStringAt(1), Tsl::CString());
    // A 0.0 or an empty string does not prove that such an element exists: element 0 here really
    // is 0. A caller that must know asks for the element's kind first.
    EXPECT_EQ(mixed->GetDoubleAt(2), 0.0);
    EXPECT_EQ(mixed->GetDoubleAt(5), 0.0);
    EXPECT_EQ(mixed->GetStringAt(-3), Tsl::CString());
    mixed->RemoveAt(0);
    EXPECT_EQ(mixed->GetCount(), 4);

    // Integers are numbers of an array without an integer kind; a
    // reference is followed.
    Tsl::CPtr<CPdfArray> ink = values.Array({CValues::Int(3), Ref(30, CValues::Real(2.25)), CValues::Null()});
    auto points = Over<CUnorderedDoubleArrayImpl>(ink);
    // The integer 3 reads as 3.0, the reference yields the real it leads to, and null gives the
    // empty value 0.0.
    EXPECT_EQ(points->GetDoubleAt(0), 3.0);
    EXPECT_EQ(points->GetDoubleAt(1), 2.25);
    EXPECT_EQ(points->GetDoubleAt(2), 0.0);

    Tsl::CPtr<CPdfArray> tags = values.Array();
    auto pairs = Over<CUnorderedIntStringArrayImpl>(tags);
    pairs->AddInt(7);
    pairs->AddString(Tsl::CString("tag"));
    EXPECT_EQ(pairs->GetIntAt(0), 7);
    EXPECT_EQ(pairs->GetIntAt(1), 0);
    EXPECT_EQ(pairs->GetStringAt(0), Tsl::CString());
    // A new integer is stored as 0 and pushes the two existing elements up by one.
    EXPECT_EQ(pairs->InsertNewIntAt(0), 0);
    EXPECT_EQ(Text(tags.Get()), "[0 7 (tag)]");
}

// Covers two ways of splitting strings: by plain against Unicode text, where the kind decides
// which getter answers, and by raw bytes against numbers, where the getter reports success
// separately from its data.
TEST_F(UnionArrays, TextAndByteStringsAreToldApartAndRead)
{
    Tsl::CPtr<CPdfArray> array = values.Array();
    auto doc = Over<CUnorderedStringTextStringArrayImpl>(array);
    doc->AddString(Tsl::CString("Name"));
    doc->AddTextString(Tsl::CUnicodeString(u"\u00fcber"));
    EXPECT_EQ(doc->GetElementKind(0), 0);
    EXPECT_EQ(doc->GetElementKind(1), 1);
    EXPECT_EQ(doc->GetTextStringAt(1), Tsl::CUnicodeString(u"\u00fcber"));
    EXPECT_EQ(doc->GetTextStringAt(0), Tsl::CUnicodeString()); // a plain string is of the other kind
    EXPECT_EQ(doc->InsertNewTextStringAt(0), Tsl::CUnicodeString());
    EXPECT_EQ(doc->GetCount(), 3);

    Tsl::CPtr<CPdfArray> colour = values.Array();
    auto opi = Over<CUnorderedDoubleByteStringArrayImpl>(colour);
    CByteArray bytes;
    // A zero byte and one above the ASCII range show that byte strings are kept by length and not
    // cut at the first zero.
    bytes.Add(0x00);
    bytes.Add(0xff);
    opi->AddByteString(bytes);
    opi->AddDouble(0.5);
    CByteArray read;
    // The result comes back through the buffer, and the return value tells whether the element was
    // a byte string. An empty string can thus be told from an element of another kind.
    EXPECT_TRUE(opi->GetByteStringAt(0, read));
    EXPECT_EQ(read.GetSize(), 2);
    EXPECT_FALSE(opi->GetByteStringAt(1, read));
    EXPECT_FALSE(opi->GetByteStringAt(7, read));
    EXPECT_EQ(read.GetSize(), 2); // a declined read leaves the buffer
    // The insert also hands the new, empty string back through the buffer, so its size falls from
    // 2 to 0.
    opi->InsertNewByteStringAt(0, read);
    EXPECT_EQ(read.GetSize(), 0);
    // The bytes 0x00 and 0xff are printed as the octal escapes \0 and \377.
    EXPECT_EQ(Text(colour.Get()), "[() (\\0\\377) 0.5]");

    // A second member over the same array judges it by its own kinds: the bytes at index 1 are
    // still a string, while 0.5, a number for the first member, has no kind here.
    auto ints = Over<CUnorderedIntByteStringArrayImpl>(colour);
    EXPECT_EQ(ints->GetElementKind(1), 1);
    EXPECT_EQ(ints->GetElementKind(2), -1); // a real is no integer
}

TEST_F(UnionArrays, StreamsAreReferencesAndReadingMakesNoObject)
{
    Tsl::CPtr<CPdfArray> array = values.Array({values.String("template"), Dict()});
    auto xfa = Over<CUnorderedTextStringStreamArrayImpl>(array);
    const std::int32_t objects = Objects();
    EXPECT_EQ(xfa->GetStreamAt(1), nullptr); // a direct dictionary is no stream
    EXPECT_EQ(xfa->GetStreamAt(4), nullptr);
    EXPECT_EQ(Objects(), objects);
    // Index 2 equals the count, so this appends. The object count is compared before this line
    // because a new stream does need an object of its own.
    Tsl::CPtr<ITypifiedStream> made = xfa->InsertNewStreamAt(2);
    ASSERT_TRUE(made);
    EXPECT_EQ(xfa->GetElementKind(2), IUnorderedTextStringStreamArray::KindStream);
    EXPECT_TRUE(xfa->GetStreamAt(2));
    // In PDF a stream is always an indirect object, so the array has to hold a reference and not
    // the stream itself.
    EXPECT_EQ(array->GetAt(2)->GetType(), PdfValueObjRef);
    ExpectInternalError([&] { xfa->InsertNewStreamAt(9); });
    ExpectInternalError([&] { xfa->AddStream(nullptr); });
    EXPECT_EQ(xfa->GetCount(), 3);

    // A stream of another document is imported: the reference names an
    // object of this one.
    CTypifiedDocument other;
    Tsl::CPtr<ITypifiedStream> foreign;
    ASSERT_TRUE(other.cell.ReadStream(other.cell.CreateStreamObject().Get(), foreign));
    // Three elements are present after the refusals, so the imported stream lands at index 3,
    // which is read next.
    xfa->AddStream(foreign.Get());
    Tsl::CPtr<CPdfObject> object;
    // The reference is resolved against this document. Had the foreign object number been stored
    // unchanged, it could lead to nothing or to an unrelated object here.
    array->GetAt(3)->AsObjRef()->GetObject(object, document.Get());
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetDocument(), document.Get());
    EXPECT_TRUE(object->GetStream());
}

// Goes through the ways a part can be stored: newly made, as a reference to an indirect object,
// imported from another document, and refused when it would end up inside itself.
TEST_F(UnionArrays, DocumentPartsAreStoredAsTheirOwnValuesImportedOrRefusedUnderThemselves)
{
    Tsl::CPtr<CPdfArray> array = values.Array();
    auto parts = Over<CUnorderedDPartDictArrayImpl>(array);
    // A part made by the array gets its Type written at once, unlike the imported one further
    // down, whose dictionary is kept as it was.
    Tsl::CPtr<IDPartDict> made = parts->InsertNewDPartDictAt(0);
    ASSERT_TRUE(made);
    EXPECT_EQ(NameAt(*array->GetAt(0)->AsDictionary(), "Type"), "DPart");
    EXPECT_EQ(parts->GetElementKind(0), 0);

    // An indirect part of this document is stored as a reference to it.
    ValueTest::CTestObject* object = AddObject(40, Dict({{"Type", values.Name("DPart")}}));
    Tsl::CPtr<IDPartDict> indirect = WrapObject<CDPartDictImpl>(object);
    parts->AddDPartDict(indirect.Get());
    ASSERT_EQ(array->GetAt(1)->GetType(), PdfValueObjRef);
    EXPECT_EQ(parts->GetElementKind(1), 0);
    EXPECT_TRUE(parts->GetDPartDictAt(1));

    // A part of another document is imported.
    CTypifiedDocument other;
    Tsl::CPtr<CPdfDictionary> foreignDictionary = other.values.Dictionary({});
    Tsl::CPtr<IDPartDict> foreign = other.Wrap<CDPartDictImpl>(foreignDictionary.Get());
    parts->SetDPartDictAt(0, foreign.Get());
    // The stored element is a different value from the foreign dictionary. Sharing that dictionary
    // would tie the two documents together.
    EXPECT_NE(array->GetAt(0), foreignDictionary.Get());
    EXPECT_NE(CTypifiedObjectManager::GetValueDocument(array->GetAt(0)), other.document.Get());
    // imported as it stands: the wrap of the other document's dictionary wrote no kind name
    EXPECT_EQ(NameAt(*array->GetAt(0)->AsDictionary(), "Type"), "");

    // A direct part whose own DParts holds this very array is refused.
    Tsl::CPtr<CPdfDictionary> holder = Dict({{"Type", values.Name("DPart")}, {"DParts", values.Array({array})}});
    // Storing holder would close a loop: the array holds holder, whose DParts holds an array that
    // holds the first array again. A walk through the values would never come to an end.
    Tsl::CPtr<IDPartDict> self = Wrap<CDPartDictImpl>(holder.Get());
    // Taken before both refused calls, so one comparison afterwards covers the self-containing
    // part and the null part.
    const std::string before = Text(array.Get());
    ExpectInternalError([&] { parts->AddDPartDict(self.Get()); });
    ExpectInternalError([&] { parts->AddDPartDict(nullptr); });
    EXPECT_EQ(Text(array.Get()), before);

    // Elements of another kind read as null; a dangling reference has no kind.
    array->Add(values.Name("DPart").Get());
    // The name is now element 2 and the dangling reference element 3. A name spelled DPart is
    // still no dictionary, so both read as null.
    array->Add(Dangling(91).Get());
    EXPECT_EQ(parts->GetDPartDictAt(2), nullptr);
    EXPECT_EQ(parts->GetDPartDictAt(3), nullptr);
    EXPECT_EQ(parts->GetElementKind(3), -1);
}

// The DParts of a document part hand out working union arrays.
TEST_F(UnionArrays, DocumentPartsHandOutTheirPartArrays)
{
    Tsl::CPtr<CPdfDictionary> node = Dict();
    Tsl::CPtr<IDPartDict> part = Wrap<CDPartDictImpl>(node.Get());
    // DParts is an array of arrays, so this appends an empty inner array and returns a member over
    // it.
    Tsl::CPtr<IUnorderedDPartDictArray> first = part->AppendNewDParts();
    ASSERT_TRUE(first);
    Tsl::CPtr<IDPartDict> leaf = first->InsertNewDPartDictAt(0);
    ASSERT_TRUE(leaf);
    // A second lookup gives another member over the same inner array, so the leaf inserted through
    // the first one is visible here.
    Tsl::CPtr<IUnorderedDPartDictArray> again = part->GetDPartsAt(0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetCount(), 1);
    EXPECT_TRUE(again->GetDPartDictAt(0));
    EXPECT_EQ(part->GetDPartsAt(3), nullptr);
    EXPECT_EQ(Text(node->Lookup(Tsl::CString("DParts"))), "[[<</Type/DPart>>]]");
}

// A pair takes two neighbouring array elements: pair i has its key at 2i and its value at 2i + 1.
// The test checks that indexes count pairs while the raw array counts elements.
TEST_F(UnionArrays, NumsArePairsOfKeysAndStructureElementCollections)
{
    Tsl::CPtr<CPdfArray> collection = values.Array({CValues::Null()});
    // Five elements make two pairs. The final name stands where a third key would be but has no
    // value after it, so it is left out of the count.
    Tsl::CPtr<CPdfArray> nums = values.Array({CValues::Real(2.5), collection, CValues::Real(-2.5),
                                              Ref(50, Dict({{"Type", values.Name("StructElem")}})), values.Name("odd")});
    Tsl::CPtr<INumberTreeNode> node = Wrap<CNumberTreeNodeImpl>(Dict({{"Nums", nums}}).Get());
    Tsl::CPtr<IUnorderedIntStructureTreeElementDictArray> pairs = node->GetNums();
    ASSERT_TRUE(pairs);
    const std::int32_t objects = Objects();
    EXPECT_EQ(pairs->GetCount(), 2); // a key without value is no pair
    // A real key is rounded to the nearest integer with halves going away from zero: 2.5 gives 3
    // and -2.5 gives -3.
    EXPECT_EQ(pairs->GetKeyAt(0), 3);
    EXPECT_EQ(pairs->GetKeyAt(1), -3);
    EXPECT_EQ(pairs->GetKeyAt(2), -1); // past the end
    EXPECT_EQ(pairs->GetCollectionAt(1), nullptr); // a single element is no collection
    EXPECT_EQ(pairs->GetCollectionAt(2), nullptr);
    Tsl::CPtr<IStructureElementCollection> elements = pairs->GetCollectionAt(0);
    ASSERT_TRUE(elements);
    // The null entry counts as a place in the collection, though reading it gives no element.
    EXPECT_EQ(elements->GetCount(), 1);
    EXPECT_EQ(elements->GetAt(0), nullptr); // no element recorded
    EXPECT_EQ(elements->GetAt(5), nullptr);
    EXPECT_EQ(Objects(), objects);

    // An element recorded reads as a structure element, writing nothing.
    collection->Add(Dict({{"Type", values.Name("StructElem")}, {"S", values.Name("P")}}).Get());
    // The collection wraps the same array that was just extended, so the new element appears
    // without fetching the collection again.
    Tsl::CPtr<IStructureTreeElementDict> element = elements->GetAt(1);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->GetS(), StructureTreeElementDictS_P);
    EXPECT_EQ(Objects(), objects);
    // Null is a legal entry here and is stored as such, where the union arrays refuse a null
    // dictionary. The insert moves the structure element to index 2, which SetNullAt then
    // overwrites.
    elements->InsertAt(0, nullptr);
    elements->SetNullAt(2);
    EXPECT_EQ(Text(collection.Get()), "[null null null]");
    elements->RemoveAt(2);
    ExpectInternalError([&] { elements->SetNullAt(2); });

    // Key 1 sits at raw index 2. It was -2.5 and is now written as the integer 7.
    pairs->SetKeyAt(1, 7);
    EXPECT_EQ(Text(nums->GetAt(2)), "7");
    // The new pair goes in after the second one and ahead of the unpaired name, so the raw array
    // grows to seven elements and holds three whole pairs.
    pairs->InsertNewAt(2, 9);
    EXPECT_EQ(pairs->GetCount(), 3);
    EXPECT_EQ(pairs->GetKeyAt(2), 9);
    // Removes key and value together. Dropping one alone would shift the rest and turn values into
    // keys.
    pairs->RemoveAt(0);
    EXPECT_EQ(pairs->GetCount(), 2);
    EXPECT_EQ(pairs->GetKeyAt(0), 7);

    // A collection is inserted as its own array, not a copy; the Nums array
    // itself is refused.
    Tsl::CPtr<CPdfArray> empty = values.Array();
    Tsl::CPtr<INumberTreeNode> fresh = Wrap<CNumberTreeNodeImpl>(Dict({{"Nums", empty}}).Get());
    Tsl::CPtr<IUnorderedIntStructureTreeElementDictArray> other = fresh->GetNums();
    // The collection's pair was removed from the first Nums, yet its array lives on and can be
    // stored elsewhere. The pointer comparison shows that the very same array is held.
    other->InsertAt(0, 4, elements.Get());
    EXPECT_EQ(empty->GetAt(1), collection.Get());
    EXPECT_EQ(other->GetKeyAt(0), 4);
    // A collection laid over the Nums array itself: storing it as a value would put the array
    // inside itself.
    Tsl::CPtr<CStructureElementCollection> itself(new CStructureElementCollection(empty.Get(), Factory()));
    ExpectInternalError([&] { other->InsertAt(0, 5, itself.Get()); });
    ExpectInternalError([&] { other->InsertAt(0, 5, nullptr); });
    // One pair is present, so pair index 3 is beyond the place where an insert may go.
    ExpectInternalError([&] { other->InsertAt(3, 5, elements.Get()); });
    EXPECT_EQ(other->GetCount(), 1);
}

// An untyped dictionary gets kind 3, directly or through a reference, while the crypt type name
// gives 4. A dictionary with an unknown type name has no kind, just like null, a number or a
// dangling reference.
TEST_F(UnionArrays, DecodeParameterKindsLetTheLastKindOfASharedNameWin)
{
    Tsl::CPtr<CPdfArray> array = values.Array({Dict(), Dict({{"Type", values.Name("CryptFilterDecodeParms")}}),
                                               CValues::Null(), CValues::Int(4), Dict({{"Type", values.Name("Other")}}),
                                               Ref(60, Dict()), Dangling(92)});
    // Built straight over the array and not got from a stream dictionary, so there are no filters
    // to consult and the type name alone decides.
    auto parameters = Over<CFilterParameterDictArrayImpl>(array);
    const int expected[] = {3, 4, -1, -1, -1, 3, -1};
    for (std::int32_t i = 0; i < array->GetSize(); ++i)
        EXPECT_EQ(parameters->GetElementKindAt(i), expected[i]) << i;
}

// Got from its stream dictionary, the array takes a dictionary's kind from
// the filter at the same position; a filter without parameters of its own,
// or none there, leaves the kind of the type name.
TEST_F(UnionArrays, DecodeParameterKindsFollowTheFilterAtTheSamePosition)
{
    // Seven entries face six filters. The null at index 3 has no kind although a filter stands
    // beside it, ASCIIHexDecode at 5 takes no parameters, and 6 has no filter, so the last two
    // fall back to kind 3.
    Tsl::CPtr<CPdfArray> array = values.Array({Dict(), Dict(), Dict({{"Type", values.Name("CryptFilterDecodeParms")}}),
                                               CValues::Null(), Dict(), Dict(), Dict()});
    Tsl::CPtr<CPdfDictionary> stream = Dict(
        {{"Filter", values.Array({values.Name("CCITTFaxDecode"), Ref(61, values.Name("FlateDecode")), values.Name("Crypt"),
                                  values.Name("DCTDecode"), values.Name("JBIG2Decode"), values.Name("ASCIIHexDecode")})},
         {"DecodeParms", array}});
    Tsl::CPtr<IFilterParameterDictArray> parameters = Wrap<CStreamDictImpl>(stream.Get())->GetDecodeParms();
    const int expected[] = {1, 0, 4, -1, 2, 3, 3};
    for (std::int32_t i = 0; i < array->GetSize(); ++i)
        EXPECT_EQ(parameters->GetElementKindAt(i), expected[i]) << i;
    // One filter named by itself is the partner of the first element only.
    stream->SetAt(Tsl::CString("Filter"), values.Name("DCT").Get());
    // Element 0 was kind 1 under CCITTFaxDecode and element 1 was kind 0 under FlateDecode. Both
    // are 3 now, the first through the DCT filter and the second because it has no partner left.
    EXPECT_EQ(parameters->GetElementKindAt(0), 3);
    EXPECT_EQ(parameters->GetElementKindAt(1), 3);
    stream->SetAt(Tsl::CString("Filter"), values.Name("LZW").Get());
    // The member was fetched before either change to Filter, so this answer shows that the filter
    // is looked up at each query and not remembered. The short name LZW is understood too.
    EXPECT_EQ(parameters->GetElementKindAt(0), 0);
}

// Checks both directions of the name tables: a value set through the class appears as a name in
// the dictionary, and a name placed there directly is read back as its value.
TEST_F(UnionArrays, RequirementTypesAndVersionsHaveNamesToWrite)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict();
    Tsl::CPtr<IRequirementDict> requirement = Wrap<CRequirementDictImpl>(dictionary.Get());
    requirement->SetS(RequirementDictS_EnableJavaScripts);
    EXPECT_EQ(NameAt(*dictionary, "S"), "EnableJavaScripts");
    EXPECT_EQ(requirement->GetS(), RequirementDictS_EnableJavaScripts);
    requirement->SetVAsName(RequirementDictV_2_0);
    // The written name contains a dot, so it cannot be formed from the enumerator's spelling and
    // has to come from a table.
    EXPECT_EQ(NameAt(*dictionary, "V"), "2.0");
    EXPECT_EQ(requirement->GetVAsName(), RequirementDictV_2_0);
    dictionary->SetAt(Tsl::CString("S"), values.Name("DigSigMDP").Get());
    EXPECT_EQ(requirement->GetS(), RequirementDictS_DigSigMDP);
    dictionary->SetAt(Tsl::CString("S"), values.Name("Unheard").Get());
    // A name outside the table reads as -1 and raises no error, so callers have to expect that
    // result.
    EXPECT_EQ(requirement->GetS(), -1);
}

} // namespace
