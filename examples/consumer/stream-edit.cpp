// stream-edit FOLDER
//
// Writes FOLDER/damaged.pdf, a file of one page whose content names an object
// that holds the integer 42 rather than a stream, opens it and writes content
// through the page's typed stream: the library refuses the write with the
// file error and changes nothing, and the document still saves (to
// FOLDER/saved.pdf) and reads back with the object as it was. Uses only the
// installed headers.
//
// Prints "refused ERR_QUILLON_INVALID_FILE" and "saved, the content is still no stream";
// exit status 0 on success, 1 with "error: " and the reason otherwise.
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfServices.h"
#include "Tsl/Exception.h"
#include "Tsl/File.h"
#include "Tsl/Registry.h"
#include "Typified.PageObject.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// One page whose Contents is object 4, which holds 42; the offsets are those of the text.
std::string DamagedFile()
{
    const char* bodies[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        "42",
    };
    std::string text = "%PDF-1.4\n";
    std::string table = "xref\n0 5\n0000000000 65535 f \n";
    for (int number = 1; number <= 4; ++number) {
        char row[32];
        std::snprintf(row, sizeof row, "%010zu 00000 n \n", text.size());
        table += row;
        text += std::to_string(number) + " 0 obj\n" + bodies[number - 1] + "\nendobj\n";
    }
    const std::size_t start = text.size();
    return text + table + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
}

Tsl::CPtr<Quillon::IPdfDocument> Open(Quillon::IPdfServices& services, Tsl::CBaseFile* file)
{
    Tsl::CPtr<Quillon::IPdfParsingParams> params =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    return services.OpenDocument(file, params.Get(), nullptr, nullptr, nullptr, nullptr, nullptr);
}

// What the page's content object holds, as its typed stream sees it.
std::string ContentState(Quillon::IPdfDocument& document)
{
    Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> stream = document.GetPage(0)->GetContentsAt(0);
    if (!stream)
        return "no stream";
    return stream->GetStream() ? "a stream" : "no stream part";
}

int EditAndSave(const std::string& folder)
{
    const std::string input = folder + "/damaged.pdf";
    const std::string output = folder + "/saved.pdf";
    std::ofstream(input, std::ios::binary) << DamagedFile();

    Tsl::CPtr<Quillon::IPdfServices> services =
        Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    Tsl::CPtr<Tsl::CFile> file(new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(input), Tsl::CFile::OPEN_READ));
    Tsl::CPtr<Quillon::IPdfDocument> document = Open(*services, file.Get());
    if (!document || document->GetPageCount() != 1) {
        std::fprintf(stderr, "error: %s could not be read\n", input.c_str());
        return 1;
    }
    Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> stream = document->GetPage(0)->GetContentsAt(0);
    if (!stream) {
        std::fprintf(stderr, "error: the page has no content stream to write through\n");
        return 1;
    }
    // Twice on one stream: each write is refused, and leaves nothing behind.
    for (int time = 0; time < 2; ++time) {
        try {
            stream->Write("0 0 m", 5);
            std::fprintf(stderr, "error: the write over an integer was taken\n");
            return 1;
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            if (time == 0)
                std::printf("refused %s\n", e->GetError().GetId());
        }
    }
    if (ContentState(*document) != "no stream part") {
        std::fprintf(stderr, "error: the refused write left a stream part\n");
        return 1;
    }

    Tsl::CPtr<Quillon::IPdfSavingParams> saving =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    {
        Tsl::CPtr<Tsl::CFile> target(new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(output), Tsl::CFile::OPEN_NEW));
        services->SaveDocument(document.Get(), saving.Get(), target.Get(), nullptr, nullptr);
    }
    Tsl::CPtr<Tsl::CFile> saved(new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(output), Tsl::CFile::OPEN_READ));
    Tsl::CPtr<Quillon::IPdfDocument> reread = Open(*services, saved.Get());
    if (!reread || reread->GetPageCount() != 1 || ContentState(*reread) != "no stream part") {
        std::fprintf(stderr, "error: %s does not read back as it was saved\n", output.c_str());
        return 1;
    }
    std::printf("saved, the content is still no stream\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: stream-edit FOLDER\n", stderr);
        return 1;
    }
    try {
        return EditAndSave(argv[1]);
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        std::fprintf(stderr, "error: %s\n", e->GetDescription().ToUtf8().c_str());
        return 1;
    }
}
