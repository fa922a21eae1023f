// ASCII85 encoding: five characters per group of four bytes, "z" for a group
// of four zero bytes, n + 1 characters for a last group of n bytes, and "~>"
// at the end; no line breaks and no leading "<~".
#pragma once

#include "FilterStage.h"

namespace Quillon {

class CAscii85Encoder final : public CFilterStage {
public:
    explicit CAscii85Encoder(Image::CReadImageStream* source);

    void Reset() override;
    int Read(void* buffer, int count) override;

private:
    // Encodes the next group of input, or the end marker.
    void EncodeGroup();

    static constexpr int GroupChars = 5;
    static constexpr int GroupBytes = 4;

    char m_chars[GroupChars] = {};
    int m_charIndex = 0;
    int m_charCount = 0;
    bool m_ended = false;
};

} // namespace Quillon
