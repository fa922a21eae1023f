// The lexer of PDF syntax.
#include "Syntax/PdfSyntaxParser.h"

#include "Base/PdfCharacterClasses.h"
#include "Syntax/PdfNumberSyntax.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace Quillon {

using namespace PdfChars;

static_assert(CPdfSyntaxParser::ArenaBlockSize == Tsl::CStackManager::DEFAULT_BLOCK_SIZE);

namespace {

constexpr std::uint8_t CR = '\r';
constexpr std::uint8_t LF = '\n';
constexpr std::uint8_t Space = ' ';

// Reals whose magnitude, integer part or scaled value passes 10^10 are not
// numbers of PDF syntax (nothing in a file needs more) and are malformed.
// Integers take the whole 64-bit range: offsets, lengths and counts of
// large files pass 10^10, and a value a reader cannot use is the reader's
// to refuse.
constexpr std::int64_t NumberLimit = 10000000000LL;
constexpr std::int64_t IntegerLimit = std::numeric_limits<std::int64_t>::max();
constexpr double NumberLimitAsDouble = 1e10;
// An exponent of this magnitude or more is ignored.
constexpr std::int64_t ExponentLimit = 2147483647LL;
// Scaling by ten this many times takes any non-zero number past the limit, or
// below the smallest double, so longer exponents are cut to it: a token such
// as 0E2000000000 then costs no more than any other.
constexpr std::int64_t MaxExponentSteps = 400;
constexpr std::size_t InitialStringCapacity = 1024;
constexpr std::size_t InitialNameCapacity = 128;
constexpr std::size_t InitialInlineDataCapacity = 128;

// Counts each byte of [begin, end) as its code minus '0', as the digits of a
// well-formed number are counted; no byte is rejected. False when the
// magnitude passes the limit.
bool AccumulateDigits(const char* token, std::size_t begin, std::size_t end, std::int64_t& value)
{
    std::int64_t v = 0;
    for (std::size_t i = begin; i < end; ++i) {
        v = v * 10 + (static_cast<std::uint8_t>(token[i]) - '0');
        if (v > NumberLimit || v < -NumberLimit)
            return false;
    }
    value = v;
    return true;
}

// An optionally signed integer without an exponent of its own.
bool ParseSignedInteger(const char* token, std::size_t begin, std::size_t end, std::int64_t& value)
{
    const bool negative = begin < end && token[begin] == '-';
    if (begin < end && (token[begin] == '-' || token[begin] == '+'))
        ++begin;
    if (!AccumulateDigits(token, begin, end, value))
        return false;
    if (negative)
        value = -value;
    return true;
}

// The exponent after the mark; 0 when there is none or it is not usable.
std::int64_t ReadExponent(const char* token, std::size_t length, std::size_t exponentMark)
{
    std::int64_t exponent = 0;
    if (exponentMark == 0 || !ParseSignedInteger(token, exponentMark, length, exponent))
        return 0;
    if (exponent >= ExponentLimit || exponent <= -ExponentLimit)
        return 0;
    return exponent;
}

bool ScaleUp(double& value, std::int64_t exponent)
{
    if (value == 0)
        return true;
    for (std::int64_t i = 0; i < exponent && i < MaxExponentSteps; ++i) {
        value *= 10;
        if (value > NumberLimitAsDouble || value < -NumberLimitAsDouble)
            return false;
    }
    return true;
}

// Exact powers of ten as doubles: the largest power a double holds exactly.
constexpr int MaxExactPowerOfTen = 22;
constexpr double PowersOfTen[MaxExactPowerOfTen + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Integers below this are exact doubles.
constexpr std::uint64_t MaxExactMantissa = std::uint64_t(1) << 53;
constexpr std::size_t MaxFastDigits = 15;

// The value of decimal digits with a point and an exponent, when the digits
// fit an exact double and the scale an exact power of ten: then one division
// or multiplication gives the correctly rounded value, as a full conversion
// would, at a fraction of its cost. False when the number needs the full one.
bool FastDecimal(const char* whole, std::size_t wholeCount, const char* fraction, std::size_t fractionCount,
                 std::int64_t exponent, double& value)
{
    if (wholeCount + fractionCount > MaxFastDigits)
        return false;
    std::uint64_t mantissa = 0;
    for (std::size_t i = 0; i < wholeCount; ++i)
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(whole[i] - '0');
    for (std::size_t i = 0; i < fractionCount; ++i)
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(fraction[i] - '0');
    const std::int64_t scale = exponent - static_cast<std::int64_t>(fractionCount);
    if (mantissa >= MaxExactMantissa || scale > MaxExactPowerOfTen || scale < -MaxExactPowerOfTen)
        return false;
    const double m = static_cast<double>(mantissa);
    value = scale < 0 ? m / PowersOfTen[-scale] : m * PowersOfTen[scale];
    return true;
}

bool ComputeInteger(const char* token, std::size_t length, std::size_t exponentMark, std::int64_t& value)
{
    const std::size_t start = (token[0] == '+' || token[0] == '-') ? 1 : 0;
    const std::size_t digitsEnd = exponentMark != 0 ? exponentMark - 1 : length;
    std::int64_t v = 0;
    // Checked before each step, so that no step can overflow (a sign
    // inside the token counts as the digit its code gives, as it always has).
    for (std::size_t i = start; i < digitsEnd; ++i) {
        const int digit = static_cast<std::uint8_t>(token[i]) - '0';
        if (v > IntegerLimit / 10 || v < -(IntegerLimit / 10))
            return false;
        v *= 10;
        if ((digit > 0 && v > IntegerLimit - digit) || (digit < 0 && v < -IntegerLimit - digit))
            return false;
        v += digit;
    }
    // A negative exponent has no meaning for an integer and is ignored.
    const std::int64_t exponent = ReadExponent(token, length, exponentMark);
    if (v != 0) {
        for (std::int64_t i = 0; i < exponent && i < MaxExponentSteps; ++i) {
            // A sign among the digits can leave the magnitude negative.
            if (v > IntegerLimit / 10 || v < -(IntegerLimit / 10))
                return false;
            v *= 10;
        }
    }
    value = token[0] == '-' ? -v : v;
    return true;
}

// The common real: decimal digits with one point and no exponent, few enough
// digits for an exact scaling. False (nothing decided) for any other.
bool ComputePlainReal(const char* token, std::size_t start, std::size_t end, double& value)
{
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    std::size_t fractionDigits = 0;
    bool point = false;
    for (std::size_t i = start; i < end; ++i) {
        const std::uint8_t c = static_cast<std::uint8_t>(token[i]);
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!IsDigit(c) || ++digits > MaxFastDigits)
            return false;
        mantissa = mantissa * 10 + (c - '0');
        fractionDigits += point ? 1 : 0;
    }
    const double m = static_cast<double>(mantissa);
    const double v = m / PowersOfTen[fractionDigits];
    // Past the limit the full rule decides (it looks at the whole part only).
    if (v > NumberLimitAsDouble)
        return false;
    value = token[0] == '-' ? -v : v;
    return true;
}

bool ComputeReal(const char* token, std::size_t length, std::size_t exponentMark, double& value)
{
    const std::size_t start = (token[0] == '+' || token[0] == '-') ? 1 : 0;
    const std::size_t digitsEnd = exponentMark != 0 ? exponentMark - 1 : length;
    if (exponentMark == 0 && ComputePlainReal(token, start, digitsEnd, value))
        return true;
    std::size_t point = digitsEnd;
    bool wellFormed = true;
    for (std::size_t i = start; i < digitsEnd; ++i) {
        const std::uint8_t c = static_cast<std::uint8_t>(token[i]);
        if (c == '.' && point == digitsEnd)
            point = i;
        else if (!IsDigit(c))
            wellFormed = false;
    }
    std::int64_t integerPart = 0;
    if (!AccumulateDigits(token, start, point, integerPart))
        return false;
    const std::int64_t exponent = ReadExponent(token, length, exponentMark);

    double v = 0;
    if (wellFormed && FastDecimal(token + start, point - start, token + point + (point < digitsEnd ? 1 : 0),
                                  digitsEnd - point - (point < digitsEnd ? 1 : 0), exponent, v)) {
        if (exponent > 0 && v > NumberLimitAsDouble)
            return false;
    } else if (wellFormed) {
        // Decimal digits: convert them in one correctly rounded step, the
        // exponent included.
        char text[CPdfSyntaxParser::MaxTokenLength + 32];
        std::size_t n = 0;
        text[n++] = '0';
        std::memcpy(text + n, token + start, digitsEnd - start);
        n += digitsEnd - start;
        if (point == digitsEnd)
            text[n++] = '.';
        if (exponent != 0) {
            text[n++] = 'e';
            n = static_cast<std::size_t>(std::to_chars(text + n, text + sizeof(text), exponent).ptr - text);
        }
        const std::from_chars_result result = std::from_chars(text, text + n, v);
        if (result.ec == std::errc::result_out_of_range) {
            if (exponent > 0)
                return false;
            v = 0; // below the smallest double
        } else if (result.ec != std::errc()) {
            return false;
        }
        if (exponent > 0 && v > NumberLimitAsDouble)
            return false;
    } else {
        // Stray signs or letters among the digits: count each byte as the
        // digits are counted, place by place.
        v = static_cast<double>(integerPart);
        double factor = 0.1;
        for (std::size_t i = point + 1; i < digitsEnd; ++i) {
            v += (static_cast<std::uint8_t>(token[i]) - '0') * factor;
            factor /= 10;
        }
        if (exponent > 0 && !ScaleUp(v, exponent))
            return false;
        for (std::int64_t i = 0; i < -exponent && i < MaxExponentSteps && v != 0; ++i)
            v /= 10;
    }
    value = token[0] == '-' ? -v : v;
    return true;
}

} // namespace

CPdfSyntaxParser::CPdfSyntaxParser(Image::CReadImageStream* stream, int ringSize)
    : m_buffer(stream, ringSize), m_keywords(&CStringToEnumFastConverter<TPdfKeyword>::GetInstance(PdfKeywordTable))
{
    CStringToEnumFastConverter<TCMapResourceName>::GetInstance(CMapResourceNameTable);
    m_scratch.reserve(InitialStringCapacity);
}

// Both arenas go with the lexer: no lexeme outlives it.
CPdfSyntaxParser::~CPdfSyntaxParser() = default;

void CPdfSyntaxParser::SelectArena() noexcept
{
    if (Arena().AllocatedSize() > ArenaSwitchSize) {
        m_firstArena = !m_firstArena;
        Arena().Reset();
    }
}

const std::uint8_t* CPdfSyntaxParser::CopyToArena(const std::string& bytes)
{
    auto* copy = static_cast<std::uint8_t*>(Arena().Allocate(bytes.size() + 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = 0;
    return copy;
}

void CPdfSyntaxParser::SkipWhiteSpace()
{
    while (!m_buffer.IsEnd()) {
        const std::uint8_t* begin = m_buffer.Begin();
        const std::uint8_t* limit = m_buffer.Limit();
        const std::uint8_t* p = begin;
        while (p < limit && IsWhite(*p))
            ++p;
        if (p < limit) {
            m_buffer.Consume(static_cast<std::size_t>(p - begin));
            return;
        }
        // White space up to the last byte read: step onto it and on.
        m_buffer.Consume(static_cast<std::size_t>(limit - 1 - begin));
        m_buffer.Advance();
    }
}

void CPdfSyntaxParser::SkipComments()
{
    while (!m_buffer.IsEnd() && m_buffer.Current() == '%') {
        for (;;) {
            if (!m_buffer.Advance())
                return;
            const std::uint8_t c = m_buffer.Current();
            if (c == CR || c == LF)
                break;
        }
        m_buffer.Advance(); // the one line-end byte
        SkipWhiteSpace();
    }
}

bool CPdfSyntaxParser::AdvanceSkippingComments()
{
    if (!m_buffer.Advance())
        return false;
    if (m_buffer.Current() == '%')
        SkipComments();
    return !m_buffer.IsEnd();
}

CPdfLexeme* CPdfSyntaxParser::GetNextLexeme()
{
    SelectArena();
    for (;;) {
        if (m_buffer.IsEnd())
            return nullptr;
        if (!m_inlineData)
            SkipWhiteSpace();
        else if (IsWhite(m_buffer.Current()))
            m_buffer.Advance();
        if (m_inlineData) {
            m_inlineData = false;
            return ReadInlineData();
        }
        if (m_buffer.IsEnd())
            return nullptr;

        const std::uint8_t first = m_buffer.Current();
        if (first == '%') {
            SkipComments();
            continue;
        }
        const std::int64_t start = m_buffer.GetConsumed();
        CPdfLexeme* lexeme = IsDelimiter(first) ? ReadDelimited(first) : ReadRegularToken();
        if (lexeme != nullptr)
            return lexeme;
        // A malformed token: an undefined lexeme in its place, so that a
        // dictionary drops only that entry and its later pairs stay pairs
        // (never stand still on it).
        ++m_skippedTokens;
        if (m_buffer.GetConsumed() == start)
            m_buffer.Advance();
        return NewLexeme<CPdfUndefinedLexeme>("", 0, true);
    }
}

CPdfLexeme* CPdfSyntaxParser::ReadDelimited(std::uint8_t first)
{
    switch (first) {
    case '(':
        return ReadLiteralString();
    case '<':
        if (!m_buffer.IsAvailable(1))
            return nullptr;
        if (m_buffer.Peek(1) == '<') {
            m_buffer.Advance();
            AdvanceSkippingComments();
            return &m_dictionaryBegin;
        }
        return ReadHexString();
    case '>':
        if (AdvanceSkippingComments() && m_buffer.Current() == '>') {
            AdvanceSkippingComments();
            return &m_dictionaryEnd;
        }
        return nullptr; // a single ">"
    case '[':
        m_buffer.Advance();
        return &m_arrayBegin;
    case '{':
        m_buffer.Advance();
        return &m_procedureBegin;
    case ']':
        m_buffer.Advance();
        return &m_arrayEnd;
    case '}':
        m_buffer.Advance();
        return &m_procedureEnd;
    case '/':
        return ReadName();
    default: // ")" outside a string
        m_buffer.Advance();
        return nullptr;
    }
}

void CPdfSyntaxParser::SkipRestOfToken()
{
    while (!m_buffer.IsEnd() && IsRegular(m_buffer.Current()))
        m_buffer.Advance();
}

CPdfLexeme* CPdfSyntaxParser::ReadRegularToken()
{
    char token[MaxTokenLength + 1];
    std::size_t length = 0;
    bool word = false;
    bool real = false;
    bool signInDigits = false;
    std::size_t exponentMark = 0; // position of the last E plus one

    for (;;) {
        const std::uint8_t* begin = m_buffer.Begin();
        const std::uint8_t* limit = m_buffer.Limit();
        const std::uint8_t* p = begin;
        for (; p < limit; ++p) {
            const std::uint8_t c = *p;
            const std::uint8_t cls = ClassTable[c];
            if ((cls & (White | Delimiter)) != 0)
                break;
            if (length == MaxTokenLength) {
                m_buffer.Consume(static_cast<std::size_t>(p - begin));
                SkipRestOfToken();
                return nullptr;
            }
            if ((cls & Number) == 0) {
                word = true;
                real = true;
            } else if (!word) {
                if (c == '.') {
                    real = true;
                } else if ((c == '-' || c == '+') && length > 0) {
                    // A sign is the number's first byte or its exponent's.
                    if ((token[length - 1] | 0x20) != 'e')
                        signInDigits = true;
                    else if (c == '-')
                        real = true;
                } else if ((c | 0x20) == 'e') {
                    exponentMark = length + 1;
                }
            }
            token[length++] = static_cast<char>(c);
        }
        if (p < limit) {
            m_buffer.Consume(static_cast<std::size_t>(p - begin));
            break;
        }
        m_buffer.Consume(static_cast<std::size_t>(limit - 1 - begin));
        if (!m_buffer.Advance())
            break;
    }
    if (length == 0)
        return nullptr;
    token[length] = '\0';

    if (!real) {
        std::int64_t value = 0;
        if (!ComputeInteger(token, length, exponentMark, value))
            return nullptr;
        std::int32_t generation = 0;
        CPdfLexeme* lexeme = nullptr;
        if (PdfNumberSyntax::CanNameObject(value) && ReadReferenceTail(generation))
            lexeme = NewLexeme<CPdfRefLexeme>(static_cast<std::int32_t>(value), generation);
        else
            lexeme = NewLexeme<CPdfIntegerNumberLexeme>(value);
        if (signInDigits)
            lexeme->MarkSignInDigits();
        return lexeme;
    }
    if (!word) {
        double value = 0;
        if (!ComputeReal(token, length, exponentMark, value))
            return nullptr;
        CPdfLexeme* lexeme = NewLexeme<CPdfFloatNumberLexeme>(value);
        if (signInDigits)
            lexeme->MarkSignInDigits();
        return lexeme;
    }
    return ReadWord(token, length);
}

CPdfLexeme* CPdfSyntaxParser::ReadWord(const char* token, std::size_t length)
{
    const TPdfKeyword keyword = m_keywords->StringToEnum(token);
    switch (keyword) {
    case KW_None:
        return NewLexeme<CPdfUndefinedLexeme>(token, length);
    case KW_true:
        return &m_true;
    case KW_false:
        return &m_false;
    case KW_null:
        return &m_null;
    case KW_ID:
        m_inlineData = true;
        break;
    case KW_EI:
        m_inlineData = false;
        break;
    case KW_stream:
        SkipStreamLineEnd();
        break;
    default:
        break;
    }
    return NewLexeme<CPdfCommandLexeme>(keyword);
}

bool CPdfSyntaxParser::ReadReferenceTail(std::int32_t& generation)
{
    // The byte that ended the number is at offset 0; a tail the look-ahead
    // does not hold whole leaves the integer alone.
    if (m_buffer.IsEnd())
        return false;
    const PdfNumberSyntax::TReferenceTail tail =
        PdfNumberSyntax::MatchReferenceTail([this](std::size_t offset) { return ByteAt(static_cast<int>(offset)); });
    if (tail.kind != PdfNumberSyntax::TReferenceTail::Reference)
        return false;
    m_buffer.Skip(static_cast<int>(tail.length));
    generation = tail.generation;
    return true;
}

void CPdfSyntaxParser::SkipStreamLineEnd()
{
    while (!m_buffer.IsEnd() && m_buffer.Current() == Space) {
        if (!m_buffer.Advance())
            return;
    }
    if (m_buffer.IsEnd())
        return;
    if (m_buffer.Current() == LF) {
        m_buffer.Advance();
    } else if (m_buffer.Current() == CR) {
        if (m_buffer.Advance() && m_buffer.Current() == LF)
            m_buffer.Advance();
    }
}

template <class IsPlain> bool CPdfSyntaxParser::AppendPlainRun(IsPlain isPlain)
{
    for (;;) {
        const std::uint8_t* begin = m_buffer.Begin();
        const std::uint8_t* limit = m_buffer.Limit();
        const std::uint8_t* p = begin;
        while (p < limit && isPlain(*p))
            ++p;
        m_scratch.append(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(p - begin));
        if (p < limit) {
            m_buffer.Consume(static_cast<std::size_t>(p - begin));
            return true;
        }
        // Plain up to the last byte read: step onto it and on.
        m_buffer.Consume(static_cast<std::size_t>(limit - 1 - begin));
        if (!m_buffer.Advance())
            return false;
    }
}

CPdfLexeme* CPdfSyntaxParser::ReadName()
{
    m_scratch.clear();
    if (m_scratch.capacity() < InitialNameCapacity)
        m_scratch.reserve(InitialNameCapacity);
    if (m_buffer.Advance()) {
        for (;;) {
            if (!AppendPlainRun([](std::uint8_t c) { return c != '#' && IsRegular(c); }))
                break;
            if (m_buffer.Current() != '#')
                break; // white space or a delimiter ends the name
            const int high = ByteAt(1);
            const int low = high >= 0 ? ByteAt(2) : -1;
            if (low >= 0 && IsHexDigit(static_cast<std::uint8_t>(high)) && IsHexDigit(static_cast<std::uint8_t>(low))) {
                m_scratch.push_back(static_cast<char>(HexValue(static_cast<std::uint8_t>(high)) * 16 +
                                                      HexValue(static_cast<std::uint8_t>(low))));
                m_buffer.Skip(2);
            } else {
                m_scratch.push_back('#');
            }
            if (!m_buffer.Advance())
                break;
        }
    }
    const std::uint8_t* bytes = CopyToArena(m_scratch);
    return NewLexeme<CPdfNameLexeme>(reinterpret_cast<const char*>(bytes), m_scratch.size() + 1);
}

CPdfLexeme* CPdfSyntaxParser::ReadLiteralString()
{
    // "(" as the last byte of the data starts nothing.
    if (!m_buffer.Advance())
        return nullptr;
    m_scratch.clear();
    if (m_scratch.capacity() < InitialStringCapacity)
        m_scratch.reserve(InitialStringCapacity);
    int depth = 0;
    // The string ends at its closing parenthesis or, cut off, at the end of
    // the data with the bytes read so far.
    for (;;) {
        if (!AppendPlainRun([](std::uint8_t c) { return (ClassTable[c] & StringSpecial) == 0; }))
            break;

        const std::uint8_t c = m_buffer.Current();
        if (c == '(') {
            ++depth;
            m_scratch.push_back('(');
            if (!m_buffer.Advance())
                break;
        } else if (c == ')') {
            m_buffer.Advance();
            if (depth == 0)
                break;
            --depth;
            m_scratch.push_back(')');
            if (m_buffer.IsEnd())
                break;
        } else if (c == CR) {
            // CR, LF and CR LF all stand for one LF.
            m_scratch.push_back(LF);
            if (!m_buffer.Advance())
                break;
            if (m_buffer.Current() == LF && !m_buffer.Advance())
                break;
        } else { // a backslash
            if (!m_buffer.Advance())
                break;
            const std::uint8_t e = m_buffer.Current();
            if (e == CR || e == LF) {
                // A backslash at the end of a line joins the lines.
                if (!m_buffer.Advance())
                    break;
                if (e == CR && m_buffer.Current() == LF && !m_buffer.Advance())
                    break;
                continue;
            }
            if (IsOctalDigit(e)) {
                int value = e - '0';
                bool ended = !m_buffer.Advance();
                for (int digits = 1; digits < 3 && !ended && IsOctalDigit(m_buffer.Current()); ++digits) {
                    value = value * 8 + (m_buffer.Current() - '0');
                    ended = !m_buffer.Advance();
                }
                m_scratch.push_back(static_cast<char>(value & 0xFF));
                if (ended)
                    break;
                continue;
            }
            char escaped = 0;
            switch (e) {
            case 'n':
                escaped = '\n';
                break;
            case 'r':
                escaped = '\r';
                break;
            case 't':
                escaped = '\t';
                break;
            case 'b':
                escaped = '\b';
                break;
            case 'f':
                escaped = '\f';
                break;
            default:
                // "(", ")", "\" and any byte that names no escape stand for
                // themselves: only the backslash goes.
                escaped = static_cast<char>(e);
                break;
            }
            m_scratch.push_back(escaped);
            if (!m_buffer.Advance())
                break;
        }
    }
    return NewLexeme<CPdfStringLexeme>(CopyToArena(m_scratch), m_scratch.size());
}

void CPdfSyntaxParser::SkipRestOfHexString()
{
    while (!m_buffer.IsEnd() && m_buffer.Current() != '>')
        m_buffer.Advance();
    m_buffer.Advance();
}

CPdfLexeme* CPdfSyntaxParser::ReadHexString()
{
    m_scratch.clear();
    AdvanceSkippingComments();
    for (;;) {
        while (!m_buffer.IsEnd() && IsWhite(m_buffer.Current()))
            AdvanceSkippingComments();
        if (m_buffer.IsEnd())
            break;
        const std::uint8_t high = m_buffer.Current();
        if (high == '>') {
            AdvanceSkippingComments();
            break;
        }
        if (!IsHexDigit(high)) {
            SkipRestOfHexString();
            return nullptr;
        }
        AdvanceSkippingComments();
        while (!m_buffer.IsEnd() && IsWhite(m_buffer.Current()))
            AdvanceSkippingComments();
        // A lone last digit counts as followed by 0, also when the data ends.
        const std::uint8_t low = m_buffer.IsEnd() ? '>' : m_buffer.Current();
        if (low == '>') {
            m_scratch.push_back(static_cast<char>(HexValue(high) * 16));
            AdvanceSkippingComments();
            break;
        }
        if (!IsHexDigit(low)) {
            SkipRestOfHexString();
            return nullptr;
        }
        m_scratch.push_back(static_cast<char>(HexValue(high) * 16 + HexValue(low)));
        AdvanceSkippingComments();
    }
    return NewLexeme<CPdfStringLexeme>(CopyToArena(m_scratch), m_scratch.size());
}

// "EI" ends inline data only where it stands alone: followed by the end of
// the data, or by white space and then by bytes that may follow an operator
// in a content stream. Image data that happens to hold "EI" rarely passes
// that test.
bool CPdfSyntaxParser::IsInlineDataEnd()
{
    if (m_buffer.Current() != 'E' || ByteAt(1) != 'I')
        return false;
    const int separator = ByteAt(2);
    if (separator < 0)
        return true;
    if (!IsWhite(static_cast<std::uint8_t>(separator)))
        return false;
    for (int offset = 3; offset < 6; ++offset) {
        const int c = ByteAt(offset);
        if (c < 0)
            break;
        // What follows is content text: printable ASCII (a name's "#" among
        // it), not more binary data.
        if (!IsWhite(static_cast<std::uint8_t>(c)) && (c < 0x21 || c > 0x7E))
            return false;
    }
    return true;
}

bool CPdfSyntaxParser::IsInlineDataEndAt(std::int64_t offset)
{
    while (m_buffer.Reach(offset) && IsWhite(m_buffer.Begin()[offset]))
        ++offset;
    if (!m_buffer.Reach(offset + 1) || m_buffer.Begin()[offset] != 'E' || m_buffer.Begin()[offset + 1] != 'I')
        return false;
    if (!m_buffer.Reach(offset + 2))
        return true;
    const std::uint8_t after = m_buffer.Begin()[offset + 2];
    return IsWhite(after) || IsDelimiter(after);
}

std::int64_t CPdfSyntaxParser::FindInlineDataMarker(const char* marker)
{
    const std::size_t length = std::char_traits<char>::length(marker);
    for (std::int64_t offset = 0; m_buffer.Reach(offset + static_cast<std::int64_t>(length) - 1); ++offset) {
        if (std::memcmp(m_buffer.Begin() + offset, marker, length) == 0)
            return offset + static_cast<std::int64_t>(length);
    }
    return 0;
}

CPdfLexeme* CPdfSyntaxParser::ReadInlineData()
{
    const char* marker = m_inlineDataMarker;
    const std::int64_t length = m_inlineDataLength;
    m_inlineDataMarker = nullptr;
    m_inlineDataLength = -1;
    if (m_buffer.IsEnd())
        return nullptr;
    m_scratch.clear();
    if (m_scratch.capacity() < InitialInlineDataCapacity)
        m_scratch.reserve(InitialInlineDataCapacity);
    if (length > 0 && IsInlineDataEndAt(length)) {
        // Unfiltered data of the length their dictionary gives; the white
        // space before EI is the operator's.
        const std::size_t size = static_cast<std::size_t>(length);
        m_scratch.assign(reinterpret_cast<const char*>(m_buffer.Begin()), size);
        m_buffer.Consume(size);
        return NewLexeme<CPdfByteStreamLexeme>(CopyToArena(m_scratch), m_scratch.size());
    }
    if (marker) {
        // Encoded data hold an "EI" of their own only before their end.
        if (const std::int64_t end = FindInlineDataMarker(marker)) {
            const std::size_t size = static_cast<std::size_t>(end);
            m_scratch.assign(reinterpret_cast<const char*>(m_buffer.Begin()), size);
            m_buffer.Consume(size - 1);
            if (!m_buffer.Advance())
                return nullptr; // the data did not end with "EI"
        } else {
            ++m_unterminatedInlineData;
        }
    }
    while (!IsInlineDataEnd()) {
        // Copy up to the next "E" at once.
        const std::uint8_t* begin = m_buffer.Begin();
        const std::uint8_t* limit = m_buffer.Limit();
        const void* found = std::memchr(begin + 1, 'E', static_cast<std::size_t>(limit - begin - 1));
        const std::uint8_t* next = found != nullptr ? static_cast<const std::uint8_t*>(found) : limit - 1;
        m_scratch.append(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(next - begin));
        m_buffer.Consume(static_cast<std::size_t>(next - begin));
        if (found == nullptr) {
            m_scratch.push_back(static_cast<char>(m_buffer.Current()));
            if (!m_buffer.Advance())
                return nullptr; // the data did not end with "EI"
        }
    }
    // The line end before "EI" belongs to the operator, not to the data.
    if (!m_scratch.empty() && m_scratch.back() == '\n') {
        m_scratch.pop_back();
        if (!m_scratch.empty() && m_scratch.back() == '\r')
            m_scratch.pop_back();
    }
    return NewLexeme<CPdfByteStreamLexeme>(CopyToArena(m_scratch), m_scratch.size());
}

} // namespace Quillon
