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
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "RoundTripSupport.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObject.h"
#include "Typified/PageObjectHelper.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <limits>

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

// Every verdict is empty; the failures are listed by file.
void ExpectNoVerdicts(const std::vector<TCorpusFile>& files, const std::vector<std::string>& verdicts)
{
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
    const std::string pages = std::to_string(QuillonTest::PagesTheTreeHolds(file.name, std::stol(file.pages)));
    if (LineValue(run.out, "pages") != pages)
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
    ExpectNoVerdicts(files, verdicts);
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

// The numbers of the content streams of each page, as qpdf lists them
// ("page N: X 0 R", then "content:" and one "Y 0 R" line per stream); empty
// when qpdf lists no pages.
std::vector<std::vector<std::int32_t>> QpdfPageContents(const TCorpusFile& file)
{
    const RoundTrip::TToolRun run = RoundTrip::RunTool(
        {RoundTrip::Qpdf(), "--show-pages", "--password=" + file.GivenPassword(), file.path.string()},
        RoundTrip::ToolSeconds);
    std::vector<std::vector<std::int32_t>> pages;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("page ", 0) == 0)
            pages.emplace_back();
        else if (!pages.empty() && line.rfind("    ", 0) == 0 && line.find(" R") != std::string::npos)
            pages.back().push_back(std::stoi(line.substr(4)));
    }
    return pages;
}

// What a page fetched here holds of its content: the numbers of the content
// streams its Contents names, the bytes they decode to (one more for each
// stream that decodes), and the bytes the page object helper reads back.
struct TPageContent {
    std::vector<std::int32_t> streams;
    std::size_t decoded = 0;
    std::size_t read = 0;
};

TPageContent ContentOf(Quillon::AutoTypified::IPageObject* page, Quillon::AutoTypified::IPageObjectHelper& helper)
{
    const auto& item = *Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(page);
    TPageContent content;
    for (std::int32_t element = 0; element < item.GetArraySize(Quillon::AutoTypified::Key_Contents); ++element) {
        Tsl::CPtr<Quillon::CPdfValue> value = item.GetArrayElement(Quillon::AutoTypified::Key_Contents, element);
        Tsl::CPtr<Quillon::CPdfObject> object;
        if (value && value->GetType() == Quillon::PdfValueObjRef)
            value->AsObjRef()->GetObject(object, item.GetDocument());
        if (!object || !object->GetStream())
            continue;
        content.streams.push_back(object->GetObjectNumber());
        try {
            Quillon::CByteArray data;
            Tsl::CheckedCast<Quillon::CPdfObjectStream>(object->GetStream())
                ->ReadDecodedData(data, std::numeric_limits<std::int32_t>::max());
            content.decoded += data.GetSize() + 1;
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
        }
    }
    Tsl::CFastArray<unsigned char> bytes;
    helper.ReadPageContents(page, bytes);
    content.read = bytes.GetSize();
    return content;
}

// The pages whose content was compared with qpdf's.
std::atomic<std::size_t> ComparedPages{0};

// What is wrong with the content of the fetched pages of one file; empty
// when nothing.
std::string JudgeFetchedContent(const TCorpusFile& file, Quillon::AutoTypified::IPageObjectHelper& helper)
{
    const std::vector<std::vector<std::int32_t>> expected = QpdfPageContents(file);
    RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
    if (!opened.error.empty())
        return "opens no more: " + opened.error;
    std::vector<TPageContent> fetched;
    try {
        for (std::int32_t index = 0; index < opened.document->GetPageCount(); ++index)
            fetched.push_back(ContentOf(opened.document->GetPage(index), helper));
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        // A file error on the way: EveryPageOfEveryFileThatOpensCanBeHad
        // judges it.
        return "";
    }
    // Another page count: QuillonInfoOpensWhatQpdfOpensWithItsPageCount
    // judges it.
    if (expected.size() != fetched.size())
        return "";
    ComparedPages += fetched.size();
    for (std::size_t index = 0; index < fetched.size(); ++index) {
        const TPageContent& page = fetched[index];
        const std::string which = "page " + std::to_string(index + 1) + ": ";
        if (page.streams != expected[index])
            return which + std::to_string(page.streams.size()) + " content streams, qpdf " +
                   std::to_string(expected[index].size());
        if (page.read != page.decoded)
            return which + "the helper read " + std::to_string(page.read) + " bytes of " + std::to_string(page.decoded);
    }
    return "";
}

TEST(CPdfServicesImplCorpus, EveryFetchedPageHoldsTheContentQpdfFinds)
{
    ASSERT_FALSE(RoundTrip::Qpdf().empty()) << "qpdf is not installed";
    Tsl::CPtr<Quillon::AutoTypified::IPageObjectHelper> helper =
        Tsl::CreateObject<Quillon::AutoTypified::IPageObjectHelper>(Quillon::AutoTypified::PageObjectHelperClassName);
    ASSERT_TRUE(helper);
    // The files qpdf opens with a page count.
    std::vector<TCorpusFile> files;
    for (const TCorpusFile& file : CorpusFiles()) {
        if (file.pages != "-" && file.password != "?")
            files.push_back(file);
    }
    ASSERT_GT(files.size(), 600u);
    std::vector<std::string> verdicts(files.size());
    RoundTrip::ForEachInParallel(
        files.size(), [&](std::size_t index) { verdicts[index] = JudgeFetchedContent(files[index], *helper); }, 4);
    std::printf("corpus: the content of %zu pages compared with qpdf's\n", ComparedPages.load());
    EXPECT_GT(ComparedPages.load(), 3000u);
    ExpectNoVerdicts(files, verdicts);
}

} // namespace
