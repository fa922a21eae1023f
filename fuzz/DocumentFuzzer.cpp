// Fuzz target of the PDF document as a host sees it: the input is opened
// through the services, with the repair allowed, and every page is fetched
// (as many as a host would walk through), then the first page's objects are
// packed away and the page is read again. A read or a page may fail with a
// check error; anything else stops the run.
#include "FuzzSupport.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfServices.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile(data, static_cast<std::int64_t>(size)));
    Tsl::CPtr<Quillon::IPdfServices> services = Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    Tsl::CPtr<Quillon::IPdfParsingParams> params =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    FuzzSupport::RunGuarded([&] {
        Tsl::CPtr<Quillon::IPdfDocument> document =
            services->OpenDocument(file.Get(), params.Get(), nullptr, nullptr, nullptr, nullptr, nullptr);
        if (!document)
            return;
        for (std::int32_t index = 0; index < std::min(document->GetPageCount(), FuzzSupport::MaxPages); ++index)
            document->GetPage(index);
        if (document->GetPageCount() > 0) {
            document->PackPageObjects(0);
            document->GetPage(0);
        }
    });
    return 0;
}
