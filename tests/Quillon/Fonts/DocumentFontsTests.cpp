/*
 * Builds a small PDF in memory, opens it anew for each test and checks which fonts its storage
 * makes from the dictionaries, with their text, widths and kinds. A test names a font by object
 * number; the fixture class fetches that dictionary as a typified item and hands it to the
 * storage, which records the font it returns. Because the storage fills up as a test goes on, font
 * counts and indexes depend on the calls made before them. The later tests search by font name
 * instead, where fonts created for a text join those of the document.
 */
#include "ErrorTestSupport.h"
#include "Fonts/IFontServices.h"
#include "Fonts/PdfCreatableFontSet.h"
#include "Fonts/PdfDocumentFontSet.h"
#include "Fonts/PdfFontClusterWriter.h"
#include "Fonts/PdfFontStorage.h"
#include "Fonts/StandardType1Font.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "Typified.FontDict.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace AT = Quillon::AutoTypified;
using PdfFonts::CFontCode;

// Font dictionaries 10 and up, one for each kind the factory chooses between.
std::string Fixture()
{
    QuillonTest::CPdfTextBuilder pdf("1.7");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    pdf.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    // Differs from object 10 only in its widths. They are all 1, a value no glyph checked below
    // has, so a font that took them from here would be noticed.
    pdf.Object(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding"
                   " /FirstChar 32 /LastChar 40 /Widths [1 1 1 1 1 1 1 1 1] >>");
    // Objects 12 and 13 are equal on purpose: two dictionaries that should lead to one shared
    // font.
    pdf.Object(12, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    pdf.Object(13, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    pdf.Object(14, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
    // The name is that of a standard font, but the descriptor and widths make this an ordinary
    // simple font.
    pdf.Object(15, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 30 0 R"
                   " /FirstChar 65 /LastChar 65 /Widths [500] >>");
    pdf.Object(16, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>");
    pdf.Object(17, "<< /Type /Font /Subtype /TrueType /BaseFont /Courier >>");
    pdf.Object(18, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H >>");
    pdf.Object(19, "<< /Type /Font /BaseFont /Helvetica >>");
    // Two near misses of a standard name: different letter case is still recognised, while the
    // ",Bold" suffix in the next object is not.
    pdf.Object(20, "<< /Type /Font /Subtype /Type1 /BaseFont /hELVETICA-bold >>");
    pdf.Object(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica,Bold >>");
    pdf.Object(22, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [23 0 R] >>");
    // Only CID 1 has a width of its own. There is no /DW, so every other CID falls back to 1000.
    pdf.Object(23, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /FontDescriptor 30 0 R /W [1 [400]] >>");
    pdf.Object(30, "<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /Ascent 700 /Descent -200"
                   " /FontBBox [0 -200 1000 700] /ItalicAngle 0 /StemV 80 /CapHeight 700 >>");
    // /Size has to be one more than the highest object number, which is 30.
    pdf.Table("/Size 31 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// The document is opened in the constructor, and each test gets its own instance, so no recorded
// font carries over from one test to another.
struct CDocumentFonts : ::testing::Test {
    CDocumentFonts() : opened(PageListTest::OpenBytes(Fixture())) {}

    PdfFonts::CPdfFontStorage& Storage()
    {
        return *Tsl::CheckedCast<PdfFonts::CPdfFontStorage>(opened.document->GetFontStorage());
    }
    Tsl::CPtr<AT::IFontDict> Dict(std::int32_t number)
    {
        auto dictionary = TypifiedTest::ItemOf<AT::IFontDict>(*opened.document, u"Typified.FontDict", number);
        EXPECT_TRUE(dictionary);
        return dictionary;
    }
    // The pointer is a plain one and the tests never release it. It is null when the dictionary
    // gives no font.
    PdfFonts::IPdfFont* Font(std::int32_t number) { return Storage().GetFontForDictionary(Dict(number).Get()); }
    std::int32_t Kind(std::int32_t number)
    {
        // -1 stands for no font, or for one of another class, so that a missing font shows up as a
        // wrong kind and does not crash the test.
        auto* font = dynamic_cast<PdfFonts::CPdfFontImpl*>(Font(number));
        return font ? font->GetFontKind() : -1;
    }

    PageListTest::TOpenedBytes opened;
};

TEST_F(CDocumentFonts, TheFactoryChoosesTheKindFromTheDictionary)
{
    // Courier as /TrueType (17) is still a standard font but not a pure one, while Arial (16) is
    // simple. Widths alone move Times-Roman from pure (10) to standard (11).
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {10, PdfFonts::FontKind_PureStandardType1}, {11, PdfFonts::FontKind_StandardType1},
        {12, PdfFonts::FontKind_PureStandardType1}, {14, PdfFonts::FontKind_PureStandardType1},
        {15, PdfFonts::FontKind_Simple},            {16, PdfFonts::FontKind_Simple},
        {17, PdfFonts::FontKind_StandardType1},     {20, PdfFonts::FontKind_PureStandardType1},
        {21, PdfFonts::FontKind_Simple},            {22, PdfFonts::FontKind_Composite},
    };
    for (const auto& [number, kind] : cases)
        EXPECT_EQ(Kind(number), kind) << number;
    // No /Subtype: no font, and nothing recorded.
    const std::int32_t count = Storage().GetFontCount();
    // The count was taken after the loop above, which recorded fonts of its own, so it shows only
    // what this call adds.
    EXPECT_EQ(Font(19), nullptr);
    EXPECT_EQ(Storage().GetFontCount(), count);
}

TEST_F(CDocumentFonts, ACompositeFontWithoutDescendantIsNoFont)
{
    const std::int32_t count = Storage().GetFontCount();
    EXPECT_EQ(Font(18), nullptr);
    EXPECT_EQ(Storage().GetFontCount(), count);
    PdfFonts::IPdfFont* composite = Font(22);
    ASSERT_NE(composite, nullptr);
    // With Identity-H the code is the CID: 1 finds 400 in /W, and 2 is not listed and takes the
    // default of 1000.
    EXPECT_EQ(composite->GetCodeWidth(CFontCode(1, true)), 400.0);
    EXPECT_EQ(composite->GetCodeWidth(CFontCode(2, true)), 1000.0);
}

TEST_F(CDocumentFonts, PureStandardFontsAreSharedByName)
{
    PdfFonts::IPdfFont* first = Font(12);
    EXPECT_EQ(Font(13), first);
    EXPECT_EQ(Font(12), first);
    // The storage counts dictionaries, not distinct fonts: 12 and 13 each have an entry, both with
    // the same pointer, and asking for 12 again adds none. Valid indexes are thus 0 and 1.
    EXPECT_EQ(Storage().GetFontCount(), 2);
    EXPECT_EQ(Storage().GetFont(0), first);
    EXPECT_EQ(Storage().GetFont(1), first);
    ErrorTest::ExpectInternalError([&] { Storage().GetFont(2); });
    ErrorTest::ExpectInternalError([&] { Storage().GetFont(-1); });
}

TEST_F(CDocumentFonts, APureStandardFontTakesItsEncodingName)
{
    // Times-Roman with /WinAnsiEncoding: 0x27 is the quote, 0x80 the euro, 0x92 the right
    // quote, 0x95 the bullet, each with the width of its glyph.
    PdfFonts::IPdfFont& font = *Font(10);
    EXPECT_EQ(font.CodeToUnicode(CFontCode(0x27, false)).Std(), u"'");
    EXPECT_EQ(font.GetCodeWidth(CFontCode(0x27, false)), 180.0); // quotesingle of Times-Roman
    EXPECT_EQ(font.CodeToUnicode(CFontCode(0x80, false)).Std(), u"\u20AC");
    EXPECT_EQ(font.GetCodeWidth(CFontCode(0x80, false)), 500.0);
    EXPECT_EQ(font.CodeToUnicode(CFontCode(0x92, false)).Std(), u"\u2019");
    EXPECT_EQ(font.GetCodeWidth(CFontCode(0x92, false)), 333.0); // quoteright
    EXPECT_EQ(font.CodeToUnicode(CFontCode(0x95, false)).Std(), u"\u2022");
    EXPECT_EQ(font.GetCodeWidth(CFontCode(0x41, false)), 722.0);
    // The same value with the flag set is another code, one that this font does not have. Its
    // width is -1, the answer for a code without a glyph.
    EXPECT_EQ(font.GetCodeWidth(CFontCode(0x41, true)), -1.0);
    EXPECT_FALSE(font.IsEmbedded());
    EXPECT_GT(font.GetGlyphRecordCount(), 100);
    // Courier without /Encoding keeps the built-in encoding: 0x27 is the right quote,
    // 0x80 has no glyph; it is another object than Times-Roman's.
    PdfFonts::IPdfFont& builtIn = *Font(12);
    EXPECT_EQ(builtIn.CodeToUnicode(CFontCode(0x27, false)).Std(), u"\u2019");
    EXPECT_EQ(builtIn.CodeToUnicode(CFontCode(0x80, false)).Std(), u"");
    EXPECT_EQ(builtIn.GetCodeWidth(CFontCode(0x80, false)), -1.0);
    EXPECT_NE(&builtIn, &font);
}

TEST_F(CDocumentFonts, AStandardFontWithWidthsPutsItsEncodingFirst)
{
    PdfFonts::IPdfFont& font = *Font(11);
    EXPECT_EQ(font.CodeToUnicode(CFontCode(0x27, false)).Std(), u"'");
    EXPECT_EQ(font.CodeToUnicode(CFontCode(0x80, false)).Std(), u"\u20AC");
    // The widths still are the standard font's, not the dictionary's.
    EXPECT_EQ(font.GetCodeWidth(CFontCode(0x27, false)), 180.0); // quotesingle
    EXPECT_EQ(font.GetCodeWidth(CFontCode(0x41, false)), 722.0);
}

TEST_F(CDocumentFonts, ZapfDingbatsHasTheDingbatsMetrics)
{
    PdfFonts::IPdfFont& font = *Font(14);
    EXPECT_EQ(font.CodeToUnicode(CFontCode(0x21, false)).Std(), u"\u2701");
    EXPECT_EQ(font.GetCodeWidth(CFontCode(0x21, false)), 974.0); // a1
    EXPECT_EQ(font.GetCodeWidth(CFontCode(0x41, false)), 692.0); // a10 (code 0x41)
    EXPECT_EQ(font.GetCodeWidth(CFontCode(0x20, false)), 278.0);
}

TEST_F(CDocumentFonts, FindFontsGivesRunsOfTheDocumentFonts)
{
    PdfFonts::IPdfFont* courier = Font(12);
    const Tsl::CUnicodeString name = courier->GetMetrics()->GetName();
    ASSERT_FALSE(name.IsEmpty());
    PdfFonts::CFontRequest request;
    request.PdfFontName = name;
    Tsl::CArray<PdfFonts::CFontCodeRun> runs;
    // Runs are appended to the array, not put in place of what it holds. "AB" gives two and "C" a
    // third, so runs[2] is the code of C, 0x43.
    Storage().FindFonts(u"AB", request, runs);
    Storage().FindFonts(u"C", request, runs);
    ASSERT_EQ(runs.GetSize(), 3u);
    EXPECT_EQ(runs[0].Font, courier);
    EXPECT_EQ(runs[0].Code, CFontCode(0x41, false));
    EXPECT_EQ(runs[2].Code, CFontCode(0x43, false));
    // A name that differs in case finds no document font: a created font shows the text.
    std::u16string otherCase = name.Std();
    // Swaps the case of ASCII letters, which lie 32 apart, and leaves other characters as they
    // are, so the new name differs from the old in case alone.
    for (char16_t& c : otherCase)
        c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    request.PdfFontName = Tsl::CUnicodeString(otherCase);
    Storage().FindFonts(u"A", request, runs);
    ASSERT_EQ(runs.GetSize(), 4u);
    ASSERT_NE(runs[3].Font, nullptr);
    EXPECT_NE(runs[3].Font, courier);
    EXPECT_EQ(runs[3].Font->CodeToUnicode(runs[3].Code), Tsl::CUnicodeString(u"A"));
    // The created fonts are counted after the document's.
    const std::int32_t documentCount = Storage().GetDocumentFontSet().GetFontCount();
    const std::int32_t createdCount = Storage().GetCreatableFontSet().GetFontCount();
    ASSERT_GE(createdCount, 1);
    EXPECT_EQ(Storage().GetFontCount(), documentCount + createdCount);
    // The two sets share one row of indexes: documentCount - 1 is the last font of the document
    // and documentCount the first created one. A caller that keeps an index of a created font must
    // expect it to shift when a document font is added.
    EXPECT_EQ(Storage().GetFont(documentCount - 1), Storage().GetDocumentFontSet().GetFont(documentCount - 1));
    EXPECT_EQ(Storage().GetFont(documentCount), Storage().GetCreatableFontSet().GetFont(0));
    bool foundCreated = false;
    for (std::int32_t i = documentCount; i < Storage().GetFontCount(); ++i)
        foundCreated = foundCreated || Storage().GetFont(i) == runs[3].Font;
    EXPECT_TRUE(foundCreated) << "the font made for the text is one of them";
    ErrorTest::ExpectInternalError([&] { Storage().GetFont(Storage().GetFontCount()); });
    // Only embedded fonts serve PDF/A.
    request.PdfFontName = name;
    request.PdfALevel = 2;
    PdfFonts::CCodeAndFont found;
    // The document's set is asked directly, because the storage would go on to create a font.
    // Courier is the right name but is not embedded, so nothing is found at this level.
    Storage().GetDocumentFontSet().FindFont(found, u"A", request);
    EXPECT_FALSE(found.IsValid());
    // An empty text and a request without a font name are both errors of the caller, not searches
    // that find nothing.
    ErrorTest::ExpectInternalError([&] { Storage().FindFonts(u"", request, runs); });
    ErrorTest::ExpectInternalError([&] { Storage().FindFonts(u"A", PdfFonts::CFontRequest(), runs); });
}

TEST_F(CDocumentFonts, TheDefaultFontNameIsKeptForTheProcess)
{
    const Tsl::CUnicodeString name = Storage().GetDefaultFontName();
    EXPECT_FALSE(name.IsEmpty());
    EXPECT_EQ(Storage().GetDefaultFontName().Std(), name.Std());
    PdfFonts::IPdfFontCluster* cluster = Storage().FindOrCreateFontCluster({u"DejaVu Sans"}, 0);
    ASSERT_NE(cluster, nullptr);
    EXPECT_NE(cluster->GetPhysicalFont(), nullptr);
    EXPECT_EQ(cluster->GetCount(), 0) << "fonts come with the first code";
    // Asking again with the same family and the same second argument returns the cluster made
    // before, so callers may compare clusters by pointer.
    EXPECT_EQ(Storage().FindOrCreateFontCluster({u"DejaVu Sans"}, 0), cluster);
}

TEST_F(CDocumentFonts, TheDocumentHasTheFontServicesCollection)
{
    EXPECT_TRUE(dynamic_cast<Fonts::IFontCollection*>(opened.document->GetFontServices()));
    // Both ways must lead to one and the same collection, not to two equal ones, hence the
    // comparison of pointers.
    EXPECT_EQ(Storage().GetFontCollection(), dynamic_cast<Fonts::IFontCollection*>(opened.document->GetFontServices()));
}

} // namespace
