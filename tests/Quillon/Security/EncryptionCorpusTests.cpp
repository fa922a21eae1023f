// The standard security handler over every encrypted file of the corpus,
// beside qpdf: each password qpdf accepts opens the file here at the level
// qpdf names (owner: full access, user: use) with the file key qpdf prints,
// and a password qpdf refuses opens nothing, unless the empty password opens
// the file by itself.
#include "CorpusManifest.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "Objects/PdfObjectsManager.h"
#include "RoundTripSupport.h"
#include "StreamDataTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using QuillonTest::TCorpusFile;

// Opens nothing in any file of the corpus.
const char WrongPassword[] = "not the password";

// Files whose handler leaves streams and strings in the clear (StmF and StrF
// Identity) and encrypts only embedded files, through the Crypt filter each
// names (or EFF), with the password that opens them: the manifest cannot
// say it for two of them.
struct TEmbeddedFilesHandler {
    const char* name;
    const char* password;
};
const TEmbeddedFilesHandler EmbeddedFilesHandlers[] = {
    {"qpdf/qpdf/qtest/qpdf/enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf", "attachment"},
    {"qpdf/qpdf/qtest/qpdf/nontrivial-crypt-filter.pdf", "asdfqwer"},
    // Its first attachment names a filter nobody knows (/ZlateDecode).
    {"qpdf/qpdf/qtest/qpdf/unfilterable-with-crypt.pdf", "attachment"},
};
// O and U are empty strings, which no password checks: the handler is
// damaged, and the file an invalid one (qpdf: every password is incorrect).
const char* const DamagedHandlers[] = {
    "qpdf/qpdf/qtest/qpdf/issue-147.pdf",
};

bool Lists(const auto& names, const std::string& name)
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// What qpdf makes of one password.
struct TQpdfView {
    std::string key;   // hexadecimal; empty when the password opens nothing
    std::string level; // "owner", "user" or ""
    std::string revision;
};

TQpdfView AskQpdf(const TCorpusFile& file, const std::string& password)
{
    const RoundTrip::TToolRun run = RoundTrip::RunTool(
        {RoundTrip::Qpdf(), "--show-encryption", "--show-encryption-key", "--password=" + password, file.path.string()},
        RoundTrip::ToolSeconds);
    TQpdfView view;
    view.key = RoundTrip::LineValue(run.out, "Encryption key = ");
    view.level = view.key.empty() ? "" : RoundTrip::QpdfPasswordLevel(run.out);
    view.revision = RoundTrip::LineValue(run.out, "R = ");
    return view;
}

// The passwords tried on a file: the empty one, the manifest's, those its
// name gives (qpdf's test files name them as U=... and O=...), and a wrong one.
std::vector<std::string> Candidates(const TCorpusFile& file)
{
    std::set<std::string> passwords{"", WrongPassword, file.GivenPassword()};
    for (const TEmbeddedFilesHandler& handler : EmbeddedFilesHandlers) {
        if (file.name == handler.name)
            passwords.insert(handler.password);
    }
    const std::string name = file.path.stem().string();
    for (const char* key : {"U=", "O="}) {
        for (std::size_t at = name.find(key); at != std::string::npos; at = name.find(key, at + 1)) {
            const std::size_t start = at + 2;
            passwords.insert(name.substr(start, name.find(',', start) - start));
        }
    }
    return {passwords.begin(), passwords.end()};
}

std::string LevelName(std::int32_t level)
{
    switch (level) {
    case Quillon::PdfAccessFull:
        return "owner";
    case Quillon::PdfAccessUser:
        return "user";
    default:
        return "";
    }
}

// What happens here to one password: the reader tries the empty password
// first and asks for this one only when that fails; the password is then
// also tried on the open document, which may raise its level.
struct TLibraryView {
    std::string error; // the reader's error; empty when the file opened
    std::string key;   // empty for a file read as not encrypted
    std::string level;
    std::string revision;
};

TLibraryView AskLibrary(const TCorpusFile& file, const std::string& password)
{
    TLibraryView view;
    RoundTrip::TOpened opened = RoundTrip::Open(file.path, password);
    if (!opened.error.empty()) {
        view.error = opened.error;
        return view;
    }
    Quillon::IDocument& document = opened.Document();
    if (const Quillon::TPdfEncryptionSettings* settings = document.GetEncryptionSettings()) {
        try {
            opened.document->Authenticate(Tsl::CUnicodeString::FromUtf8(password));
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            view.error = RoundTrip::ErrorText(e);
        }
        view.key = RoundTrip::Hex(settings->FileKey);
        view.revision = std::to_string(settings->R);
    }
    view.level = LevelName(document.GetAccessLevel());
    return view;
}

// What is wrong with the library's view of one password; empty when nothing.
std::string Judge(const TQpdfView& qpdf, const TQpdfView& qpdfEmpty, const TLibraryView& library)
{
    const TQpdfView& opening = qpdf.key.empty() ? qpdfEmpty : qpdf;
    if (opening.key.empty()) {
        return library.error == "ERR_QUILLON_PASSWORD_NOT_FOUND"
                   ? ""
                   : "qpdf refuses it, here " +
                         (library.error.empty() ? "it opens at " + library.level : library.error);
    }
    if (!library.error.empty())
        return "qpdf opens it, here " + library.error;
    // A password that opens only for use leaves the level the empty password gave.
    const std::string level = qpdf.level == "owner" || qpdfEmpty.level == "owner" ? "owner" : "user";
    std::string wrong;
    if (library.key != opening.key)
        wrong += " key " + library.key + ", qpdf " + opening.key + ";";
    if (library.level != level)
        wrong += " level " + library.level + ", qpdf " + level + ";";
    if (library.revision != opening.revision)
        wrong += " R " + library.revision + ", qpdf " + opening.revision + ";";
    return wrong;
}

std::vector<TCorpusFile> EncryptedFiles()
{
    std::vector<TCorpusFile> files;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        if (file.security != "no")
            files.push_back(file);
    }
    return files;
}

TEST(EncryptionCorpus, FileKeyAndAccessLevelAreQpdfsForEveryPassword)
{
    ASSERT_FALSE(RoundTrip::Qpdf().empty()) << "qpdf is not installed";
    const std::vector<TCorpusFile> files = EncryptedFiles();
    ASSERT_GT(files.size(), 40u);
    std::vector<std::string> verdicts(files.size());
    std::vector<int> accepted(files.size());
    RoundTrip::ForEachInParallel(files.size(), [&](std::size_t index) {
        const TCorpusFile& file = files[index];
        const TQpdfView qpdfEmpty = AskQpdf(file, "");
        for (const std::string& password : Candidates(file)) {
            const TQpdfView qpdf = password.empty() ? qpdfEmpty : AskQpdf(file, password);
            const TLibraryView library = AskLibrary(file, password);
            accepted[index] += qpdf.key.empty() ? 0 : 1;
            if (Lists(DamagedHandlers, file.name)) {
                if (!qpdf.key.empty() || library.error != "ERR_QUILLON_INVALID_FILE")
                    verdicts[index] += " \"" + password + "\": not refused as damaged;";
                continue;
            }
            const std::string wrong = Judge(qpdf, qpdfEmpty, library);
            if (!wrong.empty())
                verdicts[index] += " \"" + password + "\": " + wrong;
        }
    });
    std::string list;
    std::size_t failures = 0;
    int passwords = 0;
    for (std::size_t index = 0; index < files.size(); ++index) {
        passwords += accepted[index];
        if (!verdicts[index].empty()) {
            ++failures;
            list += "\n  " + files[index].name + ":" + verdicts[index];
        }
    }
    EXPECT_EQ(failures, 0u) << list;
    // The manifest's passwords and the owner passwords of qpdf's test files.
    EXPECT_GT(passwords, 40);
    std::printf("encrypted files: %zu, passwords qpdf accepts: %d\n", files.size(), passwords);
}

// The attachments qpdf lists in a file: name, object number, generation.
struct TAttachment {
    std::string name;
    std::int32_t number = 0;
    std::int32_t generation = 0;
};

std::vector<TAttachment> QpdfAttachments(const std::filesystem::path& file, const std::string& password)
{
    const RoundTrip::TToolRun run = RoundTrip::RunTool(
        {RoundTrip::Qpdf(), "--password=" + password, "--list-attachments", file.string()}, RoundTrip::ToolSeconds);
    std::vector<TAttachment> attachments;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos)
            continue;
        TAttachment attachment;
        attachment.name = line.substr(0, arrow);
        if (std::sscanf(line.c_str() + arrow + 4, "%d,%d", &attachment.number, &attachment.generation) == 2)
            attachments.push_back(attachment);
    }
    return attachments;
}

// The attachment's data as qpdf shows it: decrypted and decoded, or only
// decrypted when a filter cannot be undone. Empty with the error when qpdf
// shows nothing.
std::string QpdfAttachment(const std::filesystem::path& file, const std::string& password, const std::string& name)
{
    const RoundTrip::TToolRun run = RoundTrip::RunTool(
        {RoundTrip::Qpdf(), "--password=" + password, "--show-attachment=" + name, file.string()},
        RoundTrip::ToolSeconds);
    return run.exitCode == 0 || run.exitCode == 3 ? run.out : "qpdf failed: " + run.err;
}

// The stream's data here, taken the same way: decoded, or at the level of
// the filters when they cannot be undone.
std::string LibraryAttachment(Quillon::IDocument& document, const TAttachment& attachment)
{
    Quillon::CPdfDocument* pdf = document.GetPdfDocument();
    if (pdf == nullptr)
        return "not a PDF document";
    const Tsl::CPtr<Quillon::CPdfObject> object =
        pdf->GetObjectsManager().GetObject(attachment.number, attachment.generation);
    auto* stream = object.IsNull() ? nullptr : dynamic_cast<Quillon::CPdfObjectStream*>(object->GetStream());
    if (stream == nullptr)
        return "no stream";
    if (!stream->ConvertToLevel(Quillon::PdfStreamDecoded) && !stream->ConvertToLevel(Quillon::PdfStreamEncoded))
        return "cannot be decrypted";
    return QuillonTest::ReadStreamData(*stream);
}

TEST(EncryptionCorpus, EmbeddedFilesOfAHandlerForThemAloneAreDecryptedAndSavedAsQpdfShowsThem)
{
    ASSERT_FALSE(RoundTrip::Qpdf().empty()) << "qpdf is not installed";
    RoundTrip::CTempDir folder("embedded-files");
    ASSERT_TRUE(folder.IsValid());
    int compared = 0;
    for (const TEmbeddedFilesHandler& handler : EmbeddedFilesHandlers) {
        SCOPED_TRACE(handler.name);
        const std::filesystem::path path = QuillonTest::CorpusDir() / handler.name;
        ASSERT_TRUE(std::filesystem::exists(path));
        const std::vector<TAttachment> attachments = QpdfAttachments(path, handler.password);
        ASSERT_FALSE(attachments.empty());

        // Streams and strings in the clear make no file of this kind open
        // without its password.
        EXPECT_EQ(RoundTrip::Open(path, "").error, "ERR_QUILLON_PASSWORD_NOT_FOUND");
        RoundTrip::TOpened opened = RoundTrip::Open(path, handler.password);
        ASSERT_EQ(opened.error, "");
        std::vector<std::string> expected;
        for (const TAttachment& attachment : attachments) {
            SCOPED_TRACE(attachment.name);
            expected.push_back(QpdfAttachment(path, handler.password, attachment.name));
            ASSERT_GT(expected.back().size(), 0u);
            EXPECT_EQ(LibraryAttachment(opened.Document(), attachment), expected.back());
            ++compared;
        }

        // Saved without encryption, the attachments are the data; saved
        // with the file's own, they open with its password.
        const std::filesystem::path plain = folder.Path() / "plain.pdf";
        const std::filesystem::path kept = folder.Path() / "kept.pdf";
        RoundTrip::TOpened forPlain = RoundTrip::Open(path, handler.password);
        RoundTrip::TOpened forKept = RoundTrip::Open(path, handler.password);
        ASSERT_EQ(forPlain.error, "");
        ASSERT_EQ(forKept.error, "");
        ASSERT_EQ(RoundTrip::Save(*forPlain.document, *RoundTrip::NewSavingParams(), plain), "");
        Tsl::CPtr<Quillon::IPdfSavingParams> keep = RoundTrip::NewSavingParams();
        Quillon::TPdfEncryptionRequest request;
        request.Method = Quillon::PdfEncryptionKeep;
        keep->SetEncryption(request);
        ASSERT_EQ(RoundTrip::Save(*forKept.document, *keep, kept), "");
        const RoundTrip::TQpdfCheck plainCheck = RoundTrip::QpdfCheck(plain, "");
        EXPECT_TRUE(plainCheck.Passes()) << plainCheck.Problems(plain.string());
        EXPECT_EQ(RoundTrip::RunTool({RoundTrip::Qpdf(), "--is-encrypted", plain.string()}, RoundTrip::ToolSeconds)
                      .exitCode,
                  2);
        const RoundTrip::TQpdfCheck keptCheck = RoundTrip::QpdfCheck(kept, handler.password);
        EXPECT_TRUE(keptCheck.Passes()) << keptCheck.Problems(kept.string());
        EXPECT_EQ(keptCheck.key, RoundTrip::QpdfCheck(path, handler.password).key);
        EXPECT_EQ(RoundTrip::RunTool({RoundTrip::Qpdf(), "--requires-password", kept.string()}, RoundTrip::ToolSeconds)
                      .exitCode,
                  0);
        for (std::size_t i = 0; i < attachments.size(); ++i) {
            SCOPED_TRACE(attachments[i].name);
            EXPECT_EQ(QpdfAttachment(plain, "", attachments[i].name), expected[i]);
            EXPECT_EQ(QpdfAttachment(kept, handler.password, attachments[i].name), expected[i]);
        }
    }
    EXPECT_EQ(compared, 5);
}

} // namespace
