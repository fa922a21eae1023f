// The quick read of an object's value from its bytes, which stands to the
// object parser's read as the quick scan of references to the parser's scan.
#pragma once

#include "Syntax/PdfQuickTokenizer.h"
#include "Tsl/Object.h"
#include "Values/PdfEntities.h"

#include <string>
#include <vector>

namespace Quillon {

class CDocument;
class CPdfValueCreator;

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
    // The value as a flat dictionary (ReadFlatDictionary), in one pass.
    bool ReadFlatValue(Tsl::CPtr<CPdfValue>& value);
    // The dictionary of the keys from `firstKey` on and the values beside
    // them, under the id given; the keys and values are let go.
    void MakeDictionary(std::size_t firstKey, std::int64_t uniqueId, Tsl::CPtr<CPdfValue>& value);
    // The array of the elements from `first` on, which are let go.
    void MakeArray(std::size_t first, Tsl::CPtr<CPdfValue>& value);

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
