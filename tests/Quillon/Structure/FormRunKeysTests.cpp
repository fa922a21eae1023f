// The StructParents keys of the forms a write-back makes of a kept form's
// items: a key names one content stream, also when the items part in two
// runs.
#include "Documents/PdfDocumentImpl.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "PageListTestSupport.h"
#include "SaveTestSupport.h"
#include "Structure/StructureElement.h"
#include "TaggedPagesSupport.h"
#include "Typified.MarkedContentReferenceDict.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.Type1FormDict.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace {

using namespace TaggedPages;

// Pages (page 1 key 0, page 2 key 1) drawing the form Fm (object 20, the
// key after the pages') whose H1 (MCID 0) and Span (MCID 1) are named by
// marked-content references with /Stm; page 1 then draws a square of its
// own, a P.
std::string PagesDrawingAFormOfReferences(int pages)
{
    const std::string formKey = std::to_string(pages);
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R /MarkInfo << /Marked true >> >>");
    pdf.Object(2, std::string("<< /Type /Pages /Kids [3 0 R") + (pages > 1 ? " 4 0 R" : "") + "] /Count " +
                      std::to_string(pages) + " >>");
    for (int at = 0; at < pages; ++at)
        pdf.Object(3 + at, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents " + std::to_string(at) +
                               " /Resources << /XObject << /Fm 20 0 R >> >> /Contents " + std::to_string(5 + at) +
                               " 0 R >>");
    pdf.Stream(5, "", "/Fm Do\n" + Square(0, "1 0 0", 10));
    if (pages > 1)
        pdf.Stream(6, "", "/Fm Do\n");
    pdf.Object(10, "<< /Type /StructTreeRoot /K 11 0 R /ParentTree 12 0 R /ParentTreeNextKey " +
                       std::to_string(pages + 1) + " >>");
    pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [13 0 R 14 0 R 15 0 R] >>");
    pdf.Object(12,
               std::string("<< /Nums [0 [15 0 R] ") + (pages > 1 ? "1 [] " : "") + formKey + " [13 0 R 14 0 R]] >>");
    pdf.Object(13, "<< /Type /StructElem /S /H1 /P 11 0 R /Pg 3 0 R /K << /Type /MCR /Stm 20 0 R /MCID 0 >> >>");
    pdf.Object(14, "<< /Type /StructElem /S /Span /P 11 0 R /Pg 3 0 R /K << /Type /MCR /Stm 20 0 R /MCID 1 >> >>");
    pdf.Object(15, "<< /Type /StructElem /S /P /P 11 0 R /Pg 3 0 R /K 0 >>");
    pdf.Stream(20, "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /StructParents " + formKey,
               "/H1 <</MCID 0>> BDC 0 0 1 rg 100 100 20 20 re f EMC\n"
               "/Span <</MCID 1>> BDC 0 1 1 rg 130 100 20 20 re f EMC\n");
    pdf.Table("/Size 21 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// The first item of the page moved to the end and the page written back.
void MoveFirstToEnd(HC::IContent& content, IPageObject* page)
{
    Tsl::CPtr<HC::IContentItem> moved(content.GetAt(0));
    content.DeleteAt(0);
    content.InsertAt(moved.Get(), content.GetSize(), true);
    std::string failure;
    ASSERT_TRUE(WriteBack(&content, page, failure)) << failure;
}

} // namespace

// A form drawn by one page only, its first item moved to the end of the
// page: its items part in two runs, each written as a form of its own, and
// each form carries a key of its own whose entry names its element, whose
// reference names that form. After a save and a reopen the same holds.
TEST(FormRunKeys, ItemsOfAFormPartedInTwoRunsGiveEachFormItsKey)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PagesDrawingAFormOfReferences(1));
    ASSERT_TRUE(opened.document);
    IPdfDocument& document = *opened.document;
    IPageObject* page = document.GetPage(0);
    Tsl::CPtr<HC::IContent> content = Interpret(page);
    ASSERT_EQ(content->GetSize(), 3);
    MoveFirstToEnd(*content, page);
    const std::map<std::int32_t, std::string> expected = {{1, " 1:Span named"}, {2, " 0:H1 named"}};
    EXPECT_EQ(FormLinks(document, page), expected);
    EXPECT_EQ(Misfits(document, page, *Interpret(page)), "");
    const std::string bytes =
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(&document), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
    PageListTest::TOpenedBytes saved = PageListTest::OpenBytes(bytes);
    ASSERT_TRUE(saved.document);
    EXPECT_EQ(FormLinks(*saved.document, saved.document->GetPage(0)), expected);
}

// A form drawn by two pages, page 1's first item moved to the end twice
// with a write-back after each. On the document kept open the second move
// joins the form's items in one run again, written as one form whose key
// (that of the H1's run) the Span's links move to from the key its own run
// took; after a reopen between the moves the two forms the first wrote stay
// two. Both pages keep every link, before and after a save.
TEST(FormRunKeys, ItemsOfAFormDrawnElsewhereMovedTwiceKeepTheirLinks)
{
    const struct {
        bool reopened;
        std::map<std::int32_t, std::string> first;
    } rows[] = {
        {false, {{4, " 0:H1 named 1:Span named"}}},
        {true, {{3, " 1:Span named"}, {4, " 0:H1 named"}}},
    };
    for (const auto& [reopened, first] : rows) {
        SCOPED_TRACE(reopened ? "reopened between the moves" : "one open document");
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PagesDrawingAFormOfReferences(2));
        ASSERT_TRUE(opened.document);
        IPdfDocument* document = opened.document.Get();
        Tsl::CPtr<HC::IContent> content = Interpret(document->GetPage(0));
        ASSERT_EQ(content->GetSize(), 3);
        MoveFirstToEnd(*content, document->GetPage(0));
        PageListTest::TOpenedBytes again;
        if (reopened) {
            again = PageListTest::OpenBytes(
                SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(document), SaveTest::ReadableParams().Get()));
            ASSERT_TRUE(again.document);
            document = again.document.Get();
            content = Interpret(document->GetPage(0));
        }
        MoveFirstToEnd(*content, document->GetPage(0));
        for (std::int32_t at : {0, 1})
            EXPECT_EQ(Misfits(*document, document->GetPage(at), *Interpret(document->GetPage(at))), "")
                << "page " << at + 1;
        const std::map<std::int32_t, std::string> second = {{2, " 0:H1 named 1:Span named"}};
        EXPECT_EQ(FormLinks(*document, document->GetPage(0)), first);
        EXPECT_EQ(FormLinks(*document, document->GetPage(1)), second);
        const std::string bytes =
            SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(document), SaveTest::ReadableParams().Get());
        SaveTest::ExpectQpdfClean(bytes);
        PageListTest::TOpenedBytes saved = PageListTest::OpenBytes(bytes);
        ASSERT_TRUE(saved.document);
        for (std::int32_t at : {0, 1})
            EXPECT_EQ(Misfits(*saved.document, saved.document->GetPage(at), *Interpret(saved.document->GetPage(at))),
                      "")
                << "saved page " << at + 1;
        EXPECT_EQ(FormLinks(*saved.document, saved.document->GetPage(0)), first);
        EXPECT_EQ(FormLinks(*saved.document, saved.document->GetPage(1)), second);
    }
}
