// The transformer's item writers, graphics-state emission and text run
// writer: small pages are interpreted by the renderer, written back by the
// transformer, and the new content stream is read (its operators) and
// interpreted again (its items and glyph positions).
#include "ErrorTestSupport.h"
#include "Fonts/FontCode.h"
#include "Highlevel/FormItem.h"
#include "ItemsTestSupport.h"
#include "Objects/PdfObjectStream.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "Quillon/Document.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Quillon/HighlevelTransformer.h"
#include "SaveTestSupport.h"
#include "Typified.GraphicsStateParameterDict.h"
#include "Typified.GroupAttributesDict.h"
#include "Typified.ImageDict.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.SoftMaskDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.XObjectDict.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
namespace HC = HighlevelContent;
using HighlevelTests::Kinds;

struct TStream {
    std::int32_t number;
    std::string entries;
    std::string data;
};

// Fonts of the test files: F1 Helvetica; F2 a simple font whose a, b and c
// are half an em wide; F3 a composite font that writes vertically (every
// code advances 1 em downwards, F3's W2 makes code 2 advance 0.8 em).
const char* const FontObjects[] = {
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /HalfEm /FirstChar 97 /LastChar 99 /Widths [500 500 500] "
    "/FontDescriptor 9 0 R >>",
    "<< /Type /Font /Subtype /Type0 /BaseFont /Vert /Encoding /Identity-V /DescendantFonts [8 0 R] >>",
};

std::string PageFile(const std::string& content, const std::string& resources = "",
                     const std::vector<TStream>& streams = {})
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 4 0 R /F2 5 0 R "
                  "/F3 6 0 R >> " +
                      resources + " >> /Contents 7 0 R >>");
    pdf.Object(4, FontObjects[0]);
    pdf.Object(5, FontObjects[1]);
    pdf.Object(6, FontObjects[2]);
    pdf.Stream(7, "", content);
    pdf.Object(8, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Vert /CIDSystemInfo << /Registry (Adobe) "
                  "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 9 0 R /DW2 [880 -1000] "
                  "/W2 [2 [-800 500 880]] >>");
    pdf.Object(9, "<< /Type /FontDescriptor /FontName /Vert /Flags 4 /FontBBox [0 -200 1000 900] /Ascent 900 "
                  "/Descent -200 /CapHeight 700 /StemV 80 /ItalicAngle 0 >>");
    for (const TStream& stream : streams)
        pdf.Stream(stream.number, stream.entries, stream.data);
    pdf.Table("/Size 40 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

struct TGlyph {
    double x;
    double y;
};

class TransformerWritersTest : public ::testing::Test {
protected:
    AutoTypified::IPageObject* Open(const std::string& bytes)
    {
        m_opened = PageListTest::OpenBytes(bytes);
        EXPECT_NE(m_opened.document, nullptr);
        m_page = m_opened.document ? m_opened.document->GetPage(0) : nullptr;
        return m_page;
    }
    Tsl::CPtr<HC::IContent> Render()
    {
        Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
        return renderer->RenderPage(m_page);
    }
    void Write(HC::IContent* content, std::int32_t textMode = 1, bool replaceResources = false)
    {
        Tsl::CPtr<HC::IContentTransformer> transformer =
            Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName);
        transformer->SetTextMode(textMode);
        transformer->WriteToPage(content, Tsl::CPtr<AutoTypified::IPageObject>(m_page), replaceResources);
    }
    // Opens, interprets, writes back and returns the new content stream.
    std::string RoundTrip(const std::string& bytes, std::int32_t textMode = 1)
    {
        if (!Open(bytes))
            return std::string();
        m_before = Render();
        Write(m_before.Get(), textMode);
        m_after = Render();
        return StreamText();
    }
    std::string StreamText()
    {
        std::string text;
        for (std::int32_t i = 0; i < m_page->GetContentsCount(); ++i) {
            auto* data = dynamic_cast<CPdfObjectStream*>(m_page->GetContentsAt(i)->GetStream());
            CByteArray bytes;
            if (data)
                data->ReadDecodedData(bytes, 1 << 20);
            text.append(bytes.begin(), bytes.end());
        }
        return text;
    }
    // Every glyph origin on the page, in item order.
    static std::vector<TGlyph> Glyphs(HC::IContent& content)
    {
        std::vector<TGlyph> glyphs;
        for (std::int32_t i = 0; i < content.GetSize(); ++i) {
            HC::IContentItem* item = content.GetAt(i);
            if (item->GetType() != HC::ContentItemKind_TextRun)
                continue;
            HC::ITextRun* run = item->AsTextRun();
            for (std::int32_t k = 0; k < run->GetGlyphCount(); ++k) {
                const CPdfPoint origin = run->GetGlyph(k)->GetOrigin();
                glyphs.push_back({origin.X, origin.Y});
            }
        }
        return glyphs;
    }
    void ExpectSameGlyphs(const std::string& what)
    {
        ASSERT_TRUE(m_before && m_after) << what;
        const std::vector<TGlyph> before = Glyphs(*m_before);
        const std::vector<TGlyph> after = Glyphs(*m_after);
        ASSERT_EQ(before.size(), after.size()) << what;
        ASSERT_FALSE(before.empty()) << what;
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_NEAR(after[i].x, before[i].x, 0.01) << what << ", glyph " << i;
            EXPECT_NEAR(after[i].y, before[i].y, 0.01) << what << ", glyph " << i;
        }
    }
    // The saved document passes qpdf's check.
    void ExpectSavedFileClean()
    {
        Tsl::CPtr<IPdfSavingParams> params = SaveTest::ReadableParams();
        const std::string saved = SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(m_opened.document.Get()), params.Get());
        SaveTest::ExpectQpdfClean(saved);
    }
    Tsl::CPtr<AutoTypified::IResourceDict> Resources() { return m_page->GetResources(); }

    PageListTest::TOpenedBytes m_opened;
    AutoTypified::IPageObject* m_page = nullptr;
    Tsl::CPtr<HC::IContent> m_before;
    Tsl::CPtr<HC::IContent> m_after;
};

// The text between two marks of the written stream (the end of the first,
// the start of the second).
std::string Between(const std::string& text, const std::string& first, const std::string& second)
{
    const std::size_t start = text.find(first);
    if (start == std::string::npos)
        return "<no " + first + ">";
    const std::size_t from = start + first.size();
    const std::size_t end = text.find(second, from);
    if (end == std::string::npos)
        return "<no " + second + ">";
    std::string between = text.substr(from, end - from);
    // Separators as single spaces, none at the ends.
    std::string result;
    for (char c : between) {
        const bool space = c == ' ' || c == '\n' || c == '\r';
        if (space && (result.empty() || result.back() == ' '))
            continue;
        result += space ? ' ' : c;
    }
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// ---------------------------------------------------------------------------
// Text run writer

TEST_F(TransformerWritersTest, GlyphOriginsComeBackInBothTextModes)
{
    struct TCase {
        const char* what;
        const char* text;
    } const cases[] = {
        {"one string", "BT /F1 12 Tf 10 100 Td (Hello) Tj ET"},
        {"TJ adjustments", "BT /F1 12 Tf 10 100 Td [(He) -250 (llo) 1200 (W) -3000 (or) 40000 (ld)] TJ ET"},
        {"horizontal scaling", "BT /F1 12 Tf 80 Tz 10 100 Td (Scaled text) Tj ET"},
        {"character spacing", "BT /F1 12 Tf 1.5 Tc 10 100 Td (Spaced) Tj ET"},
        {"word spacing", "BT /F1 12 Tf 4 Tw 10 100 Td (a few words here) Tj ET"},
        {"text rise", "BT /F1 12 Tf 10 100 Td (low) Tj 3 Ts (high) Tj -2 Ts (lower) Tj ET"},
        {"all of them", "BT /F1 10 Tf 120 Tz 2 Tc 3 Tw 1 Ts 10 100 Td [(A b) -500 (c d)] TJ ET"},
        {"rotated line", "BT /F1 12 Tf 0.7071 0.7071 -0.7071 0.7071 50 50 Tm (Slanted) Tj ET"},
        {"several lines", "BT /F1 12 Tf 14 TL 10 150 Td (one) Tj T* (two) Tj (three) ' 20 -30 Td (four) Tj ET"},
        {"scaled CTM", "2 0 0 2 5 5 cm BT /F1 8 Tf 10 40 Td (Under a cm) Tj ET"},
        {"Tm scaled into the font size", "BT /F1 1 Tf 12 0 0 12 10 100 Tm (Unit size) Tj ET"},
        {"two fonts on one line", "BT /F1 12 Tf 10 100 Td (abc) Tj /F2 12 Tf (abc) Tj /F1 9 Tf (def) Tj ET"},
        {"vertical font", "BT /F3 10 Tf 100 150 Td <00010002000300020001> Tj ET"},
        {"vertical with adjustments and spacing",
         "BT /F3 10 Tf 1 Tc 100 150 Td [<0001> 300 <0002> -2000 <0003>] TJ 0 -60 Td <0002> Tj ET"},
    };
    for (const TCase& c : cases) {
        for (std::int32_t mode = 0; mode <= 1; ++mode) {
            const std::string what = std::string(c.what) + ", text mode " + std::to_string(mode);
            const std::string written = RoundTrip(PageFile(c.text), mode);
            ExpectSameGlyphs(what);
            EXPECT_EQ(written.find(" Tc"), std::string::npos) << what << ": " << written;
            EXPECT_EQ(written.find(" Tz"), std::string::npos) << what << ": " << written;
        }
    }
    ExpectSavedFileClean();
}

TEST_F(TransformerWritersTest, ARunAtItsNaturalAdvancesIsOneStringPlacedOnce)
{
    const std::string written = RoundTrip(PageFile("BT /F1 12 Tf 10 100 Td (abc) Tj ET"));
    EXPECT_EQ(Count(written, "Td"), 1u) << written;
    EXPECT_EQ(Count(written, "Tm"), 0u) << written;
    EXPECT_NE(written.find("(abc)Tj"), std::string::npos) << written;
    EXPECT_NE(written.find("10 100 Td"), std::string::npos) << written;
}

TEST_F(TransformerWritersTest, AdjustmentsByTextMode)
{
    // The second glyph stands 0.05 em right of its natural place, the third
    // 2 em, the fourth 31 em (a new position of its own).
    const char* text = "BT /F2 10 Tf 10 100 Td [(a) -50 (b) -2000 (c) -31000 (a)] TJ ET";
    const std::string precise = RoundTrip(PageFile(text), 1);
    ExpectSameGlyphs("text mode 1");
    EXPECT_NE(precise.find("[(a)-50(b)-2000(c)]TJ"), std::string::npos) << precise;
    EXPECT_EQ(Count(precise, "Td"), 2u) << precise;

    const std::string coarse = RoundTrip(PageFile(text), 0);
    EXPECT_NE(coarse.find("[(ab)-2050(c)]TJ"), std::string::npos) << coarse;
    const std::vector<TGlyph> glyphs = Glyphs(*m_after);
    ASSERT_EQ(glyphs.size(), 4u);
    // The dropped adjustment of 0.05 em (0.5 pt) leaves b behind by as much;
    // c, which takes it up, is back at its place.
    EXPECT_NEAR(glyphs[1].x, 15, 1e-6);
    EXPECT_NEAR(glyphs[2].x, 40.5, 1e-6);
}

TEST_F(TransformerWritersTest, TwoByteCodesAreWrittenHighByteFirst)
{
    const std::string written = RoundTrip(PageFile("BT /F3 10 Tf 100 150 Td <0102> Tj ET"));
    ASSERT_EQ(Glyphs(*m_after).size(), 1u);
    EXPECT_EQ(m_after->GetAt(0)->AsTextRun()->GetGlyph(0)->GetCode().Value, 0x0102);
}

TEST_F(TransformerWritersTest, TextModeZeroContinuesARunThatStartsWhereTheLastEnded)
{
    const std::string written = RoundTrip(PageFile("BT /F2 10 Tf 10 100 Td (ab) Tj 0 0 1 rg (c) Tj ET"), 0);
    ExpectSameGlyphs("a colour between");
    // The colour ends the string in progress.
    EXPECT_EQ(Count(written, "Tj"), 2u) << written;

    const std::string joined = RoundTrip(PageFile("BT /F2 10 Tf 10 100 Td (ab) Tj 10 0 Td (c) Tj ET"), 0);
    ExpectSameGlyphs("continued");
    EXPECT_NE(joined.find("(abc)Tj"), std::string::npos) << joined;
    EXPECT_EQ(Count(joined, "Td"), 1u) << joined;
}

// Mend: a run continued on the same line but shifted across the baseline is
// not drawn on the old baseline (the continuation test looks at both
// directions).
TEST_F(TransformerWritersTest, ContinuationKeepsTheCrossBaselineOffset)
{
    // c starts exactly where ab ended along the line, 5 pt higher.
    const std::string written = RoundTrip(PageFile("BT /F2 10 Tf 10 100 Td (ab) Tj 10 5 Td (c) Tj ET"), 0);
    ExpectSameGlyphs("shifted up");
    const std::vector<TGlyph> glyphs = Glyphs(*m_after);
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_NEAR(glyphs[2].x, 20, 1e-6);
    EXPECT_NEAR(glyphs[2].y, 105, 1e-6) << written;
    EXPECT_NE(written.find("10 5 Td"), std::string::npos) << written;

    // Shifted by a rise, which the run carries in its matrix.
    RoundTrip(PageFile("BT /F2 10 Tf 10 100 Td (ab) Tj 4 Ts (c) Tj ET"), 0);
    ExpectSameGlyphs("raised");
}

// Mend: a move is written when the text matrix has moved though the line
// matrix is the one wanted: a glyph back at the start of the line, too far
// for an adjustment, gets 0 0 Td.
TEST_F(TransformerWritersTest, AMoveIsWrittenWhenOnlyTheTextMatrixMoved)
{
    const std::string line(70, 'a');
    const std::string written = RoundTrip(PageFile("BT /F2 10 Tf 10 100 Td (" + line + ") Tj 0 0 Td (b) Tj ET"), 1);
    ExpectSameGlyphs("back to the line start");
    const std::vector<TGlyph> glyphs = Glyphs(*m_after);
    ASSERT_EQ(glyphs.size(), 71u);
    EXPECT_NEAR(glyphs.back().x, 10, 1e-6) << written;
    EXPECT_NE(written.find("0 0 Td"), std::string::npos) << written;
}

TEST_F(TransformerWritersTest, AVerticalRunIsPlacedAlongY)
{
    const std::string written =
        RoundTrip(PageFile("BT /F3 10 Tf 100 150 Td [<0001> 300 <0002> -2000 <0003>] TJ ET"), 1);
    ExpectSameGlyphs("vertical");
    const std::vector<TGlyph> glyphs = Glyphs(*m_after);
    ASSERT_EQ(glyphs.size(), 3u);
    // 1 em down, 0.3 em further down; 0.8 em down, 2 em back up.
    EXPECT_NEAR(glyphs[0].y, 150, 1e-6);
    EXPECT_NEAR(glyphs[1].y, 150 - 10 - 3, 1e-6);
    EXPECT_NEAR(glyphs[2].y, 150 - 13 - 8 + 20, 1e-6);
    for (const TGlyph& glyph : glyphs)
        EXPECT_NEAR(glyph.x, glyphs[0].x, 1e-6);
    EXPECT_NE(written.find(")300("), std::string::npos) << written;
    EXPECT_NE(written.find(")-2000("), std::string::npos) << written;
    EXPECT_EQ(Count(written, "TJ"), 1u) << written;
}

// ---------------------------------------------------------------------------
// Graphics-state emission

TEST_F(TransformerWritersTest, OnlyTheDifferingOperatorsAreWritten)
{
    const std::string resources = "/ExtGState << /G1 << /CA 0.5 /BM /Multiply >> /G2 << /ca 0.25 /OP true >> >>";
    struct TCase {
        const char* what;
        const char* change;
        const char* expected;
    } const cases[] = {
        {"nothing", "", ""},
        {"line width", "2 w", "2 w"},
        {"line width within the tolerance", "1.0000005 w", ""},
        {"cap, join and miter", "1 J 2 j 5 M", "1 J 2 j 5 M"},
        {"dash", "[3 1] 0 d", "[3 1]0 d"},
        {"rendering intent", "/Perceptual ri", "/Perceptual ri"},
        {"flatness", "5 i", "5 i"},
        {"fill gray", "0.5 g", "/DeviceGray cs 0.5 g"},
        {"stroke CMYK", "0 1 0 0 K", "/DeviceCMYK CS 0 1 0 0 K"},
        {"fill RGB only", "1 0 0 rg", "1 0 0 rg"},
        {"a translation", "1 0 0 1 5 10 cm", "1 0 0 1 5 10 cm"},
        {"alpha and blend mode", "/G1 gs", "/ExtGs0 gs"},
        {"overprint", "/G2 gs", "/ExtGs0 gs"},
    };
    for (const TCase& c : cases) {
        const std::string text = std::string("0 0 10 10 re S ") + c.change + " 20 20 10 10 re S";
        const std::string written = RoundTrip(PageFile(text, resources));
        EXPECT_EQ(Between(written, "10 10 re S", "20 20 10 10 re"), c.expected) << c.what << ": " << written;
    }
}

TEST_F(TransformerWritersTest, ExtGStateParametersGoIntoANewDictionary)
{
    const std::string resources = "/ExtGState << /G1 << /CA 0.5 /BM /Multiply >> /G0 << /CA 1 /BM /Normal >> >>";
    const std::string written =
        RoundTrip(PageFile("0 0 10 10 re S /G1 gs 20 20 10 10 re S /G0 gs 40 40 10 10 re S", resources));
    Tsl::CPtr<AutoTypified::IGraphicsStateParameterDict> first = Resources()->GetExtGStateEntry("ExtGs0");
    Tsl::CPtr<AutoTypified::IGraphicsStateParameterDict> second = Resources()->GetExtGStateEntry("ExtGs1");
    ASSERT_TRUE(first && second) << written;
    EXPECT_EQ(first->GetCA(), 0.5);
    ASSERT_EQ(first->GetBMCount(), 1);
    EXPECT_EQ(first->GetBMAt(0), BlendMode_Multiply);
    EXPECT_FALSE(first->Hasca());
    EXPECT_EQ(second->GetCA(), 1.0);
    EXPECT_EQ(second->GetBMAt(0), BlendMode_Normal);
    EXPECT_NE(written.find("/ExtGs0 gs"), std::string::npos) << written;
    EXPECT_NE(written.find("/ExtGs1 gs"), std::string::npos) << written;
}

// Mend: a soft mask keeps the space it was set in. Its gs is written at the
// item's CTM, so a mask set under another CTM gets a copy of its group form
// whose matrix maps it back (form matrix x CTM at the mask x CTM⁻¹ at the gs).
TEST_F(TransformerWritersTest, ASoftMaskKeepsTheSpaceItWasSetIn)
{
    const std::string resources = "/ExtGState << /Gm << /SMask << /Type /Mask /S /Luminosity /G 10 0 R >> >> >>";
    const std::string mask = "/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Group << /S /Transparency >>";
    const std::string written = RoundTrip(PageFile("q 2 0 0 2 0 0 cm /Gm gs 0.5 0 0 0.5 0 0 cm 0 0 80 80 re f Q",
                                                   resources, {{10, mask, "1 g 0 0 50 50 re f"}}));
    Tsl::CPtr<AutoTypified::IGraphicsStateParameterDict> gs = Resources()->GetExtGStateEntry("ExtGs0");
    ASSERT_NE(gs, nullptr) << written;
    Tsl::CPtr<AutoTypified::ISoftMaskDict> smask = gs->GetSMaskDict();
    ASSERT_NE(smask, nullptr);
    Tsl::CPtr<AutoTypified::IType1FormDict> group = smask->GetG();
    ASSERT_NE(group, nullptr);
    const CPdfMatrix matrix = group->GetMatrix();
    const double expected[6] = {2, 0, 0, 2, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(matrix.Elements[i], expected[i], 1e-9) << i;
    // The mask of the file is left as it was.
    Tsl::CPtr<AutoTypified::IGraphicsStateParameterDict> original = Resources()->GetExtGStateEntry("Gm");
    ASSERT_NE(original, nullptr);
    EXPECT_FALSE(original->GetSMaskDict()->GetG()->HasMatrix());
    ExpectSavedFileClean();
}

// The mask set before a scale keeps its place: the item's CTM is the scale,
// the mask's space the one before it, so its group is drawn at half size.
TEST_F(TransformerWritersTest, ASoftMaskSetBeforeTheItemsScaleKeepsItsPlace)
{
    const std::string resources = "/ExtGState << /Gm << /SMask << /Type /Mask /S /Luminosity /G 10 0 R >> >> >>";
    const std::string mask = "/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Group << /S /Transparency >>";
    const std::string written = RoundTrip(PageFile("q /Gm gs 2 0 0 2 10 0 cm 0 0 40 40 re f Q", resources,
                                                   {{10, mask, "1 g 0 0 50 50 re f"}}));
    Tsl::CPtr<AutoTypified::IGraphicsStateParameterDict> gs = Resources()->GetExtGStateEntry("ExtGs0");
    ASSERT_NE(gs, nullptr) << written;
    Tsl::CPtr<AutoTypified::IType1FormDict> group = gs->GetSMaskDict()->GetG();
    ASSERT_NE(group, nullptr);
    const CPdfMatrix matrix = group->GetMatrix();
    const double expected[6] = {0.5, 0, 0, 0.5, -5, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(matrix.Elements[i], expected[i], 1e-9) << i << "\n" << written;
    ExpectSavedFileClean();
}

// Mend: a change of flatness alone is written with i, and makes no ExtGState
// (an empty dictionary and its gs).
TEST_F(TransformerWritersTest, AFlatnessChangeMakesNoExtGState)
{
    const std::string written = RoundTrip(PageFile("0 0 10 10 re S 5 i 20 20 10 10 re S 1 i 40 40 10 10 re S"));
    EXPECT_EQ(written.find("gs"), std::string::npos) << written;
    EXPECT_EQ(Count(written, " i"), 2u) << written;
    EXPECT_FALSE(Resources()->HasExtGState());
}

// Mend: an item whose rendering intent is empty writes no ri.
TEST_F(TransformerWritersTest, NoRenderingIntentWithAnEmptyName)
{
    ASSERT_TRUE(Open(PageFile("0 0 10 10 re S 20 20 10 10 re S")));
    Tsl::CPtr<HC::IContent> content = Render();
    ASSERT_EQ(content->GetSize(), 2);
    content->GetAt(0)->GetGraphicState()->SetRenderingIntent(Tsl::CString(""));
    content->GetAt(1)->GetGraphicState()->SetRenderingIntent(Tsl::CString("Saturation"));
    Write(content.Get());
    const std::string written = StreamText();
    EXPECT_EQ(Count(written, "ri"), 1u) << written;
    EXPECT_EQ(Between(written, "10 10 re S", "20 20 10 10 re"), "/Saturation ri") << written;
}

TEST_F(TransformerWritersTest, AColourInAResourceSpaceGetsItsNameOnce)
{
    const std::string resources = "/ColorSpace << /Cs1 [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] >>";
    const std::string written = RoundTrip(PageFile(
        "/Cs1 cs 0.2 0.3 0.4 sc 0 0 10 10 re f 0.5 0.5 0.5 sc 20 20 10 10 re f 1 0 0 rg 40 40 10 10 re f", resources));
    // The entry that holds the space already names it.
    EXPECT_EQ(Count(written, "/Cs1 cs"), 1u) << written;
    EXPECT_NE(written.find("0.2 0.3 0.4 sc"), std::string::npos) << written;
    EXPECT_NE(written.find("0.5 0.5 0.5 sc"), std::string::npos) << written;
    EXPECT_NE(written.find("/DeviceRGB cs 1 0 0 rg"), std::string::npos) << written;
    EXPECT_EQ(Resources()->GetColorSpaceEntryCount(), 1);
    Tsl::CPtr<AutoTypified::IColourSpace> stored = Resources()->GetColorSpaceEntry("Cs1");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetFamily(), ColourSpaceFamily_CalRGB);
    ExpectSavedFileClean();
}

TEST_F(TransformerWritersTest, AFillColourChangeGoesIntoTheOpenTextObject)
{
    const std::string written = RoundTrip(PageFile("BT /F1 12 Tf 10 100 Td (a) Tj ET 1 0 0 rg 0 0 10 10 re f"));
    const std::size_t et = written.find("ET");
    const std::size_t rg = written.find("1 0 0 rg");
    ASSERT_NE(rg, std::string::npos) << written;
    EXPECT_LT(rg, et) << written;
    EXPECT_LT(et, written.find("re f")) << written;
}

TEST_F(TransformerWritersTest, AFontChangeOnlyInSizeWritesOneTf)
{
    const std::string written = RoundTrip(PageFile("BT /F1 12 Tf 10 100 Td (a) Tj /F1 20 Tf (b) Tj ET"));
    EXPECT_NE(written.find("/F1 12 Tf"), std::string::npos) << written;
    EXPECT_NE(written.find("/F1 20 Tf"), std::string::npos) << written;
    EXPECT_EQ(Count(written, "Tf"), 2u) << written;
    ExpectSameGlyphs("font sizes");
}

// ---------------------------------------------------------------------------
// Item writers

const std::string ImageEntries = "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
                                 "/BitsPerComponent 8";

TEST_F(TransformerWritersTest, TheSameImageTwiceKeepsOneName)
{
    const std::string written = RoundTrip(PageFile("q 10 0 0 10 0 0 cm /Im1 Do Q q 10 0 0 10 20 0 cm /Im1 Do Q",
                                                   "/XObject << /Im1 10 0 R >>", {{10, ImageEntries, "abc"}}));
    EXPECT_EQ(Count(written, "/Im1 Do"), 2u) << written;
    EXPECT_EQ(Kinds(*m_after), (std::vector<std::int32_t>{HC::ContentItemKind_Picture, HC::ContentItemKind_Picture}));
    ExpectSavedFileClean();
}

// The resource-name creator gives an object the name the resources already
// give it, and never takes over a name that holds another object (the
// resources may be shared with other pages).
TEST_F(TransformerWritersTest, ObjectNamesNeverTakeOverAnotherObjectsName)
{
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Im0 10 0 R "
                             "/Im2 10 0 R >> >>";
    ASSERT_TRUE(Open(PageFile("", "/XObject << /A 10 0 R /B 11 0 R /Fx 12 0 R >>",
                              {{10, ImageEntries, "abc"}, {11, ImageEntries, "def"}, {12, form, ""}})));
    Tsl::CPtr<AutoTypified::IImageDict> a = Resources()->GetXObjectEntry("A")->AsImage();
    Tsl::CPtr<AutoTypified::IImageDict> b = Resources()->GetXObjectEntry("B")->AsImage();
    Tsl::CPtr<AutoTypified::IResourceDict> formResources =
        Resources()->GetXObjectEntry("Fx")->AsType1Form()->GetResources();
    ASSERT_TRUE(a && b && formResources);
    Tsl::CPtr<IPdfResourceNameCreator> creator =
        Tsl::CreateObject<IPdfResourceNameCreator>(ResourceNameCreatorClassName);
    creator->SetResources(formResources.Get());
    EXPECT_EQ(creator->AddImage(b.Get()), Tsl::CString("Im1"));
    EXPECT_EQ(creator->AddImage(b.Get()), Tsl::CString("Im1"));
    EXPECT_EQ(creator->AddImage(a.Get()), Tsl::CString("Im0"));
    EXPECT_EQ(formResources->GetXObjectEntry("Im0")->GetUniqueId(), a->GetUniqueId());
    EXPECT_EQ(formResources->GetXObjectEntry("Im1")->GetUniqueId(), b->GetUniqueId());
    creator->SetResources(Resources().Get());
    EXPECT_EQ(creator->AddImage(b.Get()), Tsl::CString("B"));
}

TEST_F(TransformerWritersTest, AnInlineImageInAResourceSpaceNamesItAgain)
{
    const std::string written = RoundTrip(PageFile("q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /Ix ID \x01 EI Q",
                                                   "/ColorSpace << /Ix [/Indexed /DeviceRGB 1 <FF000000FF00>] >>"));
    // The resources already hold the space: its name serves, and no second
    // entry is made.
    EXPECT_NE(written.find("/CS/Ix"), std::string::npos) << written;
    Tsl::CPtr<AutoTypified::IColourSpace> stored = Resources()->GetColorSpaceEntry("Ix");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetFamily(), ColourSpaceFamily_Indexed);
    EXPECT_EQ(Resources()->GetColorSpaceEntry("CsIm0"), nullptr);
    EXPECT_EQ(Kinds(*m_after), (std::vector<std::int32_t>{HC::ContentItemKind_InlinePicture}));
    // The interpreted item keeps its own image.
    EXPECT_EQ(
        std::string(m_before->GetAt(0)->AsInlinePicture()->GetInlineImage()->GetDictionaryText().c_str()).find("CsIm"),
        std::string::npos);
    ExpectSavedFileClean();
}

TEST_F(TransformerWritersTest, AShadingIsPaintedBySh)
{
    const std::string written = RoundTrip(
        PageFile("/Sh1 sh", "/Shading << /Sh1 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
                            "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>"));
    EXPECT_NE(written.find("/Sh1 sh"), std::string::npos) << written;
    EXPECT_EQ(Kinds(*m_after), (std::vector<std::int32_t>{HC::ContentItemKind_Shading}));
}

// A group as read is painted again by the form it came from.
TEST_F(TransformerWritersTest, AGroupAsReadIsPaintedByItsOwnForm)
{
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >>";
    const std::string written =
        RoundTrip(PageFile("2 0 0 2 10 10 cm /Fx Do", "/XObject << /Fx 10 0 R >>",
                           {{10, form, "0 0 10 10 re f 20 20 10 10 re S 1 0 0 rg 40 40 5 5 re f"}}));
    const std::vector<std::int32_t> kinds = Kinds(*m_after);
    ASSERT_EQ(kinds, Kinds(*m_before)) << written;
    EXPECT_EQ(kinds.front(), HC::ContentItemKind_Group);
    EXPECT_EQ(Count(written, " Do"), 1u) << written;
    // Members as read are painted by the form they came from, left as it
    // was: written again, the page keeps its forms.
    EXPECT_NE(written.find("/Fx Do"), std::string::npos) << written;
    Tsl::CPtr<AutoTypified::IXObjectDict> xobject = Resources()->GetXObjectEntry("Fx");
    ASSERT_NE(xobject, nullptr);
    EXPECT_EQ(Resources()->GetXObjectEntry("Fm0"), nullptr);
    Tsl::CPtr<AutoTypified::IType1FormDict> kept = xobject->AsType1Form();
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->HasResources());
    ExpectSavedFileClean();
}

// A member changed: the group is written as a form of its own, under a new
// name, its box holding the members; the form it came from stays as it was.
TEST_F(TransformerWritersTest, AChangedGroupBecomesAFormOfItsMembers)
{
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >>";
    ASSERT_TRUE(Open(PageFile("2 0 0 2 10 10 cm /Fx Do", "/XObject << /Fx 10 0 R >>",
                              {{10, form, "0 0 10 10 re f 20 20 10 10 re S 1 0 0 rg 40 40 5 5 re f"}})));
    Tsl::CPtr<HC::IContent> content = Render();
    ASSERT_EQ(content->GetSize(), 4);
    content->GetAt(1)->Transform(CPdfMatrix{{1, 0, 0, 1, 4, 0}});
    Write(content.Get());
    const std::string written = StreamText();
    EXPECT_EQ(Count(written, " Do"), 1u) << written;
    EXPECT_NE(written.find("/Fm0 Do"), std::string::npos) << written;
    Tsl::CPtr<AutoTypified::IXObjectDict> xobject = Resources()->GetXObjectEntry("Fm0");
    ASSERT_NE(xobject, nullptr);
    EXPECT_EQ(xobject->GetSubtype(), XObjectDictSubtype_Form);
    Tsl::CPtr<AutoTypified::IType1FormDict> made = xobject->AsType1Form();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->GetGroup(), nullptr);
    EXPECT_TRUE(made->HasResources());
    // The form's box, in the space of the CTM at the Do, holds the members.
    const CPdfRect box = made->GetBBox();
    EXPECT_LE(box.Left, 0.0 + 1e-6);
    EXPECT_GE(box.Top, 45.0 - 1e-6);
    Tsl::CPtr<AutoTypified::IType1FormDict> source = Resources()->GetXObjectEntry("Fx")->AsType1Form();
    EXPECT_FALSE(source->HasResources()) << "the form of the file is not written over";
    ExpectSavedFileClean();
}

TEST_F(TransformerWritersTest, AWatermarkIsPaintedByItsForm)
{
    const std::string watermark = "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /PieceInfo << /ADBE_CompoundType "
                                  "<< /Private /Watermark >> >>";
    const std::string written =
        RoundTrip(PageFile("BT /F1 12 Tf 10 100 Td (a) Tj ET q 5 0 0 5 20 20 cm /W Do Q 0 0 5 5 re f",
                           "/XObject << /W 10 0 R >>", {{10, watermark, "0 0 1 1 re f"}}));
    EXPECT_EQ(Kinds(*m_after), (std::vector<std::int32_t>{HC::ContentItemKind_TextRun, HC::ContentItemKind_Watermark,
                                                          HC::ContentItemKind_VectorGraphics}))
        << written;
    // The name that holds the form already serves.
    EXPECT_NE(written.find("/W Do"), std::string::npos) << written;
    // No text state is written for the watermark: its Tf stays the run's.
    EXPECT_EQ(Count(written, "Tf"), 1u) << written;
    EXPECT_EQ(Resources()->GetXObjectEntryCount(), 1);
    ExpectSavedFileClean();
}

TEST_F(TransformerWritersTest, NestedGroupsNestTheirForms)
{
    const std::string group = "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >>";
    const std::string written =
        RoundTrip(PageFile("/Outer Do", "/XObject << /Outer 10 0 R >>",
                           {{10, group + " /Resources << /XObject << /A 11 0 R /B 12 0 R >> >>", "/A Do /B Do"},
                            {11, group, "0 0 10 10 re f"},
                            {12, group, "1 0 0 rg 20 20 10 10 re f"}}));
    EXPECT_EQ(Kinds(*m_after), Kinds(*m_before)) << written;
    EXPECT_EQ(Count(written, " Do"), 1u) << written;
    Tsl::CPtr<AutoTypified::IXObjectDict> outer = Resources()->GetXObjectEntry("Outer");
    ASSERT_NE(outer, nullptr) << written;
    Tsl::CPtr<AutoTypified::IType1FormDict> form = outer->AsType1Form();
    ASSERT_NE(form, nullptr);
    auto* data = dynamic_cast<CPdfObjectStream*>(form->GetStream()->GetStream());
    ASSERT_NE(data, nullptr);
    CByteArray bytes;
    data->ReadDecodedData(bytes, 1 << 20);
    const std::string inner(bytes.begin(), bytes.end());
    EXPECT_EQ(Count(inner, " Do"), 2u) << inner;
    ExpectSavedFileClean();

    // A group without members writes nothing.
    const std::string empty = RoundTrip(PageFile("/E Do 0 0 5 5 re f", "/XObject << /E 10 0 R >>", {{10, group, ""}}));
    EXPECT_EQ(Count(empty, "Do"), 0u) << empty;
    EXPECT_EQ(Kinds(*m_after), (std::vector<std::int32_t>{HC::ContentItemKind_VectorGraphics})) << empty;
}

// Mend: a form item whose name the resources do not hold as an XObject is an
// error, and no empty XObject is made under the name.
TEST_F(TransformerWritersTest, AFormItemOfAnUnknownNameIsAnError)
{
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100]";
    ASSERT_TRUE(Open(PageFile("0 0 10 10 re f", "/XObject << /Fx 10 0 R >>", {{10, form, "0 0 5 5 re f"}})));
    Tsl::CPtr<HC::IContent> content = Render();
    ASSERT_EQ(content->GetSize(), 1);
    auto addForm = [&](const char* name) {
        Tsl::CPtr<HC::CFormItem> item(new HC::CFormItem());
        item->Initialize(content.Get(), content->GetAt(0)->GetGraphicState()->Clone(),
                         Tsl::CreateObject<HC::IMarkedContentItems>(HC::MarkedContentItemsClassName), -1, false);
        item->SetFormName(Tsl::CString(name));
        content->InsertAt(item.Get(), content->GetSize(), false);
    };
    addForm("Fx");
    Write(content.Get());
    const std::string written = StreamText();
    EXPECT_NE(written.find("q/Fx Do Q"), std::string::npos) << written;

    addForm("Nope");
    Tsl::CPtr<HC::IContentTransformer> transformer =
        Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName);
    ErrorTest::ExpectCheckError(ErrorTest::InvalidFile, [&] {
        transformer->WriteToPage(content.Get(), Tsl::CPtr<AutoTypified::IPageObject>(m_page), false);
    });
    EXPECT_EQ(Resources()->GetXObjectEntry("Nope"), nullptr);
}

TEST_F(TransformerWritersTest, AClipPathIsWrittenAtTheMatrixItWasSetAt)
{
    const std::string written =
        RoundTrip(PageFile("q 1 0 0 1 10 0 cm 0 0 50 50 re W n 1 0 0 1 -10 0 cm 0 0 100 100 re f Q"));
    EXPECT_NE(written.find("1 0 0 1 10 0 cm 0 0 50 50 re W n 1 0 0 1 -10 0 cm"), std::string::npos) << written;
    ASSERT_EQ(m_after->GetSize(), 1);
    HC::IClipRegion* region = m_after->GetAt(0)->GetGraphicState()->GetClipRegion();
    ASSERT_EQ(region->GetSize(), 1);
    CPdfRect rect;
    region->GetBoundingRect(rect);
    EXPECT_NEAR(rect.Left, 10, 1e-6);
    EXPECT_NEAR(rect.Right, 60, 1e-6);

    const std::string plain = RoundTrip(PageFile("0 0 50 50 re W n 0 0 100 100 re f"));
    EXPECT_EQ(Count(plain, "cm"), 0u) << plain;
    EXPECT_NE(plain.find("0 0 50 50 re W n"), std::string::npos) << plain;
}

// A clip set at the CTM of the item it is for leaves the CTM there: no cm
// back and the item's own cm forth again; a second clip at that CTM needs
// none; an item after them at another CTM gets its own.
TEST_F(TransformerWritersTest, AClipSetAtTheItemsCtmLeavesTheCtmThere)
{
    const std::string written = RoundTrip(PageFile("q 1 0 0 1 60 0 cm 0 0 50 50 re W n 10 10 20 20 re W n "
                                                   "12 12 30 30 re f Q q 2 0 0 2 0 0 cm 0 0 40 40 re W n "
                                                   "1 0 0 1 -5 0 cm 5 5 10 10 re f Q 100 100 20 20 re f"));
    EXPECT_EQ(written.find("1 0 0 1 -60 0 cm 1 0 0 1 60 0 cm"), std::string::npos) << written;
    EXPECT_EQ(written.find("1 0 0 1 60 0 cm 1 0 0 1 -60 0 cm"), std::string::npos) << written;
    EXPECT_EQ(Count(written, "1 0 0 1 60 0 cm"), 1u) << written;
    EXPECT_EQ(Kinds(*m_after), Kinds(*m_before)) << written;
    ASSERT_EQ(m_after->GetSize(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        const double* before = m_before->GetAt(i)->GetGraphicState()->GetCTM();
        const double* after = m_after->GetAt(i)->GetGraphicState()->GetCTM();
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(after[k], before[k], 1e-6) << "item " << i << ", element " << k;
        CPdfRect a, b;
        m_before->GetAt(i)->GetGraphicState()->GetClipRegion()->GetBoundingRect(a);
        m_after->GetAt(i)->GetGraphicState()->GetClipRegion()->GetBoundingRect(b);
        EXPECT_NEAR(b.Left, a.Left, 1e-6) << "item " << i;
        EXPECT_NEAR(b.Right, a.Right, 1e-6) << "item " << i;
        EXPECT_NEAR(b.Top, a.Top, 1e-6) << "item " << i;
        EXPECT_NEAR(b.Bottom, a.Bottom, 1e-6) << "item " << i;
    }
    ExpectSavedFileClean();
}

// Matrices of huge numbers come back without an internal error and without
// numbers that are not finite.
TEST_F(TransformerWritersTest, HugeMatricesComeBackWithoutFault)
{
    std::string huge;
    for (int i = 0; i < 11; ++i)
        huge += "1000000000000000000000000000000 0 0 1000000000000000000000000000000 0 0 cm ";
    const std::string written = RoundTrip(PageFile("q " + huge + "0 0 1 1 re f Q q " + huge +
                                                   "0 0 1 1 re W n 5 5 10 10 re f Q "
                                                   "20 20 10 10 re f"));
    EXPECT_EQ(Kinds(*m_after), Kinds(*m_before)) << written;
    EXPECT_EQ(written.find("inf"), std::string::npos) << written;
    EXPECT_EQ(written.find("nan"), std::string::npos) << written;
    ExpectSavedFileClean();
}

TEST_F(TransformerWritersTest, PathsComeBackWithTheirPaintingOperators)
{
    const std::string written = RoundTrip(
        PageFile("0 0 m 10 10 l 20 0 30 10 40 0 c h S 5 5 m 10 10 15 5 v b* 1 1 m 2 2 3 3 y f* 0 0 5 5 re B"));
    EXPECT_EQ(Kinds(*m_after), Kinds(*m_before));
    for (const char* op : {" c", " h", " S", " v", " b*", " y", " f*", " re", " B"})
        EXPECT_NE(written.find(op), std::string::npos) << op << ": " << written;
    ExpectSavedFileClean();
}

} // namespace
