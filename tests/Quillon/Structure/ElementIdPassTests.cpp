// The ID pass a page's content runs before its first tracked edit: the
// elements of its items that hang in the tree, and their ancestors below the
// root, get an ID; an element under a loop of P entries, one its parent does
// not list, one whose parent does not hang in the tree get none. The climb
// that tells reads the values where they are plain references and leaves
// every other shape to the typed climb, with the same answers; its work on
// each page does not grow with the document.
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "PageListTestSupport.h"
#include "SaveTestSupport.h"
#include "Structure/StructureRecord.h"
#include "TaggedPagesSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace TaggedPages;

// Whether the object of the number holds a dictionary with an ID.
bool HasId(IPdfDocument& document, int number)
{
    Tsl::CPtr<CPdfObject> object = document.GetDocument()->GetObjectsManager().GetObject(number, 0);
    Tsl::CPtr<CPdfValue> value = object ? object->GetValue() : nullptr;
    CPdfDictionary* dictionary = value && value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
    return dictionary && dictionary->Lookup(Tsl::CString("ID"));
}

// One page of seven squares, MCIDs 0 to 6, each named by the element of its
// parent-tree entry:
//   0: 20, a P under the Document (11), which the root (10) lists by a
//      reference under K, not an array;
//   1: 21, whose P names the Document, which does not list it;
//   2: 22, under 30, under 31, whose P names 30 again: a loop;
//   3: 23, under the Sect 24, which the Document does not list: a copy of it
//      with the same ID (25) stands there;
//   4: 26, listed twice by the Document;
//   5: 27, whose P is a direct dictionary;
//   6: 29, under 32, whose P names the root, which does not list it.
// `fillers` more elements (from 60 on) stand in the Document's K, so that a
// K of many is looked up through the document's index of it.
std::string ShapesPage(int fillers)
{
    QuillonTest::CPdfTextBuilder pdf;
    CatalogOfPages(pdf, 1);
    std::string content, kids = "20 0 R 25 0 R 26 0 R ";
    for (int mcid = 0; mcid < 7; ++mcid)
        content += Square(mcid, "1 0 0", 10 + 20 * mcid);
    for (int i = 0; i < fillers; ++i) {
        kids += std::to_string(60 + i) + " 0 R ";
        pdf.Object(60 + i, "<< /Type /StructElem /S /Span /P 11 0 R >>");
    }
    kids += "26 0 R";
    pdf.Object(100, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents 0 /Contents 101 0 R >>");
    pdf.Stream(101, "", content);
    pdf.Object(10, "<< /Type /StructTreeRoot /K 11 0 R /ParentTree 12 0 R /ParentTreeNextKey 1 >>");
    pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [" + kids + "] >>");
    pdf.Object(12, "<< /Nums [0 [20 0 R 21 0 R 22 0 R 23 0 R 26 0 R 27 0 R 29 0 R]] >>");
    pdf.Object(20, "<< /Type /StructElem /S /P /P 11 0 R /K 0 >>");
    pdf.Object(21, "<< /Type /StructElem /S /P /P 11 0 R /K 1 >>");
    pdf.Object(22, "<< /Type /StructElem /S /Span /P 30 0 R /K 2 >>");
    pdf.Object(30, "<< /Type /StructElem /S /Div /P 31 0 R /K [22 0 R] >>");
    pdf.Object(31, "<< /Type /StructElem /S /Div /P 30 0 R /K [30 0 R] >>");
    pdf.Object(23, "<< /Type /StructElem /S /P /P 24 0 R /K 3 >>");
    pdf.Object(24, "<< /Type /StructElem /S /Sect /P 11 0 R /ID (sect) /K [23 0 R] >>");
    pdf.Object(25, "<< /Type /StructElem /S /Sect /P 11 0 R /ID (sect) >>");
    pdf.Object(26, "<< /Type /StructElem /S /P /P 11 0 R /K 4 >>");
    pdf.Object(27, "<< /Type /StructElem /S /P /P << /Type /StructElem /S /Div /P 11 0 R >> /K 5 >>");
    pdf.Object(29, "<< /Type /StructElem /S /P /P 32 0 R /K 6 >>");
    pdf.Object(32, "<< /Type /StructElem /S /Div /P 10 0 R /K [29 0 R] >>");
    pdf.Table("/Size " + std::to_string(std::max(102, 60 + fillers)) + " /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

} // namespace

TEST(ElementIdPass, ElementsThatHangInTheTreeAndTheirAncestorsGetIdsAndNoOtherDoes)
{
    for (int fillers : {0, 40}) {
        SCOPED_TRACE(fillers);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(ShapesPage(fillers));
        ASSERT_TRUE(opened.document);
        IPdfDocument& document = *opened.document;
        Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(0));
        ASSERT_EQ(content->GetSize(), 7);
        content->PrepareStructure(true);
        const std::set<int> given{11, 20, 23, 24, 25, 26};
        for (int number : {11, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30, 31, 32})
            EXPECT_EQ(HasId(document, number), given.count(number) == 1) << "object " << number;
        const std::string bytes =
            SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(&document), SaveTest::ReadableParams().Get());
        SaveTest::ExpectQpdfClean(bytes);
    }
}

// The first tracked edit of each page gives the IDs: each element of the page
// is climbed once, with the Document above them, whatever the number of
// pages, and its parent read no more than that; the children looked at on
// each page do not grow with the Document's K.
TEST(ElementIdPass, EachPageClimbsItsOwnElementsOnly)
{
    constexpr int PerPage = 6;
    std::vector<std::int64_t> children;
    for (int pages : {8, 32}) {
        SCOPED_TRACE(pages);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(DensePages(pages, PerPage));
        ASSERT_TRUE(opened.document);
        IPdfDocument& document = *opened.document;
        HC::CStructureRecord& record = HC::CStructureRecord::Of(*Tsl::CheckedCast<CPdfDocument>(&document));
        // The index of the Document's children is built once, on the first
        // page.
        Tsl::CPtr<HC::IContent> first = Interpret(document.GetPage(0));
        first->PrepareStructure(true);
        const std::int64_t climbs = record.GetClimbs();
        const std::int64_t visited = record.GetChildrenVisited();
        const std::int64_t again = record.GetParentsReadAgain();
        for (std::int32_t i = 1; i < pages; ++i) {
            Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(i));
            content->PrepareStructure(true);
            // Once for each content: a second call gives nothing.
            content->PrepareStructure(true);
        }
        EXPECT_EQ(record.GetClimbs() - climbs, (pages - 1) * (PerPage + 1));
        // Each element's parent is read once, by the climb: giving the
        // element its ID tells that parent's index of it, and the parent is
        // named, from the same read.
        EXPECT_EQ(record.GetParentsReadAgain() - again, 0);
        children.push_back(record.GetChildrenVisited() - visited);
        for (int number : {11, 100000, 100000 + PerPage * (pages - 1) + PerPage - 1})
            EXPECT_TRUE(HasId(document, number)) << "object " << number;
    }
    EXPECT_LE(children[1], 5 * std::max<std::int64_t>(children[0], 1));
}

// The elements of a page stand side by side in the Document's K: the pass
// finds the first of them through the index of the Document's children and
// each of the others as the entry after the one before, so that the index
// is asked once a page, however many elements a page has and however many
// the Document holds; an element the page's order does not follow (here
// the page draws its elements from the last to the first) is still found.
TEST(ElementIdPass, SiblingsSideBySideAreFoundWithoutTheIndex)
{
    for (bool reversed : {false, true}) {
        for (int perPage : {40, 160}) {
            for (int pages : {4, 16}) {
                SCOPED_TRACE(testing::Message() << perPage << " a page, " << pages << " pages"
                                                << (reversed ? ", reversed" : ""));
                std::string bytes = DensePages(pages, perPage);
                if (reversed) {
                    // The Document lists its children from the last to the
                    // first: the references have one length, so that the
                    // offsets stay.
                    const std::size_t object = bytes.find("11 0 obj");
                    const std::size_t from = bytes.find("/K [", object) + 4;
                    const std::size_t to = bytes.find(']', from);
                    std::istringstream read(bytes.substr(from, to - from));
                    std::vector<std::string> kids;
                    for (std::string number, generation, r; read >> number >> generation >> r;)
                        kids.push_back(number + " " + generation + " " + r + " ");
                    std::string list;
                    for (auto at = kids.rbegin(); at != kids.rend(); ++at)
                        list += *at;
                    ASSERT_EQ(list.size(), to - from);
                    bytes.replace(from, to - from, list);
                }
                PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
                ASSERT_TRUE(opened.document);
                IPdfDocument& document = *opened.document;
                HC::CStructureRecord& record = HC::CStructureRecord::Of(*Tsl::CheckedCast<CPdfDocument>(&document));
                const std::int64_t before = record.GetChildReferenceLookups();
                for (std::int32_t i = 0; i < pages; ++i) {
                    Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(i));
                    content->PrepareStructure(true);
                }
                if (!reversed) {
                    EXPECT_EQ(record.GetChildReferenceLookups() - before, pages);
                }
                for (int number : {11, 100000, 100000 + perPage * pages - 1})
                    EXPECT_TRUE(HasId(document, number)) << "object " << number;
            }
        }
    }
}

// The pass asks the elements of a page's items through their dictionaries,
// with no view made of each, and reads from the values that an ancestor has
// its ID already: of pages of elements under one Document it makes one view
// only, of the Document the first page gives its ID, however many elements
// a page has and however many pages the document has. Under a Div of each
// page, each Div is given its ID through a view and the climb goes on
// through views from there: two a page, however many elements it has.
TEST(ElementIdPass, ThePassMakesNoViewOfEachElementOfAPage)
{
    for (int depth : {0, 1}) {
        for (int perPage : {6, 24}) {
            for (int pages : {8, 32}) {
                SCOPED_TRACE(testing::Message() << depth << " deep, " << perPage << " a page, " << pages << " pages");
                PageListTest::TOpenedBytes opened =
                    PageListTest::OpenBytes(PagesOfElements(pages, perPage, depth, true));
                ASSERT_TRUE(opened.document);
                IPdfDocument& document = *opened.document;
                HC::CStructureRecord& record =
                    HC::CStructureRecord::Of(*Tsl::CheckedCast<CPdfDocument>(&document));
                const std::int64_t before = record.GetIdPassViews();
                for (std::int32_t i = 0; i < pages; ++i) {
                    Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(i));
                    content->PrepareStructure(true);
                }
                EXPECT_EQ(record.GetIdPassViews() - before, depth ? 2 * pages : 1);
                for (int number : {11, 100000, 100000 + perPage * pages - 1})
                    EXPECT_TRUE(HasId(document, number)) << "object " << number;
                if (depth) {
                    EXPECT_TRUE(HasId(document, 50000 + 10 * (pages - 1)));
                }
                SaveTest::ExpectQpdfClean(
                    SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(&document), SaveTest::ReadableParams().Get()));
            }
        }
    }
}

// The children of the root are given the root as P by the pass, each one
// whose P names the root already passed over: here one without P and one
// whose P names the Document.
TEST(ElementIdPass, TheChildrenOfTheRootGetTheRootAsParent)
{
    QuillonTest::CPdfTextBuilder pdf;
    CatalogOfPages(pdf, 1);
    pdf.Object(100, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents 0 /Contents 101 0 R >>");
    pdf.Stream(101, "", Square(0, "1 0 0", 10));
    pdf.Object(10, "<< /Type /StructTreeRoot /K [11 0 R 40 0 R 41 0 R] /ParentTree 12 0 R /ParentTreeNextKey 1 >>");
    pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [20 0 R] >>");
    pdf.Object(12, "<< /Nums [0 [20 0 R]] >>");
    pdf.Object(20, "<< /Type /StructElem /S /P /P 11 0 R /K 0 >>");
    pdf.Object(40, "<< /Type /StructElem /S /Sect >>");
    pdf.Object(41, "<< /Type /StructElem /S /Sect /P 11 0 R >>");
    pdf.Table("/Size 102 /Root 1 0 R");
    pdf.StartXref();
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(pdf.Text());
    ASSERT_TRUE(opened.document);
    IPdfDocument& document = *opened.document;
    Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(0));
    content->PrepareStructure(true);
    CPdfObjectsManager& objects = document.GetDocument()->GetObjectsManager();
    for (int number : {11, 40, 41}) {
        Tsl::CPtr<CPdfObject> object = objects.GetObject(number, 0);
        CPdfValue* parent = object->GetValue()->AsDictionary()->Lookup(Tsl::CString("P"));
        ASSERT_TRUE(parent && parent->GetType() == PdfValueObjRef) << "object " << number;
        Tsl::CPtr<CPdfObject> named;
        parent->AsObjRef()->GetObject(named, document.GetDocument());
        EXPECT_EQ(named.Get(), objects.GetObject(10, 0).Get()) << "object " << number;
    }
    EXPECT_TRUE(HasId(document, 20));
    EXPECT_TRUE(HasId(document, 11));
    EXPECT_FALSE(HasId(document, 40));
    SaveTest::ExpectQpdfClean(
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(&document), SaveTest::ReadableParams().Get()));
}
