// The fonts made for new text: the descriptor that codes glyphs, the cluster that chooses
// encodings, the cluster writer and the creatable font set, over fake outside fonts (for
// exact numbers) and over the installed free fonts.
#include "Documents/PdfDocumentImpl.h"
#include "Fonts/CompositeFontWriter.h"
#include "Fonts/PdfCreatableFontSet.h"
#include "Fonts/PdfFontCluster.h"
#include "Fonts/PdfFontClusterWriter.h"
#include "Fonts/PdfFontDescriptor.h"
#include "Fonts/PdfFontStorage.h"
#include "Fonts/PhysicalFont.h"

#include "ErrorTestSupport.h"
#include "RoundTripSupport.h"
#include "Fonts/IFontServices.h"
#include "Fonts/IFontSubsetter.h"
#include "Quillon/PdfWarningCallback.h"
#include "Typified.CIDFontDict.h"
#include "Typified.CIDSystemInfoDict.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontDict.h"
#include "Typified.Type0FontDict.h"
#include "Lexistra/Lexistra.h"

#include <gtest/gtest.h>

namespace {

namespace AT = Quillon::AutoTypified;
using PdfFonts::CCodeAndFont;
using PdfFonts::CDescriptorGlyphRecord;
using PdfFonts::CFontCode;
using PdfFonts::CFontKey;
using PdfFonts::CGlyphDescription;
using PdfFonts::CPdfFontCluster;
using PdfFonts::CPdfFontDescriptor;

// Program bytes that stand for an embeddable TrueType program.
class CFakeFontData final : public Fonts::IFontData {
public:
    // Must equal the length of m_bytes: a reader takes this many bytes from GetBytes(), so a
    // larger number would send it past the end of the array.
    std::size_t GetSize() const override { return 4; }
    const unsigned char* GetBytes() const override { return m_bytes; }
    Tsl::CString GetFormat() const override { return "TrueType"; }
    int GetDataKind() const override { return Fonts::FDK_TRUETYPE; }

private:
    const unsigned char m_bytes[4] = {0, 1, 0, 0};
};

// An outside font of one kind with or without a program; every character has the glyph
// of its code, widths are 500.
class CFakeFont final : public Fonts::IFont {
public:
    // FakeFont sets these three switches after construction. The defaults describe an outline font
    // that has no program and no licence limit.
    int fontType = Fonts::FT_OUTLINE;
    bool withProgram = false;
    bool restricted = false; // the licence forbids embedding

    Tsl::CUnicodeString GetPostScriptName() override { return u"Fake"; }
    Tsl::CUnicodeString GetFamilyName() override { return u"Fake"; }
    int GetStyle() override { return 0; }
    // Leaves room for glyph numbers that are character codes, such as 0xFE91 = 65169 in the
    // shaping test at the end.
    int GetGlyphCount() override { return 65535; }
    Tsl::CUnicodeString GetName(int) override { return u"Fake"; }
    int GetUnitsPerEm() override { return 1000; }
    void GetFontMetrics(Fonts::CFontMetrics& metrics) override { metrics.unitsPerEm = 1000; }
    bool HasVerticalMetrics() override { return false; }
    Tsl::CString GetGlyphName(int) override { return {}; }
    int GetGlyphIndexByName(const Tsl::CString&) override { return -1; }
    int GetFontType() override { return fontType; }
    // Even private-use characters such as U+E123 count as present, so a fallback in the encoding
    // table comes from the encoding and not from a glyph the font lacks.
    bool HasCharacter(char16_t) override { return true; }
    int GetGlyphIndex(char16_t character, int) override { return character; }
    // An advance of 500 in 1000 units per em is 500 thousandths, the same width that Glyph() puts
    // into its descriptions.
    void GetGlyphMetrics(int, Fonts::CGlyphMetrics& metrics) override
    {
        metrics.unitsPerEm = 1000;
        metrics.horizontalAdvance = 500;
        metrics.verticalAdvance = 1000;
    }
    int GetGlyphIndexForCodePoint(char32_t codePoint) override { return static_cast<int>(codePoint); }
    Tsl::CPtr<Fonts::IFontData> GetFontData() override
    {
        // Null tells the caller that there is no program to embed. Otherwise each call makes a new
        // data object, held by the returned pointer.
        return withProgram ? Tsl::CPtr<Fonts::IFontData>(new CFakeFontData()) : nullptr;
    }
    void GetFaceMetrics(Fonts::CFaceMetrics& metrics) override
    {
        // The base class fills the metrics first; the restriction bit is then added with |=, so
        // the flags it set survive.
        Fonts::IFont::GetFaceMetrics(metrics);
        if (restricted)
            metrics.faceFlags |= Fonts::FFF_EMBEDDING_RESTRICTED;
    }
};

// Keeps the concrete type just long enough to set the switches, then hands out the interface. The
// second CPtr is made from the raw pointer of the first, which relies on the reference count
// living in the object itself.
Tsl::CPtr<Fonts::IFont> FakeFont(int fontType = Fonts::FT_OUTLINE, bool withProgram = false, bool restricted = false)
{
    Tsl::CPtr<CFakeFont> font(new CFakeFont());
    font->fontType = fontType;
    font->withProgram = withProgram;
    font->restricted = restricted;
    return Tsl::CPtr<Fonts::IFont>(font.Get());
}

// A font collection of one font under one family.
class CFakeCollection final : public Fonts::IFontCollection {
public:
    // It has a program, so only its licence bit stands in the way of embedding it. The storage
    // test compares against this very pointer to see whether the collection's font was taken.
    Tsl::CPtr<Fonts::IFont> font = FakeFont(Fonts::FT_OUTLINE, true, true);
    void FindFont(Tsl::CPtr<Fonts::IFont>& found, const Tsl::CUnicodeString& family, int, int) override
    {
        // An unknown family sets the result to null instead of leaving what the caller had there.
        // Style and the last argument play no part.
        found = family == Tsl::CUnicodeString(u"Restricted") ? font : nullptr;
    }
};

// A form of 0 means that the glyph has no presentation form, so its code is sought from the text.
CGlyphDescription Glyph(const char16_t* text, std::int32_t glyph, char16_t form = 0)
{
    return {Tsl::CUnicodeString(text), glyph, 500.0, form};
}

// Builds descriptors directly, past the cluster's choice of encoding, so that each coding rule can
// be tested alone. Every test gets a fresh fixture and so a cluster with no glyphs used by another
// test.
struct CDescriptors : ::testing::Test {
    Tsl::CPtr<CPdfFontCluster> cluster{new CPdfFontCluster({u"Fake"}, FakeFont(), 0)};

    Tsl::CPtr<CPdfFontDescriptor> Descriptor(std::int32_t id)
    {
        // The descriptor is given a raw pointer to the fixture's cluster, which outlives the
        // descriptors local to a test. The id goes through unchecked because the construction test
        // needs the constructor itself to refuse bad ones.
        return Tsl::CPtr<CPdfFontDescriptor>(new CPdfFontDescriptor(cluster.Get(), id));
    }
};

TEST_F(CDescriptors, FirstUseCodesCountFromZeroUpTo256)
{
    auto descriptor = Descriptor(PdfFonts::CreatedEncoding_FirstUse);
    EXPECT_EQ(descriptor->AssignCode(Glyph(u"a", 10)).Code, CFontCode(0, false));
    EXPECT_EQ(descriptor->AssignCode(Glyph(u"b", 11)).Code, CFontCode(1, false));
    EXPECT_EQ(descriptor->AssignCode(Glyph(u"c", 12)).Code, CFontCode(2, false));
    EXPECT_EQ(descriptor->AssignCode(Glyph(u"b", 11)).Code, CFontCode(1, false)) << "the same glyph, the same code";
    EXPECT_EQ(descriptor->GetRecordCount(), 3);
    // Glyphs 13 to 265 are 253 new ones; with the three above they use up codes 0 to 255. They
    // share the text "x", so it is the differing glyph that makes each a new record.
    for (std::int32_t glyph = 13; glyph < 13 + 253; ++glyph)
        EXPECT_TRUE(descriptor->AssignCode(Glyph(u"x", glyph)).Code.IsValid());
    EXPECT_EQ(descriptor->GetRecordCount(), 256);
    // CanTake answers without adding anything; AssignCode on the same glyph then has to agree, by
    // returning an empty record instead of reusing a code or raising an error.
    EXPECT_FALSE(descriptor->CanTake(u"y", 999));
    const CDescriptorGlyphRecord refused = descriptor->AssignCode(Glyph(u"y", 999));
    EXPECT_EQ(refused.Glyph, -1);
    EXPECT_FALSE(refused.Code.IsValid());
    EXPECT_TRUE(descriptor->IsSingleByte());
}

// Codes are two bytes wide here and the first is 1, not 0 as with first-use codes. Glyph 7 gets
// two records because a code must lead back to one text: code 1 to "f", code 2 to "fi".
TEST_F(CDescriptors, IdentityCodesStartAtOneAndFollowTheText)
{
    auto descriptor = Descriptor(PdfFonts::CreatedEncoding_Identity);
    EXPECT_EQ(descriptor->AssignCode(Glyph(u"f", 7)).Code, CFontCode(1, true));
    EXPECT_EQ(descriptor->AssignCode(Glyph(u"fi", 7)).Code, CFontCode(2, true)) << "another text, another record";
    EXPECT_EQ(descriptor->GetRecordCount(), 2);
    EXPECT_FALSE(descriptor->IsSingleByte());
}

TEST_F(CDescriptors, WinAnsiCodesFollowTheCharacterOrItsPresentationForm)
{
    auto descriptor = Descriptor(PdfFonts::CreatedEncoding_WinAnsi);
    EXPECT_EQ(descriptor->AssignCode(Glyph(u"A", 36)).Code, CFontCode(65, false));
    // The euro sign shows that the code is the WinAnsi one, 128, and not the low byte of U+20AC,
    // which would be 0xAC = 172.
    EXPECT_EQ(descriptor->AssignCode(Glyph(u"\u20AC", 200)).Code, CFontCode(128, false));
    // The presentation form wins over the text: "x" alone would be code 120, but the form 'B'
    // gives 66.
    EXPECT_EQ(descriptor->AssignCode(Glyph(u"x", 300, u'B')).Code, CFontCode(66, false));
    // Another glyph of A clashes with code 65; the same glyph does not.
    EXPECT_FALSE(descriptor->CanTake(u"A", 37));
    // Glyph 36 already holds code 65 for this text, so it can be taken again. Code 67 for C is
    // still free, so the next check passes too.
    EXPECT_TRUE(descriptor->CanTake(u"A", 36));
    EXPECT_TRUE(descriptor->CanTake(u"C", 40));
}

// The two glyphs of "a" get codes 1 and 2. A search by text finds the later one, glyph 2, while
// code 1 still leads to glyph 1, so text already written with the old code keeps its meaning.
TEST_F(CDescriptors, LookupsAnswerTheLatestRecordOfAText)
{
    auto descriptor = Descriptor(PdfFonts::CreatedEncoding_Identity);
    descriptor->AssignCode(Glyph(u"a", 1));
    descriptor->AssignCode(Glyph(u"a", 2));
    CDescriptorGlyphRecord record;
    ASSERT_TRUE(descriptor->FindRecordByText(u"a", record));
    EXPECT_EQ(record.Glyph, 2);
    ASSERT_TRUE(descriptor->FindRecordByCode(CFontCode(1, true), record));
    EXPECT_EQ(record.Glyph, 1);
    // The byte width is part of a code's identity: a one-byte 1 does not match the record stored
    // under the two-byte 1.
    EXPECT_FALSE(descriptor->FindRecordByCode(CFontCode(1, false), record));
    EXPECT_FALSE(descriptor->FindRecordByText(u"b", record));
}

TEST_F(CDescriptors, AGlyphWithoutCodeChangesNothing)
{
    auto descriptor = Descriptor(PdfFonts::CreatedEncoding_WinAnsi);
    // The list of used glyphs belongs to the physical font that the cluster's descriptors share,
    // so the test measures growth from this count.
    const std::size_t used = cluster->GetPhysicalFont()->GetUsedGlyphs().GetSize();
    // Three separate reasons for refusal: a negative glyph, a negative width, and a character that
    // the encoding cannot express.
    for (const CGlyphDescription& description :
         {Glyph(u"a", -1), CGlyphDescription{u"a", 5, -1.0, 0},
          // No WinAnsi code: refused before the glyph counts as used.
          Glyph(u"\u4E00", 77)}) {
        const CDescriptorGlyphRecord record = descriptor->AssignCode(description);
        EXPECT_EQ(record.Glyph, -1);
        EXPECT_EQ(record.Code, CFontCode::NoCode());
    }
    EXPECT_EQ(descriptor->GetRecordCount(), 0);
    EXPECT_EQ(cluster->GetPhysicalFont()->GetUsedGlyphs().GetSize(), used);
    // The counterpart: a glyph that does get a code adds exactly one entry to the used glyphs, so
    // the unchanged count above is not just a list that never grows.
    descriptor->AssignCode(Glyph(u"a", 66));
    EXPECT_EQ(cluster->GetPhysicalFont()->GetUsedGlyphs().GetSize(), used + 1);
}

// The code comes from the character and the collection, not from the glyph number: glyph 900 only
// has to be valid. ChooseCode and AssignCode must both refuse a character outside the collection.
TEST_F(CDescriptors, CollectionCodesAreTheCIDsOfTheCharacter)
{
    auto japanese = Descriptor(PdfFonts::CreatedEncoding_Japan1_2);
    const CFontCode code = japanese->AssignCode(Glyph(u"\u3042", 900)).Code;
    EXPECT_TRUE(code.TwoByte);
    EXPECT_GT(code.Value, 0);
    // A character the collection lacks gets no code (not the two-byte 0xFFFF).
    EXPECT_EQ(japanese->ChooseCode(u'\u0001'), CFontCode::NoCode());
    EXPECT_EQ(japanese->AssignCode(Glyph(u"\u0001", 901)).Glyph, -1);
}

TEST_F(CDescriptors, BadConstructionIsAnInternalError)
{
    // The id 1 is valid, so the null cluster alone causes the error. The ids -1 and 10 then test
    // the check at both ends of the range.
    ErrorTest::ExpectInternalError([] { Tsl::CPtr<CPdfFontDescriptor> none(new CPdfFontDescriptor(nullptr, 1)); });
    ErrorTest::ExpectInternalError([&] { Descriptor(-1); });
    ErrorTest::ExpectInternalError([&] { Descriptor(10); });
}

// Encoding ids ------------------------------------------------------------------------------------

struct TEncodingCase {
    const char* what;
    int fontType;
    bool withProgram;
    // The PDF/A level the cluster is made for; 0 asks for no PDF/A.
    std::int32_t level;
    bool vertical;
    const char16_t* text;
    std::uint16_t language;
    // The expected encoding id, or -1 where no encoding can carry the glyph and it must stay
    // without a code.
    std::int32_t id;
};

TEST(CPdfFontCluster, ChoosesTheEncodingOfAGlyph)
{
    // Neighbouring rows mostly change one input, so a failure points at one rule. An outline font
    // with a program at level 4 gives 2 whatever the language. Without that, the East Asian
    // languages choose their collection (7, 9, 3, 5), and a character the collection lacks, such
    // as U+E123, falls back to 1. A ligature has neither way open unless the font is embedded,
    // hence -1.
    const TEncodingCase cases[] = {
        {"Latin, no PDF/A", Fonts::FT_OUTLINE, false, 0, false, u"A", 0x409, 1},
        // No font that is not embedded gets Identity codes: a reader has no glyphs for them.
        {"Latin, vertical, not embedded", Fonts::FT_OUTLINE, false, 0, true, u"A", 0x409, -1},
        {"Latin, vertical, embedded", Fonts::FT_OUTLINE, true, 0, true, u"A", 0x409, 2},
        {"Japanese, vertical, not embedded", Fonts::FT_OUTLINE, false, 0, true, u"\u3042", 0x411, 7},
        {"a ligature, not embedded", Fonts::FT_OUTLINE, false, 0, false, u"fi", 0x409, -1},
        {"a ligature, embedded", Fonts::FT_OUTLINE, true, 4, false, u"fi", 0x409, 2},
        {"a character of two units", Fonts::FT_OUTLINE, false, 0, false, u"\U0001D400", 0x409, 1},
        {"PDF/A with a program", Fonts::FT_OUTLINE, true, 4, false, u"A", 0x409, 2},
        {"PDF/A with a program, Japanese", Fonts::FT_OUTLINE, true, 4, false, u"\u3042", 0x411, 2},
        {"PDF/A without a program", Fonts::FT_OUTLINE, false, 4, false, u"A", 0x409, 1},
        {"language 255 reads as English", Fonts::FT_OUTLINE, false, 0, false, u"A", 255, 1},
        {"Japanese", Fonts::FT_OUTLINE, false, 0, false, u"\u3042", 0x411, 7},
        {"Japanese, not in the collection", Fonts::FT_OUTLINE, false, 0, false, u"\uE123", 0x411, 1},
        {"Korean", Fonts::FT_OUTLINE, false, 0, false, u"\uAC00", 0x412, 9},
        {"simplified Chinese", Fonts::FT_OUTLINE, false, 0, false, u"\u4E00", 0x804, 3},
        {"traditional Chinese", Fonts::FT_OUTLINE, false, 0, false, u"\u4E00", 0x404, 5},
        {"single-byte only, no PDF/A", Fonts::FT_TYPE1, false, 0, false, u"A", 0x409, 1},
        {"single-byte only, PDF/A, ASCII", Fonts::FT_TYPE1, true, 2, false, u"A", 0x409, 0},
        {"single-byte only, PDF/A, e acute", Fonts::FT_TYPE1, true, 2, false, u"\u00E9", 0x409, 1},
        {"single-byte only, PDF/A, two characters", Fonts::FT_TYPE1, true, 2, false, u"AB", 0x409, 1},
    };
    for (const TEncodingCase& c : cases) {
        CFontKey key{u"Fake"};
        key.Vertical = c.vertical;
        // A new cluster for each row, so no answer can depend on descriptors that an earlier row
        // left behind.
        Tsl::CPtr<CPdfFontCluster> cluster(new CPdfFontCluster(key, FakeFont(c.fontType, c.withProgram), c.level));
        EXPECT_EQ(cluster->ChooseEncodingId(c.text, c.language), c.id) << c.what;
    }
}

TEST(CPdfFontCluster, AFontOfTraditionalChineseNamesIsAlwaysEmbedded)
{
    // Three spellings in different case show that the name is compared without regard to case.
    for (const char16_t* name : {u"PMingLiU", u"mingliu", u"PMINGLIU"}) {
        Tsl::CPtr<CPdfFontCluster> cluster(new CPdfFontCluster({name}, FakeFont(Fonts::FT_OUTLINE, true), 0));
        EXPECT_TRUE(cluster->GetPhysicalFont()->IsEmbeddingRequested());
        // At level 0 the Latin "A" would give 1; the requested embedding turns it into 2.
        EXPECT_EQ(cluster->ChooseEncodingId(u"A", 0x409), 2);
    }
    // The control case: the same kind of font at the same level, under another name, is not
    // embedded, so the name alone made the difference.
    Tsl::CPtr<CPdfFontCluster> other(new CPdfFontCluster({u"Fake"}, FakeFont(Fonts::FT_OUTLINE, true), 0));
    EXPECT_FALSE(other->GetPhysicalFont()->IsEmbeddingRequested());
}

TEST(CPdfFontCluster, AGlyphLandsInADescriptorOfItsEncoding)
{
    Tsl::CPtr<CPdfFontCluster> cluster(new CPdfFontCluster({u"Fake"}, FakeFont(), 0));
    CDescriptorGlyphRecord record;
    // The call does the whole path: it chooses the encoding from text and language, finds or adds
    // a descriptor for it and assigns the code. Id 1 hands out one-byte codes from 0.
    CPdfFontDescriptor* first = cluster->FindRecordForGlyph(65, u"A", 0x409, record);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetEncodingId(), 1);
    EXPECT_EQ(record.Code, CFontCode(0, false));
    // A ligature glyph has no code in a font that is not embedded; an embedded one codes it
    // by Identity.
    EXPECT_EQ(cluster->FindRecordForGlyph(300, u"fi", 0x409, record), nullptr);
    // A failed call also clears the record, which still held the code of "A". The descriptor count
    // stays at 1, so a refusal leaves no empty descriptor behind.
    EXPECT_EQ(record.Glyph, -1);
    EXPECT_EQ(cluster->GetDescriptorCount(), 1);
    Tsl::CPtr<CPdfFontCluster> embedded(new CPdfFontCluster({u"Fake"}, FakeFont(Fonts::FT_OUTLINE, true), 4));
    CPdfFontDescriptor* ligature = embedded->FindRecordForGlyph(300, u"fi", 0x409, record);
    ASSERT_NE(ligature, nullptr);
    EXPECT_EQ(ligature->GetEncodingId(), 2);
    EXPECT_EQ(record.Code, CFontCode(1, true));
    EXPECT_EQ(cluster->FindRecordForGlyph(-1, u"A", 0x409, record), nullptr);
    EXPECT_EQ(record.Glyph, -1);
    // The question is about one character, so a text of two is a caller's mistake and raises an
    // error instead of answering false.
    ErrorTest::ExpectInternalError([&] { cluster->EncodingHasCharacter(3, u"AB"); });
    ErrorTest::ExpectInternalError(
        [] { Tsl::CPtr<CPdfFontCluster> none(new CPdfFontCluster({u"x"}, Tsl::CPtr<Fonts::IFont>(), 0)); });
}

// Level classes --------------------------------------------------------------------------------------

struct CNewDocument : ::testing::Test {
    // A member, so it outlives the writers that tests hold as locals; they are given a raw pointer
    // to this document.
    Tsl::CPtr<Quillon::IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);

    Quillon::CPdfDocument& Pdf() { return *Tsl::CheckedCast<Quillon::CPdfDocument>(document.Get()); }
    PdfFonts::CPdfFontStorage& Storage()
    {
        return *Tsl::CheckedCast<PdfFonts::CPdfFontStorage>(Pdf().GetFontStorage());
    }
    PdfFonts::CPdfCreatableFontSet& Created() { return Storage().GetCreatableFontSet(); }
    // The default argument is evaluated at each call, so writers made without a font do not share
    // one, nor its used glyphs.
    Tsl::CPtr<PdfFonts::CPdfFontClusterWriter> Writer(std::int32_t level, Tsl::CPtr<Fonts::IFont> font = FakeFont())
    {
        return Tsl::CPtr<PdfFonts::CPdfFontClusterWriter>(
            new PdfFonts::CPdfFontClusterWriter({u"Fake"}, &Pdf(), font, level));
    }
};

// A cluster may serve a request of another level, and this test fixes which pairs are allowed. The
// class of "no PDF/A" is -1, and a level of 10 is refused as an error.
TEST_F(CNewDocument, LevelClassesDecideWhichClusterServesARequest)
{
    EXPECT_EQ(PdfFonts::GetPdfALevelClass(0), -1);
    EXPECT_EQ(PdfFonts::GetPdfALevelClass(2), 1);
    EXPECT_EQ(PdfFonts::GetPdfALevelClass(5), 2);
    EXPECT_EQ(PdfFonts::GetPdfALevelClass(8), 3);
    ErrorTest::ExpectInternalError([] { PdfFonts::GetPdfALevelClass(10); });
    struct TCase {
        std::int32_t request;
        std::int32_t cluster;
        bool compatible;
    };
    // The rule is not a plain "at least as strict". A request without PDF/A accepts clusters of
    // levels 1 and 4, and a cluster of level 0 serves neither 2 nor 3; yet 7 is served by 3 while
    // 1 is not served by 4.
    const TCase cases[] = {
        {4, 7, true}, {4, 1, false}, {0, 4, true}, {0, 1, true}, {3, 0, false}, {9, 9, true}, {7, 3, true},
        // A PDF/A-1 request needs the CIDSet only a PDF/A-1 cluster writes.
        {1, 4, false}, {1, 2, true}, {2, 0, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Writer(c.cluster)->IsLevelCompatible(c.request), c.compatible) << c.request << " on " << c.cluster;
}

TEST_F(CNewDocument, TheFirstCodeOfAnEncodingAddsAFont)
{
    auto writer = Writer(0);
    CCodeAndFont answer;
    writer->FindCodeForGlyph(answer, 65, u"A", 0x409);
    ASSERT_TRUE(answer.IsValid());
    EXPECT_EQ(writer->GetCount(), 1);
    EXPECT_EQ(dynamic_cast<PdfFonts::CPdfFontImpl*>(answer.Font)->GetFontKind(), PdfFonts::FontKind_CreatedSimple);
    // B needs the same encoding as A and that font still has room, so the count stays at 1. The
    // code then leads back to the text "B".
    writer->FindCodeForGlyph(answer, 66, u"B", 0x409);
    EXPECT_EQ(writer->GetCount(), 1);
    EXPECT_EQ(answer.Font->CodeToUnicode(answer.Code), Tsl::CUnicodeString(u"B"));
    // A ligature has no code in a font that is not embedded: no font is made for it.
    writer->FindCodeForGlyph(answer, 301, u"fl", 0x409);
    // The answer still held the valid code of "B"; a failed search must clear it, or the caller
    // would show the wrong glyph.
    EXPECT_FALSE(answer.IsValid());
    EXPECT_EQ(writer->GetCount(), 1);
    // 256 single-byte codes fill a font: the next glyph opens another simple font.
    for (std::int32_t glyph = 1000; glyph < 1000 + 254; ++glyph)
        writer->FindCodeForGlyph(answer, glyph, u"z", 0x409);
    // A and B took two codes and the loop 254 more, which makes 256: the font is full but no
    // second one is open yet. The refused ligature used up none.
    EXPECT_EQ(writer->GetCount(), 1);
    writer->FindCodeForGlyph(answer, 2000, u"z", 0x409);
    EXPECT_EQ(writer->GetCount(), 2);
    // Two fonts have the indexes 0 and 1, so 2 is the first index out of range.
    ErrorTest::ExpectInternalError([&] { writer->GetAt(2); });
    // An embedded font codes the ligature by Identity, in a composite font.
    auto embedded = Writer(4, FakeFont(Fonts::FT_OUTLINE, true));
    embedded->FindCodeForGlyph(answer, 301, u"fl", 0x409);
    ASSERT_TRUE(answer.IsValid());
    EXPECT_EQ(embedded->GetCount(), 1);
    EXPECT_EQ(dynamic_cast<PdfFonts::CPdfFontImpl*>(answer.Font)->GetFontKind(), PdfFonts::FontKind_CreatedComposite);
}

// A font whose licence forbids embedding: a PDF/A request takes another font, and a PDF/A
// cluster made over it anyway refuses to be written.
TEST_F(CNewDocument, APdfARequestNeverWritesAFontItCannotEmbed)
{
    // It has a program, so at level 4 only the licence can rule it out. The two checks on other
    // fonts below separate the second reason, a missing program.
    const Tsl::CPtr<Fonts::IFont> restricted = FakeFont(Fonts::FT_OUTLINE, true, true);
    EXPECT_FALSE(PdfFonts::IsFontUsableForLevel(*restricted, 4));
    EXPECT_TRUE(PdfFonts::IsFontUsableForLevel(*restricted, 0));
    EXPECT_FALSE(PdfFonts::IsFontUsableForLevel(*FakeFont(), 2)) << "no program";
    EXPECT_TRUE(PdfFonts::IsFontUsableForLevel(*FakeFont(Fonts::FT_OUTLINE, true), 2));

    // Building the writer directly skips the storage's choice of a usable font, which is how a
    // PDF/A cluster over a forbidden font comes about here.
    auto refused = Writer(4, restricted);
    CCodeAndFont answer;
    refused->FindCodeForGlyph(answer, 65, u"A", 0x409);
    ASSERT_TRUE(answer.IsValid());
    // Coding glyphs still works and the font merely counts as not embedded; the refusal comes only
    // when the cluster is written.
    EXPECT_FALSE(answer.Font->IsEmbedded());
    ErrorTest::ExpectCheckError("ERR_QUILLON_FONT_NOT_EMBEDDABLE", [&] { refused->Write(); });
    EXPECT_TRUE(refused->IsDirty()) << "a failed write is tried again";
    // The check has to run before the descriptor dictionary is touched, or a failed write would
    // leave a half-described font in the document.
    EXPECT_TRUE(refused->GetFontDescriptorDict()->GetFontName().IsEmpty()) << "nothing was written";
    // Without PDF/A the same font is written by name.
    auto plain = Writer(0, restricted);
    plain->FindCodeForGlyph(answer, 65, u"A", 0x409);
    plain->Write();
    EXPECT_FALSE(plain->IsDirty());
    EXPECT_EQ(plain->GetFontDescriptorDict()->GetFontName(), Tsl::CString("Fake"));

    // Through the storage of a document whose collection has only that font: the PDF/A
    // cluster is made over an embeddable font instead.
    Tsl::CPtr<CFakeCollection> collection(new CFakeCollection());
    Tsl::CPtr<Quillon::IPdfDocument> other = RoundTrip::Services().CreateDocument(collection.Get());
    auto& storage = *Tsl::CheckedCast<PdfFonts::CPdfFontStorage>(
        Tsl::CheckedCast<Quillon::CPdfDocument>(other.Get())->GetFontStorage());
    // This call comes first on purpose: the storage then already holds a cluster for the same name
    // over the restricted font, and the level 4 request below must not be given that one.
    EXPECT_EQ(storage.FindOrCreateFontCluster({u"Restricted"}, 0)->GetPhysicalFont(), collection->font.Get());
    PdfFonts::IPdfFontCluster* cluster = storage.FindOrCreateFontCluster({u"Restricted"}, 4);
    EXPECT_NE(cluster->GetPhysicalFont(), collection->font.Get());
    EXPECT_TRUE(PdfFonts::IsFontUsableForLevel(*cluster->GetPhysicalFont(), 4));
}

TEST_F(CNewDocument, AJapaneseFontThatIsNotEmbeddedNamesItsCollection)
{
    auto writer = Writer(0);
    CCodeAndFont answer;
    // The fake font's glyph is 0x3042 = 12354, while the expected code is 843, so the test can
    // tell a CID from a glyph index.
    writer->FindCodeForGlyph(answer, 0x3042, u"\u3042", 0x411);
    ASSERT_TRUE(answer.IsValid());
    EXPECT_TRUE(answer.Code.TwoByte);
    EXPECT_EQ(answer.Code.Value, 843) << "the CID of hiragana a in Adobe-Japan1";
    // The dictionaries read below are filled by this call, so it has to come before them.
    writer->Write();
    const auto type0 = answer.Font->GetFontDictionary()->AsType0FontDict();
    ASSERT_TRUE(type0);
    // Identity-H passes each two-byte code on as the CID. Without an embedded program, a reader
    // needs the registry, ordering and supplement below to know which character that CID means.
    EXPECT_EQ(type0->GetEncodingAsName(), Quillon::Type0FontDictEncoding_Identity_H);
    const auto cid = type0->GetDescendantFontsAt(0);
    EXPECT_EQ(cid->GetSubtype(), Quillon::CIDFontDictSubtype_CIDFontType2);
    EXPECT_EQ(cid->GetCIDSystemInfo()->GetRegistry(), Tsl::CString("Adobe"));
    EXPECT_EQ(cid->GetCIDSystemInfo()->GetOrdering(), Tsl::CString("Japan1"));
    EXPECT_EQ(cid->GetCIDSystemInfo()->GetSupplement(), 2);
    EXPECT_EQ(type0->GetBaseFont(), cid->GetBaseFont());
    // A map from CIDs to glyph indexes makes sense only for an embedded program; here the reader
    // picks the glyphs from a font of its own.
    EXPECT_FALSE(cid->HasCIDToGIDMap());
    EXPECT_FALSE(answer.Font->IsEmbedded());
}

} // namespace

namespace {

TEST(LexistraShaping, GivesThePresentationFormsOfArabicLetters)
{
    // Beh: isolated FE8F, final FE90, initial FE91, medial FE92; alef joins only on its right.
    EXPECT_EQ(Lexistra::GetShapedForm(u'\u0628', Lexistra::ShapedIsolated), u'\uFE8F');
    EXPECT_EQ(Lexistra::GetShapedForm(u'\u0628', Lexistra::ShapedFinal), u'\uFE90');
    EXPECT_EQ(Lexistra::GetShapedForm(u'\u0628', Lexistra::ShapedInitial), u'\uFE91');
    EXPECT_EQ(Lexistra::GetShapedForm(u'\u0628', Lexistra::ShapedMedial), u'\uFE92');
    EXPECT_EQ(Lexistra::GetShapedForm(u'\u0627', Lexistra::ShapedFinal), u'\uFE8E');
    // Zero means that there is no such form: for a letter that does not join, and on the next line
    // for a form number that does not exist, which is not treated as an error.
    EXPECT_EQ(Lexistra::GetShapedForm(u'A', Lexistra::ShapedInitial), 0);
    EXPECT_EQ(Lexistra::GetShapedForm(u'\u0628', 7), 0);
}

// A font whose glyph of a character is the character's code, so a presentation form has a
// glyph of its own.
TEST(CPdfFontCluster, AShapedGlyphIsCodedByItsPresentationForm)
{
    CDescriptorGlyphRecord record;
    Tsl::CPtr<CPdfFontCluster> identity(new CPdfFontCluster({u"Fake"}, FakeFont(), 0));
    // Text and glyph disagree on purpose: the text is the plain letter beh, the glyph that of its
    // initial form U+FE91. The cluster has to notice this and record the form.
    ASSERT_NE(identity->FindRecordForGlyph(0xFE91, u"\u0628", 0x401, record), nullptr);
    EXPECT_EQ(record.Character, u'\uFE91');
    ASSERT_NE(identity->FindRecordForGlyph(0x0628, u"\u0628", 0x401, record), nullptr);
    // The glyph is now the plain letter's own, so no form is recorded. The record variable is
    // reused, so this also shows that the earlier U+FE91 does not linger.
    EXPECT_EQ(record.Character, 0);
}

} // namespace
