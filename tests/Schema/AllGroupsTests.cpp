// The classes generated from AllGroups/all-groups.json, a schema that uses
// every accessor group of the generator: one test per group over dictionaries
// built here, and the down-casts and shared code of a family of classes.
#include "Base/QuillonMessages.h"
#include "Typified.GroupsAheadDict.h"
#include "Typified.GroupsAllDictImpl.h"
#include "Typified.GroupsBaseDictImpl.h"
#include "Typified.GroupsDerivedDictImpl.h"
#include "Typified.GroupsElementArrayImpl.h"
#include "Typified.GroupsElementDictImpl.h"
#include "Typified.GroupsInfoDictImpl.h"
#include "Typified.GroupsLeafDictImpl.h"
#include "Typified.GroupsOtherDictImpl.h"
#include "Typified.GroupsSelfMapDictImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <type_traits>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace Quillon::AutoTypified::SchemaTest;
using namespace TypifiedTest;
using ValueTest::CValues;
using ValueTest::ExpectCheckError;
using ValueTest::ExpectInternalError;

// Gives each test an empty raw dictionary and a typed object over that same dictionary. Tests
// write through one side and look through the other: a typed setter is checked by the kind of
// value that lands in dict, and a foreign value put into dict shows how the typed getter copes.
class AllGroups : public ::testing::Test, public CTypifiedDocument {
protected:
    // dict has to be declared before all: members are built in the order of their declaration, and
    // all wraps the pointer that dict holds.
    AllGroups() : dict(values.Dictionary()), all(Wrap<CGroupsAllDictImpl>(dict.Get())) {}

    const CPdfValue* At(const char* key) const { return dict->Lookup(Tsl::CString(key)); }
    // Gives 0 for an absent key, so a missing entry fails the comparison with a kind instead of
    // reading through null.
    std::int32_t KindAt(const char* key) const
    {
        const CPdfValue* value = At(key);
        return value ? static_cast<std::int32_t>(value->GetType()) : 0;
    }
    // Null stands for an absent key as well as for another kind, a reference to an array included,
    // so a test that reads through the result needs the array stored directly.
    const CPdfArray* ArrayAt(const char* key) const
    {
        const CPdfValue* value = At(key);
        return value && value->GetType() == PdfValueArray ? value->AsArray() : nullptr;
    }
    void Put(const char* key, const Tsl::CPtr<CPdfValue>& value) { dict->SetAt(Tsl::CString(key), value.Get()); }
    // Takes pointers to the derived value classes and passes them on as CPdfValue. For a
    // CPtr<CPdfValue> the plain overload above wins over the template, which is why this function
    // does not call itself.
    template <class T> void Put(const char* key, const Tsl::CPtr<T>& value) { Put(key, Tsl::CPtr<CPdfValue>(value.Get())); }

    Tsl::CPtr<CPdfDictionary> dict;
    Tsl::CPtr<CGroupsAllDictImpl> all;
};

TEST_F(AllGroups, FixedAndPresence)
{
    // A wrap of a dictionary that is already there is a read: its kind names
    // are not written.
    EXPECT_EQ(NameAt(*dict, "Type"), "");
    EXPECT_FALSE(all->HasType());
    EXPECT_FALSE(all->HasMarked());
    Put("Marked", values.Dictionary());
    EXPECT_TRUE(all->HasMarked());
    all->RemoveMarked();
    EXPECT_FALSE(all->HasMarked());
}

TEST_F(AllGroups, ScalarsReadTheirDefaultsAbsentAndWhatTheyWrite)
{
    EXPECT_FALSE(all->GetFlag());
    EXPECT_EQ(all->GetInt(), 7);
    EXPECT_EQ(all->GetNum(), 0.0);
    all->SetFlag(true);
    all->SetInt(-3);
    all->SetNum(2.5);
    all->SetText(Tsl::CUnicodeString(u"t\u00e9xt"));
    all->SetAscii(Tsl::CString("ascii"));
    all->SetNm(Tsl::CString("Nm1"));
    all->SetBytes(Bytes("a\x01z"));
    CPdfRect rect;
    rect.Left = 1;
    rect.Top = 4;
    rect.Right = 3;
    rect.Bottom = 2;
    all->SetRect(rect);
    all->SetColour(0x000080FFu);
    CPdfMatrix matrix;
    matrix.Elements[4] = 9;
    all->SetMatrix(matrix);
    EXPECT_TRUE(all->GetFlag());
    EXPECT_EQ(all->GetInt(), -3);
    EXPECT_EQ(all->GetNum(), 2.5);
    EXPECT_EQ(all->GetText(), Tsl::CUnicodeString(u"t\u00e9xt"));
    EXPECT_EQ(all->GetAscii(), "ascii");
    EXPECT_EQ(all->GetNm(), "Nm1");
    EXPECT_EQ(NameAt(*dict, "Nm"), "Nm1");
    CByteArray bytes;
    EXPECT_TRUE(all->GetBytes(bytes));
    EXPECT_EQ(Text(bytes), "a\x01z");
    EXPECT_EQ(all->GetRect().Top, 4);
    EXPECT_EQ(all->GetColour(), 0x000080FFu);
    EXPECT_EQ(all->GetMatrix().Elements[4], 9);
    // another kind reads as the default
    Put("Int", values.Name("Seven"));
    EXPECT_EQ(all->GetInt(), 7);
    Put("Bytes", CValues::Int(1));
    EXPECT_FALSE(all->GetBytes(bytes));
    // bytes still held the three bytes of the read above, so a size of 0 shows that a failed read
    // empties its output.
    EXPECT_EQ(bytes.GetSize(), 0u);
    all->RemoveInt();
    EXPECT_FALSE(all->HasInt());
}

TEST_F(AllGroups, MatrixThreeByThreeGivesTheIdentityWhenItDoesNotRead)
{
    CPdfMatrix3x3 matrix;
    // Eight numbers are one short of the nine a 3x3 matrix needs, so the whole array is refused;
    // the getter still fills its output, with ones on the diagonal.
    Put("Matrix3", values.Array({CValues::Real(1), CValues::Real(2), CValues::Real(3), CValues::Real(4), CValues::Real(5),
                                 CValues::Real(6), CValues::Real(7), CValues::Real(8)}));
    EXPECT_FALSE(all->GetMatrix3(matrix));
    EXPECT_EQ(matrix.At(0, 0), 1.0);
    EXPECT_EQ(matrix.At(0, 1), 0.0);
    EXPECT_EQ(matrix.At(2, 2), 1.0);
    CPdfMatrix3x3 set;
    for (int i = 0; i < CPdfMatrix3x3::ElementCount; ++i)
        set.Elements[i] = i + 1;
    all->SetMatrix3(set);
    ASSERT_EQ(ArrayAt("Matrix3")->GetSize(), 9);
    EXPECT_TRUE(all->GetMatrix3(matrix));
    // Elements holds 1 to 9, so 6 is Elements[5], that is row 1 times 3 plus column 2. A reading
    // with rows and columns exchanged would give Elements[7], which is 8.
    EXPECT_EQ(matrix.At(1, 2), 6.0);  // stored column by column, read back as it was
}

TEST_F(AllGroups, UriAndUtf8TextConvertOnTheWay)
{
    all->SetURI(Tsl::CUnicodeString(u"a b?"));
    ASSERT_EQ(KindAt("URI"), PdfValueString);
    EXPECT_EQ(all->GetURI(), Tsl::CUnicodeString(u"a b?"));
    all->SetUtf(Tsl::CUnicodeString(u"\u00e9"));
    EXPECT_EQ(all->GetUtf(), Tsl::CUnicodeString(u"\u00e9"));
    // The three bytes before the text are the UTF-8 byte order mark, which the getter drops. The
    // literal is split because c, a and f are hex digits and would be taken into the escape.
    Put("Utf", values.String("\xEF\xBB\xBF" "caf\xC3\xA9"));
    EXPECT_EQ(all->GetUtf(), Tsl::CUnicodeString(u"caf\u00e9"));
    Put("URI", values.String("x%2"));  // an escape cut short does not decode
    EXPECT_TRUE(all->GetURI().IsEmpty());
}

TEST_F(AllGroups, EnumerationsAndTheirRawNames)
{
    EXPECT_EQ(all->GetMode(), -1);
    all->SetMode(PageLabelDictS_R);
    EXPECT_EQ(NameAt(*dict, "Mode"), "R");
    EXPECT_EQ(all->GetMode(), PageLabelDictS_R);
    all->SetRawModeName(Tsl::CString("Other"));
    // A name outside the enumeration reads as -1, the same as the absent entry above, while the
    // raw name getter still gives the stored text.
    EXPECT_EQ(all->GetRawMode(), -1);
    EXPECT_EQ(all->GetRawModeName(), "Other");
    all->SetRawMode(PageLabelDictS_a);
    EXPECT_EQ(all->GetRawModeName(), "a");
}

TEST_F(AllGroups, DatesReadAsTimeOrText)
{
    all->SetWhenText(Tsl::CUnicodeString(u"yesterday"));
    EXPECT_EQ(all->GetWhenText(), Tsl::CUnicodeString(u"yesterday"));
    // Text that is no date gives the default time, yet HasWhen is true, because presence goes by
    // the key and not by whether it can be read.
    EXPECT_EQ(all->GetWhen(), Tsl::CTime());
    EXPECT_TRUE(all->HasWhen());
}

TEST_F(AllGroups, SubDictionariesAndTrees)
{
    EXPECT_FALSE(all->GetSub());
    // The flag chooses how the new dictionary is stored: false puts it directly into the parent;
    // true, as for the tree below, makes it an object of its own with a reference under the key.
    Tsl::CPtr<IGroupsElementDict> sub = all->CreateSub(false);
    ASSERT_TRUE(sub);
    sub->SetInt(4);
    EXPECT_EQ(all->GetSub()->GetInt(), 4);
    EXPECT_EQ(KindAt("Sub"), PdfValueDictionary);
    // Setting null removes the key here and for the destination; a dash pattern or an array
    // element refuses null with an internal error.
    all->SetSub(nullptr);
    EXPECT_FALSE(all->HasSub());
    Tsl::CPtr<IGroupsElementDict> tree = all->GetOrCreateTree(true);
    ASSERT_TRUE(tree);
    EXPECT_EQ(KindAt("Tree"), PdfValueObjRef);
    EXPECT_TRUE(all->GetTree());
    Put("Sub", CValues::Int(3));
    EXPECT_FALSE(all->GetSub());
}

TEST_F(AllGroups, StreamsDestinationsAndObjects)
{
    EXPECT_FALSE(all->GetStrm());
    EXPECT_TRUE(all->GetOrCreateStrm());
    // A PDF stream has to be an indirect object, so the new one is stored as a reference, while
    // the new destination below is an array placed directly.
    EXPECT_EQ(KindAt("Strm"), PdfValueObjRef);
    EXPECT_TRUE(all->GetStrm());
    EXPECT_FALSE(all->GetDest());
    EXPECT_TRUE(all->CreateDest());
    EXPECT_EQ(KindAt("Dest"), PdfValueArray);
    all->SetDest(nullptr);
    EXPECT_FALSE(all->HasDest());
    EXPECT_FALSE(all->GetObj());
    EXPECT_TRUE(all->GetOrCreateObj());
    EXPECT_TRUE(all->HasObj());
}

TEST_F(AllGroups, ColourSpacesAndDashPatterns)
{
    EXPECT_FALSE(all->GetCS());
    Put("CS", values.Name("DeviceRGB"));
    EXPECT_TRUE(all->GetCS());
    all->RemoveCS();
    EXPECT_TRUE(all->GetOrCreateCS());
    EXPECT_TRUE(all->HasCS());
    EXPECT_FALSE(all->GetD());
    EXPECT_FALSE(all->HasD());  // a read stores nothing
    Tsl::CPtr<IDashPattern> pattern = all->GetOrCreateD();
    ASSERT_TRUE(pattern);
    ASSERT_NE(ArrayAt("D"), nullptr);
    // The stored form is the array of dash lengths and then the phase, which makes two elements
    // however many dashes there are.
    EXPECT_EQ(ArrayAt("D")->GetSize(), 2);
    Put("D", values.Array({values.Array({CValues::Int(3), CValues::Int(1)}), CValues::Int(0)}));
    ASSERT_TRUE(all->GetD());
    EXPECT_EQ(all->GetD()->GetDashCount(), 2);
    ExpectInternalError([&] { all->SetD(nullptr); });
}

TEST_F(AllGroups, DictionaryArrays)
{
    EXPECT_EQ(all->GetElemsCount(), 0);
    ASSERT_TRUE(all->CreateNewElemsElement(false));
    ASSERT_TRUE(all->CreateNewElemsElementAt(0, true));
    EXPECT_EQ(all->GetElemsCount(), 2);
    EXPECT_EQ(ArrayAt("Elems")->GetAt(0)->GetType(), PdfValueObjRef);
    EXPECT_EQ(ArrayAt("Elems")->GetAt(1)->GetType(), PdfValueDictionary);
    // The dictionary moves out to an object of its own and a reference takes its slot; the typed
    // getter follows that reference, so the element still reads.
    all->MakeElemsElementIndirect(1);
    EXPECT_EQ(ArrayAt("Elems")->GetAt(1)->GetType(), PdfValueObjRef);
    EXPECT_TRUE(all->GetElemsAt(1));
    EXPECT_FALSE(all->GetElemsAt(5));
    all->RemoveElemsAt(0);
    EXPECT_EQ(all->GetElemsCount(), 1);
    ExpectInternalError([&] { all->AppendElems(nullptr); });
    all->ClearElems();
    EXPECT_EQ(all->GetElemsCount(), 0);
}

TEST_F(AllGroups, ScalarArraysOfEachElementType)
{
    all->AppendInts(1);
    all->AppendInts(2);
    all->SetIntsAt(0, 5);
    EXPECT_EQ(all->GetIntsAt(0), 5);
    EXPECT_EQ(all->GetIntsAt(1), 2);
    // A read past the end gives the zero value, but changes are strict: with two elements, index 2
    // has nothing to remove and index 3 would leave a gap on insertion.
    EXPECT_EQ(all->GetIntsAt(9), 0);
    ExpectInternalError([&] { all->RemoveIntsAt(2); });
    ExpectInternalError([&] { all->InsertIntsAt(3, 1); });
    all->AppendNames(Tsl::CString("A"));
    all->InsertNamesAt(0, Tsl::CString("B"));
    EXPECT_EQ(all->GetNamesAt(0), "B");
    EXPECT_EQ(all->GetNamesCount(), 2);
    all->AppendBlobs(Bytes("xy"));
    CByteArray blob;
    EXPECT_TRUE(all->GetBlobsAt(0, blob));
    EXPECT_EQ(Text(blob), "xy");
    EXPECT_FALSE(all->GetBlobsAt(1, blob));
    all->AppendModes(PageLabelDictS_r);
    EXPECT_EQ(all->GetModesAt(0), PageLabelDictS_r);
    EXPECT_EQ(all->GetModesAt(1), -1);
    Put("Names", values.Name("Single"));  // a single value counts as one element
    EXPECT_EQ(all->GetNamesCount(), 1);
    EXPECT_EQ(all->GetNamesAt(0), "Single");
}

TEST_F(AllGroups, StreamArrays)
{
    ASSERT_TRUE(all->AppendNewStreams());
    ASSERT_TRUE(all->InsertNewStreamsAt(0));
    EXPECT_EQ(all->GetStreamsCount(), 2);
    EXPECT_TRUE(all->GetStreamsAt(1));
    ExpectInternalError([&] { all->InsertStreamsAt(0, nullptr); });
}

TEST_F(AllGroups, TypedArraysAndListsOfThem)
{
    Tsl::CPtr<IGroupsElementArray> typed = all->GetTyped();
    // Unlike GetSub, which gives null for an absent key, this getter hands out an array object at
    // once. An element inserted through it shows in GetTypedCount, so it works on the dictionary
    // itself and not on a copy.
    ASSERT_TRUE(typed);
    EXPECT_EQ(all->GetTypedCount(), 0);
    ASSERT_TRUE(typed->InsertNewElementAt(0));
    EXPECT_EQ(all->GetTypedCount(), 1);
    EXPECT_EQ(typed->GetElementKindAt(0), 0);
    ASSERT_TRUE(all->AppendNewLists());
    ASSERT_TRUE(all->InsertNewListsAt(0));
    EXPECT_EQ(all->GetListsCount(), 2);
    ASSERT_TRUE(all->GetListsAt(1));
    EXPECT_EQ(all->GetListsAt(1)->GetCount(), 0);
}

TEST_F(AllGroups, NameMapsOfEachEntryKind)
{
    EXPECT_EQ(all->GetMapEntryCount(), 0);
    ASSERT_TRUE(all->CreateMapEntry(Tsl::CString("A")));
    EXPECT_EQ(KindAt("Map"), PdfValueObjRef);  // the map is made indirect
    EXPECT_EQ(all->GetMapEntryCount(), 1);
    EXPECT_EQ(all->GetMapEntryName(0), "A");
    EXPECT_TRUE(all->GetMapEntryAt(0));
    EXPECT_TRUE(all->GetOrCreateMapEntry(Tsl::CString("B")));
    all->RemoveMapEntry(Tsl::CString("A"));
    EXPECT_EQ(all->GetMapEntryCount(), 1);
    EXPECT_TRUE(all->CreateDestMapEntry(Tsl::CString("d")));
    EXPECT_TRUE(all->GetDestMapEntry(Tsl::CString("d")));
    EXPECT_TRUE(all->CreateObjMapEntry(Tsl::CString("o")));
    EXPECT_TRUE(all->GetObjMapEntry(Tsl::CString("o")));
    all->SetNumMapEntry(Tsl::CString("n"), 2.5);
    EXPECT_EQ(all->GetNumMapEntry(Tsl::CString("n")), 2.5);
    EXPECT_EQ(all->GetNumMapEntry(Tsl::CString("none")), 0.0);
    EXPECT_TRUE(all->GetOrCreateCSMapEntry(Tsl::CString("cs")));
    EXPECT_EQ(all->GetCSMapEntryCount(), 1);
    ExpectInternalError([&] { all->SetCSMapEntry(Tsl::CString("cs"), nullptr); });
    Tsl::CPtr<IGroupsElementArray> list = all->CreateArrMapEntry(Tsl::CString("a"));
    ASSERT_TRUE(list);
    // The list is the stored array itself, so the element added here shows when the entry is
    // fetched again by name.
    list->InsertNewElementAt(0);
    ASSERT_TRUE(all->GetArrMapEntry(Tsl::CString("a")));
    EXPECT_EQ(all->GetArrMapEntry(Tsl::CString("a"))->GetCount(), 1);
    ExpectInternalError([&] { all->GetElemsAt(-1); });
}

TEST_F(AllGroups, UnionsTellTheirKindFirst)
{
    EXPECT_EQ(all->GetEitherKind(), 0);
    all->SetEitherAsNumber(2.0);
    EXPECT_EQ(all->GetEitherKind(), PdfValueFloat);
    EXPECT_EQ(all->GetEitherAsNumber(), 2.0);
    EXPECT_FALSE(all->GetEitherAsElement());
    ASSERT_TRUE(all->CreateEitherAsElement(false));
    EXPECT_EQ(all->GetEitherKind(), PdfValueDictionary);
    // Both forms share one key, so creating the dictionary replaced the number. A getter asked for
    // the form that is not stored gives null or 0 and does not convert.
    EXPECT_EQ(all->GetEitherAsNumber(), 0.0);
}

TEST_F(AllGroups, QuadPointsExchangeTheirLastTwoPointsUnlessInArrayOrder)
{
    // Makes a new array on each call, so the two keys do not share one and the append and removal
    // on QuadPoints below leave Quads alone.
    const auto eight = [&] {
        return values.Array({CValues::Real(1), CValues::Real(2), CValues::Real(3), CValues::Real(4), CValues::Real(5),
                             CValues::Real(6), CValues::Real(7), CValues::Real(8)});
    };
    Put("QuadPoints", eight());
    Put("Quads", eight());
    CPdfQuadrilateral quad;
    ASSERT_EQ(all->GetQuadPointsCount(), 1);
    ASSERT_TRUE(all->GetQuadPointsAt(0, quad));
    // The eight numbers are the points (1,2), (3,4), (5,6) and (7,8). QuadPoints lists its last
    // two in the other order, so P3 takes the fourth point and P4 the third; Quads reads them as
    // they stand.
    EXPECT_EQ(quad.P3.X, 7);
    EXPECT_EQ(quad.P4.X, 5);
    ASSERT_TRUE(all->GetQuadsAt(0, quad));
    EXPECT_EQ(quad.P3.X, 5);
    EXPECT_EQ(quad.P4.X, 7);
    EXPECT_FALSE(all->GetQuadPointsAt(1, quad));
    all->AppendQuadPoints(quad);
    EXPECT_EQ(all->GetQuadPointsCount(), 2);
    EXPECT_EQ(ArrayAt("QuadPoints")->GetSize(), 16);
    all->RemoveQuadPointsAt(0);
    EXPECT_EQ(all->GetQuadPointsCount(), 1);
    ExpectInternalError([&] { all->RemoveQuadPointsAt(1); });
    all->ClearQuads();
    EXPECT_EQ(all->GetQuadsCount(), 0);
}

TEST_F(AllGroups, TheEntriesOfTheDictionaryItself)
{
    Tsl::CPtr<CPdfDictionary> own = values.Dictionary();
    Tsl::CPtr<CGroupsSelfMapDictImpl> map = Wrap<CGroupsSelfMapDictImpl>(own.Get());
    EXPECT_EQ(map->GetEntriesCount(), 0);  // Type is not an entry
    ASSERT_TRUE(map->CreateEntriesEntry(Tsl::CString("x")));
    EXPECT_EQ(map->GetEntriesCount(), 1);
    EXPECT_EQ(map->GetEntriesKeyAt(0), "x");
    Tsl::CPtr<CPdfDictionary> info = values.Dictionary({{"Title", values.String("t")}});
    Tsl::CPtr<CGroupsInfoDictImpl> custom = Wrap<CGroupsInfoDictImpl>(info.Get());
    custom->SetCustomEntry(Tsl::CString("Author"), Tsl::CUnicodeString(u"me"));
    EXPECT_EQ(custom->GetCustomEntry(Tsl::CString("Author")), Tsl::CUnicodeString(u"me"));
    EXPECT_EQ(custom->GetCustomCount(), 2);
}

TEST_F(AllGroups, AFamilyAnswersItsBasesOperationsAndDownCastsForReal)
{
    // A class of a family stands on its interface and the typed item alone.
    static_assert(std::is_base_of_v<IGroupsBaseDict, CGroupsLeafDictImpl>);
    static_assert(std::is_base_of_v<IGroupsDerivedDict, CGroupsLeafDictImpl>);
    static_assert(std::is_base_of_v<CTypifiedItem, CGroupsLeafDictImpl>);
    // The implementations are not derived from each other, so a down-cast cannot be a C++ cast
    // between them; it gives an object of the wanted class over the same dictionary.
    static_assert(!std::is_base_of_v<CGroupsDerivedDictImpl, CGroupsLeafDictImpl>);
    static_assert(std::is_base_of_v<IGroupsBaseDict, CGroupsOtherDictImpl>);
    // The Type and Subtype names decide which down-casts hold: this dictionary is a Leaf, and a
    // Leaf is a Derived but not an Other.
    Tsl::CPtr<CPdfDictionary> leafDict =
        values.Dictionary({{"Count", CValues::Int(3)}, {"Type", values.Name("Groups")}, {"Subtype", values.Name("Leaf")}});
    Tsl::CPtr<CGroupsBaseDictImpl> base = Wrap<CGroupsBaseDictImpl>(leafDict.Get());
    // The cast goes by the names in the dictionary, not by the class of the wrap: base was wrapped
    // as the plain base class and still becomes a Derived.
    Tsl::CPtr<IGroupsDerivedDict> derived = base->AsGroupsDerived();
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->GetCount(), 3);  // the base's code, reached through the derived class
    EXPECT_EQ(derived->AsGroupsDerived().Get(), derived.Get());
    ExpectInternalError([&] { derived->AsGroupsOther(); });
    // the derived class's own subtypes are real down-casts too
    Tsl::CPtr<IGroupsLeafDict> leaf = derived->AsGroupsLeaf();
    ASSERT_TRUE(leaf);
    leaf->SetHeight(2.0);
    leaf->SetWidth(1.0);
    leaf->SetCount(9);
    EXPECT_EQ(base->GetCount(), 9);
    EXPECT_EQ(leaf->AsGroupsLeaf().Get(), leaf.Get());
    EXPECT_EQ(static_cast<IGroupsDerivedDict*>(leaf->AsGroupsDerived().Get()), static_cast<IGroupsDerivedDict*>(leaf.Get()));
    ExpectInternalError([&] { leaf->AsGroupsOther(); });
    Tsl::CPtr<IGroupsBaseDict> copy;
    // The copy comes out through the base interface but is made with the class of the source,
    // which the dynamic_cast below confirms.
    leaf->Clone(copy);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetCount(), 9);
    EXPECT_TRUE(dynamic_cast<IGroupsLeafDict*>(copy.Get()));
    // a class of the list whose schema file has not landed
    ExpectCheckError([&] { base->AsGroupsAhead(); }, ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
    ExpectInternalError([&] { derived->AsGroupsAhead(); });  // a sibling's down-cast
}

TEST_F(AllGroups, KeyTablesListOwnKeysBeforeTheBases)
{
    Tsl::CPtr<CPdfDictionary> leafDict = values.Dictionary();
    // The pointer from Wrap ends with this statement while the table is read in the loop below, so
    // the table has to outlive that pointer.
    const Tsl::CArray<CTypifiedKeyInfo>& table = Wrap<CGroupsLeafDictImpl>(leafDict.Get())->GetKeyTable();
    // Height belongs to the leaf's interface and Count can be reached on the base already, which
    // is why Height stands before Count. A key is listed once.
    const char* const keys[] = {"Subtype", "Height", "Type", "Width", "Count", "Name"};
    ASSERT_EQ(table.GetSize(), std::size(keys));
    for (std::size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(table[i].Key, keys[i]) << i;
    EXPECT_EQ(NameAt(*leafDict, "Subtype"), "");  // the wrap wrote nothing
}

} // namespace
