#include "Streams/PartOfFile.h"

#include "Streams/TempFilePlaceController.h"

#include <algorithm>

namespace Quillon {

CPartOfFile::CPartOfFile(IFilePlaceControler* placeControler, std::int64_t start, std::int64_t length)
    : m_placeControler(placeControler), m_file(nullptr), m_length(length)
{
    TSL_CHECK_INTERNAL(placeControler != nullptr);
    m_file = placeControler->GetFile();
    if (start >= 0)
        SetPlace(start);
}

CPartOfFile::CPartOfFile(Tsl::CBaseFile* file, std::int64_t start, std::int64_t length)
    : m_file(file), m_start(start < 0 ? -1 : start), m_length(length)
{
    TSL_CHECK_INTERNAL(file != nullptr);
}

CPartOfFile::~CPartOfFile() = default;

void CPartOfFile::SeekTo(std::int64_t offset)
{
    m_file->Seek(offset, Tsl::SEEK_FROM_START);
}

void CPartOfFile::SetPlace(std::int64_t start)
{
    if (start == m_start)
        return;
    FreePlace();
    if (m_placeControler)
        m_placeControler->AddPlace(start);
    m_start = start;
}

void CPartOfFile::FreePlace()
{
    if (IsPlaced() && m_placeControler)
        m_placeControler->RemovePlace(m_start);
    m_start = -1;
}

std::int64_t CPartOfFile::GetAvailableLength() const
{
    if (m_placeControler && IsPlaced())
        return m_placeControler->GetPlaceLength(m_start);
    return UnknownLength;
}

int CPartOfFile::Read(void* buffer, int count)
{
    if (!IsPlaced() || count <= 0)
        return 0;
    TSL_CHECK_INTERNAL(m_length != UnknownLength);
    const std::int64_t left = m_length - m_position;
    if (left <= 0)
        return 0;
    const int wanted = static_cast<int>(std::min<std::int64_t>(count, left));
    SeekTo(m_start + m_position);
    const int got = static_cast<int>(m_file->Read(buffer, wanted));
    m_position += got;
    return got;
}

void CPartOfFile::Write(const void* buffer, int count)
{
    if (count <= 0)
        return;
    if (m_placeControler && IsPlaced()) {
        const std::int64_t room = GetAvailableLength();
        TSL_CHECK_INTERNAL(room >= 0);
        if (m_position + count > room)
            MoveToFileEnd();
    }
    if (!IsPlaced())
        SetPlace(m_file->GetLength());
    SeekTo(m_start + m_position);
    m_file->Write(buffer, count);
    m_position += count;
    m_length = m_position;
}

void CPartOfFile::SetLength(std::int64_t length)
{
    TSL_CHECK_INTERNAL(length >= 0);
    if (m_placeControler && IsPlaced() && length > GetAvailableLength())
        MoveToFileEnd();
    if (m_placeControler && IsPlaced() && m_length != UnknownLength && length > m_length)
        FillWithZeros(m_length, length);
    m_length = length;
}

void CPartOfFile::FillWithZeros(std::int64_t from, std::int64_t to)
{
    // The bytes of a longer window are written at once, so that the file
    // covers the whole window and no window placed later at the end of the
    // file can fall inside it.
    const unsigned char zeros[MoveChunkSize] = {};
    SeekTo(m_start + from);
    for (std::int64_t at = from; at < to; at += MoveChunkSize)
        m_file->Write(zeros, std::min<std::int64_t>(MoveChunkSize, to - at));
}

void CPartOfFile::MoveToFileEnd()
{
    const std::int64_t newStart = m_file->GetLength();
    if (IsPlaced() && m_length != UnknownLength) {
        unsigned char buffer[MoveChunkSize];
        // Bytes of the window past the end of the file (there are none while
        // SetLength writes what it adds) read as zero bytes where it goes.
        const std::int64_t written = std::clamp<std::int64_t>(newStart - m_start, 0, m_length);
        std::int64_t done = 0;
        while (done < m_length) {
            std::int64_t step = std::min<std::int64_t>(MoveChunkSize, m_length - done);
            if (done < written) {
                SeekTo(m_start + done);
                step = m_file->Read(buffer, std::min<std::int64_t>(step, written - done));
                TSL_CHECK_INTERNAL(step > 0);
            } else {
                std::fill(buffer, buffer + step, 0);
            }
            SeekTo(newStart + done);
            m_file->Write(buffer, step);
            done += step;
        }
    }
    SetPlace(newStart);
}

} // namespace Quillon
