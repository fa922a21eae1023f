// Two pages that share what they draw, written back and compared as the
// renderers draw them: the fixture of the tests of shared resources and of
// edits made through what an item hands out.
#pragma once

#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "WriteBackSupport.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace SharedPagesTest {

namespace fs = std::filesystem;
using namespace Quillon;
namespace HC = HighlevelContent;

// Pixels of a 200 x 200 page at 72 dpi that may differ after a round trip.
inline constexpr std::int64_t EdgePixels = 30;

using QuillonTest::FormObject;
using QuillonTest::TObject;

inline TObject Plain(std::int32_t number, std::string text)
{
    return {number, std::move(text)};
}

// Two 200 x 200 pages (objects 3 and 4, contents 5 and 6) on the one
// indirect Resources dictionary 7, or page 3 listed twice; further objects
// from 8 on. The catalog's entries may add a structure tree.
struct TTwoPages {
    std::string first;
    std::string second;
    std::string resources;
    std::vector<TObject> objects;
    bool listedTwice = false;
    std::string firstPageEntries = "";
    std::string secondPageEntries = "";
    std::string catalogEntries = "";

    std::string Bytes() const
    {
        QuillonTest::CPdfTextBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
        pdf.Object(2, std::string("<< /Type /Pages /Kids ") + (listedTwice ? "[3 0 R 3 0 R]" : "[3 0 R 4 0 R]") +
                          " /Count 2 >>");
        pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 7 0 R /Contents 5 0 R " +
                          firstPageEntries + " >>");
        pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 7 0 R /Contents 6 0 R " +
                          secondPageEntries + " >>");
        pdf.Stream(5, "", first);
        pdf.Stream(6, "", second);
        pdf.Object(7, "<< " + resources + " >>");
        std::int32_t size = 8;
        pdf.Objects(objects, size);
        pdf.Table("/Size " + std::to_string(size) + " /Root 1 0 R");
        pdf.StartXref();
        return pdf.Text();
    }
};

inline const char* const Transparency = "/Group << /S /Transparency >>";

// Which pages are written back: the first, the second, or both.
enum class TRewritten { First, Second, Both };

class CSharedPagesTest : public PixelTest::CDrawingTest {
protected:
    explicit CSharedPagesTest(const char* prefix) : CDrawingTest(prefix) {}

    // The input with the pages written back, saved; qpdf finds it as clean
    // as the input, or clean where the input lists a page twice.
    std::string Rewritten(const std::string& bytes, TRewritten which)
    {
        const fs::path input = folder / "input.pdf";
        std::ofstream(input, std::ios::binary) << bytes;
        const RoundTrip::TQpdfCheck given = RoundTrip::QpdfCheck(input, "");
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
        EXPECT_NE(opened.document, nullptr);
        if (!opened.document)
            return "";
        for (std::int32_t index = 0; index < opened.document->GetPageCount(); ++index) {
            if ((which == TRewritten::First && index != 0) || (which == TRewritten::Second && index != 1))
                continue;
            EXPECT_TRUE(WriteBack::RewritePage(opened.document->GetPage(index)));
        }
        const fs::path output = folder / "written.pdf";
        Tsl::CPtr<IPdfSavingParams> params = RoundTrip::NewSavingParams();
        EXPECT_EQ(RoundTrip::Save(*opened.document, *params, output), "");
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, "");
        // A page listed twice (qpdf's warning) is two pages of their own once
        // one of them is written back.
        if (given.exitCode == 3 && check.exitCode == 0)
            return QuillonTest::ReadWholeFile(output);
        EXPECT_EQ(check.exitCode, given.exitCode) << check.out << check.err;
        return QuillonTest::ReadWholeFile(output);
    }

    // The first page interpreted, edited and written back, the document
    // saved (checked by qpdf): the file's bytes.
    std::string FirstPageEdited(const std::string& bytes, const std::function<void(HC::IContent&)>& edit,
                                bool replaceResources = false)
    {
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
        EXPECT_NE(opened.document, nullptr);
        if (!opened.document)
            return "";
        EXPECT_TRUE(WriteBack::RewritePage(opened.document->GetPage(0), edit, replaceResources));
        const fs::path output = folder / "edited.pdf";
        EXPECT_TRUE(WriteBack::SaveChecked(*opened.document, output));
        return QuillonTest::ReadWholeFile(output);
    }

    // The pages of the output that pdftoppm or mutool draw otherwise than
    // the input's, as "page N (renderer): pixels".
    std::vector<std::string> DifferingPages(const std::string& original, const std::string& written)
    {
        const fs::path a = folder / "original.pdf";
        const fs::path b = folder / "compared.pdf";
        std::ofstream(a, std::ios::binary) << original;
        std::ofstream(b, std::ios::binary) << written;
        std::vector<std::string> differing;
        for (int page = 1; page <= 2; ++page) {
            const std::int64_t poppler =
                PixelTest::DifferingPixels(Draw(a, "original", page), Draw(b, "compared", page));
            const std::int64_t mupdf =
                PixelTest::DifferingPixels(DrawWithMutool(a, "original", page), DrawWithMutool(b, "compared", page));
            if (poppler < 0 || poppler > EdgePixels)
                differing.push_back("page " + std::to_string(page) + " (pdftoppm): " + std::to_string(poppler));
            if (mupdf < 0 || mupdf > EdgePixels)
                differing.push_back("page " + std::to_string(page) + " (mutool): " + std::to_string(mupdf));
        }
        return differing;
    }
};

// How often the text holds what.
inline std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// A saved file as qpdf writes it with every stream uncompressed.
inline std::string Uncompressed(const fs::path& folder, const std::string& bytes)
{
    const fs::path path = folder / "uncompressed.pdf";
    std::ofstream(path, std::ios::binary) << bytes;
    const RoundTrip::TToolRun run = RoundTrip::RunTool(
        {RoundTrip::Qpdf(), "--qdf", "--object-streams=disable", path.string(), "-"}, 120.0);
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 3) << run.err;
    return run.out;
}

} // namespace SharedPagesTest
