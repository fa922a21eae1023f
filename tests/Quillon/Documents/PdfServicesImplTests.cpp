/*
 * Exercises the services object through creation, argument checks, new documents, probing and
 * opening, mostly on small PDFs built as text in memory. A test lets Pages write the catalog, page
 * tree and pages, adds a cross-reference table or stream, and hands the text over through
 * MemoryFile. ParsingParams decides whether damage may be repaired. Callback classes play the
 * host: they supply passwords or answers and record what they hear, which matters because a failed
 * open gives back a null document and reports its reason there. The services object is shared by
 * the whole process, so the tests all work on the same one.
 */
#include "EncodeTestSupport.h"
#include "ErrorTestSupport.h"
#include "FileReaderTestSupport.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "Objects/PdfObjectsManager.h"
#include "Documents/PdfDocumentImpl.h"
#include "Documents/PdfServicesImpl.h"
#include "PdfTextBuilder.h"
#include "Quillon/Document.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfServices.h"
#include "Quillon/PdfWarningCallback.h"
#include "Base/QuillonMessages.h"
#include "Tsl/File.h"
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

TEST(CPdfServicesImpl, IsOneObjectPerProcess)
{
    Tsl::CPtr<IPdfServices> first = Services();
    // A bare address that adds no reference and is only compared, so the reset on the next line
    // really drops this test's hold on the object.
    const IPdfServices* address = first.Get();
    first = nullptr;
    // Released by every host, it stays: the next creation answers it again.
    EXPECT_EQ(Services().Get(), address);

    constexpr int Threads = 8;
    // Sized before the threads start, so each thread writes its own slot and the vector never
    // reallocates under them. No lock is needed.
    std::vector<const IPdfServices*> seen(Threads);
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
        threads.emplace_back([&seen, i] { seen[i] = Services().Get(); });
    for (std::thread& thread : threads)
        thread.join();
    // The set folds equal addresses together: eight threads that saw one object leave one element,
    // and a second object would leave two.
    EXPECT_EQ(std::set<const IPdfServices*>(seen.begin(), seen.end()), std::set<const IPdfServices*>{address});
}

TEST(CPdfServicesImpl, RequiredArgumentsAreCheckedFirst)
{
    Tsl::CPtr<IPdfServices> services = Services();
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    Tsl::CPtr<Quillon::IPdfSavingParams> saving =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    // A real document goes into the calls below that take one beside the null, so that the null
    // argument is what gets refused.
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
    // Called on the implementation class directly, as a static function. Either argument being
    // null is refused on its own.
    ErrorTest::ExpectInternalError([&] { Quillon::CPdfServicesImpl::EnsureOutputIntent(document.Get(), nullptr); });
    ErrorTest::ExpectInternalError([&] { Quillon::CPdfServicesImpl::EnsureOutputIntent(nullptr, saving.Get()); });
}

// A null source means there is nothing to append and counts as success, while a null target is
// refused as an internal error.
TEST(CPdfServicesImpl, AppendingNothingSucceedsAtOnce)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    EXPECT_TRUE(Services()->AppendDocument(document.Get(), nullptr, nullptr));
}

} // namespace

namespace {

TEST(CPdfServicesImpl, ANewDocumentHasACatalogAndAnEmptyPageTree)
{
    Tsl::CPtr<Quillon::IPdfDocument> document = Services()->CreateDocument(nullptr);
    ASSERT_TRUE(document);
    // No font services were passed in, yet the document has some. The end of this test covers the
    // case where the caller brings its own.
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
    // The page tree root is an object of the document but not a page, so the search answers -1.
    EXPECT_EQ(document->FindPageObject(object.Get()), -1);

    // The host's font services are the document's.
    Tsl::CPtr<Tsl::IObject> fontServices = Quillon::CPdfServicesImpl::CreateFontServices();
    EXPECT_EQ(Services()->CreateDocument(fontServices.Get())->GetFontServices(), fontServices.Get());
}

} // namespace

namespace {

using QuillonTest::CPdfTextBuilder;

// The length comes from the string and not from a terminator, so compressed stream data with zero
// bytes in it goes in whole.
Tsl::CPtr<Tsl::CMemoryFile> MemoryFile(const std::string& bytes)
{
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    file->Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return file;
}

Tsl::CPtr<Tsl::CFile> CorpusFile(const char* path)
{
    return Tsl::CPtr<Tsl::CFile>(new Tsl::CFile(
        Tsl::CUnicodeString::FromUtf8(std::string(QUILLON_TESTS_DIR) + "/corpus/" + path), Tsl::CFile::OPEN_READ));
}

// Repair is on unless a test turns it off to see damage fail the open.
Tsl::CPtr<Quillon::IPdfParsingParams> ParsingParams(bool allowRepair = true)
{
    Tsl::CPtr<Quillon::IPdfParsingParams> params =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    params->SetAllowRepair(allowRepair);
    return params;
}

// A catalog, a root and the pages.
CPdfTextBuilder& Pages(CPdfTextBuilder& builder, int pages)
{
    // Objects 1 and 2 are the catalog and the page tree root, so pages are numbered from 3. Two
    // pages give the kids "3 0 R 4 0 R " and leave 5 as the next free number. A caller that adds
    // objects or a /Size has to count from there.
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    builder.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int i = 0; i < pages; ++i)
        builder.Object(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    return builder;
}

// Answers the passwords in turn, then gives up.
class CPasswords final : public Quillon::IPdfWarningCallback {
public:
    explicit CPasswords(std::vector<std::string> passwords) : m_passwords(std::move(passwords)) {}
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException* error) override
    {
        // Only the identifier is kept, so a test can compare the whole list and also notice an
        // error reported twice.
        errors.push_back(error->GetError().GetId());
        return 0;
    }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage&) override { return 0; }
    std::int32_t RequestPassword(Tsl::CUnicodeString& password) override
    {
        // Each request uses up one password. With "wrong" and "user", the first request gets
        // "wrong", the second "user", and a third would be told to give up.
        if (m_passwords.empty())
            return Quillon::PdfPasswordGiveUp;
        password = Tsl::CUnicodeString::FromUtf8(m_passwords.front());
        m_passwords.erase(m_passwords.begin());
        return 0;
    }
    std::vector<std::string> errors;

private:
    // Private, so the object cannot live on the stack or be deleted directly by a test; it is made
    // with new and held by a CPtr.
    ~CPasswords() override = default;
    std::vector<std::string> m_passwords;
};

TEST(CPdfServicesImpl, AProbeLooksForCrossReferenceDataOnly)
{
    CPdfTextBuilder builder;
    Pages(builder, 2).Table("/Size 5 /Root 1 0 R").StartXref();
    Tsl::CPtr<Tsl::CMemoryFile> file = MemoryFile(builder.Text());
    // The flags start as true, so reading false afterwards proves that the probe wrote them.
    bool flags[3] = {true, true, true};
    EXPECT_TRUE(Services()->ProbeDocument(file.Get(), &flags[0], &flags[1], &flags[2]));
    EXPECT_FALSE(flags[0] || flags[1] || flags[2]);
    // Each flag pointer may be null when the caller does not want the answer.
    EXPECT_TRUE(Services()->ProbeDocument(file.Get(), nullptr, nullptr, nullptr));

    // The probe answers false for a file without any cross-reference data.
    CPdfTextBuilder none;
    Pages(none, 1);
    Tsl::CPtr<Tsl::CMemoryFile> noXref = MemoryFile(none.Text());
    // Set again so that the check after the call can show that a probe answering false leaves the
    // flag as it was.
    flags[0] = true;
    EXPECT_FALSE(Services()->ProbeDocument(noXref.Get(), &flags[0], nullptr, nullptr));
    EXPECT_TRUE(flags[0]);

    // Nor does it raise for a file without a header.
    Tsl::CPtr<Tsl::CMemoryFile> noHeader = MemoryFile("no header here\nstartxref\n0\n%%EOF\n");
    EXPECT_FALSE(Services()->ProbeDocument(noHeader.Get(), &flags[0], nullptr, nullptr));
    EXPECT_TRUE(flags[0]);
}

TEST(CPdfServicesImpl, OpeningReadsTheFileIntoANewDocument)
{
    CPdfTextBuilder builder("1.6");
    // A trailer that names no catalog: the read repairs by scanning.
    Pages(builder, 3).Table("/Size 6").StartXref();
    Tsl::CPtr<Tsl::CMemoryFile> file = MemoryFile(builder.Text());
    bool flags[3] = {true, true, true};
    Tsl::CPtr<Quillon::IPdfDocument> document =
        Services()->OpenDocument(file.Get(), ParsingParams().Get(), nullptr, nullptr, &flags[0], &flags[1], &flags[2]);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetPageCount(), 3);
    EXPECT_NE(document->GetSavingParams(), nullptr);
    // The version is the 1.6 given to the builder, and it survives the repair.
    EXPECT_EQ(Tsl::CheckedCast<Quillon::IDocument>(document.Get())->GetVersion(), Quillon::PdfVersion_1_6);
    EXPECT_FALSE(flags[0] || flags[1] || flags[2]);

    // Without repair the damage fails the read: no document, and the host's
    // callback hears why.
    Tsl::CPtr<CPasswords> callback(new CPasswords({}));
    // A refused read gives back a null document instead of raising. The callback has no passwords
    // because it serves only to record the error.
    EXPECT_FALSE(Services()->OpenDocument(file.Get(), ParsingParams(false).Get(), callback.Get(), nullptr, nullptr,
                                          nullptr, nullptr));
    EXPECT_EQ(callback->errors, std::vector<std::string>{"ERR_QUILLON_INVALID_FILE"});
}

// The document keeps the callback it was opened with: damage that a read
// after the open meets (here a predictor row cut short) is heard there, and
// a host that answers with an error gets ERR_QUILLON_BAD_STREAM.
TEST(CPdfServicesImpl, ReadsAfterTheOpenWarnThroughTheCallbackOfTheOpen)
{
    // Two rows of three bytes, the second cut short by one byte.
    const std::string predicted = EncodeTest::PngUp("abcdef", 3);
    // A PNG row starts with a filter byte, so two rows of three take 8 bytes, and dropping the
    // last leaves 7. The cut is made before compression, so the Flate data is whole and only the
    // predictor meets the damage. The second row then decodes to "de".
    const std::string data = EncodeTest::Flate(predicted.substr(0, predicted.size() - 1));
    CPdfTextBuilder builder("1.5");
    // No page refers to object 4, so opening the file has no need to decode it, and the damage
    // waits for the explicit read below.
    Pages(builder, 1).Stream(4, "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 3 >>", data);
    builder.Table("/Size 5 /Root 1 0 R").StartXref();
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        Tsl::CPtr<Tsl::CMemoryFile> file = MemoryFile(builder.Text());
        Tsl::CPtr<QuillonTest::CRecordingCallback> callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
        callback->warningAnswer = answer;
        Tsl::CPtr<Quillon::IPdfDocument> document = Services()->OpenDocument(
            file.Get(), ParsingParams().Get(), callback.Get(), nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(document);
        // Nothing may have been heard yet; otherwise the warning checked later could stem from the
        // open and not from the read.
        ASSERT_TRUE(callback->warnings.empty());
        auto* pdf = Tsl::CheckedCast<Quillon::CPdfDocument>(document.Get());
        Tsl::CPtr<Quillon::CPdfObject> object = pdf->GetObjectsManager().GetObject(4, 0);
        ASSERT_TRUE(object);
        // A dynamic_cast gives null for another kind of stream, so the assertion reports it and
        // ends the test.
        auto* stream = dynamic_cast<Quillon::CPdfObjectStream*>(object->GetStream());
        ASSERT_NE(stream, nullptr);
        Quillon::CByteArray decoded;
        const std::string error = QuillonTest::CheckErrorOf([&] { stream->ReadDecodedData(decoded, 1 << 20); });
        // The warning is heard once whichever way the host answers. The answer only decides
        // whether the read goes on with the five bytes it has or fails.
        EXPECT_EQ(callback->warnings, std::vector<std::string>{"MSG_QUILLON_SHORT_PREDICTOR_ROW"});
        if (answer == 0) {
            EXPECT_EQ(error, "none");
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded.GetData()), decoded.GetSize()), "abcde");
        } else {
            // Only the first 22 characters are compared, exactly the length of the identifier, so
            // any text after it does not matter.
            EXPECT_EQ(error.substr(0, 22), "ERR_QUILLON_BAD_STREAM");
        }
    }
}

TEST(CPdfServicesImpl, TheSecondFlagTellsOfACompressedKey)
{
    CPdfTextBuilder builder("1.5");
    Pages(builder, 1).XrefStream(4, "/Root 1 0 R /Compressed true").StartXref();
    Tsl::CPtr<Tsl::CMemoryFile> file = MemoryFile(builder.Text());
    // Each flag starts as the opposite of what is expected, so a flag that was not written fails
    // its check.
    bool flags[3] = {true, false, true};
    Tsl::CPtr<Quillon::IPdfDocument> document =
        Services()->OpenDocument(file.Get(), ParsingParams().Get(), nullptr, nullptr, &flags[0], &flags[1], &flags[2]);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetPageCount(), 1);
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[1]);
    EXPECT_FALSE(flags[2]);
}

TEST(CPdfServicesImpl, AnEncryptedFileOpensWithThePasswordTheHostGives)
{
    struct CCase {
        std::vector<std::string> passwords;
        std::int32_t level; // -1: nothing opens it
    };
    // The four cases are a host that gives up at once, one whose only password fails, one whose
    // second try works, and one that gives the owner password straight away.
    const CCase cases[] = {
        {{}, -1}, {{"wrong"}, -1}, {{"wrong", "user"}, Quillon::PdfAccessUser}, {{"owner"}, Quillon::PdfAccessFull}};
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.passwords.size());
        // Opened anew for each case, so no attempt depends on what an earlier one did with the
        // file.
        Tsl::CPtr<Tsl::CFile> file = CorpusFile("qpdf/qpdf/qtest/qpdf/20-pages.pdf");
        Tsl::CPtr<CPasswords> callback(new CPasswords(test.passwords));
        bool encrypted = false;
        Tsl::CPtr<Quillon::IPdfDocument> document = Services()->OpenDocument(
            file.Get(), ParsingParams().Get(), callback.Get(), nullptr, &encrypted, nullptr, nullptr);
        if (test.level < 0) {
            EXPECT_FALSE(document);
            // The host hears the same single error whether it offered no password or a wrong one.
            EXPECT_EQ(callback->errors, std::vector<std::string>{"ERR_QUILLON_PASSWORD_NOT_FOUND"});
            continue;
        }
        ASSERT_TRUE(document);
        EXPECT_TRUE(encrypted);
        auto* base = Tsl::CheckedCast<Quillon::IDocument>(document.Get());
        EXPECT_EQ(base->GetAccessLevel(), test.level);
        EXPECT_EQ(base->GetEncryptionSettings()->R, 3);
        EXPECT_EQ(document->GetPageCount(), 20);
        // A later owner password raises a user's access.
        document->Authenticate(Tsl::CUnicodeString::FromUtf8("owner"));
        // In the owner case access was full already, and authenticating again must not lower it.
        EXPECT_EQ(base->GetAccessLevel(), Quillon::PdfAccessFull);
    }
}

} // namespace
