// Every page of the corpus interpreted into high-level items: file faults
// give items up to them, warnings or a file error, never an internal error.
// A spread sample of files by default; every file and page with
// QUILLON_RENDER_FULL_CORPUS=1.
#include "CorpusManifest.h"
#include "Quillon/Document.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/PdfDocument.h"
#include "Quillon/PdfServices.h"
#include "Quillon/PdfWarningCallback.h"
#include "Tsl/File.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

using QuillonTest::TCorpusFile;

class CQuietCallback final : public Quillon::IPdfWarningCallback {
public:
    explicit CQuietCallback(std::string password) : m_password(std::move(password)) {}
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException*) override { return 0; }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage&) override
    {
        ++warnings;
        return 0;
    }
    std::int32_t RequestPassword(Tsl::CUnicodeString& password) override
    {
        if (m_password.empty())
            return Quillon::PdfPasswordGiveUp;
        password = Tsl::CUnicodeString::FromUtf8(m_password);
        m_password.clear();
        return 0;
    }
    std::int64_t warnings = 0;

private:
    ~CQuietCallback() override = default;
    std::string m_password;
};

TEST(PdfRendererCorpus, EveryPageInterpretsWithoutAnInternalError)
{
    const bool full = QuillonTest::EnvIsOne("QUILLON_RENDER_FULL_CORPUS");
    std::vector<TCorpusFile> files;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        if (file.QpdfOpens())
            files.push_back(file);
    }
    if (!full)
        files = QuillonTest::SpreadSample(files, 24);
    const std::int32_t maxPages = full ? 1 << 30 : 3;
    Tsl::CPtr<Quillon::IPdfServices> services = Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    Tsl::CPtr<Quillon::IPdfParsingParams> parsing =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    std::size_t pages = 0;
    std::map<std::int32_t, std::int64_t> kinds;
    std::string internal;
    std::string refused;
    for (const TCorpusFile& file : files) {
        SCOPED_TRACE(file.name);
        Tsl::CPtr<Tsl::CFile> input(
            new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(file.path.string()), Tsl::CFile::OPEN_READ));
        Tsl::CPtr<CQuietCallback> callback(new CQuietCallback(file.GivenPassword()));
        Tsl::CPtr<Quillon::IPdfDocument> document;
        try {
            document = services->OpenDocument(input.Get(), parsing.Get(), callback.Get(), nullptr, nullptr, nullptr,
                                              nullptr);
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            continue;
        }
        if (!document)
            continue;
        const std::int32_t count = std::min(document->GetPageCount(), maxPages);
        for (std::int32_t index = 0; index < count; ++index) {
            const std::string where = " " + file.name + "#" + std::to_string(index + 1);
            try {
                Quillon::AutoTypified::IPageObject* page = document->GetPage(index);
                if (!page)
                    continue;
                Tsl::CPtr<Quillon::IPdfRenderer> renderer =
                    Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName);
                Tsl::CPtr<HighlevelContent::IContent> content = renderer->RenderPage(page);
                ++pages;
                for (std::int32_t i = 0; i < content->GetSize(); ++i)
                    ++kinds[content->GetAt(i)->GetType()];
            } catch (Tsl::CException* e) {
                Tsl::CExceptionHolder holder(e);
                if (dynamic_cast<Tsl::CCheckException*>(e))
                    refused += where;
                else
                    internal += where + " (" + e->GetDescription().ToUtf8() + ")";
            }
        }
    }
    EXPECT_GT(pages, full ? 3000u : 20u);
    EXPECT_EQ(internal, "") << "pages whose interpretation raised an internal error";
    std::string counts;
    for (const auto& [kind, n] : kinds)
        counts += " " + std::to_string(kind) + ":" + std::to_string(n);
    std::printf("renderer: %zu files, %zu pages, items by kind%s; file errors on pages:%s\n", files.size(), pages,
                counts.c_str(), refused.c_str());
}

} // namespace
