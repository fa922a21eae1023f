// A created single-byte font: /Type1 or /TrueType, its codes 0 to 255 given as new text
// needs them, with widths, a ToUnicode CMap and an encoding with differences.
#pragma once

#include "Fonts/PdfFontWriter.h"

namespace Quillon::AutoTypified {
class ISimpleFontDict;
}

namespace PdfFonts {

class CSimpleFontWriter final : public CPdfFontWriter {
public:
    // Null arguments and a vertical descriptor are internal errors. Sets /FontDescriptor
    // and /Subtype.
    CSimpleFontWriter(IPdfFontDescriptor* descriptor, Quillon::AutoTypified::IFontDict* fontDictionary,
                      std::int32_t conformanceLevel, Quillon::AutoTypified::IFontDescriptorDict* fontDescriptor);

    std::int32_t GetFontKind() override { return FontKind_CreatedSimple; }
    // /BaseFont, /FirstChar, /LastChar, /Widths, /ToUnicode and /Encoding from the records.
    void WriteFontDictionary(Fonts::IGlyphRemapping* remapping) override;

private:
    ~CSimpleFontWriter() override;

    Tsl::CPtr<Quillon::AutoTypified::IFontDict> m_fontDictionary;
    Tsl::CPtr<Quillon::AutoTypified::ISimpleFontDict> m_simpleFont;
    Tsl::CPtr<Quillon::AutoTypified::IFontDescriptorDict> m_fontDescriptor;
};

} // namespace PdfFonts
