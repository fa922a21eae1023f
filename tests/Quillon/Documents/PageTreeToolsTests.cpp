#include "ErrorTestSupport.h"
#include "PageTreeTestSupport.h"
#include "Documents/PageTreeTools.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDictImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <optional>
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

TEST_F(PageTreeTools, ANodeOf21KidsMovesItsFirstTenIntoANewNode)
{
    Open(FlatTree(20));
    EXPECT_EQ(PageAt(10), 13);
    EXPECT_EQ(m_root->GetKidsCount(), 20);

    Open(FlatTree(21));
    EXPECT_EQ(PageAt(10), 13);
    ASSERT_EQ(m_root->GetKidsCount(), 12);
    Tsl::CPtr<IPageTreeNodeDict> group = m_root->GetKids()->GetPageTreeNodeDictAt(0);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetCount(), 10);
    EXPECT_EQ(group->GetKidsCount(), 10);
    EXPECT_EQ(group->GetParent()->GetUniqueId(), m_root->GetUniqueId());
    EXPECT_EQ(m_root->GetCount(), 21);
    for (std::int32_t position = 0; position < 21; ++position)
        EXPECT_EQ(PageAt(position), 3 + position);
}

TEST_F(PageTreeTools, NoRunOfTenLikeKidsNoSplit)
{
    // Pages alternating with nodes of Count 50, and a node of Count 0.
    std::map<std::int32_t, std::string> alternating{{1, Catalog()}};
    std::string kids;
    for (std::int32_t i = 0; i < 22; ++i) {
        const std::int32_t number = 3 + i;
        alternating[number] = i % 2 ? "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 50 >>" : Page(2);
        kids += std::to_string(number) + " 0 R ";
    }
    alternating[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 561 >>";
    Open(alternating);
    std::int32_t start = -1, length = -1;
    EXPECT_FALSE(Quillon::FindPageTreeKidsRun(m_root.Get(), start, length));
    Quillon::SplitPageTreeNode(m_root.Get());
    EXPECT_EQ(m_root->GetKidsCount(), 22);

    std::map<std::int32_t, std::string> withEmptyNode = FlatTree(24);
    withEmptyNode[2] = withEmptyNode[2].replace(withEmptyNode[2].find("3 0 R"), 5, "30 0 R");
    withEmptyNode[30] = "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 0 >>";
    Open(withEmptyNode);
    EXPECT_FALSE(Quillon::FindPageTreeKidsRun(m_root.Get(), start, length));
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
    // pages; a Parent would have to hold a copy of it, Kids and all.
    Open({{1, Catalog()},
          {2, "<< /Type /Pages /Count 3 /Kids [<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >> 5 0 R] >>"},
          {3, "<< /Type /Page >>"},
          {4, "<< /Type /Page >>"},
          {5, "<< /Type /Page >>"}});
    for (std::int32_t position = 0; position < 3; ++position)
        EXPECT_EQ(PageAt(position), 3 + position);
    EXPECT_FALSE(Document().Dictionary(3)->HasKey(Quillon::AutoTypified::Key_Parent));
    EXPECT_FALSE(Document().Dictionary(4)->HasKey(Quillon::AutoTypified::Key_Parent));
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
        {"a node under two parents",
         {{1, Catalog()}, {2, Node({4, 4}, 4)}, {4, Node({5, 6}, 2, "/Parent 2 0 R")}, {5, Page(4)}, {6, Page(4)}},
         2,
         {{2, "4"}},
         {{2, 2}}},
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
        {"kids that are no array",
         {{1, Catalog()}, {2, "<< /Type /Pages /Kids 3 0 R /Count 1 >>"}, {3, Page(2)}},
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
// Types of either kind or none, Parents anywhere. Whatever the tree holds,
// counting and fetching every page ends, and fails only as a file error.
TEST(PageTreeToolsRandom, DamagedTreesEndWithPagesOrFileErrors)
{
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    };
    constexpr int Documents = 300;
    constexpr std::uint32_t Objects = 16;
    const char* const types[] = {"/Type /Pages", "/Type /Page", "", "/Type /Font"};
    const char* const counts[] = {"0", "1", "3", "-2", "100", "4000000000", "2147483647"};
    for (int round = 0; round < Documents; ++round) {
        SCOPED_TRACE(round);
        std::map<std::int32_t, std::string> objects{{1, Catalog()}};
        for (std::uint32_t number = 2; number < 2 + Objects; ++number) {
            std::string kids;
            for (std::uint32_t kid = next(5); kid > 0; --kid)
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

} // namespace
