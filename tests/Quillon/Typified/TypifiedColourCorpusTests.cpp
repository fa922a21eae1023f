// Every ICC profile of the corpus that an [/ICCBased profile] space names,
// read through the colour space and its profile class, against what qpdf's
// JSON shows of the same stream: the component count and the alternate
// family. A sample of the corpus; QUILLON_ICC_FULL_CORPUS=1 asks of every file.
#include "CorpusManifest.h"
#include "RoundTripSupport.h"
#include "Typified.EnumerationConversions.h"
#include "Typified.Enumerations.h"
#include "Typified.ICCProfileStreamDict.h"
#include "Typified/TypifiedObjectManager.h"
#include "Typified/TypifiedObjectsFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using QuillonTest::TCorpusFile;

bool FullWalk()
{
    return QuillonTest::EnvIsOne("QUILLON_ICC_FULL_CORPUS");
}

// The sample: the files whose bytes name the family where they stand (not
// within compressed object streams); the full walk asks qpdf of every file.
bool NamesICCBased(const TCorpusFile& file)
{
    const std::string bytes = QuillonTest::ReadWholeFile(file.path);
    return bytes.find("/ICCBased") != std::string::npos;
}

std::vector<TCorpusFile> Candidates()
{
    std::vector<TCorpusFile> chosen;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        if (file.password != "?" && (FullWalk() || NamesICCBased(file)))
            chosen.push_back(file);
    }
    return chosen;
}

struct TProfile {
    std::int32_t number = 0;
    std::int32_t generation = 0;
    std::string n;         // "-" where qpdf shows no integer
    std::string alternate; // "-" where there is no alternate family name
};

std::vector<TProfile> QpdfProfiles(const TCorpusFile& file)
{
    std::istringstream lines(
        RoundTrip::QpdfScriptOutput("Quillon/Typified/icc_profiles.py", file.path, file.GivenPassword()));
    std::vector<TProfile> profiles;
    TProfile profile;
    while (lines >> profile.number >> profile.generation >> profile.n >> profile.alternate)
        profiles.push_back(profile);
    return profiles;
}

TEST(TypifiedColourCorpus, EveryICCBasedSpaceGivesTheProfileQpdfShows)
{
    std::size_t checked = 0;
    RoundTrip::ForEachOpenedWithRows(
        Candidates(), QpdfProfiles, [&](const TCorpusFile&, RoundTrip::TOpened& opened,
                                     const std::vector<TProfile>& profiles) {
        CTypifiedObjectsFactory* factory = opened.Document().GetTypifiedFactory();
        const CTypifiedObjectManager cell(factory);
        for (const TProfile& expected : profiles) {
            SCOPED_TRACE(expected.number);
            // The space as the file writes it: [/ICCBased n g R].
            Tsl::CPtr<CPdfObjRef> reference;
            CPdfObjRef::CreateForNumber(reference, expected.number, expected.generation, factory->GetDocument());
            Tsl::CPtr<CPdfValue> array = cell.CreateEmptyArray();
            array->AsArray()->Add(cell.CreateName(Tsl::CString("ICCBased")).Get());
            array->AsArray()->Add(reference.Get());
            Tsl::CPtr<IColourSpace> space;
            ASSERT_TRUE(cell.ReadColourSpace(array.Get(), nullptr, space));
            ASSERT_EQ(space->GetFamily(), ColourSpaceFamily_ICCBased);
            Tsl::CPtr<IICCProfileStreamDict> profile = space->GetICCBased();
            ASSERT_TRUE(profile);
            if (expected.n != "-") {
                EXPECT_EQ(std::to_string(profile->GetN()), expected.n);
            }
            Tsl::CPtr<IColourSpace> alternate = profile->GetAlternate();
            if (expected.alternate == "-") {
                EXPECT_TRUE(!alternate || alternate->GetFamily() == ColourSpaceFamily_NotInTable);
            } else {
                ASSERT_TRUE(alternate);
                EXPECT_EQ(alternate->GetFamily(),
                          EnumFromName<TColourSpaceFamily>(ColourSpaceFamilyTable, Tsl::CString(expected.alternate)));
            }
            ++checked;
        }
    });
    EXPECT_GT(checked, 0u);
    std::printf("ICC profiles checked: %zu\n", checked);
}

} // namespace
