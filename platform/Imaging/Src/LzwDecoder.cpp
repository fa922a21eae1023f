/*
 * Turns a stream of LZW codes back into bytes, on demand, as a pull stage over another stream.
 * Read first hands out what an earlier call left over, then takes codes from NextCode, adds a
 * table entry for each code that follows another, and lets WriteString unroll the code's string.
 * The table, the bit buffer and the leftover bytes live across calls, so the sizes of the reads do
 * not change the output. Damage found after some bytes were produced is raised by the next Read.
 */
#include "LzwDecoder.h"

#include "Image/ImageErrors.h"
#include "Tsl/Exception.h"

#include <algorithm>
#include <cstring>

namespace Image {
namespace {

constexpr int ClearCode = 256;
constexpr int EndCode = 257;
constexpr int FirstFreeCode = 258;
constexpr int MinCodeBits = 9;

} // namespace

CLzwDecoder::CLzwDecoder(CReadImageStream* source, int earlyChange)
    : CCodecStage(source), m_earlyChange(earlyChange), m_input(new unsigned char[CodecInputBlockSize]),
      m_table(new CEntry[TableSize]), m_pending(new std::uint8_t[TableSize])
{
    TSL_CHECK_INTERNAL(earlyChange == 0 || earlyChange == 1);
    // Only these single-byte strings are set up in advance. They outlive ClearTable and Reset,
    // which leave the entries alone.
    for (int code = 0; code < ClearCode; ++code) {
        auto byte = static_cast<std::uint8_t>(code);
        m_table[code] = CEntry{0, 1, byte, byte};
    }
    ClearTable();
}

CLzwDecoder::~CLzwDecoder() = default;

// Old entries from 258 up stay in memory but are out of reach: Read refuses codes above m_nextCode
// and rewrites the entry at m_nextCode before using it.
void CLzwDecoder::ClearTable() noexcept
{
    m_nextCode = FirstFreeCode;
    m_codeBits = MinCodeBits;
    m_previous = -1;
}

void CLzwDecoder::Reset()
{
    m_source->Reset();
    m_inputIndex = m_inputCount = 0;
    m_sourceEnded = false;
    m_bits = 0;
    m_bitCount = 0;
    ClearTable();
    m_finished = false;
    m_damaged = false;
    m_pendingIndex = m_pendingCount = 0;
}

int CLzwDecoder::NextCode()
{
    while (m_bitCount < m_codeBits) {
        if (m_inputIndex == m_inputCount) {
            if (m_sourceEnded)
                return -1;
            int got = m_source->Read(m_input.get(), CodecInputBlockSize);
            if (got <= 0) {
                m_sourceEnded = true;
                return -1;
            }
            m_inputIndex = 0;
            m_inputCount = got;
        }
        // At most 11 unread bits are held before a byte is added, so 19 at most fit easily; older
        // bits just shift out at the top. With 9-bit codes, bytes 80 0B (hex) give 0x800B >> 7 =
        // 256, the clear code, and leave 7 bits for the next.
        m_bits = m_bits << 8 | m_input[m_inputIndex++];
        m_bitCount += 8;
    }
    m_bitCount -= m_codeBits;
    return static_cast<int>(m_bits >> m_bitCount) & ((1 << m_codeBits) - 1);
}

void CLzwDecoder::WriteString(int code, std::uint8_t* end) const noexcept
{
    // Each entry holds only its last byte and a prefix code, so the string comes out last byte
    // first. `end` must lie the string's full length past its start.
    while (code >= ClearCode) {
        *--end = m_table[code].last;
        code = m_table[code].prefix;
    }
    *--end = static_cast<std::uint8_t>(code);
}

int CLzwDecoder::Read(void* buffer, int count)
{
    TSL_CHECK_INTERNAL(count >= 0);
    if (m_damaged)
        Tsl::GenerateCheck(ERR_IMAGE_LZW_CODEC_ERROR);
    if (count == 0)
        return 0;
    TSL_CHECK_INTERNAL(buffer != nullptr);

    auto* out = static_cast<std::uint8_t*>(buffer);
    int produced = std::min(count, m_pendingCount - m_pendingIndex);
    std::memcpy(out, m_pending.get() + m_pendingIndex, static_cast<std::size_t>(produced));
    m_pendingIndex += produced;

    while (produced < count && !m_finished) {
        int code = NextCode();
        // Input that ends without an end code counts as a normal end, not as damage.
        if (code < 0 || code == EndCode) {
            m_finished = true;
            break;
        }
        if (code == ClearCode) {
            ClearTable();
            continue;
        }
        int previous = m_previous;
        if (previous < 0) {
            // The first code after a clear must be a single byte, as no longer string is defined
            // yet. It adds no entry, having no predecessor.
            if (code >= ClearCode) {
                m_damaged = true;
                break;
            }
            out[produced++] = static_cast<std::uint8_t>(code);
            m_previous = code;
            continue;
        }
        // A code equal to m_nextCode is valid. Codes 65, 258 after a clear give "A", then entry
        // 258 = "A" + "A", so "AA" is written.
        if (code > m_nextCode) {
            m_damaged = true;
            break;
        }
        // The new entry is the previous string and the first byte of this
        // one; for the code being defined right now that is the previous
        // string's first byte.
        std::uint8_t first = code < m_nextCode ? m_table[code].first : m_table[previous].first;
        // A full table takes no more entries, but decoding goes on with those it has until a clear
        // code.
        if (m_nextCode < TableSize) {
            const CEntry& base = m_table[previous];
            m_table[m_nextCode] = CEntry{static_cast<std::uint16_t>(previous),
                                         static_cast<std::uint16_t>(base.length + 1), first, base.first};
            ++m_nextCode;
            // With early change 1 the width becomes 10 bits once m_nextCode is 511 (511 + 1 >=
            // 512); with 0, once it is 512. It stays at 12 bits after that.
            if (m_nextCode + m_earlyChange >= (1 << m_codeBits) && m_codeBits < MaxCodeBits)
                ++m_codeBits;
        }
        m_previous = code;

        int length = m_table[code].length;
        int room = count - produced;
        if (length <= room) {
            WriteString(code, out + produced + length);
            produced += length;
        } else {
            // The leftover buffer is free here, since the loop runs only after its old bytes were
            // all handed out. The longest string, 1 + (4096 - 258) = 3839 bytes, fits in it.
            WriteString(code, m_pending.get() + length);
            std::memcpy(out + produced, m_pending.get(), static_cast<std::size_t>(room));
            produced = count;
            m_pendingIndex = room;
            m_pendingCount = length;
        }
    }
    if (produced == 0 && m_damaged)
        Tsl::GenerateCheck(ERR_IMAGE_LZW_CODEC_ERROR);
    return produced;
}

} // namespace Image
