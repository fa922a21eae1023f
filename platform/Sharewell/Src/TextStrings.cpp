#include "Varnet/TextStrings.h"

#include "Lexistra/Lexistra.h"

#include <array>
#include <string_view>

namespace Varnet {

namespace {

constexpr char16_t kUndefined = 0xFFFD;
constexpr int kUtf16LittleEndianCodePage = 1200;
constexpr int kUtf16BigEndianCodePage = 1201;

constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// PDFDocEncoding differs from Latin-1 in two runs: the spacing accents at
// 0x18..0x1F and the typographic characters at 0x80..0xA0; 0x7F, 0x9F and 0xAD
// are undefined.
constexpr unsigned kFirstAccent = 0x18;
constexpr char16_t kAccents[] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr unsigned kFirstHighCode = 0x80;
constexpr char16_t kHighCodes[] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A,     0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02,     0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, kUndefined, 0x20AC,
};
constexpr unsigned kDelete = 0x7F;
constexpr unsigned kSoftHyphen = 0xAD;
constexpr std::size_t kCodes = 256;

constexpr std::array<char16_t, kCodes> MakeTable()
{
    std::array<char16_t, kCodes> table{};
    for (unsigned code = 0; code < kCodes; ++code)
        table[code] = static_cast<char16_t>(code);
    for (unsigned i = 0; i < std::size(kAccents); ++i)
        table[kFirstAccent + i] = kAccents[i];
    for (unsigned i = 0; i < std::size(kHighCodes); ++i)
        table[kFirstHighCode + i] = kHighCodes[i];
    table[kDelete] = kUndefined;
    table[kSoftHyphen] = kUndefined;
    return table;
}
constexpr std::array<char16_t, kCodes> kPdfDocEncoding = MakeTable();

// The PDFDocEncoding byte of a character; false when it has none.
bool PdfDocByte(char16_t character, unsigned char& byte)
{
    if (character == kUndefined)
        return false;
    if (character < kCodes && kPdfDocEncoding[character] == character) {
        byte = static_cast<unsigned char>(character);
        return true;
    }
    // The accents and the typographic characters, found where they stand.
    for (std::size_t code = 0; code < kCodes; ++code) {
        if (kPdfDocEncoding[code] == character) {
            byte = static_cast<unsigned char>(code);
            return true;
        }
    }
    return false;
}

bool ToPdfDocEncoding(const std::u16string& text, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(text.size());
    for (char16_t character : text) {
        unsigned char byte = 0;
        if (!PdfDocByte(character, byte))
            return false;
        bytes.push_back(static_cast<char>(byte));
    }
    const std::string_view written(bytes);
    return !written.starts_with(kUtf16BigEndianMark) && !written.starts_with(kUtf16LittleEndianMark) &&
           !written.starts_with(kUtf8Mark);
}

void ToUtf16BigEndian(const std::u16string& text, std::string& bytes)
{
    bytes.assign(kUtf16BigEndianMark);
    bytes.reserve(kUtf16BigEndianMark.size() + 2 * text.size());
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
}

// The UTF-16 code units behind a byte-order mark; an odd last byte is dropped.
std::u16string FromUtf16(std::string_view units, int codePage)
{
    return Lexistra::CodePageToUnicode(units.substr(0, units.size() & ~std::size_t{1}), codePage);
}

} // namespace

bool UnicodeStringToBytes(const Tsl::CUnicodeString& text, bool preferUtf16, Tsl::CString& bytes)
{
    std::string& out = bytes.Std();
    if (!preferUtf16 && ToPdfDocEncoding(text.Std(), out))
        return false;
    ToUtf16BigEndian(text.Std(), out);
    return true;
}

bool UnicodeStringToBytes(const Tsl::CUnicodeString& text, bool preferUtf16, CTextStringBytes& bytes)
{
    Tsl::CString written;
    const bool utf16 = UnicodeStringToBytes(text, preferUtf16, written);
    bytes.RemoveAll();
    bytes.Append(written.GetBytes(), written.GetLength());
    return utf16;
}

Tsl::CUnicodeString BytesToUnicodeString(const unsigned char* bytes, std::size_t length)
{
    if (!bytes || length == 0)
        return Tsl::CUnicodeString();
    const std::string_view text(reinterpret_cast<const char*>(bytes), length);
    if (text.starts_with(kUtf16BigEndianMark))
        return FromUtf16(text.substr(kUtf16BigEndianMark.size()), kUtf16BigEndianCodePage);
    if (text.starts_with(kUtf16LittleEndianMark))
        return FromUtf16(text.substr(kUtf16LittleEndianMark.size()), kUtf16LittleEndianCodePage);
    if (text.starts_with(kUtf8Mark))
        return Lexistra::Utf8ToUtf16(text.substr(kUtf8Mark.size()));
    std::u16string result(length, u'\0');
    for (std::size_t i = 0; i < length; ++i)
        result[i] = kPdfDocEncoding[bytes[i]];
    return result;
}

Tsl::CUnicodeString BytesToUnicodeString(const Tsl::CString& bytes)
{
    return BytesToUnicodeString(bytes.GetBytes(), bytes.GetLength());
}

Tsl::CUnicodeString BytesToUnicodeString(const CTextStringBytes& bytes)
{
    return BytesToUnicodeString(bytes.GetData(), bytes.GetSize());
}

} // namespace Varnet