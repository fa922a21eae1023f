#include "ErrorTestSupport.h"
#include "PdfServicesImpl.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfServices.h"
#include "QuillonMessages.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageTreeNodeDict.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

namespace {

using Quillon::IPdfServices;

Tsl::CPtr<IPdfServices> Services()
{
    return Tsl::CreateObject<IPdfServices>(Quillon::PdfServicesClassName);
}

template <class F> void ExpectCheckError(const Tsl::CError& expected, F&& f)
{
    try {
        f();
        ADD_FAILURE() << "no error";
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        auto* check = dynamic_cast<Tsl::CCheckException*>(e);
        ASSERT_NE(check, nullptr) << Tsl::CUnicodeString(e->GetDescription()).ToUtf8();
        EXPECT_EQ(check->GetError(), expected);
    }
}

TEST(CPdfServicesImpl, IsOneObjectPerProcess)
{
    Tsl::CPtr<IPdfServices> first = Services();
    const IPdfServices* address = first.Get();
    first = nullptr;
    // Released by every host, it stays: the next creation answers it again.
    EXPECT_EQ(Services().Get(), address);

    constexpr int Threads = 8;
    std::vector<const IPdfServices*> seen(Threads);
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
        threads.emplace_back([&seen, i] { seen[i] = Services().Get(); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::set<const IPdfServices*>(seen.begin(), seen.end()), std::set<const IPdfServices*>{address});
}

TEST(CPdfServicesImpl, RequiredArgumentsAreCheckedFirst)
{
    Tsl::CPtr<IPdfServices> services = Services();
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    Tsl::CPtr<Quillon::IPdfSavingParams> saving =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();

    ErrorTest::ExpectInternalError(
        [&] { services->OpenDocument(file.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); });
    ErrorTest::ExpectInternalError([&] { services->OpenFdfDocument(file.Get(), nullptr, nullptr); });
    ErrorTest::ExpectInternalError(
        [&] { services->SaveDocument(nullptr, saving.Get(), file.Get(), nullptr, nullptr); });
    ErrorTest::ExpectInternalError(
        [&] { services->SaveDocument(document.Get(), nullptr, file.Get(), nullptr, nullptr); });
    ErrorTest::ExpectInternalError([&] { services->SaveFdfDocument(nullptr, saving.Get(), file.Get()); });
    ErrorTest::ExpectInternalError([&] { services->AppendDocument(nullptr, document.Get(), nullptr); });
    ErrorTest::ExpectInternalError([&] { services->ExtractPage(nullptr, 0, nullptr); });
    ErrorTest::ExpectInternalError([&] { services->InsertPage(document.Get(), 0, nullptr, 0, nullptr); });
    ErrorTest::ExpectInternalError([&] { services->InsertPage(nullptr, 0, document.Get(), 0, nullptr); });
    ErrorTest::ExpectInternalError([&] { services->ImportPageObjects(document.Get(), nullptr, 0); });
    ErrorTest::ExpectInternalError([&] { Quillon::CPdfServicesImpl::EnsureOutputIntent(document.Get(), nullptr); });
    ErrorTest::ExpectInternalError([&] { Quillon::CPdfServicesImpl::EnsureOutputIntent(nullptr, saving.Get()); });
}

TEST(CPdfServicesImpl, AppendingNothingSucceedsAtOnce)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    EXPECT_TRUE(Services()->AppendDocument(document.Get(), nullptr, nullptr));
}

TEST(CPdfServicesImpl, ASaveWithoutTheWriterFailsRatherThanSucceeds)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    Tsl::CPtr<Quillon::IPdfSavingParams> saving =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    Tsl::CArray<std::int32_t> byteRanges;
    ExpectCheckError(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED,
                     [&] { Services()->SaveDocument(document.Get(), saving.Get(), file.Get(), &byteRanges, nullptr); });
    EXPECT_EQ(file->GetLength(), 0);
}

} // namespace

namespace {

TEST(CPdfServicesImpl, ANewDocumentHasACatalogAndAnEmptyPageTree)
{
    Tsl::CPtr<Quillon::IPdfDocument> document = Services()->CreateDocument(nullptr);
    ASSERT_TRUE(document);
    EXPECT_NE(document->GetFontServices(), nullptr);
    Tsl::CPtr<Quillon::AutoTypified::ICatalogDict> catalog = document->GetTrailer()->GetRoot();
    ASSERT_TRUE(catalog);
    EXPECT_TRUE(catalog->GetObject());
    Tsl::CPtr<Quillon::AutoTypified::IPageTreeNodeDict> root = catalog->GetPages();
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->GetObject());
    EXPECT_EQ(root->GetKidsCount(), 0);
    EXPECT_EQ(document->GetPageCount(), 0);
    Tsl::CPtr<Quillon::IPdfObject> object = root->GetObject();
    EXPECT_EQ(document->FindPageObject(object.Get()), -1);

    // The host's font services are the document's.
    Tsl::CPtr<Tsl::IObject> fontServices = Quillon::CPdfServicesImpl::CreateFontServices();
    EXPECT_EQ(Services()->CreateDocument(fontServices.Get())->GetFontServices(), fontServices.Get());
}

} // namespace
