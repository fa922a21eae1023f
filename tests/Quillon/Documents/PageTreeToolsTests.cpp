#include "ErrorTestSupport.h"
#include "PageTreeTestSupport.h"
#include "Documents/PageTreeTools.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDictImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <vector>

namespace {

using namespace PageTreeTest;
using Quillon::AutoTypified::CPageTreeNodeDictImpl;
using Quillon::AutoTypified::IPageTreeNodeDict;
using Quillon::AutoTypified::Key_Count;

class PageTreeTools : public testing::Test {
protected:
    void Open(const std::map<std::int32_t, std::string>& objects)
    {
        m_document.emplace(objects);
        m_root =
            (*m_document)->GetTypifiedFactory()->CreateTypifiedFromObject<CPageTreeNodeDictImpl>(m_document->Object(2));
    }
    CPageTreeDocument& Document() { return *m_document; }
    std::int32_t PageAt(std::int32_t position)
    {
        Tsl::CPtr<Quillon::AutoTypified::IPageObject> page = Quillon::GetOrCreatePageInTree(m_root.Get(), position);
        return page ? Document().NumberOf(page.Get()) : 0;
    }
    std::int32_t Repair() { return Quillon::RepairPageTree(*Document().Get(), m_root.Get()); }

    std::optional<CPageTreeDocument> m_document;
    Tsl::CPtr<IPageTreeNodeDict> m_root;
};

// The kids of a node: "p" for a page, a node's Count for a node, "?" for a
// kid that is neither; n equal kids in a row as "kid*n".
std::string KidsShape(const CPageTreeDocument& document, std::int32_t number)
{
    std::vector<std::string> kids;
    std::istringstream numbers(document.KidsOf(number));
    for (std::string kid; numbers >> kid;) {
        Quillon::CPdfDictionary* dictionary = kid == "?" ? nullptr : document.Dictionary(std::stoi(kid));
        if (!dictionary)
            kids.push_back("?");
        else if (TypifiedTest::NameAt(*dictionary, "Type") == "Pages")
            kids.push_back(std::to_string(document.IntegerAt(std::stoi(kid), Key_Count)));
        else if (TypifiedTest::NameAt(*dictionary, "Type") == "Page")
            kids.push_back("p");
        else
            kids.push_back("?");
    }
    std::string shape;
    for (std::size_t first = 0; first < kids.size();) {
        std::size_t end = first;
        while (end < kids.size() && kids[end] == kids[first])
            ++end;
        shape += (shape.empty() ? "" : " ") + kids[first] + (end - first > 1 ? "*" + std::to_string(end - first) : "");
        first = end;
    }
    return shape;
}

using TObjects = std::map<std::int32_t, std::string>;

// The leaves under a node in order: the object numbers of its pages, 0 for
// a kid that is neither (or a page made for one, an object not among
// `original`). Nodes not among `original` (those the regrouping made) are
// checked on the way: their Count is the pages below them, and each of
// their kids, and each kid of `checked`, names its node as Parent.
void Leaves(const CPageTreeDocument& document, std::int32_t number, const TObjects& original, std::int32_t checked,
            std::vector<std::int32_t>& leaves)
{
    const bool made = !original.count(number);
    std::istringstream numbers(document.KidsOf(number));
    const std::size_t before = leaves.size();
    std::int64_t pages = 0;
    for (std::string text; numbers >> text;) {
        const std::int32_t kid = text == "?" ? 0 : std::stoi(text);
        Quillon::CPdfDictionary* dictionary = kid ? document.Dictionary(kid) : nullptr;
        const bool isNode = dictionary && TypifiedTest::NameAt(*dictionary, "Type") == "Pages";
        if (isNode) {
            pages += document.IntegerAt(kid, Key_Count);
            Leaves(document, kid, original, checked, leaves);
        } else {
            ++pages;
            leaves.push_back(original.count(kid) ? kid : 0);
        }
        const bool isPage = dictionary && TypifiedTest::NameAt(*dictionary, "Type") == "Page";
        if ((made || number == checked) && (isNode || isPage)) {
            const Quillon::CPdfValue* parent = dictionary->Lookup(Quillon::AutoTypified::Key_Parent);
            ASSERT_TRUE(parent && parent->GetType() == Quillon::PdfValueObjRef) << kid;
            EXPECT_EQ(parent->AsObjRef()->GetObjectNumber(document.Get()), number) << kid;
        }
    }
    if (made) {
        EXPECT_EQ(document.IntegerAt(number, Key_Count), pages) << number;
        EXPECT_EQ(static_cast<std::int64_t>(leaves.size() - before), pages) << number;
    }
}

// 11 nodes of Count 4 (each over four pages), then 10 pages.
std::map<std::int32_t, std::string> NodesOfFourThenPages()
{
    std::map<std::int32_t, std::string> objects{{1, Catalog()}};
    std::string kids;
    std::int32_t next = 3;
    for (std::int32_t node = 0; node < 11; ++node) {
        const std::int32_t number = next++;
        objects[number] = Node({next, next + 1, next + 2, next + 3}, 4, "/Parent 2 0 R");
        for (std::int32_t page = 0; page < 4; ++page)
            objects[next++] = Page(number);
        kids += std::to_string(number) + " 0 R ";
    }
    for (std::int32_t page = 0; page < 10; ++page) {
        objects[next] = Page(2);
        kids += std::to_string(next++) + " 0 R ";
    }
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 54 >>";
    return objects;
}

TEST_F(PageTreeTools, AWideNodeIsRegroupedIntoNodesOfTenAtTheFirstFetch)
{
    // Pages alternating with nodes of Count 50 (which hold no pages here).
    std::map<std::int32_t, std::string> alternating{{1, Catalog()}};
    std::string kids;
    std::string alternatingShape;
    for (std::int32_t i = 0; i < 22; ++i) {
        const std::int32_t number = 3 + i;
        alternating[number] = i % 2 ? "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 50 >>" : Page(2);
        kids += std::to_string(number) + " 0 R ";
        alternatingShape += std::string(i ? " " : "") + (i % 2 ? "50" : "p");
    }
    alternating[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 561 >>";
    // Ten pages, then 20 pairs of a node of Count 50 and a page: a first
    // round groups the ten, a second finds nothing more.
    std::map<std::int32_t, std::string> tenThenAlternating{{1, Catalog()}};
    kids.clear();
    std::string tenThenAlternatingShape = "10";
    for (std::int32_t i = 0; i < 50; ++i) {
        const std::int32_t number = 3 + i;
        const bool isNode = i >= 10 && i % 2 == 0;
        tenThenAlternating[number] = isNode ? "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 50 >>" : Page(2);
        kids += std::to_string(number) + " 0 R ";
        if (i >= 10)
            tenThenAlternatingShape += isNode ? " 50" : " p";
    }
    tenThenAlternating[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 1030 >>";
    // A node of Count 0 in the place of the first of 24 pages.
    std::map<std::int32_t, std::string> withEmptyNode = FlatTree(24);
    withEmptyNode[2] = withEmptyNode[2].replace(withEmptyNode[2].find("3 0 R"), 5, "30 0 R");
    withEmptyNode[2] = withEmptyNode[2].replace(withEmptyNode[2].find("/Count 24"), 9, "/Count 23");
    withEmptyNode[30] = "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 0 >>";
    // Five kids that are neither, then 20 pages.
    std::map<std::int32_t, std::string> withNeither = FlatTree(25);
    for (const char* page : {"3 0 R", "4 0 R", "5 0 R", "6 0 R", "7 0 R"})
        withNeither[2] = withNeither[2].replace(withNeither[2].find(page), 5, "0");
    struct TCase {
        const char* name;
        std::map<std::int32_t, std::string> objects;
        std::string shape;
        // Whether the kids hold every page the Counts claim.
        bool whole;
    };
    const TCase cases[] = {
        {"20 pages are not split", FlatTree(20), "p*20", true},
        {"21 pages", FlatTree(21), "10*2 p", true},
        {"29 pages", FlatTree(29), "10*2 p*9", true},
        {"30 pages", FlatTree(30), "10*3", true},
        {"250 pages: the new nodes grouped again", FlatTree(250), "100*2 10*5", true},
        {"2,000 pages", FlatTree(2000), "100*20", true},
        {"2,100 pages: three rounds", FlatTree(2100), "1000*2 100", true},
        {"nodes of one size class, then pages", NodesOfFourThenPages(), "40 4 10", true},
        {"no run of ten like kids", alternating, alternatingShape, false},
        {"a run of ten, then none", tenThenAlternating, tenThenAlternatingShape, false},
        {"a node of Count 0 stays, the pages after it are grouped", withEmptyNode, "0 10*2 p*3", true},
        {"kids that are neither go with the pages", withNeither, "10*2 p*5", true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        Open(test.objects);
        std::vector<std::int32_t> before;
        Leaves(Document(), 2, test.objects, 0, before);
        const std::int64_t count = m_root->GetCount();
        PageAt(0);
        EXPECT_EQ(KidsShape(Document(), 2), test.shape);
        EXPECT_EQ(m_root->GetCount(), count);
        std::vector<std::int32_t> regrouped;
        Leaves(Document(), 2, test.objects, 2, regrouped);
        EXPECT_EQ(regrouped, before);
        if (!test.whole)
            continue;
        std::vector<std::int32_t> fetched;
        for (std::int32_t position = 0; position < m_root->GetCount(); ++position) {
            const std::int32_t number = PageAt(position);
            fetched.push_back(test.objects.count(number) ? number : 0);
        }
        EXPECT_EQ(fetched, before);
        // Fetching again changes nothing.
        EXPECT_EQ(KidsShape(Document(), 2), test.shape);
    }
}

TEST_F(PageTreeTools, SplittingANodeAgainChangesNothing)
{
    Open(FlatTree(250));
    Quillon::SplitPageTreeNode(m_root.Get());
    const std::string kids = Document().KidsOf(2);
    Quillon::SplitPageTreeNode(m_root.Get());
    EXPECT_EQ(Document().KidsOf(2), kids);
    EXPECT_EQ(KidsShape(Document(), 2), "100*2 10*5");
    ErrorTest::ExpectInternalError([&] { Quillon::SplitPageTreeNode(nullptr); });
}

TEST_F(PageTreeTools, ANodeNamedAmongItsOwnKidsIsNotMovedUnderItself)
{
    // Moved into a new node, the root would get that node as its Parent: a
    // loop of Parents above every page.
    // The root (its Count of 10 in size class 1) and nine nodes of Count 10,
    // then eleven pages.
    std::map<std::int32_t, std::string> objects = FlatTree(11);
    std::string nodes = "2 0 R ";
    for (std::int32_t node = 20; node < 29; ++node) {
        objects[node] = "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 10 >>";
        nodes += std::to_string(node) + " 0 R ";
    }
    objects[2] = objects[2].replace(objects[2].find("3 0 R"), 0, nodes);
    objects[2] = objects[2].replace(objects[2].find("/Count 11"), 9, "/Count 10");
    Open(objects);
    Quillon::SplitPageTreeNode(m_root.Get());
    EXPECT_EQ(KidsShape(Document(), 2), "10*11 p");
    EXPECT_FALSE(Document().Dictionary(2)->HasKey(Quillon::AutoTypified::Key_Parent));
}

TEST_F(PageTreeTools, KidsThatAreNeitherBecomeBlankPagesAndParentsAreSet)
{
    Open({{1, Catalog()},
          {2, Node({3, 4, 5}, 3)},
          {3, Page(9)},
          {4, "<< /Type /Font /Parent 2 0 R >>"},
          {5, "<< /Type /Page >>"},
          {9, Node({}, 0)}});
    EXPECT_EQ(PageAt(0), 3);
    EXPECT_EQ(Document()
                  .Dictionary(3)
                  ->Lookup(Quillon::AutoTypified::Key_Parent)
                  ->AsObjRef()
                  ->GetObjectNumber(Document().Get()),
              2);
    const std::int32_t blank = PageAt(1);
    EXPECT_GT(blank, 9);
    EXPECT_EQ(PageAt(2), 5);
    EXPECT_EQ(Document().KidsOf(2), "3 " + std::to_string(blank) + " 5");
    // The font dictionary itself is left as it was.
    EXPECT_EQ(TypifiedTest::NameAt(*Document().Dictionary(4), "Type"), "Font");
}

TEST_F(PageTreeTools, TheWalkReadsKidsWithoutATypeAsTheRepairDoes)
{
    // A page and a node without Type, a page whose Type is no name, and a
    // kid of another Type (which neither reads as a page of its own).
    const std::map<std::int32_t, std::string> objects{{1, Catalog()},
                                                      {2, Node({3, 4, 7}, 4)},
                                                      {3, "<< /Parent 2 0 R /MediaBox [0 0 1 1] >>"},
                                                      {4, "<< /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>"},
                                                      {5, Page(4)},
                                                      {6, "<< /Parent 4 0 R /Type 5 >>"},
                                                      {7, "<< /Type /Font >>"}};
    constexpr std::int32_t LastNumber = 7;
    auto pages = [this] {
        std::vector<std::int32_t> numbers;
        for (std::int32_t position = 0; position < 4; ++position) {
            const std::int32_t number = PageAt(position);
            numbers.push_back(number > LastNumber ? 0 : number);
        }
        return numbers;
    };
    Open(objects);
    const std::vector<std::int32_t> walked = pages();
    EXPECT_EQ(walked, (std::vector<std::int32_t>{3, 5, 6, 0}));
    EXPECT_EQ(TypifiedTest::NameAt(*Document().Dictionary(3), "Type"), "Page");
    EXPECT_EQ(TypifiedTest::NameAt(*Document().Dictionary(4), "Type"), "Pages");
    EXPECT_EQ(TypifiedTest::NameAt(*Document().Dictionary(6), "Type"), "Page");

    Open(objects);
    EXPECT_EQ(Repair(), 4);
    EXPECT_EQ(pages(), walked);
}

TEST_F(PageTreeTools, NodesWithoutObjectsAreNeverStoredAsParents)
{
    // A node written straight into the root's Kids cannot be named by its
    // pages (a Parent would have to hold a copy of it, Kids and all): the
    // walk gives it an object of its own, which its pages then name.
    Open({{1, Catalog()},
          {2, "<< /Type /Pages /Count 3 /Kids [<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >> 5 0 R] >>"},
          {3, "<< /Type /Page >>"},
          {4, "<< /Type /Page >>"},
          {5, "<< /Type /Page >>"}});
    for (std::int32_t position = 0; position < 3; ++position)
        EXPECT_EQ(PageAt(position), 3 + position);
    const Quillon::CPdfValue* kid = Document().Dictionary(2)->Lookup(Quillon::AutoTypified::Key_Kids)->AsArray()->GetAt(0);
    ASSERT_EQ(kid->GetType(), Quillon::PdfValueObjRef);
    for (std::int32_t page : {3, 4}) {
        const Quillon::CPdfValue* parent = Document().Dictionary(page)->Lookup(Quillon::AutoTypified::Key_Parent);
        ASSERT_TRUE(parent);
        ASSERT_EQ(parent->GetType(), Quillon::PdfValueObjRef);
        EXPECT_EQ(parent->AsObjRef()->GetTargetId(), kid->AsObjRef()->GetTargetId()) << page;
    }
    EXPECT_EQ(Document().Dictionary(5)->Lookup(Quillon::AutoTypified::Key_Parent)->GetType(), Quillon::PdfValueObjRef);
}

TEST_F(PageTreeTools, CountsThatClaimMoreThanTheKidsHoldMakeNoPages)
{
    Open({{1, Catalog()}, {2, Node({3, 4, 5}, 5)}, {3, Page(2)}, {4, Page(2)}, {5, Page(2)}});
    const std::int32_t objectsBefore = Document()->GetObjectsManager().GetObjectCount();
    EXPECT_EQ(PageAt(4), 0);
    EXPECT_EQ(Document()->GetObjectsManager().GetObjectCount(), objectsBefore);
    EXPECT_EQ(Repair(), 3);
    EXPECT_EQ(m_root->GetCount(), 3);
    EXPECT_EQ(PageAt(2), 5);
}

TEST_F(PageTreeTools, ThePositionMustLieBelowTheCount)
{
    Open(FlatTree(3));
    ErrorTest::ExpectInternalError([&] { PageAt(3); });
    ErrorTest::ExpectInternalError([&] { PageAt(-1); });
    ErrorTest::ExpectInternalError([&] { Quillon::GetOrCreatePageInTree(nullptr, 0); });
}

// What the repair makes of damaged trees: the pages it counts, the Kids and
// Counts it leaves.
struct TRepairCase {
    const char* name;
    std::map<std::int32_t, std::string> objects;
    std::int32_t pages;
    std::map<std::int32_t, std::string> kids;
    std::map<std::int32_t, std::int64_t> counts;
};

TEST_F(PageTreeTools, RepairMakesTheCountsTrue)
{
    const TRepairCase cases[] = {
        {"a crafted Count", {{1, Catalog()}, {2, Node({3}, 1000000000)}, {3, Page(2)}}, 1, {{2, "3"}}, {{2, 1}}},
        {"a negative Count", {{1, Catalog()}, {2, Node({3, 4}, -5)}, {3, Page(2)}, {4, Page(2)}}, 2, {}, {{2, 2}}},
        {"an inner Count too large",
         {{1, Catalog()}, {2, Node({4, 3}, 3)}, {3, Page(2)}, {4, Node({5}, 100, "/Parent 2 0 R")}, {5, Page(4)}},
         2,
         {},
         {{2, 2}, {4, 1}}},
        {"a node that names its ancestor",
         {{1, Catalog()}, {2, Node({4, 3}, 2)}, {3, Page(2)}, {4, Node({2, 5}, 1, "/Parent 2 0 R")}, {5, Page(4)}},
         2,
         {{2, "4 3"}, {4, "5"}},
         {{2, 2}, {4, 1}}},
        {"a node listed twice",
         {{1, Catalog()}, {2, Node({4, 4}, 3)}, {4, Node({5, 6}, 2, "/Parent 2 0 R")}, {5, Page(4)}, {6, Page(4)}},
         4,
         {{2, "4 4"}},
         {{2, 4}}},
        {"a node under two parents",
         {{1, Catalog()},
          {2, Node({4, 7}, 1)},
          {7, Node({4}, 1, "/Parent 2 0 R")},
          {4, Node({5, 6}, 2, "/Parent 2 0 R")},
          {5, Page(4)},
          {6, Page(4)}},
         4,
         {{2, "4 7"}, {7, "4"}},
         {{2, 4}, {7, 2}}},
        {"a page named twice", {{1, Catalog()}, {2, Node({3, 3}, 2)}, {3, Page(2)}}, 2, {{2, "3 3"}}, {{2, 2}}},
        {"kids without a Type",
         {{1, Catalog()},
          {2, Node({3, 4}, 3)},
          {3, "<< /Parent 2 0 R /MediaBox [0 0 1 1] >>"},
          {4, "<< /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>"},
          {5, Page(4)},
          {6, Page(4)}},
         3,
         {},
         {{2, 3}, {4, 2}}},
        {"kids that name nothing",
         {{1, Catalog()}, {2, "<< /Type /Pages /Kids [3 0 R 9 0 R null 5] /Count 1 >>"}, {3, Page(2)}},
         4,
         {},
         {{2, 4}}},
        // One kid written in place of the array stays the node's kid, as
        // qpdf, poppler and MuPDF read it; a value that is no kid goes.
        {"a kid in place of the array",
         {{1, Catalog()}, {2, "<< /Type /Pages /Kids 3 0 R /Count 1 >>"}, {3, Page(2)}},
         1,
         {{2, "3"}},
         {{2, 1}}},
        {"kids that are no array",
         {{1, Catalog()}, {2, "<< /Type /Pages /Kids 7 /Count 1 >>"}, {3, Page(2)}},
         0,
         {{2, ""}},
         {{2, 0}}},
        {"no kids", {{1, Catalog()}, {2, "<< /Type /Pages /Count 3 >>"}}, 0, {{2, ""}}, {{2, 0}}},
    };
    for (const TRepairCase& test : cases) {
        SCOPED_TRACE(test.name);
        Open(test.objects);
        EXPECT_EQ(Repair(), test.pages);
        for (const auto& [number, kids] : test.kids)
            EXPECT_EQ(Document().KidsOf(number), kids) << number;
        for (const auto& [number, count] : test.counts)
            EXPECT_EQ(Document().IntegerAt(number, Key_Count), count) << number;
        // Afterwards every page can be had, and the walk never comes round.
        for (std::int32_t position = 0; position < test.pages; ++position)
            EXPECT_NE(PageAt(position), 0) << position;
    }
}

TEST_F(PageTreeTools, AWalkDownALoopEnds)
{
    // Without the repair the Counts lead the walk back up to the root.
    Open({{1, Catalog()}, {2, Node({4, 3}, 2)}, {3, Page(2)}, {4, Node({2}, 2, "/Parent 2 0 R")}});
    EXPECT_EQ(PageAt(1), 0);
}

TEST_F(PageTreeTools, ADeepTreeCostsNoStack)
{
    constexpr std::int32_t Depth = 20000;
    std::map<std::int32_t, std::string> objects{{1, Catalog()}};
    for (std::int32_t level = 0; level < Depth; ++level)
        objects[2 + level] = Node({3 + level}, 1, level ? "/Parent " + std::to_string(1 + level) + " 0 R" : "");
    objects[2 + Depth] = Page(1 + Depth);
    Open(objects);
    EXPECT_EQ(Repair(), 1);
    EXPECT_EQ(PageAt(0), 2 + Depth);
}

} // namespace

namespace {

// Trees of random damage: kids that name anything, Counts of any value,
// Types of either kind or none, Parents anywhere; each node holds fewer than
// `kidsBound` kids. Whatever the tree holds, counting and fetching every
// page ends, and fails only as a file error.
void FetchFromDamagedTrees(std::uint32_t seed, int documents, std::uint32_t kidsBound)
{
    std::uint32_t state = seed;
    auto next = [&state](std::uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    };
    constexpr std::uint32_t Objects = 16;
    const char* const types[] = {"/Type /Pages", "/Type /Page", "", "/Type /Font"};
    const char* const counts[] = {"0", "1", "3", "-2", "100", "4000000000", "2147483647"};
    for (int round = 0; round < documents; ++round) {
        SCOPED_TRACE(round);
        std::map<std::int32_t, std::string> objects{{1, Catalog()}};
        for (std::uint32_t number = 2; number < 2 + Objects; ++number) {
            std::string kids;
            for (std::uint32_t kid = next(kidsBound); kid > 0; --kid)
                kids += next(8) == 0 ? "null " : std::to_string(2 + next(Objects + 2)) + " 0 R ";
            objects[number] = "<< " + std::string(number == 2 ? types[0] : types[next(4)]) + " /Kids [" + kids +
                              "] /Count " + counts[next(7)] + " /Parent " + std::to_string(2 + next(Objects)) +
                              " 0 R >>";
        }
        CPageTreeDocument document(objects);
        try {
            for (std::int32_t index = 0; index < document->GetPageCount() && index < 64; ++index)
                EXPECT_NE(document->GetPage(index), nullptr);
            document->FindPageObject(document.Object(3));
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            EXPECT_NE(dynamic_cast<Tsl::CCheckException*>(e), nullptr) << e->GetDescription().ToUtf8();
        }
    }
}

TEST(PageTreeToolsRandom, DamagedTreesEndWithPagesOrFileErrors)
{
    FetchFromDamagedTrees(12345, 300, 5);
}

TEST(PageTreeToolsRandom, DamagedWideTreesEndWithPagesOrFileErrors)
{
    // Nodes of up to 40 kids, which the walk regroups.
    FetchFromDamagedTrees(777, 150, 41);
}

} // namespace
