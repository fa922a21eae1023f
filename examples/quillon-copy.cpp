// quillon-copy IN OUT [--password PW] [--classic-xref] [--no-object-streams]
//              [--no-compress] [--keep-encryption] [--linearize]
//              [--encrypt rc4-40|rc4-128|aes-128|aes-256
//               --user-password U --owner-password O] [--permissions P]
//
// Opens a PDF file through the library's public interface and saves it in
// full as a new file. By default the copy has object streams, a compressed
// cross-reference stream and compressed streams, and is not encrypted:
//
//     --classic-xref        a classic cross-reference table, no object streams
//     --no-object-streams   no object streams (the cross-reference stream stays)
//     --no-compress         streams without a filter stay as they are
//     --keep-encryption     the security handler of the file as it was read
//     --linearize           a linearised file ("fast web view"): the first page
//                           first, with hint tables, and classic
//                           cross-reference tables without object streams
//     --encrypt METHOD      a new standard security handler with the passwords
//                           and the permission bits given (P, default -4)
//
// The copy is written beside OUT and takes its name only once it is
// complete, so that a failed save leaves no partial file and never harms IN.
//
// Exit status 0 when the file is written; 1 with "error: " and the message
// identifier on standard error when the file cannot be read or written; 2
// when it is encrypted and no password opens it.
#include "ExampleHost.h"
#include "Quillon/Encryption.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

using ExampleHost::ExitFailed;

constexpr std::int32_t Rc4Key40Bytes = 5;
constexpr std::int32_t Rc4Key128Bytes = 16;

struct TOptions {
    const char* input = nullptr;
    const char* output = nullptr;
    std::optional<std::string> password;
    bool classicXref = false;
    bool linearize = false;
    bool objectStreams = true;
    bool compress = true;
    bool keepEncryption = false;
    std::optional<std::string> method;
    std::string userPassword;
    std::string ownerPassword;
    std::int32_t permissions = -4;
};

int Usage()
{
    std::fputs("usage: quillon-copy IN OUT [--password PW] [--classic-xref] [--no-object-streams] [--no-compress]\n"
               "       [--keep-encryption] [--linearize] [--encrypt rc4-40|rc4-128|aes-128|aes-256 --user-password U\n"
               "       --owner-password O] [--permissions P]\n",
               stderr);
    return ExitFailed;
}

// The encryption request of the options; false for an unknown method.
bool FillEncryption(const TOptions& options, Quillon::TPdfEncryptionRequest& request)
{
    request.UserPassword = Tsl::CUnicodeString::FromUtf8(options.userPassword);
    request.OwnerPassword = Tsl::CUnicodeString::FromUtf8(options.ownerPassword);
    request.P = options.permissions;
    const std::string& method = *options.method;
    if (method == "rc4-40") {
        // The classic handler without crypt filters.
        request.Method = Quillon::PdfEncryptionRc4;
        request.KeyLength = Rc4Key40Bytes;
        request.EncryptMetadata = true;
    } else if (method == "rc4-128") {
        request.Method = Quillon::PdfEncryptionRc4;
        request.KeyLength = Rc4Key128Bytes;
        request.EncryptMetadata = true;
    } else if (method == "aes-128") {
        request.Method = Quillon::PdfEncryptionAes128;
    } else if (method == "aes-256") {
        request.Method = Quillon::PdfEncryptionAes256;
    } else {
        return false;
    }
    return true;
}

int Copy(const TOptions& options, const Quillon::TPdfEncryptionRequest& request)
{
    const std::filesystem::path outputPath(options.output);
    std::error_code error;
    if (std::filesystem::equivalent(options.input, outputPath, error)) {
        std::fputs("error: the copy must not replace the file it is read from\n", stderr);
        return ExitFailed;
    }

    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(options.input, options.password);
    if (!opened.document)
        return opened.exitCode;

    Tsl::CPtr<Quillon::IPdfSavingParams> params =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    params->SetCompressStreams(options.compress);
    params->SetUseObjectStreams(options.objectStreams && !options.classicXref);
    params->SetUseXrefStream(!options.classicXref);
    params->SetLinearize(options.linearize);
    params->SetEncryption(request);
    // The lowest version the options need, or the default when it is higher.
    if (!params->IsVersionSufficient())
        params->SetVersion(params->GetMinimumVersion());

    const std::filesystem::path temporary =
        outputPath.string() + ".quillon-copy-" + std::to_string(static_cast<long>(getpid()));
    try {
        Tsl::CPtr<Tsl::CFile> output(
            new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(temporary.string()), Tsl::CFile::OPEN_NEW));
        opened.services->SaveDocument(opened.document.Get(), params.Get(), output.Get(), nullptr, nullptr);
    } catch (...) {
        std::filesystem::remove(temporary, error);
        throw;
    }
    std::filesystem::rename(temporary, outputPath, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        std::fprintf(stderr, "error: %s cannot be written\n", options.output);
        return ExitFailed;
    }
    return ExampleHost::ExitSucceeded;
}

// Parses the value after an option into `value`; false when it is missing.
bool TakeValue(int argc, char** argv, int& i, std::string& value)
{
    if (++i >= argc)
        return false;
    value = argv[i];
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        std::string value;
        if (std::strcmp(argument, "--password") == 0) {
            if (!TakeValue(argc, argv, i, value))
                return Usage();
            options.password = value;
        } else if (std::strcmp(argument, "--classic-xref") == 0) {
            options.classicXref = true;
        } else if (std::strcmp(argument, "--linearize") == 0) {
            options.linearize = true;
        } else if (std::strcmp(argument, "--no-object-streams") == 0) {
            options.objectStreams = false;
        } else if (std::strcmp(argument, "--no-compress") == 0) {
            options.compress = false;
        } else if (std::strcmp(argument, "--keep-encryption") == 0) {
            options.keepEncryption = true;
        } else if (std::strcmp(argument, "--encrypt") == 0) {
            if (!TakeValue(argc, argv, i, value))
                return Usage();
            options.method = value;
        } else if (std::strcmp(argument, "--user-password") == 0) {
            if (!TakeValue(argc, argv, i, options.userPassword))
                return Usage();
        } else if (std::strcmp(argument, "--owner-password") == 0) {
            if (!TakeValue(argc, argv, i, options.ownerPassword))
                return Usage();
        } else if (std::strcmp(argument, "--permissions") == 0) {
            if (!TakeValue(argc, argv, i, value))
                return Usage();
            char* end = nullptr;
            errno = 0;
            const long long permissions = std::strtoll(value.c_str(), &end, 0);
            if (errno != 0 || end == value.c_str() || *end != '\0' || permissions < INT32_MIN ||
                permissions > UINT32_MAX)
                return Usage();
            // Written as the 32 bits they are, whether given signed or not.
            options.permissions = static_cast<std::int32_t>(static_cast<std::uint32_t>(permissions));
        } else if (argument[0] == '-' && argument[1] == '-') {
            return Usage();
        } else if (!options.input) {
            options.input = argument;
        } else if (!options.output) {
            options.output = argument;
        } else {
            return Usage();
        }
    }
    if (!options.input || !options.output || (options.method && options.keepEncryption))
        return Usage();
    Quillon::TPdfEncryptionRequest request;
    if (options.method && !FillEncryption(options, request))
        return Usage();
    if (options.keepEncryption)
        request.Method = Quillon::PdfEncryptionKeep;

    try {
        return Copy(options, request);
    } catch (Tsl::CException* e) {
        return ExampleHost::ReportException(e);
    }
}
