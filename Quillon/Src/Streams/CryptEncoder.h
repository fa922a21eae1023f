// The Crypt stage of an encode chain: the stream encrypted with the object
// encryptor, and the creator that makes it.
#pragma once

#include "CryptStage.h"

namespace Quillon {

class CCryptEncoder final : public CCryptStage {
public:
    CCryptEncoder(Image::CReadImageStream* source, IPdfEncryptor& encryptor) : CCryptStage(source, encryptor, true) {}
};

using CCryptEncoderCreator = CCryptStageCreator<CCryptEncoder>;

} // namespace Quillon
