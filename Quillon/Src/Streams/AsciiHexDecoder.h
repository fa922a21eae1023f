// ASCIIHexDecode: pairs of hexadecimal digits, white space anywhere, ">" at
// the end. A lone last digit counts as followed by 0.
#pragma once

#include "FilterStage.h"

namespace Quillon {

class CAsciiHexDecoder final : public CFilterStage {
public:
    explicit CAsciiHexDecoder(Image::CReadImageStream* source);

    void Reset() override;
    int Read(void* buffer, int count) override;

private:
    // The next character that is not white space (its class), or -1 at the
    // end of the input.
    int NextSignificant();

    bool m_ended = false;
};

} // namespace Quillon
