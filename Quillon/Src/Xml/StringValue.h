// A text of the XML writer, held either as UTF-16 or as 8-bit text.
//
// Callers hand over whichever form they have. The UTF-16 side is the one in
// use when it is not empty, else the 8-bit side (meant to hold ASCII); a
// value with both sides empty is empty.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/String.h"

namespace ExportUtils {

class QUILLON_API CStringValue {
public:
    CStringValue() = default;
    CStringValue(const CStringValue&) = default;
    CStringValue(const char* text) : m_text8(text) {}
    CStringValue(const Tsl::CString& text) : m_text8(text) {}
    CStringValue(const char16_t* text) : m_text16(text) {}
    CStringValue(const Tsl::CUnicodeString& text) : m_text16(text) {}
    CStringValue& operator=(const CStringValue&) = default;
    virtual ~CStringValue() = default;

    bool IsEmpty() const noexcept { return m_text16.IsEmpty() && m_text8.IsEmpty(); }
    bool IsUnicode() const noexcept { return !m_text16.IsEmpty(); }
    const Tsl::CUnicodeString& GetUnicode() const noexcept { return m_text16; }
    const Tsl::CString& GetText8() const noexcept { return m_text8; }

    // Both sides equal: a UTF-16 value never equals the same characters held
    // as 8-bit text.
    friend bool operator==(const CStringValue& a, const CStringValue& b) noexcept
    {
        return a.m_text16 == b.m_text16 && a.m_text8 == b.m_text8;
    }
    // The sorting order: empty first; two 8-bit values as bytes, else both as
    // UTF-16 (8-bit text converted in code page 0).
    static int Compare(const CStringValue& a, const CStringValue& b);
    // Appends the source; UTF-16 text turns the destination into UTF-16.
    static void Append(CStringValue& destination, const CStringValue& source);
    // One space on the side in use (the 8-bit side of an empty value).
    void AppendSpace();
    // The 8-bit text; a UTF-16 value must be ASCII (internal error else).
    Tsl::CString ToString8() const;
    // The text as UTF-16, 8-bit text converted in code page 0.
    Tsl::CUnicodeString ToUnicode() const;
    // Leading or trailing white space, or two white-space characters in a
    // row inside.
    bool HasSignificantSpaces() const;

    static bool IsAscii(char16_t character) noexcept { return character < 0x80; }
    static bool IsAscii(const Tsl::CString& text) noexcept;
    static bool IsAscii(const Tsl::CUnicodeString& text) noexcept;

private:
    Tsl::CUnicodeString m_text16;
    Tsl::CString m_text8;
};

// Whether the character is white space: tab, line feed, carriage return and
// space for 8-bit text; the Unicode space characters for UTF-16 text.
bool IsXmlSpace8(char character) noexcept;
bool IsUnicodeSpace(char16_t character) noexcept;

} // namespace ExportUtils
