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
#include "Quillon/Document.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/Encryption.h"
#include "Quillon/PdfServices.h"
#include "Quillon/PdfWarningCallback.h"
#include "Tsl/Exception.h"
#include "Tsl/File.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"
#include "Tsl/String.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr int ExitOpened = 0;
constexpr int ExitFailed = 1;
constexpr int ExitNoPassword = 2;

// Header versions 0 to 7 are PDF 1.0 to 1.7; 8 is PDF 2.0.
constexpr std::int32_t LastVersionOne = 7;
constexpr std::int32_t VersionTwo = 8;

// Hands the library the password of the command line once, then gives up;
// damage the reader repairs is accepted; the error of a read that fails is
// kept for the report.
class CHostCallback final : public Quillon::IPdfWarningCallback {
public:
    explicit CHostCallback(std::optional<std::string> password) : m_password(std::move(password)) {}

    std::int32_t HandleError(std::int32_t, Tsl::CCheckException* error) override
    {
        if (error)
            m_error.emplace(*error);
        return 0;
    }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage&) override { return 0; }
    std::int32_t RequestPassword(Tsl::CUnicodeString& password) override
    {
        if (!m_password)
            return Quillon::PdfPasswordGiveUp;
        password = Tsl::CUnicodeString::FromUtf8(*m_password);
        m_password.reset();
        return 0;
    }

    const std::optional<Tsl::CCheckException>& GetError() const noexcept { return m_error; }

private:
    ~CHostCallback() override = default;

    std::optional<std::string> m_password;
    std::optional<Tsl::CCheckException> m_error;
};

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
    return ExitFailed;
}

int ReportError(const Tsl::CCheckException& error)
{
    std::string text = error.GetError().GetId();
    std::string params;
    for (int i = 0; i < 3; ++i) {
        const Tsl::CUnicodeString& param = error.GetParam(i);
        if (param.IsEmpty())
            continue;
        params += params.empty() ? "" : " ";
        params += param.ToUtf8();
    }
    if (!params.empty())
        text += " (" + params + ")";
    std::fprintf(stderr, "error: %s\n", text.c_str());
    return std::strcmp(error.GetError().GetId(), "ERR_QUILLON_PASSWORD_NOT_FOUND") == 0 ? ExitNoPassword : ExitFailed;
}

int PrintInfo(const char* path, std::optional<std::string> password)
{
    Tsl::CPtr<Tsl::CFile> file(new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(path), Tsl::CFile::OPEN_READ));
    Tsl::CPtr<Quillon::IPdfServices> services = Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    Tsl::CPtr<Quillon::IPdfParsingParams> parsingParams =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    Tsl::CPtr<CHostCallback> callback(new CHostCallback(std::move(password)));

    // The document reads its objects from the file on first use, so the
    // file stays open while the document lives.
    Tsl::CPtr<Quillon::IPdfDocument> document =
        services->OpenDocument(file.Get(), parsingParams.Get(), callback.Get(), nullptr, nullptr, nullptr, nullptr);
    if (!document) {
        if (callback->GetError())
            return ReportError(*callback->GetError());
        std::fputs("error: the file could not be read\n", stderr);
        return ExitFailed;
    }
    Quillon::IDocument* base = Tsl::CheckedCast<Quillon::IDocument>(document.Get());
    const std::int32_t pages = document->GetPageCount();
    const Quillon::TPdfEncryptionSettings* settings = base->GetEncryptionSettings();

    std::printf("version: %s\n", VersionText(static_cast<std::int32_t>(base->GetVersion())).c_str());
    std::printf("pages: %d\n", pages);
    if (settings)
        std::printf("encryption: R%d\n", settings->R);
    else
        std::printf("encryption: none\n");
    std::printf("access: %s\n", base->GetAccessLevel() == Quillon::PdfAccessFull ? "full" : "user");
    return ExitOpened;
}

} // namespace

int main(int argc, char** argv)
{
    const char* path = nullptr;
    std::optional<std::string> password;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--password") == 0) {
            if (++i >= argc)
                return Usage();
            password = argv[i];
        } else if (!path) {
            path = argv[i];
        } else {
            return Usage();
        }
    }
    if (!path)
        return Usage();

    try {
        return PrintInfo(path, std::move(password));
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        if (const auto* check = dynamic_cast<const Tsl::CCheckException*>(e))
            return ReportError(*check);
        std::fprintf(stderr, "error: %s\n", e->GetDescription().ToUtf8().c_str());
        return ExitFailed;
    }
}
