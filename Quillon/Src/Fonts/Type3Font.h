// The font of a Type3 dictionary: a simple font whose glyphs the document
// defines, so it always counts as embedded; without a font descriptor its
// metrics come from /FontBBox and /FontMatrix under a generated name.
#pragma once

#include "Fonts/SimpleFont.h"

namespace Quillon::AutoTypified {
class IType3FontDict;
}

namespace PdfFonts {

class CType3Font : public CSimpleFont {
public:
    // A null dictionary is an internal error.
    explicit CType3Font(Quillon::AutoTypified::IType3FontDict* dictionary);

    bool IsEmbedded() override { return true; }
    std::int32_t GetFontKind() override { return FontKind_Type3; }
    Tsl::CPtr<IPdfFontMetrics> CreateMetrics() override;

    // "Type3[n]" with the process's next number, from 0.
    static Tsl::CUnicodeString GenerateName();

private:
    ~CType3Font() override;

    Tsl::CPtr<Quillon::AutoTypified::IType3FontDict> m_type3Dictionary;
};

} // namespace PdfFonts
