/*
 * Encodes the source's bytes as ASCII85 text on demand. Read copies out the pending characters and
 * calls EncodeGroup for more; the end marker is queued like a group, and m_ended stops Read only
 * after it is delivered.
 */
#include "Ascii85Encoder.h"

#include <cstdint>

namespace Quillon {
namespace {

constexpr int InputBlockSize = 4096;
constexpr std::uint32_t Base = 85;
constexpr char FirstDigit = '!';

} // namespace

CAscii85Encoder::CAscii85Encoder(Image::CReadImageStream* source) : CFilterStage(source, InputBlockSize) {}

void CAscii85Encoder::Reset()
{
    ResetInput();
    m_charIndex = m_charCount = 0;
    m_ended = false;
}

void CAscii85Encoder::EncodeGroup()
{
    BYTE group[GroupBytes] = {};
    int n = m_input.ReadInto(group, GroupBytes);
    m_charIndex = 0;
    if (n == 0) {
        m_chars[0] = '~';
        m_chars[1] = '>';
        m_charCount = 2;
        m_ended = true;
        return;
    }
    std::uint32_t value = 0;
    for (BYTE byte : group)
        value = value << 8 | byte;
    // A short last group of zeros must not become 'z', which stands for four bytes: one zero byte
    // is written as "!!".
    if (n == GroupBytes && value == 0) {
        m_chars[0] = 'z';
        m_charCount = 1;
        return;
    }
    // The remainders give the lowest digit first, so the array is filled from the back.
    for (int i = GroupChars - 1; i >= 0; --i) {
        m_chars[i] = static_cast<char>(FirstDigit + value % Base);
        value /= Base;
    }
    m_charCount = n + 1;
}

int CAscii85Encoder::Read(void* buffer, int count)
{
    if (!BeginRead(buffer, count))
        return 0;
    auto* out = static_cast<char*>(buffer);
    int produced = 0;
    while (produced < count) {
        if (m_charIndex < m_charCount) {
            out[produced++] = m_chars[m_charIndex++];
            continue;
        }
        if (m_ended)
            break;
        EncodeGroup();
    }
    return produced;
}

} // namespace Quillon
