// The cross-reference model: subsections, publishing of in-use entries, and
// trailer lookups.
#include "Reader/PdfXrefs.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace Quillon;

namespace {

// Writes each record as number:generation@offset, then z if compressed, p if published, and o with
// the order, so that a test can compare a whole array as one string. "12:5@40zo1 " is number 12,
// generation 5, offset 40, compressed, order 1. Each record ends in a space, so the expected
// strings do too.
std::string Describe(const CXrefItemArray& records)
{
    std::string text;
    for (const CXrefItem& r : records) {
        text += std::to_string(r.number) + ":" + std::to_string(r.generation) + "@" + std::to_string(r.offset) +
                (r.compressed ? "z" : "") + (r.published ? "p" : "") + "o" + std::to_string(r.order) + " ";
    }
    return text;
}

TEST(XrefModel, ItemsBeyondTheDeclaredCountArePublished)
{
    Tsl::CPtr<CPdfXrefSections> sections(new CPdfXrefSections(2));
    // The section declares numbers 10 to 12, but four items follow. The fourth is still published,
    // under the next number, 13.
    sections->AddSection(10, 3);
    for (int i = 0; i < 4; ++i)
        sections->AddItem(100 * (i + 1), 0, false);
    CXrefItemArray records;
    Tsl::CPtr<CPdfXrefTable> table(new CPdfXrefTable(sections.Get(), nullptr));
    table->PublishItems(records);
    EXPECT_EQ(Describe(records), "10:0@100o2 11:0@200o2 12:0@300o2 13:0@400o2 ");
    // The extra item leaves the declared count as it was.
    EXPECT_EQ(sections->GetSectionAt(0).GetCount(), 3);
}

TEST(XrefModel, FreeItemsUseUpTheirNumber)
{
    Tsl::CPtr<CPdfXrefSections> sections(new CPdfXrefSections(0));
    sections->AddSection(0, 3);
    sections->AddItem(15, 1, false);
    // The free item gets no record but still takes number 1, so the item after it is published as
    // 2 and not 1.
    sections->AddItem(0, 65535, true);
    sections->AddItem(30, 2, false);
    sections->AddSection(7, 1);
    // Items go to the section added last, so this one is numbered from 7.
    sections->AddItem(70, 0, false);
    CXrefItemArray records;
    sections->PublishItems(records);
    EXPECT_EQ(Describe(records), "0:1@15o0 2:2@30o0 7:0@70o0 ");
}

TEST(XrefModel, CompressedEntries)
{
    Tsl::CPtr<CPdfXrefSections> sections(new CPdfXrefSections(1));
    Tsl::CPtr<CPdfXrefSection> section(new CPdfXrefSection(12, 2, Tsl::MakeObject<CPdfXrefItems>().Get(), 1));
    // The two arguments come out as the record's offset and generation: 40 and 5.
    section->AddItem(Tsl::MakeObject<CZippedPdfXrefItem>(40, 5).Get());
    // A null item uses up no number, unlike a free one: the next item is 13.
    section->AddItem(nullptr); // ignored
    section->AddItem(Tsl::MakeObject<CPdfXrefItem>(900, 0, false).Get());
    sections->Add(section.Get());
    CXrefItemArray records;
    sections->PublishItems(records);
    EXPECT_EQ(Describe(records), "12:5@40zo1 13:0@900o1 ");
    EXPECT_TRUE(section->GetItems().GetAt(0)->IsCompressed());
    EXPECT_FALSE(section->GetItems().GetAt(0)->IsFree());
}

TEST(XrefModel, NumbersDoNotWrapPastTheTop)
{
    Tsl::CPtr<CPdfXrefSections> sections(new CPdfXrefSections(0));
    // The section starts one below the largest 32-bit number, so only two of its four items can be
    // numbered. The other two are left out of the records.
    sections->AddSection(std::numeric_limits<std::int32_t>::max() - 1, 4);
    for (int i = 0; i < 4; ++i)
        sections->AddItem(10 + i, 0, false);
    CXrefItemArray records;
    sections->PublishItems(records);
    EXPECT_EQ(Describe(records), "2147483646:0@10o0 2147483647:0@11o0 ");
}

TEST(XrefModel, RecordsAppendAcrossSections)
{
    CXrefItemArray records;
    for (int order = 0; order < 2; ++order) {
        Tsl::CPtr<CPdfXrefSections> sections(new CPdfXrefSections(order));
        sections->AddSection(1, 1);
        // Both sections define number 1. Publishing appends to the array without merging or
        // sorting by offset, so both records stay in call order, and the order value tells them
        // apart.
        sections->AddItem(order == 0 ? 500 : 9, 0, false);
        Tsl::CPtr<CPdfXrefTable>(new CPdfXrefTable(sections.Get(), nullptr))->PublishItems(records);
    }
    EXPECT_EQ(Describe(records), "1:0@500o0 1:0@9o1 ");
}

TEST(XrefModel, TrailerLookups)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    Tsl::CPtr<CPdfDictionary> dictionary;
    document->Creator().CreateDictionary(dictionary);
    Tsl::CPtr<CPdfInt> prev = CPdfInt::Create(1234);
    Tsl::CPtr<CPdfObjRef> encrypt;
    CPdfObjRef::CreateForNumber(encrypt, 9, 0, document.Get());
    dictionary->SetAt("Prev", prev.Get());
    dictionary->SetAt("Encrypt", encrypt.Get());

    // The sections and the trailer are temporaries here, so the table must hold its own references
    // for the lookups below.
    Tsl::CPtr<CPdfXrefTable> table(new CPdfXrefTable(Tsl::MakeObject<CPdfXrefSections>(0).Get(),
                                                     Tsl::MakeObject<CPdfTrailer>(dictionary.Get()).Get()));
    // Pointers are compared, so the lookup has to return the dictionary's own object, not an equal
    // copy.
    EXPECT_EQ(table->GetPrev(), prev.Get());
    EXPECT_EQ(table->GetXRefStm(), nullptr);
    // References come back as they are, not resolved.
    EXPECT_EQ(table->GetTrailerValue("Encrypt"), encrypt.Get());
    EXPECT_EQ(table->GetTrailerValue("Root"), nullptr);

    // A table may have no trailer; its lookups then give null instead of an error.
    Tsl::CPtr<CPdfXrefTable> bare(new CPdfXrefTable(Tsl::MakeObject<CPdfXrefSections>(0).Get(), nullptr));
    EXPECT_EQ(bare->GetPrev(), nullptr);
    EXPECT_EQ(bare->GetXRefStm(), nullptr);
    EXPECT_EQ(bare->GetTrailerValue("Prev"), nullptr);
}

TEST(XrefModel, MissingPartsAreInternalErrors)
{
    // The sections are required, whereas a null trailer alone is accepted, as above.
    ValueTest::ExpectInternalError([] { Tsl::MakeObject<CPdfXrefTable>(nullptr, nullptr); });
    ValueTest::ExpectInternalError([] { Tsl::MakeObject<CPdfTrailer>(nullptr); });
    ValueTest::ExpectInternalError([] { Tsl::MakeObject<CPdfXrefSections>(0)->Add(nullptr); });
    // With no section added yet, there is nothing for the item to go into.
    ValueTest::ExpectInternalError([] { Tsl::MakeObject<CPdfXrefSections>(0)->AddItem(0, 0, false); });
}

} // namespace
