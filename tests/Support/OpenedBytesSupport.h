// A document opened from bytes held in memory, with its warnings recorded.
#pragma once

#include "FileReaderTestSupport.h"
#include "Objects/DocumentImpl.h"
#include "Quillon/PdfDocument.h"
#include "Quillon/PdfServices.h"
#include "RoundTripSupport.h"
#include "Tsl/MemoryFile.h"

#include <memory>
#include <string>

namespace QuillonTest {

struct TOpenedBytes {
    // The memory file reads these bytes, which live as long as the document.
    std::shared_ptr<const std::string> bytes;
    Tsl::CPtr<Tsl::CMemoryFile> file;
    Tsl::CPtr<CRecordingCallback> callback;
    Tsl::CPtr<Quillon::IPdfDocument> document;

    Quillon::CDocument& Base() const { return *Tsl::CheckedCast<Quillon::CDocument>(document.Get()); }
};

// Null in `document` when the bytes do not open; the errors are in the callback.
inline TOpenedBytes OpenBytes(const std::string& bytes)
{
    TOpenedBytes opened;
    opened.bytes = std::make_shared<const std::string>(bytes);
    opened.file = new Tsl::CMemoryFile(opened.bytes->data(), static_cast<std::int64_t>(opened.bytes->size()));
    opened.callback = Tsl::MakeObject<CRecordingCallback>();
    const Tsl::CPtr<Quillon::IPdfParsingParams> params =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    opened.document = RoundTrip::Services().OpenDocument(opened.file.Get(), params.Get(), opened.callback.Get(),
                                                         nullptr, nullptr, nullptr, nullptr);
    return opened;
}

} // namespace QuillonTest
