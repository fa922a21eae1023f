// page-content FILE
//
// Prints what the catalog of a PDF file says through its typed dictionary
// (the page count its page tree gives), then, for the first page, the number
// of its content streams and of the operators they hold. Uses only the
// installed headers: the public ones, the typed dictionary classes the
// library generates, and the stream data interface a typed stream hands out.
//
// Exit status 0 on success; 1 with "error: " and the reason on standard error.
#include "Objects/PdfObjectStream.h"
#include "Quillon/ContentItems.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfServices.h"
#include "Tsl/Exception.h"
#include "Tsl/File.h"
#include "Tsl/Registry.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeNodeDict.h"

#include <cstdint>
#include <cstdio>

namespace {

int PrintCatalogAndContent(const char* path)
{
    // The document reads its objects on first use: the file stays open while it lives.
    Tsl::CPtr<Tsl::CFile> file(new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(path), Tsl::CFile::OPEN_READ));
    Tsl::CPtr<Quillon::IPdfServices> services =
        Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    Tsl::CPtr<Quillon::IPdfParsingParams> params =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    Tsl::CPtr<Quillon::IPdfDocument> document =
        services->OpenDocument(file.Get(), params.Get(), nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!document) {
        std::fprintf(stderr, "error: %s could not be read\n", path);
        return 1;
    }

    // The catalog is the trailer's Root; its Pages is the page tree's root.
    Tsl::CPtr<Quillon::AutoTypified::ICatalogDict> catalog = document->GetTrailer()->GetRoot();
    Tsl::CPtr<Quillon::AutoTypified::IPageTreeNodeDict> pages = catalog ? catalog->GetPages() : nullptr;
    if (!pages) {
        std::fprintf(stderr, "error: %s has no page tree\n", path);
        return 1;
    }
    std::printf("catalog pages %lld\n", static_cast<long long>(pages->GetCount()));
    if (document->GetPageCount() < 1)
        return 0;

    // The first page's content: its streams parsed into operators.
    Quillon::AutoTypified::IPageObject* page = document->GetPage(0);
    const std::int32_t streams = page->GetContentsCount();
    std::int64_t operators = 0;
    for (std::int32_t index = 0; index < streams; ++index) {
        Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> stream = page->GetContentsAt(index);
        Quillon::IPdfObjectStream* data = stream ? stream->GetStream() : nullptr;
        if (!data)
            continue;
        Tsl::CPtr<Quillon::IContent> content;
        data->ParseContent(content);
        operators += content ? content->GetSize() : 0;
    }
    std::printf("page 1 streams %d operators %lld\n", streams, static_cast<long long>(operators));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: page-content FILE\n", stderr);
        return 1;
    }
    try {
        return PrintCatalogAndContent(argv[1]);
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        std::fprintf(stderr, "error: %s\n", e->GetDescription().ToUtf8().c_str());
        return 1;
    }
}
