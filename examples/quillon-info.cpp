// quillon-info FILE [--password PW]
//
// Opens a PDF file through the library's public interface and prints its
// version, page count, security handler revision and the access the
// password gave:
//
//     version: 1.7
//     pages: 12
//     encryption: none      (or R2 .. R6)
//     access: full          (or user)
//
// Exit status 0 on success; 1 with "error: " and the message identifier on
// standard error when the file cannot be opened; 2 when it is encrypted and
// no password opens it.
#include "ExampleHost.h"
#include "Quillon/Encryption.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Header versions 0 to 7 are PDF 1.0 to 1.7; 8 is PDF 2.0.
constexpr std::int32_t LastVersionOne = 7;
constexpr std::int32_t VersionTwo = 8;

std::string VersionText(std::int32_t version)
{
    if (version >= 0 && version <= LastVersionOne)
        return "1." + std::to_string(version);
    if (version == VersionTwo)
        return "2.0";
    return "?";
}

int Usage()
{
    std::fputs("usage: quillon-info FILE [--password PW]\n", stderr);
    return ExampleHost::ExitFailed;
}

int PrintInfo(const char* path, std::optional<std::string> password)
{
    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(path, std::move(password));
    if (!opened.document)
        return opened.exitCode;
    Quillon::IPdfDocument* document = opened.document.Get();
    Quillon::IDocument* base = Tsl::CheckedCast<Quillon::IDocument>(document);
    const std::int32_t pages = document->GetPageCount();
    const Quillon::TPdfEncryptionSettings* settings = base->GetEncryptionSettings();

    std::printf("version: %s\n", VersionText(static_cast<std::int32_t>(base->GetVersion())).c_str());
    std::printf("pages: %d\n", pages);
    if (settings)
        std::printf("encryption: R%d\n", settings->R);
    else
        std::printf("encryption: none\n");
    std::printf("access: %s\n", base->GetAccessLevel() == Quillon::PdfAccessFull ? "full" : "user");
    return ExampleHost::ExitSucceeded;
}

} // namespace

int main(int argc, char** argv)
{
    const char* path = nullptr;
    std::optional<std::string> password;
    if (!ExampleHost::ReadFileArguments(argc, argv, path, password))
        return Usage();

    try {
        return PrintInfo(path, std::move(password));
    } catch (Tsl::CException* e) {
        return ExampleHost::ReportException(e);
    }
}
