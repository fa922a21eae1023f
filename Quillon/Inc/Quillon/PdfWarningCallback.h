// The host's callback of the file readers.
#pragma once

#include "Tsl/Exception.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Quillon {

// What HandleError is told about a failed read.
enum TPdfReadErrorKind : std::int32_t {
    PdfReadErrorPassword = 1, // ERR_QUILLON_PASSWORD_NOT_FOUND
    PdfReadErrorOther = 2,    // any other check error
};
// The kind of every warning.
constexpr std::int32_t PdfWarningKindDamage = 2;
// The answer of RequestPassword that gives up.
constexpr std::int32_t PdfPasswordGiveUp = 1;

// Receives the damage a reader repairs, the error of a read that failed, and
// the requests for passwords of encrypted files.
class IPdfWarningCallback : public virtual Tsl::IObject {
public:
    // A read failed with the check error; the result is not used.
    virtual std::int32_t HandleError(std::int32_t kind, Tsl::CCheckException* error) = 0;
    // Recoverable damage, named by its message; a non-zero answer turns it
    // into an error that ends (or repairs) the read.
    virtual std::int32_t HandleWarning(std::int32_t kind, const Tsl::CMessage& message) = 0;
    // The host writes a password to try, or answers PdfPasswordGiveUp.
    virtual std::int32_t RequestPassword(Tsl::CUnicodeString& password) = 0;

protected:
    ~IPdfWarningCallback() override = default;
};

} // namespace Quillon
