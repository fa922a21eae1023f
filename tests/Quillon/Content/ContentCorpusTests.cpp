// Every page of every corpus file parses into items: damage gives items up to
// it and warnings, never more than a file error.
#include "ContentStructure.h"
#include "Content/PageContent.h"
#include "CorpusManifest.h"
#include "PageContents.h"
#include "Quillon/ContentItems.h"
#include "Quillon/Document.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfDocument.h"
#include "Quillon/PdfServices.h"
#include "Quillon/PdfWarningCallback.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObject.h"
#include "Tsl/File.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using QuillonTest::CorpusFiles;
using QuillonTest::TCorpusFile;

// Counts the warnings of one file and answers its password request. The private destructor keeps
// instances off the stack, so they are made with new and held by a CPtr.
class CCountingCallback final : public Quillon::IPdfWarningCallback {
public:
    explicit CCountingCallback(std::string password) : m_password(std::move(password)) {}
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException*) override { return 0; }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage&) override
    {
        ++warnings;
        return 0;
    }
    std::int32_t RequestPassword(Tsl::CUnicodeString& password) override
    {
        // The password is offered once: it is cleared after the first request, so a second request
        // gives up instead of repeating a password that did not open the file. A file with no
        // password gives up at the first request.
        if (m_password.empty())
            return Quillon::PdfPasswordGiveUp;
        password = Tsl::CUnicodeString::FromUtf8(m_password);
        m_password.clear();
        return 0;
    }
    std::int64_t warnings = 0;

private:
    ~CCountingCallback() override = default;
    std::string m_password;
};

// Writes the content to memory only, leaving the page's stream as it is. This lets a caller take
// the text before storing anything and compare it with the text after.
std::string WrittenText(Quillon::IPdfDocument& document, Quillon::IContent& content)
{
    Tsl::CPtr<Quillon::IContentWriter> writer = Tsl::CreateObject<Quillon::IContentWriter>(Quillon::ContentWriterClassName);
    writer->SetContent(&content);
    writer->SetDocument(Tsl::CheckedCast<Quillon::IDocument>(&document)->GetPdfDocument());
    Tsl::CArray<std::uint8_t> bytes;
    writer->WriteToBytes(bytes);
    // Built from the range rather than from a C string, so zero bytes in the content do not cut
    // the text short.
    return std::string(bytes.begin(), bytes.end());
}

// Opens every corpus file qpdf opens and hands each document to the visitor;
// damage is a file error, never more (the names of those files gather in
// damaged). Gives the count of files opened.
template <typename TVisit>
std::size_t ForEachCorpusDocument(TVisit visit, std::string& damaged, std::int64_t& warnings)
{
    Tsl::CPtr<Quillon::IPdfServices> services = Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    Tsl::CPtr<Quillon::IPdfParsingParams> parsingParams =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    std::size_t files = 0;
    for (const TCorpusFile& file : CorpusFiles()) {
        if (!file.QpdfOpens())
            continue;
        SCOPED_TRACE(file.name);
        Tsl::CPtr<Tsl::CFile> input(
            new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(file.path.string()), Tsl::CFile::OPEN_READ));
        // A new callback for each file, because both its password and its warning count belong to
        // that one file.
        Tsl::CPtr<CCountingCallback> callback(new CCountingCallback(file.GivenPassword()));
        // The visitor runs inside this try too. An exception on one page therefore ends the work
        // on that file, leaves its remaining pages unvisited, and lets the walk go on with the
        // next file.
        try {
            Tsl::CPtr<Quillon::IPdfDocument> document = services->OpenDocument(
                input.Get(), parsingParams.Get(), callback.Get(), nullptr, nullptr, nullptr, nullptr);
            if (document) {
                // Counted before the visit, so a file that opens and then throws on some page is
                // in both the count and the damaged list.
                ++files;
                visit(file, *document);
            }
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            // A CCheckException is accepted as damage in the file; an exception of any other type
            // fails the test, though the walk still continues.
            EXPECT_NE(dynamic_cast<Tsl::CCheckException*>(e), nullptr) << e->GetDescription().ToUtf8();
            damaged += " " + file.name;
        }
        // Outside the try, so the warnings raised before an exception are added as well.
        warnings += callback->warnings;
    }
    return files;
}

// Where two descriptions of a page part, and around what.
std::string Difference(const std::string& where, const std::string& first, const std::string& second)
{
    // The four-iterator form of mismatch stops at the end of the shorter text, so the offset is
    // never past the end of either string and both substr calls are valid. For "q Q" against "q"
    // it is 1, and the message reads "at 1: [ Q] became []".
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first - first.begin());
    return " " + where + " at " + std::to_string(at) + ": [" + first.substr(at, 40) + "] became [" +
           second.substr(at, 40) + "]";
}

TEST(ContentCorpus, EveryPageOfEveryFileParsesIntoItemsThatWriteBackAsTheyWere)
{
    std::size_t pages = 0;
    std::int64_t items = 0;
    std::int64_t warnings = 0;
    std::string damaged;
    std::string changed;
    // The visitor's findings gather in the captured variables and are judged after the walk, so
    // one changed page does not hide those in later files.
    const std::size_t files = ForEachCorpusDocument(
        [&](const TCorpusFile& file, Quillon::IPdfDocument& document) {
            for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
                Quillon::AutoTypified::IPageObject* page = document.GetPage(index);
                ++pages;
                for (std::int32_t i = 0; i < page->GetContentsCount(); ++i) {
                    // Each stream of the page is parsed on its own here, and an index that gives
                    // no stream is skipped.
                    Quillon::IPdfObjectStream* data = QuillonExample::ContentStreamAt(*page, i);
                    if (!data)
                        continue;
                    Tsl::CPtr<Quillon::IContent> content;
                    data->ParseContent(content);
                    // A fatal assertion returns from the lambda only: the rest of this file is
                    // skipped and the next file is still visited.
                    ASSERT_NE(content, nullptr);
                    items += QuillonExample::CountItems(*content);
                    // Written back and parsed again, the items are the same:
                    // written once more, they give the same text.
                    const std::string first = WrittenText(document, *content);
                    // The first text has to be taken before this call, which replaces the data
                    // that the next ParseContent reads. Both texts come from the writer, so
                    // spacing or number forms that differ from the file's own bytes do not count
                    // as a change.
                    data->StoreContent(content.Get());
                    Tsl::CPtr<Quillon::IContent> again;
                    data->ParseContent(again);
                    const std::string second = WrittenText(document, *again);
                    // (Raw items side by side may read back as one: the text is
                    // what must not change.)
                    if (second != first)
                        changed += Difference(file.name + "#" + std::to_string(index + 1), first, second);
                }
            }
        },
        damaged, warnings);
    // The floors on files and pages keep the test from passing on a missing or mostly unreadable
    // corpus, where changed would be empty simply because nothing was compared.
    EXPECT_GT(files, 600u);
    EXPECT_GT(pages, 3000u);
    EXPECT_EQ(changed, "") << "pages whose items changed when written back and parsed again";
    // Damaged files are printed, not failed: file errors are allowed, and the list shows which
    // files were cut short.
    std::printf("content: %zu files, %zu pages, %lld items, %lld warnings; file errors on the way:%s\n", files, pages,
                static_cast<long long>(items), static_cast<long long>(warnings), damaged.c_str());
}

// Each page's streams read as one content: written back into the page and
// read again, the page holds the same items (types, nesting and values), the
// stream breaks included.
TEST(ContentCorpus, EveryPageReadAsOneContentReadsBackAsTheSameItemsOnceWrittenIntoThePage)
{
    std::size_t pages = 0;
    std::size_t newStreams = 0;
    std::int64_t warnings = 0;
    std::string damaged;
    std::string changed;
    const std::size_t files = ForEachCorpusDocument(
        [&](const TCorpusFile& file, Quillon::IPdfDocument& document) {
            Quillon::CPdfDocument* pdf = Tsl::CheckedCast<Quillon::IDocument>(&document)->GetPdfDocument();
            for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
                Quillon::AutoTypified::IPageObject* page = document.GetPage(index);
                ++pages;
                Quillon::CPageContent contents(*page);
                Tsl::CPtr<Quillon::IContent> content = contents.Parse();
                ASSERT_NE(content, nullptr);
                // Described before Store, so that the comparison below has the state of the page
                // as it was first read. The description takes the document as well as the content.
                const std::string first = QuillonTest::DescribeContent(*content, pdf);
                // Asked after Parse and before Store, this counts the pages whose existing streams
                // are not kept. The number is only reported; no expectation depends on it.
                newStreams += contents.KeepsStreams() ? 0 : 1;
                contents.Store(*content);
                // A second object built from the page, so that the items come from what Store left
                // in the page and not from anything the first object still holds.
                Quillon::CPageContent written(*page);
                Tsl::CPtr<Quillon::IContent> again = written.Parse();
                const std::string second = QuillonTest::DescribeContent(*again, pdf);
                // Compares descriptions of the items, not written text as the test above does, so
                // a change in type or nesting is caught even where the operators would read alike.
                if (second != first)
                    changed += Difference(file.name + "#" + std::to_string(index + 1), first, second);
                // What the writer put in the page keeps its streams.
                EXPECT_TRUE(written.KeepsStreams()) << file.name << " page " << index + 1;
            }
        },
        damaged, warnings);
    EXPECT_GT(files, 600u);
    EXPECT_GT(pages, 3000u);
    // Each entry names the file, the page counted from 1 and the first differing stretch, so a
    // failure can be traced without running the walk again.
    EXPECT_EQ(changed, "") << "pages whose items changed when written into the page and parsed again";
    std::printf("page contents: %zu files, %zu pages, %zu given new streams\n", files, pages, newStreams);
}

} // namespace
