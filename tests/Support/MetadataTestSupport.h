// Stream objects of a new document for the writers of metadata, profiles
// and CIDSets to fill, and what they hold afterwards.
#pragma once

#include "Documents/PdfDocumentImpl.h"
#include "Metadata/PlainTypifiedItem.h"
#include "Objects/PdfObjectStream.h"
#include "Quillon/PdfServices.h"
#include "RoundTripSupport.h"
#include "Typified/TypifiedObjectsFactory.h"

#include <string>

namespace MetadataTest {

struct TStreamObject {
    Tsl::CPtr<Quillon::IPdfDocument> document;
    Tsl::CPtr<Quillon::CPdfObject> object;
    Tsl::CPtr<Quillon::CPlainTypifiedItem> item;

    TStreamObject()
    {
        document = RoundTrip::Services().CreateDocument(nullptr);
        Quillon::AutoTypified::CTypifiedObjectsFactory& factory =
            *Tsl::CheckedCast<Quillon::CPdfDocument>(document.Get())->GetTypifiedFactory();
        object = factory.CreateNewObject();
        item = factory.CreateTypifiedFromObject<Quillon::CPlainTypifiedItem>(object.Get());
    }

    // The data of the object's stream part.
    std::string Data() const
    {
        Quillon::IPdfObjectStream* stream = object->GetStream();
        if (!stream)
            return {};
        std::string bytes(static_cast<std::size_t>(stream->GetLength()), '\0');
        const std::int32_t read = stream->Read(0, bytes.data(), static_cast<std::int32_t>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(read < 0 ? 0 : read));
        return bytes;
    }
};

} // namespace MetadataTest
