/*
 * Reads a CMap program as a row of lexemes and reports its content to a target: writing mode,
 * CMaps it builds on, system info, code space ranges, and the text or CID of codes. The main loop
 * in Parse reacts to names and to the keywords that open a block; a block method then reads
 * entries up to its end keyword. The block methods share helpers that read codes and raise an
 * error on a lexeme that does not fit. Parse turns that error into false, and what the target has
 * received by then stays with it.
 */
#include "Fonts/CMapParser.h"

#include "Base/QuillonMessages.h"
#include "Streams/CommonStreams.h"
#include "StringToEnumFastConverter.h"
#include "Syntax/PdfSyntaxParser.h"

#include "Glyphmere/IPostscriptNames.h"
#include "Tsl/Exception.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace Quillon {

namespace {

// The lexer's look-ahead over a CMap program.
constexpr int CMapRingSize = 1024;

// The text of a keyword lexeme: the keywords of the lexer's table come as
// commands, the other words of CMap programs (begincidrange, usecmap) as
// undefined tokens. Empty for any other lexeme.
std::string_view KeywordOf(const CPdfLexeme* lexeme)
{
    if (lexeme->Is(LK_Command)) {
        const TPdfKeyword keyword = lexeme->GetCommand();
        // The command is an index into the table, so a value outside it gives the empty text
        // instead of a read past the end.
        return keyword >= 0 && keyword < KW_Count ? std::string_view(PdfKeywordTable[keyword].name)
                                                  : std::string_view();
    }
    if (lexeme->Is(LK_Undefined)) {
        const auto* word = static_cast<const CPdfUndefinedLexeme*>(lexeme);
        return word->IsMalformed() ? std::string_view() : std::string_view(word->GetText());
    }
    return {};
}

const CPdfStringLexeme* AsString(const CPdfLexeme* lexeme)
{
    return lexeme->Is(LK_String) ? static_cast<const CPdfStringLexeme*>(lexeme) : nullptr;
}

// The big-endian UTF-16 units of a string of an even size.
std::u16string Units(const CPdfStringLexeme& string)
{
    // The bytes D8 3D DE 00 give the units D83D and DE00. An odd last byte would be dropped, so
    // the callers test the size first.
    std::u16string units;
    const std::uint8_t* data = string.GetData();
    for (std::size_t i = 0; i + 1 < string.GetSize(); i += 2)
        units += static_cast<char16_t>((data[i] << 8) | data[i + 1]);
    return units;
}

// The text one code further on: its last character (a surrogate pair counts
// as one) is increased by one; false when that would leave Unicode.
bool Increment(std::u16string& text)
{
    const std::size_t length = text.size();
    if (length == 0)
        return false;
    std::uint32_t last = text[length - 1];
    std::size_t keep = length - 1;
    // The pair D83D DE00 is 0x10000 + (0x3D << 10) + 0x200, which is U+1F600. The next character,
    // U+1F601, is written back as D83D DE01.
    if (last >= 0xDC00 && last <= 0xDFFF && length >= 2 && text[length - 2] >= 0xD800 && text[length - 2] <= 0xDBFF) {
        last = 0x10000 + ((static_cast<std::uint32_t>(text[length - 2]) - 0xD800) << 10) + (last - 0xDC00);
        keep = length - 2;
    }
    const std::uint32_t next = last + 1;
    // U+D7FF has no successor here, since D800 is a surrogate, and U+10FFFF is the last code
    // point. The text is still unchanged at this point.
    if (next > 0x10FFFF || (next >= 0xD800 && next <= 0xDFFF))
        return false;
    // The old character goes with all its units before the new one is added, because the length
    // can change: U+FFFF is one unit, its successor the pair D800 DC00.
    text.resize(keep);
    if (next > 0xFFFF) {
        text += static_cast<char16_t>(0xD800 + ((next - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((next - 0x10000) & 0x3FF));
    } else {
        text += static_cast<char16_t>(next);
    }
    return true;
}

} // namespace

// The parser must not outlive either argument: ParseProgram passes a supplier from its own stack
// and the target of its caller.
CCMapParser::CCMapParser(CPdfLexemesBufferedSupplier* supplier, ICMapProgramTarget* target)
    : m_supplier(supplier), m_target(target)
{
    TSL_CHECK_INTERNAL(supplier && target);
}

CCMapParser::~CCMapParser() = default;

bool CCMapParser::ParseProgram(const std::uint8_t* bytes, std::size_t length, ICMapProgramTarget& target)
{
    // The lexer holds its stream counted.
    Tsl::CPtr<Image::CReadImageStream> data(new CHeldBytesReadStream(bytes, length, u"CMap"));
    Tsl::CPtr<CPdfSyntaxParser> lexer(new CPdfSyntaxParser(data.Get(), CMapRingSize));
    CPdfLexemesBufferedSupplier supplier(lexer.Get());
    CCMapParser parser(&supplier, &target);
    return parser.Parse();
}

// True means that the input came to its end, even when it held nothing of use. False means that an
// error stopped the reading partway.
bool CCMapParser::Parse()
{
    try {
        while (CPdfLexeme* lexeme = m_supplier->Next()) {
            if (lexeme->Is(LK_Name)) {
                // In "/WMode 1 def" the value 1 means vertical, and any other integer means
                // horizontal. A value that is no integer is passed over without a report.
                if (lexeme->GetNameId() == CRN_WMode) {
                    CPdfLexeme* value = m_supplier->Next();
                    if (!value)
                        return true;
                    if (value->Is(LK_IntegerNumber)) {
                        m_target->SetVertical(value->GetInt64() == 1);
                        m_supplier->Next(); // def
                    }
                    continue;
                }
                ReadSystemInfoEntry(lexeme);
                continue;
            }
            const std::string_view keyword = KeywordOf(lexeme);
            if (keyword.empty())
                continue;
            // Blocks not named here, such as beginnotdefrange, need no code of their own: the loop
            // passes over their strings and numbers one by one.
            if (keyword == "begincodespacerange")
                ParseCodeSpace();
            else if (keyword == "beginbfchar")
                ParseBfChar();
            else if (keyword == "beginbfrange")
                ParseBfRange();
            else if (keyword == "begincidchar")
                ParseCIDBlock(false, "endcidchar");
            else if (keyword == "begincidrange")
                ParseCIDBlock(true, "endcidrange");
        }
    } catch (Tsl::CCheckException* e) {
        // Only check exceptions become a false result; others go on to the caller.
        Tsl::CExceptionHolder holder(e);
        return false;
    }
    return true;
}

void CCMapParser::ReadSystemInfoEntry(const CPdfLexeme* key)
{
    // "/Name usecmap", and the entries of a CIDSystemInfo dictionary
    // wherever they stand: "/Registry (Adobe)", "/Supplement 2".
    CPdfLexeme* next = m_supplier->Peek(1);
    if (!next)
        return;
    const Tsl::CString name = key->GetName();
    if (KeywordOf(next) == "usecmap") {
        m_supplier->Next();
        if (!name.IsEmpty())
            m_target->UseCMap(name);
        return;
    }
    Tsl::CString* field = name == "Registry"     ? &m_registry
                          : name == "Ordering"   ? &m_ordering
                          : name == "Supplement" ? &m_supplement
                                                 : nullptr;
    if (!field)
        return;
    if (const CPdfStringLexeme* string = AsString(next))
        *field = Tsl::CString(std::string(reinterpret_cast<const char*>(string->GetData()), string->GetSize()));
    else if (next->Is(LK_IntegerNumber))
        *field = Tsl::Str(next->GetInt64());
    else
        return;
    m_supplier->Next();
    // The target is told after each entry, so early calls can carry texts that are still unset.
    // The last call has all that was found, and a repeated key replaces its earlier value.
    m_target->SetSystemInfo(m_registry, m_ordering, m_supplement);
}

// Inside a block the end of the input is an error, while between blocks Parse takes it as the
// normal end.
CPdfLexeme* CCMapParser::NextRequired()
{
    CPdfLexeme* lexeme = m_supplier->Next();
    if (!lexeme)
        GenerateInvalidFileError();
    return lexeme;
}

// A lexeme without a keyword is data of the block. A keyword other than the expected one raises
// the error, so a block that lacks its end cannot run on into the next.
bool CCMapParser::IsBlockEnd(const CPdfLexeme* lexeme, const char* endKeyword)
{
    const std::string_view keyword = KeywordOf(lexeme);
    if (keyword.empty())
        return false;
    if (keyword != endKeyword)
        GenerateInvalidFileError();
    return true;
}

CCMapParser::CCode CCMapParser::ReadRangeEnd(const CPdfLexeme* lexeme, const CCode& low)
{
    // A range's codes are of the width of its low code: a high code written
    // with more bytes ends the range at the last code of that width.
    CCode high = ReadSourceCode(lexeme);
    if (high.byteCount > low.byteCount && low.byteCount < MaxCodeBytes) {
        // For <20> <01FF> the low code has one byte, so the high code becomes (1 << 8) - 1, which
        // is FF.
        high.value = (std::uint32_t{1} << (8 * low.byteCount)) - 1;
        high.byteCount = low.byteCount;
    }
    return high;
}

// The first byte is the highest: <8140> gives 0x8140 with two bytes. The width is kept beside the
// value because <41> and <0041> are different codes of equal value. Anything but a string of 1 to
// MaxCodeBytes bytes raises the error.
CCMapParser::CCode CCMapParser::ReadSourceCode(const CPdfLexeme* lexeme)
{
    const CPdfStringLexeme* string = AsString(lexeme);
    if (!string || string->GetSize() < 1 || string->GetSize() > MaxCodeBytes)
        GenerateInvalidFileError();
    CCode code;
    code.byteCount = static_cast<std::int32_t>(string->GetSize());
    for (std::size_t i = 0; i < string->GetSize(); ++i)
        code.value = (code.value << 8) | string->GetData()[i];
    return code;
}

void CCMapParser::ParseCodeSpace()
{
    for (;;) {
        CPdfLexeme* lexeme = NextRequired();
        if (IsBlockEnd(lexeme, "endcodespacerange"))
            return;
        const CCode low = ReadSourceCode(lexeme);
        const CCode high = ReadRangeEnd(NextRequired(), low);
        // One width is passed for both ends, that of the low code.
        m_target->AddCodeSpaceRange(low.byteCount, low.value, high.value);
    }
}

// True with an empty text means that the code is stated to have no character; false means that the
// entry cannot be used and the caller leaves it out. A destination that is neither a string nor a
// name raises the error.
bool CCMapParser::DestinationText(const CPdfLexeme* destination, std::u16string& text)
{
    text.clear();
    if (const CPdfStringLexeme* string = AsString(destination)) {
        if (string->GetSize() % 2 != 0)
            return false;
        text = Units(*string);
        // <0000> is no character; a zero unit inside a longer text spoils it.
        if (text.size() == 1 && text[0] == 0) {
            text.clear();
            return true;
        }
        return text.find(u'\0') == std::u16string::npos && !text.empty();
    }
    if (destination->Is(LK_Name)) {
        const Tsl::CString name = destination->GetName();
        if (name == ".notdef")
            return true;
        if (name.IsEmpty())
            return false;
        // The glyph name service is made at the first name that needs it and kept for the
        // following ones.
        if (!m_glyphNames)
            m_glyphNames = Tsl::CreateObject<Glyphmere::IPostscriptNames>(Glyphmere::PostscriptNamesClassName);
        text = m_glyphNames->GetUnicodeText(name).Std();
        return !text.empty();
    }
    GenerateInvalidFileError();
    return false;
}

// Text mappings reach the target through here, so the count runs over all blocks of the program.
// MaxRangeCodes bounds one range; this limit bounds the sum of many.
void CCMapParser::Map(std::uint32_t code, std::int32_t byteCount, const std::u16string& text)
{
    if (++m_mapped > MaxMappedCodes)
        GenerateInvalidFileError();
    m_target->AddTextMapping(code, byteCount, text);
}

void CCMapParser::ParseBfChar()
{
    std::u16string text;
    for (;;) {
        CPdfLexeme* lexeme = NextRequired();
        if (IsBlockEnd(lexeme, "endbfchar"))
            return;
        const CCode code = ReadSourceCode(lexeme);
        // The destination is consumed even when it is of no use, so the next lexeme is again a
        // source code or the end of the block.
        if (DestinationText(NextRequired(), text))
            Map(code.value, code.byteCount, text);
    }
}

void CCMapParser::ParseBfRange()
{
    std::u16string text;
    for (;;) {
        CPdfLexeme* lexeme = NextRequired();
        if (IsBlockEnd(lexeme, "endbfrange"))
            return;
        const CCode low = ReadSourceCode(lexeme);
        const CCode high = ReadRangeEnd(NextRequired(), low);
        // Codes from low to high; a range written backwards maps nothing.
        const std::int64_t count =
            std::min<std::int64_t>(std::int64_t{high.value} - low.value + 1, std::int64_t{MaxRangeCodes});
        CPdfLexeme* destination = NextRequired();

        if (destination->Is(LK_ArrayBegin)) {
            // The elements are gathered before anything is mapped, because their number decides
            // the meaning: a single short one is a start value, several stand for one code each.
            std::vector<std::u16string> elements;
            for (;;) {
                CPdfLexeme* element = NextRequired();
                if (element->Is(LK_ArrayEnd))
                    break;
                const CPdfStringLexeme* string = AsString(element);
                if (!string || string->GetSize() % 2 != 0 || elements.size() >= MaxRangeCodes)
                    GenerateInvalidFileError();
                elements.push_back(Units(*string));
            }
            if (elements.empty())
                GenerateInvalidFileError();
            if (elements.size() == 1 && elements[0].size() <= 1) {
                // One character for the whole range: it counts up.
                text = elements[0];
                for (std::int64_t i = 0; i < count && !text.empty(); ++i) {
                    // A zero start is not mapped but still takes its place: <00> <02> [<0000>]
                    // gives code 01 U+0001 and code 02 U+0002.
                    if (text[0] != 0)
                        Map(static_cast<std::uint32_t>(low.value + i), low.byteCount, text);
                    if (!Increment(text))
                        break;
                }
                continue;
            }
            // <10> <12> needs exactly three elements. A single text of several units fits only a
            // range of one code, as it is not counted up in this form.
            if (elements.size() == 1 ? count != 1 : static_cast<std::int64_t>(elements.size()) != count)
                GenerateInvalidFileError();
            for (std::size_t i = 0; i < elements.size(); ++i) {
                const std::u16string& element = elements[i];
                // <0000> maps its code to the empty text. An empty element, or one with a zero
                // among other units, leaves its code out without moving the codes after it.
                const bool none = element.size() == 1 && element[0] == 0;
                if (none || (!element.empty() && element.find(u'\0') == std::u16string::npos))
                    Map(static_cast<std::uint32_t>(low.value + i), low.byteCount, none ? std::u16string() : element);
            }
            continue;
        }

        if (!DestinationText(destination, text))
            continue;
        std::int64_t i = 0;
        if (text.empty()) {
            // <0000>: the first code has no character, code low + k maps to k.
            Map(low.value, low.byteCount, text);
            text.assign(1, u'\u0001');
            i = 1;
        }
        // <20> <22> <0041> maps 20 to A, 21 to B and 22 to C. When the text cannot be increased,
        // the remaining codes of the range stay unmapped.
        for (; i < count; ++i) {
            Map(static_cast<std::uint32_t>(low.value + i), low.byteCount, text);
            if (!Increment(text))
                break;
        }
    }
}

// A single code is treated as a range whose two ends are equal. Ranges go to the target whole, as
// in <20> <7E> 1, so the limits on text mappings play no part here.
void CCMapParser::ParseCIDBlock(bool range, const char* endKeyword)
{
    for (;;) {
        CPdfLexeme* lexeme = NextRequired();
        if (IsBlockEnd(lexeme, endKeyword))
            return;
        const CCode low = ReadSourceCode(lexeme);
        const CCode high = range ? ReadRangeEnd(NextRequired(), low) : low;
        CPdfLexeme* cid = NextRequired();
        if (!cid->Is(LK_IntegerNumber))
            GenerateInvalidFileError();
        const std::int64_t value = cid->GetInt64();
        // A CID outside 32 bits or a range written backwards drops this entry alone. Its lexemes
        // are already consumed, so the loop goes on with the next one.
        if (value < 0 || value > 0xFFFFFFFFll || high.value < low.value)
            continue;
        m_target->AddCIDRange(low.value, high.value, low.byteCount, static_cast<std::uint32_t>(value));
    }
}

} // namespace Quillon
