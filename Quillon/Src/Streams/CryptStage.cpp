#include "CryptStage.h"

#include <algorithm>
#include <cstring>

namespace Quillon {
namespace {

// The source is read in pieces of this size.
constexpr int SourceReadSize = 65536;

} // namespace

CCryptStage::CCryptStage(Image::CReadImageStream* source, IPdfEncryptor& encryptor, bool encrypt)
{
    TSL_CHECK_INTERNAL(source != nullptr);
    // Until the source says it is exhausted: a stage below may deliver less
    // than was asked for before its end.
    for (;;) {
        const std::size_t filled = m_data.GetSize();
        m_data.SetSize(filled + SourceReadSize);
        const int got = source->Read(m_data.GetData() + filled, SourceReadSize);
        TSL_CHECK_INTERNAL(got >= 0 && got <= SourceReadSize);
        m_data.SetSize(filled + static_cast<std::size_t>(got));
        if (got == 0)
            break;
    }
    if (encrypt)
        encryptor.Encrypt(m_data);
    else
        encryptor.Decrypt(m_data);
}

void CCryptStage::Reset()
{
    m_position = 0;
}

int CCryptStage::Read(void* buffer, int count)
{
    TSL_CHECK_INTERNAL(buffer != nullptr && count >= 0);
    const int delivered = static_cast<int>(std::min<std::size_t>(count, m_data.GetSize() - m_position));
    if (delivered > 0)
        std::memcpy(buffer, m_data.GetData() + m_position, static_cast<std::size_t>(delivered));
    m_position += static_cast<std::size_t>(delivered);
    return delivered;
}

int CCryptStage::Skip(int count)
{
    TSL_CHECK_INTERNAL(count >= 0);
    const int skipped = static_cast<int>(std::min<std::size_t>(count, m_data.GetSize() - m_position));
    m_position += static_cast<std::size_t>(skipped);
    return skipped;
}

Tsl::CUnicodeString CCryptStage::Name() const
{
    return {};
}

} // namespace Quillon
