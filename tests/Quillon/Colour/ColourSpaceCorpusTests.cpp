// Every colour space that the corpus names under /ColorSpace becomes a
// high-level colour space of its document's storage without an internal
// error, and the families counted per file equal what qpdf's JSON shows. A
// sample of clean files that name the less common families where they
// stand; QUILLON_COLOUR_FULL_CORPUS=1 walks every file qpdf opens (where
// qpdf repairs a file, the two readers may hold other objects: a difference
// of counts there is shown, not failed).
#include "Colour/ColorSpaceStorage.h"
#include "CorpusManifest.h"
#include "DirectValueWalk.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Quillon/HighlevelColors.h"
#include "ReadPurityTestSupport.h"
#include "RoundTripSupport.h"
#include "Typified.ResourceDictImpl.h"
#include "Typified/TypifiedObjectManager.h"
#include "Typified/TypifiedObjectsFactory.h"
#include "Values/PdfEntities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using QuillonTest::TCorpusFile;

constexpr std::size_t SampleFiles = 16;

bool FullWalk()
{
    return QuillonTest::EnvIsOne("QUILLON_COLOUR_FULL_CORPUS");
}

bool NamesRareFamily(const TCorpusFile& file)
{
    const std::string bytes = QuillonTest::ReadWholeFile(file.path);
    for (const char* family : {"/ICCBased", "/Indexed", "/Separation", "/DeviceN", "/CalRGB", "/CalGray", "/Lab"}) {
        if (bytes.find(family) != std::string::npos)
            return true;
    }
    return false;
}

std::vector<TCorpusFile> Candidates()
{
    std::vector<TCorpusFile> chosen;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        if (file.password == "?" || !(FullWalk() ? file.QpdfOpens() : file.check == "0"))
            continue;
        if (FullWalk() || NamesRareFamily(file))
            chosen.push_back(file);
        if (!FullWalk() && chosen.size() == SampleFiles)
            break;
    }
    return chosen;
}

using TCounts = std::map<std::string, std::int64_t>;

TCounts QpdfFamilies(const TCorpusFile& file)
{
    std::istringstream lines(
        RoundTrip::QpdfScriptOutput("Quillon/Colour/colour_families.py", file.path, file.GivenPassword()));
    TCounts counts;
    std::string family;
    std::int64_t count = 0;
    while (lines >> family >> count)
        counts[family] = count;
    return counts;
}

const char* FamilyName(std::int32_t family)
{
    static const char* const names[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray", "CalRGB",   "Lab",
                                        "ICCBased",   "Indexed",   "Pattern",    "Separation", "DeviceN"};
    return family >= 0 && family <= 10 ? names[family] : "other";
}

// What the walk of one document found.
struct TWalk {
    TCounts families;
    std::int64_t made = 0;     // a high-level space came back
    std::int64_t none = 0;     // no space (a profile that does not open, an unusable Indexed base, ...)
    std::int64_t standIns = 0; // an ICCBased value given a device space
    std::int64_t converted = 0;
};

class CColourWalk {
public:
    CColourWalk(IPdfDocument& document, TWalk& walk)
        : m_document(*Tsl::CheckedCast<CPdfDocument>(&document)), m_factory(*m_document.GetTypifiedFactory()),
          m_cell(&m_factory), m_storage(*m_document.GetColorSpaceStorage()), m_walk(walk)
    {
    }

    void Walk(CPdfValue* value)
    {
        static const Tsl::CString KeyColorSpace("ColorSpace");
        QuillonTest::ForEachDirectDictionary(value, [&](CPdfDictionary& dictionary) {
            if (CPdfValue* entry = dictionary.Lookup(KeyColorSpace))
                ColorSpaceEntry(dictionary, entry);
        });
    }

private:
    void ColorSpaceEntry(CPdfDictionary& holder, CPdfValue* entry)
    {
        if (!entry)
            return;
        if (CPdfDictionary* resources = entry->GetResolvedDictionary(&m_document)) {
            // A ColorSpace resource dictionary: each entry by its name.
            Tsl::CPtr<IResourceDict> typed =
                m_factory.CreateTypifiedFromDictionary<CResourceDictImpl>(Tsl::CPtr<CPdfDictionary>(&holder));
            for (std::int32_t i = 0; i < resources->GetCount(); ++i) {
                Tsl::CString name;
                resources->GetKeyAt(name, i);
                Tsl::CPtr<IColourSpace> value;
                if (!m_cell.ReadColourSpace(resources->GetValueAt(i), resources, value)) {
                    ++m_walk.families["other"];
                    continue;
                }
                Count(*value, m_storage.GetColorSpaceByName(typed.Get(), name));
            }
            return;
        }
        Tsl::CPtr<IColourSpace> value;
        if (!m_cell.ReadColourSpace(entry, &holder, value)) {
            // A string or an array that names no space is counted as qpdf
            // counts it; anything else is no space on either side.
            if (entry->GetResolvedString(&m_document) || entry->GetResolvedArray(&m_document))
                ++m_walk.families["other"];
            return;
        }
        Count(*value, m_storage.GetColorSpace(value.Get()));
    }

    void Count(IColourSpace& value, HighlevelContent::IColorSpace* space)
    {
        const std::int32_t family = value.GetFamily();
        ++m_walk.families[FamilyName(family)];
        if (!space) {
            ++m_walk.none;
            return;
        }
        ++m_walk.made;
        if (space->GetFamily() != family) {
            // Only an ICCBased value whose N does not fit its profile stands
            // in a device space.
            EXPECT_EQ(family, HighlevelContent::ColorFamily_ICCBased);
            EXPECT_LE(space->GetFamily(), HighlevelContent::ColorFamily_DeviceCMYK);
            ++m_walk.standIns;
        }
        Tsl::CPtr<HighlevelContent::IColor> colour = space->CreateDefaultColor();
        if (colour) {
            space->ConvertToRGB(colour.Get());
            ++m_walk.converted;
        }
    }

    CPdfDocument& m_document;
    CTypifiedObjectsFactory& m_factory;
    CTypifiedObjectManager m_cell;
    HighlevelContent::CColorSpaceStorage& m_storage;
    TWalk& m_walk;
};

std::string Text(const TCounts& counts)
{
    std::string text;
    for (const auto& [family, count] : counts)
        text += family + " " + std::to_string(count) + "\n";
    return text;
}

TEST(ColourSpaceCorpus, EverySpaceBecomesAHighLevelSpaceAndFamiliesMatchQpdf)
{
    TWalk total;
    std::size_t files = 0;
    std::size_t repairedDiffering = 0;
    RoundTrip::ForEachOpenedWithRows(Candidates(), QpdfFamilies, [&](const TCorpusFile& file, RoundTrip::TOpened& opened,
                                                                     const TCounts& expected) {
        TWalk walk;
        CColourWalk walker(*opened.document, walk);
        Tsl::CArray<IPdfObject*> objects;
        opened.Document().GetAllObjects(objects);
        for (IPdfObject* object : objects) {
            auto* own = dynamic_cast<CPdfObject*>(object);
            if (!own)
                continue;
            try {
                walker.Walk(own->GetValue().Get());
            } catch (Tsl::CException* e) {
                Tsl::CExceptionHolder holder(e);
                ADD_FAILURE() << "object " << own->GetObjectNumber() << ": " << RoundTrip::ErrorText(e);
            }
        }
        if (file.check == "0") {
            EXPECT_EQ(Text(walk.families), Text(expected));
        } else if (Text(walk.families) != Text(expected)) {
            // A file qpdf repairs may hold other objects for the two
            // readers; its difference is shown, not failed.
            std::printf("%s (qpdf warns): library\n%sqpdf\n%s", file.name.c_str(), Text(walk.families).c_str(),
                        Text(expected).c_str());
            ++repairedDiffering;
        }
        for (const auto& [family, count] : walk.families)
            total.families[family] += count;
        total.made += walk.made;
        total.none += walk.none;
        total.standIns += walk.standIns;
        total.converted += walk.converted;
        ++files;
    });
    std::printf("files qpdf repairs whose counts differ: %zu\n", repairedDiffering);
    std::printf("files %zu, spaces made %lld, none %lld, ICCBased given a device space %lld, default colours "
                "converted %lld\n%s",
                files, static_cast<long long>(total.made), static_cast<long long>(total.none),
                static_cast<long long>(total.standIns), static_cast<long long>(total.converted),
                Text(total.families).c_str());
    EXPECT_GT(files, 0u);
}

// Making the spaces of a file reads its values and profile streams and
// writes nothing: a save after the walk writes what a save without it writes.
TEST(ColourSpaceCorpus, MakingTheSpacesOfAFileChangesNothing)
{
    for (const char* name : {"sample-files/007-imagemagick-images/imagemagick-images.pdf",
                             "sample-files/017-unreadable-meta-data/unreadablemetadata.pdf"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = QuillonTest::CorpusDir() / name;
        ASSERT_TRUE(std::filesystem::exists(path));
        PurityTest::ExpectReadsPure(QuillonTest::ReadWholeFile(path), "quillon-colour-purity",
                                    [](IPdfDocument& document) {
                                        TWalk walk;
                                        CColourWalk walker(document, walk);
                                        Tsl::CArray<IPdfObject*> objects;
                                        Tsl::CheckedCast<IDocument>(&document)->GetAllObjects(objects);
                                        for (IPdfObject* object : objects) {
                                            if (auto* own = dynamic_cast<CPdfObject*>(object))
                                                walker.Walk(own->GetValue().Get());
                                        }
                                        EXPECT_GT(walk.made, 0);
                                    });
    }
}

} // namespace
