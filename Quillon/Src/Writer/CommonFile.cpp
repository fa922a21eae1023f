/*
 * Serializes PDF and FDF syntax onto a write stream: headers, indirect objects, streams,
 * cross-reference tables and trailers, in the layout, line length and line ends of the saving
 * parameters. Values are written recursively from WriteValue or, for values held as flat tokens,
 * from WriteTokenValue. The kind of the last token, the line count and the nesting depth decide
 * which separator the layout table puts before the next token, so whatever writes bytes has to
 * keep these up to date. m_state guards the order of calls: the file header, then objects from
 * header to footer, then the cross-reference data and the end of the file.
 */
#include "Writer/CommonFile.h"

#include "Base/CheckFile.h"
#include "Base/QuillonMessages.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Values/PdfOutputPrecisionParams.h"
#include "Values/PdfUtils.h"
#include "Values/PlainStrings.h"
#include "Quillon/DocumentParams.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace Quillon {

namespace {

constexpr char LineEndCrLf[] = "\r\n";
constexpr char LineEndLf[] = "\n";
// The values the saving parameters give for the line end; the constructor refuses a value other
// than these two.
constexpr std::int32_t LineEndStyleCrLf = 0;
constexpr std::int32_t LineEndStyleLf = 1;

constexpr std::int32_t HeaderMajorVersion = 1;
constexpr std::int32_t HighestHeaderMinorVersion = 7;
// PDF 2.0 has no other minor version yet.
constexpr std::int32_t HeaderMajorVersion2 = 2;
// A comment of four bytes above 127 after the header line tells transfer
// programs that the file is binary.
constexpr char BinaryComment[] = "%\xE2\xE3\xCF\xD3";

// Runs of spaces and tabs are written from these.
constexpr char Spaces[] = "                                                                ";
constexpr char Tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
// The lengths leave out the terminating zero, which must not reach the file. A run longer than the
// text is written in pieces of at most this length.
constexpr std::size_t SpacesLength = sizeof(Spaces) - 1;
constexpr std::size_t TabsLength = sizeof(Tabs) - 1;

// Room for any "%d %d obj" or "%d %d R" text and for a 64-bit decimal.
constexpr std::size_t NumberTextSize = 48;

// The place of a key here is its rank. Layout styles 2 and up write ranked keys first, in this
// order, and the remaining keys after them by their bytes; styles 0 and 1 keep the order of the
// dictionary. A key may stand here once: the constructor of CKeyRanks refuses a second one.
const char* const KeyOrder[] = {
    "Type",
    "Subtype",
    "Linearized",
    "Length",
    "Filter",
    "DecodeParms",
    "F",
    "FFilter",
    "FDecodeParms",
    "DL",
    "N",
    "First",
    "Extends",
    "XRefStm",
    "Size",
    "Index",
    "Prev",
    "W",
    "S",
    "P",
    "Pg",
    "K",
    "Predictor",
    "Colors",
    "BitsPerComponent",
    "Columns",
    "EarlyChange",
    "EndOfLine",
    "EncodedByteAlign",
    "Rows",
    "EndOfBlock",
    "BlackIs1",
    "DamagedRowsBeforeError",
    "JBIG2Globals",
    "ColorTransform",
    "Name",
    "Title",
    "Author",
    "Subject",
    "Keywords",
    "Creator",
    "Producer",
    "CreationDate",
    "ModDate",
    "Trapped",
    "SubFilter",
    "V",
    "CF",
    "StmF",
    "StrF",
    "EFF",
    "Width",
    "Height",
    "ColorSpace",
    "Intent",
    "ImageMask",
    "Mask",
    "Decode",
    "Interpolate",
    "Alternates",
    "SMask",
    "SMaskInData",
    "StructParent",
    "ID",
    "OPI",
    "Metadata",
    "OC",
    "Root",
    "Encrypt",
    "Info",
};
constexpr std::size_t KeyOrderCount = sizeof(KeyOrder) / sizeof(KeyOrder[0]);
// A key added or dropped stops the build until this count is changed with it.
static_assert(KeyOrderCount == 70);

// The rank of a key in KeyOrder, or -1, found through a small table of the
// keys by a hash of their length and first and last bytes: a dictionary's
// entries are ranked each time it is written.
class CKeyRanks {
public:
    CKeyRanks()
    {
        // A slot of -1 is empty and ends a probe. Zero could not serve as the mark, since it is
        // the rank of the first key.
        m_slots.fill(-1);
        for (std::size_t rank = 0; rank < KeyOrderCount; ++rank) {
            const std::string_view key(KeyOrder[rank]);
            std::size_t slot = Hash(key.data(), key.size());
            // A taken slot sends the key on to the next one, wrapping at the end of the table.
            // Find walks the same way, so a key is met before the first empty slot after its hash.
            while (m_slots[slot] >= 0) {
                if (KeyOrder[m_slots[slot]] == key)
                    TSL_INTERNAL_ERROR();
                slot = (slot + 1) % SlotCount;
            }
            m_slots[slot] = static_cast<std::int16_t>(rank);
            // The length is kept so that Find can pass over most unequal keys without comparing
            // bytes.
            m_lengths[rank] = key.size();
        }
    }

    std::int32_t Find(const char* key, std::size_t length) const noexcept
    {
        // Hash reads the first and the last byte, so an empty key has to be turned away before it.
        if (length == 0)
            return -1;
        // The loop has no other end than a match or an empty slot. With 70 keys in 256 slots there
        // are empty ones left, so it stops for a key that is not in the table too.
        for (std::size_t slot = Hash(key, length);; slot = (slot + 1) % SlotCount) {
            const std::int16_t rank = m_slots[slot];
            if (rank < 0)
                return -1;
            if (m_lengths[rank] == length && std::memcmp(KeyOrder[rank], key, length) == 0)
                return rank;
        }
    }

private:
    // More than twice the keys: a probe ends soon on an empty slot.
    static constexpr std::size_t SlotCount = 256;
    static std::size_t Hash(const char* key, std::size_t length) noexcept
    {
        // The bytes are taken as unsigned, or a key with bytes above 127 could give a negative sum
        // and an index outside the table. For "W", of length 1 and byte 87, the sum is 131 + 2697
        // + 609 = 3437, which gives slot 109.
        const auto first = static_cast<unsigned char>(key[0]);
        const auto last = static_cast<unsigned char>(key[length - 1]);
        return (length * 131 + first * 31 + last * 7) % SlotCount;
    }

    std::array<std::int16_t, SlotCount> m_slots{};
    std::array<std::size_t, KeyOrderCount> m_lengths{};
};

const CKeyRanks& GetKeyRanks()
{
    // The table is built on the first call and shared by the serializers from then on; the
    // language makes this first construction happen once even with several threads.
    static const CKeyRanks ranks;
    return ranks;
}

// Bytes a name writes as they are (the others as "#xx"): the regular
// printable ones but the delimiters and the number sign.
constexpr std::array<bool, 256> MakePlainNameBytes()
{
    std::array<bool, 256> plain{};
    // The space, 0x20, lies outside the range and is therefore escaped: a name of the bytes "A B"
    // is written as "/A#20B".
    for (std::size_t b = 0x21; b <= 0x7E; ++b)
        plain[b] = true;
    for (const char c : std::string_view("#%()/<>[]{}"))
        plain[static_cast<unsigned char>(c)] = false;
    return plain;
}
constexpr std::array<bool, 256> PlainNameBytes = MakePlainNameBytes();
// The two upper-case hexadecimal digits of each byte.
struct CHexDigitPairs {
    // Two characters without a terminating zero: they are to be copied by count, not as a string.
    char pairs[256][2];
};
constexpr CHexDigitPairs MakeHexDigitPairs()
{
    constexpr char Digits[] = "0123456789ABCDEF";
    CHexDigitPairs table{};
    for (std::size_t b = 0; b < 256; ++b) {
        // The high half of the byte comes first: 0xA7 gives "A7".
        table.pairs[b][0] = Digits[b >> 4];
        table.pairs[b][1] = Digits[b & 0x0F];
    }
    return table;
}
constexpr CHexDigitPairs HexDigitPairs = MakeHexDigitPairs();
// A name of no more bytes than this that needs no escape is written from a
// buffer on the stack.
constexpr std::size_t ShortNameLength = 127;
// Dictionaries of no more entries than this are sorted by insertion, as the
// standard sort sorts so short a run.
constexpr std::size_t SmallSortCount = 16;

// The strings serve the lookups in a signature dictionary; the views below serve comparisons and
// the writing of keys, which need no string object.
const Tsl::CString KeyContents("Contents");
const Tsl::CString KeyByteRange("ByteRange");
constexpr std::string_view KeyContentsView("Contents");
constexpr std::string_view KeyByteRangeView("ByteRange");
constexpr std::string_view KeySize("Size");
constexpr std::string_view KeyRoot("Root");
constexpr std::string_view KeyInfo("Info");
constexpr std::string_view KeyId("ID");
constexpr std::string_view KeyEncrypt("Encrypt");
constexpr std::string_view KeyPrev("Prev");

// Appends the decimal text of the value; returns the new end.
char* AppendDecimal(char* out, char* end, std::int64_t value)
{
    // The conversion does not depend on the locale and puts no zero after the digits, so callers
    // work with the returned end. Text that does not fit before end is an internal error, not a
    // cut number.
    const std::to_chars_result result = std::to_chars(out, end, value);
    if (result.ec != std::errc())
        TSL_INTERNAL_ERROR();
    return result.ptr;
}

// "first second", as in object headers, references and subsection lines.
char* AppendNumberPair(char* out, char* end, std::int64_t first, std::int64_t second)
{
    out = AppendDecimal(out, end, first);
    // The number may have filled the buffer to its last byte; the check keeps the space from being
    // written past it.
    if (out == end)
        TSL_INTERNAL_ERROR();
    *out++ = ' ';
    return AppendDecimal(out, end, second);
}

char* AppendText(char* out, char* end, const char* text)
{
    const std::size_t length = std::strlen(text);
    // The room left is compared with the length before copying. The terminating zero is not
    // copied.
    if (length > static_cast<std::size_t>(end - out))
        TSL_INTERNAL_ERROR();
    std::memcpy(out, text, length);
    return out + length;
}

// The header format holds two "%d" and "%%" for the percent sign.
Tsl::CString FormatHeader(const Tsl::CString& format, std::int32_t major, std::int32_t minor)
{
    // The text is built by hand from the few forms the formats use: "%%PDF-%d.%d" with 1 and 7
    // gives "%PDF-1.7". A percent sign at the very end stands for itself, while a third "%d" or
    // another letter after the sign is an internal error.
    Tsl::CString text;
    const std::int32_t numbers[] = {major, minor};
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.GetLength(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 == format.GetLength()) {
            text.Append(c);
        } else if (format[i + 1] == '%') {
            text.Append('%');
            ++i;
        } else if (format[i + 1] == 'd' && next < 2) {
            char digits[NumberTextSize];
            const char* end = AppendDecimal(digits, digits + sizeof digits, numbers[next++]);
            text.Append(digits, static_cast<std::size_t>(end - digits));
            ++i;
        } else {
            TSL_INTERNAL_ERROR();
        }
    }
    return text;
}

} // namespace

// Rows: the places of TPlace; columns: layout styles 0 to 4.
const CCommonFile::TStep CCommonFile::LayoutSteps[PlaceCount][LayoutStyleCount] = {
    // BeforeNumber
    {StepSeparate, StepSeparate, StepSeparate, StepSeparate, StepSeparate},
    // BeforeNameOrString
    {StepBreakIfFull, StepBreakIfFull, StepBreakIfFull, StepBreakIfFull, StepBreakIfFull},
    // BeforeArrayOpen
    {StepBreakIfFull, StepBreakIfFull, StepBreakIfFull, StepBreakIfFull, StepNewLineAndIndent},
    // BeforeArrayElement
    {StepNothing, StepNothing, StepSeparate, StepSeparate, StepNewLineAndIndent},
    // BeforeArrayClose
    {StepNothing, StepNothing, StepNothing, StepNothing, StepNewLineAndIndent},
    // AfterArrayClose
    {StepBreakIfFull, StepBreakIfFull, StepBreakIfFull, StepBreakIfFull, StepBreakIfFull},
    // BeforeDictionaryOpen
    {StepBreakIfFull, StepBreakIfFull, StepLineEnd, StepNewLineAndIndent, StepNewLineAndIndent},
    // BeforeKey
    {StepBreakIfFull, StepBreakIfFull, StepLineEnd, StepNewLineAndIndent, StepNewLineAndIndent},
    // BetweenKeyAndValue
    {StepBreakIfFull, StepBreakIfFull, StepSpace, StepSpace, StepSpace},
    // BeforeDictionaryClose
    {StepBreakIfFull, StepBreakIfFull, StepLineEnd, StepNewLineAndIndent, StepNewLineAndIndent},
    // BeforeObjectHeader
    {StepSeparate, StepLineEnd, StepLineEnd, StepLineEnd, StepLineEnd},
    // AfterObjectHeader
    {StepSeparate, StepLineEnd, StepLineEnd, StepLineEnd, StepLineEnd},
    // BeforeStream
    {StepSeparate, StepLineEnd, StepLineEnd, StepLineEnd, StepLineEnd},
    // BeforeObjectEnd
    {StepSeparate, StepLineEnd, StepLineEnd, StepLineEnd, StepLineEnd},
};

CCommonFile::CPdfDictionaryRecord::CPdfDictionaryRecord(std::string_view k, CPdfValue* v, bool note)
    : key(k), value(v), notePosition(note)
{
    // A null value is what WriteRecords takes as the mark of a record made from a token, so a
    // record of a real value must not have one.
    if (!v)
        TSL_INTERNAL_ERROR();
}

// The record names its value by an index into the items of m_tokens, and is good only while
// WriteObjectValue has these tokens set.
CCommonFile::CPdfDictionaryRecord::CPdfDictionaryRecord(std::string_view k, std::uint32_t tokenIndex)
    : key(k), token(tokenIndex), notePosition(false)
{
}

CCommonFile::CCommonFile(IDocument* document, IPdfSavingParams* savingParams, IRenumberingInfo* renumbering,
                         Image::IWriteStream* output, IStringEncryptor* encryptor, bool objectStreamMode,
                         IDocument* scratchDocument)
    : m_document(Tsl::CheckedCast<CDocument>(document)),
      m_scratchDocument(Tsl::CheckedCast<CDocument>(scratchDocument)), m_savingParams(savingParams),
      m_renumbering(renumbering), m_output(output), m_objectStreamMode(objectStreamMode), m_encryptor(encryptor)
{
    // The renumbering and the encryptor may be null: objects then keep their numbers and strings
    // are written in the clear. The two documents, the parameters and the output are required.
    if (!m_document || !m_scratchDocument || !savingParams || !output)
        TSL_INTERNAL_ERROR();
    m_layoutStyle = savingParams->GetLayoutLevel();
    // A style out of range is refused where it would decide a separator.
    const bool knownStyle = m_layoutStyle >= 0 && m_layoutStyle < LayoutStyleCount;
    // The column of the chosen style is copied out of the table, so that Step needs one index.
    // With an unknown style the constructor still succeeds, and the first separator asked for
    // raises the error.
    for (std::int32_t place = 0; place < PlaceCount; ++place)
        m_steps[place] = knownStyle ? LayoutSteps[place][m_layoutStyle] : StepUnknownStyle;
    // A length above the maximum is quietly lowered to it, while one below the minimum is an
    // internal error further down.
    m_lineLength = std::min(savingParams->GetLineLength(), MaxLineLength);
    const CPdfOutputPrecisionParams::TMode mode =
        savingParams->GetAdaptivePrecision() ? CPdfOutputPrecisionParams::ModeAdaptive : CPdfOutputPrecisionParams::ModeFixed;
    m_precisionMode = mode;
    // The serializers of object streams come and go inside a save: only the
    // file's own serializer tells the process which mode is in use.
    if (!objectStreamMode)
        Tsl::CheckedCast<CPdfOutputPrecisionParams>(Tsl::CreateObject(PdfOutputPrecisionParamsClassName))->SetMode(mode);
    m_valueCreator.SetDocument(m_document);
    if (m_lineLength < IPdfSavingParams::MinLineLength)
        TSL_INTERNAL_ERROR();
    switch (savingParams->GetLineEnd()) {
    case LineEndStyleCrLf:
        m_lineEnd = LineEndCrLf;
        break;
    case LineEndStyleLf:
        m_lineEnd = LineEndLf;
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
    // WriteXrefEntry needs this to keep its rows at one width with either line end.
    m_lineEndHasTwoBytes = m_lineEnd.GetLength() == 2;
}

CCommonFile::~CCommonFile() = default;

// Output primitives -------------------------------------------------------------------------------

void CCommonFile::WriteRawOut(const void* bytes, std::int64_t count)
{
    // Bytes gathered earlier belong before these in the file, so they are handed on first.
    HandOnGathered();
    m_output->Write(bytes, count);
    m_position += count;
}

void CCommonFile::HandOnGathered()
{
    if (m_gatheredSize == 0)
        return;
    m_output->Write(m_gathered.get(), static_cast<std::int64_t>(m_gatheredSize));
    m_gatheredSize = 0;
}

void CCommonFile::WriteToken(const char* text, std::size_t length, TToken kind)
{
    // An empty token leaves the last kind as it was. Otherwise the next separator would be chosen
    // for something that is not in the output.
    if (length == 0)
        return;
    WriteRaw(text, static_cast<std::int64_t>(length));
    m_lineCount += static_cast<std::int64_t>(length);
    // The kind tells the next separator what it follows: after a word a space is needed, after an
    // opening or closing token it is not. A wrong kind can run two numbers together.
    m_lastToken = kind;
    // Whatever is taken to stand at the start of a line begins a new one.
    if (kind == TokenLineEnd)
        m_lineCount = 0;
}

void CCommonFile::WriteToken(const CByteArray& text, TToken kind)
{
    WriteToken(reinterpret_cast<const char*>(text.GetData()), text.GetSize(), kind);
}

void CCommonFile::Write(const void* buffer, std::int64_t count)
{
    if (!buffer || count < 0)
        TSL_INTERNAL_ERROR();
    if (count == 0)
        return;
    // The bytes can be anything, so they count as a word. This makes EndStream put a line end
    // after stream data even when the data happens to end in one.
    WriteRaw(buffer, count);
    m_lineCount += count;
    m_lastToken = TokenWord;
}

std::int64_t CCommonFile::Seek(std::int64_t, int)
{
    // Moving through the stream interface is refused, because it would leave the line state
    // unknown. The overload with a bool moves the output; a call with an int as its second
    // argument lands here instead.
    TSL_INTERNAL_ERROR();
}

void CCommonFile::WriteTabs(std::int32_t count)
{
    // One token, written in pieces only for very deep nesting.
    while (count > 0) {
        // With a depth of 0 nothing is written and the last token stays a line end;
        // NewLineAndIndent relies on that at the outermost level.
        const std::size_t piece = std::min<std::size_t>(static_cast<std::size_t>(count), TabsLength);
        WriteToken(Tabs, piece, TokenIndent);
        count -= static_cast<std::int32_t>(piece);
    }
}

// Line primitives ---------------------------------------------------------------------------------

void CCommonFile::WriteLineEnd(bool force)
{
    // Asked for twice in a row, a line end is written once, so callers can ask for one without
    // knowing what was written before. A line count other than zero here means that the books no
    // longer agree. With force an empty line can be made.
    if (!force && m_lastToken == TokenLineEnd) {
        if (m_lineCount != 0)
            TSL_INTERNAL_ERROR();
        return;
    }
    WriteToken(m_lineEnd, TokenLineEnd);
}

void CCommonFile::BreakIfFull()
{
    // The length is tested before a token and not against its size: a token that starts below the
    // limit is written whole, so a line can run past it.
    if (m_lineCount >= m_lineLength)
        WriteLineEnd(false);
}

void CCommonFile::Separate()
{
    // A line end separates as well as a space does. Otherwise a space is written only where two
    // tokens would run together: 12 and 34 become "12 34", while 12 after "[" stays "[12". The
    // space counts as an opening token, so a second call adds nothing.
    if (m_lineCount >= m_lineLength)
        WriteLineEnd(false);
    else if (m_lastToken == TokenWord || m_lastToken == TokenUnclassified)
        WriteToken(" ", 1, TokenOpening);
}

void CCommonFile::Space()
{
    // The space is meant to follow a key, which is a word. After anything else the call is out of
    // place.
    if (m_lastToken != TokenWord && m_lastToken != TokenUnclassified)
        TSL_INTERNAL_ERROR();
    WriteToken(" ", 1, TokenOpening);
}

void CCommonFile::NewLineAndIndent()
{
    // Several places can ask for the same new line. In style 4 an array element that is itself a
    // dictionary asks once as an element and once before its "<<", and gets one line.
    if (m_lastToken == TokenIndent)
        return;
    WriteLineEnd(false);
    WriteTabs(m_depth);
}

void CCommonFile::Step(TPlace place)
{
    // The same dictionary shows the effect of the styles: style 0 gives "<</Type/Page>>", with no
    // space since a name starts with its own delimiter, while style 2 puts each key and the
    // closing ">>" on a line of its own. A number after a key gets its space in style 0 from the
    // BeforeNumber step.
    switch (m_steps[place]) {
    case StepUnknownStyle:
        TSL_INTERNAL_ERROR();
    case StepNothing:
        break;
    case StepSeparate:
        Separate();
        break;
    case StepBreakIfFull:
        BreakIfFull();
        break;
    case StepLineEnd:
        WriteLineEnd(false);
        break;
    case StepNewLineAndIndent:
        NewLineAndIndent();
        break;
    case StepSpace:
        Space();
        break;
    }
}

// Values ------------------------------------------------------------------------------------------

std::int64_t CCommonFile::WriteValue(CPdfValue* value)
{
    if (!value)
        TSL_INTERNAL_ERROR();
    // The kind told, each class is the one of its kind (a value derives
    // from its base alone): no second check through the As accessors.
    switch (value->GetType()) {
    case PdfValueNull:
        return WriteWordValue("null", 4);
    case PdfValueObjRef:
        return WriteReference(*static_cast<CPdfObjRef*>(value));
    case PdfValueDictionary:
        return WriteDictionary(*static_cast<CPdfDictionary*>(value));
    case PdfValueArray:
        return WriteArray(*static_cast<CPdfArray*>(value));
    case PdfValueString:
        return WriteString(*static_cast<CPdfString*>(value), false);
    case PdfValueFloat:
        return WriteReal(static_cast<CPdfFloat*>(value)->GetValue());
    case PdfValueInt:
        return WriteInteger(static_cast<CPdfInt*>(value)->GetValue());
    case PdfValueName:
        return WriteName(*static_cast<CPdfName*>(value));
    case PdfValueBool:
        return static_cast<CPdfBool*>(value)->GetValue() ? WriteWordValue("true", 4) : WriteWordValue("false", 5);
    default:
        TSL_INTERNAL_ERROR();
    }
}

std::int64_t CCommonFile::WriteWordValue(const char* text, std::size_t length)
{
    // The separator comes before the position is read: the returned offset is to point at the
    // word, not at a space or line end. The same holds for the other kinds of value.
    Step(BeforeNumber);
    const std::int64_t start = m_position;
    WriteToken(text, length, TokenWord);
    return start;
}

std::int64_t CCommonFile::WriteInteger(std::int64_t value)
{
    char text[NumberTextSize];
    const char* end = AppendDecimal(text, text + sizeof text, value);
    return WriteWordValue(text, static_cast<std::size_t>(end - text));
}

std::int64_t CCommonFile::WriteReal(double value)
{
    // The number of digits depends on the precision mode and on the value itself, so it is asked
    // for anew for each number.
    const std::int32_t digits = CPdfOutputPrecisionParams::GetPrecision(
        static_cast<CPdfOutputPrecisionParams::TMode>(m_precisionMode), CPdfOutputPrecisionParams::KindMatrix, value);
    m_textBuffer.Empty();
    AppendReal(m_textBuffer, value, digits);
    return WriteWordValue(m_textBuffer.GetBuffer(), m_textBuffer.GetLength());
}

std::int64_t CCommonFile::WriteName(const CPdfName& name)
{
    const CNameBytes& bytes = name.GetNameBytes();
    return WriteName(bytes.GetData(), bytes.GetSize(), name.IsAsRead());
}

std::int64_t CCommonFile::WriteName(const BYTE* bytes, std::size_t length, bool asRead)
{
    // A name begins with a slash, which ends the token before it. The step for names therefore
    // breaks a full line but adds no space.
    Step(BeforeNameOrString);
    const std::int64_t start = m_position;
    WriteNameToken(bytes, length, asRead);
    return start;
}

void CCommonFile::WriteNameToken(const BYTE* bytes, std::size_t length, bool keepZeroBytes)
{
    // A short name whose bytes all stand as they are goes out from here; the
    // others are escaped.
    if (length <= ShortNameLength &&
        std::all_of(bytes, bytes + length, [](BYTE b) { return PlainNameBytes[b]; })) {
        // One byte more than the longest short name leaves room for the slash. An empty name takes
        // this way too and is written as "/" alone.
        char text[ShortNameLength + 1];
        text[0] = '/';
        std::memcpy(text + 1, bytes, length);
        WriteToken(text, length + 1, TokenWord);
        return;
    }
    m_textBuffer.Empty();
    AppendEscapedName(m_textBuffer, bytes, length, keepZeroBytes);
    WriteToken(m_textBuffer, TokenWord);
}

std::int64_t CCommonFile::WriteReference(const CPdfObjRef& reference)
{
    return WriteTargetReference(reference.GetTargetId());
}

bool CCommonFile::FindTarget(std::int64_t targetId, CTargetMemo& memo)
{
    // The memo is emptied before the lookups and gets its target only as the last step. A lookup
    // that fails or throws leaves it empty rather than half filled for another target.
    memo.targetId = -1;
    memo.object = nullptr;
    CPdfObjectsManager& objects = m_document->GetObjectsManager();
    CPdfObjectsManager& scratch = m_scratchDocument->GetObjectsManager();
    Tsl::CPtr<CPdfObject> object;
    // A target the file holds damaged where it is looked up is none a save
    // reaches or writes, and reads as null.
    if (!PassingOverDamage([&] { object = objects.GetTargetObject(targetId); }))
        return false;
    const bool ofDocument = object != nullptr;
    // A target the document does not know may be one of the writer's own objects.
    if (!object) {
        std::int32_t number = -1;
        std::int32_t generation = 0;
        // The second document is asked only when the first has no number for the target. A target
        // that has a number but no object is missing there, and must not be taken for one of the
        // writer's own.
        if (!objects.GetTargetPair(targetId, number, generation) || number == -1)
            object = scratch.GetTargetObject(targetId);
    }
    if (!object)
        return false;
    memo.stamp = objects.GetBindingStamp();
    memo.scratchStamp = scratch.GetBindingStamp();
    memo.object = std::move(object);
    memo.ofDocument = ofDocument;
    // No valid generation is -1, so the next reference formats its text instead of using that of
    // the target which held this memo before.
    memo.writtenGeneration = -1;
    memo.targetId = targetId;
    return true;
}

std::int64_t CCommonFile::WriteTargetReference(std::int64_t targetId)
{
    // Targets whose ids leave the same remainder share a slot and push each other out, which costs
    // a new lookup but nothing else. The unsigned cast keeps a negative id from giving a negative
    // index.
    CTargetMemo& memo = m_targetMemos[static_cast<std::uint64_t>(targetId) % TargetMemoCount];
    // A memo counts only while the binding stamps of both documents are those it was filled under.
    // The id -1 marks an empty memo and so can never be a hit.
    const bool known = memo.targetId == targetId && targetId != -1 &&
                       memo.stamp == m_document->GetObjectsManager().GetBindingStamp() &&
                       memo.scratchStamp == m_scratchDocument->GetObjectsManager().GetBindingStamp();
    if (!known && !FindTarget(targetId, memo))
        return WriteWordValue("null", 4);
    // A memo spares the lookup, not the tests: whether the file holds the object and which number
    // it has are looked at on each call.
    const CPdfObject& object = *memo.object;
    // An object of the document that the file does not hold.
    if (memo.ofDocument && m_writtenObjects && !m_writtenObjects->Contains(object.GetUniqueId()))
        return WriteWordValue("null", 4);
    // A reference to a missing or deleted object reads back as null.
    if (object.GetObjectNumber() <= 0)
        return WriteWordValue("null", 4);
    const std::int32_t number =
        m_renumbering ? m_renumbering->GetNewNumber(object.GetObjectNumber()) : object.GetObjectNumber();
    const std::int32_t generation =
        m_renumbering ? m_renumbering->GetNewGeneration(object.GetGeneration()) : object.GetGeneration();
    if (number < 1 || generation < 0)
        TSL_INTERNAL_ERROR();
    // The text is made again only when the numbers differ from those it was made for. For object
    // 12 of generation 0 it is "12 0 R", with a length of 6.
    if (number != memo.writtenNumber || generation != memo.writtenGeneration) {
        char* const end = memo.text + sizeof memo.text;
        char* out = AppendText(AppendNumberPair(memo.text, end, number, generation), end, " R");
        memo.textLength = static_cast<std::uint8_t>(out - memo.text);
        memo.writtenNumber = number;
        memo.writtenGeneration = generation;
    }
    return WriteWordValue(memo.text, memo.textLength);
}

std::int64_t CCommonFile::WriteString(const CPdfString& string, bool exemptFromEncryption)
{
    // A string begins with its own delimiter, so no space is needed before it. A break has to come
    // before the position is read, or the returned offset would be that of the line end.
    BreakIfFull();
    const std::int64_t start = m_position;
    const CStringBytes& bytes = string.GetStringBytes();
    // Encryption comes before the choice of form: with an encryptor, m_stringForm matters only to
    // exempt strings.
    if (!exemptFromEncryption && m_encryptor) {
        // Cipher text goes out literally whatever the string's flag says.
        m_encryptor->Encrypt(bytes.GetData(), bytes.GetSize(), m_cipherBuffer);
        EncodePdfString(m_cipherBuffer.GetData(), m_cipherBuffer.GetSize(), m_stringBuffer, PdfStringLiteral);
        WriteToken(m_stringBuffer, TokenClosing);
        return start;
    }
    switch (m_stringForm) {
    case StringFormValueText:
        WriteToken(string.ToText(string.IsHexForm()), TokenClosing);
        break;
    case StringFormHex:
        EncodePdfString(bytes.GetData(), bytes.GetSize(), m_stringBuffer, PdfStringHex);
        WriteToken(m_stringBuffer, TokenClosing);
        break;
    case StringFormShorter: {
        // In hexadecimal a string takes two digits a byte and two brackets. For 3 bytes that is 8
        // characters, so a text of 9 or more gives way to the hexadecimal one, and one of 8 is
        // kept.
        const Tsl::CString text = string.ToText(string.IsHexForm());
        if (text.GetLength() > 2 * bytes.GetSize() + 2)
            WriteToken(string.ToHexText(), TokenClosing);
        else
            WriteToken(text, TokenClosing);
        break;
    }
    case StringFormFlag:
        if (string.IsHexForm() && bytes.GetSize() <= ShortHexStringLength) {
            WriteShortHexString(bytes.GetData(), bytes.GetSize());
            break;
        }
        EncodePdfString(bytes.GetData(), bytes.GetSize(), m_stringBuffer,
                        string.IsHexForm() ? PdfStringHex : PdfStringLiteral);
        WriteToken(m_stringBuffer, TokenClosing);
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
    return start;
}

void CCommonFile::WriteShortHexString(const BYTE* bytes, std::size_t length)
{
    // The text EncodePdfString gives in hexadecimal, made on the stack with
    // two digits a byte from one table.
    if (length > ShortHexStringLength)
        TSL_INTERNAL_ERROR();
    // Two digits for each byte and the two angle brackets: the longest string allowed fills the
    // buffer exactly.
    char text[2 * ShortHexStringLength + 2];
    char* out = text;
    *out++ = '<';
    for (std::size_t i = 0; i < length; ++i) {
        std::memcpy(out, HexDigitPairs.pairs[bytes[i]], 2);
        out += 2;
    }
    *out++ = '>';
    WriteToken(text, static_cast<std::size_t>(out - text), TokenClosing);
}

std::int64_t CCommonFile::WriteArray(const CPdfArray& array)
{
    // The element step and the step of the value itself both run. In style 2 the first writes the
    // space and the second finds it there, so names come out as "[/A /B]"; in style 0 they come
    // out as "[/A/B]".
    const std::int64_t start = OpenArray();
    const std::int32_t size = array.GetSize();
    for (std::int32_t i = 0; i < size; ++i) {
        Step(BeforeArrayElement);
        WriteValue(array.GetAt(i));
    }
    CloseArray();
    return start;
}

std::int64_t CCommonFile::OpenArray()
{
    Step(BeforeArrayOpen);
    const std::int64_t start = m_position;
    // The depth rises before the first element, so that elements are indented one tab deeper than
    // the bracket. CloseArray takes it back.
    ++m_depth;
    // With spacing the bracket carries its own space. Neither of the two kinds makes Separate add
    // another before the first element.
    if (m_arraySpacing)
        WriteToken("[ ", 2, TokenClosing);
    else
        WriteToken("[", 1, TokenOpening);
    return start;
}

void CCommonFile::CloseArray()
{
    // The depth goes down before the step, which puts a closing bracket on a line of its own at
    // the indentation of the opening one.
    --m_depth;
    Step(BeforeArrayClose);
    WriteToken("]", 1, TokenClosing);
    Step(AfterArrayClose);
}

void CCommonFile::WriteKey(std::string_view key)
{
    // A key on a line of its own, a space after it: the line end, the key
    // and the space go out as one piece, as the three tokens would.
    const auto* bytes = reinterpret_cast<const BYTE*>(key.data());
    if (m_steps[BeforeKey] == StepLineEnd && m_steps[BetweenKeyAndValue] == StepSpace &&
        key.size() <= ShortNameLength && std::all_of(bytes, bytes + key.size(), [](BYTE b) { return PlainNameBytes[b]; })) {
        // Room for a line end of two bytes, the slash, the longest short name and the space after
        // it.
        char text[2 + 1 + ShortNameLength + 1];
        std::size_t length = 0;
        if (m_lastToken != TokenLineEnd) {
            std::memcpy(text, m_lineEnd.GetBuffer(), m_lineEnd.GetLength());
            length = m_lineEnd.GetLength();
        } else if (m_lineCount != 0) {
            TSL_INTERNAL_ERROR();
        }
        text[length++] = '/';
        std::memcpy(text + length, key.data(), key.size());
        length += key.size();
        text[length++] = ' ';
        WriteRaw(text, static_cast<std::int64_t>(length));
        // The count covers what stands on the new line: the slash, the key and the space, 6 for
        // "Size". The line end belongs to the line before.
        m_lineCount = static_cast<std::int64_t>(key.size()) + 2;
        m_lastToken = TokenOpening;
        return;
    }
    // The general way, for the other layouts and for keys that are long or need escapes. Its
    // result must match that of the short way above wherever both apply.
    Step(BeforeKey);
    // A key keeps its bytes, a zero byte read as "#00" among them, and is
    // written back as it was read.
    WriteNameToken(reinterpret_cast<const BYTE*>(key.data()), key.size(), true);
    Step(BetweenKeyAndValue);
}

void CCommonFile::SortRecords(std::size_t first)
{
    // The order is one of indexes: the records stay where they are.
    const std::size_t end = m_records.GetSize();
    const std::size_t count = end - first;
    // The indexes share one vector across nested dictionaries. An inner dictionary starts where
    // the records of the outer one end, so it does not touch the order the outer one is still
    // walking through. The vector grows and is not shrunk here.
    if (m_order.size() < end)
        m_order.resize(end);
    for (std::size_t i = first; i < end; ++i)
        m_order[i] = static_cast<std::uint32_t>(i);
    // Records in the order they came are the right result for styles 0 and 1, and there is nothing
    // to sort with fewer than two.
    if (count < 2 || m_layoutStyle < 2)
        return;
    const CKeyRanks& ranks = GetKeyRanks();
    for (std::size_t i = first; i < end; ++i) {
        CPdfDictionaryRecordToSort& record = m_records[i];
        const std::int32_t rank = ranks.Find(record.key.data(), record.key.size());
        record.rank = rank >= 0 ? rank : CPdfDictionaryRecordToSort::Unranked;
    }
    const auto* records = m_records.GetData();
    // Ranked keys go before unranked ones: Foo, Length, Type and Bar are written as Type, Length,
    // Bar, Foo.
    const auto before = [records](std::uint32_t left, std::uint32_t right) {
        const CPdfDictionaryRecordToSort& a = records[left];
        const CPdfDictionaryRecordToSort& b = records[right];
        const bool aRanked = a.rank != CPdfDictionaryRecordToSort::Unranked;
        const bool bRanked = b.rank != CPdfDictionaryRecordToSort::Unranked;
        if (aRanked != bRanked)
            return aRanked;
        if (aRanked)
            return a.rank < b.rank;
        // Bytes compared as unsigned, a shorter key before its extensions.
        return a.key < b.key;
    };
    // The pointer is taken after the resize above, which may have moved the vector's memory.
    std::uint32_t* order = m_order.data() + first;
    // The few entries of most dictionaries are put in order one by one, as
    // the library's sort does below its threshold; more are sorted by it.
    if (count > SmallSortCount) {
        std::sort(order, order + count, before);
        return;
    }
    // The part before i is in order already. Larger entries move up one place until the gap is
    // where the taken index belongs.
    for (std::size_t i = 1; i < count; ++i) {
        const std::uint32_t moved = order[i];
        std::size_t at = i;
        for (; at > 0 && before(moved, order[at - 1]); --at)
            order[at] = order[at - 1];
        order[at] = moved;
    }
}

std::int64_t CCommonFile::WriteRecords(std::size_t first, bool close)
{
    // The records from first to the end are this dictionary's; those before it belong to
    // dictionaries still being written around it. The caller pushes them just before the call.
    SortRecords(first);
    Step(BeforeDictionaryOpen);
    const std::int64_t start = m_position;
    ++m_depth;
    WriteToken("<<", 2, TokenClosing);
    std::int64_t noted = NoOffset;
    // Nested dictionaries push their records behind these, so the records
    // are reached by index.
    const std::size_t end = m_records.GetSize();
    for (std::size_t i = first; i < end; ++i) {
        const std::size_t at = m_order[i];
        WriteKey(m_records[at].key);
        // The pointer is copied out, since writing a nested dictionary can grow the record array
        // and move its elements. A reference to the record must not be kept across WriteValue.
        CPdfValue* value = m_records[at].value;
        if (!value) {
            WriteTokenValue(m_records[at].token);
            continue;
        }
        const bool note = m_records[at].notePosition;
        const std::int64_t offset =
            m_records[at].plain ? WriteString(*value->AsString(), true) : WriteValue(value);
        if (note && noted == NoOffset)
            noted = offset;
    }
    // Only the dictionary's own records are taken off, and nested calls have removed theirs by
    // now, so the records of the enclosing dictionary are the last ones again.
    m_records.RemoveAt(first, m_records.GetSize() - first);
    // A signature dictionary is left open here, with the depth still raised, and is closed after
    // its last two entries.
    if (close)
        CloseDictionary();
    // The offset of the first noted value if there is one, otherwise that of the opening "<<".
    return noted == NoOffset ? start : noted;
}

void CCommonFile::CloseDictionary()
{
    --m_depth;
    Step(BeforeDictionaryClose);
    WriteToken(">>", 2, TokenClosing);
}

std::int64_t CCommonFile::WriteDictionary(CPdfDictionary& dictionary)
{
    if (dictionary.GetWriteAsSignature())
        return WriteSignatureDictionary(dictionary);
    // The records take the key as a view and the value as a pointer, so the dictionary has to stay
    // unchanged until WriteRecords is done.
    const std::size_t first = m_records.GetSize();
    const std::int32_t count = dictionary.GetCount();
    std::string_view key;
    for (std::int32_t position = 0; position < count; ++position) {
        CPdfValue* value = dictionary.GetEntryAt(position, key);
        // A signature's value, which readers take as it stands.
        const bool plain = m_encryptor && HoldsPlainString(dictionary, Tsl::CString(key.data(), key.size()), value);
        m_records.Emplace(key, value);
        m_records.GetLast().plain = plain;
    }
    return WriteRecords(first);
}

std::int64_t CCommonFile::WriteSignatureDictionary(CPdfDictionary& dictionary)
{
    // Offsets inside an object stream would mean nothing to a signing host.
    if (m_objectStreamMode)
        TSL_INTERNAL_ERROR();
    CPdfValue* contents = dictionary.Lookup(KeyContents);
    CPdfValue* byteRange = dictionary.Lookup(KeyByteRange);
    if (!contents || !byteRange || contents->GetType() != PdfValueString || byteRange->GetType() != PdfValueArray)
        TSL_INTERNAL_ERROR();
    // The two values are held for the whole writing, as they are used again after the other
    // entries have gone out.
    const Tsl::CPtr<CPdfValue> heldContents(contents);
    const Tsl::CPtr<CPdfValue> heldByteRange(byteRange);
    // The signer is handed the gaps as 32-bit offsets: a signature that
    // would lie beyond them is refused before its gaps are written.
    CheckSignatureOffset(m_position + static_cast<std::int64_t>(2 * contents->AsString()->GetStringBytes().GetSize()) +
                         SignatureByteRangeGap);

    const std::size_t first = m_records.GetSize();
    const std::int32_t count = dictionary.GetCount();
    std::string_view key;
    for (std::int32_t position = 0; position < count; ++position) {
        CPdfValue* value = dictionary.GetEntryAt(position, key);
        // Contents and ByteRange are kept out of the records and written last, in this order and
        // whatever the layout style, since the offsets of their gaps are taken as they go out.
        if (key != KeyContentsView && key != KeyByteRangeView)
            m_records.Emplace(key, value);
    }
    const std::int64_t start = WriteRecords(first, false);

    // Contents in hexadecimal and in the clear, whatever the save encrypts.
    WriteKey(KeyContentsView);
    // The form applies to each string written from now on, so it is put back after this one, also
    // when the writing fails.
    const TStringForm form = std::exchange(m_stringForm, StringFormHex);
    std::int64_t contentsStart = 0;
    try {
        contentsStart = WriteString(*contents->AsString(), true);
    } catch (...) {
        m_stringForm = form;
        throw;
    }
    m_stringForm = form;
    // The gap leaves out the angle brackets. With "<" at offset 1000 and 4 bytes of Contents, the
    // string takes 10 characters, so a is 1001 and b is 1009, the offset of ">": 8 digits lie
    // between them.
    const std::int64_t a = contentsStart + 1;
    const std::int64_t b = m_position - 1;
    CheckSignatureOffset(b);

    WriteKey(KeyByteRangeView);
    WriteToken("[", 1, TokenOpening);
    const std::int64_t c = m_position;
    CheckSignatureOffset(c + SignatureByteRangeGap);
    // The blanks reserve the place of the range, whose numbers are not known yet. They go out raw
    // and do not count towards the line length, so no line break can fall into the gap.
    for (std::int32_t left = SignatureByteRangeGap; left > 0;) {
        const std::int32_t piece = std::min<std::int32_t>(left, static_cast<std::int32_t>(SpacesLength));
        WriteRaw(Spaces, piece);
        left -= piece;
    }
    const std::int64_t d = m_position;
    WriteToken("]", 1, TokenOpening);

    // The array in memory receives the bounds of the two gaps, a to b for Contents and c to d for
    // the range, while the file holds blanks there. What the array held before is lost.
    CPdfArray* range = byteRange->AsArray();
    range->RemoveAll();
    m_signaturePositions.SetSize(0);
    for (const std::int64_t position : {a, b, c, d}) {
        range->Add(CPdfInt::Create(position).Get());
        m_signaturePositions.Add(position);
    }
    CloseDictionary();
    return start;
}

void CCommonFile::CheckSignatureOffset(std::int64_t offset)
{
    // The limit itself still passes. Going over it is reported as something not supported, not as
    // an internal error, because a large file can get there without a mistake in the program.
    if (offset > MaxSignatureOffset)
        Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
}

// The file frame ----------------------------------------------------------------------------------

void CCommonFile::WriteHeader(std::int32_t major, std::int32_t minor)
{
    // Versions 1.0 to 1.7 and 2.0 are accepted, and the header has to be the first thing written.
    const bool known = (major == HeaderMajorVersion && minor >= 0 && minor <= HighestHeaderMinorVersion) ||
                       (major == HeaderMajorVersion2 && minor == 0);
    if (m_state != StateNothingWritten || !known)
        TSL_INTERNAL_ERROR();
    WriteToken(FormatHeader(GetHeaderFormat(), major, minor), TokenWord);
    WriteLineEnd(false);
    WriteToken(BinaryComment, sizeof(BinaryComment) - 1, TokenWord);
    WriteLineEnd(false);
    if (m_lastToken != TokenLineEnd)
        TSL_INTERNAL_ERROR();
    m_state = StateBetweenObjects;
}

std::int64_t CCommonFile::WriteObjectHeader(std::int32_t number, std::int32_t generation)
{
    if (m_state != StateAfterEndOfFile && m_state != StateBetweenObjects)
        TSL_INTERNAL_ERROR();
    // WriteStartXref ends with "%%EOF" and no line end, so an object after it, as in an
    // incremental update, needs one first in layouts that would put a mere space.
    if (m_state == StateAfterEndOfFile)
        WriteLineEnd(false);
    if (number < 1 || generation < 0)
        TSL_INTERNAL_ERROR();
    // In overwrite mode the header has to start exactly at the current position; a separator would
    // push the object off its place.
    if (!m_overwriteMode)
        Step(BeforeObjectHeader);
    // The offset of the object number, which is what a cross-reference entry of the object
    // records.
    const std::int64_t start = m_position;
    char text[NumberTextSize];
    char* const end = text + sizeof text;
    char* out = AppendText(AppendNumberPair(text, end, number, generation), end, " obj");
    WriteToken(text, static_cast<std::size_t>(out - text), TokenWord);
    Step(AfterObjectHeader);
    m_state = StateAfterObjectHeader;
    return start;
}

template <class TWrite> void CCommonFile::WriteGathered(TWrite&& write)
{
    // The buffer is allocated at the first use and kept for later values.
    if (!m_gathered)
        m_gathered = std::make_unique<BYTE[]>(GatheredBytes);
    m_gathering = true;
    try {
        write();
        // The last bytes are handed on while still inside the try block, so a failure of the
        // output also ends gathering and empties the buffer.
        HandOnGathered();
    } catch (...) {
        // What the value had written is dropped with it.
        m_gathering = false;
        m_gatheredSize = 0;
        throw;
    }
    m_gathering = false;
}

std::int64_t CCommonFile::WriteObjectValue(CPdfValue* value)
{
    // Inside an object stream a value has no object header before it, so the state is not asked
    // for there.
    if (m_state != StateAfterObjectHeader && !m_objectStreamMode)
        TSL_INTERNAL_ERROR();
    // In an object stream, whose bytes are dropped whole when its writing
    // fails, the many small tokens of a value go out in one write.
    if (m_objectStreamMode) {
        WriteGathered([&] {
            WriteValue(value);
            FinishObjectValue();
        });
    } else {
        WriteValue(value);
        FinishObjectValue();
    }
    return m_position;
}

std::int64_t CCommonFile::WriteObjectValue(const CPdfQuickValueTokens& tokens)
{
    // The value starts at item 0, hence at least one item is needed. Tokens already set mean a
    // call from within another one, which would replace the items that one is still reading.
    if ((m_state != StateAfterObjectHeader && !m_objectStreamMode) || tokens.GetItems().empty() || m_tokens)
        TSL_INTERNAL_ERROR();
    m_tokens = &tokens;
    // The many small tokens of the value go out in one write.
    try {
        WriteGathered([&] {
            WriteTokenValue(0);
            FinishObjectValue();
        });
    } catch (...) {
        // The tokens belong to the caller and may be gone after the call, so the pointer is
        // cleared on both ways out.
        m_tokens = nullptr;
        throw;
    }
    m_tokens = nullptr;
    return m_position;
}

std::int64_t CCommonFile::WriteObjectValueText(std::basic_string_view<BYTE> text)
{
    // Each value of an object stream starts a line and ends one.
    if (!m_objectStreamMode || m_lastToken != TokenLineEnd || text.empty())
        TSL_INTERNAL_ERROR();
    // The text is passed through unread and has to bring its own line end: marking it as one keeps
    // a second from being added before the next value.
    WriteToken(reinterpret_cast<const char*>(text.data()), text.size(), TokenLineEnd);
    m_state = StateAfterValue;
    return m_position;
}

void CCommonFile::FinishObjectValue()
{
    m_state = StateAfterValue;
    // Outside an object stream the separator is left to the footer, whose step depends on the
    // layout.
    if (m_objectStreamMode)
        WriteLineEnd(false);
}

std::size_t CCommonFile::WriteTokenValue(std::size_t index)
{
    using TKind = CPdfQuickValueTokens::TKind;
    // The result is the index of the item after the value. The items lie flat, a container before
    // its contents and with the end of them: for [1 [2 3] 4] the outer array has end 6 and the
    // inner one, at item 2, has end 5, so the outer loop visits 1, 2 and 5.
    const CPdfQuickValueTokens::CItem& item = m_tokens->GetItems()[index];
    switch (item.kind) {
    case TKind::Integer:
        WriteInteger(item.integer);
        break;
    case TKind::Reference:
        // The number pair becomes a target id first, so the reference goes through the same
        // renumbering and tests for missing objects as one in a value tree.
        WriteTargetReference(m_document->GetObjectsManager().GetOrCreateRefTargetId(
            static_cast<std::int32_t>(item.integer), item.generation));
        break;
    case TKind::Real:
        WriteReal(item.real);
        break;
    case TKind::Name:
        // As a name read from a file.
        WriteName(reinterpret_cast<const BYTE*>(item.text.data()), item.text.size(), true);
        break;
    case TKind::String: {
        Tsl::CPtr<CPdfString> string;
        // A string object is made for the item, so that encryption and the string form are decided
        // in the one place for both kinds of input.
        m_document->GetValueCreator().CreateStringFromBytes(string, reinterpret_cast<const BYTE*>(item.text.data()),
                                                            item.text.size());
        WriteString(*string, false);
        break;
    }
    case TKind::Bool:
        if (item.integer != 0)
            WriteWordValue("true", 4);
        else
            WriteWordValue("false", 5);
        break;
    case TKind::Null:
        WriteWordValue("null", 4);
        break;
    case TKind::Array:
        OpenArray();
        for (std::size_t i = index + 1; i < item.end;) {
            Step(BeforeArrayElement);
            i = WriteTokenValue(i);
        }
        CloseArray();
        return item.end;
    case TKind::Dictionary: {
        const std::size_t first = m_records.GetSize();
        // Keys and values alternate: with a key at i the value is at i + 1, and the next key is
        // where that value ends, which lies further on when it is a container.
        for (std::size_t i = index + 1; i < item.end; i = m_tokens->GetItemEnd(i + 1)) {
            m_records.Emplace(m_tokens->GetItems()[i].text, static_cast<std::uint32_t>(i + 1));
        }
        WriteRecords(first);
        return item.end;
    }
    }
    return index + 1;
}

void CCommonFile::BeginStream(CPdfDictionary* dictionary)
{
    if (m_state != StateAfterObjectHeader || !dictionary)
        TSL_INTERNAL_ERROR();
    // The dictionary goes out in full before the data, so its Length has to be settled by the time
    // of this call.
    WriteDictionary(*dictionary);
    m_state = StateAfterValue;
    Step(BeforeStream);
    WriteToken("stream", 6, TokenWord);
    // The line end after the keyword is written in every layout, since the data starts right
    // behind it.
    WriteLineEnd(false);
}

void CCommonFile::WriteStreamChunk(const BYTE* bytes, std::int32_t count)
{
    if (count < 0 || count > StreamChunkSize)
        TSL_INTERNAL_ERROR();
    Write(bytes, count);
}

std::int64_t CCommonFile::EndStream()
{
    // After data this separates the keyword from the last byte. After an empty stream the line end
    // behind "stream" still counts as the last token, and no second one is written.
    WriteLineEnd(false);
    WriteToken("endstream", 9, TokenWord);
    m_state = StateAfterStream;
    return m_position;
}

std::int64_t CCommonFile::WriteObjectFooter()
{
    if (m_state != StateAfterValue && m_state != StateAfterStream)
        TSL_INTERNAL_ERROR();
    // Either a value or a finished stream must come before; an object header alone cannot be
    // closed. Afterwards the next object or the cross-reference table may start.
    Step(BeforeObjectEnd);
    WriteToken("endobj", 6, TokenWord);
    m_state = StateBetweenObjects;
    return m_position;
}

std::int64_t CCommonFile::WriteXrefTable()
{
    if (m_state != StateAfterEndOfFile && m_state != StateBetweenObjects)
        TSL_INTERNAL_ERROR();
    WriteLineEnd(false);
    // The offset of the keyword, after the line end: the number that WriteStartXref is to be given
    // for this table.
    const std::int64_t start = m_position;
    WriteToken("xref", 4, TokenWord);
    WriteLineEnd(false);
    return start;
}

void CCommonFile::WriteXrefSubsection(std::int32_t first, std::int32_t count)
{
    char text[NumberTextSize];
    char* const end = text + sizeof text;
    // The line holds the first object number and the count of entries: "0 15" announces the
    // objects 0 to 14.
    char* out = AppendNumberPair(text, end, first, count);
    WriteToken(text, static_cast<std::size_t>(out - text), TokenWord);
    WriteLineEnd(false);
}

void CCommonFile::WriteXrefEntry(std::int64_t offset, std::int32_t generation, bool inUse)
{
    constexpr int OffsetDigits = 10;
    constexpr int GenerationDigits = 5;
    if (offset < 0 || generation < 0)
        TSL_INTERNAL_ERROR();
    char row[NumberTextSize];
    char* const end = row + sizeof row;
    char* out = row;
    char digits[NumberTextSize];
    // Fixed widths with leading zeros; a wider number makes the row too long.
    const auto appendPadded = [&](std::int64_t value, int width) {
        // Offset 1234 becomes "0000001234" and generation 0 becomes "00000". Wider numbers are not
        // cut here; the length test at the end refuses the row.
        const char* digitsEnd = AppendDecimal(digits, digits + sizeof digits, value);
        const auto length = static_cast<int>(digitsEnd - digits);
        for (int i = length; i < width; ++i)
            *out++ = '0';
        out = std::copy(static_cast<const char*>(digits), digitsEnd, out);
    };
    appendPadded(offset, OffsetDigits);
    *out++ = ' ';
    appendPadded(generation, GenerationDigits);
    *out++ = ' ';
    *out++ = inUse ? 'n' : 'f';
    // Two bytes of line end: a single-byte line end is preceded by a space.
    if (!m_lineEndHasTwoBytes)
        *out++ = ' ';
    out = AppendText(out, end, m_lineEnd.GetBuffer());
    if (out - row != XrefEntrySize)
        TSL_INTERNAL_ERROR();
    // The row ends in a line end of its own, so it is written as one, and the next row follows
    // without a separator.
    WriteToken(row, XrefEntrySize, TokenLineEnd);
}

std::int64_t CCommonFile::WriteTrailer(std::int32_t size, CPdfValue* root, CPdfValue* info, CPdfValue* id,
                                       CPdfValue* encrypt, std::int64_t previousOffset, bool previousPlaceholder)
{
    if (size < 1)
        TSL_INTERNAL_ERROR();
    WriteLineEnd(false);
    WriteToken("trailer", 7, TokenWord);
    const std::size_t first = m_records.GetSize();
    // The values made here are held by their records.
    const auto addMade = [this](std::string_view key, std::int64_t number, bool note) {
        // The record keeps the value as a plain pointer. The reference moved into it on the last
        // line is what keeps the new number alive until the records are removed.
        Tsl::CPtr<CPdfValue> made(CPdfInt::Create(number).Get());
        m_records.Emplace(key, made.Get(), note);
        m_records.GetLast().held = std::move(made);
    };
    const auto add = [this](std::string_view key, CPdfValue* value) {
        m_records.Emplace(key, value);
        m_records.GetLast().held = value;
    };
    addMade(KeySize, size, false);
    if (root)
        add(KeyRoot, root);
    if (info)
        add(KeyInfo, info);
    if (id)
        add(KeyId, id);
    if (encrypt)
        add(KeyEncrypt, encrypt);
    // Only the placeholder is noted, so with one the result is the offset of its digits, where the
    // real number can be put later; without one it is the offset of the dictionary. The
    // placeholder wins over an offset given with it.
    if (previousPlaceholder) {
        addMade(KeyPrev, PreviousOffsetPlaceholder, true);
    } else if (previousOffset != NoOffset) {
        if (previousOffset <= 0)
            TSL_INTERNAL_ERROR();
        addMade(KeyPrev, previousOffset, false);
    }
    return WriteRecords(first);
}

void CCommonFile::WriteStartXref(std::int64_t offset)
{
    if (m_state != StateBetweenObjects)
        TSL_INTERNAL_ERROR();
    WriteLineEnd(false);
    // With NoOffset the file ends in "%%EOF" alone, without the startxref lines.
    if (offset != NoOffset) {
        WriteToken("startxref", 9, TokenWord);
        WriteLineEnd(false);
        char text[NumberTextSize];
        const char* end = AppendDecimal(text, text + sizeof text, offset);
        WriteToken(text, static_cast<std::size_t>(end - text), TokenWord);
        WriteLineEnd(false);
    }
    WriteToken("%%EOF", 5, TokenWord);
    m_state = StateAfterEndOfFile;
}

// Other operations --------------------------------------------------------------------------------

void CCommonFile::Seek(std::int64_t position, bool atLineStart)
{
    if (position < 0)
        TSL_INTERNAL_ERROR();
    m_output->Seek(position, Image::WriteSeekFromStart);
    m_position = position;
    // At a place that is not the start of a line nothing is known of the byte before it. The
    // unclassified kind makes Separate write a space there, to be sure that two words do not join.
    m_lastToken = atLineStart ? TokenLineEnd : TokenUnclassified;
    if (atLineStart)
        m_lineCount = 0;
}

void CCommonFile::WriteSpaces(std::int32_t count, bool atLineStart)
{
    if (count < 1)
        TSL_INTERNAL_ERROR();
    // Blanks said to stand at a line start leave the line count at zero, and the next line end is
    // then not written a second time.
    const TToken kind = atLineStart ? TokenLineEnd : TokenUnclassified;
    while (count > 0) {
        const std::size_t piece = std::min<std::size_t>(static_cast<std::size_t>(count), SpacesLength);
        WriteToken(Spaces, piece, kind);
        count -= static_cast<std::int32_t>(piece);
    }
}

void CCommonFile::WritePaddedNumber(std::int64_t value)
{
    char text[NumberTextSize];
    char* out = AppendDecimal(text, text + sizeof text, value);
    if (out - text > PaddedNumberWidth)
        TSL_INTERNAL_ERROR();
    // The text is filled up with spaces to a fixed width, so that a number written over it later
    // covers the same bytes however many digits it has.
    while (out - text < PaddedNumberWidth)
        *out++ = ' ';
    WriteToken(text, PaddedNumberWidth, TokenUnclassified);
}

CCommonFile::CWriteMark CCommonFile::GetWriteMark() const noexcept
{
    // The mark holds the books of the serializer, not the bytes: the output keeps what has been
    // written.
    return CWriteMark{m_position, m_lineCount, m_lastToken, m_state, m_depth};
}

void CCommonFile::ResetToWriteMark(const CWriteMark& mark)
{
    // Going forward is refused, as the line state of a place not yet reached is unknown.
    if (mark.position < 0 || mark.position > m_position)
        TSL_INTERNAL_ERROR();
    m_position = mark.position;
    m_lineCount = mark.lineCount;
    m_lastToken = mark.lastToken;
    m_state = mark.state;
    m_depth = mark.depth;
    // A value that failed halfway can have left its records behind, and they would be taken for
    // those of an enclosing dictionary. The string form goes back to its usual setting as well.
    m_stringForm = StringFormFlag;
    m_records.RemoveAt(0, m_records.GetSize());
}

// The two file kinds ------------------------------------------------------------------------------

CPdfFile::~CPdfFile() = default;

Tsl::CString CPdfFile::GetHeaderFormat() const
{
    // FormatHeader turns the doubled sign into one, so version 1.7 gives "%PDF-1.7".
    return Tsl::CString("%%PDF-%d.%d");
}

CFdfFile::~CFdfFile() = default;

Tsl::CString CFdfFile::GetHeaderFormat() const
{
    // The two kinds of file differ here in the letters of the first line; the version numbers are
    // filled in the same way.
    return Tsl::CString("%%FDF-%d.%d");
}

} // namespace Quillon
