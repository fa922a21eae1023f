// quillon-copy IN OUT [--password PW] [--classic-xref] [--no-object-streams]
//              [--no-compress] [--keep-encryption] [--fetch-pages] [--linearize] [--pdfa] [--pdfe]
//              [--encrypt rc4-40|rc4-128|aes-128|aes-256
//               --user-password U --owner-password O] [--permissions P]
// quillon-copy IN OUT --incremental-field NAME [--password PW]
//
// Opens a PDF file through the library's public interface and saves it in
// full as a new file. By default the copy has object streams, a compressed
// cross-reference stream and compressed streams, and is not encrypted (a
// warning says so when IN is):
//
//     --classic-xref        a classic cross-reference table, no object streams
//     --no-object-streams   no object streams (the cross-reference stream stays)
//     --no-compress         streams without a filter stay as they are
//     --keep-encryption     the security handler of the file as it was read
//     --fetch-pages         every page is fetched through the document before
//                           the save, as a host that reads its pages does
//     --linearize           a linearised file ("fast web view"): the first page
//                           first, with hint tables, and classic
//                           cross-reference tables without object streams
//     --encrypt METHOD      a new standard security handler with the passwords
//                           and the permission bits given (P, default -4)
//     --pdfa, --pdfe        the catalog gets a PDF/A or PDF/E output intent
//                           with an sRGB profile; nothing else is made to
//                           conform, and nothing is checked
//
// With --incremental-field the copy is IN unchanged followed by an
// incremental update that adds an empty signature field named NAME, with its
// widget on the first page; an encrypted IN keeps its encryption, and the
// update is encrypted with its key. No other option applies then.
//
// Of a file opened with its user password, the copy asks what the file's
// permissions grant: a new field asks leave to modify the document and to
// annotate it (bits 4 and 6); --pdfa and --pdfe change the catalog and ask
// leave to modify it (bit 4); a copy under a new encryption, or none, drops
// every limit and so asks that the permissions withhold nothing. Where they
// do not allow the copy, it is refused and nothing is written: the owner
// password allows it.
//
// The copy is written beside OUT and takes its name only once it is
// complete, so that a failed save leaves no partial file and never harms IN.
//
// Exit status 0 when the file is written; 1 with "error: " and the message
// identifier on standard error when the file cannot be read or written; 2
// when it is encrypted and no password opens it.
#include "ExampleHost.h"
#include "Quillon/Encryption.h"
#include "Quillon/FormFields.h"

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
    bool pdfA = false;
    bool pdfE = false;
    bool fetchPages = false;
    std::optional<std::string> method;
    std::string userPassword;
    std::string ownerPassword;
    std::int32_t permissions = -4;
    std::optional<std::string> incrementalField;
    // An option other than the password was given.
    bool fullSaveOption = false;
};

int Usage()
{
    std::fputs("usage: quillon-copy IN OUT [--password PW] [--classic-xref] [--no-object-streams] [--no-compress]\n"
               "       [--keep-encryption] [--fetch-pages] [--linearize] [--encrypt rc4-40|rc4-128|aes-128|aes-256\n"
               "       --user-password U --owner-password O] [--permissions P] [--pdfa] [--pdfe]\n"
               "       quillon-copy IN OUT --incremental-field NAME [--password PW]\n",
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
    } else if (method == "rc4-128") {
        request.Method = Quillon::PdfEncryptionRc4;
        request.KeyLength = Rc4Key128Bytes;
    } else if (method == "aes-128") {
        request.Method = Quillon::PdfEncryptionAes128;
    } else if (method == "aes-256") {
        request.Method = Quillon::PdfEncryptionAes256;
    } else {
        return false;
    }
    return true;
}

// What the copy would do that the permissions of a file opened with its user
// password withhold, as the refusal names it; null when they allow it all.
const char* WorkRefused(const TOptions& options, const Quillon::TPdfEncryptionRequest& request,
                        Quillon::IPdfDocument& document)
{
    using ExampleHost::Permits;
    using ExampleHost::TWork;
    if (options.incrementalField)
        return Permits(document, TWork::NewField) ? nullptr : "adding a form field";
    if ((options.pdfA || options.pdfE) && !Permits(document, TWork::Modify))
        return "changing its catalog";
    // A copy under another encryption, or none, drops the file's limits.
    if (request.Method != Quillon::PdfEncryptionKeep && !ExampleHost::PermitsEveryWork(document))
        return request.Method == Quillon::PdfEncryptionNone ? "copying it unencrypted"
                                                            : "copying it under another encryption";
    return nullptr;
}

int Copy(const TOptions& options, const Quillon::TPdfEncryptionRequest& request)
{
    if (ExampleHost::ReplacesInput({options.input}, options.output)) {
        std::fputs("error: the copy must not replace the file it is read from\n", stderr);
        return ExitFailed;
    }

    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(options.input, options.password);
    if (!opened.document)
        return opened.exitCode;
    if (options.fetchPages) {
        // The count is asked again: fetching a page may find the tree holds
        // fewer pages than its root claimed.
        for (std::int32_t index = 0; index < opened.document->GetPageCount(); ++index)
            opened.document->GetPage(index);
    }

    if (const char* work = WorkRefused(options, request, *opened.document))
        return ExampleHost::RefuseWork(options.input, work);
    if (request.Method == Quillon::PdfEncryptionNone && !options.incrementalField &&
        ExampleHost::IsEncrypted(*opened.document))
        std::fprintf(stderr, "warning: %s is encrypted and the copy is not (--keep-encryption keeps it)\n",
                     options.input);
    Tsl::CPtr<Quillon::IPdfSavingParams> params =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    params->SetCompressStreams(options.compress);
    params->SetUseObjectStreams(options.objectStreams && !options.classicXref);
    params->SetUseXrefStream(!options.classicXref);
    params->SetLinearize(options.linearize);
    params->SetEncryption(request);
    params->SetPdfAMode(options.pdfA ? 1 : 0);
    params->SetPdfEMode(options.pdfE);
    // The lowest version the options need, or the default when it is higher.
    if (!params->IsVersionSufficient())
        params->SetVersion(params->GetMinimumVersion());
    if (options.incrementalField) {
        Tsl::CPtr<Quillon::ISignatureFieldMaker> maker =
            Tsl::CreateObject<Quillon::ISignatureFieldMaker>(Quillon::SignatureFieldMakerClassName);
        maker->AddSignatureFieldForUpdate(opened.document.Get(),
                                          Tsl::CUnicodeString::FromUtf8(*options.incrementalField), 0);
    }

    return ExampleHost::SaveBeside(*opened.services, *opened.document, *params, options.output, "quillon-copy");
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
            continue;
        } else if (std::strcmp(argument, "--incremental-field") == 0) {
            if (!TakeValue(argc, argv, i, value))
                return Usage();
            options.incrementalField = value;
            continue;
        }
        if (argument[0] == '-' && argument[1] == '-')
            options.fullSaveOption = true;
        if (std::strcmp(argument, "--classic-xref") == 0) {
            options.classicXref = true;
        } else if (std::strcmp(argument, "--linearize") == 0) {
            options.linearize = true;
        } else if (std::strcmp(argument, "--no-object-streams") == 0) {
            options.objectStreams = false;
        } else if (std::strcmp(argument, "--no-compress") == 0) {
            options.compress = false;
        } else if (std::strcmp(argument, "--keep-encryption") == 0) {
            options.keepEncryption = true;
        } else if (std::strcmp(argument, "--pdfa") == 0) {
            options.pdfA = true;
        } else if (std::strcmp(argument, "--pdfe") == 0) {
            options.pdfE = true;
        } else if (std::strcmp(argument, "--fetch-pages") == 0) {
            options.fetchPages = true;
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
    if (!options.input || !options.output || (options.method && options.keepEncryption) ||
        (options.incrementalField && options.fullSaveOption))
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
