// Files of the corpus saved linearised, with object streams asked for and
// not, in the clear and encrypted, and judged from outside: qpdf checks the
// linearisation without an error or a warning and the file without an error,
// the page count and every page's text (pdftotext) are the original's, the
// cross-reference sections are classic tables (no object streams), and the
// first E bytes hold everything the first page needs.
//
// A fixed sample of the corpus is walked (every SampleStride-th file by
// name), and every file with outlines or a structure tree in the clear;
// QUILLON_LINEARIZE_FULL_CORPUS=1 walks both whole in every mode.
#include "CorpusManifest.h"
#include "LinearizedTestSupport.h"
#include "Quillon/Encryption.h"
#include "RoundTripSupport.h"
#include "Typified.CatalogDict.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using QuillonTest::TCorpusFile;
namespace fs = std::filesystem;

constexpr std::size_t SampleStride = 3;
const char FullWalkVariable[] = "QUILLON_LINEARIZE_FULL_CORPUS";
const char UserPassword[] = "lin-user";

// Files on whose encrypted copies qpdf's check itself crashes, as it does on
// qpdf's own encryption of them (qpdf 11.3 decoding damaged JPEG data).
const std::set<std::string> QpdfCrashesEncrypted = {"qpdf/qpdf/qtest/qpdf/bad-jpeg-out.pdf",
                                                     "qpdf/qpdf/qtest/qpdf/bad-jpeg.pdf"};

// Files whose linearised copies qpdf still finds fault with, and why. Each
// is to leave this table with its mend; an entry whose file passes fails the
// test.
const std::map<std::string, std::string> KnownFaults = {};

struct TMode {
    const char* name;
    bool objectStreams;
    Quillon::TPdfEncryptionMethod method;
    std::int32_t keyLength;
};

const TMode Modes[] = {
    {"objstm", true, Quillon::PdfEncryptionNone, 0},
    {"plain", false, Quillon::PdfEncryptionNone, 0},
    {"objstm-aes256", true, Quillon::PdfEncryptionAes256, 32},
    {"plain-rc4", false, Quillon::PdfEncryptionRc4, 16},
};
constexpr std::size_t ModeCount = std::size(Modes);

using RoundTrip::ErrorKinds;
using RoundTrip::TOriginal;

struct TVerdict {
    std::string failure;
    // Accepted: the original's own damage, kept or refused, or a document
    // without pages, which cannot be linearised.
    std::string accepted;
};

// The text of a full save of the document once every page is fetched: what
// the page access makes of the pages, which a linearised save fetches.
RoundTrip::TPageTexts FullSaveWithPagesFetched(const TCorpusFile& file, const fs::path& output)
{
    RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
    if (!opened.error.empty() || RoundTrip::LibraryPageCount(*opened.document) < 0)
        return {};
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    if (!RoundTrip::Save(*opened.document, *params, output).empty())
        return {};
    RoundTrip::TPageTexts text = RoundTrip::PageTexts(output, "");
    std::error_code ignored;
    fs::remove(output, ignored);
    return text;
}

// Whether both cross-reference sections are classic tables: they cannot
// list an object held in an object stream.
bool OnlyClassicTables(const std::string& bytes)
{
    const std::size_t last = bytes.rfind("startxref");
    const std::size_t first = bytes.find("endobj");
    if (last == std::string::npos || first == std::string::npos)
        return false;
    const std::size_t start = bytes.find_first_not_of(" \t\r\n", first + 6);
    const std::size_t number = bytes.find_first_of("0123456789", last);
    if (start == std::string::npos || number == std::string::npos)
        return false;
    const std::size_t main = std::stoull(bytes.substr(number, 20));
    return bytes.compare(start, 4, "xref") == 0 && main < bytes.size() && bytes.compare(main, 4, "xref") == 0;
}

// Whether pdftotext reads the text of qpdf's own linearised copy of the
// file as it reads ours: pdftotext finds no page that is a direct
// dictionary, which both linearised copies give an object of its own.
bool TextAsQpdfLinearizes(const TCorpusFile& file, const fs::path& output, const RoundTrip::TPageTexts& text)
{
    const RoundTrip::TToolRun run = RoundTrip::RunTool({RoundTrip::Qpdf(), "--linearize", "--decrypt",
                                                        "--password=" + file.GivenPassword(), file.path.string(),
                                                        output.string()},
                                                       RoundTrip::ToolSeconds);
    const bool same = (run.exitCode == 0 || run.exitCode == 3) &&
                      RoundTrip::TextDifference(RoundTrip::PageTexts(output, ""), text).empty();
    std::error_code ignored;
    fs::remove(output, ignored);
    return same;
}

TVerdict CheckSave(const TCorpusFile& file, const TOriginal& original, const TMode& mode, const fs::path& output)
{
    TVerdict verdict;
    RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
    if (!opened.error.empty()) {
        verdict.failure = "opens no more: " + opened.error;
        return verdict;
    }
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    params->SetLinearize(true);
    params->SetUseObjectStreams(mode.objectStreams);
    params->SetUseXrefStream(mode.objectStreams);
    const bool encrypted = mode.method != Quillon::PdfEncryptionNone;
    if (encrypted) {
        Quillon::TPdfEncryptionRequest request;
        request.Method = mode.method;
        request.KeyLength = mode.keyLength;
        request.UserPassword = Tsl::CUnicodeString::FromUtf8(UserPassword);
        request.OwnerPassword = Tsl::CUnicodeString::FromUtf8("lin-owner");
        params->SetEncryption(request);
    }
    if (!params->IsVersionSufficient())
        params->SetVersion(params->GetMinimumVersion());
    if (const std::string error = RoundTrip::Save(*opened.document, *params, output); !error.empty()) {
        if (original.pages == 0 && error == RoundTrip::NotImplemented)
            verdict.accepted = "no pages";
        else if ((error == "ERR_QUILLON_INVALID_FILE" || error == RoundTrip::NotImplemented) &&
                 !original.check.Passes())
            verdict.accepted = "refused as damaged";
        else
            verdict.failure = "save: " + error;
        return verdict;
    }
    const std::string password = encrypted ? UserPassword : "";
    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, password);
    if (encrypted && check.exitCode < 0 && QpdfCrashesEncrypted.contains(file.name)) {
        verdict.accepted = "qpdf's check crashes on it encrypted";
        return verdict;
    }
    if (!check.Passes()) {
        const std::set<std::string> kinds = ErrorKinds(check, output);
        const std::set<std::string> originalKinds = ErrorKinds(original.check, file.path);
        if (!original.check.Passes() && !kinds.empty() &&
            std::includes(originalKinds.begin(), originalKinds.end(), kinds.begin(), kinds.end())) {
            verdict.accepted = "keeps the original's damage";
            return verdict;
        }
        verdict.failure += " qpdf --check exit " + std::to_string(check.exitCode) + ": " +
                           check.Problems(output.string()) + ";";
        return verdict;
    }
    const LinearizedTest::TLinearizationCheck linearization = LinearizedTest::CheckLinearization(output, password);
    if (!linearization.Clean()) {
        // An error qpdf finds in the original too, such as a loop in the page
        // tree, is the original's.
        bool inOriginal = false;
        for (const std::string& kind : ErrorKinds(original.check, file.path)) {
            const std::size_t at = kind.rfind("): ");
            inOriginal = inOriginal ||
                         (at != std::string::npos && linearization.out.find(kind.substr(at + 3)) != std::string::npos);
        }
        if (!inOriginal)
            verdict.failure += " qpdf --check-linearization: " + linearization.out + ";";
        else
            verdict.accepted = "keeps the original's damage";
    }
    const long qpdfPages = QuillonTest::PagesTheTreeHolds(
        file.name, original.check.pages >= 0 ? original.check.pages : original.pages);
    if (check.pages != qpdfPages)
        verdict.failure += " qpdf pages " + std::to_string(check.pages) + " of " + std::to_string(qpdfPages) + ";";
    const std::string bytes = QuillonTest::ReadWholeFile(output);
    if (!OnlyClassicTables(bytes))
        verdict.failure += " a cross-reference stream, which may list objects in object streams;";
    if (const std::string problems = LinearizedTest::FirstPageProblems(bytes, password); !problems.empty())
        verdict.failure += " first page:" + problems;
    if (!original.text.ok)
        return verdict;
    const RoundTrip::TPageTexts text = RoundTrip::PageTexts(output, password);
    if (const std::string difference = RoundTrip::TextDifference(original.text, text); !difference.empty()) {
        // Where pdftotext reads a damaged original otherwise than a rewrite
        // of it, qpdf's own rewrite is the judge.
        const fs::path rewrite = fs::path(output).replace_extension(".qpdf.pdf");
        const bool asRewrite = RoundTrip::QpdfRewrite(file.path, file.GivenPassword(), rewrite) &&
                               RoundTrip::TextDifference(RoundTrip::PageTexts(rewrite, ""), text).empty();
        std::error_code ignored;
        fs::remove(rewrite, ignored);
        if (asRewrite)
            verdict.accepted = "text as qpdf rewrites it";
        else if (TextAsQpdfLinearizes(file, fs::path(output).replace_extension(".qlin.pdf"), text))
            verdict.accepted = "text as qpdf linearises it";
        else if (RoundTrip::TextDifference(FullSaveWithPagesFetched(file, fs::path(output).replace_extension(".full.pdf")),
                                           text)
                     .empty())
            verdict.accepted = "text as a full save has it once the pages are fetched";
        else
            verdict.failure += " " + difference + ";";
    }
    return verdict;
}

// Judges the verdicts of the files walked in the first `modeCount` modes:
// every save passes, or fails as its entry in KnownFaults says, and every
// such entry still fails. Returns the number of files that open.
template <std::size_t Count>
std::size_t ExpectVerdicts(const std::vector<TCorpusFile>& files, const std::vector<TOriginal>& originals,
                           const std::vector<std::array<TVerdict, Count>>& verdicts, const TMode (&modes)[Count])
{
    std::size_t count = 0;
    std::size_t failures = 0;
    std::string list;
    std::map<std::string, std::size_t> accepted;
    std::map<std::string, std::set<std::string>> acceptedFiles;
    std::set<std::string> knownFaults;
    std::set<std::string> walked;
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (originals[index].pages < 0)
            continue;
        ++count;
        walked.insert(files[index].name);
        for (std::size_t mode = 0; mode < Count; ++mode) {
            const TVerdict& verdict = verdicts[index][mode];
            if (!verdict.accepted.empty()) {
                ++accepted[verdict.accepted];
                acceptedFiles[verdict.accepted].insert(files[index].name);
            }
            if (verdict.failure.empty())
                continue;
            if (KnownFaults.contains(files[index].name)) {
                knownFaults.insert(files[index].name);
                continue;
            }
            ++failures;
            list += "\n  " + files[index].name + " (" + modes[mode].name + "):" + verdict.failure;
        }
    }
    EXPECT_EQ(failures, 0u) << list;
    for (const auto& [name, cause] : KnownFaults) {
        if (walked.contains(name)) {
            EXPECT_TRUE(knownFaults.contains(name)) << name << " passes: its fault is mended (" << cause << ")";
        }
    }
    std::printf("linearised: %zu of %zu files walked open and are saved in %zu ways\n", count, files.size(), Count);
    for (const auto& [why, times] : accepted) {
        std::printf("  accepted %zu x: %s\n", times, why.c_str());
        for (const std::string& name : acceptedFiles[why])
            std::printf("    %s\n", name.c_str());
    }
    return count;
}

bool FullWalk()
{
    const char* full = std::getenv(FullWalkVariable);
    return full && std::string(full) == "1";
}

TEST(LinearizedCorpus, EveryFileThatOpensSavesLinearisedAsQpdfChecksWithItsPagesAndText)
{
    ASSERT_FALSE(RoundTrip::Qpdf().empty()) << "qpdf is not installed";
    ASSERT_FALSE(RoundTrip::PdfToText().empty()) << "pdftotext is not installed";
    RoundTrip::CTempDir folder("linearized");
    ASSERT_TRUE(folder.IsValid());
    const std::vector<TCorpusFile> all = QuillonTest::CorpusFiles();
    ASSERT_GT(all.size(), 700u);
    const std::size_t stride = FullWalk() ? 1 : SampleStride;
    std::vector<TCorpusFile> files;
    for (std::size_t i = 0; i < all.size(); i += stride)
        files.push_back(all[i]);

    std::vector<TOriginal> originals;
    std::vector<std::array<TVerdict, ModeCount>> verdicts;
    RoundTrip::SaveInEveryMode(files, Modes, folder.Path(), originals, verdicts, CheckSave);
    EXPECT_GT(ExpectVerdicts(files, originals, verdicts, Modes), files.size() * 8 / 10);
}

// Whether the document's catalog has outlines or a structure tree, whose
// objects the catalog's other entries and the pages may share.
bool HasOutlinesOrStructure(const TCorpusFile& file)
{
    const RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
    if (!opened.error.empty())
        return false;
    const Tsl::CPtr<Quillon::AutoTypified::ICatalogDict> catalog = opened.document->GetTrailer()->GetRoot();
    return catalog && (catalog->HasOutlines() || catalog->HasStructTreeRoot());
}

// Every file of the corpus with outlines or a structure tree, in the clear
// with and without object streams asked for (in every mode where the whole
// corpus is walked): the hint tables count each object where qpdf's check
// counts it, wherever outline items, structure destinations, forms and pages
// reach the same objects.
TEST(LinearizedCorpus, EveryFileWithOutlinesOrAStructureTreeSavesLinearisedAsQpdfChecks)
{
    ASSERT_FALSE(RoundTrip::Qpdf().empty()) << "qpdf is not installed";
    ASSERT_FALSE(RoundTrip::PdfToText().empty()) << "pdftotext is not installed";
    RoundTrip::CTempDir folder("linearized-outlines");
    ASSERT_TRUE(folder.IsValid());
    const std::vector<TCorpusFile> all = QuillonTest::CorpusFiles();
    std::vector<char> chosen(all.size(), 0);
    RoundTrip::ForEachInParallel(all.size(), [&](std::size_t i) { chosen[i] = HasOutlinesOrStructure(all[i]) ? 1 : 0; });
    std::vector<TCorpusFile> files;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (chosen[i])
            files.push_back(all[i]);
    }
    ASSERT_GT(files.size(), 50u);
    std::vector<TOriginal> originals;
    std::size_t count = 0;
    if (FullWalk()) {
        std::vector<std::array<TVerdict, ModeCount>> verdicts;
        RoundTrip::SaveInEveryMode(files, Modes, folder.Path(), originals, verdicts, CheckSave);
        count = ExpectVerdicts(files, originals, verdicts, Modes);
    } else {
        const TMode clear[] = {Modes[0], Modes[1]};
        std::vector<std::array<TVerdict, 2>> verdicts;
        RoundTrip::SaveInEveryMode(files, clear, folder.Path(), originals, verdicts, CheckSave);
        count = ExpectVerdicts(files, originals, verdicts, clear);
    }
    EXPECT_GT(count, files.size() * 9 / 10);
}

} // namespace
