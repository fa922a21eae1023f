/*
 * Turns ASCII85 text from the source into bytes on demand. Read hands out the bytes of the current
 * group and calls DecodeGroup when they run out, so one group may be spread over several Read
 * calls. The end flag and the group's index and count carry the state between calls, and Reset
 * clears them together with the input.
 */
#include "Ascii85Decoder.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace Quillon {
namespace {

constexpr int InputBlockSize = 4096;
constexpr std::uint32_t Base = 85;
constexpr BYTE FirstDigit = '!';
constexpr BYTE LastDigit = 'u';
constexpr std::uint32_t PaddingDigit = LastDigit - FirstDigit;
constexpr std::uint64_t MaxGroupValue = 0xFFFFFFFFu;

// Classes of input characters: digit values 0 to 84, then these.
constexpr std::uint8_t WhiteSpace = 100;
constexpr std::uint8_t ZeroGroup = 101; // 'z'
constexpr std::uint8_t EndMarker = 102; // '~'
constexpr std::uint8_t NotADigit = 103;

constexpr std::array<std::uint8_t, 256> MakeClasses()
{
    std::array<std::uint8_t, 256> classes{};
    classes.fill(NotADigit);
    for (int c = FirstDigit; c <= LastDigit; ++c)
        classes[c] = static_cast<std::uint8_t>(c - FirstDigit);
    for (int c : {0, 9, 10, 12, 13, 32})
        classes[c] = WhiteSpace;
    classes['z'] = ZeroGroup;
    classes['~'] = EndMarker;
    return classes;
}

constexpr std::array<std::uint8_t, 256> Classes = MakeClasses();

} // namespace

CAscii85Decoder::CAscii85Decoder(Image::CReadImageStream* source) : CFilterStage(source, InputBlockSize) {}

void CAscii85Decoder::Reset()
{
    ResetInput();
    m_groupIndex = m_groupCount = 0;
    m_ended = false;
}

bool CAscii85Decoder::DecodeGroup()
{
    std::uint32_t digits[GroupChars];
    int n = 0;
    while (n < GroupChars) {
        if (!m_input.HasByte()) {
            // Input that stops without "~>" counts as a normal end, not as damage.
            m_ended = true;
            break;
        }
        std::uint8_t c = Classes[m_input.TakeByte()];
        if (c == WhiteSpace)
            continue;
        if (c == EndMarker) {
            // The '>' of "~>", or whatever stands there.
            while (m_input.HasByte() && Classes[m_input.TakeByte()] == WhiteSpace) {
            }
            m_ended = true;
            break;
        }
        // Inside a group 'z' falls through to the check below, where its class 101 makes the group
        // damaged.
        if (c == ZeroGroup && n == 0) {
            std::memset(m_group, 0, sizeof m_group);
            m_groupCount = GroupBytes;
            return true;
        }
        if (c >= Base)
            return false;
        digits[n++] = c;
    }
    // The count is still 0 from Read, which then sees the end flag and stops.
    if (n == 0)
        return true;
    if (n == 1)
        return false;
    // The highest digit makes up for the characters cut off: digits 24 and 63 give 1292118999 with
    // top byte 77, while padding with zeros would give 1291504875 and 76.
    for (int i = n; i < GroupChars; ++i)
        digits[i] = PaddingDigit;
    // Five digits of 84 make 4437053124, more than 32 bits hold, so the range check below needs a
    // 64-bit sum.
    std::uint64_t value = 0;
    for (std::uint32_t digit : digits)
        value = value * Base + digit;
    if (value > MaxGroupValue)
        return false;
    for (int i = 0; i < GroupBytes; ++i)
        m_group[i] = static_cast<BYTE>(value >> (8 * (GroupBytes - 1 - i)));
    m_groupCount = n - 1;
    return true;
}

int CAscii85Decoder::Read(void* buffer, int count)
{
    if (!BeginRead(buffer, count))
        return 0;
    auto* out = static_cast<BYTE*>(buffer);
    int produced = 0;
    while (produced < count) {
        if (m_groupIndex < m_groupCount) {
            out[produced++] = m_group[m_groupIndex++];
            continue;
        }
        if (m_ended)
            break;
        m_groupIndex = m_groupCount = 0;
        if (!DecodeGroup())
            return ReportDamage(produced);
    }
    return produced;
}

} // namespace Quillon
