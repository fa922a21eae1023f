// RunLengthDecode: a length byte L, then L + 1 bytes as they stand (L below
// 128) or one byte repeated 257 - L times (L above 128); 128 ends the data.
#pragma once

#include "FilterStage.h"

namespace Quillon {

class CRunLengthDecoder final : public CFilterStage {
public:
    explicit CRunLengthDecoder(Image::CReadImageStream* source);

    void Reset() override;
    int Read(void* buffer, int count) override;

private:
    int m_runLeft = 0;
    bool m_repeat = false;
    BYTE m_repeated = 0;
    bool m_ended = false;
};

} // namespace Quillon
