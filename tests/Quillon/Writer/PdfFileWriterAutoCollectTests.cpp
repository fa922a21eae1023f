// What a full save writes: the objects reachable from Root and Info under
// their own numbers, which of them go into object streams, and how streams
// are compressed, encrypted and given their Length.
#include "FileReaderTestSupport.h"
#include "Writer/PdfFileWriterAuto.h"
#include "Objects/PdfGeneralObjectMoniker.h"
#include "Security/PdfObjEncryptor.h"
#include "Objects/PdfObjectImpl.h"
#include "PdfTextBuilder.h"
#include "Base/QuillonMessages.h"
#include "SaveTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;
using PageTreeTest::CPageTreeDocument;
using SaveTest::ObjectText;
using SaveTest::OnePageWith;
using SaveTest::ReadableParams;

// The smart pointer that GetObject returns is gone when this statement ends, so the raw pointer is
// good only while something else, here the document, holds the object. Callers use it at once or
// keep the document alive around it.
CPdfObject* ObjectOf(CPageTreeDocument& document, std::int32_t number, std::int32_t generation = 0)
{
    return document->GetObjectsManager().GetObject(number, generation).Get();
}

// The row of the number in a classic table of the file.
std::string TableRow(const std::string& file, std::int32_t number)
{
    // Skipping the five characters of "xref\n" puts the search on the subsection header "0 N", so
    // the next line break ends that header and rows is the offset of row 0. This needs a table
    // whose first subsection starts at number 0 and runs without a gap up to the number asked for.
    const std::size_t rows = file.find("\n", file.find("xref\n0 ") + 5) + 1;
    // The 18 characters are ten digits of offset, a space, five digits of generation, a space and
    // the letter n or f. The line ending that fills up the entry is left out.
    return file.substr(rows + static_cast<std::size_t>(number) * CCommonFile::XrefEntrySize, 18);
}

// AES-128 that leaves metadata in the clear.
Tsl::CPtr<IPdfSavingParams> Aes128Params()
{
    Tsl::CPtr<IPdfSavingParams> params = ReadableParams(false, false);
    // Compression is switched on over the readable settings, so a test that uses these parameters
    // sees its streams both deflated and encrypted.
    params->SetCompressStreams(true);
    TPdfEncryptionRequest request;
    request.Method = PdfEncryptionAes128;
    request.UserPassword = u"user";
    request.EncryptMetadata = false;
    params->SetEncryption(request);
    return params;
}

TEST(PdfFileWriterAutoCollect, ObjectsNoReferenceReachesAreLeftOutAndTheirNumbersAreFree)
{
    // Object 4 is in the document but no value names it, while object 5 hangs on the trailer's
    // Info alone, which SetInfo points at it below. The pair tells a walk from both roots apart
    // from one that starts at Root only.
    std::map<std::int32_t, std::string> objects = OnePageWith("");
    objects[4] = "(not reached)";
    objects[5] = "<< /Title (Reached through Info) >>";
    CPageTreeDocument document(objects);
    SaveTest::SetInfo(*document.Get(), 5);

    const std::string file = SaveTest::Save(document.Get(), ReadableParams(false, false).Get());
    EXPECT_EQ(ObjectText(file, 4), "");
    EXPECT_NE(ObjectText(file, 5), "");
    // The head of the free list names 0, itself, as the next free number, so the list is empty.
    // The row of the dropped object 4 reads the same: it is free, and generation 65535 keeps its
    // number from being used again.
    EXPECT_EQ(TableRow(file, 0), "0000000000 65535 f");
    EXPECT_EQ(TableRow(file, 4), "0000000000 65535 f");
    // The first ten characters are the offset, which moves with the layout of the file, so only
    // the generation and the letter are compared.
    EXPECT_EQ(TableRow(file, 5).substr(10), " 00000 n");
    SaveTest::ExpectQpdfClean(file);
}

TEST(PdfFileWriterAutoCollect, ObjectsReachedOnlyThroughPgStmOrStmOwnAreLeftOutAndNamedAsNull)
{
    std::map<std::int32_t, std::string> objects = OnePageWith("/StructTreeRoot 4 0 R /MarkInfo << /Marked true >>");
    // The tree root reaches the element through K, so objects 4 and 5 are written. What matters is
    // which references inside object 5 the walk follows.
    objects[4] = "<< /Type /StructTreeRoot /K 5 0 R >>";
    // Objects 6, 7 and 8 are named by Pg, Stm and StmOwn and by nothing else. The Pg of the OBJR
    // names page 3, which the page tree reaches anyway.
    objects[5] = "<< /Type /StructElem /S /P /P 4 0 R /Pg 6 0 R /K [<< /Type /OBJR /Obj 3 0 R /Pg 3 0 R >> "
                 "<< /Type /MCR /MCID 0 /Stm 7 0 R /StmOwn 8 0 R >>] >>";
    // A page of no page tree, a stream and its owner.
    objects[6] = "<< /Type /Page /MediaBox [0 0 10 10] >>";
    objects[7] = "<< >>";
    objects[8] = "<< /Type /XObject >>";
    for (const bool objectStreams : {false, true}) {
        SCOPED_TRACE(objectStreams);
        CPageTreeDocument document(objects);
        SaveTest::GiveStream(ObjectOf(document, 7), "BT ET");
        const std::string file = SaveTest::Save(document.Get(), ReadableParams(objectStreams, objectStreams).Get());
        // An object packed into an object stream has no text of its own either, so with object
        // streams on this check says little by itself. The searches for references below settle
        // that case.
        for (const std::int32_t number : {6, 7, 8})
            EXPECT_EQ(ObjectText(file, number), "") << number;
        // The leading space keeps a longer number such as 16 from matching. The search sees inside
        // object streams too, because these parameters leave them uncompressed, as the search for
        // page 3 below needs.
        EXPECT_EQ(file.find(" 6 0 R"), std::string::npos);
        EXPECT_EQ(file.find(" 7 0 R"), std::string::npos);
        EXPECT_EQ(file.find(" 8 0 R"), std::string::npos);
        // The page the tree holds keeps its reference.
        EXPECT_NE(file.find("/Pg 3 0 R"), std::string::npos);
        const SaveTest::TReadBack read = SaveTest::ReadBack(file);
        ASSERT_TRUE(read.document);
        Tsl::CPtr<CPdfValue> element = read.Value(5);
        ASSERT_TRUE(element);
        // A reader that looks up Pg in the saved element gets null, not a reference to an object
        // the file lacks.
        EXPECT_EQ(element->AsDictionary()->Lookup(Tsl::CString("Pg"))->GetType(), PdfValueNull);
        SaveTest::ExpectQpdfClean(file);
    }
}

// The walk that finds the objects to write reads each one's references
// without making its value; where a dictionary names a key twice or holds
// what stands in no entry, what is reached is what a read of it holds.
TEST(PdfFileWriterAutoCollect, ObjectsAreReachedAsTheirValuesReadNotAsTheirBytesRun)
{
    std::map<std::int32_t, std::string> objects = OnePageWith("/Extra 4 0 R");
    // Each entry tries one way for a scan of the bytes to go astray: A is named twice, 7 sits
    // inside an array, 9 is named by Pg alone, 10 0 R stands between two entries, and null is a
    // value with no reference before another key.
    objects[4] = "<< /A 5 0 R /A 6 0 R /B [7 0 R] /C 8 0 R /Pg 9 0 R 10 0 R /D 11 0 R /E null /F 12 0 R >>";
    // Plain strings refer to nothing further, so each of these objects is written only if object 4
    // itself leads to it.
    for (std::int32_t number = 5; number <= 12; ++number)
        objects[number] = "(object " + std::to_string(number) + ")";
    CPageTreeDocument document(objects);
    const std::string file = SaveTest::Save(document.Get(), ReadableParams(false, false).Get());
    // The second A is the entry; 10 0 R stands where a key belongs.
    for (const std::int32_t number : {5, 9, 10})
        EXPECT_EQ(ObjectText(file, number), "") << number;
    // Object 11 shows that the walk is back in step after the stray 10 0 R, and object 12 that the
    // null of E is taken as a value and not as a missing one.
    for (const std::int32_t number : {6, 7, 8, 11, 12})
        EXPECT_NE(ObjectText(file, number), "") << number;
    SaveTest::ExpectQpdfClean(file);
}

TEST(PdfFileWriterAutoCollect, DamageAmongObjectsNothingReachesDoesNotStopTheSave)
{
    // The stream holds one object, so index 0 is its only place and index 3 for object 6 leads
    // nowhere. The catalog names object 4 but not 6, so a save that loads only what it reaches
    // never meets the bad row.
    QuillonTest::CPdfTextBuilder text("1.5");
    text.Object(1, "<< /Type /Catalog /Pages 2 0 R /Four 4 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
        .ObjectStream(5, {{4, "(four)"}})
        // Object 6 claims a place the object stream does not have.
        .XrefStream(7, "/Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2}, {3}, {4, 'c', 5, 0}, {5}, {6, 'c', 5, 3}, {7}})
        .StartXref();
    const SaveTest::TReadBack source = SaveTest::ReadBack(text.Text());
    ASSERT_TRUE(source.document);
    const std::string file = SaveTest::Save(&source.Pdf(), ReadableParams().Get());
    // Object 4 comes out of the same object stream that the bad row names, so the damage of one
    // row must not spoil its neighbours.
    EXPECT_NE(file.find("(four)"), std::string::npos);
    SaveTest::ExpectQpdfClean(file);
}

// Values of several types and objects of several kinds are hung on the catalog so that all are
// reached, then the file is searched for those that kept an object header of their own.
TEST(PdfFileWriterAutoCollect, WhatGoesIntoObjectStreamsAndWhatStaysOut)
{
    struct Case {
        const char* value;
        bool packed;
    };
    // The cases take the numbers 10 to 18 in this order, so the integer 42 is object 17 and the
    // bare reference is object 18. These two are the only ones expected outside an object stream.
    const Case cases[] = {
        {"<< /A 1 >>", true}, {"[1 2]", true}, {"(text)", true}, {"/Name", true},   {"1.5", true},
        {"true", true},       {"null", true},  {"42", false},    {"5 0 R ", false},
    };
    std::string entries;
    std::map<std::int32_t, std::string> objects = OnePageWith("");
    std::int32_t number = 10;
    for (const Case& c : cases) {
        objects[number] = c.value;
        // For the first case this adds "/K10 10 0 R ", which makes the object reachable. Without
        // it the object would be dropped and its empty text would look like a packed one.
        entries += "/K" + std::to_string(number) + " " + std::to_string(number) + " 0 R ";
        ++number;
    }
    // A stream, an object of generation 1 and a dictionary marked to stay
    // out of object streams.
    objects[30] = "<< >>";
    objects[31] = "<< /Marked true >>";
    // The format bars streams and objects of a generation other than 0 from object streams, which
    // covers 30 and 40. Object 31 could be packed by its value and stays out only through its
    // mark.
    entries += "/S 30 0 R /G 40 1 R /U 31 0 R";
    objects[1] = "<< /Type /Catalog /Pages 2 0 R " + entries + " >>";
    CPageTreeDocument document(objects);
    // The map of objects has only numbers for keys, so an object of generation 1 has to be added
    // to the document by itself.
    document->Objects().AddObject(40, PageTreeTest::ParseValue(document.Get(), "(generation one)").Get(), 1);
    SaveTest::GiveStream(ObjectOf(document, 30), "data");
    ObjectOf(document, 31)->SetKeepUncompressed(true);

    const std::string file = SaveTest::Save(document.Get(), ReadableParams().Get());
    // The numbering starts again at 10 and must follow the same order as the loop that handed the
    // numbers out.
    number = 10;
    for (const Case& c : cases) {
        // A packed object has no "obj" line in the file, so its text is found empty; the others
        // must have text.
        EXPECT_EQ(ObjectText(file, number).empty(), c.packed) << c.value;
        ++number;
    }
    EXPECT_NE(ObjectText(file, 30), "");
    EXPECT_NE(ObjectText(file, 40, 1), "");
    // The mark only keeps the object out of object streams.
    EXPECT_NE(ObjectText(file, 31).find("<</Marked true>>"), std::string::npos);
    SaveTest::ExpectQpdfClean(file);
}

TEST(PdfFileWriterAutoCollect, TheCatalogOfAnEncryptedFileStaysOutOfObjectStreams)
{
    for (const bool encrypted : {false, true}) {
        CPageTreeDocument document(OnePageWith(""));
        Tsl::CPtr<IPdfSavingParams> params = encrypted ? Aes128Params() : ReadableParams();
        // The encrypted parameters start without object streams, so both settings are made here
        // for the two cases alike. Otherwise the catalog would stay out for the wrong reason.
        params->SetUseObjectStreams(true);
        params->SetUseXrefStream(true);
        const std::string file = SaveTest::Save(document.Get(), params.Get());
        // Object 1 has text of its own exactly when the file is encrypted. Object 2 is packed in
        // both cases, so the exception covers the catalog and not the whole page tree.
        EXPECT_EQ(ObjectText(file, 1).empty(), !encrypted);
        EXPECT_EQ(ObjectText(file, 2), "");
        // The password is given for the unencrypted file as well, where qpdf is expected to exit
        // with 0 all the same.
        const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(file, "user");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    }
}

TEST(PdfFileWriterAutoCollect, StreamsAreCompressedOnlyWhenTheyHaveNoFilter)
{
    struct Case {
        const char* entries;
        bool compress;
        const char* filter; // what the written dictionary holds
    };
    const Case cases[] = {
        {"", true, "/Filter/FlateDecode"},
        {"", false, ""},
        {"/Filter /DCTDecode", true, "/Filter/DCTDecode"},
        // Parameters meant for no filter would apply to the new one.
        {"/DecodeParms << /Predictor 12 /Columns 4 >>", true, "/Filter/FlateDecode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries + std::string(c.compress ? " compressed" : ""));
        std::map<std::int32_t, std::string> objects = OnePageWith("");
        objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>";
        objects[4] = std::string("<< ") + c.entries + " >>";
        CPageTreeDocument document(objects);
        const std::string data = "0 0 m 100 100 l S 0 0 m 100 100 l S 0 0 m 100 100 l S";
        SaveTest::GiveStream(ObjectOf(document, 4), data);
        Tsl::CPtr<IPdfSavingParams> params = ReadableParams(false, false);
        params->SetCompressStreams(c.compress);
        const std::string file = SaveTest::Save(document.Get(), params.Get());
        const std::string object = ObjectText(file, 4);
        // An empty filter in the case means that no Filter entry may be written at all, so that
        // case is checked by absence.
        if (*c.filter)
            EXPECT_NE(object.find(c.filter), std::string::npos) << object;
        else
            EXPECT_EQ(object.find("/Filter"), std::string::npos) << object;
        // This holds for every case: the parameters given without a filter are dropped, and the
        // writer's own Flate filter is written without any.
        EXPECT_EQ(object.find("/DecodeParms"), std::string::npos);
        // Only a Flate filter the writer added may change the bytes. With DCTDecode, or with
        // compression off, the stored data must equal what was given, byte for byte.
        const bool flate = std::string(c.filter) == "/Filter/FlateDecode";
        EXPECT_EQ(SaveTest::StreamData(object) == data, !flate);
        if (!std::string(c.entries).empty() && !flate)
            continue; // the data is no JPEG: qpdf would say so
        SaveTest::ExpectQpdfClean(file);
    }
}

TEST(PdfFileWriterAutoCollect, AStreamIsWrittenWithADirectLengthOfWhatItHolds)
{
    // The four cases are a reference to object 9, whose value is 5, a number that is too small, a
    // value of the wrong type, and no entry. None agrees with the twelve bytes, so a length copied
    // from the source would show.
    for (const char* length : {"/Length 9 0 R", "/Length 3", "/Length (x)", ""}) {
        SCOPED_TRACE(length);
        std::map<std::int32_t, std::string> objects = OnePageWith("/Data 4 0 R");
        objects[4] = std::string("<< ") + length + " >>";
        objects[9] = "5";
        CPageTreeDocument document(objects);
        SaveTest::GiveStream(ObjectOf(document, 4), "twelve bytes");
        const std::string file = SaveTest::Save(document.Get(), ReadableParams(false, false).Get());
        // "twelve bytes" is 6 + 1 + 5 = 12 characters. The closing >> in the search text rules out
        // a longer number and a reference such as "12 0 R".
        EXPECT_NE(ObjectText(file, 4).find("/Length 12>>"), std::string::npos) << ObjectText(file, 4);
        SaveTest::ExpectQpdfClean(file);
    }
}

TEST(PdfFileWriterAutoCollect, MetadataIsNeverCompressedAndStaysInTheClearWithoutEncryptMetadata)
{
    // Object 4 is the metadata of the catalog, object 6 is metadata under a key with no special
    // meaning, and object 5 is an ordinary stream for contrast.
    std::map<std::int32_t, std::string> objects = OnePageWith("/Metadata 4 0 R /Other 5 0 R /Xmp 6 0 R");
    objects[4] = "<< /Type /Metadata /Subtype /XML >>";
    objects[5] = "<< >>";
    objects[6] = "<< /Type /Metadata /Subtype /XML >>";
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        CPageTreeDocument document(objects);
        // The catalog's metadata is known by its place, the other by its type.
        document.Dictionary(4)->RemoveAll();
        SaveTest::GiveStream(ObjectOf(document, 4), "<x:xmpmeta catalog/>");
        SaveTest::GiveStream(ObjectOf(document, 5), "plain stream data");
        SaveTest::GiveStream(ObjectOf(document, 6), "<x:xmpmeta other/>");
        Tsl::CPtr<IPdfSavingParams> params = encrypted ? Aes128Params() : ReadableParams(false, false);
        params->SetCompressStreams(true);
        const std::string file = SaveTest::Save(document.Get(), params.Get());
        // Both metadata streams must be found as they were given, neither deflated nor encrypted,
        // though the parameters ask for compression in both rounds and for encryption in the
        // second.
        EXPECT_EQ(SaveTest::StreamData(ObjectText(file, 4)), "<x:xmpmeta catalog/>");
        EXPECT_EQ(SaveTest::StreamData(ObjectText(file, 6)), "<x:xmpmeta other/>");
        EXPECT_EQ(ObjectText(file, 4).find("/Filter"), std::string::npos);
        EXPECT_NE(ObjectText(file, 5).find("/Filter/FlateDecode"), std::string::npos);
        // In the round without encryption only compression hides these words, so this shows that
        // the setting was in force while the metadata was spared.
        EXPECT_EQ(file.find("plain stream data"), std::string::npos);
        const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(file, "user");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    }
}

// Stream data at its stored level in a document read with an RC4 key.
class CEncryptedSource {
public:
    static constexpr std::int32_t Revision = 3;

    // The document is put in the state of one opened from an encrypted file. The file key is set
    // directly, so no password is involved, and the document shares the encryptor that
    // GiveStoredStream uses to prepare the data.
    explicit CEncryptedSource(CPageTreeDocument& document) : m_document(document)
    {
        TPdfEncryptionSettings settings;
        settings.R = Revision;
        // Version 2 with revision 3 is RC4 with a key longer than 40 bits. KeyLength is given in
        // bytes here, 16 for this key.
        settings.V = 2;
        settings.KeyLength = static_cast<std::int32_t>(sizeof(Key));
        settings.FileKey.Append(Key, sizeof(Key));
        document->SetEncryptionSettings(settings);
        document->SetAccessLevel(PdfAccessFull);
        m_encryptor = new CPdfObjEncryptor(CByteSpan(Key, sizeof(Key)), false, Revision);
        document->SetObjectEncryptor(m_encryptor.Get());
    }

    // The stream of the object holds the data encrypted under its key;
    // UnknownLength leaves its length to the dictionary.
    void GiveStoredStream(std::int32_t number, const std::string& text,
                          std::int64_t length = static_cast<std::int64_t>(-2))
    {
        CByteArray data;
        data.Append(reinterpret_cast<const BYTE*>(text.data()), text.size());
        // In RC4 encryption the key of each object is made from the file key and the object's
        // number and generation, so the object must be set before Encrypt. Under another number
        // the same bytes would decrypt to garbage.
        m_encryptor->SetObject(number, 0);
        m_encryptor->Encrypt(data);
        // The stream below is given a raw pointer to this file. The list holds a reference to it,
        // so the source must live as long as its streams are read.
        m_files.emplace_back(new Tsl::CMemoryFile(std::vector<unsigned char>(data.begin(), data.end())));
        CPdfObject* object = ObjectOf(m_document, number);
        // The default of -2 is replaced by the size of the encrypted data, and any other length
        // goes to the stream unchanged. A test can thus announce more bytes than the file holds.
        // PdfStreamStored marks the bytes as still encrypted and filtered.
        Tsl::CPtr<CPdfObjectStream> stream(
            new CPdfObjectStream(object->GetImpl(), m_files.back().Get(), 0,
                                 length == -2 ? static_cast<std::int64_t>(data.GetSize()) : length, PdfStreamStored));
        object->SetStream(stream.Get());
    }

private:
    static constexpr BYTE Key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

    // Held by reference, so the document must outlive the source.
    CPageTreeDocument& m_document;
    // One object serves both sides: GiveStoredStream encrypts with it and the document decrypts
    // with it. SetObject changes its state, so it must be called anew for each object.
    Tsl::CPtr<CPdfObjEncryptor> m_encryptor;
    std::vector<Tsl::CPtr<Tsl::CMemoryFile>> m_files;
};

TEST(PdfFileWriterAutoCollect, StreamsOfAnEncryptedSourceAreWrittenDecrypted)
{
    std::map<std::int32_t, std::string> objects = OnePageWith("/Data 4 0 R /Image 5 0 R");
    objects[4] = "<< >>";
    // The second stream already has a filter, so its data passes through unencoded. The writer
    // must still take off the encryption, which lies outside the filter.
    objects[5] = "<< /Filter /DCTDecode >>";
    CPageTreeDocument document(objects);
    CEncryptedSource source(document);
    source.GiveStoredStream(4, "secret words");
    source.GiveStoredStream(5, "an image the writer leaves as it is");
    const std::string file = SaveTest::Save(document.Get(), ReadableParams(false, false).Get());
    // The saved file is not encrypted, so the raw stream bytes must be the clear text. Any bytes
    // copied at their stored level would appear here as RC4 output.
    EXPECT_EQ(SaveTest::StreamData(ObjectText(file, 4)), "secret words");
    EXPECT_EQ(SaveTest::StreamData(ObjectText(file, 5)), "an image the writer leaves as it is");
}

// The stream data qpdf reads from the bytes, its filters undone.
std::string QpdfStreamData(const std::string& bytes, std::int32_t number, const std::string& password = "")
{
    // qpdf reads from a path, so the bytes go into a temporary file that has to exist until the
    // tool has run.
    const SaveTest::CTempPdf file(bytes);
    return RoundTrip::RunTool({RoundTrip::Qpdf(), "--password=" + password, "--show-object=" + std::to_string(number),
                               "--filtered-stream-data", file.Path().string()},
                              RoundTrip::ToolSeconds)
        .out;
}

TEST(PdfFileWriterAutoCollect, CryptEntriesOfTheFiltersAreNotWrittenOverDataTheyNoLongerDescribe)
{
    // Decrypted from a source whose stream names its crypt filter: the
    // entry and its parameters go, the other filters stay.
    {
        std::map<std::int32_t, std::string> objects = OnePageWith("/Data 4 0 R");
        // Filters and parameters are paired by position, so taking out Crypt must take out the
        // first dictionary with it. The null then belongs to ASCIIHexDecode.
        objects[4] = "<< /Filter [/Crypt /ASCIIHexDecode] /DecodeParms [<< /Name /StdCF >> null] >>";
        CPageTreeDocument document(objects);
        CEncryptedSource source(document);
        // The data is hexadecimal text ended by >, as ASCIIHexDecode reads it: 41, 42 and 43 are
        // A, B and C.
        source.GiveStoredStream(4, "414243>");
        const std::string file = SaveTest::Save(document.Get(), ReadableParams(false, false).Get());
        const std::string written = ObjectText(file, 4);
        EXPECT_EQ(written.find("Crypt"), std::string::npos) << written;
        EXPECT_NE(written.find("/ASCIIHexDecode"), std::string::npos) << written;
        // The raw bytes are still hexadecimal, so only the encryption was undone and the remaining
        // filter still describes the data. That is why qpdf gets ABC from it.
        EXPECT_EQ(SaveTest::StreamData(written), "414243>");
        EXPECT_EQ(QpdfStreamData(file, 4), "ABC");
    }
    // Encrypted under the written file's handler for streams, which an
    // Identity entry, named or by default, would keep readers from undoing.
    for (const char* identity : {"/Filter [/Crypt] /DecodeParms [<< /Name /Identity >>]", "/Filter /Crypt"}) {
        SCOPED_TRACE(identity);
        std::map<std::int32_t, std::string> objects = OnePageWith("/Data 4 0 R");
        objects[4] = std::string("<< ") + identity + " >>";
        CPageTreeDocument document(objects);
        SaveTest::GiveStream(ObjectOf(document, 4), "identity data");
        const std::string file = SaveTest::Save(document.Get(), Aes128Params().Get());
        EXPECT_EQ(ObjectText(file, 4).find("Crypt"), std::string::npos);
        // If a Crypt entry had been left, qpdf would pass the encrypted bytes on as they are, and
        // this comparison would fail.
        EXPECT_EQ(QpdfStreamData(file, 4, "user"), "identity data");
        const SaveTest::TReadBack read = SaveTest::ReadBack(file, "user");
        ASSERT_TRUE(read.document);
        Tsl::CPtr<CPdfObject> object = read.Pdf().GetObjectsManager().GetObject(4, 0);
        // The data is brought to its decoded level before its length is asked for, so the buffer
        // below is sized for the clear text and not for the deflated or encrypted bytes.
        ASSERT_TRUE(object && object->GetStream() && object->GetStream()->ConvertToLevel(PdfStreamDecoded));
        std::string data(static_cast<std::size_t>(object->GetStream()->GetLength()), '\0');
        // "identity data" is 8 + 1 + 4 = 13 bytes. The library's own reader has to agree with qpdf
        // on the content.
        EXPECT_EQ(object->GetStream()->Read(0, data.data(), static_cast<std::int32_t>(data.size())), 13);
        EXPECT_EQ(data, "identity data");
    }
}

TEST(PdfFileWriterAutoCollect, ACompressedStreamHoldsAllItsDataAtEverySizeAroundTheReadChunk)
{
    // Sizes about the 64 KB the writer reads its encoder in, and beyond
    // several of them; bytes that deflate cannot make much smaller.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                   std::size_t{65537}, std::size_t{200001}}) {
        SCOPED_TRACE(size);
        std::string data(size, '\0');
        // A fixed start value gives the same bytes in every run, so a failure can be repeated.
        std::uint32_t state = 12345;
        for (char& byte : data) {
            // The product wraps at 32 bits, which is well defined for an unsigned type. The first
            // step turns 12345 into 3554416254, whose top byte is 211. The top byte is used
            // because the low bits of such a generator repeat after short periods.
            state = state * 1103515245u + 12345u;
            byte = static_cast<char>(state >> 24);
        }
        std::map<std::int32_t, std::string> objects = OnePageWith("/Data 4 0 R");
        objects[4] = "<< >>";
        CPageTreeDocument document(objects);
        SaveTest::GiveStream(ObjectOf(document, 4), data);
        Tsl::CPtr<IPdfSavingParams> params = ReadableParams(false, false);
        params->SetCompressStreams(true);
        const std::string file = SaveTest::Save(document.Get(), params.Get());
        // An empty stream is left as it is.
        if (size > 0) {
            EXPECT_NE(ObjectText(file, 4).find("/Filter/FlateDecode"), std::string::npos);
        }
        // The comparison is made inside EXPECT_TRUE, so a failure does not print up to 200001
        // bytes of binary data twice, as EXPECT_EQ would.
        EXPECT_TRUE(QpdfStreamData(file, 4) == data);
        SaveTest::ExpectQpdfClean(file);
    }
}

TEST(PdfFileWriterAutoCollect, MetadataOfAnySubtypeStaysInTheClearWithoutEncryptMetadata)
{
    // Readers take every stream of Type Metadata in such a file as clear.
    std::map<std::int32_t, std::string> objects = OnePageWith("/Other 4 0 R /Plain 5 0 R");
    // One stream has no Subtype and the other an unusual one, so only Type can mark them as
    // metadata. Neither is the catalog's, so their place does not help.
    objects[4] = "<< /Type /Metadata >>";
    objects[5] = "<< /Type /Metadata /Subtype /Other >>";
    CPageTreeDocument document(objects);
    SaveTest::GiveStream(ObjectOf(document, 4), "metadata without a subtype");
    SaveTest::GiveStream(ObjectOf(document, 5), "metadata of another subtype");
    const std::string file = SaveTest::Save(document.Get(), Aes128Params().Get());
    // qpdf does not decrypt metadata streams when the file says they are in the clear. Had the
    // writer encrypted them, qpdf would return scrambled bytes here.
    EXPECT_EQ(QpdfStreamData(file, 4, "user"), "metadata without a subtype");
    EXPECT_EQ(QpdfStreamData(file, 5, "user"), "metadata of another subtype");
}

TEST(PdfFileWriterAutoCollect, AStreamWhoseDataCannotBeReadFailsTheSave)
{
    // The length announced for the stream is far beyond the nine bytes the file holds, so reading
    // to the end must fail.
    constexpr std::int64_t UnknownLength = 4294967295;
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        std::map<std::int32_t, std::string> objects = OnePageWith("/Data 4 0 R");
        objects[4] = "<< >>";
        CPageTreeDocument document(objects);
        Tsl::CPtr<Tsl::CMemoryFile> bytes(new Tsl::CMemoryFile("some data", 9));
        // The source is declared outside the branch because it keeps the encryptor and the
        // stream's file alive through both saves. It is declared after the document it refers to,
        // so it is destroyed first.
        std::unique_ptr<CEncryptedSource> source;
        if (encrypted) {
            source = std::make_unique<CEncryptedSource>(document);
            source->GiveStoredStream(4, "some data", UnknownLength);
        } else {
            CPdfObject* object = ObjectOf(document, 4);
            Tsl::CPtr<CPdfObjectStream> stream(
                new CPdfObjectStream(object->GetImpl(), bytes.Get(), 0, UnknownLength, PdfStreamStored));
            object->SetStream(stream.Get());
        }
        // With compression the data runs through the encoder, without it the data is copied, and
        // both ways must report the failure. Both rounds save the same document, so the second
        // also shows that a failed save leaves the error to be found again.
        for (const bool compress : {false, true}) {
            Tsl::CPtr<IPdfSavingParams> params = ReadableParams(false, false);
            params->SetCompressStreams(compress);
            ValueTest::ExpectCheckError([&] { SaveTest::Save(document.Get(), params.Get()); },
                                        ERR_QUILLON_INVALID_FILE);
        }
    }
}

TEST(PdfFileWriterAutoCollect, ObjectsWithoutValueAndSecondObjectsOfANumberAreNamedAsNull)
{
    // First and Second name the same number under generations 0 and 1. A classic table row or a
    // cross-reference stream entry describes one object per number, so only one of the two can be
    // written.
    std::map<std::int32_t, std::string> objects = OnePageWith("/Empty 4 0 R /First 5 0 R /Second 5 1 R");
    objects[5] = "(generation 0)";
    for (const bool objectStreams : {false, true}) {
        SCOPED_TRACE(objectStreams);
        CPageTreeDocument document(objects);
        // Object 4 exists in the document but has no value, unlike an object whose value is the
        // PDF null.
        document->Objects().AddObject(4, nullptr);
        document->Objects().AddObject(5, PageTreeTest::ParseValue(document.Get(), "(generation 1)").Get(), 1);
        const std::string file = SaveTest::Save(document.Get(), ReadableParams(objectStreams, objectStreams).Get());
        EXPECT_NE(file.find("/Empty null"), std::string::npos);
        // One of the two objects numbered 5 is written, the other named null.
        EXPECT_EQ(SaveTest::CountOf(file, "null"), 2u);
        EXPECT_EQ(ObjectText(file, 4), "");
        SaveTest::ExpectQpdfClean(file);
    }
}

TEST(PdfFileWriterAutoCollect, AGenerationACrossReferenceSectionCannotHoldIsAFileError)
{
    constexpr std::int32_t Generation = 70000;
    CPageTreeDocument document(OnePageWith(""));
    document->Objects().AddObject(4, PageTreeTest::ParseValue(document.Get(), "(x)").Get(), Generation);
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForNumber(reference, 4, Generation, document.Get());
    // The reference from the catalog is what makes the object count. Unreached, it would be left
    // out and its generation would never have to be written.
    document.Dictionary(1)->SetAt(Tsl::CString("Big"), reference.Get());
    // The largest generation in use by the format is 65535, so 70000 has no valid entry. The save
    // has to end with an error rather than write a shortened number.
    ValueTest::ExpectCheckError([&] { SaveTest::Save(document.Get(), ReadableParams(false, false).Get()); },
                                ERR_QUILLON_INVALID_FILE);
}

TEST(PdfFileWriterAutoCollect, TheWritersObjectsFollowTheDocumentsHighestNumber)
{
    // The one-page document uses the numbers 1 to 3, so the writer's first object of its own must
    // be 4.
    CPageTreeDocument document(OnePageWith(""));
    Tsl::CPtr<IPdfSavingParams> params = Aes128Params();
    params->SetUseObjectStreams(true);
    params->SetUseXrefStream(true);
    const std::string file = SaveTest::Save(document.Get(), params.Get());
    // The encryption dictionary, the object stream and the cross-reference
    // stream: no number is left free between them and the document's.
    EXPECT_EQ(SaveTest::NumberAfter(file, "/Encrypt "), 4);
    // The line break before the number keeps a header such as "15 0 obj" from matching.
    EXPECT_NE(file.find("\n5 0 obj"), std::string::npos);
    EXPECT_NE(file.find("\n6 0 obj"), std::string::npos);
    // Size is one more than the highest number in use, so 7 follows from the last object, 6.
    EXPECT_EQ(SaveTest::NumberAfter(file, "/Size "), 7);
}

TEST(PdfFileWriterAutoCollect, ALowMemorySaveWritesWhatAnyOtherSaveWrites)
{
    std::map<std::int32_t, std::string> objects = OnePageWith("/Data 4 0 R /List 5 0 R");
    // Stream 4 is reached twice, from the page and from the catalog, and object 6 only through the
    // array in 5. Unloading an object once it is written must neither lose such a path nor write
    // anything a second time.
    objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>";
    objects[4] = "<< >>";
    objects[5] = "[(a) (b) 6 0 R]";
    objects[6] = "<< /Deep (value) >>";
    for (const bool objectStreams : {false, true}) {
        std::string files[2];
        for (const bool lowMemory : {false, true}) {
            // Each save gets a document of its own, so what the first leaves in memory or unloads
            // cannot affect the second.
            CPageTreeDocument document(objects);
            SaveTest::GiveStream(ObjectOf(document, 4), "0 0 m 10 10 l S");
            AutoTypified::IFileTrailerDict* trailer = document->GetTrailer();
            // Both files get the same identifier, since a differing ID alone would make the byte
            // comparison below fail. It is added twice because the ID array of a trailer has two
            // strings.
            Tsl::CArray<unsigned char> id;
            id.Append(reinterpret_cast<const unsigned char*>("fixed"), 5);
            trailer->AppendID(id);
            trailer->AppendID(id);
            Tsl::CPtr<IPdfSavingParams> params = ReadableParams(objectStreams, objectStreams);
            params->SetUnloadWrittenObjects(lowMemory);
            files[lowMemory] = SaveTest::Save(document.Get(), params.Get());
        }
        // The comparison covers offsets and order as well as values. As the files are equal, one
        // check by qpdf is enough for both.
        EXPECT_EQ(files[0], files[1]) << objectStreams;
        SaveTest::ExpectQpdfClean(files[1]);
    }
}

// An object whose content says the file announced it but does not hold it.
class CFakeObject final : public CPdfObject {
public:
    // The object starts with only a moniker and no content, like one known from a cross-reference
    // section but not read yet. Its generation is always 0.
    CFakeObject(CDocument* document, std::int32_t number)
        : CPdfObject(document, Tsl::CPtr<IPdfObjectMoniker>(new CFakeContent(number)), number, 0)
    {
    }

private:
    // The destructor is private, so the object cannot live on the stack and is released through
    // its reference count.
    ~CFakeObject() override = default;

    class CFakeContent final : public IPdfObjectMoniker {
    public:
        // The number is kept because Load is handed only the document and needs it to make the
        // content.
        explicit CFakeContent(std::int32_t number) : m_number(number) {}
        // The kind claims that the object lies at an offset in the file, so code that asks takes
        // it for one that can be read from there again.
        std::int32_t GetKind() const override { return PdfMonikerFileOffset; }
        Tsl::CPtr<CPdfObjectImpl> Load(CDocument* document) override
        {
            // Nothing is read: the content made here stands for an object the file does not hold.
            return Tsl::CPtr<CPdfObjectImpl>(new CFakePdfObject(document, m_number, 0));
        }

    private:
        std::int32_t m_number;
    };
};

TEST(PdfFileWriterAutoCollect, ALowMemorySaveKeepsAnObjectTheFileDoesNotHoldInMemory)
{
    for (const bool objectStreams : {false, true}) {
        CPageTreeDocument document(OnePageWith("/Four 4 0 R"));
        // The test keeps its own pointer to the object, so that it can ask after the save whether
        // the content is still in memory.
        Tsl::CPtr<CFakeObject> fake(new CFakeObject(document.Get(), 4));
        document->GetObjectsManager().RegisterObject(fake.Get());
        Tsl::CPtr<IPdfSavingParams> params = ReadableParams(objectStreams, objectStreams);
        params->SetUnloadWrittenObjects(true);
        const std::string file = SaveTest::Save(document.Get(), params.Get());
        // The reference is written as it stands and not as null, unlike that to an object without
        // a value.
        EXPECT_NE(file.find("/Four 4 0 R"), std::string::npos);
        // The save loaded the object when it reached it, and unloading must pass over it although
        // its moniker names a file offset.
        EXPECT_TRUE(fake->IsLoaded());
        SaveTest::ExpectQpdfClean(file);
    }
}


// A file whose object stream names, for one object, an offset where no value
// can be read: the extra object 6 of the catalog, or page 4.
std::string FileWithAnUnreadableObject(bool page)
{
    const std::string pageText = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\n";
    const std::string extra = "<< /Kind (extra) >>\n";
    // Page 3 and page 4 have the same text of 56 bytes, the extra object takes 20 and the junk 5,
    // which makes 137 bytes in all.
    const std::string bodies = pageText + pageText + extra + "junk\n";
    // The junk is the last five bytes, so its offset is 137 - 5 = 132. No value can be read there.
    const std::size_t junk = bodies.size() - 5;
    // With a bad extra object the header is "3 0 4 56 6 132"; with a bad page it is "3 0 4 132 6
    // 112", where 112 is the end of the two page texts. Only one offset is wrong in either file.
    const std::string second = std::to_string(page ? junk : pageText.size());
    const std::string third = std::to_string(page ? 2 * pageText.size() : junk);
    const std::string header = "3 0 4 " + second + " 6 " + third + "\n";
    QuillonTest::CPdfTextBuilder b("1.5");
    // The offsets in the header count from First, which is the length of the header itself, so
    // they can be worked out from the bodies alone. The indexes 0, 1 and 2 in the cross-reference
    // stream follow the order of the header.
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R /Extra 6 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>")
        .Stream(5, "/Type /ObjStm /N 3 /First " + std::to_string(header.size()), header + bodies)
        .XrefStream(7, "/Root 1 0 R",
                    {{0, 'f', 0, 65535}, {1}, {2}, {3, 'c', 5, 0}, {4, 'c', 5, 1}, {5}, {6, 'c', 5, 2}, {7}})
        .StartXref();
    return b.Text();
}

// A reached object that cannot be read is never dropped in silence: the
// callback the document was opened with hears of it, and the host may end
// the save; a page that cannot be read is written as the blank page the page
// walk makes of it, as a linearised save writes it, which the host hears of
// too.
TEST(PdfFileWriterAutoCollect, AReachedObjectThatCannotBeReadIsAWarningAndAPageIsWrittenBlank)
{
    for (const bool page : {false, true}) {
        for (const std::int32_t answer : {0, 1}) {
            SCOPED_TRACE(std::string(page ? "page" : "extra object") + " answer " + std::to_string(answer));
            const std::string text = FileWithAnUnreadableObject(page);
            Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile(text.data(), static_cast<std::int64_t>(text.size())));
            Tsl::CPtr<QuillonTest::CRecordingCallback> callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
            // With 0 the save goes on after a warning, and with 1 it ends with an error.
            callback->warningAnswer = answer;
            Tsl::CPtr<IPdfParsingParams> parsing = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
            Tsl::CPtr<IPdfDocument> document =
                RoundTrip::Services().OpenDocument(file.Get(), parsing.Get(), callback.Get(), nullptr, nullptr, nullptr, nullptr);
            ASSERT_TRUE(document) << (callback->errors.empty() ? "" : callback->errors[0]);
            // Opening the file does not touch the bad object, so whatever the callback records
            // later comes from the save.
            ASSERT_TRUE(callback->warnings.empty());
            std::string copy;
            const std::string error = QuillonTest::CheckErrorOf([&] {
                copy = SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(document.Get()), ReadableParams(false, false).Get());
            });
            // The list is compared whole, so the host hears of the object exactly once, whichever
            // answer it gives.
            EXPECT_EQ(callback->warnings,
                      std::vector<std::string>{page ? "MSG_QUILLON_BLANK_PAGE_FOR_KID" : "MSG_QUILLON_NULL_OBJECT"});
            if (answer != 0) {
                // The first 24 characters are the error code itself; whatever text follows it is
                // not compared.
                EXPECT_EQ(error.substr(0, 24), "ERR_QUILLON_INVALID_FILE");
                continue;
            }
            ASSERT_EQ(error, "none");
            const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(copy);
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
            // The blank page takes the place of the unreadable one, so the count stays at 2. With
            // a bad extra object both pages are untouched.
            EXPECT_EQ(check.pages, 2);
        }
    }
}

} // namespace
