// A created two-byte font: a Type0 font over one CIDFont that shares its cluster's
// /FontDescriptor, coded by CIDs (Identity or a character collection's), written with its
// ToUnicode CMap, CIDSystemInfo, widths, CIDToGIDMap and, for PDF/A-1, the CIDSet.
#pragma once

#include "Fonts/PdfFontWriter.h"

namespace Quillon::AutoTypified {
class ICIDFontDict;
class IFontDescriptorDict;
class IType0FontDict;
}

namespace PdfFonts {

class CPdfFontDescriptor;

class CCompositeFontWriter final : public CPdfFontWriter {
public:
    // Null arguments are internal errors. Sets up the descendant CIDFont with the shared
    // /FontDescriptor and the subtypes.
    CCompositeFontWriter(CPdfFontDescriptor* descriptor, Quillon::AutoTypified::IFontDict* fontDictionary,
                         std::int32_t conformanceLevel, Quillon::AutoTypified::IFontDescriptorDict* fontDescriptor);

    std::int32_t GetFontKind() override { return FontKind_CreatedComposite; }
    // Every entry from all records; the last write before a save wins.
    void WriteFontDictionary(Fonts::IGlyphRemapping* remapping) override;

    Quillon::AutoTypified::ICIDFontDict* GetCIDFontDict() const noexcept { return m_cidFont.Get(); }
    // The glyphs the last write could not map into the written subset (written as glyph 0).
    std::int32_t GetUnmappedGlyphCount() const noexcept { return m_unmappedGlyphs; }

    // The CIDToGIDMap stream's bytes: per CID its glyph, high byte first; a glyph the
    // remapping does not know is glyph 0 and counted.
    static Tsl::CArray<unsigned char> MakeCIDToGIDMap(const CPdfFontDescriptor& descriptor,
                                                      Fonts::IGlyphRemapping* remapping, std::int32_t& unmapped);

private:
    ~CCompositeFontWriter() override;

    bool IsProgramEmbedded() const;
    bool IsCffProgram() const;
    void SetCIDFontSubtype();
    void WriteCIDSystemInfo();
    void WriteCIDSet();
    void WriteWidths();
    void WriteCIDToGIDMap(Fonts::IGlyphRemapping* remapping);
    void WriteType0BaseFont();

    CPdfFontDescriptor* m_fontDescriptorTable;
    Tsl::CPtr<Quillon::AutoTypified::IFontDict> m_fontDictionary;
    Tsl::CPtr<Quillon::AutoTypified::IType0FontDict> m_type0Font;
    Tsl::CPtr<Quillon::AutoTypified::ICIDFontDict> m_cidFont;
    Tsl::CPtr<Quillon::AutoTypified::IFontDescriptorDict> m_fontDescriptor;
    std::int32_t m_unmappedGlyphs = 0;
};

} // namespace PdfFonts
