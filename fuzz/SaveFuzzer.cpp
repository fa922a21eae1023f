// Fuzz target of the save: the input is opened through the services (with
// the repair when it does not open without), and a document that opens is
// saved into memory three times: with the default saving parameters, with a
// classic cross-reference table, and linearised. A save may refuse damage it meets with a
// check error; what it writes must open again, without a repair when the
// input needed none, and its pages must be there to fetch.
#include "FuzzSupport.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfServices.h"
#include "Quillon/PdfWarningCallback.h"
#include "Base/QuillonMessages.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.KeyNames.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

Tsl::CPtr<Quillon::IPdfParsingParams> ParsingParams(bool allowRepair)
{
    Tsl::CPtr<Quillon::IPdfParsingParams> params =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    params->SetAllowRepair(allowRepair);
    return params;
}

// Hears the message of the error that ended a read.
class CErrorCallback final : public Quillon::IPdfWarningCallback {
public:
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException* error) override
    {
        message = error->GetParam(0).ToUtf8();
        return 0;
    }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage&) override { return 0; }
    std::int32_t RequestPassword(Tsl::CUnicodeString&) override { return Quillon::PdfPasswordGiveUp; }

    std::string message;

private:
    ~CErrorCallback() override = default;
};

// The document of the file, or null when it does not open; the message of
// the error that ended the read goes to the callback.
Tsl::CPtr<Quillon::IPdfDocument> Open(Quillon::IPdfServices& services, Tsl::CMemoryFile& file, bool allowRepair,
                                      CErrorCallback* callback = nullptr)
{
    try {
        return services.OpenDocument(&file, ParsingParams(allowRepair).Get(), callback, nullptr, nullptr, nullptr,
                                     nullptr);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return nullptr;
    }
}

// Whether the document's catalog names its page-tree root by a reference to
// an object with a value. A reference to an object that does not load (a
// number its object stream does not hold, say) stands for null, and a save
// writes it so.
bool NamesPagesRoot(Quillon::IPdfDocument& document)
{
    const Tsl::CPtr<Quillon::AutoTypified::ICatalogDict> catalog = document.GetTrailer()->GetRoot();
    const auto* item = dynamic_cast<const Quillon::AutoTypified::CTypifiedItem*>(catalog.Get());
    const Tsl::CPtr<Quillon::CPdfValue> pages =
        item == nullptr ? nullptr : item->GetValue(Quillon::AutoTypified::Key_Pages);
    if (pages.IsNull() || pages->GetType() != Quillon::PdfValueObjRef)
        return false;
    try {
        const Tsl::CPtr<Quillon::CPdfValue> root = item->GetResolvedValue(Quillon::AutoTypified::Key_Pages);
        return !root.IsNull() && root->GetType() != Quillon::PdfValueNull;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return false;
    }
}

// The saved file must open, as the input did. A file of a classic table
// whose catalog does not name its page-tree root fails the reader's check of
// it and opens through the repair: the save keeps what the catalog holds,
// and a cross-reference stream (of the input, say) is read without that
// check. A page of a tree the input's damage left wrong may still fail as a
// file error.
void Reopen(Quillon::IPdfServices& services, const Tsl::CMemoryFile& saved, bool allowRepair, bool pagesNamed)
{
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile(saved.GetData(), saved.GetLength()));
    Tsl::CPtr<CErrorCallback> callback(new CErrorCallback());
    Tsl::CPtr<Quillon::IPdfDocument> document = Open(services, *file, allowRepair, callback.Get());
    if (!document && !pagesNamed && callback->message == Quillon::MSG_QUILLON_PAGES_ROOT_NOT_FOUND.GetId())
        document = Open(services, *file, true);
    if (!document) {
        std::fprintf(stderr, "the saved file does not open%s: %s\n", allowRepair ? "" : " without a repair",
                     callback->message.c_str());
        __builtin_trap();
    }
    for (std::int32_t index = 0; index < std::min(document->GetPageCount(), FuzzSupport::MaxPages); ++index) {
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
        const bool pagesNamed = NamesPagesRoot(*document);
        enum TWay { Default, Classic, Linearized };
        for (const TWay way : {Default, Classic, Linearized}) {
            Tsl::CPtr<Quillon::IPdfSavingParams> params =
                Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
            if (way == Classic) {
                params->SetUseObjectStreams(false);
                params->SetUseXrefStream(false);
            }
            params->SetLinearize(way == Linearized);
            Tsl::CPtr<Tsl::CMemoryFile> saved(new Tsl::CMemoryFile());
            bool written = false;
            try {
                services->SaveDocument(document.Get(), params.Get(), saved.Get(), nullptr, nullptr);
                written = true;
            } catch (Tsl::CCheckException* e) {
                Tsl::CExceptionHolder holder(e);
            }
            if (written)
                Reopen(*services, *saved, needsRepair, pagesNamed);
        }
    });
    return 0;
}
