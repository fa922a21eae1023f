// The quick scan of an object's text for its references.
#include "Syntax/PdfQuickReferenceScanner.h"

#include "Syntax/PdfQuickFlatDictionary.h"

namespace Quillon {

// Collects the references in an object's text without building its values. ScanObject checks the
// header and tries the flat read first; where that gives up, ScanValue walks the tokens, and
// ScanArray and ScanDictionary call it back for nested values. The walk adds to the caller's scan
// through m_scan.
CPdfQuickReferenceScanner::CPdfQuickReferenceScanner(const CPdfReadLimits& limits) : CPdfQuickTokenizer(limits) {}

TQuickScanResult CPdfQuickReferenceScanner::ScanObject(const char* bytes, std::size_t size, std::int32_t number,
                                                       std::int32_t generation, CPdfReferenceScan& scan)
{
    Start(bytes, size);
    m_scan = &scan;
    scan.references.clear();
    scan.hasValue = false;

    std::int64_t headerNumber = 0;
    std::int64_t headerGeneration = 0;
    if (!ReadHeader(headerNumber, headerGeneration))
        return m_result;
    if (headerNumber != number || headerGeneration != generation)
        return TQuickScanResult::Undecided;
    // The references of a flat dictionary, those under a skipped key left.
    struct CReferences {
        // Holds until the next key, so it covers a whole array; a flat dictionary nests no other,
        // so one flag is enough.
        void Key(std::string_view key) { skipped = scan.Skips(key); }
        void Name(std::string_view) {}
        void Integer(std::int64_t) {}
        void Reference(std::int32_t number, std::int32_t generation)
        {
            if (!skipped)
                scan.references.emplace_back(number, generation);
        }
        void BeginArray() {}
        void EndArray() {}
        CPdfReferenceScan& scan;
        bool skipped = false;
    } flat{scan};
    bool done = ReadFlatDictionary(flat);
    if (!done) {
        // The flat read moves m_pos only when it succeeds, so the walk starts again right after
        // the header and would add the references already found a second time.
        scan.references.clear();
        TToken token = TToken::Other;
        done = NextToken(token) && ScanValue(token);
    }
    m_scan = nullptr;
    if (!done) {
        scan.references.clear();
        return m_result;
    }
    scan.hasValue = true;
    return TQuickScanResult::Found;
}

bool CPdfQuickReferenceScanner::ScanValue(TToken token)
{
    switch (token) {
    case TToken::Integer:
    case TToken::Real:
    case TToken::Name:
    case TToken::String:
    case TToken::HexString:
    case TToken::Bool:
    case TToken::Null:
        return true;
    case TToken::Reference:
        // A Reference token comes only from a number that CanNameObject accepts, so the cast loses
        // nothing.
        m_scan->references.emplace_back(static_cast<std::int32_t>(m_integer), m_generation);
        return true;
    case TToken::ArrayBegin:
        return ScanArray();
    case TToken::DictionaryBegin:
        return ScanDictionary();
    default:
        return Fail(TQuickScanResult::Undecided);
    }
}

bool CPdfQuickReferenceScanner::ScanArray()
{
    return ReadElements([this](TToken token) { return ScanValue(token); });
}

bool CPdfQuickReferenceScanner::ScanDictionary()
{
    std::vector<std::pair<std::int32_t, std::int32_t>>& references = m_scan->references;
    const auto entry = [&](TToken token) {
        const std::string_view key = m_keys.back();
        // Asked before the value is scanned, as nested dictionaries put their own keys in m_keys.
        const bool skipped = m_scan->Skips(key);
        const std::size_t mark = references.size();
        if (!ScanValue(token))
            return false;
        // A skipped value is still scanned to find its end; with 3 references before it and 2
        // inside, the list goes from 5 back to 3.
        if (skipped)
            references.resize(mark);
        return true;
    };
    return ReadEntries(entry, [](std::size_t) {});
}

} // namespace Quillon
