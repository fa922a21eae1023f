// Small files with composite fonts for the font tests: a file of one page
// whose objects from 4 on are given, opened with a warnings recorder; typed
// dictionaries and composite fonts over its objects; and a font program
// stand-in with set glyph metrics.
#pragma once

#include "Documents/PdfDocumentImpl.h"
#include "Fonts/CompositeFont.h"
#include "Objects/PdfObjectsManager.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "Typified.CIDFontDictImpl.h"
#include "Typified.Type0FontDictImpl.h"
#include "Values/PdfValueToStringConverter.h"

#include "Fonts/IFont.h"
#include "Quillon/PdfWarningCallback.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace CompositeFontTest {

namespace AT = Quillon::AutoTypified;

// A file that can't be opened gives an empty string, not an error: the iterators of an unopened
// stream are equal at once. Callers have to test for empty, as the DejaVu test does.
inline std::string FileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// /Length counts the data alone, without the line feed put before endstream. Stream("", "12345")
// gives /Length 5. The data goes in by its size, so zero bytes in it are kept.
inline std::string Stream(const std::string& entries, const std::string& data)
{
    return "<<" + entries + " /Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream";
}

// A ToUnicode CMap program with two-byte codes and the bfchar lines given.
inline std::string ToUnicode(const std::string& bfchars, int count)
{
    // The count is written as given and not checked against the pairs, so the caller must pass
    // their number: ToUnicode("<0003> <0041>", 1) maps the two-byte code 3 to "A".
    return Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
                          std::to_string(count) + " beginbfchar " + bfchars +
                          " endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end");
}

// PDF text without the blanks next to delimiters, as the one-line writer of
// the tests prints it ("/DW 500 /W [1 [500]]" is "/DW 500/W[1[500]]").
inline std::string Squeeze(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            // The character before is taken from the output, so a whole run of blanks after a
            // delimiter goes: in "[  1" both blanks see "[". At the start "[" stands in, which
            // drops a leading blank; at the end "x" stands in, which keeps a trailing one after a
            // letter or digit.
            const char before = out.empty() ? '[' : out.back();
            const char after = i + 1 < text.size() ? text[i + 1] : 'x';
            // An opening parenthesis is in the first set but not in the second: a blank right
            // after it belongs to the string and stays.
            if (std::string("/[]<>()").find(after) != std::string::npos ||
                std::string("[]<>)").find(before) != std::string::npos)
                continue;
        }
        out += c;
    }
    return out;
}

// Whether the PDF text holds the entry, the blanks next to delimiters left
// out; an entry ending in a digit must not go on with another digit.
inline bool HasEntry(const std::string& text, const std::string& entry)
{
    const std::string squeezed = Squeeze(text);
    const std::string wanted = Squeeze(entry);
    // The search goes on one character after a rejected match, so a later match still counts. In
    // "/W 12 /W 1" the entry "/W 1" is rejected at the first place, where "2" follows, and
    // accepted at the second.
    for (std::size_t at = squeezed.find(wanted); at != std::string::npos; at = squeezed.find(wanted, at + 1)) {
        const std::size_t end = at + wanted.size();
        // The order of the tests matters: an empty entry must be caught before back() is called,
        // and the end of the text before squeezed[end] is read. "/DW 50" is not found in "/DW
        // 500", as the digit "0" follows the match. An empty entry is found in any text.
        if (wanted.empty() || !std::isdigit(static_cast<unsigned char>(wanted.back())) || end >= squeezed.size() ||
            !std::isdigit(static_cast<unsigned char>(squeezed[end])))
            return true;
    }
    return false;
}

// The private destructor rules out local objects and a plain delete by users of the class: it is
// made with new and held in a Tsl::CPtr, as CFontFile does.
class CWarnings final : public Quillon::IPdfWarningCallback {
public:
    // Errors are answered with 0 and leave no trace in messages, so the tests can count warnings
    // alone.
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException*) override { return 0; }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage& message) override
    {
        // The id is all that is kept, in order of arrival and with repeats, so a test can tell one
        // report from two.
        messages.push_back(message.GetId());
        return 0;
    }
    std::int32_t RequestPassword(Tsl::CUnicodeString&) override { return Quillon::PdfPasswordGiveUp; }
    bool Has(const std::string& id) const
    {
        for (const std::string& message : messages) {
            if (message == id)
                return true;
        }
        return false;
    }
    std::vector<std::string> messages;

private:
    ~CWarnings() override = default;
};

// A document held in memory, with its recorder. The first string given becomes object 4, the next
// 5 and so on, and the references inside the strings rely on that order. The page does not name
// the fonts; tests reach them by object number.
class CFontFile {
public:
    explicit CFontFile(const std::vector<std::string>& objects)
    {
        QuillonTest::CPdfTextBuilder builder;
        builder.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
            .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
            .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
        for (std::size_t i = 0; i < objects.size(); ++i)
            builder.Object(static_cast<std::int32_t>(4 + i), objects[i]);
        // /Size is the highest object number plus one: three given objects take the numbers 4 to 6
        // and make it 7.
        builder.Table("/Size " + std::to_string(4 + objects.size()) + " /Root 1 0 R").StartXref();
        const std::string bytes = builder.Text();
        m_file = new Tsl::CMemoryFile(std::vector<unsigned char>(bytes.begin(), bytes.end()));
        m_warnings = new CWarnings();
        auto parsing = Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
        m_document = RoundTrip::Services().OpenDocument(m_file.Get(), parsing.Get(), m_warnings.Get(), nullptr,
                                                        nullptr, nullptr, nullptr);
        // An ASSERT macro returns from its function and so can't stand in a constructor. A failed
        // opening is reported here and the test runs on, while the accessors below count on an
        // open document.
        EXPECT_TRUE(m_document);
    }

    Quillon::CPdfDocument& Pdf() const { return *Tsl::CheckedCast<Quillon::CPdfDocument>(m_document.Get()); }
    Quillon::IPdfDocument& Document() const { return *m_document; }
    CWarnings& Warnings() const { return *m_warnings; }
    Tsl::CPtr<Quillon::CPdfObject> Object(std::int32_t number) const
    {
        return Pdf().GetObjectsManager().GetObject(number, 0);
    }
    // One line with LF breaks is the form that Squeeze and HasEntry work on. The object must
    // exist, since its value is read without a test for null.
    std::string Text(std::int32_t number) const
    {
        Tsl::CString text;
        Quillon::CPdfValueToStringConverter(Quillon::CPdfValueToStringConverter::LayoutOneLine, &Pdf(), false,
                                            Quillon::CPdfValueToStringConverter::LineBreakLf)
            .Convert(text, Object(number)->GetValue().Get());
        return text.Std();
    }
    Tsl::CPtr<AT::CType0FontDictImpl> Type0Dict(std::int32_t number) const
    {
        return Pdf().GetTypifiedFactory()->CreateTypifiedFromObject<AT::CType0FontDictImpl>(Object(number).Get());
    }
    Tsl::CPtr<AT::CCIDFontDictImpl> CIDFontDict(std::int32_t number) const
    {
        return Pdf().GetTypifiedFactory()->CreateTypifiedFromObject<AT::CCIDFontDictImpl>(Object(number).Get());
    }
    // The composite font of the object, initialised (usable or not).
    Tsl::CPtr<PdfFonts::CCompositeFont> Composite(std::int32_t number) const
    {
        // Each call makes and initialises a new font, so nothing one font has remembered reaches
        // the next. Their warnings still gather in the one recorder of the file; a test that
        // counts warnings therefore keeps a single font.
        Tsl::CPtr<PdfFonts::CCompositeFont> font(new PdfFonts::CCompositeFont(Type0Dict(number).Get()));
        font->Initialize();
        return font;
    }

private:
    // Members are destroyed in reverse order: the reference to the document goes first, then those
    // to the recorder and the file it was opened with.
    Tsl::CPtr<Tsl::CMemoryFile> m_file;
    Tsl::CPtr<CWarnings> m_warnings;
    Tsl::CPtr<Quillon::IPdfDocument> m_document;
};

// A font program stand-in: the glyphs of the table have the metrics, every
// other glyph raises a check error.
class CGlyphTableFont final : public Fonts::IFont {
public:
    struct CGlyph {
        std::int32_t advance = 0;
        std::int32_t verticalAdvance = 0;
        std::int32_t vx = 0; // horizontal minus vertical bearing x
        std::int32_t vy = 0; // horizontal plus vertical bearing y
    };
    explicit CGlyphTableFont(std::int32_t unitsPerEm) : m_unitsPerEm(unitsPerEm) {}
    // Keyed by glyph index and filled by the test after construction.
    std::map<std::int32_t, CGlyph> glyphs;

    Tsl::CUnicodeString GetPostScriptName() override { return Tsl::CUnicodeString(u"Table"); }
    Tsl::CUnicodeString GetFamilyName() override { return Tsl::CUnicodeString(u"Table"); }
    int GetStyle() override { return 0; }
    // Covers each 16-bit glyph index whatever the table holds, so a glyph missing from the table
    // is met in GetGlyphMetrics and not by a range check on this count.
    int GetGlyphCount() override { return 65536; }
    Tsl::CUnicodeString GetName(int) override { return Tsl::CUnicodeString(u"Table"); }
    int GetUnitsPerEm() override { return m_unitsPerEm; }
    void GetFontMetrics(Fonts::CFontMetrics& metrics) override { metrics.unitsPerEm = m_unitsPerEm; }
    bool HasVerticalMetrics() override { return true; }
    Tsl::CString GetGlyphName(int) override { return {}; }
    // Lookups by name, character and code point all answer -1, so the table can be reached by
    // glyph index alone.
    int GetGlyphIndexByName(const Tsl::CString&) override { return -1; }
    int GetFontType() override { return 0; }
    bool HasCharacter(char16_t) override { return false; }
    int GetGlyphIndex(char16_t, int) override { return -1; }
    void GetGlyphMetrics(int glyph, Fonts::CGlyphMetrics& metrics) override
    {
        const auto found = glyphs.find(glyph);
        // The lines below dereference the iterator, so they rely on GenerateCheck leaving the
        // function by an exception.
        if (found == glyphs.end())
            Tsl::GenerateCheck(Tsl::ERR_FILE, Tsl::CUnicodeString(u"no glyph"));
        metrics.unitsPerEm = m_unitsPerEm;
        metrics.horizontalAdvance = found->second.advance;
        metrics.verticalAdvance = found->second.verticalAdvance;
        // With the vertical bearing at zero the stated sums hold: for vx 500 and vy 880, the x
        // difference is 500 - 0 and the y sum 880 + 0.
        metrics.horizontalBearing = {found->second.vx, found->second.vy};
        metrics.verticalBearing = {0, 0};
    }
    int GetGlyphIndexForCodePoint(char32_t) override { return -1; }
    Tsl::CPtr<Fonts::IFontData> GetFontData() override { return nullptr; }

private:
    ~CGlyphTableFont() override = default;
    std::int32_t m_unitsPerEm;
};

} // namespace CompositeFontTest
