// Every file of the shared corpus through the host's entry: quillon-info for
// what a user sees (version, page count, security handler), and the services
// in this process for every page of every file that opens. Nothing crashes,
// hangs or reports an internal error; every file qpdf opens opens with qpdf's
// page count, and every other file opens by repair or fails as a damaged
// file.
#include "CorpusManifest.h"
#include "ProcessTestSupport.h"
#include "Quillon/Document.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfServices.h"
#include "Quillon/PdfWarningCallback.h"
#include "Tsl/File.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using QuillonTest::CorpusFiles;
using QuillonTest::TCorpusFile;

constexpr double MaxSecondsPerFile = 10.0;
constexpr unsigned MaxWorkers = 8;

std::string LineValue(const std::string& out, const std::string& key)
{
    const std::string prefix = key + ": ";
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    }
    return "";
}

// What is wrong with one run of quillon-info on the file; empty when nothing.
std::string Judge(const TCorpusFile& file, const ProcessTest::TRun& run)
{
    if (run.timedOut)
        return "no answer within the time limit";
    if (run.err.find("Sanitizer") != std::string::npos || run.err.find("runtime error") != std::string::npos)
        return "sanitizer report: " + run.err.substr(0, 400);
    if (run.err.find("internal error") != std::string::npos)
        return "internal error: " + run.err;
    if (run.exitCode < 0 || run.exitCode > 2)
        return "exit status " + std::to_string(run.exitCode) + ": " + run.err;
    if (run.seconds >= MaxSecondsPerFile)
        return "took " + std::to_string(run.seconds) + " s";
    if (file.pages == "-") {
        // Opened by repair, or refused as damaged; a password nobody knows
        // opens nothing.
        if (run.exitCode == 0 || run.err.find("ERR_QUILLON_INVALID_FILE") != std::string::npos)
            return "";
        if (file.password == "?" && run.exitCode == 2)
            return "";
        return "neither opened nor refused as damaged: " + run.err;
    }
    if (run.exitCode != 0)
        return "qpdf opens it: " + run.err;
    if (LineValue(run.out, "pages") != file.pages)
        return "pages " + LineValue(run.out, "pages") + ", qpdf " + file.pages;
    const std::string security = LineValue(run.out, "encryption");
    if ((security == "none" ? "no" : security) != file.security)
        return "encryption " + security + ", qpdf " + file.security;
    return "";
}

TEST(CPdfServicesImplCorpus, QuillonInfoOpensWhatQpdfOpensWithItsPageCount)
{
    const std::vector<TCorpusFile> files = CorpusFiles();
    ASSERT_GT(files.size(), 700u);
    std::vector<std::string> verdicts(files.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, MaxWorkers);
    for (unsigned worker = 0; worker < count; ++worker) {
        workers.emplace_back([&] {
            for (std::size_t index = next++; index < files.size(); index = next++) {
                const TCorpusFile& file = files[index];
                std::vector<std::string> arguments{QUILLON_INFO_PATH, file.path.string()};
                if (!file.GivenPassword().empty()) {
                    arguments.push_back("--password");
                    arguments.push_back(file.GivenPassword());
                }
                verdicts[index] = Judge(file, ProcessTest::Run(arguments, 2 * MaxSecondsPerFile));
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    std::string list;
    std::size_t failures = 0;
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (!verdicts[index].empty()) {
            ++failures;
            list += "\n  " + files[index].name + ": " + verdicts[index];
        }
    }
    EXPECT_EQ(failures, 0u) << list;
}

// Records the error of a failed read and gives the manifest's password.
class CCorpusCallback final : public Quillon::IPdfWarningCallback {
public:
    explicit CCorpusCallback(std::string password) : m_password(std::move(password)) {}
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException*) override { return 0; }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage&) override { return 0; }
    std::int32_t RequestPassword(Tsl::CUnicodeString& password) override
    {
        if (m_password.empty())
            return Quillon::PdfPasswordGiveUp;
        password = Tsl::CUnicodeString::FromUtf8(m_password);
        m_password.clear();
        return 0;
    }

private:
    ~CCorpusCallback() override = default;
    std::string m_password;
};

TEST(CPdfServicesImplCorpus, EveryPageOfEveryFileThatOpensCanBeHad)
{
    Tsl::CPtr<Quillon::IPdfServices> services = Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    Tsl::CPtr<Quillon::IPdfParsingParams> parsingParams =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    std::size_t opened = 0;
    std::size_t pages = 0;
    std::string damaged;
    for (const TCorpusFile& file : CorpusFiles()) {
        SCOPED_TRACE(file.name);
        Tsl::CPtr<Tsl::CFile> input(
            new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(file.path.string()), Tsl::CFile::OPEN_READ));
        Tsl::CPtr<Quillon::IPdfWarningCallback> callback(new CCorpusCallback(file.GivenPassword()));
        try {
            Tsl::CPtr<Quillon::IPdfDocument> document = services->OpenDocument(
                input.Get(), parsingParams.Get(), callback.Get(), nullptr, nullptr, nullptr, nullptr);
            if (!document)
                continue;
            ++opened;
            EXPECT_GE(document->GetPageCount(), 0);
            // A page the root's Count claims but the tree does not hold is
            // a file error, and the count is then what the tree holds.
            for (std::int32_t index = 0; index < document->GetPageCount(); ++index) {
                EXPECT_NE(document->GetPage(index), nullptr) << index;
                ++pages;
            }
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            // Damage found while pages are read is a file error, never more.
            EXPECT_NE(dynamic_cast<Tsl::CCheckException*>(e), nullptr) << e->GetDescription().ToUtf8();
            damaged += " " + file.name;
        }
    }
    EXPECT_GT(opened, 600u);
    std::printf("corpus: %zu files opened, %zu pages fetched; file errors on the way:%s\n", opened, pages,
                damaged.c_str());
}

} // namespace
