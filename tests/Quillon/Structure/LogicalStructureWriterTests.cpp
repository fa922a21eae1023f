// The logical structure writer: items linked to nodes, their numbering per
// registered page content, and the structure tree, parent tree and MarkInfo
// that the write makes of them. Links never reach a destroyed node; every
// MCID of a content is claimed by exactly one element, also when a page is
// registered again or a node's content lies on two pages; refused
// registrations change nothing.
#include "ArchiveTestSupport.h"
#include "ErrorTestSupport.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/LogicalStructure.h"
#include "SaveTestSupport.h"
#include "Structure/StructureTreeWalk.h"
#include "StructureTestContent.h"
#include "Typified.MarkInformationDict.h"
#include "Typified.MarkedContentReferenceDict.h"
#include "Typified.ResourceDict.h"
#include "Typified.StructureTreeElementChildrenArray.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace StructureTest;
using ErrorTest::ExpectInternalError;

// The MCID and tag of each item, "-" for an empty stack: "P0 P0 H11 -".
std::string Numbering(IContent& content)
{
    std::string text;
    for (int i = 0; i < content.GetSize(); ++i) {
        IMarkedContentItems* stack = content.GetAt(i)->GetMarkedContentItems();
        text += i ? " " : "";
        if (!stack || stack->IsEmpty()) {
            text += "-";
            continue;
        }
        // The text shows entry 0 alone. These checks make a second entry, or a point in place of a
        // sequence, fail the test instead of passing unseen.
        EXPECT_EQ(stack->GetSize(), 1);
        EXPECT_FALSE(stack->GetAt(0)->IsPoint());
        text += stack->GetAt(0)->GetTag().Std() + std::to_string(stack->GetAt(0)->GetMCID());
    }
    return text;
}

std::int32_t ObjectNumber(ITypifiedItem* item)
{
    // Two typified items count as the same dictionary when their bound objects have the same
    // number, so the tests compare these numbers and not the wrapper pointers.
    return Tsl::CheckedCast<CTypifiedItem>(item)->GetBoundObject()->GetObjectNumber();
}

// The marked content the written tree lists, "mcid@page" in tree order;
// each (page, MCID) once.
std::string Claims(CTaggedDocument& doc)
{
    Tsl::CPtr<IStructureTreeRootDict> root = doc.Catalog()->GetStructTreeRoot();
    std::string text;
    std::map<std::pair<std::int32_t, std::int64_t>, int> seen;
    WalkStructureTree(root.Get(), [&](const TStructureItem& item) {
        if (item.kind == TStructureItem::TKind::Element)
            return;
        text += (text.empty() ? "" : " ") + std::to_string(item.mcid) + "@" + std::to_string(item.page);
        const std::pair<std::int32_t, std::int64_t> claim(item.page, item.mcid);
        // The count is read before it is raised: the first sight of a pair gives 0 and passes, a
        // second gives 1 and fails. The page is part of the key because another page's content
        // starts at MCID 0 again.
        EXPECT_EQ(seen[claim]++, 0) << "MCID " << item.mcid << " claimed twice";
    });
    return text;
}

// Whether the parent tree names the element for (key, MCID).
bool Names(CTaggedDocument& doc, int key, int mcid, IStructureTreeElementDict* element)
{
    // The tree is built over the root that the catalog names at this moment, so the call has to
    // come after the write whose result it checks.
    Tsl::CPtr<CParentTree> tree(new CParentTree(doc.Catalog()->GetStructTreeRoot().Get()));
    Tsl::CPtr<IStructureTreeElementDict> owner = tree->GetEntry(key, mcid);
    return owner && ObjectNumber(owner.Get()) == ObjectNumber(element);
}

Tsl::CPtr<IGraphicState> State()
{
    Tsl::CPtr<IGraphicState> state = Tsl::CreateObject<IGraphicState>(GraphicStateClassName);
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    state->SetCTM(identity);
    return state;
}

// Two kinds of item are linked to a node and outlive it, first when the node is deleted from the
// tree, then when the document goes. The items must answer null after each step, which a plain
// stored pointer could not do.
TEST(LogicalStructureWriter, AnItemNeverReachesANodeThatIsGone)
{
    CTaggedDocument doc(false);
    ILogicalStructure* structure = doc.document->GetLogicalStructure();
    ILogicalStructureNode* paragraph = structure->CreateRoot()->AddChild();
    paragraph->SetType(Quillon::StructureTreeElementDictS_P);

    Tsl::CPtr<CPlaceholderItem> placeholder = Tsl::MakeObject<CPlaceholderItem>(CPdfQuadrilateral{});
    placeholder->Initialize(nullptr, State(), Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName),
                            -1, false);
    Tsl::CPtr<CTestItem> plain(new CTestItem);
    for (IContentItem* item : {static_cast<IContentItem*>(placeholder.Get()), static_cast<IContentItem*>(plain.Get())}) {
        EXPECT_EQ(item->GetLogicalStructureNode(), nullptr);
        item->SetLogicalStructureNode(paragraph);
        EXPECT_EQ(item->GetLogicalStructureNode(), paragraph);
        EXPECT_EQ(static_cast<const IContentItem*>(item)->GetLogicalStructureNode(), paragraph);
    }
    // A copy belongs to no node until its caller links it, nor does an
    // item read back from its archive.
    EXPECT_EQ(placeholder->Clone()->GetLogicalStructureNode(), nullptr);
    Tsl::CPtr<IContentItem> loaded = ArchiveTest::RoundTrip<IContentItem>(placeholder.Get());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetLogicalStructureNode(), nullptr);
    placeholder->SetLogicalStructureNode(nullptr);
    EXPECT_EQ(placeholder->GetLogicalStructureNode(), nullptr);
    placeholder->SetLogicalStructureNode(paragraph);

    // The node goes with its subtree: the links read as none.
    structure->GetRoot()->DeleteChild(0);
    EXPECT_EQ(placeholder->GetLogicalStructureNode(), nullptr);
    EXPECT_EQ(plain->GetLogicalStructureNode(), nullptr);

    // And with the whole logical structure, which goes with its document.
    ILogicalStructureNode* section = structure->GetRoot()->AddChild();
    section->SetType(Quillon::StructureTreeElementDictS_Sect);
    placeholder->SetLogicalStructureNode(section);
    plain->SetLogicalStructureNode(section);
    // From here on structure, section and paragraph point to nothing that may be read, so the
    // checks go through the items alone.
    doc.document = nullptr;
    EXPECT_EQ(placeholder->GetLogicalStructureNode(), nullptr);
    EXPECT_EQ(plain->GetLogicalStructureNode(), nullptr);
}

// One page content goes through the whole path: links, registration, write, reading back through
// the typed dictionaries, and a saved file given to qpdf. The document starts with an old
// structure tree, which the new root has to replace.
TEST(LogicalStructureWriter, RunsOfOneNodeShareAnMcidAndTheWriteRecordsThem)
{
    CTaggedDocument doc(true);
    const std::int32_t oldRoot = ObjectNumber(doc.root.Get());
    ILogicalStructure* structure = doc.document->GetLogicalStructure();
    ILogicalStructureNode* root = structure->CreateRoot();
    ILogicalStructureNode* a = root->AddChild();
    a->SetType(Quillon::StructureTreeElementDictS_P);
    ILogicalStructureNode* b = root->AddChild();
    b->SetType(Quillon::StructureTreeElementDictS_H1);

    // Nodes A A B A - A: the item without node keeps A's run going.
    Tsl::CPtr<CTestContent> content = doc.Content(-1);
    for (ILogicalStructureNode* node : {a, a, b, a, static_cast<ILogicalStructureNode*>(nullptr), a})
        content->Add(7)->SetLogicalStructureNode(node);
    structure->RegisterPageContent(content.Get(), doc.page);
    // A new MCID starts where the node differs from that of the last linked item: A A share 0, B
    // takes 1, A comes back with 2. The item without node gets no entry and does not end the run,
    // so the last A is 2 again and not 3.
    EXPECT_EQ(Numbering(*content), "P0 P0 H11 P2 - P2");
    // The content came in with -1, which stands for no key, and left the registration with key 0.
    // The parent tree lookups below use that number.
    EXPECT_EQ(content->GetStructParents(), 0);
    // The catalog names a new root from the first registration on.
    EXPECT_NE(ObjectNumber(doc.Catalog()->GetStructTreeRoot().Get()), oldRoot);

    structure->Write();
    Tsl::CPtr<IStructureTreeRootDict> written = doc.Catalog()->GetStructTreeRoot();
    ASSERT_EQ(written->GetKCount(), 1);
    Tsl::CPtr<IStructureTreeElementDict> top = written->GetK(0);
    Tsl::CPtr<IStructureTreeElementDict> pa = top->GetK()->GetStructElemAt(0);
    Tsl::CPtr<IStructureTreeElementDict> hb = top->GetK()->GetStructElemAt(1);
    ASSERT_TRUE(pa && hb);
    Tsl::CPtr<IStructureElement> pView(new CStructureElement(pa.Get()));
    Tsl::CPtr<IStructureElement> hView(new CStructureElement(hb.Get()));
    // A owns two runs, so its element lists two MCIDs as plain integers, which a reader takes as
    // lying on the element's own page, Pg.
    EXPECT_EQ(Children(pView.Get()), "0 2");
    EXPECT_EQ(Children(hView.Get()), "1");
    EXPECT_EQ(ObjectNumber(pa->GetPg().Get()), ObjectNumber(doc.page));
    EXPECT_FALSE(top->HasPg());
    EXPECT_TRUE(Names(doc, 0, 0, pa.Get()));
    EXPECT_TRUE(Names(doc, 0, 1, hb.Get()));
    EXPECT_TRUE(Names(doc, 0, 2, pa.Get()));
    EXPECT_TRUE(doc.Catalog()->GetMarkInfo()->GetMarked());
    // The claims follow the tree and not the page: both runs of A come first, then that of B, so
    // the MCIDs read 0 2 1.
    EXPECT_EQ(Claims(doc), "0@" + std::to_string(ObjectNumber(doc.page)) + " 2@" +
                               std::to_string(ObjectNumber(doc.page)) + " 1@" + std::to_string(ObjectNumber(doc.page)));

    // A second write stands in place of the first.
    structure->Write();
    EXPECT_EQ(doc.Catalog()->GetStructTreeRoot()->GetKCount(), 1);
    // The key went to the content; the page dictionary gets the same 0 by hand, so that the saved
    // page names its entry in the parent tree.
    doc.page->SetStructParents(0);
    const std::string bytes = SaveTest::Save(doc.Pdf(), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
}

TEST(LogicalStructureWriter, RegisteringAgainLeavesEveryMcidClaimedOnce)
{
    CTaggedDocument doc(false);
    ILogicalStructure* structure = doc.document->GetLogicalStructure();
    ILogicalStructureNode* root = structure->CreateRoot();
    ILogicalStructureNode* a = root->AddChild();
    a->SetType(Quillon::StructureTreeElementDictS_P);
    ILogicalStructureNode* b = root->AddChild();
    b->SetType(Quillon::StructureTreeElementDictS_Figure);

    // A content that already has key 3 makes keys 0 to 3.
    Tsl::CPtr<CTestContent> content = doc.Content(3);
    content->Add(-1)->SetLogicalStructureNode(a);
    content->Add(-1)->SetLogicalStructureNode(b);
    structure->RegisterPageContent(content.Get(), doc.page);
    EXPECT_EQ(Numbering(*content), "P0 Figure1");
    // The page registered again with other links: the earlier numbering goes.
    content->GetAt(0)->SetLogicalStructureNode(b);
    // The links are swapped, so both MCIDs change owner. Claims kept from the first registration
    // would leave A and B each with 0 and 1, and Claims would meet both pairs twice.
    content->GetAt(1)->SetLogicalStructureNode(a);
    structure->RegisterPageContent(content.Get(), doc.page);
    EXPECT_EQ(Numbering(*content), "Figure0 P1");
    structure->Write();
    Tsl::CPtr<CParentTree> tree(new CParentTree(doc.Catalog()->GetStructTreeRoot().Get()));
    // The content keeps its key 3, and the parent tree has to reach that far: keys 0, 1, 2 and 3
    // make four.
    EXPECT_EQ(tree->GetKeyCount(), 4);
    EXPECT_EQ(tree->GetEntryCount(3), 2);
    const std::string page = std::to_string(ObjectNumber(doc.page));
    EXPECT_EQ(Claims(doc), "1@" + page + " 0@" + page);
}

TEST(LogicalStructureWriter, ANodeOnTwoPagesNamesTheSecondByAReference)
{
    CTaggedDocument doc(false);
    IPageObject* second = doc.document->CreatePage();
    second->SetMediaBox(CPdfRect{0, 200, 200, 0});
    ILogicalStructure* structure = doc.document->GetLogicalStructure();
    ILogicalStructureNode* a = structure->CreateRoot()->AddChild();
    a->SetType(Quillon::StructureTreeElementDictS_Art);
    Tsl::CPtr<CTestContent> first = doc.Content(-1);
    first->Add(-1)->SetLogicalStructureNode(a);
    Tsl::CPtr<CTestContent> next = doc.Content(-1);
    next->Add(-1)->SetLogicalStructureNode(a);
    // The order of the two calls decides the result: the page registered first becomes the
    // element's Pg and its content takes key 0, the second takes key 1.
    structure->RegisterPageContent(first.Get(), doc.page);
    structure->RegisterPageContent(next.Get(), second);
    EXPECT_EQ(first->GetStructParents(), 0);
    EXPECT_EQ(next->GetStructParents(), 1);
    structure->Write();

    Tsl::CPtr<IStructureTreeElementDict> art = doc.Catalog()->GetStructTreeRoot()->GetK(0)->GetK()->GetStructElemAt(0);
    ASSERT_TRUE(art);
    EXPECT_EQ(ObjectNumber(art->GetPg().Get()), ObjectNumber(doc.page));
    Tsl::CPtr<IStructureTreeElementChildrenArray> kids = art->GetK();
    ASSERT_EQ(kids->GetCount(), 2);
    // On the element's own page the bare MCID is enough. The second content lies elsewhere, so its
    // MCID 0 needs a reference dictionary that names the page; as a bare integer it would read as
    // the first page's MCID 0 again.
    EXPECT_EQ(kids->GetIntAt(0), 0);
    Tsl::CPtr<IMarkedContentReferenceDict> reference = kids->GetMCRAt(1);
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->GetMCID(), 0);
    EXPECT_EQ(ObjectNumber(reference->GetPg().Get()), ObjectNumber(second));
    EXPECT_TRUE(Names(doc, 0, 0, art.Get()));
    EXPECT_TRUE(Names(doc, 1, 0, art.Get()));
    EXPECT_EQ(Claims(doc), "0@" + std::to_string(ObjectNumber(doc.page)) + " 0@" + std::to_string(ObjectNumber(second)));
    doc.page->SetStructParents(0);
    second->SetStructParents(1);
    SaveTest::ExpectQpdfClean(SaveTest::Save(doc.Pdf(), SaveTest::ReadableParams().Get()));
}

TEST(LogicalStructureWriter, ARefusedRegistrationChangesNothing)
{
    CTaggedDocument doc(true);
    const std::int32_t oldRoot = ObjectNumber(doc.root.Get());
    ILogicalStructure* structure = doc.document->GetLogicalStructure();
    ILogicalStructureNode* root = structure->CreateRoot();
    ILogicalStructureNode* kept = root->AddChild();
    kept->SetType(Quillon::StructureTreeElementDictS_P);
    // The counted pointer keeps this node alive once it is deleted from the tree below, so the
    // test links an item to a node that exists but has no place in the tree.
    Tsl::CPtr<ILogicalStructureNode> held(root->AddChild());
    held->SetType(Quillon::StructureTreeElementDictS_P);
    root->DeleteChild(1);

    Tsl::CPtr<CTestContent> content = doc.Content(-1);
    // This item is linked properly in the first two faults. A registration that numbered items
    // while still checking them would have changed it before reaching the refused one.
    content->Add(4)->SetLogicalStructureNode(kept);
    CTestItem* refused = content->Add(5);
    const std::string before = Numbering(*content);
    // The root, a node deleted from the tree, a type outside the table.
    std::vector<std::function<void()>> faults = {
        [&] { refused->SetLogicalStructureNode(root); },
        [&] { refused->SetLogicalStructureNode(held.Get()); },
        [&] {
            refused->SetLogicalStructureNode(kept);
            kept->SetType(42);
        },
    };
    for (const auto& fault : faults) {
        fault();
        ExpectInternalError([&] { structure->RegisterPageContent(content.Get(), doc.page); });
        EXPECT_EQ(Numbering(*content), before);
        EXPECT_EQ(content->GetStructParents(), -1);
        // A registration that succeeds puts a new root in the catalog, so the old number shows
        // that the refusal came before that step.
        EXPECT_EQ(ObjectNumber(doc.Catalog()->GetStructTreeRoot().Get()), oldRoot);
    }
    // A page of another document.
    CTaggedDocument other(false);
    ExpectInternalError([&] { structure->RegisterPageContent(content.Get(), other.page); });
    EXPECT_EQ(content->GetStructParents(), -1);
    ExpectInternalError([&] { structure->RegisterPageContent(nullptr, doc.page); });
    ExpectInternalError([&] { structure->RegisterPageContent(content.Get(), nullptr); });
    kept->SetType(Quillon::StructureTreeElementDictS_P);
    structure->RegisterPageContent(content.Get(), doc.page);
    // The same content is accepted once its links and types are in order, so the refusals left
    // nothing behind that blocks it. Both items are linked to kept and form one run, hence one
    // MCID.
    EXPECT_EQ(Numbering(*content), "P0 P0");
}

} // namespace

namespace {

TEST(LogicalStructureWriter, NewKeysComeAfterEveryKeyThePagesHold)
{
    // Pages 1 and 2 hold keys 0 and 1 of the old tree, and page 2 one more
    // key through what it holds: a new tree written for page 3 gives it the
    // key after that one.
    struct TCase {
        const char* name;
        // Puts the dictionary that holds the key where page 2 holds it.
        std::function<void(IPageObject&, const CTypifiedObjectManager&, CPdfValue*)> place;
        // StructParent is the key of an object that is in the tree as a whole, such as an
        // annotation; StructParents is that of a content stream whose marked content is in the
        // tree.
        const char* key;
        std::int64_t held;
    };
    const std::vector<TCase> cases = {
        {"an annotation",
         [](IPageObject& page, const CTypifiedObjectManager& values, CPdfValue* entry) {
             Tsl::CPtr<CPdfValue> annots = values.CreateEmptyArray();
             annots->AsArray()->Add(entry);
             // The array is written straight into the page dictionary, below the typed interface,
             // so the writer has to find the key by looking through what the page holds.
             Tsl::CheckedCast<CTypifiedItem>(&page)->GetDictionary()->SetAt(Tsl::CString("Annots"), annots.Get());
         },
         "StructParent", 4},
        {"a form of the page's own resources",
         [](IPageObject& page, const CTypifiedObjectManager& values, CPdfValue* entry) {
             Tsl::CPtr<CPdfValue> xobjects = values.CreateEmptyDictionary();
             xobjects->AsDictionary()->SetAt(Tsl::CString("Fm0"), entry);
             Tsl::CPtr<IResourceDict> resources = page.GetResources();
             ASSERT_TRUE(resources);
             Tsl::CheckedCast<CTypifiedItem>(resources.Get())
                 ->GetDictionary()
                 ->SetAt(Tsl::CString("XObject"), xobjects.Get());
         },
         "StructParents", 6},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        CTaggedDocument doc(true);
        IPageObject* second = doc.document->CreatePage();
        IPageObject* third = doc.document->CreatePage();
        doc.page->SetStructParents(0);
        second->SetStructParents(1);
        const CTypifiedObjectManager& values = Tsl::CheckedCast<CTypifiedItem>(second)->GetObjectManager();
        Tsl::CPtr<CPdfValue> holder = values.CreateEmptyDictionary();
        holder->AsDictionary()->SetAt(Tsl::CString(test.key), values.CreateInteger(test.held).Get());
        test.place(*second, values, holder.Get());
        ILogicalStructure* structure = doc.document->GetLogicalStructure();
        ILogicalStructureNode* paragraph = structure->CreateRoot()->AddChild();
        paragraph->SetType(Quillon::StructureTreeElementDictS_P);
        Tsl::CPtr<CTestContent> content = doc.Content(-1);
        content->Add(0)->SetLogicalStructureNode(paragraph);
        structure->RegisterPageContent(content.Get(), third);
        // With 4 held by the annotation the new key is 5, with 6 held by the form it is 7. Looking
        // at the pages' own keys 0 and 1 alone would give 2 in both cases.
        EXPECT_EQ(content->GetStructParents(), test.held + 1);
        EXPECT_EQ(doc.page->GetStructParents(), 0);
        EXPECT_EQ(second->GetStructParents(), 1);
    }
}

} // namespace
