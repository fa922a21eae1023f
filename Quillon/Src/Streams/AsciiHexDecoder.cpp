/*
 * Decodes pairs of hexadecimal digits into bytes on demand. Read fetches both digits of a pair
 * through NextSignificant, which skips white space, so a pair may be split by a line break.
 * m_ended carries the end over to later calls until Reset clears it.
 */
#include "AsciiHexDecoder.h"

#include <array>
#include <cstdint>

namespace Quillon {
namespace {

constexpr int InputBlockSize = 4096;

// Classes of input characters: digit values 0 to 15, then these.
constexpr std::uint8_t WhiteSpace = 16;
constexpr std::uint8_t EndMarker = 17;
constexpr std::uint8_t NotADigit = 18;

constexpr std::array<std::uint8_t, 256> MakeClasses()
{
    std::array<std::uint8_t, 256> classes{};
    classes.fill(NotADigit);
    for (int c = 0; c < 10; ++c)
        classes['0' + c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
        classes['A' + c] = static_cast<std::uint8_t>(10 + c);
        classes['a' + c] = static_cast<std::uint8_t>(10 + c);
    }
    for (int c : {0, 9, 10, 12, 13, 32})
        classes[c] = WhiteSpace;
    classes['>'] = EndMarker;
    return classes;
}

constexpr std::array<std::uint8_t, 256> Classes = MakeClasses();

} // namespace

CAsciiHexDecoder::CAsciiHexDecoder(Image::CReadImageStream* source) : CFilterStage(source, InputBlockSize) {}

void CAsciiHexDecoder::Reset()
{
    ResetInput();
    m_ended = false;
}

// Returns the class, not the character: 0 to 15 for a digit, 17 or 18 for the others, and -1 when
// the input is used up.
int CAsciiHexDecoder::NextSignificant()
{
    while (m_input.HasByte()) {
        std::uint8_t c = Classes[m_input.TakeByte()];
        if (c != WhiteSpace)
            return c;
    }
    return -1;
}

int CAsciiHexDecoder::Read(void* buffer, int count)
{
    if (!BeginRead(buffer, count))
        return 0;
    auto* out = static_cast<BYTE*>(buffer);
    int produced = 0;
    while (produced < count && !m_ended) {
        int high = NextSignificant();
        if (high < 0 || high == EndMarker) {
            m_ended = true;
            break;
        }
        int low = NextSignificant();
        // A missing last digit counts as 0: "4>" gives the byte 0x40, and the end flag stops the
        // loop after it.
        if (low < 0 || low == EndMarker) {
            m_ended = true;
            low = 0;
        }
        if (high == NotADigit || low == NotADigit)
            return ReportDamage(produced);
        out[produced++] = static_cast<BYTE>(high << 4 | low);
    }
    return produced;
}

} // namespace Quillon
