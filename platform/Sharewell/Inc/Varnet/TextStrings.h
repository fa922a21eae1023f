// PDF text strings: the bytes of a string value that holds text.
//
// A text string is either PDFDocEncoding (one byte per character, the PDF
// standard's own 8-bit encoding) or UTF-16BE behind the byte-order mark FE FF.
// Reading also takes UTF-16LE behind FF FE and UTF-8 behind EF BB BF, which
// some producers write.
#pragma once

#include "Tsl/Array.h"
#include "Tsl/String.h"

#include <cstddef>

namespace Varnet {

// The byte array in which string values keep their bytes.
inline constexpr std::size_t TextStringInlineBytes = 32;
using CTextStringBytes = Tsl::CFastArray<unsigned char, TextStringInlineBytes>;

// Fills `bytes` with the bytes of a text string for the text: PDFDocEncoding
// when it can hold every character, else FE FF and UTF-16BE. `preferUtf16`
// asks for UTF-16 even when PDFDocEncoding could hold the text (the library
// passes false). The result is true when the bytes are UTF-16, which is when
// the string is best written in hexadecimal form. Text whose PDFDocEncoding
// bytes would begin like one of the byte-order marks above is written as
// UTF-16, so that it reads back as it was. Code units are written as they
// stand, unpaired surrogates included.
bool UnicodeStringToBytes(const Tsl::CUnicodeString& text, bool preferUtf16, CTextStringBytes& bytes);
bool UnicodeStringToBytes(const Tsl::CUnicodeString& text, bool preferUtf16, Tsl::CString& bytes);

// The text of a text string's bytes. In UTF-16 an odd last byte is dropped and
// an unpaired surrogate becomes U+FFFD, as does an invalid UTF-8 sequence; the
// three codes that PDFDocEncoding leaves undefined (0x7F, 0x9F, 0xAD) also
// become U+FFFD.
Tsl::CUnicodeString BytesToUnicodeString(const unsigned char* bytes, std::size_t length);
Tsl::CUnicodeString BytesToUnicodeString(const CTextStringBytes& bytes);
Tsl::CUnicodeString BytesToUnicodeString(const Tsl::CString& bytes);

} // namespace Varnet
