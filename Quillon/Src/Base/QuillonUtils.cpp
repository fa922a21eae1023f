#include "Base/QuillonUtils.h"

#include "Tsl/Object.h"

namespace Quillon {

namespace {
constexpr unsigned MaxNibble = 15;
constexpr int BitsPerNibble = 4;
constexpr int NibblesPerCodeUnit = 4;
} // namespace

char NibbleToHexDigit(unsigned nibble)
{
    if (nibble > MaxNibble) {
        TSL_INTERNAL_ERROR();
        return '0';
    }
    return "0123456789ABCDEF"[nibble];
}

Tsl::CString ByteToHexString(BYTE value)
{
    Tsl::CString text;
    AppendByteAsHex(text, value);
    return text;
}

void UnicodeToHexString(const Tsl::CUnicodeString& text, Tsl::CString& out)
{
    out.Empty();
    out.Reserve(text.GetLength() * NibblesPerCodeUnit + 2);
    out.Append('<');
    for (char16_t unit : text.Std()) {
        for (int shift = (NibblesPerCodeUnit - 1) * BitsPerNibble; shift >= 0; shift -= BitsPerNibble)
            out.Append(NibbleToHexDigit((unit >> shift) & MaxNibble));
    }
    out.Append('>');
}

} // namespace Quillon
