/*
 * Formats a GUID as braced, zero-padded, uppercase hexadecimal text; the Unicode form converts the
 * plain one, so both have the same layout.
 */
#include "Tsl/Guid.h"

namespace Tsl {

CString Str(const GUID& guid)
{
    return CString::Format("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(guid.Data1),
                           static_cast<unsigned>(guid.Data2), static_cast<unsigned>(guid.Data3), guid.Data4[0],
                           guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
                           guid.Data4[7]);
}

CUnicodeString UnicodeStr(const GUID& guid)
{
    return Str(guid).ToUnicode();
}

} // namespace Tsl
