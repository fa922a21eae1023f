#include "QuillonMessages.h"

namespace Quillon {

const Tsl::CError ERR_QUILLON_INVALID_FILE("ERR_QUILLON_INVALID_FILE");
const Tsl::CError ERR_QUILLON_PASSWORD_NOT_FOUND("ERR_QUILLON_PASSWORD_NOT_FOUND");
const Tsl::CError ERR_QUILLON_UNKNOWN_ENCRYPTOR("ERR_QUILLON_UNKNOWN_ENCRYPTOR");

const Tsl::CMessage MSG_QUILLON_GENERAL_ERROR("MSG_QUILLON_GENERAL_ERROR");
const Tsl::CMessage MSG_QUILLON_XREF_NOT_FOUND("MSG_QUILLON_XREF_NOT_FOUND");
const Tsl::CMessage MSG_QUILLON_PAGES_ROOT_NOT_FOUND("MSG_QUILLON_PAGES_ROOT_NOT_FOUND");
const Tsl::CMessage MSG_QUILLON_EOF_NOT_FOUND("MSG_QUILLON_EOF_NOT_FOUND");
const Tsl::CMessage MSG_QUILLON_CORRUPTED_XREF("MSG_QUILLON_CORRUPTED_XREF");
const Tsl::CMessage MSG_QUILLON_CORRUPTED_XREF_TRAILER("MSG_QUILLON_CORRUPTED_XREF_TRAILER");
const Tsl::CMessage MSG_QUILLON_DUPLICATE_ROOT("MSG_QUILLON_DUPLICATE_ROOT");

void GenerateInvalidFileError()
{
    Tsl::GenerateCheck(ERR_QUILLON_INVALID_FILE, MSG_QUILLON_GENERAL_ERROR.GetText());
}

void GenerateInvalidFileError(const Tsl::CMessage& message)
{
    Tsl::GenerateCheck(ERR_QUILLON_INVALID_FILE, message.GetText());
}

void CheckFileIsValidWithMessage(bool condition)
{
    if (!condition)
        GenerateInvalidFileError();
}

} // namespace Quillon
