// A full save of a file of many small objects holds a few of them at a time:
// what it reads for an object it lets go once the object is written, and
// its own records of the written objects go with them. The save runs in a
// child process, whose peak memory is measured beside that of a child that
// opens the same file and takes the handle of every object without saving:
// the difference is what the save itself holds.
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Quillon/PdfServices.h"
#include "ResourceTestSupport.h"
#include "SaveTestSupport.h"
#include "Tsl/File.h"
#include "Tsl/String.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t MB = 1024 * 1024;
// 2,000 nodes of 100 small dictionaries each, beside the catalog, the page
// tree and the root of the nodes: 202,005 objects.
constexpr std::int32_t NodeCount = 2000;
constexpr std::int32_t LeavesPerNode = 100;
// What the save may take above the open document with the handles of its
// objects: the writer's sets of numbers, its rows of the cross-reference
// stream and its output buffers, about 100 bytes an object. Holding the
// values of the objects read takes several times this (1 KB or more each).
constexpr std::int64_t SaveBudget = 40 * MB;
constexpr double TimeLimitSeconds = 120.0;

// The file, with a classic cross-reference table. Objects 1 to 4 are the
// catalog, the page tree, its page and the root of the nodes; the nodes
// and their leaves follow.
std::string ManyObjectsFile()
{
    std::vector<std::string> objects;
    const std::int32_t firstNode = 5;
    const std::int32_t firstLeaf = firstNode + NodeCount;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R /Items 4 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    std::string root = "<< /Kids [";
    for (std::int32_t node = 0; node < NodeCount; ++node)
        root += std::to_string(firstNode + node) + " 0 R ";
    objects.push_back(root + "] >>");
    for (std::int32_t node = 0; node < NodeCount; ++node) {
        std::string text = "<< /Kids [";
        for (std::int32_t leaf = 0; leaf < LeavesPerNode; ++leaf)
            text += std::to_string(firstLeaf + node * LeavesPerNode + leaf) + " 0 R ";
        objects.push_back(text + "] >>");
    }
    for (std::int32_t leaf = 0; leaf < NodeCount * LeavesPerNode; ++leaf)
        objects.push_back("<< /Name /Leaf /N " + std::to_string(leaf) + " /S (leaf " + std::to_string(leaf) +
                          ") /A [1 2.5 /X true] >>");

    std::string file = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        std::string digits = std::to_string(offset);
        file += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return file;
}

Tsl::CPtr<Quillon::IPdfDocument> Open(Tsl::CFile* file)
{
    Tsl::CPtr<Quillon::IPdfParsingParams> parsing =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    Tsl::CPtr<RoundTrip::CPasswordCallback> callback(new RoundTrip::CPasswordCallback(""));
    return RoundTrip::Services().OpenDocument(file, parsing.Get(), callback.Get(), nullptr, nullptr, nullptr, nullptr);
}

Tsl::CPtr<Tsl::CFile> OpenRead(const std::filesystem::path& path)
{
    return Tsl::CPtr<Tsl::CFile>(new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(path.string()), Tsl::CFile::OPEN_READ));
}

// Opens the file, takes the handle of every object, saves it with the
// default parameters when asked, and tells the page count, the objects and
// the size of what was written.
std::string OpenAndSave(const std::filesystem::path& input, const std::filesystem::path& output, bool save)
{
    const Tsl::CPtr<Tsl::CFile> source = OpenRead(input);
    const Tsl::CPtr<Quillon::IPdfDocument> document = Open(source.Get());
    Tsl::CArray<Tsl::CPtr<Quillon::IPdfObject>> handles;
    Tsl::CheckedCast<Quillon::CPdfDocument>(document.Get())->GetObjectsManager().GetAllObjects(handles);
    std::string result = "pages " + std::to_string(document->GetPageCount()) + " objects " +
                         std::to_string(handles.GetSize());
    if (save) {
        Tsl::CPtr<Tsl::CFile> target(
            new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(output.string()), Tsl::CFile::OPEN_NEW));
        RoundTrip::Services().SaveDocument(document.Get(), SaveTest::NewParams().Get(), target.Get(), nullptr,
                                           nullptr);
        result += " bytes " + std::to_string(target->GetLength());
        target->Close();
    }
    return result;
}

TEST(SaveBoundedMemory, AFullSaveOfManySmallObjectsHoldsFewOfThemAtATime)
{
    const SaveTest::CTempPdf input(ManyObjectsFile());
    const SaveTest::CTempPdf output("");
    const ResourceTest::TBoundedRun opened = ResourceTest::RunBounded(
        [&] { return OpenAndSave(input.Path(), output.Path(), false); }, TimeLimitSeconds);
    const ResourceTest::TBoundedRun saved = ResourceTest::RunBounded(
        [&] { return OpenAndSave(input.Path(), output.Path(), true); }, TimeLimitSeconds);
    ASSERT_TRUE(opened.finished) << opened.result;
    ASSERT_TRUE(saved.finished) << saved.result;
    const std::string counts = "pages 1 objects " + std::to_string(4 + NodeCount + NodeCount * LeavesPerNode);
    EXPECT_EQ(opened.result, counts);
    EXPECT_EQ(saved.result.rfind(counts + " bytes ", 0), 0u) << saved.result;
    EXPECT_LT(saved.peakBytes - opened.peakBytes, SaveBudget)
        << "open " << opened.peakBytes / MB << " MB, open and save " << saved.peakBytes / MB << " MB";

    // Every object made it: the last leaf reads back as it was.
    const Tsl::CPtr<Tsl::CFile> written = OpenRead(output.Path());
    const Tsl::CPtr<Quillon::IPdfDocument> copy = Open(written.Get());
    Quillon::CPdfDocument& pdf = *Tsl::CheckedCast<Quillon::CPdfDocument>(copy.Get());
    const std::int32_t last = 4 + NodeCount + NodeCount * LeavesPerNode;
    const Tsl::CPtr<Quillon::CPdfObject> leaf = pdf.GetObjectsManager().GetObject(last, 0);
    ASSERT_TRUE(leaf);
    const Tsl::CPtr<Quillon::CPdfValue> value = leaf->GetValue();
    ASSERT_TRUE(value && value->GetType() == Quillon::PdfValueDictionary);
    const Quillon::CPdfValue* n = value->AsDictionary()->Lookup("N");
    ASSERT_TRUE(n && n->GetType() == Quillon::PdfValueInt);
    EXPECT_EQ(n->AsInt()->GetValue(), NodeCount * LeavesPerNode - 1);
}

} // namespace
