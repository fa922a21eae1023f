// Which pages draw which forms, read once from the document: the form
// XObjects each page paints by a Do of its content, directly or through the
// forms it paints. A form that keeps its marked content under a
// StructParents key of its own shares that key's parent-tree entries with
// every page that draws it, and a form the structure names as a whole (by
// an object reference, under its StructParent key) is named wherever it is
// drawn, so an edit on one page tells from here whether another page still
// draws what the entries name.
#pragma once

#include "Base/PdfTypes.h"
#include "Quillon/PdfDocument.h"
#include "Tsl/String.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Quillon {
class IContent;
namespace AutoTypified {
class ITypifiedStream;
} // namespace AutoTypified
} // namespace Quillon

namespace HighlevelContent {

class CFormDraws {
public:
    // Reads the pages of the document. Only pages whose resources reach a
    // form with a key (StructParents or StructParent) have their content
    // read (through the content parser), each stream once; data that does
    // not decode count as drawing nothing.
    explicit CFormDraws(Quillon::IPdfDocument& document);

    // The number of pages (listings of the page tree), other than the page
    // of the unique id (0: none), that draw the form of the object unique id.
    std::int32_t PagesDrawingForm(std::int64_t form, std::int64_t exceptPage) const;
    // The index of the first page, other than the page of the unique id,
    // that draws the form; -1 when none does.
    std::int32_t OtherPageDrawingForm(std::int64_t form, std::int64_t exceptPage) const;
    // The number of pages (listings), other than the page of the unique id
    // (0: none), that draw the key: a form whose StructParents or
    // StructParent it is, or the page's own StructParents.
    std::int32_t PagesDrawingKey(std::int32_t key, std::int64_t exceptPage) const;

    // Whether a listing of the page of the unique id draws the key.
    bool PageDrawsKey(std::int64_t page, std::int32_t key) const;

    // What the document's pages draw, kept in the document's structure
    // record (Structure/StructureRecord.h). After a page's content is written
    // back, only that page is read again; after a form's content is written,
    // or once the document's listings name other pages (a page inserted,
    // removed or moved, a page listed twice parted), every page is. Writing
    // every page of a document back is so linear in its pages.
    static std::shared_ptr<const CFormDraws> Of(Quillon::IPdfDocument& document);
    // A write-back of a page's content calls it with the page's unique id:
    // what that page draws may have changed. A page's write adds resources
    // under fresh names and new forms, and changes no form another page
    // draws.
    static void NotePageWritten(Quillon::IPdfDocument& document, std::int64_t page);
    // A write-back of a form's content calls it: what any page draws may have
    // changed.
    static void NoteContentWritten(Quillon::IPdfDocument& document);
    // A write of a content stream calls it with the content written (its
    // operators) and the data they were written as: what the stream draws
    // is then known while its data stay as they are, and is not parsed
    // again when its page is read again.
    static void NoteStreamWritten(Quillon::IPdfDocument& document, Quillon::AutoTypified::ITypifiedStream& stream,
                                  const Quillon::IContent& content, const Quillon::CByteArray& data);
    // The contents parsed to know what they draw or the resources they
    // name, for the tests.
    static std::int64_t GetContentsParsed(Quillon::IPdfDocument& document);

    // The resource names (category and name, in order) that the content of
    // the stream of the unique id was read to use, when its data are still
    // those it was read from; null when they are not known. A parse of the
    // content notes what it read.
    using TResourceNames = std::vector<std::pair<const char*, Tsl::CString>>;
    static const TResourceNames* KnownResourceNames(Quillon::IPdfDocument& document, std::int64_t stream,
                                                    const Quillon::CByteArray& data);
    static void NoteResourceNames(Quillon::IPdfDocument& document, std::int64_t stream,
                                  const Quillon::CByteArray& data, TResourceNames names);

private:
    // What one listing draws.
    struct TListing {
        std::set<std::int64_t> forms;
        std::set<std::int32_t> keys;
    };

    // Reads what the listing draws, and counts it in.
    void ReadListing(Quillon::IPdfDocument& document, std::int32_t listing);
    // Reads again the listings of the pages.
    void ReadPagesAgain(Quillon::IPdfDocument& document, const std::set<std::int64_t>& pages);
    // The number of listings in the set whose page is not that of the id.
    std::int32_t CountOthers(const std::set<std::int32_t>& listings, std::int64_t exceptPage) const;

    // Per listing, what it draws; per form and per key, the page-tree
    // listings (indexes) that draw it: a page listed twice draws it twice.
    std::vector<TListing> m_listings;
    std::map<std::int64_t, std::set<std::int32_t>> m_formPages;
    std::map<std::int32_t, std::set<std::int32_t>> m_keyPages;
    // The unique id of the page of each listing, and the listings of each page.
    std::vector<std::int64_t> m_pageIds;
    std::map<std::int64_t, std::vector<std::int32_t>> m_listingsOfPage;
};

} // namespace HighlevelContent
