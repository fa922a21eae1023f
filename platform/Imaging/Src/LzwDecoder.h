// The LZW decoding stage: codes of 9 to 12 bits, most significant bit first,
// clear code 256 and end code 257, with the code width growing one code early
// or not, as the settings say.
#pragma once

#include "CodecStage.h"

#include <cstdint>
#include <memory>

namespace Image {

class CLzwDecoder final : public CCodecStage {
public:
    CLzwDecoder(CReadImageStream* source, int earlyChange);

    void Reset() override;
    int Read(void* buffer, int count) override;

    static constexpr int MaxCodeBits = 12;
    static constexpr int TableSize = 1 << MaxCodeBits;

private:
    ~CLzwDecoder() override;

    struct CEntry {
        std::uint16_t prefix; // the code this entry extends
        std::uint16_t length; // bytes of the string
        std::uint8_t last;    // the string's last byte
        std::uint8_t first;   // the string's first byte
    };

    void ClearTable() noexcept;
    // The next code, or -1 at the end of the input.
    int NextCode();
    // Writes the string of a code backwards from `end`.
    void WriteString(int code, std::uint8_t* end) const noexcept;

    int m_earlyChange;
    std::unique_ptr<unsigned char[]> m_input;
    int m_inputIndex = 0;
    int m_inputCount = 0;
    bool m_sourceEnded = false;
    std::uint32_t m_bits = 0;
    int m_bitCount = 0;

    std::unique_ptr<CEntry[]> m_table;
    int m_nextCode = 0;
    int m_codeBits = 0;
    int m_previous = -1;
    bool m_finished = false;
    bool m_damaged = false;

    // The tail of a string that did not fit into the caller's buffer.
    std::unique_ptr<std::uint8_t[]> m_pending;
    int m_pendingIndex = 0;
    int m_pendingCount = 0;
};

} // namespace Image
