// Number formatting, PDF syntax of names and strings, and byte utilities that
// the readers and writers share.
#pragma once

#include "Base/PdfTypes.h"
#include "Tsl/String.h"

#include <cstddef>
#include <cstdint>

namespace Tsl {
class CBaseFile;
}

namespace Quillon {

class CPdfName;

class CPdfValue;

constexpr std::int32_t MaxRealPrecision = 9;
// Fractional digits of reals inside object text.
constexpr std::int32_t ObjectRealPrecision = 3;

// Decimal text with at most `precision` (0..9) fractional digits, rounded half
// away from zero, without trailing zeros or a bare point. The sign follows the
// value given: -0.0001 at precision 3 is "-0", -0.0 is "0". A magnitude of 2^63
// or more (NaN and infinities included) is an internal error.
Tsl::CString FormatReal(double value, std::int32_t precision);
// The same, appended to the text.
void AppendReal(Tsl::CString& out, double value, std::int32_t precision);
// Decimal text of a 64-bit integer, appended.
void AppendInteger(Tsl::CString& out, std::int64_t value);

// Name syntax: "/" and the name's bytes, where every byte outside 0x21..0x7E,
// every delimiter and "#" are written as "#" and two hexadecimal digits, so
// that reading the text back gives the same name. A name holding a 0x00 byte
// cannot be written in PDF syntax and raises ERR_QUILLON_INVALID_FILE.
Tsl::CString EscapeNameForPdf(const Tsl::CString& name);
Tsl::CString EscapeNameBytesForPdf(const CNameBytes& name);
void AppendEscapedName(Tsl::CString& out, const BYTE* bytes, std::size_t length);
// The same with zero bytes written as "#00" when `keepZeroBytes`.
void AppendEscapedName(Tsl::CString& out, const BYTE* bytes, std::size_t length, bool keepZeroBytes);
// A name value: a name read from a file is written as it was read, "#00"
// included; a zero byte in any other name raises ERR_QUILLON_INVALID_FILE.
void AppendEscapedName(Tsl::CString& out, const CPdfName& name);

// The literal string form of the value text: "(" ... ")" with the usual
// escapes and octal escapes for other control and high bytes.
void AppendLiteralString(Tsl::CString& out, const BYTE* bytes, std::size_t length);
// "<", two upper-case digits per byte, ">".
void AppendHexString(Tsl::CString& out, const BYTE* bytes, std::size_t length);

// Serializer string forms: mode 0 hexadecimal; any other mode the literal form
// that keeps arbitrary bytes intact, escaping 0x00, 0x08, 0x09 and 0x0C only in
// mode 2. The output is emptied first.
enum TPdfStringEncoding : std::int32_t {
    PdfStringHex = 0,
    PdfStringLiteral = 1,
    PdfStringLiteralEscaped = 2,
};
void EncodePdfString(const CByteArray& bytes, CByteArray& out, std::int32_t mode);
// The same over `length` bytes; the output keeps its block, so that a buffer
// used again and again allocates only to grow.
void EncodePdfString(const BYTE* bytes, std::size_t length, CByteArray& out, std::int32_t mode);

bool AreFastByteArraysEqual(const CStringBytes& a, const CStringBytes& b);
void CopyBytesToFastArray(const CByteArray& bytes, CStringBytes& out);
void CopyFastArrayToBytes(const CStringBytes& bytes, CByteArray& out);

// Writes the value big-endian into the last bytes of a field of `width` bytes,
// clearing the field first; high bytes that do not fit are dropped.
void WriteBigEndian(std::int64_t value, BYTE* buffer, std::int32_t width);

// Appends `length` bytes of the source, from `offset`, to the end of the target.
void AppendFileRange(Tsl::CBaseFile& target, Tsl::CBaseFile& source, std::int64_t offset, std::int32_t length);

// c * 255 rounded half away from zero, unclamped (callers pass 0..1).
std::int32_t ColorComponentToByte(double c);

// True when the values are 0..n-1, each once.
bool IsPermutation(const Tsl::CArray<std::int32_t>& values);

// The text of a direct value tree on one line, for content-stream operands.
// A reference in the tree is an internal error.
Tsl::CString PdfValueToString(const CPdfValue* value);

} // namespace Quillon
