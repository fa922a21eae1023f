// The standard security handler over every encrypted file of the corpus,
// beside qpdf: each password qpdf accepts opens the file here at the level
// qpdf names (owner: full access, user: use) with the file key qpdf prints,
// and a password qpdf refuses opens nothing, unless the empty password opens
// the file by itself.
#include "CorpusManifest.h"
#include "RoundTripSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using QuillonTest::TCorpusFile;

// Opens nothing in any file of the corpus.
const char WrongPassword[] = "not the password";

// Files whose reading here differs from qpdf's. Both crypt filters of
// streams and strings are the identity: only embedded files are encrypted
// (the EFF filter), and the reader takes the file as one without encryption,
// which opens with no password at all.
const char* const IdentityFilters[] = {
    "qpdf/qpdf/qtest/qpdf/enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf",
    "qpdf/qpdf/qtest/qpdf/nontrivial-crypt-filter.pdf",
    "qpdf/qpdf/qtest/qpdf/unfilterable-with-crypt.pdf",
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
            if (Lists(IdentityFilters, file.name)) {
                // Read as a file without encryption, whatever the password.
                if (!library.error.empty() || !library.key.empty() || library.level != "owner")
                    verdicts[index] += " \"" + password + "\": not read as unencrypted;";
                continue;
            }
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

} // namespace
