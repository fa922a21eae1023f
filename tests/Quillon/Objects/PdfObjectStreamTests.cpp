/*
 * Checks the stream part of PDF objects: reading and writing, lengths, sharing between copies,
 * filters, encryption, unloading and content parsing. The fixture appends data to an in-memory
 * source file and gives an object a stream that points at its place there, at one of three levels:
 * stored, encoded or decoded. Conversion from stored to decoded goes through decryption first and
 * the filters second, and takes the used-up entries out of the dictionary. Copies in one document
 * share one body until one of them is changed, and changed data moves away from the source file,
 * which stays as it was.
 */
#include "EncodeTestSupport.h"
#include "FileReaderTestSupport.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Objects/PdfObjectsManager.h"
#include "Quillon/ContentItems.h"
#include "Quillon/Encryption.h"
#include "Security/PdfEncryption.Utils.h"
#include "Security/PdfObjEncryptor.h"
#include "StreamTestSupport.h"
#include "Streams/CommonStreams.h"
#include "Streams/ReadImageStreamCreator.h"
#include "Tsl/MemoryFile.h"
#include "ValueTestSupport.h"
#include "WarningSinkRecorder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using EncodeTest::Flate;
using EncodeTest::PngUp;
using EncodeTest::Sample;
using EncodeTest::StoredThenDamaged;
using StreamTest::ErrorOf;
using StreamTest::MakeSource;
using StreamTest::ReadAll;
using StreamTest::ToBytes;
using StreamTest::ToText;
using V = ValueTest::CValues;
using Value = Tsl::CPtr<CPdfValue>;

using QuillonTest::CWarningSinkRecorder;

class PdfObjectStreamTest : public ::testing::Test {
protected:
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
    V v{m_document->Creator()};
    // The document's source file: what a file holds at the start of a test.
    std::string m_fileText = "%PDF-1.7\n";
    Tsl::CPtrOwner<Tsl::CMemoryFile> m_file;

    // An object whose stream part lies at the end of the source file.
    CPdfObject* FileStream(CPdfDictionary* dictionary, const std::string& data, std::int32_t level)
    {
        // The start is taken before the data is added. The first stream of a test begins at 9,
        // right after the header; "BT (Hi) Tj ET" has the length 13, as the endstream keyword is
        // not counted.
        const std::int64_t start = static_cast<std::int64_t>(m_fileText.size());
        m_fileText += data + "\nendstream";
        // The longer text needs a new file object and the fixture drops the previous one, so a
        // test that calls this in a loop finishes with each object before it makes the next.
        m_file.Reset(new Tsl::CMemoryFile(ToBytes(m_fileText)));
        CPdfObject* object = m_document->GetObjectsManager().CreateNewObject();
        object->SetValue(dictionary);
        CPdfObjectImpl* content = object->GetImpl();
        content->SetStream(
            Tsl::CPtr<IPdfObjectStream>(
                new CPdfObjectStream(content, m_file.Get(), start, static_cast<std::int64_t>(data.size()), level))
                .Get());
        return object;
    }
    static CPdfObjectStream& StreamOf(CPdfObject* object)
    {
        return *Tsl::CheckedCast<CPdfObjectStream>(object->GetStream());
    }
    // The result is cut to the count that Read returns, so a short read shows up as a shorter
    // string rather than as trailing zeros. The length must be known and fit 32 bits.
    static std::string Data(CPdfObject* object)
    {
        IPdfObjectStream* stream = object->GetStream();
        std::string data(static_cast<std::size_t>(stream->GetLength()), '\0');
        data.resize(static_cast<std::size_t>(stream->Read(0, data.data(), static_cast<std::int32_t>(data.size()))));
        return data;
    }
    static void Write(IPdfObjectStream* stream, const std::string& text)
    {
        stream->Write(text.data(), static_cast<std::int32_t>(text.size()));
    }
    Tsl::CPtr<CPdfDictionary> Dictionary(std::initializer_list<std::pair<const char*, Value>> entries)
    {
        Tsl::CPtr<CPdfDictionary> dictionary;
        m_document->Creator().CreateDictionary(dictionary);
        for (const auto& [key, value] : entries)
            dictionary->SetAt(key, value.Get());
        return dictionary;
    }
    Value Name(const char* name) { return Value(v.Name(name).Get()); }
    // Predictor 12 is PNG Up and matches the data that PngUp prepares; the columns have to equal
    // the row width passed there, 5 in these tests.
    Value Predictor(std::int64_t columns)
    {
        return Value(Dictionary({{"Predictor", V::Int(12)}, {"Columns", V::Int(columns)}}).Get());
    }
    // An encryptor of revision 3 installed in the document.
    Tsl::CPtr<IPdfEncryptor> Encrypt(bool encryptMetadata = true)
    {
        TPdfEncryptionSettings settings;
        // The revision in the settings and the one given to the encryptor below must agree. The
        // encryptor is returned so that tests can produce expected bytes with the key the document
        // uses.
        settings.R = 3;
        settings.EncryptMetadata = encryptMetadata;
        m_document->SetEncryptionSettings(settings);
        const std::vector<std::uint8_t> key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        Tsl::CPtr<IPdfEncryptor> encryptor(new CPdfObjEncryptor(CByteSpan(key), false, 3));
        m_document->SetObjectEncryptor(encryptor.Get());
        return encryptor;
    }
    static std::string Encrypted(IPdfEncryptor& encryptor, std::int32_t number, const std::string& data)
    {
        CByteArray bytes;
        bytes.Append(reinterpret_cast<const BYTE*>(data.data()), data.size());
        // The object number and generation go into the key for the data, so SetObject has to come
        // before Encrypt and name the object that will hold the bytes.
        encryptor.SetObject(number, 0);
        encryptor.Encrypt(bytes);
        return std::string(bytes.GetData(), bytes.GetData() + bytes.GetSize());
    }
};

TEST_F(PdfObjectStreamTest, NewDataIsWrittenAndReadAtLevelZero)
{
    CPdfObject* object = m_document->GetObjectsManager().CreateNewObject();
    IPdfObjectStream* stream = object->CreateEmptyStream();
    EXPECT_EQ(stream->GetLength(), 0);
    EXPECT_EQ(StreamOf(object).GetDataOffset(), -1);
    Write(stream, "0 0 m 10 10 l S");
    EXPECT_EQ(stream->GetLevel(), PdfStreamDecoded);
    EXPECT_EQ(stream->GetWritePosition(), 15);
    EXPECT_EQ(Data(object), "0 0 m 10 10 l S");
    char byte;
    EXPECT_EQ(stream->Read(15, &byte, 1), 0);
    // A write ends the data where it ends; more length reads as zeros.
    stream->SetWritePosition(2);
    Write(stream, "1 m");
    // The kept "0 " and the three bytes written at 2 give a length of 5; the old ten bytes after
    // them are gone.
    EXPECT_EQ(Data(object), "0 1 m");
    stream->SetLength(7);
    EXPECT_EQ(Data(object), std::string("0 1 m\0\0", 7));
    stream->SetLength(3);
    EXPECT_GE(StreamOf(object).GetDataOffset(), 0);
    EXPECT_EQ(ToText(ReadAll(*StreamOf(object).OpenDataStream())), "0 1");
}

TEST_F(PdfObjectStreamTest, AnUnknownLengthComesFromTheDictionary)
{
    m_fileText += std::string(100, 'x');
    m_file.Reset(new Tsl::CMemoryFile(ToBytes(m_fileText)));
    CPdfObject* lengthObject = m_document->GetObjectsManager().CreateNewObject();
    lengthObject->SetValue(V::Int(17).Get());
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForObject(reference, lengthObject);
    struct CCase {
        Value length;
        std::int64_t expected;
    };
    // A direct integer and a reference to one count as lengths. A real number does not, and gives
    // the same unknown length as a missing entry.
    const CCase cases[] = {
        {V::Int(42), 42}, {Value(reference.Get()), 17}, {V::Real(4.5), UnknownLength}, {nullptr, UnknownLength}};
    for (const CCase& c : cases) {
        CPdfObject* object = m_document->GetObjectsManager().CreateNewObject();
        object->SetValue(c.length ? Dictionary({{"Length", c.length}}).Get() : Dictionary({}).Get());
        IPdfObjectStream* stream = object->CreateStream(m_file.Get(), 9, CPdfObjectImpl::LengthFromDictionary);
        EXPECT_EQ(stream->GetLength(), c.expected);
        char bytes[4];
        // ErrorOf gives an empty string when nothing is raised. A stream of unknown length can be
        // made; only reading from it fails.
        EXPECT_EQ(ErrorOf([&] { stream->Read(0, bytes, 4); }),
                  c.expected == UnknownLength ? "ERR_QUILLON_INVALID_FILE" : "");
    }
}

TEST_F(PdfObjectStreamTest, CopiesShareTheirDataUntilOneChangesIt)
{
    CPdfObject* source = FileStream(Dictionary({}).Get(), "BT (Hi) Tj ET", PdfStreamDecoded);
    const std::string fileBefore = m_fileText;
    Tsl::CPtr<CPdfObject> copy = source->Clone();
    EXPECT_EQ(StreamOf(source).GetBody(), StreamOf(copy.Get()).GetBody());
    // While the count is above 1, a write must not change the body in place, or the change in the
    // copy would show in the source too.
    EXPECT_EQ(StreamOf(source).GetBody()->GetUseCount(), 2);
    copy->GetStream()->SetWritePosition(4);
    Write(copy->GetStream(), "Ho) Tj ET");
    EXPECT_EQ(Data(copy.Get()), "BT (Ho) Tj ET");
    EXPECT_EQ(Data(source), "BT (Hi) Tj ET");
    EXPECT_EQ(StreamOf(source).GetBody()->GetUseCount(), 1);
    EXPECT_EQ(StreamOf(copy.Get()).GetBody()->GetUseCount(), 1);
    // Data as read moves to the temporary file when it is changed; the source
    // file is never written to.
    source->GetStream()->SetLength(2);
    EXPECT_EQ(Data(source), "BT");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_file->GetData()), m_file->GetLength()), fileBefore);
}

TEST_F(PdfObjectStreamTest, AnImportedStreamOutlivesItsSourceAndTheSourcesFile)
{
    Tsl::CPtr<ValueTest::CTestDocument> target = ValueTest::MakeDocument();
    CPdfObject* source = FileStream(Dictionary({}).Get(), "BT (Hi) Tj ET", PdfStreamDecoded);
    CPdfObject* copy = target->GetObjectsManager().ImportObject(source);
    ASSERT_NE(copy, nullptr);
    // The source document goes, and its host closes and frees the file.
    m_document = nullptr;
    // From here on a copy that still read from the source's file would fail, so the import has to
    // have taken the data into the target document.
    m_file->Close();
    m_file.Reset();
    EXPECT_EQ(Data(copy), "BT (Hi) Tj ET");
    // A copy in the same document still shares the data as read.
    Tsl::CPtr<CPdfObject> again = copy->Clone();
    EXPECT_EQ(StreamOf(again.Get()).GetBody(), StreamOf(copy).GetBody());
}

TEST_F(PdfObjectStreamTest, DecodingRemovesTheFilterWithItsParameters)
{
    const std::string text = Sample(20000);
    struct CCase {
        const char* label;
        Value filter;
        Value parms;
    };
    // Filter and DecodeParms may each be a single entry or an array, and the two need not agree in
    // form. Fl is the short name of FlateDecode.
    const CCase cases[] = {
        {"name and dictionary", Name("FlateDecode"), Predictor(5)},
        {"name and an array of one dictionary", Name("FlateDecode"), Value(v.Array({Predictor(5)}).Get())},
        {"array and a lone dictionary", Value(v.Array({Name("Fl")}).Get()), Predictor(5)},
        {"array and array", Value(v.Array({Name("Fl")}).Get()), Value(v.Array({Predictor(5)}).Get())},
    };
    for (const CCase& c : cases) {
        Tsl::CPtr<CPdfDictionary> dictionary = Dictionary({{"Filter", c.filter},
                                                           {"DecodeParms", c.parms},
                                                           {"FFilter", Name("AHx")},
                                                           {"FDecodeParms", V::Null()},
                                                           {"Subtype", Name("Form")}});
        // The data is made in the reverse order of decoding: first the predictor, then Flate. The
        // object holds the same dictionary as the test, so the removed keys can be checked on it.
        CPdfObject* object = FileStream(dictionary.Get(), Flate(PngUp(text, 5)), PdfStreamEncoded);
        IPdfObjectStream* stream = object->GetStream();
        ASSERT_TRUE(stream->ConvertToLevel(PdfStreamDecoded)) << c.label;
        EXPECT_EQ(stream->GetLevel(), PdfStreamDecoded);
        EXPECT_EQ(Data(object), text) << c.label;
        // Without an F entry the FFilter and FDecodeParms entries describe no file, so they go
        // along with the filter that was used.
        for (const char* key : {"Filter", "DecodeParms", "FFilter", "FDecodeParms"})
            EXPECT_FALSE(dictionary->HasKey(key)) << c.label << " " << key;
        EXPECT_TRUE(dictionary->HasKey("Subtype"));
        // Level 0 data stands for level 1 data, and for level 2 data without
        // a security handler.
        EXPECT_TRUE(stream->ConvertToLevel(PdfStreamEncoded));
        // Raising the level puts no filter back: the level changes to stored and the bytes stay
        // the plain text.
        EXPECT_TRUE(stream->ConvertToLevel(PdfStreamStored));
        EXPECT_EQ(stream->GetLevel(), PdfStreamStored);
        EXPECT_EQ(Data(object), text);
    }
    // With an external file the F-entries describe that file and stay.
    Tsl::CPtr<CPdfDictionary> external =
        Dictionary({{"F", V::Null()}, {"FFilter", Name("AHx")}, {"Filter", Name("AHx")}});
    CPdfObject* object = FileStream(external.Get(), "414243>", PdfStreamEncoded);
    // 41, 42 and 43 are the hex codes of A, B and C, and > ends the data. The F entry holds only a
    // null value, yet its presence makes the stream external.
    object->GetStream()->DecodeIfExternal();
    EXPECT_EQ(Data(object), "ABC");
    EXPECT_TRUE(external->HasKey("FFilter"));
    EXPECT_FALSE(external->HasKey("Filter"));
}

TEST_F(PdfObjectStreamTest, AFailedLevelChangeIsReportedAndChangesNothing)
{
    const std::string jpeg = "\xFF\xD8\xFF\xE0 not decoded here";
    Tsl::CPtr<CPdfDictionary> dictionary = Dictionary({{"Filter", Name("DCTDecode")}});
    CPdfObject* object = FileStream(dictionary.Get(), jpeg, PdfStreamEncoded);
    CPdfObjectStream& stream = StreamOf(object);
    {
        // The document's host hears of it, once for each attempt.
        const Tsl::CPtr<QuillonTest::CRecordingCallback> callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
        m_document->SetWarningCallback(callback.Get());
        CWarningSinkRecorder sink;
        // ConvertToLevel turns the error into a warning and false, GetDecodedData into a warning
        // and a null result, which makes two warnings. ChangeLevel further down lets the same
        // error through.
        EXPECT_FALSE(stream.ConvertToLevel(PdfStreamDecoded));
        EXPECT_EQ(stream.GetDecodedData().Get(), nullptr);
        EXPECT_EQ(callback->warnings, std::vector<std::string>(2, "MSG_QUILLON_UNREADABLE_STREAM"));
        EXPECT_TRUE(CWarningSinkRecorder::Texts().empty());
        m_document->SetWarningCallback(nullptr);
    }
    EXPECT_EQ(ErrorOf([&] { stream.ChangeLevel(PdfStreamDecoded); }), "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED");
    EXPECT_EQ(stream.GetLevel(), PdfStreamEncoded);
    EXPECT_TRUE(dictionary->HasKey("Filter"));
    EXPECT_EQ(Data(object), jpeg);
    // The encoded bytes still go out at their own level; a writer that asks
    // for the decoded level hears of the failure.
    Tsl::CMemoryFile output;
    // The one byte already in the output shows that appending starts at its end and keeps what is
    // there.
    output.Write("%", 1);
    stream.AppendToFile(PdfStreamEncoded, &output);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(output.GetData()), output.GetLength()), "%" + jpeg);
    EXPECT_EQ(ErrorOf([&] { stream.AppendToFile(PdfStreamDecoded, &output); }), "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED");
}

TEST_F(PdfObjectStreamTest, DamagedFlateDataDecodesAsFarAsItCanWithAWarning)
{
    const std::string text = Sample(4000);
    const std::string damaged = StoredThenDamaged(text.substr(0, 3000));
    CPdfObject* object = FileStream(Dictionary({{"Filter", Name("FlateDecode")}}).Get(), damaged, PdfStreamEncoded);
    const Tsl::CPtr<QuillonTest::CRecordingCallback> callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
    m_document->SetWarningCallback(callback.Get());
    CWarningSinkRecorder sink;
    // Damage counts as success here, unlike a filter that cannot be decoded: the 3000 bytes before
    // the damage are kept and a single warning tells of it.
    EXPECT_TRUE(object->GetStream()->ConvertToLevel(PdfStreamDecoded));
    EXPECT_EQ(callback->warnings, std::vector<std::string>{"MSG_QUILLON_DAMAGED_STREAM"});
    EXPECT_TRUE(CWarningSinkRecorder::Texts().empty());
    m_document->SetWarningCallback(nullptr);
    EXPECT_EQ(Data(object), text.substr(0, 3000));
}

TEST_F(PdfObjectStreamTest, AppendingWritesTheDataAtTheLevelAskedFor)
{
    const std::string text = Sample(3000);
    CPdfObject* object = FileStream(Dictionary({{"Filter", Name("Fl")}}).Get(), Flate(text), PdfStreamEncoded);
    Tsl::CMemoryFile output;
    output.Write("head\n", 5);
    StreamOf(object).AppendToFile(PdfStreamDecoded, &output);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(output.GetData()) + 5, output.GetLength() - 5), text);
    // The stream itself is unchanged.
    EXPECT_EQ(object->GetStream()->GetLevel(), PdfStreamEncoded);
    // Reading the data for the output must leave the write position at the end, or a later write
    // would cut the data short.
    EXPECT_EQ(object->GetStream()->GetWritePosition(), object->GetStream()->GetLength());
}

TEST_F(PdfObjectStreamTest, EncryptedDataPassesTheCryptStageFirst)
{
    const std::string text = Sample(5000);
    Tsl::CPtr<IPdfEncryptor> encryptor = Encrypt(false);
    CPdfObject* probe = m_document->GetObjectsManager().CreateNewObject();
    const std::int32_t next = probe->GetObjectNumber() + 1;
    // Stream objects take the next numbers: the data is encrypted under them.
    struct CCase {
        const char* label;
        Tsl::CPtr<CPdfDictionary> dictionary;
        bool encrypted;
        bool metadata;
    };
    // A Crypt filter without a name means Identity and leaves the data alone, while StdCF names
    // the document's own handler. DecodeParms runs parallel to Filter: the dictionary belongs to
    // Crypt and the null to Fl.
    const CCase cases[] = {
        {"plain stream", Dictionary({{"Filter", Name("FlateDecode")}}), true, false},
        {"metadata left in the clear", Dictionary({{"Type", Name("Metadata")}, {"Filter", Name("Fl")}}), false, true},
        {"identity crypt filter", Dictionary({{"Filter", Value(v.Array({Name("Crypt"), Name("Fl")}).Get())}}), false,
         false},
        {"named crypt filter",
         Dictionary(
             {{"Filter", Value(v.Array({Name("Crypt"), Name("Fl")}).Get())},
              {"DecodeParms", Value(v.Array({Value(Dictionary({{"Name", Name("StdCF")}}).Get()), V::Null()}).Get())}}),
         true, false},
    };
    std::int32_t number = next;
    for (const CCase& c : cases) {
        std::string data = Flate(text);
        if (c.encrypted)
            data = Encrypted(*encryptor, number, data);
        CPdfObject* object = FileStream(c.dictionary.Get(), data, PdfStreamStored);
        // ASSERT_EQ evaluates its arguments a single time, so number advances by one per pass. A
        // mismatch here would mean the data was encrypted under the wrong number.
        ASSERT_EQ(object->GetObjectNumber(), number++);
        ASSERT_TRUE(object->GetStream()->ConvertToLevel(PdfStreamDecoded)) << c.label;
        EXPECT_EQ(Data(object), text) << c.label;
        // And back: the Crypt entry went with the filters, so the handler
        // applies again, except to metadata left in the clear.
        ASSERT_TRUE(object->GetStream()->ConvertToLevel(PdfStreamStored));
        // Flate is not applied again, so the expected bytes are the plain text, encrypted or not.
        // The identity case comes in clear and goes out encrypted.
        EXPECT_EQ(Data(object), c.metadata ? text : Encrypted(*encryptor, object->GetObjectNumber(), text)) << c.label;
    }
}

TEST_F(PdfObjectStreamTest, ACopyOfEncryptedDataIsDecryptedForBoth)
{
    Tsl::CPtr<IPdfEncryptor> encryptor = Encrypt();
    // The object is made before its data because the encryption needs its number; FileStream works
    // the other way round and cannot serve here.
    CPdfObject* source = m_document->GetObjectsManager().CreateNewObject();
    const std::string data = Encrypted(*encryptor, source->GetObjectNumber(), "1 0 0 1 0 0 cm");
    source->SetValue(Dictionary({}).Get());
    m_fileText += data;
    m_file.Reset(new Tsl::CMemoryFile(ToBytes(m_fileText)));
    CPdfObjectImpl* content = source->GetImpl();
    content->SetStream(
        Tsl::CPtr<IPdfObjectStream>(
            new CPdfObjectStream(content, m_file.Get(), 9, static_cast<std::int64_t>(data.size()), PdfStreamStored))
            .Get());
    Tsl::CPtr<CPdfObject> copy = source->Clone();
    // Encrypted bytes are bound to the source's number and would not fit a copy, so cloning
    // decrypts them for both and the level drops from stored to encoded.
    EXPECT_EQ(source->GetStream()->GetLevel(), PdfStreamEncoded);
    EXPECT_EQ(copy->GetStream()->GetLevel(), PdfStreamEncoded);
    EXPECT_EQ(Data(copy.Get()), "1 0 0 1 0 0 cm");
}

TEST_F(PdfObjectStreamTest, UnloadedStreamObjectsComeBackWithTheirData)
{
    CPdfObject* object = m_document->GetObjectsManager().CreateNewObject();
    object->SetValue(Dictionary({{"Length", V::Int(5)}}).Get());
    Write(object->CreateEmptyStream(), "hello");
    Tsl::CPtr<CPdfObject> copy = object->Clone();
    object->Unload();
    EXPECT_TRUE(object->IsSerialized());
    // The stored copy counts as a user: the copy's change is its own.
    copy->GetStream()->SetWritePosition(0);
    Write(copy->GetStream(), "Jello");
    // Reading brings the unloaded object back, which is why it no longer counts as serialized
    // afterwards.
    EXPECT_EQ(Data(object), "hello");
    EXPECT_FALSE(object->IsSerialized());
    EXPECT_EQ(Data(copy.Get()), "Jello");
    // A stream that comes back has to point at the content the object holds now, not at the one
    // from before the unloading.
    EXPECT_EQ(StreamOf(object).GetOwner(), object->GetImpl());
    // Unloaded twice over: the data follows every time.
    for (int round = 0; round < 3; ++round) {
        object->Unload();
        EXPECT_EQ(Data(object), "hello");
    }
}

TEST_F(PdfObjectStreamTest, StreamPartsFollowTheirValuesOnASwap)
{
    CPdfObject* a = m_document->GetObjectsManager().CreateNewObject();
    Write(a->CreateEmptyStream(), "data of a");
    CPdfObject* b = m_document->GetObjectsManager().CreateNewObject();
    b->SetValue(Dictionary({}).Get());
    m_document->SwapObjectContents(a, b);
    EXPECT_EQ(a->GetStream(), nullptr);
    // The stream moved together with the value, so its owner must now be the content of b and no
    // longer that of a.
    EXPECT_EQ(StreamOf(b).GetOwner(), b->GetImpl());
    a->Unload();
    EXPECT_EQ(Data(b), "data of a");
}

TEST_F(PdfObjectStreamTest, ContentParsesAndStoresThroughTheContentClasses)
{
    CPdfObject* object = m_document->GetObjectsManager().CreateNewObject();
    Write(object->CreateEmptyStream(), "q Q");
    Tsl::CPtr<IContent> content;
    object->GetStream()->ParseContent(content);
    ASSERT_EQ(content->GetSize(), 2);
    content->AddLineWidth(2);
    object->GetStream()->StoreContent(content.Get());
    // Storing replaces the old text by the content written anew: each operator ends in a space,
    // which is why "q Q" comes back as "q Q " before the added "2 w ".
    EXPECT_EQ(Data(object), "q Q 2 w ");
    EXPECT_EQ(object->GetStream()->GetLevel(), PdfStreamDecoded);
}

TEST(PdfStreamReadStream, ReadsTheDataAtItsLevel)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    CPdfObject* object = document->GetObjectsManager().CreateNewObject();
    IPdfObjectStream* data = object->CreateEmptyStream();
    data->Write("abcdef", 6);
    // The read stream works on the object's stream by reference. It is declared after the document
    // and so destroyed before it.
    Image::CReadImageStreamPtr stream(new CPdfStreamReadStream(*data));
    EXPECT_EQ(stream->Skip(2), 2);
    EXPECT_EQ(ToText(ReadAll(*stream, 3)), "cdef");
    EXPECT_EQ(stream->Skip(10), 0);
    stream->Reset();
    // Skip gives the count really passed, 6 of the 10 asked for, and 0 once the end is reached.
    EXPECT_EQ(stream->Skip(10), 6);
    EXPECT_EQ(ToText(stream->Name().ToUtf8().c_str() ? ToBytes(stream->Name().ToUtf8()) : StreamTest::Bytes()),
              "IPdfObjectStream");
    EXPECT_EQ(data->GetWritePosition(), 6);
}

} // namespace
