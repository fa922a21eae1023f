// A form XObject the structure names as a whole (an element's K holds an
// object reference to it, and its StructParent key has the element as its
// parent-tree value), whose items are changed and written back: the form
// written takes the key where it replaced the form read on every page that
// drew it, and the reference names it; where another page still draws the
// form read, the form written takes a key of its own and the element a twin
// reference to it. Written back page after page, twice on one open
// document, saved, reopened and edited again; every output qpdf-clean,
// every page drawn by pdftoppm and mutool as expected, every key carried by
// one object and every reference naming an object its page draws.
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "ObjectReferenceSupport.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "RewriteEdits.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Structure/StructureElement.h"
#include "Structure/StructureHelper.h"
#include "Typified.PageObject.h"
#include "Typified.StructureTreeRootDict.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
using namespace Quillon::AutoTypified;
namespace HC = HighlevelContent;

// The colour the recolour edit fills with (RewriteEdits.h), as rg.
const std::string Green = "0 0.878431 0 rg";

// n pages (objects 3, 5, ...; contents 4, 6, ...) each draw the form Fx
// (object 20) first, then a red square of their own, MCID 0 of key i, a P
// element each (objects 30 + i). The Figure (13) names Fx by an object
// reference, with /Pg the first page; Fx's StructParent is key n. With
// `marked`, Fx also holds its square as MCID 0 of a StructParents key of
// its own (n + 1), which a Span (14) names by a reference to its stream.
// The pages in `green` draw a copy of Fx (object 21, /Fg) whose square is
// green in its place: the pages as the recolour edit leaves them. With
// `twice`, each page draws Fx a second time, 60 points lower, which the
// edit leaves as it is.
std::string PagesDrawingANamedForm(int n, bool marked, const std::set<int>& green = {}, bool twice = false)
{
    QuillonTest::CPdfTextBuilder pdf;
    std::string kids, nums, elements;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R /MarkInfo << /Marked true >> >>");
    for (int i = 0; i < n; ++i)
        kids += std::to_string(3 + 2 * i) + " 0 R ";
    pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    for (int i = 0; i < n; ++i) {
        const int page = 3 + 2 * i;
        const std::string first = green.count(i) ? "/Fg" : "/Fx";
        pdf.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents " + std::to_string(i) +
                             " /Resources << /XObject << /Fx 20 0 R" + (green.count(i) ? " /Fg 21 0 R" : "") +
                             " >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
        pdf.Stream(page + 1, "",
                   first + " Do\n" + (twice ? "q 1 0 0 1 0 -60 cm /Fx Do Q\n" : "") +
                       "/P <</MCID 0>> BDC 1 0 0 rg 10 10 30 30 re f EMC\n");
        pdf.Object(30 + i, "<< /Type /StructElem /S /P /P 11 0 R /Pg " + std::to_string(page) + " 0 R /K 0 >>");
        elements += " " + std::to_string(30 + i) + " 0 R";
        nums += std::to_string(i) + " [" + std::to_string(30 + i) + " 0 R] ";
    }
    const std::string key = std::to_string(n);
    const std::string ownKey = std::to_string(n + 1);
    pdf.Object(10, "<< /Type /StructTreeRoot /K 11 0 R /ParentTree 12 0 R /ParentTreeNextKey " +
                       std::to_string(marked ? n + 2 : n + 1) + " >>");
    pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [13 0 R" + std::string(marked ? " 14 0 R" : "") +
                       elements + "] >>");
    pdf.Object(12, "<< /Nums [" + nums + key + " 13 0 R" + (marked ? " " + ownKey + " [14 0 R]" : "") + "] >>");
    pdf.Object(13, "<< /Type /StructElem /S /Figure /P 11 0 R /Pg 3 0 R /K << /Type /OBJR /Obj 20 0 R >> >>");
    if (marked)
        pdf.Object(14, "<< /Type /StructElem /S /Span /P 11 0 R /Pg 3 0 R "
                       "/K << /Type /MCR /Stm 20 0 R /MCID 0 >> >>");
    const std::string dictionary = "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /StructParent " + key +
                                   (marked ? " /StructParents " + ownKey : "");
    const auto square = [&](const std::string& colour) {
        const std::string fill = colour + " 100 100 40 40 re f";
        return (marked ? "/Span <</MCID 0>> BDC " + fill + " EMC" : fill) + "\n";
    };
    pdf.Stream(20, dictionary, square("0 0 1 rg"));
    if (!green.empty())
        pdf.Stream(21, "/Type /XObject /Subtype /Form /BBox [0 0 200 200]", square(Green));
    pdf.Table("/Size 40 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

std::int64_t NextKey(IPdfDocument& document)
{
    return document.GetTrailer()->GetRoot()->GetStructTreeRoot()->GetParentTreeNextKey();
}

// One write-back: the page (0-based) recoloured; with `again`, the content
// of the step before, edited and written back a second time.
struct TStep {
    int page;
    bool again;
    // ParentTreeNextKey after the step: a key given to a form of its own
    // once, none more.
    std::int64_t nextKey;
};

struct TSequence {
    const char* name;
    int pages;
    bool marked;
    std::vector<TStep> steps;
    // Each page draws the form twice; the edit changes the first.
    bool twice = false;
};

std::vector<TSequence> Sequences()
{
    return {
        {"one page", 1, false, {{0, false, 2}}},
        {"one page written back twice on one open document", 1, false, {{0, false, 2}, {0, true, 2}}},
        // Page 2 still draws the form read: page 1's form takes key 3. Then
        // page 2's replaces the form read, and takes its key.
        {"two pages, the first then the second", 2, false, {{0, false, 4}, {1, false, 4}}},
        {"two pages, the first twice on one open document", 2, false, {{0, false, 4}, {0, true, 4}}},
        {"two pages, the second, then the first twice", 2, false, {{1, false, 4}, {0, false, 4}, {0, true, 4}}},
        // The form also holds marked content named by a reference to its
        // stream: it takes a StructParents key of its own as well.
        {"a form of marked content too, one page", 1, true, {{0, false, 3}, {0, true, 3}}},
        {"a form of marked content too, two pages", 2, true, {{0, false, 6}, {0, true, 6}, {1, false, 6}}},
        // The page itself still draws the form read, in another place.
        {"one page drawing the form twice", 1, false, {{0, false, 3}, {0, true, 3}}, true},
        {"two pages drawing the form twice", 2, false, {{0, false, 4}, {1, false, 5}, {1, true, 5}}, true},
    };
}

class NamedFormWriteBack : public PixelTest::CDrawingTest {
protected:
    NamedFormWriteBack() : CDrawingTest("quillon-named-forms-") {}

    // Every page of the bytes drawn as that page of the expected bytes in
    // both renderers.
    void ExpectDrawnAs(const std::string& bytes, const std::string& expected, int pages)
    {
        const fs::path a = folder / "expected.pdf";
        const fs::path b = folder / "written.pdf";
        std::ofstream(a, std::ios::binary) << expected;
        std::ofstream(b, std::ios::binary) << bytes;
        for (int page = 1; page <= pages; ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            EXPECT_EQ(PixelTest::DifferingPixels(Draw(a, "expected", page), Draw(b, "written", page)), 0) << "pdftoppm";
            EXPECT_EQ(
                PixelTest::DifferingPixels(DrawWithMutool(a, "expected", page), DrawWithMutool(b, "written", page)), 0)
                << "mutool draw";
        }
    }
};

void Recolour(HC::IContent& content, IPdfDocument& document)
{
    EXPECT_TRUE(QuillonExample::RecolourFirstPath(content, document));
}

void WriteBack(HC::IContent& content, IPageObject* page)
{
    Tsl::CPtr<HC::IContentTransformer> transformer =
        Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName);
    transformer->WriteToPage(&content, Tsl::CPtr<IPageObject>(page), false);
}

Tsl::CPtr<HC::IContent> Interpret(IPageObject* page)
{
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    return renderer->RenderPage(page);
}

// The marked content of forms the pages draw that is not linked: an item
// under a form's key whose MCID has no element there, or one that does not
// list it by a reference to that stream.
std::string FormItemMisfits(IPdfDocument& document)
{
    std::string text;
    Tsl::CPtr<HC::CParentTree> tree(new HC::CParentTree(document.GetTrailer()->GetRoot()->GetStructTreeRoot().Get()));
    for (std::int32_t i = 0; i < document.GetPageCount(); ++i) {
        Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(i));
        for (std::int32_t at = 0; at < content->GetSize(); ++at) {
            HC::IContentItem* item = content->GetAt(at);
            const std::int32_t key = HC::CStructureHelper::GetItemKey(item);
            const std::int32_t mcid = HC::CStructureHelper::GetItemMcid(item);
            if (key == content->GetStructParents() || key < 0 || mcid < 0)
                continue;
            Tsl::CPtr<IStructureTreeElementDict> owner = tree->GetEntry(key, mcid);
            Tsl::CPtr<HC::IStructureElement> element(owner ? new HC::CStructureElement(owner.Get()) : nullptr);
            if (!element || HC::CStructureHelper::FindMarkedContentIdChild(element.Get(), key, mcid) < 0)
                text +=
                    " page " + std::to_string(i + 1) + " key " + std::to_string(key) + " MCID " + std::to_string(mcid);
        }
    }
    return text;
}

std::string Saved(IPdfDocument& document)
{
    const std::string bytes =
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(&document), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
    return bytes;
}

} // namespace

TEST_F(NamedFormWriteBack, TheFormWrittenIsTheOneItsReferenceNames)
{
    for (const TSequence& sequence : Sequences()) {
        SCOPED_TRACE(sequence.name);
        PageListTest::TOpenedBytes opened =
            PageListTest::OpenBytes(PagesDrawingANamedForm(sequence.pages, sequence.marked, {}, sequence.twice));
        ASSERT_TRUE(opened.document);
        IPdfDocument& document = *opened.document;
        ASSERT_EQ(ObjectReferenceTest::ObjectMisfits(document), "");
        std::set<int> green;
        Tsl::CPtr<HC::IContent> content;
        for (const TStep& step : sequence.steps) {
            SCOPED_TRACE("page " + std::to_string(step.page + 1) + (step.again ? " again" : ""));
            if (!step.again)
                content = Interpret(document.GetPage(step.page));
            ASSERT_TRUE(content);
            Recolour(*content, document);
            WriteBack(*content, document.GetPage(step.page));
            green.insert(step.page);
            EXPECT_EQ(NextKey(document), step.nextKey);
            EXPECT_EQ(ObjectReferenceTest::ObjectMisfits(document), "");
            EXPECT_EQ(FormItemMisfits(document), "");
        }
        const std::string expected = PagesDrawingANamedForm(sequence.pages, false, green, sequence.twice);
        const std::string bytes = Saved(document);
        ExpectDrawnAs(bytes, expected, sequence.pages);

        // Reopened, every page edited again: each keeps the keys it has.
        PageListTest::TOpenedBytes reopened = PageListTest::OpenBytes(bytes);
        ASSERT_TRUE(reopened.document);
        EXPECT_EQ(ObjectReferenceTest::ObjectMisfits(*reopened.document), "");
        const std::int64_t keys = NextKey(*reopened.document);
        for (int page = 0; page < sequence.pages; ++page) {
            SCOPED_TRACE("reopened, page " + std::to_string(page + 1));
            Tsl::CPtr<HC::IContent> reread = Interpret(reopened.document->GetPage(page));
            Recolour(*reread, *reopened.document);
            WriteBack(*reread, reopened.document->GetPage(page));
            EXPECT_EQ(ObjectReferenceTest::ObjectMisfits(*reopened.document), "");
            green.insert(page);
        }
        EXPECT_EQ(NextKey(*reopened.document), keys);
        const std::string again = Saved(*reopened.document);
        PageListTest::TOpenedBytes last = PageListTest::OpenBytes(again);
        ASSERT_TRUE(last.document);
        EXPECT_EQ(ObjectReferenceTest::ObjectMisfits(*last.document), "");
        EXPECT_EQ(FormItemMisfits(*last.document), "");
        ExpectDrawnAs(again, PagesDrawingANamedForm(sequence.pages, false, green, sequence.twice), sequence.pages);
    }
}

// The item of a form named by an object reference deleted on page 1 and the
// page written back: where no other page draws the form, the reference goes
// (the Figure, left empty, leaves the Document, and the form carries no
// StructParent); where page 2 still draws it, all stays. With the form's
// own marked content (a Span), its link goes as a deleted item's does.
TEST(NamedFormDeleted, TheReferenceGoesWhereNoPageDrawsTheForm)
{
    const struct {
        int pages;
        bool marked;
        const char* documentKids;
        bool keyKept;
    } rows[] = {
        {1, false, "P", false},
        {1, true, "P", false},
        {2, false, "Figure P P", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.pages) + (row.marked ? " pages, marked" : " pages"));
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PagesDrawingANamedForm(row.pages, row.marked));
        ASSERT_TRUE(opened.document);
        IPdfDocument& document = *opened.document;
        Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(0));
        ASSERT_EQ(content->GetSize(), 2);
        const HC::CFormOccurrence* occurrence = HC::FormOccurrenceOf(content->GetAt(0));
        ASSERT_TRUE(occurrence && occurrence->form->HasStructParent());
        Tsl::CPtr<IType1FormDict> form = occurrence->form;
        content->DeleteAt(0);
        WriteBack(*content, document.GetPage(0));
        Tsl::CPtr<IStructureTreeElementDict> top = document.GetTrailer()->GetRoot()->GetStructTreeRoot()->GetK(0);
        ASSERT_TRUE(top);
        Tsl::CPtr<HC::CStructureElement> view(new HC::CStructureElement(top.Get()));
        std::string kids;
        for (int k = 0; k < view->GetChildCount(); ++k) {
            Tsl::CPtr<HC::IStructureElement> child = view->GetChild(k);
            kids += (kids.empty() ? "" : " ") + (child ? child->GetType().ToUtf8() : std::string("?"));
        }
        EXPECT_EQ(kids, row.documentKids);
        EXPECT_EQ(form->HasStructParent(), row.keyKept);
        EXPECT_EQ(ObjectReferenceTest::ObjectMisfits(document), "");
        EXPECT_EQ(FormItemMisfits(document), "");
        PageListTest::TOpenedBytes saved = PageListTest::OpenBytes(Saved(document));
        ASSERT_TRUE(saved.document);
        EXPECT_EQ(ObjectReferenceTest::ObjectMisfits(*saved.document), "");
    }
}
