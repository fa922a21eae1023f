// The font of a Type1, MMType1 or TrueType dictionary read from its own
// entries: one-byte codes, their Unicode text and widths.
#pragma once

#include "Fonts/CodeWidthTable.h"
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
    // The translator of the font's /Encoding; null when it has none, unless
    // `withoutEncoding`, which asks for the encoding the font implies then.
    Tsl::CPtr<IFontUnicodeTranslator> CreateEncodingTranslator(bool withoutEncoding);
    // The glyph names of an embedded Type 1 or CFF program's own encoding,
    // read once; false when the font embeds no such program or it has none.
    bool ReadProgramEncoding();

    Tsl::CPtr<Quillon::AutoTypified::ISimpleFontDict> m_dictionary;
    CCodeWidthTable m_widths;
    bool m_programEncodingRead = false;
    bool m_hasProgramEncoding = false;
    std::array<Tsl::CString, 256> m_programEncoding;
};

} // namespace PdfFonts
