// The parent tree: key allocation past the highest key, lookups that
// allocate nothing, edits in key order with their Limits, walks that end on
// a Kids cycle, and the walks of the structure tree down through K and up
// through P.
#include "ErrorTestSupport.h"
#include "Structure/ParentTree.h"
#include "Structure/StructureTreeWalk.h"
#include "Typified.StructureTreeElementDictImpl.h"
#include "Typified.StructureTreeRootDictImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using HighlevelContent::CParentTree;
using ErrorTest::ExpectCheckError;
using ErrorTest::ExpectInternalError;
using ErrorTest::InvalidFile;

class ParentTree : public ::testing::Test, public CTypifiedDocument {
protected:
    Tsl::CPtr<CPdfValue> Int(std::int64_t value) { return Tsl::CPtr<CPdfValue>(ValueTest::CValues::Int(value).Get()); }
    Tsl::CPtr<CPdfValue> Of(const Tsl::CPtr<CPdfDictionary>& dictionary) { return Tsl::CPtr<CPdfValue>(dictionary.Get()); }
    Tsl::CPtr<CStructureTreeRootDictImpl> Root(const Tsl::CPtr<CPdfDictionary>& stored)
    {
        return Wrap<CStructureTreeRootDictImpl>(stored.Get());
    }
    Tsl::CPtr<CParentTree> View(IStructureTreeRootDict* root) { return Tsl::CPtr<CParentTree>(new CParentTree(root)); }
    // A new indirect element of the type.
    Tsl::CPtr<IStructureTreeElementDict> Element(std::int32_t number, const char* type)
    {
        Tsl::CPtr<CPdfValue> reference = Ref(number, Of(Dict({{"S", Name(type)}})));
        Tsl::CPtr<IStructureTreeElementDict> element;
        cell.TryGetTypified<CStructureTreeElementDictImpl>(reference.Get(), element);
        return element;
    }
    std::string At(CPdfDictionary& dictionary, const char* key)
    {
        CPdfValue* value = dictionary.Lookup(Tsl::CString(key));
        return value ? Text(value) : "absent";
    }
};

TEST_F(ParentTree, LookupsOfAnUntaggedRootWriteNothingAndAllocateNothing)
{
    Tsl::CPtr<CPdfDictionary> stored = Dict();
    Tsl::CPtr<CStructureTreeRootDictImpl> root = Root(stored);
    Tsl::CPtr<CParentTree> tree = View(root.Get());
    const std::int32_t objects = document->GetObjectsManager().GetMaxObjectNumber();
    const std::int32_t huge = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(tree->GetKeyCount(), 0);
    EXPECT_EQ(tree->FindEntries(huge), nullptr);
    EXPECT_EQ(tree->GetEntryCount(huge), 0);
    EXPECT_EQ(tree->GetEntry(huge, huge), nullptr);
    EXPECT_EQ(tree->Dump().ToUtf8(), "");
    EXPECT_EQ(Text(stored.Get()), "<<>>");
    EXPECT_EQ(document->GetObjectsManager().GetMaxObjectNumber(), objects);
    ExpectInternalError([&] { tree->GetEntryCount(-1); });
    ExpectInternalError([&] { tree->GetEntry(0, -1); });
    ExpectInternalError([&] { View(nullptr); });

    // The first key makes the tree, as a new indirect node.
    EXPECT_EQ(tree->AllocateKey(), 0);
    EXPECT_EQ(At(*stored, "ParentTree"), "<</Nums[0 []]>>");
    EXPECT_EQ(Tsl::CheckedCast<CTypifiedItem>(root.Get())->GetValue(Tsl::CString("ParentTree"))->GetType(), PdfValueObjRef);
    EXPECT_EQ(At(*stored, "ParentTreeNextKey"), "1");
    EXPECT_EQ(tree->AllocateKey(), 1);
    EXPECT_EQ(At(*stored, "ParentTree"), "<</Nums[0 [] 1 []]>>");
    EXPECT_EQ(tree->GetKeyCount(), 2);
}

TEST_F(ParentTree, TheNextKeyIsTheLargerOfTheStoredOneAndTheHighestKeyPlusOne)
{
    struct TRow {
        std::int64_t stored; // -2: none
        std::int64_t highest; // -1: no key
        std::int32_t next;
    };
    const TRow rows[] = {{-2, -1, 0}, {-1, -1, 0}, {5, -1, 5}, {2, 7, 8}, {9, 7, 9}, {-1, 3, 4}};
    for (const TRow& row : rows) {
        Tsl::CPtr<CPdfDictionary> tree = Dict();
        if (row.highest >= 0)
            tree = Dict({{"Nums", Array({Int(0), Array({}), Int(row.highest), Array({})})}});
        Tsl::CPtr<CPdfDictionary> stored = Dict({{"ParentTree", Of(tree)}});
        if (row.stored != -2)
            stored->SetAt(Tsl::CString("ParentTreeNextKey"), Int(row.stored).Get());
        Tsl::CPtr<CParentTree> view = View(Root(stored).Get());
        EXPECT_EQ(view->GetKeyCount(), row.next) << row.stored << " " << row.highest;
        EXPECT_EQ(view->AllocateKey(), row.next);
        EXPECT_EQ(At(*stored, "ParentTreeNextKey"), std::to_string(row.next + 1));
        EXPECT_EQ(view->GetEntryCount(row.next), 0);
        EXPECT_TRUE(view->FindEntries(row.next));
    }
}

TEST_F(ParentTree, EditsInsertKeysInOrderWithTheirLimits)
{
    Tsl::CPtr<CPdfDictionary> first = Dict({{"Limits", Array({Int(0), Int(9)})}, {"Nums", Array({Int(0), Array({}), Int(9), Array({})})}});
    Tsl::CPtr<CPdfDictionary> second =
        Dict({{"Limits", Array({Int(20), Int(29)})}, {"Nums", Array({Int(20), Array({}), Int(29), Array({})})}});
    Tsl::CPtr<CPdfDictionary> stored = Dict(
        {{"ParentTree", Of(Dict({{"Kids", Array({Ref(40, Of(first)), Ref(41, Of(second))})}}))}, {"ParentTreeNextKey", Int(30)}});
    Tsl::CPtr<CParentTree> tree = View(Root(stored).Get());
    Tsl::CPtr<IStructureTreeElementDict> paragraph = Element(50, "P");
    tree->SetEntry(15, 1, paragraph.Get());
    EXPECT_EQ(Text(first.Get()), "<</Limits[0 15]/Nums[0 [] 9 [] 15 [null <</S/P>>]]>>");
    tree->SetEntry(5, 0, paragraph.Get());
    EXPECT_EQ(Text(first->Lookup(Tsl::CString("Nums"))), "[0 [] 5 [<</S/P>>] 9 [] 15 [null <</S/P>>]]");
    // The entries name the element's object.
    EXPECT_EQ(first->Lookup(Tsl::CString("Nums"))->AsArray()->GetAt(3)->AsArray()->GetAt(0)->GetType(), PdfValueObjRef);
    // A new key goes to the last leaf, whose upper limit becomes the key.
    EXPECT_EQ(tree->AllocateKey(), 30);
    EXPECT_EQ(Text(second.Get()), "<</Limits[20 30]/Nums[20 [] 29 [] 30 []]>>");
    EXPECT_EQ(At(*stored, "ParentTreeNextKey"), "31");
    // A key far past the others: inserted where it belongs, nothing between.
    tree->SetEntry(1000, 0, paragraph.Get());
    EXPECT_EQ(Text(second->Lookup(Tsl::CString("Limits"))), "[20 1000]");
    EXPECT_EQ(At(*stored, "ParentTreeNextKey"), "1001");
    EXPECT_EQ(tree->GetEntry(15, 1)->GetS(), StructureTreeElementDictS_P);
    EXPECT_EQ(tree->GetEntry(15, 0), nullptr);
    EXPECT_EQ(tree->GetEntry(15, 2), nullptr);
}

TEST_F(ParentTree, EntriesAreInsertedStoredAndClearedByMcid)
{
    Tsl::CPtr<CPdfDictionary> stored = Dict();
    Tsl::CPtr<CParentTree> tree = View(Root(stored).Get());
    const std::int32_t key = tree->AllocateKey();
    Tsl::CPtr<IStructureTreeElementDict> a = Element(60, "H1");
    Tsl::CPtr<IStructureTreeElementDict> b = Element(61, "P");
    tree->SetEntry(key, 4, a.Get());
    EXPECT_NE(Text(stored.Get()).find("[null null null null <</S/H1>>]"), std::string::npos) << Text(stored.Get());
    EXPECT_EQ(tree->GetEntryCount(key), 5);
    EXPECT_EQ(tree->GetEntry(key, 2), nullptr);
    tree->ClearEntry(key, 4);
    EXPECT_EQ(tree->GetEntryCount(key), 5);
    EXPECT_EQ(tree->GetEntry(key, 4), nullptr);
    tree->ClearKey(key);
    EXPECT_EQ(tree->GetEntryCount(key), 0);
    tree->InsertEntry(key, 0, a.Get());
    tree->InsertEntry(key, 0, b.Get());
    EXPECT_EQ(tree->GetEntry(key, 0)->GetS(), StructureTreeElementDictS_P);
    EXPECT_EQ(tree->GetEntry(key, 1)->GetS(), StructureTreeElementDictS_H1);
    ExpectInternalError([&] { tree->InsertEntry(key, 3, a.Get()); });
    ExpectInternalError([&] { tree->SetEntry(key, 0, nullptr); });
    ExpectInternalError([&] { tree->ClearEntry(key, 2); });
    ExpectInternalError([&] { tree->ClearKey(key + 1); });
    // An MCID no content stream holds is no reason to grow an array.
    ExpectCheckError(InvalidFile, [&] { tree->SetEntry(key, std::numeric_limits<std::int32_t>::max(), a.Get()); });
    ExpectCheckError(InvalidFile, [&] { tree->SetEntry(key, CParentTree::MaxMcidGap + 3, a.Get()); });
    ExpectCheckError(InvalidFile, [&] { tree->SetEntry(key + 1, CParentTree::MaxMcidGap + 1, a.Get()); });
    EXPECT_EQ(tree->FindEntries(key + 1), nullptr);
    EXPECT_EQ(tree->GetEntryCount(key), 2);
    EXPECT_EQ(tree->Dump().ToUtf8(), "StructParent 0 count = 2\r\nmcid = 0 : P, {}\r\nmcid = 1 : H1, {}\r\n\r\n\r\n");
    // IDs are written as the element gives them, in lower-case hexadecimal.
    Tsl::CArray<unsigned char> id;
    id.Add(0xAB);
    id.Add(0x0C);
    b->SetID(id);
    EXPECT_EQ(tree->Dump().ToUtf8(),
              "StructParent 0 count = 2\r\nmcid = 0 : P, {ab0c}\r\nmcid = 1 : H1, {}\r\n\r\n\r\n");

    // The StructParent of an annotation names its element: that is kept.
    Tsl::CPtr<CPdfDictionary> annotated = Dict({{"ParentTree", Of(Dict({{"Nums", Array({Int(0), Ref(62, Of(Dict()))})}}))}});
    Tsl::CPtr<CParentTree> other = View(Root(annotated).Get());
    EXPECT_EQ(other->FindEntries(0), nullptr);
    ExpectCheckError(InvalidFile, [&] { other->SetEntry(0, 0, a.Get()); });
}

// Keys of objects the structure names as a whole: their value is the
// element, read as such and given to a new key; the keys whose value is an
// array have no element of their own, and a lookup allocates nothing.
TEST_F(ParentTree, AKeyOfAnObjectNamedAsAWholeHasItsElementAsItsValue)
{
    Tsl::CPtr<IStructureTreeElementDict> figure = Element(70, "Figure");
    Tsl::CPtr<CPdfDictionary> second =
        Dict({{"Limits", Array({Int(20), Int(21)})}, {"Nums", Array({Int(20), Array({}), Int(21), Ref(71, Of(Dict({{"S", Name("Link")}})))})}});
    Tsl::CPtr<CPdfDictionary> first = Dict({{"Limits", Array({Int(0), Int(9)})}, {"Nums", Array({Int(0), Array({})})}});
    Tsl::CPtr<CPdfDictionary> stored = Dict(
        {{"ParentTree", Of(Dict({{"Kids", Array({Ref(72, Of(first)), Ref(73, Of(second))})}}))}, {"ParentTreeNextKey", Int(22)}});
    for (bool again : {false, true}) {
        SCOPED_TRACE(again);
        // A second view: the document's index of the tree answers too.
        Tsl::CPtr<CParentTree> tree = View(Root(stored).Get());
        ASSERT_TRUE(tree->GetObjectEntry(21));
        EXPECT_EQ(tree->GetObjectEntry(21)->GetS(), StructureTreeElementDictS_Link);
        EXPECT_EQ(tree->GetEntryCount(21), 0);
        EXPECT_EQ(tree->GetObjectEntry(20), nullptr);
        EXPECT_EQ(tree->GetObjectEntry(0), nullptr);
        EXPECT_EQ(tree->GetObjectEntry(5), nullptr);
        EXPECT_EQ(tree->GetObjectEntry(100), nullptr);
        EXPECT_EQ(At(*stored, "ParentTreeNextKey"), again ? "24" : "22");
        if (again)
            break;
        // A new key at the end of the last leaf, its value the element's
        // object.
        EXPECT_EQ(tree->AllocateObjectKey(figure.Get()), 22);
        EXPECT_EQ(Text(second->Lookup(Tsl::CString("Limits"))), "[20 22]");
        EXPECT_EQ(second->Lookup(Tsl::CString("Nums"))->AsArray()->GetAt(5)->GetType(), PdfValueObjRef);
        ASSERT_TRUE(tree->GetObjectEntry(22));
        EXPECT_EQ(tree->GetObjectEntry(22)->GetS(), StructureTreeElementDictS_Figure);
        EXPECT_EQ(tree->FindEntries(22), nullptr);
        // Its value is no array: no entry is stored under it.
        ExpectCheckError(InvalidFile, [&] { tree->SetEntry(22, 0, figure.Get()); });
        // The next key, for marked content, has its array.
        EXPECT_EQ(tree->AllocateKey(), 23);
        EXPECT_EQ(tree->GetObjectEntry(23), nullptr);
        EXPECT_EQ(tree->GetEntryCount(23), 0);
    }
    ExpectInternalError([&] { View(Root(stored).Get())->AllocateObjectKey(nullptr); });
    ExpectInternalError([&] { View(Root(stored).Get())->GetObjectEntry(-1); });
}

TEST_F(ParentTree, AKidsCycleEndsTheWalks)
{
    Tsl::CPtr<CPdfDictionary> node = Dict();
    Tsl::CPtr<CPdfValue> self = Ref(70, Of(node));
    node->SetAt(Tsl::CString("Kids"), Array({self, Of(Dict({{"Nums", Array({Int(3), Array({})})}}))}).Get());
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"ParentTree", self}});
    Tsl::CPtr<CParentTree> tree = View(Root(stored).Get());
    EXPECT_EQ(tree->GetKeyCount(), 4);
    EXPECT_TRUE(tree->FindEntries(3));
    EXPECT_EQ(tree->FindEntries(2), nullptr);
    EXPECT_EQ(tree->AllocateKey(), 4); // into the leaf beside the cycle
    EXPECT_TRUE(tree->FindEntries(4));

    // A node whose only kid is itself has no leaf to take a key.
    Tsl::CPtr<CPdfDictionary> loop = Dict();
    Tsl::CPtr<CPdfValue> loopRef = Ref(71, Of(loop));
    loop->SetAt(Tsl::CString("Kids"), Array({loopRef}).Get());
    Tsl::CPtr<CPdfDictionary> looped = Dict({{"ParentTree", loopRef}});
    Tsl::CPtr<CParentTree> other = View(Root(looped).Get());
    EXPECT_EQ(other->GetKeyCount(), 0);
    EXPECT_EQ(other->FindEntries(0), nullptr);
    ExpectCheckError(InvalidFile, [&] { other->AllocateKey(); });
}

TEST_F(ParentTree, TheStructureWalksVisitEachElementOnceAndWriteNothing)
{
    // Root -> Document (Pg 80) -> [P with MCID 0, MCR 1 on page 81, OBJR,
    // and a K naming the Document again]; the P's P names the Document,
    // whose P names the P: both walks end.
    Tsl::CPtr<CPdfDictionary> page = Dict({{"Type", Name("Page")}});
    Tsl::CPtr<CPdfValue> pageRef = Ref(80, Of(page));
    Tsl::CPtr<CPdfValue> otherPage = Ref(81, Of(Dict({{"Type", Name("Page")}})));
    Tsl::CPtr<CPdfDictionary> document = Dict({{"S", Name("Document")}, {"Pg", pageRef}});
    Tsl::CPtr<CPdfValue> documentRef = Ref(90, Of(document));
    Tsl::CPtr<CPdfDictionary> paragraph = Dict({{"S", Name("P")}, {"K", Int(0)}, {"P", documentRef}});
    Tsl::CPtr<CPdfValue> paragraphRef = Ref(91, Of(paragraph));
    document->SetAt(Tsl::CString("K"),
                    Array({paragraphRef, Of(Dict({{"Type", Name("MCR")}, {"MCID", Int(1)}, {"Pg", otherPage}})),
                           Of(Dict({{"Type", Name("OBJR")}, {"Obj", pageRef}})), documentRef})
                        .Get());
    document->SetAt(Tsl::CString("P"), paragraphRef.Get());
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"K", documentRef}});
    const std::string before = Text(stored.Get());
    std::string listing;
    HighlevelContent::WalkStructureTree(Root(stored).Get(), [&](const HighlevelContent::TStructureItem& item) {
        using TKind = HighlevelContent::TStructureItem::TKind;
        const char* kind = item.kind == TKind::Element ? "E" : item.kind == TKind::Mcid ? "M" : item.kind == TKind::Mcr ? "R" : "O";
        listing += std::string(kind) + std::to_string(item.depth) + ":" + item.type.Std() + ":" + std::to_string(item.mcid) + ":" +
                   std::to_string(item.page) + " ";
    });
    EXPECT_EQ(listing, "E0:Document:-1:80 R1::1:81 O1::-1:80 E1:P:-1:80 M2::0:80 ");
    EXPECT_EQ(Text(stored.Get()), before);
    EXPECT_EQ(At(*paragraph, "Type"), "absent");
    EXPECT_EQ(At(*paragraph, "K"), "0");

    Tsl::CPtr<IStructureTreeElementDict> start;
    cell.TryGetTypified<CStructureTreeElementDictImpl>(paragraphRef.Get(), start);
    const auto ancestors = HighlevelContent::AncestorsOf(start.Get());
    ASSERT_EQ(ancestors.size(), 1u);
    EXPECT_EQ(ancestors[0]->GetS(), StructureTreeElementDictS_Document);
}

} // namespace
