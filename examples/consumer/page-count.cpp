// page-count FILE
//
// Prints the number of pages of a PDF file. Uses only the installed public
// headers and the classes the library registers by name.
//
// Exit status 0 on success; 1 with "error: " and the reason on standard error.
#include "Quillon/Document.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfServices.h"
#include "Tsl/Exception.h"
#include "Tsl/File.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"
#include "Tsl/String.h"

#include <cstdint>
#include <cstdio>

namespace {

int CountPages(const char* path)
{
    // The document does not own the file and reads its objects on first use:
    // the file stays open, and unchanged, for as long as the document lives.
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
    std::printf("%d\n", document->GetPageCount());
    // The document goes before the file it reads from.
    document = nullptr;
    file = nullptr;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: page-count FILE\n", stderr);
        return 1;
    }
    try {
        return CountPages(argv[1]);
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        std::fprintf(stderr, "error: %s\n", e->GetDescription().ToUtf8().c_str());
        return 1;
    }
}
