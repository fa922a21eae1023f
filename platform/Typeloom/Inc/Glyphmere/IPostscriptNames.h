// PostScript glyph names and the Unicode values they stand for.
#pragma once

#include "Tsl/Object.h"
#include "Tsl/String.h"

namespace Glyphmere {

// Registered class name of the glyph-name service.
inline constexpr char16_t PostscriptNamesClassName[] = u"Export.Glyphmere.PostscriptNamesClass";

class IPostscriptNames : public virtual Tsl::IObject {
public:
    // The Unicode value of a glyph name (given without the slash): a name of the Adobe glyph
    // list, "uniXXXX" or "uXXXX" to "uXXXXXX", with any suffix
    // after a period ignored. The low 16 bits hold the value; 0 for a name it does not know,
    // and for a name that stands for more than one UTF-16 unit (GetUnicodeText gives those).
    virtual int GetUnicode(const Tsl::CString& glyphName) = 0;
    // The whole text of a glyph name: ligature components joined by "_" each give their
    // text, "uni" names may hold several values, values beyond U+FFFF become surrogate
    // pairs. Empty for a name it does not know.
    virtual Tsl::CUnicodeString GetUnicodeText(const Tsl::CString& glyphName) = 0;
    // The dingbat of a name of the ZapfDingbats font ("a1" to "a191", any suffix after a
    // period ignored); empty for any other name. Those names mean dingbats in that font only.
    virtual Tsl::CUnicodeString GetDingbatText(const Tsl::CString& glyphName) = 0;
    // The usual glyph name of a Unicode value: the Adobe glyph list's name where it has one,
    // else "uniXXXX" (or "uXXXXX" beyond U+FFFF). Empty for 0 and for values beyond U+10FFFF.
    virtual Tsl::CString GetGlyphName(int unicode) = 0;

protected:
    ~IPostscriptNames() override = default;
};

} // namespace Glyphmere
