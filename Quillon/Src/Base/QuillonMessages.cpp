#include "Base/QuillonMessages.h"

#include "Quillon/PdfWarningCallback.h"

namespace Quillon {

const Tsl::CError ERR_QUILLON_INVALID_FILE("ERR_QUILLON_INVALID_FILE");
const Tsl::CError ERR_QUILLON_PASSWORD_NOT_FOUND("ERR_QUILLON_PASSWORD_NOT_FOUND");
const Tsl::CError ERR_QUILLON_UNKNOWN_ENCRYPTOR("ERR_QUILLON_UNKNOWN_ENCRYPTOR");
const Tsl::CError ERR_QUILLON_FEATURE_NOT_IMPLEMENTED("ERR_QUILLON_FEATURE_NOT_IMPLEMENTED");
const Tsl::CError ERR_QUILLON_INVALID_FILTER_NAME("ERR_QUILLON_INVALID_FILTER_NAME");
const Tsl::CError ERR_QUILLON_BAD_STREAM("ERR_QUILLON_BAD_STREAM");

const Tsl::CMessage MSG_QUILLON_GENERAL_ERROR("MSG_QUILLON_GENERAL_ERROR");
const Tsl::CMessage MSG_QUILLON_XREF_NOT_FOUND("MSG_QUILLON_XREF_NOT_FOUND");
const Tsl::CMessage MSG_QUILLON_PAGES_ROOT_NOT_FOUND("MSG_QUILLON_PAGES_ROOT_NOT_FOUND");
const Tsl::CMessage MSG_QUILLON_EOF_NOT_FOUND("MSG_QUILLON_EOF_NOT_FOUND");
const Tsl::CMessage MSG_QUILLON_CORRUPTED_XREF("MSG_QUILLON_CORRUPTED_XREF");
const Tsl::CMessage MSG_QUILLON_CORRUPTED_XREF_TRAILER("MSG_QUILLON_CORRUPTED_XREF_TRAILER");
const Tsl::CMessage MSG_QUILLON_DUPLICATE_ROOT("MSG_QUILLON_DUPLICATE_ROOT");
const Tsl::CMessage MSG_QUILLON_DAMAGED_CONTENT_STREAM("MSG_QUILLON_DAMAGED_CONTENT_STREAM");
const Tsl::CMessage MSG_QUILLON_DAMAGED_INLINE_IMAGE("MSG_QUILLON_DAMAGED_INLINE_IMAGE");
const Tsl::CMessage MSG_QUILLON_NULL_OBJECT("MSG_QUILLON_NULL_OBJECT");
const Tsl::CMessage MSG_QUILLON_SHORT_PREDICTOR_ROW("MSG_QUILLON_SHORT_PREDICTOR_ROW");
const Tsl::CMessage MSG_QUILLON_MALFORMED_TOKEN("MSG_QUILLON_MALFORMED_TOKEN");
const Tsl::CMessage MSG_QUILLON_NAME_WITH_ZERO_BYTE("MSG_QUILLON_NAME_WITH_ZERO_BYTE");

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

void ReportWarning(IPdfWarningCallback* callback, const Tsl::CMessage& message, const Tsl::CError& error)
{
    if (callback != nullptr && callback->HandleWarning(PdfWarningKindDamage, message) != 0)
        Tsl::GenerateCheck(error);
}

} // namespace Quillon
