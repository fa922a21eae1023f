// The structure helper under the library's own high-level content: a run of
// edits on a tagged page (deletion, its undo, copies, an ActualText) keeps
// every MCID of the stream once, each one listed by exactly the element the
// parent tree names for it, and the saved file passes qpdf.
#include "ErrorTestSupport.h"
#include "Highlevel/HighlevelContentImpl.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "SaveTestSupport.h"
#include "StructureTestContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Typified.ImageDict.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace {

using namespace StructureTest;

Tsl::CPtr<IGraphicState> State()
{
    Tsl::CPtr<IGraphicState> state = Tsl::CreateObject<IGraphicState>(GraphicStateClassName);
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    state->SetCTM(identity);
    state->SetClipRegion(Tsl::CreateObject<IClipRegion>(ClipRegionClassName).Get());
    return state;
}

Tsl::CPtr<CPictureItem> Picture(const CTaggedDocument& doc, int mcid)
{
    Tsl::CPtr<ITypifiedItem> made;
    Tsl::CheckedCast<Quillon::IDocument>(doc.document.Get())
        ->GetTypifiedFactory()
        ->CreateTypifiedNew(made, Tsl::CUnicodeString::FromAscii("Typified.ImageDict"));
    Tsl::CPtr<IImageDict> image(dynamic_cast<IImageDict*>(made.Get()));
    Tsl::CPtr<CMarkedContentItems> stack = Tsl::MakeObject<CMarkedContentItems>();
    Tsl::CPtr<IMarkedContentItem> entry = Tsl::CreateObject<IMarkedContentItem>(MarkedContentItemClassName);
    entry->SetTag(Tsl::CString("P"));
    entry->SetMCID(mcid);
    stack->Add(entry);
    Tsl::CPtr<CPictureItem> item = Tsl::MakeObject<CPictureItem>(image.Get());
    item->Initialize(nullptr, State(), stack, -1, false);
    return item;
}

// Every MCID of the content once, and the element the parent tree names
// for it lists it exactly once.
void ExpectConsistent(const CTaggedDocument& doc, IContent& content)
{
    const int key = content.GetStructParents();
    Tsl::CPtr<CParentTree> tree = doc.Tree();
    std::map<int, int> seen;
    for (int i = 0; i < content.GetSize(); ++i) {
        const int mcid = CStructureHelper::GetItemMcid(content.GetAt(i));
        if (mcid < 0)
            continue;
        // Neighbours may share a sequence; others may not.
        if (i > 0 && CStructureHelper::GetItemMcid(content.GetAt(i - 1)) == mcid)
            continue;
        EXPECT_EQ(seen[mcid]++, 0) << "MCID " << mcid << " used twice";
        Tsl::CPtr<IStructureTreeElementDict> owner = tree->GetEntry(key, mcid);
        ASSERT_TRUE(owner) << "MCID " << mcid;
        Tsl::CPtr<IStructureElement> element(new CStructureElement(owner.Get()));
        int listed = 0;
        for (int c = 0; c < element->GetChildCount(); ++c)
            listed += element->GetChildKind(c) == SCK_MarkedContentId && element->GetMarkedContentId(c) == mcid;
        EXPECT_EQ(listed, 1) << "MCID " << mcid;
    }
    CStructureHelper(&content).CheckItemElements();
}

TEST(StructureContent, EditsOfATaggedPageKeepEveryMcidOnce)
{
    CTaggedDocument doc(true, {0}, {1, 2});
    Tsl::CPtr<CContent> content = Tsl::MakeObject<CContent>();
    content->SetDocument(doc.Pdf());
    content->SetStructParents(0);
    for (int mcid = 0; mcid < 3; ++mcid)
        content->InsertAt(Picture(doc, mcid).Get(), mcid, false);
    ExpectConsistent(doc, *content);

    // Delete the middle item, its structure saved for an undo: its MCID
    // leaves the element and the parent tree, and the item its content;
    // inserted again, its structure is back.
    Tsl::CPtr<IContentItem> middle(content->GetAt(1));
    auto* undo = Tsl::CheckedCast<IContentItemUndoSupport>(middle.Get());
    undo->SaveUndoState();
    content->DeleteAt(1);
    EXPECT_EQ(middle->GetParent(), nullptr);
    EXPECT_EQ(undo->GetUndoContent(), content.Get());
    EXPECT_TRUE(content->GetTrackStructure());
    EXPECT_EQ(Children(doc.p2.Get()), "2");
    EXPECT_EQ(doc.Tree()->GetEntry(0, 1), nullptr);
    ExpectConsistent(doc, *content);
    content->InsertAt(middle.Get(), 1, true);
    EXPECT_TRUE(content->GetTrackStructure());
    EXPECT_FALSE(undo->HasUndoState());
    EXPECT_EQ(Children(doc.p2.Get()), "1 2");
    EXPECT_NE(doc.Tree()->GetEntry(0, 1), nullptr);
    ExpectConsistent(doc, *content);
    // Deleted again without a record: gone for good.
    content->DeleteAt(1);
    EXPECT_EQ(Children(doc.p2.Get()), "2");
    content->InsertAt(Picture(doc, -1).Get(), 1, false);

    // A copy of the first item at the end, an ActualText on the last.
    content->InsertAt(content->GetAt(0)->Clone().Get(), 3, true);
    content->SetItemActualText(content->GetAt(2), Tsl::CUnicodeString::FromAscii("fi"));
    content->SetItemActualText(content->GetAt(2), Tsl::CUnicodeString::FromAscii("fl"));
    EXPECT_TRUE(content->GetTrackStructure());
    EXPECT_EQ(content->GetAt(2)->GetMarkedContentItems()->GetSize(), 2);
    ExpectConsistent(doc, *content);
    EXPECT_EQ(Tsl::CheckedCast<CStructureElement>(doc.p2.Get())->GetDictionary()->GetActualText().ToUtf8(), "fl");
    EXPECT_NE(content->DumpStructure().ToUtf8().find("MCID = 3 [picture]"), std::string::npos);
    EXPECT_EQ(Children(doc.p1.Get()), "0 3");

    content->SetStructurePage(Tsl::CPtr<IPageObject>(doc.page));
    SaveTest::ExpectQpdfClean(SaveTest::Save(doc.Pdf(), SaveTest::ReadableParams().Get()));
}

// The elements of the tree that list the MCID, each as often as it does.
int ListingsOf(IStructureElement* element, int mcid, int depth = 0)
{
    int listed = 0;
    for (int c = 0; c < element->GetChildCount() && depth < 64; ++c) {
        if (element->GetChildKind(c) == SCK_MarkedContentId)
            listed += element->GetMarkedContentId(c) == mcid;
        else if (element->GetChildKind(c) == SCK_StructureElement)
            listed += ListingsOf(element->GetChild(c).Get(), mcid, depth + 1);
    }
    return listed;
}

TEST(StructureContent, FormItemsAreLookedUpUnderTheFormsKey)
{
    // The page's MCID 1 is P1's under key 0; a form drawn on the page has
    // key 1, whose MCID 1 is P2's.
    CTaggedDocument doc(true, {0, 1}, {});
    Tsl::CPtr<CParentTree> tree = doc.Tree();
    ASSERT_EQ(tree->AllocateKey(), 1);
    doc.p2->InsertMarkedContentId(0, 1);
    tree->SetEntry(1, 1, Tsl::CheckedCast<CStructureElement>(doc.p2.Get())->GetDictionary());
    Tsl::CPtr<CContent> content = Tsl::MakeObject<CContent>();
    content->SetDocument(doc.Pdf());
    content->SetStructParents(0);
    content->InsertAt(Picture(doc, 0).Get(), 0, false);
    Tsl::CPtr<CPictureItem> formItem = Picture(doc, 1);
    formItem->GetMarkedContentItems()->SetFormStructParents(1);
    content->InsertAt(formItem.Get(), 1, false);
    Tsl::CPtr<IStructureElement> element = CStructureHelper::FindItemElement(formItem.Get());
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->IsEqual(doc.p2.Get()));

    content->DeleteAt(1);
    EXPECT_TRUE(content->GetTrackStructure());
    // The page's MCID 1 keeps its element and entry; the form's goes.
    EXPECT_EQ(Children(doc.p1.Get()), "0 1");
    EXPECT_NE(doc.Tree()->GetEntry(0, 1), nullptr);
    EXPECT_EQ(doc.Tree()->GetEntry(1, 1), nullptr);
    EXPECT_EQ(Children(doc.sect.Get()), "P");
}

// The page's MCIDs 0 and 1 are P1's under key 0; a form drawn on the page
// has key 1, whose MCID 1 is P2's. The content holds the page's two items
// and, last, the form's item of MCID 1.
struct CPageBesideForm {
    CTaggedDocument doc{true, {0, 1}, {}};
    Tsl::CPtr<CContent> content = Tsl::MakeObject<CContent>();
    Tsl::CPtr<CPictureItem> formItem;

    CPageBesideForm()
    {
        Tsl::CPtr<CParentTree> tree = doc.Tree();
        EXPECT_EQ(tree->AllocateKey(), 1);
        doc.p2->InsertMarkedContentId(0, 1);
        tree->SetEntry(1, 1, Tsl::CheckedCast<CStructureElement>(doc.p2.Get())->GetDictionary());
        content->SetDocument(doc.Pdf());
        content->SetStructParents(0);
        content->InsertAt(Picture(doc, 0).Get(), 0, false);
        content->InsertAt(Picture(doc, 1).Get(), 1, false);
        formItem = Picture(doc, 1);
        formItem->GetMarkedContentItems()->SetFormStructParents(1);
        content->InsertAt(formItem.Get(), 2, false);
    }
};

TEST(StructureContent, AnItemBesideOneOfTheSameMcidUnderAnotherKeyIsTheOnlyHolderOfItsLink)
{
    {
        // The form's item goes: its element and entry go with it.
        CPageBesideForm page;
        page.content->DeleteAt(2);
        EXPECT_TRUE(page.content->GetTrackStructure());
        EXPECT_EQ(page.doc.Tree()->GetEntry(1, 1), nullptr);
        EXPECT_EQ(Children(page.doc.sect.Get()), "P");
        EXPECT_EQ(Children(page.doc.p1.Get()), "0 1");
        EXPECT_NE(page.doc.Tree()->GetEntry(0, 1), nullptr);
    }
    {
        // The page's item of MCID 1 goes: the form's link stays.
        CPageBesideForm page;
        page.content->DeleteAt(1);
        EXPECT_TRUE(page.content->GetTrackStructure());
        EXPECT_EQ(page.doc.Tree()->GetEntry(0, 1), nullptr);
        EXPECT_EQ(Children(page.doc.p1.Get()), "0");
        EXPECT_NE(page.doc.Tree()->GetEntry(1, 1), nullptr);
        EXPECT_EQ(Children(page.doc.p2.Get()), "1");
        Tsl::CPtr<IStructureElement> element = CStructureHelper::FindItemElement(page.formItem.Get());
        ASSERT_NE(element, nullptr);
        EXPECT_TRUE(element->IsEqual(page.doc.p2.Get()));
    }
    {
        // Two items of one sequence of the page: the first to go leaves the
        // link to the other.
        CPageBesideForm page;
        page.content->InsertAt(Picture(page.doc, 1).Get(), 2, false);
        page.content->DeleteAt(1);
        EXPECT_EQ(Children(page.doc.p1.Get()), "0 1");
        EXPECT_NE(page.doc.Tree()->GetEntry(0, 1), nullptr);
        EXPECT_EQ(Children(page.doc.p2.Get()), "1");
    }
}

TEST(StructureContent, AnActualTextOfAFormItemGoesToTheFormsElement)
{
    CPageBesideForm page;
    page.content->SetItemActualText(page.formItem.Get(), Tsl::CUnicodeString::FromAscii("fi"));
    EXPECT_TRUE(page.content->GetTrackStructure());
    auto text = [](IStructureElement* element) {
        return Tsl::CheckedCast<CStructureElement>(element)->GetDictionary()->GetActualText().ToUtf8();
    };
    EXPECT_EQ(text(page.doc.p2.Get()), "fi");
    EXPECT_EQ(text(page.doc.p1.Get()), "");
    EXPECT_EQ(page.formItem->GetMarkedContentItems()->GetFormStructParents(), 1);
    EXPECT_EQ(CStructureHelper::GetItemMcid(page.formItem.Get()), 1);
    // A page item without a link gets a Span of the page's key.
    Tsl::CPtr<CPictureItem> loose = Picture(page.doc, -1);
    page.content->InsertAt(loose.Get(), 3, false);
    page.content->SetItemActualText(loose.Get(), Tsl::CUnicodeString::FromAscii("fl"));
    const int mcid = CStructureHelper::GetItemMcid(loose.Get());
    ASSERT_GE(mcid, 2);
    Tsl::CPtr<IStructureTreeElementDict> span = page.doc.Tree()->GetEntry(0, mcid);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(span->GetActualText().ToUtf8(), "fl");
    EXPECT_EQ(loose->GetMarkedContentItems()->GetFormStructParents(), -1);
}

TEST(StructureContent, UndoOfADeletionWhoseMcidWasTakenGivesTheItemANewOne)
{
    CTaggedDocument doc(true, {0}, {1});
    Tsl::CPtr<CContent> content = Tsl::MakeObject<CContent>();
    content->SetDocument(doc.Pdf());
    content->SetStructParents(0);
    for (int mcid = 0; mcid < 2; ++mcid)
        content->InsertAt(Picture(doc, mcid).Get(), mcid, false);
    Tsl::CPtr<IContentItem> first(content->GetAt(0));
    Tsl::CheckedCast<IContentItemUndoSupport>(first.Get())->SaveUndoState();
    content->DeleteAt(0);
    ASSERT_EQ(first->GetParent(), nullptr);
    // Meanwhile P2 takes MCID 0 of the stream.
    doc.Link(doc.p2, 0);
    content->InsertAt(first.Get(), 0, true);
    EXPECT_TRUE(content->GetTrackStructure());
    const int mcid = CStructureHelper::GetItemMcid(first.Get());
    EXPECT_NE(mcid, 0);
    EXPECT_NE(mcid, 1);
    Tsl::CPtr<IStructureElement> root(new CStructureElementRoot(doc.root.Get()));
    EXPECT_EQ(ListingsOf(root.Get(), 0), 1);
    EXPECT_EQ(ListingsOf(root.Get(), mcid), 1);
    EXPECT_EQ(Children(doc.p2.Get()), "1 0");
    ExpectConsistent(doc, *content);
    content->SetStructurePage(Tsl::CPtr<IPageObject>(doc.page));
    SaveTest::ExpectQpdfClean(SaveTest::Save(doc.Pdf(), SaveTest::ReadableParams().Get()));
}

} // namespace
