// 8-bit and UTF-16 strings.
//
// CString holds bytes (PDF syntax: names, keys, operators, byte strings);
// CUnicodeString holds UTF-16 code units (text, file names, class names).
// Comparison is by bytes or code units, never by locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Tsl/Export.h"

namespace Tsl {

class CUnicodeString;

class TSL_API CString {
public:
    CString() = default;
    CString(const char* text) : m_s(text ? text : "") {}
    CString(const char* bytes, std::size_t length) : m_s(bytes ? std::string(bytes, length) : std::string()) {}
    CString(std::string_view bytes) : m_s(bytes) {}
    CString(std::string bytes) : m_s(std::move(bytes)) {}
    CString(std::size_t count, char c) : m_s(count, c) {}

    std::size_t GetLength() const noexcept { return m_s.size(); }
    bool IsEmpty() const noexcept { return m_s.empty(); }
    const char* GetBuffer() const noexcept { return m_s.c_str(); }
    const char* c_str() const noexcept { return m_s.c_str(); }
    const unsigned char* GetBytes() const noexcept { return reinterpret_cast<const unsigned char*>(m_s.data()); }
    char operator[](std::size_t i) const noexcept { return m_s[i]; }
    char GetAt(std::size_t i) const;  // checked
    void SetAt(std::size_t i, char c);  // checked
    void Empty() noexcept { m_s.clear(); }
    void Append(const char* bytes, std::size_t length) { m_s.append(bytes, length); }
    void Append(char c) { m_s.push_back(c); }
    void Reserve(std::size_t n) { m_s.reserve(n); }

    CString& operator+=(const CString& other)
    {
        m_s += other.m_s;
        return *this;
    }
    CString& operator+=(const char* other)
    {
        m_s += other;
        return *this;
    }
    CString& operator+=(char c)
    {
        m_s += c;
        return *this;
    }
    friend CString operator+(CString a, const CString& b)
    {
        a += b;
        return a;
    }
    friend CString operator+(CString a, const char* b)
    {
        a += b;
        return a;
    }

    // Byte-wise comparison: negative, zero or positive.
    int Compare(const CString& other) const noexcept;
    // Byte-wise comparison ignoring ASCII letter case.
    int CompareNoCase(const CString& other) const noexcept;
    static int Cmp(const CString& a, const CString& b) noexcept { return a.Compare(b); }

    friend bool operator==(const CString& a, const CString& b) noexcept { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const char* b) noexcept { return a.m_s == (b ? b : ""); }
    friend bool operator<(const CString& a, const CString& b) noexcept { return a.Compare(b) < 0; }

    // Fixed hash of the bytes (the same on every machine and run).
    std::uint32_t Hash() const noexcept;

    CString Mid(std::size_t start, std::size_t count = std::string::npos) const;
    CString Left(std::size_t count) const { return Mid(0, count); }
    // Offset of the first occurrence, -1 when absent.
    std::ptrdiff_t Find(const CString& pattern, std::size_t start = 0) const noexcept;
    std::ptrdiff_t Find(char c, std::size_t start = 0) const noexcept;

    // printf-style formatting (standard conversion codes).
    static CString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Replaces "%0".."%9" in the template by the arguments; "%%" is a percent sign.
    static CString FormatTemplate(const CString& templ, const CString* args, std::size_t count);

    // Unicode conversion through the 8-bit code page (0 is Windows-1252).
    CUnicodeString ToUnicode(int codePage = 0) const;

    const std::string& Std() const noexcept { return m_s; }
    std::string& Std() noexcept { return m_s; }

private:
    std::string m_s;
};

class TSL_API CUnicodeString {
public:
    CUnicodeString() = default;
    CUnicodeString(const char16_t* text) : m_s(text ? text : u"") {}
    CUnicodeString(const char16_t* text, std::size_t length) : m_s(text, length) {}
    CUnicodeString(std::u16string_view text) : m_s(text) {}
    CUnicodeString(std::u16string text) : m_s(std::move(text)) {}

    // From UTF-8 bytes (invalid sequences become U+FFFD).
    static CUnicodeString FromUtf8(std::string_view utf8);
    // From plain ASCII text (bytes above 0x7F through code page 0).
    static CUnicodeString FromAscii(const char* text);
    static CUnicodeString CreateString(const char16_t* text, std::size_t length) { return CUnicodeString(text, length); }

    std::size_t GetLength() const noexcept { return m_s.size(); }
    bool IsEmpty() const noexcept { return m_s.empty(); }
    const char16_t* GetBuffer() const noexcept { return m_s.c_str(); }
    char16_t operator[](std::size_t i) const noexcept { return m_s[i]; }
    char16_t GetAt(std::size_t i) const;  // checked
    void Empty() noexcept { m_s.clear(); }
    void Append(char16_t c) { m_s.push_back(c); }

    CUnicodeString& operator+=(const CUnicodeString& other)
    {
        m_s += other.m_s;
        return *this;
    }
    CUnicodeString& operator+=(char16_t c)
    {
        m_s += c;
        return *this;
    }
    friend CUnicodeString operator+(CUnicodeString a, const CUnicodeString& b)
    {
        a += b;
        return a;
    }

    int Compare(const CUnicodeString& other) const noexcept;
    static int Cmp(const CUnicodeString& a, const CUnicodeString& b) noexcept { return a.Compare(b); }
    friend bool operator==(const CUnicodeString& a, const CUnicodeString& b) noexcept { return a.m_s == b.m_s; }
    friend bool operator<(const CUnicodeString& a, const CUnicodeString& b) noexcept { return a.Compare(b) < 0; }

    std::uint32_t Hash() const noexcept;

    CUnicodeString Mid(std::size_t start, std::size_t count = std::u16string::npos) const;
    std::ptrdiff_t Find(const CUnicodeString& pattern, std::size_t start = 0) const noexcept;

    // Formatting with printf-style codes; the result is converted from ASCII.
    static CUnicodeString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Replaces "%0".."%9" by the arguments; "%%" is a percent sign.
    static CUnicodeString FormatTemplate(const CUnicodeString& templ, const CUnicodeString* args, std::size_t count);

    std::string ToUtf8() const;
    // To an 8-bit code page (0 is Windows-1252); unmappable characters become
    // the code page's substitute or their nearest character.
    CString ToCodePage(int codePage = 0) const;

    const std::u16string& Std() const noexcept { return m_s; }
    std::u16string& Std() noexcept { return m_s; }

private:
    std::u16string m_s;
};

// Number to text, in the given radix (2..36), as the base library writes it.
TSL_API CString Str(std::int64_t value, int radix = 10);
TSL_API CString Str(double value);
TSL_API CUnicodeString UnicodeStr(std::int64_t value, int radix = 10);
TSL_API CUnicodeString UnicodeStr(double value);

}  // namespace Tsl

template <>
struct std::hash<Tsl::CString> {
    std::size_t operator()(const Tsl::CString& s) const noexcept { return s.Hash(); }
};
template <>
struct std::hash<Tsl::CUnicodeString> {
    std::size_t operator()(const Tsl::CUnicodeString& s) const noexcept { return s.Hash(); }
};
