// What the example hosts share: opening a file through the services with the
// password of the command line, and reporting errors and warnings the same way.
//
// Every warning a document reports is written to standard error as
// "warning: " and the message identifier, and the work goes on.
// Exit status 0 on success; 1 with "error: " and the message identifier on
// standard error when the work fails (a file that cannot be opened gives
// ERR_TSL_FILE with its path; work that the permissions of a file opened
// with its user password forbid is refused, and nothing is written); 2 when
// the file is encrypted and no password opens it.
//
// A host that writes a document read from an encrypted file writes it with
// the encryption it was read with: the same security handler, passwords and
// permissions.
#pragma once

#include "Quillon/Document.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/Encryption.h"
#include "Quillon/PdfDocument.h"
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
#include <vector>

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

// "warning: ID" on standard error, or "warning: WHERE: ID" when the host
// says where its work stood.
inline void ReportWarning(const Tsl::CMessage& message, const std::string& where = std::string())
{
    if (where.empty())
        std::fprintf(stderr, "warning: %s\n", message.GetId());
    else
        std::fprintf(stderr, "warning: %s: %s\n", where.c_str(), message.GetId());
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
        ReportWarning(message, m_where);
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

    // A file its empty user password opens asks for no other: the password
    // of the command line, when the reader has not taken it, is tried on the
    // document then (an owner password gives full access). A password that
    // is neither the owner password nor the empty user password is said, and
    // the work goes on with the user's permissions.
    void OfferUnusedPassword(Quillon::IPdfDocument& document, const char* path)
    {
        if (!m_password)
            return;
        const bool given = !m_password->empty();
        document.Authenticate(Tsl::CUnicodeString::FromUtf8(*m_password));
        Wipe(m_password->data(), m_password->size());
        m_password.reset();
        if (given && Tsl::CheckedCast<Quillon::IDocument>(&document)->GetAccessLevel() != Quillon::PdfAccessFull)
            std::fprintf(stderr, "warning: the password given for %s is neither its user nor its owner password\n",
                         path);
    }

    const std::optional<Tsl::CCheckException>& GetError() const noexcept { return m_error; }
    std::int64_t GetWarningCount() const noexcept { return m_warnings; }
    // Where the host's work stands ("page 3"), named before each warning
    // that comes while it does; empty for none.
    void SetWhere(std::string where) { m_where = std::move(where); }

private:
    ~CHostCallback() override
    {
        if (m_password)
            Wipe(m_password->data(), m_password->size());
    }

    std::optional<std::string> m_password;
    std::optional<Tsl::CCheckException> m_error;
    std::int64_t m_warnings = 0;
    std::string m_where;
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

// Whether the error stops the run rather than a page of it: a file the work
// needs cannot be read (the input, the program of a standard font).
inline bool IsRunError(const Tsl::CCheckException& error)
{
    return std::strcmp(error.GetError().GetId(), "ERR_TSL_FILE") == 0;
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

// The arguments of a host with a command and several files: every argument
// but "--password PW", in their order, and the password; false for
// --password without a value or another option. The password lives on in
// the copy only: the command line's is wiped.
inline bool ReadCommandArguments(int argc, char** argv, std::vector<std::string>& arguments,
                                 std::optional<std::string>& password)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--password") == 0) {
            if (++i >= argc)
                return false;
            password = argv[i];
            Wipe(argv[i], std::strlen(argv[i]));
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return false;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    return true;
}

// The file opened and read; without a document (the error reported, the
// exit status in `exitCode`) when the file cannot be opened or read.
inline TOpenedFile OpenFile(const char* path, std::optional<std::string> password)
{
    TOpenedFile opened;
    opened.callback = new CHostCallback(std::move(password));
    try {
        // A file that is missing or cannot be read: ERR_TSL_FILE with its path.
        opened.file = new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(path), Tsl::CFile::OPEN_READ);
        opened.services = Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
        Tsl::CPtr<Quillon::IPdfParsingParams> parsingParams =
            Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
        opened.document = opened.services->OpenDocument(opened.file.Get(), parsingParams.Get(),
                                                        opened.callback.Get(), nullptr, nullptr, nullptr, nullptr);
        if (opened.document &&
            Tsl::CheckedCast<Quillon::IDocument>(opened.document.Get())->GetAccessLevel() == Quillon::PdfAccessUser)
            opened.callback->OfferUnusedPassword(*opened.document, path);
    } catch (Tsl::CCheckException* error) {
        Tsl::CExceptionHolder holder(error);
        opened.document = nullptr;
        opened.exitCode = ReportError(*error);
        return opened;
    }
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

// The work a host does on a document, as the permissions of an encrypted
// file name it.
enum class TWork {
    FillForms, // set the values of the form's fields
    Modify,    // change what the pages show
    Assemble,  // insert, remove and reorder pages
    Extract,   // carry the pages' content out into another document
    NewField,  // add a form field with its widget annotation
};

// The permission bits of the standard security handler (bit 1 is the lowest).
constexpr std::uint32_t PermitPrint = 1u << 2;      // bit 3
constexpr std::uint32_t PermitModify = 1u << 3;     // bit 4
constexpr std::uint32_t PermitExtract = 1u << 4;    // bit 5
constexpr std::uint32_t PermitAnnotate = 1u << 5;   // bit 6: annotations, and filling in forms
constexpr std::uint32_t PermitFillForms = 1u << 8;  // bit 9, from revision 3
constexpr std::uint32_t PermitAccessibility = 1u << 9; // bit 10, from revision 3
constexpr std::uint32_t PermitAssemble = 1u << 10;  // bit 11, from revision 3; revision 2 asks bit 4
constexpr std::uint32_t PermitPrintFaithfully = 1u << 11; // bit 12, from revision 3
// Every bit a revision of the handler gives a meaning.
constexpr std::uint32_t EveryPermissionOfRevision2 = PermitPrint | PermitModify | PermitExtract | PermitAnnotate;
constexpr std::uint32_t EveryPermission =
    EveryPermissionOfRevision2 | PermitFillForms | PermitAccessibility | PermitAssemble | PermitPrintFaithfully;
constexpr std::int32_t FirstRevisionWithMoreBits = 3;

inline Quillon::IDocument& BaseOf(Quillon::IPdfDocument& document)
{
    return *Tsl::CheckedCast<Quillon::IDocument>(&document);
}

inline bool IsEncrypted(Quillon::IPdfDocument& document)
{
    return BaseOf(document).GetEncryptionSettings() != nullptr;
}

// Whether the holder of the document may do the work: always for a file that
// is not encrypted or was opened with its owner password; else as the
// permissions of the file say.
inline bool Permits(Quillon::IPdfDocument& document, TWork work)
{
    Quillon::IDocument& base = BaseOf(document);
    const Quillon::TPdfEncryptionSettings* settings = base.GetEncryptionSettings();
    if (!settings || base.GetAccessLevel() == Quillon::PdfAccessFull)
        return true;
    const auto p = static_cast<std::uint32_t>(settings->P);
    const bool moreBits = settings->R >= FirstRevisionWithMoreBits;
    switch (work) {
    case TWork::FillForms:
        return (p & PermitAnnotate) != 0 || (moreBits && (p & PermitFillForms) != 0);
    case TWork::Modify:
        return (p & PermitModify) != 0;
    case TWork::Assemble:
        return (p & (moreBits ? PermitAssemble : PermitModify)) != 0;
    case TWork::Extract:
        return (p & PermitExtract) != 0;
    case TWork::NewField:
        // A field is a change of the document and an annotation of its page.
        return (p & PermitModify) != 0 && (p & PermitAnnotate) != 0;
    }
    return false;
}

// Whether the permissions withhold no work from the holder of the document.
// A copy that encrypts the document anew, or not at all, carries none of the
// file's limits: it asks as much as the owner password gives.
inline bool PermitsEveryWork(Quillon::IPdfDocument& document)
{
    Quillon::IDocument& base = BaseOf(document);
    const Quillon::TPdfEncryptionSettings* settings = base.GetEncryptionSettings();
    if (!settings || base.GetAccessLevel() == Quillon::PdfAccessFull)
        return true;
    const std::uint32_t every =
        settings->R >= FirstRevisionWithMoreBits ? EveryPermission : EveryPermissionOfRevision2;
    return (static_cast<std::uint32_t>(settings->P) & every) == every;
}

// "error: ..." for work the permissions of the file forbid; the exit status.
inline int RefuseWork(const char* path, const char* work)
{
    std::fprintf(stderr, "error: the permissions of %s do not allow %s; its owner password does\n", path, work);
    return ExitFailed;
}

// The saving parameters write the document with the encryption it was read
// with (none for a file that was not encrypted).
inline void KeepEncryption(Quillon::IPdfSavingParams& params)
{
    Quillon::TPdfEncryptionRequest request;
    request.Method = Quillon::PdfEncryptionKeep;
    params.SetEncryption(request);
}

// Whether the output names one of the files the work reads (the same file
// under another path too): writing it would replace what is being read.
inline bool ReplacesInput(const std::vector<const char*>& inputs, const char* output)
{
    std::error_code error;
    for (const char* input : inputs) {
        if (std::filesystem::equivalent(input, output, error))
            return true;
    }
    return false;
}

// Writes the output through a file beside it, which takes the output's name
// only once `write` has filled it: a failed write leaves no partial file and
// never harms what is there. The host's name marks the temporary.
template <typename TWrite>
int WriteBeside(const char* output, const std::string& host, TWrite&& write)
{
    const std::filesystem::path outputPath(output);
    const std::filesystem::path temporary =
        outputPath.string() + "." + host + "-" + std::to_string(static_cast<long>(getpid()));
    std::error_code error;
    Tsl::CPtr<Tsl::CFile> file;
    try {
        file = new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(temporary.string()), Tsl::CFile::OPEN_NEW);
    } catch (Tsl::CCheckException* refused) {
        // No file can be made beside the output: the output's place is named.
        Tsl::CExceptionHolder holder(refused);
        std::fprintf(stderr, "error: %s (%s %s)\n", refused->GetError().GetId(), output,
                     refused->GetParam(1).ToUtf8().c_str());
        return ExitFailed;
    }
    try {
        write(*file);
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

// Saves the document as the output through a file beside it.
inline int SaveBeside(Quillon::IPdfServices& services, Quillon::IPdfDocument& document,
                      Quillon::IPdfSavingParams& params, const char* output, const std::string& host)
{
    return WriteBeside(output, host,
                       [&](Tsl::CFile& file) { services.SaveDocument(&document, &params, &file, nullptr, nullptr); });
}

} // namespace ExampleHost
