// Checks of what is taken from files.
#pragma once

#include "Tsl/Exception.h"

#include <cstdint>

namespace Quillon {

// A 64-bit number read from a file that is used as a 32-bit one (an object
// number, an offset inside a window): the number itself when it fits, else
// ERR_QUILLON_INVALID_FILE with the text of MSG_QUILLON_GENERAL_ERROR.
std::int32_t CheckFileInt32(std::int64_t value);
// The same for a count that must fit in 32 unsigned bits.
std::uint32_t CheckFileUInt32(std::int64_t value);

// Returns when the condition holds; otherwise raises ERR_QUILLON_INVALID_FILE
// with no message: for structures read from a file that break what the
// library expects of them.
void CheckFileIsValid(bool condition);

// Whether a check error is damage in the file, which a repair may mend or a
// reader may pass over, rather than a wrong password, an unsupported handler
// or a failure of the file itself.
bool IsFileDamage(const Tsl::CCheckException& error);

// Runs the call; false when it raised damage of the file, which is disposed
// of. Other errors pass.
template <class F> bool PassingOverDamage(F&& call)
{
    try {
        call();
        return true;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        if (!IsFileDamage(*e)) {
            holder.release();
            throw;
        }
        return false;
    }
}

} // namespace Quillon
