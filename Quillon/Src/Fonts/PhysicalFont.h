// The outside font behind the fonts the library makes for new text: its glyphs for a text
// and their advances, which glyphs new text has used so far, its names and whether its
// program may be embedded.
#pragma once

#include "Fonts/PdfFontMetrics.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Fonts {
class IFont;
}
namespace Glyphmere {
class IPostscriptNames;
}

namespace PdfFonts {

// A set of glyph indexes below 65536: 256 blocks of 256 bits, a block made when its first
// glyph is added.
class CGlyphIdSet {
public:
    static constexpr std::uint32_t BlockCount = 256;
    static constexpr std::uint32_t WordsPerBlock = 8;
    using CBlock = std::uint32_t[WordsPerBlock];

    CGlyphIdSet() = default;
    CGlyphIdSet(const CGlyphIdSet& other);
    CGlyphIdSet& operator=(const CGlyphIdSet& other);
    CGlyphIdSet(CGlyphIdSet&&) noexcept = default;
    CGlyphIdSet& operator=(CGlyphIdSet&&) noexcept = default;
    ~CGlyphIdSet() = default;

    // Adds the glyph; true when it was not in the set. An index outside 0..65535 is not
    // added and answers false.
    bool Add(std::int32_t glyph);
    bool Contains(std::int32_t glyph) const noexcept;
    bool IsEmpty() const noexcept;
    std::uint32_t GetCount() const noexcept;
    void Clear() noexcept;
    // The block of the index (glyph >> 8), null when none of its glyphs was added.
    const std::uint32_t* GetBlock(std::uint32_t block) const noexcept
    {
        return block < BlockCount && m_blocks[block] ? m_blocks[block].get() : nullptr;
    }
    // The glyphs in ascending order.
    Tsl::CArray<std::uint16_t> GetGlyphs() const;
    // The fold of the blocks that names a subset: equal sets give equal numbers.
    std::uint32_t Hash() const noexcept;

private:
    std::unique_ptr<std::uint32_t[]> m_blocks[BlockCount];
};

// One glyph a physical font gave for a text.
struct CGlyphInfo {
    Tsl::CUnicodeString Text; // the characters the glyph shows
    std::int32_t Glyph = -1;  // -1: none
    double Width = 0.0;       // advance in thousandths of the em
    char16_t Character = 0;   // 0 when not given
};

class CPhysicalFont : public virtual Tsl::IObject {
public:
    // A null font is an internal error.
    CPhysicalFont(Fonts::IFont* font, bool vertical);

    // Records the glyph as used; the first record of a glyph is kept, in order of first use.
    void AddUsedGlyph(const CGlyphInfo& glyph);
    // The glyph of the first glyph cluster of the text; glyph -1 with an empty text when
    // the font cannot show its front.
    CGlyphInfo GetFirstGlyph(const Tsl::CUnicodeString& text);
    // The glyph's advance in thousandths of the em (vertical advance for a vertical font).
    double GetGlyphWidth(std::int32_t glyph);
    Tsl::CString GetPostScriptName();
    // The name of the font outside the file: the standard font's ("Symbol", "ZapfDingbats")
    // for the program the font services give for one of the standard symbol fonts, whose
    // glyphs a reader draws from its own program of that font; else the PostScript name.
    Tsl::CString GetNameOutsideFile();
    // Whether a reader finds the glyph of a code by the name the encoding gives it and by
    // nothing else: in a Type 1 program, and in a font not embedded that goes by a standard
    // symbol font's name.
    bool FindsGlyphsByName();
    // The name an encoding gives the glyph that shows the character. A font whose glyphs are
    // found by name gets the name it has for the glyph; another font's name serves where it
    // reads as the same character (a reader that goes from the name to the character finds
    // the glyph too); else the glyph list's name of the character.
    Tsl::CString GetEncodedGlyphName(std::int32_t glyph, char32_t character, Glyphmere::IPostscriptNames& names);
    // Six capital letters from the used-glyph set, "+", and the PostScript name.
    Tsl::CString GetSubsetFontName();
    Tsl::CPtr<IPdfFontMetrics> CreateMetrics();

    Fonts::IFont& GetFont() const noexcept { return *m_font; }
    bool IsVertical() const noexcept { return m_vertical; }
    const CGlyphIdSet& GetUsedGlyphSet() const noexcept { return m_usedGlyphs; }
    const Tsl::CArray<CGlyphInfo>& GetUsedGlyphs() const noexcept { return m_usedGlyphList; }
    bool IsEmbeddingRequested() const noexcept { return m_embeddingRequested; }
    void SetEmbeddingRequested(bool requested) noexcept { m_embeddingRequested = requested; }
    bool IsNotEmbeddable() const noexcept { return m_notEmbeddable; }
    // Embedding is requested and the font may be embedded.
    bool IsEmbedded() const noexcept { return m_embeddingRequested && !m_notEmbeddable; }

    // The subset tag of a hash: six capital letters, the least significant digit first.
    static Tsl::CString MakeSubsetTag(std::uint32_t hash);

protected:
    ~CPhysicalFont() override;

private:
    Tsl::CPtr<Fonts::IFont> m_font;
    bool m_vertical;
    CGlyphIdSet m_usedGlyphs;
    bool m_embeddingRequested = false;
    bool m_notEmbeddable = false;
    Tsl::CArray<CGlyphInfo> m_usedGlyphList;
    std::optional<Tsl::CString> m_nameOutsideFile;
};

} // namespace PdfFonts
