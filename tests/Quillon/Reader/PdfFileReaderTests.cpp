// The PDF file reader: the saving parameters it records, the security
// handler read and opened with the host's passwords, the trailer's catalog,
// identifier and document information, and the page tree's root, on files
// written here and on encrypted files of qpdf's test suite.
#include "FileReaderTestSupport.h"
#include "Documents/PdfDocumentImpl.h"
#include "Security/PdfEncryption.Utils.h"
#include "Reader/PdfFileReader.h"
#include "Writer/PdfFileWriterAuto.h"
#include "Security/PdfObjEncryptor.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "Documents/PdfServicesImpl.h"
#include "PdfTextBuilder.h"
#include "Quillon/Encryption.h"
#include "Typified.CatalogDict.h"
#include "Typified.DocumentInformationDict.h"
#include "Typified.FileTrailerDict.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using namespace Quillon;
using QuillonTest::CPdfTextBuilder;

namespace {

// The suite's directory is found from the tests' directory given at compile time, so the tests do
// not depend on the working directory.
const std::filesystem::path QpdfSuite = std::filesystem::path(QUILLON_TESTS_DIR) / "corpus/qpdf/qpdf/qtest/qpdf";

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as they are; a translated one would shift the offsets the
    // cross-reference data names. A file that cannot be opened gives an empty string, and the test
    // then fails on reading it.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Supplies the font services the base class asks for. The private destructor means that a document
// is held through a CPtr, not on the stack.
class CTestPdfDocument final : public CPdfDocument {
public:
    CTestPdfDocument() : CPdfDocument(CPdfServicesImpl::CreateFontServices().Get()) {}

private:
    ~CTestPdfDocument() override = default;
};

// A read of a PDF file in memory by the PDF reader.
struct COpening {
    // The whole read happens here, and the tests look at the results afterwards. The initialisers
    // rely on bytes being declared before file, since file is built from its data and size. By
    // default no password is queued and the repair is allowed; tests of the plain reading pass
    // false for the latter.
    explicit COpening(std::string text, std::vector<std::string> passwords = {}, bool allowRepair = true)
        : bytes(std::move(text)), file(bytes.data(), static_cast<std::int64_t>(bytes.size())),
          document(Tsl::MakeObject<CTestPdfDocument>()),
          params(Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName)),
          callback(Tsl::MakeObject<QuillonTest::CRecordingCallback>())
    {
        // The passwords and the repair flag have to be in place before Read, which asks for
        // passwords and decides on a repair while it runs.
        callback->passwords = std::move(passwords);
        params->SetAllowRepair(allowRepair);
        CPdfFileReader reader(&file, params.Get(), document.Get(), callback.Get());
        ok = reader.Read();
        // The flag and the count of compressed items belong to the reader, which ends with this
        // constructor, so they are copied out now.
        encryptedFlag = reader.GetEncryptedFlag();
        for (const CXrefItem& item : reader.GetItems())
            compressedItems += item.compressed ? 1 : 0;
    }

    // The first error recorded, or an empty string. Most tests compare the whole text, its leading
    // number included, so a change of severity or message shows as well as a change of the error's
    // name.
    std::string Error() const { return callback->errors.empty() ? "" : callback->errors.front(); }
    AutoTypified::IFileTrailerDict& Trailer() const { return *document->GetTrailer(); }
    std::int32_t RootNumber() const
    {
        const Tsl::CPtr<AutoTypified::ICatalogDict> root = Trailer().GetRoot();
        // -1 stands for a trailer without a catalog, so a comparison with a real object number
        // fails without following a null pointer.
        return root.IsNull() ? -1 : root->GetObject()->GetObjectNumber();
    }
    // The direct value of an object of the document.
    Tsl::CPtr<CPdfValue> Value(std::int32_t number) const
    {
        // Only generation 0 is asked for, which is the one the files written here use. An object
        // the document does not have gives null, which callers check before they use the value.
        Tsl::CPtr<CPdfObject> object = document->GetObjectsManager().GetObject(number, 0);
        return object.IsNull() ? nullptr : object->GetValue();
    }

    std::string bytes;
    Tsl::CMemoryFile file;
    Tsl::CPtr<CTestPdfDocument> document;
    Tsl::CPtr<IPdfParsingParams> params;
    Tsl::CPtr<QuillonTest::CRecordingCallback> callback;
    bool ok = false;
    bool encryptedFlag = false;
    int compressedItems = 0;
};

// One page under catalog 1 and page tree 2, with the information dictionary as object 4, which
// nothing names until a trailer does. The argument replaces the catalog's Pages entry, so an empty
// string gives a catalog without a page tree. The caller adds the cross-reference data, or leaves
// it out to force a repair.
CPdfTextBuilder SmallDocument(const std::string& catalogEntries = "/Pages 2 0 R")
{
    CPdfTextBuilder b("1.4");
    b.Object(1, "<< /Type /Catalog " + catalogEntries + " >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
        .Object(4, "<< /Title (A title) /Producer (the test) >>");
    return b;
}

TEST(CPdfFileReader, ReadsTheTrailerIntoTheTypedTrailerAndRecordsTheSavingOptions)
{
    CPdfTextBuilder b = SmallDocument();
    b.Table("/Size 5 /Root 1 0 R /Info 4 0 R /ID [<0102> <0304>]").StartXref();
    COpening opening(b.Text());
    ASSERT_TRUE(opening.ok) << opening.Error();
    EXPECT_EQ(opening.RootNumber(), 1);
    ASSERT_EQ(opening.Trailer().GetIDCount(), 2);
    Tsl::CArray<unsigned char> id;
    // The index starts at 0, so 1 asks for the second string, <0304>, which is the bytes 3 and 4.
    ASSERT_TRUE(opening.Trailer().GetIDAt(1, id));
    EXPECT_EQ(std::string(id.begin(), id.end()), "\x03\x04");
    ASSERT_FALSE(opening.Trailer().GetInfo().IsNull());
    EXPECT_EQ(opening.Trailer().GetInfo()->GetObject()->GetObjectNumber(), 4);

    IPdfSavingParams* saving = opening.document->GetSavingParams();
    ASSERT_NE(saving, nullptr);
    // The file has a classic table, no object streams, plain contents and no linearization, so
    // each of the four options is recorded as off.
    EXPECT_FALSE(saving->GetCompressStreams());
    EXPECT_FALSE(saving->GetUseObjectStreams());
    EXPECT_FALSE(saving->GetUseXrefStream());
    EXPECT_FALSE(saving->GetLinearize());
    // A file without an Encrypt entry has no encryption settings at all, and grants full access.
    EXPECT_EQ(opening.document->GetEncryptionSettings(), nullptr);
    EXPECT_EQ(opening.document->GetAccessLevel(), PdfAccessFull);
}

TEST(CPdfFileReader, AFileWithACrossReferenceStreamKeepsItForItsSaves)
{
    CPdfTextBuilder b("1.5");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // Object 2, the page tree, lies inside object stream 3 and has no header of its own in the
    // file.
    b.ObjectStream(3, {{2, "<< /Type /Pages /Kids [] /Count 0 >>"}});
    // The row {2, 'c', 3, 0} places object 2 in object stream 3 at index 0. The rows with a number
    // alone leave the position to the builder; row 4 is the cross-reference stream itself.
    b.XrefStream(4, "/Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2, 'c', 3, 0}, {3}, {4}});
    b.StartXref();
    COpening opening(b.Text());
    ASSERT_TRUE(opening.ok) << opening.Error();
    EXPECT_TRUE(opening.document->GetSavingParams()->GetUseXrefStream());
    EXPECT_EQ(opening.RootNumber(), 1);
    // The object inside the object stream loads from it.
    ASSERT_FALSE(opening.Value(2).IsNull());
    EXPECT_EQ(opening.Value(2)->GetType(), PdfValueDictionary);
}

TEST(CPdfFileReader, APageTreeRootThatIsNotInTheFileIsDamage)
{
    // Pages has to be a reference to an object that the file holds. A missing entry, a dictionary
    // written in place and a reference to the absent object 9 are all the same damage to the
    // reader.
    struct TCase {
        const char* name;
        std::string catalog;
    } cases[] = {
        {"no Pages", ""},
        {"Pages a direct dictionary", "/Pages << /Type /Pages /Kids [] /Count 0 >>"},
        {"Pages an object that is not in the file", "/Pages 9 0 R"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPdfTextBuilder b = SmallDocument(c.catalog);
        b.Table("/Size 5 /Root 1 0 R").StartXref();
        // With the repair off, the error of the check itself comes out instead of being mended.
        COpening strict(b.Text(), {}, false);
        EXPECT_FALSE(strict.ok);
        EXPECT_EQ(strict.Error(), "2 ERR_QUILLON_INVALID_FILE MSG_QUILLON_PAGES_ROOT_NOT_FOUND");
        // The repair does not check the page tree again.
        COpening repaired(b.Text());
        EXPECT_TRUE(repaired.ok) << repaired.Error();
        EXPECT_EQ(repaired.RootNumber(), 1);
    }
}

// The cross-reference data names, as object 1, an object that is no
// dictionary; the file's last definition of object 1 is the catalog. The
// check finds the damage whatever the kind of the cross-reference data, and
// the repair finds the catalog.
TEST(CPdfFileReader, TheCatalogAndThePageTreeRootAreCheckedForEveryKindOfFile)
{
    for (const bool xrefStream : {false, true}) {
        SCOPED_TRACE(xrefStream ? "cross-reference stream" : "table");
        CPdfTextBuilder b("1.5");
        b.Object(1, "4");
        // This is the place of the first object 1, the number 4. The row below needs it, because
        // object 1 is written a second time as the catalog.
        const std::int64_t broken = b.OffsetOf(1);
        b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
            .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
            .Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        // Row 1 names the first definition by its offset, so sound-looking cross-reference data
        // leads to the wrong value.
        std::vector<QuillonTest::TXrefRow> rows = {{0, 'f', 0, 65535}, {1, 'n', broken}, {2}, {3}};
        if (xrefStream) {
            // The cross-reference stream is object 4 and lists itself; a table is no object, so
            // its file keeps Size 4.
            rows.push_back({4});
            b.XrefStream(4, "/Root 1 0 R", rows);
        } else {
            b.Table("/Size 4 /Root 1 0 R", rows);
        }
        b.StartXref();
        COpening strict(b.Text(), {}, false);
        EXPECT_FALSE(strict.ok);
        // Object 1 is a number and so has no Pages: the damaged catalog shows up as a page tree
        // root that is not found, with the same text for both kinds of file.
        EXPECT_EQ(strict.Error(), "2 ERR_QUILLON_INVALID_FILE MSG_QUILLON_PAGES_ROOT_NOT_FOUND");
        COpening repaired(b.Text());
        ASSERT_TRUE(repaired.ok) << repaired.Error();
        EXPECT_EQ(repaired.RootNumber(), 1);
        ASSERT_FALSE(repaired.Value(1).IsNull());
        EXPECT_EQ(repaired.Value(1)->GetType(), PdfValueDictionary);
        // The page is reached only through the second object 1, so the count shows that the
        // catalog the repair chose is in use.
        EXPECT_EQ(repaired.document->GetPageCount(), 1);
    }
}

TEST(CPdfFileReader, ATableWhoseOffsetsMissTheObjectsIsRepaired)
{
    // The table was written before 400 bytes of comment moved every object
    // out of the reach of the search around an offset.
    const CPdfTextBuilder original = SmallDocument();
    CPdfTextBuilder withTable = original;
    withTable.Table("/Size 5 /Root 1 0 R");
    // The shift is 402 bytes: the percent sign, 400 dashes and the line end.
    const std::string shift = "%" + std::string(400, '-') + "\n";
    // The first 9 bytes, "%PDF-1.4" and its line end, are dropped and written again before the
    // comment. The startxref is corrected by the 402 bytes but the rows are not, so the table
    // itself is found while each of its offsets is 402 too small.
    const std::string text = "%PDF-1.4\n" + shift + withTable.Text().substr(9) + "startxref\n" +
                             std::to_string(withTable.XrefOffset(0) + static_cast<std::int64_t>(shift.size())) +
                             "\n%%EOF\n";
    COpening strict(text, {}, false);
    EXPECT_FALSE(strict.ok);
    // The table can be read, but as its rows lead to no objects it counts as not found.
    EXPECT_EQ(strict.Error(), "2 ERR_QUILLON_INVALID_FILE MSG_QUILLON_XREF_NOT_FOUND");
    COpening repaired(text);
    ASSERT_TRUE(repaired.ok) << repaired.Error();
    EXPECT_EQ(repaired.RootNumber(), 1);
    EXPECT_EQ(repaired.document->GetPageCount(), 1);
}

TEST(CPdfFileReader, AnOlderTrailerWithAnotherRootIsAWarning)
{
    CPdfTextBuilder b = SmallDocument();
    b.Object(5, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Table("/Size 6 /Root 5 0 R");
    // The place of the older table is kept for the Prev entry of the newer one.
    const std::int64_t first = b.XrefOffset(0);
    // The newer table lists object 1 alone and leaves the rest to the older one. Its Root names
    // catalog 1, where the older trailer names 5.
    b.Table("/Size 6 /Root 1 0 R /Prev " + std::to_string(first), {{1}});
    b.StartXref();
    COpening opening(b.Text());
    ASSERT_TRUE(opening.ok) << opening.Error();
    EXPECT_EQ(opening.RootNumber(), 1);
    // The newest trailer decides the catalog, and the host hears of the other one exactly once.
    // The list is compared as a whole, so any further warning fails the test.
    EXPECT_EQ(opening.callback->warnings, std::vector<std::string>{"MSG_QUILLON_DUPLICATE_ROOT"});
}

TEST(CPdfFileReader, AfterARepairTheCatalogOfTheTrailersIsTakenOrElseTheFirstByType)
{
    // Two catalogs; the trailer names the second.
    CPdfTextBuilder b = SmallDocument();
    b.Object(5, "<< /Type /Catalog /Pages 2 0 R /Second true >>");
    // With no table and no startxref the file has to be scanned. The trailer's Root wins over
    // object 1, which comes first and is a catalog too.
    b.Raw("trailer\n<< /Size 6 /Root 5 0 R >>\n%%EOF\n");
    COpening named(b.Text());
    ASSERT_TRUE(named.ok) << named.Error();
    EXPECT_EQ(named.RootNumber(), 5);

    CPdfTextBuilder c = SmallDocument();
    c.Object(5, "<< /Type /Catalog /Pages 2 0 R /Second true >>");
    // Root names object 4, the information dictionary, which is no catalog. The choice then falls
    // to the type, and of the catalogs 1 and 5 the first is taken.
    c.Raw("trailer\n<< /Size 6 /Root 4 0 R >>\n%%EOF\n");
    COpening byType(c.Text());
    ASSERT_TRUE(byType.ok) << byType.Error();
    EXPECT_EQ(byType.RootNumber(), 1);
}

TEST(CPdfFileReader, AnIdentifierThatIsNotAllStringsIsNotCopied)
{
    CPdfTextBuilder b = SmallDocument();
    // The first element is a valid string and the second a number. The identifier is dropped
    // whole, so the count is 0 and not 1, and the file still opens.
    b.Table("/Size 5 /Root 1 0 R /ID [<01> 12]").StartXref();
    COpening opening(b.Text());
    ASSERT_TRUE(opening.ok) << opening.Error();
    EXPECT_EQ(opening.Trailer().GetIDCount(), 0);
}

TEST(CPdfFileReader, AnInformationDictionaryThatDoesNotLoadIsLeftOut)
{
    CPdfTextBuilder b = SmallDocument();
    // The object holds 1000 arrays, one in the other, with every bracket closed.
    b.Object(5, std::string(1000, '[') + std::string(1000, ']'));
    b.Table("/Size 6 /Root 1 0 R /Info 5 0 R").StartXref();
    COpening opening(b.Text());
    ASSERT_TRUE(opening.ok) << opening.Error();
    EXPECT_EQ(opening.RootNumber(), 1);
    // The information dictionary is not needed to use the document, so the read succeeds and the
    // trailer just has none.
    EXPECT_TRUE(opening.Trailer().GetInfo().IsNull());
}

TEST(CPdfFileReader, TheRepairTakesNoHeaderThatRunsOnIntoOtherBytes)
{
    // Without cross-reference data the repair looks for object headers. A
    // string that quotes a file, "endobj" and a header in it, with an
    // escaped line end after "obj", holds no object.
    CPdfTextBuilder b = SmallDocument();
    // The doubled backslash puts a backslash and the letter n into the file, so the bytes after
    // "obj" are neither white space nor a delimiter. The quoted text stands after the real object
    // 4 and would replace it if it were taken for an object.
    b.Object(5, "(endobj 4 0 obj\\n<< /Title (a copy) >>)").Raw("trailer\n<< /Root 1 0 R /Info 4 0 R >>\n");
    COpening opening(b.Text());
    ASSERT_TRUE(opening.ok) << opening.Error();
    ASSERT_FALSE(opening.Trailer().GetInfo().IsNull());
    EXPECT_EQ(opening.Trailer().GetInfo()->GetObject()->GetObjectNumber(), 4);
    Tsl::CPtr<CPdfValue> info = opening.Value(4);
    ASSERT_FALSE(info.IsNull());
    ASSERT_EQ(info->GetType(), PdfValueDictionary);
    // Only the real object 4 has a Producer; the quoted copy has nothing but a Title. This tells
    // which of the two was kept.
    EXPECT_NE(info->AsDictionary()->Lookup("Producer"), nullptr);
}

// ---- Encrypted files of qpdf's test suite

struct TEncryptedCase {
    const char* file;
    // The passwords the host gives, in this order; an empty list means that the file must open
    // without asking.
    std::vector<std::string> passwords;
    std::int32_t accessLevel;
    std::int32_t r;
    // Counted in bytes: 5 for a key of 40 bits, 16 for 128 and 32 for 256.
    std::int32_t keyLength;
    bool aes;
};

TEST(CPdfFileReader, OpensEncryptedFilesWithTheEmptyPasswordOrTheHostsPasswords)
{
    // One file appears with its user password and again with its owner password: the password that
    // opens it decides between user and full access.
    const TEncryptedCase cases[] = {
        {"enc-R2,V1.pdf", {}, PdfAccessFull, 2, 5, false},
        {"enc-R2,V1,U=view,O=master.pdf", {"wrong", "view"}, PdfAccessUser, 2, 5, false},
        {"enc-R2,V1,U=view,O=master.pdf", {"master"}, PdfAccessFull, 2, 5, false},
        {"enc-R3,V2,U=view,O=master.pdf", {"view"}, PdfAccessUser, 3, 16, false},
        {"V4-aes.pdf", {}, PdfAccessFull, 4, 16, true},
        {"V4.pdf", {}, PdfAccessFull, 4, 16, false},
        // A U of the 16 bytes that revision 4 compares.
        {"short-O-U.pdf", {"19723102477"}, PdfAccessFull, 4, 16, true},
        // Length misspelt: the 128-bit key the file was written with.
        {"bad-encryption-length.pdf", {}, PdfAccessUser, 3, 16, false},
        {"enc-XI-R6,V5,U=view,O=master.pdf", {"view"}, PdfAccessUser, 6, 32, true},
    };
    for (const TEncryptedCase& c : cases) {
        SCOPED_TRACE(c.file);
        COpening opening(ReadFile(QpdfSuite / c.file), c.passwords);
        ASSERT_TRUE(opening.ok) << opening.Error();
        // Set by classic trailers only; Acrobat's files have streams.
        EXPECT_EQ(opening.encryptedFlag, c.r < 6);
        EXPECT_EQ(opening.document->GetAccessLevel(), c.accessLevel);
        const TPdfEncryptionSettings* settings = opening.document->GetEncryptionSettings();
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->R, c.r);
        EXPECT_EQ(settings->KeyLength, c.keyLength);
        EXPECT_EQ(settings->Aes, c.aes);
        // Each queued password costs one request, so "wrong" and then "view" make 2. The empty
        // password is tried without a request, which gives 0 for the cases without passwords.
        EXPECT_EQ(opening.callback->passwordRequests, static_cast<int>(c.passwords.size()));
        // Saving keeps the encryption of the file.
        ASSERT_FALSE(opening.document->GetSavingParams()->GetFileEncryptionParams().IsNull());
        // Strings are decrypted as objects load: the document information
        // of qpdf's files names their producer.
        EXPECT_FALSE(opening.document->GetObjectEncryptor() == nullptr);
    }
}

TEST(CPdfFileReader, TheRepairReadsTheEncryptedObjectStreamsOnceThePasswordGaveTheKey)
{
    std::string text = ReadFile(QpdfSuite / "enc-XI-R6,V5,U=view,O=master.pdf");
    COpening intact(text, {"view"});
    ASSERT_TRUE(intact.ok) << intact.Error();
    // With no compressed items in the intact file, the comparison below would hold even if the
    // repair read no object stream.
    ASSERT_GT(intact.compressedItems, 0);
    // The last startxref names the header: the cross-reference streams are
    // lost and the file is scanned.
    const std::size_t keyword = text.rfind("startxref");
    // Everything from the last startxref on is replaced. The new offset 1 lies inside the header,
    // where no cross-reference data can begin.
    text = text.substr(0, keyword) + "startxref\n1\n%%EOF\n";
    COpening repaired(text, {"view"});
    ASSERT_TRUE(repaired.ok) << repaired.Error();
    // The scan can list the objects inside an encrypted object stream only after decrypting it, so
    // equal counts show that the key was there in time.
    EXPECT_EQ(repaired.compressedItems, intact.compressedItems);
    EXPECT_EQ(repaired.document->GetPageCount(), intact.document->GetPageCount());
    EXPECT_EQ(repaired.RootNumber(), intact.RootNumber());
}

TEST(CPdfFileReader, ARepairAfterThePasswordCheckDoesNotAskTheHostAgain)
{
    // qpdf's enc-R3,V2,U=view,O=master.pdf handler; the table names object 4
    // in the middle of a comment, out of reach of the search around it.
    CPdfTextBuilder b("1.4");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // O, U and P belong together with the first ID string in the trailer below: the key is derived
    // from them and the password, so changing any one of them makes "view" fail.
    b.Object(3, "<< /Filter /Standard /V 2 /R 3 /Length 128 /P -3104 "
                "/O <1d1ff7011663408661b4e24dcc3db7f376f0fb37e02315869a2bc769442d356a> "
                "/U <b1b69d3ca429a6fa7a6f27d64de7cd5391f1dd59d88e5b6e5e0a7954217a8f78> >>");
    b.Object(4, "<< /Last true >>");
    // The comment starts here, right behind object 4. It is 1002 bytes long, and the row for
    // object 4 names a place 500 bytes into it, about as far from the object as from the comment's
    // end.
    const std::int64_t comment = b.Position();
    b.Raw("%" + std::string(1000, '-') + "\n");
    b.Table("/Size 5 /Root 1 0 R /Encrypt 3 0 R /ID [<66d36a30a97e0f16f39955c6221e0c2a> <00>]",
            {{0, 'f', 0, 65535}, {1}, {2}, {3}, {4, 'n', comment + 500}});
    b.StartXref();
    COpening opening(b.Text(), {"view"});
    ASSERT_TRUE(opening.ok) << opening.Error();
    EXPECT_EQ(opening.document->GetAccessLevel(), PdfAccessUser);
    // Had the repair started the password check anew, there would be a second request. The count
    // of 1 shows that the key already found is kept.
    EXPECT_EQ(opening.callback->passwordRequests, 1);
    // The repair found object 4 where it is.
    ASSERT_FALSE(opening.Value(4).IsNull());
    EXPECT_TRUE(opening.Value(4)->AsDictionary()->HasKey("Last"));
}

TEST(CPdfFileReader, AFileNoPasswordOpensIsNotRepaired)
{
    // The repair is allowed here, yet the failure stays a password error: a missing password is
    // not damage that a scan of the file could mend.
    COpening opening(ReadFile(QpdfSuite / "enc-R2,V1,U=view,O=master.pdf"), {"wrong", "also wrong"});
    EXPECT_FALSE(opening.ok);
    EXPECT_EQ(opening.Error(), "1 ERR_QUILLON_PASSWORD_NOT_FOUND");
    // One request for each of the two passwords; a second pass over the file would have asked more
    // often.
    EXPECT_EQ(opening.callback->passwordRequests, 2);
}

// ---- Encryption dictionaries written here

// A file whose Encrypt names the dictionary, in an object of its own or
// inside an object stream; its ID keys the handler.
std::string EncryptedFile(const std::string& encryption, bool inObjectStream = false)
{
    CPdfTextBuilder b("1.6");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    if (inObjectStream) {
        // The dictionary becomes object 5 at index 0 of object stream 6, and the cross-reference
        // stream is object 7. A classic table has no rows for compressed objects, so this form
        // needs the stream.
        b.ObjectStream(6, {{5, encryption}});
        b.XrefStream(7, "/Root 1 0 R /Encrypt 5 0 R /ID [<0011> <0011>]",
                     {{0, 'f', 0, 65535}, {1}, {2}, {5, 'c', 6, 0}, {6}, {7}});
    } else {
        b.Object(5, encryption);
        b.Table("/Size 6 /Root 1 0 R /Encrypt 5 0 R /ID [<0011> <0011>]");
    }
    b.StartXref();
    return b.Text();
}

// 64 hexadecimal digits make 32 bytes, the length of O and U up to revision 4. They are filler: no
// password used here matches them.
const std::string O32 = "<" + std::string(64, 'A') + ">";
const std::string U32 = "<" + std::string(64, 'B') + ">";

TEST(CPdfFileReader, EncryptionDictionariesOfUnknownOrDamagedHandlers)
{
    // The expected errors fall into three groups. A handler, revision, method or mix of methods
    // the reader does not support is an unknown encryptor. Entries that are missing, too short or
    // in conflict with the revision make an invalid file; for revision 6, for example, the 32
    // bytes of O and U fall short of 48. A complete dictionary that no password fits gives the
    // password error.
    struct TCase {
        const char* name;
        std::string dictionary;
        std::string error;
    } cases[] = {
        {"another handler", "<< /Filter /Adobe.PubSec /V 4 /R 4 /P -4 /O " + O32 + " /U " + U32 + " >>",
         "2 ERR_QUILLON_UNKNOWN_ENCRYPTOR 3"},
        {"a crypt filter of an unknown method",
         "<< /Filter /Standard /V 4 /R 4 /P -4 /O " + O32 + " /U " + U32 +
             " /CF << /StdCF << /CFM /None >> >> /StmF /StdCF /StrF /StdCF >>",
         "2 ERR_QUILLON_UNKNOWN_ENCRYPTOR 3"},
        {"a revision above 6", "<< /Filter /Standard /V 2 /R 7 /P -4 /O " + O32 + " /U " + U32 + " >>",
         "2 ERR_QUILLON_UNKNOWN_ENCRYPTOR 3"},
        {"RC4 for streams, AES for strings",
         "<< /Filter /Standard /V 4 /R 4 /P -4 /O " + O32 + " /U " + U32 +
             " /CF << /A << /CFM /V2 >> /B << /CFM /AESV2 >> >> /StmF /A /StrF /B >>",
         "2 ERR_QUILLON_UNKNOWN_ENCRYPTOR 3"},
        {"RC4 for streams, AES for embedded files",
         "<< /Filter /Standard /V 4 /R 4 /P -4 /O " + O32 + " /U " + U32 +
             " /CF << /A << /CFM /V2 >> /B << /CFM /AESV2 >> >> /StmF /A /StrF /Identity /EFF /B >>",
         "2 ERR_QUILLON_UNKNOWN_ENCRYPTOR 3"},
        {"embedded files alone, of an unknown method",
         "<< /Filter /Standard /V 4 /R 4 /P -4 /O " + O32 + " /U " + U32 +
             " /CF << /StdCF << /CFM /None >> >> /StmF /Identity /StrF /Identity /EFF /StdCF >>",
         "2 ERR_QUILLON_UNKNOWN_ENCRYPTOR 3"},
        {"no P", "<< /Filter /Standard /V 2 /R 3 /O " + O32 + " /U " + U32 + " >>",
         "2 ERR_QUILLON_INVALID_FILE MSG_QUILLON_GENERAL_ERROR"},
        {"U shorter than revision 3 needs", "<< /Filter /Standard /V 2 /R 3 /P -4 /O " + O32 + " /U <0102> >>",
         "2 ERR_QUILLON_INVALID_FILE MSG_QUILLON_GENERAL_ERROR"},
        {"U and O shorter than revision 6 needs",
         "<< /Filter /Standard /V 5 /R 6 /P -4 /O " + O32 + " /U " + U32 + " /OE " + O32 + " /UE " + U32 +
             " /CF << /StdCF << /CFM /AESV3 >> >> /StmF /StdCF /StrF /StdCF >>",
         "2 ERR_QUILLON_INVALID_FILE MSG_QUILLON_GENERAL_ERROR"},
        {"revision 6 with RC4",
         "<< /Filter /Standard /V 5 /R 6 /P -4 /O " + O32 + " /U " + U32 +
             " /CF << /StdCF << /CFM /V2 >> >> /StmF /StdCF /StrF /StdCF >>",
         "2 ERR_QUILLON_INVALID_FILE MSG_QUILLON_GENERAL_ERROR"},
        {"a key of 8 bits", "<< /Filter /Standard /V 2 /R 3 /Length 8 /P -4 /O " + O32 + " /U " + U32 + " >>",
         "2 ERR_QUILLON_INVALID_FILE MSG_QUILLON_GENERAL_ERROR"},
        {"no O", "<< /Filter /Standard /V 2 /R 3 /P -4 /U " + U32 + " >>",
         "2 ERR_QUILLON_INVALID_FILE MSG_QUILLON_GENERAL_ERROR"},
        {"wrong U: no password opens it", "<< /Filter /Standard /V 2 /R 3 /P -4 /O " + O32 + " /U " + U32 + " >>",
         "1 ERR_QUILLON_PASSWORD_NOT_FOUND"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No password is queued and the repair is allowed, so these are the errors that stand even
        // when the reader may scan the file.
        COpening opening(EncryptedFile(c.dictionary));
        EXPECT_FALSE(opening.ok);
        EXPECT_EQ(opening.Error(), c.error);
    }
}

TEST(CPdfFileReader, IdentityCryptFiltersForEveryKindLeaveTheFileUnencrypted)
{
    // Embedded files follow the streams' filter unless EFF names their own.
    for (const char* files : {"", "/EFF /Identity"}) {
        SCOPED_TRACE(files);
        // O and U are the same filler that no password fits, yet the file opens: with Identity for
        // every kind of data there is nothing to decrypt, and no password is needed.
        COpening opening(EncryptedFile("<< /Filter /Standard /V 4 /R 4 /P -4 /O " + O32 + " /U " + U32 +
                                       " /StmF /Identity /StrF /Identity " + files + " >>"));
        ASSERT_TRUE(opening.ok) << opening.Error();
        EXPECT_EQ(opening.document->GetEncryptionSettings(), nullptr);
        EXPECT_EQ(opening.document->GetAccessLevel(), PdfAccessFull);
    }
}

// The security handler of qpdf's enc-R3,V2.pdf (empty user password) as a
// crypt filter handler of revision 4, which keys RC4 the same way.
std::string Rc4Handler(const char* stmF, const char* strF, const std::string& more = "")
{
    // The two names go behind a slash as they are, so "Identity" selects the predefined filter
    // that leaves data alone, and CF does not list it. CF holds StdCF with RC4 and Other with AES;
    // Other only matters where a stream or an entry names it. The last argument takes further
    // entries such as EFF.
    return std::string("<< /Filter /Standard /V 4 /R 4 /Length 128 /P -4 ") +
           "/O <43c9dc2870a984994bc1265a57c7f8ada724fa891e652bb0654f50170f72f5ee> " +
           "/U <dd4127120511e7891fb250f2b1475bb00122456a91bae5134273a6db134c87c4> " +
           "/CF << /StdCF << /CFM /V2 >> /Other << /CFM /AESV2 >> >> /StmF /" + stmF + " /StrF /" + strF + " " + more +
           " >>";
}

// The first string goes into the file key, so a file with this handler needs exactly this one, or
// U no longer matches the empty password.
const char Rc4HandlerId[] = "/ID [<7196c3e355c17c9f53ba9a0dca70cdd0> <00>]";

// The bytes encrypted for the object with the handler's file key.
std::string EncryptedFor(const TPdfEncryptionSettings& key, std::int32_t number, const std::string& plain)
{
    Tsl::CPtr<CPdfObjEncryptor> cipher(new CPdfObjEncryptor(AsSpan(key.FileKey), false, key.R));
    // The object number and generation are mixed into the key, so they have to be set before
    // encrypting. Bytes made for object 5 decrypt to nonsense in object 6.
    cipher->SetObject(number, 0);
    CByteArray bytes;
    bytes.Append(reinterpret_cast<const BYTE*>(plain.data()), plain.size());
    // The array is encrypted in place. RC4 keeps the length, so the result is as long as the plain
    // text.
    cipher->Encrypt(bytes);
    return std::string(bytes.begin(), bytes.end());
}

// The stream's data decoded, or "not decoded" when the conversion fails.
std::string DecodedData(const COpening& opening, std::int32_t number)
{
    Tsl::CPtr<CPdfObject> object = opening.document->GetObjectsManager().GetObject(number, 0);
    IPdfObjectStream* stream = object.IsNull() ? nullptr : object->GetStream();
    // A missing object, an object without a stream and a failed conversion all give the same
    // answer, so a caller cannot tell them apart by it.
    if (stream == nullptr || !stream->ConvertToLevel(PdfStreamDecoded))
        return "not decoded";
    // The length is asked for after the conversion, because decoding can change it.
    std::string data(static_cast<std::size_t>(stream->GetLength()), '\0');
    const std::int32_t got = stream->Read(0, data.data(), static_cast<std::int32_t>(data.size()));
    // A negative result of Read is taken as 0. Cast to size_t as it is, it would ask for an
    // enormous string.
    data.resize(static_cast<std::size_t>(std::max(got, 0)));
    return data;
}

TEST(CPdfFileReader, StringsAndStreamsFollowTheirOwnCryptFilters)
{
    // Learn the file key of the handler first.
    CPdfTextBuilder probe("1.6");
    probe.Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // The filter choices do not enter the key. A second file with the same O, U, P, revision and
    // identifier therefore has the same key, whatever its StmF and StrF name.
    probe.Object(5, Rc4Handler("StdCF", "StdCF"));
    probe.Table("/Size 6 /Root 1 0 R /Encrypt 5 0 R /ID [<7196c3e355c17c9f53ba9a0dca70cdd0> <00>]").StartXref();
    COpening keyed(probe.Text());
    ASSERT_TRUE(keyed.ok) << keyed.Error();
    // This refers to settings held by the first document, so keyed has to live as long as key is
    // used.
    const TPdfEncryptionSettings& key = *keyed.document->GetEncryptionSettings();

    // Object 3 holds an encrypted string, object 4 a stream left as it is.
    Tsl::CPtr<CPdfObjEncryptor> cipher(new CPdfObjEncryptor(AsSpan(key.FileKey), false, key.R));
    // The string will stand in object 3, so it has to be encrypted for that number.
    cipher->SetObject(3, 0);
    CByteArray secret;
    const std::string plain = "secret";
    secret.Append(reinterpret_cast<const BYTE*>(plain.data()), plain.size());
    cipher->Encrypt(secret);
    std::string hex = "<";
    for (const BYTE byte : secret) {
        char digits[3];
        // Two digits and the closing zero need 3 characters. The padding matters: byte 10 has to
        // become "0a", since a single digit would shift all that follow. Written in hexadecimal,
        // the encrypted bytes need no escapes in the file.
        std::snprintf(digits, sizeof(digits), "%02x", byte);
        hex += digits;
    }
    hex += ">";

    CPdfTextBuilder b("1.6");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.Object(3, "<< /Secret " + hex + " >>");
    b.Stream(4, "", "plain stream data");
    // Streams get Identity and strings StdCF, so in one file the reader has to treat the two
    // differently.
    b.Object(5, Rc4Handler("Identity", "StdCF"));
    b.Table("/Size 6 /Root 1 0 R /Encrypt 5 0 R /ID [<7196c3e355c17c9f53ba9a0dca70cdd0> <00>]").StartXref();
    COpening opening(b.Text());
    ASSERT_TRUE(opening.ok) << opening.Error();
    const TPdfEncryptionSettings* settings = opening.document->GetEncryptionSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->EncryptStreams);
    EXPECT_TRUE(settings->EncryptStrings);
    const Tsl::CPtr<CPdfValue> value = opening.Value(3);
    ASSERT_FALSE(value.IsNull());
    CByteArray bytes;
    value->AsDictionary()->Lookup("Secret")->AsString()->GetBytes(bytes);
    // The hexadecimal string comes back as "secret", so it was decrypted as the object loaded.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), plain);
}

TEST(CPdfFileReader, AHandlerForEmbeddedFilesAloneDecryptsThemAndNothingElse)
{
    CPdfTextBuilder probe("1.6");
    probe.Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // The probe gives the handler the number 9, as in the second file, and opens with the empty
    // password to yield the file key.
    probe.Object(9, Rc4Handler("StdCF", "StdCF"));
    probe.Table(std::string("/Size 10 /Root 1 0 R /Encrypt 9 0 R ") + Rc4HandlerId).StartXref();
    COpening keyed(probe.Text());
    ASSERT_TRUE(keyed.ok) << keyed.Error();
    const TPdfEncryptionSettings& key = *keyed.document->GetEncryptionSettings();

    CPdfTextBuilder b("1.6");
    // Held refers to objects 3 to 8, so they hang on the catalog; stream 10 is left out.
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R /Held [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >>");
    b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.Object(3, "<< /Plain (in the clear) >>");
    b.Stream(4, "", "an ordinary stream");
    // The type makes this an embedded file, which follows EFF and so StdCF. The data has to be
    // encrypted for object 5, the number it is stored under.
    b.Stream(5, "/Type /EmbeddedFile", EncryptedFor(key, 5, "an embedded file"));
    // The stream's own crypt filter, whatever kind of stream it is.
    b.Stream(6, "/Filter [/Crypt] /DecodeParms [<< /Name /StdCF >>]", EncryptedFor(key, 6, "named StdCF"));
    // A Crypt filter without a Name means Identity, and the stream's own filter comes before EFF.
    // The data is therefore stored in the clear although the stream is an embedded file.
    b.Stream(7, "/Type /EmbeddedFile /Filter /Crypt", "Identity by default");
    // A crypt filter of another method than the handler's, and one that CF
    // does not have, cannot be undone with the file key.
    b.Stream(8, "/Filter /Crypt /DecodeParms << /Name /Other >>", "of another method");
    b.Stream(10, "/Filter /Crypt /DecodeParms << /Name /Missing >>", "not in CF");
    // Streams and strings are left alone and only EFF names a real filter, so a key is still
    // needed for the file.
    b.Object(9, Rc4Handler("Identity", "Identity", "/EFF /StdCF"));
    b.Table(std::string("/Size 11 /Root 1 0 R /Encrypt 9 0 R ") + Rc4HandlerId).StartXref();
    COpening opening(b.Text());
    ASSERT_TRUE(opening.ok) << opening.Error();
    const TPdfEncryptionSettings* settings = opening.document->GetEncryptionSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->EncryptStreams);
    EXPECT_FALSE(settings->EncryptStrings);
    EXPECT_TRUE(settings->EncryptEmbeddedFiles);
    // The key equals the probe's: it does not depend on which kinds of data are encrypted.
    EXPECT_EQ(std::string(settings->FileKey.begin(), settings->FileKey.end()),
              std::string(key.FileKey.begin(), key.FileKey.end()));
    // Only StdCF is listed. Other is in CF too, but its method is AES, and the file key is used
    // with RC4 here.
    ASSERT_EQ(settings->CryptFilterNames.GetSize(), 1u);
    EXPECT_EQ(settings->CryptFilterNames[0], Tsl::CString("StdCF"));

    CByteArray plain;
    opening.Value(3)->AsDictionary()->Lookup("Plain")->AsString()->GetBytes(plain);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "in the clear");
    // The clear stream 4 must come back unchanged; running the cipher over it would turn it into
    // noise.
    EXPECT_EQ(DecodedData(opening, 4), "an ordinary stream");
    EXPECT_EQ(DecodedData(opening, 5), "an embedded file");
    EXPECT_EQ(DecodedData(opening, 6), "named StdCF");
    EXPECT_EQ(DecodedData(opening, 7), "Identity by default");
    // The conversion has to fail for streams 8 and 10 instead of handing out the raw bytes as
    // decoded data.
    EXPECT_EQ(DecodedData(opening, 8), "not decoded");
    EXPECT_EQ(DecodedData(opening, 10), "not decoded");
    // Nor is the stream written as if its bytes were its data.
    Tsl::CPtr<Tsl::CMemoryFile> output(new Tsl::CMemoryFile());
    // The save is expected to stop with an error, since the data of such a stream is not known.
    EXPECT_EQ(QuillonTest::CheckErrorOf([&] {
                  Tsl::CPtr<IPdfSavingParams> params = Tsl::CreateObject<IPdfSavingParams>(PdfSavingParamsClassName);
                  CPdfFileWriterAuto writer(opening.document.Get(), params.Get(), output.Get());
                  writer.Save();
              }),
              "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED");
}

TEST(CPdfFileReader, AnEncryptionDictionaryInsideAnObjectStreamIsReadThroughIt)
{
    const std::string handler = "<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4 "
                                "/O <43c9dc2870a984994bc1265a57c7f8ada724fa891e652bb0654f50170f72f5ee> "
                                "/U <dd4127120511e7891fb250f2b1475bb00122456a91bae5134273a6db134c87c4> >>";
    CPdfTextBuilder b("1.6");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.ObjectStream(6, {{5, handler}});
    // Row {5, 'c', 6, 0} makes the reader open object stream 6 to get at the dictionary. This
    // happens before there is a key, so that stream is stored in the clear.
    b.XrefStream(7, "/Root 1 0 R /Encrypt 5 0 R /ID [<7196c3e355c17c9f53ba9a0dca70cdd0> <00>]",
                 {{0, 'f', 0, 65535}, {1}, {2}, {5, 'c', 6, 0}, {6}, {7}});
    b.StartXref();
    COpening opening(b.Text());
    ASSERT_TRUE(opening.ok) << opening.Error();
    ASSERT_NE(opening.document->GetEncryptionSettings(), nullptr);
    EXPECT_EQ(opening.document->GetEncryptionSettings()->R, 3);
    // No password is queued: the empty user password opens the file, and that gives user access,
    // not full access.
    EXPECT_EQ(opening.document->GetAccessLevel(), PdfAccessUser);
    // The dictionary is no object of the document.
    EXPECT_TRUE(opening.Value(5).IsNull());
}

TEST(CPdfFileReader, AnEncryptedFileWithoutIdentifierKeysWithAnEmptyOne)
{
    CPdfTextBuilder b("1.6");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // O and U are filler, so the read ends at the password check; this lets the test see what was
    // set before it.
    b.Object(5, "<< /Filter /Standard /V 2 /R 3 /P -4 /O " + O32 + " /U " + U32 + " >>");
    b.Table("/Size 6 /Root 1 0 R /Encrypt 5 0 R").StartXref();
    COpening opening(b.Text());
    EXPECT_FALSE(opening.ok);
    // The missing identifier is not treated as damage: the reader gets as far as trying the empty
    // password and fails only there.
    EXPECT_EQ(opening.Error(), "1 ERR_QUILLON_PASSWORD_NOT_FOUND");
    // The identifier of two empty strings was set before the password check.
    EXPECT_EQ(opening.Trailer().GetIDCount(), 2);

    CPdfTextBuilder c("1.6");
    c.Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    c.Object(5, "<< /Filter /Standard /V 2 /R 3 /P -4 /O " + O32 + " /U " + U32 + " >>");
    // Here an ID is present but holds numbers. With the repair off this is reported as an invalid
    // file, and no empty identifier takes its place.
    c.Table("/Size 6 /Root 1 0 R /Encrypt 5 0 R /ID [12 13]").StartXref();
    COpening damaged(c.Text(), {}, false);
    EXPECT_EQ(damaged.Error(), "2 ERR_QUILLON_INVALID_FILE MSG_QUILLON_GENERAL_ERROR");
}

} // namespace
