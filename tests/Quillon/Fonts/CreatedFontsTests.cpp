// The fonts the library makes for new text: the physical font over an outside font, the
// simple font writer and the font program writer, over the installed free fonts and over
// a font of test whose numbers the tests choose. The written documents are judged by
// qpdf, pdffonts and pdftotext.
#include "Documents/PdfDocumentImpl.h"
#include "ErrorTestSupport.h"
#include "Fonts/IFontServices.h"
#include "Fonts/IGlyphsCreator.h"
#include "Fonts/PFBFileParser.h"
#include "Fonts/PdfFontMetrics.h"
#include "Fonts/PhysicalFont.h"
#include "Fonts/PhysicalFontWriter.h"
#include "Fonts/SimpleFontWriter.h"
#include "Glyphmere/IPostscriptNames.h"
#include "InstalledFontSupport.h"
#include "PdfFontsListing.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Tsl/Registry.h"
#include "Typified.EmbeddedFontStreamDict.h"
#include "Typified.EncodingDict.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontDict.h"
#include "Typified.FontFile1Object.h"
#include "Typified.FontFile2Object.h"
#include "Typified.FontFile3Object.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.SimpleFontDict.h"
#include "Typified.TrueTypeFontDict.h"
#include "Typified.Type1FontDict.h"
#include "Typified/EncodingArray.h"
#include "Typified/TypifiedObjectsFactory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace {

using namespace PdfFonts;
using namespace Quillon;
using namespace Quillon::AutoTypified;

const char* const LiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* const LiberationSansItalic = "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf";
const char* const NimbusSansType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const char* const NimbusSansOpenType = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

using FontTest::OpenInstalledFont;

#define OPEN_OR_FAIL(variable, path)                                                                                   \
    Tsl::CPtr<Fonts::IFont> variable = OpenInstalledFont(path);                                                        \
    if (!variable)                                                                                                     \
    FAIL() << path << " is missing (scripts/packages.sh installs it)"

// A font of test: glyph g stands for the character 'A' + g - 1, with the numbers chosen.
class CTestFont final : public Fonts::IFont {
public:
    int kind = Fonts::FK_TRUETYPE;
    int faceFlags = 0;
    int unitsPerEm = 2048;
    int horizontalAdvance = 1234;
    int verticalAdvance = 2048;
    int dataKind = -1; // no program
    Tsl::CArray<unsigned char> program;

    Tsl::CUnicodeString GetPostScriptName() override { return Tsl::CUnicodeString(u"TestFont-Regular"); }
    Tsl::CUnicodeString GetFamilyName() override { return Tsl::CUnicodeString(u"TestFont"); }
    int GetStyle() override { return 0; }
    int GetGlyphCount() override { return 27; }
    Tsl::CUnicodeString GetName(int) override { return Tsl::CUnicodeString(u"Test Font"); }
    int GetUnitsPerEm() override { return unitsPerEm; }
    void GetFontMetrics(Fonts::CFontMetrics& metrics) override
    {
        metrics.unitsPerEm = unitsPerEm;
        metrics.ascent = 1800;
        metrics.descent = -400;
        metrics.italicAngle = -9;
        metrics.flags = 32;
        metrics.fontBox = {0, 1800, 2000, -400};
    }
    bool HasVerticalMetrics() override { return true; }
    Tsl::CString GetGlyphName(int) override { return {}; }
    int GetGlyphIndexByName(const Tsl::CString&) override { return -1; }
    int GetFontType() override { return Fonts::FT_OUTLINE; }
    bool HasCharacter(char16_t c) override { return GetGlyphIndex(c, 0) > 0; }
    int GetGlyphIndex(char16_t c, int) override { return c >= u'A' && c <= u'Z' ? c - u'A' + 1 : -1; }
    void GetGlyphMetrics(int, Fonts::CGlyphMetrics& metrics) override
    {
        metrics.unitsPerEm = unitsPerEm;
        metrics.horizontalAdvance = horizontalAdvance;
        metrics.verticalAdvance = verticalAdvance;
    }
    int GetGlyphIndexForCodePoint(char32_t c) override
    {
        return c < 0x10000 ? GetGlyphIndex(static_cast<char16_t>(c), 0) : -1;
    }
    Tsl::CPtr<Fonts::IFontData> GetFontData() override;
    int GetFontKind() override { return kind; }
    void GetFaceMetrics(Fonts::CFaceMetrics& metrics) override
    {
        Fonts::IFont::GetFaceMetrics(metrics);
        metrics.faceFlags |= faceFlags;
    }
};

class CTestData final : public Fonts::IFontData {
public:
    CTestData(int kind, const Tsl::CArray<unsigned char>& bytes) : m_kind(kind), m_bytes(bytes) {}
    std::size_t GetSize() const override { return m_bytes.GetSize(); }
    const unsigned char* GetBytes() const override { return m_bytes.GetData(); }
    Tsl::CString GetFormat() const override { return Tsl::CString("CFF"); }
    int GetDataKind() const override { return m_kind; }

private:
    int m_kind;
    Tsl::CArray<unsigned char> m_bytes;
};

Tsl::CPtr<Fonts::IFontData> CTestFont::GetFontData()
{
    if (dataKind < 0)
        return nullptr;
    return Tsl::CPtr<Fonts::IFontData>(new CTestData(dataKind, program));
}

// The glyph table of a created font for the tests: codes chosen by the caller or given in
// order of first use.
class CTestDescriptor final : public IPdfFontDescriptor {
public:
    CTestDescriptor(CPhysicalFont* font, bool vertical = false) : m_font(font), m_vertical(vertical) {}

    bool failReads = false;

    CFontCode Add(const Tsl::CUnicodeString& text, std::int32_t glyph, double width, int code = -1,
                  char16_t character = 0)
    {
        CDescriptorGlyphRecord record;
        record.Text = text;
        record.Glyph = glyph;
        record.Width = width;
        record.Character = character;
        record.Code = CFontCode(static_cast<std::uint16_t>(code < 0 ? m_records.size() : code), false);
        m_records.push_back(record);
        m_font->AddUsedGlyph(CGlyphInfo{text, glyph, width, character});
        return record.Code;
    }
    // Each glyph of the text in the physical font, in order; the codes shown.
    std::string AddText(const std::u16string& text)
    {
        std::string codes;
        for (std::size_t at = 0; at < text.size();) {
            const CGlyphInfo glyph = m_font->GetFirstGlyph(Tsl::CUnicodeString(text.substr(at)));
            EXPECT_GE(glyph.Glyph, 1);
            if (glyph.Glyph < 1)
                break;
            CDescriptorGlyphRecord found;
            CFontCode code;
            if (FindRecordByText(glyph.Text, found))
                code = found.Code;
            else
                code = Add(glyph.Text, glyph.Glyph, glyph.Width);
            codes.push_back(static_cast<char>(code.Value));
            at += glyph.Text.Std().size();
        }
        return codes;
    }

    std::int32_t GetRecordCount() const override { return static_cast<std::int32_t>(m_records.size()); }
    CDescriptorGlyphRecord GetRecordAt(std::int32_t index) const override
    {
        if (failReads)
            Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
        return m_records.at(static_cast<std::size_t>(index));
    }
    bool FindRecordByCode(CFontCode code, CDescriptorGlyphRecord& record) const override
    {
        for (const CDescriptorGlyphRecord& r : m_records)
            if (r.Code == code) {
                record = r;
                return true;
            }
        return false;
    }
    bool FindRecordByText(const Tsl::CUnicodeString& text, CDescriptorGlyphRecord& record) const override
    {
        for (auto r = m_records.rbegin(); r != m_records.rend(); ++r)
            if (r->Text == text) {
                record = *r;
                return true;
            }
        return false;
    }
    CPhysicalFont* GetPhysicalFont() const override { return m_font; }
    bool IsVertical() const override { return m_vertical; }

private:
    CPhysicalFont* m_font;
    bool m_vertical;
    std::vector<CDescriptorGlyphRecord> m_records;
};

Tsl::CPtr<CPhysicalFont> Physical(Fonts::IFont* font, bool embed, bool vertical = false)
{
    Tsl::CPtr<CPhysicalFont> physical(new CPhysicalFont(font, vertical));
    physical->SetEmbeddingRequested(embed);
    return physical;
}

// A new document with one page and the factory of its typed dictionaries.
struct CNewDocument {
    Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(document.Get());
    IPageObject* page = document->CreatePage();

    template <class I> Tsl::CPtr<I> Make(const char16_t* name)
    {
        Tsl::CPtr<ITypifiedItem> item;
        pdf.GetTypifiedFactory()->CreateTypifiedNew(item, Tsl::CUnicodeString(name));
        return Tsl::CPtr<I>(dynamic_cast<I*>(item.Get()));
    }
    Tsl::CPtr<IFontDict> Font() { return Make<IFontDict>(u"Typified.FontDict"); }
    Tsl::CPtr<IFontDescriptorDict> Descriptor() { return Make<IFontDescriptorDict>(u"Typified.FontDescriptorDict"); }
};

// A created font under test in a new document: its physical font, glyph table, font and
// font descriptor dictionaries, and the program writer of its descriptor.
struct CCreated : CNewDocument {
    Tsl::CPtr<CPhysicalFont> physical;
    Tsl::CPtr<CTestDescriptor> descriptor;
    Tsl::CPtr<IFontDict> dict;
    Tsl::CPtr<IFontDescriptorDict> fd;
    Tsl::CPtr<CPhysicalFontWriter> program;

    CCreated(Fonts::IFont* font, bool embed)
        : physical(Physical(font, embed)), descriptor(new CTestDescriptor(physical.Get())), dict(Font()),
          fd(Descriptor()), program(new CPhysicalFontWriter(physical.Get(), fd.Get()))
    {
    }
    Tsl::CPtr<CSimpleFontWriter> MakeSimple() const
    {
        return Tsl::CPtr<CSimpleFontWriter>(new CSimpleFontWriter(descriptor.Get(), dict.Get(), 0, fd.Get()));
    }
};

std::string StreamBytes(ITypifiedStream& stream)
{
    std::string bytes(static_cast<std::size_t>(stream.GetLength()), '\0');
    if (!bytes.empty())
        stream.Read(0, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bytes;
}

std::vector<std::string> DifferencesOf(ISimpleFontDict& font)
{
    std::vector<std::string> items;
    Tsl::CPtr<IEncodingDict> encoding = font.GetEncodingAsDict();
    if (!encoding)
        return {"no encoding"};
    Tsl::CPtr<IEncodingArray> differences = encoding->GetDifferences();
    for (std::int32_t i = 0; differences && i < differences->GetCount(); ++i) {
        if (differences->GetElementKindAt(i) == 0 || !differences->GetNameAt(i).Std().empty())
            items.push_back(differences->GetNameAt(i).Std().empty() ? std::to_string(differences->GetIntAt(i))
                                                                    : "/" + differences->GetNameAt(i).Std());
        else
            items.push_back(std::to_string(differences->GetIntAt(i)));
    }
    return items;
}

// -- the used-glyph set ---------------------------------------------------------------

TEST(GlyphIdSet, KeepsGlyphsOnceInBlocksOf256AndHashesEqualSetsAlike)
{
    CGlyphIdSet set;
    EXPECT_EQ(set.Hash(), 0u);
    EXPECT_EQ(CPhysicalFont::MakeSubsetTag(set.Hash()).Std(), "AAAAAA");
    EXPECT_TRUE(set.Add(0));
    EXPECT_TRUE(set.Add(65535));
    EXPECT_FALSE(set.Add(65535));
    EXPECT_FALSE(set.Add(-1));
    EXPECT_FALSE(set.Add(65536));
    EXPECT_NE(set.GetBlock(0), nullptr);
    EXPECT_NE(set.GetBlock(255), nullptr);
    EXPECT_EQ(set.GetBlock(1), nullptr);
    EXPECT_TRUE(set.Contains(65535));
    EXPECT_FALSE(set.Contains(300));
    EXPECT_EQ(set.GetCount(), 2u);
    const Tsl::CArray<std::uint16_t> glyphs = set.GetGlyphs();
    ASSERT_EQ(glyphs.GetSize(), 2u);
    EXPECT_EQ(glyphs[0], 0);
    EXPECT_EQ(glyphs[1], 65535);
    CGlyphIdSet copy(set);
    EXPECT_EQ(copy.Hash(), set.Hash());
    copy.Add(7);
    EXPECT_NE(copy.Hash(), set.Hash());
    // One glyph in block 0: h = b of block 0, the fold of its words (bit 1 of word 0).
    CGlyphIdSet one;
    one.Add(1);
    std::uint32_t expected = 2;
    for (int w = 1; w < 8; ++w)
        expected *= 33u;
    EXPECT_EQ(one.Hash(), expected);
    // The first letter is the least significant digit.
    EXPECT_EQ(CPhysicalFont::MakeSubsetTag(1).Std(), "BAAAAA");
    EXPECT_EQ(CPhysicalFont::MakeSubsetTag(26).Std(), "ABAAAA");
}

// -- the physical font ------------------------------------------------------------------

TEST(PhysicalFont, AddsAGlyphOnceKeepingTheFirstRecord)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    Tsl::CPtr<CPhysicalFont> physical = Physical(font.Get(), false);
    physical->AddUsedGlyph(CGlyphInfo{Tsl::CUnicodeString(u"A"), 1, 602.0, 0});
    physical->AddUsedGlyph(CGlyphInfo{Tsl::CUnicodeString(u"a"), 1, 1.0, 0});
    physical->AddUsedGlyph(CGlyphInfo{Tsl::CUnicodeString(u"B"), 2, 602.0, 0});
    ASSERT_EQ(physical->GetUsedGlyphs().GetSize(), 2u);
    EXPECT_EQ(physical->GetUsedGlyphs()[0].Text, Tsl::CUnicodeString(u"A"));
    EXPECT_EQ(physical->GetUsedGlyphs()[0].Width, 602.0);
    EXPECT_TRUE(physical->GetUsedGlyphSet().Contains(2));
    EXPECT_EQ(physical->GetSubsetFontName().Std(),
              CPhysicalFont::MakeSubsetTag(physical->GetUsedGlyphSet().Hash()).Std() + "+TestFont-Regular");
    ErrorTest::ExpectInternalError([] { Tsl::CPtr<CPhysicalFont> none(new CPhysicalFont(nullptr, false)); });
}

TEST(PhysicalFont, WidthsAreTruncatedThousandthsOfTheHorizontalOrVerticalAdvance)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    EXPECT_EQ(Physical(font.Get(), false)->GetGlyphWidth(1), 602.0); // 1234 * 1000 / 2048 = 602.5...
    EXPECT_EQ(Physical(font.Get(), false, true)->GetGlyphWidth(1), 1000.0);
    font->unitsPerEm = 0;
    ErrorTest::ExpectInternalError([&] { Physical(font.Get(), false)->GetGlyphWidth(1); });
}

TEST(PhysicalFont, EmbeddingIsForbiddenByTheFontKindOrItsLicenceBits)
{
    const struct {
        int kind;
        int flags;
        bool embeddable;
    } cases[] = {{Fonts::FK_TRUETYPE, 0, true},
                 {Fonts::FK_STANDARD, 0, false},
                 {Fonts::FK_TRUETYPE, Fonts::FFF_EMBEDDING_RESTRICTED, false},
                 {Fonts::FK_OPENTYPE, Fonts::FFF_BITMAP_EMBEDDING_ONLY, false},
                 {Fonts::FK_TYPE1, Fonts::FFF_BOLD, true}};
    for (const auto& c : cases) {
        Tsl::CPtr<CTestFont> font(new CTestFont());
        font->kind = c.kind;
        font->faceFlags = c.flags;
        Tsl::CPtr<CPhysicalFont> physical = Physical(font.Get(), true);
        EXPECT_EQ(physical->IsNotEmbeddable(), !c.embeddable) << c.kind << " " << c.flags;
        EXPECT_EQ(physical->IsEmbedded(), c.embeddable);
        EXPECT_FALSE(Physical(font.Get(), false)->IsEmbedded());
    }
}

TEST(PhysicalFont, TheFirstGlyphOfATextThroughTheGlyphsCreator)
{
    OPEN_OR_FAIL(font, LiberationSans);
    Tsl::CPtr<CPhysicalFont> physical = Physical(font.Get(), false);
    const CGlyphInfo h = physical->GetFirstGlyph(Tsl::CUnicodeString(u"Hello"));
    EXPECT_EQ(h.Text, Tsl::CUnicodeString(u"H"));
    EXPECT_EQ(h.Glyph, font->GetGlyphIndex(u'H', 0));
    Fonts::CGlyphMetrics metrics;
    font->GetGlyphMetrics(h.Glyph, metrics);
    EXPECT_EQ(h.Width, static_cast<double>(metrics.horizontalAdvance * 1000 / metrics.unitsPerEm));
    EXPECT_EQ(physical->GetFirstGlyph(Tsl::CUnicodeString(u"x")).Text, Tsl::CUnicodeString(u"x"));
    // A character the font lacks: no glyph, even when glyphs follow.
    const CGlyphInfo none = physical->GetFirstGlyph(Tsl::CUnicodeString(u"\u4E00AB"));
    EXPECT_EQ(none.Glyph, -1);
    EXPECT_TRUE(none.Text.Std().empty());
    EXPECT_EQ(physical->GetFirstGlyph(Tsl::CUnicodeString()).Glyph, -1);
    // A letter and its combining accent make one cluster.
    const CGlyphInfo accented = physical->GetFirstGlyph(Tsl::CUnicodeString(u"e\u0301x"));
    EXPECT_GE(accented.Glyph, 1);
    EXPECT_EQ(accented.Text, Tsl::CUnicodeString(u"e\u0301"));
    EXPECT_EQ(physical->GetPostScriptName().Std(), "LiberationSans");
}

// -- the simple font writer ----------------------------------------------------------

TEST(SimpleFontWriter, AFontWithoutRecordsWritesAnEmptyRangeAndNoDifferences)
{
    Tsl::CPtr<CTestFont> outside(new CTestFont());
    CCreated t(outside.Get(), false);
    t.fd->SetFontName(Tsl::CString("TestFont-Regular"));
    Tsl::CPtr<CSimpleFontWriter> writer = t.MakeSimple();
    writer->Initialize();
    EXPECT_EQ(t.dict->GetSubtype(), FontDictSubtype_TrueType);
    EXPECT_EQ(writer->GetFontKind(), 5);
    writer->WriteIfChanged(nullptr, true);
    Tsl::CPtr<ISimpleFontDict> simple = t.dict->AsSimpleFontDict();
    EXPECT_EQ(simple->GetFirstChar(), 255);
    EXPECT_EQ(simple->GetLastChar(), 0);
    EXPECT_EQ(simple->GetWidthsCount(), 0);
    EXPECT_TRUE(DifferencesOf(*simple).empty());
    EXPECT_EQ(simple->AsTrueTypeFontDict()->GetBaseFont().Std(), "TestFont-Regular");
    EXPECT_EQ(writer->GetCodeWidth(CFontCode(3, false)), -1.0);
}

TEST(SimpleFontWriter, WidthsDifferencesAndToUnicodeFollowTheRecords)
{
    Tsl::CPtr<CTestFont> outside(new CTestFont());
    CCreated t(outside.Get(), false);
    t.descriptor->Add(Tsl::CUnicodeString(u"\u03B1"), 1, 500.0); // code 0
    t.descriptor->Add(Tsl::CUnicodeString(u"\u03B2"), 2, 510.0); // code 1
    t.descriptor->Add(Tsl::CUnicodeString(u"\u03B3"), 3, 520.0); // code 2
    t.descriptor->Add(Tsl::CUnicodeString(u"A"), 4, 600.0, 65);  // as in WinAnsi
    t.descriptor->Add(Tsl::CUnicodeString(u"B"), 5, 610.0, 66);
    t.descriptor->Add(Tsl::CUnicodeString(u"ffi"), 6, 800.0, 30); // a ligature
    Tsl::CPtr<CSimpleFontWriter> writer = t.MakeSimple();
    writer->Initialize();
    writer->WriteIfChanged(nullptr, false);
    Tsl::CPtr<ISimpleFontDict> simple = t.dict->AsSimpleFontDict();
    EXPECT_EQ(simple->GetFirstChar(), 0);
    EXPECT_EQ(simple->GetLastChar(), 66);
    ASSERT_EQ(simple->GetWidthsCount(), 67);
    EXPECT_EQ(simple->GetWidthsAt(2), 520.0);
    EXPECT_EQ(simple->GetWidthsAt(3), 0.0);
    EXPECT_EQ(simple->GetWidthsAt(66), 610.0);
    const std::vector<std::string> expected = {"0", "/alpha", "/beta", "/gamma", "30", "/f"};
    EXPECT_EQ(DifferencesOf(*simple), expected);
    EXPECT_EQ(simple->GetEncodingAsDict()->GetBaseEncoding(), BaseEncoding_WinAnsiEncoding);
    const std::string cmap = StreamBytes(*t.dict->GetOrCreateToUnicode());
    EXPECT_NE(cmap.find("<1E> <006600660069>"), std::string::npos) << cmap;
    EXPECT_NE(cmap.find("/CIDSystemInfo"), std::string::npos) << cmap;
    EXPECT_EQ(writer->GetCodeWidth(CFontCode(1, false)), 510.0);
    EXPECT_EQ(writer->CodeToUnicode(CFontCode(30, false)), Tsl::CUnicodeString(u"ffi"));
    EXPECT_EQ(writer->UnicodeToCode(Tsl::CUnicodeString(u"\u03B2")), CFontCode(1, false));
    EXPECT_EQ(writer->GetGlyphRecordCount(), 6);
    EXPECT_EQ(writer->GetGlyphRecord(5).Glyph, 6);
    EXPECT_FALSE(writer->IsEmbedded());
}

TEST(SimpleFontWriter, ACharacterOutsideTheBmpIsNamedByItsCodePoint)
{
    // Named "uXXXXX" as glyph names spell such characters, not after its first surrogate.
    Tsl::CPtr<CTestFont> outside(new CTestFont());
    CCreated t(outside.Get(), false);
    t.descriptor->Add(Tsl::CUnicodeString(u"\U0001F600"), 1, 1000.0); // code 0
    t.descriptor->Add(Tsl::CUnicodeString(u"\U0001D400x"), 2, 700.0); // code 1, a cluster
    Tsl::CPtr<CSimpleFontWriter> writer = t.MakeSimple();
    writer->Initialize();
    writer->WriteIfChanged(nullptr, false);
    Tsl::CPtr<ISimpleFontDict> simple = t.dict->AsSimpleFontDict();
    const std::vector<std::string> expected = {"0", "/u1F600", "/u1D400"};
    EXPECT_EQ(DifferencesOf(*simple), expected);
    EXPECT_EQ(writer->CodeToUnicode(CFontCode(0, false)), Tsl::CUnicodeString(u"\U0001F600"));
}

// The name /Differences give each code, read back: code to name.
std::map<int, std::string> NamesByCode(ISimpleFontDict& font)
{
    std::map<int, std::string> names;
    int code = 0;
    for (const std::string& item : DifferencesOf(font)) {
        if (!item.empty() && item[0] == '/')
            names[code++] = item.substr(1);
        else
            code = std::stoi(item);
    }
    return names;
}

const char* const NimbusSansNarrowType1 = "/usr/share/fonts/type1/urw-base35/NimbusSansNarrow-Regular.t1";

// A Type 1 program finds a code's glyph by its name only: each code is named by the name the
// program has for the code's glyph (afii10033, not the glyph list's Pecyrillic; Gcommaaccent,
// uni03A9, Delta), embedded or not, a standard font by its standard program's names. Another
// program's names read as the code's character, so that readers that go by the character
// find the glyph too.
TEST(SimpleFontWriter, EachGlyphIsNamedSoThatItsProgramOrAReaderFindsIt)
{
    const std::u16string text = u"\u041F\u0420\u0418\u0412\u0415\u0422 \u0122\u0136\u013B\u0145\u0156\u0162 "
                                u"\u03A9\u0394\u03B1 Ab\u0416";
    OPEN_OR_FAIL(narrow, NimbusSansNarrowType1);
    OPEN_OR_FAIL(liberation, LiberationSans);
    Tsl::CPtr<Fonts::IFont> helvetica;
    Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName)
        ->GetFontCollection(1)
        ->FindFont(helvetica, Tsl::CUnicodeString(u"AdobeStd#Helvetica"), 0, 2);
    ASSERT_TRUE(helvetica);
    const struct {
        const char* what;
        Fonts::IFont* font;
        bool embed;
        bool byName;
    } cases[] = {
        {"Type 1, not embedded", narrow.Get(), false, true},
        {"Type 1, embedded", narrow.Get(), true, true},
        {"a standard font", helvetica.Get(), false, true},
        {"TrueType, not embedded", liberation.Get(), false, false},
    };
    Tsl::CPtr<Glyphmere::IPostscriptNames> glyphNames =
        Tsl::CreateObject<Glyphmere::IPostscriptNames>(Glyphmere::PostscriptNamesClassName);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCreated t(c.font, c.embed);
        t.descriptor->AddText(text);
        Tsl::CPtr<CSimpleFontWriter> writer = t.MakeSimple();
        writer->Initialize();
        writer->WriteIfChanged(nullptr, false);
        const std::map<int, std::string> names = NamesByCode(*t.dict->AsSimpleFontDict());
        EXPECT_GT(names.size(), 15u);
        for (std::int32_t i = 0; i < t.descriptor->GetRecordCount(); ++i) {
            const CDescriptorGlyphRecord record = t.descriptor->GetRecordAt(i);
            const auto found = names.find(record.Code.Value);
            if (found == names.end())
                continue; // a code WinAnsiEncoding names
            SCOPED_TRACE(found->second);
            if (c.byName)
                EXPECT_EQ(c.font->GetGlyphIndexByName(Tsl::CString(found->second.c_str())), record.Glyph);
            else
                EXPECT_EQ(glyphNames->GetUnicodeText(Tsl::CString(found->second.c_str())), record.Text);
        }
    }
}

TEST(SimpleFontWriter, WritesOnlyWhenRecordsWereAddedOrForcedAndRetriesAFailedWrite)
{
    Tsl::CPtr<CTestFont> outside(new CTestFont());
    CCreated t(outside.Get(), false);
    Tsl::CPtr<CSimpleFontWriter> writer = t.MakeSimple();
    writer->Initialize();
    t.descriptor->Add(Tsl::CUnicodeString(u"A"), 1, 600.0);
    writer->WriteIfChanged(nullptr, false);
    Tsl::CPtr<ISimpleFontDict> simple = t.dict->AsSimpleFontDict();
    EXPECT_EQ(simple->GetWidthsCount(), 1);
    simple->ClearWidths();
    writer->WriteIfChanged(nullptr, false); // nothing new: nothing written
    EXPECT_EQ(simple->GetWidthsCount(), 0);
    writer->WriteIfChanged(nullptr, true);
    EXPECT_EQ(simple->GetWidthsCount(), 1);
    // A write that fails leaves the count, so the next call writes.
    t.descriptor->Add(Tsl::CUnicodeString(u"B"), 2, 600.0);
    t.descriptor->failReads = true;
    ErrorTest::ExpectCheckError("ERR_QUILLON_FEATURE_NOT_IMPLEMENTED", [&] { writer->WriteIfChanged(nullptr, false); });
    EXPECT_EQ(writer->GetWrittenCount(), 1);
    t.descriptor->failReads = false;
    writer->WriteIfChanged(nullptr, false);
    EXPECT_EQ(writer->GetWrittenCount(), 2);
    EXPECT_EQ(simple->GetWidthsCount(), 2);
}

TEST(SimpleFontWriter, TheSubtypeFollowsTheKindAndTheEmbeddedOutlines)
{
    const struct {
        int kind;
        int dataKind;
        bool embed;
        TFontDictSubtype subtype;
    } cases[] = {{Fonts::FK_TRUETYPE, Fonts::FDK_TRUETYPE, false, FontDictSubtype_TrueType},
                 {Fonts::FK_TRUETYPE, Fonts::FDK_CFF, true, FontDictSubtype_Type1},
                 {Fonts::FK_OPENTYPE, Fonts::FDK_CFF, false, FontDictSubtype_TrueType},
                 {Fonts::FK_OPENTYPE, Fonts::FDK_TRUETYPE, true, FontDictSubtype_TrueType},
                 {Fonts::FK_TYPE1, Fonts::FDK_TYPE1, true, FontDictSubtype_Type1},
                 {Fonts::FK_STANDARD, -1, false, FontDictSubtype_Type1}};
    for (const auto& c : cases) {
        CNewDocument doc;
        Tsl::CPtr<CTestFont> outside(new CTestFont());
        outside->kind = c.kind;
        outside->dataKind = c.dataKind;
        Tsl::CPtr<CPhysicalFont> physical = Physical(outside.Get(), c.embed);
        Tsl::CPtr<CTestDescriptor> descriptor(new CTestDescriptor(physical.Get()));
        Tsl::CPtr<IFontDict> dict = doc.Font();
        Tsl::CPtr<IFontDescriptorDict> fd = doc.Descriptor();
        Tsl::CPtr<CSimpleFontWriter> writer(new CSimpleFontWriter(descriptor.Get(), dict.Get(), 0, fd.Get()));
        EXPECT_EQ(dict->GetSubtype(), c.subtype) << c.kind << " " << c.dataKind;
        EXPECT_EQ(writer->IsEmbedded(), c.embed);
    }
    // An embedded font without a program, and a vertical descriptor, are refused.
    CNewDocument doc;
    Tsl::CPtr<CTestFont> outside(new CTestFont());
    Tsl::CPtr<CPhysicalFont> physical = Physical(outside.Get(), true);
    Tsl::CPtr<CTestDescriptor> descriptor(new CTestDescriptor(physical.Get()));
    Tsl::CPtr<IFontDict> dict = doc.Font();
    Tsl::CPtr<IFontDescriptorDict> fd = doc.Descriptor();
    ErrorTest::ExpectInternalError(
        [&] { Tsl::CPtr<CSimpleFontWriter> w(new CSimpleFontWriter(descriptor.Get(), dict.Get(), 0, fd.Get())); });
    Tsl::CPtr<CTestDescriptor> vertical(new CTestDescriptor(Physical(outside.Get(), false).Get(), true));
    ErrorTest::ExpectInternalError(
        [&] { Tsl::CPtr<CSimpleFontWriter> w(new CSimpleFontWriter(vertical.Get(), dict.Get(), 0, fd.Get())); });
    ErrorTest::ExpectInternalError(
        [&] { Tsl::CPtr<CSimpleFontWriter> w(new CSimpleFontWriter(nullptr, dict.Get(), 0, fd.Get())); });
}

// -- the font program writer ----------------------------------------------------------

TEST(PhysicalFontWriter, AFontThatMayNotBeEmbeddedGetsItsNameAndMetricsOnly)
{
    Tsl::CPtr<CTestFont> outside(new CTestFont());
    outside->faceFlags = Fonts::FFF_EMBEDDING_RESTRICTED;
    outside->dataKind = Fonts::FDK_TRUETYPE;
    CCreated t(outside.Get(), true);
    EXPECT_TRUE(t.program->WriteFontProgram());
    EXPECT_FALSE(t.fd->HasFontFile2());
    EXPECT_EQ(t.fd->GetFontName().Std(), "TestFont-Regular");
    EXPECT_EQ(t.fd->GetAscent(), 878.0);     // 1800 * 1000 / 2048 in whole thousandths
    EXPECT_EQ(t.fd->GetItalicAngle(), -9.0); // the font's own
    EXPECT_EQ(t.fd->GetFontWeight(), 400.0);
    EXPECT_FALSE(t.program->WriteFontProgram()); // no new glyph
    t.physical->AddUsedGlyph(CGlyphInfo{Tsl::CUnicodeString(u"A"), 1, 602.0, 0});
    EXPECT_TRUE(t.program->WriteFontProgram());
    EXPECT_FALSE(t.fd->HasFontFile2());
    ErrorTest::ExpectInternalError(
        [&] { Tsl::CPtr<CPhysicalFontWriter> w(new CPhysicalFontWriter(nullptr, t.fd.Get())); });
}

TEST(PhysicalFontWriter, ATrueTypeFontGetsASubsetUnderATaggedNameThatChangesWithTheGlyphs)
{
    OPEN_OR_FAIL(font, LiberationSans);
    CCreated t(font.Get(), true);
    t.descriptor->AddText(u"AB");
    EXPECT_TRUE(t.program->WriteFontProgram());
    ASSERT_TRUE(t.fd->HasFontFile2());
    const std::string name = t.fd->GetFontName().Std();
    ASSERT_EQ(name.size(), 7 + std::string("LiberationSans").size()) << name;
    EXPECT_EQ(name.substr(6), "+LiberationSans");
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(name[i] >= 'A' && name[i] <= 'Z') << name;
    const std::string first = StreamBytes(*t.fd->GetFontFile2()->GetStream());
    EXPECT_EQ(t.fd->GetFontFile2()->GetLength1(), static_cast<std::int64_t>(first.size()));
    EXPECT_LT(first.size(), std::filesystem::file_size(LiberationSans) / 4);
    ASSERT_NE(t.program->GetSubsetterResult(), nullptr);
    EXPECT_EQ(t.program->GetSubsetterResult()->GetNewGlyphIndex(0), 0);
    EXPECT_EQ(t.program->GetSubsetterResult()->GetNewGlyphIndex(font->GetGlyphIndex(u'A', 0)), 1);
    EXPECT_EQ(t.program->GetSubsetterResult()->GetNewGlyphIndex(font->GetGlyphIndex(u'Z', 0)), -1);
    EXPECT_FALSE(t.program->WriteFontProgram());
    t.descriptor->AddText(u"CDE");
    EXPECT_TRUE(t.program->WriteFontProgram());
    EXPECT_NE(t.fd->GetFontName().Std(), name);
    const std::string second = StreamBytes(*t.fd->GetFontFile2()->GetStream());
    EXPECT_NE(second, first);
    EXPECT_EQ(t.fd->GetFontFile2()->GetLength1(), static_cast<std::int64_t>(second.size()));
    // The subset opens again and holds the glyphs used.
    Tsl::CPtr<Fonts::IFont> reopened = FontTest::LoadFontProgram(second);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->GetGlyphCount(), 6);
    EXPECT_TRUE(reopened->HasCharacter(u'E'));
    EXPECT_FALSE(reopened->HasCharacter(u'Z'));
}

TEST(PhysicalFontWriter, TheItalicAngleIsTheFontsOwn)
{
    OPEN_OR_FAIL(upright, LiberationSans);
    OPEN_OR_FAIL(italic, LiberationSansItalic);
    for (const auto& [font, angle] : {std::pair{upright, 0.0}, std::pair{italic, -12.0}}) {
        CCreated t(font.Get(), false);
        t.program->WriteFontProgram();
        EXPECT_EQ(t.fd->GetItalicAngle(), angle);
    }
}

// Cap height from OS/2, else the top of H; stems from the Type 1 private dictionary, else
// the usual width of the weight class (88 thousandths for a regular weight).
TEST(PhysicalFontWriter, TheDescriptorsHeightsAndStemsComeFromTheProgram)
{
    struct TCase {
        const char* path;
        double capHeight, xHeight, stemV, stemH;
    };
    const TCase cases[] = {
        {LiberationSans, 687.0, 528.0, 88.0, 88.0},     // OS/2 1409 and 1082 of 2048
        {NimbusSansOpenType, 718.0, 516.0, 88.0, 88.0}, // OS/2, a CFF private FreeType hides
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 729.0, 519.0, 88.0, 88.0},         // OS/2 version 1: H, x
        {"/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1", 662.0, 450.0, 83.0, 38.0}, // StdVW, StdHW
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.path);
        Tsl::CPtr<Fonts::IFont> font = OpenInstalledFont(c.path);
        ASSERT_TRUE(font) << c.path << " is missing (scripts/setup.sh installs it)";
        CCreated t(font.Get(), false);
        ASSERT_TRUE(t.program->WriteFontProgram());
        EXPECT_EQ(t.fd->GetCapHeight(), c.capHeight);
        EXPECT_EQ(t.fd->GetXHeight(), c.xHeight);
        EXPECT_EQ(t.fd->GetStemV(), c.stemV);
        EXPECT_EQ(t.fd->GetStemH(), c.stemH);
    }
    EXPECT_EQ(CPdfFontMetrics::EstimateStemWidth(700), 166.0);
}

// The CIDFontType0 of an OpenType CFF program takes its CIDs for glyph indexes: the subset
// keeps every used glyph at its index, under a tagged name.
TEST(PhysicalFontWriter, AnOpenTypeCffIsEmbeddedAsASubsetThatKeepsItsGlyphIndexes)
{
    OPEN_OR_FAIL(font, NimbusSansOpenType);
    CCreated t(font.Get(), true);
    const int a = font->GetGlyphIndex(u'A', 0);
    t.physical->AddUsedGlyph(CGlyphInfo{Tsl::CUnicodeString(u"A"), a, 667.0, 0});
    ASSERT_TRUE(t.program->WriteFontProgram());
    ASSERT_TRUE(t.fd->HasFontFile3());
    EXPECT_EQ(t.fd->GetFontFile3()->GetSubtype(), EmbeddedFontStreamDictSubtype_CIDFontType0C);
    EXPECT_FALSE(t.fd->GetFontFile3()->HasLength1());
    const std::string name = t.fd->GetFontName().Std();
    EXPECT_EQ(name.find("+NimbusSans-Regular"), 6u) << name;
    const std::string program = StreamBytes(*t.fd->GetFontFile3()->GetStream());
    Tsl::CArray<unsigned char> table;
    ASSERT_TRUE(font->GetFontData()->GetTable(Fonts::MakeTableTag("CFF "), table));
    EXPECT_LT(program.size(), table.GetSize() / 4);
    EXPECT_FALSE(IsCidKeyedCff(table.GetData(), table.GetSize()));
    Tsl::CPtr<Fonts::IFont> embedded = FontTest::LoadFontProgram(program);
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->GetGlyphCount(), a + 1);
    EXPECT_EQ(embedded->GetGlyphName(a).Std(), "A");
}

// The top dictionary of a CID-keyed CFF starts with ROS (12 30); a name-keyed one does not.
TEST(PhysicalFontWriter, CidKeyedCffIsToldApartByItsTopDictionary)
{
    const auto cff = [](std::vector<unsigned char> top) {
        // Header, a Name INDEX of one name "A", a Top DICT INDEX of one dictionary.
        std::vector<unsigned char> bytes = {1, 0, 4, 1, 0, 1, 1, 1, 2, 'A', 0, 1, 1, 1};
        bytes.push_back(static_cast<unsigned char>(1 + top.size()));
        bytes.insert(bytes.end(), top.begin(), top.end());
        return bytes;
    };
    const std::vector<unsigned char> cid = cff({139, 140, 139, 12, 30, 139, 17});
    const std::vector<unsigned char> named = cff({139, 0, 139, 17});
    EXPECT_TRUE(IsCidKeyedCff(cid.data(), cid.size()));
    EXPECT_FALSE(IsCidKeyedCff(named.data(), named.size()));
    for (std::size_t cut = 0; cut < cid.size(); ++cut)
        EXPECT_FALSE(IsCidKeyedCff(cid.data(), cut)) << cut; // a short table reads nothing beyond its end
}

TEST(PhysicalFontWriter, ACffFontWithoutItsTableIsNotEmbeddedEmptyAndIsTriedAgain)
{
    Tsl::CPtr<CTestFont> outside(new CTestFont());
    outside->kind = Fonts::FK_OPENTYPE;
    outside->dataKind = Fonts::FDK_CFF;
    // An sfnt directory without a "CFF " table.
    const unsigned char sfnt[12] = {'O', 'T', 'T', 'O', 0, 0, 0, 0, 0, 0, 0, 0};
    outside->program.Append(sfnt, sizeof sfnt);
    CCreated t(outside.Get(), true);
    for (int attempt = 0; attempt < 2; ++attempt) {
        ErrorTest::ExpectCheckError("ERR_QUILLON_UNSUPPORTED_FONT", [&] { t.program->WriteFontProgram(); });
        EXPECT_FALSE(t.fd->HasFontFile3());
        EXPECT_FALSE(t.program->IsWritten());
    }
}

TEST(PhysicalFontWriter, AType1ProgramIsEmbeddedWithItsThreeLengths)
{
    OPEN_OR_FAIL(font, NimbusSansType1);
    CCreated t(font.Get(), true);
    t.descriptor->AddText(u"Hi");
    ASSERT_TRUE(t.program->WriteFontProgram());
    ASSERT_TRUE(t.fd->HasFontFile());
    Tsl::CPtr<IFontFile1Object> file = t.fd->GetFontFile();
    EXPECT_GT(file->GetLength1(), 0);
    EXPECT_GT(file->GetLength2(), 0);
    EXPECT_EQ(file->GetLength3(), 0);
    EXPECT_EQ(file->GetLength1() + file->GetLength2(),
              static_cast<std::int64_t>(StreamBytes(*file->GetStream()).size()));
    EXPECT_EQ(t.fd->GetFontName().Std(), "NimbusSans-Regular");
}

// A standard font of the font services ("AdobeStd#Symbol").
Tsl::CPtr<Fonts::IFont> StandardFont(const char16_t* family)
{
    Tsl::CPtr<Fonts::IFont> font;
    Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName)
        ->GetFontCollection(1)
        ->FindFont(font, Tsl::CUnicodeString(family), 0, 2);
    return font;
}

// The charstring names of the Type 1 program of a /FontFile stream: its private part,
// decrypted, from /CharStrings on, each name with its slash and the space after it.
std::string CharstringsOf(IFontFile1Object& file)
{
    const std::string bytes = StreamBytes(*file.GetStream());
    Tsl::CArray<unsigned char> data;
    data.Append(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    Tsl::CPtr<CPFBFileParser> parser(new CPFBFileParser(data, Tsl::CUnicodeString(u"embedded")));
    Tsl::CArray<std::int32_t> lengths;
    lengths.Add(static_cast<std::int32_t>(file.GetLength1()));
    lengths.Add(static_cast<std::int32_t>(file.GetLength2()));
    lengths.Add(0);
    parser->Parse(0, 0x7FFFFFFF, &lengths);
    const Tsl::CArray<unsigned char>& secret = parser->GetSegment(1).Data;
    const std::string text(reinterpret_cast<const char*>(secret.GetData()), secret.GetSize());
    const std::size_t at = text.find("/CharStrings");
    return at == std::string::npos ? std::string() : text.substr(at);
}

// A Type 1 program finds a code's glyph by the name the encoding gives it and by nothing
// else: the subset embedded keeps every glyph the /Differences name, also those the glyph
// list reads as another character than the one shown (the Symbol font's /Omega, /Delta and
// /mu are the ohm sign, the increment and the micro sign there) and a glyph two characters
// share, in either order. The program written again after more text keeps them all.
TEST(PhysicalFontWriter, AType1SubsetKeepsEveryGlyphItsEncodingNames)
{
    const Tsl::CPtr<Fonts::IFont> symbol = StandardFont(u"AdobeStd#Symbol");
    ASSERT_TRUE(symbol) << "the standard fonts are not installed";
    OPEN_OR_FAIL(narrow, NimbusSansNarrowType1);
    const struct {
        const char* what;
        Fonts::IFont* font;
        std::u16string text;
        std::u16string more;
        std::vector<std::string> names; // each among the charstrings
        bool subset = true;             // false: a named encoding keeps every glyph
    } cases[] = {
        {"Greek letters and symbols",
         symbol.Get(),
         u"\u03B1\u03A9\u0394\u03BC\u221E",
         u"\u00B5\u2126\u2206\u03B2",
         {"/alpha", "/Omega", "/Delta", "/mu", "/infinity"}},
        {"the Greek capital delta, then the increment", symbol.Get(), u"\u0394\u2206", u"\u03B1", {"/Delta"}},
        {"the increment, then the Greek capital delta", symbol.Get(), u"\u2206\u0394", u"\u03B1", {"/Delta"}},
        {"the micro sign, then mu", symbol.Get(), u"\u00B5\u03BC", u"\u03A9", {"/mu"}},
        {"a text font", narrow.Get(), u"\u03A9\u0394\u041F\u0122", u"\u00B5", {"/uni03A9"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCreated t(c.font, true);
        Tsl::CPtr<CSimpleFontWriter> writer = t.MakeSimple();
        writer->Initialize();
        std::u16string written;
        for (const std::u16string& text : {c.text, c.more}) {
            t.descriptor->AddText(text);
            ASSERT_TRUE(t.program->WriteFontProgram());
            writer->WriteIfChanged(nullptr, true);
            Tsl::CPtr<IFontFile1Object> file = t.fd->GetFontFile();
            ASSERT_TRUE(file);
            const std::string charstrings = CharstringsOf(*file);
            ASSERT_FALSE(charstrings.empty());
            const std::map<int, std::string> names = NamesByCode(*t.dict->AsSimpleFontDict());
            EXPECT_FALSE(names.empty());
            for (const auto& [code, name] : names)
                EXPECT_NE(charstrings.find("/" + name + " "), std::string::npos) << "/" << name << " at " << code;
            for (const std::string& name : c.names)
                EXPECT_NE(charstrings.find(name + " "), std::string::npos) << name;
            // Still a subset: a glyph no text used is gone.
            EXPECT_EQ(charstrings.find("/club ") == std::string::npos, c.subset);
            written += text;
            EXPECT_EQ(charstrings.find("/beta ") == std::string::npos,
                      c.subset && written.find(u'\u03B2') == std::u16string::npos);
        }
    }
}

// A font not embedded goes by the standard font's name where its program is the one the font
// services give for the Symbol or the ZapfDingbats font: the /FontName of its descriptor and
// its /BaseFont alike, with each glyph named by the program's own name (a reader draws it
// from its own program of the standard font, by those names). Embedded, or of another
// family, a font keeps its program's name.
TEST(PhysicalFontWriter, AFontOutsideTheFileThatIsAStandardSymbolFontGoesByTheStandardName)
{
    const Tsl::CPtr<Fonts::IFont> symbol = StandardFont(u"AdobeStd#Symbol");
    const Tsl::CPtr<Fonts::IFont> dingbats = StandardFont(u"AdobeStd#ZapfDingbats");
    const Tsl::CPtr<Fonts::IFont> helvetica = StandardFont(u"AdobeStd#Helvetica");
    ASSERT_TRUE(symbol && dingbats && helvetica) << "the standard fonts are not installed";
    OPEN_OR_FAIL(symbolOpenType, "/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf");
    OPEN_OR_FAIL(dingbatsOpenType, "/usr/share/fonts/opentype/urw-base35/D050000L.otf");
    OPEN_OR_FAIL(narrow, NimbusSansNarrowType1);
    const struct {
        const char* what;
        Fonts::IFont* font;
        bool embed;
        std::u16string text;
        std::string name;
        std::vector<std::string> differences; // none: not compared
    } cases[] = {
        {"the standard Symbol font",
         symbol.Get(),
         false,
         u"\u03B1\u03A9\u2206",
         "Symbol",
         {"0", "/alpha", "/Omega", "/Delta"}},
        {"the standard Symbol font embedded",
         symbol.Get(),
         true,
         u"\u03B1\u03A9",
         "StandardSymbolsPS",
         {"0", "/alpha", "/Omega"}},
        {"the Symbol family's OpenType program",
         symbolOpenType.Get(),
         false,
         u"\u03B1\u03A9\u2206",
         "Symbol",
         {"0", "/alpha", "/Omega", "/Delta"}},
        {"the standard ZapfDingbats font",
         dingbats.Get(),
         false,
         u"\u2713\u2794",
         "ZapfDingbats",
         {"0", "/a19", "/a160"}},
        {"the ZapfDingbats family's OpenType program",
         dingbatsOpenType.Get(),
         false,
         u"\u2713\u2794",
         "ZapfDingbats",
         {"0", "/a19", "/a160"}},
        {"the standard Helvetica font", helvetica.Get(), false, u"\u03A9", "NimbusSans-Regular", {}},
        {"another Type 1 family", narrow.Get(), false, u"\u03A9", "NimbusSansNarrow-Regular", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCreated t(c.font, c.embed);
        Tsl::CPtr<CSimpleFontWriter> writer = t.MakeSimple();
        writer->Initialize();
        t.descriptor->AddText(c.text);
        ASSERT_TRUE(t.program->WriteFontProgram());
        writer->WriteIfChanged(nullptr, true);
        EXPECT_EQ(t.fd->GetFontName().Std(), c.name);
        Tsl::CPtr<ISimpleFontDict> simple = t.dict->AsSimpleFontDict();
        const Tsl::CPtr<IType1FontDict> type1 = simple->AsType1FontDict();
        const Tsl::CPtr<ITrueTypeFontDict> trueType = simple->AsTrueTypeFontDict();
        EXPECT_EQ(type1 ? type1->GetBaseFont().Std() : trueType->GetBaseFont().Std(), c.name);
        if (!c.differences.empty()) {
            EXPECT_EQ(DifferencesOf(*simple), c.differences);
        }
        // A second write without new glyphs leaves the name.
        EXPECT_FALSE(t.program->WriteFontProgram());
        EXPECT_EQ(t.fd->GetFontName().Std(), c.name);
    }
}

// The OpenType programs of the Symbol and ZapfDingbats families map their encodings' codes:
// the shaping draws each character with the glyph the font services find for it by name
// (alpha for the Greek letter, the dingbat of its name), across and down the page; a letter
// the program has no glyph for gets none.
TEST(PhysicalFont, ASymbolFontsOpenTypeProgramShowsEachCharacterWithTheGlyphOfItsName)
{
    OPEN_OR_FAIL(symbol, "/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf");
    OPEN_OR_FAIL(dingbats, "/usr/share/fonts/opentype/urw-base35/D050000L.otf");
    const struct {
        Fonts::IFont* font;
        std::u16string text;
        std::vector<const char*> names; // of each character's glyph; null for none
    } cases[] = {
        {symbol.Get(), u"\u03B1\u03A9\u2206\u0394\u221Ea", {"alpha", "Omega", "Delta", "Delta", "infinity", nullptr}},
        {dingbats.Get(), u"\u2713\u2794\u2764a", {"a19", "a160", "a104", nullptr}},
    };
    for (const auto& c : cases) {
        for (const bool vertical : {false, true}) {
            SCOPED_TRACE(std::string(vertical ? "vertical " : "") + c.names[0]);
            Tsl::CPtr<CPhysicalFont> physical = Physical(c.font, vertical, vertical);
            for (std::size_t at = 0; at < c.text.size(); ++at) {
                const CGlyphInfo glyph = physical->GetFirstGlyph(Tsl::CUnicodeString(c.text.substr(at)));
                if (!c.names[at]) {
                    EXPECT_EQ(glyph.Glyph, -1) << at;
                    continue;
                }
                EXPECT_EQ(glyph.Glyph, c.font->GetGlyphIndexByName(Tsl::CString(c.names[at]))) << at;
                EXPECT_EQ(glyph.Text.Std(), c.text.substr(at, 1)) << at;
                EXPECT_GT(glyph.Width, 0.0) << at;
            }
        }
    }
}

// The flags of a font outside the file say serif and script as its face does, the standard
// fonts' URW programs among them, so that a reader standing its own font in for it takes one
// of the same class; fixed pitch and italic as before.
TEST(PhysicalFontWriter, TheFlagsOfAFontOutsideTheFileSayItsClass)
{
    const struct {
        const char16_t* standard; // a standard font of the services, or
        const char* path;         // a program's file
        int style;
        std::int64_t flags;
    } cases[] = {
        {u"AdobeStd#Times", nullptr, 0, 32 | 2},
        {u"AdobeStd#Times", nullptr, 2, 32 | 2 | 64},
        {u"AdobeStd#Helvetica", nullptr, 0, 32},
        {u"AdobeStd#Courier", nullptr, 0, 32 | 1},
        {nullptr, "/usr/share/fonts/type1/urw-base35/Z003-MediumItalic.t1", 0, 32 | 8 | 64},
        {nullptr, "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", 0, 32 | 2},
        {nullptr, "/usr/share/fonts/opentype/urw-base35/C059-Italic.otf", 0, 32 | 2 | 64},
        {nullptr, LiberationSans, 0, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : Tsl::CUnicodeString(c.standard).ToUtf8());
        Tsl::CPtr<Fonts::IFont> font;
        if (c.standard)
            Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName)
                ->GetFontCollection(1)
                ->FindFont(font, Tsl::CUnicodeString(c.standard), c.style, 2);
        else
            font = OpenInstalledFont(c.path);
        ASSERT_TRUE(font);
        CCreated t(font.Get(), false);
        t.descriptor->AddText(u"Ab");
        ASSERT_TRUE(t.program->WriteFontProgram());
        EXPECT_EQ(t.fd->GetFlags(), c.flags);
    }
}

// A cluster of several glyphs (the vowel sign i drawn before its consonant) is not one
// glyph of the cluster's text: the consonant comes alone, with its own glyph.
TEST(PhysicalFont, AClusterOfSeveralGlyphsGivesTheGlyphOfItsFirstCharacter)
{
    const char* const lohit = "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf";
    Tsl::CPtr<Fonts::IFont> font = OpenInstalledFont(lohit);
    ASSERT_TRUE(font) << lohit << " is missing (fonts-lohit-deva)";
    Tsl::CPtr<CPhysicalFont> physical = Physical(font.Get(), false);
    const CGlyphInfo ni = physical->GetFirstGlyph(Tsl::CUnicodeString(u"\u0928\u093F"));
    EXPECT_EQ(ni.Text.Std(), u"\u0928");
    EXPECT_EQ(ni.Glyph, font->GetGlyphIndex(u'\u0928', 0));
}

// Walked from the front as new text is, each glyph of a Devanagari text is one that
// HarfBuzz gives its characters in the whole text, never the dotted circle HarfBuzz
// puts before a vowel sign it shapes without its consonant (the sign's own glyph is
// drawn after the consonant: the text is not reordered).
TEST(PhysicalFont, EachGlyphOfADevanagariTextIsOneHarfBuzzGivesItsCharacters)
{
    const char* const lohit = "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf";
    Tsl::CPtr<Fonts::IFont> font = OpenInstalledFont(lohit);
    ASSERT_TRUE(font) << lohit << " is missing (fonts-lohit-deva)";
    const std::map<int, std::set<int>> circle = FontTest::HarfBuzzClusters(lohit, u"\u25CC");
    ASSERT_EQ(circle.size(), 1u);
    const int dottedCircle = *circle.begin()->second.begin();
    // A greeting with e, u, i and aa signs and a conjunct; a text that starts with a sign.
    for (const std::u16string text :
         {u"\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E", u"\u093E\u0915\u0947"}) {
        SCOPED_TRACE(Tsl::CUnicodeString(text).ToUtf8());
        const std::map<int, std::set<int>> clusters = FontTest::HarfBuzzClusters(lohit, text);
        Tsl::CPtr<CPhysicalFont> physical = Physical(font.Get(), false);
        std::size_t shown = 0;
        for (std::size_t at = 0; at < text.size();) {
            const CGlyphInfo glyph = physical->GetFirstGlyph(Tsl::CUnicodeString(text.substr(at)));
            ASSERT_GE(glyph.Glyph, 1) << at;
            const std::size_t length = glyph.Text.Std().size();
            ASSERT_GE(length, 1u);
            EXPECT_EQ(glyph.Text.Std(), text.substr(at, length));
            std::set<int> allowed;
            for (std::size_t k = at; k < at + length; ++k) {
                auto cluster = clusters.upper_bound(static_cast<int>(k));
                if (cluster != clusters.begin())
                    allowed.insert(std::prev(cluster)->second.begin(), std::prev(cluster)->second.end());
            }
            EXPECT_EQ(allowed.count(glyph.Glyph), 1u) << "glyph " << glyph.Glyph << " at " << at;
            EXPECT_NE(glyph.Glyph, dottedCircle) << at;
            at += length;
            ++shown;
        }
        // Every sign has a glyph of its own; only the conjunct's half form joins two characters.
        EXPECT_GE(shown + 1, text.size());
    }
}

// -- written into a new page ----------------------------------------------------------

struct CWrittenFont {
    std::string file;
    std::map<std::string, std::vector<std::string>> fonts; // pdffonts row by name
    std::string text;
};

CWrittenFont WriteHello(Fonts::IFont& font, const std::u16string& text)
{
    CCreated doc(&font, true);
    doc.page->SetMediaBox(CPdfRect{0, 200, 400, 0});
    Tsl::CPtr<CSimpleFontWriter> writer = doc.MakeSimple();
    writer->Initialize();
    const std::string codes = doc.descriptor->AddText(text);
    const bool written = doc.program->WriteFontProgram();
    writer->WriteIfChanged(doc.program->GetSubsetterResult(), written);

    std::string hex;
    for (const char c : codes) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    doc.page->GetOrCreateResources(true)->SetFontEntry(Tsl::CString("F1"), doc.dict.Get());
    const std::string content = "BT /F1 24 Tf 20 100 Td <" + hex + "> Tj ET";
    doc.page->AppendNewContents()->Write(content.data(), static_cast<std::int32_t>(content.size()));

    CWrittenFont result;
    result.file = SaveTest::Save(&doc.pdf, SaveTest::ReadableParams(false, false).Get());
    SaveTest::ExpectQpdfClean(result.file);
    const SaveTest::CTempPdf saved(result.file);
    static const std::string pdffonts = RoundTrip::RequiredProgram(RoundTrip::FindProgram("pdffonts"), "pdffonts");
    const RoundTrip::TToolRun listing = RoundTrip::RunTool({pdffonts, saved.Path().string()}, RoundTrip::ToolSeconds);
    for (const std::vector<std::string>& row : QuillonTest::PdfFontsRows(listing.out))
        if (!row.empty())
            result.fonts[row[0]] = row;
    const RoundTrip::TToolRun extracted =
        RoundTrip::RunTool({RoundTrip::PdfToText(), saved.Path().string(), "-"}, RoundTrip::ToolSeconds);
    result.text = extracted.out;
    return result;
}

std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Row: name, type words, encoding, emb, sub, uni, object, generation.
void ExpectEmbeddedSubset(const CWrittenFont& written, const std::string& type)
{
    ASSERT_EQ(written.fonts.size(), 1u);
    const std::vector<std::string>& row = written.fonts.begin()->second;
    ASSERT_GE(row.size(), 8u);
    EXPECT_EQ(row[row.size() - 5], "yes") << "embedded";
    EXPECT_EQ(row[1], type);
    EXPECT_EQ(row[row.size() - 3], "yes") << "ToUnicode";
}

TEST(CreatedSimpleFont, ALiberationSansSubsetInANewPagePassesTheOracles)
{
    OPEN_OR_FAIL(font, LiberationSans);
    const std::u16string text = u"Hello, World \u00E9\u03B1\u0416";
    const CWrittenFont written = WriteHello(*font, text);
    ExpectEmbeddedSubset(written, "TrueType");
    const std::string name = written.fonts.begin()->first;
    EXPECT_EQ(name.substr(6), "+LiberationSans") << name;
    EXPECT_EQ(written.fonts.begin()->second[written.fonts.begin()->second.size() - 4], "yes") << "subset";
    EXPECT_NE(written.text.find(Utf8(text)), std::string::npos) << written.text;
    // The whole file, subset included, is smaller than the font program alone.
    EXPECT_LT(written.file.size(), std::filesystem::file_size(LiberationSans) / 4);
}

TEST(CreatedSimpleFont, AType1ProgramInANewPagePassesTheOracles)
{
    OPEN_OR_FAIL(font, NimbusSansType1);
    const std::u16string text = u"Hello World";
    const CWrittenFont written = WriteHello(*font, text);
    ExpectEmbeddedSubset(written, "Type");
    EXPECT_NE(written.text.find(Utf8(text)), std::string::npos) << written.text;
}

} // namespace
