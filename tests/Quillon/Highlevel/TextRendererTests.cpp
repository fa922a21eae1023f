// The text renderer: glyph offsets along the text line and the text matrix
// after a shown string, with character and word spacing, scaling, TJ
// adjustments, vertical writing, and the values a file may give that leave no
// usable matrix.
#include "Content/ContentItemsImpl.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "Fonts/Type3Font.h"
#include "Highlevel/TextRenderer.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "TextRunsTestSupport.h"
#include "Typified.Type3FontDictImpl.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace TextRunsTest;

// One element of a shown string: bytes, or an adjustment.
struct TPiece {
    std::string bytes;
    double adjustment = 0.0;
    // Decides which of the other two fields is read. A piece with empty bytes and this flag false
    // is still a string, so {""} tests an empty string and not an absent one.
    bool isAdjustment = false;
};
TPiece S(const std::string& bytes) { return TPiece{bytes, 0.0, false}; }
TPiece N(double adjustment) { return TPiece{"", adjustment, true}; }

// Feeds the pieces to the content string in the order given, so a list such as {S("A"), N(-250),
// S("B")} becomes string, number, string. Neighbouring strings or numbers are not joined here; the
// renderer sees them as separate elements.
Tsl::CPtr<Quillon::CTextContentString> Shown(const std::vector<TPiece>& pieces)
{
    Tsl::CPtr<Quillon::CTextContentString> item(new Quillon::CTextContentString());
    for (const TPiece& piece : pieces) {
        if (piece.isAdjustment) {
            item->AddAdjustment(piece.adjustment);
            continue;
        }
        Tsl::CArray<std::uint8_t> bytes;
        // The loop runs over the length the string knows, not up to a zero byte, so the zero high
        // bytes of two-byte codes reach the content string.
        for (char c : piece.bytes)
            bytes.Add(static_cast<std::uint8_t>(c));
        item->AddString(bytes, true);
    }
    return item;
}

// What a test compares after one rendering: the glyph offsets in units of the scaled font size,
// and the text matrix as the shown string leaves it.
struct TRendered {
    std::vector<double> offsets;
    Quillon::CPdfMatrix matrix;
};

// Runs one renderer over one string. The renderer gets the address of the caller's state, which
// must therefore live through the call, and the matrix is read after RenderText because it is the
// moved one that the tests want.
TRendered Render(const PdfFonts::CTextRenderState& state, PdfFonts::IPdfFont* font, const std::vector<TPiece>& pieces)
{
    PdfFonts::CPdfTextRenderer renderer(&state, font);
    Tsl::CArray<Tsl::CPtr<HC::IRenderedGlyph>> glyphs;
    renderer.RenderText(Shown(pieces).Get(), glyphs);
    TRendered result;
    for (std::size_t i = 0; i < glyphs.GetSize(); ++i)
        result.offsets.push_back(glyphs[i]->GetOffset());
    result.matrix = renderer.GetMatrix();
    return result;
}

// Scaling is a percentage, so 100 leaves the width alone. The two text matrices keep their
// defaults; a test that needs other ones sets them on the returned copy.
PdfFonts::CTextRenderState State(double fontSize, double scaling = 100, double tc = 0, double tw = 0)
{
    PdfFonts::CTextRenderState state;
    state.FontSize = fontSize;
    state.HorizontalScaling = scaling;
    state.CharSpacing = tc;
    state.WordSpacing = tw;
    return state;
}

void ExpectOffsets(const TRendered& rendered, const std::vector<double>& offsets, const std::string& what)
{
    // The size check must come first and be fatal, since the loop indexes the rendered offsets by
    // the expected count. The assertion leaves this helper but not the test, so a table test still
    // goes on to its next row.
    ASSERT_EQ(rendered.offsets.size(), offsets.size()) << what;
    for (std::size_t i = 0; i < offsets.size(); ++i)
        EXPECT_NEAR(rendered.offsets[i], offsets[i], 1e-9) << what << " glyph " << i;
}

TEST(TextRenderer, PositionsOfHorizontalText)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    // Every code is 500 units wide: half the font size.
    struct TRow {
        const char* what;
        PdfFonts::CTextRenderState state;
        std::vector<TPiece> shown;
        // In units of font size times scaling. With size 10 and character spacing 2 a glyph
        // advances by 5 + 2 = 7, so the second one stands at 7 / 10 = 0.7. With scaling 50 the
        // advance is 2.5 and the unit is 5, which gives 0.5 again.
        std::vector<double> offsets;
        // The x translation of the text matrix after the string, in text space, so here the
        // scaling does show: 10 for plain "AB" and 5 at scaling 50. For A, -250, B it is 5 + 2.5 +
        // 5 = 12.5, because a negative number moves the text forward by thousandths of the font
        // size.
        double endX;
    } const rows[] = {
        {"plain", State(10), {S("AB")}, {0, 0.5}, 10},
        {"half scaling: offsets in scaled units", State(10, 50), {S("AB")}, {0, 0.5}, 5},
        {"character spacing after every glyph, the last included", State(10, 100, 2), {S("AB")}, {0, 0.7}, 14},
        {"no character spacing before the first glyph after an empty string", State(10, 100, 2), {S(""), S("A")},
         {0}, 7},
        {"word spacing after the space, not before it", State(10, 100, 0, 5), {S("A B")}, {0, 0.5, 1.5}, 20},
        {"word spacing scaled", State(10, 50, 0, 5), {S("A B")}, {0, 0.5, 1.5}, 10},
        {"a TJ number between two glyphs", State(10), {S("A"), N(-250), S("B")}, {0, 0.75}, 12.5},
        {"the number after the last string", State(10), {S("A"), N(-100)}, {0}, 6},
        {"a leading number", State(10), {N(-500), S("A")}, {0.5}, 10},
        {"numbers around an empty string add up", State(10), {S("A"), N(-100), S(""), N(-200), S("B")}, {0, 0.8}, 13},
        {"an empty string moves nothing", State(10, 100, 3), {S("")}, {}, 0},
        {"no strings", State(10, 100, 3), {}, {}, 0},
        {"zero font size", State(0), {S("AB")}, {}, 0},
        {"zero scaling", State(10, 0), {S("AB")}, {}, 0},
        {"font size below the smallest", State(0.00009), {S("AB")}, {}, 0},
    };
    for (const TRow& row : rows) {
        PdfFonts::CTextRenderState state = row.state;
        // Line and text matrix start equal, so offsets count from zero. The y of 30 must come back
        // unchanged in every row, also in those where size or scaling is too small and no glyph is
        // made.
        state.TextMatrix = state.TextLineMatrix = Matrix(1, 0, 0, 1, 0, 30);
        const TRendered rendered = Render(state, font.Get(), row.shown);
        ExpectOffsets(rendered, row.offsets, row.what);
        ExpectMatrix(rendered.matrix, {1, 0, 0, 1, row.endX, 30}, row.what);
    }
}

TEST(TextRenderer, WordSpacingGoesToTheOneByteCode32)
{
    struct TRow {
        const char* what;
        // Chooses how the font cuts the bytes into codes, and with it whether a code 32 can take
        // word spacing at all.
        bool twoByte;
        std::uint16_t code;
        const char16_t* text;
        std::string bytes;
        // The third offset tells the cases apart. With size 10 and word spacing 5 it is (5 + 5 +
        // 5) / 10 = 1.5 when the spacing was added after the second glyph, and 1.0 when it was
        // not.
        std::vector<double> offsets;
    } const rows[] = {
        {"code 32 shown as a space", false, 32, u" ", "A B", {0, 0.5, 1.5}},
        {"code 32 whatever its text", false, 32, u"X", "A B", {0, 0.5, 1.5}},
        {"another code whose text is a space", false, 'Q', u" ", "AQB", {0, 0.5, 1.0}},
        {"a two-byte code 32", true, 32, u" ", std::string("\0A\0 \0B", 6), {0, 0.5, 1.0}},
    };
    for (const TRow& row : rows) {
        // A new font for each row, because SetText changes the font and would otherwise carry one
        // row's text into the next.
        Tsl::CPtr<CTestFont> font(new CTestFont(false, row.twoByte));
        font->SetText(row.code, row.text);
        ExpectOffsets(Render(State(10, 100, 0, 5), font.Get(), {S(row.bytes)}), row.offsets, row.what);
    }
}

TEST(TextRenderer, OffsetsAreMeasuredFromTheTextLine)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    // Size 10 at 200 percent gives a unit of 20 along the line. A glyph 500 wide advances by 5 * 2
    // = 10, which is 0.5 of that unit.
    PdfFonts::CTextRenderState state = State(10, 200);
    // A rise is set for the whole test, yet neither the offsets nor the final matrix below contain
    // it.
    state.TextRise = 7;
    state.TextLineMatrix = Matrix(1, 0, 0, 1, 100, 700);
    state.TextMatrix = state.TextLineMatrix;
    ExpectOffsets(Render(state, font.Get(), {S("AB")}), {0, 0.5}, "at the line start");
    // Further along the line by 40 (20 units of the scaled font size of 20).
    state.TextMatrix = Matrix(1, 0, 0, 1, 140, 700);
    // The text matrix lies 40 beyond the line matrix, and 40 / 20 = 2 is where the first glyph
    // starts.
    ExpectOffsets(Render(state, font.Get(), {S("AB")}), {2, 2.5}, "along the line");
    // A rotated and scaled line.
    state.TextLineMatrix = Matrix(0, 2, -2, 0, 100, 700);
    state.TextMatrix = state.TextLineMatrix;
    const TRendered rotated = Render(state, font.Get(), {S("AB")});
    ExpectOffsets(rotated, {0, 0.5}, "rotated line");
    // The two glyphs advance by 20 along the line's own x axis, which this matrix maps to (0, 2),
    // so y grows by 40 from 700 to 740. The offsets are taken before that mapping and stay 0 and
    // 0.5.
    ExpectMatrix(rotated.matrix, {0, 2, -2, 0, 100, 740}, "rotated line");
}

TEST(TextRenderer, VerticalWriting)
{
    Tsl::CPtr<CTestFont> font(new CTestFont(true));
    font->SetWidth('A', 1000);
    font->SetWidth('B', 1000);
    for (double scaling : {100.0, 50.0}) {
        // A vertical glyph moves down by its width and the character spacing is added to that: -10
        // + 1 = -9 per glyph, so -0.9 for the second offset and -18 at the end. Both scalings must
        // give the same numbers, as horizontal scaling takes no part in vertical writing.
        const TRendered rendered = Render(State(10, scaling, 1), font.Get(), {S("AB")});
        ExpectOffsets(rendered, {0, -0.9}, "vertical");
        ExpectMatrix(rendered.matrix, {1, 0, 0, 1, 0, -18}, "vertical");
    }
}

TEST(TextRenderer, FileValuesNeverRaiseAnInternalError)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    // A singular line or text matrix: the offsets run from the renderer's start.
    PdfFonts::CTextRenderState state = State(10);
    // A matrix of zeros has no inverse, so the distance between text and line matrix cannot be
    // worked out and the first offset is 0.
    state.TextLineMatrix = Matrix(0, 0, 0, 0, 5, 5);
    state.TextMatrix = Matrix(0, 0, 0, 0, 5, 5);
    ExpectOffsets(Render(state, font.Get(), {S("AB")}), {0, 0.5}, "singular matrices");
    // A code without a width (the font answers -1) advances by nothing.
    font->SetWidth('A', -1);
    // An offset is where a glyph starts, so B, which does have a width, also stands at 0 after two
    // glyphs that advance by nothing.
    ExpectOffsets(Render(State(10), font.Get(), {S("AAB")}), {0, 0, 0}, "no width");
    font->SetWidth('A', std::nan(""));
    ExpectOffsets(Render(State(10), font.Get(), {S("AB")}), {0, 0}, "not a number");
    // A font size that is not a number gives nothing; spacing that is not a
    // number adds nothing.
    font = Tsl::CPtr<CTestFont>(new CTestFont());
    ExpectOffsets(Render(State(std::nan("")), font.Get(), {S("AB")}), {}, "font size not a number");
    ExpectOffsets(Render(State(10, 100, std::nan("")), font.Get(), {S("AB")}), {0, 0.5}, "spacing not a number");

    // What a caller gives wrongly is its mistake.
    PdfFonts::CTextRenderState good = State(10);
    ErrorTest::ExpectInternalError([&] { PdfFonts::CPdfTextRenderer renderer(&good, nullptr); });
    PdfFonts::CPdfTextRenderer renderer(&good, font.Get());
    Tsl::CArray<Tsl::CPtr<HC::IRenderedGlyph>> glyphs;
    // The output array must be empty when RenderText is called; one glyph left in it is enough for
    // an internal error.
    glyphs.Add(Tsl::CPtr<HC::IRenderedGlyph>(new HC::CRenderedGlyph(One('A'), 0)));
    ErrorTest::ExpectInternalError([&] { renderer.RenderText(Shown({S("A")}).Get(), glyphs); });
}

TEST(TextRenderer, ReadsTheStateRecordOfTheContentModel)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    HC::CGraphicState record;
    record.FontSize = 20;
    record.CharSpacing = 1;
    record.TextMatrix = record.TextLineMatrix = Matrix(1, 0, 0, 1, 10, 0);
    // The renderer also accepts the graphic state record of the content model. Size 20 and spacing
    // 1 give an advance of 10 + 1 = 11: the second offset is 11 / 20 = 0.55, and the matrix ends
    // at 10 + 22 = 32.
    PdfFonts::CPdfTextRenderer renderer(&record, font.Get());
    Tsl::CArray<Tsl::CPtr<HC::IRenderedGlyph>> glyphs;
    renderer.RenderText(Shown({S("AB")}).Get(), glyphs);
    ASSERT_EQ(glyphs.GetSize(), 2u);
    EXPECT_NEAR(glyphs[1]->GetOffset(), 0.55, 1e-12);
    ExpectMatrix(renderer.GetMatrix(), {1, 0, 0, 1, 32, 0}, "record");
}

// A Type 3 font whose glyph space is a hundredth of text space: widths of 50
// are half an em, whether or not the font has a descriptor.
TEST(TextRenderer, Type3AdvancesGoThroughTheFontMatrix)
{
    // Fonts 4 and 6 have the same matrix and widths and differ in the descriptor that font 4
    // names, so equal results show that the descriptor does not change the advance.
    QuillonTest::CPdfTextBuilder builder;
    builder.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
        .Object(4, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0]"
                   " /CharProcs << >> /Encoding << /Differences [65 /a /b] >> /FirstChar 65 /LastChar 66"
                   " /Widths [50 100] /FontDescriptor 5 0 R >>")
        .Object(5, "<< /Type /FontDescriptor /FontName /T3 /Flags 32 /Ascent 80 /Descent -20 /FontBBox [0 -20 100 80] >>")
        .Object(6, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0]"
                   " /CharProcs << >> /Encoding << /Differences [65 /a /b] >> /FirstChar 65 /LastChar 66"
                   " /Widths [50 100] >>")
        .Table("/Size 7 /Root 1 0 R")
        .StartXref();
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(builder.Text());
    ASSERT_TRUE(opened.document);
    // A reference into the document that the opened result holds, so that result must stay in
    // scope while the fonts are used.
    auto& pdf = *Tsl::CheckedCast<Quillon::CPdfDocument>(opened.document.Get());
    for (std::int32_t number : {4, 6}) {
        Tsl::CPtr<Quillon::AutoTypified::CType3FontDictImpl> dictionary =
            pdf.GetTypifiedFactory()->CreateTypifiedFromObject<Quillon::AutoTypified::CType3FontDictImpl>(
                pdf.GetObjectsManager().GetObject(number, 0).Get());
        Tsl::CPtr<PdfFonts::CType3Font> font(new PdfFonts::CType3Font(dictionary.Get()));
        font->Initialize();
        const TRendered rendered = Render(State(10), font.Get(), {S("ABA")});
        // Widths 50 and 100 times the matrix's 0.01 are 0.5 and 1 of the font size. A, B, A
        // therefore start at 0, 0.5 and 1.5, and end at 2 * 10 = 20.
        ExpectOffsets(rendered, {0, 0.5, 1.5}, "Type 3 font " + std::to_string(number));
        ExpectMatrix(rendered.matrix, {1, 0, 0, 1, 20, 0}, "Type 3 font " + std::to_string(number));
    }
}

} // namespace
