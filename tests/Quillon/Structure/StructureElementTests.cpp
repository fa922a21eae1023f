// The element views of a structure tree: reads that write nothing, the
// root seen as a node, identifiers, upward walks, insertion of copies, and
// the damage a file may hold (P loops, elements no longer listed by their
// parent) reported as damage with nothing changed.
#include "ErrorTestSupport.h"
#include "Objects/PdfObject.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "SaveTestSupport.h"
#include "Structure/ParentTree.h"
#include "Structure/StructureRecord.h"
#include "StructureTestContent.h"
#include "Typified.MarkedContentReferenceDict.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.Type1FormDict.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfEntities.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace StructureTest;
using ErrorTest::ExpectCheckError;
using ErrorTest::ExpectInternalError;
using ErrorTest::InvalidFile;

CTypifiedItem& ItemOf(ITypifiedItem* item)
{
    return *Tsl::CheckedCast<CTypifiedItem>(item);
}

IStructureTreeElementDict* Dict(const Tsl::CPtr<IStructureElement>& element)
{
    return Tsl::CheckedCast<CStructureElement>(element.Get())->GetDictionary();
}

// The value under the key as the writer's text would have it: its type only.
std::string KindOf(ITypifiedItem* item, const char* key)
{
    Tsl::CPtr<CPdfValue> value = ItemOf(item).GetValue(Tsl::CString(key));
    if (!value)
        return "absent";
    switch (value->GetType()) {
    case PdfValueArray:
        return "array";
    case PdfValueInt:
        return "int";
    case PdfValueObjRef:
        return "ref";
    case PdfValueDictionary:
        return "dict";
    default:
        return "other";
    }
}

std::string TypeOf(ITypifiedItem* item)
{
    Tsl::CString type;
    return ItemOf(item).GetName(Tsl::CString("Type"), type) ? type.Std() : "none";
}

TEST(StructureElement, ReadsOfChildrenLeaveKAsTheFileHasIt)
{
    CTaggedDocument doc;
    Tsl::CPtr<IStructureElement> bare = doc.p1->InsertNewChild(1);
    EXPECT_EQ(bare->GetChildCount(), 0);
    EXPECT_EQ(KindOf(Dict(bare), "K"), "absent");
    // A single integer K is one MCID child and stays a single value.
    ItemOf(Dict(bare)).SetInteger(Tsl::CString("K"), 5);
    EXPECT_EQ(bare->GetChildCount(), 1);
    EXPECT_EQ(bare->GetChildKind(0), SCK_MarkedContentId);
    EXPECT_EQ(bare->GetMarkedContentId(0), 5);
    EXPECT_EQ(KindOf(Dict(bare), "K"), "int");
    EXPECT_EQ(Children(bare.Get()), "5");
    // An insertion makes it an array.
    bare->InsertMarkedContentId(1, 6);
    EXPECT_EQ(KindOf(Dict(bare), "K"), "array");
    EXPECT_EQ(Children(bare.Get()), "5 6");
    ExpectInternalError([&] { bare->GetChildKind(2); });
    ExpectInternalError([&] { bare->GetChild(0); });
    // A structure walk up writes no Type into the root.
    EXPECT_TRUE(doc.p1->GetParent()->GetParent()->GetParent()->IsRoot());
    EXPECT_EQ(TypeOf(doc.root.Get()), "StructTreeRoot");
}

TEST(StructureElement, NewChildrenTakeTheParentAndItsPage)
{
    CTaggedDocument doc;
    doc.sect->SetPage(Tsl::CPtr<IPageObject>(doc.page));
    Tsl::CPtr<IStructureElement> first = doc.sect->InsertNewChild(0);
    IStructureTreeElementDict* made = Dict(first);
    EXPECT_EQ(TypeOf(made), "StructElem");
    EXPECT_EQ(KindOf(made, "P"), "ref");
    EXPECT_EQ(KindOf(made, "Pg"), "ref");
    EXPECT_EQ(KindOf(made, "S"), "absent");
    EXPECT_FALSE(first->HasId());
    EXPECT_EQ(first->GetIndexInParent(), 0);
    EXPECT_EQ(doc.p1->GetIndexInParent(), 1);
    EXPECT_EQ(Children(doc.sect.Get()), "Undefined P P");
    ExpectInternalError([&] { doc.sect->SetPage(nullptr); });
}

TEST(StructureElement, IdentifiersAreUniqueAndWrittenAsHex)
{
    CTaggedDocument doc;
    doc.p1->SetHasId(true);
    const Tsl::CUnicodeString first = doc.p1->GetId();
    doc.p1->SetHasId(true);
    EXPECT_EQ(doc.p1->GetId(), first);
    doc.p1->SetHasId(false);
    EXPECT_FALSE(doc.p1->HasId());
    EXPECT_EQ(doc.p1->GetId().ToUtf8(), "");
    doc.p1->SetHasId(true);
    EXPECT_NE(doc.p1->GetId(), first);
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        Tsl::CPtr<IStructureElement> element = doc.sect->InsertNewChild(0);
        element->SetHasId(true);
        ids.insert(element->GetId().ToUtf8());
    }
    EXPECT_EQ(ids.size(), 20u);
    Dict(doc.p2)->SetID(Tsl::CArray<unsigned char>{'a', 'b', 'c'});
    EXPECT_EQ(doc.p2->GetId().ToUtf8(), "616263");
}

TEST(StructureElement, TypesAreNamedByTheStandardTable)
{
    CTaggedDocument doc;
    struct TRow {
        const char* written;
        const char* named;
    } rows[] = {
        {"Sect", "Sect"}, {"Document", "Document"}, {"Form", "Form"}, {"Span", "Span"}, {"MyOwnType", "Undefined"}};
    for (const TRow& row : rows) {
        ItemOf(Dict(doc.p1)).SetName(Tsl::CString("S"), Tsl::CString(row.written));
        EXPECT_EQ(doc.p1->GetType().ToUtf8(), row.named) << row.written;
    }
    ItemOf(Dict(doc.p1)).RemoveKey(Tsl::CString("S"));
    EXPECT_EQ(doc.p1->GetType().ToUtf8(), "Undefined");
    ExpectInternalError([&] { doc.p1->SetType(42); });
    ExpectInternalError([&] { doc.p1->SetType(-1); });
    doc.p1->SetType(31);
    EXPECT_EQ(doc.p1->GetType().ToUtf8(), "Span");
}

TEST(StructureElement, UpwardWalksEndAtTheRootView)
{
    CTaggedDocument doc;
    Tsl::CPtr<IStructureElement> parent = doc.documentElement->GetParent();
    ASSERT_TRUE(parent);
    EXPECT_TRUE(parent->IsRoot());
    EXPECT_EQ(TypeOf(doc.root.Get()), "StructTreeRoot");
    Tsl::CArray<Tsl::CPtr<IStructureElement>> path;
    doc.p1->GetPathFromRoot(path);
    ASSERT_EQ(path.GetSize(), 4u);
    EXPECT_TRUE(path[0]->IsRoot());
    EXPECT_TRUE(path[1]->IsEqual(doc.documentElement.Get()));
    EXPECT_TRUE(path[3]->IsEqual(doc.p1.Get()));
    EXPECT_TRUE(doc.p1->GetRoot()->IsRoot());
    // An element without P is a root of its own.
    Tsl::CPtr<IStructureElement> loose = doc.p1->Clone();
    ItemOf(Dict(loose)).RemoveKey(Tsl::CString("P"));
    Tsl::CArray<Tsl::CPtr<IStructureElement>> alone;
    loose->GetPathFromRoot(alone);
    EXPECT_EQ(alone.GetSize(), 1u);
    EXPECT_EQ(loose->GetParent(), nullptr);
    EXPECT_EQ(loose->GetIndexInParent(), -1);
}

TEST(StructureElement, SiblingsWithoutIdAreNotTakenForOneAnother)
{
    CTaggedDocument doc;
    // Neither P has an ID: each is found at its own place.
    EXPECT_EQ(doc.p1->GetIndexInParent(), 0);
    EXPECT_EQ(doc.p2->GetIndexInParent(), 1);
    // A copy inserted next to an ID-less sibling of the same type lands and
    // is found at its index.
    ExpectInternalError([&] { doc.sect->InsertChild(2, doc.p1.Get()); }); // already a child
    doc.sect->InsertChild(2, doc.p1->Clone().Get());
    EXPECT_EQ(doc.sect->GetChildCount(), 3);
    EXPECT_EQ(doc.sect->GetChild(2)->GetIndexInParent(), 2);
    // An element with an ID is inserted once.
    doc.p2->SetHasId(true);
    Tsl::CPtr<IStructureElement> other = doc.documentElement->InsertNewChild(1);
    other->InsertChild(0, doc.p2.Get());
    ExpectInternalError([&] { other->InsertChild(1, doc.p2.Get()); });
    EXPECT_TRUE(other->GetChild(0)->IsEqual(doc.p2.Get()));
    EXPECT_EQ(other->GetChild(0)->GetIndexInParent(), 0);
    ExpectInternalError([&] { other->InsertChild(0, nullptr); });
    ExpectInternalError([&] { other->InsertChild(3, doc.p1.Get()); });
    ExpectInternalError([&] { other->InsertChild(0, doc.p1->GetRoot().Get()); });
}

TEST(StructureElement, EqualityIsTypeActualTextAndId)
{
    CTaggedDocument doc;
    Tsl::CPtr<IStructureElement> again(new CStructureElement(Dict(doc.p1)));
    EXPECT_TRUE(again->IsEqual(doc.p1.Get()));
    EXPECT_TRUE(doc.p1->Clone()->IsEqual(doc.p1.Get()));
    EXPECT_FALSE(doc.p1->IsEqual(doc.p1->GetRoot().Get()));
    EXPECT_FALSE(doc.p1->GetRoot()->IsEqual(doc.p1.Get()));
    doc.p2->SetActualText(Tsl::CUnicodeString::FromAscii("x"));
    EXPECT_FALSE(doc.p1->IsEqual(doc.p2.Get()));
    ExpectInternalError([&] { doc.p1->IsEqual(nullptr); });
}

TEST(StructureElement, ALoopOfParentsIsDamageAndChangesNothing)
{
    CTaggedDocument doc;
    // Document's P names P1: a loop Document > Sect > P1 > Document.
    Dict(doc.documentElement)->SetP(Dict(doc.p1));
    ExpectCheckError(InvalidFile, [&] { doc.sect->GetRoot(); });
    Tsl::CArray<Tsl::CPtr<IStructureElement>> path;
    ExpectCheckError(InvalidFile, [&] { doc.sect->GetPathFromRoot(path); });
    Tsl::CPtr<IStructureElement> child = doc.p2->InsertNewChild(0);
    Dict(child)->SetP(Dict(doc.sect));
    ExpectCheckError(InvalidFile, [&] { doc.p2->UpdateChildrenParents(); });
    // Refused before anything changed: the child's P still names Sect.
    EXPECT_TRUE(
        Tsl::CPtr<IStructureElement>(new CStructureElement(Dict(child)->GetP().Get()))->IsEqual(doc.sect.Get()));
    ExpectCheckError(InvalidFile, [&] { doc.p1->CheckParentChain(); });
}

TEST(StructureElement, UpdatingParentsNeverClosesALoop)
{
    CTaggedDocument doc;
    // Sect's K names Document, above it: that child keeps its own P.
    Dict(doc.sect)->GetK()->AppendStructElem(Dict(doc.documentElement));
    doc.sect->UpdateChildrenParents();
    EXPECT_TRUE(doc.documentElement->GetParent()->IsRoot());
    EXPECT_TRUE(doc.p2->GetParent()->IsEqual(doc.sect.Get()));
}

TEST(StructureElement, AnElementItsParentNoLongerListsBreaksTheChain)
{
    CTaggedDocument doc;
    doc.p1->CheckParentChain();
    doc.sect->RemoveChild(0); // P1 keeps its P
    EXPECT_EQ(doc.p1->GetIndexInParent(), -1);
    ExpectCheckError(InvalidFile, [&] { doc.p1->CheckParentChain(); });
    doc.p2->CheckParentChain();
}

TEST(StructureElementRoot, TheRootAnswersAsANode)
{
    CTaggedDocument doc;
    Tsl::CPtr<IStructureElement> root(new CStructureElementRoot(doc.root.Get()));
    Tsl::CPtr<IStructureElement> other(new CStructureElementRoot(CTaggedDocument().root.Get()));
    EXPECT_TRUE(root->IsEqual(other.Get()));
    EXPECT_FALSE(root->IsEqual(doc.p1.Get()));
    EXPECT_EQ(root->GetType().ToUtf8(), "Root");
    EXPECT_EQ(root->GetId().ToUtf8(), "Root");
    EXPECT_TRUE(root->HasId());
    root->SetHasId(false);
    EXPECT_TRUE(root->HasId());
    EXPECT_EQ(root->Clone(), nullptr);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(root->GetIndexInParent(), -1);
    EXPECT_EQ(root->GetChildKind(7), SCK_StructureElement);
    ExpectInternalError([&] { root->GetMarkedContentId(0); });
    ExpectInternalError([&] { root->InsertMarkedContentId(0, 1); });
    ExpectInternalError([&] { root->RemoveChild(1); });
    // K is a single reference here, and stays one.
    {
        Tsl::CPtr<CPdfValue> k = ItemOf(doc.root.Get()).GetValue(Tsl::CString("K"));
        Tsl::CPtr<CPdfValue> only(k->AsArray()->GetAt(0));
        ItemOf(doc.root.Get()).SetValue(Tsl::CString("K"), only);
    }
    EXPECT_EQ(KindOf(doc.root.Get(), "K"), "ref");
    EXPECT_EQ(root->GetChildCount(), 1);
    EXPECT_TRUE(root->GetChild(0)->IsEqual(doc.documentElement.Get()));
    EXPECT_EQ(root->GetChild(1), nullptr);
    EXPECT_EQ(KindOf(doc.root.Get(), "K"), "ref");
    root->CheckParentChain();
    root->SetPage(Tsl::CPtr<IPageObject>(doc.page));
    root->SetActualText(Tsl::CUnicodeString::FromAscii("x"));
    EXPECT_FALSE(doc.root->HasK() && KindOf(doc.root.Get(), "Pg") != "absent");
    // Insertions: copies, each time, with the root as P.
    root->InsertChild(0, doc.p2.Get());
    root->InsertChild(0, doc.p2.Get());
    Tsl::CPtr<IStructureElement> made = root->InsertNewChild(0);
    EXPECT_EQ(root->GetChildCount(), 4);
    EXPECT_TRUE(made->GetParent()->IsRoot());
    EXPECT_TRUE(root->GetChild(1)->GetParent()->IsRoot());
    EXPECT_EQ(TypeOf(Dict(made)), "StructElem");
    EXPECT_EQ(TypeOf(doc.root.Get()), "StructTreeRoot");
    root->UpdateChildrenParents();
    EXPECT_EQ(TypeOf(doc.root.Get()), "StructTreeRoot");
    const std::string bytes = SaveTest::Save(doc.Pdf(), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
}

TEST(StructureElement, TypeNamesAreTheEnumerationsInCodeOrder)
{
    const std::pair<int, const char*> known[] = {
        {0, "Document"}, {7, "TOC"},   {8, "TOCI"},    {12, "H"},    {18, "H6"},        {19, "P"},        {20, "L"},
        {24, "Table"},   {31, "Span"}, {39, "Figure"}, {41, "Form"}, {42, "Undefined"}, {-1, "Undefined"}};
    for (const auto& [code, name] : known)
        EXPECT_EQ(CStructureElement::TypeName(code).ToUtf8(), name) << code;
}

} // namespace

namespace {

// The first element child matching the element, by a look over every child.
int LookOver(IStructureElement* parent, IStructureElement* element, bool same)
{
    for (int i = 0; i < parent->GetChildCount(); ++i) {
        if (parent->GetChildKind(i) != SCK_StructureElement)
            continue;
        Tsl::CPtr<IStructureElement> child = parent->GetChild(i);
        const bool sameDictionary = Dict(child) == Dict(Tsl::CPtr<IStructureElement>(element));
        if (same ? sameDictionary || (child->IsEqual(element) && child->HasId()) : child->IsEqual(element))
            return i;
    }
    return -1;
}

} // namespace

// A parent of a few children, looked over child by child: the element is
// found at its place, an equal (same type, text and ID) where its twin
// stands and not where only the ID is the same; an element without ID
// where an equal without ID stands.
TEST(StructureElement, AParentOfAFewChildrenFindsTheElementOrItsEqualInKOrder)
{
    CTaggedDocument doc;
    std::vector<Tsl::CPtr<IStructureElement>> kids;
    for (int i = 0; i < 5; ++i) {
        kids.push_back(doc.sect->InsertNewChild(doc.sect->GetChildCount()));
        kids.back()->SetType(19);
        kids.back()->SetHasId(true);
    }
    // kids[3] at 5 (p1 and p2 stand first); kids[1] at 3 gets kids[3]'s ID
    // under another type, and a twin of kids[3] stands under another parent.
    Tsl::CArray<unsigned char> id;
    ASSERT_TRUE(Dict(kids[3])->GetID(id));
    kids[1]->SetType(20);
    Dict(kids[1])->SetID(id);
    Tsl::CPtr<IStructureElement> twin = doc.documentElement->InsertNewChild(1);
    twin->SetType(19);
    Dict(twin)->SetID(id);
    EXPECT_EQ(doc.sect->FindChild(kids[3].Get(), true), 5);
    EXPECT_EQ(doc.sect->FindChild(kids[3].Get(), false), 5);
    EXPECT_EQ(doc.sect->FindChild(twin.Get(), false), 5);
    EXPECT_EQ(doc.sect->FindChild(twin.Get(), true), 5);
    EXPECT_EQ(doc.sect->FindChild(kids[1].Get(), true), 3);
    EXPECT_TRUE(doc.sect->ContainsChild(twin.Get()));
    // The twin's ID given again: it has no equal among them any more.
    kids[3]->SetHasId(false);
    kids[3]->SetHasId(true);
    EXPECT_EQ(doc.sect->FindChild(twin.Get(), false), -1);
    EXPECT_FALSE(doc.sect->ContainsChild(twin.Get()));
    EXPECT_EQ(doc.sect->FindChild(kids[3].Get(), true), 5);
    // Without ID: the first child of its type without ID, p1.
    Tsl::CPtr<IStructureElement> bare = doc.documentElement->InsertNewChild(2);
    bare->SetType(19);
    EXPECT_EQ(doc.sect->FindChild(bare.Get(), false), 0);
    EXPECT_EQ(doc.sect->FindChild(doc.p2.Get(), true), 1);
}

// A parent of many children answers through the document's index of them
// as a look over every child does: the first match in K order, an element
// listed twice at its first place, an equal element (same type, text and
// ID) elsewhere found where its equal stands; the index follows insertions,
// removals and IDs given without looking the children over again, and an
// edit made past it (the array changed directly) is seen.
TEST(StructureElement, AParentOfManyChildrenFindsThemInKOrderAsTheyChange)
{
    CTaggedDocument doc;
    std::vector<Tsl::CPtr<IStructureElement>> kids;
    for (int i = 0; i < 40; ++i) {
        kids.push_back(doc.sect->InsertNewChild(doc.sect->GetChildCount()));
        kids.back()->SetType(19);
        kids.back()->SetHasId(true);
    }
    // An equal of kids[30] under another parent: its ID copied.
    Tsl::CPtr<IStructureElement> equal = doc.documentElement->InsertNewChild(1);
    equal->SetType(19);
    Tsl::CArray<unsigned char> id;
    ASSERT_TRUE(Dict(kids[30])->GetID(id));
    Dict(equal)->SetID(id);
    CStructureRecord& record = CStructureRecord::Of(*doc.Pdf());
    struct TRow {
        const char* edit;
        std::function<void()> make;
        int tenth, equalAt;
        bool countsNothing;
    };
    const std::vector<TRow> rows = {
        {"as built", [] {}, 12, 32, false},
        {"first child removed", [&] { doc.sect->RemoveChild(0); }, 11, 31, true},
        {"new child at 3", [&] { doc.sect->InsertNewChild(3); }, 12, 32, true},
        {"MCID at 0", [&] { doc.sect->InsertMarkedContentId(0, 7); }, 13, 33, true},
        {"another ID for the equal's twin",
         [&] {
             kids[30]->SetHasId(false);
             kids[30]->SetHasId(true);
         },
         13, -1, true},
        // kids[10] listed twice, the second time at 40, made past the index.
        {"listed again past the index", [&] { Dict(doc.sect)->GetK()->InsertStructElemAt(40, Dict(kids[10])); }, 13, -1,
         false},
        {"first listing removed", [&] { doc.sect->RemoveChild(13); }, 39, -1, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.edit);
        row.make();
        const std::int64_t before = record.GetChildrenVisited();
        EXPECT_EQ(kids[10]->GetIndexInParent(), row.tenth);
        EXPECT_EQ(doc.sect->FindChild(kids[10].Get(), true), row.tenth);
        EXPECT_EQ(doc.sect->FindChild(kids[10].Get(), false), row.tenth);
        EXPECT_EQ(doc.sect->FindChild(equal.Get(), false), row.equalAt);
        EXPECT_EQ(doc.sect->ContainsChild(equal.Get()), row.equalAt >= 0);
        EXPECT_TRUE(doc.sect->ContainsChild(kids[10].Get()));
        if (row.countsNothing) {
            EXPECT_EQ(record.GetChildrenVisited(), before);
        }
        // As a look over every child answers.
        EXPECT_EQ(LookOver(doc.sect.Get(), kids[10].Get(), true), row.tenth);
        EXPECT_EQ(LookOver(doc.sect.Get(), equal.Get(), false), row.equalAt);
    }
}

// The IDs of many children, read once for the index of them, are told from
// the text of the children not read yet where the text tells (literal and
// hexadecimal strings, no ID) and read from the values where only a read
// tells (an escape, an ID under a reference): an element equal to a child
// is found at the first child of its ID, as a look over every child finds
// it, and a child asked for its ID only stays unread.
TEST(StructureElement, TheIdsOfManyChildrenToldFromTheirTextAnswerAsTheirValues)
{
    const auto idText = [](int i) -> std::string {
        if (i == 20 || i == 25)
            return "(twin)";
        if (i == 30)
            return "(id\\(30)";
        if (i == 33)
            return "200 0 R";
        if (i % 5 == 1) {
            std::string hex = "<";
            for (const char c : "id" + std::to_string(i)) {
                hex += "0123456789ABCDEF"[(c >> 4) & 15];
                hex += "0123456789ABCDEF"[c & 15];
            }
            return hex + ">";
        }
        return "(id" + std::to_string(i) + ")";
    };
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    pdf.Object(10, "<< /Type /StructTreeRoot /K [11 0 R 12 0 R] >>");
    std::string kids;
    for (int i = 0; i < 40; ++i)
        kids += std::to_string(100 + i) + " 0 R ";
    pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [" + kids + "] >>");
    pdf.Object(12, "<< /Type /StructElem /S /Sect /P 10 0 R >>");
    for (int i = 0; i < 40; ++i)
        pdf.Object(100 + i, "<< /Type /StructElem /S /P /P 11 0 R" + (i == 35 ? std::string() : " /ID " + idText(i)) +
                                " >>");
    pdf.Object(200, "(ref33)");
    pdf.Table("/Size 201 /Root 1 0 R");
    pdf.StartXref();
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(pdf.Text());
    ASSERT_TRUE(opened.document);
    Tsl::CPtr<IStructureElement> root(
        new CStructureElementRoot(opened.document->GetTrailer()->GetRoot()->GetStructTreeRoot().Get()));
    Tsl::CPtr<IStructureElement> documentElement = root->GetChild(0);
    Tsl::CPtr<IStructureElement> sect = root->GetChild(1);
    ASSERT_TRUE(documentElement && sect);
    const std::vector<std::pair<std::string, int>> rows = {
        {"id7", 7}, {"id11", 11}, {"twin", 20}, {"id(30", 30}, {"ref33", 33}, {"id35", -1}, {"id99", -1}};
    std::vector<Tsl::CPtr<IStructureElement>> equals;
    for (const auto& [id, at] : rows) {
        SCOPED_TRACE(id);
        equals.push_back(sect->InsertNewChild(sect->GetChildCount()));
        equals.back()->SetType(19);
        Tsl::CArray<unsigned char> bytes;
        for (char c : id)
            bytes.Add(static_cast<unsigned char>(c));
        Dict(equals.back())->SetID(bytes);
        EXPECT_EQ(documentElement->FindChild(equals.back().Get(), false), at);
    }
    // Children asked for their IDs only stay in the file.
    Tsl::CPtr<CPdfValue> stored = ItemOf(Dict(documentElement)).GetValue(Tsl::CString("K"));
    ASSERT_TRUE(stored && stored->GetType() == PdfValueArray);
    for (int i : {0, 3, 19, 35}) {
        Tsl::CPtr<Quillon::CPdfObject> object;
        stored->AsArray()->GetAt(i)->AsObjRef()->GetObject(object, ItemOf(Dict(documentElement)).GetDocument());
        ASSERT_TRUE(object) << i;
        EXPECT_FALSE(object->IsLoaded()) << i;
    }
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(LookOver(documentElement.Get(), equals[r].Get(), false), rows[r].second) << rows[r].first;
}

namespace {

struct TOpenedElement {
    PageListTest::TOpenedBytes file;
    Tsl::CPtr<CStructureElement> element;
};

// A page (3, key 0) and two forms (20, key 5; 21, key 6); element 13 lists
// the `kids` text as its K, the parent tree's key 5 MCID 0 names it.
TOpenedElement ElementOfKids(const std::string& kids)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents 0 >>");
    pdf.Object(10, "<< /Type /StructTreeRoot /K 11 0 R /ParentTree 12 0 R /ParentTreeNextKey 7 >>");
    pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [13 0 R] >>");
    pdf.Object(12, "<< /Nums [5 [13 0 R]] >>");
    pdf.Object(13, "<< /Type /StructElem /S /Figure /P 11 0 R /Pg 3 0 R /K [" + kids + "] >>");
    pdf.Stream(20, "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /StructParents 5", "");
    pdf.Stream(21, "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /StructParents 6", "");
    pdf.Table("/Size 22 /Root 1 0 R");
    pdf.StartXref();
    TOpenedElement opened{PageListTest::OpenBytes(pdf.Text()), nullptr};
    if (opened.file.document) {
        Tsl::CPtr<CParentTree> tree(
            new CParentTree(opened.file.document->GetTrailer()->GetRoot()->GetStructTreeRoot().Get()));
        opened.element = new CStructureElement(tree->GetEntry(5, 0).Get());
    }
    return opened;
}

// The children that name the marked content, by a look over every child.
std::vector<int> NamingByLook(IStructureElement& element, int key, int mcid)
{
    std::vector<int> found;
    for (int i = 0; i < element.GetChildCount(); ++i)
        if (element.NamesMarkedContent(i, key, mcid))
            found.push_back(i);
    return found;
}

} // namespace

// An element of many children finds those that name a key's MCID through
// the document's index of them as a look over every child does: MCIDs
// (under any key), references with /Stm to a form of the key, references
// by page, in K order, one listed twice at both places. The index follows
// insertions, removals and references changed in place as the views tell
// them, and a reference changed past it is not taken for what it was.
TEST(StructureElement, AnElementOfManyChildrenFindsTheMarkedContentItNamesInKOrder)
{
    std::string kids;
    for (int m = 0; m < 40; ++m)
        kids += "<< /Type /MCR /Stm 20 0 R /MCID " + std::to_string(m) + " >> ";
    kids += "<< /Type /MCR /Stm 21 0 R /MCID 3 >> << /Type /MCR /Pg 3 0 R /MCID 2 >> 3 "
            "<< /Type /MCR /Stm 20 0 R /MCID 3 >> << /Type /MCR /MCID 4 >> << /Type /MCR /Stm 22 0 R /MCID 1 >>";
    TOpenedElement opened = ElementOfKids(kids);
    ASSERT_TRUE(opened.element);
    CStructureElement& element = *opened.element;
    CStructureRecord& record = CStructureRecord::Of(*Tsl::CheckedCast<CPdfDocument>(opened.file.document.Get()));
    Tsl::CPtr<IStructureTreeElementChildrenArray> k = element.GetDictionary()->GetK();
    // The first question reads the children and their marks, once.
    const std::int64_t unread = record.GetChildrenVisited();
    element.FindChildrenNaming(0, 0, false);
    EXPECT_EQ(record.GetChildrenVisited() - unread, 2 * element.GetChildCount());
    struct TRow {
        const char* edit;
        std::function<void()> make;
    };
    const std::vector<TRow> rows = {
        {"as read", [] {}},
        {"first child removed", [&] { element.RemoveChild(0); }},
        {"MCID 3 put in at 5", [&] { element.InsertMarkedContentId(5, 3); }},
        {"the reference of MCID 1 given form 21, told",
         [&] {
             k->GetMCRAt(0)->SetStm(k->GetMCRAt(41)->GetStm().Get());
             element.ChildChanged(0);
         }},
        {"a reference put in at 10 through K, told",
         [&] {
             Tsl::CPtr<IMarkedContentReferenceDict> added = k->InsertNewMCR(10);
             added->SetMCID(2);
             added->SetStm(k->GetMCRAt(0)->GetStm().Get());
             element.ChildInserted(10);
         }},
        {"the reference of MCID 2 given MCID 7, not told", [&] { k->GetMCRAt(1)->SetMCID(7); }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.edit);
        row.make();
        for (int key : {0, 5, 6, 7}) {
            for (int mcid : {0, 1, 2, 3, 4, 7, 39, 40}) {
                SCOPED_TRACE("key " + std::to_string(key) + " MCID " + std::to_string(mcid));
                const std::vector<int> expected = NamingByLook(element, key, mcid);
                const std::int64_t before = record.GetChildrenVisited();
                EXPECT_EQ(element.FindChildrenNaming(key, mcid, false), expected);
                // The candidates only: an MCID's children, and its references.
                EXPECT_LE(record.GetChildrenVisited() - before, 6);
                const std::vector<int> first = element.FindChildrenNaming(key, mcid, true);
                EXPECT_EQ(first, expected.empty() ? expected : std::vector<int>{expected.front()});
            }
        }
    }
}
