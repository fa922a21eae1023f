// The font of a Type1, MMType1 or TrueType dictionary read from its own
// entries: one-byte codes, their Unicode text and widths.
#pragma once

#include "Fonts/PdfFontImpl.h"

#include <array>

namespace Quillon::AutoTypified {
class ISimpleFontDict;
}

namespace PdfFonts {

class CSimpleFont : public CPdfFontImpl {
public:
    // A null dictionary is an internal error.
    explicit CSimpleFont(Quillon::AutoTypified::ISimpleFontDict* dictionary);

    double GetCodeWidth(CFontCode code) override;
    std::int32_t GetGlyphRecordCount() override;
    CGlyphRecord GetGlyphRecord(std::int32_t index) override;
    bool IsEmbedded() override;
    void UpdateWidths() override;
    std::int32_t GetFontKind() override { return FontKind_Simple; }
    Tsl::CPtr<IFontUnicodeTranslator> CreateUnicodeTranslator() override;
    void LoadWidths() override;
    Tsl::CPtr<IPdfFontMetrics> CreateMetrics() override;
    Tsl::CPtr<Quillon::AutoTypified::IEmbeddedFontStreamDict> GetEmbeddedFontStream() override;

protected:
    ~CSimpleFont() override;

    Quillon::AutoTypified::ISimpleFontDict& SimpleDictionary() { return *m_dictionary; }
    // The outside font of the font's /BaseFont (Type1 and TrueType only);
    // null when there is none.
    Tsl::CPtr<Fonts::IFont> FindSystemFont();

private:
    void BuildGlyphRecords();
    // The encoding an embedded Type 1 program holds, read once; false when
    // the font embeds no Type 1 program or it names none.
    bool ReadProgramEncoding();

    Tsl::CPtr<Quillon::AutoTypified::ISimpleFontDict> m_dictionary;
    std::array<double, 256> m_widths;
    Tsl::CArray<CGlyphRecord> m_glyphRecords;
    bool m_programEncodingRead = false;
    bool m_hasProgramEncoding = false;
    std::array<std::uint16_t, 256> m_programEncoding{};
};

} // namespace PdfFonts
