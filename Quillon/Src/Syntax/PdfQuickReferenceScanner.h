// The quick scan of an object's text for its references.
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
// with wherever it answers.
#pragma once

#include "Syntax/GeneralObjectsParser.h"
#include "Syntax/PdfReadLimits.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace Quillon {

enum class TQuickScanResult {
    // The references are in the scan, as the lexer's scan would give them.
    Found,
    // The text holds what only the lexer's scan answers for.
    Undecided,
    // The value goes on past the bytes given: more of them may decide.
    Truncated,
};

class CPdfQuickReferenceScanner {
public:
    explicit CPdfQuickReferenceScanner(const CPdfReadLimits& limits = CPdfReadLimits());
    CPdfQuickReferenceScanner(const CPdfQuickReferenceScanner&) = delete;
    CPdfQuickReferenceScanner& operator=(const CPdfQuickReferenceScanner&) = delete;

    // Scans the object whose header "number generation obj" begins the
    // bytes, up to the end of its value. The references found, under the
    // scan's skipped keys excluded, replace those in the scan.
    TQuickScanResult ScanObject(const char* bytes, std::size_t size, std::int32_t number, std::int32_t generation,
                                CPdfReferenceScan& scan);

private:
    enum class TToken {
        Integer,
        Reference,
        Real,
        Name,
        String,
        ArrayBegin,
        ArrayEnd,
        DictionaryBegin,
        DictionaryEnd,
        Bool,
        Null,
        // A token the scan does not take, or none.
        Other,
    };

    // Each returns false when the scan cannot go on: m_result then says why.
    bool Fail(TQuickScanResult result);
    bool SkipWhiteSpaceAndComments();
    bool NextToken(TToken& token);
    bool ReadNumberOrWord(TToken& token);
    bool ReadReferenceTail(std::int32_t& generation, std::size_t& end);
    bool ReadName();
    bool SkipLiteralString();
    bool SkipHexString();
    bool ScanValue(TToken token);
    bool ScanArray();
    bool ScanDictionary();

    int m_maxNestingDepth;
    const char* m_bytes = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    int m_depth = 0;
    TQuickScanResult m_result = TQuickScanResult::Found;
    CPdfReferenceScan* m_scan = nullptr;
    // What the last token read gave.
    std::int64_t m_integer = 0;
    std::int32_t m_generation = 0;
    std::string_view m_name;
    // The keys of the dictionaries open, the innermost last; keys written
    // with "#" escapes are held decoded in m_decoded, which never moves them.
    std::vector<std::string_view> m_keys;
    std::deque<std::string> m_decoded;
};

} // namespace Quillon
