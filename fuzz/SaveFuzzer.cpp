// Fuzz target of the save: the input is opened through the services (with
// the repair when it does not open without), and a document that opens is
// saved into memory twice, with the default saving parameters and with a
// classic cross-reference table. A save may refuse damage it meets with a
// check error; what it writes must open again, without a repair when the
// input needed none, and its pages must be there to fetch.
#include "FuzzSupport.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfServices.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// Enough pages to pass through every shape of tree a small input can build.
constexpr std::int32_t MaxPages = 4096;

Tsl::CPtr<Quillon::IPdfParsingParams> ParsingParams(bool allowRepair)
{
    Tsl::CPtr<Quillon::IPdfParsingParams> params =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    params->SetAllowRepair(allowRepair);
    return params;
}

// The document of the file, or null when it does not open.
Tsl::CPtr<Quillon::IPdfDocument> Open(Quillon::IPdfServices& services, Tsl::CMemoryFile& file, bool allowRepair)
{
    try {
        return services.OpenDocument(&file, ParsingParams(allowRepair).Get(), nullptr, nullptr, nullptr, nullptr,
                                     nullptr);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return nullptr;
    }
}

// The saved file must open, as the input did; a page of a tree the input's
// damage left wrong may still fail as a file error.
void Reopen(Quillon::IPdfServices& services, const Tsl::CMemoryFile& saved, bool allowRepair)
{
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile(saved.GetData(), saved.GetLength()));
    Tsl::CPtr<Quillon::IPdfDocument> document = Open(services, *file, allowRepair);
    if (!document) {
        std::fprintf(stderr, "the saved file does not open%s\n", allowRepair ? "" : " without a repair");
        __builtin_trap();
    }
    for (std::int32_t index = 0; index < std::min(document->GetPageCount(), MaxPages); ++index) {
        try {
            document->GetPage(index);
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile(data, static_cast<std::int64_t>(size)));
    Tsl::CPtr<Quillon::IPdfServices> services = Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    FuzzSupport::RunGuarded([&] {
        Tsl::CPtr<Quillon::IPdfDocument> document = Open(*services, *file, false);
        const bool needsRepair = !document;
        if (needsRepair)
            document = Open(*services, *file, true);
        if (!document)
            return;
        for (const bool classic : {false, true}) {
            Tsl::CPtr<Quillon::IPdfSavingParams> params =
                Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
            if (classic) {
                params->SetUseObjectStreams(false);
                params->SetUseXrefStream(false);
            }
            Tsl::CPtr<Tsl::CMemoryFile> saved(new Tsl::CMemoryFile());
            bool written = false;
            try {
                services->SaveDocument(document.Get(), params.Get(), saved.Get(), nullptr, nullptr);
                written = true;
            } catch (Tsl::CCheckException* e) {
                Tsl::CExceptionHolder holder(e);
            }
            if (written)
                Reopen(*services, *saved, needsRepair);
        }
    });
    return 0;
}
