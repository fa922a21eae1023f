/*
 * Turns numbers, names, strings and whole value trees into PDF syntax, and holds small helpers for
 * byte arrays, file ranges, colour components and permutations. Text is built by appending to a
 * string the caller owns, so PdfValueToString can write a nested value into one buffer: its
 * recursive helper picks a formatter by the value's type and calls itself for array elements and
 * dictionary values. The name overloads meet in the one that takes keepZeroBytes. No state is kept
 * between calls.
 */
#include "Values/PdfUtils.h"

#include "Values/PdfEntities.h"
#include "Base/QuillonMessages.h"
#include "Base/QuillonUtils.h"
#include "Tsl/File.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace Quillon {

namespace {

// 2^63: the first magnitude whose whole part no longer fits a signed 64-bit integer.
constexpr double RealMagnitudeLimit = 9223372036854775808.0;
constexpr std::int64_t PowersOfTen[MaxRealPrecision + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
};
constexpr int DecimalBase = 10;
constexpr std::size_t MaxIntegerDigits = 24;
constexpr std::int64_t CopyChunkSize = 65536;

// Rounds half away from zero, truncating toward zero after the half is added.
std::int64_t RoundHalfAway(double x)
{
    return static_cast<std::int64_t>(x > 0 ? x + 0.5 : x - 0.5);
}

void AppendUnsigned(Tsl::CString& out, std::uint64_t value)
{
    char digits[MaxIntegerDigits];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.Append(digits, static_cast<std::size_t>(result.ptr - digits));
}

// Bytes that a name must write as "#xx": everything outside the regular
// printable range, the delimiters and the number sign itself.
bool NameByteNeedsEscape(BYTE b)
{
    constexpr BYTE FirstRegular = 0x21;
    constexpr BYTE LastRegular = 0x7E;
    if (b < FirstRegular || b > LastRegular)
        return true;
    switch (b) {
    case '#':
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

bool IsOctalDigit(BYTE b)
{
    return b >= '0' && b <= '7';
}

// Writes a backslash and the octal digits, highest first. Without fullWidth the leading zeros are
// dropped: 0x01 gives "\1", or "\001" with fullWidth, while 0xC8 gives "\310" either way.
void AppendOctal(Tsl::CString& out, BYTE b, bool fullWidth)
{
    constexpr int BitsPerOctalDigit = 3;
    constexpr int OctalDigitMask = 7;
    out.Append('\\');
    bool started = fullWidth;
    for (int shift = 2 * BitsPerOctalDigit; shift >= 0; shift -= BitsPerOctalDigit) {
        int digit = (b >> shift) & OctalDigitMask;
        // The last digit is written even when it is zero, so that byte 0 gives "\0" and not a lone
        // backslash.
        if (digit != 0 || shift == 0)
            started = true;
        if (started)
            out.Append(static_cast<char>('0' + digit));
    }
}

void AppendBytes(CByteArray& out, const char* text)
{
    for (; *text; ++text)
        out.Add(static_cast<BYTE>(*text));
}

} // namespace

void AppendInteger(Tsl::CString& out, std::int64_t value)
{
    if (value < 0) {
        out.Append('-');
        // Negate in unsigned arithmetic so that the lowest value stays exact.
        AppendUnsigned(out, 0 - static_cast<std::uint64_t>(value));
    } else {
        AppendUnsigned(out, static_cast<std::uint64_t>(value));
    }
}

// The whole part and the fraction are handled apart, so that a large value times the scale cannot
// leave the 64-bit range. For 12.05 at precision 3 the fraction becomes 50 thousandths; dropping
// one trailing zero leaves 5 in two digits, filled from the right with its leading zero kept, and
// the text is "12.05".
void AppendReal(Tsl::CString& out, double value, std::int32_t precision)
{
    if (precision < 0 || precision > MaxRealPrecision)
        TSL_INTERNAL_ERROR();
    const std::int64_t scale = PowersOfTen[precision];
    const double magnitude = std::fabs(value);
    // Negated because a less-than test is false for NaN, which so ends here together with the
    // infinities and magnitudes too large for the cast below.
    if (!(magnitude < RealMagnitudeLimit))
        TSL_INTERNAL_ERROR();
    std::int64_t whole = static_cast<std::int64_t>(std::floor(magnitude));
    const double fraction = magnitude - static_cast<double>(whole);
    std::int64_t f = RoundHalfAway(fraction * static_cast<double>(scale));
    if (f < 0 || f > scale)
        TSL_INTERNAL_ERROR();
    // Rounding can fill the fraction up to a whole unit, which must be carried: 1.9996 at
    // precision 3 gives 1000 of 1000, hence "2". At precision 0 the scale is 1, and 2.5 carries to
    // "3".
    if (f == scale) {
        ++whole;
        f = 0;
    }
    if (value < 0)
        out.Append('-');
    AppendUnsigned(out, static_cast<std::uint64_t>(whole));
    if (f == 0)
        return;
    // f lies between 1 and scale - 1 here, so the loop below ends with at least one digit left.
    int digits = precision;
    while (f % DecimalBase == 0) {
        f /= DecimalBase;
        --digits;
    }
    char text[MaxRealPrecision + 1];
    text[0] = '.';
    for (int i = digits; i >= 1; --i) {
        text[i] = static_cast<char>('0' + f % DecimalBase);
        f /= DecimalBase;
    }
    out.Append(text, static_cast<std::size_t>(digits) + 1);
}

Tsl::CString FormatReal(double value, std::int32_t precision)
{
    Tsl::CString text;
    AppendReal(text, value, precision);
    return text;
}

void AppendEscapedName(Tsl::CString& out, const BYTE* bytes, std::size_t length)
{
    AppendEscapedName(out, bytes, length, false);
}

void AppendEscapedName(Tsl::CString& out, const CPdfName& name)
{
    const CNameBytes& bytes = name.GetNameBytes();
    AppendEscapedName(out, bytes.GetData(), bytes.GetSize(), name.IsAsRead());
}

void AppendEscapedName(Tsl::CString& out, const BYTE* bytes, std::size_t length, bool keepZeroBytes)
{
    constexpr std::size_t MaxBytesPerNameByte = 3;
    out.Reserve(out.GetLength() + length * MaxBytesPerNameByte + 1);
    out.Append('/');
    // Runs of bytes that stand as they are go in at once.
    std::size_t run = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const BYTE b = bytes[i];
        // Tested before the escape check, which would write the byte as "#00". The slash is
        // already in the text when the error is raised.
        if (b == 0 && !keepZeroBytes)
            GenerateInvalidFileError();
        if (!NameByteNeedsEscape(b))
            continue;
        // For "A B" the space is met at i = 1: the run "A" goes in, then "#20", and the next run
        // starts at 2. The append after the loop adds the "B".
        out.Append(reinterpret_cast<const char*>(bytes + run), i - run);
        out.Append('#');
        AppendByteAsHex(out, b);
        run = i + 1;
    }
    out.Append(reinterpret_cast<const char*>(bytes + run), length - run);
}

Tsl::CString EscapeNameForPdf(const Tsl::CString& name)
{
    Tsl::CString text;
    AppendEscapedName(text, name.GetBytes(), name.GetLength());
    return text;
}

Tsl::CString EscapeNameBytesForPdf(const CNameBytes& name)
{
    Tsl::CString text;
    AppendEscapedName(text, name.GetData(), name.GetSize());
    return text;
}

// Parentheses are escaped wherever they stand, so they need not balance. Bytes from 0x80 up become
// octal escapes, while the literal modes of EncodePdfString copy them unchanged.
void AppendLiteralString(Tsl::CString& out, const BYTE* bytes, std::size_t length)
{
    constexpr BYTE FirstPlain = 0x20;
    constexpr BYTE LastPlain = 0x7F;
    out.Reserve(out.GetLength() + length + 2);
    out.Append('(');
    for (std::size_t i = 0; i < length; ++i) {
        const BYTE b = bytes[i];
        switch (b) {
        case '\b':
            out.Append("\\b", 2);
            break;
        case '\t':
            out.Append("\\t", 2);
            break;
        case '\n':
            out.Append("\\n", 2);
            break;
        case '\f':
            out.Append("\\f", 2);
            break;
        case '\r':
            out.Append("\\r", 2);
            break;
        case '(':
        case ')':
        case '\\':
            out.Append('\\');
            out.Append(static_cast<char>(b));
            break;
        default:
            // 0x7F passes as it is. Byte 0x01 becomes "\1" before "A" but "\001" before "5", since
            // "\15" would be read as one byte.
            if (b >= FirstPlain && b <= LastPlain)
                out.Append(static_cast<char>(b));
            else
                // Three digits when a digit follows, so that a reader does not
                // take that digit into the escape.
                AppendOctal(out, b, i + 1 < length && IsOctalDigit(bytes[i + 1]));
            break;
        }
    }
    out.Append(')');
}

void AppendHexString(Tsl::CString& out, const BYTE* bytes, std::size_t length)
{
    out.Reserve(out.GetLength() + 2 * length + 2);
    out.Append('<');
    for (std::size_t i = 0; i < length; ++i)
        AppendByteAsHex(out, bytes[i]);
    out.Append('>');
}

// The output must be a different array from the input, as it is emptied before the input's pointer
// and size are taken.
void EncodePdfString(const CByteArray& bytes, CByteArray& out, std::int32_t mode)
{
    out.RemoveAll();
    EncodePdfString(bytes.GetData(), bytes.GetSize(), out, mode);
}

// A null pointer is accepted with length 0, which gives "<>" or "()". The hexadecimal form has a
// known size and is written in place; the literal form grows as escapes are added.
void EncodePdfString(const BYTE* bytes, std::size_t length, CByteArray& out, std::int32_t mode)
{
    out.SetSize(0);
    if (length && !bytes)
        TSL_INTERNAL_ERROR();
    if (mode == PdfStringHex) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        out.SetSize(2 * length + 2);
        BYTE* text = out.GetData();
        *text++ = '<';
        for (std::size_t i = 0; i < length; ++i) {
            *text++ = static_cast<BYTE>(Digits[bytes[i] >> 4]);
            *text++ = static_cast<BYTE>(Digits[bytes[i] & 0x0F]);
        }
        *text = '>';
        return;
    }
    const bool escapeControls = mode == PdfStringLiteralEscaped;
    out.Reserve(length + 2);
    out.Add('(');
    for (std::size_t i = 0; i < length; ++i) {
        const BYTE b = bytes[i];
        const char* escape = nullptr;
        switch (b) {
        // CR and LF are escaped in both literal modes, because a PDF reader takes a bare CR or CR
        // LF inside a literal string as a single LF and the original bytes would be lost.
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        case '(':
            escape = "\\(";
            break;
        case ')':
            escape = "\\)";
            break;
        case '\\':
            escape = "\\\\";
            break;
        case 0:
            escape = escapeControls ? "\\000" : nullptr;
            break;
        case '\b':
            escape = escapeControls ? "\\b" : nullptr;
            break;
        case '\t':
            escape = escapeControls ? "\\t" : nullptr;
            break;
        case '\f':
            escape = escapeControls ? "\\f" : nullptr;
            break;
        default:
            break;
        }
        if (escape)
            AppendBytes(out, escape);
        else
            out.Add(b);
    }
    out.Add(')');
}

bool AreFastByteArraysEqual(const CStringBytes& a, const CStringBytes& b)
{
    // The sizes are compared first: this std::equal takes the second range to be as long as the
    // first and would read past a shorter one.
    return a.GetSize() == b.GetSize() && std::equal(a.GetData(), a.GetData() + a.GetSize(), b.GetData());
}

void CopyBytesToFastArray(const CByteArray& bytes, CStringBytes& out)
{
    out.SetSize(bytes.GetSize());
    std::copy(bytes.GetData(), bytes.GetData() + bytes.GetSize(), out.GetData());
}

void CopyFastArrayToBytes(const CStringBytes& bytes, CByteArray& out)
{
    out.SetSize(bytes.GetSize());
    std::copy(bytes.GetData(), bytes.GetData() + bytes.GetSize(), out.GetData());
}

// Works from the last byte towards the first: 0x1234 gives 00 00 12 34 at width 4 and 34 at width
// 1. Once the value runs out, the cleared zeros in front stand.
void WriteBigEndian(std::int64_t value, BYTE* buffer, std::int32_t width)
{
    constexpr int BitsPerByte = 8;
    constexpr std::int64_t ByteMask = 0xFF;
    if (value < 0 || !buffer || width < 0)
        TSL_INTERNAL_ERROR();
    std::fill(buffer, buffer + width, BYTE{0});
    for (std::int32_t i = width - 1; i >= 0 && value != 0; --i) {
        buffer[i] = static_cast<BYTE>(value & ByteMask);
        value >>= BitsPerByte;
    }
}

// Both files are positioned once and then read and written in sequence, so the two must not share
// a position. A length of zero or less copies nothing but still moves both positions.
void AppendFileRange(Tsl::CBaseFile& target, Tsl::CBaseFile& source, std::int64_t offset, std::int32_t length)
{
    target.Seek(0, Tsl::SEEK_FROM_END);
    source.Seek(offset, Tsl::SEEK_FROM_START);
    // The max keeps a negative length from becoming a huge buffer size. A length of 150000 is
    // copied as 65536, 65536 and 18928 bytes.
    std::vector<BYTE> buffer(static_cast<std::size_t>(std::min<std::int64_t>(std::max(length, 0), CopyChunkSize)));
    std::int64_t remaining = length;
    while (remaining > 0) {
        const std::int64_t chunk = std::min(remaining, CopyChunkSize);
        if (source.Read(buffer.data(), chunk) != chunk)
            TSL_INTERNAL_ERROR();
        target.Write(buffer.data(), chunk);
        remaining -= chunk;
    }
}

// 0.5 gives 127.5 and so 128; 1.0 gives 255. NaN gives 0, and results beyond the 32-bit range stop
// at its ends, because casting such a double is undefined.
std::int32_t ColorComponentToByte(double c)
{
    constexpr double ByteScale = 255.0;
    const double x = c * ByteScale;
    const double rounded = std::trunc(x > 0 ? x + 0.5 : x - 0.5);
    // Callers pass components in 0..1; anything else only has to stay defined.
    if (!(rounded > std::numeric_limits<std::int32_t>::min()))
        return std::isnan(rounded) ? 0 : std::numeric_limits<std::int32_t>::min();
    if (rounded >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

// In a sorted permutation each value equals its index: 0, 2, 2 fails at index 1. An empty array
// passes. Sorting a copy leaves the caller's order alone.
bool IsPermutation(const Tsl::CArray<std::int32_t>& values)
{
    std::vector<std::int32_t> sorted(values.GetData(), values.GetData() + values.GetSize());
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i] != static_cast<std::int32_t>(i))
            return false;
    }
    return true;
}

namespace {

// A space parts a key from its value, but entries need no separator, since the next key starts
// with a slash: <</A 1/B [2 3]>>.
void AppendValueText(Tsl::CString& out, const CPdfValue& value)
{
    switch (value.GetType()) {
    case PdfValueNull:
        out += "null";
        break;
    case PdfValueBool:
        out += value.AsBool()->ToText();
        break;
    case PdfValueInt:
        AppendInteger(out, value.AsInt()->GetValue());
        break;
    case PdfValueFloat:
        AppendReal(out, value.AsFloat()->GetValue(), ObjectRealPrecision);
        break;
    case PdfValueName:
        AppendEscapedName(out, *value.AsName());
        break;
    case PdfValueString: {
        const CStringBytes& bytes = value.AsString()->GetStringBytes();
        AppendLiteralString(out, bytes.GetData(), bytes.GetSize());
        break;
    }
    case PdfValueArray: {
        const CPdfArray& array = *value.AsArray();
        out += '[';
        for (std::int32_t i = 0; i < array.GetSize(); ++i) {
            if (i != 0)
                out += ' ';
            AppendValueText(out, *array.GetAt(i));
        }
        out += ']';
        break;
    }
    case PdfValueDictionary: {
        const CPdfDictionary& dictionary = *value.AsDictionary();
        out += "<<";
        Tsl::CString key;
        for (std::int32_t position = 0; position < dictionary.GetCount(); ++position) {
            dictionary.GetKeyAt(key, position);
            AppendEscapedName(out, key.GetBytes(), key.GetLength());
            out += ' ';
            AppendValueText(out, *dictionary.GetValueAt(position));
        }
        out += ">>";
        break;
    }
    default:
        // Operands of content are direct: a reference has no text here.
        TSL_INTERNAL_ERROR();
    }
}

} // namespace

// A null pointer is an internal error, unlike a value of the null kind, whose text is "null".
Tsl::CString PdfValueToString(const CPdfValue* value)
{
    if (!value)
        TSL_INTERNAL_ERROR();
    Tsl::CString text;
    AppendValueText(text, *value);
    return text;
}

} // namespace Quillon
