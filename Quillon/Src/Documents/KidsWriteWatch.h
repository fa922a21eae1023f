// Whether a Kids entry of the page tree was written by someone other than
// the document's own page edits and operations.
//
// The page edits keep every listing of the tree a page or node of its own
// once they parted them; a host that writes a node's Kids through the typed
// dictionaries (a new array, or an element put into one) may list a page or
// node again. The watch hears every typed edit of an entry (as the first
// listener of the document's edits, passing each edit on), and marks those
// of a Kids entry of a page-tree node made while no edit of the document's
// own is under way. What it costs per edit does not grow with the document:
// one comparison of the key, and for a Kids entry two lookups in its
// dictionary.
#pragma once

#include "Objects/DocumentImpl.h"

#include <cstdint>

namespace Quillon {

class CKidsWriteWatch final : public IValueEditListener {
public:
    explicit CKidsWriteWatch(IValueEditListener* next) noexcept : m_next(next) {}

    // Whether a Kids entry of a node was written from outside since the
    // last Clear.
    bool KidsWrittenFromOutside() const noexcept { return m_written; }
    void Clear() noexcept { m_written = false; }

    // While one lives, the edits are the document's own.
    class COwnEdits {
    public:
        explicit COwnEdits(CKidsWriteWatch& watch) noexcept : m_watch(watch) { ++m_watch.m_ownDepth; }
        ~COwnEdits() { --m_watch.m_ownDepth; }
        COwnEdits(const COwnEdits&) = delete;
        COwnEdits& operator=(const COwnEdits&) = delete;

    private:
        CKidsWriteWatch& m_watch;
    };

    // Whether the dictionary is taken for a page-tree node: its Type is
    // Pages, or it names no Type and holds a Count (as the page-tree nodes
    // of a file may; the fields and the nodes of name and number trees, which
    // have Kids too, hold no Count).
    static bool IsTreeNode(const CPdfDictionary& dictionary);

    // IValueEditListener
    void DictionaryEdited(std::int64_t id) override;
    void ArrayEdited(const CPdfArray* array) override;
    void EntryEdited(const CPdfDictionary& dictionary, const Tsl::CString& key) override;

private:
    IValueEditListener* m_next;
    std::int32_t m_ownDepth = 0;
    bool m_written = false;
};

} // namespace Quillon
