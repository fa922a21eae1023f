/*
 * Checks the bookkeeping a save does before any bytes are written: the table of new object
 * numbers, the queue of entities in writing order, the objects the writer makes for itself and the
 * search for the objects a full save keeps. Each test starts from a fresh fixture that pairs a
 * source document with an empty stored document. Misuse is expected to raise an internal error, so
 * the tests pin down the refusals as well as the results.
 */
#include "ErrorTestSupport.h"
#include "Writer/PdfStoredDocument.h"
#include "Writer/PdfStoredObject.h"
#include "Writer/PdfStoredPackage.h"
#include "Writer/PdfStoredXrefSection.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Quillon;
using ValueTest::CValues;

class StoredDocument : public ::testing::Test {
protected:
    using Value = Tsl::CPtr<CPdfValue>;

    Tsl::CPtr<CPdfStoredXrefSection> MakeSection()
    {
        return Tsl::CPtr<CPdfStoredXrefSection>(new CPdfStoredXrefSection(CPdfStoredXrefSection::KindFull, nullptr));
    }
    // The target need not exist yet: the full-save test links its catalog to objects 2, 3, 4 and 6
    // before adding them.
    Value Reference(std::int32_t number)
    {
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForNumber(reference, number, 0, m_document.Get());
        return Value(reference.Get());
    }

    // Declared before m_values, whose initializer calls Creator() on it; members are initialized
    // in the order of declaration.
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
    CValues m_values{m_document->Creator()};
    CPdfStoredDocument m_stored{nullptr};
};

TEST_F(StoredDocument, NumbersChangeOnlyWhereTheTableSaysSo)
{
    EXPECT_EQ(m_stored.GetNewNumber(5), 5);
    // Mapping a number to itself is allowed and reads the same as having no entry, as 4 does
    // below.
    m_stored.SetNewNumber(3, 3);
    m_stored.SetNewNumber(5, 9);
    EXPECT_EQ(m_stored.GetNewNumber(5), 9);
    EXPECT_EQ(m_stored.GetNewNumber(3), 3);
    EXPECT_EQ(m_stored.GetNewNumber(4), 4);
    // A later call replaces the earlier one: 5 went to 9 and now goes to 6.
    m_stored.SetNewNumber(5, 6);
    EXPECT_EQ(m_stored.GetNewNumber(5), 6);
    // Zero is refused on both sides of the table, as an old number and as a new one.
    ErrorTest::ExpectInternalError([&] { m_stored.GetNewNumber(0); });
    ErrorTest::ExpectInternalError([&] { m_stored.SetNewNumber(0, 1); });
    ErrorTest::ExpectInternalError([&] { m_stored.SetNewNumber(1, 0); });
}

TEST_F(StoredDocument, TheQueueKeepsTheWritingOrder)
{
    ErrorTest::ExpectInternalError([&] { m_stored.GetLastEntity(); });
    Tsl::CPtr<CPdfStoredXrefSection> section = MakeSection();
    Tsl::CPtr<CPdfDictionary> dictionary;
    Tsl::CPtr<CPdfStoredObject> object = m_stored.CreateDictionaryObject(dictionary);
    m_stored.AddObject(object.Get());
    // Taken with one object and no section queued, so truncating to it must bring back both of
    // those counts.
    const CPdfStoredDocument::CQueueMark mark = m_stored.GetQueueMark();
    m_stored.AddXrefSection(section.Get());
    // A section can stand in the queue only once, and the refused call leaves the count at two.
    ErrorTest::ExpectInternalError([&] { m_stored.AddXrefSection(section.Get()); });
    EXPECT_EQ(m_stored.GetEntityCount(), 2u);
    EXPECT_EQ(m_stored.GetEntity(0), object.Get());
    EXPECT_EQ(m_stored.GetLastEntity(), section.Get());
    EXPECT_EQ(m_stored.GetXrefSectionCount(), 1u);

    // Truncating takes the section out of the section count too, and lifts the bar on queuing it
    // again.
    m_stored.TruncateQueue(mark);
    EXPECT_EQ(m_stored.GetEntityCount(), 1u);
    EXPECT_EQ(m_stored.GetXrefSectionCount(), 0u);
    // A section dropped with a failed attempt can be queued again.
    m_stored.AddXrefSection(section.Get());
    EXPECT_EQ(m_stored.GetLastEntity(), section.Get());
}

TEST_F(StoredDocument, TheWritersObjectsAreMadeInTheScratchDocument)
{
    Tsl::CPtr<CPdfDictionary> encrypt;
    Tsl::CPtr<CPdfStoredObject> object = m_stored.CreateDictionaryObject(encrypt);
    CPdfStoredObjectImpl& body = *object->GetImpl();
    EXPECT_EQ(body.GetSource()->GetDocument(), static_cast<CDocument*>(&m_stored.GetScratchDocument()));
    EXPECT_EQ(body.GetValue(), encrypt.Get());
    EXPECT_EQ(encrypt->GetCount(), 0);
    // An object made this way is tied to no section and has no written object yet, unlike the one
    // from CreateWriterObject below.
    EXPECT_EQ(body.GetXrefSection(), nullptr);
    EXPECT_EQ(body.GetWrittenObject(), nullptr);

    Tsl::CPtr<CPdfStoredXrefSection> section = MakeSection();
    Tsl::CPtr<CPdfDictionary> dictionary;
    Tsl::CPtr<CPdfStoredObject> writer = m_stored.CreateWriterObject(section.Get(), dictionary);
    EXPECT_EQ(writer->GetImpl()->GetWrittenObject(), writer->GetImpl()->GetSource());
    // The writer's objects take consecutive new numbers, whichever of the two calls makes them.
    EXPECT_EQ(writer->GetNewNumber(), body.GetNewNumber() + 1);
    EXPECT_EQ(section->GetEntryCount(), 1);
    m_stored.SetEndOffset(1000);
    EXPECT_EQ(m_stored.GetEndOffset(), 1000);
    ErrorTest::ExpectInternalError([&] { m_stored.SetEndOffset(0); });
}

TEST_F(StoredDocument, AFullSaveWritesWhatRootAndInfoReach)
{
    // Only Pages leads on from here: objects 3, 4 and 6 are referenced under Pg, Stm and StmOwn
    // and must stay out of the result.
    CPdfObject* catalog = m_document->Objects().AddObject(
        1, m_values
               .Dictionary(
                   {{"Pages", Reference(2)}, {"Pg", Reference(3)}, {"Stm", Reference(4)}, {"StmOwn", Reference(6)}})
               .Get());
    CPdfObject* pages = m_document->Objects().AddObject(2, m_values.Dictionary({{"Kids", m_values.Array()}}).Get());
    m_document->Objects().AddObject(3, m_values.Dictionary().Get());
    m_document->Objects().AddObject(4, m_values.Dictionary().Get());
    CPdfObject* info = m_document->Objects().AddObject(5, m_values.Dictionary({{"Deleted", Reference(7)}}).Get());
    m_document->Objects().AddObject(6, m_values.Dictionary().Get());
    // Referenced from the Info dictionary, but a deleted object is not collected.
    m_document->Objects().AddObject(7, m_values.Dictionary().Get())->SetDeleted(true);
    const Tsl::CPtr<CPdfDictionary> trailer = m_values.Dictionary({{"Root", Reference(1)}, {"Info", Reference(5)}});

    Tsl::CHashTable<std::int64_t> ids;
    // A leftover id that the search must clear: objects 1, 2 and 5 make a count of 3, and keeping
    // this one would make it 4.
    ids.Add(12345);
    FindUsedObjects(m_document.Get(), trailer.Get(), ids);
    EXPECT_EQ(ids.GetCount(), 3u);
    for (const CPdfObject* object : {catalog, pages, info})
        EXPECT_TRUE(ids.Contains(object->GetUniqueId()));
}

} // namespace
