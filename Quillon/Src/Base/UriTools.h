// Conversion between the Unicode text of a URI, as hosts see it, and the 7-bit
// bytes a URI action stores.
//
// Text is written as UTF-8 in which every byte outside the characters a URI
// may hold as they stand (letters, digits, "-", "_", ".", "~", and the
// delimiters and sub-delimiters "/", ":", "?", "#", "[", "]", "@", "!", "$",
// "&", "'", "(", ")", "*", "+", ",", ";", "=") becomes a percent escape, so
// that an address keeps its structure: "http://example.com/find?q=a&n=2#top"
// is stored as it stands, while a space is stored as "%20" and "%" itself as
// "%25".
//
// A read and write-back keeps the address, and what a host sets reads back
// as set: decoding keeps the escapes of the delimiters ("?q=a%26b" reads as
// the text "?q=a%26b", not "?q=a&b"), and that of a "%" whose decoded form
// would begin such an escape ("%2526" reads as "%2526"); encoding writes a
// "%" as it stands only where it begins an escape that decoding keeps, and
// every other "%" as "%25" ("100%AB" is stored as "100%25AB", "a%20b" as
// "a%2520b").
#pragma once

#include "Tsl/String.h"

#include <string_view>

namespace Quillon::UriTools {

// The encoded bytes of the text; a character outside the Basic Multilingual
// Plane (a surrogate pair) is encoded as the one character it stands for, and
// an unpaired surrogate as U+FFFD.
Tsl::CString EncodeUri(const Tsl::CUnicodeString& text);
// Appends the text of URI bytes: runs of plain bytes and of percent escapes,
// each of which must be whole UTF-8. False for a "%" not followed by two
// hexadecimal digits or for a run that is not UTF-8; the runs decoded before
// the failing one stay appended.
bool DecodeUri(const Tsl::CString& bytes, Tsl::CUnicodeString& text);
// Whether the code unit is written as it stands.
bool IsUriCharacter(char16_t unit) noexcept;
// The UTF-8 bytes of one code unit, each as a percent escape ("%C3%A9").
Tsl::CString Utf16ToEscapedUtf8(char16_t unit);
// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF. (The conversions turn bad sequences into U+FFFD,
// which would hide them.)
bool IsWellFormedUtf8(std::string_view bytes) noexcept;

} // namespace Quillon::UriTools
