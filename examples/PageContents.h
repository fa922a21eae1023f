// The stream data of a page's content streams, for the hosts and tests that
// parse pages: the typed page class and the stream data interface live with
// the library's generated and object-model headers.
#pragma once

#include "Objects/PdfObjectStream.h"
#include "Quillon/ContentItems.h"
#include "Typified.PageObject.h"

#include <cstdint>

namespace QuillonExample {

// The data of the page's content stream at the index; null where the entry
// names no stream.
inline Quillon::IPdfObjectStream* ContentStreamAt(Quillon::AutoTypified::IPageObject& page, std::int32_t index)
{
    Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> stream = page.GetContentsAt(index);
    return stream ? stream->GetStream() : nullptr;
}

// The items of a content, those of its text objects and paths included.
inline std::int64_t CountItems(Quillon::IContent& content)
{
    std::int64_t items = content.GetSize();
    for (std::int32_t i = 0; i < content.GetSize(); ++i) {
        if (auto* text = dynamic_cast<Quillon::ITextContent*>(content.GetItem(i)))
            items += text->GetSize();
        else if (auto* path = dynamic_cast<Quillon::IPathConstruction*>(content.GetItem(i)))
            items += path->GetSize();
    }
    return items;
}

} // namespace QuillonExample
