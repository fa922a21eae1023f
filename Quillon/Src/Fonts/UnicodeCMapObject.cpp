/*
 * Keeps the code-to-Unicode mappings of a CMap program, read from a stream or added by calls, and
 * can write them back as a new program. Mappings are separated by the byte width of the source
 * code, and within a width a code sits in at most one of three stores: single characters in
 * compressed ranges, longer texts, and codes with no character. Attach comes before Load, whose
 * parser callbacks fill the stores. Lookups try the code's own width, other widths, then the
 * parent CMap. Write emits only the one-byte and two-byte characters and texts.
 */
#include "Fonts/UnicodeCMapObject.h"

#include "Base/PdfTypes.h"
#include "Base/QuillonUtils.h"
#include "Fonts/CMapParser.h"
#include "Fonts/PdfCMap.h"
#include "Objects/PdfObjectStream.h"
#include "Tsl/Exception.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace Quillon {

// ---------------------------------------------------------------------------
// CBijectionIntegerMap

namespace {

// One direction of the map is ranges {first key, last key, first value}
// sorted by first key. Values of the forward direction are 16 bits, so a
// range never runs past 0xFFFF; the reverse values are codes.

// The index of the first range whose first key is greater than the key.
template <class Range, class Key>
std::size_t FirstRangeAfter(const std::vector<Range>& ranges, Key key, Key Range::*firstKey)
{
    // Binary search: ranges before low start at or below the key, ranges from high on start above
    // it. With first keys 10, 20, 30 and key 20 the answer is 2, so the one range that can hold a
    // key is the one before the answer.
    std::size_t low = 0;
    std::size_t high = ranges.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (key < ranges[middle].*firstKey)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// Adds one pair while keeping the ranges sorted and disjoint. It extends the range before, joins
// that with the range after if the gap closes, extends the range after downwards, or inserts a new
// range. False means the key was already held and nothing changed; in the reverse direction this
// lets the first code of a character keep it.
template <class Range, class Key, class Value>
bool AddToRanges(std::vector<Range>& ranges, Key key, Value value, Key Range::*firstKey, Key Range::*lastKey,
                 Value Range::*firstValue)
{
    if (ranges.empty()) {
        ranges.push_back(Range{});
        ranges.back().*firstKey = key;
        ranges.back().*lastKey = key;
        ranges.back().*firstValue = value;
        return true;
    }
    const std::size_t i = FirstRangeAfter(ranges, key, firstKey);
    if (i > 0 && key <= ranges[i - 1].*lastKey)
        return false; // held already: the caller forgets a code before it maps it anew
    if (i > 0) {
        Range& before = ranges[i - 1];
        // The sums below are done in 64 bits, so the largest 32-bit value has no successor;
        // otherwise 0 would seem to follow 0xFFFFFFFF and a range would wrap.
        const std::uint64_t lastValue =
            static_cast<Value>(before.*firstValue + (before.*lastKey - before.*firstKey));
        if (std::uint64_t{key} == std::uint64_t{before.*lastKey} + 1 && std::uint64_t{value} == lastValue + 1) {
            before.*lastKey = key;
            if (i < ranges.size()) {
                const Range& after = ranges[i];
                // Adding 4 to 0x44 between 1-3 from 0x41 and 5-6 from 0x45 first gives 1-4, and
                // then this test joins both into 1-6 from 0x41.
                if (std::uint64_t{after.*firstKey} == std::uint64_t{key} + 1 &&
                    std::uint64_t{after.*firstValue} == std::uint64_t{value} + 1) {
                    // Must be copied before the erase, which invalidates the reference to the
                    // range after.
                    before.*lastKey = after.*lastKey;
                    ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            return true;
        }
    }
    if (i < ranges.size()) {
        Range& after = ranges[i];
        // The tests against 0 guard the subtractions, which would wrap for 32-bit keys and values.
        // A range from 5 to 0x45 takes 4 to 0x44 by moving both of its starts down.
        if (after.*firstKey > 0 && after.*firstValue > 0 && key == after.*firstKey - 1 &&
            value == after.*firstValue - 1) {
            after.*firstKey = key;
            after.*firstValue = value;
            return true;
        }
    }
    Range range{};
    range.*firstKey = key;
    range.*lastKey = key;
    range.*firstValue = value;
    // The search result is also the insertion place that keeps the first keys in order.
    ranges.insert(ranges.begin() + static_cast<std::ptrdiff_t>(i), range);
    return true;
}

// Takes the key out of the range that holds it, splitting the range in two
// when the key lies inside.
template <class Range, class Key, class Value>
void RemoveFromRanges(std::vector<Range>& ranges, Key key, Key Range::*firstKey, Key Range::*lastKey,
                      Value Range::*firstValue)
{
    const std::size_t i = FirstRangeAfter(ranges, key, firstKey);
    if (i == 0 || key > ranges[i - 1].*lastKey)
        return;
    Range& range = ranges[i - 1];
    if (range.*firstKey == range.*lastKey) {
        ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(i - 1));
    } else if (key == range.*firstKey) {
        // Key and value move together so that the remaining keys keep their values: 5-8 from 0x45
        // without 5 becomes 6-8 from 0x46.
        range.*firstKey = static_cast<Key>(key + 1);
        range.*firstValue = static_cast<Value>(range.*firstValue + 1);
    } else if (key == range.*lastKey) {
        range.*lastKey = static_cast<Key>(key - 1);
    } else {
        // Copied before the range is shortened. Taking 4 out of 1-6 from 0x41 leaves 1-3 from 0x41
        // and 5-6 from 0x45. The insert may move the vector's storage, so the reference to the
        // range is not used after it.
        Range after = range;
        after.*firstKey = static_cast<Key>(key + 1);
        after.*firstValue = static_cast<Value>(range.*firstValue + (key + 1 - range.*firstKey));
        range.*lastKey = static_cast<Key>(key - 1);
        ranges.insert(ranges.begin() + static_cast<std::ptrdiff_t>(i), after);
    }
}

// The value lies as far from the range's first value as the key from its first key: in 3-9 from
// 0x61, key 5 gives 0x63. On failure the output argument is left as it was.
template <class Range, class Key, class Value>
bool FindInRanges(const std::vector<Range>& ranges, Key key, Value& value, Key Range::*firstKey, Key Range::*lastKey,
                  Value Range::*firstValue)
{
    const std::size_t low = FirstRangeAfter(ranges, key, firstKey);
    if (low == 0 || key > ranges[low - 1].*lastKey)
        return false;
    const Range& range = ranges[low - 1];
    value = static_cast<Value>(range.*firstValue + (key - range.*firstKey));
    return true;
}

} // namespace

void CBijectionIntegerMap::Add(std::uint32_t code, std::uint16_t value)
{
    using F = CForwardRange;
    using R = CReverseRange;
    std::uint16_t old = 0;
    if (FindValue(code, old)) {
        if (old == value)
            return;
        // The old pair has to go first, since AddToRanges refuses a key that is already held.
        Remove(code);
    }
    if (AddToRanges(m_forward, code, value, &F::firstCode, &F::lastCode, &F::firstValue))
        ++m_forwardCount;
    if (AddToRanges(m_reverse, value, code, &R::firstValue, &R::lastValue, &R::firstCode))
        ++m_reverseCount;
}

void CBijectionIntegerMap::Remove(std::uint32_t code)
{
    using F = CForwardRange;
    using R = CReverseRange;
    // The value is read before the forward entry goes, because the reverse entry can only be found
    // through it.
    std::uint16_t value = 0;
    if (!FindValue(code, value))
        return;
    RemoveFromRanges(m_forward, code, &F::firstCode, &F::lastCode, &F::firstValue);
    std::uint32_t back = 0;
    // Several codes may share a character while the reverse direction names one of them. If 5 and
    // 9 both give "A" and 5 came first, removing 9 must leave "A" pointing to 5.
    if (FindCode(value, back) && back == code)
        RemoveFromRanges(m_reverse, value, &R::firstValue, &R::lastValue, &R::firstCode);
}

bool CBijectionIntegerMap::FindValue(std::uint32_t code, std::uint16_t& value) const
{
    using F = CForwardRange;
    return FindInRanges(m_forward, code, value, &F::firstCode, &F::lastCode, &F::firstValue);
}

bool CBijectionIntegerMap::FindCode(std::uint16_t value, std::uint32_t& code) const
{
    using R = CReverseRange;
    return FindInRanges(m_reverse, value, code, &R::firstValue, &R::lastValue, &R::firstCode);
}

// ---------------------------------------------------------------------------
// CUnicodeCMapObject

CUnicodeCMapObject::CUnicodeCMapObject(AutoTypified::ITypifiedStream* stream)
{
    Attach(stream);
}

CUnicodeCMapObject::~CUnicodeCMapObject() = default;

void CUnicodeCMapObject::Attach(AutoTypified::ITypifiedStream* stream)
{
    // An object takes one stream for its lifetime; a null stream or a second Attach is an internal
    // error.
    TSL_CHECK_INTERNAL(stream && !m_stream);
    m_stream = stream;
}

void CUnicodeCMapObject::AddCharMapping(std::uint32_t code, char16_t character, bool twoByte)
{
    // Zero cannot be stored as a character: CodeToChar returns it for an unmapped code and the
    // writer uses it to mark text entries. The call then leaves an existing mapping alone.
    if (character == 0)
        return;
    const int width = twoByte ? 1 : 0;
    m_codeToText[width].erase(code);
    m_noCharacter[width].erase(code);
    m_chars[width].Add(code, static_cast<std::uint16_t>(character));
}

// Looks at single characters only, so a code mapped to a longer text gives zero as well;
// CodeToText is its counterpart for those.
char16_t CUnicodeCMapObject::CodeToChar(std::uint32_t code, bool twoByte) const
{
    std::uint16_t value = 0;
    return m_chars[twoByte ? 1 : 0].FindValue(code, value) ? static_cast<char16_t>(value) : u'\0';
}

bool CUnicodeCMapObject::TextToCode(int /*reserved*/, const Tsl::CUnicodeString& text, std::uint32_t& code,
                                    bool& twoByte) const
{
    // One-byte codes are tried first, so a text that both widths can express gets its one-byte
    // code. Wider codes are not searched, as the flag could not describe them.
    for (int width = 0; width < 2; ++width) {
        const auto found = m_textToCode[width].find(text);
        if (found != m_textToCode[width].end()) {
            code = found->second;
            twoByte = width == 1;
            return true;
        }
    }
    return false;
}

bool CUnicodeCMapObject::CharToCode(char16_t character, std::uint32_t& code, bool& twoByte) const
{
    for (int width = 0; width < 2; ++width) {
        if (m_chars[width].FindCode(static_cast<std::uint16_t>(character), code)) {
            twoByte = width == 1;
            return true;
        }
    }
    return false;
}

void CUnicodeCMapObject::AddTextMapping(std::uint32_t code, const Tsl::CUnicodeString& text, bool twoByte)
{
    // A single unit belongs in the character ranges, where CharToCode looks for it; stored here it
    // would be missed.
    TSL_CHECK_INTERNAL(text.GetLength() >= 2);
    const int width = twoByte ? 1 : 0;
    m_chars[width].Remove(code);
    m_noCharacter[width].erase(code);
    m_codeToText[width][code] = text;
    // An earlier text of the code still finds it; of several codes with one
    // text the first keeps it.
    m_textToCode[width].emplace(text, code);
}

Tsl::CUnicodeString CUnicodeCMapObject::CodeToText(std::uint32_t code, bool twoByte) const
{
    const auto found = m_codeToText[twoByte ? 1 : 0].find(code);
    return found == m_codeToText[twoByte ? 1 : 0].end() ? Tsl::CUnicodeString() : found->second;
}

void CUnicodeCMapObject::GetCodeSets(Tsl::CDynamicBitSet& oneByteChars, Tsl::CDynamicBitSet& twoByteChars,
                                     Tsl::CDynamicBitSet& oneByteTexts, Tsl::CDynamicBitSet& twoByteTexts) const
{
    // Index 0 stands for one-byte codes and index 1 for two-byte codes, matching the stores.
    Tsl::CDynamicBitSet* chars[2] = {&oneByteChars, &twoByteChars};
    Tsl::CDynamicBitSet* texts[2] = {&oneByteTexts, &twoByteTexts};
    for (int width = 0; width < 2; ++width) {
        // The inner counter has 64 bits so that the loop also ends when the last code is
        // 0xFFFFFFFF.
        for (const CBijectionIntegerMap::CForwardRange& range : m_chars[width].GetForwardRanges())
            for (std::uint64_t code = range.firstCode; code <= range.lastCode; ++code)
                chars[width]->Set(static_cast<std::size_t>(code));
        for (const auto& entry : m_codeToText[width])
            texts[width]->Set(entry.first);
    }
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// One mapping to be written. A zero character means that the text holds the destination.
struct CUnicodeCMapEntry {
    std::uint32_t code;
    char16_t character;
    Tsl::CUnicodeString text;
};

// Consecutive codes with consecutive characters. BuildRanges also uses it for the plain code
// interval, where the character is 0 and has no meaning.
struct CUnicodeCMapRange {
    std::uint32_t firstCode;
    std::uint32_t lastCode;
    char16_t firstCharacter;
};

// The CMap format allows at most 100 entries between a begin and an end operator.
constexpr std::size_t MaxBlockLines = 100;

// Whether the character entry continues the run that starts at (code, character) and has
// reached `lastCode`: the next code, and the next character in the same 256 characters,
// since a range counts up in the last byte of its destination only. A code left out
// between two entries ends the run, so that no code gets a character it was not given.
bool Continues(const CUnicodeCMapEntry& entry, std::uint32_t firstCode, char16_t firstCharacter, std::uint32_t lastCode)
{
    // The offset from the start must be equal on both sides: after 0x41 to U+0061 and 0x42 to
    // U+0062, code 0x43 continues only with U+0063. A step from U+00FF to U+0100 ends the run.
    return entry.character >= firstCharacter && entry.code == lastCode + 1 &&
           (entry.code & 0xFF00) == (firstCode & 0xFF00) && (entry.character & 0xFF00) == (firstCharacter & 0xFF00) &&
           std::int64_t{entry.code} - firstCode == std::int64_t{entry.character} - firstCharacter;
}

// The code interval of the entries, none for an empty list (a list whose only code is 0
// still has one, so that every code written lies in a code space).
void BuildRanges(const std::vector<CUnicodeCMapEntry>& entries, std::optional<CUnicodeCMapRange>& interval,
                 std::vector<CUnicodeCMapRange>& ranges, std::vector<CUnicodeCMapEntry>& singles)
{
    interval.reset();
    // First and last entry bound the interval only because the caller passes the entries sorted by
    // code.
    if (!entries.empty())
        interval = CUnicodeCMapRange{entries.front().code, entries.back().code, 0};
    // OpenRange means the last range may still grow, Pending that the last single may become the
    // start of one, None that nothing can be continued. Codes 1, 2, 3, 5 to A, B, C, E give the
    // range 1-3 and the single 5.
    enum { None, OpenRange, Pending } state = None;
    for (const CUnicodeCMapEntry& entry : entries) {
        // A text cannot be part of a counted range, so it is written alone and the next character
        // starts afresh.
        if (entry.character == 0) {
            singles.push_back(entry);
            state = None;
        } else if (state == OpenRange &&
                   Continues(entry, ranges.back().firstCode, ranges.back().firstCharacter, ranges.back().lastCode)) {
            ranges.back().lastCode = entry.code;
        } else if (state == Pending &&
                   Continues(entry, singles.back().code, singles.back().character, singles.back().code)) {
            // The range takes its start from the last single, so it has to be built before that
            // single is removed.
            ranges.push_back(CUnicodeCMapRange{singles.back().code, entry.code, singles.back().character});
            singles.pop_back();
            state = OpenRange;
        } else {
            singles.push_back(entry);
            state = Pending;
        }
    }
}

void AppendCodeSpace(Tsl::CString& out, const std::optional<CUnicodeCMapRange>& codes, bool twoByte)
{
    if (!codes)
        return;
    const CUnicodeCMapRange& interval = *codes;
    char line[64];
    if (!twoByte) {
        // A larger code would not fit the two hex digits written for a one-byte code.
        TSL_CHECK_INTERNAL(interval.lastCode <= 0xFF);
        out += "1 begincodespacerange\r";
        std::snprintf(line, sizeof line, "<%.2X><%.2X>\r", interval.firstCode, interval.lastCode);
        out += line;
        out += "endcodespacerange\r";
        return;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
    std::uint32_t start = interval.firstCode;
    // Code space bounds apply to each byte separately, so the interval is cut wherever the high
    // byte changes. 0x0041 to 0x0203 becomes <0041><00FF>, <0100><01FF> and <0200><0203>.
    while ((start & 0xFF00) != (interval.lastCode & 0xFF00)) {
        spans.emplace_back(start, (start & ~0xFFu) + 0xFF);
        start = (start & ~0xFFu) + 0x100;
    }
    spans.emplace_back(start, interval.lastCode);
    // The operator needs its count in front, which is why the spans are collected before anything
    // is written.
    out += Tsl::Str(static_cast<std::int64_t>(spans.size()));
    out += " begincodespacerange\r";
    for (const auto& span : spans) {
        std::snprintf(line, sizeof line, "<%.4X><%.4X>\r", span.first, span.second);
        out += line;
    }
    out += "endcodespacerange\r";
}

// Splits a list into blocks that each carry their own count: 250 items give blocks of 100, 100 and
// 50. An empty list writes nothing, not even an empty block.
template <class T, class WriteLine>
void AppendBlocks(Tsl::CString& out, const std::vector<T>& items, const char* begin, const char* end,
                  WriteLine writeLine)
{
    for (std::size_t start = 0; start < items.size(); start += MaxBlockLines) {
        const std::size_t count = std::min(MaxBlockLines, items.size() - start);
        out += Tsl::Str(static_cast<std::int64_t>(count));
        out += begin;
        for (std::size_t i = start; i < start + count; ++i)
            writeLine(items[i]);
        out += end;
    }
}

} // namespace

Tsl::CString CUnicodeCMapObject::BuildProgram() const
{
    Tsl::CString out;
    out += "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry(Adobe) "
           "/Ordering(UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def\r";

    std::optional<CUnicodeCMapRange> intervals[2];
    std::vector<CUnicodeCMapRange> ranges[2];
    std::vector<CUnicodeCMapEntry> singles[2];
    for (int width = 1; width >= 0; --width) {
        std::vector<CUnicodeCMapEntry> entries;
        m_chars[width].ForEach([&](std::uint32_t code, std::uint16_t value) {
            entries.push_back(CUnicodeCMapEntry{code, static_cast<char16_t>(value), {}});
        });
        std::vector<CUnicodeCMapEntry> texts;
        for (const auto& entry : m_codeToText[width])
            texts.push_back(CUnicodeCMapEntry{entry.first, 0, entry.second});
        // The merge needs both inputs in code order. The character entries come from ranges sorted
        // by code, the texts have to be sorted here.
        std::sort(texts.begin(), texts.end(),
                  [](const CUnicodeCMapEntry& a, const CUnicodeCMapEntry& b) { return a.code < b.code; });
        std::vector<CUnicodeCMapEntry> merged;
        merged.reserve(entries.size() + texts.size());
        // Each text entry goes after the last entry whose code is not greater.
        std::merge(entries.begin(), entries.end(), texts.begin(), texts.end(), std::back_inserter(merged),
                   [](const CUnicodeCMapEntry& a, const CUnicodeCMapEntry& b) { return a.code < b.code; });
        // Characters and texts go through together, so the interval covers both and a text between
        // two characters breaks their run.
        BuildRanges(merged, intervals[width], ranges[width], singles[width]);
    }

    // Both code spaces are written before the mappings whose codes lie in them.
    AppendCodeSpace(out, intervals[1], true);
    AppendCodeSpace(out, intervals[0], false);
    char line[64];
    for (int width = 1; width >= 0; --width) {
        // The number of hex digits tells a reader the code's width: <41> is a one-byte code and
        // <0041> a two-byte one.
        const int digits = width == 1 ? 4 : 2;
        AppendBlocks(out, ranges[width], " beginbfrange\r", "endbfrange\r", [&](const CUnicodeCMapRange& range) {
            // One-byte codes 0x41 to 0x43 starting at U+0061 come out as <41> <43> <0061>.
            std::snprintf(line, sizeof line, "<%.*X> <%.*X> <%.4X>\r", digits, range.firstCode, digits,
                          range.lastCode, static_cast<unsigned>(range.firstCharacter));
            out += line;
        });
    }
    for (int width = 1; width >= 0; --width) {
        const int digits = width == 1 ? 4 : 2;
        AppendBlocks(out, singles[width], " beginbfchar\r", "endbfchar\r", [&](const CUnicodeCMapEntry& entry) {
            if (entry.character != 0) {
                std::snprintf(line, sizeof line, "<%.*X> <%.4X>\r", digits, entry.code,
                              static_cast<unsigned>(entry.character));
                out += line;
            } else {
                std::snprintf(line, sizeof line, "<%.*X> ", digits, entry.code);
                out += line;
                // A text can be of any length, so it goes through a string and not through the
                // fixed line buffer.
                Tsl::CString hex;
                UnicodeToHexString(entry.text, hex);
                out += hex;
                out += "\r";
            }
        });
    }
    out += "endcmap CMapName currentdict /CMap defineresource pop end end";
    return out;
}

void CUnicodeCMapObject::Write()
{
    TSL_CHECK_INTERNAL(m_stream);
    // The program is complete before the stream is touched, so a failure while building leaves the
    // old content in place.
    const Tsl::CString program = BuildProgram();
    // The stream takes its byte count as a signed 32-bit number, which the cast below relies on.
    TSL_CHECK_INTERNAL(program.GetLength() <= 0x7FFFFFFF);
    // Emptied first so that a shorter program does not leave the tail of a longer one behind it.
    m_stream->SetLength(0);
    m_stream->SetPosition(0);
    m_stream->Write(program.GetBuffer(), static_cast<std::int32_t>(program.GetLength()));
}

// ---------------------------------------------------------------------------
// Loading

namespace {

// The parser's target: every mapping goes into the object.
class CUnicodeCMapTarget final : public ICMapProgramTarget {
public:
    explicit CUnicodeCMapTarget(CUnicodeCMapObject& cmap) : m_cmap(cmap) {}
    // Code spaces are not kept: lookups go by the byte width of each mapping, and the writer
    // derives its own from the codes.
    void AddCodeSpaceRange(std::int32_t, std::uint32_t, std::uint32_t) override {}
    void AddTextMapping(std::uint32_t code, std::int32_t byteCount, const std::u16string& text) override
    {
        m_cmap.MapCode(code, byteCount, text);
    }
    // CIDs in the program are taken as Unicode values.
    void AddCIDRange(std::uint32_t low, std::uint32_t high, std::int32_t byteCount, std::uint32_t cid) override
    {
        m_cmap.MapCIDs(low, high, byteCount, cid);
    }
    void UseCMap(const Tsl::CString& name) override { m_cmap.SetParent(name); }
    void SetSystemInfo(const Tsl::CString&, const Tsl::CString&, const Tsl::CString&) override {}
    void SetVertical(bool vertical) override { m_cmap.SetVertical(vertical); }

private:
    CUnicodeCMapObject& m_cmap;
};

// The UTF-16 text of a code point (a pair beyond U+FFFF).
Tsl::CUnicodeString CodePointText(std::uint32_t value)
{
    std::u16string text;
    if (value > 0xFFFF) {
        // Ten bits go into each half. For U+1F600 the remainder is 0xF600, which gives 0xD83D and
        // 0xDE00. Callers keep surrogates and values above 0x10FFFF out beforehand.
        text += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
    } else {
        text += static_cast<char16_t>(value);
    }
    return Tsl::CUnicodeString(std::move(text));
}

// Guards the array index, which is the byte count less one.
bool IsWidth(std::int32_t byteCount) noexcept
{
    return byteCount >= 1 && byteCount <= CUnicodeCMapObject::Widths;
}

// Whether the value can be written in the byte count.
bool FitsWidth(std::uint32_t code, int byteCount) noexcept
{
    // The width test comes first because shifting a 32-bit value by 32 bits is undefined. Code
    // 0x141 does not fit one byte, as 0x141 >> 8 is 1.
    return byteCount >= 4 || (code >> (8 * byteCount)) == 0;
}

} // namespace

// Clears all three stores that answer for a code, which keeps them exclusive. The text-to-code
// entry stays, as it does in AddTextMapping.
void CUnicodeCMapObject::ForgetCode(std::uint32_t code, int width)
{
    m_chars[width].Remove(code);
    m_codeToText[width].erase(code);
    m_noCharacter[width].erase(code);
}

void CUnicodeCMapObject::MapCode(std::uint32_t code, std::int32_t byteCount, const std::u16string& text)
{
    // A code of more bytes than its width holds is no code of that width.
    if (!IsWidth(byteCount) || (byteCount < Widths && (code >> (8 * byteCount)) != 0))
        return;
    const int width = byteCount - 1;
    // Runs before the cases below, so the last mapping of a code in the program wins. A single
    // zero unit then stores nothing and leaves the code unmapped.
    ForgetCode(code, width);
    if (text.empty())
        m_noCharacter[width].insert(code);
    else if (text.size() == 1 && text[0] != 0)
        m_chars[width].Add(code, static_cast<std::uint16_t>(text[0]));
    else if (text.size() >= 2) {
        m_codeToText[width][code] = Tsl::CUnicodeString(text);
        m_textToCode[width].emplace(Tsl::CUnicodeString(text), code);
    }
}

void CUnicodeCMapObject::MapCIDs(std::uint32_t low, std::uint32_t high, std::int32_t byteCount, std::uint32_t cid)
{
    if (!IsWidth(byteCount) || low > high)
        return;
    // Computed in 64 bits, since the full range 0 to 0xFFFFFFFF has one code more than 32 bits can
    // count. The cap bounds the work of one range; codes beyond it stay unmapped.
    const std::uint64_t count = std::min<std::uint64_t>(std::uint64_t{high} - low + 1, MaxCIDRangeCodes);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t value = std::uint64_t{cid} + i;
        // Values that are no character are skipped without ending the loop, so a range that
        // crosses the surrogates goes on at 0xE000 with code and value still in step.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            continue;
        MapCode(static_cast<std::uint32_t>(low + i), byteCount, CodePointText(static_cast<std::uint32_t>(value)).Std());
    }
}

void CUnicodeCMapObject::SetParent(const Tsl::CString& name)
{
    // Created outside the try block: only a failing name is absorbed here. Such a name also clears
    // a parent set earlier.
    const Tsl::CPtr<IPdfCMapCreator> creator = Tsl::CreateObject<IPdfCMapCreator>(u"Quillon.IPdfCMapCreator");
    try {
        m_parent = creator->GetCMap(name);
    } catch (Tsl::CCheckException* e) {
        // A name of no CMap this library has: the program's own mappings
        // stand alone.
        Tsl::CExceptionHolder holder(e);
        m_parent = nullptr;
    }
}

IUnicodeCMapObject::TLookup CUnicodeCMapObject::LookupOwn(std::uint32_t code, int width,
                                                          Tsl::CUnicodeString& text) const
{
    // The order of the three tests does not change the answer, since a code sits in one store at
    // most. The text is written only together with Lookup_Text.
    if (m_noCharacter[width].count(code) != 0)
        return Lookup_NoCharacter;
    std::uint16_t value = 0;
    if (m_chars[width].FindValue(code, value)) {
        const char16_t unit = static_cast<char16_t>(value);
        text = Tsl::CUnicodeString(&unit, 1);
        return Lookup_Text;
    }
    const auto found = m_codeToText[width].find(code);
    if (found != m_codeToText[width].end()) {
        text = found->second;
        return Lookup_Text;
    }
    return Lookup_NotMapped;
}

IUnicodeCMapObject::TLookup CUnicodeCMapObject::Lookup(std::uint32_t code, std::int32_t byteCount,
                                                       Tsl::CUnicodeString& text) const
{
    if (!IsWidth(byteCount))
        return Lookup_NotMapped;
    // The code's own width, then source codes of the same value that are
    // shorter, then longer.
    for (int bytes = byteCount; bytes >= 1 && FitsWidth(code, bytes); --bytes) {
        const TLookup found = LookupOwn(code, bytes - 1, text);
        if (found != Lookup_NotMapped)
            return found;
    }
    for (int bytes = byteCount + 1; bytes <= Widths; ++bytes) {
        const TLookup found = LookupOwn(code, bytes - 1, text);
        if (found != Lookup_NotMapped)
            return found;
    }
    // The parent comes last, so the program's own mappings override it, including those to no
    // character.
    if (m_parent) {
        // A UCS2 CMap maps its codes to Unicode values.
        const std::int32_t value = m_parent->CodeToCID(static_cast<std::int32_t>(code));
        // Zero, negative, surrogate and too large values are no text and count as not mapped.
        if (value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
            text = CodePointText(static_cast<std::uint32_t>(value));
            return Lookup_Text;
        }
    }
    return Lookup_NotMapped;
}

bool CUnicodeCMapObject::MapsNothing() const
{
    // A parent counts as a mapping without being searched. Codes with no character count as well,
    // because they keep the fallback from answering.
    if (m_parent)
        return false;
    for (int width = 0; width < Widths; ++width) {
        if (!m_chars[width].IsEmpty() || !m_codeToText[width].empty() || !m_noCharacter[width].empty())
            return false;
    }
    return true;
}

void CUnicodeCMapObject::LoadProgram(const std::uint8_t* bytes, std::size_t length)
{
    CUnicodeCMapTarget target(*this);
    try {
        // Mappings reach the stores while the parser runs, so those delivered before the damage
        // remain usable.
        m_damaged = !CCMapParser::ParseProgram(bytes, length, target);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        m_damaged = true;
    }
    // Set after damage as well, so that a further Load does not parse the program again.
    m_loaded = true;
}

void CUnicodeCMapObject::Load()
{
    if (m_loaded)
        return;
    TSL_CHECK_INTERNAL(m_stream);
    IPdfObjectStream* part = m_stream->GetStream();
    if (!part) {
        // A stream without a data object is accepted only when it is empty, and then nothing is
        // mapped.
        TSL_CHECK_INTERNAL(m_stream->GetLength() == 0);
        return;
    }
    auto* stream = dynamic_cast<CPdfObjectStream*>(part);
    TSL_CHECK_INTERNAL(stream);
    CByteArray data;
    // Decoding happens outside LoadProgram's catch, so a stream that does not decode raises to the
    // caller and leaves the object not loaded.
    stream->ReadDecodedData(data, MaxProgramBytes);
    if (data.GetSize() == 0)
        return;
    LoadProgram(data.GetData(), data.GetSize());
}

// Has to run before the first CToUnicodeUnicodeTranslator is built, which creates its CMap object
// by this same class name.
void RegisterUnicodeCMapClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CUnicodeCMapObject>(u"Varnet.IUnicodeCMapObject", type);
}

} // namespace Quillon
