/*
 * Answers what the PDF fonts need to know about an outside font: the glyph and advance for a text,
 * the glyphs used so far, and the names to write. GetFirstGlyph shapes a text and measures the
 * result; AddUsedGlyph then records it in a bit set, for fast tests and the subset tag, and in a
 * list that keeps the order of first use. The subset name is computed from the bit set at each
 * call, so it changes as glyphs are added. The name outside the file is looked up once and kept.
 */
#include "Fonts/PhysicalFont.h"

#include "Fonts/IFont.h"
#include "Fonts/IFontServices.h"
#include "Fonts/IGlyphsCreator.h"
#include "Fonts/StandardFontTable.h"
#include "Fonts/Utf16.h"
#include "Glyphmere/IPostscriptNames.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace PdfFonts {

CGlyphIdSet::CGlyphIdSet(const CGlyphIdSet& other)
{
    *this = other;
}

CGlyphIdSet& CGlyphIdSet::operator=(const CGlyphIdSet& other)
{
    if (this == &other)
        return *this;
    for (std::uint32_t block = 0; block < BlockCount; ++block) {
        if (!other.m_blocks[block]) {
            m_blocks[block].reset();
            continue;
        }
        // An existing block is reused. A new one may start uninitialized because the copy below
        // fills all eight words.
        if (!m_blocks[block])
            m_blocks[block].reset(new std::uint32_t[WordsPerBlock]);
        std::memcpy(m_blocks[block].get(), other.m_blocks[block].get(), sizeof(std::uint32_t) * WordsPerBlock);
    }
    return *this;
}

bool CGlyphIdSet::Add(std::int32_t glyph)
{
    if (glyph < 0 || glyph > 0xFFFF)
        return false;
    // Glyph 1000 goes to block 3 (1000 >> 8); its low byte 232 selects word 7, and 1000 & 31
    // selects bit 8.
    auto& block = m_blocks[static_cast<std::uint32_t>(glyph) >> 8];
    if (!block)
        block.reset(new std::uint32_t[WordsPerBlock]()); // zero-filled
    std::uint32_t& word = block[(glyph & 255) >> 5];
    const std::uint32_t bit = 1u << (glyph & 31);
    if (word & bit)
        return false;
    word |= bit;
    return true;
}

bool CGlyphIdSet::Contains(std::int32_t glyph) const noexcept
{
    if (glyph < 0 || glyph > 0xFFFF)
        return false;
    const auto& block = m_blocks[static_cast<std::uint32_t>(glyph) >> 8];
    return block && (block[(glyph & 255) >> 5] & (1u << (glyph & 31))) != 0;
}

bool CGlyphIdSet::IsEmpty() const noexcept
{
    return GetCount() == 0;
}

std::uint32_t CGlyphIdSet::GetCount() const noexcept
{
    std::uint32_t count = 0;
    for (const auto& block : m_blocks)
        if (block)
            for (std::uint32_t w = 0; w < WordsPerBlock; ++w)
                count += static_cast<std::uint32_t>(std::popcount(block[w]));
    return count;
}

void CGlyphIdSet::Clear() noexcept
{
    for (auto& block : m_blocks)
        block.reset();
}

Tsl::CArray<std::uint16_t> CGlyphIdSet::GetGlyphs() const
{
    Tsl::CArray<std::uint16_t> glyphs;
    for (std::uint32_t block = 0; block < BlockCount; ++block) {
        if (!m_blocks[block])
            continue;
        for (std::uint32_t bit = 0; bit < 256; ++bit)
            if (m_blocks[block][bit >> 5] & (1u << (bit & 31)))
                glyphs.Add(static_cast<std::uint16_t>((block << 8) | bit));
    }
    return glyphs;
}

std::uint32_t CGlyphIdSet::Hash() const noexcept
{
    std::uint32_t h = 0;
    // Missing blocks are folded in as zero, so the position of a block counts towards the result,
    // not just its bits. The sums wrap in unsigned arithmetic. A change to the order or the factor
    // changes the tags of all subset names.
    for (std::uint32_t block = BlockCount; block-- > 0;) {
        std::uint32_t b = 0;
        if (m_blocks[block])
            for (std::uint32_t w = 0; w < WordsPerBlock; ++w)
                b = b * 33u + m_blocks[block][w];
        h = h * 33u + b;
    }
    return h;
}

CPhysicalFont::CPhysicalFont(Fonts::IFont* font, bool vertical) : m_font(font), m_vertical(vertical)
{
    TSL_CHECK_INTERNAL(font != nullptr);
    // A standard font is never embedded, so its face flags are not asked for.
    if (m_font->GetFontKind() == Fonts::FK_STANDARD) {
        m_notEmbeddable = true;
        return;
    }
    Fonts::CFaceMetrics face;
    m_font->GetFaceMetrics(face);
    if (face.faceFlags & Fonts::FFF_NO_EMBEDDING)
        m_notEmbeddable = true;
}

CPhysicalFont::~CPhysicalFont() = default;

void CPhysicalFont::AddUsedGlyph(const CGlyphInfo& glyph)
{
    // The set decides whether the list grows. A glyph met again with another text keeps its first
    // record, and index -1 from a failed lookup is refused by the set and so never listed.
    if (m_usedGlyphs.Add(glyph.Glyph))
        m_usedGlyphList.Add(glyph);
}

double CPhysicalFont::GetGlyphWidth(std::int32_t glyph)
{
    Fonts::CGlyphMetrics metrics;
    // Preset so that a font that leaves the field alone is measured in units of 1; a font that
    // sets it to 0 fails the check below. With 2048 units to the em, an advance of 1229 gives
    // 1229000 / 2048, truncated to 600.
    metrics.unitsPerEm = 1;
    m_font->GetGlyphMetrics(glyph, metrics);
    TSL_CHECK_INTERNAL(metrics.unitsPerEm != 0);
    const std::int32_t advance = m_vertical ? metrics.verticalAdvance : metrics.horizontalAdvance;
    // In 64 bits so that a damaged advance cannot overflow; truncated toward zero.
    const std::int64_t width = static_cast<std::int64_t>(advance) * 1000 / metrics.unitsPerEm;
    return static_cast<double>(width);
}

CGlyphInfo CPhysicalFont::GetFirstGlyph(const Tsl::CUnicodeString& text)
{
    Tsl::CPtr<Fonts::IGlyphsCreator> creator = Tsl::CreateObject<Fonts::IGlyphsCreator>(Fonts::GlyphsCreatorClassName);
    Tsl::CArray<Fonts::CGlyphItem> items;
    // Vertical text takes the font's vertical forms (a vertical comma, a rotated bracket, a
    // vertical long-vowel bar), as a top-to-bottom shaping gives them.
    creator->CreateGlyphs(text, *m_font, m_vertical, items, false);
    // Shaping may deliver glyphs out of text order. Sorting brings the front of the text to
    // items[0], and a stable sort keeps the glyphs of one cluster in the order the shaper gave
    // them.
    std::stable_sort(items.begin(), items.end(), [](const Fonts::CGlyphItem& a, const Fonts::CGlyphItem& b) {
        return a.firstCharacter < b.firstCharacter;
    });
    CGlyphInfo info;
    // Glyph 0 is the font's missing-glyph shape, so it counts as no glyph: the caller gets index
    // -1 and an empty text.
    if (items.IsEmpty() || items[0].glyph == 0)
        return info;
    const std::u16string& units = text.Std();
    // Several glyphs for one cluster (a vowel sign drawn before its consonant, a conjunct
    // with a mark): the text is laid out one glyph a code, so the first character alone is
    // taken, with its own glyph.
    const std::size_t first = Fonts::CharacterLength(units);
    // The call goes one level deep: the shortened text is a single character, so the size test
    // fails the second time. If that character alone still gives several glyphs, the first of them
    // is taken.
    if (items.GetSize() > 1 && items[1].firstCharacter == items[0].firstCharacter && units.size() > first)
        return GetFirstGlyph(Tsl::CUnicodeString(units.substr(0, first)));
    // A single glyph stands for the whole text, as a ligature covering all its characters does.
    if (items.GetSize() == 1) {
        info.Text = text;
    } else {
        // For "fix" shaped as an "fi" ligature and an "x", the clusters start at 0 and 2, so the
        // text becomes "fi". The clamps keep substr within the text whatever positions the shaper
        // reports.
        const std::size_t from = static_cast<std::size_t>(
            std::clamp<std::int32_t>(items[0].firstCharacter, 0, static_cast<std::int32_t>(units.size())));
        std::size_t to = static_cast<std::size_t>(
            std::clamp<std::int32_t>(items[1].firstCharacter, 0, static_cast<std::int32_t>(units.size())));
        // Glyphs of one cluster: the text of the cluster runs to the next cluster.
        for (std::size_t k = 1; k < items.GetSize() && to <= from; ++k)
            to = static_cast<std::size_t>(
                std::clamp<std::int32_t>(items[k].firstCharacter, 0, static_cast<std::int32_t>(units.size())));
        // No later cluster was found, so the first one runs to the end of the text.
        if (to <= from)
            to = units.size();
        info.Text = Tsl::CUnicodeString(units.substr(from, to - from));
    }
    info.Glyph = items[0].glyph;
    info.Width = GetGlyphWidth(info.Glyph);
    return info;
}

Tsl::CString CPhysicalFont::GetPostScriptName()
{
    const std::u16string name = m_font->GetPostScriptName().Std();
    std::string result;
    // The replacement works by UTF-16 unit, so a character beyond U+FFFF becomes two underscores.
    for (const char16_t unit : name)
        result.push_back(unit < 0x80 ? static_cast<char>(unit) : '_');
    return Tsl::CString(std::move(result));
}

Tsl::CString CPhysicalFont::GetNameOutsideFile()
{
    if (m_nameOutsideFile)
        return *m_nameOutsideFile;
    // Set before the lookup, so that each early return below has a valid name to give.
    m_nameOutsideFile = GetPostScriptName();
    if (!Tsl::IsClassRegistered(Fonts::FontServicesClassName))
        return *m_nameOutsideFile;
    const Tsl::CUnicodeString own = m_font->GetPostScriptName();
    const auto services = Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
    const Tsl::CPtr<Fonts::IFontCollection> collection = services->GetFontCollection(1);
    if (!collection)
        return *m_nameOutsideFile;
    for (const CStandardFontRow& row : StandardFontRows) {
        // Leaves only the symbol fonts, whose rows have an encoding of their own.
        if (row.encoding == TStandardEncoding::Standard)
            continue;
        // A standard font the services lack stands for nothing here; one
        // whose program is missing from its folder stops the work, as every
        // other use of the standard fonts does.
        Tsl::CPtr<Fonts::IFont> standard;
        collection->FindFont(standard, row.family, row.style, 2);
        // The Unicode names are compared, because the ASCII form with underscores could make two
        // different names look equal.
        if (standard && standard->GetPostScriptName() == own) {
            m_nameOutsideFile = Tsl::CString(row.name);
            break;
        }
    }
    return *m_nameOutsideFile;
}

bool CPhysicalFont::FindsGlyphsByName()
{
    const int kind = m_font->GetFontKind();
    if (kind == Fonts::FK_TYPE1 || kind == Fonts::FK_STANDARD)
        return true;
    // The two names can differ only when GetNameOutsideFile matched a standard font. For an
    // embedded font the first test already decides, and the lookup in the font services is not
    // made.
    return !IsEmbedded() && GetNameOutsideFile().Std() != GetPostScriptName().Std();
}

Tsl::CString CPhysicalFont::GetEncodedGlyphName(std::int32_t glyph, char32_t character,
                                                Glyphmere::IPostscriptNames& names)
{
    const Tsl::CString listed = names.GetGlyphName(static_cast<int>(character));
    // There is no real glyph to name here, so the character alone decides.
    if (glyph <= 0)
        return listed;
    const Tsl::CString own = m_font->GetGlyphName(glyph);
    if (own.Std().empty() || own.Std() == ".notdef" || own.Std() == listed.Std())
        return listed;
    if (FindsGlyphsByName())
        return own;
    const std::u16string read = names.GetUnicodeText(own).Std();
    std::size_t at = 0;
    // The font's own name is taken only if it reads as exactly this character; a name the list
    // cannot read, or one that stands for a longer text, gives way to the listed name.
    return !read.empty() && Fonts::ReadCharacter(read, at) == character && at + 1 == read.size() ? own : listed;
}

Tsl::CString CPhysicalFont::MakeSubsetTag(std::uint32_t hash)
{
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        // Hash 27 gives B (27 % 26 = 1), then B again (27 / 26 = 1), then four times A: "BBAAAA".
        // Six letters hold fewer values than 32 bits, so two different hashes can share a tag.
        tag.push_back(static_cast<char>('A' + hash % 26));
        hash /= 26;
    }
    return Tsl::CString(std::move(tag));
}

Tsl::CString CPhysicalFont::GetSubsetFontName()
{
    return Tsl::CString(MakeSubsetTag(m_usedGlyphs.Hash()).Std() + "+" + GetPostScriptName().Std());
}

Tsl::CPtr<IPdfFontMetrics> CPhysicalFont::CreateMetrics()
{
    return Tsl::CPtr<IPdfFontMetrics>(new CPdfFontMetrics(m_font.Get(), m_vertical ? 1 : 0));
}

} // namespace PdfFonts
