// The quick scan of an object's text for its references.
#include "Syntax/PdfQuickReferenceScanner.h"

#include "Base/PdfCharacterClasses.h"
#include "Syntax/PdfSyntaxParser.h"

#include <cstring>
#include <limits>

namespace Quillon {

using namespace PdfChars;

namespace {

// As the lexer's scan: a dictionary of more keys is left to a read.
constexpr std::size_t MaxScannedKeys = 64;
// Digits of an object number or generation in a header.
constexpr std::size_t MaxHeaderDigits = 10;
// Digits of an integer read here; a longer one may pass the lexer's range.
constexpr std::size_t MaxIntegerDigits = 18;
// Digits before the point of a real read here: fewer than the lexer's limit
// of 10^10 on the whole part can pass.
constexpr std::size_t MaxRealWholeDigits = 10;
// How far past an integer "g R" is looked for here. The lexer sees 512 bytes
// ahead of the byte that ends the number; a tail this long or longer is left
// to it, so that both see the same bytes.
constexpr std::size_t MaxReferenceTail = 256;
constexpr std::int64_t MaxGeneration = 65535;

bool IsWord(const char* bytes, std::size_t length, const char* word) noexcept
{
    return std::strlen(word) == length && std::memcmp(bytes, word, length) == 0;
}

std::uint8_t ByteOf(char c) noexcept
{
    return static_cast<std::uint8_t>(c);
}

} // namespace

CPdfQuickReferenceScanner::CPdfQuickReferenceScanner(const CPdfReadLimits& limits)
    : m_maxNestingDepth(limits.maxNestingDepth)
{
}

bool CPdfQuickReferenceScanner::Fail(TQuickScanResult result)
{
    m_result = result;
    return false;
}

TQuickScanResult CPdfQuickReferenceScanner::ScanObject(const char* bytes, std::size_t size, std::int32_t number,
                                                      std::int32_t generation, CPdfReferenceScan& scan)
{
    m_bytes = bytes;
    m_size = size;
    m_pos = 0;
    m_depth = 0;
    m_result = TQuickScanResult::Found;
    m_scan = &scan;
    m_keys.clear();
    m_decoded.clear();
    scan.references.clear();
    scan.hasValue = false;

    // The header, written plainly: "number generation obj".
    const std::int64_t header[2] = {number, generation};
    for (const std::int64_t expected : header) {
        const std::size_t start = m_pos;
        std::int64_t value = 0;
        while (m_pos < m_size && IsDigit(ByteOf(m_bytes[m_pos])) && m_pos - start < MaxHeaderDigits)
            value = value * 10 + (m_bytes[m_pos++] - '0');
        if (m_pos == m_size)
            return TQuickScanResult::Truncated;
        if (m_pos == start || value != expected || !IsWhite(ByteOf(m_bytes[m_pos])))
            return TQuickScanResult::Undecided;
        while (m_pos < m_size && IsWhite(ByteOf(m_bytes[m_pos])))
            ++m_pos;
    }
    if (m_size - m_pos < 4)
        return TQuickScanResult::Truncated;
    if (std::memcmp(m_bytes + m_pos, "obj", 3) != 0 || IsRegular(ByteOf(m_bytes[m_pos + 3])))
        return TQuickScanResult::Undecided;
    m_pos += 3;

    TToken token = TToken::Other;
    bool done = NextToken(token) && ScanValue(token);
    m_scan = nullptr;
    if (!done) {
        scan.references.clear();
        return m_result;
    }
    scan.hasValue = true;
    return TQuickScanResult::Found;
}

bool CPdfQuickReferenceScanner::SkipWhiteSpaceAndComments()
{
    for (;;) {
        while (m_pos < m_size && IsWhite(ByteOf(m_bytes[m_pos])))
            ++m_pos;
        if (m_pos == m_size)
            return Fail(TQuickScanResult::Truncated);
        if (m_bytes[m_pos] != '%')
            return true;
        // A comment runs to the end of its line.
        while (m_pos < m_size && m_bytes[m_pos] != '\r' && m_bytes[m_pos] != '\n')
            ++m_pos;
    }
}

bool CPdfQuickReferenceScanner::NextToken(TToken& token)
{
    token = TToken::Other;
    if (!SkipWhiteSpaceAndComments())
        return false;
    switch (m_bytes[m_pos]) {
    case '(':
        ++m_pos;
        token = TToken::String;
        return SkipLiteralString();
    case '<':
        if (m_pos + 1 >= m_size)
            return Fail(TQuickScanResult::Truncated);
        if (m_bytes[m_pos + 1] == '<') {
            m_pos += 2;
            token = TToken::DictionaryBegin;
            return true;
        }
        ++m_pos;
        token = TToken::String;
        return SkipHexString();
    case '>':
        if (m_pos + 1 >= m_size)
            return Fail(TQuickScanResult::Truncated);
        if (m_bytes[m_pos + 1] != '>')
            return Fail(TQuickScanResult::Undecided);
        m_pos += 2;
        token = TToken::DictionaryEnd;
        return true;
    case '[':
        ++m_pos;
        token = TToken::ArrayBegin;
        return true;
    case ']':
        ++m_pos;
        token = TToken::ArrayEnd;
        return true;
    case '/':
        token = TToken::Name;
        return ReadName();
    case ')':
    case '{':
    case '}':
        return Fail(TQuickScanResult::Undecided);
    default:
        return ReadNumberOrWord(token);
    }
}

bool CPdfQuickReferenceScanner::ReadNumberOrWord(TToken& token)
{
    const std::size_t start = m_pos;
    while (m_pos < m_size && IsRegular(ByteOf(m_bytes[m_pos])))
        ++m_pos;
    if (m_pos == m_size)
        return Fail(TQuickScanResult::Truncated);
    const std::size_t length = m_pos - start;
    if (length > CPdfSyntaxParser::MaxTokenLength)
        return Fail(TQuickScanResult::Undecided);
    const char* text = m_bytes + start;
    if (IsWord(text, length, "true") || IsWord(text, length, "false")) {
        token = TToken::Bool;
        return true;
    }
    if (IsWord(text, length, "null")) {
        token = TToken::Null;
        return true;
    }
    // An optional sign, digits, and at most one point among them.
    std::size_t i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+')
        ++i;
    const std::size_t wholeStart = i;
    std::int64_t value = 0;
    for (; i < length && IsDigit(ByteOf(text[i])); ++i) {
        if (i - wholeStart < MaxIntegerDigits)
            value = value * 10 + (text[i] - '0');
    }
    const std::size_t wholeDigits = i - wholeStart;
    if (i == length) {
        if (wholeDigits == 0 || wholeDigits > MaxIntegerDigits)
            return Fail(TQuickScanResult::Undecided);
        m_integer = negative ? -value : value;
        token = TToken::Integer;
        // Object numbers are positive 31-bit, as the lexer takes them.
        if (m_integer < 0 || m_integer > std::numeric_limits<std::int32_t>::max())
            return true;
        std::size_t end = 0;
        if (!ReadReferenceTail(m_generation, end))
            return m_result == TQuickScanResult::Found;
        m_pos = end;
        token = TToken::Reference;
        return true;
    }
    if (text[i] != '.' || wholeDigits > MaxRealWholeDigits)
        return Fail(TQuickScanResult::Undecided);
    ++i;
    const std::size_t fractionStart = i;
    while (i < length && IsDigit(ByteOf(text[i])))
        ++i;
    if (i != length || wholeDigits + (i - fractionStart) == 0)
        return Fail(TQuickScanResult::Undecided);
    token = TToken::Real;
    return true;
}

// False with the result unchanged when no "g R" follows: the integer stands
// alone. The byte that ended the integer is the current one.
bool CPdfQuickReferenceScanner::ReadReferenceTail(std::int32_t& generation, std::size_t& end)
{
    std::size_t offset = 0;
    // The byte at the offset, or -1 after a failure.
    auto at = [&](std::size_t o) -> int {
        if (o >= MaxReferenceTail)
            return Fail(TQuickScanResult::Undecided), -1;
        if (m_pos + o >= m_size)
            return Fail(TQuickScanResult::Truncated), -1;
        return ByteOf(m_bytes[m_pos + o]);
    };
    int c = 0;
    while ((c = at(offset)) >= 0 && IsWhite(static_cast<std::uint8_t>(c)))
        ++offset;
    if (c < 0 || offset == 0)
        return false;
    const std::size_t digitsStart = offset;
    std::int64_t value = 0;
    while ((c = at(offset)) >= 0 && IsDigit(static_cast<std::uint8_t>(c))) {
        value = value * 10 + (c - '0');
        if (value > MaxGeneration)
            return false;
        ++offset;
    }
    if (c < 0 || offset == digitsStart)
        return false;
    const std::size_t spaceStart = offset;
    while ((c = at(offset)) >= 0 && IsWhite(static_cast<std::uint8_t>(c)))
        ++offset;
    if (c < 0 || offset == spaceStart || c != 'R')
        return false;
    const int after = at(offset + 1);
    if (after < 0 || IsRegular(static_cast<std::uint8_t>(after)))
        return false;
    generation = static_cast<std::int32_t>(value);
    end = m_pos + offset + 1;
    return true;
}

bool CPdfQuickReferenceScanner::ReadName()
{
    ++m_pos;
    const std::size_t start = m_pos;
    while (m_pos < m_size && m_bytes[m_pos] != '#' && IsRegular(ByteOf(m_bytes[m_pos])))
        ++m_pos;
    if (m_pos == m_size)
        return Fail(TQuickScanResult::Truncated);
    if (m_bytes[m_pos] != '#') {
        m_name = std::string_view(m_bytes + start, m_pos - start);
        return true;
    }
    // Escapes: "#" and two hexadecimal digits stand for that byte, any other
    // "#" for itself.
    std::string decoded(m_bytes + start, m_pos - start);
    while (m_pos < m_size && IsRegular(ByteOf(m_bytes[m_pos]))) {
        const char c = m_bytes[m_pos];
        if (c != '#') {
            decoded.push_back(c);
            ++m_pos;
            continue;
        }
        if (m_pos + 2 >= m_size)
            return Fail(TQuickScanResult::Truncated);
        const std::uint8_t high = ByteOf(m_bytes[m_pos + 1]);
        const std::uint8_t low = ByteOf(m_bytes[m_pos + 2]);
        if (IsHexDigit(high) && IsHexDigit(low)) {
            const int byte = HexValue(high) * 16 + HexValue(low);
            // A zero byte is damage that a read reports.
            if (byte == 0)
                return Fail(TQuickScanResult::Undecided);
            decoded.push_back(static_cast<char>(byte));
            m_pos += 3;
        } else {
            decoded.push_back('#');
            ++m_pos;
        }
    }
    if (m_pos == m_size)
        return Fail(TQuickScanResult::Truncated);
    m_decoded.push_back(std::move(decoded));
    m_name = m_decoded.back();
    return true;
}

bool CPdfQuickReferenceScanner::SkipLiteralString()
{
    int depth = 0;
    for (; m_pos < m_size; ++m_pos) {
        const char c = m_bytes[m_pos];
        if (c == '\\') {
            // The escaped byte, whichever, is no parenthesis of the string.
            ++m_pos;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth-- == 0) {
            ++m_pos;
            return true;
        }
    }
    return Fail(TQuickScanResult::Truncated);
}

bool CPdfQuickReferenceScanner::SkipHexString()
{
    for (; m_pos < m_size; ++m_pos) {
        const std::uint8_t c = ByteOf(m_bytes[m_pos]);
        if (c == '>') {
            ++m_pos;
            return true;
        }
        // A comment inside, or a byte that is no digit, is the lexer's.
        if (!IsWhite(c) && !IsHexDigit(c))
            return Fail(TQuickScanResult::Undecided);
    }
    return Fail(TQuickScanResult::Truncated);
}

bool CPdfQuickReferenceScanner::ScanValue(TToken token)
{
    switch (token) {
    case TToken::Integer:
    case TToken::Real:
    case TToken::Name:
    case TToken::String:
    case TToken::Bool:
    case TToken::Null:
        return true;
    case TToken::Reference:
        m_scan->references.emplace_back(static_cast<std::int32_t>(m_integer), m_generation);
        return true;
    case TToken::ArrayBegin:
        return ScanArray();
    case TToken::DictionaryBegin:
        return ScanDictionary();
    default:
        return Fail(TQuickScanResult::Undecided);
    }
}

bool CPdfQuickReferenceScanner::ScanArray()
{
    if (m_depth >= m_maxNestingDepth)
        return Fail(TQuickScanResult::Undecided);
    ++m_depth;
    for (;;) {
        TToken token = TToken::Other;
        if (!NextToken(token))
            return false;
        if (token == TToken::ArrayEnd)
            break;
        if (!ScanValue(token))
            return false;
    }
    --m_depth;
    return true;
}

bool CPdfQuickReferenceScanner::ScanDictionary()
{
    if (m_depth >= m_maxNestingDepth)
        return Fail(TQuickScanResult::Undecided);
    ++m_depth;
    std::vector<std::pair<std::int32_t, std::int32_t>>& references = m_scan->references;
    const std::size_t firstKey = m_keys.size();
    for (;;) {
        TToken token = TToken::Other;
        if (!NextToken(token))
            return false;
        if (token == TToken::DictionaryEnd)
            break;
        // Only a name stands in key position, and each key once.
        if (token != TToken::Name || m_keys.size() - firstKey >= MaxScannedKeys)
            return Fail(TQuickScanResult::Undecided);
        const std::string_view key = m_name;
        for (std::size_t i = firstKey; i < m_keys.size(); ++i) {
            if (m_keys[i] == key)
                return Fail(TQuickScanResult::Undecided);
        }
        m_keys.push_back(key);
        bool skipped = false;
        for (const std::string& skippedKey : m_scan->skippedKeys)
            skipped = skipped || skippedKey == key;
        // A key without a value is the lexer's.
        if (!NextToken(token))
            return false;
        const std::size_t mark = references.size();
        if (!ScanValue(token))
            return false;
        if (skipped)
            references.resize(mark);
    }
    m_keys.resize(firstKey);
    --m_depth;
    return true;
}

} // namespace Quillon
