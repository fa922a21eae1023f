// The output intent of PDF/A and PDF/E saves, checked on corpus files saved
// through the services: qpdf finds the copy clean, and Little CMS opens the
// destination profile the catalog names.
#include "CorpusManifest.h"
#include "ErrorTestSupport.h"
#include "IccTestSupport.h"
#include "Metadata/PlainTypifiedItem.h"
#include "Quillon/ICCProfileStorage.h"
#include "SaveTestSupport.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"

#include <gtest/gtest.h>

namespace {

using Quillon::CPlainTypifiedItem;

// Two tests rely on this file starting without OutputIntents in its catalog. The other corpus file
// has to start with exactly one intent, of subtype GTS_PDFA1.
const char* const PlainFile = "sample-files/004-pdflatex-4-pages/pdflatex-4-pages.pdf";
const char* const PdfaFile = "sample-files/021-pdfa/crazyones-pdfa.pdf";

// The checks in here are EXPECTs, which report but do not stop the test, so a caller has to assert
// the returned document before using it.
Tsl::CPtr<Quillon::IPdfDocument> OpenCorpusFile(const char* name)
{
    const std::filesystem::path path = QuillonTest::CorpusDir() / name;
    EXPECT_TRUE(std::filesystem::exists(path)) << "missing corpus file " << path;
    RoundTrip::TOpened opened = RoundTrip::Open(path, "");
    EXPECT_EQ(opened.error, "");
    // The file stays open with the document, which reads from it.
    static std::vector<Tsl::CPtr<Tsl::CFile>> files;
    // The vector is static and nothing is taken out of it, so an opened file outlives whatever
    // document a test still holds.
    files.push_back(opened.file);
    return opened.document;
}

// The save adds its intent to the document passed in, not only to the bytes returned, so calls on
// one document build on each other. Mode 0 with pdfE false requests no intent.
std::string SaveWith(Quillon::IPdfDocument& document, std::int32_t pdfAMode, bool pdfE)
{
    Tsl::CPtr<Quillon::IPdfSavingParams> params = SaveTest::NewParams();
    params->SetPdfAMode(pdfAMode);
    params->SetPdfEMode(pdfE);
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    RoundTrip::Services().SaveDocument(&document, params.Get(), file.Get(), nullptr, nullptr);
    return SaveTest::BytesOf(*file);
}

// The document's catalog, held by the caller.
struct TCatalog {
    // This pointer keeps the dictionary alive for the reference that operator* gives out. That
    // reference must not outlive the TCatalog; a temporary one lasts to the end of its full
    // expression.
    Tsl::CPtr<Quillon::AutoTypified::ICatalogDict> dict;
    explicit TCatalog(Quillon::IPdfDocument& document) : dict(document.GetTrailer()->GetRoot()) {}
    Quillon::AutoTypified::CTypifiedItem& operator*() const
    {
        return *Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(dict.Get());
    }
};

// One output intent as a reader finds it.
struct TIntent {
    std::string subtype;
    Tsl::CUnicodeString condition;
    // Stays -1, like profileNumber, when the intent names no indirect profile object.
    std::int64_t n = -1;
    std::string profile;
    std::int64_t profileNumber = -1;
};

// Reads the catalog afresh on each call, so it serves both the document in memory and one read
// back from saved bytes. Intents come in array order.
std::vector<TIntent> Intents(Quillon::IPdfDocument& document)
{
    const TCatalog held(document);
    Quillon::AutoTypified::CTypifiedItem& catalog = *held;
    Quillon::AutoTypified::CTypifiedObjectsFactory& factory = *catalog.GetFactory();
    std::vector<TIntent> intents;
    for (std::int32_t i = 0; i < catalog.GetArraySize("OutputIntents"); ++i) {
        const Tsl::CPtr<Quillon::CPdfValue> element = catalog.GetArrayElement("OutputIntents", i);
        Tsl::CPtr<Quillon::CPdfDictionary> dictionary(element ? element->GetResolvedDictionary(catalog.GetDocument())
                                                               : nullptr);
        // An element that is null or does not resolve to a dictionary is left out, so the result
        // can be shorter than the array.
        if (!dictionary)
            continue;
        Tsl::CPtr<CPlainTypifiedItem> intent = factory.CreateTypifiedFromDictionary<CPlainTypifiedItem>(dictionary);
        TIntent read;
        Tsl::CString subtype;
        intent->GetName("S", subtype);
        read.subtype = subtype.Std();
        intent->GetTextString("OutputConditionIdentifier", read.condition);
        // The object number is kept as the profile's identity: two intents of one document with
        // the same number share one stream, which equal bytes alone would not show.
        if (Tsl::CPtr<Quillon::IPdfObject> object = intent->GetIndirectObject("DestOutputProfile")) {
            auto* pdfObject = Tsl::CheckedCast<Quillon::CPdfObject>(object.Get());
            read.profileNumber = pdfObject->GetObjectNumber();
            Tsl::CPtr<CPlainTypifiedItem> profile = factory.CreateTypifiedFromObject<CPlainTypifiedItem>(pdfObject);
            profile->GetInteger("N", read.n);
            Quillon::CByteArray data;
            // The decoded bytes are kept, so comparing profiles does not depend on how the stream
            // was compressed. If decoding fails, profile stays empty.
            if (Quillon::AutoTypified::CTypifiedObjectsFactory::ReadDecodedStreamData(*pdfObject, data))
                read.profile.assign(reinterpret_cast<const char*>(data.GetData()), data.GetSize());
        }
        intents.push_back(read);
    }
    return intents;
}

TEST(CPdfServicesImplOutputIntent, APdfASaveNamesAProfileLittleCmsOpens)
{
    Tsl::CPtr<Quillon::IPdfDocument> document = OpenCorpusFile(PlainFile);
    ASSERT_TRUE(document);
    // With no intent at the start, the one found below must come from the save.
    ASSERT_TRUE(Intents(*document).empty());
    const std::string bytes = SaveWith(*document, 1, false);
    SaveTest::ExpectQpdfClean(bytes);

    // The intent is looked up in the saved bytes and not in the document in memory, which shows
    // that it was written out.
    SaveTest::TReadBack read = SaveTest::ReadBack(bytes);
    ASSERT_TRUE(read.document);
    const std::vector<TIntent> intents = Intents(*read.document);
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(intents[0].subtype, "GTS_PDFA1");
    EXPECT_EQ(intents[0].condition, Tsl::CUnicodeString(u"Generic RGB Profile"));
    const IccTest::TOpened profile = IccTest::Open(intents[0].profile);
    ASSERT_TRUE(profile.opens);
    EXPECT_EQ(profile.colourSpace, cmsSigRgbData);
    // N in the stream dictionary has to agree with the component count of the profile itself.
    EXPECT_EQ(intents[0].n, profile.components);

    // A second save finds the intent the first one made.
    const std::string again = SaveWith(*document, 1, false);
    SaveTest::TReadBack second = SaveTest::ReadBack(again);
    ASSERT_TRUE(second.document);
    const std::vector<TIntent> after = Intents(*second.document);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].profile, intents[0].profile);
    // The document in memory must not have gained a duplicate either.
    EXPECT_EQ(Intents(*document).size(), 1u);

    // PDF/E beside it: a second intent, sharing the document's profile.
    SaveWith(*document, 0, true);
    // This save asks for PDF/E only. The PDF/A intent of the earlier saves is still in the catalog
    // and comes first, so there are two.
    const std::vector<TIntent> both = Intents(*document);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1].subtype, "ISO_PDFE1");
    EXPECT_EQ(both[1].profileNumber, both[0].profileNumber);
}

TEST(CPdfServicesImplOutputIntent, ASaveWithoutTheRequestLeavesTheCatalog)
{
    Tsl::CPtr<Quillon::IPdfDocument> document = OpenCorpusFile(PlainFile);
    ASSERT_TRUE(document);
    SaveWith(*document, 0, false);
    // Looks for the key itself, because Intents would give the same empty list for a missing array
    // and for an empty one.
    EXPECT_FALSE((*TCatalog(*document)).HasKey("OutputIntents"));
}

// A file's own destination profile stays what it was.
TEST(CPdfServicesImplOutputIntent, KeepsTheProfileAnIntentNamesAlready)
{
    Tsl::CPtr<Quillon::IPdfDocument> document = OpenCorpusFile(PdfaFile);
    ASSERT_TRUE(document);
    const std::vector<TIntent> before = Intents(*document);
    // Exactly one intent beforehand lets the check after the save tell keeping it from adding
    // another beside it.
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before[0].subtype, "GTS_PDFA1");
    const std::string bytes = SaveWith(*document, 2, false);
    SaveTest::ExpectQpdfClean(bytes);
    SaveTest::TReadBack read = SaveTest::ReadBack(bytes);
    ASSERT_TRUE(read.document);
    const std::vector<TIntent> after = Intents(*read.document);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].condition, before[0].condition);
    EXPECT_EQ(after[0].profile, before[0].profile);
}

// An intent that cannot be made fails the save; the file is not written.
TEST(CPdfServicesImplOutputIntent, FailsWhenTheCatalogCannotBeReached)
{
    Tsl::CPtr<Quillon::IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    // Puts the integer 5 where the trailer should refer to the catalog, so the save finds no
    // dictionary to hold the intent.
    Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document->GetTrailer())->SetInteger("Root", 5);
    Tsl::CPtr<Quillon::IPdfSavingParams> params = SaveTest::NewParams();
    params->SetPdfAMode(1);
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    ErrorTest::ExpectCheckError(ErrorTest::InvalidFile, [&] {
        RoundTrip::Services().SaveDocument(document.Get(), params.Get(), file.Get(), nullptr, nullptr);
    });
    // A length of zero shows that the error came before any output was written.
    EXPECT_EQ(file->GetLength(), 0);
}

// The store hands out one RGB profile stream and one gray stream, which the
// one-bit kind shares; other kinds are refused.
TEST(CPdfServicesImplOutputIntent, TheProfileStoreSharesItsRgbProfile)
{
    Tsl::CPtr<Quillon::IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    Quillon::IICCProfileStorage* profiles = document->GetICCProfilesManager();
    ASSERT_EQ(profiles, document->GetICCProfilesManager());
    Tsl::CPtr<Quillon::IPdfObject> rgb = profiles->GetProfileStream(Quillon::ICCProfileStorageRgb);
    // The first pointer is still held during the second call, so equal addresses mean one shared
    // object and not freed memory used again.
    EXPECT_EQ(rgb.Get(), profiles->GetProfileStream(Quillon::ICCProfileStorageRgb).Get());
    Tsl::CPtr<Quillon::IPdfObject> gray = profiles->GetProfileStream(Quillon::ICCProfileStorageGray);
    EXPECT_NE(gray.Get(), rgb.Get());
    EXPECT_EQ(gray.Get(), profiles->GetProfileStream(Quillon::ICCProfileStorageOneBit).Get());
    ErrorTest::ExpectInternalError([&] { profiles->GetProfileStream(3); });
    ErrorTest::ExpectInternalError([&] { profiles->SetOutputIntentProfile(nullptr, Quillon::ICCProfileStorageRgb); });
}

// A save the writer refuses is refused before the intent changes the
// catalog.
TEST(CPdfServicesImplOutputIntent, ARefusedSaveLeavesTheCatalog)
{
    Tsl::CPtr<Quillon::IPdfDocument> document = OpenCorpusFile(PlainFile);
    ASSERT_TRUE(document);
    Tsl::CPtr<Quillon::IPdfSavingParams> params = SaveTest::NewParams();
    params->SetPdfAMode(1);
    params->SetVersion(static_cast<Quillon::TPdfVersion>(3));
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    ErrorTest::ExpectInternalError(
        [&] { RoundTrip::Services().SaveDocument(document.Get(), params.Get(), file.Get(), nullptr, nullptr); });
    // Version 3 was the reason for the first refusal. Version 7 gets past that check, so the
    // second error comes from the incremental save alone.
    params->SetVersion(static_cast<Quillon::TPdfVersion>(7));
    document->SetIncrementalSave(1);
    ErrorTest::ExpectCheckError(RoundTrip::NotImplemented, [&] {
        RoundTrip::Services().SaveDocument(document.Get(), params.Get(), file.Get(), nullptr, nullptr);
    });
    // One look covers both refusals: PDF/A mode 1 was requested each time, and an intent added by
    // either attempt would still be here.
    EXPECT_FALSE((*TCatalog(*document)).HasKey("OutputIntents"));
}

} // namespace
