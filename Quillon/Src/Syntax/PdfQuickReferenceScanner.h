// The quick scan of an object's text for its references, and the quick read
// of its value.
//
// A walk that only wants the references of objects it has not loaded reads
// each one's bytes once and looks for "n g R" in them directly: names and
// strings are passed over in place, numbers are read without making lexemes,
// and nothing is allocated for a plain object. The scan knows the plain form
// of PDF syntax only. Whatever it does not take plainly (a keyword in a value,
// an unbalanced dictionary, a stray bracket, a malformed number or string, a
// name with a zero byte, a key given twice, nesting past the limit, a
// reference that the lexer's look-ahead could not see whole) leaves the answer
// to CGeneralObjectsParser::ScanObject over the lexer, which this scan agrees
// with wherever it answers. The quick read of a value, over the same
// tokens, stands to the parser's read as the scan to the parser's scan.
#pragma once

#include "Syntax/GeneralObjectsParser.h"
#include "Syntax/PdfReadLimits.h"
#include "Tsl/Object.h"
#include "Values/PdfEntities.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quillon {

class CDocument;
class CPdfValueCreator;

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
    // given once, each value such a name, an unsigned integer of at most 9
    // digits, a reference, or an array of those; no comment anywhere. The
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
    bool ReadReferenceTail(std::int32_t& generation, std::size_t& end);
    bool ReadName();
    bool SkipLiteralString();
    bool SkipHexString();

    int m_maxNestingDepth;
    int m_depth = 0;
    // Names written with "#" escapes, decoded; a deque never moves them.
    std::deque<std::string> m_decoded;
};

class CPdfQuickReferenceScanner : private CPdfQuickTokenizer {
public:
    explicit CPdfQuickReferenceScanner(const CPdfReadLimits& limits = CPdfReadLimits());

    // Scans the object whose header "number generation obj" begins the
    // bytes, up to the end of its value. The references found, under the
    // scan's skipped keys excluded, replace those in the scan.
    TQuickScanResult ScanObject(const char* bytes, std::size_t size, std::int32_t number, std::int32_t generation,
                                CPdfReferenceScan& scan);

private:
    bool ScanValue(TToken token);
    bool ScanArray();
    bool ScanDictionary();

    CPdfReferenceScan* m_scan = nullptr;
};


// An object's value read as the object parser over the lexer reads it, for
// the objects written plainly, kept as the flat list of its tokens: a writer
// can write the value again without making it. Strings with escapes, reals of many digits and whatever the
// scanner above leaves are left to the parser.
class CPdfQuickValueTokens : private CPdfQuickTokenizer {
public:
    using TKind = TPdfQuickItemKind;
    // A container is followed by its items, a dictionary's as key (a Name)
    // and value, and names the index past them.
    using CItem = CPdfQuickItem;

    explicit CPdfQuickValueTokens(const CPdfReadLimits& limits = CPdfReadLimits());

    // Reads the header and the value. Where more than `minStreamTail` bytes
    // of the `available` ones (from the header on, the bytes given first
    // among them) follow the value, also looks at the lexeme after it for
    // the keyword of a stream part. The items stay valid while the bytes do,
    // up to the next read.
    TQuickScanResult ReadObject(const char* bytes, std::size_t size, std::int64_t available,
                                std::int64_t minStreamTail, CPdfQuickObjectFrame& frame);

    const std::vector<CItem>& GetItems() const noexcept { return m_items; }
    // The index past the item and, for a container, past its items.
    std::size_t GetItemEnd(std::size_t index) const noexcept
    {
        const CItem& item = m_items[index];
        return item.kind == TKind::Array || item.kind == TKind::Dictionary ? item.end : index + 1;
    }

private:
    bool ReadValue(TToken token);
    bool ReadArray();
    bool ReadDictionary();
    bool ReadFlatValue();

    std::vector<CItem> m_items;
    // The bytes of the hexadecimal strings, decoded; a deque never moves them.
    std::deque<std::string> m_hexStrings;
    std::string m_scratch;
};

// Reads an object's value from its bytes as the object parser over the lexer
// reads it, for the objects written plainly: the same values in the same
// order, and the same offsets of the value's end and of a stream's data.
class CPdfQuickObjectReader : private CPdfQuickTokenizer {
public:
    struct CObject : CPdfQuickObjectFrame {
        Tsl::CPtr<CPdfValue> value;
    };

    explicit CPdfQuickObjectReader(const CPdfReadLimits& limits = CPdfReadLimits());

    // Reads the header and the value, made by the creator in the document;
    // the stream part as CPdfQuickValueTokens::ReadObject.
    TQuickScanResult ReadObject(const char* bytes, std::size_t size, CDocument* document, CPdfValueCreator& creator,
                                std::int64_t available, std::int64_t minStreamTail, CObject& object);

private:
    bool ReadValue(TToken token, Tsl::CPtr<CPdfValue>& value);
    bool ReadArray(Tsl::CPtr<CPdfValue>& value);
    bool ReadDictionary(Tsl::CPtr<CPdfValue>& value);

    CDocument* m_document = nullptr;
    CPdfValueCreator* m_creator = nullptr;
    // The values of the keys of the dictionaries open, beside the keys.
    std::vector<Tsl::CPtr<CPdfValue>> m_values;
    // The elements of the arrays open, the innermost last.
    std::vector<Tsl::CPtr<CPdfValue>> m_elements;
    // The bytes of a hexadecimal string, decoded.
    std::string m_scratch;
};

} // namespace Quillon
