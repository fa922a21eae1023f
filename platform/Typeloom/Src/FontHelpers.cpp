/*
 * Finds a font for a PDF font name, and repairs damaged font programs through byte readers and
 * writers. A name is split into a base and style bits, the base is turned into a family name, and
 * the family is looked up in the collection, or among the installed fonts when none is set. If
 * that gives nothing, another family is accepted, and a font without the text's first character
 * can be replaced by one that has it. Both recovery calls share one path, which tries the program
 * in FreeType before it writes anything.
 */
#include "FontHelpers.h"

#include "FontServices.h"
#include "Fonts/Utf16.h"
#include "FreeTypeFont.h"
#include "OpenTypeRepair.h"

#include <string>

namespace Typeloom {
namespace {

// The style is a bit set, 1 for bold and 2 for italic. FindFont tests the same bits as FS_BOLD and
// FS_ITALIC, so the values have to agree.
struct CNameStyle {
    const char* suffix;
    int style;
};

// Style words at the end of a PDF font name, longest first.
constexpr CNameStyle StyleSuffixes[] = {
    {"BoldItalic", 3}, {"BoldOblique", 3}, {"Bold", 1}, {"Italic", 2}, {"Oblique", 2},
    {"Regular", 0},    {"Roman", 0},       {"MT", 0},   {"PS", 0},
};

// The PDF name is compared after the split, so it is written here without spaces, prefix or style
// words.
struct CFamilyAlias {
    const char* pdfName;
    const char16_t* family;
};

// Families that the standard names and their usual Windows stand-ins mean.
constexpr CFamilyAlias FamilyAliases[] = {
    {"Helvetica", u"Nimbus Sans"},   {"Arial", u"Liberation Sans"},        {"Times", u"Nimbus Roman"},
    {"TimesNewRoman", u"Liberation Serif"}, {"Courier", u"Nimbus Mono PS"}, {"CourierNew", u"Liberation Mono"},
    {"Symbol", u"Standard Symbols PS"}, {"ZapfDingbats", u"D050000L"},
};

// Removes a subset tag, six capitals and a plus: "ABCDEF+Arial" gives "Arial". "Abcdef+Arial"
// stays as it is, and so does "ABCDEF+" alone, since nothing would be left of it.
std::string StripSubsetPrefix(std::string name)
{
    if (name.size() > 7 && name[6] == '+') {
        bool tag = true;
        for (int i = 0; i < 6; ++i)
            tag = tag && name[i] >= 'A' && name[i] <= 'Z';
        if (tag)
            name.erase(0, 7);
    }
    return name;
}

// The base name and the style a PDF font name gives.
std::string SplitName(const std::string& pdfName, int& style)
{
    // "ABCDEF+Arial-BoldMT" loses its tag and is cut at the hyphen into "Arial" and "BoldMT"; the
    // second part loses "MT", then "Bold", which leaves base "Arial" and style 1.
    std::string name = StripSubsetPrefix(pdfName);
    style = 0;
    std::string rest;
    const std::size_t cut = name.find_first_of(",-");
    if (cut != std::string::npos) {
        rest = name.substr(cut + 1);
        name.erase(cut);
    }
    // Spaces go from the base only, so "Courier New" and "CourierNew" give the same base.
    std::string base;
    for (char c : name)
        if (c != ' ')
            base.push_back(c);
    // Style words can sit in either part, as in "ArialMT" or "Helvetica-Bold". What remains of the
    // rest after its style words is dropped; what remains of the base is the answer.
    for (const std::string* part : {&base, &rest}) {
        std::string text = *part;
        bool cut_any = true;
        // One suffix is taken off per round and the table searched again from its top, so
        // "CourierNewPSMT" loses "MT", then "PS".
        while (cut_any && !text.empty()) {
            cut_any = false;
            for (const CNameStyle& s : StyleSuffixes) {
                const std::string suffix(s.suffix);
                // The base is never stripped to nothing: a font named just "Roman" keeps its name,
                // while the rest may be used up whole.
                if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                    (part != &base || text.size() > suffix.size())) {
                    style |= s.style;
                    text.erase(text.size() - suffix.size());
                    cut_any = true;
                    break;
                }
            }
        }
        if (part == &base)
            base = text;
    }
    return base;
}

// Each byte becomes one UTF-16 unit. Reading it as unsigned matters above 0x7F: 0xE9 becomes
// U+00E9, where a signed char would be sign-extended to 0xFFE9.
Tsl::CUnicodeString Widen(const std::string& text)
{
    std::u16string result;
    for (unsigned char c : text)
        result.push_back(c);
    return Tsl::CUnicodeString(std::move(result));
}

// An OpenType program with its table directory rebuilt where it is damaged; any other
// program FreeType reads (a bare CFF or Type 1 program) has no directory to repair and is
// passed on. A check error when the program cannot be repaired, or is no font at all.
void RepairAll(Fonts::IBinaryDataReader& reader, const Tsl::CArray<std::pair<int, int>>* glyphMap,
               Fonts::IBinaryDataWriter& writer)
{
    Tsl::CArray<unsigned char> data;
    if (IsOpenTypeProgram(reader.GetBytes(), reader.GetSize())) {
        data = RepairOpenType(reader.GetBytes(), reader.GetSize(), glyphMap);
    } else {
        data.SetSize(reader.GetSize());
        std::copy(reader.GetBytes(), reader.GetBytes() + reader.GetSize(), data.GetData());
    }
    // Opened only as a test, and the font is let go at once. A program that does not open throws
    // here, so the writer receives nothing.
    CFreeTypeFont::Open(data, {}, true);
    writer.Write(data.GetData(), data.GetSize());
}

// Keeps the array as its own member, so the caller's array may change or go while the reader
// lives.
class CBinaryDataReader : public Fonts::IBinaryDataReader {
public:
    explicit CBinaryDataReader(const Tsl::CArray<unsigned char>& data) : m_data(data) {}
    std::size_t GetSize() const override { return m_data.GetSize(); }
    const unsigned char* GetBytes() const override { return m_data.GetData(); }

protected:
    ~CBinaryDataReader() override = default;

private:
    Tsl::CArray<unsigned char> m_data;
};

// Writes straight into the caller's array, which has to outlive the writer.
class CBinaryDataWriter : public Fonts::IBinaryDataWriter {
public:
    explicit CBinaryDataWriter(Tsl::CArray<unsigned char>& data) : m_data(data) {}
    // Appends after what the array already holds. The bytes must not come from that same array,
    // because it is resized before they are copied.
    void Write(const unsigned char* bytes, std::size_t length) override
    {
        const std::size_t at = m_data.GetSize();
        m_data.SetSize(at + length);
        std::copy(bytes, bytes + length, m_data.GetData() + at);
    }

protected:
    ~CBinaryDataWriter() override = default;

private:
    Tsl::CArray<unsigned char>& m_data;
};

} // namespace

// Aliases match the whole base with its case: "Helvetica-Bold" gives "Nimbus Sans", while
// "helvetica" passes through unchanged. The style is left out here; FindFont splits the name again
// to get it.
void CPdfFontNameHelper::NormalizeName(Tsl::CUnicodeString& name, const Tsl::CString& pdfFontName)
{
    int style = 0;
    const std::string base = SplitName(pdfFontName.Std(), style);
    for (const CFamilyAlias& alias : FamilyAliases) {
        if (base == alias.pdfName) {
            name = Tsl::CUnicodeString(alias.family);
            return;
        }
    }
    name = Widen(base);
}

void CPdfFontNameHelper::FindFont(Varnet::CFontNameRecord& answer, const Tsl::CString& pdfFontName, int flags,
                                  int styleRequest, const Tsl::CUnicodeString& text)
{
    answer = Varnet::CFontNameRecord();
    int style = 0;
    // Called for the style alone. The name, the request and the descriptor flags can each add bold
    // or italic, and none can take it away.
    SplitName(pdfFontName.Std(), style);
    if (styleRequest & 1)
        style |= Fonts::FS_BOLD;
    if (styleRequest & 2)
        style |= Fonts::FS_ITALIC;
    if (flags & 0x40000) // ForceBold
        style |= Fonts::FS_BOLD;
    if (flags & 0x40) // Italic
        style |= Fonts::FS_ITALIC;
    NormalizeName(answer.name, pdfFontName);
    answer.styleFlags = ((style & Fonts::FS_BOLD) ? Varnet::FNS_BOLD : 0) | ((style & Fonts::FS_ITALIC) ? Varnet::FNS_ITALIC : 0);
    // Without a family there is nothing to look for: the answer carries just the style flags, and
    // the text is not looked at.
    if (answer.name.Std().empty())
        return;
    if (m_collection)
        m_collection->FindFont(answer.font, answer.name, style, 2);
    else
        answer.font = FindInstalledFont(answer.name, style, false);
    // Settled before the fallbacks below, so a font of another family does not count as exact.
    answer.exactMatch = answer.font != nullptr;
    // Null when no collection is set or it is of another class; the searches below then go to the
    // installed fonts directly, without the collection's memory of earlier answers.
    auto* installed = dynamic_cast<CFontCollection*>(m_collection.Get());
    if (!answer.font) { // a font of another family still shows the text
        if (installed)
            answer.font = installed->FindInstalled(answer.name, style, true);
        else
            answer.font = FindInstalledFont(answer.name, style, true);
    }
    // A font without the text's first character gives way to the installed font nearest to
    // it that has one.
    const char32_t first = Fonts::FirstCharacter(text.Std());
    if (first != 0 && (!answer.font || answer.font->GetGlyphIndexForCodePoint(first) <= 0)) {
        Tsl::CPtr<Fonts::IFont> showing = installed ? installed->FindInstalledFor(answer.name, style, first)
                                                    : FindInstalledFontFor(answer.name, style, first);
        // When no installed font shows the character either, the font found before stays, and so
        // does exactMatch.
        if (showing) {
            answer.font = showing;
            answer.exactMatch = false;
        }
    }
    if (answer.font)
        answer.secondName = answer.font->GetPostScriptName();
}

void CStreamsFactory::CreateReader(Tsl::CPtr<Fonts::IBinaryDataReader>& reader, const Tsl::CArray<unsigned char>& data)
{
    reader = Tsl::CPtr<Fonts::IBinaryDataReader>(new CBinaryDataReader(data));
}

void CStreamsFactory::CreateWriter(Tsl::CPtr<Fonts::IBinaryDataWriter>& writer, Tsl::CArray<unsigned char>& data)
{
    writer = Tsl::CPtr<Fonts::IBinaryDataWriter>(new CBinaryDataWriter(data));
}

void COpenTypeRecoverer::RecoverWithGlyphMap(Fonts::IBinaryDataReader& reader, int,
                                             const Tsl::CArray<std::pair<int, int>>& glyphMap,
                                             Fonts::IBinaryDataWriter& writer)
{
    RepairAll(reader, &glyphMap, writer);
}

void COpenTypeRecoverer::Recover(Fonts::IBinaryDataReader& reader, int, Fonts::IBinaryDataWriter& writer)
{
    RepairAll(reader, nullptr, writer);
}

} // namespace Typeloom
