// Error and message identifiers of the library.
#pragma once

#include "Tsl/Exception.h"

namespace Quillon {

// Damage in a file or in data taken from one.
extern const Tsl::CError ERR_QUILLON_INVALID_FILE;

extern const Tsl::CMessage MSG_QUILLON_GENERAL_ERROR;

// Raises ERR_QUILLON_INVALID_FILE with the text of MSG_QUILLON_GENERAL_ERROR.
[[noreturn]] void GenerateInvalidFileError();
// Raises ERR_QUILLON_INVALID_FILE with the text of MSG_QUILLON_GENERAL_ERROR
// when the condition is false.
void CheckFileIsValidWithMessage(bool condition);

}  // namespace Quillon
