// Files of the corpus given an empty signature field and saved as an
// incremental update, then once more, and judged by tools nobody here wrote:
// the update keeps the original's bytes, qpdf checks it as it checks the
// original (clean stays clean, and damage gains no new kind of error), its
// trailer's Prev names the original's newest section, its section takes the
// form of the original's, qpdf's JSON lists the field under the form, the
// pages and pdftotext's text of each page stay, and an encrypted original's
// update opens with its password and decrypts.
//
// A deterministic sample of the corpus is walked; QUILLON_FULL_CORPUS=1 walks
// every file.
#include "CorpusManifest.h"
#include "Quillon/FormFields.h"
#include "RoundTripSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using QuillonTest::TCorpusFile;
namespace fs = std::filesystem;

// One file in this many, and these whatever the sample: encrypted files of
// each revision, object streams, a hybrid file, a linearised one.
constexpr std::size_t SampleStep = 12;
const char* const AlwaysWalked[] = {
    "qpdf/qpdf/qtest/qpdf/20-pages.pdf",
    "qpdf/qpdf/qtest/qpdf/V4-aes.pdf",
    "qpdf/qpdf/qtest/qpdf/enc-R3,V2,U=view,O=master.pdf",
    "qpdf/qpdf/qtest/qpdf/enc-XI-R6,V5,U=view,O=master.pdf",
    "qpdf/qpdf/qtest/qpdf/c-object-streams.pdf",
    "qpdf/qpdf/qtest/qpdf/hybrid-xref.pdf",
    "sample-files/001-trivial/minimal-document.pdf",
    "sample-files/005-libreoffice-writer-password/libreoffice-writer-password.pdf",
    "sample-files/012-libreoffice-form/libreoffice-form.pdf",
};

bool FullWalk()
{
    const char* full = std::getenv("QUILLON_FULL_CORPUS");
    return full && std::string(full) == "1";
}

// The number after the last "startxref" of the bytes; -1 when none.
std::int64_t LastStartXref(const std::string& bytes)
{
    const std::size_t at = bytes.rfind("startxref");
    if (at == std::string::npos)
        return -1;
    std::size_t digit = bytes.find_first_of("0123456789", at);
    std::int64_t value = 0;
    for (; digit < bytes.size() && bytes[digit] >= '0' && bytes[digit] <= '9'; ++digit)
        value = value * 10 + (bytes[digit] - '0');
    return value;
}

// The trailer's Prev as qpdf shows it; -1 when it shows none.
std::int64_t QpdfPrev(const fs::path& file, const std::string& password)
{
    const RoundTrip::TToolRun run = RoundTrip::RunTool(
        {RoundTrip::Qpdf(), "--password=" + password, "--show-object=trailer", file.string()}, RoundTrip::ToolSeconds);
    const std::size_t at = run.out.find("/Prev ");
    return at == std::string::npos ? -1 : std::stoll(run.out.substr(at + 6));
}

// Whether qpdf's JSON of the form lists a field of the name.
bool QpdfListsField(const fs::path& file, const std::string& password, const std::string& name)
{
    const RoundTrip::TToolRun run = RoundTrip::RunTool(
        {RoundTrip::Qpdf(), "--password=" + password, "--json", "--json-key=acroform", file.string()},
        RoundTrip::ToolSeconds);
    return run.out.find("\"fullname\": \"" + name + "\"") != std::string::npos;
}

std::set<std::string> ErrorAndFatalKinds(const RoundTrip::TQpdfCheck& check, const fs::path& file)
{
    std::set<std::string> kinds;
    std::istringstream lines(check.Problems(file.string()));
    for (std::string line; std::getline(lines, line);) {
        // qpdf's last line of a check that found warnings only is no error.
        const bool fatal = line.rfind("qpdf: ", 0) == 0 && line.find("succeeded with warnings") == std::string::npos;
        if (line.rfind("ERROR: ", 0) == 0 || fatal)
            kinds.insert(RoundTrip::WithoutNumbers(line));
    }
    return kinds;
}

// What one update of a file gives.
struct TUpdate {
    std::string error; // of the open or the save
    std::string bytes;
};

TUpdate AddFieldAndSave(const fs::path& input, const std::string& password, const std::string& name,
                        const fs::path& output)
{
    TUpdate update;
    RoundTrip::TOpened opened = RoundTrip::Open(input, password);
    if (!opened.error.empty()) {
        update.error = "open: " + opened.error;
        return update;
    }
    try {
        Tsl::CPtr<Quillon::ISignatureFieldMaker> maker =
            Tsl::CreateObject<Quillon::ISignatureFieldMaker>(Quillon::SignatureFieldMakerClassName);
        maker->AddSignatureFieldForUpdate(opened.document.Get(), Tsl::CUnicodeString::FromUtf8(name), 0);
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        update.error = "field: " + RoundTrip::ErrorText(e);
        return update;
    }
    const Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    if (const std::string error = RoundTrip::Save(*opened.document, *params, output); !error.empty()) {
        update.error = "save: " + error;
        return update;
    }
    update.bytes = QuillonTest::ReadWholeFile(output);
    return update;
}

// What is wrong with the update of `input` into `output`; empty when nothing.
// `originalCheck` is run on demand.
std::string JudgeUpdate(const TCorpusFile& file, const fs::path& input, const std::string& inputBytes,
                        const RoundTrip::TQpdfCheck& originalCheck, const fs::path& output, const TUpdate& update,
                        const std::string& name)
{
    const std::string password = file.GivenPassword();
    if (update.bytes.compare(0, inputBytes.size(), inputBytes) != 0)
        return "the input's bytes are not kept";
    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, password);
    if (originalCheck.exitCode == 0 && check.exitCode != 0)
        return "qpdf --check exit " + std::to_string(check.exitCode) + ": " + check.Problems(output.string());
    if (originalCheck.exitCode != 0) {
        const std::set<std::string> before = ErrorAndFatalKinds(originalCheck, input);
        for (const std::string& kind : ErrorAndFatalKinds(check, output)) {
            if (!before.contains(kind))
                return "a new error: " + kind;
        }
    }
    const std::string appended = update.bytes.substr(inputBytes.size());
    const bool streams = inputBytes.find("/XRef") != std::string::npos;
    if (streams != (appended.find("/Type /XRef") != std::string::npos))
        return streams ? "a classic section after cross-reference streams" : "a stream section in a classic file";
    if (originalCheck.exitCode == 0) {
        if (const std::int64_t prev = QpdfPrev(output, password); prev != LastStartXref(inputBytes))
            return "Prev " + std::to_string(prev) + ", the original's section at " +
                   std::to_string(LastStartXref(inputBytes));
        if (check.pages != originalCheck.pages)
            return "pages " + std::to_string(check.pages) + ", of the original " + std::to_string(originalCheck.pages);
        if (!QpdfListsField(output, password, name))
            return "qpdf's JSON lists no field " + name;
    }
    return "";
}

struct TVerdict {
    bool walked = false;
    std::string skipped; // why the file was not updated (it does not open, has no page)
    std::string failure;
};

TEST(PdfIncrementalFileWriterCorpus, UpdatesKeepTheOriginalAndPassQpdfAsItDoes)
{
    ASSERT_FALSE(RoundTrip::Qpdf().empty()) << "qpdf is not installed";
    ASSERT_FALSE(RoundTrip::PdfToText().empty()) << "pdftotext is not installed";
    const RoundTrip::CTempDir folder("incremental");
    ASSERT_TRUE(folder.IsValid());
    const std::vector<TCorpusFile> all = QuillonTest::CorpusFiles();
    ASSERT_GT(all.size(), 700u);
    std::vector<TCorpusFile> files;
    for (std::size_t index = 0; index < all.size(); ++index) {
        const bool always =
            std::find(std::begin(AlwaysWalked), std::end(AlwaysWalked), all[index].name) != std::end(AlwaysWalked);
        if (FullWalk() || always || index % SampleStep == 0)
            files.push_back(all[index]);
    }
    std::vector<TVerdict> verdicts(files.size());
    RoundTrip::ForEachInParallel(files.size(), [&](std::size_t index) {
        const TCorpusFile& file = files[index];
        TVerdict& verdict = verdicts[index];
        const std::string password = file.GivenPassword();
        {
            RoundTrip::TOpened opened = RoundTrip::Open(file.path, password);
            if (!opened.error.empty()) {
                verdict.skipped = "does not open: " + opened.error;
                return;
            }
            if (RoundTrip::LibraryPageCount(*opened.document) < 1) {
                verdict.skipped = "no page to put the widget on";
                return;
            }
        }
        verdict.walked = true;
        const std::string inputBytes = QuillonTest::ReadWholeFile(file.path);
        const RoundTrip::TQpdfCheck originalCheck = RoundTrip::QpdfCheck(file.path, password);
        const fs::path first = folder.Path() / (std::to_string(index) + "-1.pdf");
        const TUpdate update = AddFieldAndSave(file.path, password, "QuillonSig1", first);
        if (!update.error.empty()) {
            // Refusals before anything is written: a first page that is no
            // object of its own has no place for a widget, a security
            // handler that leaves strings or streams in the clear is not
            // written by an update, and a file the library finds too
            // damaged to name may be refused where qpdf finds it damaged.
            if (update.error == "field: ERR_QUILLON_INVALID_FILE" ||
                (update.error == "save: " + RoundTrip::NotImplemented && file.security != "no") ||
                (update.error == "save: ERR_QUILLON_INVALID_FILE" && originalCheck.exitCode != 0))
                verdict.skipped = update.error;
            else
                verdict.failure = update.error;
            return;
        }
        verdict.failure = JudgeUpdate(file, file.path, inputBytes, originalCheck, first, update, "QuillonSig1");
        if (!verdict.failure.empty())
            return;
        if (originalCheck.exitCode == 0) {
            const RoundTrip::TPageTexts before = RoundTrip::PageTexts(file.path, password);
            const RoundTrip::TPageTexts after = RoundTrip::PageTexts(first, password);
            // Where pdftotext reads the original otherwise than a rewrite of
            // it (a reference to a free object it finds by a scan), qpdf's
            // own rewrite is the judge.
            if (const std::string difference = RoundTrip::TextDifference(before, after);
                before.ok && !difference.empty()) {
                const fs::path rewrite = folder.Path() / (std::to_string(index) + "-qpdf.pdf");
                if (!RoundTrip::QpdfRewrite(file.path, password, rewrite) ||
                    !RoundTrip::TextDifference(RoundTrip::PageTexts(rewrite, ""), after).empty()) {
                    verdict.failure = difference;
                    return;
                }
            }
        }
        // Once more, on the update.
        const fs::path second = folder.Path() / (std::to_string(index) + "-2.pdf");
        const TUpdate again = AddFieldAndSave(first, password, "QuillonSig2", second);
        if (!again.error.empty()) {
            verdict.failure = "second update: " + again.error;
            return;
        }
        const RoundTrip::TQpdfCheck firstCheck =
            originalCheck.exitCode == 0 ? originalCheck : RoundTrip::QpdfCheck(first, password);
        if (const std::string failure =
                JudgeUpdate(file, first, update.bytes, firstCheck, second, again, "QuillonSig2");
            !failure.empty())
            verdict.failure = "second update: " + failure;
        std::error_code ignored;
        fs::remove(first, ignored);
        fs::remove(second, ignored);
    });

    std::size_t walked = 0;
    std::string failures;
    std::string refused;
    for (std::size_t index = 0; index < files.size(); ++index) {
        walked += verdicts[index].walked ? 1 : 0;
        if (verdicts[index].walked && !verdicts[index].skipped.empty())
            refused += "\n  " + files[index].name + ": " + verdicts[index].skipped;
        if (!verdicts[index].failure.empty())
            failures += "\n  " + files[index].name + ": " + verdicts[index].failure;
    }
    EXPECT_GT(walked, FullWalk() ? 600u : 50u);
    EXPECT_EQ(failures, "");
    std::printf("incremental updates: %zu files of %zu walked; refused before writing:%s\n", walked, files.size(),
                refused.c_str());
}

} // namespace

namespace {

RoundTrip::TToolRun Copy(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{QUILLON_COPY_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RoundTrip::RunTool(command, RoundTrip::ToolSeconds);
}

TEST(PdfIncrementalFileWriterCorpus, QuillonCopyAddsASignatureFieldByAnUpdate)
{
    const RoundTrip::CTempDir folder("incremental-copy");
    ASSERT_TRUE(folder.IsValid());
    struct TCase {
        const char* file;
        const char* password;
    };
    const TCase cases[] = {
        {"sample-files/004-pdflatex-4-pages/pdflatex-4-pages.pdf", ""},
        {"qpdf/qpdf/qtest/qpdf/enc-XI-R6,V5,U=view,O=master.pdf", "view"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.file);
        const fs::path input = QuillonTest::CorpusDir() / test.file;
        const fs::path output = folder.Path() / "out.pdf";
        std::vector<std::string> arguments{input.string(), output.string(), "--incremental-field", "Approval"};
        if (*test.password) {
            arguments.push_back("--password");
            arguments.push_back(test.password);
        }
        const RoundTrip::TToolRun copy = Copy(arguments);
        ASSERT_EQ(copy.exitCode, 0) << copy.err;
        const std::string original = QuillonTest::ReadWholeFile(input);
        const std::string written = QuillonTest::ReadWholeFile(output);
        EXPECT_EQ(written.compare(0, original.size(), original), 0);
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, test.password);
        // Both originals pass qpdf's check (one with warnings): so do the copies.
        EXPECT_TRUE(check.Passes()) << check.out << check.err;
        EXPECT_TRUE(QpdfListsField(output, test.password, "Approval"));
    }
    // The options of a full save do not mix with an update.
    const fs::path input = QuillonTest::CorpusDir() / cases[0].file;
    EXPECT_EQ(Copy({input.string(), (folder.Path() / "x.pdf").string(), "--incremental-field", "A", "--classic-xref"})
                  .exitCode,
              1);
}

// A page walk regroups a flat tree of many kids into new nodes in memory;
// an update that does not rewrite the tree leaves them out, and the tree
// stays as the file has it.
TEST(PdfIncrementalFileWriterCorpus, AnUpdateLeavesOutTheNodesOfARegroupedTree)
{
    const RoundTrip::CTempDir folder("incremental-regrouped");
    ASSERT_TRUE(folder.IsValid());
    const fs::path input = QuillonTest::CorpusDir() / "qpdf/qpdf/qtest/qpdf/outlines-with-actions.pdf";
    const fs::path output = folder.Path() / "out.pdf";
    const RoundTrip::TToolRun copy = Copy({input.string(), output.string(), "--incremental-field", "NewSig"});
    ASSERT_EQ(copy.exitCode, 0) << copy.err;
    const std::string original = QuillonTest::ReadWholeFile(input);
    const std::string written = QuillonTest::ReadWholeFile(output);
    ASSERT_EQ(written.compare(0, original.size(), original), 0);
    const std::string appended = written.substr(original.size());
    EXPECT_EQ(appended.find("/Type /Pages"), std::string::npos) << appended.substr(0, 2000);
    EXPECT_EQ(appended.find("/Kids"), std::string::npos) << appended.substr(0, 2000);
    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, "");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(RoundTrip::PageTexts(output, "").pages, RoundTrip::PageTexts(input, "").pages);
    EXPECT_TRUE(QpdfListsField(output, "", "NewSig"));
}

} // namespace
