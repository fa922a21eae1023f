// The content of a page: its content streams read as one content, as a
// reader takes them, and written back.
//
// A page's streams are one content cut at arbitrary places: a string or the
// data of an inline image may run from one stream into the next, and so may
// an operator's operands or a text object. The data of the streams are
// parsed one after the other; the end of a stream ends any other token, as
// white space would. A stream break stands between the items where each
// stream after the first begins: at the first place between items after
// that stream's first byte.
//
// Written back, each stream keeps its own piece of the content when every
// break stood where its stream began, and the streams are not shared within
// the page: the stream objects stay, with the same bytes for the same items.
// Otherwise (a cut through an item, a stream named twice) the page is given
// new streams, one per break, and the old ones are left as they were for any
// other page that names them.
#pragma once

#include "Quillon/ContentItems.h"
#include "Tsl/Registry.h"

#include <cstdint>

namespace Quillon {

namespace AutoTypified {
class IPageObject;
}

class CPageContent {
public:
    explicit CPageContent(AutoTypified::IPageObject& page) : m_page(page) {}
    CPageContent(const CPageContent&) = delete;
    CPageContent& operator=(const CPageContent&) = delete;

    // The items of all the page's streams, with a break where each stream
    // after the first begins. A stream whose data does not decode counts as
    // empty and is reported to the document's warnings.
    Tsl::CPtr<IContent> Parse();
    // Whether the last Parse put each break where its stream began.
    bool KeepsStreams() const noexcept { return m_keepsStreams; }
    // Writes the content into the page (see above); the page changes only
    // once the whole text is made.
    void Store(IContent& content);

private:
    AutoTypified::IPageObject& m_page;
    bool m_keepsStreams = false;
    std::int32_t m_streams = -1;
};

} // namespace Quillon
