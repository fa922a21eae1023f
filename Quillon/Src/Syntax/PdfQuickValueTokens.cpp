// The tokens of an object's value read in place, for a writer that writes
// the value again without making it.
#include "Syntax/PdfQuickValueTokens.h"

#include "Syntax/PdfQuickFlatDictionary.h"

namespace Quillon {

// Turns one object's value into a flat list of items in reading order, where a container's end
// index stands in for a tree. A read first tries the one-pass flat dictionary; if that declines,
// the value is read token by token, recursing through arrays and dictionaries. Both routes append
// to the same list, and item texts are views, so the source bytes must outlive them.
CPdfQuickValueTokens::CPdfQuickValueTokens(const CPdfReadLimits& limits) : CPdfQuickTokenizer(limits) {}

TQuickScanResult CPdfQuickValueTokens::ReadObject(const char* bytes, std::size_t size, std::int64_t available,
                                                  std::int64_t minStreamTail, CPdfQuickObjectFrame& frame)
{
    frame = CPdfQuickObjectFrame();
    Start(bytes, size);
    m_items.clear();
    // Views from the previous read into these strings die here, together with the items that held
    // them.
    m_hexStrings.clear();
    return ReadObjectFrame(
        available, minStreamTail, frame, [&](TToken token) { return ReadValue(token); },
        [&] { return ReadFlatValue(); });
}

bool CPdfQuickValueTokens::ReadFlatValue()
{
    // The items of a flat dictionary, as ReadDictionary makes them.
    struct CItems {
        void Push(TKind kind, std::string_view text = {}, std::int64_t integer = 0, std::int32_t generation = 0)
        {
            CItem item;
            item.kind = kind;
            item.text = text;
            item.integer = integer;
            item.generation = generation;
            items.push_back(item);
        }
        void Key(std::string_view key) { Push(TKind::Name, key); }
        void Name(std::string_view name) { Push(TKind::Name, name); }
        void Integer(std::int64_t value) { Push(TKind::Integer, {}, value); }
        void Reference(std::int32_t number, std::int32_t generation) { Push(TKind::Reference, {}, number, generation); }
        void BeginArray()
        {
            // An index, since a push may move the vector's storage; one is enough because arrays
            // in the flat form hold no arrays.
            array = items.size();
            Push(TKind::Array);
        }
        void EndArray() { items[array].end = static_cast<std::uint32_t>(items.size()); }
        std::vector<CItem>& items;
        std::size_t array = 0;
    } sink{m_items};
    const std::size_t at = m_items.size();
    sink.Push(TKind::Dictionary);
    if (!ReadFlatDictionary(sink)) {
        // Drops the items pushed before the flat read gave up; the cursor is back at the value's
        // start, so the token by token read would otherwise append them twice.
        m_items.resize(at);
        return false;
    }
    m_items[at].end = static_cast<std::uint32_t>(m_items.size());
    return true;
}

bool CPdfQuickValueTokens::ReadValue(TToken token)
{
    if (token == TToken::ArrayBegin)
        return ReadArray();
    if (token == TToken::DictionaryBegin)
        return ReadDictionary();
    CItem item;
    if (!ReadScalar(token, item, m_scratch))
        return false;
    if (token == TToken::HexString) {
        m_hexStrings.push_back(std::move(m_scratch));
        // ReadScalar left the text naming m_scratch, whose bytes have just moved, so it must name
        // the stored string instead.
        item.text = m_hexStrings.back();
    }
    m_items.push_back(item);
    return true;
}

bool CPdfQuickValueTokens::ReadArray()
{
    const std::size_t at = m_items.size();
    CItem container;
    container.kind = TKind::Array;
    m_items.push_back(container);
    if (!ReadElements([&](TToken token) { return ReadValue(token); }))
        return false;
    m_items[at].end = static_cast<std::uint32_t>(m_items.size());
    return true;
}

bool CPdfQuickValueTokens::ReadDictionary()
{
    const std::size_t at = m_items.size();
    CItem container;
    container.kind = TKind::Dictionary;
    m_items.push_back(container);
    const auto entry = [&](TToken token) {
        CItem key;
        key.kind = TKind::Name;
        // The key just taken is still the last one here; a dictionary inside the value will add
        // its own behind it.
        key.text = m_keys.back();
        m_items.push_back(key);
        return ReadValue(token);
    };
    if (!ReadEntries(entry, [](std::size_t) {}))
        return false;
    // For << /A [1 2] /B 3 >> read from index 0, the array at 2 ends at 5 and the dictionary at 7.
    m_items[at].end = static_cast<std::uint32_t>(m_items.size());
    return true;
}

} // namespace Quillon
