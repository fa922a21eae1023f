// Pages put into the tree one by one, at the front, the middle and the end:
// the tree stays about as deep as the logarithm of its pages, each insertion
// costs the walk what it touches, and a node cut as it grows hands down what
// it held to the pages it gave away.
#include "Documents/ParentClimb.h"
#include "Documents/PdfDocumentImpl.h"
#include "PageListTestSupport.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using PageListTest::TPagesFile;

// The most nodes on a way from the root down to a page (a root over pages
// alone is 1), read from the raw dictionaries.
std::int32_t Depth(Quillon::IPdfDocument& document)
{
    Quillon::CDocument* base = document.GetDocument();
    Quillon::CPdfDictionary* trailer =
        Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document.GetTrailer())->GetDictionary();
    Quillon::CPdfDictionary* catalog = trailer->GetResolvedValue("Root", base)->GetResolvedDictionary(base);
    std::vector<std::pair<Quillon::CPdfDictionary*, std::int32_t>> pending{
        {catalog->GetResolvedValue("Pages", base)->GetResolvedDictionary(base), 1}};
    std::int32_t deepest = 0;
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        Quillon::CPdfValue* kids = node->GetResolvedValue("Kids", base);
        if (!kids || kids->GetType() != Quillon::PdfValueArray || depth > 1000)
            continue;
        for (std::int32_t index = 0; index < kids->AsArray()->GetSize(); ++index) {
            Quillon::CPdfDictionary* kid = kids->AsArray()->GetAt(index)->GetResolvedDictionary(base);
            Quillon::CPdfName* type = kid ? kid->LookupName("Type") : nullptr;
            if (type && type->IsName("Pages"))
                pending.emplace_back(kid, depth + 1);
        }
    }
    return deepest;
}

enum class TPlace { Front, Middle, End };

struct TPlaceCase {
    const char* name;
    TPlace place;
};

const TPlaceCase Places[] = {
    {"at index 1", TPlace::Front},
    {"at the middle", TPlace::Middle},
    {"at the end", TPlace::End},
};

std::int32_t IndexFor(TPlace place, std::int32_t count)
{
    switch (place) {
    case TPlace::Front:
        return std::min(1, count);
    case TPlace::Middle:
        return count / 2;
    case TPlace::End:
        return count;
    }
    return 0;
}

// Every page of an N-page source inserted one by one into a one-page
// target: the walk's work per insertion stays within a bound at 400 pages
// and at 1,600 (4x the pages at most 5x the work), every tree is under 10
// levels, and the file saved holds the pages in the order of the
// insertions, clean for qpdf, read by pdftotext.
TEST(PageTreePlacing, PagesInsertedOneByOneKeepTheTreeShallowAndCostWhatTheyTouch)
{
    RoundTrip::CTempDir dir("page-tree-placing");
    for (const TPlaceCase& place : Places) {
        SCOPED_TRACE(place.name);
        std::int64_t steps[2] = {0, 0};
        const std::int32_t sizes[2] = {400, 1600};
        for (int size = 0; size < 2; ++size) {
            SCOPED_TRACE(std::to_string(sizes[size]) + " pages");
            TPagesFile target;
            target.labels = {"A"};
            TPagesFile source;
            for (std::int32_t page = 0; page < sizes[size]; ++page)
                source.labels.push_back(std::to_string(page));
            PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(target.Text());
            PageListTest::TOpenedBytes from = PageListTest::OpenBytes(source.Text());
            ASSERT_TRUE(opened.document && from.document);
            std::vector<std::string> labels = target.labels;
            for (std::int32_t page = 0; page < sizes[size]; ++page) {
                const std::int32_t at = IndexFor(place.place, opened.document->GetPageCount());
                ASSERT_TRUE(RoundTrip::Services().InsertPage(opened.document.Get(), at, from.document.Get(), page,
                                                             nullptr));
                labels.insert(labels.begin() + at, source.labels[page]);
            }
            ASSERT_EQ(opened.document->GetPageCount(), sizes[size] + 1);
            steps[size] = Tsl::CheckedCast<Quillon::CPdfDocument>(opened.document.Get())->GetPageWalkSteps();
            EXPECT_LT(steps[size], 150 * sizes[size]);
            EXPECT_LT(Depth(*opened.document), 10);
            const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*opened.document, dir, "inserted");
            PageListTest::ExpectPages(judged, labels);
            RoundTrip::TOpened reopened = RoundTrip::Open(judged.path, "");
            ASSERT_TRUE(reopened.document) << reopened.error;
            EXPECT_LT(Depth(*reopened.document), 10);
        }
        EXPECT_LE(steps[1], 5 * std::max<std::int64_t>(steps[0], 1)) << steps[0] << " then " << steps[1];
    }
}

// A node of 20 pages that hands down a MediaBox, a Rotate and Resources to
// them: an insertion among its pages cuts it in two, and the node made for
// the later pages hands down the same, so that every page is drawn as
// before, with the font the node gives.
TEST(PageTreePlacing, ANodeCutAsItGrowsHandsDownWhatItHeld)
{
    QuillonTest::CPdfTextBuilder pdf("1.4");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [100 0 R] /Count 20 >>");
    pdf.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string kids;
    std::vector<std::string> labels;
    for (int page = 0; page < 20; ++page) {
        const int number = 10 + 2 * page;
        kids += " " + std::to_string(number) + " 0 R";
        labels.push_back("n" + std::to_string(page));
        pdf.Object(number, "<< /Type /Page /Parent 100 0 R /Contents " + std::to_string(number + 1) + " 0 R >>");
        pdf.Stream(number + 1, "", "BT /F1 12 Tf 20 100 Td (Page " + labels.back() + ") Tj ET");
    }
    pdf.Object(100, "<< /Type /Pages /Parent 2 0 R /Kids [" + kids +
                        " ] /Count 20 /MediaBox [0 0 300 200] /Rotate 90 /Resources << /Font << /F1 3 0 R >> >> >>");
    pdf.Table("/Size 101 /Root 1 0 R");
    pdf.StartXref();

    TPagesFile source;
    source.labels = {"X"};
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(pdf.Text());
    PageListTest::TOpenedBytes from = PageListTest::OpenBytes(source.Text());
    ASSERT_TRUE(opened.document && from.document);
    ASSERT_TRUE(RoundTrip::Services().InsertPage(opened.document.Get(), 1, from.document.Get(), 0, nullptr));
    labels.insert(labels.begin() + 1, "X");

    RoundTrip::CTempDir dir("page-tree-cut");
    const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*opened.document, dir, "cut");
    PageListTest::ExpectPages(judged, labels);
    RoundTrip::TOpened reopened = RoundTrip::Open(judged.path, "");
    ASSERT_TRUE(reopened.document) << reopened.error;
    EXPECT_EQ(Depth(*reopened.document), 2);
    for (std::int32_t index = 0; index < 21; ++index) {
        SCOPED_TRACE("page " + labels[index]);
        auto& page = *Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(reopened.document->GetPage(index));
        Quillon::CDocument* base = page.GetDocument();
        Tsl::CPtr<Quillon::CPdfValue> rotate =
            Quillon::CParentClimb::PageValue(*page.GetDictionary(), Tsl::CString("Rotate"), base);
        Tsl::CPtr<Quillon::CPdfValue> resolved;
        if (rotate)
            rotate->Resolve(resolved, base);
        // The inserted page keeps itself upright.
        ASSERT_TRUE(resolved && resolved->GetType() == Quillon::PdfValueInt);
        EXPECT_EQ(resolved->AsInt()->GetValue(), index == 1 ? 0 : 90);
        const Quillon::CPdfRect box = reopened.document->GetPage(index)->GetMediaBox();
        EXPECT_EQ(box.Right - box.Left, 300);
        EXPECT_EQ(std::abs(box.Top - box.Bottom), 200);
    }
}

} // namespace
