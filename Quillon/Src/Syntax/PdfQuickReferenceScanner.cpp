// The quick scan of an object's text for its references.
#include "Syntax/PdfQuickReferenceScanner.h"

#include "Base/PdfCharacterClasses.h"
#include "Syntax/PdfRecentValues.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Values/PdfValueCreator.h"

#include <algorithm>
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

CPdfQuickTokenizer::CPdfQuickTokenizer(const CPdfReadLimits& limits) : m_maxNestingDepth(limits.maxNestingDepth) {}

CPdfQuickTokenizer::~CPdfQuickTokenizer() = default;

void CPdfQuickTokenizer::Start(const char* bytes, std::size_t size)
{
    m_bytes = bytes;
    m_size = size;
    m_pos = 0;
    m_depth = 0;
    m_result = TQuickScanResult::Found;
    m_decoded.clear();
    m_keys.clear();
}

bool CPdfQuickTokenizer::Fail(TQuickScanResult result)
{
    m_result = result;
    return false;
}

bool CPdfQuickTokenizer::ReadHeader(std::int64_t& number, std::int64_t& generation)
{
    for (std::int64_t* value : {&number, &generation}) {
        const std::size_t start = m_pos;
        *value = 0;
        while (m_pos < m_size && IsDigit(ByteOf(m_bytes[m_pos])) && m_pos - start < MaxHeaderDigits)
            *value = *value * 10 + (m_bytes[m_pos++] - '0');
        if (m_pos == m_size)
            return Fail(TQuickScanResult::Truncated);
        if (m_pos == start || !IsWhite(ByteOf(m_bytes[m_pos])))
            return Fail(TQuickScanResult::Undecided);
        while (m_pos < m_size && IsWhite(ByteOf(m_bytes[m_pos])))
            ++m_pos;
    }
    if (m_size - m_pos < 4)
        return Fail(TQuickScanResult::Truncated);
    if (std::memcmp(m_bytes + m_pos, "obj", 3) != 0 || IsRegular(ByteOf(m_bytes[m_pos + 3])))
        return Fail(TQuickScanResult::Undecided);
    m_pos += 3;
    return true;
}

bool CPdfQuickTokenizer::TakeKey(TToken token, std::size_t firstKey)
{
    // Only a name stands in key position, and each key once; a dictionary
    // of many keys is left to the lexer.
    if (token != TToken::Name || m_keys.size() - firstKey >= MaxScannedKeys)
        return Fail(TQuickScanResult::Undecided);
    for (std::size_t i = firstKey; i < m_keys.size(); ++i) {
        if (m_keys[i] == m_name)
            return Fail(TQuickScanResult::Undecided);
    }
    m_keys.push_back(m_name);
    return true;
}

bool CPdfQuickTokenizer::EnterNesting()
{
    if (m_depth >= m_maxNestingDepth)
        return Fail(TQuickScanResult::Undecided);
    ++m_depth;
    return true;
}

bool CPdfQuickTokenizer::PassCommentsAfter(TToken token)
{
    if (token != TToken::DictionaryEnd && token != TToken::HexString)
        return true;
    if (m_pos == m_size)
        return Fail(TQuickScanResult::Truncated);
    if (m_bytes[m_pos] != '%')
        return true;
    // Comments and the white space between them.
    return SkipWhiteSpaceAndComments();
}

// The flat read ------------------------------------------------------------------------------------

namespace {

// Digits of an integer the flat read takes: fewer than any limit of the
// token by token read.
constexpr std::size_t MaxFlatIntegerDigits = 9;
// Keys of a dictionary the flat read takes.
constexpr std::size_t MaxFlatKeys = 32;

} // namespace

template <class TSink> bool CPdfQuickTokenizer::ReadFlatDictionary(TSink& sink)
{
    // A flat dictionary nests an array one level down.
    if (m_maxNestingDepth < 2)
        return false;
    const char* const end = m_bytes + m_size;
    const char* p = m_bytes + m_pos;
    // White space up to the next byte, which is there and starts no comment.
    const auto skipWhite = [&] {
        while (p < end && IsWhite(ByteOf(*p)))
            ++p;
        return p < end && *p != '%';
    };
    // A name of plain bytes from its "/", up to the byte that ends it.
    const auto readName = [&](std::string_view& name) {
        const char* const start = ++p;
        while (p < end && *p != '#' && IsRegular(ByteOf(*p)))
            ++p;
        if (p == end || *p == '#' || p == start)
            return false;
        name = std::string_view(start, static_cast<std::size_t>(p - start));
        return true;
    };
    // An unsigned integer, and a reference where "g R" follows it as the
    // token by token read takes one.
    const auto readNumber = [&] {
        const char* const start = p;
        std::int64_t value = 0;
        while (p < end && IsDigit(ByteOf(*p)) && static_cast<std::size_t>(p - start) < MaxFlatIntegerDigits)
            value = value * 10 + (*p++ - '0');
        if (p == end || IsRegular(ByteOf(*p)))
            return false;
        // The tail as far as the token by token read looks for it.
        const char* const limit = end - p > static_cast<std::ptrdiff_t>(MaxReferenceTail) ? p + MaxReferenceTail : end;
        const char* q = p;
        while (q < limit && IsWhite(ByteOf(*q)))
            ++q;
        if (q == limit)
            return false;
        if (q == p || !IsDigit(ByteOf(*q))) {
            sink.Integer(value);
            return true;
        }
        std::int64_t generation = 0;
        while (q < limit && IsDigit(ByteOf(*q))) {
            generation = generation * 10 + (*q++ - '0');
            // Past 16 bits the token by token read takes the integer alone.
            if (generation > MaxGeneration)
                return false;
        }
        if (q == limit)
            return false;
        const char* const space = q;
        while (q < limit && IsWhite(ByteOf(*q)))
            ++q;
        if (q == limit || q + 1 == limit)
            return false;
        // An integer followed by another that is no generation is a value
        // and a key out of place: the token by token read decides.
        if (q == space || *q != 'R' || IsRegular(ByteOf(q[1])))
            return false;
        sink.Reference(static_cast<std::int32_t>(value), static_cast<std::int32_t>(generation));
        p = q + 1;
        return true;
    };
    // A name, a number or a reference.
    const auto readScalar = [&] {
        if (*p == '/') {
            std::string_view name;
            if (!readName(name))
                return false;
            sink.Name(name);
            return true;
        }
        return IsDigit(ByteOf(*p)) && readNumber();
    };

    if (!skipWhite() || end - p < 2 || p[0] != '<' || p[1] != '<')
        return false;
    p += 2;
    // The keys read so far, as their starts and lengths: left unset until read.
    const char* keyStarts[MaxFlatKeys];
    std::size_t keyLengths[MaxFlatKeys];
    std::size_t keyCount = 0;
    for (;;) {
        if (!skipWhite())
            return false;
        if (*p == '>') {
            if (end - p < 2 || p[1] != '>')
                return false;
            p += 2;
            break;
        }
        std::string_view key;
        if (*p != '/' || keyCount == MaxFlatKeys || !readName(key))
            return false;
        for (std::size_t i = 0; i < keyCount; ++i) {
            if (keyLengths[i] == key.size() && std::memcmp(keyStarts[i], key.data(), key.size()) == 0)
                return false;
        }
        keyStarts[keyCount] = key.data();
        keyLengths[keyCount++] = key.size();
        sink.Key(key);
        if (!skipWhite())
            return false;
        if (*p != '[') {
            if (!readScalar())
                return false;
            continue;
        }
        ++p;
        sink.BeginArray();
        for (;;) {
            if (!skipWhite())
                return false;
            if (*p == ']') {
                ++p;
                break;
            }
            if (!readScalar())
                return false;
        }
        sink.EndArray();
    }
    m_pos = static_cast<std::size_t>(p - m_bytes);
    return true;
}

// The scan of references ----------------------------------------------------------------------------

CPdfQuickReferenceScanner::CPdfQuickReferenceScanner(const CPdfReadLimits& limits) : CPdfQuickTokenizer(limits) {}

TQuickScanResult CPdfQuickReferenceScanner::ScanObject(const char* bytes, std::size_t size, std::int32_t number,
                                                       std::int32_t generation, CPdfReferenceScan& scan)
{
    Start(bytes, size);
    m_scan = &scan;
    scan.references.clear();
    scan.hasValue = false;

    std::int64_t headerNumber = 0;
    std::int64_t headerGeneration = 0;
    if (!ReadHeader(headerNumber, headerGeneration))
        return m_result;
    if (headerNumber != number || headerGeneration != generation)
        return TQuickScanResult::Undecided;
    // The references of a flat dictionary, those under a skipped key left.
    struct CReferences {
        void Key(std::string_view key) { skipped = scan.Skips(key); }
        void Name(std::string_view) {}
        void Integer(std::int64_t) {}
        void Reference(std::int32_t number, std::int32_t generation)
        {
            if (!skipped)
                scan.references.emplace_back(number, generation);
        }
        void BeginArray() {}
        void EndArray() {}
        CPdfReferenceScan& scan;
        bool skipped = false;
    } flat{scan};
    bool done = ReadFlatDictionary(flat);
    if (!done) {
        scan.references.clear();
        TToken token = TToken::Other;
        done = NextToken(token) && ScanValue(token);
    }
    m_scan = nullptr;
    if (!done) {
        scan.references.clear();
        return m_result;
    }
    scan.hasValue = true;
    return TQuickScanResult::Found;
}

bool CPdfQuickTokenizer::SkipWhiteSpaceAndComments()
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

bool CPdfQuickTokenizer::NextToken(TToken& token)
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
        token = TToken::HexString;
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

bool CPdfQuickTokenizer::ReadNumberOrWord(TToken& token)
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
        m_integer = text[0] == 't' ? 1 : 0;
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
    m_text = std::string_view(text, length);
    token = TToken::Real;
    return true;
}

// False with the result unchanged when no "g R" follows: the integer stands
// alone. The byte that ended the integer is the current one.
bool CPdfQuickTokenizer::ReadReferenceTail(std::int32_t& generation, std::size_t& end)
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

bool CPdfQuickTokenizer::ReadName()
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

bool CPdfQuickTokenizer::SkipLiteralString()
{
    const std::size_t start = m_pos;
    m_plainString = true;
    int depth = 0;
    for (; m_pos < m_size; ++m_pos) {
        const char c = m_bytes[m_pos];
        if (c == '\\') {
            // The escaped byte, whichever, is no parenthesis of the string.
            m_plainString = false;
            ++m_pos;
        } else if (c == '\r') {
            m_plainString = false;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth-- == 0) {
            m_text = std::string_view(m_bytes + start, m_pos - start);
            ++m_pos;
            return true;
        }
    }
    return Fail(TQuickScanResult::Truncated);
}

bool CPdfQuickTokenizer::SkipHexString()
{
    const std::size_t start = m_pos;
    for (; m_pos < m_size; ++m_pos) {
        const std::uint8_t c = ByteOf(m_bytes[m_pos]);
        if (c == '>') {
            m_text = std::string_view(m_bytes + start, m_pos - start);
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
    case TToken::HexString:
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
    return ReadElements([this](TToken token) { return ScanValue(token); });
}

bool CPdfQuickReferenceScanner::ScanDictionary()
{
    std::vector<std::pair<std::int32_t, std::int32_t>>& references = m_scan->references;
    const auto entry = [&](TToken token) {
        const std::string_view key = m_keys.back();
        const bool skipped = m_scan->Skips(key);
        const std::size_t mark = references.size();
        if (!ScanValue(token))
            return false;
        if (skipped)
            references.resize(mark);
        return true;
    };
    return ReadEntries(entry, [](std::size_t) {});
}

// The read of a value ------------------------------------------------------------------------------

namespace {

// Reals of more digits than this are converted by the lexer's full rule.
constexpr std::size_t MaxPlainRealDigits = 15;
constexpr double PowersOfTen[MaxPlainRealDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The value of a real of at most MaxPlainRealDigits digits and one point, as
// the lexer computes it: the digits as one integer, divided by the power of
// ten of the digits after the point. False for more digits.
bool PlainRealValue(std::string_view text, double& value)
{
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    std::size_t fractionDigits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] == '.') {
            point = true;
            continue;
        }
        if (++digits > MaxPlainRealDigits)
            return false;
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(text[i] - '0');
        fractionDigits += point ? 1 : 0;
    }
    const double v = static_cast<double>(mantissa) / PowersOfTen[fractionDigits];
    value = text[0] == '-' ? -v : v;
    return true;
}

// Moves the value made into the holder, without counting it up and down.
template <class T> void TakeValue(Tsl::CPtr<CPdfValue>& holder, Tsl::CPtr<T>&& made)
{
    holder.Attach(made.Detach());
}

// The bytes of a hexadecimal string's digits (white space among them), a
// lone last digit followed by 0.
void DecodeHex(std::string_view text, std::string& bytes)
{
    bytes.clear();
    int high = -1;
    for (const char c : text) {
        const std::uint8_t byte = ByteOf(c);
        if (IsWhite(byte))
            continue;
        if (high < 0) {
            high = HexValue(byte);
        } else {
            bytes.push_back(static_cast<char>(high * 16 + HexValue(byte)));
            high = -1;
        }
    }
    if (high >= 0)
        bytes.push_back(static_cast<char>(high * 16));
}

} // namespace

// Scalars and the stream part ------------------------------------------------------------------------

bool CPdfQuickTokenizer::ReadScalar(TToken token, CPdfQuickItem& item, std::string& hexBytes)
{
    item = CPdfQuickItem();
    switch (token) {
    case TToken::Integer:
        item.kind = TPdfQuickItemKind::Integer;
        item.integer = m_integer;
        return true;
    case TToken::Reference:
        item.kind = TPdfQuickItemKind::Reference;
        item.integer = m_integer;
        item.generation = m_generation;
        return true;
    case TToken::Real:
        item.kind = TPdfQuickItemKind::Real;
        return PlainRealValue(m_text, item.real) || Fail(TQuickScanResult::Undecided);
    case TToken::Name:
        item.kind = TPdfQuickItemKind::Name;
        item.text = m_name;
        return true;
    case TToken::String:
    case TToken::HexString:
        // Escapes and line ends are the lexer's to decode.
        if (token == TToken::String && !m_plainString)
            return Fail(TQuickScanResult::Undecided);
        item.kind = TPdfQuickItemKind::String;
        item.text = m_text;
        if (token == TToken::HexString) {
            DecodeHex(m_text, hexBytes);
            item.text = hexBytes;
        }
        return true;
    case TToken::Bool:
        item.kind = TPdfQuickItemKind::Bool;
        item.integer = m_integer != 0 ? 1 : 0;
        return true;
    case TToken::Null:
        item.kind = TPdfQuickItemKind::Null;
        return true;
    default:
        return Fail(TQuickScanResult::Undecided);
    }
}

bool CPdfQuickTokenizer::FindStreamData(std::int64_t& dataStart)
{
    dataStart = -1;
    if (!SkipWhiteSpaceAndComments())
        return false;
    constexpr std::size_t KeywordLength = 6;
    if (m_size - m_pos <= KeywordLength)
        return Fail(TQuickScanResult::Truncated);
    if (std::memcmp(m_bytes + m_pos, "stream", KeywordLength) != 0 || IsRegular(ByteOf(m_bytes[m_pos + KeywordLength])))
        return true;
    std::size_t at = m_pos + KeywordLength;
    while (at < m_size && m_bytes[at] == ' ')
        ++at;
    if (at + 1 >= m_size)
        return Fail(TQuickScanResult::Truncated);
    if (m_bytes[at] == '\n') {
        ++at;
    } else if (m_bytes[at] == '\r') {
        ++at;
        if (m_bytes[at] == '\n')
            ++at;
    }
    dataStart = static_cast<std::int64_t>(at);
    return true;
}

// The tokens of a value -----------------------------------------------------------------------------

CPdfQuickValueTokens::CPdfQuickValueTokens(const CPdfReadLimits& limits) : CPdfQuickTokenizer(limits) {}

TQuickScanResult CPdfQuickValueTokens::ReadObject(const char* bytes, std::size_t size, std::int64_t available,
                                                  std::int64_t minStreamTail, CPdfQuickObjectFrame& frame)
{
    frame = CPdfQuickObjectFrame();
    Start(bytes, size);
    m_items.clear();
    m_hexStrings.clear();
    return ReadObjectFrame(
        available, minStreamTail, frame, [&](TToken token) { return ReadValue(token); },
        [&] { return ReadFlatValue(); });
}

bool CPdfQuickValueTokens::ReadFlatValue()
{
    // The items of a flat dictionary, as ReadDictionary makes them.
    struct CItems {
        void Push(TKind kind, std::string_view text = {}, std::int64_t integer = 0, std::int32_t generation = 0)
        {
            CItem item;
            item.kind = kind;
            item.text = text;
            item.integer = integer;
            item.generation = generation;
            items.push_back(item);
        }
        void Key(std::string_view key) { Push(TKind::Name, key); }
        void Name(std::string_view name) { Push(TKind::Name, name); }
        void Integer(std::int64_t value) { Push(TKind::Integer, {}, value); }
        void Reference(std::int32_t number, std::int32_t generation) { Push(TKind::Reference, {}, number, generation); }
        void BeginArray()
        {
            array = items.size();
            Push(TKind::Array);
        }
        void EndArray() { items[array].end = static_cast<std::uint32_t>(items.size()); }
        std::vector<CItem>& items;
        std::size_t array = 0;
    } sink{m_items};
    const std::size_t at = m_items.size();
    sink.Push(TKind::Dictionary);
    if (!ReadFlatDictionary(sink)) {
        m_items.resize(at);
        return false;
    }
    m_items[at].end = static_cast<std::uint32_t>(m_items.size());
    return true;
}

bool CPdfQuickValueTokens::ReadValue(TToken token)
{
    if (token == TToken::ArrayBegin)
        return ReadArray();
    if (token == TToken::DictionaryBegin)
        return ReadDictionary();
    CItem item;
    if (!ReadScalar(token, item, m_scratch))
        return false;
    if (token == TToken::HexString) {
        m_hexStrings.push_back(std::move(m_scratch));
        item.text = m_hexStrings.back();
    }
    m_items.push_back(item);
    return true;
}

bool CPdfQuickValueTokens::ReadArray()
{
    const std::size_t at = m_items.size();
    CItem container;
    container.kind = TKind::Array;
    m_items.push_back(container);
    if (!ReadElements([&](TToken token) { return ReadValue(token); }))
        return false;
    m_items[at].end = static_cast<std::uint32_t>(m_items.size());
    return true;
}

bool CPdfQuickValueTokens::ReadDictionary()
{
    const std::size_t at = m_items.size();
    CItem container;
    container.kind = TKind::Dictionary;
    m_items.push_back(container);
    const auto entry = [&](TToken token) {
        CItem key;
        key.kind = TKind::Name;
        key.text = m_keys.back();
        m_items.push_back(key);
        return ReadValue(token);
    };
    if (!ReadEntries(entry, [](std::size_t) {}))
        return false;
    m_items[at].end = static_cast<std::uint32_t>(m_items.size());
    return true;
}

// The read of a value ------------------------------------------------------------------------------

CPdfQuickObjectReader::CPdfQuickObjectReader(const CPdfReadLimits& limits) : CPdfQuickTokenizer(limits) {}

TQuickScanResult CPdfQuickObjectReader::ReadObject(const char* bytes, std::size_t size, CDocument* document,
                                                   CPdfValueCreator& creator, std::int64_t available,
                                                   std::int64_t minStreamTail, CObject& object)
{
    if (!document)
        TSL_INTERNAL_ERROR();
    m_document = document;
    m_creator = &creator;
    object = CObject();
    Start(bytes, size);
    m_values.clear();
    m_elements.clear();
    // Values made before the read gives up are dropped: the parser then
    // makes its own, later in the order of the ids they take.
    Tsl::CPtr<CPdfValue> value;
    TQuickScanResult result = TQuickScanResult::Found;
    {
        // Nothing of the document's stays with the reader, however the read ends.
        struct CRelease {
            ~CRelease()
            {
                values.clear();
                elements.clear();
            }
            std::vector<Tsl::CPtr<CPdfValue>>& values;
            std::vector<Tsl::CPtr<CPdfValue>>& elements;
        } release{m_values, m_elements};
        result = ReadObjectFrame(available, minStreamTail, object,
                                 [&](TToken token) { return ReadValue(token, value); });
    }
    if (result == TQuickScanResult::Found)
        object.value = std::move(value);
    return result;
}

bool CPdfQuickObjectReader::ReadValue(TToken token, Tsl::CPtr<CPdfValue>& value)
{
    if (token == TToken::ArrayBegin)
        return ReadArray(value);
    if (token == TToken::DictionaryBegin)
        return ReadDictionary(value);
    CPdfQuickItem item;
    if (!ReadScalar(token, item, m_scratch))
        return false;
    switch (item.kind) {
    case TPdfQuickItemKind::Integer:
        TakeValue(value, CPdfInt::Create(item.integer));
        break;
    case TPdfQuickItemKind::Reference:
        CPdfRecentValues::OfThread().TakeReference(value, m_document, static_cast<std::int32_t>(item.integer), item.generation);
        break;
    case TPdfQuickItemKind::Real:
        CPdfRecentValues::OfThread().TakeReal(value, item.real);
        break;
    case TPdfQuickItemKind::Name: {
        Tsl::CPtr<CPdfName> name;
        m_creator->TakeReadName(name, reinterpret_cast<const BYTE*>(item.text.data()), item.text.size());
        TakeValue(value, std::move(name));
        break;
    }
    case TPdfQuickItemKind::String: {
        Tsl::CPtr<CPdfString> string;
        m_creator->CreateStringFromBytes(string, reinterpret_cast<const BYTE*>(item.text.data()), item.text.size());
        TakeValue(value, std::move(string));
        break;
    }
    case TPdfQuickItemKind::Bool:
        TakeValue(value, CPdfBool::Create(item.integer != 0));
        break;
    case TPdfQuickItemKind::Null:
        TakeValue(value, CPdfNull::Create());
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
    return true;
}

bool CPdfQuickObjectReader::ReadArray(Tsl::CPtr<CPdfValue>& value)
{
    Tsl::CPtr<CPdfArray> array;
    m_creator->CreateArray(array);
    // The elements wait beside those of the arrays open, so that the array
    // takes room for as many as it holds.
    const std::size_t first = m_elements.size();
    const bool read = ReadElements([&](TToken token) {
        Tsl::CPtr<CPdfValue> element;
        if (!ReadValue(token, element))
            return false;
        m_elements.push_back(std::move(element));
        return true;
    });
    if (!read)
        return false;
    array->Reserve(static_cast<std::int32_t>(m_elements.size() - first));
    for (std::size_t i = first; i < m_elements.size(); ++i)
        array->Add(m_elements[i].Get());
    m_elements.resize(first);
    TakeValue(value, std::move(array));
    return true;
}

bool CPdfQuickObjectReader::ReadDictionary(Tsl::CPtr<CPdfValue>& value)
{
    Tsl::CPtr<CPdfDictionary> dictionary;
    m_creator->CreateDictionary(dictionary);
    const auto entry = [&](TToken token) {
        // The value's place beside its key, before the value's own keys.
        const std::size_t slot = m_values.size();
        m_values.emplace_back();
        Tsl::CPtr<CPdfValue> read;
        if (!ReadValue(token, read))
            return false;
        m_values[slot] = std::move(read);
        return true;
    };
    const auto done = [&](std::size_t first) {
        const std::size_t count = m_keys.size() - first;
        if (count < static_cast<std::size_t>(CPdfDictionary::HashTableThreshold))
            dictionary->Reserve(static_cast<std::int32_t>(count));
        for (std::size_t i = first; i < m_keys.size(); ++i)
            dictionary->SetAt(Tsl::CString(m_keys[i].data(), m_keys[i].size()), m_values[i].Get());
        m_values.resize(first);
    };
    if (!ReadEntries(entry, done))
        return false;
    TakeValue(value, std::move(dictionary));
    return true;
}

} // namespace Quillon
