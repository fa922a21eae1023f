// The generated document-structure classes over dictionaries built here: the
// whole-array classes of page trees, name
// trees and page labels, the wrong kinds a file may hold, dates, identifiers
// and the joined content of a page.
#include "Base/QuillonMessages.h"
#include "FileReaderTestSupport.h"
#include "Objects/PdfObjectStream.h"
#include "Typified.CCITTFaxDecodeParamDictImpl.h"
#include "Typified.CatalogDictImpl.h"
#include "Typified.DocumentInformationDictImpl.h"
#include "Typified.FileTrailerDictImpl.h"
#include "Typified.LZWFlateDecodeParamDictImpl.h"
#include "Typified.NameTreeArrayImpl.h"
#include "Typified.NameTreeNodeImpl.h"
#include "Typified.NumberTreeNodeImpl.h"
#include "Typified.OutlineDictImpl.h"
#include "Typified.OutlineItemDictImpl.h"
#include "Typified.OutlineParentDictImpl.h"
#include "Typified.PageLabelDictImpl.h"
#include "Typified.PageLabelNumberTreeNodeImpl.h"
#include "Typified.PageObjectImpl.h"
#include "Typified.PageTreeItemArrayImpl.h"
#include "Typified.PageTreeNodeDictImpl.h"
#include "Typified.UnorderedIntPageLabelDictArrayImpl.h"
#include "Typified/PageObjectHelper.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectCheckError;
using ValueTest::ExpectInternalError;

// GoogleTest builds a new fixture object for each TEST_F, so nothing held in the CTypifiedDocument
// base passes from one test to the next. That is why the tests can reuse object numbers such as 5
// and 40 for different things. A case that needs the state of an earlier step has to stay inside
// the same test body.
class DocumentStructure : public ::testing::Test, public CTypifiedDocument {
protected:
};

TEST_F(DocumentStructure, PageTreeKidsTellTheirKinds)
{
    // The five elements cover the cases in order: a reference to a tree node, a reference to a
    // page, a direct dictionary of another kind, a number, and a reference that names nothing. The
    // first two show that the kind is found through the reference.
    Tsl::CPtr<CPdfDictionary> node = Dict(
        {{"Kids",
          values.Array({Ref(2, Dict({{"Type", values.Name("Pages")}})), Ref(3, Dict({{"Type", values.Name("Page")}})),
                        Dict({{"Type", values.Name("Template")}}), ValueTest::CValues::Int(7), Dangling(40)})}});
    Tsl::CPtr<IPageTreeItemArray> kids = Wrap<CPageTreeNodeDictImpl>(node.Get())->GetKids();
    ASSERT_EQ(kids->GetCount(), 5);
    // A tree node tells 0, a page 1, and whatever is neither tells -1. An unusable element still
    // takes up its position, so indexes match the array as the file holds it.
    const std::int32_t kinds[] = {0, 1, -1, -1, -1};
    for (std::int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(kids->GetElementKind(i), kinds[i]) << i;
    EXPECT_TRUE(kids->GetPageTreeNodeDictAt(0));
    EXPECT_TRUE(kids->GetPageObjectAt(1));
    EXPECT_FALSE(kids->GetPageObjectAt(2)); // a dictionary of another kind is not made a page
    // The refused page read must also leave the element alone. A reader that bound a page to it
    // and wrote the kind name would turn Template into Page here.
    EXPECT_EQ(NameAt(*node->GetResolvedValue(Tsl::CString("Kids"), document.Get())->AsArray()->GetAt(2)->AsDictionary(),
                     "Type"),
              "Template");
    // Index 4 is within the array but its reference leads nowhere, so the answer is null. An index
    // outside the array is a caller's mistake and raises an internal error instead, as the next
    // two checks show.
    EXPECT_FALSE(kids->GetPageTreeNodeDictAt(4));
    // With five elements the valid indexes run from 0 to 4, so 5 and -1 are the nearest values on
    // either side.
    ExpectInternalError([&] { kids->GetElementKind(5); });
    ExpectInternalError([&] { kids->RemoveAt(-1); });
}

// The steps build on each other: the key is absent, the first insertion stores it, the array is
// shared with a second node, and at last the first node's key is removed. Moving a step changes
// the counts the later ones expect.
TEST_F(DocumentStructure, PageTreeKidsMadeAndInserted)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Count", ValueTest::CValues::Int(0)}});
    Tsl::CPtr<CPageTreeNodeDictImpl> node = Wrap<CPageTreeNodeDictImpl>(dictionary.Get());
    EXPECT_EQ(NameAt(*dictionary, "Type"), ""); // wrapping is a read: no kind name written
    EXPECT_EQ(node->GetKidsCount(), 0);
    Tsl::CPtr<IPageTreeItemArray> kids = node->GetKids();
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("Kids"))); // nor an empty array stored
    // The absent array counts as empty, so 0 is the one position open for insertion. Position 1 is
    // refused before anything is stored, otherwise a failed call would leave an empty Kids behind.
    ExpectInternalError([&] { kids->InsertNewPageObjectAt(1); });
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("Kids")));
    Tsl::CPtr<IPageObject> page = kids->InsertNewPageObjectAt(kids->GetCount());
    ASSERT_TRUE(page);
    EXPECT_TRUE(dictionary->HasKey(Tsl::CString("Kids"))); // the first change stores the array
    ASSERT_EQ(kids->GetCount(), 1);
    EXPECT_EQ(kids->GetElementKind(0), 1);
    // Kids went from 0 to 1 element while the Count entry still reads 0. Code that edits a tree
    // through this array has to bring Count up to date itself.
    EXPECT_EQ(node->GetCount(), 0); // the array keeps no counts
    // The cast leads from the interface to the PDF object bound to the new page. Its dictionary
    // holds a single entry, and that is enough for GetElementKind to tell a page.
    Tsl::CPtr<CPdfObject> object = dynamic_cast<CTypifiedItem*>(page.Get())->GetBoundObject();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->GetValue()->AsDictionary()->GetCount(), 1);
    // The same page goes in a second time, which the array allows. The kinds are then 1 and 1, and
    // replacing element 0 by a tree node must turn them into 0 and 1 without shifting the second.
    kids->InsertPageObjectAt(1, page.Get());
    // The dictionary handed over starts out empty, yet the element tells kind 0 afterwards. Its
    // kind name has therefore been written by then, unlike that of a dictionary bound with Wrap.
    kids->SetPageTreeNodeDictAt(0, WrapMade<CPageTreeNodeDictImpl>(cell.CreateEmptyDictionary()->AsDictionary()).Get());
    EXPECT_EQ(kids->GetElementKind(0), 0);
    EXPECT_EQ(kids->GetElementKind(1), 1);
    // Null is no valid element and is refused, whereas null given to SetKids below is a valid
    // request to remove the whole key.
    ExpectInternalError([&] { kids->AppendPageObject(nullptr); });

    // Kids shared through SetKids are one array.
    Tsl::CPtr<CPageTreeNodeDictImpl> other = Wrap<CPageTreeNodeDictImpl>(Dict().Get());
    // The array is not copied. Removing through kids, which came from the first node, takes the
    // count the other node sees from 2 to 1.
    other->SetKids(kids.Get());
    kids->RemoveAt(0);
    EXPECT_EQ(other->GetKidsCount(), 1);

    // A set of null removes the key, a required one too; the wrapper follows
    // its key, and the other node keeps the array.
    node->SetKids(nullptr);
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("Kids")));
    // The wrapper was got from the first node and reads through that node's key, so it counts 0
    // once the key is gone. The array itself lives on in the other node with its one element.
    EXPECT_EQ(kids->GetCount(), 0);
    EXPECT_EQ(other->GetKidsCount(), 1);
}

TEST_F(DocumentStructure, ASetOfNullRemovesTheKeyOfEveryKind)
{
    // Thumb is held by reference while Resources and Group are direct dictionaries, so removal is
    // tried on both forms. Contents is never set to null and shows that its neighbours' removal
    // does not touch it.
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Thumb", Ref(70, Dict())},
                                                 {"Resources", Dict()},
                                                 {"Contents", Ref(71, Dict())},
                                                 {"Group", Dict()}});
    Tsl::CPtr<CPageObjectImpl> page = Wrap<CPageObjectImpl>(dictionary.Get());
    page->SetThumb(nullptr);
    page->SetResources(nullptr);
    page->SetGroup(nullptr);
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("Thumb")));
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("Resources"))); // required, removed all the same
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("Group")));
    EXPECT_TRUE(dictionary->HasKey(Tsl::CString("Contents")));
}

// A wrong kind under a key is met in two ways. The plain getter answers null, while the getter
// that may create raises an error rather than overwrite what the file holds.
TEST_F(DocumentStructure, WrongKindsOfAFileAreFileErrors)
{
    const struct {
        const char* what;
        Tsl::CPtr<CPdfValue> pages;
    } cases[] = {
        {"integer", ValueTest::CValues::Int(5)},
        {"reference to an integer", Ref(9, ValueTest::CValues::Int(5))},
    };
    for (const auto& c : cases) {
        // Both cases run the same lines, so the trace is what tells which one failed.
        SCOPED_TRACE(c.what);
        Tsl::CPtr<CCatalogDictImpl> catalog = Wrap<CCatalogDictImpl>(Dict({{"Pages", c.pages}}).Get());
        EXPECT_FALSE(catalog->GetPages());
        // The error code matters: damage in a file is reported as ERR_QUILLON_INVALID_FILE, kept
        // apart from the internal error that a caller's bad index or null raises.
        ExpectCheckError([&] { catalog->GetOrCreatePages(true); }, ERR_QUILLON_INVALID_FILE);
    }
    // A dictionary whose Type names another kind is still the key's: the key
    // fixes its class.
    Tsl::CPtr<CCatalogDictImpl> paged =
        Wrap<CCatalogDictImpl>(Dict({{"Pages", Dict({{"Type", values.Name("Page")}})}}).Get());
    // This differs from the elements of Kids, where Type decides between node and page. Under
    // Pages a dictionary marked Page is still handed out as a tree node.
    EXPECT_TRUE(paged->GetPages());
    Tsl::CPtr<CPdfDictionary> dictionary = Dict();
    Tsl::CPtr<IPageTreeNodeDict> made = Wrap<CCatalogDictImpl>(dictionary.Get())->GetOrCreatePages(true);
    ASSERT_TRUE(made);
    // Lookup shows the entry as stored, without following it. The new node was therefore made as
    // an object of its own and the catalog holds a reference to it.
    EXPECT_EQ(dictionary->Lookup(Tsl::CString("Pages"))->GetType(), PdfValueObjRef);
    EXPECT_EQ(NameAt(*dictionary, "Type"), ""); // a dictionary of the file's is wrapped as it stands
}

// The Names array is addressed by raw position and not by pair: three keys with their values count
// as 6, keys at the even positions and values at the odd ones. Callers have to do the pairing
// themselves.
TEST_F(DocumentStructure, NameTreeLeavesByRawPosition)
{
    Tsl::CPtr<CPdfValue> stringObject = Ref(5, values.String("abc"));
    Tsl::CPtr<CPdfDictionary> leaf = Dict(
        {{"Names", values.Array({values.String("k1"), stringObject, values.String("k2"),
                                 Dict({{"Type", values.Name("Filespec")}}), values.String("k3"), values.Array()})}});
    Tsl::CPtr<CNameTreeNodeImpl> node = Wrap<CNameTreeNodeImpl>(leaf.Get());
    EXPECT_EQ(node->GetNamesCount(), 6);
    Tsl::CPtr<INameTreeArray> names = node->GetNames();
    EXPECT_EQ(names->GetCount(), 6);
    // Of these elements the file specification alone has a kind number. A -1 does not mean the
    // element cannot be read: positions 1 and 5 also tell -1, and the typed getters below still
    // read them.
    const std::int32_t kinds[] = {-1, -1, -1, 3, -1, -1};
    for (std::int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(names->GetElementKind(i), kinds[i]) << i;
    CByteArray bytes;
    // The byte string getter follows the reference to object 5, whereas the text getter gives
    // empty text for the same position. Empty text is therefore no proof that the position holds
    // no string.
    EXPECT_TRUE(names->GetByteStringAt(1, bytes));
    EXPECT_EQ(Text(bytes), "abc");
    EXPECT_TRUE(names->GetTextStringAt(1).IsEmpty()); // text is not read through a reference
    // An array under a key counts as a destination, even an empty one.
    EXPECT_TRUE(names->GetDestAt(5));

    Tsl::CPtr<CNameTreeNodeImpl> fresh = Wrap<CNameTreeNodeImpl>(Dict().Get());
    Tsl::CPtr<INameTreeArray> made = fresh->GetNames();
    EXPECT_FALSE(fresh->HasNames()); // a read stores nothing
    EXPECT_EQ(made->GetCount(), 0);
    made->AppendByteString(Bytes("abc"));
    EXPECT_TRUE(fresh->HasNames()); // the first change stores the array
    made->AppendObject(AddObject(6, Dict()));
    ASSERT_EQ(made->GetCount(), 2);
    EXPECT_TRUE(made->GetByteStringAt(0, bytes));
    EXPECT_EQ(Text(bytes), "abc");
    EXPECT_TRUE(made->GetObjectAt(1));
    // Setting replaces an element that exists, and with two elements index 2 is not there yet.
    // Inserting accepts an index equal to the count, so the next call succeeds at the same
    // position and makes it three.
    ExpectInternalError([&] { made->SetTextStringAt(2, Tsl::CUnicodeString(u"x")); });
    made->InsertTextStringAt(2, Tsl::CUnicodeString(u"x"));
    EXPECT_EQ(made->GetTextStringAt(2), Tsl::CUnicodeString(u"x"));

    // The dictionary has no Limits yet, so the first append also has to create the array.
    fresh->AppendLimits(Bytes("a"));
    fresh->AppendLimits(Bytes("z"));
    EXPECT_EQ(fresh->GetLimitsCount(), 2);
    // A read past the end answers false and raises nothing, unlike the set past the end above.
    EXPECT_FALSE(fresh->GetLimitsAt(2, bytes));
}

// The index decides what SetLimitsAt does: below the count it replaces, at the count it appends,
// beyond that it raises. Starting from 0 and 9, setting index 1 gives 0, 12 and setting index 2
// gives 0, 12, 15.
TEST_F(DocumentStructure, NumberTreeLimitsAreReplacedOrAppended)
{
    Tsl::CPtr<CNumberTreeNodeImpl> node = Wrap<CNumberTreeNodeImpl>(
        Dict({{"Limits", values.Array({ValueTest::CValues::Int(0), ValueTest::CValues::Int(9)})}}).Get());
    node->SetLimitsAt(1, 12);
    node->SetLimitsAt(2, 15);
    EXPECT_EQ(node->GetLimitsCount(), 3);
    const std::int64_t expected[] = {0, 12, 15};
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(node->GetLimitsAt(i), expected[i]);
    // Past the end the answer is 0, the same as the limit really stored at index 0. GetLimitsCount
    // is needed to tell the two apart.
    EXPECT_EQ(node->GetLimitsAt(5), 0);
    // With three limits index 3 would still append. Index 4 would leave a gap, so it is refused.
    ExpectInternalError([&] { node->SetLimitsAt(4, 1); });
}

TEST_F(DocumentStructure, PageLabelsAreNumberTreesOfLabelDictionaries)
{
    // Five elements make two pairs and a leftover: 0 with a direct dictionary, 3.5 with a
    // reference to object 7, and a name that has no value after it.
    Tsl::CPtr<CPdfDictionary> labels =
        Dict({{"Nums",
               values.Array({ValueTest::CValues::Int(0), Dict({{"S", values.Name("r")}}), ValueTest::CValues::Real(3.5),
                             Ref(7, Dict({{"P", values.String("A-")}, {"St", ValueTest::CValues::Int(4)}})),
                             values.Name("odd")})}});
    Tsl::CPtr<ICatalogDict> catalog = Wrap<CCatalogDictImpl>(Dict({{"PageLabels", labels}}).Get());
    Tsl::CPtr<IPageLabelNumberTreeNode> tree = catalog->GetPageLabels();
    ASSERT_TRUE(tree);
    // Indexes count pairs here, not raw positions as in the name tree, so index 1 is the key in
    // element 2 and the value in element 3.
    Tsl::CPtr<IUnorderedIntPageLabelDictArray> nums = tree->GetNums();
    ASSERT_EQ(nums->GetCount(), 2); // a key without value is no pair
    EXPECT_EQ(nums->GetKeyAt(0), 0);
    EXPECT_EQ(nums->GetKeyAt(1), 4); // a real key rounds half away from zero
    Tsl::CPtr<IPageLabelDict> roman = nums->GetPageLabelAt(0);
    ASSERT_TRUE(roman);
    EXPECT_EQ(roman->GetS(), PageLabelDictS_r);
    EXPECT_EQ(roman->GetSt(), 1); // the first page of a range is 1 unless given
    // The second label is reached through a reference, and its St of 4 takes the place of the
    // default 1 seen above.
    Tsl::CPtr<IPageLabelDict> prefixed = nums->GetPageLabelAt(1);
    ASSERT_TRUE(prefixed);
    EXPECT_EQ(prefixed->GetP(), Tsl::CUnicodeString(u"A-"));
    EXPECT_EQ(prefixed->GetSt(), 4);
    // The first argument is the pair's position and the second its key. Position 2 equals the pair
    // count, so the new pair goes behind keys 0 and 4.
    nums->InsertNewAt(2, 10);
    EXPECT_EQ(nums->GetCount(), 3);
    EXPECT_EQ(nums->GetKeyAt(2), 10);
    ExpectInternalError([&] { nums->GetKeyAt(3); });
}

TEST_F(DocumentStructure, OutlinesDownCastToTheirOwnKindOnly)
{
    // First points to an object that does not exist, so GetFirst has to answer null instead of
    // failing.
    Tsl::CPtr<CPdfDictionary> rootDictionary = Dict({{"First", Dangling(60)}});
    Tsl::CPtr<COutlineDictImpl> root = Wrap<COutlineDictImpl>(rootDictionary.Get());
    EXPECT_EQ(NameAt(*rootDictionary, "Type"), ""); // wrapping writes no kind name
    EXPECT_EQ(root->GetCount(), 0);
    EXPECT_FALSE(root->GetFirst());
    // A down-cast to the object's own kind gives back the same object and not a new wrapper.
    EXPECT_EQ(root->AsOutlineDict().Get(), static_cast<IOutlineDict*>(root.Get()));
    // A cast to the other kind raises an internal error rather than giving null, so callers cannot
    // use it to probe for the kind.
    ExpectInternalError([&] { root->AsOutlineItemDict(); });

    Tsl::CPtr<COutlineItemDictImpl> item =
        Wrap<COutlineItemDictImpl>(Dict({{"Parent", Ref(61, rootDictionary)}}).Get());
    EXPECT_TRUE(item->GetTitle().IsEmpty());
    EXPECT_EQ(item->AsOutlineItemDict().Get(), static_cast<IOutlineItemDict*>(item.Get()));
    ExpectInternalError([&] { item->AsOutlineDict(); });
    Tsl::CPtr<IOutlineParentDict> parent = item->GetParent();
    ASSERT_TRUE(parent);
    // The root's dictionary carries no Type, and still the parent reached from the item casts to
    // an outline dictionary.
    Tsl::CPtr<IOutlineDict> again = parent->AsOutlineDict();
    ASSERT_TRUE(again);
    EXPECT_NE(again.Get(), static_cast<IOutlineDict*>(root.Get())); // a new wrapper over the same dictionary
    // Wrappers are made anew, so comparing pointers does not tell whether two of them stand for
    // the same thing. The unique id is that of the dictionary beneath and does tell.
    EXPECT_EQ(again->GetUniqueId(), static_cast<const CObjectUniqueId&>(*rootDictionary).Get());

    Tsl::CPtr<IOutlineParentDict> copy;
    // The clone is asked for through the parent interface. It has to come out as the full item
    // class, or the cast on the next line would give null.
    static_cast<IOutlineParentDict*>(item.Get())->Clone(copy);
    EXPECT_NE(dynamic_cast<COutlineItemDictImpl*>(copy.Get()), nullptr);
}

TEST_F(DocumentStructure, DocumentInformationDatesTrappingAndOwnKeys)
{
    // The entries are picked for their forms: a custom value behind a reference, a creation date
    // that is no date, a modification date with a zone offset, and a Trapped that is a boolean and
    // not a name.
    Tsl::CPtr<CDocumentInformationDictImpl> info =
        Wrap<CDocumentInformationDictImpl>(Dict({{"Title", values.String("T")},
                                                 {"Company", Ref(8, values.String("Sharewell"))},
                                                 {"CreationDate", values.String("yesterday")},
                                                 {"ModDate", values.String("D:20230102030405+01'00'")},
                                                 {"Trapped", ValueTest::CValues::Bool(true)}})
                                               .Get());
    // Text that is no date reads just as a missing entry does, so the expected value is taken from
    // an empty dictionary. The stored text stays available through the text getter.
    EXPECT_EQ(info->GetCreationDate(), Wrap<CDocumentInformationDictImpl>(Dict().Get())->GetCreationDate());
    EXPECT_EQ(info->GetCreationDateAsText(), Tsl::CUnicodeString(u"yesterday"));
    const Tsl::CTime modified = info->GetModDate();
    EXPECT_NE(modified, Tsl::CTime());
    // The new date replaces the unreadable text, and reading it back gives the same time.
    info->SetCreationDate(modified);
    EXPECT_EQ(info->GetCreationDate(), modified);
    // A value of the wrong kind is told as NotInTable, which keeps it apart from the real name
    // Unknown set next.
    EXPECT_EQ(info->GetTrapped(), DocumentInformationDictTrapped_NotInTable);
    info->SetTrapped(DocumentInformationDictTrapped_Unknown);
    EXPECT_EQ(info->GetTrapped(), DocumentInformationDictTrapped_Unknown);
    // A value no row names would write an empty name: refused, the entry kept.
    ExpectInternalError([&] { info->SetTrapped(static_cast<TDocumentInformationDictTrapped>(3)); });
    EXPECT_EQ(info->GetTrapped(), DocumentInformationDictTrapped_Unknown);

    EXPECT_EQ(info->GetCustomKeyEntry(Tsl::CString("Company")), Tsl::CUnicodeString(u"Sharewell"));
    // The walk by position takes in Title, which has a getter of its own elsewhere in such
    // dictionaries' tables or not. Index 0 is thus simply the first entry here.
    EXPECT_EQ(info->GetCustomKeyKeyAt(0), Tsl::CString("Title"));
    EXPECT_EQ(info->GetOrCreateCustomKeyEntry(Tsl::CString("Dept")), Tsl::CUnicodeString());
    // The first call stored an empty entry for Dept. Counting after it and again after the second
    // call shows that an entry already there is found and not added twice.
    const std::int32_t count = info->GetCustomKeyCount();
    EXPECT_EQ(info->GetOrCreateCustomKeyEntry(Tsl::CString("Dept")), Tsl::CUnicodeString());
    EXPECT_EQ(info->GetCustomKeyCount(), count);
}

TEST_F(DocumentStructure, TheCustomKeyRunsPresenceAndRemovalNameTheEntryCustomKeyOnly)
{
    // Has and Remove of the run take no key, as every optional key's: they
    // answer for the entry named "CustomKey", not for the other custom keys.
    Tsl::CPtr<CDocumentInformationDictImpl> info = Wrap<CDocumentInformationDictImpl>(
        Dict({{"Company", values.String("Sharewell")}, {"Dept", values.String("Typing")}}).Get());
    EXPECT_FALSE(info->HasCustomKey());
    // Removing an absent entry does nothing, so the count stays 2. Setting the entry named
    // CustomKey makes it 3, and the second removal brings it back to 2 with the other two values
    // unchanged.
    info->RemoveCustomKey();
    EXPECT_EQ(info->GetCustomKeyCount(), 2);
    info->SetCustomKeyEntry(Tsl::CString("CustomKey"), Tsl::CUnicodeString(u"own"));
    EXPECT_TRUE(info->HasCustomKey());
    info->RemoveCustomKey();
    EXPECT_FALSE(info->HasCustomKey());
    EXPECT_EQ(info->GetCustomKeyCount(), 2);
    EXPECT_EQ(info->GetCustomKeyEntry(Tsl::CString("Company")), Tsl::CUnicodeString(u"Sharewell"));
    EXPECT_EQ(info->GetCustomKeyEntry(Tsl::CString("Dept")), Tsl::CUnicodeString(u"Typing"));
}

TEST_F(DocumentStructure, TrailerIdentifiers)
{
    Tsl::CPtr<CFileTrailerDictImpl> empty = Wrap<CFileTrailerDictImpl>(Dict().Get());
    EXPECT_EQ(empty->GetSize(), 0);
    EXPECT_FALSE(empty->GetRoot());
    EXPECT_EQ(empty->GetIDCount(), 0);
    EXPECT_FALSE(empty->HasPrev());
    // Equal identifiers are both kept. The array goes from first, to first and first, back to
    // first, and ends as first and second, the insertion at 1 being an append since the count is
    // 1.
    empty->AppendID(Bytes("first"));
    empty->AppendID(Bytes("first"));
    empty->RemoveIDAt(1);
    empty->InsertIDAt(1, Bytes("second"));
    CByteArray bytes;
    ASSERT_EQ(empty->GetIDCount(), 2);
    EXPECT_TRUE(empty->GetIDAt(0, bytes));
    EXPECT_EQ(Text(bytes), "first");
    EXPECT_TRUE(empty->GetIDAt(1, bytes));
    EXPECT_EQ(Text(bytes), "second");
    EXPECT_FALSE(empty->GetIDAt(2, bytes));

    // An ID that is a bare string and not an array is read as a list of one. Root leads to an
    // integer, so no catalog is handed out.
    Tsl::CPtr<CFileTrailerDictImpl> single = Wrap<CFileTrailerDictImpl>(
        Dict({{"ID", values.String("only")}, {"Root", Ref(11, ValueTest::CValues::Int(1))}}).Get());
    EXPECT_EQ(single->GetIDCount(), 1);
    EXPECT_TRUE(single->GetIDAt(0, bytes));
    EXPECT_EQ(Text(bytes), "only");
    EXPECT_FALSE(single->GetRoot());
}

TEST_F(DocumentStructure, DecodeParametersReadTheirDefaults)
{
    Tsl::CPtr<CLZWFlateDecodeParamDictImpl> flate = Wrap<CLZWFlateDecodeParamDictImpl>(Dict().Get());
    Tsl::CPtr<CCCITTFaxDecodeParamDictImpl> fax = Wrap<CCCITTFaxDecodeParamDictImpl>(Dict().Get());
    // The getters run while the table is being filled, before the test changes anything, so
    // SetPredictor further down has no effect on these rows. The booleans are widened to 1 and 0
    // to share the integer columns.
    const struct {
        const char* key;
        std::int64_t read;
        std::int64_t expected;
    } cases[] = {
        {"Predictor", flate->GetPredictor(), 1},
        {"Colors", flate->GetColors(), 1},
        {"BitsPerComponent", flate->GetBitsPerComponent(), 8},
        {"Columns", flate->GetColumns(), 1},
        {"EarlyChange", flate->GetEarlyChange(), 1},
        {"K", fax->GetK(), 0},
        {"Columns", fax->GetColumns(), 1728},
        {"Rows", fax->GetRows(), 0},
        {"EndOfBlock", fax->GetEndOfBlock(), 1},
        {"BlackIs1", fax->GetBlackIs1(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read, c.expected) << c.key;
    // Reading the default 1 must not have stored it.
    EXPECT_FALSE(flate->HasPredictor());

    // A value of another kind reads as the default, and stays.
    Tsl::CPtr<CLZWFlateDecodeParamDictImpl> odd =
        Wrap<CLZWFlateDecodeParamDictImpl>(Dict({{"Columns", ValueTest::CValues::Real(1728.5)}}).Get());
    EXPECT_EQ(odd->GetColumns(), 1);
    // Has tells that the key is there, not that its value can be used: here it is true while the
    // getter gives the default.
    EXPECT_TRUE(odd->HasColumns());
    Tsl::CPtr<CCCITTFaxDecodeParamDictImpl> zero =
        Wrap<CCCITTFaxDecodeParamDictImpl>(Dict({{"EndOfBlock", ValueTest::CValues::Int(0)}}).Get());
    // The integer 0 is no boolean and is not taken for false, so the default true applies.
    EXPECT_TRUE(zero->GetEndOfBlock());
    flate->SetPredictor(12);
    EXPECT_EQ(flate->GetPredictor(), 12);
    flate->RemovePredictor();
    EXPECT_EQ(flate->GetPredictor(), 1);
    EXPECT_EQ(flate->AsLZWFlateDecodeParam().Get(), static_cast<ILZWFlateDecodeParamDict*>(flate.Get()));
    ExpectInternalError([&] { flate->AsCCITTFaxDecodeParam(); });
}

// A space follows each stream's data, the last one's too. Without it BT and ET from two streams
// would run together as BTET and no longer be two operators.
TEST_F(DocumentStructure, PageContentIsJoinedWithSpaces)
{
    const struct {
        std::vector<std::string> streams;
        std::string joined;
    } cases[] = {
        {{}, ""},
        {{"q Q"}, "q Q "},
        {{"BT", "ET"}, "BT ET "},
    };
    Tsl::CPtr<IPageObjectHelper> helper = Tsl::CreateObject<IPageObjectHelper>(PageObjectHelperClassName);
    ASSERT_TRUE(helper);
    for (const auto& c : cases) {
        // The page starts without Contents, so the case with no streams also covers a missing key:
        // the result is empty and the x put in beforehand is gone.
        Tsl::CPtr<CPageObjectImpl> page = Wrap<CPageObjectImpl>(Dict().Get());
        for (const std::string& data : c.streams)
            page->AppendNewContents()->Write(data.data(), static_cast<std::int32_t>(data.size()));
        Tsl::CFastArray<unsigned char> bytes;
        bytes.Add('x'); // what the array held before is replaced
        helper->ReadPageContents(page.Get(), bytes);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize()), c.joined);
    }
    Tsl::CFastArray<unsigned char> bytes;
    ExpectInternalError([&] { helper->ReadPageContents(nullptr, bytes); });
}

TEST_F(DocumentStructure, ReadingPageContentMakesNoObjectsAndChangesNoStream)
{
    // A stream stored as hexadecimal text, then Contents elements that are
    // no stream: a direct dictionary, a reference that names nothing, a
    // number.
    CPdfObject* stream = AddObject(5, Dict({{"Filter", values.Name("ASCIIHexDecode")}}));
    IPdfObjectStream* part = stream->CreateEmptyStream();
    // The pairs 71, 20 and 51 stand for q, a space and Q, and the closing sign ends the data.
    // Decoding gives three characters, to which the join adds its space.
    const std::string encoded = "712051>";
    part->Write(encoded.data(), static_cast<std::int32_t>(encoded.size()));
    // The level is set after the write and declares the bytes already there to be the encoded
    // form, so a reader has to run the filter to get at the text.
    Tsl::CheckedCast<CPdfObjectStream>(part)->GetBody()->SetLevel(PdfStreamEncoded);
    Tsl::CPtr<CPageObjectImpl> page =
        Wrap<CPageObjectImpl>(Dict({{"Contents", values.Array({Tsl::CPtr<CPdfValue>(RefTo(stream).Get()), Dict(),
                                                               Dangling(40), ValueTest::CValues::Int(3)})}})
                                  .Get());
    // Counted after the setup, so that an object made by a read, for instance for the reference
    // that names nothing, would show as a difference.
    const std::int32_t objects = document->GetObjectsManager().GetObjectCount();
    Tsl::CPtr<IPageObjectHelper> helper = Tsl::CreateObject<IPageObjectHelper>(PageObjectHelperClassName);
    // One read would not show a stream replaced by its decoded form. Repeating it does, since the
    // filter would then meet text that is no longer hexadecimal.
    for (int read = 0; read < 3; ++read) {
        Tsl::CFastArray<unsigned char> bytes;
        helper->ReadPageContents(page.Get(), bytes);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize()), "q Q ") << read;
    }
    EXPECT_EQ(document->GetObjectsManager().GetObjectCount(), objects);
    // The three elements that are no stream add neither text nor a space, but they stay in the
    // array, which keeps its count of 4.
    EXPECT_EQ(page->GetContentsCount(), 4);
    // The stream is as a save found it before: encoded, with its filter.
    EXPECT_EQ(part->GetLevel(), PdfStreamEncoded);
    EXPECT_EQ(NameAt(*stream->GetValue()->AsDictionary(), "Filter"), "ASCIIHexDecode");
}

// A content stream that does not decode is left out of the page's content,
// and the document's host hears of it.
TEST_F(DocumentStructure, AContentStreamThatDoesNotDecodeIsLeftOutWithAWarning)
{
    // The filter name is not a known one, and the encoded level set below makes a decode
    // necessary, so reading this stream has to fail.
    CPdfObject* damaged = AddObject(5, Dict({{"Filter", values.Name("NoSuchFilter")}}));
    IPdfObjectStream* part = damaged->CreateEmptyStream();
    part->Write("abc", 3);
    Tsl::CheckedCast<CPdfObjectStream>(part)->GetBody()->SetLevel(PdfStreamEncoded);
    CPdfObject* sound = AddObject(6, Dict());
    sound->CreateEmptyStream()->Write("q Q", 3);
    // The damaged stream comes first on purpose of the check: a reader that stopped at the failure
    // would lose the sound stream behind it as well.
    Tsl::CPtr<CPageObjectImpl> page = Wrap<CPageObjectImpl>(
        Dict({{"Contents",
               values.Array({Tsl::CPtr<CPdfValue>(RefTo(damaged).Get()), Tsl::CPtr<CPdfValue>(RefTo(sound).Get())})}})
            .Get());
    const Tsl::CPtr<QuillonTest::CRecordingCallback> callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
    // The callback has to be in place before the read, as the warning is raised during it.
    document->SetWarningCallback(callback.Get());
    Tsl::CPtr<IPageObjectHelper> helper = Tsl::CreateObject<IPageObjectHelper>(PageObjectHelperClassName);
    Tsl::CFastArray<unsigned char> bytes;
    helper->ReadPageContents(page.Get(), bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize()), "q Q ");
    // The whole list is compared, so a second warning for the same stream would fail the test too.
    EXPECT_EQ(callback->warnings, std::vector<std::string>{"MSG_QUILLON_DAMAGED_CONTENT_STREAM"});
    // The document outlives this test body's local callback, so the callback is detached while it
    // still exists.
    document->SetWarningCallback(nullptr);
}

} // namespace
