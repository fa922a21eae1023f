// Marked-content sequences that paint nothing (a PDF writer's empty /Link
// sequences) carried by the item read after them, or by the content's end:
// an item deleted takes those it carries along, and the structure lets go of
// their MCIDs; an item moved takes them to its new place, with their links;
// what stays is written where it stood. Checked in the saved file: the MCIDs
// the page's content marks, in order, are those the structure links on the
// page, each once, and pdftoppm and mutool draw the page as expected.
#include "Documents/PdfDocumentImpl.h"
#include "Highlevel/HighlevelContentImpl.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Objects/PdfObjectStream.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "RoundTripSupport.h"
#include "Structure/MarkedContentContainer.h"
#include "Structure/ParentTree.h"
#include "Structure/StructureTreeWalk.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObject.h"
#include "Typified.StructureTreeElementDict.h"
#include "Typified.StructureTreeRootDict.h"
#include "Typified/TypifiedItem.h"
#include "WriteBackSupport.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
namespace HC = HighlevelContent;

const std::string Red = "/P <</MCID 1>> BDC 1 0 0 rg 10 10 80 80 re f EMC ";
const std::string Blue = "/P <</MCID 2>> BDC 0 0 1 rg 110 10 80 80 re f EMC ";

// A tagged page of 200 x 100 drawing the content; MCIDs 0 to 4 under key 0
// are each the K of an element of its own (0, 3 and 4 Links, 0 beside the
// OBJR of its annotation).
std::string TaggedPage(const std::string& content)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 6 0 R /MarkInfo << /Marked true >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /StructParents 0 /Contents 5 0 R "
                  "/Annots [9 0 R] >>");
    pdf.Stream(5, "", content);
    pdf.Object(6, "<< /Type /StructTreeRoot /K 7 0 R /ParentTree 8 0 R /ParentTreeNextKey 2 >>");
    pdf.Object(7, "<< /Type /StructElem /S /Document /P 6 0 R /K [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R] >>");
    pdf.Object(8, "<< /Nums [0 [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R] 1 10 0 R] >>");
    pdf.Object(9, "<< /Type /Annot /Subtype /Link /Rect [10 10 90 90] /Border [0 0 0] /StructParent 1 >>");
    pdf.Object(10, "<< /Type /StructElem /S /Link /P 7 0 R /Pg 3 0 R /K [0 << /Type /OBJR /Obj 9 0 R >>] >>");
    pdf.Object(11, "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K 1 >>");
    pdf.Object(12, "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K 2 >>");
    pdf.Object(13, "<< /Type /StructElem /S /Link /P 7 0 R /Pg 3 0 R /K 3 >>");
    pdf.Object(14, "<< /Type /StructElem /S /Link /P 7 0 R /Pg 3 0 R /K 4 >>");
    pdf.Table("/Size 15 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// Red carries Link 0 before it, Blue Link 3; Link 4 stands at the end.
const std::string Read =
    "/Link <</MCID 0>> BDC EMC " + Red + "/Link <</MCID 3>> BDC EMC " + Blue + "/Link <</MCID 4>> BDC EMC";

std::int32_t NumberOf(Tsl::CPtr<AutoTypified::IStructureTreeElementDict> element)
{
    return Tsl::CheckedCast<AutoTypified::CTypifiedItem>(element.Get())->GetBoundObject()->GetObjectNumber();
}

// The MCIDs the first page's content marks, in order.
std::vector<std::int32_t> MarkedMcids(IPdfDocument& document)
{
    Tsl::CPtr<AutoTypified::ITypifiedStream> stream = document.GetPage(0)->GetContentsAt(0);
    auto* data = stream ? dynamic_cast<CPdfObjectStream*>(stream->GetStream()) : nullptr;
    CByteArray decoded;
    if (data)
        data->ReadDecodedData(decoded, 1 << 24);
    const std::string text(decoded.begin(), decoded.end());
    std::vector<std::int32_t> found;
    for (std::size_t at = text.find("/MCID"); at != std::string::npos; at = text.find("/MCID", at + 5))
        found.push_back(std::atoi(text.c_str() + at + 5));
    return found;
}

// The MCIDs of key 0 that an element lists on the first page and the parent
// tree gives that element; an MCID listed otherwise (no entry, another
// element, listed twice) is -1 - MCID.
std::set<std::int32_t> LinkedMcids(IPdfDocument& document)
{
    Tsl::CPtr<AutoTypified::IStructureTreeRootDict> root = document.GetTrailer()->GetRoot()->GetStructTreeRoot();
    std::set<std::int32_t> linked;
    if (!root)
        return linked;
    Tsl::CPtr<HC::CParentTree> tree(new HC::CParentTree(root.Get()));
    const std::int32_t page = document.GetPage(0)->GetObject()->GetObjectNumber();
    std::map<std::int32_t, int> listings;
    std::set<std::int32_t> misfits;
    HC::WalkStructureTree(root.Get(), [&](const HC::TStructureItem& item) {
        using TKind = HC::TStructureItem::TKind;
        if ((item.kind != TKind::Mcid && item.kind != TKind::Mcr) || item.inStream || item.page != page)
            return;
        const auto mcid = static_cast<std::int32_t>(item.mcid);
        ++listings[mcid];
        Tsl::CPtr<AutoTypified::IStructureTreeElementDict> owner = tree->GetEntry(0, mcid);
        if (!owner || NumberOf(owner) != NumberOf(item.element))
            misfits.insert(mcid);
    });
    for (const auto& [mcid, count] : listings)
        linked.insert(count == 1 && !misfits.count(mcid) ? mcid : -1 - mcid);
    return linked;
}

class UnpaintedSequences : public PixelTest::CDrawingTest {
protected:
    UnpaintedSequences() : CDrawingTest("quillon-unpainted-") {}

    void ExpectDrawnAs(const fs::path& written, const std::string& expected)
    {
        const fs::path a = folder / "expected.pdf";
        std::ofstream(a, std::ios::binary) << expected;
        EXPECT_EQ(PixelTest::DifferingPixels(Draw(a, "expected"), Draw(written, "written")), 0) << "pdftoppm";
        EXPECT_EQ(PixelTest::DifferingPixels(DrawWithMutool(a, "expected"), DrawWithMutool(written, "written")), 0)
            << "mutool draw";
    }
};

struct TEditRow {
    const char* name;
    std::function<void(HC::IContent&)> edit;
    // The MCIDs written, in order, and the page drawn as this content.
    std::vector<std::int32_t> marked;
    std::string drawnAs;
};

void Move(HC::IContent& content, std::int32_t from, std::int32_t to)
{
    Tsl::CPtr<HC::IContentItem> item(content.GetAt(from));
    content.DeleteAt(from);
    content.InsertAt(item.Get(), to, true);
}

TEST_F(UnpaintedSequences, AnItemTakesTheSequencesItCarriesWhereItGoesAndTheRestStay)
{
    const std::vector<TEditRow> rows = {
        {"as read", nullptr, {0, 1, 3, 2, 4}, Read},
        {"the first item deleted",
         [](HC::IContent& content) { content.DeleteAt(0); },
         {3, 2, 4},
         "/Link <</MCID 3>> BDC EMC " + Blue + "/Link <</MCID 4>> BDC EMC"},
        {"the last item deleted",
         [](HC::IContent& content) { content.DeleteAt(1); },
         {0, 1, 4},
         "/Link <</MCID 0>> BDC EMC " + Red + "/Link <</MCID 4>> BDC EMC"},
        {"the first item moved to the end", [](HC::IContent& content) { Move(content, 0, 1); }, {3, 2, 0, 1, 4}, Read},
        {"the last item moved to the start", [](HC::IContent& content) { Move(content, 1, 0); }, {3, 2, 0, 1, 4}, Read},
        {"the first item replaced by a copy of it",
         [](HC::IContent& content) { content.ReplaceRange(0, 1, content.GetAt(0)->Clone()); },
         {0, 1, 3, 2, 4},
         Read},
    };
    for (const TEditRow& row : rows) {
        SCOPED_TRACE(row.name);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(TaggedPage(Read));
        ASSERT_TRUE(opened.document);
        EXPECT_TRUE(WriteBack::RewritePage(opened.document->GetPage(0), row.edit));
        const fs::path first = folder / "first.pdf";
        ASSERT_TRUE(WriteBack::SaveChecked(*opened.document, first));
        const std::set<std::int32_t> expected(row.marked.begin(), row.marked.end());
        EXPECT_EQ(MarkedMcids(*opened.document), row.marked);
        EXPECT_EQ(LinkedMcids(*opened.document), expected);
        ExpectDrawnAs(first, TaggedPage(row.drawnAs));
        // Reopened and written back as read: the same.
        PageListTest::TOpenedBytes reopened = PageListTest::OpenBytes(QuillonTest::ReadWholeFile(first));
        ASSERT_TRUE(reopened.document);
        EXPECT_TRUE(WriteBack::RewritePage(reopened.document->GetPage(0)));
        const fs::path second = folder / "second.pdf";
        ASSERT_TRUE(WriteBack::SaveChecked(*reopened.document, second));
        EXPECT_EQ(MarkedMcids(*reopened.document), row.marked);
        EXPECT_EQ(LinkedMcids(*reopened.document), expected);
    }
}

// A sequence carried by an item that goes into another page's content goes
// no further: its MCID is numbered under the page it was read from, whose
// structure lets go of it with the deletion.
TEST_F(UnpaintedSequences, AnItemMovedToAnotherContentCarriesNoneOfTheSequencesOfItsFirst)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(TaggedPage(Read));
    ASSERT_TRUE(opened.document);
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    Tsl::CPtr<HC::IContent> content = renderer->RenderPage(opened.document->GetPage(0));
    Tsl::CPtr<HC::IContent> other = Tsl::CreateObject<HC::IContent>(u"PdfService.IContent");
    other->SetDocument(dynamic_cast<CPdfDocument*>(opened.document.Get()));
    Tsl::CPtr<HC::IContentItem> item(content->GetAt(0));
    content->DeleteAt(0);
    other->InsertAt(item.Get(), 0, true);
    const HC::CCarriedSequences* carried = HC::CarriedSequencesOf(item.Get());
    ASSERT_NE(carried, nullptr);
    EXPECT_TRUE(carried->before.empty());
    EXPECT_EQ(LinkedMcids(*opened.document).count(0), 0u);
}

// The renderer gives a sequence that paints nothing to the item after it,
// nested sequences and points inside their own, and keeps those after the
// last item (one left open there too) at the content's end; a clip set
// inside one holds none of them.
TEST_F(UnpaintedSequences, TheRendererGivesEachSequenceToTheItemReadAfterIt)
{
    const std::string content = "/Sect <</MCID 0>> BDC /Link <</MCID 3>> BDC 0 0 100 100 re W n EMC /Note MP EMC " +
                                Red + "/Link <</MCID 4>> BDC";
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(TaggedPage(content));
    ASSERT_TRUE(opened.document);
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    Tsl::CPtr<HC::IContent> read = renderer->RenderPage(opened.document->GetPage(0));
    ASSERT_EQ(read->GetSize(), 1);
    const HC::CCarriedSequences* carried = HC::CarriedSequencesOf(read->GetAt(0));
    ASSERT_NE(carried, nullptr);
    ASSERT_EQ(carried->before.size(), 1u);
    EXPECT_EQ(carried->before[0].sequence->GetMCID(), 0);
    // The point inside it, which no item took, is kept inside it too.
    ASSERT_EQ(carried->before[0].inside.size(), 2u);
    EXPECT_EQ(carried->before[0].inside[0].sequence->GetMCID(), 3);
    EXPECT_TRUE(carried->before[0].inside[1].sequence->IsPoint());
    EXPECT_EQ(carried->before[0].enclosing->GetSize(), 0);
    // The clip set inside the Link is the item's, outside any sequence.
    HC::IClipRegion* clips = read->GetAt(0)->GetGraphicState()->GetClipRegion();
    ASSERT_NE(clips, nullptr);
    ASSERT_EQ(clips->GetSize(), 1);
    EXPECT_EQ(clips->GetAt(0)->AsGraphicsClipPath()->GetMarkedContentItems()->GetSize(), 0);
    auto* own = dynamic_cast<HC::CContent*>(read.Get());
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->GetTrailingSequences().size(), 1u);
    EXPECT_EQ(own->GetTrailingSequences()[0].sequence->GetMCID(), 4);
}

// n empty Link sequences, each before a painted P, inside one Sect; and
// sequences that paint nothing nested n deep, before one painted P: reading
// and writing them back costs in proportion to n (counted as the entries of
// marked-content stacks read), and each is written once.
TEST_F(UnpaintedSequences, ReadingAndWritingThemCostsInProportionToTheirNumber)
{
    const auto flat = [](int n) {
        std::string content = "/Sect BMC ";
        for (int i = 0; i < n; ++i)
            content += "/Link <</MCID " + std::to_string(2 * i) + ">> BDC EMC /P <</MCID " + std::to_string(2 * i + 1) +
                       ">> BDC " + std::to_string(i % 200) + " " + std::to_string(i / 200) + " 1 1 re f EMC ";
        return std::make_pair(content + "EMC", 2 * n);
    };
    const auto nested = [](int n) {
        std::string content;
        for (int i = 0; i < n; ++i)
            content += "/Span <</MCID " + std::to_string(i) + ">> BDC ";
        for (int i = 0; i < n; ++i)
            content += "EMC ";
        return std::make_pair(content + "/P <</MCID " + std::to_string(n) + ">> BDC 0 0 10 10 re f EMC", n + 1);
    };
    const std::vector<std::pair<const char*, std::function<std::pair<std::string, int>(int)>>> shapes = {
        {"flat", flat}, {"nested", nested}};
    for (const auto& [name, shape] : shapes) {
        SCOPED_TRACE(name);
        std::vector<std::int64_t> read;
        for (const int n : {200, 800}) {
            const auto [content, mcids] = shape(n);
            QuillonTest::CPdfTextBuilder pdf;
            pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
            pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
            pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>");
            pdf.Stream(4, "", content);
            pdf.Table("/Size 5 /Root 1 0 R");
            pdf.StartXref();
            PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(pdf.Text());
            ASSERT_TRUE(opened.document);
            const std::int64_t before = HC::CMarkedContentItems::GetEntriesRead();
            EXPECT_TRUE(WriteBack::RewritePage(opened.document->GetPage(0)));
            read.push_back(HC::CMarkedContentItems::GetEntriesRead() - before);
            std::vector<std::int32_t> expected;
            for (int i = 0; i < mcids; ++i)
                expected.push_back(i);
            EXPECT_EQ(MarkedMcids(*opened.document), expected);
        }
        EXPECT_GT(read[0], 0);
        EXPECT_LE(read[1], 5 * read[0]) << read[0] << " entries read at 200, " << read[1] << " at 800";
    }
}

} // namespace
