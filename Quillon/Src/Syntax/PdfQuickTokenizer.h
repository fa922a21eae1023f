// The tokens of plain PDF syntax read in place from an object's bytes, the
// ground of the quick reads of an object: the scan of its references
// (CPdfQuickReferenceScanner), the list of its value's tokens
// (CPdfQuickValueTokens) and the read of its value (CPdfQuickObjectReader).
//
// Each knows the plain form of PDF syntax only. Whatever it does not take
// plainly (a keyword in a value, an unbalanced dictionary, a stray bracket, a
// malformed number or string, a name with a zero byte, a key given twice,
// nesting past the limit, a reference that the lexer's look-ahead could not
// see whole) it leaves to the lexer and the object parser, which it agrees
// with wherever it answers.
#pragma once

#include "Syntax/PdfReadLimits.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace Quillon {

enum class TQuickScanResult {
    // The references are in the scan, or the value read, as the lexer's scan
    // or read would give them.
    Found,
    // The text holds what only the lexer's scan or read answers for.
    Undecided,
    // The value goes on past the bytes given: more of them may decide.
    Truncated,
};

// Where an object's value ends and its stream part begins, as the quick
// reads below find them.
struct CPdfQuickObjectFrame {
    std::int32_t number = 0;
    std::int32_t generation = 0;
    // Offsets from the start of the bytes: where the lexer stands after the
    // value, and where the data of a stream part begins (-1: the lexeme after
    // the value is not "stream").
    std::int64_t valueEnd = 0;
    std::int64_t dataStart = -1;
};

// One token of a value as the quick reads below take it.
enum class TPdfQuickItemKind : std::uint8_t {
    Integer,
    Reference,
    Real,
    Name,
    String,
    Bool,
    Null,
    Array,
    Dictionary,
};
struct CPdfQuickItem {
    TPdfQuickItemKind kind = TPdfQuickItemKind::Null;
    // Reference: the generation.
    std::int32_t generation = 0;
    // Array and Dictionary, in a list of tokens: the index past the
    // container's items.
    std::uint32_t end = 0;
    // Integer; Reference: the object number; Bool: 0 or 1.
    std::int64_t integer = 0;
    double real = 0;
    // Name: the decoded bytes; String: the string's bytes.
    std::string_view text;
};

// The tokens of plain PDF syntax read in place from a span of bytes, as the
// lexer reads them where both answer. Running past the bytes gives Truncated;
// any text the lexer treats apart gives Undecided.
class CPdfQuickTokenizer {
protected:
    explicit CPdfQuickTokenizer(const CPdfReadLimits& limits);
    ~CPdfQuickTokenizer();
    CPdfQuickTokenizer(const CPdfQuickTokenizer&) = delete;
    CPdfQuickTokenizer& operator=(const CPdfQuickTokenizer&) = delete;

    enum class TToken {
        Integer,
        Reference,
        Real,
        Name,
        String,
        HexString,
        ArrayBegin,
        ArrayEnd,
        DictionaryBegin,
        DictionaryEnd,
        Bool,
        Null,
        // A token the scan does not take, or none.
        Other,
    };

    // Starts on the bytes, which begin with an object header.
    void Start(const char* bytes, std::size_t size);
    // Each returns false when the scan cannot go on: m_result then says why.
    bool Fail(TQuickScanResult result);
    // The header "number generation obj", written plainly.
    bool ReadHeader(std::int64_t& number, std::int64_t& generation);
    bool SkipWhiteSpaceAndComments();
    bool NextToken(TToken& token);
    // Where the lexer stands after the token just read: past a ">" that ends
    // a dictionary or a hexadecimal string it also passes comments.
    bool PassCommentsAfter(TToken token);
    // Takes the name just read as the next key of the dictionary whose keys
    // begin at `firstKey`.
    bool TakeKey(TToken token, std::size_t firstKey);
    bool EnterNesting();
    void LeaveNesting() noexcept { --m_depth; }
    // The token just read, when it is no container, as the item of the
    // value a load makes of it; a hexadecimal string's bytes are decoded
    // into `hexBytes`, which the item's text then names.
    bool ReadScalar(TToken token, CPdfQuickItem& item, std::string& hexBytes);
    // The lexeme after the value: the keyword "stream" and the line end
    // after it, where the data start (-1: no stream part).
    bool FindStreamData(std::int64_t& dataStart);
    // After Start: the header, the value by `readValue(token)` with its
    // first token, and where more than `minStreamTail` of the `available`
    // bytes follow it, the keyword of a stream part.
    template <class TReadValue>
    TQuickScanResult ReadObjectFrame(std::int64_t available, std::int64_t minStreamTail, CPdfQuickObjectFrame& frame,
                                     TReadValue&& readValue)
    {
        return ReadObjectFrame(available, minStreamTail, frame, readValue, [] { return false; });
    }
    // As above, the value first by `readFlat()`: true when it took the value
    // as a flat dictionary (see ReadFlatDictionary), false when it left it to
    // `readValue`.
    template <class TReadValue, class TReadFlat>
    TQuickScanResult ReadObjectFrame(std::int64_t available, std::int64_t minStreamTail, CPdfQuickObjectFrame& frame,
                                     TReadValue&& readValue, TReadFlat&& readFlat)
    {
        std::int64_t number = 0;
        std::int64_t generation = 0;
        if (!ReadHeader(number, generation))
            return m_result;
        // Beyond 31 bits the read reports the damage.
        if (number > std::numeric_limits<std::int32_t>::max() ||
            generation > std::numeric_limits<std::int32_t>::max())
            return TQuickScanResult::Undecided;
        TToken token = TToken::Other;
        if (readFlat())
            token = TToken::DictionaryBegin;
        else if (!NextToken(token) || !readValue(token))
            return m_result;
        if (!PassCommentsAfter(token == TToken::DictionaryBegin ? TToken::DictionaryEnd : token))
            return m_result;
        frame.valueEnd = static_cast<std::int64_t>(m_pos);
        if (available - frame.valueEnd > minStreamTail && !FindStreamData(frame.dataStart))
            return m_result;
        frame.number = static_cast<std::int32_t>(number);
        frame.generation = static_cast<std::int32_t>(generation);
        return TQuickScanResult::Found;
    }

    // A dictionary written flat, read in one pass from the white space
    // before its "<<" past its ">>": each key a name of plain bytes (no "#"),
    // given once, each value such a name, an unsigned integer the token by
    // token read takes (PdfNumberSyntax), a reference, or an array of those;
    // no comment anywhere. Defined in PdfQuickFlatDictionary.h. The
    // sink is handed each key before its value, and the values: Key, Name,
    // Integer, Reference, BeginArray and EndArray. False, with the cursor
    // where it was, for any other text, which the token by token read then
    // takes (this read gives what that one gives wherever this one answers).
    template <class TSink> bool ReadFlatDictionary(TSink& sink);

    // The elements of an array, after its "[" up to its "]": each by
    // `element(token)` with the element's first token.
    template <class TElement> bool ReadElements(TElement&& element)
    {
        if (!EnterNesting())
            return false;
        for (;;) {
            TToken token = TToken::Other;
            if (!NextToken(token))
                return false;
            if (token == TToken::ArrayEnd)
                break;
            if (!element(token))
                return false;
        }
        LeaveNesting();
        return true;
    }
    // The entries of a dictionary, after its "<<" up to its ">>": each key
    // is taken into m_keys, then the value read by `entry(token)` with its
    // first token; `done(firstKey)` sees the keys before they go.
    template <class TEntry, class TDone> bool ReadEntries(TEntry&& entry, TDone&& done)
    {
        if (!EnterNesting())
            return false;
        const std::size_t firstKey = m_keys.size();
        for (;;) {
            TToken token = TToken::Other;
            if (!NextToken(token))
                return false;
            if (token == TToken::DictionaryEnd)
                break;
            // A key without a value is the lexer's.
            if (!TakeKey(token, firstKey) || !NextToken(token) || !entry(token))
                return false;
        }
        done(firstKey);
        m_keys.resize(firstKey);
        LeaveNesting();
        return true;
    }

    // How far past an integer "g R" is looked for. The lexer sees 512 bytes
    // ahead of the byte that ends the number; a tail this long or longer is
    // left to it, so that both see the same bytes.
    static constexpr std::size_t MaxReferenceTail = 256;
    static std::uint8_t ByteOf(char c) noexcept { return static_cast<std::uint8_t>(c); }

    const char* m_bytes = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    TQuickScanResult m_result = TQuickScanResult::Found;
    // What the last token read gave: the number and generation of an integer
    // or a reference; the decoded bytes of a name; the bytes of a real or
    // between the brackets of a string, and whether a literal string holds
    // them as they stand (no escape and no CR).
    std::int64_t m_integer = 0;
    std::int32_t m_generation = 0;
    std::string_view m_name;
    std::string_view m_text;
    bool m_plainString = false;
    // The keys of the dictionaries open, the innermost last.
    std::vector<std::string_view> m_keys;

private:
    bool ReadNumberOrWord(TToken& token);
    bool ReadName();
    bool SkipLiteralString();
    bool SkipHexString();

    int m_maxNestingDepth;
    int m_depth = 0;
    // Names written with "#" escapes, decoded; a deque never moves them.
    std::deque<std::string> m_decoded;
};

} // namespace Quillon
