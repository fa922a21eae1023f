// A file whose few objects have numbers far apart (one numbered 4,000,000
// among four): a full save keeps the numbers and lists them in subsections,
// so that neither its table nor its memory grows with the numbers; the copy
// is qpdf-clean and shows the page.
#include "PdfTextBuilder.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using QuillonTest::CPdfTextBuilder;

struct TNumbers {
    const char* name;
    std::int32_t catalog;
    std::int32_t page;
    std::int32_t content;
};

// The catalog, the page tree (2), the page, its content and the font (5)
// under the numbers given.
std::string SparseFile(const TNumbers& n)
{
    CPdfTextBuilder b("1.4");
    const std::string content = "BT /F1 24 Tf 72 700 Td (Far apart) Tj ET";
    b.Object(n.catalog, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [" + std::to_string(n.page) + " 0 R] /Count 1 >>")
        .Object(n.page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(n.content) +
                            " 0 R /Resources << /Font << /F1 5 0 R >> >> >>")
        .Stream(n.content, "", content)
        .Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::vector<QuillonTest::TXrefRow> rows{{0, 'f', 0, 65535}};
    std::vector<std::int32_t> numbers{n.catalog, 2, n.page, n.content, 5};
    std::sort(numbers.begin(), numbers.end());
    for (const std::int32_t number : numbers)
        rows.push_back({number});
    b.Table("/Size " + std::to_string(numbers.back() + 1) + " /Root " + std::to_string(n.catalog) + " 0 R", rows);
    b.StartXref();
    return b.Text();
}

const TNumbers Cases[] = {
    {"the content last, at 4,000,000", 1, 3, 4000000},
    {"the catalog far, first in the file", 3000000, 3, 4},
    {"the page and the content far apart", 1, 3000000, 6000000},
    // The highest object number PDF's implementation limits name.
    {"the content at 8,388,607", 1, 3, 8388607},
};

TEST(SparseNumbersSave, AFullSaveKeepsTheNumbersInSubsections)
{
    for (const TNumbers& n : Cases) {
        const std::string input = SparseFile(n);
        SCOPED_TRACE(n.name);
        SaveTest::ExpectQpdfClean(input);
        const SaveTest::TReadBack opened = SaveTest::ReadBack(input);
        ASSERT_TRUE(opened.document);
        for (const bool classic : {false, true}) {
            SCOPED_TRACE(classic ? "classic table" : "cross-reference stream");
            Tsl::CPtr<Quillon::IPdfSavingParams> params = SaveTest::NewParams();
            params->SetUseObjectStreams(!classic);
            params->SetUseXrefStream(!classic);
            std::string saved;
            try {
                saved = SaveTest::Save(&opened.Pdf(), params.Get());
            } catch (Tsl::CException* e) {
                Tsl::CExceptionHolder holder(e);
                FAIL() << RoundTrip::ErrorText(e);
            }
            // A row for each object and a few more, none for each number.
            EXPECT_LT(saved.size(), 8000u);
            SaveTest::ExpectQpdfClean(saved);
            const SaveTest::TReadBack read = SaveTest::ReadBack(saved);
            ASSERT_TRUE(read.document);
            const Tsl::CPtr<Quillon::CPdfValue> content = read.Value(n.content);
            ASSERT_TRUE(content);
            EXPECT_EQ(content->GetType(), Quillon::PdfValueDictionary);
            const SaveTest::CTempPdf file(saved);
            const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(file.Path(), "");
            ASSERT_TRUE(texts.ok);
            EXPECT_EQ(texts.pages, std::vector<std::string>{"Far apart\n\n"});
        }
    }
}

} // namespace
