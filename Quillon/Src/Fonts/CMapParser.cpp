#include "Fonts/CMapParser.h"

#include "Base/QuillonMessages.h"
#include "Tsl/Exception.h"

#include <atomic>

namespace Quillon {

namespace {

std::atomic<TGlyphNameResolver> g_glyphNameResolver{nullptr};

int HexDigit(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The value of exactly `count` hexadecimal digits from `start`; -1 when any
// is none.
std::int64_t HexValue(const Tsl::CString& text, std::size_t start, std::size_t count)
{
    std::int64_t value = 0;
    for (std::size_t i = start; i < start + count; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

void AppendCodePoint(Tsl::CUnicodeString& text, std::uint32_t codePoint)
{
    if (codePoint > 0xFFFF) {
        codePoint -= 0x10000;
        text.Append(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
        text.Append(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    } else {
        text.Append(static_cast<char16_t>(codePoint));
    }
}

// The text one unit further on: its last character (a surrogate pair counts
// as one) is increased by `step`; a character that would leave Unicode, or
// a lone surrogate, leaves nothing.
Tsl::CUnicodeString Advance(const Tsl::CUnicodeString& text, std::uint32_t step)
{
    const std::size_t length = text.GetLength();
    if (length == 0)
        return text;
    std::uint32_t last = text[length - 1];
    std::size_t keep = length - 1;
    if (last >= 0xDC00 && last <= 0xDFFF && length >= 2 && text[length - 2] >= 0xD800 && text[length - 2] <= 0xDBFF) {
        last = 0x10000 + ((static_cast<std::uint32_t>(text[length - 2]) - 0xD800) << 10) + (last - 0xDC00);
        keep = length - 2;
    }
    const std::uint64_t next = std::uint64_t{last} + step;
    if (next > 0x10FFFF || (next >= 0xD800 && next <= 0xDFFF))
        return Tsl::CUnicodeString();
    Tsl::CUnicodeString result = text.Mid(0, keep);
    AppendCodePoint(result, static_cast<std::uint32_t>(next));
    return result;
}

} // namespace

TGlyphNameResolver SetGlyphNameResolver(TGlyphNameResolver resolver)
{
    return g_glyphNameResolver.exchange(resolver);
}

std::uint32_t ResolveAlgorithmicGlyphName(const Tsl::CString& glyphName)
{
    const std::size_t length = glyphName.GetLength();
    if (length == 7 && glyphName.Left(3) == "uni") {
        const std::int64_t value = HexValue(glyphName, 3, 4);
        if (value > 0 && (value < 0xD800 || value > 0xDFFF))
            return static_cast<std::uint32_t>(value);
        return 0;
    }
    if (length >= 5 && length <= 7 && glyphName[0] == 'u') {
        const std::int64_t value = HexValue(glyphName, 1, length - 1);
        if (value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
            return static_cast<std::uint32_t>(value);
    }
    return 0;
}

CCMapParser::CCMapParser(CPdfLexemesBufferedSupplier* supplier, IUnicodeCMapObject* target)
    : m_supplier(supplier), m_target(target)
{
    TSL_CHECK_INTERNAL(supplier && target);
}

void CCMapParser::Parse()
{
    try {
        while (CPdfLexeme* lexeme = m_supplier->Next()) {
            switch (lexeme->GetKind()) {
            case LK_Name:
                if (lexeme->GetNameId() == CRN_WMode) {
                    CPdfLexeme* value = m_supplier->Next();
                    if (!value)
                        return;
                    if (value->Is(LK_IntegerNumber)) {
                        m_target->SetVertical(value->GetInt64() == 1);
                        m_supplier->Next(); // def
                    }
                }
                break;
            case LK_Command:
                if (lexeme->GetCommand() == KW_beginbfchar)
                    ParseBfChar();
                else if (lexeme->GetCommand() == KW_beginbfrange)
                    ParseBfRange();
                break;
            default:
                break;
            }
        }
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
    }
}

CPdfLexeme* CCMapParser::NextRequired()
{
    CPdfLexeme* lexeme = m_supplier->Next();
    if (!lexeme)
        GenerateInvalidFileError();
    return lexeme;
}

bool CCMapParser::IsBlockEnd(const CPdfLexeme* lexeme, TPdfKeyword endKeyword)
{
    if (!lexeme->Is(LK_Command))
        return false;
    if (lexeme->GetCommand() != endKeyword)
        GenerateInvalidFileError();
    return true;
}

std::uint32_t CCMapParser::ReadSourceCode(CPdfLexeme* lexeme, bool& twoByte)
{
    if (!lexeme->Is(LK_String))
        GenerateInvalidFileError();
    const auto* string = static_cast<const CPdfStringLexeme*>(lexeme);
    const std::size_t size = string->GetSize();
    if (size != 1 && size != 2)
        GenerateInvalidFileError();
    const std::uint8_t* data = string->GetData();
    twoByte = size == 2;
    return twoByte ? (std::uint32_t{data[0]} << 8) | data[1] : data[0];
}

namespace {

// The big-endian UTF-16 units of a string lexeme of an even size.
Tsl::CUnicodeString Units(const CPdfStringLexeme& string)
{
    Tsl::CUnicodeString units;
    const std::uint8_t* data = string.GetData();
    for (std::size_t i = 0; i + 1 < string.GetSize(); i += 2)
        units.Append(static_cast<char16_t>((data[i] << 8) | data[i + 1]));
    return units;
}

} // namespace

std::uint32_t CCMapParser::ResolveGlyphName(const CPdfLexeme* lexeme) const
{
    const Tsl::CString name = lexeme->GetName();
    if (name.IsEmpty())
        return 0;
    const TGlyphNameResolver resolver = g_glyphNameResolver.load();
    return resolver ? resolver(name) : ResolveAlgorithmicGlyphName(name);
}

void CCMapParser::MapUnits(std::uint32_t code, const Tsl::CUnicodeString& units, bool twoByte)
{
    if (units.GetLength() == 1) {
        if (units[0] != 0)
            m_target->AddCharMapping(code, units[0], twoByte);
    } else if (units.GetLength() > 1) {
        m_target->AddTextMapping(code, units, twoByte);
    }
}

void CCMapParser::ParseBfChar()
{
    for (;;) {
        CPdfLexeme* lexeme = NextRequired();
        if (IsBlockEnd(lexeme, KW_endbfchar))
            return;
        bool twoByte = false;
        const std::uint32_t code = ReadSourceCode(lexeme, twoByte);
        CPdfLexeme* destination = NextRequired();
        if (destination->Is(LK_String)) {
            const auto* string = static_cast<const CPdfStringLexeme*>(destination);
            if (string->GetSize() % 2 != 0)
                continue;
            const Tsl::CUnicodeString units = Units(*string);
            // A text with a zero unit is dropped as a whole.
            bool zero = false;
            for (std::size_t i = 0; i < units.GetLength(); ++i)
                zero = zero || units[i] == 0;
            if (!zero)
                MapUnits(code, units, twoByte);
        } else if (destination->Is(LK_Name)) {
            const std::uint32_t value = ResolveGlyphName(destination);
            Tsl::CUnicodeString units;
            if (value != 0)
                AppendCodePoint(units, value);
            MapUnits(code, units, twoByte);
        } else {
            GenerateInvalidFileError();
        }
    }
}

void CCMapParser::ParseBfRange()
{
    for (;;) {
        CPdfLexeme* lexeme = NextRequired();
        if (IsBlockEnd(lexeme, KW_endbfrange))
            return;
        bool twoByte = false;
        const std::uint32_t low = ReadSourceCode(lexeme, twoByte);
        bool highTwoByte = false;
        const std::uint32_t high = ReadSourceCode(NextRequired(), highTwoByte);
        CPdfLexeme* destination = NextRequired();
        // Codes from low to high; a range written backwards maps nothing.
        const std::int64_t count = std::int64_t{high} - low + 1;

        if (destination->Is(LK_ArrayBegin)) {
            std::vector<Tsl::CUnicodeString> elements;
            for (;;) {
                CPdfLexeme* element = NextRequired();
                if (element->Is(LK_ArrayEnd))
                    break;
                if (!element->Is(LK_String))
                    GenerateInvalidFileError();
                const auto* string = static_cast<const CPdfStringLexeme*>(element);
                if (string->GetSize() % 2 != 0 || elements.size() >= MaxRangeCodes)
                    GenerateInvalidFileError();
                elements.push_back(Units(*string));
            }
            if (elements.empty())
                GenerateInvalidFileError();
            if (elements.size() == 1) {
                const Tsl::CUnicodeString& text = elements[0];
                if (text.GetLength() <= 1) {
                    const std::uint32_t unit = text.IsEmpty() ? 0 : text[0];
                    for (std::int64_t i = 0; i < count && unit + i <= 0xFFFF; ++i)
                        if (unit + i != 0)
                            m_target->AddCharMapping(static_cast<std::uint32_t>(low + i),
                                                     static_cast<char16_t>(unit + i), twoByte);
                } else {
                    if (count != 1)
                        GenerateInvalidFileError();
                    m_target->AddTextMapping(low, text, twoByte);
                }
            } else {
                if (static_cast<std::int64_t>(elements.size()) != count)
                    GenerateInvalidFileError();
                for (std::size_t i = 0; i < elements.size(); ++i)
                    MapUnits(static_cast<std::uint32_t>(low + i), elements[i], twoByte);
            }
            continue;
        }

        // A destination of several units: each code maps to the text with its
        // last character one further on (a surrogate pair stays a pair).
        if (destination->Is(LK_String) && static_cast<const CPdfStringLexeme*>(destination)->GetSize() > 2 &&
            static_cast<const CPdfStringLexeme*>(destination)->GetSize() % 2 == 0) {
            const Tsl::CUnicodeString first = Units(*static_cast<const CPdfStringLexeme*>(destination));
            for (std::int64_t i = 0; i < count; ++i) {
                const Tsl::CUnicodeString text = Advance(first, static_cast<std::uint32_t>(i));
                if (text.IsEmpty())
                    break;
                MapUnits(static_cast<std::uint32_t>(low + i), text, twoByte);
            }
            continue;
        }

        std::uint32_t value = 0;
        if (destination->Is(LK_String)) {
            const auto* string = static_cast<const CPdfStringLexeme*>(destination);
            if (string->GetSize() == 2)
                value = (std::uint32_t{string->GetData()[0]} << 8) | string->GetData()[1];
        } else if (destination->Is(LK_Name)) {
            value = ResolveGlyphName(destination) & 0xFFFF;
        } else {
            GenerateInvalidFileError();
        }
        std::uint32_t code = low;
        if (value == 0) {
            // The first code gets no mapping: code low + k maps to k.
            ++code;
            value = 1;
        }
        for (; code <= high; ++code, ++value) {
            m_target->AddCharMapping(code, static_cast<char16_t>(value), twoByte);
            if (code == 0xFFFF || value == 0xFFFF)
                break;
        }
    }
}

} // namespace Quillon
