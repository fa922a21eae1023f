// Pages that share what they draw: two pages on one Resources dictionary, a
// form drawn from both, a form drawn twice on one page, a page listed twice.
// One page or every page is interpreted and written back, the document saved
// (checked by qpdf), and pdftoppm and mutool draw every page of the output as
// they draw the input's, up to anti-aliased edges.
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "IccTestSupport.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "RewriteEdits.h"
#include "Structure/ParentTree.h"
#include "Structure/StructureTreeWalk.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.FilterParamDict.h"
#include "Typified.GroupAttributesDict.h"
#include "Typified.ImageDict.h"
#include "Typified.LZWFlateDecodeParamDict.h"
#include "Typified.OptionalContentGroupDict.h"
#include "Typified.MarkedContentReferenceDict.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.StructureTreeRootDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.XObjectDict.h"
#include "SharedPagesTestSupport.h"
#include "WriteBackSupport.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
namespace HC = HighlevelContent;

using SharedPagesTest::Count;
using SharedPagesTest::EdgePixels;
using SharedPagesTest::Plain;
using SharedPagesTest::Transparency;
using SharedPagesTest::TRewritten;
using SharedPagesTest::TTwoPages;
using SharedPagesTest::Uncompressed;
using QuillonTest::FormObject;
using QuillonTest::TObject;

class SharedResourcesRoundTrip : public SharedPagesTest::CSharedPagesTest {
protected:
    SharedResourcesRoundTrip() : CSharedPagesTest("quillon-shared-") {}
};

struct TShared {
    const char* name;
    TTwoPages pages;
};

std::vector<TShared> SharedConstructs()
{
    const std::string redSquare = "1 0 0 rg 10 10 80 80 re f";
    return {
        {"a transparency group that sets its colour, drawn after another colour on each page",
         {"1 0 0 rg /G1 Do",
          "0 1 0 rg /G1 Do",
          "/XObject << /G1 8 0 R >>",
          {FormObject(8, std::string("/BBox [0 0 200 200] ") + Transparency, redSquare)}}},
        {"two forms that share one group dictionary, the first page drawing the second form",
         {"/FB Do",
          "/FA Do",
          "/XObject << /FA 8 0 R /FB 9 0 R >>",
          {FormObject(8, "/BBox [0 0 200 200] /Group 10 0 R", redSquare),
           FormObject(9, "/BBox [0 0 200 200] /Group 10 0 R", "0 0 1 rg 100 100 80 80 re f"),
           Plain(10, "<< /S /Transparency >>")}}},
        {"a transparency group with a matrix, drawn under a clip on the first page",
         {"q 0 0 50 50 re W n /G1 Do Q",
          "/G1 Do",
          "/XObject << /G1 8 0 R >>",
          {FormObject(8, std::string("/BBox [0 0 100 100] /Matrix [1 0 0 1 20 20] ") + Transparency,
                      "0 0 1 rg 0 0 100 100 re f")}}},
        {"a transparency group that takes the colour it is drawn in, drawn twice on one page",
         {"1 0 0 rg /G1 Do q 1 0 0 1 100 0 cm 0 1 0 rg /G1 Do Q",
          "0 0 1 rg /G1 Do",
          "/XObject << /G1 8 0 R >>",
          {FormObject(8, std::string("/BBox [0 0 100 200] ") + Transparency, "10 10 80 80 re f")}}},
        {"a transparency group drawn by a page listed twice",
         {"0 1 0 rg /G1 Do",
          "",
          "/XObject << /G1 8 0 R >>",
          {FormObject(8, std::string("/BBox [0 0 200 200] ") + Transparency, "10 10 80 80 re f")},
          true}},
        {"a plain form drawn from both pages in other colours",
         {"1 0 0 rg /F1 Do",
          "0 0 1 rg /F1 Do",
          "/XObject << /F1 8 0 R >>",
          {FormObject(8, "/BBox [0 0 200 200]", "10 10 80 80 re f")}}},
    };
}

// Written back, one page, the other or both, no page draws otherwise than
// before: a form of the file is never written over, so what another page or
// another place draws through it stays as it was.
TEST_F(SharedResourcesRoundTrip, WritingPagesBackLeavesEveryPageDrawnAsBefore)
{
    const std::pair<TRewritten, const char*> modes[] = {
        {TRewritten::First, "the first page written back"},
        {TRewritten::Second, "the second page written back"},
        {TRewritten::Both, "both pages written back"},
    };
    for (const TShared& construct : SharedConstructs()) {
        SCOPED_TRACE(construct.name);
        const std::string original = construct.pages.Bytes();
        for (const auto& [which, label] : modes) {
            SCOPED_TRACE(label);
            const std::string written = Rewritten(original, which);
            EXPECT_EQ(DifferingPages(original, written), std::vector<std::string>{});
            // Written back again, the output stays as it is drawn.
            EXPECT_EQ(DifferingPages(original, Rewritten(written, which)), std::vector<std::string>{});
        }
    }
}

// A group's member moved on the first page: that page shows the move, and
// the second, which draws the group's form too, draws it as before.
TEST_F(SharedResourcesRoundTrip, AnEditedGroupIsWrittenAsAFormOfItsOwn)
{
    const TTwoPages pages{
        "/G1 Do",
        "/G1 Do",
        "/XObject << /G1 8 0 R >>",
        {FormObject(8, std::string("/BBox [0 0 200 200] ") + Transparency, "1 0 0 rg 10 10 80 80 re f")}};
    const std::string original = pages.Bytes();
    const std::string written = FirstPageEdited(original, [](HC::IContent& content) {
        ASSERT_EQ(content.GetSize(), 2);
        ASSERT_EQ(content.GetAt(0)->GetType(), HC::ContentItemKind_Group);
        content.GetAt(1)->Transform(CPdfMatrix{{1, 0, 0, 1, 100, 100}});
    });
    const std::vector<std::string> differing = DifferingPages(original, written);
    ASSERT_EQ(differing.size(), 2u) << "the first page shows the move in both renderers";
    EXPECT_EQ(differing[0].rfind("page 1 ", 0), 0u);
    EXPECT_EQ(differing[1].rfind("page 1 ", 0), 0u);
}

// Written back again and again with the resources kept, a page names the
// resources the first writing gave it: an entry holding the value needed
// serves instead of a new name.
TEST_F(SharedResourcesRoundTrip, SixRoundTripsLeaveTheResourcesOneLeaves)
{
    // An ICC space of one component, an ExtGState with a fill alpha, and a
    // watermark's form; and a transparency group.
    const std::string profile = IccTest::GrayProfile();
    ASSERT_FALSE(profile.empty());
    const TTwoPages pages{
        "/A gs /C cs 0.4 sc 10 10 80 80 re f /W Do /G1 Do",
        "/G1 Do",
        "/ExtGState << /A 8 0 R >> /ColorSpace << /C [/ICCBased 9 0 R] >> /XObject << /W 10 0 R /G1 11 0 R >>",
        {Plain(8, "<< /Type /ExtGState /ca 0.5 >>"), TObject(9, "/N 1 /Alternate /DeviceGray", profile, true),
         FormObject(10, "/BBox [0 0 200 200] /PieceInfo << /ADBE_CompoundType << /Private /Watermark >> >>",
                    "0 0 1 rg 100 100 50 50 re f"),
         FormObject(11, std::string("/BBox [0 0 200 200] ") + Transparency, "0 1 0 rg 120 20 50 50 re f")}};
    const std::string original = pages.Bytes();
    std::string current = original;
    std::vector<std::string> once;
    for (int pass = 1; pass <= 6; ++pass) {
        SCOPED_TRACE("round trip " + std::to_string(pass));
        current = Rewritten(current, TRewritten::First);
        if (pass == 1)
            once = WriteBack::ResourceNames(current);
        else
            EXPECT_EQ(WriteBack::ResourceNames(current), once);
    }
    EXPECT_EQ(DifferingPages(original, current), std::vector<std::string>{});
}

// The (StructParents key, MCID) of every item of the file's page that is in
// marked content with an MCID, and how many items have each.
std::map<std::pair<std::int32_t, std::int32_t>, int> MarkedItems(const std::string& bytes, std::int32_t index)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
    EXPECT_NE(opened.document, nullptr);
    std::map<std::pair<std::int32_t, std::int32_t>, int> marked;
    if (!opened.document)
        return marked;
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    Tsl::CPtr<HC::IContent> content = renderer->RenderPage(opened.document->GetPage(index));
    for (std::int32_t i = 0; i < content->GetSize(); ++i) {
        HC::IMarkedContentItems* stack = content->GetAt(i)->GetMarkedContentItems();
        std::int32_t mcid = -1;
        for (std::int32_t j = 0; stack && j < stack->GetSize(); ++j)
            if (stack->GetAt(j)->GetMCID() >= 0)
                mcid = stack->GetAt(j)->GetMCID();
        if (mcid >= 0)
            ++marked[{stack->GetFormStructParents(), mcid}];
    }
    return marked;
}

// What does not fit between what the pages of the file draw and its
// structure: an MCID a page with a key or a form it draws marks (under the
// page's key or the form's) with no parent-tree element, or whose element does not
// list it (as a plain MCID of the page, or by a reference to a form of that
// key the page draws); a reference to a form that its page does not draw.
std::vector<std::string> StructureMisfits(const std::string& bytes)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
    if (!opened.document)
        return {"the file does not open"};
    Tsl::CPtr<AutoTypified::IStructureTreeRootDict> root =
        opened.document->GetTrailer()->GetRoot()->GetStructTreeRoot();
    if (!root)
        return {"no structure tree"};
    Tsl::CPtr<HC::CParentTree> tree(new HC::CParentTree(root.Get()));
    const auto numberOf = [](const Tsl::CPtr<IPdfObject>& object) { return object ? object->GetObjectNumber() : -1; };
    std::vector<std::string> misfits;
    // The forms each page draws (by object number) with their keys.
    std::map<std::int32_t, std::map<std::int32_t, std::int32_t>> formsOf;
    for (std::int32_t index = 0; index < opened.document->GetPageCount(); ++index) {
        AutoTypified::IPageObject* page = opened.document->GetPage(index);
        const std::int32_t pageNumber = numberOf(page->GetObject());
        std::map<std::int32_t, std::int32_t>& forms = formsOf[pageNumber];
        Tsl::CPtr<HC::IContent> content = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName)->RenderPage(page);
        for (std::int32_t i = 0; i < content->GetSize(); ++i) {
            auto* core = dynamic_cast<HC::CContentItemCore*>(content->GetAt(i));
            for (const HC::CFormOccurrence* at = core ? core->GetOccurrence() : nullptr; at; at = at->outer.get())
                forms[numberOf(at->form->GetObject())] = at->GetKey();
        }
        for (std::int32_t i = 0; i < content->GetSize(); ++i) {
            HC::IMarkedContentItems* stack = content->GetAt(i)->GetMarkedContentItems();
            const std::int32_t mcid =
                stack && stack->GetSize() > 0 ? stack->GetAt(stack->GetSize() - 1)->GetMCID() : -1;
            if (mcid < 0)
                continue;
            const bool own = stack->GetFormStructParents() < 0;
            // A page without a key links no marked content of its own.
            if (own && !page->HasStructParents())
                continue;
            const std::int32_t key =
                own ? static_cast<std::int32_t>(page->GetStructParents()) : stack->GetFormStructParents();
            const std::string at =
                "page " + std::to_string(index + 1) + ": key " + std::to_string(key) + " MCID " + std::to_string(mcid);
            Tsl::CPtr<AutoTypified::IStructureTreeElementDict> element = tree->GetEntry(key, mcid);
            if (!element) {
                misfits.push_back(at + " has no parent-tree element");
                continue;
            }
            Tsl::CPtr<AutoTypified::IStructureTreeElementChildrenArray> kids = element->GetK();
            bool listed = false;
            for (std::int32_t k = 0; kids && k < kids->GetCount() && !listed; ++k) {
                if (kids->GetElementKind(k) == 1)
                    listed = kids->GetIntAt(k) == mcid;
                if (kids->GetElementKind(k) != 2 || own)
                    continue;
                Tsl::CPtr<AutoTypified::IMarkedContentReferenceDict> mcr = kids->GetMCRAt(k);
                Tsl::CPtr<AutoTypified::ITypifiedStream> stm = mcr ? mcr->GetStm() : nullptr;
                const auto form = stm ? forms.find(numberOf(stm->GetObject())) : forms.end();
                listed = mcr->GetMCID() == mcid && form != forms.end() && form->second == key;
            }
            if (!listed)
                misfits.push_back(at + ": its element does not list it");
        }
    }
    HC::WalkStructureTree(root.Get(), [&](const HC::TStructureItem& item) {
        Tsl::CPtr<AutoTypified::IStructureTreeElementChildrenArray> kids =
            item.kind == HC::TStructureItem::TKind::Mcr ? item.element->GetK() : nullptr;
        for (std::int32_t k = 0; kids && k < kids->GetCount(); ++k) {
            Tsl::CPtr<AutoTypified::IMarkedContentReferenceDict> mcr =
                kids->GetElementKind(k) == 2 ? kids->GetMCRAt(k) : nullptr;
            Tsl::CPtr<AutoTypified::ITypifiedStream> stm = mcr ? mcr->GetStm() : nullptr;
            if (!stm || mcr->GetMCID() != item.mcid)
                continue;
            Tsl::CPtr<AutoTypified::IPageObject> pg = mcr->HasPg() ? mcr->GetPg() : item.element->GetPg();
            const std::int32_t page = pg ? numberOf(pg->GetObject()) : -1;
            if (!formsOf[page].count(numberOf(stm->GetObject())))
                misfits.push_back("MCID " + std::to_string(item.mcid) + " names form " +
                                  std::to_string(numberOf(stm->GetObject())) + ", which page object " +
                                  std::to_string(page) + " does not draw");
        }
    });
    std::sort(misfits.begin(), misfits.end());
    misfits.erase(std::unique(misfits.begin(), misfits.end()), misfits.end());
    return misfits;
}

// Two pages that draw a form whose marked content the structure knows under
// the form's own key, each with marked content of its own.
TTwoPages TaggedFormPages()
{
    TTwoPages pages{"/P << /MCID 0 >> BDC 1 0 0 rg 10 150 40 40 re f EMC /Fx Do "
                    "/P << /MCID 1 >> BDC 0 1 0 rg 60 150 40 40 re f EMC",
                    "/P << /MCID 0 >> BDC 0 0 1 rg 110 150 40 40 re f EMC /Fx Do",
                    "/XObject << /Fx 8 0 R >>",
                    {FormObject(8, "/BBox [0 0 200 200] /StructParents 1",
                                "/Span << /MCID 0 >> BDC 0 0 0 rg 10 10 60 60 re f EMC "
                                "/Span << /MCID 1 >> BDC 0.5 g 100 10 60 60 re f EMC"),
                     Plain(9, "<< /Type /StructTreeRoot /K 10 0 R /ParentTree 11 0 R /ParentTreeNextKey 3 >>"),
                     Plain(10, "<< /Type /StructElem /S /Document /P 9 0 R /K [12 0 R 13 0 R 14 0 R 15 0 R 16 0 R] >>"),
                     Plain(11, "<< /Nums [0 [12 0 R 14 0 R] 1 [13 0 R 15 0 R] 2 [16 0 R]] >>"),
                     Plain(12, "<< /Type /StructElem /S /P /P 10 0 R /Pg 3 0 R /K 0 >>"),
                     Plain(13, "<< /Type /StructElem /S /Figure /P 10 0 R /Pg 3 0 R "
                               "/K << /Type /MCR /Pg 3 0 R /Stm 8 0 R /MCID 0 >> >>"),
                     Plain(14, "<< /Type /StructElem /S /P /P 10 0 R /Pg 3 0 R /K 1 >>"),
                     Plain(15, "<< /Type /StructElem /S /Figure /P 10 0 R /Pg 3 0 R "
                               "/K << /Type /MCR /Pg 3 0 R /Stm 8 0 R /MCID 1 >> >>"),
                     Plain(16, "<< /Type /StructElem /S /P /P 10 0 R /Pg 4 0 R /K 0 >>")}};
    pages.firstPageEntries = "/StructParents 0";
    pages.secondPageEntries = "/StructParents 2";
    pages.catalogEntries = "/StructTreeRoot 9 0 R /MarkInfo << /Marked true >>";
    return pages;
}

// A form whose marked content the structure knows under the form's own key,
// drawn from two pages: written back, each page draws the form's marked
// content under the form's key, and its own under the page's, as before.
TEST_F(SharedResourcesRoundTrip, ATaggedFormKeepsItsMarkedContentUnderItsKey)
{
    const TTwoPages pages = TaggedFormPages();
    const std::string original = pages.Bytes();
    const std::map<std::pair<std::int32_t, std::int32_t>, int> first = MarkedItems(original, 0);
    const std::map<std::pair<std::int32_t, std::int32_t>, int> second = MarkedItems(original, 1);
    ASSERT_EQ(first.count({1, 0}), 1u) << "the form's items carry its key";
    for (TRewritten which : {TRewritten::First, TRewritten::Second, TRewritten::Both}) {
        SCOPED_TRACE(which == TRewritten::First ? "first" : which == TRewritten::Second ? "second" : "both");
        const std::string written = Rewritten(original, which);
        EXPECT_EQ(MarkedItems(written, 0), first);
        EXPECT_EQ(MarkedItems(written, 1), second);
        EXPECT_EQ(DifferingPages(original, written), std::vector<std::string>{});
    }
}

// An item of the tagged form moved on the first page: the form's items go
// into a form of their own, under a key of their own (3, the next) since
// the second page still draws the form under its key, and the second page
// draws the form as before.
TEST_F(SharedResourcesRoundTrip, AChangedTaggedFormIsWrittenUnderAKeyOfItsOwn)
{
    const std::string original = TaggedFormPages().Bytes();
    std::map<std::pair<std::int32_t, std::int32_t>, int> first = MarkedItems(original, 0);
    const std::string written = FirstPageEdited(original, [](HC::IContent& content) {
        ASSERT_EQ(content.GetSize(), 4);
        ASSERT_EQ(content.GetAt(1)->GetMarkedContentItems()->GetFormStructParents(), 1);
        content.GetAt(1)->Transform(CPdfMatrix{{1, 0, 0, 1, 0, 60}});
    });
    for (std::int32_t mcid = 0; mcid < 2; ++mcid) {
        first[{3, mcid}] = first[{1, mcid}];
        first.erase({1, mcid});
    }
    EXPECT_EQ(MarkedItems(written, 0), first);
    EXPECT_EQ(MarkedItems(written, 1), MarkedItems(original, 1));
    const std::vector<std::string> differing = DifferingPages(original, written);
    ASSERT_EQ(differing.size(), 2u) << "the first page shows the move in both renderers";
    EXPECT_EQ(differing[0].rfind("page 1 ", 0), 0u);
    EXPECT_EQ(differing[1].rfind("page 1 ", 0), 0u);
}

// The XObject names of the first page's resources whose object a
// marked-content reference of the elements of the key, MCIDs 0 and 1, names
// ("none" for a reference to an object the page's resources do not hold),
// and the StructParents of each of those forms; an element's references
// joined by "|".
std::vector<std::string> ReferencedForms(const std::string& bytes, std::int32_t key = 1)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
    std::vector<std::string> named;
    if (!opened.document)
        return named;
    Tsl::CPtr<HC::CParentTree> tree(
        new HC::CParentTree(opened.document->GetTrailer()->GetRoot()->GetStructTreeRoot().Get()));
    Tsl::CPtr<AutoTypified::IResourceDict> resources = opened.document->GetPage(0)->GetResources();
    for (std::int32_t mcid = 0; mcid < 2; ++mcid) {
        Tsl::CPtr<AutoTypified::IStructureTreeElementDict> element = tree->GetEntry(key, mcid);
        Tsl::CPtr<AutoTypified::IStructureTreeElementChildrenArray> kids = element ? element->GetK() : nullptr;
        std::string names;
        for (std::int32_t k = 0; kids && k < kids->GetCount(); ++k) {
            Tsl::CPtr<AutoTypified::IMarkedContentReferenceDict> mcr =
                kids->GetElementKind(k) == 2 ? kids->GetMCRAt(k) : nullptr;
            Tsl::CPtr<AutoTypified::ITypifiedStream> stream = mcr ? mcr->GetStm() : nullptr;
            Tsl::CPtr<IPdfObject> object = stream ? stream->GetObject() : nullptr;
            std::string name = "none";
            for (std::int32_t i = 0; object && resources && i < resources->GetXObjectEntryCount(); ++i) {
                Tsl::CPtr<AutoTypified::IXObjectDict> form = resources->GetXObjectEntryAt(i);
                Tsl::CPtr<IPdfObject> held = form ? form->GetObject() : nullptr;
                if (held && held->GetUniqueId() == object->GetUniqueId())
                    name = std::string(resources->GetXObjectEntryName(i).c_str()) + " key " +
                           std::to_string(form->AsType1Form()->GetStructParents());
            }
            names += (names.empty() ? "" : "|") + name;
        }
        named.push_back(names);
    }
    return named;
}

// The tagged form changed on the first page: the references of its
// elements to the form as read stay, for the second page, which draws it;
// each gets a twin that names the form the first page now draws, under its
// own key.
TEST_F(SharedResourcesRoundTrip, TheReferencesOfAChangedTaggedFormNameTheFormWritten)
{
    const std::string original = TaggedFormPages().Bytes();
    ASSERT_EQ(ReferencedForms(original), (std::vector<std::string>{"Fx key 1", "Fx key 1"}));
    const std::string written = FirstPageEdited(original, [](HC::IContent& content) {
        ASSERT_EQ(content.GetSize(), 4);
        content.GetAt(1)->Transform(CPdfMatrix{{1, 0, 0, 1, 0, 60}});
    });
    const std::vector<std::string> named = ReferencedForms(written, 3);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0], named[1]);
    EXPECT_EQ(named[0].rfind("Fx key 1|", 0), 0u) << named[0];
    EXPECT_EQ(named[0].find("none"), std::string::npos) << named[0];
    EXPECT_NE(named[0].find(" key 3"), std::string::npos) << named[0];
    EXPECT_EQ(ReferencedForms(written), named) << "the form's key names the same elements";
    EXPECT_EQ(StructureMisfits(written), std::vector<std::string>{});
}

// Two pages that draw a form of three Span sequences known under the form's
// key 1; span k of the form is drawn in the colour given, or not at all.
TTwoPages ThreeSpanPages(const std::vector<std::string>& spans)
{
    std::string form;
    for (std::size_t k = 0; k < spans.size(); ++k)
        if (!spans[k].empty())
            form += "/Span << /MCID " + std::to_string(k) + " >> BDC " + spans[k] + " " + std::to_string(10 + 60 * k) +
                    " 10 50 50 re f EMC ";
    TTwoPages pages{"/P << /MCID 0 >> BDC 1 0 0 rg 10 150 40 40 re f EMC /Fx Do "
                    "/P << /MCID 1 >> BDC 0 1 0 rg 60 150 40 40 re f EMC",
                    "/P << /MCID 0 >> BDC 0 0 1 rg 110 150 40 40 re f EMC /Fx Do",
                    "/XObject << /Fx 8 0 R >>",
                    {FormObject(8, "/BBox [0 0 200 200] /StructParents 1", form),
                     Plain(9, "<< /Type /StructTreeRoot /K 10 0 R /ParentTree 11 0 R /ParentTreeNextKey 3 >>"),
                     Plain(10, "<< /Type /StructElem /S /Document /P 9 0 R "
                               "/K [12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R] >>"),
                     Plain(11, "<< /Nums [0 [12 0 R 14 0 R] 1 [13 0 R 15 0 R 17 0 R] 2 [16 0 R]] >>"),
                     Plain(12, "<< /Type /StructElem /S /P /P 10 0 R /Pg 3 0 R /K 0 >>"),
                     Plain(13, "<< /Type /StructElem /S /Span /P 10 0 R /Pg 3 0 R /K 0 >>"),
                     Plain(14, "<< /Type /StructElem /S /P /P 10 0 R /Pg 3 0 R /K 1 >>"),
                     Plain(15, "<< /Type /StructElem /S /Span /P 10 0 R /Pg 3 0 R /K 1 >>"),
                     Plain(16, "<< /Type /StructElem /S /P /P 10 0 R /Pg 4 0 R /K 0 >>"),
                     Plain(17, "<< /Type /StructElem /S /Span /P 10 0 R /Pg 3 0 R /K 2 >>")}};
    pages.firstPageEntries = "/StructParents 0";
    pages.secondPageEntries = "/StructParents 2";
    pages.catalogEntries = "/StructTreeRoot 9 0 R /MarkInfo << /Marked true >>";
    return pages;
}

enum class TEdit { Delete, MoveToEnd, Recolour };
const std::pair<TEdit, const char*> SpanEdits[] = {
    {TEdit::Delete, "deleted"}, {TEdit::MoveToEnd, "moved to the end"}, {TEdit::Recolour, "recoloured"}};

// The item at the index, which a tagged form (key 1) gave: deleted, moved to
// the end of the page, or filled in the red of the page's first square.
void EditFormItem(HC::IContent& content, std::int32_t index, TEdit edit)
{
    HC::IContentItem* item = content.GetAt(index);
    ASSERT_EQ(item->GetMarkedContentItems()->GetFormStructParents(), 1);
    if (edit == TEdit::Recolour) {
        item->GetGraphicState()->SetFillColor(
            Tsl::CPtr<HC::IColor>(content.GetAt(0)->GetGraphicState()->GetFillColor()));
        return;
    }
    Tsl::CPtr<HC::IContentItem> held(item);
    content.DeleteAt(index);
    if (edit == TEdit::MoveToEnd)
        content.InsertAt(held.Get(), content.GetSize(), true);
}

// Any item of a tagged form, the first, the middle or the last, deleted,
// moved to the end of the page or recoloured: the form's other items stay
// the form's, under its key, and the page draws what the edit asks for; the
// second page, which draws the form too, draws it as before.
TEST_F(SharedResourcesRoundTrip, AnyItemOfATaggedFormCanBeEditedTheOthersStayUnderItsKey)
{
    const std::vector<std::string> colours = {"0 0 0 rg", "0.5 g", "0 0 1 rg"};
    const std::string original = ThreeSpanPages(colours).Bytes();
    const std::map<std::pair<std::int32_t, std::int32_t>, int> first = MarkedItems(original, 0);
    ASSERT_EQ(first.size(), 5u);
    for (std::int32_t k = 0; k < 3; ++k) {
        for (const auto& [edit, label] : SpanEdits) {
            SCOPED_TRACE("span " + std::to_string(k) + " " + label);
            const std::string written = FirstPageEdited(original, [&, edit = edit](HC::IContent& content) {
                ASSERT_EQ(content.GetSize(), 5);
                EditFormItem(content, 1 + k, edit);
            });
            // The second page still draws the form under its key: the
            // first page's form written anew takes key 3 (the next), a span
            // moved to the end a form of its own under key 4.
            std::map<std::pair<std::int32_t, std::int32_t>, int> expected = first;
            std::vector<std::string> drawn = colours;
            for (std::int32_t span = 0; span < 3; ++span) {
                expected.erase({1, span});
                expected[{span == k && edit == TEdit::MoveToEnd ? 4 : 3, span}] = 1;
            }
            if (edit == TEdit::Delete) {
                expected.erase({3, k});
                drawn[static_cast<std::size_t>(k)] = "";
            } else if (edit == TEdit::Recolour) {
                drawn[static_cast<std::size_t>(k)] = "1 0 0 rg";
            }
            EXPECT_EQ(MarkedItems(written, 0), expected);
            EXPECT_EQ(MarkedItems(written, 1), MarkedItems(original, 1));
            // The first page as a file that draws the edited form, the second
            // as the original.
            TTwoPages wanted = ThreeSpanPages(colours);
            wanted.first = "/P << /MCID 0 >> BDC 1 0 0 rg 10 150 40 40 re f EMC /Fy Do "
                           "/P << /MCID 1 >> BDC 0 1 0 rg 60 150 40 40 re f EMC";
            wanted.resources = "/XObject << /Fx 8 0 R /Fy 18 0 R >>";
            wanted.objects.push_back(FormObject(18, "/BBox [0 0 200 200]", ThreeSpanPages(drawn).objects[0].data));
            EXPECT_EQ(DifferingPages(wanted.Bytes(), written), std::vector<std::string>{});
            // The output written back again draws as it did.
            EXPECT_EQ(DifferingPages(wanted.Bytes(), Rewritten(written, TRewritten::Both)),
                      std::vector<std::string>{});
        }
    }
}

// A group drawn from both pages, one of its members changed on the first
// page through an object the item hands out: the first page shows the
// change in both renderers, the second draws the group as before.
TEST_F(SharedResourcesRoundTrip, AChangeThroughWhatAnItemHandsOutIsAnEditOfItsForm)
{
    const TTwoPages pages{
        "/G1 Do",
        "/G1 Do",
        "/XObject << /G1 8 0 R >>",
        {FormObject(8, std::string("/BBox [0 0 200 200] ") + Transparency,
                    "1 0 0 rg 10 10 80 80 re f 0 0 1 rg 100 100 80 80 re f")}};
    const std::string original = pages.Bytes();
    const std::pair<const char*, std::function<void(HC::IContentItem&)>> edits[] = {
        {"the path's rectangle moved",
         [](HC::IContentItem& item) {
             item.AsVectorGraphics()->GetPath()->GetAt(0)->AsRectangle()->SetRectangle(10, 100, 80, 80);
         }},
        {"the path painted by no operator",
         [](HC::IContentItem& item) { item.AsVectorGraphics()->GetPath()->SetPaintingOperator(PaintNone); }},
        {"the graphic state's matrix",
         [](HC::IContentItem& item) {
             const double moved[6] = {1, 0, 0, 1, 0, 90};
             item.GetGraphicState()->SetCTM(moved);
         }},
        {"the state's fill alpha", [](HC::IContentItem& item) { item.GetGraphicState()->SetFillAlpha(0.2); }},
    };
    for (const auto& [label, edit] : edits) {
        SCOPED_TRACE(label);
        const std::string written = FirstPageEdited(original, [&edit = edit](HC::IContent& content) {
            ASSERT_EQ(content.GetSize(), 3);
            edit(*content.GetAt(1));
        });
        const std::vector<std::string> differing = DifferingPages(original, written);
        ASSERT_EQ(differing.size(), 2u) << "the first page shows the change in both renderers";
        EXPECT_EQ(differing[0].rfind("page 1 ", 0), 0u);
        EXPECT_EQ(differing[1].rfind("page 1 ", 0), 0u);
    }
}

// Two transparency groups on one /Group dictionary, the outer drawing the
// inner at half alpha and then a red square of its own: the inner group's
// square moved, the outer's red square stays the outer's, drawn red.
TEST_F(SharedResourcesRoundTrip, GroupsSharingAGroupDictionaryKeepTheirOwnMembers)
{
    const auto pages = [](const std::string& inner, const std::string& group) {
        return TTwoPages{"/FA Do",
                         "",
                         "/XObject << /FA 8 0 R >>",
                         {FormObject(8,
                                     "/BBox [0 0 200 200] /Group 10 0 R /Resources << /XObject << /FB 9 0 R >> "
                                     "/ExtGState << /H 11 0 R >> >>",
                                     "q /H gs /FB Do Q 1 0 0 rg 10 10 80 80 re f"),
                          FormObject(9, "/BBox [0 0 200 200] /Group " + group, inner),
                          Plain(10, "<< /S /Transparency >>"), Plain(11, "<< /Type /ExtGState /ca 0.5 >>")}};
    };
    const std::string original = pages("0 0 1 rg 100 100 80 80 re f", "10 0 R").Bytes();
    const std::string written = FirstPageEdited(original, [](HC::IContent& content) {
        // The outer group, the inner group, its square, the red square.
        ASSERT_EQ(content.GetSize(), 4);
        ASSERT_EQ(content.GetAt(1)->GetType(), HC::ContentItemKind_Group);
        content.GetAt(2)->Transform(CPdfMatrix{{1, 0, 0, 1, 0, -50}});
    });
    const std::string wanted = pages("0 0 1 rg 100 50 80 80 re f", "<< /S /Transparency >>").Bytes();
    EXPECT_EQ(DifferingPages(wanted, written), std::vector<std::string>{});
}

// A picture inline in a form drawn from both pages, a transparency group or
// a form that the structure knows by its key: its bytes changed on the first
// page in place (through the image the item hands out) or by a new image
// given to the item. Either way the first page draws the new bytes in both
// renderers, and the second draws the form as before.
TEST_F(SharedResourcesRoundTrip, AnInlinePictureEditedInPlaceInAFormIsDrawnSo)
{
    const auto picture = [](const std::string& data) {
        return "q 80 0 0 80 10 10 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /F /AHx ID " + data + "> EI Q";
    };
    const std::string red = "FF0000FF0000";
    const std::string blue = "0000FF0000FF";
    const std::pair<const char*, std::string> forms[] = {
        {"a transparency group", Transparency},
        {"a tagged form", "/StructParents 1"},
    };
    const std::pair<const char*, std::function<void(HC::IInlinePictureItem&, const Tsl::CArray<std::uint8_t>&)>>
        edits[] = {
            {"in place",
             [](HC::IInlinePictureItem& item, const Tsl::CArray<std::uint8_t>& bytes) {
                 item.GetInlineImage()->SetData(bytes);
             }},
            {"by a new image",
             [](HC::IInlinePictureItem& item, const Tsl::CArray<std::uint8_t>& bytes) {
                 Tsl::CPtr<IInlineImage> copy = item.GetInlineImage()->Clone();
                 copy->SetData(bytes);
                 item.SetInlineImage(copy.Get());
             }},
        };
    Tsl::CArray<std::uint8_t> bytes;
    for (char c : blue + ">")
        bytes.Add(static_cast<std::uint8_t>(c));
    for (const auto& [form, entries] : forms) {
        SCOPED_TRACE(form);
        const TTwoPages pages{"/G1 Do", "/G1 Do", "/XObject << /G1 8 0 R >>",
                              {FormObject(8, "/BBox [0 0 200 200] " + entries, picture(red))}};
        const TTwoPages wanted{"/G2 Do", "/G1 Do", "/XObject << /G1 8 0 R /G2 9 0 R >>",
                               {FormObject(8, "/BBox [0 0 200 200] " + entries, picture(red)),
                                FormObject(9, "/BBox [0 0 200 200] " + entries, picture(blue))}};
        for (const auto& [label, edit] : edits) {
            SCOPED_TRACE(label);
            const std::string written = FirstPageEdited(pages.Bytes(), [&edit = edit, &bytes](HC::IContent& content) {
                for (std::int32_t i = 0; i < content.GetSize(); ++i)
                    if (content.GetAt(i)->GetType() == HC::ContentItemKind_InlinePicture)
                        return edit(*content.GetAt(i)->AsInlinePicture(), bytes);
                ADD_FAILURE() << "no inline picture";
            });
            EXPECT_EQ(DifferingPages(wanted.Bytes(), written), std::vector<std::string>{});
        }
    }
}

// A transparency group without resources of its own whose inline picture
// names a colour space of the page's resources: the page written back with
// resources of its own keeps that colour space, and both pages draw as
// before in both renderers.
TEST_F(SharedResourcesRoundTrip, AnInlinePictureKeepsTheColourSpaceItInheritsWhenTheResourcesAreReplaced)
{
    const std::string picture = "q 80 0 0 80 10 10 cm BI /W 2 /H 1 /CS /CSX /BPC 8 /F /AHx ID 00FF000000FF> EI Q";
    const TTwoPages pages{
        "/G1 Do", "/G1 Do",
        "/XObject << /G1 8 0 R >> /ColorSpace << /CSX [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] >>",
        {FormObject(8, std::string("/BBox [0 0 200 200] ") + Transparency, picture)}};
    const std::string original = pages.Bytes();
    const std::string written = FirstPageEdited(original, [](HC::IContent&) {}, true);
    EXPECT_EQ(DifferingPages(original, written), std::vector<std::string>{});
}

// A group item's own state is written before its Do: its Transform moves the
// group with its members, a CTM of its own the same, and its fill alpha
// paints the group at that alpha. Each is drawn as a page that paints the
// group so, in both renderers, and the second page draws the group as
// before; the first page written back again draws as it did.
TEST_F(SharedResourcesRoundTrip, AGroupItemsTransformAndStateAreWrittenBeforeItsDo)
{
    const std::string form = "1 0 0 rg 10 10 80 80 re f 0 0 1 rg 50 50 80 80 re f";
    const TTwoPages pages{"/G1 Do",
                          "/G1 Do",
                          "/XObject << /G1 8 0 R >> /ExtGState << /H 9 0 R >>",
                          {FormObject(8, std::string("/BBox [0 0 200 200] ") + Transparency, form),
                           Plain(9, "<< /Type /ExtGState /ca 0.5 >>")}};
    struct TCase {
        const char* name;
        std::function<void(HC::IContentItem&)> edit;
        std::string drawn;
    };
    const TCase cases[] = {
        {"transformed", [](HC::IContentItem& group) { group.Transform(CPdfMatrix{{1, 0, 0, 1, 60, 40}}); },
         "q 1 0 0 1 60 40 cm /G1 Do Q"},
        {"turned and moved",
         [](HC::IContentItem& group) { group.Transform(CPdfMatrix{{0, 1, -1, 0, 190, 10}}); },
         "q 0 1 -1 0 190 10 cm /G1 Do Q"},
        {"given a CTM of its own",
         [](HC::IContentItem& group) {
             const double ctm[6] = {0.5, 0, 0, 0.5, 20, 30};
             group.GetGraphicState()->SetCTM(ctm);
         },
         "q 0.5 0 0 0.5 20 30 cm /G1 Do Q"},
        {"at half alpha", [](HC::IContentItem& group) { group.GetGraphicState()->SetFillAlpha(0.5); },
         "q /H gs /G1 Do Q"},
        {"given a new state",
         [](HC::IContentItem& group) {
             Tsl::CPtr<HC::IGraphicState> state = group.GetGraphicState()->Clone();
             const double ctm[6] = {1, 0, 0, 1, -5, 70};
             state->SetCTM(ctm);
             group.SetGraphicState(state.Get());
         },
         "q 1 0 0 1 -5 70 cm /G1 Do Q"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string written = FirstPageEdited(pages.Bytes(), [&test](HC::IContent& content) {
            ASSERT_EQ(content.GetSize(), 3);
            ASSERT_EQ(content.GetAt(0)->GetType(), HC::ContentItemKind_Group);
            test.edit(*content.GetAt(0));
        });
        TTwoPages wanted = pages;
        wanted.first = test.drawn;
        EXPECT_EQ(DifferingPages(wanted.Bytes(), written), std::vector<std::string>{});
        EXPECT_EQ(DifferingPages(wanted.Bytes(), Rewritten(written, TRewritten::First)), std::vector<std::string>{});
    }
}

// One group form drawn twice on a page, and a copy of a group item with
// copies of its members: each group keeps its own members, whatever
// dictionary they share. The first group's square moved, the second stays;
// the copy of the group drawn moved again after them.
TEST_F(SharedResourcesRoundTrip, EachGroupItemIsAGroupOfItsOwn)
{
    const TTwoPages pages{"/G1 Do q 1 0 0 1 0 100 cm /G1 Do Q", "",
                          "/XObject << /G1 8 0 R >>",
                          {FormObject(8, std::string("/BBox [0 0 200 200] ") + Transparency,
                                      "1 0 0 rg 10 10 80 80 re f")}};
    const std::string written = FirstPageEdited(pages.Bytes(), [](HC::IContent& content) {
        ASSERT_EQ(content.GetSize(), 4);
        HC::IGroupItem* first = content.GetAt(0)->AsGroup();
        HC::IGroupItem* second = content.GetAt(2)->AsGroup();
        EXPECT_NE(first->GetOwnGroupId(), second->GetOwnGroupId());
        EXPECT_EQ(first->GetGroupAttributes()->GetUniqueId(), second->GetGroupAttributes()->GetUniqueId());
        content.GetAt(1)->Transform(CPdfMatrix{{1, 0, 0, 1, 100, 0}});
        // A copy of the second group and of its square, after them.
        Tsl::CPtr<HC::IContentItem> group = content.GetAt(2)->Clone();
        Tsl::CPtr<HC::IContentItem> square = content.GetAt(3)->Clone();
        EXPECT_EQ(group->AsGroup()->GetOwnGroupId(), second->GetOwnGroupId());
        square->Transform(CPdfMatrix{{1, 0, 0, 1, 100, 0}});
        content.InsertAt(group.Get(), content.GetSize(), false);
        content.InsertAt(square.Get(), content.GetSize(), false);
    });
    TTwoPages wanted = pages;
    wanted.first = "q 1 0 0 1 100 0 cm /G1 Do Q q 1 0 0 1 0 100 cm /G1 Do Q q 1 0 0 1 100 100 cm /G1 Do Q";
    EXPECT_EQ(DifferingPages(wanted.Bytes(), written), std::vector<std::string>{});
}

// How the pages draw the tagged form Fx of SharedTaggedForm.
enum class TSharing { TwoPages, TwiceOnOnePage, ThroughAnotherForm };

// Two pages with marked content of their own (keys 0 and 2) and a form Fx
// (key 1) of three Span sequences, each a square of its colour (or a word of
// text, with text true); span k is not drawn when its colour is empty. The
// Span elements name their marked content by references to Fx, or (as some
// writers do) by plain MCIDs under the form's key. The first
// page draws Fx; the second draws it too, or the first draws it twice, or
// the second draws it through a plain form Gx. The first page's Fx is Fy
// when that is given: a form of its own, the page as an edit leaves it; the
// second's (drawn from two pages) is Fz of the second spans when given.
TTwoPages SharedTaggedForm(TSharing sharing, const std::vector<std::string>& spans, bool references = true,
                           bool text = false, const std::string& firstForm = "Fx",
                           const std::vector<std::string>& secondSpans = {})
{
    const auto formOf = [text](const std::vector<std::string>& colours) {
        std::string data;
        for (std::size_t k = 0; k < colours.size(); ++k) {
            if (colours[k].empty())
                continue;
            const std::string x = std::to_string(10 + 60 * k);
            data += "/Span << /MCID " + std::to_string(k) + " >> BDC " + colours[k] +
                    (text ? " BT /F1 14 Tf " + x + " 20 Td (Word) Tj ET" : " " + x + " 10 50 50 re f") + " EMC ";
        }
        return data;
    };
    const std::string own = "/P << /MCID 0 >> BDC 1 0 0 rg 10 150 40 40 re f EMC /" + firstForm +
                            " Do /P << /MCID 1 >> BDC 0 1 0 rg 60 150 40 40 re f EMC";
    const std::string twice = sharing == TSharing::TwiceOnOnePage ? " q 1 0 0 1 0 60 cm /Fx Do Q" : "";
    const std::string second = std::string("/P << /MCID 0 >> BDC 0 0 1 rg 110 150 40 40 re f EMC") +
                               (sharing == TSharing::TwoPages             ? " /Fx Do"
                                : sharing == TSharing::ThroughAnotherForm ? " /Gx Do"
                                                                          : "");
    const std::vector<std::string> colours = {"0 0 0 rg", "0.5 g", "0 0 1 rg"};
    TTwoPages pages{
        own + twice,
        second,
        "/XObject << /Fx 8 0 R /Gx 18 0 R" + std::string(firstForm == "Fx" ? "" : " /Fy 19 0 R") +
            " >> /Font << /F1 20 0 R >>",
        {FormObject(8, "/BBox [0 0 200 200] /StructParents 1", formOf(colours)),
         Plain(9, "<< /Type /StructTreeRoot /K 10 0 R /ParentTree 11 0 R /ParentTreeNextKey 3 >>"),
         Plain(10, "<< /Type /StructElem /S /Document /P 9 0 R "
                   "/K [12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R] >>"),
         Plain(11, "<< /Nums [0 [12 0 R 14 0 R] 1 [13 0 R 15 0 R 17 0 R] 2 [16 0 R]] >>"),
         Plain(12, "<< /Type /StructElem /S /P /P 10 0 R /Pg 3 0 R /K 0 >>"),
         Plain(14, "<< /Type /StructElem /S /P /P 10 0 R /Pg 3 0 R /K 1 >>"),
         Plain(16, "<< /Type /StructElem /S /P /P 10 0 R /Pg 4 0 R /K 0 >>"),
         FormObject(18, "/BBox [0 0 200 200] /Resources << /XObject << /Fx 8 0 R >> /Font << /F1 20 0 R >> >>",
                    "q 1 0 0 1 0 60 cm /Fx Do Q"),
         Plain(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")}};
    for (int k = 0; k < 3; ++k)
        pages.objects.push_back(
            Plain(13 + 2 * k,
                  "<< /Type /StructElem /S /Span /P 10 0 R /Pg 3 0 R /K " +
                      (references ? "<< /Type /MCR /Stm 8 0 R /MCID " + std::to_string(k) + " >>" : std::to_string(k)) +
                      " >>"));
    if (firstForm != "Fx")
        pages.objects.push_back(FormObject(19, "/BBox [0 0 200 200]", formOf(spans)));
    if (!secondSpans.empty()) {
        pages.second = "/P << /MCID 0 >> BDC 0 0 1 rg 110 150 40 40 re f EMC /Fz Do";
        pages.resources.replace(pages.resources.find(" >> /Font"), 0, " /Fz 21 0 R");
        pages.objects.push_back(FormObject(21, "/BBox [0 0 200 200]", formOf(secondSpans)));
    }
    pages.firstPageEntries = "/StructParents 0";
    pages.secondPageEntries = "/StructParents 2";
    pages.catalogEntries = "/StructTreeRoot 9 0 R /MarkInfo << /Marked true >>";
    return pages;
}

// A tagged form drawn from two places, one span of it deleted, moved to the
// end of the page or recoloured on the first page (the first span, the
// middle one, the last): the first page draws a form of its own under a key
// of its own (3, the next), whose entries name the elements of the spans it
// still draws; the other place draws the form as before, and the form's
// key keeps every entry. Both pages draw as asked in both renderers, and
// the structure fits what they draw.
TEST_F(SharedResourcesRoundTrip, AnEditOfATaggedFormDrawnElsewhereLeavesWhatTheOtherPlaceDraws)
{
    const std::vector<std::string> colours = {"0 0 0 rg", "0.5 g", "0 0 1 rg"};
    const std::pair<TSharing, const char*> sharings[] = {{TSharing::TwoPages, "drawn from two pages"},
                                                         {TSharing::TwiceOnOnePage, "drawn twice on one page"},
                                                         {TSharing::ThroughAnotherForm, "drawn through a form"}};
    for (const auto& [sharing, sharedHow] : sharings) {
        for (bool references : {true, false}) {
            const std::string how = std::string(sharedHow) + (references ? ", references" : ", plain MCIDs");
            const std::string original = SharedTaggedForm(sharing, colours, references).Bytes();
            ASSERT_EQ(StructureMisfits(original), std::vector<std::string>{}) << how;
            const std::map<std::pair<std::int32_t, std::int32_t>, int> first = MarkedItems(original, 0);
            const std::map<std::pair<std::int32_t, std::int32_t>, int> second = MarkedItems(original, 1);
            for (std::int32_t k = 0; k < 3; ++k) {
                for (const auto& [edit, label] : SpanEdits) {
                    SCOPED_TRACE(how + ", span " + std::to_string(k) + " " + label);
                    const std::string written = FirstPageEdited(
                        original, [&, edit = edit](HC::IContent& content) { EditFormItem(content, 1 + k, edit); });
                    // The first place's spans move to key 3, the deleted one
                    // goes; the other places keep key 1. A span moved to the end
                    // is a form of its own, under key 4, whether its element
                    // names it by a reference or by a plain MCID.
                    std::map<std::pair<std::int32_t, std::int32_t>, int> expected = first;
                    for (std::int32_t span = 0; span < 3; ++span) {
                        if (--expected[{1, span}] == 0)
                            expected.erase({1, span});
                        if (span != k || edit == TEdit::Recolour)
                            ++expected[{3, span}];
                        else if (edit == TEdit::MoveToEnd)
                            ++expected[{4, span}];
                    }
                    EXPECT_EQ(MarkedItems(written, 0), expected);
                    EXPECT_EQ(MarkedItems(written, 1), second);
                    EXPECT_EQ(StructureMisfits(written), std::vector<std::string>{});
                    std::vector<std::string> drawn = colours;
                    if (edit == TEdit::Delete)
                        drawn[static_cast<std::size_t>(k)] = "";
                    else if (edit == TEdit::Recolour)
                        drawn[static_cast<std::size_t>(k)] = "1 0 0 rg";
                    // The elements' children do not change what is drawn: the
                    // pixels once. The output written back again (for the middle
                    // span) draws as it did and fits its structure.
                    if (!references)
                        continue;
                    const std::string wanted = SharedTaggedForm(sharing, drawn, references, false, "Fy").Bytes();
                    EXPECT_EQ(DifferingPages(wanted, written), std::vector<std::string>{});
                    if (k != 1)
                        continue;
                    const std::string again = Rewritten(written, TRewritten::Both);
                    EXPECT_EQ(StructureMisfits(again), std::vector<std::string>{});
                    EXPECT_EQ(DifferingPages(wanted, again), std::vector<std::string>{});
                }
            }
        }
    }
}

// A tagged form drawn only from the page edited keeps its key: the form
// written for the page is the only one of that key, and the deleted span's
// entry and references go (its element names it by a reference, or by a
// plain MCID).
TEST_F(SharedResourcesRoundTrip, AnEditOfATaggedFormDrawnOnlyThereKeepsItsKey)
{
    for (bool references : {true, false}) {
        SCOPED_TRACE(references ? "references" : "plain MCIDs");
        TTwoPages pages = SharedTaggedForm(TSharing::TwoPages, {"0 0 0 rg", "0.5 g", "0 0 1 rg"}, references);
        pages.second = "/P << /MCID 0 >> BDC 0 0 1 rg 110 150 40 40 re f EMC";
        const std::string original = pages.Bytes();
        std::map<std::pair<std::int32_t, std::int32_t>, int> expected = MarkedItems(original, 0);
        const std::string written = FirstPageEdited(original, [](HC::IContent& content) { content.DeleteAt(2); });
        expected.erase({1, 1});
        EXPECT_EQ(MarkedItems(written, 0), expected);
        EXPECT_EQ(StructureMisfits(written), std::vector<std::string>{});
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(written);
        ASSERT_NE(opened.document, nullptr);
        Tsl::CPtr<HC::CParentTree> tree(
            new HC::CParentTree(opened.document->GetTrailer()->GetRoot()->GetStructTreeRoot().Get()));
        EXPECT_NE(tree->GetEntry(1, 0), nullptr);
        EXPECT_EQ(tree->GetEntry(1, 1), nullptr);
        EXPECT_NE(tree->GetEntry(1, 2), nullptr);
    }
}

// The example host's edit, the first text run deleted, where that run is
// the first span of a tagged form the second page draws too: the second
// page draws the form's three words as before, the first page the other
// two, and the structure fits both.
TEST_F(SharedResourcesRoundTrip, TheHostsTextDeletionOfASharedTaggedFormLeavesTheOtherPage)
{
    const std::vector<std::string> colours = {"0 0 0 rg", "0.5 g", "0 0 1 rg"};
    const std::string original = SharedTaggedForm(TSharing::TwoPages, colours, true, true).Bytes();
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(original);
    ASSERT_NE(opened.document, nullptr);
    AutoTypified::IPageObject* page = opened.document->GetPage(0);
    ASSERT_TRUE(WriteBack::RewritePage(page, [&](HC::IContent& content) {
        EXPECT_TRUE(QuillonExample::ApplyRewriteEdit(QuillonExample::TRewriteEdit::DeleteText, content, *page,
                                                     *opened.document));
    }));
    const fs::path output = folder / "deleted-text.pdf";
    ASSERT_TRUE(WriteBack::SaveChecked(*opened.document, output));
    const std::string written = QuillonTest::ReadWholeFile(output);
    EXPECT_EQ(StructureMisfits(written), std::vector<std::string>{});
    EXPECT_EQ(MarkedItems(written, 1), MarkedItems(original, 1));
    const std::string wanted =
        SharedTaggedForm(TSharing::TwoPages, {"", "0.5 g", "0 0 1 rg"}, true, true, "Fy").Bytes();
    EXPECT_EQ(DifferingPages(wanted, written), std::vector<std::string>{});
}

// The tagged form drawn from two pages, a span deleted on each (the first
// on the first page, the middle one on the second), both pages written back
// in either order: the page written first draws a form under a key of its
// own (3), the page written last, then the only one to draw the form's key,
// a form under that key, whose entries and references to the form read no
// longer name the span it deleted. Each page draws as edited in both
// renderers and the structure fits both.
TEST_F(SharedResourcesRoundTrip, ATaggedFormEditedOnBothPagesFitsTheStructureOfEach)
{
    const std::vector<std::string> colours = {"0 0 0 rg", "0.5 g", "0 0 1 rg"};
    const std::vector<std::string> first = {"", "0.5 g", "0 0 1 rg"};
    const std::vector<std::string> second = {"0 0 0 rg", "", "0 0 1 rg"};
    for (bool references : {true, false}) {
        for (bool firstPageFirst : {true, false}) {
            SCOPED_TRACE(std::string(references ? "references" : "plain MCIDs") +
                         (firstPageFirst ? ", first page written first" : ", second page written first"));
            const std::string original = SharedTaggedForm(TSharing::TwoPages, colours, references).Bytes();
            PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(original);
            ASSERT_NE(opened.document, nullptr);
            const auto render = [&](std::int32_t index) {
                return Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName)
                    ->RenderPage(opened.document->GetPage(index));
            };
            const Tsl::CPtr<HC::IContent> contents[] = {render(0), render(1)};
            // The first page's first span, the second page's middle one.
            EditFormItem(*contents[0], 1, TEdit::Delete);
            EditFormItem(*contents[1], 2, TEdit::Delete);
            for (std::int32_t index :
                 firstPageFirst ? std::vector<std::int32_t>{0, 1} : std::vector<std::int32_t>{1, 0}) {
                Tsl::CPtr<HC::IContentTransformer> transformer =
                    Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName);
                transformer->WriteToPage(contents[index].Get(),
                                         Tsl::CPtr<AutoTypified::IPageObject>(opened.document->GetPage(index)), false);
            }
            const fs::path output = folder / "both.pdf";
            ASSERT_TRUE(WriteBack::SaveChecked(*opened.document, output));
            const std::string written = QuillonTest::ReadWholeFile(output);
            EXPECT_EQ(StructureMisfits(written), std::vector<std::string>{});
            const std::int32_t firstKey = firstPageFirst ? 3 : 1;
            const std::int32_t secondKey = firstPageFirst ? 1 : 3;
            using TMarks = std::map<std::pair<std::int32_t, std::int32_t>, int>;
            EXPECT_EQ(MarkedItems(written, 0),
                      (TMarks{{{-1, 0}, 1}, {{-1, 1}, 1}, {{firstKey, 1}, 1}, {{firstKey, 2}, 1}}));
            EXPECT_EQ(MarkedItems(written, 1), (TMarks{{{-1, 0}, 1}, {{secondKey, 0}, 1}, {{secondKey, 2}, 1}}));
            if (references) {
                const std::string wanted =
                    SharedTaggedForm(TSharing::TwoPages, first, references, false, "Fy", second).Bytes();
                EXPECT_EQ(DifferingPages(wanted, written), std::vector<std::string>{});
            }
        }
    }
}

// The tagged form drawn by a page listed twice, a span deleted on one
// listing: the other listing draws the form as before and its structure
// fits it. The first listing keeps the page read and its structure, its
// form written under a key of its own (3); the second becomes a page of its
// own, which takes no structure along, nor does the form written for it.
TEST_F(SharedResourcesRoundTrip, AnEditOfATaggedFormOnAPageListedTwiceLeavesTheOtherListing)
{
    for (bool references : {true, false}) {
        for (std::int32_t listing : {0, 1}) {
            SCOPED_TRACE(std::string(references ? "references" : "plain MCIDs") + ", listing " +
                         std::to_string(listing + 1) + " edited");
            TTwoPages pages = SharedTaggedForm(TSharing::TwoPages, {"0 0 0 rg", "0.5 g", "0 0 1 rg"}, references);
            pages.listedTwice = true;
            const std::string original = pages.Bytes();
            ASSERT_EQ(StructureMisfits(original), std::vector<std::string>{});
            PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(original);
            ASSERT_NE(opened.document, nullptr);
            ASSERT_TRUE(WriteBack::RewritePage(opened.document->GetPage(listing),
                                               [](HC::IContent& content) { content.DeleteAt(1); }));
            const fs::path output = folder / "listed-twice.pdf";
            ASSERT_TRUE(WriteBack::SaveChecked(*opened.document, output));
            const std::string written = QuillonTest::ReadWholeFile(output);
            const std::int32_t other = 1 - listing;
            EXPECT_EQ(MarkedItems(written, other), MarkedItems(original, other));
            EXPECT_EQ(StructureMisfits(written), std::vector<std::string>{});
            PageListTest::TOpenedBytes saved = PageListTest::OpenBytes(written);
            ASSERT_NE(saved.document, nullptr);
            EXPECT_EQ(saved.document->GetPage(listing)->HasStructParents(), listing == 0);
            Tsl::CPtr<HC::CParentTree> tree(
                new HC::CParentTree(saved.document->GetTrailer()->GetRoot()->GetStructTreeRoot().Get()));
            for (std::int32_t mcid = 0; mcid < 3; ++mcid)
                EXPECT_NE(tree->GetEntry(1, mcid), nullptr) << "MCID " << mcid;
            EXPECT_EQ(tree->GetEntryCount(3), listing == 0 ? 3 : 0);
        }
    }
}

} // namespace
