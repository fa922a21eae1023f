#include "CryptoTestSupport.h"
#include "ErrorTestSupport.h"
#include "PageTreeTestSupport.h"
#include "Documents/PdfDocumentImpl.h"
#include "Documents/PdfServicesImpl.h"
#include "Writer/PdfStoredDocument.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/Encryption.h"
#include "Quillon/PdfServices.h"
#include "Base/QuillonMessages.h"
#include "Tsl/File.h"
#include "Tsl/Registry.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.ResourceDict.h"
#include "TypifiedTestSupport.h"
#include "ValueTestSupport.h"
#include "Typified.PageTreeNodeDictImpl.h"

#include <cstdio>
#include <chrono>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace {

using Quillon::CPdfDocument;
using Quillon::TPdfEncryptionSettings;

// A file written by qpdf with an empty user password and the owner password
// "master" (R 3, a 128-bit RC4 key).
const char EmptyUserId[] = "7196c3e355c17c9f53ba9a0dca70cdd0";
const char EmptyUserO[] = "43c9dc2870a984994bc1265a57c7f8ada724fa891e652bb0654f50170f72f5ee";
const char EmptyUserU[] = "dd4127120511e7891fb250f2b1475bb00122456a91bae5134273a6db134c87c4";
// qpdf test suite, enc-R3,V2,U=view,O=master.pdf.
const char ViewId[] = "66d36a30a97e0f16f39955c6221e0c2a";
const char ViewO[] = "1d1ff7011663408661b4e24dcc3db7f376f0fb37e02315869a2bc769442d356a";
const char ViewU[] = "b1b69d3ca429a6fa7a6f27d64de7cd5391f1dd59d88e5b6e5e0a7954217a8f78";
const char ViewFileKey[] = "6ed8aa237fd871aaafd96f3405d0cdd3";
constexpr std::int32_t ViewP = -3104;
constexpr std::int32_t Rc4V = 2;
constexpr std::int32_t Rc4R = 3;
constexpr std::int32_t Rc4KeyLength = 16;

TPdfEncryptionSettings Rc4Settings(const char* id, const char* o, const char* u, std::int32_t p)
{
    TPdfEncryptionSettings settings;
    settings.V = Rc4V;
    settings.R = Rc4R;
    settings.KeyLength = Rc4KeyLength;
    settings.P = p;
    auto assign = [](TPdfEncryptionSettings::CBytes& target, const char* hex) {
        const CryptoTest::Bytes bytes = CryptoTest::FromHex(hex);
        target.Append(bytes.data(), bytes.size());
    };
    assign(settings.O, o);
    assign(settings.U, u);
    assign(settings.FirstIdString, id);
    return settings;
}

Tsl::CUnicodeString Text(const char* ascii)
{
    return Tsl::CUnicodeString::FromAscii(ascii);
}

class PdfDocumentAuthentication : public testing::Test {
protected:
    void Install(const TPdfEncryptionSettings& settings) { m_document->SetEncryptionSettings(settings); }
    std::int32_t Level() const { return m_document->GetAccessLevel(); }
    Quillon::IPdfEncryptor* Encryptor() const { return m_document->GetObjectEncryptor(); }

    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
};

TEST_F(PdfDocumentAuthentication, RaisesTheLevelByThePasswordThatOpens)
{
    struct CCase {
        const char* passwords; // tried in turn, separated by '|'
        std::int32_t level;
    };
    const CCase cases[] = {
        {"view", Quillon::PdfAccessUser},        {"master", Quillon::PdfAccessFull},
        {"wrong", Quillon::PdfAccessNone},       {"view|wrong", Quillon::PdfAccessUser},
        {"view|master", Quillon::PdfAccessFull}, {"master|view", Quillon::PdfAccessFull},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.passwords);
        Install(Rc4Settings(ViewId, ViewO, ViewU, ViewP));
        m_document->SetObjectEncryptor(nullptr);
        std::string passwords = test.passwords;
        for (std::size_t start = 0; start <= passwords.size();) {
            const std::size_t end = std::min(passwords.find('|', start), passwords.size());
            m_document->Authenticate(Text(passwords.substr(start, end - start).c_str()));
            start = end + 1;
        }
        EXPECT_EQ(Level(), test.level);
        EXPECT_EQ(Encryptor() != nullptr, test.level != Quillon::PdfAccessNone);
        if (test.level != Quillon::PdfAccessNone) {
            const TPdfEncryptionSettings* settings = m_document->GetEncryptionSettings();
            EXPECT_EQ(CryptoTest::Bytes(settings->FileKey.begin(), settings->FileKey.end()),
                      CryptoTest::FromHex(ViewFileKey));
        }
    }
}

TEST_F(PdfDocumentAuthentication, AnEmptyUserPasswordOpensForUseAndTheOwnerPasswordThenFully)
{
    Install(Rc4Settings(EmptyUserId, EmptyUserO, EmptyUserU, -4));
    m_document->Authenticate(Tsl::CUnicodeString());
    EXPECT_EQ(Level(), Quillon::PdfAccessUser);
    Quillon::IPdfEncryptor* userEncryptor = Encryptor();
    ASSERT_NE(userEncryptor, nullptr);

    // A user password at level 1 is not tried again; a wrong one changes nothing.
    m_document->Authenticate(Tsl::CUnicodeString());
    m_document->Authenticate(Text("wrong"));
    EXPECT_EQ(Level(), Quillon::PdfAccessUser);
    EXPECT_EQ(Encryptor(), userEncryptor);

    m_document->Authenticate(Text("master"));
    EXPECT_EQ(Level(), Quillon::PdfAccessFull);
    Quillon::IPdfEncryptor* ownerEncryptor = Encryptor();
    EXPECT_NE(ownerEncryptor, userEncryptor);

    // At full access nothing is tried, not even a new encryptor made.
    m_document->Authenticate(Text("master"));
    EXPECT_EQ(Encryptor(), ownerEncryptor);
}

TEST_F(PdfDocumentAuthentication, NeedsSecuritySettings)
{
    ErrorTest::ExpectInternalError([&] { m_document->Authenticate(Text("any")); });
}

TEST(CPdfDocument, KeepsWhatItIsGiven)
{
    Tsl::CPtr<Tsl::IObject> fontServices = Quillon::CPdfServicesImpl::CreateFontServices();
    class CDocument final : public CPdfDocument {
    public:
        using CPdfDocument::CPdfDocument;

    private:
        ~CDocument() override = default;
    };
    Tsl::CPtr<CPdfDocument> document(new CDocument(fontServices.Get()));
    EXPECT_EQ(document->GetFontServices(), fontServices.Get());
    EXPECT_EQ(document->GetSavingParams(), nullptr);
    EXPECT_EQ(document->GetIncrementalSave(), 0);
    EXPECT_EQ(document->SetIncrementalSave(3), 3);
    EXPECT_EQ(document->GetIncrementalSave(), 3);
    EXPECT_EQ(document->GetPdfDocument(), document.Get());
    EXPECT_EQ(document->GetDocument(), static_cast<Quillon::CDocument*>(document.Get()));
    EXPECT_EQ(document->GetAccessLevel(), Quillon::PdfAccessFull);
    ErrorTest::ExpectInternalError([&] { document->Unsupported(0); });
    ErrorTest::ExpectInternalError([&] { Tsl::CPtr<CPdfDocument> none(new CDocument(nullptr)); });
}

} // namespace

namespace {

using namespace PageTreeTest;
using Quillon::AutoTypified::IPageObject;
using Quillon::AutoTypified::Key_Count;
using Quillon::AutoTypified::Key_Kids;

std::string Box(const Quillon::CPdfRect& box)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%g %g %g %g", box.Left, box.Bottom, box.Right, box.Top);
    return text;
}

// Ten pages under two nodes of five.
std::map<std::int32_t, std::string> TenPages()
{
    std::map<std::int32_t, std::string> objects{{1, Catalog()},
                                                {2, Node({3, 4}, 10, "/MediaBox [0 0 612 792]")},
                                                {3, Node({5, 6, 7, 8, 9}, 5, "/Parent 2 0 R")},
                                                {4, Node({10, 11, 12, 13, 14}, 5, "/Parent 2 0 R")}};
    for (std::int32_t page = 5; page <= 14; ++page)
        objects[page] = Page(page < 10 ? 3 : 4);
    return objects;
}

TEST(CPdfDocumentPages, TheCacheFillsOneIndexAtATime)
{
    CPageTreeDocument document(TenPages());
    // A page fetched from the tree takes its inherited MediaBox at once.
    auto fetched = [&document](std::int32_t number) {
        return document.Dictionary(number)->HasKey(Quillon::AutoTypified::Key_MediaBox);
    };
    EXPECT_EQ(document->GetPageCount(), 10);
    EXPECT_EQ(document.NumberOf(document->GetPage(5)), 10);
    EXPECT_EQ(document->GetPageCacheSize(), 6);
    for (std::int32_t number = 5; number <= 14; ++number)
        EXPECT_EQ(fetched(number), number == 10) << number;
    EXPECT_EQ(document.NumberOf(document->GetPage(2)), 7);
    EXPECT_EQ(document->GetPageCacheSize(), 6);
    EXPECT_TRUE(fetched(7));
    EXPECT_FALSE(fetched(6));
}

TEST(CPdfDocumentPages, PagesAreFoundByTheirDictionaries)
{
    CPageTreeDocument document(TenPages());
    EXPECT_EQ(document->FindPageObject(document.Object(7)), 2);
    EXPECT_EQ(document->FindPageObject(document.Object(3)), -1);
    EXPECT_EQ(document->FindPage(document->GetPage(9)), 9);
    // The search fetched every page it passed.
    EXPECT_EQ(document->GetPageCacheSize(), 10);
    ErrorTest::ExpectInternalError([&] { document->GetPage(10); });
    ErrorTest::ExpectInternalError([&] { document->GetPage(-1); });
    ErrorTest::ExpectInternalError([&] { document->FindPage(nullptr); });
    ErrorTest::ExpectInternalError([&] { document->FindPageObject(nullptr); });
}

TEST(CPdfDocumentPages, PagesTakeWhatTheirAncestorsGive)
{
    CPageTreeDocument document({{1, Catalog()},
                                {2, Node({3, 6, 7}, 4, "/MediaBox [0 0 612 792] /Resources 20 0 R")},
                                {3, Node({4, 5}, 2, "/Parent 2 0 R /CropBox [1 1 10 10]")},
                                {4, Page(3)},
                                {5, Page(3, "/MediaBox [0 0 5 5] /Resources << /Font << >> >>")},
                                {6, Page(2)},
                                {7, "<< /Type /Page /Parent 8 0 R >>"},
                                {20, "<< /ProcSet [/PDF] >>"}});
    ASSERT_EQ(document->GetPageCount(), 4);
    IPageObject* inherits = document->GetPage(0);
    EXPECT_EQ(Box(inherits->GetMediaBox()), "0 0 612 792");
    EXPECT_EQ(Box(inherits->GetCropBox()), "1 1 10 10");
    Tsl::CPtr<Quillon::AutoTypified::IResourceDict> resources = inherits->GetResources();
    ASSERT_TRUE(resources);
    // A copy of the indirect resources, in an object of its own.
    EXPECT_GT(document.NumberOf(resources.Get()), 20);

    IPageObject* own = document->GetPage(1);
    EXPECT_EQ(Box(own->GetMediaBox()), "0 0 5 5");
    EXPECT_EQ(document.NumberOf(own->GetResources().Get()), -1);

    // No CropBox above: the page's own MediaBox.
    EXPECT_EQ(Box(document->GetPage(2)->GetCropBox()), "0 0 612 792");
    // A Parent that names no object is set to the node the page hangs in.
    EXPECT_EQ(Box(document->GetPage(3)->GetMediaBox()), "0 0 612 792");
}

TEST(CPdfDocumentPages, ALoopOfParentsEndsTheInheritance)
{
    // The root and its Parent name each other.
    CPageTreeDocument document({{1, "<< /Type /Catalog /Pages 3 0 R >>"},
                                {3, "<< /Type /Pages /Parent 4 0 R /Kids [5 0 R] /Count 1 >>"},
                                {4, "<< /Type /Pages /Parent 3 0 R /Kids [] /Count 0 >>"},
                                {5, "<< /Type /Page /Parent 3 0 R >>"}});
    IPageObject* page = document->GetPage(0);
    EXPECT_EQ(Box(page->GetMediaBox()), "0 0 0 0");
    EXPECT_EQ(Box(page->GetCropBox()), "0 0 0 0");
    Tsl::CPtr<Quillon::AutoTypified::IResourceDict> resources = page->GetResources();
    ASSERT_TRUE(resources);
    EXPECT_GT(document.NumberOf(resources.Get()), 5);
}

TEST(CPdfDocumentPages, ACraftedCountMakesNoPages)
{
    CPageTreeDocument document({{1, Catalog()}, {2, Node({3}, 1000000000)}, {3, Page(2)}, {4, Page(2)}});
    const std::int32_t objects = document->GetObjectsManager().GetObjectCount();
    // The root's Count is believed only where its kids agree with it.
    EXPECT_EQ(document->GetPageCount(), 1);
    EXPECT_EQ(document.NumberOf(document->GetPage(0)), 3);
    EXPECT_EQ(document->GetPageCount(), 1);
    EXPECT_EQ(document.IntegerAt(2, Key_Count), 1);
    // Only the page's new resource dictionary was made, and the cache holds
    // what the tree holds.
    EXPECT_EQ(document->GetObjectsManager().GetObjectCount(), objects + 1);
    EXPECT_LE(document->GetPageCacheSize(), 1);
    EXPECT_EQ(document->FindPageObject(document.Object(3)), 0);
    EXPECT_EQ(document->FindPageObject(document.Object(4)), -1);

    // Asking at once for the last page the Count claims makes no cache of
    // that size; a search over such a count ends at what the tree holds.
    CPageTreeDocument far({{1, Catalog()}, {2, Node({3}, 2000000000)}, {3, Page(2)}, {4, Page(2)}});
    EXPECT_EQ(far->GetPageCount(), 1);
    EXPECT_LE(far->GetPageCacheSize(), 1);
    CPageTreeDocument searched({{1, Catalog()}, {2, Node({3}, 2000000000)}, {3, Page(2)}, {4, Page(2)}});
    EXPECT_EQ(searched->FindPageObject(searched.Object(4)), -1);
    EXPECT_EQ(searched->GetPageCount(), 1);

    // A Count no tree can hold is not taken at all.
    CPageTreeDocument negative({{1, Catalog()}, {2, Node({3, 4}, -5)}, {3, Page(2)}, {4, Page(2)}});
    EXPECT_EQ(negative->GetPageCount(), 2);
}

TEST(CPdfDocumentPages, InnerCountsThatAreWrongAreMendedOnTheWayDown)
{
    // The inner node claims 100 pages and holds one: the count read level by
    // level is what the tree holds.
    CPageTreeDocument document(
        {{1, Catalog()}, {2, Node({4, 3}, 101)}, {3, Page(2)}, {4, Node({5}, 100, "/Parent 2 0 R")}, {5, Page(4)}});
    EXPECT_EQ(document->GetPageCount(), 2);
    EXPECT_EQ(document.NumberOf(document->GetPage(0)), 5);
    EXPECT_EQ(document.NumberOf(document->GetPage(1)), 3);
    EXPECT_EQ(document->GetPageCount(), 2);
    EXPECT_EQ(document.IntegerAt(4, Key_Count), 1);
}

TEST(CPdfDocumentPages, AMissingPagesEntryIsFoundAgain)
{
    CPageTreeDocument repaired({{1, "<< /Type /Catalog >>"},
                                {2, Node({3}, 2)},
                                {3, Node({4, 5}, 2, "/Parent 2 0 R")},
                                {4, Page(3)},
                                {5, Page(3)}});
    EXPECT_EQ(repaired->GetPageCount(), 2);
    EXPECT_EQ(repaired.NumberOf(repaired->GetPagesRoot()), 2);
    EXPECT_EQ(TypifiedTest::NameAt(*repaired.Dictionary(1), "Type"), "Catalog");
    EXPECT_NE(repaired.Dictionary(1)->Lookup(Quillon::AutoTypified::Key_Pages), nullptr);

    // The climb stops below a Parent that is no Pages node, and at a loop.
    CPageTreeDocument odd({{1, "<< /Type /Catalog >>"},
                           {2, Node({3}, 1, "/Parent 1 0 R")},
                           {3, Node({4}, 1, "/Parent 2 0 R")},
                           {4, Page(3)},
                           {5, Node({}, 0, "/Parent 6 0 R")},
                           {6, Node({}, 0, "/Parent 5 0 R")}});
    EXPECT_EQ(odd.NumberOf(odd->GetPagesRoot()), 2);
    CPageTreeDocument loop({{1, "<< /Type /Catalog >>"},
                            {5, Node({7}, 1, "/Parent 6 0 R")},
                            {6, Node({5}, 1, "/Parent 5 0 R")},
                            {7, Page(5)}});
    EXPECT_EQ(loop.NumberOf(loop->GetPagesRoot()), 6);

    // A lone node without Parent is taken too.
    CPageTreeDocument lone({{1, "<< /Type /Catalog >>"}, {7, Node({8}, 1)}, {8, Page(7)}});
    EXPECT_EQ(lone->GetPageCount(), 1);

    CPageTreeDocument none({{1, "<< /Type /Catalog >>"}, {4, "<< /Type /Page >>"}});
    ValueTest::ExpectCheckError([&] { none->GetPageCount(); }, Quillon::ERR_QUILLON_INVALID_FILE,
                                &Quillon::MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
    // Nothing is kept of the failed search.
    ValueTest::ExpectCheckError([&] { none->GetPagesRoot(); }, Quillon::ERR_QUILLON_INVALID_FILE,
                                &Quillon::MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
}

TEST(CPdfDocumentPages, KidsWithoutATypeAreTheirPagesAndNodes)
{
    // The walk reads an untyped kid as the repair does: a node when it has
    // Kids, else a page, which keeps its content.
    CPageTreeDocument document({{1, Catalog()},
                                {2, Node({3, 4}, 3)},
                                {3, "<< /Parent 2 0 R /Contents 9 0 R >>"},
                                {4, "<< /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>"},
                                {5, Page(4)},
                                {6, "<< /Parent 4 0 R /Contents 9 0 R >>"},
                                {9, "<< /Length 0 >>"}});
    const std::int32_t objects = document->GetObjectsManager().GetObjectCount();
    const std::int32_t expected[] = {3, 5, 6};
    for (std::int32_t index = 0; index < 3; ++index) {
        IPageObject* page = document->GetPage(index);
        EXPECT_EQ(document.NumberOf(page), expected[index]) << index;
        EXPECT_EQ(page->GetContentsCount(), index == 1 ? 0 : 1) << index;
    }
    EXPECT_EQ(TypifiedTest::NameAt(*document.Dictionary(3), "Type"), "Page");
    EXPECT_EQ(TypifiedTest::NameAt(*document.Dictionary(4), "Type"), "Pages");
    EXPECT_EQ(TypifiedTest::NameAt(*document.Dictionary(6), "Type"), "Page");
    EXPECT_EQ(document->GetPageCount(), 3);
    // No blank page took a kid's place: only the three pages' Resources are
    // new.
    EXPECT_EQ(document->GetObjectsManager().GetObjectCount(), objects + 3);
}

TEST(CPdfDocumentPages, PagesHandedOutOutliveARepairOfTheTree)
{
    // The inner node claims 100 pages: fetching the second page repairs the
    // tree and starts the cache anew.
    CPageTreeDocument document(
        {{1, Catalog()}, {2, Node({4, 3}, 101)}, {3, Page(2)}, {4, Node({5}, 100, "/Parent 2 0 R")}, {5, Page(4)}});
    IPageObject* first = document->GetPage(0);
    ASSERT_EQ(document.NumberOf(first), 5);
    EXPECT_EQ(document.NumberOf(document->GetPage(1)), 3);
    ASSERT_EQ(document->GetPageCount(), 2);
    // The host's pointer still reads its page, and the cache hands out the
    // same page again.
    EXPECT_EQ(Box(first->GetMediaBox()), "0 0 0 0");
    EXPECT_EQ(document->GetPage(0), first);

    // So does a reset of the cache by the host.
    Tsl::CPtr<Quillon::IPdfDocument> host(document.Get());
    IPageObject* second = host->GetPage(1);
    host->ResetPageCache();
    EXPECT_EQ(document.NumberOf(second), 3);
    EXPECT_EQ(host->GetPage(1), second);
    EXPECT_EQ(host->FindPage(first), 0);
}

TEST(CPdfDocumentPages, TypedEditsOfANodeReachThePagesFetchedAfter)
{
    CPageTreeDocument document(TenPages());
    Tsl::CPtr<Quillon::AutoTypified::IPageTreeNodeDict> inner =
        document->GetTypifiedFactory()->CreateTypifiedFromObject<Quillon::AutoTypified::CPageTreeNodeDictImpl>(
            document.Object(4));
    EXPECT_EQ(Box(document->GetPage(5)->GetMediaBox()), "0 0 612 792");
    // A MediaBox and a CropBox given to the inner node after a page under it
    // was fetched.
    inner->SetMediaBox(Quillon::CPdfRect{.Left = 0, .Top = 200, .Right = 100, .Bottom = 0});
    EXPECT_EQ(Box(document->GetPage(6)->GetMediaBox()), "0 0 100 200");
    inner->SetCropBox(Quillon::CPdfRect{.Left = 1, .Top = 50, .Right = 50, .Bottom = 1});
    EXPECT_EQ(Box(document->GetPage(7)->GetCropBox()), "1 1 50 50");
    // The pages of the other node still take the root's.
    EXPECT_EQ(Box(document->GetPage(4)->GetMediaBox()), "0 0 612 792");
    inner->RemoveMediaBox();
    EXPECT_EQ(Box(document->GetPage(8)->GetMediaBox()), "0 0 612 792");

    // The last page of the first node moves to the front of the second
    // through the typed Kids: the pages keep their order, but the walk's way
    // down to page 13 is no longer where the pages after it stand.
    Tsl::CPtr<Quillon::AutoTypified::IPageTreeNodeDict> first =
        document->GetPagesRoot()->GetKids()->GetPageTreeNodeDictAt(0);
    Tsl::CPtr<IPageObject> moved = first->GetKids()->GetPageObjectAt(4);
    first->GetKids()->RemoveAt(4);
    first->SetCount(4);
    inner->GetKids()->InsertPageObjectAt(0, moved.Get());
    inner->SetCount(6);
    EXPECT_EQ(document.NumberOf(document->GetPage(9)), 14);
    EXPECT_EQ(document.NumberOf(document->GetPage(3)), 8);
}

TEST(CPdfDocumentPages, ResettingTheObjectsForgetsPagesAndTrailer)
{
    CPageTreeDocument document(TenPages());
    document->GetPage(3);
    Quillon::AutoTypified::IFileTrailerDict* trailer = document->GetTrailer();
    document->ResetObjects();
    EXPECT_EQ(document->GetPageCacheSize(), 0);
    EXPECT_NE(document->GetTrailer(), trailer);
    EXPECT_FALSE(document->GetTrailer()->GetRoot());
    EXPECT_EQ(
        Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document->GetTrailer())->GetDictionary()->GetCount(), 0);
}

TEST(CPdfDocumentPages, APageWrittenIntoItsParentsKidsIsFetchedAndPacked)
{
    CPageTreeDocument document({{1, Catalog()},
                                {2, "<< /Type /Pages /Count 2 /Kids [<< /Type /Page /Contents 4 0 R >> 3 0 R] >>"},
                                {3, Page(2)},
                                {4, "<< /Length 0 >>"}});
    ASSERT_EQ(document->GetPageCount(), 2);
    // The page is given an object of its own, which Kids then names.
    IPageObject* direct = document->GetPage(0);
    EXPECT_EQ(document.NumberOf(direct), 5);
    const Quillon::CPdfValue* kid = document.Dictionary(2)->Lookup(Quillon::AutoTypified::Key_Kids)->AsArray()->GetAt(0);
    EXPECT_EQ(kid->GetType(), Quillon::PdfValueObjRef);
    document->PackPageObjects(0);
    EXPECT_TRUE(document.Object(4)->IsSerialized());
    EXPECT_EQ(document.NumberOf(document->GetPage(1)), 3);
}

TEST(CPdfDocumentPages, PackingMovesAPagesObjectsToTheStore)
{
    CPageTreeDocument document(TenPages());
    IPageObject* page = document->GetPage(0);
    Tsl::CPtr<Quillon::IPdfObject> pageObject = page->GetObject();
    document->PackPageObjects(0);
    EXPECT_TRUE(pageObject->IsSerialized());
    EXPECT_TRUE(document.Object(2)->IsSerialized());
    // Everything reads back.
    EXPECT_EQ(Box(document->GetPage(0)->GetMediaBox()), "0 0 612 792");
    EXPECT_FALSE(pageObject->IsSerialized());
}

TEST(CPdfDocumentPages, PackingMovesAnObjectNamedByEveryPageOnce)
{
    // Each of the 20,000 pages names the root as its Parent, so the walk
    // meets the root 20,000 times; loading it back from the store each time
    // only to store it again cost seconds a thousand pages.
    constexpr std::int32_t Pages = 20000;
    CPageTreeDocument document(FlatTree(Pages));
    document->GetPage(0);
    const auto start = std::chrono::steady_clock::now();
    document->PackPageObjects(0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    EXPECT_TRUE(document.Object(2)->IsSerialized());
    EXPECT_TRUE(document.Object(2 + Pages)->IsSerialized());
    EXPECT_EQ(document->GetPageCount(), Pages);
}

// A tree of every shape the walk down it meets: a page, a chain of three
// nodes that hand down a MediaBox and a CropBox, a kid that is no page, a
// node of 25 pages whose Parents are wrong (it is split on the way), a node
// written into the root's Kids, and a page without Parent. 35 pages.
std::map<std::int32_t, std::string> MixedTree()
{
    std::map<std::int32_t, std::string> objects{
        {1, Catalog()},
        {2, "<< /Type /Pages /MediaBox [0 0 100 100] /Count 35 /Kids [3 0 R 4 0 R 5 0 R "
            "<< /Type /Pages /Count 2 /Kids [41 0 R 42 0 R] >> 6 0 R] >>"},
        {3, Page(2)},
        {4, Node({10, 11, 7}, 6, "/Parent 2 0 R /MediaBox [0 0 200 200]")},
        {7, "<< /Type /Pages /Parent 4 0 R /Count 4 /Kids [12 0 R 0 8 0 R] >>"},
        {8, Node({13, 14}, 2, "/Parent 7 0 R /CropBox [1 1 5 5]")},
        {6, "<< /Type /Page >>"},
        {41, Page(2)},
        {42, Page(2)}};
    for (std::int32_t page : {10, 11})
        objects[page] = Page(4);
    objects[12] = Page(7);
    objects[13] = Page(8);
    objects[14] = Page(8);
    std::string kids;
    for (std::int32_t page = 15; page < 40; ++page) {
        objects[page] = Page(2);
        kids += std::to_string(page) + " 0 R ";
    }
    objects[5] = "<< /Type /Pages /Parent 2 0 R /Count 25 /Kids [" + kids + "] >>";
    return objects;
}

// What a page fetched from the document is: its object number (0 for a page
// made in place of a kid that is no page), its boxes, and whether its Parent
// holds it.
std::string Described(const CPageTreeDocument& document, IPageObject* page, std::int32_t lastNumber)
{
    const std::int32_t number = document.NumberOf(page);
    std::string text = std::to_string(number > lastNumber ? 0 : number) + " " + Box(page->GetMediaBox()) + " / " +
                       Box(page->GetCropBox());
    Tsl::CPtr<Quillon::AutoTypified::IPageTreeNodeDict> parent = page->GetParent();
    if (parent) {
        bool held = false;
        Tsl::CPtr<Quillon::AutoTypified::IPageTreeItemArray> kids = parent->GetKids();
        for (std::int32_t index = 0; kids && index < kids->GetCount() && !held; ++index) {
            Tsl::CPtr<IPageObject> kid = kids->GetPageObjectAt(index);
            held = kid && kid->GetUniqueId() == page->GetUniqueId();
        }
        text += held ? " held" : " not held";
    }
    return text;
}

TEST(CPdfDocumentPages, PagesFetchedInAnyOrderAreThoseAWalkFromTheRootFinds)
{
    const std::map<std::int32_t, std::string> objects = MixedTree();
    constexpr std::int32_t Pages = 35;
    constexpr std::int32_t LastNumber = 42;
    // Each page fetched first from a document of its own: the walk from the
    // root.
    std::vector<std::string> alone;
    for (std::int32_t index = 0; index < Pages; ++index) {
        CPageTreeDocument document(objects);
        alone.push_back(Described(document, document->GetPage(index), LastNumber));
    }
    EXPECT_EQ(alone[0], "3 0 0 100 100 / 0 0 100 100 held");
    EXPECT_EQ(alone[4], "0 0 0 200 200 / 0 0 200 200 held");
    EXPECT_EQ(alone[5], "13 0 0 200 200 / 1 1 5 5 held");
    // Under the node written into the root's Kids, which the walk gives an
    // object of its own that its pages then name.
    EXPECT_EQ(alone[32], "41 0 0 100 100 / 0 0 100 100 held");
    EXPECT_EQ(alone[34], "6 0 0 100 100 / 0 0 100 100 held");

    std::vector<std::int32_t> forward(Pages);
    std::iota(forward.begin(), forward.end(), 0);
    std::vector<std::int32_t> backward(forward.rbegin(), forward.rend());
    std::vector<std::int32_t> strided;
    for (std::int32_t step = 0; step < Pages; ++step)
        strided.push_back(step * 13 % Pages);
    std::vector<std::int32_t> pairs;
    for (std::int32_t index = 0; index + 1 < Pages; index += 2) {
        pairs.push_back(index + 1);
        pairs.push_back(index);
    }
    pairs.push_back(Pages - 1);
    const std::pair<const char*, std::vector<std::int32_t>> orders[] = {
        {"forward", forward}, {"backward", backward}, {"strided", strided}, {"pairs swapped", pairs}};
    for (const auto& [name, order] : orders) {
        SCOPED_TRACE(name);
        CPageTreeDocument document(objects);
        for (std::int32_t index : order)
            EXPECT_EQ(Described(document, document->GetPage(index), LastNumber), alone[index]) << index;
    }
}

TEST(CPdfDocumentPages, PagesFetchedAfterTheTreeChangedAreWhereItPutsThem)
{
    CPageTreeDocument document(MixedTree());
    for (std::int32_t index = 0; index < 20; ++index)
        document->GetPage(index);
    const std::int32_t blank = document.NumberOf(document->GetPage(4));
    // Page 11 leaves node 4; page 39, not fetched yet, moves from the end of
    // node 5 to the end of node 8, under the CropBox there.
    auto kidsOf = [&document](std::int32_t number) {
        return document.Dictionary(number)->GetResolvedValue(Key_Kids, document.Get())->AsArray();
    };
    auto setCount = [&document](std::int32_t number, std::int64_t count) {
        document.Dictionary(number)->SetAt(Key_Count, Quillon::CPdfInt::Create(count).Get());
    };
    kidsOf(4)->RemoveAt(1);
    Quillon::CPdfArray* wide = kidsOf(5);
    Tsl::CPtr<Quillon::CPdfValue> moved(wide->GetAt(wide->GetSize() - 1));
    wide->RemoveAt(wide->GetSize() - 1);
    kidsOf(8)->Add(moved.Get());
    document.Dictionary(39)->RemoveKey(Quillon::AutoTypified::Key_Parent);
    for (const auto& [number, count] : {std::pair{2, 34}, {4, 6}, {5, 24}, {7, 5}, {8, 3}})
        setCount(number, count);
    document->ResetPageCache();

    std::vector<std::int32_t> expected{3, 10, 12, blank, 13, 14, 39};
    for (std::int32_t page = 15; page < 39; ++page)
        expected.push_back(page);
    expected.insert(expected.end(), {41, 42, 6});
    ASSERT_EQ(document->GetPageCount(), 34);
    for (std::int32_t index = 33; index >= 0; --index)
        EXPECT_EQ(document.NumberOf(document->GetPage(index)), expected[index]) << index;
    EXPECT_EQ(Box(document->GetPage(6)->GetMediaBox()), "0 0 200 200");
    EXPECT_EQ(Box(document->GetPage(6)->GetCropBox()), "1 1 5 5");
}

// A chain of `depth` nodes, each over three pages and the next node.
std::map<std::int32_t, std::string> DeepChain(std::int32_t depth)
{
    std::map<std::int32_t, std::string> objects{{1, Catalog()}};
    std::int32_t page = depth + 2;
    for (std::int32_t level = 0; level < depth; ++level) {
        const std::int32_t node = level + 2;
        std::string kids;
        for (std::int32_t kid = 0; kid < 3; ++kid, ++page) {
            objects[page] = Page(node);
            kids += std::to_string(page) + " 0 R ";
        }
        if (level + 1 < depth)
            kids += std::to_string(node + 1) + " 0 R";
        objects[node] = "<< /Type /Pages /Count " + std::to_string(3 * (depth - level)) + " /Kids [" + kids + "]" +
                        (level ? " /Parent " + std::to_string(node - 1) + " 0 R" : " /MediaBox [0 0 10 10]") + " >>";
    }
    return objects;
}

// A root over `pairs` pairs of kids that no regrouping narrows: a page, then
// a node of four pages (of another size class). The pages are numbered from
// 3 in their order, the nodes after them.
std::map<std::int32_t, std::string> AlternatingRoot(std::int32_t pairs)
{
    std::map<std::int32_t, std::string> objects{{1, Catalog()}};
    std::int32_t page = 3;
    std::int32_t node = 3 + 5 * pairs;
    std::string kids;
    for (std::int32_t pair = 0; pair < pairs; ++pair, ++node) {
        objects[page] = Page(2);
        kids += std::to_string(page++) + " 0 R " + std::to_string(node) + " 0 R ";
        objects[node] = Node({page, page + 1, page + 2, page + 3}, 4, "/Parent 2 0 R");
        for (std::int32_t kid = 0; kid < 4; ++kid)
            objects[page++] = Page(node);
    }
    objects[2] = "<< /Type /Pages /Count " + std::to_string(5 * pairs) + " /Kids [" + kids + "] >>";
    return objects;
}

TEST(CPdfDocumentPages, FetchingEveryPageIsWorkInProportionToThePages)
{
    // Pages looked up from the root each would pass 6,000 x 1,000 kids of
    // the chain and 20,000 x 1,000 of the root, and climb the chain from
    // every page; the work counted is kids passed, read or moved by the
    // regrouping of a wide node, and nodes entered or climbed. A wide root
    // that cannot be narrowed is read for its regrouping once, not at every
    // page.
    struct TShape {
        const char* name;
        std::map<std::int32_t, std::string> objects;
        std::int32_t firstPage;
    };
    const TShape shapes[] = {{"a chain 2,000 deep", DeepChain(2000), 2002},
                             {"a root of 20,000 kids", FlatTree(20000), 3},
                             {"a root of 2,000 kids that stays wide", AlternatingRoot(1000), 3}};
    for (const TShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        CPageTreeDocument document(shape.objects);
        const std::int32_t pages = document->GetPageCount();
        for (std::int32_t index = 0; index < pages; ++index)
            ASSERT_EQ(document.NumberOf(document->GetPage(index)), shape.firstPage + index);
        EXPECT_LE(document->GetPageWalkSteps(), 8 * std::int64_t{pages}) << document->GetPageWalkSteps();
        EXPECT_EQ(Box(document->GetPage(pages - 1)->GetMediaBox()), shape.firstPage == 3 ? "0 0 0 0" : "0 0 10 10");
    }
}

} // namespace

namespace {

using namespace PageTreeTest;

// Walks that start from the document itself: its typed trailer leads to the
// catalog, and a page is found by its index.
TEST(CPdfDocumentWalks, TheTrailerWalkReachesEveryObjectOfTheTree)
{
    CPageTreeDocument document({{1, Catalog()}, {2, Node({3, 4}, 2)}, {3, Page(2)}, {4, Page(2)}, {9, "<< >>"}});
    Tsl::CHashTable<std::int64_t> ids;
    Quillon::FindUsedObjects(document.Get(), ids);
    for (std::int32_t number = 1; number <= 4; ++number)
        EXPECT_TRUE(ids.Contains(document.Object(number)->GetUniqueId())) << number;
    EXPECT_FALSE(ids.Contains(document.Object(9)->GetUniqueId()));
}

TEST(CPdfDocumentWalks, APageImportsByItsIndexWithWhatItUses)
{
    CPageTreeDocument source({{1, Catalog()},
                              {2, Node({3, 4}, 2)},
                              {3, Page(2, "/Contents 5 0 R")},
                              {4, Page(2, "/Contents 6 0 R")},
                              {5, "<< /Length 0 >>"},
                              {6, "<< /Length 0 >>"}});
    Tsl::CPtr<Quillon::CDocument> target(ValueTest::MakeDocument());
    target->GetObjectsManager().ImportObjectWithDependencies(source.Get(), 1, false);
    auto imported = [&](std::int32_t number) {
        return target->GetObjectsManager().GetObjectByUniqueId(source.Object(number)->GetUniqueId()) != nullptr;
    };
    EXPECT_TRUE(imported(4));
    EXPECT_TRUE(imported(6));
    EXPECT_FALSE(imported(3));
    EXPECT_FALSE(imported(5));
    ErrorTest::ExpectInternalError(
        [&] { target->GetObjectsManager().ImportObjectWithDependencies(source.Get(), 2, false); });
}

} // namespace

namespace {

Tsl::CPtr<Quillon::IPdfDocument> OpenCorpusFile(const char* path, Tsl::CPtr<Tsl::CFile>& file)
{
    file = new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(std::string(QUILLON_TESTS_DIR) + "/corpus/" + path),
                          Tsl::CFile::OPEN_READ);
    Tsl::CPtr<Quillon::IPdfServices> services = Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    Tsl::CPtr<Quillon::IPdfParsingParams> params =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    return services->OpenDocument(file.Get(), params.Get(), nullptr, nullptr, nullptr, nullptr, nullptr);
}

Tsl::CArray<std::int32_t> Ranges(std::initializer_list<std::int32_t> values)
{
    Tsl::CArray<std::int32_t> ranges;
    for (std::int32_t value : values)
        ranges.Add(value);
    return ranges;
}

TEST(CPdfDocumentSignatures, ObjectsInsideTheSignedRangesPass)
{
    struct CCase {
        const char* file;
        std::initializer_list<std::int32_t> ranges;
        bool valid;
    };
    const CCase cases[] = {
        // Signed by Acrobat: the ranges leave out only the signature's value.
        {"qpdf/qpdf/qtest/qpdf/digitally-signed.pdf", {0, 59599, 64087, 4759}, true},
        // Ranges that cover nearly nothing: the objects still pass, as they
        // lie in the revision that holds the signature the form's field
        // names (which only a signature found through the form can tell).
        {"qpdf/qpdf/qtest/qpdf/digitally-signed.pdf", {0, 100}, true},
        // No interactive form: the catalog's whole graph is walked.
        {"sample-files/001-trivial/minimal-document.pdf", {0, 16978}, true},
        {"sample-files/001-trivial/minimal-document.pdf", {0, 100}, false},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.file);
        Tsl::CPtr<Tsl::CFile> file;
        Tsl::CPtr<Quillon::IPdfDocument> document = OpenCorpusFile(test.file, file);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->RunDigitalSignatureValidator(Ranges(test.ranges)), test.valid);
    }
    Tsl::CPtr<Tsl::CFile> file;
    Tsl::CPtr<Quillon::IPdfDocument> document = OpenCorpusFile(cases[0].file, file);
    ErrorTest::ExpectInternalError([&] { document->RunDigitalSignatureValidator(Ranges({0, 100, 200})); });
}

} // namespace
