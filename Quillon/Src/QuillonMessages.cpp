#include "QuillonMessages.h"

namespace Quillon {

const Tsl::CError ERR_QUILLON_INVALID_FILE("ERR_QUILLON_INVALID_FILE");

const Tsl::CMessage MSG_QUILLON_GENERAL_ERROR("MSG_QUILLON_GENERAL_ERROR");

void GenerateInvalidFileError()
{
    Tsl::GenerateCheck(ERR_QUILLON_INVALID_FILE, MSG_QUILLON_GENERAL_ERROR.GetText());
}

void CheckFileIsValidWithMessage(bool condition)
{
    if (!condition)
        GenerateInvalidFileError();
}

}  // namespace Quillon
