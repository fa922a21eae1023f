#include "ZipDecoder.h"

#include "Image/ImageErrors.h"
#include "Tsl/Exception.h"

#include <algorithm>

namespace Image {
namespace {

constexpr int ZlibHeaderSize = 2;
constexpr int DeflateMethod = 8;
constexpr int HeaderCheckDivisor = 31;

// The two bytes that open data in the zlib format.
bool IsZlibHeader(const unsigned char* head)
{
    return (head[0] & 0x0F) == DeflateMethod && (head[0] << 8 | head[1]) % HeaderCheckDivisor == 0;
}

// Whether the bytes hold more than line ends: a stream of no data read up to
// its "endstream" keyword leaves the line end before it, which is no data.
bool HoldsData(const unsigned char* bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            return true;
    }
    return false;
}

} // namespace

CZipDecoder::CZipDecoder(CReadImageStream* source, IZipEndListener* listener)
    : CCodecStage(source), m_listener(listener), m_input(new unsigned char[CodecInputBlockSize])
{
    if (inflateInit(&m_zip) != Z_OK)
        Tsl::ThrowMemoryException();
    StartFormat(MAX_WBITS);
}

void CZipDecoder::StartFormat(int windowBits)
{
    inflateReset2(&m_zip, windowBits);
    // Writers that get the checksum after the data wrong are common, and the
    // data itself is sound: the checksum is not checked.
    inflateValidate(&m_zip, 0);
}

void CZipDecoder::Start()
{
    m_started = true;
    int count = 0;
    while (count < ZlibHeaderSize) {
        int got = m_source->Read(m_head + count, ZlibHeaderSize - count);
        if (got <= 0) {
            m_sourceEnded = true;
            break;
        }
        count += got;
    }
    m_anyInput = HoldsData(m_head, count);
    // Some writers store bare deflate data without the zlib header.
    if (count == ZlibHeaderSize && !IsZlibHeader(m_head))
        StartFormat(-MAX_WBITS);
    m_zip.next_in = m_head;
    m_zip.avail_in = static_cast<uInt>(count);
}

CZipDecoder::~CZipDecoder()
{
    inflateEnd(&m_zip);
}

void CZipDecoder::Reset()
{
    m_source->Reset();
    StartFormat(MAX_WBITS);
    m_started = false;
    m_zip.next_in = nullptr;
    m_zip.avail_in = 0;
    m_sourceEnded = false;
    m_anyInput = false;
    m_finished = false;
    m_damaged = false;
    m_damage.Empty();
}

void CZipDecoder::RaiseDamage() const
{
    Tsl::GenerateCheck(ERR_IMAGE_ZIP_CODEC_ERROR, m_damage);
}

int CZipDecoder::Read(void* buffer, int count)
{
    TSL_CHECK_INTERNAL(count >= 0);
    if (m_damaged)
        RaiseDamage();
    if (count == 0 || m_finished)
        return 0;
    TSL_CHECK_INTERNAL(buffer != nullptr);
    if (!m_started)
        Start();

    m_zip.next_out = static_cast<Bytef*>(buffer);
    m_zip.avail_out = static_cast<uInt>(count);
    while (m_zip.avail_out > 0) {
        if (m_zip.avail_in == 0) {
            if (!m_sourceEnded) {
                int got = m_source->Read(m_input.get(), CodecInputBlockSize);
                if (got <= 0)
                    m_sourceEnded = true;
                else if (!m_anyInput)
                    m_anyInput = HoldsData(m_input.get(), got);
                m_zip.next_in = m_input.get();
                m_zip.avail_in = static_cast<uInt>(std::max(got, 0));
            }
            if (m_zip.avail_in == 0) {
                // The data ends before its end marker: what was decoded is
                // all, and the listener hears of it.
                m_finished = true;
                if (m_anyInput && m_listener)
                    m_listener->DataEndedEarly();
                break;
            }
        }
        int result = inflate(&m_zip, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            m_finished = true;
            break;
        }
        if (result == Z_MEM_ERROR)
            Tsl::ThrowMemoryException();
        if (result != Z_OK && result != Z_BUF_ERROR) {
            // Z_DATA_ERROR, Z_NEED_DICT or Z_STREAM_ERROR: the data is damaged.
            m_damaged = true;
            m_damage = Tsl::CUnicodeString::FromAscii(m_zip.msg ? m_zip.msg : "damaged data");
            break;
        }
    }
    int produced = count - static_cast<int>(m_zip.avail_out);
    if (produced == 0 && m_damaged)
        RaiseDamage();
    return produced;
}

} // namespace Image
