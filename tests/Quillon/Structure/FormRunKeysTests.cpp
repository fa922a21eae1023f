// The StructParents keys of the forms a write-back makes of a kept form's
// items: a key names one content stream, also when the items part in two
// runs.
#include "Documents/PdfDocumentImpl.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "PageListTestSupport.h"
#include "SaveTestSupport.h"
#include "Structure/StructureElement.h"
#include "TaggedPagesSupport.h"
#include "Typified.MarkedContentReferenceDict.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.Type1FormDict.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace {

using namespace TaggedPages;

// One page (key 0) drawing the form Fm (object 20, key 1) whose H1 (MCID 0)
// and Span (MCID 1) are named by marked-content references with /Stm, then
// a square of its own, a P.
std::string PageDrawingAFormOfReferences()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R /MarkInfo << /Marked true >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents 0 /Resources << /XObject << "
                  "/Fm 20 0 R >> >> /Contents 5 0 R >>");
    pdf.Stream(5, "", "/Fm Do\n" + Square(0, "1 0 0", 10));
    pdf.Object(10, "<< /Type /StructTreeRoot /K 11 0 R /ParentTree 12 0 R /ParentTreeNextKey 2 >>");
    pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [13 0 R 14 0 R 15 0 R] >>");
    pdf.Object(12, "<< /Nums [0 [15 0 R] 1 [13 0 R 14 0 R]] >>");
    pdf.Object(13, "<< /Type /StructElem /S /H1 /P 11 0 R /Pg 3 0 R /K << /Type /MCR /Stm 20 0 R /MCID 0 >> >>");
    pdf.Object(14, "<< /Type /StructElem /S /Span /P 11 0 R /Pg 3 0 R /K << /Type /MCR /Stm 20 0 R /MCID 1 >> >>");
    pdf.Object(15, "<< /Type /StructElem /S /P /P 11 0 R /Pg 3 0 R /K 0 >>");
    pdf.Stream(20, "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /StructParents 1",
               "/H1 <</MCID 0>> BDC 0 0 1 rg 100 100 20 20 re f EMC\n"
               "/Span <</MCID 1>> BDC 0 1 1 rg 130 100 20 20 re f EMC\n");
    pdf.Table("/Size 21 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// For each form the page draws (as its content is read again), by its
// StructParents key: the element types the parent tree gives its MCIDs,
// each marked "named" when a marked-content reference of that element names
// the form's stream with the MCID.
std::map<std::int32_t, std::string> FormLinks(IPdfDocument& document, IPageObject* page)
{
    std::map<std::int32_t, std::string> links;
    Tsl::CPtr<IStructureTreeRootDict> root = document.GetTrailer()->GetRoot()->GetStructTreeRoot();
    Tsl::CPtr<HC::CParentTree> tree(new HC::CParentTree(root.Get()));
    Tsl::CPtr<HC::IContent> content = Interpret(page);
    std::set<std::int64_t> seen;
    for (std::int32_t i = 0; i < content->GetSize(); ++i) {
        const HC::CFormOccurrence* occurrence = HC::FormOccurrenceOf(content->GetAt(i));
        IType1FormDict* form = occurrence ? occurrence->form.Get() : nullptr;
        Tsl::CPtr<IPdfObject> object = form ? form->GetObject() : nullptr;
        if (!object || !form->HasStructParents() || !seen.insert(object->GetUniqueId()).second)
            continue;
        const std::int32_t key = form->GetStructParents();
        // A second form of the key shows as such.
        const bool shared = links.count(key) > 0;
        std::string& text = links[key];
        text += shared ? " | another form" : "";
        for (std::int32_t mcid = 0; mcid < tree->GetEntryCount(key); ++mcid) {
            Tsl::CPtr<IStructureTreeElementDict> element = tree->GetEntry(key, mcid);
            if (!element)
                continue;
            bool named = false;
            Tsl::CPtr<IStructureTreeElementChildrenArray> kids = element->GetK();
            for (std::int32_t k = 0; kids && k < kids->GetCount(); ++k) {
                Tsl::CPtr<IMarkedContentReferenceDict> mcr = kids->GetElementKind(k) == 2 ? kids->GetMCRAt(k) : nullptr;
                Tsl::CPtr<ITypifiedStream> stm = mcr && mcr->HasStm() ? mcr->GetStm() : nullptr;
                named = named || (stm && stm->GetObject() && stm->GetObject()->GetUniqueId() == object->GetUniqueId() &&
                                  mcr->GetMCID() == mcid);
            }
            text += " " + std::to_string(mcid) + ":" +
                    HC::CStructureElement::TypeName(static_cast<int>(element->GetS())).ToUtf8() +
                    (named ? " named" : "");
        }
    }
    return links;
}

} // namespace

// A form drawn by one page only, its first item moved to the end of the
// page: its items part in two runs, each written as a form of its own, and
// each form carries a key of its own whose entry names its element, whose
// reference names that form. After a save and a reopen the same holds.
TEST(FormRunKeys, ItemsOfAFormPartedInTwoRunsGiveEachFormItsKey)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PageDrawingAFormOfReferences());
    ASSERT_TRUE(opened.document);
    IPdfDocument& document = *opened.document;
    IPageObject* page = document.GetPage(0);
    Tsl::CPtr<HC::IContent> content = Interpret(page);
    ASSERT_EQ(content->GetSize(), 3);
    Tsl::CPtr<HC::IContentItem> moved(content->GetAt(0));
    content->DeleteAt(0);
    content->InsertAt(moved.Get(), content->GetSize(), true);
    std::string failure;
    ASSERT_TRUE(WriteBack(content.Get(), page, failure)) << failure;
    const std::map<std::int32_t, std::string> expected = {{1, " 1:Span named"}, {2, " 0:H1 named"}};
    EXPECT_EQ(FormLinks(document, page), expected);
    EXPECT_EQ(Misfits(document, page, *Interpret(page)), "");
    const std::string bytes =
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(&document), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
    PageListTest::TOpenedBytes saved = PageListTest::OpenBytes(bytes);
    ASSERT_TRUE(saved.document);
    EXPECT_EQ(FormLinks(*saved.document, saved.document->GetPage(0)), expected);
}
