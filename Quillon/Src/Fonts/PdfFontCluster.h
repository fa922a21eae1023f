// One cluster of created fonts: one physical font under one key and one PDF/A level,
// with the descriptors of the PDF fonts made from it. The cluster decides for every glyph
// new text needs in which encoding it is coded, and so in which PDF font it lands.
#pragma once

#include "Fonts/FontCode.h"
#include "Fonts/PdfFontDescriptor.h"

#include "Tsl/Array.h"
#include "Tsl/Exception.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Fonts {
class IFont;
}

namespace PdfFonts {

class CPhysicalFont;
class CPdfEncodingUnicodeSetStorage;

// PDF/A levels of requests and created fonts: 0 none, 1 PDF/A-1a, 2 PDF/A-1b, 3 PDF/A-2a,
// 4 PDF/A-2b, 5 PDF/A-2u, 6 PDF/A-3a, 7 PDF/A-3b, 8 PDF/A-3u.
enum TPdfALevel : std::int32_t {
    PdfALevel_None = 0,
    PdfALevel_1a = 1,
    PdfALevel_1b = 2,
    PdfALevel_2a = 3,
    PdfALevel_2b = 4,
    PdfALevel_2u = 5,
    PdfALevel_3a = 6,
    PdfALevel_3b = 7,
    PdfALevel_3u = 8,
};

// The key of a cluster. Names compare character by character, case counting.
struct CFontKey {
    Tsl::CUnicodeString Name;
    bool Italic = false;
    bool Bold = false;
    bool Vertical = false;
    std::uint8_t Reserved = 0;

    friend bool operator==(const CFontKey& a, const CFontKey& b) noexcept
    {
        return a.Name == b.Name && a.Italic == b.Italic && a.Bold == b.Bold && a.Vertical == b.Vertical &&
               a.Reserved == b.Reserved;
    }
};

// Vertical new text in a family whose programs can only be written as single-byte fonts
// (Type 1 programs): a single-byte font is never vertical.
extern const Tsl::CError ERR_QUILLON_FONT_NOT_VERTICAL;

class CPdfFontCluster : public virtual Tsl::IObject {
public:
    // A null outside font is an internal error. With a PDF/A level the font is to be
    // embedded when it has a program.
    CPdfFontCluster(const CFontKey& key, const Tsl::CPtr<Fonts::IFont>& font, std::int32_t pdfaLevel);

    // The descriptor that holds the glyph showing the start of the text, with its record;
    // null, with the empty record, when the cluster cannot show it.
    CPdfFontDescriptor* FindRecordForText(const Tsl::CUnicodeString& text, std::uint16_t language,
                                          CDescriptorGlyphRecord& record);
    // The same for a glyph a shaping engine chose, showing the text.
    CPdfFontDescriptor* FindRecordForGlyph(std::int32_t glyph, const Tsl::CUnicodeString& text,
                                           std::uint16_t language, CDescriptorGlyphRecord& record);

    std::int32_t GetDescriptorCount() const noexcept { return static_cast<std::int32_t>(m_descriptors.GetSize()); }
    // An index outside 0 to count - 1 is an internal error.
    CPdfFontDescriptor* GetDescriptorAt(std::int32_t index) const;

    const CFontKey& GetKey() const noexcept { return m_key; }
    std::int32_t GetPdfALevel() const noexcept { return m_pdfaLevel; }
    bool IsSingleByteOnly() const noexcept { return m_singleByteOnly; }
    CPhysicalFont* GetPhysicalFont() const noexcept { return m_physicalFont.Get(); }
    // Whether the font's program goes into the file: asked for and allowed.
    bool IsEmbedded() const;
    // Whether its Identity codes are the glyphs' own CIDs: an embedded CFF program, whose
    // CIDFontType0 has no CIDToGIDMap (a CID-keyed program's charset gives the CIDs, a
    // name-keyed one's glyph indexes serve as CIDs).
    bool CodesByGlyph() const noexcept { return m_codesByGlyph; }
    // The CID that shows the glyph when CodesByGlyph holds; -1 for none.
    std::int32_t GetGlyphCID(std::int32_t glyph) const;

    // The encoding id of a glyph showing the text (its first character decides); NoEncoding
    // when a font that is not embedded cannot code it.
    static constexpr std::int32_t NoEncoding = -1;
    std::int32_t ChooseEncodingId(const Tsl::CUnicodeString& text, std::uint16_t language) const;
    std::int32_t ChooseEncodingIdForLanguage(const Tsl::CUnicodeString& text, std::uint16_t language) const;
    // Whether the Unicode set of the id holds the one character of the text; false for ids 0
    // and 1. A text of another length is an internal error.
    bool EncodingHasCharacter(std::int32_t encodingId, const Tsl::CUnicodeString& text) const;

    // Called by a descriptor for each glyph it gives a new code: the embedded subset keeps it.
    void NoteUsedGlyph(const CGlyphDescription& description);

protected:
    ~CPdfFontCluster() override;

private:
    CPdfFontDescriptor* FindRecord(const CGlyphDescription& description, std::uint16_t language, CDescriptorGlyphRecord& record);
    // The first descriptor of the id that can take the glyph, else a new one; null when a
    // new descriptor of the id could not code the character either.
    CPdfFontDescriptor* GetOrCreateDescriptor(std::int32_t encodingId, const Tsl::CUnicodeString& text,
                                              std::int32_t glyph);

    CFontKey m_key;
    bool m_singleByteOnly = false;
    bool m_codesByGlyph = false;
    std::int32_t m_pdfaLevel;
    Tsl::CPtr<CPdfEncodingUnicodeSetStorage> m_unicodeSets;
    Tsl::CArray<Tsl::CPtr<CPdfFontDescriptor>> m_descriptors;
    Tsl::CPtr<CPhysicalFont> m_physicalFont;
    Tsl::CPtr<Fonts::IFont> m_font;
};

} // namespace PdfFonts
