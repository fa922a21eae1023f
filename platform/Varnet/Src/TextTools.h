// The text tools "Varnet.ITextTools".
#pragma once

#include "Varnet/ITextTools.h"

namespace Varnet {

// Has no fields: each call works from its arguments alone, and GetTextFlag's answer is
// LayOutText's `rightToLeft`.
class CTextTools final : public ITextTools {
public:
    void LayOutText(bool rightToLeft, const Tsl::CUnicodeString& text, Tsl::CArray<char16_t>& units,
                    Tsl::CArray<std::int32_t>& logical) override;
    bool GetTextFlag(const Tsl::CUnicodeString& text) override;
};

} // namespace Varnet
