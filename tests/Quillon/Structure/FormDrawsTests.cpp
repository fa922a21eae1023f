// What the pages draw, read once for the document and kept in step with
// the write-backs: a page written back is read again from what was written,
// and data changed since are parsed as they stand.
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObjectStream.h"
#include "PageListTestSupport.h"
#include "Structure/FormDraws.h"
#include "TaggedPagesSupport.h"
#include "Typified.ResourceDict.h"
#include "Typified.XObjectDict.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace TaggedPages;

std::int64_t FormId(IPdfDocument& document)
{
    Tsl::CPtr<IResourceDict> resources = document.GetPage(0)->GetResources();
    Tsl::CPtr<IXObjectDict> entry = resources ? resources->GetXObjectEntry(Tsl::CString("Fm")) : nullptr;
    Tsl::CPtr<IType1FormDict> form = entry ? entry->AsType1Form() : nullptr;
    Tsl::CPtr<IPdfObject> object = form ? form->GetObject() : nullptr;
    return object ? object->GetUniqueId() : 0;
}

} // namespace

// Every page draws the one form first; its first item deleted or moved to
// the end of the page on every page, each page's write-back writes forms of
// its own. What each page draws is asked after each write-back: the first
// read parses each page once and the form once, a page read again after its
// write-back is read from what was written, and the resources the form's
// items take from the page's are read once from the form, so that nothing
// more is parsed, at either size.
TEST(FormDraws, APageWrittenBackIsReadAgainWithoutParsingWhatWasWritten)
{
    const std::vector<std::pair<const char*, void (*)(HC::IContent&)>> edits = {
        {"delete", [](HC::IContent& content) { content.DeleteAt(0); }},
        {"move to the end",
         [](HC::IContent& content) {
             Tsl::CPtr<HC::IContentItem> first(content.GetAt(0));
             content.DeleteAt(0);
             content.InsertAt(first.Get(), content.GetSize(), true);
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        for (int pages : {40, 160}) {
            SCOPED_TRACE(pages);
            PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PagesDrawingASharedFormFirst(pages));
            ASSERT_TRUE(opened.document);
            IPdfDocument& document = *opened.document;
            const std::int64_t form = FormId(document);
            ASSERT_NE(form, 0);
            for (std::int32_t i = 0; i < pages; ++i) {
                Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(i));
                edit(*content);
                std::string failure;
                ASSERT_TRUE(WriteBack(content.Get(), document.GetPage(i), failure)) << failure;
                // The pages after it still draw the form read.
                EXPECT_EQ(HC::CFormDraws::Of(document)->PagesDrawingForm(form, 0), pages - 1 - i);
            }
            EXPECT_EQ(HC::CFormDraws::GetContentsParsed(document), pages + 2);
        }
    }
}

// A page's content written back, then its data replaced by other data: the
// page is read from the data as they stand.
TEST(FormDraws, DataChangedSinceTheirWriteAreParsedAgain)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PagesDrawingASharedFormFirst(3));
    ASSERT_TRUE(opened.document);
    IPdfDocument& document = *opened.document;
    const std::int64_t form = FormId(document);
    ASSERT_EQ(HC::CFormDraws::Of(document)->PagesDrawingForm(form, 0), 3);
    // Written back unchanged: the page draws the form still.
    Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(0));
    std::string failure;
    ASSERT_TRUE(WriteBack(content.Get(), document.GetPage(0), failure)) << failure;
    EXPECT_EQ(HC::CFormDraws::Of(document)->PagesDrawingForm(form, 0), 3);
    const std::int64_t parsed = HC::CFormDraws::GetContentsParsed(document);
    // Its data replaced by data that draw the form no more.
    IPageObject* page = document.GetPage(0);
    ASSERT_EQ(page->GetContentsCount(), 1);
    auto* data = dynamic_cast<CPdfObjectStream*>(page->GetContentsAt(0)->GetStream());
    ASSERT_NE(data, nullptr);
    const std::string square = "0 0 1 rg 10 10 20 20 re f\n";
    CByteArray bytes;
    bytes.Append(reinterpret_cast<const BYTE*>(square.data()), square.size());
    data->ReplaceDecodedData(bytes);
    HC::CFormDraws::NotePageWritten(document, page->GetUniqueId());
    EXPECT_EQ(HC::CFormDraws::Of(document)->PagesDrawingForm(form, 0), 2);
    EXPECT_EQ(HC::CFormDraws::GetContentsParsed(document), parsed + 1);
}

// The forms a page draws and their keys, read as a typed form reads them: a
// key that is a real holding a whole number or a reference to one counts;
// an entry whose /Type names another kind, a form with no object of its own
// and a form the content does not draw count for nothing; a form reached
// through the resources of a form (its own, by reference or not, or those it
// inherits where its own name no object) counts where the content draws it.
TEST(FormDraws, FormsAndKeysAreReadAsTheTypedFormsReadThem)
{
    struct TCase {
        const char* name;
        std::string resources;      // the page's XObject entries
        std::string content;        // the page's content
        std::string form;           // the entries of form 20
        std::string formContent;    // its content
        std::vector<int> drawnKeys; // the keys the page draws, 0 to 9
        bool drawsForm;             // whether the page draws form 20
    };
    const std::string inner = "/Type /XObject /Subtype /Form /BBox [0 0 9 9] /StructParents 7";
    const std::vector<TCase> cases = {
        {"a key", "/Fm 20 0 R", "/Fm Do", "/StructParents 3", "", {3}, true},
        {"a real key", "/Fm 20 0 R", "/Fm Do", "/StructParents 3.0", "", {3}, true},
        {"a key by reference", "/Fm 20 0 R", "/Fm Do", "/StructParents 30 0 R", "", {3}, true},
        {"a named whole", "/Fm 20 0 R", "/Fm Do", "/StructParent 5", "", {5}, true},
        {"another kind", "/Fm 20 0 R", "/Fm Do", "/StructParents 3 /Type /Pattern", "", {}, false},
        {"not drawn", "/Fm 20 0 R", "", "/StructParents 3", "", {}, false},
        {"a direct form", "/Fm << /Type /XObject /Subtype /Form /StructParents 3 >>", "/Fm Do", "", "", {}, false},
        {"an inner form", "/Fm 20 0 R", "/Fm Do", "/Resources << /XObject << /In 21 0 R >> >>", "/In Do", {7}, true},
        {"inner resources by reference", "/Fm 20 0 R", "/Fm Do", "/Resources 31 0 R", "/In Do", {7}, true},
        {"resources naming no object", "/Fm 20 0 R /In 21 0 R", "/Fm Do", "/Resources 33 0 R", "/In Do", {7}, true},
        {"inherited resources", "/Fm 20 0 R /In 21 0 R", "/Fm Do", "", "/In Do", {7}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QuillonTest::CPdfTextBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.Object(2, "<< /Type /Pages /Kids [100 0 R] /Count 1 >>");
        pdf.Object(100, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << " +
                            c.resources + " >> >> /Contents 101 0 R >>");
        pdf.Stream(101, "", c.content + "\n");
        pdf.Stream(20, "/Type /XObject /Subtype /Form /BBox [0 0 200 200] " + c.form, c.formContent + "\n");
        pdf.Stream(21, inner, "0 0 9 9 re f\n");
        pdf.Object(30, "3");
        pdf.Object(31, "<< /XObject << /In 21 0 R >> >>");
        pdf.Table("/Size 40 /Root 1 0 R");
        pdf.StartXref();
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(pdf.Text());
        ASSERT_TRUE(opened.document);
        IPdfDocument& document = *opened.document;
        const std::shared_ptr<const HC::CFormDraws> draws = HC::CFormDraws::Of(document);
        std::vector<int> keys;
        for (int key = 0; key < 10; ++key)
            if (draws->PagesDrawingKey(key, 0) > 0)
                keys.push_back(key);
        EXPECT_EQ(keys, c.drawnKeys);
        Tsl::CPtr<IResourceDict> resources = document.GetPage(0)->GetResources();
        Tsl::CPtr<IXObjectDict> entry = resources ? resources->GetXObjectEntry(Tsl::CString("Fm")) : nullptr;
        Tsl::CPtr<IPdfObject> object = entry ? entry->GetObject() : nullptr;
        EXPECT_EQ(object && draws->PagesDrawingForm(object->GetUniqueId(), 0) > 0, c.drawsForm);
    }
}
