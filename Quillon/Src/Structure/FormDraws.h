// Which pages draw which forms, read once from the document: the form
// XObjects each page paints by a Do of its content, directly or through the
// forms it paints. A form that keeps its marked content under a
// StructParents key of its own shares that key's parent-tree entries with
// every page that draws it, so an edit on one page tells from here whether
// another page still draws what the entries name.
#pragma once

#include "Quillon/PdfDocument.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace HighlevelContent {

class CFormDraws {
public:
    // Reads the pages of the document. Only pages whose resources reach a
    // form with a StructParents key have their content read, each stream
    // once; data that does not decode count as drawing nothing.
    explicit CFormDraws(Quillon::IPdfDocument& document);

    // The number of pages (listings of the page tree), other than the page
    // of the unique id (0: none), that draw the form of the object unique id.
    std::int32_t PagesDrawingForm(std::int64_t form, std::int64_t exceptPage) const;
    // The index of the first page, other than the page of the unique id,
    // that draws the form; -1 when none does.
    std::int32_t OtherPageDrawingForm(std::int64_t form, std::int64_t exceptPage) const;
    // The number of pages, other than the page of the unique id (0: none),
    // that draw a form whose StructParents is the key.
    std::int32_t PagesDrawingKey(std::int32_t key, std::int64_t exceptPage) const;

    // What the document's pages draw, read again only when a content has
    // been written back since, or the document's pages are others (a cache
    // of one document per thread).
    static std::shared_ptr<const CFormDraws> Of(Quillon::IPdfDocument& document);
    // Every write-back of a content into a document calls it, and so does
    // one that parts the listings of a page listed twice: what was read
    // before may be out of date.
    static void NoteContentWritten() noexcept;

private:
    // The number of listings in the set whose page is not that of the id.
    std::int32_t CountOthers(const std::set<std::int32_t>& listings, std::int64_t exceptPage) const;

    // Per form and per key, the page-tree listings (indexes) that draw it:
    // a page listed twice draws it twice.
    std::map<std::int64_t, std::set<std::int32_t>> m_formPages;
    std::map<std::int32_t, std::set<std::int32_t>> m_keyPages;
    // The unique id of the page of each listing.
    std::vector<std::int64_t> m_pageIds;
};

} // namespace HighlevelContent
