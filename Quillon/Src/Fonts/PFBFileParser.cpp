/*
 * Splits a Type 1 font program into clear text, private part and trailer, decrypts the private
 * part, and can read its name and encoding, drop unused glyphs and write it encrypted again. The
 * parts live in m_segments, which Parse fills and the later steps read or replace. Load comes
 * first, then ParseProgram or Parse, then any subsetting, and WriteSegments last, because it
 * encrypts the private part in place. Entries are found by searching and splitting the text,
 * without running any PostScript. Damage is reported as ERR_QUILLON_UNSUPPORTED_FONT with the
 * font's name.
 */
#include "Fonts/PFBFileParser.h"

#include "Fonts/PFBFileParserTables.h"
#include "Fonts/PhysicalFont.h"
#include "Glyphmere/IPostscriptNames.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Quillon {

const Tsl::CError ERR_QUILLON_UNSUPPORTED_FONT("ERR_QUILLON_UNSUPPORTED_FONT");

namespace {

constexpr std::int32_t ToEndOfData = 0x7FFFFFFF;
// Both keys start the same cipher. The private part is one stream and each encrypted charstring
// inside it is another, so a charstring's bytes are decrypted twice before they can be read.
constexpr std::uint16_t EexecKey = 55665;
constexpr std::uint16_t CharstringKey = 4330;
// The cipher's step is computed in 32 unsigned bits: (c + r) * 52845 exceeds an int.
constexpr std::uint32_t CryptMultiplier = 52845;
constexpr std::uint32_t CryptIncrement = 22719;

using CBytes = Tsl::CArray<unsigned char>;

bool IsWhite(unsigned char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsHex(unsigned char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Expects a character that IsHex accepts. Setting bit 0x20 folds the case: "F" (0x46) becomes "f"
// (0x66), and 0x66 - 0x61 + 10 = 15.
int HexValue(unsigned char c) noexcept
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

std::string_view View(const CBytes& bytes) noexcept
{
    return std::string_view(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

// The position just after the first occurrence of the pattern at or after `from`; -1 when
// there is none.
std::int64_t Find(const CBytes& bytes, std::int64_t from, std::string_view pattern)
{
    const std::string_view text = View(bytes);
    // The -1 of an earlier failed search comes back as -1, so a caller may chain two searches and
    // check the last one.
    if (from < 0 || static_cast<std::size_t>(from) > text.size())
        return -1;
    const std::size_t at = text.find(pattern, static_cast<std::size_t>(from));
    // The answer is the end of the match: "eexec" at 100 gives 105. A caller that needs the start
    // takes the pattern's length off again.
    return at == std::string_view::npos ? -1 : static_cast<std::int64_t>(at + pattern.size());
}

void Decrypt(unsigned char* bytes, std::size_t count, std::uint16_t key) noexcept
{
    std::uint16_t r = key;
    for (std::size_t i = 0; i < count; ++i) {
        // The key advances on the encrypted byte, so that byte is saved before the plain one
        // replaces it. Encrypt feeds back the byte it has just made, which takes both through the
        // same keys and lets one undo the other. With EexecKey the first byte is combined with
        // 55665 >> 8 = 217.
        const unsigned char c = bytes[i];
        bytes[i] = static_cast<unsigned char>(c ^ (r >> 8));
        r = static_cast<std::uint16_t>((std::uint32_t{c} + r) * CryptMultiplier + CryptIncrement);
    }
}

void Encrypt(unsigned char* bytes, std::size_t count, std::uint16_t key) noexcept
{
    std::uint16_t r = key;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i] ^ (r >> 8));
        bytes[i] = c;
        r = static_cast<std::uint16_t>((std::uint32_t{c} + r) * CryptMultiplier + CryptIncrement);
    }
}

// An integer token: optional sign and decimal digits, within 32 bits.
bool ParseInteger(std::string_view token, std::int64_t& value) noexcept
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '-' || token[i] == '+'))
        negative = token[i++] == '-';
    // At most ten digits keep the sum well within 64 bits. The range is judged at the end:
    // "2147483648" fails, "-2147483648" passes.
    if (i == token.size() || token.size() - i > 10)
        return false;
    std::int64_t v = 0;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9')
            return false;
        v = v * 10 + (token[i] - '0');
    }
    // The value is stored before its range is judged, so it may have changed even when the answer
    // is false.
    value = negative ? -v : v;
    return value >= INT32_MIN && value <= INT32_MAX;
}

// Reads the PostScript tokens of one part without interpreting them.
class CTokenReader {
public:
    // The reader keeps references to the bytes and the font name, and its tokens are views into
    // the bytes. Both must outlive it, and the bytes must not be replaced while a token is in use.
    CTokenReader(const CBytes& bytes, std::int64_t position, const Tsl::CUnicodeString& fontName)
        : m_bytes(bytes), m_position(position), m_fontName(fontName)
    {
    }

    std::int64_t GetPosition() const noexcept { return m_position; }
    void SetPosition(std::int64_t position) noexcept { m_position = position; }

    // The next token; a part that ends before a token is complete is damage.
    std::string_view Next()
    {
        const std::size_t size = m_bytes.GetSize();
        const unsigned char* data = m_bytes.GetData();
        // The position is brought into the part first, so one set at or past its end leads to Fail
        // and not to a read out of range.
        std::size_t at =
            static_cast<std::size_t>(std::clamp<std::int64_t>(m_position, 0, static_cast<std::int64_t>(size)));
        while (at < size && IsWhite(data[at]))
            ++at;
        const std::size_t start = at;
        while (at < size) {
            const unsigned char c = data[at];
            if (IsWhite(c))
                break;
            // An opening delimiter ends the token before it, a closing one belongs to the token it
            // ends: "/A{B}" reads as "/A" and "{B}". A string with a space comes in pieces, "(My"
            // and "Font)". A zero byte ends a token too, since strchr also finds the terminator of
            // its string.
            if (at != start && std::strchr("({<[/%", c) != nullptr)
                break;
            ++at;
            if (std::strchr(")}>]", c) != nullptr)
                break;
        }
        if (at >= size)
            Fail(); // a token that is the last thing of its part is never answered
        m_position = static_cast<std::int64_t>(at);
        return std::string_view(reinterpret_cast<const char*>(data) + start, at - start);
    }

    [[noreturn]] void Fail() const { Tsl::GenerateCheck(ERR_QUILLON_UNSUPPORTED_FONT, m_fontName); }
    void Check(bool condition) const
    {
        if (!condition)
            Fail();
    }

private:
    const CBytes& m_bytes;
    std::int64_t m_position;
    const Tsl::CUnicodeString& m_fontName;
};

std::string_view Trim(std::string_view text) noexcept
{
    while (!text.empty() && IsWhite(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && IsWhite(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The Unicode value of a glyph name, with or without its slash; 0 when none.
int UnicodeOfName(Glyphmere::IPostscriptNames& names, std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    if (name.empty())
        return 0;
    const Tsl::CString glyphName{std::string(name)};
    if (const int unicode = names.GetUnicode(glyphName) & 0xFFFF)
        return unicode;
    // The names of the dingbats program stand for its dingbats.
    const Tsl::CUnicodeString dingbat = names.GetDingbatText(glyphName);
    // A dingbat text of several units has no single value and counts as none.
    return dingbat.GetLength() == 1 ? dingbat[0] : 0;
}

// Where an explicit encoding array starts, or the name of a named encoding.
struct CEncodingPlace {
    bool IsArray = false;
    // The size the array declares, 256 in "/Encoding 256 array". It only bounds the entries read,
    // as the list may hold fewer.
    std::int64_t Count = 0;
    std::int64_t FirstDup = -1; // the position of the first "dup"
    std::string Name;
};

// One entry "dup code /name put" of an encoding array.
struct CEncodingEntry {
    std::int64_t Start = 0; // where its "dup" begins
    std::int64_t End = 0;   // just after its "put"
    std::int64_t Code = 0;
    std::string Name; // with its slash
};

// The keywords that read a charstring's bytes and end its entry: "RD" and
// "ND", "-|" and "|-", and any name the private part defines as one of them
// ("/name {string currentfile exch readstring pop} ... def" and
// "/name {noaccess def} ... def").
class CCharstringKeywords {
public:
    explicit CCharstringKeywords(const CBytes& secret)
    {
        const std::string_view text = View(secret);
        AddDefined(text, "currentfile exch readstring pop", m_read);
        AddDefined(text, "noaccess def", m_end);
    }
    bool IsRead(std::string_view token) const { return Holds(m_read, token); }
    bool IsEnd(std::string_view token) const { return Holds(m_end, token); }

private:
    static bool Holds(const std::vector<std::string>& names, std::string_view token)
    {
        return std::find(names.begin(), names.end(), token) != names.end();
    }
    // The name defined by each procedure whose body holds `body`: the body
    // stands within braces, and the name, with its slash, just before them.
    static void AddDefined(std::string_view text, std::string_view body, std::vector<std::string>& names)
    {
        // The two standard names count towards this limit, so at most 14 defined ones are added.
        // It keeps the search made for each charstring short.
        constexpr std::size_t MaxDefinitions = 16;
        for (std::size_t at = text.find(body); at != std::string_view::npos && names.size() < MaxDefinitions;
             at = text.find(body, at + body.size())) {
            std::size_t brace = text.rfind('{', at);
            // The body must begin within 16 bytes of its opening brace, with no closing brace
            // between them. In "{string currentfile exch ..." the distance is 8. The same words
            // outside a procedure, such as a "noaccess def" that ends a charstring, are passed
            // over.
            if (brace == std::string_view::npos || at - brace > 16 || text.find('}', brace) < at)
                continue;
            std::size_t end = brace;
            while (end > 0 && IsWhite(static_cast<unsigned char>(text[end - 1])))
                --end;
            std::size_t start = end;
            // Walks back over at most 32 characters to the slash. "/-| {string ..." gives "-|",
            // stored without its slash because that is how the keyword stands after a charstring's
            // length.
            while (start > 0 && end - start < 32 && text[start - 1] != '/' &&
                   !IsWhite(static_cast<unsigned char>(text[start - 1])))
                --start;
            if (start == 0 || start == end || text[start - 1] != '/')
                continue;
            const std::string name(text.substr(start, end - start));
            if (!Holds(names, name))
                names.push_back(name);
        }
    }

    std::vector<std::string> m_read{"RD", "-|"};
    std::vector<std::string> m_end{"ND", "|-"};
};

// One charstring "/name length RD <bytes> ND".
struct CCharstring {
    std::string Name; // with its slash
    // DataStart and End are offsets into the decrypted private part, so they hold only until that
    // part is replaced.
    std::int64_t DataStart = 0;
    std::int64_t Length = 0;
    std::int64_t End = 0; // just after its "ND"
};

} // namespace

CPFBFileParser::CPFBFileParser(const Tsl::CArray<unsigned char>& data, const Tsl::CUnicodeString& fontName)
{
    Load(data, fontName);
}

// Nothing is read from the data yet: until Parse runs, the segments are still those of an earlier
// program, if there was one.
void CPFBFileParser::Load(const Tsl::CArray<unsigned char>& data, const Tsl::CUnicodeString& fontName)
{
    m_written = false;
    m_fontName = fontName;
    m_data = data;
    m_loaded = true;
}

// Without lengths the range is walked by the headers of its segments. With them the data has no
// headers, and the first three lengths cut it into clear text, private part and trailer. Either
// way the private part ends up decrypted in its segment.
void CPFBFileParser::Parse(std::int32_t start, std::int32_t end, const Tsl::CArray<std::int32_t>* lengths)
{
    TSL_CHECK_INTERNAL(m_loaded);
    CTokenReader checks(m_data, 0, m_fontName);
    // The slots are emptied first, because an empty slot means below that no segment has filled it
    // yet.
    for (CPFBSegment& segment : m_segments)
        segment = CPFBSegment();
    m_written = false;
    const std::int64_t size = static_cast<std::int64_t>(m_data.GetSize());
    const std::int64_t e = end == ToEndOfData ? size : end;
    checks.Check(start >= 0 && start <= size && e >= start && e <= size);
    if (lengths)
        checks.Check(lengths->GetSize() >= 3);
    std::int64_t position = start;
    // Consecutive segments of one kind fill one slot: clear text, then the private part
    // (which some programs split over several binary segments), then the trailer.
    int slot = -1;
    int headers = 0;
    for (;;) {
        std::uint8_t marker = 0, type = 0;
        std::int64_t length = 0;
        const std::int64_t headerStart = position;
        if (!lengths) {
            const std::int64_t available = std::min<std::int64_t>(6, e - position);
            // Two bytes are enough for the end marker, which has no length field; text and binary
            // segments need all six.
            checks.Check(available >= 2);
            const unsigned char* header = m_data.GetData() + position;
            marker = header[0];
            type = header[1];
            checks.Check(marker == 0x80);
            if (type == 1 || type == 2) {
                checks.Check(available == 6);
                // The length has its lowest byte first: 0x10 0x27 0 0 is 0x2710 = 10000. It is put
                // together in 64 bits so that a high top byte cannot make it negative.
                length = std::int64_t(header[2]) | (std::int64_t(header[3]) << 8) | (std::int64_t(header[4]) << 16) |
                         (std::int64_t(header[5]) << 24);
                position += 6;
            } else {
                position += type == 3 ? 2 : available;
            }
        } else {
            static constexpr std::uint8_t Types[4] = {1, 2, 1, 3};
            marker = 0x80;
            type = Types[std::min(headers, 3)];
            length = headers < 3 ? (*lengths)[static_cast<std::size_t>(headers)] : 0;
            checks.Check(length >= 0);
        }
        ++headers;
        if (type == 3) {
            // In data with headers the end marker has to be the last thing; bytes after it are
            // damage.
            checks.Check(position >= e || (lengths && position == e - 2));
            break;
        }
        if (type != 1 && type != 2) {
            checks.Check(!lengths && headers <= 4);
            continue;
        }
        // The slot of the segment: text before any binary part, binary, text after.
        int target = type == 2 ? 1 : (slot < 1 ? 0 : 2);
        // Slots only move forward. Types 1, 2, 2, 1 fill slots 0, 1, 1 and 2, while a binary
        // segment after the trailer's text is damage.
        checks.Check(target >= slot && !(type == 2 && slot == 2));
        if (target != slot && !m_segments[target].Data.IsEmpty())
            checks.Fail();
        slot = target;
        checks.Check(length <= e - position); // a short read
        CPFBSegment& segment = m_segments[slot];
        // The first segment of a slot gives its marker and type. Later ones only add bytes, and
        // Length follows the joined size.
        if (segment.Data.IsEmpty()) {
            segment.Marker = marker;
            segment.Type = type;
        }
        segment.Data.Append(m_data.GetData() + position, static_cast<std::size_t>(length));
        segment.Length = static_cast<std::uint32_t>(segment.Data.GetSize());
        position += length;
        (void)headerStart;
        if (lengths && headers == 3) {
            checks.Check(position >= e || position == e - 2);
            break;
        }
    }
    // The private part follows "eexec" and its line end.
    const CBytes& clear = m_segments[0].Data;
    const std::int64_t eexec = Find(clear, 0, "eexec");
    // At most two bytes may follow "eexec", enough for CR LF. More would mean that the clear text
    // does not end there and the private part starts somewhere else.
    checks.Check(eexec >= 0 && static_cast<std::int64_t>(clear.GetSize()) - eexec <= 2);
    CBytes& secret = m_segments[1].Data;
    // A private part given in hexadecimal digits is read as its bytes.
    if (secret.GetSize() >= 4 && IsHex(secret[0]) && IsHex(secret[1]) && IsHex(secret[2]) && IsHex(secret[3])) {
        CBytes binary;
        int high = -1;
        for (const unsigned char c : secret) {
            if (IsWhite(c))
                continue;
            checks.Check(IsHex(c));
            if (high < 0) {
                high = HexValue(c);
            } else {
                // Two digits make a byte, "4" and "F" giving 0x4F, with white space allowed
                // anywhere between them. A single digit left at the end adds nothing.
                binary.Add(static_cast<unsigned char>((high << 4) | HexValue(c)));
                high = -1;
            }
        }
        secret = std::move(binary);
        m_segments[1].Length = static_cast<std::uint32_t>(secret.GetSize());
    }
    // The random bytes that start the private part stay in front of the plain text, so encrypting
    // it from the same key on writing restores them too.
    Decrypt(secret.GetData(), secret.GetSize(), EexecKey);
}

void CPFBFileParser::ParseProgram()
{
    TSL_CHECK_INTERNAL(m_loaded);
    CTokenReader checks(m_data, 0, m_fontName);
    // A first byte of 0x80 means segment headers. Any other program is bare, and the borders of
    // its parts have to be found in the text.
    if (!m_data.IsEmpty() && m_data[0] == 0x80) {
        Parse(0, ToEndOfData, nullptr);
        return;
    }
    // Clear text through "eexec" and its line end, the private part, then the trailer of
    // zeros and cleartomark.
    std::int64_t clearEnd = Find(m_data, 0, "eexec");
    checks.Check(clearEnd >= 0);
    const std::int64_t size = static_cast<std::int64_t>(m_data.GetSize());
    // Passes at most two line-end characters and stops after a LF. CR LF is taken whole, but of LF
    // LF the second byte already belongs to the private part, where losing it would spoil the
    // decryption. Parse accepts no more than these two after "eexec".
    for (int i = 0; i < 2 && clearEnd < size && (m_data[clearEnd] == '\r' || m_data[clearEnd] == '\n'); ++i) {
        if (m_data[clearEnd] == '\n') {
            ++clearEnd;
            break;
        }
        ++clearEnd;
    }
    const std::string_view text = View(m_data);
    std::size_t trailer = text.rfind("cleartomark");
    // Without a "cleartomark" behind the clear text, the private part is taken to reach the end of
    // the data, and the walk back starts from there.
    if (trailer == std::string_view::npos || static_cast<std::int64_t>(trailer) < clearEnd)
        trailer = text.size();
    // Back over the trailer's 512 zeros (and their line ends) before cleartomark, and no
    // further: the private part's own last bytes may be zeros or white space too.
    const std::size_t mark = trailer;
    std::size_t at = trailer;
    std::size_t zeros = 0;
    // Eight lines of 64 zeros, each ended by one LF, take the walk back 512 + 8 = 520 bytes. The
    // trailer's start moves only on a zero, so white space before the first zero stays with the
    // private part.
    while (at > static_cast<std::size_t>(clearEnd) && zeros < 512 &&
           (text[at - 1] == '0' || IsWhite(static_cast<unsigned char>(text[at - 1])))) {
        --at;
        if (text[at] == '0') {
            ++zeros;
            trailer = at;
        }
    }
    if (zeros < 64) // not the zeros of a trailer
        trailer = mark;
    Tsl::CArray<std::int32_t> lengths;
    // The three lengths add up to the size, so Parse ends exactly at the end of the data. Clear
    // text to 1000, a trailer from 9000 and a size of 9532 give 1000, 8000 and 532.
    lengths.Add(static_cast<std::int32_t>(clearEnd));
    lengths.Add(static_cast<std::int32_t>(static_cast<std::int64_t>(trailer) - clearEnd));
    lengths.Add(static_cast<std::int32_t>(size - static_cast<std::int64_t>(trailer)));
    Parse(0, ToEndOfData, &lengths);
}

void CPFBFileParser::WriteSegments(Fonts::IWriteObject& target, Tsl::CArray<std::int32_t>& lengths)
{
    // Allowed once after each Parse: the private part is encrypted where it stands, and a second
    // pass would encrypt it again.
    TSL_CHECK_INTERNAL(!m_written);
    CTokenReader checks(m_data, 0, m_fontName);
    // The writer takes its counts as int, so both sizes are checked before anything is encrypted
    // or written.
    checks.Check(m_segments[0].Data.GetSize() <= 0x7FFFFFFFu && m_segments[1].Data.GetSize() <= 0x7FFFFFFFu);
    lengths.RemoveAll();
    lengths.SetSize(3);
    CBytes& secret = m_segments[1].Data;
    Encrypt(secret.GetData(), secret.GetSize(), EexecKey);
    m_written = true;
    const int clearLength = static_cast<int>(m_segments[0].Data.GetSize());
    const int secretLength = static_cast<int>(secret.GetSize());
    target.Write(m_segments[0].Data.GetData(), clearLength);
    target.Write(secret.GetData(), secretLength);
    lengths[0] = clearLength;
    lengths[1] = secretLength;
    // The trailer is not written. A PDF font file may leave it out and state its length as 0.
    lengths[2] = 0;
}

namespace {

// The value of "key value [readonly] def" in the part.
std::string DefinitionValue(const CBytes& part, std::string_view key, const Tsl::CUnicodeString& fontName)
{
    const std::int64_t keyEnd = Find(part, 0, key);
    CTokenReader reader(part, keyEnd, fontName);
    reader.Check(keyEnd >= 0);
    std::int64_t valueEnd = keyEnd;
    for (;;) {
        const std::string_view token = reader.Next();
        if (token == "readonly") {
            reader.Check(reader.Next() == "def");
            break;
        }
        if (token == "def")
            break;
        // The end moves on with each token before the closing words, so a string that the reader
        // splits at its spaces comes back whole.
        valueEnd = reader.GetPosition();
    }
    // For "/FontName /Foo def" the span is " /Foo"; trimming it and taking off the slash leaves
    // "Foo".
    std::string_view value =
        Trim(View(part).substr(static_cast<std::size_t>(keyEnd), static_cast<std::size_t>(valueEnd - keyEnd)));
    if (!value.empty() && value.front() == '(') {
        value.remove_prefix(1);
        reader.Check(!value.empty() && value.back() == ')');
        value.remove_suffix(1);
    }
    if (!value.empty() && value.front() == '/')
        value.remove_prefix(1);
    reader.Check(!value.empty());
    return std::string(value);
}

CEncodingPlace FindEncoding(const CBytes& clear, const Tsl::CUnicodeString& fontName)
{
    const std::int64_t at = Find(clear, 0, "/Encoding");
    CTokenReader reader(clear, at, fontName);
    // The space keeps a longer name that merely begins with "/Encoding" from being taken for the
    // key.
    reader.Check(at >= 0 && at < static_cast<std::int64_t>(clear.GetSize()) && clear[at] == ' ');
    const std::string_view token = reader.Next();
    CEncodingPlace place;
    std::int64_t count = 0;
    if (ParseInteger(token, count)) {
        place.IsArray = true;
        place.Count = count;
        // Whatever stands between the size and the first entry, such as a loop that fills the
        // array with /.notdef, is skipped by this search.
        const std::int64_t dup = Find(clear, reader.GetPosition(), "dup");
        reader.Check(dup >= 0);
        place.FirstDup = dup - 3;
    } else {
        place.Name = std::string(token.substr(token.starts_with('/') ? 1 : 0));
    }
    return place;
}

// The next entry of an encoding array; false when the list has ended.
bool ReadEncodingEntry(CTokenReader& reader, CEncodingEntry& entry)
{
    const std::int64_t before = reader.GetPosition();
    if (reader.Next() != "dup") {
        // The token that ends the list is given back, so the reader stands where it stood before
        // the call.
        reader.SetPosition(before);
        return false;
    }
    entry.Start = reader.GetPosition() - 3;
    reader.Check(ParseInteger(reader.Next(), entry.Code));
    const std::string_view name = reader.Next();
    reader.Check(name.starts_with('/'));
    entry.Name = std::string(name);
    reader.Check(reader.Next() == "put");
    entry.End = reader.GetPosition();
    return true;
}

// The lenIV of the private dictionary: the number of random bytes that start each
// charstring (4 when not given; -1 for charstrings that are not encrypted).
std::int64_t FindLenIV(const CBytes& secret)
{
    const std::int64_t at = Find(secret, 0, "/lenIV");
    if (at < 0)
        return 4;
    std::size_t i = static_cast<std::size_t>(at);
    while (i < secret.GetSize() && IsWhite(secret[i]))
        ++i;
    std::size_t j = i;
    while (j < secret.GetSize() && (secret[j] == '-' || (secret[j] >= '0' && secret[j] <= '9')))
        ++j;
    std::int64_t value = 4;
    // A number that cannot be read or lies outside -1 to 64 counts as not given.
    if (!ParseInteger(View(secret).substr(i, j - i), value) || value < -1 || value > 64)
        return 4;
    return value;
}

// The StandardEncoding codes of the base and accent glyphs of an accented glyph (seac);
// false when the charstring has none.
bool FindSeacComponents(const unsigned char* bytes, std::size_t count, std::int64_t lenIV, int& base, int& accent)
{
    // A copy is decrypted, because the charstrings that stay are later copied from the private
    // part in their encrypted form.
    std::vector<unsigned char> plain(bytes, bytes + count);
    std::size_t at = 0;
    if (lenIV >= 0) {
        Decrypt(plain.data(), plain.size(), CharstringKey);
        // The random lead bytes are decrypted with the rest, as each key depends on the bytes
        // before it, and only then skipped. When they are longer than the charstring, the loop
        // does not run and the answer is false.
        at = static_cast<std::size_t>(lenIV);
    }
    std::int64_t stack[32];
    int depth = 0;
    while (at < plain.size()) {
        const unsigned char v = plain[at++];
        if (v >= 32) {
            std::int64_t number = 0;
            if (v <= 246) {
                // One byte gives -107 to 107. With a second byte, 247 0 is 108 and 250 255 is 3 *
                // 256 + 255 + 108 = 1131; 251 to 254 give the same range below zero. 255 is
                // followed by a signed 32-bit number, highest byte first.
                number = v - 139;
            } else if (v <= 250) {
                if (at >= plain.size())
                    return false;
                number = (v - 247) * 256 + plain[at++] + 108;
            } else if (v <= 254) {
                if (at >= plain.size())
                    return false;
                number = -(v - 251) * 256 - plain[at++] - 108;
            } else {
                if (at + 4 > plain.size())
                    return false;
                number =
                    static_cast<std::int32_t>((std::uint32_t(plain[at]) << 24) | (std::uint32_t(plain[at + 1]) << 16) |
                                              (std::uint32_t(plain[at + 2]) << 8) | plain[at + 3]);
                at += 4;
            }
            // Numbers beyond the 32 places are read but not kept, so the walk stays in step with
            // the bytes.
            if (depth < 32)
                stack[depth++] = number;
            continue;
        }
        if (v == 12) {
            if (at >= plain.size())
                return false;
            const unsigned char op = plain[at++];
            if (op == 6 && depth >= 5) { // asb adx ady bchar achar seac
                base = static_cast<int>(stack[depth - 2]);
                accent = static_cast<int>(stack[depth - 1]);
                // The caller uses both codes as indexes into the 256 standard names, so codes
                // outside that range are refused. Codes 65 and 193, for instance, stand for "A"
                // and "grave".
                return base >= 0 && base < 256 && accent >= 0 && accent < 256;
            }
            if (op == 16 || op == 17) // callothersubr and pop leave values for later operators
                continue;
        }
        depth = 0;
    }
    return false;
}

} // namespace

Tsl::CString CPFBFileParser::GetFontName()
{
    const std::string value = DefinitionValue(m_segments[0].Data, "/FontName", m_fontName);
    // The value is a piece of the part, so it is found there again.
    TSL_CHECK_INTERNAL(Find(m_segments[0].Data, 0, value) >= 0);
    return Tsl::CString(value);
}

bool CPFBFileParser::GetEncoding(Tsl::CUnicodeSet& characters, Tsl::CString names[256])
{
    const CEncodingPlace place = FindEncoding(m_segments[0].Data, m_fontName);
    Glyphmere::IPostscriptNames& glyphNames = GlyphNames();
    if (place.IsArray) {
        CTokenReader reader(m_segments[0].Data, place.FirstDup, m_fontName);
        CEncodingEntry entry;
        // Codes without an entry keep what the caller passed in. When a code comes twice, the
        // later name replaces the earlier one, but the characters of both stay in the set.
        for (std::int64_t i = 0; i < place.Count && ReadEncodingEntry(reader, entry); ++i) {
            const int unicode = UnicodeOfName(glyphNames, entry.Name);
            if (unicode != 0)
                characters.Add(static_cast<char16_t>(unicode));
            // A code outside 0 to 255 has no place among the names, though its character has been
            // added. Names from an array keep their slash.
            if (entry.Code >= 0 && entry.Code < 256)
                names[entry.Code] = Tsl::CString(entry.Name);
        }
        return true;
    }
    const bool latin1 = place.Name == "ISOLatin1Encoding";
    const char* const* table = latin1 ? ISOLatin1EncodingNames : StandardEncodingNames;
    for (int code = 0; code < 256; ++code) {
        names[code] = Tsl::CString(table[code]);
        if (*table[code]) {
            const int unicode = UnicodeOfName(glyphNames, table[code]);
            if (unicode != 0)
                characters.Add(static_cast<char16_t>(unicode));
        }
    }
    // An encoding of any other name is filled in from the standard table too, and the answer false
    // tells the caller so.
    return latin1 || place.Name == "StandardEncoding";
}

Glyphmere::IPostscriptNames& CPFBFileParser::GlyphNames()
{
    // The service is made on first use and kept for later calls.
    if (!m_glyphNames)
        m_glyphNames = Tsl::CreateObject<Glyphmere::IPostscriptNames>(Glyphmere::PostscriptNamesClassName);
    return *m_glyphNames;
}

void CPFBFileParser::Subset(const PdfFonts::CGlyphIdSet& used)
{
    TSL_CHECK_INTERNAL(!used.IsEmpty());
    Glyphmere::IPostscriptNames& glyphNames = GlyphNames();
    // The one set is asked in two ways. With 65 in it, the first test keeps the glyph "/A" by the
    // character of its name, and the second keeps an encoding entry of code 65 whatever its name.
    // The second test decides on encoding entries only.
    SubsetKeeping(
        [&](std::string_view name) {
            const int unicode = UnicodeOfName(glyphNames, name);
            return unicode != 0 && used.Contains(unicode);
        },
        [&](std::int64_t code) {
            return code >= 0 && code <= 0xFFFF && used.Contains(static_cast<std::int32_t>(code));
        });
}

void CPFBFileParser::SubsetByNames(const std::set<std::string>& names)
{
    // Names are compared with their slash, so the set must hold "/A" and not "A". Codes keep no
    // entry here.
    TSL_CHECK_INTERNAL(!names.empty());
    SubsetKeeping([&](std::string_view name) { return names.count(std::string(name)) != 0; },
                  [](std::int64_t) { return false; });
}

// Reads all charstring entries, decides which stay, then copies both parts without the others. The
// new parts are built aside and put in place at the very end, so a failed check on the way leaves
// the segments as they were.
void CPFBFileParser::SubsetKeeping(const std::function<bool(std::string_view)>& isUsed,
                                   const std::function<bool(std::int64_t)>& codeUsed)
{
    CBytes& clear = m_segments[0].Data;
    const CEncodingPlace place = FindEncoding(clear, m_fontName);
    if (!place.IsArray)
        return; // a named encoding: every glyph stays
    Glyphmere::IPostscriptNames& glyphNames = GlyphNames();

    // Charstrings first, so that nothing changes when the private part cannot be read.
    CBytes& secret = m_segments[1].Data;
    const std::int64_t found = Find(secret, 0, "/CharStrings");
    CTokenReader reader(secret, found, m_fontName);
    reader.Check(found >= 0 && found < static_cast<std::int64_t>(secret.GetSize()) && secret[found] == ' ');
    std::int64_t count = 0;
    reader.Check(ParseInteger(reader.Next(), count));
    const std::int64_t begin = Find(secret, reader.GetPosition(), "dict dup begin");
    reader.Check(begin >= 0 && count >= 1);
    reader.SetPosition(begin);
    const CCharstringKeywords keywords(secret);
    std::vector<CCharstring> charstrings;
    // As many entries as the count states must be there: an "end" that comes sooner fails the test
    // for a slash.
    for (std::int64_t i = 0; i < count; ++i) {
        CCharstring charstring;
        const std::string_view name = reader.Next();
        reader.Check(name.starts_with('/'));
        charstring.Name = std::string(name);
        reader.Check(ParseInteger(reader.Next(), charstring.Length) && charstring.Length >= 0);
        reader.Check(keywords.IsRead(reader.Next()));
        // One space, then the charstring's bytes.
        charstring.DataStart = reader.GetPosition() + 1;
        // The length comes from the font, so it is held against the bytes that remain before the
        // reader jumps by it. A start beyond the end leaves a negative rest, which no length
        // passes.
        reader.Check(charstring.Length <= static_cast<std::int64_t>(secret.GetSize()) - charstring.DataStart);
        // The bytes are jumped over and not read as tokens, since encrypted data may hold white
        // space and delimiters anywhere.
        reader.SetPosition(charstring.DataStart + charstring.Length);
        // The entry ends with its keyword, or spells it out ("noaccess def").
        const std::string_view end = reader.Next();
        reader.Check(keywords.IsEnd(end) || (end == "noaccess" && reader.Next() == "def"));
        charstring.End = reader.GetPosition();
        charstrings.push_back(std::move(charstring));
    }
    std::vector<bool> keep(charstrings.size());
    std::vector<std::string> components;
    const std::int64_t lenIV = FindLenIV(secret);
    for (std::size_t i = 0; i < charstrings.size(); ++i) {
        const std::string& name = charstrings[i].Name;
        keep[i] = name == "/.notdef" || name == "/space" || isUsed(name);
        int base = 0, accent = 0;
        if (keep[i] && FindSeacComponents(secret.GetData() + charstrings[i].DataStart,
                                          static_cast<std::size_t>(charstrings[i].Length), lenIV, base, accent)) {
            // An accented glyph is drawn from two others, which must stay with it.
            components.push_back(std::string("/") + StandardEncodingNames[base]);
            components.push_back(std::string("/") + StandardEncodingNames[accent]);
        }
    }
    // This needs a pass of its own, because a component may stand in the list before the accented
    // glyph that needs it.
    for (std::size_t i = 0; i < charstrings.size(); ++i)
        if (!keep[i] && std::find(components.begin(), components.end(), charstrings[i].Name) != components.end())
            keep[i] = true;
    CBytes kept;
    std::int64_t from = 0;
    std::int64_t previousEnd = begin;
    for (std::size_t i = 0; i < charstrings.size(); ++i) {
        if (!keep[i]) {
            // Copies the run from the end of the last dropped entry to the end of the entry before
            // this one. With entries ending at 150, 200 and 260 and the second dropped, bytes 0 to
            // 150 are copied and the next run starts at 200. For two dropped in a row the second
            // copy is empty.
            kept.Append(secret.GetData() + from, static_cast<std::size_t>(previousEnd - from));
            from = charstrings[i].End;
        }
        previousEnd = charstrings[i].End;
    }
    // The rest holds the last entries kept and all that follows the dictionary. The number before
    // "dict" is copied unchanged: to PostScript it is a capacity, which may exceed the entries
    // present.
    kept.Append(secret.GetData() + from, secret.GetSize() - static_cast<std::size_t>(from));

    // Encoding entries: those of unused codes go, the space glyph's stays.
    CTokenReader entries(clear, place.FirstDup, m_fontName);
    CBytes clearKept;
    std::int64_t clearFrom = 0;
    std::int64_t entryPrevious = place.FirstDup;
    CEncodingEntry entry;
    for (std::int64_t i = 0; i < place.Count && ReadEncodingEntry(entries, entry); ++i) {
        // An entry stays for any one of four reasons: its name reads as a space, its code is used,
        // its glyph is used, or its glyph is part of a kept accented one.
        const bool space = UnicodeOfName(glyphNames, entry.Name) == 0x20;
        const bool usedCode = codeUsed(entry.Code);
        const bool component =
            isUsed(entry.Name) || std::find(components.begin(), components.end(), entry.Name) != components.end();
        if (!space && !usedCode && !component) {
            clearKept.Append(clear.GetData() + clearFrom, static_cast<std::size_t>(entryPrevious - clearFrom));
            clearFrom = entry.End;
        }
        entryPrevious = entry.End;
    }
    // What follows the last dropped entry is copied as it is, including the words that close the
    // array and the "eexec" at the end.
    clearKept.Append(clear.GetData() + clearFrom, clear.GetSize() - static_cast<std::size_t>(clearFrom));

    // Nothing can fail a check from here on. Each Length is set anew along with its data, so the
    // two keep agreeing.
    secret = std::move(kept);
    m_segments[1].Length = static_cast<std::uint32_t>(secret.GetSize());
    clear = std::move(clearKept);
    m_segments[0].Length = static_cast<std::uint32_t>(clear.GetSize());
}

void RegisterPFBFileParserClass(Tsl::CRegistrationType type)
{
    // Lets the parser be made by its class name through the registry, the way GlyphNames gets its
    // own service.
    Tsl::RegisterClass<CPFBFileParser>(PFBFileParserClassName, type);
}

} // namespace Quillon
