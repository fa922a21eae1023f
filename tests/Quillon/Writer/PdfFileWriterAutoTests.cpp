// The save driver: versions, the ways of saving, the file identifier, the
// encryption dictionary and the writing of an entity once more after a
// memory failure.
#include "EnvironmentTestSupport.h"
#include "ErrorTestSupport.h"
#include "FileReaderTestSupport.h"
#include "Writer/PdfFileWriterAuto.h"
#include "Base/QuillonMessages.h"
#include "PdfTextBuilder.h"
#include "SaveTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;
using PageTreeTest::CPageTreeDocument;
using SaveTest::OnePageWith;
using SaveTest::ReadableParams;

const std::map<std::int32_t, std::string> TwoPages{
    {1, "<< /Type /Catalog /Pages 2 0 R >>"},
    {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
    {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
    {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
};

// The bytes of the trailer's ID array of the document.
std::vector<std::string> IdOf(CPdfDocument& document)
{
    std::vector<std::string> id;
    AutoTypified::IFileTrailerDict* trailer = document.GetTrailer();
    for (std::int32_t i = 0; i < trailer->GetIDCount(); ++i) {
        Tsl::CArray<unsigned char> bytes;
        trailer->GetIDAt(i, bytes);
        // The length is passed along because an identifier is binary and may hold zero bytes, at
        // which a C string would end.
        id.emplace_back(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
    }
    return id;
}

// Replaces the whole array; without ClearID the strings would come after those already there. A
// fixed identifier also makes two unencrypted saves comparable, since a document without one gets
// its identifier from the time.
void SetId(CPdfDocument& document, const std::vector<std::string>& strings)
{
    AutoTypified::IFileTrailerDict* trailer = document.GetTrailer();
    trailer->ClearID();
    for (const std::string& text : strings) {
        Tsl::CArray<unsigned char> bytes;
        bytes.Append(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        trailer->AppendID(bytes);
    }
}

// The key length counts bytes: 5 gives RC4 its 40 bits and 16 its 128. The AES methods do not
// follow it, so the default of 5 still yields 128 or 256 bits there. Tests below open the files
// with the passwords "user" and "owner" set here.
Tsl::CPtr<IPdfSavingParams> EncryptingParams(std::int32_t method, std::int32_t keyLength = 5,
                                             bool encryptMetadata = false)
{
    Tsl::CPtr<IPdfSavingParams> params = SaveTest::NewParams();
    TPdfEncryptionRequest request;
    request.Method = method;
    request.KeyLength = keyLength;
    request.EncryptMetadata = encryptMetadata;
    // One argument drives both settings: the classic handler has no crypt filters and no
    // EncryptMetadata entry that could say the metadata is left plain.
    request.ClassicHandler = encryptMetadata;
    request.UserPassword = u"user";
    request.OwnerPassword = u"owner";
    params->SetEncryption(request);
    return params;
}

TEST(PdfFileWriterAuto, TheServicesSaveADocumentToAFileQpdfChecks)
{
    CPageTreeDocument document(OnePageWith(""));
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    Tsl::CArray<std::int32_t> byteRanges;
    // The list starts with a value in it, so that finding it empty proves that the save cleared it
    // and did not just leave it alone.
    byteRanges.Add(7);
    RoundTrip::Services().SaveDocument(document.Get(), SaveTest::NewParams().Get(), file.Get(), &byteRanges, nullptr);
    // No signature was written: no gaps to report.
    EXPECT_TRUE(byteRanges.IsEmpty());
    const std::string bytes = SaveTest::BytesOf(*file);
    EXPECT_EQ(bytes.rfind("%PDF-1.7\n", 0), 0u);
    const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(bytes);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.pages, 1);
}

TEST(PdfFileWriterAuto, TheHeaderTakesTheHigherOfTheRequestedAndTheDocumentsOwnVersion)
{
    struct Case {
        std::int32_t requested;
        std::int32_t own; // -1: the document has no saving parameters of its own
        const char* header;
    };
    // The numbers are the digit after "1.": a request for 4 on a document of 6 gives 1.6, and a
    // request for 7 on a document of 3 gives 1.7.
    const Case cases[] = {{4, -1, "%PDF-1.4\n"}, {4, 6, "%PDF-1.6\n"}, {7, 3, "%PDF-1.7\n"}};
    for (const Case& c : cases) {
        CPageTreeDocument document(OnePageWith(""));
        if (c.own >= 0) {
            Tsl::CPtr<IPdfSavingParams> own = SaveTest::NewParams();
            own->SetVersion(static_cast<TPdfVersion>(c.own));
            document->SetSavingParams(own);
        }
        // Object streams and cross-reference streams came with PDF 1.5, so both are off here; a
        // header of 1.4 could not be written with them.
        Tsl::CPtr<IPdfSavingParams> params = ReadableParams(false, false);
        params->SetVersion(static_cast<TPdfVersion>(c.requested));
        EXPECT_EQ(SaveTest::Save(document.Get(), params.Get()).rfind(c.header, 0), 0u) << c.requested;
    }
}

// A copy saved with default parameters keeps the version of the file it was
// read from, as its header or its catalog's Version gives it, 2.0 included.
TEST(PdfFileWriterAuto, ACopyKeepsAtLeastTheVersionOfItsSourceFile)
{
    struct Case {
        const char* header;
        const char* catalogEntries;
        const char* written;
    };
    // The default parameters ask for 1.7, which is why a source of 1.4 with /Version /1.5 is
    // written as 1.7. Only 2.0, from the header or the catalog, raises that. A Version has to be a
    // name: the integer 2 counts for nothing.
    const Case cases[] = {
        {"2.0", "", "%PDF-2.0\n"},
        {"1.4", "/Version /2.0", "%PDF-2.0\n"},
        {"1.4", "/Version /1.5", "%PDF-1.7\n"},
        {"1.7", "/Version /9.9", "%PDF-1.7\n"},
        {"1.4", "/Version 2", "%PDF-1.7\n"},
        // A Version that names no version of PDF: the header's serves.
        {"1.4", "/Version /0.4", "%PDF-1.7\n"},
        {"2.0", "/Version /0.4", "%PDF-2.0\n"},
        {"1.4", "/Version /1.x", "%PDF-1.7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " " + c.catalogEntries);
        QuillonTest::CPdfTextBuilder pdf(c.header);
        for (const auto& [number, body] : OnePageWith(c.catalogEntries))
            pdf.Object(number, body);
        // Size is one more than the highest object number; OnePageWith numbers its objects 1 to 3.
        pdf.Table(" /Size 4 /Root 1 0 R").StartXref();
        const SaveTest::TReadBack source = SaveTest::ReadBack(pdf.Text());
        ASSERT_TRUE(source.document);
        const std::string copy = SaveTest::Save(&source.Pdf(), SaveTest::NewParams().Get());
        // The header line is nine bytes long with its line feed, which is compared too.
        EXPECT_EQ(copy.substr(0, 9), c.written);
        SaveTest::ExpectQpdfClean(copy);
    }
}

// A catalog's Version that names no version of PDF is damage the host hears
// of when the file is saved; a Version of a known one, or none, is not.
TEST(PdfFileWriterAuto, AVersionTheCatalogStatesWronglyIsAWarning)
{
    // The entries that warn fail in different ways: /0.4 and /9.9 have the form of a version but
    // name none, /1.x has a letter for a digit and /17 lacks the point.
    const struct {
        const char* entries;
        bool warned;
    } cases[] = {
        {"/Version /0.4", true}, {"/Version /9.9", true}, {"/Version /1.x", true}, {"/Version /17", true},
        {"/Version /1.5", false}, {"/Version /2.0", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        QuillonTest::CPdfTextBuilder pdf("1.4");
        for (const auto& [number, body] : OnePageWith(c.entries))
            pdf.Object(number, body);
        pdf.Table(" /Size 4 /Root 1 0 R").StartXref();
        const std::string text = pdf.Text();
        Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile(text.data(), static_cast<std::int64_t>(text.size())));
        const Tsl::CPtr<QuillonTest::CRecordingCallback> callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
        // Opened through the service and not by ReadBack, so that the test has a callback of its
        // own, which hears the warnings of the read and of the later save.
        const Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().OpenDocument(
            file.Get(), Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName).Get(), callback.Get(), nullptr,
            nullptr, nullptr, nullptr);
        ASSERT_TRUE(document);
        // The read alone gives no warning, so one that is found further down came from the save.
        EXPECT_TRUE(callback->warnings.empty());
        const std::string copy =
            SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(document.Get()), SaveTest::NewParams().Get());
        const bool warned = std::find(callback->warnings.begin(), callback->warnings.end(),
                                      "MSG_QUILLON_UNKNOWN_VERSION") != callback->warnings.end();
        EXPECT_EQ(warned, c.warned);
        SaveTest::ExpectQpdfClean(copy);
    }
}

// A name written "#00" in the file keeps every byte in the copy, as a value
// and as a key: a key cut at its zero byte would be another key, or one the
// dictionary already has.
TEST(PdfFileWriterAuto, ANameWithAZeroByteIsCopiedAsItWasRead)
{
    struct Case {
        const char* entries;
        std::vector<std::string> written;
        std::int32_t catalogKeys;
    };
    // The catalog has Type and Pages of its own, so one more entry makes 3 keys and two make 4. In
    // the last case a key cut at its zero byte would turn /Ke#00y into a second /Ke, and only 3
    // keys would be left.
    const Case cases[] = {
        {"/Odd /Foo#00Bar", {"/Foo#00Bar"}, 3},
        {"/Zz#00Top 7", {"/Zz#00Top 7"}, 3},
        {"/Ke#00y 1 /Ke 2", {"/Ke#00y 1", "/Ke 2"}, 4},
    };
    for (const Case& c : cases) {
        for (const bool objectStreams : {false, true}) {
            SCOPED_TRACE(std::string(c.entries) + (objectStreams ? ", object streams" : ""));
            QuillonTest::CPdfTextBuilder pdf("1.7");
            for (const auto& [number, body] : OnePageWith(c.entries))
                pdf.Object(number, body);
            pdf.Table(" /Size 4 /Root 1 0 R").StartXref();
            const SaveTest::TReadBack source = SaveTest::ReadBack(pdf.Text());
            ASSERT_TRUE(source.document);
            // The search below needs the entries as plain bytes in the file, in an object stream
            // too, so the parameters must leave the streams readable.
            const std::string copy = SaveTest::Save(&source.Pdf(), ReadableParams(objectStreams, objectStreams).Get());
            for (const std::string& entry : c.written)
                EXPECT_NE(copy.find(entry), std::string::npos) << entry << "\n" << copy;
            // Finding the text does not show what a reader makes of it. Reading the copy back and
            // counting the catalog's keys shows that none was merged or lost.
            const SaveTest::TReadBack again = SaveTest::ReadBack(copy);
            ASSERT_TRUE(again.document);
            ASSERT_TRUE(again.Value(1));
            EXPECT_EQ(again.Value(1)->AsDictionary()->GetCount(), c.catalogKeys);
        }
    }
}

TEST(PdfFileWriterAuto, AVersionTooLowForTheParametersIsTheCallersMistake)
{
    CPageTreeDocument document(OnePageWith(""));
    Tsl::CPtr<IPdfSavingParams> params = SaveTest::NewParams();
    // Version 1.4 is too low for the default parameters. The header test writes the same version
    // without an error because it turns both kinds of streams off.
    params->SetVersion(static_cast<TPdfVersion>(4));
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    // Built outside the lambda, so the error has to come from Save; the length of 0 shows that it
    // comes before the first byte is written.
    CPdfFileWriterAuto writer(document.Get(), params.Get(), file.Get());
    ErrorTest::ExpectInternalError([&] { writer.Save(); });
    EXPECT_EQ(file->GetLength(), 0);
}

TEST(PdfFileWriterAuto, UpdatesAreNotWrittenYet)
{
    CPageTreeDocument document(TwoPages);
    Tsl::CPtr<IPdfSavingParams> params = SaveTest::NewParams();
    // The wish for an update is set on the document and not on the parameters. Save refuses it
    // before any output.
    document->SetIncrementalSave(1);
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    CPdfFileWriterAuto writer(document.Get(), params.Get(), file.Get());
    ValueTest::ExpectCheckError([&] { writer.Save(); }, ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
    EXPECT_EQ(file->GetLength(), 0);
}

TEST(PdfFileWriterAuto, ADocumentNoPasswordOpenedCannotBeSaved)
{
    CPageTreeDocument document(OnePageWith(""));
    // Encryption settings with no password tried against them leave the document without access.
    // The assertion below makes sure of that state before the writer is built.
    document->SetEncryptionSettings(TPdfEncryptionSettings());
    ASSERT_EQ(document->GetAccessLevel(), PdfAccessNone);
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    // The constructor itself refuses, so it stands inside the lambda and Save is not reached.
    ValueTest::ExpectCheckError(
        [&] { CPdfFileWriterAuto writer(document.Get(), SaveTest::NewParams().Get(), file.Get()); },
        ERR_QUILLON_PASSWORD_NOT_FOUND);
}

TEST(PdfFileWriterAuto, ASignatureDictionaryStaysOutOfObjectStreamsAndItsGapsAreReported)
{
    std::map<std::int32_t, std::string> objects = OnePageWith("/Sig 4 0 R");
    // Contents holds 8 zero bytes, which are written as 16 hexadecimal digits. They keep room for
    // a signature.
    objects[4] = "<< /Type /Sig /Filter /Adobe.PPKLite /Contents <0000000000000000> /ByteRange [0 0 0 0] >>";
    CPageTreeDocument document(objects);
    document.Dictionary(4)->SetWriteAsSignature(true);
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    Tsl::CArray<std::int32_t> gaps;
    RoundTrip::Services().SaveDocument(document.Get(), ReadableParams().Get(), file.Get(), &gaps, nullptr);
    const std::string bytes = SaveTest::BytesOf(*file);
    // An object inside an object stream has no "4 0 obj" of its own in the file, so text found
    // under that number shows that the dictionary was written directly. Gaps given as file offsets
    // depend on that.
    ASSERT_NE(SaveTest::ObjectText(bytes, 4), "");
    // Two pairs of offsets, each a start and an end: gaps[0] and gaps[1] for Contents, gaps[2] and
    // gaps[3] for ByteRange. An end is the offset just after the gap, so gaps[1] is that of the
    // closing '>'.
    ASSERT_EQ(gaps.GetSize(), 4u);
    // The hexadecimal digits of Contents, and the room inside ByteRange's brackets.
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(gaps[0]), 16), "0000000000000000");
    EXPECT_EQ(bytes[static_cast<std::size_t>(gaps[1])], '>');
    // The four zeros of the source are not written. Spaces hold their place, and the difference of
    // the two offsets is how many there are.
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(gaps[2]), static_cast<std::size_t>(gaps[3] - gaps[2])),
              std::string(static_cast<std::size_t>(gaps[3] - gaps[2]), ' '));
    EXPECT_EQ(bytes[static_cast<std::size_t>(gaps[2]) - 1], '[');
}

// File identifiers ---------------------------------------------------------------------------------

TEST(PdfFileWriterAuto, AnUnencryptedSaveGivesADocumentWithoutAnIdTwoEqualStringsAndKeepsAnotherId)
{
    CPageTreeDocument fresh(OnePageWith(""));
    const std::string file = SaveTest::Save(fresh.Get(), ReadableParams().Get());
    // The save puts the new identifier into the document's own trailer too, so it can be read
    // there without parsing the file.
    const std::vector<std::string> id = IdOf(*fresh.Get());
    ASSERT_EQ(id.size(), 2u);
    EXPECT_EQ(id[0].size(), 16u);
    EXPECT_EQ(id[0], id[1]);
    // The time makes the string: it is not the digest of the Info strings.
    CByteArray first;
    // This digest is what a new encryption takes as the first string when there is no identifier;
    // an unencrypted save must not give the same.
    CPdfFileWriterAuto::MakeFileIdFirst(nullptr, fresh.Get(), first);
    EXPECT_NE(id[0], std::string(reinterpret_cast<const char*>(first.GetData()), first.GetSize()));
    EXPECT_EQ(SaveTest::ReadBack(file).Pdf().GetTrailer()->GetIDCount(), 2);

    CPageTreeDocument kept(OnePageWith(""));
    // The two strings differ, so the check would notice if the second were replaced by a copy of
    // the first.
    SetId(*kept.Get(), {"first string....", "second string..."});
    SaveTest::Save(kept.Get(), ReadableParams().Get());
    EXPECT_EQ(IdOf(*kept.Get()), (std::vector<std::string>{"first string....", "second string..."}));

    // One string stands for both.
    CPageTreeDocument single(OnePageWith(""));
    SetId(*single.Get(), {"only"});
    SaveTest::Save(single.Get(), ReadableParams().Get());
    EXPECT_EQ(IdOf(*single.Get()), (std::vector<std::string>{"only", "only"}));
}

TEST(PdfFileWriterAuto, ANewEncryptionWithoutAnIdDigestsTheInfoStrings)
{
    // Two documents without Info get the same first string; Info changes it.
    std::vector<std::string> ids[3];
    // Rounds 0 and 1 build the same document without Info; round 2 adds one as object 4.
    for (int i = 0; i < 3; ++i) {
        std::map<std::int32_t, std::string> objects = OnePageWith("");
        if (i == 2)
            objects[4] = "<< /Title (A title) /Author (Someone) >>";
        CPageTreeDocument document(objects);
        if (i == 2)
            SaveTest::SetInfo(*document.Get(), 4);
        SaveTest::Save(document.Get(), EncryptingParams(PdfEncryptionAes128).Get());
        ids[i] = IdOf(*document.Get());
        ASSERT_EQ(ids[i].size(), 2u);
        EXPECT_EQ(ids[i][0], ids[i][1]);
    }
    // Equal strings from two separate saves mean that the time plays no part in them, unlike in an
    // unencrypted save.
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_NE(ids[0], ids[2]);
    CByteArray expected;
    // With no document there are no Info strings either, so the digest has to match that of a
    // document without Info.
    CPdfFileWriterAuto::MakeFileIdFirst(nullptr, nullptr, expected);
    EXPECT_EQ(ids[0][0], std::string(reinterpret_cast<const char*>(expected.GetData()), expected.GetSize()));
}

// The encryption dictionary -----------------------------------------------------------------------

TEST(PdfFileWriterAuto, TheEncryptionDictionaryOfEachMethod)
{
    struct Case {
        const char* name;
        std::int32_t method;
        std::int32_t keyLength;
        bool classic;
        std::int32_t v;
        std::int32_t r;
        std::int64_t length; // -1: no Length
        const char* cfm;     // nullptr: no crypt filters
        std::int64_t cfLength;
    };
    // Length counts bits and cfLength counts bytes: AES 128 has 128 and 16, AES 256 has 256 and
    // 32. RC4 with a 16-byte key is there twice, because the classic flag alone decides between V
    // 2 without crypt filters and V 4 with one.
    const Case cases[] = {
        {"RC4 40", PdfEncryptionRc4, 5, true, 1, 2, -1, nullptr, -1},
        {"RC4 128", PdfEncryptionRc4, 16, true, 2, 3, 128, nullptr, -1},
        {"RC4 crypt filter", PdfEncryptionRc4, 16, false, 4, 4, 128, "V2", -1},
        {"AES 128", PdfEncryptionAes128, 5, false, 4, 4, 128, "AESV2", 16},
        {"AES 256", PdfEncryptionAes256, 5, false, 5, 6, 256, "AESV3", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPageTreeDocument document(OnePageWith(""));
        Tsl::CPtr<IPdfSavingParams> params = EncryptingParams(c.method, c.keyLength, c.classic);
        // The trailer has to be plain text for NumberAfter to find the reference to the encryption
        // dictionary in it, so the file gets a classic table and no object streams.
        params->SetUseObjectStreams(false);
        params->SetUseXrefStream(false);
        params->SetLayoutLevel(1);
        const std::string file = SaveTest::Save(document.Get(), params.Get());
        const std::int64_t number = SaveTest::NumberAfter(file, "/Encrypt ");
        // The document itself uses the numbers 1 to 3, so the writer's dictionary must have a
        // higher one.
        ASSERT_GT(number, 3);
        Tsl::CPtr<CPdfValue> value = SaveTest::ParseObject(document.Get(), file, static_cast<std::int32_t>(number));
        ASSERT_TRUE(value);
        CPdfDictionary& encrypt = *value->AsDictionary();
        // Gives -1 for an absent key, so an expected -1 in the table checks that the key was not
        // written.
        const auto integer = [&](const char* key) -> std::int64_t {
            const CPdfInt* found = encrypt.LookupInteger(Tsl::CString(key));
            return found ? found->GetValue() : -1;
        };
        EXPECT_EQ(integer("V"), c.v);
        EXPECT_EQ(integer("R"), c.r);
        EXPECT_EQ(integer("Length"), c.length);
        // The default permissions, as the unsigned number of their bits.
        EXPECT_EQ(integer("P"), 4294967292);
        EXPECT_TRUE(encrypt.LookupName(Tsl::CString("Filter"))->IsName("Standard"));
        const bool revision6 = c.r == 6;
        // Of the methods here only AES 256 has these three entries. Comparing with revision6 also
        // fails when an older revision writes one of them.
        for (const char* key : {"UE", "OE", "Perms"})
            EXPECT_EQ(encrypt.HasKey(Tsl::CString(key)), revision6) << key;
        EXPECT_EQ(encrypt.HasKey(Tsl::CString("CF")), c.cfm != nullptr);
        if (c.cfm) {
            // Streams and strings both name the same filter, whose entry in CF is looked at next.
            EXPECT_TRUE(encrypt.LookupName(Tsl::CString("StmF"))->IsName("StdCF"));
            EXPECT_TRUE(encrypt.LookupName(Tsl::CString("StrF"))->IsName("StdCF"));
            CPdfDictionary* standard =
                encrypt.Lookup(Tsl::CString("CF"))->AsDictionary()->Lookup(Tsl::CString("StdCF"))->AsDictionary();
            EXPECT_TRUE(standard->LookupName(Tsl::CString("CFM"))->IsName(c.cfm));
            // The -1 of the RC4 crypt filter means that its Length is left out, although the
            // dictionary around it states 128.
            const CPdfInt* cfLength = standard->LookupInteger(Tsl::CString("Length"));
            EXPECT_EQ(cfLength ? cfLength->GetValue() : -1, c.cfLength);
            EXPECT_FALSE(standard->HasKey(Tsl::CString("Type")));
            EXPECT_FALSE(standard->HasKey(Tsl::CString("AuthEvent")));
            // Written only as false.
            const CPdfValue* metadata = encrypt.Lookup(Tsl::CString("EncryptMetadata"));
            ASSERT_NE(metadata, nullptr);
            EXPECT_FALSE(metadata->AsBool()->GetValue());
        } else {
            EXPECT_FALSE(encrypt.HasKey(Tsl::CString("EncryptMetadata")));
        }
        // Both passwords open the file, each at its level.
        const RoundTrip::TQpdfCheck user = SaveTest::QpdfCheck(file, "user");
        EXPECT_EQ(user.exitCode, 0) << user.out << user.err;
        EXPECT_EQ(user.level, "user");
        EXPECT_EQ(user.pages, 1);
        // The owner password differs from the user password, so the level tells that the owner
        // entry was matched and not the user entry.
        EXPECT_EQ(SaveTest::QpdfCheck(file, "owner").level, "owner");
    }
}

TEST(PdfFileWriterAuto, ARequestWithOnlyItsMethodSetSavesAFileQpdfOpens)
{
    for (const std::int32_t method : {PdfEncryptionRc4, PdfEncryptionAes128, PdfEncryptionAes256}) {
        SCOPED_TRACE(method);
        CPageTreeDocument document(OnePageWith(""));
        Tsl::CPtr<IPdfSavingParams> params = SaveTest::NewParams();
        // The passwords, the key length and the other fields keep their defaults. The file must
        // then open with an empty password, whichever method was asked for.
        TPdfEncryptionRequest request;
        request.Method = method;
        params->SetEncryption(request);
        const std::string file = SaveTest::Save(document.Get(), params.Get());
        const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(file, "");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_EQ(check.pages, 1);
    }
}

// Passwords outside Latin-1 under two languages of the user: what one locale
// writes opens under the other, in qpdf too, and a password of the same
// length in the same script does not open it.
TEST(PdfFileWriterAuto, NonLatinPasswordsOpenUnderEveryLocaleAndInQpdf)
{
    // If letters that an encoding lacks were all replaced by one substitute, two passwords of
    // equal length could give the same key, and sameLength would open the file. The pairs "żółw"
    // with "zolw" and "passé€" with "passe€" also catch accents that are dropped.
    struct CPassword {
        const char* password;
        const char* sameLength;
    };
    const CPassword passwords[] = {{"пароль", "абвгде"}, {"κωδικός", "αβγδεζη"}, {"żółw", "zolw"}, {"passé€", "passe€"}};
    const char* const locales[] = {"C.UTF-8", "ru_RU.UTF-8"};
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both are cleared to let LANG alone
    // choose the language.
    EnvironmentTest::CVariable all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr);
    for (const std::int32_t method : {PdfEncryptionRc4, PdfEncryptionAes128}) {
        for (const CPassword& p : passwords) {
            for (const char* written : locales) {
                std::string file;
                {
                    // Lives only in this block, so the locale of the writing is no longer in force
                    // when the file is read.
                    EnvironmentTest::CVariable lang("LANG", written);
                    CPageTreeDocument document(OnePageWith(""));
                    Tsl::CPtr<IPdfSavingParams> params = EncryptingParams(method, 16, true);
                    // Takes the request that EncryptingParams made, changes the user password
                    // alone and hands it back; the owner password stays "owner".
                    TPdfEncryptionRequest request = params->GetEncryption();
                    request.UserPassword = Tsl::CUnicodeString::FromUtf8(p.password);
                    params->SetEncryption(request);
                    file = SaveTest::Save(document.Get(), params.Get());
                }
                const SaveTest::CTempPdf saved(file);
                const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(saved.Path(), p.password);
                EXPECT_EQ(check.level, "user") << p.password << check.out << check.err;
                // Two locales for writing and two for reading make four pairs, two of which
                // differ; a key that depended on the locale would fail in those.
                for (const char* read : locales) {
                    SCOPED_TRACE(testing::Message() << p.password << " method " << method << " written under "
                                                    << written << ", read under " << read);
                    EnvironmentTest::CVariable lang("LANG", read);
                    // An empty error means that the file was opened.
                    EXPECT_EQ(RoundTrip::Open(saved.Path(), p.password).error, "");
                    EXPECT_EQ(RoundTrip::Open(saved.Path(), p.sameLength).error, "ERR_QUILLON_PASSWORD_NOT_FOUND");
                }
            }
        }
    }
}

TEST(PdfFileWriterAuto, KeepingTheEncryptionOfADocumentReadWithoutOneWritesNone)
{
    CPageTreeDocument document(OnePageWith(""));
    // The request still carries both passwords, but they do not start a new encryption: keeping
    // has nothing to keep here.
    const std::string file = SaveTest::Save(document.Get(), EncryptingParams(PdfEncryptionKeep).Get());
    EXPECT_EQ(file.find("/Encrypt"), std::string::npos);
    SaveTest::ExpectQpdfClean(file);
}

TEST(PdfFileWriterAuto, KeepingTheEncryptionOfAnEncryptedFileWritesItsHandlerAgain)
{
    CPageTreeDocument document(OnePageWith(""));
    const std::string encrypted = SaveTest::Save(document.Get(), EncryptingParams(PdfEncryptionRc4, 16, true).Get());
    const SaveTest::TReadBack read = SaveTest::ReadBack(encrypted, "user");
    ASSERT_TRUE(read.document);
    const std::string again = SaveTest::Save(&read.Pdf(), EncryptingParams(PdfEncryptionKeep).Get());
    // The key of this kind of encryption is derived from the first identifier string as well as
    // from the password. A copy with a new identifier but the old handler could not be opened.
    EXPECT_EQ(IdOf(read.Pdf()), IdOf(*document.Get()));
    const RoundTrip::TQpdfCheck user = SaveTest::QpdfCheck(again, "user");
    EXPECT_EQ(user.exitCode, 0) << user.out << user.err;
    EXPECT_EQ(user.level, "user");
    // The file key is the same in both files, as qpdf reports it.
    EXPECT_EQ(user.key, SaveTest::QpdfCheck(encrypted, "user").key);
}

// Memory failures ---------------------------------------------------------------------------------

// Runs out of memory once after writing the entity of a kind, or at every
// attempt.
class CFailingWriter final : public CPdfFileWriterAuto {
public:
    CFailingWriter(CPdfDocument* document, IPdfSavingParams* params, Tsl::CBaseFile* output,
                   IPdfStoredEntity::TKind kind, bool always)
        : CPdfFileWriterAuto(document, params, output), m_kind(kind), m_always(always)
    {
    }

    void WriteEntity(IPdfStoredEntity* entity) override
    {
        // The entity is written before the failure, so its bytes are already out when the save
        // tries again. A failure raised first would leave nothing to replace and would test less.
        CPdfFileWriterAuto::WriteEntity(entity);
        // Without m_always only the first entity of the kind fails; its second attempt and later
        // entities of that kind go through.
        if (entity->GetKind() == m_kind && (m_always || m_failures == 0)) {
            ++m_failures;
            Tsl::ThrowMemoryException();
        }
    }

    // The tests read this to be sure that the failure took place, and how often.
    int m_failures = 0;

private:
    IPdfStoredEntity::TKind m_kind;
    bool m_always;
};

TEST(PdfFileWriterAuto, AnEntityWrittenAgainAfterAMemoryFailureReplacesItsFirstAttempt)
{
    // Each save gets a document of its own, built alike, so that nothing a save leaves in a
    // document can reach the next one. Objects 3 to 5 give it a page with a content stream and an
    // array.
    const auto makeDocument = [] {
        std::map<std::int32_t, std::string> objects = OnePageWith("/Extra 4 0 R");
        objects[4] = "[1 2 3]";
        objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>";
        objects[5] = "<< >>";
        auto document = std::make_unique<CPageTreeDocument>(objects);
        SaveTest::GiveStream((*document)->GetObjectsManager().GetObject(5, 0).Get(), "0 0 m 1 1 l S");
        // Without a fixed identifier the time would go into each file, and the comparison of the
        // bytes would fail for that reason alone.
        SetId(*document->Get(), {"fixed first.....", "fixed second...."});
        return document;
    };
    for (const bool classic : {false, true}) {
        const Tsl::CPtr<IPdfSavingParams> params = ReadableParams(!classic, !classic);
        const auto plain = makeDocument();
        // What the failing writers have to match: the same document saved with the same parameters
        // and no failure.
        const std::string expected = SaveTest::Save(plain->Get(), params.Get());
        for (const IPdfStoredEntity::TKind kind :
             {IPdfStoredEntity::KindObject, IPdfStoredEntity::KindPackage, IPdfStoredEntity::KindXrefSection}) {
            // With object streams off no package is written, so the failure would never come and
            // the count of 1 below would not be reached.
            if (classic && kind == IPdfStoredEntity::KindPackage)
                continue;
            SCOPED_TRACE(std::to_string(kind) + (classic ? " classic" : " streams"));
            const auto document = makeDocument();
            Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
            {
                // The inner block ends the writer before the bytes of the file are compared.
                CFailingWriter writer(document->Get(), params.Get(), file.Get(), kind, false);
                writer.Save();
                EXPECT_EQ(writer.m_failures, 1);
            }
            // The files must agree in every byte: a rest of the first attempt would show here, and
            // so would offsets in the cross-reference section that still counted it.
            EXPECT_EQ(SaveTest::BytesOf(*file), expected);
        }
    }
}

TEST(PdfFileWriterAuto, ASecondMemoryFailureOfOneEntityEndsTheSave)
{
    CPageTreeDocument document(OnePageWith(""));
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    const Tsl::CPtr<IPdfSavingParams> params = ReadableParams();
    // The cross-reference section fails at each attempt, so trying again cannot help.
    CFailingWriter writer(document.Get(), params.Get(), file.Get(), IPdfStoredEntity::KindXrefSection, true);
    ErrorTest::ExpectError<Tsl::CMemoryException>([&] { writer.Save(); });
    // Two failures mean that the entity was tried once more and no further; the second exception
    // leaves Save.
    EXPECT_EQ(writer.m_failures, 2);
}

} // namespace

namespace {

// A file whose table lists objects 1 to 12, its row for object 2 giving the
// place of "13 0 obj": the walk of the save meets the row, and a scan of the
// file finds objects 13 and 14, which the table left out, above the numbers
// the writer knew when it started. The checks of the read look at the last
// objects only, which are sound, so the scan comes during the save.
std::string TableMissingItsLastObjects()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 3 0 R >>");
    pdf.Object(3, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    // The entry X in Resources is how the walk of the save gets from the page to object 5.
    pdf.Object(4, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 100 100] /Resources << /X 5 0 R >> >>");
    // Read first by the save's walk: the references to the found objects
    // are met there, not by the read.
    pdf.Object(5, "<< /B [14 0 R 13 0 R] /A 2 0 R >>");
    // Sound objects that fill the end of the table. Their N is an integer, while 13 and 14 have a
    // string, and the test below tells them apart by that.
    for (std::int32_t number = 6; number <= 12; ++number)
        pdf.Object(number, "<< /N " + std::to_string(number) + " >>");
    pdf.Object(13, "<< /N (thirteen) >>");
    pdf.Object(14, "<< /N (fourteen) >>");
    // Row 2 is marked as in use, but its offset leads to the object with number 13, so reading
    // object 2 meets the wrong number there.
    std::vector<QuillonTest::TXrefRow> rows{{0, 'f', 0, 65535}, {1}, {2, 'n', pdf.OffsetOf(13)}};
    for (std::int32_t number = 3; number <= 12; ++number)
        rows.push_back({number});
    // A Size of 13 covers the numbers 0 to 12, which leaves 13 and 14 out although their bytes are
    // in the file.
    pdf.Table("/Size 13 /Root 1 0 R", rows).StartXref();
    return pdf.Text();
}

} // namespace

// The writer's own objects (object streams, the cross-reference stream, the
// encryption dictionary) never take the number of an object a scan found
// during the save: each save of every form writes both found objects once,
// and qpdf checks the copy.
TEST(PdfFileWriterAuto, ObjectsAScanFindsDuringTheSaveKeepNumbersOfTheirOwn)
{
    const std::string input = TableMissingItsLastObjects();
    struct TForm {
        const char* what;
        bool objectStreams;
        bool xrefStream;
        bool encrypt;
    };
    // The encrypted form takes its parameters from EncryptingParams, so its two stream flags are
    // not used.
    for (const TForm& form : {TForm{"object streams", true, true, false}, TForm{"a classic table", false, false, false},
                              TForm{"a stream table", false, true, false}, TForm{"encrypted", true, true, true}}) {
        SCOPED_TRACE(form.what);
        // Opened anew for each form: once a scan has found the two objects, another save of the
        // same document would know their numbers from the start.
        const SaveTest::TReadBack opened = SaveTest::ReadBack(input);
        ASSERT_TRUE(opened.document);
        const Tsl::CPtr<IPdfSavingParams> params =
            form.encrypt ? EncryptingParams(PdfEncryptionAes128) : ReadableParams(form.objectStreams, form.xrefStream);
        const std::string password = form.encrypt ? "user" : "";
        const std::string output = SaveTest::Save(&opened.Pdf(), params.Get());
        ASSERT_FALSE(output.empty());
        SaveTest::ExpectQpdfClean(output, password);
        // Both found objects are in the copy, once each.
        const SaveTest::TReadBack copy = SaveTest::ReadBack(output, password);
        ASSERT_TRUE(copy.document);
        // Counts dictionaries whose N is a string. If an object of the writer had taken the number
        // of a found one, fewer than 2 would be left; one written under two numbers would give
        // more.
        std::int32_t found = 0;
        for (std::int32_t number = 1; number <= copy.Pdf().GetObjectsManager().GetMaxObjectNumber(); ++number) {
            // A number may be free or hold a value that is no dictionary, such as a stream, so
            // each step is checked before N is looked up.
            const Tsl::CPtr<CPdfObject> object = copy.Pdf().GetObjectsManager().GetObject(number, 0);
            const Tsl::CPtr<CPdfValue> value = object ? object->GetValue() : nullptr;
            CPdfValue* n = value && value->GetType() == PdfValueDictionary ? value->AsDictionary()->Lookup("N") : nullptr;
            if (n && n->GetType() == PdfValueString)
                ++found;
        }
        EXPECT_EQ(found, 2);
    }
}
