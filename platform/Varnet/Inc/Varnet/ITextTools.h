// Text tools: the order in which the characters of a text follow each other along
// the baseline.
#pragma once

#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Varnet {

inline constexpr char16_t TextToolsClassName[] = u"Varnet.ITextTools";

class ITextTools : public virtual Tsl::IObject {
public:
    // Lays the text out: `units` receives the UTF-16 units of the text in the order
    // in which their characters follow each other along the baseline from its
    // left end (visual order), and `logical` the index in the text of each of
    // those units. `rightToLeft` is GetTextFlag's answer for the text: without it
    // the text keeps its logical order. A surrogate pair and a character with
    // the marks that follow it stay together, in their logical order. Both arrays
    // are emptied first; an empty text gives empty arrays.
    virtual void LayOutText(bool rightToLeft, const Tsl::CUnicodeString& text, Tsl::CArray<char16_t>& units,
                            Tsl::CArray<std::int32_t>& logical) = 0;
    // Whether the text needs right-to-left ordering: it holds a character of a
    // right-to-left script (Hebrew, Arabic, ...), so that some of it runs at an
    // odd bidirectional level.
    virtual bool GetTextFlag(const Tsl::CUnicodeString& text) = 0;

protected:
    ~ITextTools() override = default;
};

} // namespace Varnet
