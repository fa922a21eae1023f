// A few files of the corpus copied by quillon-copy in every way it saves:
// each copy passes qpdf's check, opens with the passwords it was given and
// has the original's page count.
#include "CorpusManifest.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A plain file, one with object streams, and encrypted files of revisions
// 3, 4 and 6.
const char* const Files[] = {
    "sample-files/007-imagemagick-images/imagemagick-images.pdf",
    "sample-files/004-pdflatex-4-pages/pdflatex-4-pages.pdf",
    "qpdf/qpdf/qtest/qpdf/20-pages.pdf",
    "qpdf/qpdf/qtest/qpdf/V4-aes.pdf",
    "qpdf/qpdf/qtest/qpdf/enc-XI-R6,V5,U=wwwww,O=wwwww.pdf",
};

// One way of saving: the options that Copy hands to quillon-copy, and what the copy is then opened
// with.
struct TWay {
    const char* name;
    std::vector<std::string> options;
    std::string userPassword; // what opens the copy at user level; empty for none
    bool keepsPassword;       // the copy opens with the original's password
};

// The options follow the two paths and the original's password on the command line. Each
// encrypting way has a user password that differs from its owner password, so that qpdf's answer
// "user" shows which of the two was matched.
const TWay Ways[] = {
    {"default", {}, "", false},
    {"classic", {"--classic-xref"}, "", false},
    {"uncompressed", {"--no-object-streams", "--no-compress"}, "", false},
    {"keep", {"--keep-encryption"}, "", true},
    {"rc4-40", {"--encrypt", "rc4-40", "--user-password", "u40", "--owner-password", "o40"}, "u40", false},
    {"rc4-128",
     {"--encrypt", "rc4-128", "--user-password", "u128", "--owner-password", "o128", "--classic-xref"},
     "u128",
     false},
    {"aes-128",
     {"--encrypt", "aes-128", "--user-password", "a128", "--owner-password", "b128", "--permissions", "-3904"},
     "a128",
     false},
    {"aes-256", {"--encrypt", "aes-256", "--user-password", "a256", "--owner-password", "b256"}, "a256", false},
    {"pdfa", {"--pdfa"}, "", false},
};

// An unknown name marks the test as failed but does not end it, since gtest's fatal assertions
// work only in functions that return void. The caller goes on with an empty record.
QuillonTest::TCorpusFile Find(const std::string& name)
{
    for (const QuillonTest::TCorpusFile& file : QuillonTest::CorpusFiles()) {
        if (file.name == name)
            return file;
    }
    ADD_FAILURE() << "not in the corpus: " << name;
    return {};
}

// The process id in the name keeps test processes that run side by side apart. Within one process
// the name is the same each time, so two of these must not live at once: the first to go would
// remove the other's files.
class CTempFolder {
public:
    CTempFolder() : m_path(fs::temp_directory_path() / ("quillon-copy-" + std::to_string(getpid())))
    {
        fs::create_directories(m_path);
    }
    ~CTempFolder()
    {
        std::error_code error;
        // The overload with an error code does not throw, which a destructor must not do. A folder
        // that cannot be removed goes unreported.
        fs::remove_all(m_path, error);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

RoundTrip::TToolRun Copy(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{QUILLON_COPY_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RoundTrip::RunTool(command, RoundTrip::ToolSeconds);
}

TEST(PdfFileWriterAutoCorpus, CopiesInEveryWayPassQpdfsCheckWithTheirPages)
{
    const CTempFolder folder;
    struct TJob {
        QuillonTest::TCorpusFile file;
        const TWay* way;
        // Set by the worker of this job and read once all of them are done; empty means that the
        // copy passed.
        std::string failure;
    };
    std::vector<TJob> jobs;
    for (const char* name : Files) {
        const QuillonTest::TCorpusFile file = Find(name);
        for (const TWay& way : Ways) {
            // A file without encryption has none to keep.
            if (way.keepsPassword && file.security == "no")
                continue;
            jobs.push_back({file, &way, ""});
        }
    }
    // The list is complete before the workers start, so references into it stay valid. Each worker
    // touches one job and writes a file named by its index, so no lock is needed.
    RoundTrip::ForEachInParallel(
        jobs.size(),
        [&](std::size_t index) {
            TJob& job = jobs[index];
            const fs::path output = folder.Path() / (std::to_string(index) + ".pdf");
            std::vector<std::string> arguments{job.file.path.string(), output.string()};
            if (!job.file.GivenPassword().empty()) {
                arguments.push_back("--password");
                arguments.push_back(job.file.GivenPassword());
            }
            arguments.insert(arguments.end(), job.way->options.begin(), job.way->options.end());
            const RoundTrip::TToolRun copy = Copy(arguments);
            if (copy.exitCode != 0) {
                job.failure = "quillon-copy exit " + std::to_string(copy.exitCode) + ": " + copy.err;
                return;
            }
            // Ways that write no encryption have an empty userPassword, and the copy must then
            // open without one. Only the keep way takes the password of the original.
            const std::string password = job.way->keepsPassword ? job.file.GivenPassword() : job.way->userPassword;
            const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, password);
            // The first check that fails gives the message. Pages are compared as text because the
            // manifest holds the count as text. The keep way has no userPassword, so its level is
            // not compared.
            if (check.exitCode != 0)
                job.failure = "qpdf --check exit " + std::to_string(check.exitCode) + ": " + check.out + check.err;
            else if (std::to_string(check.pages) != job.file.pages)
                job.failure = "pages " + std::to_string(check.pages) + ", original " + job.file.pages;
            else if (!job.way->userPassword.empty() && check.level != "user")
                job.failure = "the user password opens it as '" + check.level + "'";
        },
        RoundTrip::MaxWorkers);
    // 5 files in 9 ways make 45 jobs, less the keep way for the 2 files without encryption. A
    // change to either list needs a new number here.
    EXPECT_EQ(jobs.size(), 43u);
    for (const TJob& job : jobs)
        EXPECT_EQ(job.failure, "") << job.file.name << " (" << job.way->name << ")";
}

TEST(PdfFileWriterAutoCorpus, PagesFetchedBeforeTheCopyKeepTheirText)
{
    // A tree whose root and page have no Type, and plain multi-page files.
    const char* const names[] = {
        "qpdf/qpdf/qtest/qpdf/no-pages-types.pdf",
        "sample-files/004-pdflatex-4-pages/pdflatex-4-pages.pdf",
        "qpdf/qpdf/qtest/qpdf/20-pages.pdf",
    };
    ASSERT_FALSE(RoundTrip::PdfToText().empty()) << "pdftotext is not installed";
    const CTempFolder folder;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QuillonTest::TCorpusFile file = Find(name);
        const fs::path output = folder.Path() / "fetched.pdf";
        std::vector<std::string> arguments{file.path.string(), output.string(), "--fetch-pages"};
        if (!file.GivenPassword().empty()) {
            arguments.push_back("--password");
            arguments.push_back(file.GivenPassword());
        }
        const RoundTrip::TToolRun copy = Copy(arguments);
        ASSERT_EQ(copy.exitCode, 0) << copy.err;
        // No encrypting option was given, so the copy opens with no password even where the
        // original needs one.
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, "");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_EQ(std::to_string(check.pages), file.pages);
        const RoundTrip::TPageTexts original = RoundTrip::PageTexts(file.path, file.GivenPassword());
        const RoundTrip::TPageTexts copied = RoundTrip::PageTexts(output, "");
        ASSERT_TRUE(original.ok && copied.ok);
        EXPECT_EQ(RoundTrip::TextDifference(original, copied), "");
        ASSERT_FALSE(copied.pages.empty());
        // Two empty texts would also be equal, so a word that is on the page shows that text was
        // really extracted.
        if (std::string(name).find("no-pages-types") != std::string::npos) {
            EXPECT_NE(copied.pages[0].find("Potato"), std::string::npos) << copied.pages[0];
        }
    }
}

TEST(PdfFileWriterAutoCorpus, ACopyThatFailsLeavesNoFileAndSaysWhy)
{
    const CTempFolder folder;
    const fs::path output = folder.Path() / "out.pdf";
    const QuillonTest::TCorpusFile encrypted = Find("qpdf/qpdf/qtest/qpdf/20-pages.pdf");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    };
    // Exit code 2 marks a password that is absent or wrong, 1 the other failures. The last case
    // names the source as its own output and gives a password that opens it, so that the refusal
    // does not come from the password.
    const Case cases[] = {
        {{encrypted.path.string(), output.string()}, 2, "error: ERR_QUILLON_PASSWORD_NOT_FOUND"},
        {{encrypted.path.string(), output.string(), "--password", "wrong"}, 2, "error: ERR_QUILLON_PASSWORD_NOT_FOUND"},
        {{(folder.Path() / "missing.pdf").string(), output.string()}, 1, "error: "},
        {{encrypted.path.string()}, 1, "usage: "},
        {{encrypted.path.string(), output.string(), "--encrypt", "des"}, 1, "usage: "},
        {{encrypted.path.string(), encrypted.path.string(), "--password", "user"}, 1, "error: "},
    };
    const std::string before = QuillonTest::ReadWholeFile(encrypted.path);
    for (const Case& c : cases) {
        const RoundTrip::TToolRun run = Copy(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_FALSE(fs::exists(output));
        // The folder must be empty, which also rules out a partly written file under another name.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 0);
    }
    // The case that names the source as its output must have left it as it was.
    EXPECT_EQ(QuillonTest::ReadWholeFile(encrypted.path), before);
}

} // namespace
