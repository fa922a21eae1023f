// The quick scan of an object's text for its references.
//
// A walk that only wants the references of objects it has not loaded reads
// each one's bytes once and looks for "n g R" in them directly: names and
// strings are passed over in place, numbers are read without making lexemes,
// and nothing is allocated for a plain object. What the scan does not take
// plainly (CPdfQuickTokenizer) leaves the answer to
// CGeneralObjectsParser::ScanObject over the lexer, which this scan agrees
// with wherever it answers.
#pragma once

#include "Syntax/GeneralObjectsParser.h"
#include "Syntax/PdfQuickTokenizer.h"

namespace Quillon {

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

} // namespace Quillon
