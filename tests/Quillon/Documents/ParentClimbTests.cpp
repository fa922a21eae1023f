#include "Documents/ParentClimb.h"
#include "Highlevel/PdfResourcesStack.h"
#include "PageTreeTestSupport.h"
#include "Typified.PageObject.h"
#include "Typified.PageObjectImpl.h"
#include "Typified.ResourceDict.h"
#include "Typified/TypifiedItem.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace PageTreeTest;
using Quillon::AutoTypified::IPageObject;

// A page tree whose page (object 10) hangs under node 3, under the root 2.
struct TInheritanceCase {
    const char* name;
    std::map<std::int32_t, std::string> objects;
    // What the page reads as its MediaBox, CropBox and Rotate once it has
    // taken what it inherits ("none" for no Rotate), and whether it has
    // resources with a ProcSet (the resources the tree gives it).
    const char* mediaBox;
    const char* cropBox;
    const char* rotate;
    bool givenResources;
};

std::string Numbers(Quillon::CPdfValue* value, Quillon::CDocument* document)
{
    Tsl::CPtr<Quillon::CPdfValue> resolved;
    if (value)
        value->Resolve(resolved, document);
    if (!resolved)
        return "none";
    if (resolved->GetType() == Quillon::PdfValueInt)
        return std::to_string(resolved->AsInt()->GetValue());
    if (resolved->GetType() != Quillon::PdfValueArray)
        return "other";
    std::string text;
    for (std::int32_t i = 0; i < resolved->AsArray()->GetSize(); ++i) {
        Quillon::CPdfValue* element = resolved->AsArray()->GetAt(i);
        text += (text.empty() ? "" : " ") +
                (element->GetType() == Quillon::PdfValueInt ? std::to_string(element->AsInt()->GetValue()) : "?");
    }
    return text;
}

std::string Box(const Quillon::CPdfRect& box)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%g %g %g %g", box.Left, box.Bottom, box.Right, box.Top);
    return text;
}

bool HasProcSet(const Tsl::CPtr<Quillon::AutoTypified::IResourceDict>& resources)
{
    auto* item = dynamic_cast<Quillon::AutoTypified::CTypifiedItem*>(resources.Get());
    return item && item->GetDictionary() && item->GetDictionary()->HasKey(Tsl::CString("ProcSet"));
}

std::map<std::int32_t, std::string> Tree(const std::string& root, const std::string& node,
                                         std::map<std::int32_t, std::string> more = {})
{
    more[1] = Catalog();
    more[2] = Node({3}, 1, root);
    more[3] = Node({10}, 1, "/Parent 2 0 R " + node);
    if (!more.count(10))
        more[10] = Page(3);
    return more;
}

const std::string Given = "/MediaBox [0 0 200 300] /CropBox [0 0 100 100] /Rotate 90 /Resources << /ProcSet [/PDF] >>";

std::vector<TInheritanceCase> Cases()
{
    return {
        {"given on the root", Tree(Given, ""), "0 0 200 300", "0 0 100 100", "90", true},
        {"given by reference",
         Tree("/MediaBox 20 0 R /CropBox 21 0 R /Rotate 22 0 R /Resources 23 0 R", "",
              {{20, "[0 0 200 300]"}, {21, "[0 0 100 100]"}, {22, "90"}, {23, "<< /ProcSet [/PDF] >>"}}),
         "0 0 200 300", "0 0 100 100", "90", true},
        // A null, a reference to nothing and a value of another kind are as
        // good as absent: the page takes what the root gives.
        {"null on the way", Tree(Given, "/MediaBox null /CropBox null /Rotate null /Resources null"), "0 0 200 300",
         "0 0 100 100", "90", true},
        {"references to nothing on the way",
         Tree(Given, "/MediaBox 97 0 R /CropBox 98 0 R /Rotate 99 0 R /Resources 96 0 R"), "0 0 200 300", "0 0 100 100",
         "90", true},
        {"values of another kind on the way", Tree(Given, "/MediaBox 5 /CropBox (box) /Rotate /R /Resources 7"),
         "0 0 200 300", "0 0 100 100", "90", true},
        {"null on the page itself",
         Tree(Given, "", {{10, Page(3, "/MediaBox null /CropBox 98 0 R /Rotate null /Resources null")}}), "0 0 200 300",
         "0 0 100 100", "90", true},
        // The root's Parent names a node that names the root again: the
        // climb ends there, and the page's CropBox is its MediaBox, as at
        // the end of any chain.
        {"a loop above the root",
         Tree("/Parent 4 0 R /MediaBox [0 0 200 300]", "",
              {{4, "<< /Type /Pages /Kids [] /Count 0 /Parent 2 0 R /Rotate 180 >>"}}),
         "0 0 200 300", "0 0 200 300", "180", false},
        {"a loop with nothing given", Tree("/Parent 4 0 R", "", {{4, "<< /Type /Pages /Kids [] /Parent 3 0 R >>"}}),
         "0 0 0 0", "0 0 0 0", "none", false},
        // A Parent that is no dictionary, or names nothing, ends the chain:
        // what stands beyond it is not the page's.
        {"a Parent that is no dictionary",
         Tree("/Parent [4 0 R] /MediaBox [0 0 200 300]", "", {{4, "<< /Type /Pages /Rotate 90 /CropBox [0 0 1 1] >>"}}),
         "0 0 200 300", "0 0 200 300", "none", false},
        {"a Parent that names nothing", Tree("/Parent 95 0 R /MediaBox [0 0 200 300]", ""), "0 0 200 300",
         "0 0 200 300", "none", false},
    };
}

// Every reader of what a page inherits finds the same: the climb itself,
// the page as the document hands it out (which writes what it inherits into
// it), and the resources the content is read with.
TEST(CParentClimb, EveryReaderOfAnInheritedEntryFindsTheSameValue)
{
    for (const TInheritanceCase& test : Cases()) {
        SCOPED_TRACE(test.name);
        {
            CPageTreeDocument document(test.objects);
            Quillon::CPdfDictionary& page = *document.Dictionary(10);
            const auto value = [&](const char* key) {
                return Numbers(Quillon::CParentClimb::PageValue(page, Tsl::CString(key), document.Get()).Get(),
                               document.Get());
            };
            EXPECT_EQ(value("MediaBox"), test.mediaBox == std::string("0 0 0 0") ? "none" : test.mediaBox);
            if (test.cropBox != std::string(test.mediaBox)) {
                EXPECT_EQ(value("CropBox"), test.cropBox);
            }
            EXPECT_EQ(value("Rotate"), test.rotate);
            EXPECT_EQ(value("Resources") == "other", test.givenResources);
        }
        {
            CPageTreeDocument document(test.objects);
            Tsl::CPtr<IPageObject> page =
                document->GetTypifiedFactory()->CreateTypifiedFromObject<Quillon::AutoTypified::CPageObjectImpl>(
                    document.Object(10));
            EXPECT_EQ(HasProcSet(Quillon::CPdfResourcesStack::FindPageResources(*page)), test.givenResources);
        }
        {
            CPageTreeDocument document(test.objects);
            IPageObject* page = document->GetPage(0);
            ASSERT_TRUE(page);
            EXPECT_EQ(Box(page->GetMediaBox()), test.mediaBox);
            EXPECT_EQ(Box(page->GetCropBox()), test.cropBox);
            Tsl::CPtr<Quillon::AutoTypified::IResourceDict> resources = page->GetResources();
            ASSERT_TRUE(resources);
            EXPECT_EQ(HasProcSet(resources), test.givenResources);
            // The nodes keep what they held.
            EXPECT_EQ(document.KidsOf(2), "3");
            EXPECT_EQ(document.KidsOf(3), "10");
        }
    }
}

TEST(CParentClimb, EachNodeIsClimbedOnceAndTheClimbEndsWhereTheChainDoes)
{
    struct TClimbCase {
        const char* name;
        std::map<std::int32_t, std::string> objects;
        std::vector<std::int32_t> climbed;
        bool cameRound;
    };
    const std::vector<TClimbCase> cases = {
        {"to the root", {{10, "<< /Parent 3 0 R >>"}, {3, "<< /Parent 2 0 R >>"}, {2, "<< >>"}}, {3, 2}, false},
        {"a loop", {{10, "<< /Parent 3 0 R >>"}, {3, "<< /Parent 2 0 R >>"}, {2, "<< /Parent 3 0 R >>"}}, {3, 2}, true},
        {"a page that is its own Parent", {{10, "<< /Parent 10 0 R >>"}}, {10}, true},
        {"a Parent that is an array",
         {{10, "<< /Parent 3 0 R >>"}, {3, "<< /Parent [2 0 R] >>"}, {2, "<< >>"}},
         {3},
         false},
        {"a Parent that names nothing", {{10, "<< /Parent 3 0 R >>"}, {3, "<< /Parent 99 0 R >>"}}, {3}, false},
        {"a Parent that names a number", {{10, "<< /Parent 4 0 R >>"}, {4, "7"}}, {}, false},
    };
    for (const TClimbCase& test : cases) {
        SCOPED_TRACE(test.name);
        CPageTreeDocument document(test.objects, 0);
        std::map<std::int64_t, std::int32_t> numbers;
        for (const auto& entry : test.objects) {
            if (Quillon::CPdfDictionary* dictionary = document.Dictionary(entry.first))
                numbers[dictionary->CObjectUniqueId::Get()] = entry.first;
        }
        Quillon::CParentClimb climb(*document.Dictionary(10), document.Get());
        std::vector<std::int32_t> climbed;
        while (Quillon::CPdfDictionary* node = climb.Next())
            climbed.push_back(numbers[node->CObjectUniqueId::Get()]);
        EXPECT_EQ(climbed, test.climbed);
        EXPECT_EQ(climb.CameRound(), test.cameRound);
        // Once ended, the climb stays ended.
        EXPECT_EQ(climb.Next(), nullptr);
        // Nothing was written into the nodes climbed.
        for (const auto& entry : test.objects) {
            Quillon::CPdfDictionary* dictionary = document.Dictionary(entry.first);
            EXPECT_TRUE(!dictionary || !dictionary->HasKey(Tsl::CString("Type")));
        }
    }
}

} // namespace
