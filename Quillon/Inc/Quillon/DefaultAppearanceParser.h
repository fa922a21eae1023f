// Default-appearance strings: the "DA" entry of form fields and free-text
// annotations, a short run of content such as "/Helv 12 Tf 0 g", read into
// a record and written back from one.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Quillon {

class IPdfDocument;

// What a default-appearance string says. The record is the caller's: a parse
// overwrites only the fields for which the string holds an operator.
struct CDefaultAppearanceInfo {
    // The font resource name of the Tf operator, without the slash.
    Tsl::CUnicodeString FontName;
    double FontSize = 0.0;
    // The Tc operator's value.
    double CharSpacing = 0.0;
    // 0x00BBGGRR: red in the lowest byte.
    std::uint32_t Color = 0;
};

// Made by the registered name "Quillon.IDefaultAppearanceParser", without a
// document. Not archivable.
class IDefaultAppearanceParser : public Tsl::IObject {
public:
    // Reads the text's operators (outside text objects) in order, the last of
    // each kind winning: Tf gives the font name and size, Tc the character
    // spacing, a gray, RGB or CMYK colour operator (stroking or not) the
    // colour, converted in the document's device colour space. Operators
    // whose operands do not read are passed over. Without a document it is
    // an internal error.
    virtual void Parse(const Tsl::CUnicodeString& text, CDefaultAppearanceInfo& info) = 0;
    // Tf when the font name is not empty, Tc when the spacing is not 0, then
    // always rg of the colour's bytes / 255. Needs no document.
    virtual void Write(const CDefaultAppearanceInfo& info, Tsl::CUnicodeString& text) = 0;
    // The document whose colour spaces a parse uses; not counted: the caller
    // keeps it alive while the parser is used. Another class of document is
    // an internal error.
    virtual void SetDocument(IPdfDocument* document) = 0;

protected:
    ~IDefaultAppearanceParser() override = default;
};

inline constexpr char16_t DefaultAppearanceParserClassName[] = u"Quillon.IDefaultAppearanceParser";

} // namespace Quillon
