// What the example hosts share: opening a file through the services with the
// password of the command line, and reporting errors and warnings the same way.
//
// Every warning a document reports is written to standard error as
// "warning: " and the message identifier, and the work goes on.
// Exit status 0 on success; 1 with "error: " and the message identifier on
// standard error when the work fails; 2 when the file is encrypted and no
// password opens it.
#pragma once

#include "Quillon/Document.h"
#include "Quillon/DocumentParams.h"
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
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

namespace ExampleHost {

// Overwrites the bytes of a password the host no longer needs, in a way the
// compiler does not drop as a dead store.
inline void Wipe(char* bytes, std::size_t count)
{
    volatile char* volatileBytes = bytes;
    for (std::size_t index = 0; index < count; ++index)
        volatileBytes[index] = 0;
}

constexpr int ExitSucceeded = 0;
constexpr int ExitFailed = 1;
constexpr int ExitNoPassword = 2;

// "warning: ID" on standard error.
inline void ReportWarning(const Tsl::CMessage& message)
{
    std::fprintf(stderr, "warning: %s\n", message.GetId());
}

// Hands the library the password of the command line once, then gives up;
// damage the reader repairs is accepted and its warnings reported and
// counted; the error of a read that fails is kept for the report.
class CHostCallback final : public Quillon::IPdfWarningCallback {
public:
    explicit CHostCallback(std::optional<std::string> password) : m_password(std::move(password)) {}

    std::int32_t HandleError(std::int32_t, Tsl::CCheckException* error) override
    {
        if (error)
            m_error.emplace(*error);
        return 0;
    }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage& message) override
    {
        ReportWarning(message);
        ++m_warnings;
        return 0;
    }
    std::int32_t RequestPassword(Tsl::CUnicodeString& password) override
    {
        if (!m_password)
            return Quillon::PdfPasswordGiveUp;
        password = Tsl::CUnicodeString::FromUtf8(*m_password);
        Wipe(m_password->data(), m_password->size());
        m_password.reset();
        return 0;
    }

    const std::optional<Tsl::CCheckException>& GetError() const noexcept { return m_error; }
    std::int64_t GetWarningCount() const noexcept { return m_warnings; }

private:
    ~CHostCallback() override
    {
        if (m_password)
            Wipe(m_password->data(), m_password->size());
    }

    std::optional<std::string> m_password;
    std::optional<Tsl::CCheckException> m_error;
    std::int64_t m_warnings = 0;
};

// "error: ID (texts)" on standard error; the exit status of the error.
inline int ReportError(const Tsl::CCheckException& error)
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

// Reports an error that reached the host's main; disposes of it.
inline int ReportException(Tsl::CException* e)
{
    Tsl::CExceptionHolder holder(e);
    if (const auto* check = dynamic_cast<const Tsl::CCheckException*>(e))
        return ReportError(*check);
    std::fprintf(stderr, "error: %s\n", e->GetDescription().ToUtf8().c_str());
    return ExitFailed;
}

// A file opened through the services. The document reads its objects from
// the file on first use, so the file stays open while the document lives.
struct TOpenedFile {
    Tsl::CPtr<Tsl::CFile> file;
    Tsl::CPtr<Quillon::IPdfServices> services;
    Tsl::CPtr<CHostCallback> callback;
    Tsl::CPtr<Quillon::IPdfDocument> document;
    int exitCode = ExitSucceeded; // what to exit with when there is no document
};

// The arguments of a host that reads one file: FILE [--password PW], in
// either order; false when they are not that.
inline bool ReadFileArguments(int argc, char** argv, const char*& path, std::optional<std::string>& password)
{
    path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--password") == 0) {
            if (++i >= argc)
                return false;
            password = argv[i];
        } else if (!path) {
            path = argv[i];
        } else {
            return false;
        }
    }
    return path != nullptr;
}

inline TOpenedFile OpenFile(const char* path, std::optional<std::string> password)
{
    TOpenedFile opened;
    opened.file = new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(path), Tsl::CFile::OPEN_READ);
    opened.services = Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    Tsl::CPtr<Quillon::IPdfParsingParams> parsingParams =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    opened.callback = new CHostCallback(std::move(password));
    opened.document = opened.services->OpenDocument(opened.file.Get(), parsingParams.Get(), opened.callback.Get(),
                                                    nullptr, nullptr, nullptr, nullptr);
    if (!opened.document) {
        if (opened.callback->GetError()) {
            opened.exitCode = ReportError(*opened.callback->GetError());
        } else {
            std::fputs("error: the file could not be read\n", stderr);
            opened.exitCode = ExitFailed;
        }
    }
    return opened;
}

// Saves the document as the output through a file beside it, which takes the
// output's name only once it is complete: a failed save leaves no partial
// file and never harms what is there. The host's name marks the temporary.
inline int SaveBeside(Quillon::IPdfServices& services, Quillon::IPdfDocument& document,
                      Quillon::IPdfSavingParams& params, const char* output, const std::string& host)
{
    const std::filesystem::path outputPath(output);
    const std::filesystem::path temporary =
        outputPath.string() + "." + host + "-" + std::to_string(static_cast<long>(getpid()));
    std::error_code error;
    try {
        Tsl::CPtr<Tsl::CFile> file(
            new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(temporary.string()), Tsl::CFile::OPEN_NEW));
        services.SaveDocument(&document, &params, file.Get(), nullptr, nullptr);
        file->Close();
    } catch (...) {
        std::filesystem::remove(temporary, error);
        throw;
    }
    std::filesystem::rename(temporary, outputPath, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        std::fprintf(stderr, "error: %s cannot be written\n", output);
        return ExitFailed;
    }
    return ExitSucceeded;
}

} // namespace ExampleHost
