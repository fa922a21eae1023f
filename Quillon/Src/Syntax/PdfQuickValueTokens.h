// The tokens of an object's value read in place, as a list.
#pragma once

#include "Syntax/PdfQuickTokenizer.h"

#include <deque>
#include <string>
#include <vector>

namespace Quillon {

// An object's value read as the object parser over the lexer reads it, for
// the objects written plainly, kept as the flat list of its tokens: a writer
// can write the value again without making it. Strings with escapes, reals
// of many digits and whatever the tokenizer leaves are left to the parser.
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

} // namespace Quillon
