// The common part of the Crypt stages: the whole stream is read from the
// source and passed through the object encryptor once, when the stage is
// made; the stage then delivers the result and never reads the source again.
#pragma once

#include "Image/ReadImageStream.h"
#include "Security/PdfEncryptor.h"
#include "Base/PdfTypes.h"
#include "ReadImageStreamCreator.h"

#include <cstddef>

namespace Quillon {

class CCryptStage : public Image::CReadImageStream {
public:
    void Reset() override;
    // A null buffer or a negative count is an internal error.
    int Read(void* buffer, int count) override;
    // A negative count is an internal error.
    int Skip(int count) override;
    Tsl::CUnicodeString Name() const override;

protected:
    // Reads the whole source (null is an internal error) and encrypts or
    // decrypts it; the encryptor holds the key of the stream's object already.
    CCryptStage(Image::CReadImageStream* source, IPdfEncryptor& encryptor, bool encrypt);

    CByteArray m_data;

private:
    std::size_t m_position = 0;
};

// Makes the stage TStage with the encryptor it keeps; a null encryptor is an
// internal error, and so is a null source.
template <class TStage> class CCryptStageCreator final : public IReadImageStreamCreator {
public:
    explicit CCryptStageCreator(IPdfEncryptor* encryptor) : m_encryptor(encryptor)
    {
        TSL_CHECK_INTERNAL(encryptor != nullptr);
    }

    Image::CReadImageStreamPtr CreateStream(Image::CReadImageStream* source) override
    {
        return Image::CReadImageStreamPtr(new TStage(source, *m_encryptor));
    }

private:
    Tsl::CPtr<IPdfEncryptor> m_encryptor;
};

} // namespace Quillon
