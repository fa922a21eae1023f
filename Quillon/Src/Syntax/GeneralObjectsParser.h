// The parser of PDF values.
//
// CGeneralObjectsParser takes lexemes from a buffered supplier and builds one
// complete value per call (a number, a name, a string, a reference, the null
// value, or a whole array or dictionary), made by the value creator of one
// document so that references bind to that document's objects. Reals and
// references, never changed once made, are the cells the thread's reads met
// lately (CPdfRecentValues::OfThread) where the content is the same, and
// names the document's shared cells of the same bytes. The keywords
// that frame values ("obj", "endobj", "stream", "trailer") are the callers'
// business: the parser reads exactly one value and leaves the lexeme after it
// unread.
//
// The parser is tolerant: what gives no value is skipped inside arrays, drops
// its key inside dictionaries and gives a null result at the top level. The
// one error it raises is for nesting deeper than the reader's limit, which is
// file damage.
#pragma once

#include "Objects/DocumentImpl.h"
#include "Values/PdfEntities.h"
#include "Syntax/PdfLexemeStack.h"
#include "Syntax/PdfReadLimits.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quillon {

class CPdfQuickReferenceScanner;

// What a scan of one value finds without making it: the references a read
// would make, in the order read, except those held under the skipped keys
// at any depth, and whether the read would give a value at all.
struct CPdfReferenceScan {
    CPdfReferenceScan();
    ~CPdfReferenceScan();
    CPdfReferenceScan(const CPdfReferenceScan&) = delete;
    CPdfReferenceScan& operator=(const CPdfReferenceScan&) = delete;

    std::vector<std::string> skippedKeys;
    // Whether the references under the key are left out.
    bool Skips(std::string_view key) const noexcept
    {
        return std::any_of(skippedKeys.begin(), skippedKeys.end(),
                           [&](const std::string& skipped) { return skipped == key; });
    }
    // (object number, generation) of each reference.
    std::vector<std::pair<std::int32_t, std::int32_t>> references;
    bool hasValue = false;
    // Kept from one object's scan to the next: the bytes read of the object
    // and the quick scanner over them, made on first use.
    std::vector<char> bytes;
    std::unique_ptr<CPdfQuickReferenceScanner> quickScanner;
};

class CGeneralObjectsParser {
public:
    // A null document is an internal error. The caller keeps the document,
    // the supplier and its lexer alive while it uses the parser.
    CGeneralObjectsParser(CDocument* document, CPdfLexemesBufferedSupplier* supplier,
                          const CPdfReadLimits& limits = CPdfReadLimits());
    CGeneralObjectsParser(const CGeneralObjectsParser&) = delete;
    CGeneralObjectsParser& operator=(const CGeneralObjectsParser&) = delete;

    // Takes the next lexeme and reads the value that begins with it; null when
    // it begins none (the lexeme stays consumed) or at the end of the data.
    void ReadObject(Tsl::CPtr<CPdfValue>& value);

    // Each reads the value that begins with the current lexeme, which must be
    // of the kind. Arrays and dictionaries take their closing bracket.
    void ReadArray(Tsl::CPtr<CPdfArray>& array);
    void ReadDictionary(Tsl::CPtr<CPdfDictionary>& dictionary);
    void ReadName(Tsl::CPtr<CPdfName>& name);
    void ReadBool(Tsl::CPtr<CPdfBool>& value);
    void ReadInteger(Tsl::CPtr<CPdfInt>& value);
    void ReadReal(Tsl::CPtr<CPdfFloat>& value);
    void ReadString(Tsl::CPtr<CPdfString>& string);
    // A reference, or the null value for the word null.
    void ReadReference(Tsl::CPtr<CPdfValue>& value);

    // Takes the next lexeme and scans the value that begins with it as
    // ReadObject would read it, making nothing. False when the value holds
    // what only a read answers for: damage that a read reports (a malformed
    // token, a zero byte in a name), a key given twice or a dictionary of
    // many keys, nesting past the limit; the caller then reads the value.
    bool ScanObject(CPdfReferenceScan& scan);

    // The lexeme the parser works on (null at first and at the end of the data).
    CPdfLexeme* GetCurrentLexeme() const noexcept { return m_current; }

private:
    // Reads the value that begins with the current lexeme.
    void ReadCurrent(Tsl::CPtr<CPdfValue>& value);
    // ReadReal into the holder of any value.
    void ReadRealValue(Tsl::CPtr<CPdfValue>& value);
    CPdfLexeme& Current() const;
    // Warns of a number lexeme in hand that holds a sign among its digits.
    void WarnOfSignInDigits();
    // The scan of the value that begins with the current lexeme, into m_scan.
    bool ScanCurrent(bool& hasValue);
    bool ScanArray();
    bool ScanDictionary();
    // Counts one level of nesting of a scan, refusing the level past the limit.
    class CScanNesting;
    // Counts one level of nesting for the life of the guard.
    class CNestingGuard;

    CDocument* m_document;
    CPdfLexemesBufferedSupplier* m_supplier;
    CPdfLexeme* m_current = nullptr;
    int m_maxNestingDepth;
    int m_depth = 0;
    // The entries of the dictionaries and the elements of the arrays being
    // read, the innermost last: a dictionary or an array takes what it holds
    // when it closes, into storage of the size it needs (storage grown one by
    // one takes room for eight at least). The stacks are the thread's, kept
    // from one parser to the next: a parser is made for each object read.
    using TEntries = std::vector<std::pair<Tsl::CString, Tsl::CPtr<CPdfValue>>>;
    using TElements = std::vector<Tsl::CPtr<CPdfValue>>;
    TEntries& m_entries;
    TElements& m_elements;
    // The scan under way, and the keys of the dictionaries it has open.
    CPdfReferenceScan* m_scan = nullptr;
    std::vector<std::string> m_scanKeys;
};

} // namespace Quillon
