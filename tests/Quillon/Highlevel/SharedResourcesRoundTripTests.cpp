// Pages that share what they draw: two pages on one Resources dictionary, a
// form drawn from both, a form drawn twice on one page, a page listed twice.
// One page or every page is interpreted and written back, the document saved
// (checked by qpdf), and pdftoppm and mutool draw every page of the output as
// they draw the input's, up to anti-aliased edges.
#include "IccTestSupport.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "Structure/ParentTree.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.MarkedContentReferenceDict.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.StructureTreeRootDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.XObjectDict.h"
#include "WriteBackSupport.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
namespace HC = HighlevelContent;

// Pixels of a 200 x 200 page at 72 dpi that may differ after a round trip.
constexpr std::int64_t EdgePixels = 30;

using QuillonTest::FormObject;
using QuillonTest::TObject;

TObject Plain(std::int32_t number, std::string text)
{
    return {number, std::move(text)};
}

// Two 200 x 200 pages (objects 3 and 4, contents 5 and 6) on the one
// indirect Resources dictionary 7, or page 3 listed twice; further objects
// from 8 on. The catalog's entries may add a structure tree.
struct TTwoPages {
    std::string first;
    std::string second;
    std::string resources;
    std::vector<TObject> objects;
    bool listedTwice = false;
    std::string firstPageEntries = "";
    std::string secondPageEntries = "";
    std::string catalogEntries = "";

    std::string Bytes() const
    {
        QuillonTest::CPdfTextBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
        pdf.Object(2, std::string("<< /Type /Pages /Kids ") + (listedTwice ? "[3 0 R 3 0 R]" : "[3 0 R 4 0 R]") +
                          " /Count 2 >>");
        pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 7 0 R /Contents 5 0 R " +
                          firstPageEntries + " >>");
        pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 7 0 R /Contents 6 0 R " +
                          secondPageEntries + " >>");
        pdf.Stream(5, "", first);
        pdf.Stream(6, "", second);
        pdf.Object(7, "<< " + resources + " >>");
        std::int32_t size = 8;
        pdf.Objects(objects, size);
        pdf.Table("/Size " + std::to_string(size) + " /Root 1 0 R");
        pdf.StartXref();
        return pdf.Text();
    }
};

const char* const Transparency = "/Group << /S /Transparency >>";

// Which pages are written back: the first, the second, or both.
enum class TRewritten { First, Second, Both };

class SharedResourcesRoundTrip : public PixelTest::CDrawingTest {
protected:
    SharedResourcesRoundTrip() : CDrawingTest("quillon-shared-") {}

    // The input with the pages written back, saved; qpdf finds it as clean
    // as the input, or clean where the input lists a page twice.
    std::string Rewritten(const std::string& bytes, TRewritten which)
    {
        const fs::path input = folder / "input.pdf";
        std::ofstream(input, std::ios::binary) << bytes;
        const RoundTrip::TQpdfCheck given = RoundTrip::QpdfCheck(input, "");
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
        EXPECT_NE(opened.document, nullptr);
        if (!opened.document)
            return "";
        for (std::int32_t index = 0; index < opened.document->GetPageCount(); ++index) {
            if ((which == TRewritten::First && index != 0) || (which == TRewritten::Second && index != 1))
                continue;
            EXPECT_TRUE(WriteBack::RewritePage(opened.document->GetPage(index)));
        }
        const fs::path output = folder / "written.pdf";
        Tsl::CPtr<IPdfSavingParams> params = RoundTrip::NewSavingParams();
        EXPECT_EQ(RoundTrip::Save(*opened.document, *params, output), "");
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, "");
        // A page listed twice (qpdf's warning) is two pages of their own once
        // one of them is written back.
        if (given.exitCode == 3 && check.exitCode == 0)
            return QuillonTest::ReadWholeFile(output);
        EXPECT_EQ(check.exitCode, given.exitCode) << check.out << check.err;
        return QuillonTest::ReadWholeFile(output);
    }

    // The first page interpreted, edited and written back, the document
    // saved (checked by qpdf): the file's bytes.
    std::string FirstPageEdited(const std::string& bytes, const std::function<void(HC::IContent&)>& edit)
    {
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
        EXPECT_NE(opened.document, nullptr);
        if (!opened.document)
            return "";
        EXPECT_TRUE(WriteBack::RewritePage(opened.document->GetPage(0), edit));
        const fs::path output = folder / "edited.pdf";
        EXPECT_TRUE(WriteBack::SaveChecked(*opened.document, output));
        return QuillonTest::ReadWholeFile(output);
    }

    // The pages of the output that pdftoppm or mutool draw otherwise than
    // the input's, as "page N (renderer): pixels".
    std::vector<std::string> DifferingPages(const std::string& original, const std::string& written)
    {
        const fs::path a = folder / "original.pdf";
        const fs::path b = folder / "compared.pdf";
        std::ofstream(a, std::ios::binary) << original;
        std::ofstream(b, std::ios::binary) << written;
        std::vector<std::string> differing;
        for (int page = 1; page <= 2; ++page) {
            const std::int64_t poppler =
                PixelTest::DifferingPixels(Draw(a, "original", page), Draw(b, "compared", page));
            const std::int64_t mupdf =
                PixelTest::DifferingPixels(DrawWithMutool(a, "original", page), DrawWithMutool(b, "compared", page));
            if (poppler < 0 || poppler > EdgePixels)
                differing.push_back("page " + std::to_string(page) + " (pdftoppm): " + std::to_string(poppler));
            if (mupdf < 0 || mupdf > EdgePixels)
                differing.push_back("page " + std::to_string(page) + " (mutool): " + std::to_string(mupdf));
        }
        return differing;
    }
};

struct TShared {
    const char* name;
    TTwoPages pages;
};

std::vector<TShared> SharedConstructs()
{
    const std::string redSquare = "1 0 0 rg 10 10 80 80 re f";
    return {
        {"a transparency group that sets its colour, drawn after another colour on each page",
         {"1 0 0 rg /G1 Do",
          "0 1 0 rg /G1 Do",
          "/XObject << /G1 8 0 R >>",
          {FormObject(8, std::string("/BBox [0 0 200 200] ") + Transparency, redSquare)}}},
        {"two forms that share one group dictionary, the first page drawing the second form",
         {"/FB Do",
          "/FA Do",
          "/XObject << /FA 8 0 R /FB 9 0 R >>",
          {FormObject(8, "/BBox [0 0 200 200] /Group 10 0 R", redSquare),
           FormObject(9, "/BBox [0 0 200 200] /Group 10 0 R", "0 0 1 rg 100 100 80 80 re f"),
           Plain(10, "<< /S /Transparency >>")}}},
        {"a transparency group with a matrix, drawn under a clip on the first page",
         {"q 0 0 50 50 re W n /G1 Do Q",
          "/G1 Do",
          "/XObject << /G1 8 0 R >>",
          {FormObject(8, std::string("/BBox [0 0 100 100] /Matrix [1 0 0 1 20 20] ") + Transparency,
                      "0 0 1 rg 0 0 100 100 re f")}}},
        {"a transparency group that takes the colour it is drawn in, drawn twice on one page",
         {"1 0 0 rg /G1 Do q 1 0 0 1 100 0 cm 0 1 0 rg /G1 Do Q",
          "0 0 1 rg /G1 Do",
          "/XObject << /G1 8 0 R >>",
          {FormObject(8, std::string("/BBox [0 0 100 200] ") + Transparency, "10 10 80 80 re f")}}},
        {"a transparency group drawn by a page listed twice",
         {"0 1 0 rg /G1 Do",
          "",
          "/XObject << /G1 8 0 R >>",
          {FormObject(8, std::string("/BBox [0 0 200 200] ") + Transparency, "10 10 80 80 re f")},
          true}},
        {"a plain form drawn from both pages in other colours",
         {"1 0 0 rg /F1 Do",
          "0 0 1 rg /F1 Do",
          "/XObject << /F1 8 0 R >>",
          {FormObject(8, "/BBox [0 0 200 200]", "10 10 80 80 re f")}}},
    };
}

// Written back, one page, the other or both, no page draws otherwise than
// before: a form of the file is never written over, so what another page or
// another place draws through it stays as it was.
TEST_F(SharedResourcesRoundTrip, WritingPagesBackLeavesEveryPageDrawnAsBefore)
{
    const std::pair<TRewritten, const char*> modes[] = {
        {TRewritten::First, "the first page written back"},
        {TRewritten::Second, "the second page written back"},
        {TRewritten::Both, "both pages written back"},
    };
    for (const TShared& construct : SharedConstructs()) {
        SCOPED_TRACE(construct.name);
        const std::string original = construct.pages.Bytes();
        for (const auto& [which, label] : modes) {
            SCOPED_TRACE(label);
            const std::string written = Rewritten(original, which);
            EXPECT_EQ(DifferingPages(original, written), std::vector<std::string>{});
            // Written back again, the output stays as it is drawn.
            EXPECT_EQ(DifferingPages(original, Rewritten(written, which)), std::vector<std::string>{});
        }
    }
}

// A group's member moved on the first page: that page shows the move, and
// the second, which draws the group's form too, draws it as before.
TEST_F(SharedResourcesRoundTrip, AnEditedGroupIsWrittenAsAFormOfItsOwn)
{
    const TTwoPages pages{
        "/G1 Do",
        "/G1 Do",
        "/XObject << /G1 8 0 R >>",
        {FormObject(8, std::string("/BBox [0 0 200 200] ") + Transparency, "1 0 0 rg 10 10 80 80 re f")}};
    const std::string original = pages.Bytes();
    const std::string written = FirstPageEdited(original, [](HC::IContent& content) {
        ASSERT_EQ(content.GetSize(), 2);
        ASSERT_EQ(content.GetAt(0)->GetType(), HC::ContentItemKind_Group);
        content.GetAt(1)->Transform(CPdfMatrix{{1, 0, 0, 1, 100, 100}});
    });
    const std::vector<std::string> differing = DifferingPages(original, written);
    ASSERT_EQ(differing.size(), 2u) << "the first page shows the move in both renderers";
    EXPECT_EQ(differing[0].rfind("page 1 ", 0), 0u);
    EXPECT_EQ(differing[1].rfind("page 1 ", 0), 0u);
}

// Written back again and again with the resources kept, a page names the
// resources the first writing gave it: an entry holding the value needed
// serves instead of a new name.
TEST_F(SharedResourcesRoundTrip, SixRoundTripsLeaveTheResourcesOneLeaves)
{
    // An ICC space of one component, an ExtGState with a fill alpha, and a
    // watermark's form; and a transparency group.
    const std::string profile = IccTest::GrayProfile();
    ASSERT_FALSE(profile.empty());
    const TTwoPages pages{
        "/A gs /C cs 0.4 sc 10 10 80 80 re f /W Do /G1 Do",
        "/G1 Do",
        "/ExtGState << /A 8 0 R >> /ColorSpace << /C [/ICCBased 9 0 R] >> /XObject << /W 10 0 R /G1 11 0 R >>",
        {Plain(8, "<< /Type /ExtGState /ca 0.5 >>"), TObject(9, "/N 1 /Alternate /DeviceGray", profile, true),
         FormObject(10, "/BBox [0 0 200 200] /PieceInfo << /ADBE_CompoundType << /Private /Watermark >> >>",
                    "0 0 1 rg 100 100 50 50 re f"),
         FormObject(11, std::string("/BBox [0 0 200 200] ") + Transparency, "0 1 0 rg 120 20 50 50 re f")}};
    const std::string original = pages.Bytes();
    std::string current = original;
    std::vector<std::string> once;
    for (int pass = 1; pass <= 6; ++pass) {
        SCOPED_TRACE("round trip " + std::to_string(pass));
        current = Rewritten(current, TRewritten::First);
        if (pass == 1)
            once = WriteBack::ResourceNames(current);
        else
            EXPECT_EQ(WriteBack::ResourceNames(current), once);
    }
    EXPECT_EQ(DifferingPages(original, current), std::vector<std::string>{});
}

// The (StructParents key, MCID) of every item of the file's page that is in
// marked content with an MCID, and how many items have each.
std::map<std::pair<std::int32_t, std::int32_t>, int> MarkedItems(const std::string& bytes, std::int32_t index)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
    EXPECT_NE(opened.document, nullptr);
    std::map<std::pair<std::int32_t, std::int32_t>, int> marked;
    if (!opened.document)
        return marked;
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    Tsl::CPtr<HC::IContent> content = renderer->RenderPage(opened.document->GetPage(index));
    for (std::int32_t i = 0; i < content->GetSize(); ++i) {
        HC::IMarkedContentItems* stack = content->GetAt(i)->GetMarkedContentItems();
        std::int32_t mcid = -1;
        for (std::int32_t j = 0; stack && j < stack->GetSize(); ++j)
            if (stack->GetAt(j)->GetMCID() >= 0)
                mcid = stack->GetAt(j)->GetMCID();
        if (mcid >= 0)
            ++marked[{stack->GetFormStructParents(), mcid}];
    }
    return marked;
}

// Two pages that draw a form whose marked content the structure knows under
// the form's own key, each with marked content of its own.
TTwoPages TaggedFormPages()
{
    TTwoPages pages{"/P << /MCID 0 >> BDC 1 0 0 rg 10 150 40 40 re f EMC /Fx Do "
                    "/P << /MCID 1 >> BDC 0 1 0 rg 60 150 40 40 re f EMC",
                    "/P << /MCID 0 >> BDC 0 0 1 rg 110 150 40 40 re f EMC /Fx Do",
                    "/XObject << /Fx 8 0 R >>",
                    {FormObject(8, "/BBox [0 0 200 200] /StructParents 1",
                                "/Span << /MCID 0 >> BDC 0 0 0 rg 10 10 60 60 re f EMC "
                                "/Span << /MCID 1 >> BDC 0.5 g 100 10 60 60 re f EMC"),
                     Plain(9, "<< /Type /StructTreeRoot /K 10 0 R /ParentTree 11 0 R /ParentTreeNextKey 3 >>"),
                     Plain(10, "<< /Type /StructElem /S /Document /P 9 0 R /K [12 0 R 13 0 R 14 0 R 15 0 R 16 0 R] >>"),
                     Plain(11, "<< /Nums [0 [12 0 R 14 0 R] 1 [13 0 R 15 0 R] 2 [16 0 R]] >>"),
                     Plain(12, "<< /Type /StructElem /S /P /P 10 0 R /Pg 3 0 R /K 0 >>"),
                     Plain(13, "<< /Type /StructElem /S /Figure /P 10 0 R /Pg 3 0 R "
                               "/K << /Type /MCR /Pg 3 0 R /Stm 8 0 R /MCID 0 >> >>"),
                     Plain(14, "<< /Type /StructElem /S /P /P 10 0 R /Pg 3 0 R /K 1 >>"),
                     Plain(15, "<< /Type /StructElem /S /Figure /P 10 0 R /Pg 3 0 R "
                               "/K << /Type /MCR /Pg 3 0 R /Stm 8 0 R /MCID 1 >> >>"),
                     Plain(16, "<< /Type /StructElem /S /P /P 10 0 R /Pg 4 0 R /K 0 >>")}};
    pages.firstPageEntries = "/StructParents 0";
    pages.secondPageEntries = "/StructParents 2";
    pages.catalogEntries = "/StructTreeRoot 9 0 R /MarkInfo << /Marked true >>";
    return pages;
}

// A form whose marked content the structure knows under the form's own key,
// drawn from two pages: written back, each page draws the form's marked
// content under the form's key, and its own under the page's, as before.
TEST_F(SharedResourcesRoundTrip, ATaggedFormKeepsItsMarkedContentUnderItsKey)
{
    const TTwoPages pages = TaggedFormPages();
    const std::string original = pages.Bytes();
    const std::map<std::pair<std::int32_t, std::int32_t>, int> first = MarkedItems(original, 0);
    const std::map<std::pair<std::int32_t, std::int32_t>, int> second = MarkedItems(original, 1);
    ASSERT_EQ(first.count({1, 0}), 1u) << "the form's items carry its key";
    for (TRewritten which : {TRewritten::First, TRewritten::Second, TRewritten::Both}) {
        SCOPED_TRACE(which == TRewritten::First ? "first" : which == TRewritten::Second ? "second" : "both");
        const std::string written = Rewritten(original, which);
        EXPECT_EQ(MarkedItems(written, 0), first);
        EXPECT_EQ(MarkedItems(written, 1), second);
        EXPECT_EQ(DifferingPages(original, written), std::vector<std::string>{});
    }
}

// An item of the tagged form moved on the first page: the form's items go
// into a form of their own under the form's key, and the second page draws
// the form as before.
TEST_F(SharedResourcesRoundTrip, AChangedTaggedFormIsWrittenUnderItsKey)
{
    const std::string original = TaggedFormPages().Bytes();
    const std::map<std::pair<std::int32_t, std::int32_t>, int> first = MarkedItems(original, 0);
    const std::string written = FirstPageEdited(original, [](HC::IContent& content) {
        ASSERT_EQ(content.GetSize(), 4);
        ASSERT_EQ(content.GetAt(1)->GetMarkedContentItems()->GetFormStructParents(), 1);
        content.GetAt(1)->Transform(CPdfMatrix{{1, 0, 0, 1, 0, 60}});
    });
    EXPECT_EQ(MarkedItems(written, 0), first);
    const std::vector<std::string> differing = DifferingPages(original, written);
    ASSERT_EQ(differing.size(), 2u) << "the first page shows the move in both renderers";
    EXPECT_EQ(differing[0].rfind("page 1 ", 0), 0u);
    EXPECT_EQ(differing[1].rfind("page 1 ", 0), 0u);
}

// The XObject names of the first page's resources whose object a
// marked-content reference of the elements of key 1, MCIDs 0 and 1, names
// ("none" for a reference to an object the page's resources do not hold),
// and the StructParents of each of those forms.
std::vector<std::string> ReferencedForms(const std::string& bytes)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
    std::vector<std::string> named;
    if (!opened.document)
        return named;
    Tsl::CPtr<HC::CParentTree> tree(
        new HC::CParentTree(opened.document->GetTrailer()->GetRoot()->GetStructTreeRoot().Get()));
    Tsl::CPtr<AutoTypified::IResourceDict> resources = opened.document->GetPage(0)->GetResources();
    for (std::int32_t mcid = 0; mcid < 2; ++mcid) {
        Tsl::CPtr<AutoTypified::IStructureTreeElementDict> element = tree->GetEntry(1, mcid);
        Tsl::CPtr<AutoTypified::IStructureTreeElementChildrenArray> kids = element ? element->GetK() : nullptr;
        Tsl::CPtr<AutoTypified::IMarkedContentReferenceDict> mcr =
            kids && kids->GetCount() == 1 && kids->GetElementKind(0) == 2 ? kids->GetMCRAt(0) : nullptr;
        Tsl::CPtr<AutoTypified::ITypifiedStream> stream = mcr ? mcr->GetStm() : nullptr;
        Tsl::CPtr<IPdfObject> object = stream ? stream->GetObject() : nullptr;
        std::string name = "none";
        for (std::int32_t i = 0; object && resources && i < resources->GetXObjectEntryCount(); ++i) {
            Tsl::CPtr<AutoTypified::IXObjectDict> form = resources->GetXObjectEntryAt(i);
            Tsl::CPtr<IPdfObject> held = form ? form->GetObject() : nullptr;
            if (held && held->GetUniqueId() == object->GetUniqueId())
                name = std::string(resources->GetXObjectEntryName(i).c_str()) + " key " +
                       std::to_string(form->AsType1Form()->GetStructParents());
        }
        named.push_back(name);
    }
    return named;
}

// The tagged form changed on the first page: the references of its
// elements name the form the first page now draws, under the form's key.
TEST_F(SharedResourcesRoundTrip, TheReferencesOfAChangedTaggedFormNameTheFormWritten)
{
    const std::string original = TaggedFormPages().Bytes();
    ASSERT_EQ(ReferencedForms(original), (std::vector<std::string>{"Fx key 1", "Fx key 1"}));
    const std::string written = FirstPageEdited(original, [](HC::IContent& content) {
        ASSERT_EQ(content.GetSize(), 4);
        content.GetAt(1)->Transform(CPdfMatrix{{1, 0, 0, 1, 0, 60}});
    });
    const std::vector<std::string> named = ReferencedForms(written);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0], named[1]);
    EXPECT_NE(named[0], "Fx key 1") << "the references name the form written, not the original";
    EXPECT_NE(named[0], "none");
    EXPECT_NE(named[0].find(" key 1"), std::string::npos) << named[0];
}

// Two pages that draw a form of three Span sequences known under the form's
// key 1; span k of the form is drawn in the colour given, or not at all.
TTwoPages ThreeSpanPages(const std::vector<std::string>& spans)
{
    std::string form;
    for (std::size_t k = 0; k < spans.size(); ++k)
        if (!spans[k].empty())
            form += "/Span << /MCID " + std::to_string(k) + " >> BDC " + spans[k] + " " + std::to_string(10 + 60 * k) +
                    " 10 50 50 re f EMC ";
    TTwoPages pages{"/P << /MCID 0 >> BDC 1 0 0 rg 10 150 40 40 re f EMC /Fx Do "
                    "/P << /MCID 1 >> BDC 0 1 0 rg 60 150 40 40 re f EMC",
                    "/P << /MCID 0 >> BDC 0 0 1 rg 110 150 40 40 re f EMC /Fx Do",
                    "/XObject << /Fx 8 0 R >>",
                    {FormObject(8, "/BBox [0 0 200 200] /StructParents 1", form),
                     Plain(9, "<< /Type /StructTreeRoot /K 10 0 R /ParentTree 11 0 R /ParentTreeNextKey 3 >>"),
                     Plain(10, "<< /Type /StructElem /S /Document /P 9 0 R "
                               "/K [12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R] >>"),
                     Plain(11, "<< /Nums [0 [12 0 R 14 0 R] 1 [13 0 R 15 0 R 17 0 R] 2 [16 0 R]] >>"),
                     Plain(12, "<< /Type /StructElem /S /P /P 10 0 R /Pg 3 0 R /K 0 >>"),
                     Plain(13, "<< /Type /StructElem /S /Span /P 10 0 R /Pg 3 0 R /K 0 >>"),
                     Plain(14, "<< /Type /StructElem /S /P /P 10 0 R /Pg 3 0 R /K 1 >>"),
                     Plain(15, "<< /Type /StructElem /S /Span /P 10 0 R /Pg 3 0 R /K 1 >>"),
                     Plain(16, "<< /Type /StructElem /S /P /P 10 0 R /Pg 4 0 R /K 0 >>"),
                     Plain(17, "<< /Type /StructElem /S /Span /P 10 0 R /Pg 3 0 R /K 2 >>")}};
    pages.firstPageEntries = "/StructParents 0";
    pages.secondPageEntries = "/StructParents 2";
    pages.catalogEntries = "/StructTreeRoot 9 0 R /MarkInfo << /Marked true >>";
    return pages;
}

// Any item of a tagged form, the first, the middle or the last, deleted,
// moved to the end of the page or recoloured: the form's other items stay
// the form's, under its key, and the page draws what the edit asks for; the
// second page, which draws the form too, draws it as before.
TEST_F(SharedResourcesRoundTrip, AnyItemOfATaggedFormCanBeEditedTheOthersStayUnderItsKey)
{
    const std::vector<std::string> colours = {"0 0 0 rg", "0.5 g", "0 0 1 rg"};
    const std::string original = ThreeSpanPages(colours).Bytes();
    const std::map<std::pair<std::int32_t, std::int32_t>, int> first = MarkedItems(original, 0);
    ASSERT_EQ(first.size(), 5u);
    enum class TEdit { Delete, MoveToEnd, Recolour };
    const std::pair<TEdit, const char*> edits[] = {
        {TEdit::Delete, "deleted"}, {TEdit::MoveToEnd, "moved to the end"}, {TEdit::Recolour, "recoloured"}};
    for (std::int32_t k = 0; k < 3; ++k) {
        for (const auto& [edit, label] : edits) {
            SCOPED_TRACE("span " + std::to_string(k) + " " + label);
            const std::string written = FirstPageEdited(original, [&, edit = edit](HC::IContent& content) {
                ASSERT_EQ(content.GetSize(), 5);
                HC::IContentItem* item = content.GetAt(1 + k);
                ASSERT_EQ(item->GetMarkedContentItems()->GetFormStructParents(), 1);
                if (edit == TEdit::Recolour) {
                    // The red of the page's first square.
                    item->GetGraphicState()->SetFillColor(
                        Tsl::CPtr<HC::IColor>(content.GetAt(0)->GetGraphicState()->GetFillColor()));
                    return;
                }
                Tsl::CPtr<HC::IContentItem> held(item);
                content.DeleteAt(1 + k);
                if (edit == TEdit::MoveToEnd)
                    content.InsertAt(held.Get(), content.GetSize(), true);
            });
            std::map<std::pair<std::int32_t, std::int32_t>, int> expected = first;
            std::vector<std::string> drawn = colours;
            if (edit == TEdit::Delete) {
                expected.erase({1, k});
                drawn[static_cast<std::size_t>(k)] = "";
            } else if (edit == TEdit::Recolour) {
                drawn[static_cast<std::size_t>(k)] = "1 0 0 rg";
            }
            EXPECT_EQ(MarkedItems(written, 0), expected);
            EXPECT_EQ(MarkedItems(written, 1), MarkedItems(original, 1));
            // The first page as a file that draws the edited form, the second
            // as the original.
            TTwoPages wanted = ThreeSpanPages(colours);
            wanted.first = "/P << /MCID 0 >> BDC 1 0 0 rg 10 150 40 40 re f EMC /Fy Do "
                           "/P << /MCID 1 >> BDC 0 1 0 rg 60 150 40 40 re f EMC";
            wanted.resources = "/XObject << /Fx 8 0 R /Fy 18 0 R >>";
            wanted.objects.push_back(FormObject(18, "/BBox [0 0 200 200]", ThreeSpanPages(drawn).objects[0].data));
            EXPECT_EQ(DifferingPages(wanted.Bytes(), written), std::vector<std::string>{});
            // The output written back again draws as it did.
            EXPECT_EQ(DifferingPages(wanted.Bytes(), Rewritten(written, TRewritten::Both)),
                      std::vector<std::string>{});
        }
    }
}

// A group drawn from both pages, one of its members changed on the first
// page through an object the item hands out: the first page shows the
// change in both renderers, the second draws the group as before.
TEST_F(SharedResourcesRoundTrip, AChangeThroughWhatAnItemHandsOutIsAnEditOfItsForm)
{
    const TTwoPages pages{
        "/G1 Do",
        "/G1 Do",
        "/XObject << /G1 8 0 R >>",
        {FormObject(8, std::string("/BBox [0 0 200 200] ") + Transparency,
                    "1 0 0 rg 10 10 80 80 re f 0 0 1 rg 100 100 80 80 re f")}};
    const std::string original = pages.Bytes();
    const std::pair<const char*, std::function<void(HC::IContentItem&)>> edits[] = {
        {"the path's rectangle moved",
         [](HC::IContentItem& item) {
             item.AsVectorGraphics()->GetPath()->GetAt(0)->AsRectangle()->SetRectangle(10, 100, 80, 80);
         }},
        {"the path painted by no operator",
         [](HC::IContentItem& item) { item.AsVectorGraphics()->GetPath()->SetPaintingOperator(PaintNone); }},
        {"the graphic state's matrix",
         [](HC::IContentItem& item) {
             const double moved[6] = {1, 0, 0, 1, 0, 90};
             item.GetGraphicState()->SetCTM(moved);
         }},
        {"the state's fill alpha", [](HC::IContentItem& item) { item.GetGraphicState()->SetFillAlpha(0.2); }},
    };
    for (const auto& [label, edit] : edits) {
        SCOPED_TRACE(label);
        const std::string written = FirstPageEdited(original, [&edit = edit](HC::IContent& content) {
            ASSERT_EQ(content.GetSize(), 3);
            edit(*content.GetAt(1));
        });
        const std::vector<std::string> differing = DifferingPages(original, written);
        ASSERT_EQ(differing.size(), 2u) << "the first page shows the change in both renderers";
        EXPECT_EQ(differing[0].rfind("page 1 ", 0), 0u);
        EXPECT_EQ(differing[1].rfind("page 1 ", 0), 0u);
    }
}

// Two transparency groups on one /Group dictionary, the outer drawing the
// inner at half alpha and then a red square of its own: the inner group's
// square moved, the outer's red square stays the outer's, drawn red.
TEST_F(SharedResourcesRoundTrip, GroupsSharingAGroupDictionaryKeepTheirOwnMembers)
{
    const auto pages = [](const std::string& inner, const std::string& group) {
        return TTwoPages{"/FA Do",
                         "",
                         "/XObject << /FA 8 0 R >>",
                         {FormObject(8,
                                     "/BBox [0 0 200 200] /Group 10 0 R /Resources << /XObject << /FB 9 0 R >> "
                                     "/ExtGState << /H 11 0 R >> >>",
                                     "q /H gs /FB Do Q 1 0 0 rg 10 10 80 80 re f"),
                          FormObject(9, "/BBox [0 0 200 200] /Group " + group, inner),
                          Plain(10, "<< /S /Transparency >>"), Plain(11, "<< /Type /ExtGState /ca 0.5 >>")}};
    };
    const std::string original = pages("0 0 1 rg 100 100 80 80 re f", "10 0 R").Bytes();
    const std::string written = FirstPageEdited(original, [](HC::IContent& content) {
        // The outer group, the inner group, its square, the red square.
        ASSERT_EQ(content.GetSize(), 4);
        ASSERT_EQ(content.GetAt(1)->GetType(), HC::ContentItemKind_Group);
        content.GetAt(2)->Transform(CPdfMatrix{{1, 0, 0, 1, 0, -50}});
    });
    const std::string wanted = pages("0 0 1 rg 100 50 80 80 re f", "<< /S /Transparency >>").Bytes();
    EXPECT_EQ(DifferingPages(wanted, written), std::vector<std::string>{});
}

} // namespace
