// The file behind a document's temporary store of stream data. The store
// holds decrypted data of encrypted documents, so no byte of it reaches the
// disk in the clear: every byte is masked on its way out and unmasked on its
// way in with a keystream keyed afresh for every file, whose key lives only in
// memory. The mask of a byte depends on its offset in the file only, so
// windows may be read and written at any offset and in any order.
#pragma once

#include "PdfCrypto/Keystream.h"
#include "Tsl/File.h"

#include <cstdint>
#include <vector>

namespace Quillon {

class CTransformedFile final : public Tsl::CFile {
public:
    CTransformedFile() = default;

    // Reads at the position and unmasks what was read.
    std::int64_t Read(void* buffer, std::int64_t count) override;
    // Masks a copy of the bytes (the caller's buffer is not changed) and
    // writes it at the position.
    void Write(const void* buffer, std::int64_t count) override;

    // Writes of up to this many bytes are masked in a buffer kept inline.
    static constexpr std::int64_t InlineScratchSize = 1024;

private:
    PdfCrypto::CKeystream m_keystream;
    // Larger writes are masked here, kept for the next one.
    std::vector<unsigned char> m_scratch;
};

} // namespace Quillon
