/*
 * Checks names when they are built and resolves their prefixes on demand. Both text constructors
 * go through IsValidName, while GetPrefix cuts the text at its first colon, finds or adds that
 * prefix in the shared table and caches the index in the name. Later calls on the same name still
 * take the lock but skip the search.
 */
#include "Xml/XmlName.h"

#include "Tsl/Object.h"

#include <deque>
#include <mutex>

namespace ExportUtils {

namespace {

bool IsLetter(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsNameCharacter(char c) noexcept
{
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == ':';
}

bool IsFirstCharacter(char c) noexcept
{
    return IsLetter(c) || c == '_' || c == ':';
}

// The prefix table: entry 0 is the empty prefix; entries are only ever
// appended, so an index (and a reference to an entry) stays valid for the
// life of the library. A lock keeps the lookups of several threads apart.
struct CPrefixTable {
    std::mutex lock;
    // A deque, because push_back leaves references to its elements valid, and GetPrefix hands out
    // such references after its lock is released.
    std::deque<CStringValue> entries{CStringValue()};
};

CPrefixTable& Prefixes()
{
    static CPrefixTable table;
    return table;
}

} // namespace

CXmlName::CXmlName(const char* text) : CXmlName(Tsl::CString(text)) {}

CXmlName::CXmlName(const Tsl::CString& text) : CStringValue(text)
{
    if (!text.IsEmpty() && !IsValidName(text))
        TSL_INTERNAL_ERROR();
}

bool CXmlName::IsValid() const
{
    if (IsUnicode())
        TSL_INTERNAL_ERROR();
    return GetText8().IsEmpty() || IsValidName(GetText8());
}

bool CXmlName::IsValidName(const Tsl::CString& text)
{
    // The empty test comes first, so text[0] is read on a non-empty text. "a::b" fails here, while
    // "a:b:c" passes, its colons being apart.
    if (text.IsEmpty() || text.Find("::") >= 0 || !IsFirstCharacter(text[0]))
        return false;
    for (std::size_t i = 0; i < text.GetLength(); ++i) {
        if (!IsNameCharacter(text[i]))
            return false;
    }
    return true;
}

const CStringValue& CXmlName::GetPrefix() const
{
    if (IsUnicode())
        TSL_INTERNAL_ERROR();
    CPrefixTable& table = Prefixes();
    std::lock_guard<std::mutex> guard(table.lock);
    if (m_prefixIndex >= 0)
        return table.entries[static_cast<std::size_t>(m_prefixIndex)];
    // Set before the search, so a name without a colon is cached as entry 0. In "xml:lang" the
    // colon is at 3 and the prefix is "xml".
    m_prefixIndex = 0;
    const std::ptrdiff_t colon = GetText8().Find(':');
    if (colon < 0)
        return table.entries[0];
    const CStringValue prefix(GetText8().Left(static_cast<std::size_t>(colon)));
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        if (table.entries[i] == prefix) {
            m_prefixIndex = static_cast<std::int32_t>(i);
            return table.entries[i];
        }
    }
    table.entries.push_back(prefix);
    m_prefixIndex = static_cast<std::int32_t>(table.entries.size() - 1);
    return table.entries.back();
}

} // namespace ExportUtils
