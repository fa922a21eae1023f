// The structure helper of a high-level content: the links of items through
// their MCIDs, the bookkeeping of each edit, undo records, the whole-content
// operations, and what it does with damage: a check error undoes what the
// operation changed and reaches the content, MCIDs stay unique in a stream,
// an element never lists MCIDs of two streams, and an element no longer in
// the tree is never reached through an item. Every saved file passes qpdf.
#include "ErrorTestSupport.h"
#include "SaveTestSupport.h"
#include "StructureTestContent.h"
#include "Typified.MarkInformationDict.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified/TypifiedItem.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using namespace StructureTest;
using ErrorTest::ExpectCheckError;
using ErrorTest::ExpectInternalError;
using ErrorTest::InvalidFile;

// Gives the tests the dictionary behind an element, so that they can read entries such as
// ActualText, Pg and K directly. The checked cast limits it to elements that are a
// CStructureElement.
IStructureTreeElementDict* Dict(const Tsl::CPtr<IStructureElement>& element)
{
    return Tsl::CheckedCast<CStructureElement>(element.Get())->GetDictionary();
}

// Builds an item that belongs to no content yet and has one marked content entry. An MCID of -1
// stands for an entry without a link, which StackOf prints as "P:-1".
Tsl::CPtr<CTestItem> NewItem(int mcid)
{
    Tsl::CPtr<CTestItem> item(new CTestItem());
    item->SetMarked(mcid);
    return item;
}

// The item's stack as text: per entry its tag and MCID, "A" for ActualText.
std::string StackOf(IContentItem* item)
{
    IMarkedContentItems* stack = item->GetMarkedContentItems();
    std::string text;
    // The test of the stack comes first because an item may have none at all. A missing stack and
    // an empty one both give the empty text, so a comparison with "" does not tell them apart.
    for (int i = 0; stack && i < stack->GetSize(); ++i) {
        IMarkedContentItem* entry = stack->GetAt(i);
        if (i)
            text += " ";
        text += entry->GetTag().Std() + ":" + std::to_string(entry->GetMCID());
        Tsl::CPtr<IPdfValue> properties = entry->GetProperties();
        // Properties may be absent or may be a name instead of a dictionary. The dynamic cast
        // gives null for both, and such an entry gets no "A".
        auto* dictionary = dynamic_cast<IPdfDict*>(properties.Get());
        if (dictionary && dictionary->GetValue(Tsl::CString("ActualText")))
            text += "A";
    }
    return text;
}

// Reads one slot of the parent tree as text. "past" means that the array of the key ends before
// the MCID, "null" that the slot exists but names no element, and otherwise the result is the type
// of the element. The count is compared first, so GetEntry is asked only for slots within the
// array.
std::string EntryOf(const CTaggedDocument& doc, int key, int mcid)
{
    Tsl::CPtr<CParentTree> tree = doc.Tree();
    if (mcid >= tree->GetEntryCount(key))
        return "past";
    Tsl::CPtr<IStructureTreeElementDict> entry = tree->GetEntry(key, mcid);
    if (!entry)
        return "null";
    return Tsl::CPtr<IStructureElement>(new CStructureElement(entry.Get()))->GetType().ToUtf8();
}

// Run at the end of a test, this shows that the edited tree also survives being written: the
// document is saved in memory and the bytes go through qpdf.
void SaveAndCheck(const CTaggedDocument& doc)
{
    const std::string bytes = SaveTest::Save(doc.Pdf(), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
}

// Each row puts a second entry inside an outer entry with MCID 3. The expected value is never 3:
// an inner entry without a usable MCID ends the link instead of letting the outer one show
// through.
TEST(StructureHelper, TheLinkIsTheMcidOfTheInnermostEntry)
{
    CTaggedDocument doc;
    Tsl::CPtr<CTestContent> content = doc.Content();
    struct TRow {
        const char* name;
        int outer;
        int innerKind; // 0 none, 1 a name, 2 MCID as a real, 3 MCID 4
        int expected;
    } rows[] = {{"no properties", 3, 0, -1}, {"a name", 3, 1, -1}, {"a real MCID", 3, 2, -1}, {"an MCID", 3, 3, 4}};
    for (const TRow& row : rows) {
        Tsl::CPtr<CTestItem> item = NewItem(row.outer);
        Tsl::CPtr<IMarkedContentItem> inner = Tsl::CreateObject<IMarkedContentItem>(MarkedContentItemClassName);
        inner->SetTag(Tsl::CString("Span"));
        if (row.innerKind == 1) {
            Tsl::CPtr<IPdfValue> name = Tsl::CreateObject<IPdfValue>(u"Quillon.CPdfNameImpl");
            inner->SetProperties(name.Get());
        } else if (row.innerKind >= 2) {
            Tsl::CPtr<IPdfDict> properties = Tsl::CreateObject<IPdfDict>(u"Quillon.CPdfDictImpl");
            if (row.innerKind == 2) {
                Tsl::CPtr<IPdfFloat> real = Tsl::CreateObject<IPdfFloat>(u"Quillon.CPdfFloatImpl");
                // The value equals the whole number 4, yet the expected link is -1. The type of
                // the number decides, not its value.
                real->SetValue(4.0);
                properties->SetValue(Tsl::CString("MCID"), real.Get());
            } else {
                properties->SetInt(Tsl::CString("MCID"), 4);
            }
            inner->SetProperties(properties.Get());
        }
        // Add appends, and the last entry of the stack is the innermost. The entry of MCID 3 made
        // by NewItem stays at index 0.
        item->GetMarkedContentItems()->Add(inner);
        EXPECT_EQ(CStructureHelper::GetItemMcid(item.Get()), row.expected) << row.name;
    }
    // A null item or a null content is a mistake of the caller, so it is reported as an internal
    // error and not as a damaged file.
    ExpectInternalError([] { CStructureHelper::GetItemMcid(nullptr); });
    ExpectInternalError([] { CStructureHelper(nullptr); });
}

// The items hold the MCIDs 1, 0, 1, 1. Index 0 counts as the only holder although indexes 2 and 3
// also hold 1, because its one neighbour holds 0. Indexes 2 and 3 are next to each other and
// therefore share.
TEST(StructureHelper, OnlyTheNeighboursShareAnMcid)
{
    CTaggedDocument doc;
    Tsl::CPtr<CTestContent> content = doc.Content();
    content->Add(1);
    content->Add(0);
    content->Add(1);
    content->Add(1);
    CStructureHelper& helper = content->Helper();
    EXPECT_TRUE(helper.IsOnlyHolderOfMcid(0)); // the same MCID two places away
    EXPECT_TRUE(helper.IsOnlyHolderOfMcid(1));
    EXPECT_FALSE(helper.IsOnlyHolderOfMcid(2));
    EXPECT_FALSE(helper.IsOnlyHolderOfMcid(3));
}

TEST(StructureHelper, DetachingRemovesAncestorsLeftEmptyButNeverTheRoot)
{
    // The item of the only MCID of the tree deleted: its element goes, and
    // each ancestor left without children, up to the root, which stays.
    CTaggedDocument doc;
    // Takes P2 out, so that the branch Document, Sect, P1 hangs on MCID 0 alone. With P2 in place
    // the removal would stop at Sect.
    doc.sect->RemoveChild(1);
    Tsl::CPtr<CTestContent> content = doc.Content();
    content->Add(0);
    content->DeleteAt(0);
    EXPECT_EQ(content->lastError, "");
    Tsl::CPtr<IStructureElement> root(new CStructureElementRoot(doc.root.Get()));
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_TRUE(doc.Catalog()->HasStructTreeRoot());
    EXPECT_EQ(doc.Tree()->GetEntry(0, 0), nullptr);
}

// Depths count from the root: root 0, Document 1, Sect 2, P 3. The paths to P1 and P2 part below
// Sect, so their common depth is 2, and a path without elements gives -1.
TEST(StructureHelper, GraftIndexesAndCommonDepths)
{
    CTaggedDocument doc;
    doc.p1->SetHasId(true);
    doc.p2->SetHasId(true);
    Tsl::CArray<Tsl::CPtr<IStructureElement>> path1, path2, loose;
    doc.p1->GetPathFromRoot(path1);
    doc.p2->GetPathFromRoot(path2);
    EXPECT_EQ(CStructureHelper::GetCommonDepth(path1, path2), 2);
    // The graft index is a position among the children of the element at the given depth, taken
    // from the next element of the path. P2 is child 1 of Sect, so the place after it is 2 and the
    // place before it is 1.
    EXPECT_EQ(CStructureHelper::GetGraftIndex(path2, 2, false), 2);
    EXPECT_EQ(CStructureHelper::GetGraftIndex(path2, 2, true), 1);
    // Depth 3 is P2 itself, the end of the path. No next element exists to measure from, so the
    // index falls back to 0.
    EXPECT_EQ(CStructureHelper::GetGraftIndex(path2, 3, true), 0);
    doc.sect->RemoveChild(1); // P2 is no longer found among its siblings
    EXPECT_EQ(CStructureHelper::GetGraftIndex(path2, 2, false), 0);
    EXPECT_EQ(CStructureHelper::GetCommonDepth(path1, loose), -1);
}

TEST(StructureHelper, ACopyInTheSameStreamListsANewMcidOnTheSameElement)
{
    CTaggedDocument doc;
    Tsl::CPtr<CTestContent> content = doc.Content();
    content->Add(0);
    content->Add(1);
    Tsl::CPtr<IContentItem> copy = content->GetAt(0)->Clone();
    // The clone arrives with MCID 0, which the first item of this stream still uses. It gets 2,
    // the first number after 0 and 1, and P1 lists both "0 2" without a new element being made.
    content->InsertAt(copy.Get(), 2, true);
    EXPECT_EQ(content->lastError, "");
    EXPECT_EQ(CStructureHelper::GetItemMcid(copy.Get()), 2);
    EXPECT_EQ(Children(doc.p1.Get()), "0 2");
    EXPECT_EQ(Children(doc.sect.Get()), "P P");
    EXPECT_EQ(EntryOf(doc, 0, 2), "P");
    SaveAndCheck(doc);
}

TEST(StructureHelper, AnElementNeverListsMcidsOfTwoStreams)
{
    CTaggedDocument doc;
    Tsl::CPtr<CTestContent> first = doc.Content(0);
    first->Add(0);
    first->Add(1);
    Tsl::CPtr<CTestContent> second = doc.Content(1);
    Tsl::CPtr<CParentTree> tree = doc.Tree();
    // The second content was built with key 1, so the parent tree must hand out exactly that
    // number. The lookups under key 1 further down depend on it, hence the assertion that stops
    // the test.
    ASSERT_EQ(tree->AllocateKey(), 1);
    Tsl::CPtr<IContentItem> moved = first->GetAt(0)->Clone();
    // MCIDs count per stream, so 0 is free in the second one and the moved item can have it. The
    // element is the problem: P1 already lists an MCID of the first stream and cannot take this
    // one too.
    second->InsertAt(moved.Get(), 0, true);
    EXPECT_EQ(second->lastError, "");
    // P1 keeps only its MCID of the first stream; a sibling P of the same
    // type holds the second stream's MCID 0.
    EXPECT_EQ(Children(doc.p1.Get()), "0");
    EXPECT_EQ(Children(doc.sect.Get()), "P P P");
    // The sibling stands directly after P1, at index 1, and P2 moves to index 2. This keeps the
    // copy next to the element it came from in reading order.
    Tsl::CPtr<IStructureElement> sibling = doc.sect->GetChild(1);
    EXPECT_EQ(Children(sibling.Get()), "0");
    EXPECT_EQ(EntryOf(doc, 1, 0), "P");
    EXPECT_EQ(EntryOf(doc, 0, 0), "P");
    EXPECT_EQ(CStructureHelper::GetItemMcid(moved.Get()), 0);
    EXPECT_TRUE(sibling->HasId());
    SaveAndCheck(doc);
}

TEST(StructureHelper, AnItemOfAnotherDocumentBringsTheMissingPartOfItsBranch)
{
    CTaggedDocument source;
    Tsl::CPtr<CTestContent> from = source.Content();
    from->Add(0);
    from->Add(1);
    // Gives the source elements their IDs before anything is cloned, as the check on Sect shows.
    // The second insertion below needs them to recognise the branch that the first one brought
    // over.
    from->PrepareStructure(true);
    EXPECT_TRUE(source.sect->HasId());

    // The target starts without a structure tree and its content without a key. The first
    // insertion has to create the tree root, set the Marked flag and allocate key 0 before it can
    // register a link.
    CTaggedDocument target(false);
    Tsl::CPtr<CTestContent> into = target.Content(-1);
    Tsl::CPtr<IContentItem> first = from->GetAt(0)->Clone();
    into->InsertAt(first.Get(), 0, true);
    EXPECT_EQ(into->lastError, "");
    ASSERT_TRUE(target.Catalog()->HasStructTreeRoot());
    EXPECT_TRUE(target.Catalog()->GetMarkInfo()->GetMarked());
    EXPECT_EQ(into->GetStructParents(), 0);
    Tsl::CPtr<IStructureElement> root(new CStructureElementRoot(target.Catalog()->GetStructTreeRoot().Get()));
    ASSERT_EQ(Children(root.Get()), "Document");
    Tsl::CPtr<IStructureElement> sect = root->GetChild(0)->GetChild(0);
    EXPECT_EQ(Children(root->GetChild(0).Get()), "Sect"); // without the other children of its source
    EXPECT_EQ(Children(sect.Get()), "P");
    EXPECT_EQ(Children(sect->GetChild(0).Get()), "0");
    EXPECT_EQ(EntryOf(target, 0, 0), "P");

    // The second item's Document and Sect are found again by their IDs.
    Tsl::CPtr<IContentItem> second = from->GetAt(1)->Clone();
    into->InsertAt(second.Get(), 1, true);
    EXPECT_EQ(Children(root.Get()), "Document");
    // Had the IDs not matched, a second Document with its own Sect would stand beside the first.
    // Instead only the missing P is added, after the one already there.
    EXPECT_EQ(Children(sect.Get()), "P P");
    EXPECT_EQ(Children(sect->GetChild(1).Get()), "1");
    EXPECT_EQ(CStructureHelper::GetItemMcid(second.Get()), 1);
    // The source is unchanged.
    EXPECT_EQ(Children(source.sect.Get()), "P P");
    EXPECT_EQ(Children(source.p1.Get()), "0");
    SaveAndCheck(target);
    SaveAndCheck(source);
}

// Covers the two ways to have no link: an item with an MCID from a document that has no tree, and
// an item without an MCID from a tagged document. Neither may add an element or an entry to the
// target.
TEST(StructureHelper, ItemsWithoutLinkChangeNothing)
{
    CTaggedDocument untagged(false);
    Tsl::CPtr<CTestContent> from = untagged.Content(-1);
    from->Add(0);
    CTaggedDocument target;
    Tsl::CPtr<CTestContent> into = target.Content();
    into->InsertAt(from->GetAt(0)->Clone().Get(), 0, true);
    Tsl::CPtr<CTestContent> same = target.Content();
    same->Add(-1);
    into->InsertAt(same->GetAt(0)->Clone().Get(), 0, true);
    EXPECT_EQ(Children(target.sect.Get()), "P P");
    EXPECT_EQ(target.Tree()->GetEntryCount(0), 2);
    // Looking for the element of an item must not create a tree root in the source as a side
    // effect.
    EXPECT_FALSE(untagged.Catalog()->HasStructTreeRoot());
}

// Three outcomes of one deletion. If the next item holds the same MCID, the link stays. If the
// element has other children, it loses only this MCID. If the MCID was its only child, the element
// itself leaves Sect.
TEST(StructureHelper, DeletionsRemoveOnlyLinksNoOtherItemHolds)
{
    struct TRow {
        const char* name;
        std::vector<int> p1;
        std::vector<int> items;
        int deleted;
        const char* sect;
        const char* p1After;
        const char* entry;
    } rows[] = {
        {"shared with the next item", {0}, {0, 0, 1}, 0, "P P", "0", "P"},
        {"one of three children", {0, 2, 3}, {0, 1}, 0, "P P", "2 3", "null"},
        {"the only child", {0}, {0, 1}, 0, "P", "", "null"},
    };
    for (const TRow& row : rows) {
        CTaggedDocument doc(true, row.p1, {1});
        Tsl::CPtr<CTestContent> content = doc.Content();
        for (int mcid : row.items)
            content->Add(mcid);
        // Holds a reference of its own, because the item is examined after the content has let go
        // of it.
        Tsl::CPtr<IContentItem> item(content->GetAt(row.deleted));
        content->DeleteAt(row.deleted);
        EXPECT_EQ(content->lastError, "") << row.name;
        EXPECT_EQ(Children(doc.sect.Get()), row.sect) << row.name;
        // In the last row P1 has left the tree and only P2 remains under Sect, so its children are
        // compared only where both are still in place.
        if (std::string(row.sect) == "P P") {
            EXPECT_EQ(Children(doc.p1.Get()), row.p1After) << row.name;
        }
        EXPECT_EQ(EntryOf(doc, 0, 0), row.entry) << row.name;
        // The undo state is expected in every row, also in the one where the shared link made a
        // change to the tree unnecessary. The item keeps its MCID 0 too, so that a later insertion
        // can restore the link.
        EXPECT_TRUE(dynamic_cast<IContentItemUndoSupport*>(item.Get())->HasUndoState()) << row.name;
        EXPECT_EQ(CStructureHelper::GetItemMcid(item.Get()), 0) << row.name;
        SaveAndCheck(doc);
    }
    // Only element of the last: the whole branch goes, the root stays.
    CTaggedDocument doc(true, {0}, {});
    // P2 lists nothing here but is still a child of Sect. It has to go first, or Sect would not
    // become empty when P1 is removed.
    doc.sect->RemoveChild(1);
    Tsl::CPtr<CTestContent> content = doc.Content();
    content->Add(0);
    content->DeleteAt(0);
    EXPECT_EQ(Tsl::CPtr<IStructureElement>(new CStructureElementRoot(doc.root.Get()))->GetChildCount(), 0);
}

TEST(StructureHelper, AnItemWhoseElementDoesNotListItLosesItsMarkedContent)
{
    CTaggedDocument doc(true, {0}, {1});
    Tsl::CPtr<CTestContent> content = doc.Content();
    content->Add(0);
    // Breaks the link on the side of the element: the item still carries MCID 0, but P1 no longer
    // lists it.
    doc.p1->RemoveChild(0);
    Tsl::CPtr<IContentItem> item(content->GetAt(0));
    content->DeleteAt(0);
    // No link exists that could be restored, so the item leaves without undo state and its stack
    // is emptied. Keeping the stack would carry an MCID that no element answers for.
    EXPECT_EQ(StackOf(item.Get()), "");
    EXPECT_FALSE(dynamic_cast<IContentItemUndoSupport*>(item.Get())->HasUndoState());
    EXPECT_EQ(Children(doc.sect.Get()), "P P");
}

TEST(StructureHelper, UndoPutsTheLinksBack)
{
    // The MCID among other children: the child comes back at its index.
    {
        CTaggedDocument doc(true, {2, 0, 3}, {1});
        Tsl::CPtr<CTestContent> content = doc.Content();
        content->Add(0);
        content->Add(1);
        Tsl::CPtr<IContentItem> item(content->GetAt(0));
        content->DeleteAt(0);
        EXPECT_EQ(Children(doc.p1.Get()), "2 3");
        EXPECT_EQ(EntryOf(doc, 0, 0), "null"); // no element named for an MCID it does not list
        // The deleted item itself is inserted, not a clone, so its undo state is there to be used.
        // MCID 0 returns between 2 and 3 and not at the end of the list.
        content->InsertAt(item.Get(), 0, true);
        EXPECT_EQ(Children(doc.p1.Get()), "2 0 3");
        EXPECT_EQ(EntryOf(doc, 0, 0), "P");
        EXPECT_EQ(CStructureHelper::GetItemMcid(item.Get()), 0);
        // The undo state is used up by the insertion. If it stayed, a later insertion could apply
        // an outdated position again.
        EXPECT_FALSE(dynamic_cast<IContentItemUndoSupport*>(item.Get())->HasUndoState());
        SaveAndCheck(doc);
    }
    // The only child: copies of the detached branch come back.
    {
        CTaggedDocument doc(true, {0}, {});
        doc.sect->RemoveChild(1);
        Tsl::CPtr<CTestContent> content = doc.Content();
        content->Add(0);
        Tsl::CPtr<IContentItem> item(content->GetAt(0));
        content->DeleteAt(0);
        EXPECT_EQ(EntryOf(doc, 0, 0), "null");
        content->InsertAt(item.Get(), 0, true);
        EXPECT_EQ(content->lastError, "");
        Tsl::CPtr<IStructureElement> root(new CStructureElementRoot(doc.root.Get()));
        // The lines below walk down through child 0 of each level, so the test stops here if the
        // branch did not come back.
        ASSERT_EQ(Children(root.Get()), "Document");
        EXPECT_EQ(Children(root->GetChild(0).Get()), "Sect");
        EXPECT_EQ(Children(root->GetChild(0)->GetChild(0).Get()), "P");
        EXPECT_EQ(Children(root->GetChild(0)->GetChild(0)->GetChild(0).Get()), "0");
        EXPECT_EQ(EntryOf(doc, 0, 0), "P");
        SaveAndCheck(doc);
    }
    // Shared with a neighbour: nothing was changed, nothing is.
    {
        CTaggedDocument doc;
        Tsl::CPtr<CTestContent> content = doc.Content();
        content->Add(0);
        content->Add(0);
        Tsl::CPtr<IContentItem> item(content->GetAt(0));
        content->DeleteAt(0);
        content->InsertAt(item.Get(), 0, true);
        EXPECT_EQ(Children(doc.p1.Get()), "0");
        // Putting the item back must not have taken a new MCID: the array of key 0 still ends
        // after the slots 0 and 1.
        EXPECT_EQ(doc.Tree()->GetEntryCount(0), 2);
    }
}

// The undo state describes a place in the first stream. Inserted into another content, the item
// cannot have its old number back, so it is linked afresh under the key and the numbering of that
// content.
TEST(StructureHelper, UndoIntoAnotherContentTakesANewMcid)
{
    CTaggedDocument doc;
    Tsl::CPtr<CTestContent> first = doc.Content(0);
    first->Add(0);
    first->Add(1);
    Tsl::CPtr<IContentItem> item(first->GetAt(0));
    first->DeleteAt(0);
    Tsl::CPtr<CTestContent> second = doc.Content(-1);
    // MCID 5 is known only from this item, since the content has no key and so no array in the
    // parent tree. The next free number therefore has to come from the items: 5 + 1 = 6.
    second->Add(5);
    second->InsertAt(item.Get(), 1, true);
    EXPECT_EQ(second->lastError, "");
    const int key = second->GetStructParents();
    EXPECT_EQ(key, 1);
    // Past the MCIDs the second stream's items hold already.
    EXPECT_EQ(CStructureHelper::GetItemMcid(item.Get()), 6);
    EXPECT_EQ(EntryOf(doc, key, 6), "P");
    // The first content keeps no link to the moved item.
    EXPECT_EQ(EntryOf(doc, 0, 0), "null");
    // P1 was detached by the deletion. A child of Sect that still lists "0" would be a leftover of
    // the first stream, restored by mistake from the undo state.
    for (int i = 0; i < doc.sect->GetChildCount(); ++i) {
        Tsl::CPtr<IStructureElement> p = doc.sect->GetChild(i);
        if (Children(p.Get()) == "0")
            ADD_FAILURE() << "MCID 0 of the first stream is still listed";
    }
    EXPECT_FALSE(dynamic_cast<IContentItemUndoSupport*>(item.Get())->HasUndoState());
    SaveAndCheck(doc);
}

TEST(StructureHelper, NewMcidsPassEveryMcidOfTheStream)
{
    CTaggedDocument doc;
    Tsl::CPtr<CTestContent> content = doc.Content();
    content->Add(0);
    content->Add(1);
    content->Add(9); // an MCID the parent tree does not reach
    // The array of key 0 has two slots, which alone would suggest MCID 2. The items reach up to 9,
    // so the clone gets 10, and the array has to grow to hold that slot.
    content->InsertAt(content->GetAt(0)->Clone().Get(), 3, true);
    EXPECT_EQ(CStructureHelper::GetItemMcid(content->GetAt(3)), 10);
    EXPECT_EQ(EntryOf(doc, 0, 10), "P");
    SaveAndCheck(doc);
}

TEST(StructureHelper, MergingAndSplittingCopyTheStack)
{
    CTaggedDocument doc;
    Tsl::CPtr<CTestContent> content = doc.Content();
    // The four items hold only one distinct MCID, 7, next to entries without any. That is no
    // conflict, so they can be merged into one item.
    content->Add(-1);
    content->Add(7);
    content->Add(-1);
    content->Add(7);
    Tsl::CPtr<IContentItem> merged = NewItem(3);
    content->ReplaceRange(0, 4, merged);
    EXPECT_EQ(content->lastError, "");
    EXPECT_EQ(StackOf(merged.Get()), "P:-1"); // the first item's stack
    // Two links cannot go into one item: the edit goes on without tracking.
    content->Add(7);
    content->Add(8);
    Tsl::CPtr<IContentItem> two = NewItem(3);
    // Here the two replaced items hold 7 and 8. The helper reports a check error, the content
    // switches tracking off, and the replacement still takes place: three items become two, and
    // the new one keeps its own "P:3".
    content->ReplaceRange(1, 2, two);
    EXPECT_EQ(content->lastError, InvalidFile);
    EXPECT_FALSE(content->GetTrackStructure());
    EXPECT_EQ(content->GetSize(), 2);
    EXPECT_EQ(StackOf(two.Get()), "P:3");

    // Starts with a fresh content, since tracking is off in the one above and splitting would no
    // longer be followed there.
    Tsl::CPtr<CTestContent> split = doc.Content();
    split->Add(0);
    Tsl::CArray<Tsl::CPtr<IContentItem>> parts{NewItem(-1), NewItem(-1), NewItem(-1)};
    split->ReplaceAtWithArray(parts, 0);
    for (std::size_t i = 0; i < parts.GetSize(); ++i)
        EXPECT_EQ(CStructureHelper::GetItemMcid(parts[i].Get()), 0);
    // The parts share MCID 0, which neighbours may do, but each needs a stack of its own. With one
    // common stack, a change to the marked content of one part would show up in all of them.
    EXPECT_NE(parts[0]->GetMarkedContentItems(), parts[1]->GetMarkedContentItems());
    EXPECT_EQ(Children(doc.p1.Get()), "0");
}

TEST(StructureHelper, ActualTextTagsOneSpanAndRepeatsWithoutNesting)
{
    CTaggedDocument doc(false);
    Tsl::CPtr<CTestContent> content = doc.Content(-1);
    content->Add(-1);
    IContentItem* item = content->GetAt(0);
    // Removes the stack altogether, so the call has to cope with an item that has neither marked
    // content nor a link.
    item->SetMarkedContentItems(nullptr);
    const Tsl::CUnicodeString first = Tsl::CUnicodeString::FromAscii("fi");
    content->SetItemActualText(item, first);
    EXPECT_EQ(content->lastError, "");
    ASSERT_TRUE(doc.Catalog()->HasStructTreeRoot());
    EXPECT_TRUE(doc.Catalog()->GetStructTreeRoot()->HasParentTree());
    EXPECT_TRUE(doc.Catalog()->GetMarkInfo()->GetMarked());
    EXPECT_EQ(content->GetStructParents(), 0);
    Tsl::CPtr<IStructureElement> root(new CStructureElementRoot(doc.Catalog()->GetStructTreeRoot().Get()));
    ASSERT_EQ(Children(root.Get()), "Span");
    Tsl::CPtr<IStructureElement> span = root->GetChild(0);
    EXPECT_EQ(Children(span.Get()), "0");
    EXPECT_EQ(Dict(span)->GetActualText().ToUtf8(), "fi");
    EXPECT_EQ(EntryOf(doc, 0, 0), "Span");
    // The outer Span carries the link and the inner one, without an MCID, carries the ActualText.
    // For such an inner entry the MCID lookup goes on to the entry around it.
    EXPECT_EQ(StackOf(item), "Span:0 Span:-1A");
    EXPECT_EQ(CStructureHelper::GetItemMcid(item), 0); // seen through the ActualText entry
    // Again: the same element, the same single Span entry.
    content->SetItemActualText(item, Tsl::CUnicodeString::FromAscii("fl"));
    EXPECT_EQ(Children(root.Get()), "Span");
    EXPECT_EQ(Dict(span)->GetActualText().ToUtf8(), "fl");
    EXPECT_EQ(StackOf(item), "Span:0 Span:-1A");
    SaveAndCheck(doc);

    // An item already linked: only its element's ActualText is set.
    CTaggedDocument tagged;
    Tsl::CPtr<CTestContent> linked = tagged.Content();
    linked->Add(1);
    linked->SetItemActualText(linked->GetAt(0), first);
    EXPECT_EQ(Dict(tagged.p2)->GetActualText().ToUtf8(), "fi");
    // The item keeps its P entry with MCID 1, which leads to P2, and gets only the inner Span. No
    // Span element is added to the tree.
    EXPECT_EQ(StackOf(linked->GetAt(0)), "P:1 Span:-1A");
    EXPECT_EQ(Children(tagged.sect.Get()), "P P");
}

TEST(StructureHelper, ElementIdentifiersAndPages)
{
    CTaggedDocument untagged(false);
    Tsl::CPtr<CTestContent> plain = untagged.Content(-1);
    plain->Add(0);
    // Without a tree there are no elements to name, and asking for IDs must not create one.
    plain->Helper().SetElementIds(true);
    EXPECT_FALSE(untagged.Catalog()->HasStructTreeRoot());

    CTaggedDocument doc;
    Tsl::CPtr<CTestContent> content = doc.Content();
    content->Add(0);
    content->Add(1);
    // The IDs go to the elements of the items and to all their ancestors, so a whole branch can be
    // recognised later. They are not registered in the ID tree of the root, and the call with
    // false takes them away again.
    content->Helper().SetElementIds(true);
    EXPECT_TRUE(doc.p1->HasId());
    EXPECT_TRUE(doc.p2->HasId());
    EXPECT_TRUE(doc.sect->HasId());
    EXPECT_TRUE(doc.documentElement->HasId());
    EXPECT_FALSE(doc.root->HasIDTree());
    content->Helper().SetElementIds(false);
    EXPECT_FALSE(doc.p1->HasId());
    EXPECT_FALSE(doc.sect->HasId());
    EXPECT_FALSE(doc.documentElement->HasId());
    // Without a key: nothing.
    Tsl::CPtr<CTestContent> unkeyed = doc.Content(-1);
    unkeyed->Add(0);
    unkeyed->Helper().SetElementIds(true);
    EXPECT_FALSE(doc.p1->HasId());

    // An item without a link, to show that setting the page passes over it.
    content->Add(-1);
    content->SetStructurePage(Tsl::CPtr<IPageObject>(doc.page));
    EXPECT_TRUE(Dict(doc.p1)->HasPg());
    EXPECT_TRUE(Dict(doc.p2)->HasPg());
    // Only the elements that list MCIDs get the page. Sect holds nothing but other elements and
    // stays without one.
    EXPECT_FALSE(Dict(doc.sect)->HasPg());
    ExpectInternalError([&] { content->Helper().SetElementsPage(nullptr); });
    SaveAndCheck(doc);
}

TEST(StructureHelper, ACheckErrorUndoesTheOperationAndReachesTheContent)
{
    CTaggedDocument source;
    Tsl::CPtr<CTestContent> from = source.Content();
    from->Add(0);
    // The target's parent tree holds a dictionary under key 0: damage.
    CTaggedDocument target(false);
    Tsl::CPtr<ICatalogDict> catalog = target.Catalog();
    Tsl::CPtr<IStructureTreeRootDict> root = catalog->GetOrCreateStructTreeRoot(true);
    Tsl::CPtr<CParentTree> tree(new CParentTree(root.Get()));
    tree->AllocateKey();
    Tsl::CPtr<INumberTreeNode> node = root->GetParentTree();
    auto* nums = Tsl::CheckedCast<CTypifiedItem>(node.Get());
    ASSERT_TRUE(nums->GetValue(Tsl::CString("Nums")));
    Tsl::CPtr<CPdfValue> odd = nums->GetValue(Tsl::CString("Nums"));
    // Nums alternates keys and values, so index 1 is the value of key 0. An array of entries
    // belongs there, and the integer makes the helper fail once it reaches the parent tree.
    odd->AsArray()->SetAt(1, ValueTest::CValues::Int(3).Get());
    // Remembered instead of assumed, because the check below is that the failed operation leaves
    // this as it found it.
    const bool hadMarkInfo = catalog->HasMarkInfo();

    Tsl::CPtr<CTestContent> into = target.Content(0);
    Tsl::CPtr<IContentItem> item = from->GetAt(0)->Clone();
    const std::string stackBefore = StackOf(item.Get());
    // The insertion fails after its work has begun. The error does not reach this caller as an
    // exception: the content records it and stops tracking, while the tree, the catalog and the
    // stack of the item return to their former state.
    into->InsertAt(item.Get(), 0, true);
    EXPECT_EQ(into->lastError, InvalidFile);
    EXPECT_FALSE(into->GetTrackStructure());
    EXPECT_EQ(into->GetSize(), 1); // the edit itself went on
    // Nothing of the grafted branch stays.
    EXPECT_EQ(root->GetKCount(), 0);
    EXPECT_EQ(catalog->HasMarkInfo(), hadMarkInfo);
    EXPECT_EQ(StackOf(item.Get()), stackBefore);
    EXPECT_EQ(into->GetStructParents(), 0);
}

TEST(StructureHelper, AnElementOutOfTheTreeIsNeverReachedThroughAnItem)
{
    CTaggedDocument doc;
    Tsl::CPtr<CTestContent> content = doc.Content();
    content->Add(0);
    content->Add(1);
    doc.sect->RemoveChild(0); // P1 is out, its P and parent-tree entry kept
    // The parent tree still names P1 for MCID 0, so the entry alone proves nothing. The element
    // must also be found among the children of its parent.
    EXPECT_EQ(CStructureHelper::FindItemElement(content->GetAt(0)), nullptr);
    ExpectCheckError(InvalidFile, [&] { content->Helper().CheckItemElements(); });
    Tsl::CPtr<IContentItem> item(content->GetAt(0));
    content->DeleteAt(0);
    // P1 still lists its MCID, which shows that the deletion did not write to an element outside
    // the tree.
    EXPECT_EQ(Children(doc.p1.Get()), "0");
    EXPECT_FALSE(dynamic_cast<IContentItemUndoSupport*>(item.Get())->HasUndoState());
    // An ActualText goes to a new element, not into the freed one.
    content->SetItemActualText(content->GetAt(0), Tsl::CUnicodeString::FromAscii("x"));
    EXPECT_FALSE(Dict(doc.p1)->HasActualText());
    EXPECT_EQ(Dict(doc.p2)->GetActualText().ToUtf8(), "x");
    // The item with the broken link is gone, so the same check that failed above now passes
    // without an error.
    content->Helper().CheckItemElements();
}

TEST(StructureHelper, TheStructureTextReadsWithoutWriting)
{
    CTaggedDocument untagged(false);
    Tsl::CPtr<CTestContent> plain = untagged.Content(-1);
    plain->Add(-1);
    const std::string none = plain->DumpStructure().ToUtf8();
    EXPECT_FALSE(untagged.Catalog()->HasStructTreeRoot());
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with the root line.
    EXPECT_EQ(none.rfind("\u2514\u2500\u2500 Root {Root} size=0\r\n", 0), 0u) << none;
    EXPECT_NE(none.find("Content text:\r\n\r\nMCID = -1 [path]\r\n"), std::string::npos) << none;

    CTaggedDocument doc;
    Tsl::CPtr<CTestContent> content = doc.Content();
    content->Add(0, ContentItemKind_Picture);
    content->Add(1, ContentItemKind_Shading);
    const std::string text = content->DumpStructure().ToUtf8();
    // Each level indents by four spaces: Document stands one level below the root, and P, under
    // Document and Sect, has twelve.
    EXPECT_NE(text.find("    \u2514\u2500\u2500 Document {} size=1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("            \u251c\u2500\u2500 P {} size=1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MCID = 0 [picture]\r\nMCID = 1 [shading]\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("StructParent 0 count = 2"), std::string::npos) << text;
    // A K loop ends.
    Dict(doc.p2)->GetK()->AppendStructElem(Dict(doc.sect));
    EXPECT_NE(content->DumpStructure().ToUtf8().find("(repeated)"), std::string::npos);
}

TEST(StructureHelper, ThePrecedingElementIsFoundWithoutCountingDownEveryKey)
{
    CTaggedDocument doc;
    // The key is 2147483646, and the only key with links is 0. Trying each smaller number in turn
    // would take about two billion lookups, so the search has to go by the keys that exist.
    Tsl::CPtr<CTestContent> far = doc.Content(std::numeric_limits<std::int32_t>::max() - 1);
    Tsl::CPtr<IStructureElement> found = far->Helper().FindPrecedingElement(far->GetStructParents());
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->IsEqual(doc.p2.Get()));
    // Into an empty content with a new key: after the last linked element.
    Tsl::CPtr<CTestContent> from = doc.Content();
    from->Add(0);
    Tsl::CPtr<CTestContent> empty = doc.Content(-1);
    empty->InsertAt(from->GetAt(0)->Clone().Get(), 0, true);
    EXPECT_EQ(empty->GetStructParents(), 1);
    EXPECT_EQ(Children(doc.sect.Get()), "P P P");
    // The new element lists MCID 0 of the new stream and stands at index 1, right after P1, whose
    // link the clone brought along.
    EXPECT_EQ(Children(doc.sect->GetChild(1).Get()), "0");
    SaveAndCheck(doc);
}

TEST(StructureHelper, RemovingElementsTakesTheirLinksAlong)
{
    CTaggedDocument doc;
    Tsl::CPtr<CTestContent> content = doc.Content();
    content->Add(0);
    // Only the elements reached through the items of this content go. The content has an item for
    // MCID 0 but none for 1, so P1 leaves and its slot becomes null, while P2 and its entry stay.
    content->RemoveStructureElements();
    EXPECT_EQ(Children(doc.sect.Get()), "P");
    EXPECT_EQ(EntryOf(doc, 0, 0), "null");
    EXPECT_EQ(EntryOf(doc, 0, 1), "P");
    SaveAndCheck(doc);
}

} // namespace
