/*
 * Maps character codes to values, which are CIDs or Unicode characters, and back again. Entries
 * come from source text, an embedded program or an archive, and are kept as single codes and as
 * ranges. A lookup tries the single codes first, then the ranges, then the parent CMap. Adding a
 * range just appends it, so each of the three loaders ends its reading of entries with
 * SortValueRanges, which prepares the index the range search uses. Codes are held as signed 32-bit
 * numbers that carry the unsigned bit pattern.
 */
#include "Fonts/PdfCMap.h"

#include "Fonts/CMapParser.h"

#include "Tsl/Archive.h"
#include "Tsl/Exception.h"
#include "Tsl/File.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace Quillon {

// Raised for source text that breaks a rule of the parser and for a parent that cannot be found;
// its parameter is the name or path of the source.
const Tsl::CError ERR_QUILLON_CMAP_CORRUPTED("ERR_QUILLON_CMAP_CORRUPTED");

namespace {

// Ranges wider than this are walked only this far by GetCodeSets: it is the
// whole of Unicode, and no CMap maps more codes from one line.
constexpr std::int64_t MaxCodesWalkedPerRange = 0x110000;

// Keeps the low 32 bits of a 64-bit result, going through unsigned types so that nothing overflows
// on the way: 0x7FFFFFFF + 1 becomes the bit pattern 0x80000000, which is -2147483648.
std::int32_t Wrap32(std::int64_t value) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

} // namespace

// A null creator is accepted; such a CMap cannot have a parent, so SetParent and an archive that
// names a parent raise an error.
CPdfCMap::CPdfCMap(const Tsl::CString& name, IPdfCMapCreator* creator) : m_creator(creator), m_name(name) {}

CPdfCMap::~CPdfCMap() = default;

// Returns to the empty state but keeps the name and the creator. In m_cidCount and m_writingMode
// the value -1 means "not set", which the parser and IsVertical test for.
void CPdfCMap::Clear()
{
    m_reserved = false;
    m_cidCount = -1;
    m_parentName.Empty();
    m_parent = nullptr;
    m_singles.clear();
    m_singleIndex.clear();
    m_registry.Empty();
    m_ordering.Empty();
    m_supplement.Empty();
    m_ranges.clear();
    m_highestLastCode.clear();
    m_codeSpace.clear();
    m_writingMode = -1;
}

// A writing mode that was set decides alone; otherwise the name does, so "Sample-V" is vertical
// and "Sample-H" is not. The parent is not asked.
bool CPdfCMap::IsVertical() const
{
    if (m_writingMode != -1)
        return m_writingMode == 1;
    const std::string& name = m_name.Std();
    return name.size() >= 2 && name.compare(name.size() - 2, 2, "-V") == 0;
}

void CPdfCMap::AddSingleMapping(std::int32_t code, std::int32_t value)
{
    // A later mapping of a code replaces the earlier one, as a program's
    // later definition does.
    m_singles.emplace_back(code, value);
    // The list keeps both pairs while the index keeps the latest: after 5 to 10 and then 5 to 20,
    // the list holds two pairs and the index gives 20. IsCurrent uses the index to tell them
    // apart.
    m_singleIndex[code] = value;
}

// Leaves m_highestLastCode as it was, so the two sizes differ and FindOwn uses its plain binary
// search until SortValueRanges has run.
void CPdfCMap::AddValueRange(std::int32_t firstCode, std::int32_t lastCode, std::int32_t firstValue)
{
    m_ranges.push_back(CValueRange{firstCode, lastCode, firstValue});
}

// The bounds are bit patterns: a high bound of 0xFFFFFFFF arrives here as -1, and IsInCodeSpace
// turns it back to unsigned.
void CPdfCMap::AddCodeSpaceRange(std::int32_t byteCount, std::int32_t low, std::int32_t high)
{
    m_codeSpace.push_back(CCodeSpaceRange{byteCount, low, high});
}

void CPdfCMap::SetSystemInfo(const Tsl::CString& registry, const Tsl::CString& ordering,
                             const Tsl::CString& supplement)
{
    m_registry = registry;
    m_ordering = ordering;
    m_supplement = supplement;
}

// Both checks come before the members change, so a failed call leaves an earlier parent and its
// name in place.
void CPdfCMap::SetParent(const Tsl::CString& parentName, const Tsl::CUnicodeString& sourceName)
{
    if (!m_creator || parentName.IsEmpty())
        Tsl::GenerateCheck(ERR_QUILLON_CMAP_CORRUPTED, sourceName);
    IPdfCMap* parent = m_creator->GetCMap(parentName);
    if (!parent)
        Tsl::GenerateCheck(ERR_QUILLON_CMAP_CORRUPTED, sourceName);
    m_parent = parent;
    m_parentName = parentName;
}

// Orders the ranges by first code and notes, for each position, the highest last code up to there.
// Ranges 1-100, 10-20 and 30-40 give 100, 100, 100, which tells FindOwn that an earlier range may
// still reach a code the nearer ones miss. Call it after ranges are added.
void CPdfCMap::SortValueRanges()
{
    const auto byFirstCode = [](const CValueRange& a, const CValueRange& b) { return a.firstCode < b.firstCode; };
    // The sort must be stable: of ranges with the same first code the one added last stays last,
    // and FindOwn, walking backwards, meets it first.
    if (!std::is_sorted(m_ranges.begin(), m_ranges.end(), byFirstCode))
        std::stable_sort(m_ranges.begin(), m_ranges.end(), byFirstCode);
    m_highestLastCode.resize(m_ranges.size());
    std::int32_t highest = std::numeric_limits<std::int32_t>::min();
    for (std::size_t i = 0; i < m_ranges.size(); ++i) {
        highest = std::max(highest, m_ranges[i].lastCode);
        m_highestLastCode[i] = highest;
    }
}

// False for a pair whose code was mapped again to another value. Walks over m_singles need this
// test, or they would report replaced mappings.
bool CPdfCMap::IsCurrent(const std::pair<std::int32_t, std::int32_t>& single) const
{
    const auto found = m_singleIndex.find(single.first);
    return found != m_singleIndex.end() && found->second == single.second;
}

// Looks in this CMap alone. A single mapping wins over a range that covers the same code, and
// `value` is left untouched when the result is false.
bool CPdfCMap::FindOwn(std::int32_t code, std::int32_t& value) const
{
    const auto single = m_singleIndex.find(code);
    if (single != m_singleIndex.end()) {
        value = single->second;
        return true;
    }
    if (m_ranges.empty())
        return false;
    std::size_t low = 0;
    if (m_highestLastCode.size() == m_ranges.size()) {
        // The nearest range at or before the code that covers it: ranges may
        // overlap, and the one that starts later is the more particular.
        const auto after = std::upper_bound(m_ranges.begin(), m_ranges.end(), code,
                                            [](std::int32_t c, const CValueRange& r) { return c < r.firstCode; });
        // Here i is one past the last range that starts at or before the code. For ranges 1-100,
        // 10-20, 30-40 and code 50 it is 3; the walk passes 30-40 and 10-20, which end too early,
        // and stops at 1-100.
        std::size_t i = static_cast<std::size_t>(after - m_ranges.begin());
        for (;;) {
            // Once no range before i reaches the code, going further back is useless. The test for
            // 0 must come first, because i - 1 would wrap.
            if (i == 0 || m_highestLastCode[i - 1] < code)
                return false;
            --i;
            if (m_ranges[i].lastCode >= code)
                break;
        }
        low = i;
    } else {
        // The search without the index finds the first range that ends at or after the code; it
        // relies on ranges in ascending order without overlaps. The bounds are tested again on
        // each pass, so gaps are noticed: with 1-5 and 10-20, code 7 moves low to the second range
        // and then fails, being below 10.
        std::size_t high = m_ranges.size() - 1;
        for (;;) {
            if (code < m_ranges[low].firstCode || code > m_ranges[high].lastCode)
                return false;
            if (low == high)
                break;
            const std::size_t mid = (low + high) / 2;
            if (m_ranges[mid].lastCode >= code)
                high = mid;
            else
                low = mid + 1;
        }
    }
    const CValueRange& range = m_ranges[low];
    // The value moves in step with the code: in a range 0x20-0x7E starting at value 1, code 0x41
    // gives 1 + 0x21 = 34. The sum is made in 64 bits because a range may span more than a signed
    // 32-bit number holds.
    value = Wrap32(std::int64_t{range.firstValue} + (std::int64_t{code} - range.firstCode));
    return true;
}

// An own mapping hides the parent's for the same code; -1 means that neither has one.
std::int32_t CPdfCMap::CodeToCID(std::int32_t code) const
{
    std::int32_t value = -1;
    if (FindOwn(code, value))
        return value;
    return m_parent ? m_parent->CodeToCID(code) : -1;
}

// The reverse of CodeToCID, by a linear walk. When several codes share a value, the first current
// single in order of adding wins, then the first range in list order, then the parent. Value 34 in
// a range 0x20-0x7E starting at 1 gives 0x20 + 33 = 0x41.
std::int32_t CPdfCMap::CIDToCode(std::int32_t value) const
{
    for (const auto& single : m_singles)
        if (single.second == value && IsCurrent(single))
            return single.first;
    for (const CValueRange& range : m_ranges) {
        const std::int64_t span = std::int64_t{range.lastCode} - range.firstCode;
        if (value >= range.firstValue && std::int64_t{value} <= std::int64_t{range.firstValue} + span)
            return Wrap32(std::int64_t{range.firstCode} + (std::int64_t{value} - range.firstValue));
    }
    return m_parent ? m_parent->CIDToCode(value) : -1;
}

// Adds to both sets without emptying them, the parent's entries first. Codes enter by their low 16
// bits, while values outside 0 to 0xFFFF are left out, since the sets hold 16-bit characters.
void CPdfCMap::GetCodeSets(Tsl::CUnicodeSet& codes, Tsl::CUnicodeSet& values) const
{
    if (m_parent)
        m_parent->GetCodeSets(codes, values);
    const auto addValue = [&values](std::int64_t value) {
        if (value >= 0 && value <= 0xFFFF)
            values.Add(static_cast<char16_t>(value));
    };
    for (const auto& single : m_singles) {
        if (!IsCurrent(single))
            continue;
        codes.Add(static_cast<char16_t>(static_cast<std::uint32_t>(single.first) & 0xFFFF));
        addValue(single.second);
    }
    for (const CValueRange& range : m_ranges) {
        // Counted in 64 bits, so the widest range does not overflow; a range whose last code is
        // below its first gives a count of zero or less and adds nothing.
        const std::int64_t count =
            std::min<std::int64_t>(std::int64_t{range.lastCode} - range.firstCode + 1, MaxCodesWalkedPerRange);
        for (std::int64_t k = 0; k < count; ++k) {
            codes.Add(static_cast<char16_t>(static_cast<std::uint64_t>(range.firstCode + k) & 0xFFFF));
            addValue(std::int64_t{range.firstValue} + k);
        }
    }
}

// The byte count is part of the match: 0x20 read from one byte and 0x0020 read from two are
// different codes. The parent's code space extends this one.
bool CPdfCMap::IsInCodeSpace(std::int32_t code, std::int32_t byteCount) const
{
    // Codes of four bytes run past the signed range: compared unsigned.
    const auto unsignedCode = static_cast<std::uint32_t>(code);
    for (const CCodeSpaceRange& range : m_codeSpace)
        if (range.byteCount == byteCount && static_cast<std::uint32_t>(range.low) <= unsignedCode &&
            unsignedCode <= static_cast<std::uint32_t>(range.high))
            return true;
    return m_parent ? m_parent->IsInCodeSpace(code, byteCount) : false;
}

// Takes the shortest run of one to four bytes that lies in the code space and returns its length.
// With <00>-<80> and <8140>-<9FFC>, the bytes 81 40 fail as 0x81, match as 0x8140 and give 2. The
// result is 0 just for null or empty input.
std::size_t CPdfCMap::ReadCode(const std::uint8_t* bytes, std::size_t length, std::int32_t& code,
                               bool& inCodeSpace) const
{
    code = 0;
    inCodeSpace = false;
    if (!bytes || length == 0)
        return 0;
    std::uint32_t value = 0;
    for (std::size_t n = 1; n <= std::min<std::size_t>(length, 4); ++n) {
        value = (value << 8) | bytes[n - 1];
        if (IsInCodeSpace(static_cast<std::int32_t>(value), static_cast<std::int32_t>(n))) {
            code = static_cast<std::int32_t>(value);
            inCodeSpace = true;
            return n;
        }
    }
    // No range holds the bytes: a code of the shortest byte count.
    std::int32_t shortest = 0;
    // The code spaces of the parents count too; the walk ends at a parent that is not a CPdfCMap.
    // Zero in `shortest` means that no range with a usable byte count was found.
    for (const CPdfCMap* cmap = this; cmap; cmap = dynamic_cast<const CPdfCMap*>(cmap->m_parent.Get()))
        for (const CCodeSpaceRange& range : cmap->m_codeSpace)
            if (range.byteCount >= 1 && range.byteCount <= 4 && (shortest == 0 || range.byteCount < shortest))
                shortest = range.byteCount;
    // Cut to the bytes left, and one byte when there is no code space. As length is at least 1
    // here, n is too, so a caller that steps by the result moves forward.
    const std::size_t n = std::min<std::size_t>(length, shortest == 0 ? 1 : static_cast<std::size_t>(shortest));
    value = 0;
    for (std::size_t i = 0; i < n; ++i)
        value = (value << 8) | bytes[i];
    code = static_cast<std::int32_t>(value);
    return n;
}

// A cid of -1 stands both for bytes outside the code space and for a code without a mapping; the
// returned length still lets the caller step over them.
std::size_t CPdfCMap::ReadCID(const std::uint8_t* bytes, std::size_t length, std::int32_t& cid) const
{
    std::int32_t code = 0;
    bool inCodeSpace = false;
    const std::size_t taken = ReadCode(bytes, length, code, inCodeSpace);
    cid = inCodeSpace ? CodeToCID(code) : -1;
    return taken;
}

// ---------------------------------------------------------------------------
// The archive form.

void CPdfCMap::Serialize(Tsl::CArchive& archive)
{
    // When loading, this variable takes the version found in the archive, and the tests further
    // down use it to skip fields that older archives lack.
    int version = ArchiveVersion;
    archive.SerializeVersion(version);
    if (archive.IsStoring()) {
        archive << m_parentName;
        // Holds a place in the layout: loading reads this byte and does not use it, but without it
        // the fields after it would shift.
        archive << static_cast<std::uint8_t>(0);
        archive << m_cidCount;
        // Replaced pairs are written as well. Loading passes them through AddSingleMapping in the
        // same order, so the last one wins again.
        archive << static_cast<std::int32_t>(m_singles.size());
        for (const auto& single : m_singles)
            archive << single.first << single.second;
        archive << m_registry << m_ordering << m_supplement;
        archive << static_cast<std::int32_t>(m_ranges.size());
        for (const CValueRange& range : m_ranges)
            archive << range.firstCode << range.lastCode << range.firstValue;
        archive << static_cast<std::int32_t>(m_codeSpace.size());
        for (const CCodeSpaceRange& range : m_codeSpace)
            archive << range.byteCount << range.low << range.high;
        archive << m_writingMode;
        return;
    }

    // Old entries must go first, because the reading below appends. Fields that an older archive
    // does not have also keep the values set here.
    Clear();
    // Tests a count before the caller reserves memory for it, against MaxEntries and against the
    // bytes left: 1000 records of 12 bytes need 12000. The record size must agree with the fields
    // read in the loop, 8 for two 32-bit numbers and 12 for three.
    const auto readCount = [&archive](std::int32_t recordBytes) {
        std::int32_t count = 0;
        archive >> count;
        if (count < 0 || count > MaxEntries)
            archive.GenerateArchiveError();
        archive.CheckRemaining(static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(recordBytes));
        return count;
    };
    // Held in a local until the parent has been found, so that m_parentName is not set without
    // m_parent.
    Tsl::CString parentName;
    archive >> parentName;
    std::uint8_t reserved = 0;
    archive >> reserved;
    archive >> m_cidCount;
    const std::int32_t singleCount = readCount(8);
    m_singles.reserve(static_cast<std::size_t>(singleCount));
    for (std::int32_t i = 0; i < singleCount; ++i) {
        std::int32_t code = 0;
        std::int32_t value = 0;
        archive >> code >> value;
        AddSingleMapping(code, value);
    }
    archive >> m_registry >> m_ordering >> m_supplement;
    const std::int32_t rangeCount = readCount(12);
    m_ranges.reserve(static_cast<std::size_t>(rangeCount));
    for (std::int32_t i = 0; i < rangeCount; ++i) {
        CValueRange range{};
        archive >> range.firstCode >> range.lastCode >> range.firstValue;
        m_ranges.push_back(range);
    }
    // Version 1 has no code space; the list then stays empty, and ReadCode can match codes just
    // through a parent.
    if (version >= 2) {
        const std::int32_t spaceCount = readCount(12);
        m_codeSpace.reserve(static_cast<std::size_t>(spaceCount));
        for (std::int32_t i = 0; i < spaceCount; ++i) {
            CCodeSpaceRange range{};
            archive >> range.byteCount >> range.low >> range.high;
            m_codeSpace.push_back(range);
        }
    }
    // Before version 3 the mode stays -1, and IsVertical goes by the name.
    if (version >= 3) {
        archive >> m_writingMode;
        if (m_writingMode < -1)
            archive.GenerateArchiveError();
    }
    // The highest last codes are not stored in the archive, so they are worked out again here.
    SortValueRanges();
    if (!parentName.IsEmpty()) {
        if (!m_creator)
            archive.GenerateArchiveError();
        // The archive holds just the name of the parent, so its mappings come from whatever the
        // creator returns for that name.
        IPdfCMap* parent = m_creator->GetCMap(parentName);
        if (!parent)
            archive.GenerateArchiveError();
        m_parent = parent;
        m_parentName = parentName;
    }
}

// ---------------------------------------------------------------------------
// The source-text parser.

namespace {

using CTokens = std::vector<std::string_view>;

// The tokens of a line up to a comment ("<0001> <005f> <20> % yen").
void SplitTokens(std::string_view line, CTokens& tokens)
{
    // The tokens are views into the line, so the text must outlive them; the previous line's
    // tokens are dropped.
    tokens.clear();
    // Without a '%' find returns npos, which min turns into the length of the line.
    line = line.substr(0, std::min(line.find('%'), line.size()));
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Blanks at the end of a line lead here with nothing read, and must not give an empty
        // token.
        if (i > start)
            tokens.push_back(line.substr(start, i - start));
    }
}

// Lines of a text: ended by LF, CR LF or CR alone.
class CLineReader {
public:
    CLineReader(const char* text, std::size_t length) : m_text(text, length) {}
    // False at the end of the text. An empty line is returned as such, but a final line end does
    // not add one: "a", LF, LF, "b", LF gives "a", "" and "b".
    bool Next(std::string_view& line)
    {
        if (m_position >= m_text.size())
            return false;
        const std::size_t start = m_position;
        while (m_position < m_text.size() && m_text[m_position] != '\n' && m_text[m_position] != '\r')
            ++m_position;
        line = m_text.substr(start, m_position - start);
        if (m_position < m_text.size()) {
            // CR LF is stepped over as one line end; otherwise an empty line would appear between
            // the two.
            if (m_text[m_position] == '\r' && m_position + 1 < m_text.size() && m_text[m_position + 1] == '\n')
                ++m_position;
            ++m_position;
        }
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_position = 0;
};

// Reads a CMap line by line, knowing a statement by the number and place of its tokens, and passes
// over lines it does not know. Parse and the block readers draw from the same m_lines, so a block
// is used up before Parse goes on. What was added before a failed check stays in the CMap.
class CSourceParser {
public:
    // The CMap and the text are referred to, not copied, and must outlive the parser.
    CSourceParser(CPdfCMap& cmap, const char* text, std::size_t length, const Tsl::CUnicodeString& name)
        : m_cmap(cmap), m_lines(text, length), m_name(name)
    {
    }

    void Parse()
    {
        std::string_view line;
        while (m_lines.Next(line)) {
            if (line.empty() || line[0] == '%')
                continue;
            SplitTokens(line, m_tokens);
            if (m_tokens.empty())
                continue;
            if (m_tokens[0] == "/CIDSystemInfo") {
                ParseSystemInfo();
            } else if (m_tokens.size() == 3 && m_tokens[0] == "/CIDCount" && m_tokens[2] == "def") {
                // The count may be set once: -1 says that it has not been set yet, and a second
                // /CIDCount is an error.
                Check(m_cmap.GetCIDCount() == -1);
                m_cmap.SetCIDCount(Decimal(m_tokens[1]));
            } else if (m_tokens.size() == 3 && m_tokens[0] == "/WMode" && m_tokens[2] == "def") {
                m_cmap.SetWritingMode(Decimal(m_tokens[1]));
            } else if (m_tokens.size() == 2 && m_tokens[1] == "usecmap") {
                // One parent at most, named with a slash: "/Base-H usecmap" asks the creator for
                // "Base-H".
                Check(m_cmap.GetParentName().IsEmpty());
                Check(m_tokens[0].size() > 1 && m_tokens[0][0] == '/');
                m_cmap.SetParent(Tsl::CString(m_tokens[0].substr(1)), m_name);
            } else if (m_tokens.size() == 2) {
                // The number before the keyword is not used; a block runs to its end keyword,
                // whatever count was announced.
                const std::string_view keyword = m_tokens[1];
                if (keyword == "begincodespacerange")
                    ParseBlock("endcodespacerange", &CSourceParser::CodeSpaceLine);
                else if (keyword == "begincidrange")
                    ParseBlock("endcidrange", &CSourceParser::CidRangeLine);
                else if (keyword == "begincidchar")
                    ParseBlock("endcidchar", &CSourceParser::CidCharLine);
                else if (keyword == "beginbfchar")
                    ParseBlock("endbfchar", &CSourceParser::BfCharLine);
                else if (keyword == "beginbfrange")
                    ParseBlock("endbfrange", &CSourceParser::BfRangeLine);
            }
        }
    }

private:
    void Check(bool condition) const
    {
        if (!condition)
            Tsl::GenerateCheck(ERR_QUILLON_CMAP_CORRUPTED, m_name);
    }

    // The whole token must be a number that fits 32 bits: "12x" fails because reading stops at the
    // x, and "2147483648" passes strtoll but fails the range test. The copy gives strtoll the
    // terminating zero a view lacks.
    std::int32_t Decimal(std::string_view token) const
    {
        const std::string text(token);
        Check(!text.empty() && text.size() < 32);
        // strtoll sets errno on overflow but does not clear it on success, so an old value would
        // fail the check below.
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        Check(errno == 0 && end && *end == '\0' && end != text.c_str());
        Check(value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max());
        return static_cast<std::int32_t>(value);
    }

    // "<hex>": at most 8 digits give their value, more give 0xFFFFFFFF.
    std::uint32_t Hex(std::string_view token) const
    {
        Check(token.size() >= 2 && token.front() == '<' && token.back() == '>');
        const std::string_view digits = token.substr(1, token.size() - 2);
        Check(!digits.empty());
        std::uint32_t value = 0;
        for (char c : digits) {
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            Check(digit >= 0);
            value = (value << 4) | static_cast<std::uint32_t>(digit);
        }
        // With more than 8 digits the upper ones have been shifted out of `value`. The fixed
        // result is above 0xFFFF, which sends the bf rules to their handling of long destinations.
        return digits.size() > 8 ? 0xFFFFFFFFu : value;
    }

    // A destination of more than four digits, read as UTF-16 units: the code
    // point of its first character, or -1 when it is no such text.
    std::int64_t FirstCharacter(std::string_view token) const
    {
        // The token must have passed Hex, which checks the brackets and digits; the conversion
        // below does not check them again.
        const std::string_view digits = token.substr(1, token.size() - 2);
        // At least two units are needed, which also makes the reading of unit(1) below valid.
        if (digits.size() % 4 != 0 || digits.size() < 8)
            return -1;
        const auto unit = [&](std::size_t i) {
            std::uint32_t value = 0;
            for (char c : digits.substr(i * 4, 4))
                value = (value << 4) | static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
            return value;
        };
        const std::uint32_t first = unit(0);
        if (first >= 0xD800 && first <= 0xDBFF) {
            const std::uint32_t second = unit(1);
            if (second < 0xDC00 || second > 0xDFFF)
                return -1;
            // For <D835DC00> this is 0x10000 + (0x35 << 10) + 0 = 0x1D400.
            return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
        }
        if (first >= 0xDC00 && first <= 0xDFFF)
            return -1;
        return first;
    }

    // Whether the destination is one surrogate pair (a character beyond U+FFFF).
    static bool IsSurrogatePair(std::string_view token) { return token.size() == 10; }

    using LineRule = void (CSourceParser::*)();

    // Hands each line to the rule through m_tokens until the end keyword stands alone on a line; a
    // text that ends before it is an error.
    void ParseBlock(std::string_view endKeyword, LineRule rule)
    {
        std::string_view line;
        for (;;) {
            Check(m_lines.Next(line));
            SplitTokens(line, m_tokens);
            if (m_tokens.size() == 1 && m_tokens[0] == endKeyword)
                return;
            (this->*rule)();
        }
    }

    void ParseSystemInfo()
    {
        // A dictionary written out on the line itself: read there.
        if (std::find(m_tokens.begin(), m_tokens.end(), ">>") != m_tokens.end()) {
            // Tries each pair of neighbouring tokens, as a key may stand anywhere on the line;
            // SystemInfoEntry ignores pairs that do not start with one of its three keys.
            for (std::size_t i = 1; i + 1 < m_tokens.size(); ++i)
                SystemInfoEntry(m_tokens[i], m_tokens[i + 1]);
            return;
        }
        std::string_view line;
        for (;;) {
            Check(m_lines.Next(line));
            SplitTokens(line, m_tokens);
            if (m_tokens.size() == 2 && m_tokens[0] == "end" && m_tokens[1] == "def")
                return;
            // Just the first two tokens matter, so the "def" after "/Registry (Sample)" is
            // dropped.
            Check(m_tokens.size() >= 2);
            SystemInfoEntry(m_tokens[0], m_tokens[1]);
        }
    }

    void SystemInfoEntry(std::string_view key, std::string_view value)
    {
        if (key != "/Registry" && key != "/Ordering" && key != "/Supplement")
            return;
        std::string text(value);
        // Brackets become blanks and are then trimmed away: "(Japan1)" gives "Japan1" and "()"
        // gives an empty text.
        std::replace(text.begin(), text.end(), '(', ' ');
        std::replace(text.begin(), text.end(), ')', ' ');
        const std::size_t first = text.find_first_not_of(' ');
        text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
        // SetSystemInfo replaces the three values together, so the other two are fetched first and
        // handed back unchanged.
        Tsl::CString registry = m_cmap.GetRegistry();
        Tsl::CString ordering = m_cmap.GetOrdering();
        Tsl::CString supplement = m_cmap.GetSupplement();
        (key == "/Registry" ? registry : key == "/Ordering" ? ordering : supplement) = Tsl::CString(text);
        m_cmap.SetSystemInfo(registry, ordering, supplement);
    }

    // Counts entries over the whole text, not per block. One entry adds at most one record, so the
    // lists filled by one parse into an empty CMap stay within the count that Serialize accepts
    // when loading.
    void CountEntry()
    {
        ++m_entries;
        Check(m_entries <= CPdfCMap::MaxEntries);
    }

    void CodeSpaceLine()
    {
        if (m_tokens.size() != 2)
            return;
        CountEntry();
        // Two digits make a byte: "<8140>" has 6 characters and gives (6 - 1) / 2 = 2. Leading
        // zeros count, so "<0020>" is a two-byte bound. The brackets are checked by Hex, before
        // the range is added.
        const auto byteCount = static_cast<std::int32_t>((m_tokens[0].size() - 1) / 2);
        const std::uint32_t low = Hex(m_tokens[0]);
        const std::uint32_t high = Hex(m_tokens[1]);
        m_cmap.AddCodeSpaceRange(byteCount, static_cast<std::int32_t>(low), static_cast<std::int32_t>(high));
    }

    void CidRangeLine()
    {
        Check(m_tokens.size() == 3);
        CountEntry();
        const auto first = static_cast<std::int32_t>(Hex(m_tokens[0]));
        const auto last = static_cast<std::int32_t>(Hex(m_tokens[1]));
        const std::int32_t value = Decimal(m_tokens[2]);
        Check(first <= last);
        // A range of one code becomes a single mapping, which the index finds directly and which
        // wins over a wider range that covers the code.
        if (first == last)
            m_cmap.AddSingleMapping(first, value);
        else
            m_cmap.AddValueRange(first, last, value);
    }

    void CidCharLine()
    {
        Check(m_tokens.size() == 2);
        CountEntry();
        const auto code = static_cast<std::int32_t>(Hex(m_tokens[0]));
        m_cmap.AddSingleMapping(code, Decimal(m_tokens[1]));
    }

    void BfCharLine()
    {
        Check(m_tokens.size() == 2);
        CountEntry();
        const auto code = static_cast<std::int32_t>(Hex(m_tokens[0]));
        const std::uint32_t destination = Hex(m_tokens[1]);
        // One UTF-16 unit is its own value. A text such as <00660066> is above 0xFFFF and goes on
        // to FirstCharacter, which gives 0x66.
        if (destination <= 0xFFFF) {
            m_cmap.AddSingleMapping(code, static_cast<std::int32_t>(destination));
            return;
        }
        // A character beyond U+FFFF, or a text of several: its first character.
        const std::int64_t character = FirstCharacter(m_tokens[1]);
        // Drops the entry when the text has no valid first character (-1) or starts with U+0000.
        if (character > 0)
            m_cmap.AddSingleMapping(code, static_cast<std::int32_t>(character));
    }

    void BfRangeLine()
    {
        Check(m_tokens.size() == 3);
        CountEntry();
        const std::uint32_t first = Hex(m_tokens[0]);
        const std::uint32_t last = Hex(m_tokens[1]);
        Check(first <= 0xFFFF && last <= 0xFFFF);
        std::int64_t destination = Hex(m_tokens[2]);
        if (destination > 0xFFFF) {
            // A surrogate pair starts a range beyond U+FFFF; anything else
            // is dropped.
            destination = IsSurrogatePair(m_tokens[2]) && first <= last ? FirstCharacter(m_tokens[2]) : -1;
            // IsSurrogatePair looks just at the length, so <00410042> gets this far as 0x41 and is
            // dropped here. <D835DC00> becomes 0x1D400, and the codes that follow get 0x1D401 and
            // so on.
            if (destination <= 0xFFFF)
                return;
        }
        Check(first <= last);
        if (first == last)
            m_cmap.AddSingleMapping(static_cast<std::int32_t>(first), static_cast<std::int32_t>(destination));
        else
            m_cmap.AddValueRange(static_cast<std::int32_t>(first), static_cast<std::int32_t>(last),
                                 static_cast<std::int32_t>(destination));
    }

    CPdfCMap& m_cmap;
    CLineReader m_lines;
    Tsl::CUnicodeString m_name;
    // The tokens of the current line, shared by Parse and the line rules; the next SplitTokens
    // replaces them.
    CTokens m_tokens;
    std::int64_t m_entries = 0;
};

} // namespace

// Adds to what the CMap already holds. A null text is read as an empty one, whatever its length
// says.
void CPdfCMap::ParseSourceText(const char* text, std::size_t length, const Tsl::CUnicodeString& sourceName)
{
    CSourceParser parser(*this, text ? text : "", text ? length : 0, sourceName);
    parser.Parse();
    SortValueRanges();
}

namespace {

// The parser's target for an embedded CMap: what the program maps goes
// into the CMap as the source-text parser puts it.
class CEmbeddedCMapTarget final : public ICMapProgramTarget {
public:
    explicit CEmbeddedCMapTarget(CPdfCMap& cmap) : m_cmap(cmap) {}
    void AddCodeSpaceRange(std::int32_t byteCount, std::uint32_t low, std::uint32_t high) override
    {
        m_cmap.AddCodeSpaceRange(byteCount, static_cast<std::int32_t>(low), static_cast<std::int32_t>(high));
    }
    void AddTextMapping(std::uint32_t code, std::int32_t, const std::u16string& text) override
    {
        // The value of a bf entry is its first character.
        if (text.empty())
            return;
        std::uint32_t value = text[0];
        // A valid pair is joined: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
        // surrogate without its partner is stored as it stands.
        if (value >= 0xD800 && value <= 0xDBFF && text.size() >= 2 && text[1] >= 0xDC00 && text[1] <= 0xDFFF)
            value = 0x10000 + ((value - 0xD800) << 10) + (text[1] - 0xDC00u);
        m_cmap.AddSingleMapping(static_cast<std::int32_t>(code), static_cast<std::int32_t>(value));
    }
    void AddCIDRange(std::uint32_t low, std::uint32_t high, std::int32_t, std::uint32_t cid) override
    {
        if (low == high)
            m_cmap.AddSingleMapping(static_cast<std::int32_t>(low), static_cast<std::int32_t>(cid));
        else
            m_cmap.AddValueRange(static_cast<std::int32_t>(low), static_cast<std::int32_t>(high),
                                 static_cast<std::int32_t>(cid));
    }
    // More lenient than the source-text parser: a second parent is ignored instead of being an
    // error.
    void UseCMap(const Tsl::CString& name) override
    {
        if (!m_cmap.GetParentName().IsEmpty())
            return;
        // A parent that cannot be found must not end the parse; the CMap goes on with its own
        // mappings and no parent.
        try {
            m_cmap.SetParent(name, Tsl::CUnicodeString(u"embedded CMap"));
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
        }
    }
    void SetSystemInfo(const Tsl::CString& registry, const Tsl::CString& ordering,
                       const Tsl::CString& supplement) override
    {
        m_cmap.SetSystemInfo(registry, ordering, supplement);
    }
    // Stores 0 or 1, so from then on IsVertical no longer looks at the name.
    void SetVertical(bool vertical) override { m_cmap.SetWritingMode(vertical ? 1 : 0); }

private:
    CPdfCMap& m_cmap;
};

} // namespace

// Sorts even when the parser reports an incomplete program, so that the ranges read up to then can
// be looked up; the result passes that report on.
bool CPdfCMap::ParseEmbeddedProgram(const std::uint8_t* bytes, std::size_t length)
{
    CEmbeddedCMapTarget target(*this);
    const bool complete = CCMapParser::ParseProgram(bytes, length, target);
    SortValueRanges();
    return complete;
}

void CPdfCMap::ParseSource(const Tsl::CUnicodeString& path)
{
    Tsl::CFile file(path, Tsl::CFile::OPEN_READ);
    const std::int64_t length = file.GetLength();
    // The size is tested before memory is taken for the text.
    if (length < 0 || length > MaxSourceBytes)
        Tsl::GenerateCheck(ERR_QUILLON_CMAP_CORRUPTED, path);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::int64_t done = 0;
    // A read may return fewer bytes than asked for, so it is repeated until the length is reached
    // or nothing more comes.
    while (done < length) {
        const std::int64_t got = file.Read(text.data() + done, length - done);
        if (got <= 0)
            break;
        done += got;
    }
    // Cuts off the zero bytes left from the allocation when the file gave less than its length, so
    // the parser sees just what was read.
    text.resize(static_cast<std::size_t>(done));
    file.Close();
    ParseSourceText(text.data(), text.size(), path);
}

} // namespace Quillon
