/*
 * Narrows 64-bit file numbers to 32 bits, raises errors for broken structures and tells damage
 * from other check errors by error id.
 */
#include "Base/CheckFile.h"

#include "Base/QuillonMessages.h"

#include <limits>

namespace Quillon {

std::int32_t CheckFileInt32(std::int64_t value)
{
    // It fits when the high half repeats the sign of the low half.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        GenerateInvalidFileError();
    return static_cast<std::int32_t>(value);
}

std::uint32_t CheckFileUInt32(std::int64_t value)
{
    // 4294967295 passes; a bare cast would turn 4294967296 into 0.
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max())
        GenerateInvalidFileError();
    return static_cast<std::uint32_t>(value);
}

void CheckFileIsValid(bool condition)
{
    if (!condition)
        Tsl::GenerateCheck(ERR_QUILLON_INVALID_FILE);
}

bool IsFileDamage(const Tsl::CCheckException& error)
{
    const Tsl::CError& id = error.GetError();
    // Damage is the default: an id outside these four counts as damage.
    return !(id == ERR_QUILLON_PASSWORD_NOT_FOUND || id == ERR_QUILLON_UNKNOWN_ENCRYPTOR || id == Tsl::ERR_FILE ||
             id == Tsl::ERR_SYSTEM);
}

} // namespace Quillon
