// Every CalGray, CalRGB, Lab, Indexed, Separation and DeviceN colour space of
// the corpus (each array of one of these families found in any object, at any
// depth) becomes a high-level space whose colours convert, without an error
// of any kind. A sample of the corpus: the files under 4 MB whose bytes name
// one of the families; QUILLON_COLOUR_FULL_CORPUS=1 walks every file.
#include "ColourTestSupport.h"
#include "CorpusManifest.h"
#include "RoundTripSupport.h"
#include "Objects/PdfObject.h"
#include "Typified/TypifiedObjectManager.h"
#include "Typified/TypifiedObjectsFactory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ColourTest;
using QuillonTest::TCorpusFile;

// Walks real PDF files and takes the colour-space arrays found in them through reading, space
// making and conversion, checking for exceptions and not for right colours. Candidates picks the
// files; the test opens each one and hands the values of its objects to a CWalker, which recurses
// through arrays and dictionaries. Families serves twice, as the byte search that picks files and
// as the test on an array's first element. An exception while an object loads skips that object,
// but one during the walk ends the file and fails the test.
const std::set<std::string> Families = {"CalGray", "CalRGB", "Lab", "Indexed", "Separation", "DeviceN"};
// An object's own value is depth 0, so values at depth 12 are still visited and those at 13 are
// dropped. This bounds the recursion.
constexpr int MaxDepth = 12;

bool FullWalk()
{
    return QuillonTest::EnvIsOne("QUILLON_COLOUR_FULL_CORPUS");
}

std::vector<TCorpusFile> Candidates()
{
    std::vector<TCorpusFile> chosen;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        // This comes before the full-walk branch, so such files are left out in both modes.
        if (file.password == "?")
            continue;
        if (FullWalk()) {
            chosen.push_back(file);
            continue;
        }
        // The limit is 4194304 bytes, and a file of exactly that size stays in. Testing it first
        // avoids reading large files into memory.
        if (std::filesystem::file_size(file.path) > 4u << 20)
            continue;
        const std::string bytes = QuillonTest::ReadWholeFile(file.path);
        for (const std::string& family : Families) {
            // The search sees raw bytes, so a name inside a compressed stream is missed, and /Lab
            // also matches a longer name such as /Label, which only costs opening one more file.
            if (bytes.find("/" + family) != std::string::npos) {
                chosen.push_back(file);
                break;
            }
        }
    }
    return chosen;
}

// One walker serves one document, because its reader is built on that document's factory. Its
// storage is its own too, so no space is carried from file to file.
class CWalker {
public:
    explicit CWalker(Quillon::AutoTypified::CTypifiedObjectsFactory* factory) : m_cell(factory) {}

    void Walk(Quillon::CPdfValue* value, int depth)
    {
        if (!value || depth > MaxDepth)
            return;
        if (value->GetType() == Quillon::PdfValueArray) {
            Quillon::CPdfArray* array = value->AsArray();
            // The size is tested before the first element is touched, and its type before it is
            // taken as a name.
            if (array->GetSize() > 0 && array->GetAt(0)->GetType() == Quillon::PdfValueName &&
                Families.count(array->GetAt(0)->AsName()->GetName().Std()))
                Convert(array);
            // A converted array is still searched, so an Indexed space over a CalRGB array counts
            // as two.
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(array->GetSize()); ++i)
                Walk(array->GetAt(i), depth + 1);
        } else if (value->GetType() == Quillon::PdfValueDictionary) {
            Quillon::CPdfDictionary* dictionary = value->AsDictionary();
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(dictionary->GetCount()); ++i)
                Walk(dictionary->GetValueAt(i), depth + 1);
        }
    }

    std::size_t converted = 0;

private:
    void Convert(Quillon::CPdfArray* array)
    {
        Tsl::CPtr<AT::IColourSpace> value;
        if (!m_cell.ReadColourSpace(array, nullptr, value) || !value)
            return;
        Tsl::CPtr<HC::IColorSpace> space;
        const std::int32_t family = static_cast<std::int32_t>(value->GetFamily());
        // These two families bypass the storage and are made directly as the unsupported kind.
        if (family == HC::ColorFamily_Separation || family == HC::ColorFamily_DeviceN)
            space = Tsl::MakeObject<HC::CColorSpaceUnsupported>(value.Get()).Get();
        else
            space = m_storage->GetColorSpace(value.Get());
        if (!space)
            return;
        // 3.0 lies outside the usual 0 to 1 range, so conversion also meets components that are
        // too large.
        for (double component : {0.0, 0.5, 1.0, 3.0}) {
            // The default colour supplies the number of components, which varies for DeviceN; a
            // CalRGB space gets {0.5, 0.5, 0.5} in the second round.
            Tsl::CPtr<HC::IColor> color = space->CreateDefaultColor();
            Tsl::CArray<double> components = color->GetColorValue().Components;
            for (double& c : components)
                c = component;
            Tsl::CPtr<HC::IColor> changed = space->CreateColorFromComponents(components);
            if (changed)
                space->ConvertToRGB(changed.Get());
        }
        // Counted once per array, whether or not the space accepted the components.
        ++converted;
    }

    const Quillon::AutoTypified::CTypifiedObjectManager m_cell;
    Tsl::CPtr<CTestStorage> m_storage = Tsl::MakeObject<CTestStorage>();
};

TEST(ColourCorpus, EverySpaceOfTheSampleConvertsWithoutAnError)
{
    std::size_t spaces = 0;
    std::size_t files = 0;
    std::size_t objectCount = 0;
    for (const TCorpusFile& file : Candidates()) {
        SCOPED_TRACE(file.name);
        RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
        if (!opened.document)
            continue;
        ++files;
        try {
            Tsl::CArray<Quillon::IPdfObject*> objects;
            opened.Document().GetAllObjects(objects);
            CWalker walker(opened.Document().GetTypifiedFactory());
            for (Quillon::IPdfObject* object : objects) {
                auto* pdfObject = dynamic_cast<Quillon::CPdfObject*>(object);
                if (!pdfObject)
                    continue;
                Tsl::CPtr<Quillon::CPdfValue> value;
                // The inner try covers loading alone, so an error from the walk reaches the outer
                // handler and is reported.
                try {
                    value = pdfObject->GetValue();
                } catch (Tsl::CException* e) {
                    // An object that does not load is the reader's concern.
                    Tsl::CExceptionHolder holder(e);
                    continue;
                }
                walker.Walk(value.Get(), 0);
            }
            // Reached only when the whole file was walked without an exception; otherwise its
            // spaces stay out of the total.
            spaces += walker.converted;
            objectCount += objects.GetSize();
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            ADD_FAILURE() << "an error while colour spaces were made or converted: " << e->GetDescription().ToUtf8();
        }
    }
    // Without this the test would pass on a corpus that is empty or yields no colour space.
    EXPECT_GT(spaces, 0u);
    std::printf("colour spaces converted: %zu in %zu files of %zu objects\n", spaces, files, objectCount);
}

} // namespace
