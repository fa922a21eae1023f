// Simple and Type 3 fonts read from small files: widths by code, Unicode
// through ToUnicode, /Encoding and WinAnsi, metrics from the descriptor or
// the Type 3 box, the embedding state, and what a read leaves in the file.
#include "Documents/PdfDocumentImpl.h"
#include "ErrorTestSupport.h"
#include "Fonts/IFont.h"
#include "Fonts/PdfFontImpl.h"
#include "Fonts/SimpleFont.h"
#include "Fonts/Type3Font.h"
#include "Objects/PdfObjectsManager.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "Type1ProgramSupport.h"
#include "Typified.EmbeddedFontStreamDict.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontFile2Object.h"
#include "Typified.SimpleFontDictImpl.h"
#include "Typified.Type3FontDictImpl.h"
#include "Values/PdfValueToStringConverter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace PdfFonts;
using QuillonTest::CPdfTextBuilder;

Tsl::CUnicodeString U(const char16_t* text)
{
    return Tsl::CUnicodeString(text);
}

// The second constructor argument marks a two-byte code. The fonts tested here read one byte per
// code, so codes built by this helper are the ones they can answer for.
CFontCode One(std::uint16_t value)
{
    return CFontCode(value, false);
}

// A file of one empty page whose objects from 4 on are the given ones,
// opened; fonts are made over its objects.
class CFontFile {
public:
    // The position in `objects` fixes the object number: the first string becomes object 4, the
    // second object 5. References inside the strings must count that way, so inserting a string in
    // the middle of a test's list shifts the objects after it and the "N 0 R" that name them.
    explicit CFontFile(const std::vector<std::string>& objects)
    {
        CPdfTextBuilder builder;
        builder.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
            .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
            .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
        for (std::size_t i = 0; i < objects.size(); ++i) {
            builder.Object(static_cast<std::int32_t>(4 + i), objects[i]);
        }
        // /Size is one more than the highest object number: nine objects take the numbers 4 to 12
        // and give /Size 13.
        builder.Table("/Size " + std::to_string(4 + objects.size()) + " /Root 1 0 R").StartXref();
        m_opened = PageListTest::OpenBytes(builder.Text());
        // A constructor cannot use the ASSERT macros, which return from the function, so a
        // document that does not open is recorded as a failure and the test runs on.
        EXPECT_TRUE(m_opened.document);
    }

    // Needs an opened document. The cast goes to the implementation class, through which the
    // helpers below reach the objects manager and the typified factory.
    Quillon::CPdfDocument& Pdf() const { return *Tsl::CheckedCast<Quillon::CPdfDocument>(m_opened.document.Get()); }
    Tsl::CPtr<Quillon::CPdfObject> Object(std::int32_t number) const
    {
        // Generation 0 matches the "N 0 R" references that the tests write.
        return Pdf().GetObjectsManager().GetObject(number, 0);
    }
    // The object's value as PDF text.
    std::string Text(std::int32_t number) const
    {
        // The fixed layout, one line with LF breaks, lets two texts of the same object be compared
        // as plain strings.
        Tsl::CString text;
        Quillon::CPdfValueToStringConverter(Quillon::CPdfValueToStringConverter::LayoutOneLine, &Pdf(), false,
                                            Quillon::CPdfValueToStringConverter::LineBreakLf)
            .Convert(text, Object(number)->GetValue().Get());
        return text.Std();
    }
    // The simple font of the object, initialised.
    Tsl::CPtr<CSimpleFont> Simple(std::int32_t number) const
    {
        // Each call builds a new font over the object, so a test that wants to see state carried
        // between queries must keep the returned pointer. Construction and Initialize are separate
        // steps, and both are done before a test sees the font.
        Tsl::CPtr<Quillon::AutoTypified::CSimpleFontDictImpl> dictionary =
            Pdf().GetTypifiedFactory()->CreateTypifiedFromObject<Quillon::AutoTypified::CSimpleFontDictImpl>(
                Object(number).Get());
        Tsl::CPtr<CSimpleFont> font(new CSimpleFont(dictionary.Get()));
        font->Initialize();
        return font;
    }
    Tsl::CPtr<CType3Font> Type3(std::int32_t number) const
    {
        // Follows the same path as Simple, with the Type 3 dictionary. Each call makes a further
        // font, which matters where generated names are counted.
        Tsl::CPtr<Quillon::AutoTypified::CType3FontDictImpl> dictionary =
            Pdf().GetTypifiedFactory()->CreateTypifiedFromObject<Quillon::AutoTypified::CType3FontDictImpl>(
                Object(number).Get());
        Tsl::CPtr<CType3Font> font(new CType3Font(dictionary.Get()));
        font->Initialize();
        return font;
    }

private:
    // Holds the opened document over which the fonts are made; the tests keep the CFontFile in
    // scope while they query its fonts.
    PageListTest::TOpenedBytes m_opened;
};

// /Length counts the bytes of `data` alone, without the line breaks that set it off from the
// keywords: "not a font" gives /Length 10.
std::string Stream(const std::string& entries, const std::string& data)
{
    return "<<" + entries + " /Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream";
}

// Maps 0x41 to "X" and 0x43 to the two characters "fi". Code 0x42 lies in the codespace but has no
// entry, so what it reads as shows where a font turns after ToUnicode.
const std::string ToUnicodeOfA = Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                            "1 begincodespacerange <00> <FF> endcodespacerange\n"
                                            "2 beginbfchar <41> <0058> <43> <00660069> endbfchar\n"
                                            "endcmap CMapName currentdict /CMap defineresource pop end end");

TEST(SimpleFont, WidthsByCode)
{
    // The fonts are objects 4 to 11 and share the descriptor, object 12. Its /MissingWidth is
    // -500, and the rows expect 500: the sign is dropped.
    CFontFile file({
        "<< /Type /Font /Subtype /Type1 /BaseFont /NoSuchFontName /FirstChar 32 /LastChar 34 /Widths [250 333 408]"
        " /FontDescriptor 12 0 R >>",
        // /FirstChar beyond one byte: no code takes a width from /Widths.
        "<< /Type /Font /Subtype /Type1 /BaseFont /F /FirstChar 288 /LastChar 290 /Widths [1 2 3]"
        " /FontDescriptor 12 0 R >>",
        // /Widths shorter than the range: the codes past its end get 0.
        "<< /Type /Font /Subtype /TrueType /BaseFont /F /FirstChar 65 /LastChar 68 /Widths [500 (x) 600]"
        " /FontDescriptor 12 0 R >>",
        // No /Widths, a descriptor: the range gets 0, every other code the missing width.
        "<< /Type /Font /Subtype /Type1 /BaseFont /F /FirstChar 10 /LastChar 11 /FontDescriptor 12 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /F /FontDescriptor 12 0 R >>",
        "<< /Type /Font /Subtype /MMType1 /BaseFont /Arial >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /F /FirstChar 34 /LastChar 32 /Widths [7 8 9]"
        " /FontDescriptor 12 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /F /FirstChar -3 /LastChar 1 /Widths [1 2 3 4 5] >>",
        "<< /Type /FontDescriptor /FontName /F /Flags 32 /MissingWidth -500 >>",
    });
    // Font 6 runs through the cases of one range: 65 takes 500, 66 meets a string and gets 0, 67
    // takes 600, 68 is past the array and gets 0, 69 is past /LastChar and gets the missing width.
    // In font 11 the range starts at -3, so code 0 is the fourth item, 4, and code 1 the fifth, 5;
    // code 2 is outside and, with no descriptor, gets 0.
    struct TRow {
        // Font 5 would give code 32 the width 1 if 288 were cut to a byte (288 - 256 = 32); 500
        // shows that it is not. Font 8 has no range at all and behaves as if it were 0 to 0. Font
        // 10 has its range reversed, so /Widths serves no code. Font 9 takes the installed font's
        // width: with Arial's metrics A advances 1366 of 2048 units, or 666.99 thousandths, which
        // reads as 666.
        std::int32_t font;
        std::uint16_t code;
        double width;
    } const rows[] = {
        {4, 32, 250}, {4, 33, 333}, {4, 34, 408}, {4, 31, 500}, {4, 35, 500}, {4, 0, 500},  {5, 32, 500},
        {5, 33, 500}, {6, 65, 500}, {6, 66, 0},   {6, 67, 600}, {6, 68, 0},   {6, 69, 500}, {7, 10, 0},
        {7, 11, 0},   {7, 12, 500}, {8, 0, 0},    {8, 1, 500},  {9, 65, 666},  {10, 33, 500}, {10, 34, 500},
        {11, 0, 4},   {11, 1, 5},   {11, 2, 0},
    };
    for (const TRow& row : rows) {
        // A new font for every row, so no lookup can lean on what an earlier one left behind.
        Tsl::CPtr<CSimpleFont> font = file.Simple(row.font);
        EXPECT_EQ(font->GetCodeWidth(One(row.code)), row.width) << "font " << row.font << " code " << row.code;
    }
    Tsl::CPtr<CSimpleFont> font = file.Simple(4);
    // A negative width means that the code is not one of this font's, which keeps it apart from a
    // real width of 0 and from the missing width. Code 32 has a width as one byte but none as a
    // two-byte code.
    EXPECT_EQ(font->GetCodeWidth(CFontCode(32, true)), -1.0);
    EXPECT_EQ(font->GetCodeWidth(CFontCode::NoCode()), -1.0);
    EXPECT_EQ(font->GetFontKind(), 0);
    // A descriptor without a font file does not make a font embedded, and a name that nothing
    // installed bears does not make it unusable.
    EXPECT_FALSE(font->IsEmbedded());
    EXPECT_TRUE(font->IsUsable());
}

TEST(SimpleFont, ToUnicodeComesFirstAndTheEncodingAnswersTheRest)
{
    // Fonts are objects 4 to 7, 10 and 11; object 8 is the good ToUnicode stream, 9 the encoding
    // dictionary and 12 the stream that does not decode.
    CFontFile file({
        "<< /Type /Font /Subtype /Type1 /BaseFont /F /Encoding /WinAnsiEncoding /ToUnicode 8 0 R"
        " /FirstChar 65 /LastChar 67 /Widths [500 0 600] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /F /Encoding 9 0 R /ToUnicode 8 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /F /ToUnicode 8 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /F /FirstChar 128 /LastChar 128 /Widths [500] >>",
        ToUnicodeOfA,
        "<< /Type /Encoding /Differences [66 /Euro] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /F /Encoding /StandardEncoding >>",
        // A ToUnicode stream that does not decode: the encoding answers.
        "<< /Type /Font /Subtype /Type1 /BaseFont /F /Encoding /WinAnsiEncoding /ToUnicode 12 0 R >>",
        Stream("/Filter /FlateDecode", "not deflate data"),
    });
    Tsl::CPtr<CSimpleFont> chained = file.Simple(4);
    EXPECT_EQ(chained->CodeToUnicode(One(0x41)), U(u"X")) << "ToUnicode before /Encoding";
    EXPECT_EQ(chained->CodeToUnicode(One(0x42)), U(u"B")) << "the encoding for a code ToUnicode lacks";
    EXPECT_EQ(chained->CodeToUnicode(One(0x43)), U(u"fi"));
    // Two codes read as "X": 0x41 through ToUnicode and 0x58 through WinAnsi. The way back prefers
    // ToUnicode, as the way forward does.
    EXPECT_EQ(chained->UnicodeToCode(U(u"X")), One(0x41));
    // The whole string "fi" belongs to one code, so it is looked up as a unit and not letter by
    // letter.
    EXPECT_EQ(chained->UnicodeToCode(U(u"fi")), One(0x43));
    // 0x5A lies outside /FirstChar to /LastChar (65 to 67); the range bounds the widths, not the
    // text.
    EXPECT_EQ(chained->UnicodeToCode(U(u"Z")), One(0x5A));
    EXPECT_FALSE(chained->IsEncodingGuessed());
    // Glyph records: codes with a width above 0 and a text.
    ASSERT_EQ(chained->GetGlyphRecordCount(), 2);
    // Of the codes 65 to 67 with widths 500, 0 and 600, the middle one is left out, so record 0 is
    // 0x41 and record 1 is 0x43. A record's index is therefore not its distance from /FirstChar.
    EXPECT_EQ(chained->GetGlyphRecord(0).Text, U(u"X"));
    EXPECT_EQ(chained->GetGlyphRecord(0).Glyph, -1);
    EXPECT_EQ(chained->GetGlyphRecord(1).Code, One(0x43));
    EXPECT_EQ(chained->GetGlyphRecord(1).Width, 600.0);
    // Valid indexes run from 0 to the count less one; the count itself is already an internal
    // error, not an empty record.
    ErrorTest::ExpectInternalError([&] { chained->GetGlyphRecord(2); });

    Tsl::CPtr<CSimpleFont> differences = file.Simple(5);
    EXPECT_EQ(differences->CodeToUnicode(One(0x41)), U(u"X"));
    // /Differences puts the euro sign over the B that 0x42 would otherwise read as.
    EXPECT_EQ(differences->CodeToUnicode(One(0x42)), U(u"\u20AC"));

    Tsl::CPtr<CSimpleFont> onlyToUnicode = file.Simple(6);
    EXPECT_EQ(onlyToUnicode->CodeToUnicode(One(0x41)), U(u"X"));
    // A code ToUnicode lacks falls back to the implicit encoding, as readers do.
    EXPECT_EQ(onlyToUnicode->CodeToUnicode(One(0x42)), U(u"B"));
    // A ToUnicode map is enough for the encoding not to count as guessed, even with no /Encoding
    // in the dictionary.
    EXPECT_FALSE(onlyToUnicode->IsEncodingGuessed());

    // Without an encoding a Type 1 font takes StandardEncoding, as readers do
    // (0x27 is the right quote, 0x80 is no character).
    for (std::int32_t number : {7, 10}) {
        // Object 7 has no /Encoding and object 10 names /StandardEncoding; both are expected to
        // report a guessed encoding and to read the same characters.
        Tsl::CPtr<CSimpleFont> guessed = file.Simple(number);
        EXPECT_TRUE(guessed->IsEncodingGuessed()) << number;
        EXPECT_TRUE(guessed->CodeToUnicode(One(0x80)).IsEmpty()) << number;
        EXPECT_EQ(guessed->CodeToUnicode(One(0x27)), U(u"\u2019")) << number;
    }
    Tsl::CPtr<CSimpleFont> damaged = file.Simple(11);
    EXPECT_EQ(damaged->CodeToUnicode(One(0x41)), U(u"A"));
}

TEST(SimpleFont, SplitToCodesMakesOneByteCodes)
{
    CFontFile file({"<< /Type /Font /Subtype /Type1 /BaseFont /F /ToUnicode 5 0 R >>", ToUnicodeOfA});
    Tsl::CPtr<CSimpleFont> font = file.Simple(4);
    Tsl::CArray<CFontCode> codes;
    // Code 0 has no text in the ToUnicode nor in the implicit WinAnsi.
    EXPECT_FALSE(font->SplitToCodes(Tsl::CArray<unsigned char>{0x41, 0x00, 0x43}, codes));
    // False says that some code has no text, yet the array is complete: three bytes give three
    // codes, and code 0 keeps its place among them.
    ASSERT_EQ(codes.GetSize(), 3u);
    EXPECT_EQ(codes[1], One(0x00));
    // The array still holds three codes from the call before; a size of 2 afterwards shows that
    // the result replaces the contents and is not appended.
    EXPECT_TRUE(font->SplitToCodes(Tsl::CArray<unsigned char>{0x41, 0x43}, codes));
    EXPECT_EQ(codes.GetSize(), 2u);
    // No bytes means no code without text, so the answer is true, and the array is emptied all the
    // same.
    EXPECT_TRUE(font->SplitToCodes(Tsl::CArray<unsigned char>{}, codes));
    EXPECT_TRUE(codes.IsEmpty());
}

TEST(SimpleFont, MetricsFromTheDescriptorMended)
{
    // Zeros all round give the defaults 950 and -250. An ascent of 3000 gives way to the top of
    // the box, 900, and a descent of -3000 to its bottom, -210. Where the box is too tall as well
    // (2700), both values return to the defaults, even the plausible descent -200, while the box
    // itself stays. Wrong signs are turned: -800 and 200 become 800 and -200. Without a box, the
    // box is made from ascent and descent.
    struct TRow {
        const char* entries;
        double ascent, descent, top, bottom;
    } const rows[] = {
        {"/Ascent 0 /Descent 0 /FontBBox [0 0 0 0]", 950, -250, 950, -250},
        {"/Ascent 3000 /Descent -200 /FontBBox [0 -200 1000 900]", 900, -200, 900, -200},
        {"/Ascent 800 /Descent -3000 /FontBBox [0 -210 1000 900]", 800, -210, 900, -210},
        {"/Ascent 3000 /Descent -200 /FontBBox [0 -200 1000 2700]", 950, -250, 2700, -200},
        {"/Ascent -800 /Descent 200 /FontBBox [0 -200 1000 900]", 800, -200, 900, -200},
        {"/Ascent 700 /Descent -100", 700, -100, 700, -100},
    };
    for (const TRow& row : rows) {
        CFontFile file({"<< /Type /Font /Subtype /Type1 /BaseFont /F /FontDescriptor 5 0 R >>",
                        std::string("<< /Type /FontDescriptor /FontName /F /Flags 34 /CapHeight 650 /XHeight 450"
                                    " /StemV 80 /StemH 40 /MissingWidth 250 ") +
                            row.entries + " >>"});
        Tsl::CPtr<CSimpleFont> font = file.Simple(4);
        SCOPED_TRACE(row.entries);
        const IPdfFontMetrics* metrics = font->GetMetrics();
        ASSERT_TRUE(metrics);
        EXPECT_EQ(metrics->GetAscent(), row.ascent);
        EXPECT_EQ(metrics->GetDescent(), row.descent);
        EXPECT_EQ(metrics->GetFontBBox().Top, row.top);
        EXPECT_EQ(metrics->GetFontBBox().Bottom, row.bottom);
        // The remaining entries come through as the descriptor states them; the mending touches
        // only ascent, descent and the box.
        EXPECT_EQ(metrics->GetFlags(), 34);
        EXPECT_EQ(metrics->GetCapHeight(), 650);
        EXPECT_EQ(metrics->GetXHeight(), 450);
        EXPECT_EQ(metrics->GetStemV(), 80);
        EXPECT_EQ(metrics->GetStemH(), 40);
        EXPECT_EQ(metrics->GetMissingWidth(), 250);
        // A simple font has no /FontMatrix in the file, so its glyph space is the usual thousandth
        // of the em.
        EXPECT_EQ(metrics->GetFontMatrix().Elements[0], 0.001);
        EXPECT_EQ(metrics->GetTypeCode(), -1);
        EXPECT_EQ(metrics->IsVertical(), 0);
    }
}

TEST(SimpleFont, CanShowTextOfAFontWithoutProgram)
{
    // Code 65 is a combining acute accent of width 0, 66 the letter B of width 0, and 67 the
    // letter C of width 500. No program is embedded, so width and encoding decide what can be
    // shown.
    CFontFile file({"<< /Type /Font /Subtype /Type1 /BaseFont /F /Encoding 5 0 R /FirstChar 65 /LastChar 67"
                    " /Widths [0 0 500] >>",
                    "<< /Differences [65 /acutecomb] >>"});
    Tsl::CPtr<CSimpleFont> font = file.Simple(4);
    EXPECT_TRUE(font->CanShowText(U(u"\u0301"))) << "a non-spacing mark of width 0";
    EXPECT_FALSE(font->CanShowText(U(u"B"))) << "a letter of width 0";
    EXPECT_TRUE(font->CanShowText(U(u"C")));
    EXPECT_FALSE(font->CanShowText(U(u"\u4E00")));
    // Only the start of the text is matched: "Cx" gives the code of C, and the x is left to the
    // caller.
    EXPECT_EQ(font->GetCodeForText(U(u"Cx")), One(0x43));
    // B does have a code in the encoding, but the same width rule as in CanShowText refuses it.
    EXPECT_EQ(font->GetCodeForText(U(u"B")), CFontCode::NoCode());
    // Empty text breaks the precondition and raises an internal error, where text that merely
    // cannot be shown gives NoCode.
    ErrorTest::ExpectInternalError([&] { font->GetCodeForText(Tsl::CUnicodeString()); });
    EXPECT_EQ(font->GetPhysicalFont().Get(), nullptr);
    // Asked a second time because the answer must stay null on a repeated call as well.
    EXPECT_EQ(font->GetPhysicalFont().Get(), nullptr);
}

TEST(SimpleFont, EmbeddedProgramsAndTheirName)
{
    // The descriptor names two programs, a /FontFile2 and a /FontFile3, and neither holds font
    // data. The name carries the raw byte E9; the space after it in the literal ends the hex
    // escape.
    CFontFile file({"<< /Type /Font /Subtype /TrueType /BaseFont /F /FontDescriptor 5 0 R /FirstChar 65 /LastChar 65"
                    " /Widths [500] >>",
                    "<< /Type /FontDescriptor /FontName /ABCDEF+Caf\xE9 /Flags 32 /FontFile2 6 0 R"
                    " /FontFile3 7 0 R >>",
                    Stream("", "not a font"), Stream("/Subtype /Type1C", "not a font either")});
    Tsl::CPtr<CSimpleFont> font = file.Simple(4);
    // Embedding is judged by the presence of the stream, not by whether its data opens as a font.
    EXPECT_TRUE(font->IsEmbedded());
    ASSERT_TRUE(font->GetEmbeddedFontStream());
    // The /FontFile2 stream is the one taken for this TrueType font. The expected stream is
    // reached through a second typed dictionary, so the two are compared by unique id and not by
    // pointer.
    EXPECT_EQ(font->GetEmbeddedFontStream()->GetUniqueId(),
              file.Pdf().GetTypifiedFactory()
                  ->CreateTypifiedFromObject<Quillon::AutoTypified::CSimpleFontDictImpl>(file.Object(4).Get())
                  ->GetFontDescriptor()
                  ->GetFontFile2()
                  ->GetUniqueId());
    // The subset prefix stays in the name, and the byte E9 is read as U+00E9.
    EXPECT_EQ(font->GetFontName(), U(u"ABCDEF+Caf\u00E9"));
    // A program that does not open is no program; a single character then
    // cannot be confirmed.
    EXPECT_EQ(font->GetPhysicalFont().Get(), nullptr);
    // Code 65 has a width of 500 and reads as A, which suffices for a font with no embedded
    // program; here the width alone does not.
    EXPECT_FALSE(font->CanShowText(U(u"A")));
}

TEST(SimpleFont, AFontWithoutDescriptorOrInstalledFontStaysUsable)
{
    CFontFile file({"<< /Type /Font /Subtype /MMType1 /BaseFont /NoSuchFont /FirstChar 65 /LastChar 65"
                    " /Widths [500] >>"});
    Tsl::CPtr<CSimpleFont> font = file.Simple(4);
    ASSERT_TRUE(font->GetMetrics());
    EXPECT_TRUE(font->IsUsable());
    // A multiple master font finds its instance among the installed fonts as
    // a Type 1 font does (a substitute for an unknown name).
    EXPECT_GT(font->GetMetrics()->GetAscent(), 0);
    EXPECT_LT(font->GetMetrics()->GetDescent(), 0);
    // The substitute supplies the metrics only; the width still comes from the file's /Widths.
    EXPECT_EQ(font->GetCodeWidth(One(65)), 500);
}

TEST(SimpleFont, WidthsOfTheInstalledFontWhenTheFileHasNone)
{
    CFontFile file({"<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>",
                    "<< /Type /Font /Subtype /MMType1 /BaseFont /Arial >>"});
    Tsl::CPtr<CSimpleFont> trueType = file.Simple(4);
    // Different widths for W and i show that each glyph is measured, rather than one default width
    // being given to all codes.
    EXPECT_GT(trueType->GetCodeWidth(One('W')), trueType->GetCodeWidth(One('i')));
    EXPECT_GT(trueType->GetCodeWidth(One('i')), 0.0);
    ASSERT_TRUE(trueType->GetMetrics());
    EXPECT_FALSE(trueType->GetMetrics()->GetName().IsEmpty());
    EXPECT_EQ(trueType->GetMetrics()->GetFontMatrix().Elements[3], 0.001);
    Tsl::CPtr<CSimpleFont> multipleMaster = file.Simple(5);
    // A multiple master font finds its installed instance as a Type 1 font does.
    EXPECT_GT(multipleMaster->GetCodeWidth(One('W')), 0.0);
}

TEST(SimpleFont, ReadingAFontChangesNothingInTheFile)
{
    // Several objects lack entries a reader has to fill in: the descriptor has only a name, and
    // the last font only its subtype. Values assumed for them must stay in memory.
    const std::vector<std::string> objects = {
        "<< /Type /Font /Subtype /Type1 /BaseFont /F /Encoding 5 0 R /ToUnicode 6 0 R /FontDescriptor 7 0 R"
        " /FirstChar 0 /LastChar 1 /Widths [1 2] >>",
        "<< /BaseEncoding /MacRomanEncoding >>",
        ToUnicodeOfA,
        "<< /FontName /F >>",
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] /CharProcs << >>"
        " /Name /Mine >>",
        "<< /Subtype /Type3 >>",
    };
    CFontFile file(objects);
    std::vector<std::string> before;
    // Six objects, numbered 4 to 9. The bound 10 and the offset 4 below must follow any change to
    // the list.
    for (std::int32_t number = 4; number < 10; ++number)
        before.push_back(file.Text(number));
    // Making and initialising the fonts is the read under test; the results are dropped at once.
    file.Simple(4);
    file.Type3(8);
    file.Type3(9);
    for (std::int32_t number = 4; number < 10; ++number)
        EXPECT_EQ(file.Text(number), before[number - 4]) << number;
}

TEST(Type3Font, MetricsFromTheBoxAndMatrix)
{
    CFontFile file({
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 -200 800 900] /FontMatrix [0.01 0 0 0.01 0 0]"
        " /CharProcs << >> /FirstChar 65 /LastChar 65 /Widths [50] /Name /Given >>",
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 0 0] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << >> >>",
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [1 0 0 1 0 0] /CharProcs << >>"
        " /FontDescriptor 7 0 R >>",
        "<< /Type /FontDescriptor /FontName /T3 /Flags 4 /Ascent 700 /Descent -100 /FontBBox [0 -100 500 700] >>",
    });
    Tsl::CPtr<CType3Font> font = file.Type3(4);
    const IPdfFontMetrics* metrics = font->GetMetrics();
    ASSERT_TRUE(metrics);
    // Ascent and descent are the top and bottom of the box in glyph space, not multiplied by the
    // matrix of 0.01.
    EXPECT_EQ(metrics->GetAscent(), 900);
    EXPECT_EQ(metrics->GetDescent(), -200);
    EXPECT_EQ(metrics->GetFontBBox().Left, 0);
    EXPECT_EQ(metrics->GetFontBBox().Top, 900);
    EXPECT_EQ(metrics->GetFontBBox().Right, 800);
    EXPECT_EQ(metrics->GetFontBBox().Bottom, -200);
    EXPECT_EQ(metrics->GetFontMatrix().Elements[0], 0.01);
    EXPECT_EQ(metrics->GetFontMatrix().Elements[3], 0.01);
    EXPECT_EQ(metrics->GetTypeCode(), 4);
    EXPECT_EQ(metrics->GetDisplayName(), U(u"MSG_VARNET_TYPE3FONTNAME"));
    EXPECT_EQ(font->GetCodeWidth(One(65)), 50) << "glyph space, not scaled by the matrix";
    // Code 66 is outside the range and there is no descriptor to give a missing width.
    EXPECT_EQ(font->GetCodeWidth(One(66)), 0);
    // The glyph procedures stand in the file itself, so a Type 3 font counts as embedded without
    // any font file.
    EXPECT_TRUE(font->IsEmbedded());
    EXPECT_EQ(font->GetFontKind(), 2);
    EXPECT_NE(file.Text(4).find("/Given"), std::string::npos) << "the file's /Name stays";

    // Generated names run on through the process.
    const std::string first = metrics->GetName().ToUtf8();
    ASSERT_EQ(first.rfind("Type3[", 0), 0u) << first;
    // "Type3[" is six characters long, and stoi stops at the closing bracket. The counter is
    // shared by the whole process, so the test measures from the number it finds instead of
    // expecting a fixed one.
    const int n = std::stoi(first.substr(6));
    // Must be the next font to take a generated name after the first, or the number n + 1 expected
    // below would be off.
    Tsl::CPtr<CType3Font> empty = file.Type3(5);
    EXPECT_EQ(empty->GetMetrics()->GetName().ToUtf8(), "Type3[" + std::to_string(n + 1) + "]");
    // A box of zeros gives the same defaults as for a simple font.
    EXPECT_EQ(empty->GetMetrics()->GetAscent(), 950);
    EXPECT_EQ(empty->GetMetrics()->GetDescent(), -250);
    EXPECT_EQ(empty->GetCodeWidth(One(65)), -1.0) << "a Type 3 font finds no installed font";

    Tsl::CPtr<CType3Font> described = file.Type3(6);
    EXPECT_EQ(described->GetMetrics()->GetAscent(), 700);
    // With a descriptor the metrics come from there, and the matrix reads 0.001 although the
    // font's own /FontMatrix is the identity.
    EXPECT_EQ(described->GetMetrics()->GetFontMatrix().Elements[0], 0.001);
    EXPECT_EQ(described->GetMetrics()->GetName().ToUtf8().rfind("Type3[", 0), std::string::npos);
    EXPECT_TRUE(described->IsEmbedded());
    // The font with a descriptor took its name from elsewhere and used up no number, so the next
    // generated one is n + 2, not n + 3.
    EXPECT_EQ(CType3Font::GenerateName().ToUtf8(), "Type3[" + std::to_string(n + 2) + "]");
}

} // namespace

namespace {

// A font over an embedded Type 1 program whose /Encoding is the one given (an
// array body or a name; none when empty).
std::vector<std::string> Type1WithProgram(const std::string& encoding, const std::string& fontEntries)
{
    using namespace Type1Test;
    // An empty `encoding` still hands StandardEncoding to MakeProgram, but passes false to
    // Openable; the last check of the test below expects the resulting program to offer no
    // encoding.
    const std::string program =
        FontFileData(Openable(MakeProgram("CMSY10", encoding.empty() ? "StandardEncoding" : encoding,
                                          {{".notdef", SimpleGlyph()},
                                           {"fi", SimpleGlyph()},
                                           {"universal", SimpleGlyph()},
                                           {"union", SimpleGlyph()},
                                           {"quoteright", SimpleGlyph()},
                                           {"quotesingle", SimpleGlyph()}}),
                              !encoding.empty()));
    // The three strings become objects 4, 5 and 6 of a CFontFile. /Length1 covers the clear text
    // up to and including "eexec" and its line feed, six characters, and /Length2 the rest: in a
    // program of 1000 bytes with "eexec" at offset 594 they are 600 and 400. The program must
    // contain that marker.
    return {"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMSY10 /FirstChar 65 /LastChar 66 /Widths [500 600]" +
                fontEntries + " /FontDescriptor 5 0 R >>",
            "<< /Type /FontDescriptor /FontName /ABCDEF+CMSY10 /Flags 4 /FontBBox [0 -200 1000 800] /Ascent 800"
            " /Descent -200 /CapHeight 700 /StemV 80 /ItalicAngle 0 /FontFile 6 0 R >>",
            Stream(" /Length1 " + std::to_string(program.find("eexec\n") + 6) + " /Length2 " +
                       std::to_string(program.size() - (program.find("eexec\n") + 6)) + " /Length3 0",
                   program)};
}

TEST(SimpleFont, AnEmbeddedType1ProgramGivesItsOwnEncoding)
{
    // The program's array replaces the usual letters: 65 and 66 would be A and B in
    // StandardEncoding.
    CFontFile file(Type1WithProgram(Type1Test::ArrayEncoding({{12, "fi"}, {65, "universal"}, {66, "union"}}), ""));
    const Tsl::CPtr<CSimpleFont> font = file.Simple(4);
    EXPECT_EQ(font->CodeToUnicode(One(65)).Std(), u"\u2200");
    EXPECT_EQ(font->CodeToUnicode(One(66)).Std(), u"\u222A");
    // Code 12 lies below /FirstChar and is read all the same. The glyph name fi gives the single
    // ligature character, unlike the two letters of the ToUnicode map above.
    EXPECT_EQ(font->CodeToUnicode(One(12)).Std(), u"\uFB01");
    // A code the program's array leaves out has no text; it does not fall back to the C of
    // StandardEncoding.
    EXPECT_TRUE(font->CodeToUnicode(One(67)).IsEmpty());
    EXPECT_FALSE(font->IsEncodingGuessed());
    // Widths are still taken from the dictionary: 66 is the second code of the range and gets 600.
    EXPECT_EQ(font->GetCodeWidth(One(66)), 600.0);

    CFontFile standard(Type1WithProgram("StandardEncoding", ""));
    // 0x27 tells the encodings apart: quoteright in StandardEncoding, the straight quote in
    // WinAnsi.
    EXPECT_EQ(standard.Simple(4)->CodeToUnicode(One(0x27)).Std(), u"\u2019");
    // An /Encoding of the dictionary comes before the program's.
    CFontFile named(Type1WithProgram("StandardEncoding", " /Encoding /WinAnsiEncoding"));
    EXPECT_EQ(named.Simple(4)->CodeToUnicode(One(0x27)).Std(), u"'");
    // A program without an encoding leaves the guess.
    CFontFile none(Type1WithProgram("", ""));
    EXPECT_TRUE(none.Simple(4)->IsEncodingGuessed());
}

} // namespace
