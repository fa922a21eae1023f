// The glyph-name service over the generated Adobe glyph list.
#pragma once

#include "Glyphmere/IPostscriptNames.h"

namespace Typeloom {

class CPostscriptNames : public Glyphmere::IPostscriptNames {
public:
    CPostscriptNames() = default;

    int GetUnicode(const Tsl::CString& glyphName) override;
    Tsl::CUnicodeString GetUnicodeText(const Tsl::CString& glyphName) override;
    Tsl::CUnicodeString GetDingbatText(const Tsl::CString& glyphName) override;
    Tsl::CString GetGlyphName(int unicode) override;

protected:
    ~CPostscriptNames() override = default;
};

} // namespace Typeloom
