// The Unicode translator of a font created for new text: codes and texts are those its
// descriptor has assigned.
#pragma once

#include "Fonts/PdfUnicodeTranslator.h"

namespace PdfFonts {

class CPdfFontDescriptor;

class CPdfFontDescriptorUnicodeTranslator final : public IFontUnicodeTranslator {
public:
    // A null descriptor is an internal error. Not counted: the font that owns the
    // translator holds the descriptor.
    explicit CPdfFontDescriptorUnicodeTranslator(CPdfFontDescriptor* descriptor);

    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override;
    CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) override;

private:
    ~CPdfFontDescriptorUnicodeTranslator() override = default;

    CPdfFontDescriptor* m_descriptor;
};

} // namespace PdfFonts
