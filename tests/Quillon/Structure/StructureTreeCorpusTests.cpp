// Structure trees of the corpus read through the structure walk against what
// qpdf's JSON shows of the same tree: each element's type, and the MCID and
// page of each marked-content item and the page of each object reference.
// A sample of the tagged files by default; QUILLON_STRUCTURE_FULL_CORPUS=1
// asks of every file.
#include "CorpusManifest.h"
#include "RoundTripSupport.h"
#include "Structure/StructureTreeWalk.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.StructureTreeRootDict.h"
#include "Typified/TypifiedObjectsFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using QuillonTest::TCorpusFile;

bool FullWalk()
{
    return QuillonTest::EnvIsOne("QUILLON_STRUCTURE_FULL_CORPUS");
}

// In the sample this takes the first six files, in the manifest's order, that show a structure
// tree; in the full walk files without a tree are kept as well and compare as empty.
std::vector<TCorpusFile> Candidates()
{
    constexpr std::size_t SampleSize = 6;
    std::vector<TCorpusFile> chosen;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        // Left out of the full walk too, not just of the sample.
        if (file.password == "?")
            continue;
        // The size is tested first, so no file is read once six are chosen. The search looks at
        // the raw bytes: a root named only inside a compressed stream is not found, and such a
        // file is reached by the full walk alone.
        if (!FullWalk() && (chosen.size() >= SampleSize ||
                            QuillonTest::ReadWholeFile(file.path).find("/StructTreeRoot") == std::string::npos))
            continue;
        chosen.push_back(file);
    }
    return chosen;
}

// The script's lines are compared as text, so its format and that of LibraryStructure must change
// together.
std::vector<std::string> QpdfStructure(const TCorpusFile& file)
{
    const std::string out =
        RoundTrip::QpdfScriptOutput("Quillon/Structure/structure_tree.py", file.path, file.GivenPassword());
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// A document without a catalog or a structure tree gives an empty list, which equals a script
// output without lines.
std::vector<std::string> LibraryStructure(IPdfDocument& document)
{
    std::vector<std::string> lines;
    Tsl::CPtr<ICatalogDict> catalog = document.GetTrailer()->GetRoot();
    if (!catalog)
        return lines;
    Tsl::CPtr<IStructureTreeRootDict> root = catalog->GetStructTreeRoot();
    if (!root)
        return lines;
    HighlevelContent::WalkStructureTree(root.Get(), [&](const HighlevelContent::TStructureItem& item) {
        using TKind = HighlevelContent::TStructureItem::TKind;
        switch (item.kind) {
        case TKind::Element:
            // The dash keeps an element without a type visible in the comparison.
            lines.push_back("E " + (item.type.IsEmpty() ? std::string("-") : item.type.Std()));
            break;
        case TKind::Mcid:
            // MCID 3 with page 2 gives "M 3 2". The Mcr case below uses another letter, so the two
            // ways of naming marked content cannot pass for each other.
            lines.push_back("M " + std::to_string(item.mcid) + " " + std::to_string(item.page));
            break;
        case TKind::Mcr:
            lines.push_back("R " + std::to_string(item.mcid) + " " + std::to_string(item.page));
            break;
        case TKind::Objr:
            lines.push_back("O " + std::to_string(item.page));
            break;
        }
    });
    // Sorting drops the order and nesting of the tree from the comparison, but repeated lines
    // still count: two P elements must show as two "E P" lines.
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(StructureTreeCorpus, EveryStructureTreeReadsAsQpdfShowsIt)
{
    std::size_t files = 0;
    std::size_t items = 0;
    RoundTrip::ForEachOpenedWithRows(Candidates(), QpdfStructure,
                                     [&](const TCorpusFile&, RoundTrip::TOpened& opened, const std::vector<std::string>& shown) {
                                         std::vector<std::string> read;
                                         try {
                                             read = LibraryStructure(*opened.document);
                                         } catch (Tsl::CException* e) {
                                             Tsl::CExceptionHolder holder(e);
                                             ADD_FAILURE() << "the structure tree did not read";
                                             // Leaves only this file's callback; the file is
                                             // reported as a failure and not counted.
                                             return;
                                         }
                                         // qpdf sorts bytewise as well.
                                         std::vector<std::string> expected = shown;
                                         std::sort(expected.begin(), expected.end());
                                         EXPECT_EQ(read, expected);
                                         ++files;
                                         items += read.size();
                                     });
    RecordProperty("Files", static_cast<int>(files));
    RecordProperty("Items", static_cast<int>(items));
    // Without this the test would pass when no file was chosen or none was read.
    EXPECT_GT(files, 0u);
}

} // namespace
