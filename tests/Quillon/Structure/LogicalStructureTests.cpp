// The logical structure of a document: its node tree, the structure tree it
// writes (checked by qpdf and read back through the structure walk), and what
// it leaves alone: asking for it keeps the document's own tree and a refused
// write changes nothing (registration: LogicalStructureWriterTests).
#include "Documents/PdfDocumentImpl.h"
#include "ErrorTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/LogicalStructure.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Structure/StructureTreeWalk.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.MarkInformationDict.h"
#include "Typified.PageObject.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.StructureTreeRootDict.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using HighlevelContent::ILogicalStructure;
using HighlevelContent::ILogicalStructureNode;
using ErrorTest::ExpectInternalError;

// Flattens a tree into one string, so that two trees, or one tree before and after a call, compare
// with a single equality. Each element gives its depth, a colon, its type name and a space, in the
// order the walk reports them. The space follows the last element too, so an expected string must
// end in one.
std::string Listing(IStructureTreeRootDict* root)
{
    std::string text;
    HighlevelContent::WalkStructureTree(root, [&](const HighlevelContent::TStructureItem& item) {
        text += std::to_string(item.depth) + ":" + item.type.Std() + " ";
    });
    return text;
}

// Follows one root with its children through adding, inserting and deleting; the indexes checked
// depend on the order of these steps.
TEST(LogicalStructure, NodesAreMadeByTheirParentAndGoWithIt)
{
    Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    ILogicalStructure* structure = document->GetLogicalStructure();
    ASSERT_TRUE(structure);
    // A second request gives the same object, so nodes built through one pointer are seen through
    // the other.
    EXPECT_EQ(document->GetLogicalStructure(), structure);
    EXPECT_EQ(structure->GetRoot(), nullptr);
    // The second call replaces the root. After it the first pointer is only compared by address,
    // not followed.
    ILogicalStructureNode* first = structure->CreateRoot();
    ILogicalStructureNode* root = structure->CreateRoot();
    EXPECT_NE(first, root);
    EXPECT_EQ(structure->GetRoot(), root);
    // A new root starts with type 0, while a child starts with -1 until its type is set.
    EXPECT_EQ(root->GetType(), 0);
    EXPECT_EQ(root->GetParent(), nullptr);
    // These take indexes 0 to 2, so the child added next is found at 3.
    for (int i = 0; i < 3; ++i)
        root->AddChild()->SetType(19);
    ILogicalStructureNode* added = root->AddChild();
    EXPECT_EQ(root->GetChild(3), added);
    EXPECT_EQ(added->GetType(), -1);
    EXPECT_EQ(added->GetParent(), root);
    // Inserting at the front shifts the others up by one: the child at 3 is now at 4, the index
    // deleted below.
    ILogicalStructureNode* front = root->InsertChild(0);
    EXPECT_EQ(root->GetChild(0), front);
    EXPECT_EQ(root->GetChild(4), added);
    // The reference is taken before the delete, so that the node can still be asked for its parent
    // once the tree has let go of it.
    Tsl::CPtr<ILogicalStructureNode> held(added);
    root->DeleteChild(4);
    EXPECT_EQ(root->GetChildCount(), 4);
    EXPECT_EQ(held->GetParent(), nullptr);
    // Five children less one leaves indexes 0 to 3, so 4 is just past the last child and 6 is
    // beyond the end for an insert.
    ExpectInternalError([&] { root->GetChild(4); });
    ExpectInternalError([&] { root->InsertChild(6); });
    structure->DeleteRoot();
    EXPECT_EQ(structure->GetRoot(), nullptr);
    // Without a root there is nothing to write, and the call is refused.
    ExpectInternalError([&] { structure->Write(); });
}

TEST(LogicalStructure, AskingKeepsTheTreeAndWritingMakesANewOneThatQpdfAccepts)
{
    Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    IPageObject* page = document->CreatePage();
    ASSERT_TRUE(page);
    page->SetMediaBox(CPdfRect{0, 200, 200, 0});
    Tsl::CPtr<ICatalogDict> catalog = document->GetTrailer()->GetRoot();
    Tsl::CPtr<IStructureTreeRootDict> old = catalog->GetOrCreateStructTreeRoot(true);
    // The old tree gets an Art element, a type the new tree does not use, so its name in a listing
    // or in the saved bytes can only come from the old tree.
    old->AddNewK(true)->SetS(StructureTreeElementDictS_Art);
    const std::string before = Listing(old.Get());

    ILogicalStructure* structure = document->GetLogicalStructure();
    EXPECT_EQ(Listing(catalog->GetStructTreeRoot().Get()), before); // still the document's own tree
    EXPECT_FALSE(catalog->HasMarkInfo());
    // The type of this root is left as created, and it is listed as Document after the write.
    ILogicalStructureNode* root = structure->CreateRoot();
    ILogicalStructureNode* section = root->AddChild();
    section->SetType(StructureTreeElementDictS_Sect);
    section->AddChild()->SetType(StructureTreeElementDictS_H1);
    section->AddChild()->SetType(StructureTreeElementDictS_P);
    root->AddChild()->SetType(StructureTreeElementDictS_Figure);

    // A type outside the table is refused before anything changes.
    ILogicalStructureNode* wrong = root->AddChild();
    // The node stays in the tree after the refusal and would make the later write fail as well. It
    // is the third child, after the Sect and the Figure, hence the delete at index 2.
    wrong->SetType(42);
    ExpectInternalError([&] { structure->Write(); });
    EXPECT_EQ(Listing(catalog->GetStructTreeRoot().Get()), before);
    EXPECT_FALSE(catalog->HasMarkInfo());
    root->DeleteChild(2);

    // Null arguments are refused before anything changes.
    ExpectInternalError([&] { structure->RegisterPageContent(nullptr, page); });
    EXPECT_EQ(Listing(catalog->GetStructTreeRoot().Get()), before);

    structure->Write();
    Tsl::CPtr<IStructureTreeRootDict> written = catalog->GetStructTreeRoot();
    ASSERT_TRUE(written);
    EXPECT_EQ(Listing(written.Get()), "0:Document 1:Sect 2:H1 2:P 1:Figure ");
    ASSERT_TRUE(catalog->GetMarkInfo());
    EXPECT_TRUE(catalog->GetMarkInfo()->GetMarked());
    Tsl::CPtr<IStructureTreeElementDict> top = written->GetK(0);
    ASSERT_TRUE(top);
    // P of the top element names the root (which reads as no element).
    Tsl::CPtr<CPdfValue> parent = Tsl::CheckedCast<CTypifiedItem>(top.Get())->GetValue(Tsl::CString("P"));
    ASSERT_TRUE(parent && parent->GetType() == PdfValueObjRef);
    CTypifiedItem& rootItem = *Tsl::CheckedCast<CTypifiedItem>(written.Get());
    // The raw reference is compared by object number, since the typed getter gives null for this
    // parent.
    EXPECT_EQ(parent->AsObjRef()->GetObjectNumber(rootItem.GetDocument()), rootItem.GetBoundObject()->GetObjectNumber());
    EXPECT_EQ(top->GetP(), nullptr);
    // From the top element, child 0 is the Sect and its child 1 is the P. The ancestors come
    // nearest first and end at the Document; the tree root is not among them.
    const auto ancestors = HighlevelContent::AncestorsOf(top->GetK()->GetStructElemAt(0)->GetK()->GetStructElemAt(1).Get());
    ASSERT_EQ(ancestors.size(), 2u);
    EXPECT_EQ(ancestors[0]->GetS(), StructureTreeElementDictS_Sect);
    EXPECT_EQ(ancestors[1]->GetS(), StructureTreeElementDictS_Document);

    // The searches below look for names as plain text, so they rely on a save that leaves the
    // dictionaries readable.
    const std::string bytes =
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(document.Get()), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
    EXPECT_NE(bytes.find("/StructTreeRoot"), std::string::npos);
    EXPECT_NE(bytes.find("/Marked true"), std::string::npos);
    EXPECT_NE(bytes.find("/S /Figure"), std::string::npos);
    EXPECT_EQ(bytes.find("/S /Art"), std::string::npos); // the old tree is no longer named
}

} // namespace
