// ASCII85Decode: groups of five characters '!' to 'u' for four bytes, 'z' for
// a group of four zero bytes, white space anywhere, "~>" at the end. A short
// last group of n characters gives n - 1 bytes.
#pragma once

#include "FilterStage.h"

namespace Quillon {

class CAscii85Decoder final : public CFilterStage {
public:
    explicit CAscii85Decoder(Image::CReadImageStream* source);

    void Reset() override;
    int Read(void* buffer, int count) override;

private:
    // Reads and decodes the next group into the group bytes; false when the
    // group is damaged.
    bool DecodeGroup();

    static constexpr int GroupChars = 5;
    static constexpr int GroupBytes = 4;

    BYTE m_group[GroupBytes] = {};
    int m_groupIndex = 0;
    int m_groupCount = 0;
    bool m_ended = false;
};

} // namespace Quillon
