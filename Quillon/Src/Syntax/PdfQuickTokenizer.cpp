// The tokens of plain PDF syntax read in place from an object's bytes.
#include "Syntax/PdfQuickTokenizer.h"

#include "Base/PdfCharacterClasses.h"
#include "Syntax/PdfNumberSyntax.h"
#include "Syntax/PdfSyntaxParser.h"

#include <cstring>

namespace Quillon {

using namespace PdfChars;

namespace {

// As the lexer's scan: a dictionary of more keys is left to a read.
constexpr std::size_t MaxScannedKeys = 64;
// Digits of an object number or generation in a header.
constexpr std::size_t MaxHeaderDigits = 10;
// Digits before the point of a real read here: fewer than the lexer's limit
// of 10^10 on the whole part can pass.
constexpr std::size_t MaxRealWholeDigits = 10;

bool IsWord(const char* bytes, std::size_t length, const char* word) noexcept
{
    return std::strlen(word) == length && std::memcmp(bytes, word, length) == 0;
}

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


// The bytes of a hexadecimal string's digits (white space among them), a
// lone last digit followed by 0.
void DecodeHex(std::string_view text, std::string& bytes)
{
    bytes.clear();
    int high = -1;
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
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
    // The bytes are read at a position of the call's own, put back in the
    // tokenizer wherever the read stops: the numbers stored meanwhile could
    // otherwise stand for the position in the compiler's eyes, which would
    // read and write it again at every digit.
    const char* const bytes = m_bytes;
    const std::size_t size = m_size;
    std::size_t pos = m_pos;
    const auto stop = [&](TQuickScanResult result) {
        m_pos = pos;
        return Fail(result);
    };
    for (std::int64_t* target : {&number, &generation}) {
        const std::size_t start = pos;
        std::int64_t value = 0;
        while (pos < size && IsDigit(ByteOf(bytes[pos])) && pos - start < MaxHeaderDigits)
            value = value * 10 + (bytes[pos++] - '0');
        *target = value;
        if (pos == size)
            return stop(TQuickScanResult::Truncated);
        if (pos == start || !IsWhite(ByteOf(bytes[pos])))
            return stop(TQuickScanResult::Undecided);
        while (pos < size && IsWhite(ByteOf(bytes[pos])))
            ++pos;
    }
    if (size - pos < 4)
        return stop(TQuickScanResult::Truncated);
    if (std::memcmp(bytes + pos, "obj", 3) != 0 || IsRegular(ByteOf(bytes[pos + 3])))
        return stop(TQuickScanResult::Undecided);
    m_pos = pos + 3;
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
    while (i < length && IsDigit(ByteOf(text[i])))
        ++i;
    const std::size_t wholeDigits = i - wholeStart;
    if (i == length) {
        std::int64_t value = 0;
        if (!PdfNumberSyntax::PlainIntegerValue(text + wholeStart, wholeDigits, value))
            return Fail(TQuickScanResult::Undecided);
        m_integer = negative ? -value : value;
        token = TToken::Integer;
        if (!PdfNumberSyntax::CanNameObject(m_integer))
            return true;
        // The tail from the byte that ended the integer, as far as the
        // lexer's look-ahead is sure to see it.
        const PdfNumberSyntax::TReferenceTail tail = PdfNumberSyntax::MatchReferenceTail([this](std::size_t o) {
            if (o >= MaxReferenceTail)
                return Fail(TQuickScanResult::Undecided), -1;
            if (m_pos + o >= m_size)
                return Fail(TQuickScanResult::Truncated), -1;
            return static_cast<int>(ByteOf(m_bytes[m_pos + o]));
        });
        if (tail.kind == PdfNumberSyntax::TReferenceTail::OutOfSight)
            return false;
        if (tail.kind != PdfNumberSyntax::TReferenceTail::Reference)
            return true;
        m_generation = tail.generation;
        m_pos += tail.length;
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

} // namespace Quillon
