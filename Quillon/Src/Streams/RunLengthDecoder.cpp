/*
 * Expands run-length data straight into the caller's buffer. The current run is kept in members,
 * so a run may span several calls of Read, and Reset clears it together with the input.
 */
#include "RunLengthDecoder.h"

#include <algorithm>
#include <cstring>

namespace Quillon {
namespace {

constexpr int InputBlockSize = 4096;
constexpr BYTE EndOfData = 128;
constexpr int RepeatBase = 257;

} // namespace

CRunLengthDecoder::CRunLengthDecoder(Image::CReadImageStream* source) : CFilterStage(source, InputBlockSize) {}

void CRunLengthDecoder::Reset()
{
    ResetInput();
    m_runLeft = 0;
    m_repeat = false;
    m_ended = false;
}

int CRunLengthDecoder::Read(void* buffer, int count)
{
    if (!BeginRead(buffer, count))
        return 0;
    auto* out = static_cast<BYTE*>(buffer);
    int produced = 0;
    while (produced < count) {
        if (m_runLeft == 0) {
            // Input that stops between two runs ends the data just as the end mark does, without a
            // damage report.
            if (m_ended || !m_input.HasByte()) {
                m_ended = true;
                break;
            }
            BYTE length = m_input.TakeByte();
            if (length == EndOfData) {
                m_ended = true;
                break;
            }
            m_repeat = length > EndOfData;
            if (m_repeat) {
                if (!m_input.HasByte())
                    return ReportDamage(produced);
                m_repeated = m_input.TakeByte();
                // A length byte of 255 gives 257 - 255 = 2 copies, 129 gives 128.
                m_runLeft = RepeatBase - length;
            } else {
                m_runLeft = length + 1;
            }
        }
        int n = std::min(m_runLeft, count - produced);
        if (m_repeat) {
            std::memset(out + produced, m_repeated, static_cast<std::size_t>(n));
        } else {
            int available = 0;
            const BYTE* span = m_input.GetSpan(available);
            if (available == 0)
                return ReportDamage(produced);
            // A literal run may cross input blocks: what is at hand is copied and the loop returns
            // for the rest.
            n = std::min(n, available);
            std::memcpy(out + produced, span, static_cast<std::size_t>(n));
            m_input.Advance(n);
        }
        produced += n;
        m_runLeft -= n;
    }
    return produced;
}

} // namespace Quillon
