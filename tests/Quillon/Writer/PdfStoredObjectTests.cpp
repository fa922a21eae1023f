/*
 * Checks the objects and packages a save queues: how a stored object stands for a source object,
 * copies its value before an edit, passes its offset to a cross-reference section, and can be
 * unloaded and read back. A stored object is a thin handle, and GetImpl() gives the body that
 * holds its fields, loading it again if it was unloaded. The fixture supplies one source page,
 * from which most tests build ordinary or packed objects. Objects the writer makes live in the
 * scratch document instead and follow looser rules, since their values and streams may be changed
 * directly.
 */
#include "ErrorTestSupport.h"
#include "Writer/PdfStoredDocument.h"
#include "Writer/PdfStoredObject.h"
#include "Writer/PdfStoredPackage.h"
#include "Writer/PdfStoredXrefSection.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using ValueTest::CValues;

class StoredObjects : public ::testing::Test {
protected:
    // The source is object 7 of generation 2, so a test can tell a generation that was carried
    // over from the default of 0.
    StoredObjects()
    {
        m_source = m_document->Objects().AddObject(
            7, m_values.Dictionary({{"Type", m_values.Name("Page")}, {"Rotate", CValues::Int(90)}}).Get(), 2);
    }

    Tsl::CPtr<CPdfStoredXrefSection> MakeSection()
    {
        return Tsl::CPtr<CPdfStoredXrefSection>(new CPdfStoredXrefSection(CPdfStoredXrefSection::KindFull, nullptr));
    }
    // With a null section the object is listed nowhere, which is enough for tests that need no
    // offset.
    Tsl::CPtr<CPdfStoredObject> MakeOrdinary(CPdfStoredXrefSection* section)
    {
        return Tsl::CPtr<CPdfStoredObject>(new CPdfStoredObject(m_source, &m_stored, section));
    }
    // A package around a stream object made in the scratch document.
    Tsl::CPtr<CPdfStoredPackage> MakePackage(CPdfStoredXrefSection* section)
    {
        // Filled in by CreateWriterObject. The package needs both the stream object and this
        // dictionary, and the stream object takes an entry of its own in the section if there is
        // one.
        Tsl::CPtr<CPdfDictionary> dictionary;
        Tsl::CPtr<CPdfStoredObject> streamObject = m_stored.CreateWriterObject(section, dictionary);
        return Tsl::CPtr<CPdfStoredPackage>(new CPdfStoredPackage(&m_stored, streamObject.Get(), dictionary.Get()));
    }

    // The order of these members matters: m_values is built from m_document, and m_scratch refers
    // into m_stored. m_source is a plain pointer to an object added to m_document.
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
    CValues m_values{m_document->Creator()};
    CPdfStoredDocument m_stored{nullptr};
    CPdfDocument& m_scratch = m_stored.GetScratchDocument();
    CPdfObject* m_source = nullptr;
};

TEST_F(StoredObjects, AnOrdinaryObjectKeepsItsNumberAndIsListedAtOnce)
{
    Tsl::CPtr<CPdfStoredXrefSection> section = MakeSection();
    Tsl::CPtr<CPdfStoredObject> object = MakeOrdinary(section.Get());
    CPdfStoredObjectImpl& body = *object->GetImpl();
    EXPECT_EQ(object->GetKind(), IPdfStoredEntity::KindObject);
    EXPECT_EQ(body.GetOldNumber(), 7);
    EXPECT_EQ(body.GetNewNumber(), 7);
    EXPECT_EQ(body.GetGeneration(), 2);
    EXPECT_TRUE(body.GetEncrypt());
    EXPECT_TRUE(body.GetCompress());
    EXPECT_FALSE(body.GetSpacedArrays());
    EXPECT_FALSE(body.HasPackage());
    // The constructor alone lists the object in the section; no separate call is made.
    EXPECT_EQ(section->GetEntryCount(), 1);
    // The entries are closed and the layout is made before an entry is looked up.
    section->CloseEntries();
    section->GetLayout();
    EXPECT_EQ(section->GetEntry(7), CPdfStoredXrefEntry::InUse(7, 2));
    // The constructor has already set the section, and it cannot be set a second time, not even to
    // the same one.
    ErrorTest::ExpectInternalError([&] { body.SetXrefSection(section.Get()); });
}

TEST_F(StoredObjects, WritableValuesAreCopiesOfTheSourcesValue)
{
    Tsl::CPtr<CPdfStoredObject> object = MakeOrdinary(nullptr);
    // Kept so that the source's value can be compared after the edit. Until a writable value is
    // asked for, the stored object hands out this very value.
    const Tsl::CPtr<CPdfValue> original = m_source->GetValue();
    EXPECT_EQ(object->GetValue(), original.Get());
    CPdfDictionary* copy = object->GetWritableValue()->AsDictionary();
    EXPECT_NE(copy, original.Get());
    copy->SetAt("Rotate", CValues::Int(180).Get());
    // Once the copy exists, GetValue() returns it too, so the edit is what gets written, while the
    // source keeps its Rotate of 90.
    EXPECT_EQ(object->GetValue(), copy);
    EXPECT_EQ(original->AsDictionary()->Lookup("Rotate")->AsInt()->GetValue(), 90);
    // The copy is made with the scratch document's creator, so it does not belong to the source
    // document.
    EXPECT_EQ(copy->GetCreator(), &m_scratch.GetValueCreator());
}

TEST_F(StoredObjects, OffsetsReachTheSectionOnce)
{
    Tsl::CPtr<CPdfStoredXrefSection> section = MakeSection();
    Tsl::CPtr<CPdfStoredObject> object = MakeOrdinary(section.Get());
    CPdfStoredObjectImpl& body = *object->GetImpl();
    // An offset cannot be read before it is set, and an end offset cannot be set before a start.
    ErrorTest::ExpectInternalError([&] { body.GetOffset(); });
    ErrorTest::ExpectInternalError([&] { body.SetEndOffset(10); });
    body.SetOffset(100);
    // Only the first offset reaches the section: the body moves on to 200, while the entry checked
    // below stays at 100.
    body.SetOffset(200);
    EXPECT_EQ(body.GetOffset(), 200);
    section->CloseEntries();
    section->GetLayout();
    EXPECT_EQ(section->GetEntry(7).offset, 100);
    // The end must lie past the start. The start is now 200, so 200 is refused and 250 is taken;
    // SetOffsets refuses 300 to 300 by the same rule.
    ErrorTest::ExpectInternalError([&] { body.SetEndOffset(200); });
    body.SetEndOffset(250);
    EXPECT_EQ(body.GetEndOffset(), 250);
    ErrorTest::ExpectInternalError([&] { body.SetOffsets(300, 300); });

    Tsl::CPtr<CPdfStoredObject> unlisted = MakeOrdinary(nullptr);
    // An object without a section has no entry to receive the offset, so setting one is an error.
    ErrorTest::ExpectInternalError([&] { unlisted->GetImpl()->SetOffset(1); });
}

TEST_F(StoredObjects, PackedObjectsHaveTheirFlagsOffAndNoEntry)
{
    Tsl::CPtr<CPdfStoredXrefSection> section = MakeSection();
    Tsl::CPtr<CPdfStoredPackage> package = MakePackage(section.Get());
    // Counted after the package is made, because its stream object has already taken an entry. The
    // packed object must add none.
    const std::int32_t entries = section->GetEntryCount();
    // Here the new number is given outright: the source stays 7 and the object becomes 12. Its
    // generation is 0 although the source's is 2, as objects in an object stream have no other.
    Tsl::CPtr<CPdfStoredObject> packed(new CPdfStoredObject(m_source, 12, package.Get()));
    CPdfStoredObjectImpl& body = *packed->GetImpl();
    EXPECT_EQ(section->GetEntryCount(), entries);
    EXPECT_FALSE(body.GetEncrypt());
    EXPECT_FALSE(body.GetCompress());
    EXPECT_FALSE(body.GetSpacedArrays());
    EXPECT_EQ(body.GetOldNumber(), 7);
    EXPECT_EQ(body.GetNewNumber(), 12);
    EXPECT_EQ(body.GetGeneration(), 0);
    EXPECT_EQ(body.GetPackage(), package.Get());
    // The constructor was given only the package, so the stored document is reached through it.
    EXPECT_EQ(body.GetStoredDocument(), &m_stored);
    EXPECT_EQ(package->Add(packed.Get()), 0);
    body.SetIndexInPackage(0);
    EXPECT_EQ(body.GetIndexInPackage(), 0);
    // A negative index is refused, and asking for the index of an object that is in no package is
    // an error too.
    ErrorTest::ExpectInternalError([&] { body.SetIndexInPackage(-1); });
    ErrorTest::ExpectInternalError([&] { MakeOrdinary(nullptr)->GetImpl()->GetIndexInPackage(); });
    EXPECT_EQ(package->GetKind(), IPdfStoredEntity::KindPackage);
}

TEST_F(StoredObjects, APackageHoldsAtMostTwoHundredObjects)
{
    Tsl::CPtr<CPdfStoredPackage> package = MakePackage(nullptr);
    // The members all come from the same source object; a package does not refuse such duplicates.
    for (std::int32_t i = 0; i < CPdfStoredPackage::MaxMembers; ++i)
        package->Add(MakeOrdinary(nullptr).Get());
    EXPECT_TRUE(package->IsFull());
    ErrorTest::ExpectInternalError([&] { package->Add(MakeOrdinary(nullptr).Get()); });
    // Indexes run from 0 to MaxMembers - 1, so MaxMembers is the first one out of range.
    ErrorTest::ExpectInternalError([&] { package->GetAt(CPdfStoredPackage::MaxMembers); });
}

TEST_F(StoredObjects, APackageTellsWhenEveryMemberHasItsTextAndHandsThemOutTogether)
{
    Tsl::CPtr<CPdfStoredPackage> package = MakePackage(nullptr);
    // An empty package answers false, so a true answer also means that there is at least one
    // member.
    EXPECT_FALSE(package->HasEveryMemberText());
    const auto text = [](const std::string& value) { return std::vector<BYTE>(value.begin(), value.end()); };
    const auto view = [](std::basic_string_view<BYTE> bytes) {
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    const std::vector<std::string> values{"<<\n/A 1\n>>\n", "[1 2]\n", "(s)\n"};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Tsl::CPtr<CPdfStoredObject> member(new CPdfStoredObject(m_source, 7, package.Get()));
        // Add returns the member's place, and the text must be stored under that same index.
        const std::int32_t index = package->Add(member.Get());
        package->SetMemberText(index, text(values[i]));
        // True after each round, since every member added so far has been given its text at once.
        EXPECT_TRUE(package->HasEveryMemberText());
    }
    // The texts are joined in the order of the members with nothing put between them; each one
    // brings its own line end.
    EXPECT_EQ(view(package->GetMemberTexts()), values[0] + values[1] + values[2]);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(view(package->GetMemberText(static_cast<std::int32_t>(i))), values[i]);
    // A member without a text, written from its value when the package is.
    const Tsl::CPtr<CPdfStoredObject> last(new CPdfStoredObject(m_source, 7, package.Get()));
    package->Add(last.Get());
    // One member without a text is enough to turn the answer to false. Its own text, at index 3,
    // reads as empty rather than as an error.
    EXPECT_FALSE(package->HasEveryMemberText());
    EXPECT_TRUE(package->GetMemberText(3).empty());
    package->DropMemberTexts();
    EXPECT_FALSE(package->HasEveryMemberText());
    EXPECT_TRUE(package->GetMemberText(0).empty());
}

TEST_F(StoredObjects, ScratchObjectsAreTheWritersOwn)
{
    Tsl::CPtr<CPdfStoredXrefSection> section = MakeSection();
    Tsl::CPtr<CPdfDictionary> dictionary;
    Tsl::CPtr<CPdfStoredObject> object = m_stored.CreateWriterObject(section.Get(), dictionary);
    CPdfStoredObjectImpl& body = *object->GetImpl();
    EXPECT_EQ(body.GetWrittenObject(), body.GetSource());
    // No copy is made here, unlike for an ordinary object: the dictionary is the writer's already,
    // so edits through either pointer are the same edit.
    EXPECT_EQ(body.GetWritableValue(), dictionary.Get());
    EXPECT_EQ(body.GetGeneration(), 0);
    EXPECT_EQ(section->GetEntryCount(), 1);
    EXPECT_EQ(body.GetSource()->GetDocument(), static_cast<CDocument*>(&m_scratch));

    // Only dictionaries become scratch objects.
    CPdfObject* integer = m_scratch.GetObjectsManager().CreateNewObject();
    // An integer serves as the value that is not a dictionary, which the constructor below must
    // refuse.
    integer->SetValue(CValues::Int(1).Get());
    ErrorTest::ExpectInternalError(
        [&] { Tsl::CPtr<CPdfStoredObject> failed(new CPdfStoredObject(&m_stored, nullptr, integer)); });
}

TEST_F(StoredObjects, ReferencesAndRenumbering)
{
    Tsl::CPtr<CPdfStoredObject> object = MakeOrdinary(nullptr);
    CPdfStoredObjectImpl& body = *object->GetImpl();
    Tsl::CPtr<CPdfObjRef> reference = body.MakeReference();
    // Resolved against the source document, the reference carries the old number.
    EXPECT_EQ(reference->GetObjectNumber(m_document.Get()), 7);
    body.SetNewNumber(9);
    EXPECT_EQ(body.GetNewNumber(), 9);
    // The new number is also visible in the stored document's table, so whoever looks up 7 there
    // finds 9.
    EXPECT_EQ(m_stored.GetNewNumber(7), 9);
    ErrorTest::ExpectInternalError([&] { body.SetNewNumber(0); });
}

TEST_F(StoredObjects, AParkedBodyComesBackWithItsFieldsValuesAndLinks)
{
    Tsl::CPtr<CPdfStoredXrefSection> section = MakeSection();
    Tsl::CPtr<CPdfStoredObject> object = MakeOrdinary(section.Get());
    CPdfStoredObjectImpl* body = object->GetImpl();
    // Asking for the writable value gives the body a value of its own, which the record must then
    // carry. Without an edit there would be only the source's value to return to.
    body->GetWritableValue()->AsDictionary()->SetAt("Extra", m_values.String("kept").Get());
    body->SetOffset(1000);
    body->SetEndOffset(1200);
    // Both flags are set against their defaults (spaced arrays off, compression on), so a record
    // that lost them would show.
    body->SetSpacedArrays(true);
    body->SetCompress(false);
    const Tsl::CPtr<CPdfValue> edited(body->GetValue());
    EXPECT_EQ(object->GetCacheId(), CPdfStoredObject::NotInCache);
    // Held, so that the body read back cannot take the first one's address.
    const Tsl::CPtr<CPdfStoredObjectImpl> first(body);

    object->Unload();
    EXPECT_TRUE(object->IsUnloaded());
    EXPECT_NE(object->GetCacheId(), CPdfStoredObject::NotInCache);
    // Unloading an object that is already unloaded does nothing harmful.
    object->Unload();

    // GetImpl() reads the body back, after which the object has no cache id any more.
    CPdfStoredObjectImpl& back = *object->GetImpl();
    EXPECT_FALSE(object->IsUnloaded());
    EXPECT_EQ(object->GetCacheId(), CPdfStoredObject::NotInCache);
    // A body made anew from the record: its value is another object than the
    // one still held from before (the old body's own address may be reused
    // by the allocator, so it proves nothing).
    EXPECT_NE(back.GetValue(), edited.Get());
    EXPECT_EQ(back.GetOldNumber(), 7);
    EXPECT_EQ(back.GetNewNumber(), 7);
    EXPECT_EQ(back.GetGeneration(), 2);
    EXPECT_EQ(back.GetOffset(), 1000);
    EXPECT_EQ(back.GetEndOffset(), 1200);
    EXPECT_TRUE(back.GetSpacedArrays());
    EXPECT_FALSE(back.GetCompress());
    EXPECT_TRUE(back.GetEncrypt());
    // The links come back as the same pointers as before, to the source, the section and the
    // stored document, not as copies.
    EXPECT_EQ(back.GetSource(), m_source);
    EXPECT_EQ(back.GetXrefSection(), section.Get());
    EXPECT_EQ(back.GetStoredDocument(), &m_stored);
    // The value was read back from the store: the edited one, still held here,
    // is another object with the same content. (Where the allocator put the
    // new record says nothing: it may reuse the freed one's place.)
    EXPECT_NE(back.GetValue(), edited.Get());
    EXPECT_TRUE(back.GetValue()->IsEqual(edited.Get()));
    EXPECT_EQ(back.GetValue()->AsDictionary()->Lookup("Extra")->GetType(), PdfValueString);
    // The source's own value was not written into the record; it is the source's again.
    const Tsl::CPtr<CPdfValue> sourceValue = m_source->GetValue();
    EXPECT_FALSE(sourceValue->AsDictionary()->HasKey("Extra"));

    // Parked and loaded once more, under a new record.
    object->Unload();
    EXPECT_EQ(object->GetImpl()->GetOffset(), 1000);
}

// Reads the whole stream from offset 0 and expects one call to deliver all of it. The length is
// narrowed to 32 bits for Read, which suits the short data used here.
std::string ReadAll(IPdfObjectStream& stream)
{
    std::string text(static_cast<std::size_t>(stream.GetLength()), '\0');
    EXPECT_EQ(stream.Read(0, text.data(), static_cast<std::int32_t>(text.size())),
              static_cast<std::int32_t>(text.size()));
    return text;
}

// The two flags follow separate rules. Subtype XML turns compression off whether or not the
// document is encrypted. Encryption is turned off for any Metadata stream when the document is
// encrypted but its metadata is not to be, whatever the subtype. In a document without encryption
// the encrypt flag stays on, as the third case shows.
TEST_F(StoredObjects, MetadataStreamsAreNeverCompressedAndStayClearWithoutEncryptMetadata)
{
    struct CCase {
        const char* subtype;
        bool encrypted;
        bool encryptMetadata;
        bool compress;
        bool encrypt;
    };
    const CCase cases[] = {
        {"XML", true, false, false, false}, {"XML", true, true, false, true},   {"XML", false, false, false, true},
        {nullptr, true, false, true, false}, {"Other", true, false, true, false}, {"Other", true, true, true, true},
    };
    // Starts well clear of object 7, which the fixture has already added.
    std::int32_t number = 20;
    for (const CCase& c : cases) {
        Tsl::CPtr<CPdfDictionary> dictionary = m_values.Dictionary({{"Type", m_values.Name("Metadata")}});
        if (c.subtype)
            dictionary->SetAt("Subtype", m_values.Name(c.subtype).Get());
        CPdfObject* metadata = m_document->Objects().AddObject(number++, dictionary.Get());
        // The rules look only at objects with a stream, so even an empty one is needed for them to
        // apply.
        metadata->CreateEmptyStream();
        Tsl::CPtr<CPdfStoredObject> object(new CPdfStoredObject(metadata, &m_stored, nullptr));
        object->GetImpl()->ApplyMetadataRules(c.encrypted, c.encryptMetadata);
        EXPECT_EQ(object->GetImpl()->GetCompress(), c.compress) << number;
        EXPECT_EQ(object->GetImpl()->GetEncrypt(), c.encrypt) << number;
    }
}

TEST_F(StoredObjects, TransformedDataGoesToAStreamOfItsOwn)
{
    Tsl::CMemoryFile source(std::vector<unsigned char>{'s', 'r', 'c'});
    // Gives the source page a stream from the first three bytes of the file, so that there is
    // original data to fall back to.
    m_source->CreateStream(&source, 0, 3);
    Tsl::CPtr<CPdfStoredObject> object = MakeOrdinary(nullptr);
    CPdfStoredObjectImpl& body = *object->GetImpl();
    EXPECT_EQ(ReadAll(*body.GetStream()), "src");

    // The first call makes the separate stream and later calls return the same one. From then on
    // GetStream() gives it in place of the source's stream.
    IPdfObjectStream* data = body.GetDataStream();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(body.GetStream(), data);
    EXPECT_EQ(body.GetDataStream(), data);
    data->Write("encoded", 7);
    EXPECT_EQ(ReadAll(*body.GetStream()), "encoded");
    // Dropping the transformed data uncovers the source's stream, which the write above has not
    // touched.
    body.DropDataStream();
    EXPECT_EQ(ReadAll(*body.GetStream()), "src");
}

TEST_F(StoredObjects, TheWritersObjectsTakeTheirStreamDataFromAFile)
{
    Tsl::CPtr<CPdfDictionary> dictionary;
    Tsl::CPtr<CPdfStoredObject> object = m_stored.CreateWriterObject(nullptr, dictionary);
    CPdfStoredObjectImpl& body = *object->GetImpl();
    // The new object has no stream yet, and removing one that is not there is an error.
    ErrorTest::ExpectInternalError([&] { body.RemoveStream(); });
    Tsl::CMemoryFile file(std::vector<unsigned char>{'1', ' ', '0', ' ', '2'});
    body.SetStreamData(&file);
    EXPECT_EQ(ReadAll(*body.GetStream()), "1 0 2");
    body.RemoveStream();
    // With its stream removed, the writer's object has nothing to fall back to and returns null.
    EXPECT_EQ(body.GetStream(), nullptr);
    // Ordinary objects are not the writer's to change.
    ErrorTest::ExpectInternalError([&] { MakeOrdinary(nullptr)->GetImpl()->SetStreamData(&file); });
}

TEST_F(StoredObjects, ObjectsWithoutStreamsKeepTheirFlagsUnderTheMetadataRules)
{
    Tsl::CPtr<CPdfObject> metadata(m_document->Objects().AddObject(
        8, m_values.Dictionary({{"Type", m_values.Name("Metadata")}, {"Subtype", m_values.Name("XML")}}).Get()));
    Tsl::CPtr<CPdfStoredObject> object(new CPdfStoredObject(metadata.Get(), &m_stored, nullptr));
    // The same arguments as the first case of the metadata table, which turned both flags off.
    // Here the object has no stream, so both stay on.
    object->GetImpl()->ApplyMetadataRules(true, false);
    EXPECT_TRUE(object->GetImpl()->GetCompress());
    EXPECT_TRUE(object->GetImpl()->GetEncrypt());
}

} // namespace
