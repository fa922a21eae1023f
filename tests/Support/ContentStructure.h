// The structure of a content for comparisons: every item's type code, those
// inside text objects and paths with their container (a path with its
// painting code), and the text the writer gives for the whole. Two contents
// with the same description hold the same items with the same values.
// Operator text kept as it stood (raw items) has no structure of its own:
// raw items side by side count as one, as they read back.
#pragma once

#include "Quillon/ContentItems.h"
#include "Quillon/PdfDocument.h"
#include "Tsl/Registry.h"

#include <cstdint>
#include <string>

namespace QuillonTest {

inline std::string ContentTypes(const Quillon::IContent& content)
{
    std::string types;
    for (std::int32_t i = 0; i < content.GetSize(); ++i) {
        Quillon::IContentItem* item = content.GetItem(i);
        if (i > 0 && item->GetType() == Quillon::ContentRaw && content.GetItem(i - 1)->GetType() == Quillon::ContentRaw)
            continue;
        types += std::to_string(item->GetType());
        if (auto* text = dynamic_cast<Quillon::ITextContent*>(item)) {
            types += "[";
            for (std::int32_t j = 0; j < text->GetSize(); ++j) {
                const std::int32_t type = text->GetAt(j)->GetTextItemType();
                if (j == 0 || type != Quillon::TextRaw || text->GetAt(j - 1)->GetTextItemType() != Quillon::TextRaw)
                    types += std::to_string(type) + " ";
            }
            types += "]";
        } else if (auto* path = dynamic_cast<Quillon::IPathConstruction*>(item)) {
            types += "(" + std::to_string(path->GetPaintingOperator()) + ")[";
            for (std::int32_t j = 0; j < path->GetSize(); ++j)
                types += std::to_string(path->GetAt(j)->GetPathItemType()) + " ";
            types += "]";
        }
        types += " ";
    }
    return types;
}

// The separator mode 1 writes raw items side by side as one reads back;
// mode 0 puts each item on a line of its own.
inline std::string DescribeContent(Quillon::IContent& content, Quillon::CPdfDocument* document, std::int32_t mode = 1)
{
    Tsl::CPtr<Quillon::IContentWriter> writer =
        Tsl::CreateObject<Quillon::IContentWriter>(Quillon::ContentWriterClassName);
    writer->SetContent(&content);
    if (document)
        writer->SetDocument(document);
    writer->SetSeparatorMode(mode);
    Tsl::CArray<std::uint8_t> bytes;
    writer->WriteToBytes(bytes);
    return ContentTypes(content) + "\n" + std::string(bytes.begin(), bytes.end());
}

} // namespace QuillonTest
