// The Crypt stage of a decode chain: the stream decrypted with the object
// encryptor, and the creator that makes it.
#pragma once

#include "CryptStage.h"

namespace Quillon {

class CCryptDecoder final : public CCryptStage {
public:
    CCryptDecoder(Image::CReadImageStream* source, IPdfEncryptor& encryptor) : CCryptStage(source, encryptor, false) {}
};

using CCryptDecoderCreator = CCryptStageCreator<CCryptDecoder>;

} // namespace Quillon
