// Every file of the corpus that opens here, saved again through the services
// and judged by tools nobody here wrote: the output passes qpdf's check, has
// the original's page count for qpdf and for this library, and pdftotext reads
// the same text from each of its pages. A sample of files is also saved with
// each encryption method, and each password opens the output at its level in
// qpdf and here.
#include "CorpusManifest.h"
#include "RoundTripSupport.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using QuillonTest::TCorpusFile;
namespace fs = std::filesystem;

// Files saved as a probe of whether this build has the writer.
const char ProbeFile[] = "sample-files/001-trivial/minimal-document.pdf";

// Files whose round trip fails for a fault of the reader, not of the save:
// what the reader made of the original is written faithfully. Each is to
// leave this table with its fix; an entry whose file passes fails the test.
const std::map<std::string, std::string> KnownReaderFaults = {};

TCorpusFile FindCorpusFile(const std::string& name)
{
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        if (file.name == name)
            return file;
    }
    ADD_FAILURE() << "not in the corpus: " << name;
    return {};
}

// Whether the save reaches the writer.
bool WriterIsThere(const fs::path& folder)
{
    const TCorpusFile probe = FindCorpusFile(ProbeFile);
    RoundTrip::TOpened opened = RoundTrip::Open(probe.path, "");
    if (!opened.error.empty())
        return true; // the test says what is wrong
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    return RoundTrip::Save(*opened.document, *params, folder / "probe.pdf") != RoundTrip::NotImplemented;
}

// One way of saving.
struct TMode {
    const char* name;
    bool xrefStream;
    bool objectStreams;
};

const TMode Modes[] = {
    {"default", true, true},
    {"classic", false, false},
};

using RoundTrip::TOriginal;

// What is wrong with one save of a file; empty when nothing.
struct TSaveVerdict {
    std::string failure;
    std::string problems; // qpdf's warnings and errors on the output
    // qpdf's check fails on the original, and on the output only with errors
    // it also finds in the original (damage the save keeps, such as stream
    // data no filter decodes), or the save refuses the file as damaged.
    bool keptDamage = false;
    // The text differs from the original's as that of qpdf's own rewrite does.
    bool asQpdfRewrites = false;
};

using RoundTrip::ErrorKinds;

// The text is compared when pdftotext read the original without an error.
TSaveVerdict CheckSave(const TCorpusFile& file, const TOriginal& original, const TMode& mode, const fs::path& output)
{
    TSaveVerdict verdict;
    RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
    if (!opened.error.empty()) {
        verdict.failure = "opens no more: " + opened.error;
        return verdict;
    }
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    params->SetUseXrefStream(mode.xrefStream);
    params->SetUseObjectStreams(mode.objectStreams);
    if (const std::string error = RoundTrip::Save(*opened.document, *params, output); !error.empty()) {
        // An object the reader cannot make is a file error of the save; so
        // be it where qpdf cannot check the original either.
        verdict.keptDamage = error == "ERR_QUILLON_INVALID_FILE" && !original.check.Passes();
        verdict.failure = "save: " + error;
        return verdict;
    }
    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, "");
    verdict.problems = check.Problems(output.string());
    if (!check.Passes()) {
        const std::set<std::string> kinds = ErrorKinds(check, output);
        const std::set<std::string> originalKinds = ErrorKinds(original.check, file.path);
        verdict.keptDamage = !original.check.Passes() && !kinds.empty() &&
                             std::includes(originalKinds.begin(), originalKinds.end(), kinds.begin(), kinds.end());
        verdict.failure = "qpdf --check exit " + std::to_string(check.exitCode) + ": " + verdict.problems;
        return verdict;
    }
    if (check.out.find("File is not encrypted") == std::string::npos)
        verdict.failure += " written encrypted;";
    // qpdf counts the pages of the output as it does the original's, and so
    // does this library.
    const long qpdfPages = QuillonTest::PagesTheTreeHolds(
        file.name, original.check.pages >= 0 ? original.check.pages : original.pages);
    if (check.pages != qpdfPages)
        verdict.failure +=
            " qpdf pages " + std::to_string(check.pages) + ", of the original " + std::to_string(qpdfPages) + ";";
    RoundTrip::TOpened reread = RoundTrip::Open(output, "");
    const long rereadPages = reread.error.empty() ? RoundTrip::LibraryPageCount(*reread.document) : -1;
    if (rereadPages != original.pages)
        verdict.failure += " pages here " + (reread.error.empty() ? std::to_string(rereadPages) : reread.error) +
                           ", of the original " + std::to_string(original.pages) + ";";
    if (!original.text.ok)
        return verdict;
    const RoundTrip::TPageTexts outputText = RoundTrip::PageTexts(output, "");
    const std::string difference = RoundTrip::TextDifference(original.text, outputText);
    if (difference.empty())
        return verdict;
    // Where pdftotext reads a damaged original otherwise than a rewrite of
    // it, qpdf's own rewrite is the judge: as it copies the file, or as it
    // writes it once it has walked the pages (linearised).
    const fs::path rewrite = fs::path(output).replace_extension(".qpdf.pdf");
    for (const bool linearized : {false, true})
        verdict.asQpdfRewrites =
            verdict.asQpdfRewrites ||
            (RoundTrip::QpdfRewrite(file.path, file.GivenPassword(), rewrite, linearized) &&
             RoundTrip::TextDifference(RoundTrip::PageTexts(rewrite, ""), outputText).empty());
    std::error_code ignored;
    fs::remove(rewrite, ignored);
    verdict.failure += " " + difference + ";";
    return verdict;
}

class RoundTripCorpus : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(RoundTrip::Qpdf().empty()) << "qpdf is not installed";
        ASSERT_FALSE(RoundTrip::PdfToText().empty()) << "pdftotext is not installed";
        ASSERT_TRUE(m_folder.IsValid());
        ASSERT_TRUE(WriterIsThere(m_folder.Path())) << "the save of " << ProbeFile
                                                    << " reports ERR_QUILLON_FEATURE_NOT_IMPLEMENTED";
    }

    RoundTrip::CTempDir m_folder{"round-trip"};
};

TEST_F(RoundTripCorpus, EveryFileThatOpensSavesToAFileQpdfChecksWithItsPagesAndText)
{
    const std::vector<TCorpusFile> files = QuillonTest::CorpusFiles();
    ASSERT_GT(files.size(), 700u);
    constexpr std::size_t ModeCount = std::size(Modes);
    std::vector<std::array<TSaveVerdict, ModeCount>> verdicts;
    std::vector<TOriginal> originals;
    RoundTrip::SaveInEveryMode(files, Modes, m_folder.Path(), originals, verdicts, CheckSave);

    std::size_t count = 0;
    std::string withoutText;
    std::string keptDamage;
    std::string asQpdfRewrites;
    std::set<std::string> knownFaults;
    std::size_t failures = 0;
    std::string list;
    std::map<std::string, int> problems;
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (originals[index].pages < 0)
            continue;
        ++count;
        if (!originals[index].text.ok)
            withoutText += "\n  " + files[index].name;
        for (std::size_t mode = 0; mode < ModeCount; ++mode) {
            const TSaveVerdict& verdict = verdicts[index][mode];
            std::istringstream lines(verdict.problems);
            for (std::string line; std::getline(lines, line);)
                ++problems[RoundTrip::WithoutNumbers(line)];
            const std::string where = files[index].name + " (" + Modes[mode].name + ")";
            if (verdict.keptDamage)
                keptDamage += "\n  " + where + ": " + verdict.failure.substr(0, verdict.failure.find('\n'));
            if (verdict.asQpdfRewrites)
                asQpdfRewrites += "\n  " + where + ": " + verdict.failure;
            const bool known = KnownReaderFaults.contains(files[index].name);
            if (known && !verdict.failure.empty())
                knownFaults.insert(files[index].name);
            if (verdict.failure.empty() || verdict.keptDamage || verdict.asQpdfRewrites || known)
                continue;
            ++failures;
            list += "\n  " + where + ": " + verdict.failure;
        }
    }
    EXPECT_GT(count, 600u);
    EXPECT_EQ(failures, 0u) << list;
    for (const auto& [name, cause] : KnownReaderFaults)
        EXPECT_TRUE(knownFaults.contains(name)) << name << " passes: its fault is mended (" << cause << ")";
    std::printf("round trip: %zu files saved in %zu ways\ntext not compared (pdftotext fails on the original):%s\n"
                "qpdf fails on the original, the save keeps its damage or refuses it:%s\ntext of the original's as "
                "qpdf rewrites it:%s\n"
                "faults of the reader:%zu files\nqpdf's problems with the outputs:\n",
                count, ModeCount, withoutText.c_str(), keptDamage.c_str(), asQpdfRewrites.c_str(), knownFaults.size());
    for (const auto& [problem, times] : problems)
        std::printf("  %d x %s\n", times, problem.c_str());
}

// Encryption of a save: the files, the methods and the passwords.
const char* const EncryptionSample[] = {
    "pdf20/Simple PDF 2.0 file.pdf",
    "pdf20/PDF 2.0 UTF-8 string and annotation.pdf",
    "qpdf/qpdf/qtest/qpdf/big-ostream.pdf",
    "qpdf/qpdf/qtest/qpdf/c-object-streams.pdf",
    "qpdf/qpdf/qtest/qpdf/hybrid-xref.pdf",
    "qpdf/qpdf/qtest/qpdf/enc-R3,V2,U=view,O=master.pdf",
    "qpdf/qpdf/qtest/qpdf/V4-aes.pdf",
    "qpdf/qpdf/qtest/qpdf/enc-XI-R6,V5,U=view,O=master.pdf",
    "sample-files/001-trivial/minimal-document.pdf",
    "sample-files/004-pdflatex-4-pages/pdflatex-4-pages.pdf",
    "sample-files/005-libreoffice-writer-password/libreoffice-writer-password.pdf",
    "sample-files/015-arabic/habibi.pdf",
    "sample-files/025-attachment/with-attachment.pdf",
};

struct TMethod {
    const char* name;
    Quillon::TPdfEncryptionMethod method;
    std::int32_t keyLength; // bytes
    // With RC4 the handler without crypt filters (revision 2 or 3), else the
    // one of crypt filters (revision 4), which leaves the metadata as it is.
    bool encryptMetadata;
    const char* revision; // as qpdf gives it
};

const TMethod Methods[] = {
    {"rc4-40", Quillon::PdfEncryptionRc4, 5, true, "2"},
    {"rc4-128", Quillon::PdfEncryptionRc4, 16, true, "3"},
    {"rc4-128-crypt-filters", Quillon::PdfEncryptionRc4, 16, false, "4"},
    {"aes-128", Quillon::PdfEncryptionAes128, 16, false, "4"},
    {"aes-256", Quillon::PdfEncryptionAes256, 32, false, "6"},
};

const char UserPassword[] = "quill-user";
const char OwnerPassword[] = "quill-owner";
const char WrongPassword[] = "quill-wrong";
// Printing and changes forbidden, copying and notes allowed.
constexpr std::int32_t Permissions = -16;

// What is wrong with one encrypted save; empty when nothing.
std::string CheckEncryptedSave(const TCorpusFile& file, const TMethod& method, const fs::path& output)
{
    RoundTrip::TOpened original = RoundTrip::Open(file.path, file.GivenPassword());
    if (!original.error.empty())
        return "does not open: " + original.error;
    const long pages = RoundTrip::LibraryPageCount(*original.document);
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    Quillon::TPdfEncryptionRequest request;
    request.Method = method.method;
    request.KeyLength = method.keyLength;
    request.UserPassword = Tsl::CUnicodeString::FromUtf8(UserPassword);
    request.OwnerPassword = Tsl::CUnicodeString::FromUtf8(OwnerPassword);
    request.P = Permissions;
    request.EncryptMetadata = method.encryptMetadata;
    request.ClassicHandler = method.encryptMetadata;
    params->SetEncryption(request);
    if (!params->IsVersionSufficient())
        params->SetVersion(params->GetMinimumVersion());
    if (const std::string error = RoundTrip::Save(*original.document, *params, output); !error.empty())
        return "save: " + error;

    std::string wrong;
    const std::string name = output.string();
    struct TPassword {
        const char* password;
        const char* qpdfLevel;
        std::int32_t level;
    };
    const TPassword passwords[] = {
        {UserPassword, "user", Quillon::PdfAccessUser},
        {OwnerPassword, "owner", Quillon::PdfAccessFull},
    };
    for (const TPassword& password : passwords) {
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, password.password);
        const std::string tag = std::string(" ") + password.qpdfLevel + " password: ";
        if (!check.Passes()) {
            wrong += tag + "qpdf --check exit " + std::to_string(check.exitCode) + ": " + check.Problems(name) + ";";
            continue;
        }
        if (check.level != password.qpdfLevel)
            wrong += tag + "qpdf level \"" + check.level + "\";";
        if (check.key.size() != 2 * static_cast<std::size_t>(method.keyLength))
            wrong += tag + "qpdf key " + check.key + ";";
        if (RoundTrip::LineValue(check.out, "R = ") != method.revision)
            wrong += tag + "qpdf R " + RoundTrip::LineValue(check.out, "R = ") + ";";
        if (RoundTrip::LineValue(check.out, "P = ") != std::to_string(Permissions))
            wrong += tag + "qpdf P " + RoundTrip::LineValue(check.out, "P = ") + ";";
        if (check.pages != pages)
            wrong += tag + "qpdf pages " + std::to_string(check.pages) + ";";

        RoundTrip::TOpened reread = RoundTrip::Open(output, password.password);
        if (!reread.error.empty()) {
            wrong += tag + "here " + reread.error + ";";
            continue;
        }
        if (reread.Document().GetAccessLevel() != password.level)
            wrong += tag + "level here " + std::to_string(reread.Document().GetAccessLevel()) + ";";
        const Quillon::TPdfEncryptionSettings* settings = reread.Document().GetEncryptionSettings();
        if (!settings || RoundTrip::Hex(settings->FileKey) != check.key)
            wrong += tag + "key here " + (settings ? RoundTrip::Hex(settings->FileKey) : "none") + ";";
        if (RoundTrip::LibraryPageCount(*reread.document) != pages)
            wrong += tag + "pages here " + std::to_string(RoundTrip::LibraryPageCount(*reread.document)) + ";";
    }
    if (RoundTrip::QpdfCheck(output, WrongPassword).exitCode != 2)
        wrong += " a wrong password opens it in qpdf;";
    if (const std::string error = RoundTrip::Open(output, WrongPassword).error;
        error != "ERR_QUILLON_PASSWORD_NOT_FOUND")
        wrong += " a wrong password here: " + (error.empty() ? "opens" : error) + ";";
    // Decrypted with the key, the text is the original's.
    const RoundTrip::TPageTexts before = RoundTrip::PageTexts(file.path, file.GivenPassword());
    const RoundTrip::TPageTexts after = RoundTrip::PageTexts(output, UserPassword);
    if (const std::string difference = RoundTrip::TextDifference(before, after); !difference.empty())
        wrong += " " + difference + ";";
    return wrong;
}

TEST_F(RoundTripCorpus, EncryptedSavesOpenWithEachPasswordAtItsLevel)
{
    std::vector<std::pair<TCorpusFile, const TMethod*>> cases;
    for (const char* name : EncryptionSample) {
        for (const TMethod& method : Methods)
            cases.emplace_back(FindCorpusFile(name), &method);
    }
    std::vector<std::string> verdicts(cases.size());
    RoundTrip::ForEachInParallel(cases.size(), [&](std::size_t index) {
        const auto& [file, method] = cases[index];
        const fs::path output = m_folder.Path() / (std::to_string(index) + "-" + method->name + ".pdf");
        verdicts[index] = CheckEncryptedSave(file, *method, output);
    });
    std::string list;
    std::size_t failures = 0;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        if (verdicts[index].empty())
            continue;
        ++failures;
        list += "\n  " + cases[index].first.name + " (" + cases[index].second->name + "):" + verdicts[index];
    }
    EXPECT_EQ(failures, 0u) << list;
}

} // namespace
