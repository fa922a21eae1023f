// The content transformer: high-level content written back into the content
// stream of a page or form, with the clip levels and marked content brought
// up to each item, and the page changed only once the new content is built.
#include "CorpusManifest.h"
#include "ErrorTestSupport.h"
#include "Highlevel/HighlevelContentTransformer.h"
#include "Objects/PdfObjectStream.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "Quillon/ContentItems.h"
#include "Quillon/Document.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Quillon/HighlevelTransformer.h"
#include "Quillon/PdfServices.h"
#include "Quillon/PdfWarningCallback.h"
#include "Tsl/File.h"
#include "PixelTestSupport.h"
#include "SaveTestSupport.h"
#include "Typified.FontDict.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.XObjectDict.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfOutputPrecisionParams.h"
#include "Values/PdfValueToStringConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
namespace HC = HighlevelContent;

struct TStream {
    std::int32_t number;
    std::string entries;
    std::string data;
};

// A one-page file: the page's entries beside Type and Parent, the page
// content, and more stream objects numbered from 10 on; the parent carries
// parentEntries.
std::string PageFile(const std::string& pageEntries, const std::string& content,
                     const std::vector<TStream>& streams = {}, const std::string& parentEntries = "")
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 " + parentEntries + " >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] " + pageEntries + " >>");
    pdf.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Stream(5, "", content);
    for (const TStream& stream : streams)
        pdf.Stream(stream.number, stream.entries, stream.data);
    pdf.Table("/Size 40 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}


// The operators of content-stream text, in order (operands passed over).
std::vector<std::string> Operators(const std::string& text)
{
    std::vector<std::string> ops;
    std::size_t i = 0;
    const auto isDelimiter = [](char c) { return std::string("()<>[]{}/%").find(c) != std::string::npos; };
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == '[' || c == ']' || c == '{' || c == '}') {
            ++i;
        } else if (c == '(') {
            std::int32_t depth = 0;
            for (; i < text.size(); ++i) {
                if (text[i] == '\\') {
                    ++i;
                    continue;
                }
                if (text[i] == '(')
                    ++depth;
                if (text[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
        } else if (c == '<' && i + 1 < text.size() && text[i + 1] == '<') {
            i += 2;
        } else if (c == '>' && i + 1 < text.size() && text[i + 1] == '>') {
            i += 2;
        } else if (c == '<') {
            i = text.find('>', i);
            i = i == std::string::npos ? text.size() : i + 1;
        } else if (c == '%') {
            i = text.find('\n', i);
        } else {
            std::size_t end = i + 1;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && !isDelimiter(text[end]))
                ++end;
            const std::string word = text.substr(i, end - i);
            if (c != '/' && !std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != '.' &&
                word != "true" && word != "false" && word != "null") {
                ops.push_back(word);
                if (word == "ID") {
                    const std::size_t ei = text.find("EI", end);
                    end = ei == std::string::npos ? text.size() : ei;
                }
            }
            i = end;
        }
    }
    return ops;
}

// The operators of the set, in order.
std::string OperatorsOf(const std::string& text, const std::set<std::string>& wanted)
{
    std::string out;
    for (const std::string& op : Operators(text))
        if (wanted.count(op))
            out += (out.empty() ? "" : " ") + op;
    return out;
}

// Whether q/Q and the marked-content operators nest: never below zero, zero
// at the end.
bool Balanced(const std::string& text)
{
    std::int32_t saves = 0;
    std::int32_t marked = 0;
    for (const std::string& op : Operators(text)) {
        if (op == "q")
            ++saves;
        if (op == "Q" && --saves < 0)
            return false;
        if (op == "BDC" || op == "BMC")
            ++marked;
        if (op == "EMC" && --marked < 0)
            return false;
    }
    return saves == 0 && marked == 0;
}

const std::string StandardPage = "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R";

std::string Normalised(const std::string& text)
{
    std::istringstream in(text);
    std::string word;
    std::string out;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

class ContentTransformerTest : public ::testing::Test {
protected:
    AutoTypified::IPageObject* Open(const std::string& bytes)
    {
        m_opened = PageListTest::OpenBytes(bytes);
        EXPECT_NE(m_opened.document, nullptr);
        return m_opened.document ? m_opened.document->GetPage(0) : nullptr;
    }
    CPdfDocument& Document() { return *Tsl::CheckedCast<CPdfDocument>(m_opened.document.Get()); }
    static Tsl::CPtr<HC::IContent> Render(AutoTypified::IPageObject* page)
    {
        Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
        return renderer->RenderPage(page);
    }
    static Tsl::CPtr<HC::IContentTransformer> NewTransformer()
    {
        return Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName);
    }
    static std::string StreamText(AutoTypified::ITypifiedStream* stream)
    {
        auto* data = stream ? dynamic_cast<CPdfObjectStream*>(stream->GetStream()) : nullptr;
        CByteArray bytes;
        if (data)
            data->ReadDecodedData(bytes, 1 << 20);
        return std::string(bytes.begin(), bytes.end());
    }
    static std::vector<std::string> StreamTexts(AutoTypified::IPageObject& page)
    {
        std::vector<std::string> texts;
        for (std::int32_t i = 0; i < page.GetContentsCount(); ++i)
            texts.push_back(Normalised(StreamText(page.GetContentsAt(i).Get())));
        return texts;
    }
    // The page as PDF text (references resolved two levels deep) and the
    // data of its content streams.
    std::string Snapshot(AutoTypified::IPageObject& page)
    {
        auto* typified = dynamic_cast<AutoTypified::CTypifiedItem*>(&page);
        CPdfValueToStringConverter converter(CPdfValueToStringConverter::LayoutOneLine, page.GetDocument(), false,
                                             CPdfValueToStringConverter::LineBreakLf);
        Tsl::CString text;
        converter.Convert(text, typified->GetDictionary());
        std::string snapshot(text.c_str());
        for (const std::string& data : StreamTexts(page))
            snapshot += "\n--\n" + data;
        return snapshot;
    }
    static std::vector<std::string> ProcSet(AutoTypified::IResourceDict& resources)
    {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < resources.GetProcSetCount(); ++i)
            names.push_back(std::to_string(resources.GetProcSetAt(i)));
        return names;
    }
    std::string SaveAndCheck()
    {
        const std::string saved = SaveTest::Save(&Document(), SaveTest::ReadableParams().Get());
        SaveTest::ExpectQpdfClean(saved);
        return saved;
    }

    // The page's content interpreted and written back unchanged: the new
    // stream's text.
    std::string WriteBack(const std::string& content, const std::string& resources = "",
                          const std::vector<TStream>& streams = {})
    {
        AutoTypified::IPageObject* page = Open(PageFile(
            "/Resources << /Font << /F1 4 0 R >> " + resources + " >> /Contents 5 0 R", content, streams));
        if (!page)
            return std::string();
        Tsl::CPtr<HC::IContent> items = Render(page);
        NewTransformer()->WriteToPage(items.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
        EXPECT_EQ(page->GetContentsCount(), 1);
        const std::string text = StreamText(page->GetContentsAt(0).Get());
        EXPECT_TRUE(Balanced(text)) << text;
        SaveAndCheck();
        return text;
    }

    PageListTest::TOpenedBytes m_opened;
};

const std::vector<std::string> RebuiltProcSet = {std::to_string(ResourceDictProcSet_PDF),
                                                 std::to_string(ResourceDictProcSet_Text),
                                                 std::to_string(ResourceDictProcSet_ImageC),
                                                 std::to_string(ResourceDictProcSet_ImageB)};

TEST_F(ContentTransformerTest, CreatedByItsRegisteredName)
{
    Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(Tsl::CUnicodeString(HC::ContentTransformerClassName));
    auto* transformer = dynamic_cast<HC::IContentTransformer*>(object.Get());
    ASSERT_NE(transformer, nullptr);
    EXPECT_EQ(transformer->GetTextMode(), 1);
    EXPECT_FALSE(transformer->GetAdaptivePrecision());
    transformer->SetTextMode(0);
    transformer->SetAdaptivePrecision(true);
    EXPECT_EQ(transformer->GetTextMode(), 0);
    EXPECT_TRUE(transformer->GetAdaptivePrecision());
}

// An empty content (or one of placeholders only): q Q when it is wrapped,
// nothing otherwise; ProcSet rebuilt; StructParents follow the content.
TEST_F(ContentTransformerTest, EmptyContentAndPlaceholders)
{
    struct TCase {
        const char* name;
        bool wrap;
        std::int32_t placeholders;
        std::string expected;
    };
    const std::vector<TCase> cases = {
        {"wrapped", true, 0, "q Q"},
        {"not wrapped", false, 0, ""},
        {"placeholders wrapped", true, 3, "q Q"},
        {"placeholders not wrapped", false, 2, ""},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        AutoTypified::IPageObject* page =
            Open(PageFile(StandardPage + " /ProcSet [/PDF] /StructParents 4", "0 0 10 10 re f"));
        ASSERT_NE(page, nullptr);
        Tsl::CPtr<HC::IContent> content = Render(page);
        content->DeleteAll();
        for (std::int32_t i = 0; i < test.placeholders; ++i) {
            Tsl::CPtr<HC::IContentItem> placeholder =
                Tsl::CreateObject<HC::IContentItem>(HC::PlaceholderItemClassName);
            content->InsertAt(placeholder.Get(), content->GetSize(), false);
        }
        content->SetWrapInGraphicsState(test.wrap);
        content->SetStructParents(-1);
        NewTransformer()->WriteToPage(content.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
        EXPECT_EQ(StreamTexts(*page), std::vector<std::string>{test.expected});
        EXPECT_FALSE(page->HasStructParents());
        Tsl::CPtr<AutoTypified::IResourceDict> resources = page->GetResources();
        ASSERT_TRUE(resources);
        EXPECT_EQ(ProcSet(*resources), RebuiltProcSet);
        EXPECT_TRUE(resources->GetFontEntry("F1"));
        SaveAndCheck();
    }
}

TEST_F(ContentTransformerTest, StructParentsFollowTheContent)
{
    AutoTypified::IPageObject* page = Open(PageFile(StandardPage, ""));
    ASSERT_NE(page, nullptr);
    Tsl::CPtr<HC::IContent> content = Render(page);
    content->SetTrackStructure(false);
    content->SetStructParents(7);
    NewTransformer()->WriteToPage(content.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
    ASSERT_TRUE(page->HasStructParents());
    EXPECT_EQ(page->GetStructParents(), 7);
}

// With replaceResources the page's own resources go, but what the new content
// names of them comes along: the forms of form items and the property lists
// of marked content.
TEST_F(ContentTransformerTest, ReplacedResourcesHoldOnlyWhatTheContentNames)
{
    AutoTypified::IPageObject* page = Open(PageFile(
        "/Resources << /Font << /F1 4 0 R >> /XObject << /Fm7 10 0 R /Unused 10 0 R >> "
        "/Properties << /oc1 << /Type /OCG /Name (Layer) >> /oc2 << /Type /OCG /Name (Other) >> >> >> "
        "/Contents 5 0 R",
        "/OC /oc1 BDC 0 0 10 10 re f EMC",
        {{10, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 5 5 re f"}}));
    ASSERT_NE(page, nullptr);
    Tsl::CPtr<HC::IContent> content = Render(page);
    ASSERT_EQ(content->GetSize(), 1);
    Tsl::CPtr<HC::IFormItem> form = Tsl::CreateObject<HC::IFormItem>(HC::FormItemClassName);
    form->SetGraphicState(content->GetAt(0)->GetGraphicState()->Clone().Get());
    form->SetFormName("Fm7");
    content->InsertAt(form.Get(), 1, false);
    NewTransformer()->WriteToPage(content.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), true);
    Tsl::CPtr<AutoTypified::IResourceDict> resources = page->GetResources();
    ASSERT_TRUE(resources);
    EXPECT_EQ(ProcSet(*resources), RebuiltProcSet);
    EXPECT_FALSE(resources->HasFont());
    EXPECT_TRUE(resources->GetXObjectEntry("Fm7"));
    EXPECT_FALSE(resources->GetXObjectEntry("Unused"));
    auto* dictionary = dynamic_cast<AutoTypified::CTypifiedItem*>(resources.Get())->GetDictionary();
    CPdfDictionary* properties = dictionary->GetResolvedValue("Properties", page->GetDocument())
                                     ->GetResolvedDictionary(page->GetDocument());
    ASSERT_NE(properties, nullptr);
    EXPECT_TRUE(properties->HasKey("oc1"));
    EXPECT_FALSE(properties->HasKey("oc2"));
    const std::string text = StreamText(page->GetContentsAt(0).Get());
    EXPECT_EQ(OperatorsOf(text, {"BDC", "EMC", "Do"}), "BDC EMC Do") << text;
    SaveAndCheck();
}

// A page that inherits its resources keeps them: the new Resources of its own
// start as a copy of the inherited ones.
TEST_F(ContentTransformerTest, InheritedResourcesAreKept)
{
    AutoTypified::IPageObject* page =
        Open(PageFile("/Contents 5 0 R", "", {}, "/Resources << /Font << /F1 4 0 R >> >>"));
    ASSERT_NE(page, nullptr);
    Tsl::CPtr<HC::IContent> content = Render(page);
    NewTransformer()->WriteToPage(content.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
    Tsl::CPtr<AutoTypified::IResourceDict> resources = page->GetResources();
    ASSERT_TRUE(resources);
    EXPECT_TRUE(resources->GetFontEntry("F1"));
    EXPECT_EQ(ProcSet(*resources), RebuiltProcSet);
    SaveAndCheck();
}

TEST_F(ContentTransformerTest, ThreeContentStreamsBecomeOne)
{
    AutoTypified::IPageObject* page =
        Open(PageFile("/Resources << >> /Contents [5 0 R 10 0 R 11 0 R]", "", {{10, "", ""}, {11, "", ""}}));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetContentsCount(), 3);
    Tsl::CPtr<HC::IContent> content = Tsl::CreateObject<HC::IContent>(HC::HighlevelContentClassName);
    content->SetDocument(&Document());
    NewTransformer()->WriteToPage(content.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
    EXPECT_EQ(page->GetContentsCount(), 1);
    SaveAndCheck();
}

TEST_F(ContentTransformerTest, FormStructParentFollowsTheContent)
{
    AutoTypified::IPageObject* page = Open(PageFile(
        "/Resources << /XObject << /Fm1 10 0 R >> >> /Contents 5 0 R", "/Fm1 Do",
        {{10, "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /StructParent 3 /Resources << >>", "0 0 5 5 re f"}}));
    ASSERT_NE(page, nullptr);
    Tsl::CPtr<AutoTypified::IResourceDict> resources = page->GetResources();
    Tsl::CPtr<AutoTypified::IXObjectDict> xobject = resources->GetXObjectEntry("Fm1");
    ASSERT_TRUE(xobject);
    Tsl::CPtr<AutoTypified::IType1FormDict> form = xobject->AsType1Form();
    ASSERT_TRUE(form);
    for (const std::int32_t key : {7, -1}) {
        SCOPED_TRACE(key);
        Tsl::CPtr<HC::IContent> content = Tsl::CreateObject<HC::IContent>(HC::HighlevelContentClassName);
        content->SetDocument(&Document());
        content->SetStructParents(key);
        NewTransformer()->WriteToForm(content.Get(), form, false);
        if (key == -1) {
            EXPECT_FALSE(form->HasStructParent());
        } else {
            ASSERT_TRUE(form->HasStructParent());
            EXPECT_EQ(form->GetStructParent(), key);
        }
        EXPECT_EQ(Normalised(StreamText(form->GetStream().Get())), "q Q");
        EXPECT_EQ(ProcSet(*form->GetResources()), RebuiltProcSet);
    }
    SaveAndCheck();
}

TEST_F(ContentTransformerTest, SecondUseIsRefused)
{
    AutoTypified::IPageObject* page = Open(PageFile(StandardPage, ""));
    ASSERT_NE(page, nullptr);
    Tsl::CPtr<HC::IContent> content = Render(page);
    Tsl::CPtr<HC::IContentTransformer> transformer = NewTransformer();
    transformer->WriteToPage(content.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
    ErrorTest::ExpectInternalError(
        [&] { transformer->WriteToPage(content.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false); });
    ErrorTest::ExpectInternalError([&] { transformer->WriteToPage(nullptr, nullptr, false); });
}

// An item whose writing fails leaves the page as it was: its Resources,
// ProcSet, StructParents and Contents.
TEST_F(ContentTransformerTest, FailedWriteLeavesThePageAsItWas)
{
    const std::string content =
        "1 0 0 RG 0 0 10 10 re S /GS1 gs BT /F1 12 Tf 10 10 Td (Hi) Tj ET 0.5 g 20 20 5 5 re f";
    for (const bool unknownForm : {false, true}) {
        for (const bool replaceResources : {false, true}) {
            SCOPED_TRACE(std::string(unknownForm ? "unknown form" : "text mode") +
                         (replaceResources ? ", resources replaced" : ""));
            AutoTypified::IPageObject* page = Open(PageFile(
                "/Resources << /Font << /F1 4 0 R >> /ExtGState << /GS1 << /CA 0.5 >> >> >> /Contents 5 0 R "
                "/StructParents 2",
                content));
            ASSERT_NE(page, nullptr);
            Tsl::CPtr<HC::IContent> items = Render(page);
            ASSERT_EQ(items->GetSize(), 3);
            items->SetStructParents(-1);
            Tsl::CPtr<HC::IContentTransformer> transformer = NewTransformer();
            if (unknownForm) {
                // A form item of a name the resources lack, after the
                // other items.
                Tsl::CPtr<HC::IFormItem> form = Tsl::CreateObject<HC::IFormItem>(HC::FormItemClassName);
                form->SetGraphicState(items->GetAt(0)->GetGraphicState()->Clone().Get());
                form->SetFormName("Fm9");
                items->InsertAt(form.Get(), items->GetSize(), false);
            } else {
                // A text mode the text writer refuses, once the path has
                // been written.
                transformer->SetTextMode(2);
            }
            const std::string before = Snapshot(*page);
            bool failed = false;
            try {
                transformer->WriteToPage(items.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), replaceResources);
            } catch (Tsl::CException* error) {
                Tsl::CExceptionHolder holder(error);
                failed = true;
            }
            EXPECT_TRUE(failed);
            EXPECT_EQ(Snapshot(*page), before);
            // The transformer that failed half-way is spent.
            ErrorTest::ExpectInternalError([&] {
                transformer->WriteToPage(items.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
            });
            EXPECT_EQ(Snapshot(*page), before);
            SaveAndCheck();
        }
    }
}

// Clip levels: a clip costs no q/Q until the level closes; then q goes where
// the level began and Q after it. Marked content opens and closes only where
// the items' stacks differ.
TEST_F(ContentTransformerTest, ClipLevelsAndMarkedContent)
{
    struct TCase {
        const char* name;
        std::string content;
        std::string expected;
    };
    const std::set<std::string> shown = {"q", "Q", "re", "W", "W*", "n", "f", "S", "BDC", "BMC", "EMC",
                                         "MP", "DP", "BT", "ET", "BX", "EX", "Do"};
    const std::vector<TCase> cases = {
        {"one clip for two items", "q 0 0 50 50 re W n 0 0 10 10 re f 20 20 10 10 re f Q",
         "q re W n re f re f Q"},
        {"a clip closed for an unclipped item", "q 0 0 50 50 re W n 0 0 10 10 re f Q 20 20 10 10 re f",
         "q q re W n re f Q re f Q"},
        {"the outer level stays", "q 0 0 90 90 re W n q 0 0 50 50 re W n 1 1 2 2 re f Q q 5 5 50 50 re W n "
                                  "3 3 2 2 re f Q Q",
         "q re W n q re W n re f Q re W n re f Q"},
        {"re W f keeps its fill", "0 0 50 50 re W f 60 60 10 10 re f", "q re f re W n re f Q"},
        {"re W S keeps its stroke", "0 0 50 50 re W S 60 60 10 10 re f", "q re S re W n re f Q"},
        {"marked content closed before the next item", "/Span <</MCID 0>> BDC 0 0 10 10 re f EMC 20 20 5 5 re f",
         "q BDC re f EMC re f Q"},
        {"marked content kept", "/Span BMC 0 0 10 10 re f 20 20 5 5 re f EMC", "q BMC re f re f EMC Q"},
        {"a point again for each item", "/P BMC /X MP 0 0 10 10 re f EMC",
         "q BMC MP re f EMC Q"},
        {"each item its own compatibility section", "BX 0 0 10 10 re f 20 20 5 5 re f EX",
         "q BX re f EX BX re f EX Q"},
        {"a path after text is not marked inside the text object",
         "BT /F1 12 Tf 10 10 Td (A) Tj ET /Artifact BMC 0 0 10 10 re f EMC", "q BT ET BMC re f EMC Q"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string text = WriteBack(test.content);
        EXPECT_EQ(OperatorsOf(text, shown), test.expected) << text;
    }
}

// The number of times the text holds the word.
std::int32_t CountOf(const std::string& text, const std::string& word)
{
    std::int32_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

// The glyph origins of the content's text runs, in order.
std::vector<CPdfPoint> GlyphOrigins(HC::IContent& content)
{
    std::vector<CPdfPoint> origins;
    for (std::int32_t i = 0; i < content.GetSize(); ++i) {
        if (content.GetAt(i)->GetType() != HC::ContentItemKind_TextRun)
            continue;
        HC::ITextRun* run = content.GetAt(i)->AsTextRun();
        for (std::int32_t g = 0; g < run->GetGlyphCount(); ++g)
            origins.push_back(run->GetGlyph(g)->GetOrigin());
    }
    return origins;
}

// A sequence opened inside a text object, whose items go on past the end of
// that text object (a host moved a run of it, so that a cm ends the text
// object; a path of the sequence follows; the text object holding it began
// with text outside it), is written once, outside the text object, and
// encloses all its items: its marked-content id stands in one sequence.
TEST_F(ContentTransformerTest, ASequenceOpenedInATextObjectStaysWhole)
{
    struct TCase {
        const char* name;
        std::string content;
        std::int32_t moved; // the item a host moves, or -1
        std::vector<std::int32_t> depths;
    };
    const std::vector<TCase> cases = {
        {"a moved run of the sequence",
         "BT /F1 12 Tf 10 150 Td (x) Tj /Span <</MCID 0>> BDC 40 0 Td (yy) Tj 0 -20 Td (zz) Tj EMC ET",
         2,
         {0, 1, 1}},
        {"a path of the sequence after its text",
         "BT /F1 12 Tf 10 150 Td (x) Tj ET /P <</MCID 0>> BDC BT 40 150 Td (yy) Tj ET 10 10 m 100 100 l S EMC",
         -1,
         {0, 1, 1}},
        {"the sequence opened first in the text object",
         "BT /F1 12 Tf 10 150 Td (x) Tj ET /P <</MCID 0>> BDC BT /F1 10 Tf 40 150 Td (yy) Tj ET 10 10 m 100 100 l "
         "S EMC",
         -1,
         {0, 1, 1}},
        {"nested sequences, the inner one ending with the text",
         "BT /F1 12 Tf 10 150 Td (x) Tj ET /P <</MCID 0>> BDC BT 40 150 Td /Span <</MCID 1>> BDC (yy) Tj EMC ET "
         "10 10 m 100 100 l S EMC",
         -1,
         {0, 2, 1}},
        {"a compatibility section after the sequence's text",
         "BT /F1 12 Tf 10 150 Td (x) Tj /Span <</MCID 0>> BDC 40 0 Td (yy) Tj ET BX 10 10 m 100 100 l S EX EMC",
         -1,
         {0, 1, 1}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        AutoTypified::IPageObject* page = Open(PageFile(StandardPage, test.content));
        ASSERT_NE(page, nullptr);
        Tsl::CPtr<HC::IContent> items = Render(page);
        ASSERT_EQ(items->GetSize(), static_cast<std::int32_t>(test.depths.size()));
        if (test.moved >= 0)
            items->GetAt(test.moved)->Transform(CPdfMatrix{{1, 0, 0, 1, 5, -30}});
        const std::vector<CPdfPoint> expected = GlyphOrigins(*items);
        NewTransformer()->WriteToPage(items.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
        const std::string text = StreamText(page->GetContentsAt(0).Get());
        EXPECT_TRUE(Balanced(text)) << text;
        EXPECT_EQ(CountOf(text, "/MCID 0"), 1) << text;
        Tsl::CPtr<HC::IContent> again = Render(page);
        ASSERT_EQ(again->GetSize(), static_cast<std::int32_t>(test.depths.size())) << text;
        for (std::size_t i = 0; i < test.depths.size(); ++i) {
            HC::IMarkedContentItems* marked = again->GetAt(static_cast<std::int32_t>(i))->GetMarkedContentItems();
            EXPECT_EQ(marked ? marked->GetSize() : 0, test.depths[i]) << i << ": " << text;
        }
        const std::vector<CPdfPoint> origins = GlyphOrigins(*again);
        ASSERT_EQ(origins.size(), expected.size()) << text;
        for (std::size_t i = 0; i < origins.size(); ++i) {
            EXPECT_NEAR(origins[i].X, expected[i].X, 0.01) << i << ": " << text;
            EXPECT_NEAR(origins[i].Y, expected[i].Y, 0.01) << i << ": " << text;
        }
        SaveAndCheck();
    }
}

// An item back at the CTM that a turning cm left returns to it with Q (the
// q goes where the turn began), not with a cm back, which would leave the
// rounding of both in the CTM. What the Q restores is written again only
// where the item needs it: a path needs no text state.
TEST_F(ContentTransformerTest, AQReturnsToTheCtmBeforeATurn)
{
    struct TCase {
        const char* name;
        std::string content;
        std::string expected;
    };
    const std::set<std::string> shown = {"q", "Q", "cm", "BT", "ET", "Tf", "S", "f", "re", "W", "n"};
    const std::vector<TCase> cases = {
        {"turned text, then a path upright", "q 0 1 -1 0 100 50 cm BT /F1 12 Tf 0 0 Td (A) Tj ET Q 10 10 m 50 10 l S",
         "q q cm BT Tf ET Q S Q"},
        {"a moved path after a turned one", "q 0 1 -1 0 100 50 cm 0 0 m 9 9 l S Q 1 0 0 1 5 5 cm 10 10 m 50 10 l S",
         "q q cm S Q cm S Q"},
        {"a scaled image box, then text", "q 50 0 0 20 10 10 cm 0 0 1 1 re f Q BT /F1 12 Tf 10 100 Td (A) Tj ET",
         "q q cm re f Q BT Tf ET Q"},
        {"turned paths under a clip that stays",
         "0 0 200 200 re W n q 0 1 -1 0 100 50 cm 0 0 m 9 9 l S Q 10 10 m 50 10 l S", "q re W n q cm S Q S Q"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string text = WriteBack(test.content);
        EXPECT_EQ(OperatorsOf(text, shown), test.expected) << text;
    }
}

// A clip path in effect for text written in a clipping mode: the glyphs set
// the clip at the end of their text object, and the path drawn after it is
// drawn inside that clip.
TEST_F(ContentTransformerTest, TextClipBecomesALevel)
{
    AutoTypified::IPageObject* page = Open(PageFile(
        StandardPage, "BT /F1 40 Tf 7 Tr 10 10 Td (AB) Tj ET 0 0 100 100 re f BT /F1 12 Tf 0 Tr 5 150 Td (C) Tj ET"));
    ASSERT_NE(page, nullptr);
    Tsl::CPtr<HC::IContent> items = Render(page);
    NewTransformer()->WriteToPage(items.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
    const std::string text = StreamText(page->GetContentsAt(0).Get());
    EXPECT_TRUE(Balanced(text)) << text;
    Tsl::CPtr<HC::IContent> again = Render(page);
    ASSERT_EQ(again->GetSize(), 3) << text;
    EXPECT_EQ(again->GetAt(1)->GetType(), HC::ContentItemKind_VectorGraphics);
    HC::IClipRegion* region = again->GetAt(1)->GetGraphicState()->GetClipRegion();
    ASSERT_NE(region, nullptr);
    ASSERT_EQ(region->GetSize(), 1) << text;
    EXPECT_EQ(region->GetAt(0)->GetType(), HC::ClipPathText);
    SaveAndCheck();
}

// Each transformer writes its numbers in its own precision, and the
// process-wide mode stays as it was.
TEST_F(ContentTransformerTest, PrecisionIsTheTransformersOwn)
{
    const std::string content = "0 0 m 123.456789123 45.987654321 l S";
    std::vector<std::string> texts;
    for (const bool adaptive : {false, true, false}) {
        AutoTypified::IPageObject* page = Open(PageFile(StandardPage, content));
        ASSERT_NE(page, nullptr);
        Tsl::CPtr<HC::IContent> items = Render(page);
        Tsl::CPtr<HC::IContentTransformer> transformer = NewTransformer();
        transformer->SetAdaptivePrecision(adaptive);
        transformer->WriteToPage(items.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
        texts.push_back(StreamText(page->GetContentsAt(0).Get()));
        EXPECT_EQ(CPdfOutputPrecisionParams::GetInstance()->GetMode(), CPdfOutputPrecisionParams::ModeFixed);
    }
    EXPECT_NE(texts[0].find("123.456789123"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1].find("123.456789123"), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("123.46"), std::string::npos) << texts[1];
    EXPECT_EQ(texts[0], texts[2]);
}

// A content not wrapped whose first clip level closes before a form item
// (q Do Q) stays as written: the leading q and the trailing Q are not a
// wrapping pair to take away.
TEST_F(ContentTransformerTest, UnwrappedContentKeepsItsOwnPairs)
{
    AutoTypified::IPageObject* page =
        Open(PageFile("/Resources << /XObject << /Fm7 10 0 R >> >> /Contents 5 0 R",
                      "q 0 0 50 50 re W n 0 0 10 10 re f Q /Fm7 Do",
                      {{10, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 5 5 re f"}}));
    ASSERT_NE(page, nullptr);
    Tsl::CPtr<HC::IContent> items = Render(page);
    ASSERT_GE(items->GetSize(), 1);
    Tsl::CPtr<HC::IFormItem> form = Tsl::CreateObject<HC::IFormItem>(HC::FormItemClassName);
    ASSERT_TRUE(form);
    Tsl::CPtr<HC::IGraphicState> state = Tsl::CreateObject<HC::IGraphicState>(HC::GraphicStateClassName);
    form->SetGraphicState(state.Get());
    form->SetFormName("Fm7");
    // The first item only (the form's own path is passed over), then the form.
    while (items->GetSize() > 1)
        items->DeleteAt(items->GetSize() - 1);
    items->InsertAt(form.Get(), 1, false);
    items->SetWrapInGraphicsState(false);
    NewTransformer()->WriteToPage(items.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
    const std::string text = StreamText(page->GetContentsAt(0).Get());
    EXPECT_TRUE(Balanced(text)) << text;
    EXPECT_EQ(OperatorsOf(text, {"q", "Q", "re", "W", "n", "f", "Do"}), "q re W n re f Q q Do Q") << text;
    SaveAndCheck();
}

// The page drawn by pdftoppm at 72 dpi: the samples of the PPM.
std::string Draw(const std::string& bytes)
{
    const SaveTest::CTempPdf file(bytes);
    const std::filesystem::path out = file.Path().string() + ".ppm";
    const RoundTrip::TToolRun run = RoundTrip::RunTool(
        {PixelTest::PdfToPpm(), "-q", "-r", "72", "-singlefile", file.Path().string(), file.Path().string()}, 60.0);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(out, std::ios::binary);
    std::string ppm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code error;
    std::filesystem::remove(out, error);
    return ppm;
}

// The pixels of two drawings that differ by more than 16 in a channel.
std::size_t DifferentPixels(const std::string& a, const std::string& b)
{
    const PixelTest::TPpmHeader ha = PixelTest::ReadPpmHeader(a);
    const PixelTest::TPpmHeader hb = PixelTest::ReadPpmHeader(b);
    EXPECT_EQ(ha.width, hb.width);
    EXPECT_EQ(ha.height, hb.height);
    std::size_t different = 0;
    for (int y = 0; y < ha.height && y < hb.height; ++y)
        for (int x = 0; x < ha.width && x < hb.width; ++x) {
            const PixelTest::TPixel p = PixelTest::PixelAt(a, x, y);
            const PixelTest::TPixel q = PixelTest::PixelAt(b, x, y);
            if (std::abs(p.r - q.r) > 16 || std::abs(p.g - q.g) > 16 || std::abs(p.b - q.b) > 16)
                ++different;
        }
    return different;
}

// Written back unchanged, a page draws as it did: clips made by paths that
// also paint, by text in clipping modes before and after painted text, and
// clips inside marked content.
TEST_F(ContentTransformerTest, WrittenBackPageDrawsTheSame)
{
    struct TCase {
        const char* name;
        std::string content;
        std::string resources = "";
    };
    const std::vector<TCase> cases = {
        {"re W f", "0 0 1 rg 20 20 100 100 re W f 1 0 0 rg 60 60 200 100 re f"},
        {"re W f half transparent", "/A gs 0 0 1 rg 20 20 100 100 re W f 1 0 0 rg 60 60 200 100 re f",
         "/ExtGState << /A << /ca 0.5 >> >>"},
        {"text after a text clip is clipped",
         "BT /F1 90 Tf 10 40 Td 7 Tr (AB) Tj ET BT /F1 120 Tf 0 20 Td 0 Tr 0 0 1 rg (W) Tj ET"},
        {"text clip", "BT /F1 60 Tf 7 Tr 20 80 Td (AB) Tj ET 1 0 0 rg 0 0 300 200 re f"},
        {"painted text then clipping text in one text object",
         "BT /F1 50 Tf 10 40 Td (A) Tj 7 Tr (B) Tj ET 0 0 1 rg 0 0 300 200 re f"},
        {"the state after a text clip made after painted text",
         "q BT /F1 50 Tf 10 40 Td (A) Tj 1 0 0 rg (C) Tj 7 Tr (B) Tj ET 0 0 1 rg 0 0 300 200 re f Q "
         "1 0 0 rg 200 150 50 40 re f"},
        {"clipping text then painted text in one text object",
         "BT /F1 50 Tf 10 40 Td 7 Tr (A) Tj 0 Tr 0.5 g (B) Tj ET 0 1 0 rg 0 0 300 200 re f"},
        {"clips in marked content",
         "/Span BMC q 10 10 100 100 re W n 0 0 1 rg 0 0 300 200 re f Q EMC 1 0 0 rg 150 50 40 40 re f "
         "/P <</MCID 0>> BDC q 200 100 50 50 re W* n 0 1 0 rg 190 90 80 80 re f Q EMC"},
        {"states", "2 w 1 0 0 RG 0 0 1 rg 10 10 80 80 re B q 2 0 0 2 100 10 cm 0.5 g 0 0 30 30 re f Q "
                   "1 J [4 2] 0 d 200 20 m 280 180 l S"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string original =
            PageFile("/Resources << /Font << /F1 4 0 R >> " + test.resources + " >> /Contents 5 0 R", test.content);
        AutoTypified::IPageObject* page = Open(original);
        ASSERT_NE(page, nullptr);
        const std::string before = Draw(SaveAndCheck());
        Tsl::CPtr<HC::IContent> items = Render(page);
        NewTransformer()->WriteToPage(items.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
        const std::string text = StreamText(page->GetContentsAt(0).Get());
        EXPECT_TRUE(Balanced(text)) << text;
        const std::string after = Draw(SaveAndCheck());
        ASSERT_FALSE(before.empty());
        // 300 x 200 pixels: a few at the edges of glyphs may differ.
        EXPECT_LE(DifferentPixels(before, after), 60u) << text;
    }
}

// The text mode is checked only when a glyph is written; a run's matrix is
// normalised (determinant 1, the scale moved into the font size) in the
// source content itself.
TEST_F(ContentTransformerTest, TextModeAndNormalisedRuns)
{
    {
        AutoTypified::IPageObject* page = Open(PageFile(StandardPage, "0 0 10 10 re f"));
        ASSERT_NE(page, nullptr);
        Tsl::CPtr<HC::IContent> items = Render(page);
        Tsl::CPtr<HC::IContentTransformer> transformer = NewTransformer();
        transformer->SetTextMode(2);
        transformer->WriteToPage(items.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
        EXPECT_EQ(OperatorsOf(StreamText(page->GetContentsAt(0).Get()), {"re", "f"}), "re f");
    }
    AutoTypified::IPageObject* page = Open(PageFile(StandardPage, "BT /F1 10 Tf 3 0 0 3 20 20 Tm (A) Tj ET"));
    ASSERT_NE(page, nullptr);
    Tsl::CPtr<HC::IContent> items = Render(page);
    ASSERT_EQ(items->GetSize(), 1);
    HC::ITextRun* run = items->GetAt(0)->AsTextRun();
    ASSERT_NE(run, nullptr);
    const double sizeBefore = run->GetGraphicState()->GetFontSize();
    const CPdfMatrix before = run->GetMatrix();
    const double det = before.Elements[0] * before.Elements[3] - before.Elements[1] * before.Elements[2];
    ASSERT_GT(std::abs(det - 1.0), 0.1);
    NewTransformer()->WriteToPage(items.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
    const CPdfMatrix after = run->GetMatrix();
    EXPECT_NEAR(after.Elements[0] * after.Elements[3] - after.Elements[1] * after.Elements[2], 1.0, 1e-9);
    EXPECT_NEAR(run->GetGraphicState()->GetFontSize(), sizeBefore * std::sqrt(std::abs(det)), 1e-9);
    // Painting is unchanged: the page interpreted again has the glyph where
    // it was.
    Tsl::CPtr<HC::IContent> again = Render(page);
    ASSERT_EQ(again->GetSize(), 1);
    const CPdfQuadrilateral q1 = run->GetBoundingQuad();
    const CPdfQuadrilateral q2 = again->GetAt(0)->GetBoundingQuad();
    EXPECT_NEAR(q1.P1.X, q2.P1.X, 0.01);
    EXPECT_NEAR(q1.P1.Y, q2.P1.Y, 0.01);
    EXPECT_NEAR(q1.P3.X, q2.P3.X, 0.01);
    EXPECT_NEAR(q1.P3.Y, q2.P3.Y, 0.01);
    SaveAndCheck();
}

// A text clip level closed for an item moved in between and opened again:
// the glyphs are shown once more, clipping only, in a text object of their
// own, and the items after it are clipped as before.
TEST_F(ContentTransformerTest, TextClipOpenedAgain)
{
    const std::string clip = "BT /F1 90 Tf 10 40 Td 7 Tr (ABC) Tj ET ";
    AutoTypified::IPageObject* page =
        Open(PageFile(StandardPage, "q " + clip + "0 0 1 rg 0 0 150 200 re f 0 1 0 rg 150 0 150 200 re f Q "
                                               "1 0 0 rg 250 150 40 40 re f"));
    ASSERT_NE(page, nullptr);
    Tsl::CPtr<HC::IContent> items = Render(page);
    ASSERT_EQ(items->GetSize(), 4);
    // The unclipped red square moves between the two clipped fills.
    Tsl::CPtr<HC::IContentItem> red(items->GetAt(3));
    items->DeleteAt(3);
    items->InsertAt(red.Get(), 2, false);
    NewTransformer()->WriteToPage(items.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
    const std::string text = StreamText(page->GetContentsAt(0).Get());
    EXPECT_TRUE(Balanced(text)) << text;
    // The moved square needs no text state: no text object before it.
    EXPECT_EQ(OperatorsOf(text, {"BT", "ET", "re", "Q"}), "BT ET re Q re BT ET re Q") << text;
    Tsl::CPtr<HC::IContent> again = Render(page);
    ASSERT_EQ(again->GetSize(), 5) << text; // the clipping glyphs are a run of their own
    const std::vector<std::int32_t> clips = [&] {
        std::vector<std::int32_t> sizes;
        for (std::int32_t i = 0; i < again->GetSize(); ++i)
            if (again->GetAt(i)->GetType() == HC::ContentItemKind_VectorGraphics)
                sizes.push_back(again->GetAt(i)->GetGraphicState()->GetClipRegion()->GetSize());
        return sizes;
    }();
    EXPECT_EQ(clips, (std::vector<std::int32_t>{1, 0, 1})) << text;
    const std::string after = Draw(SaveAndCheck());
    const std::string expected =
        Draw(PageFile(StandardPage, "q " + clip + "0 0 1 rg 0 0 150 200 re f Q 1 0 0 rg 250 150 40 40 re f q " +
                                        clip + "0 1 0 rg 150 0 150 200 re f Q"));
    EXPECT_LE(DifferentPixels(expected, after), 60u) << text;
}

// n sequences opened one in another and left open, each before a path, or
// each before a path in a clip group of its own (q, the clip, the path, Q).
std::string UnclosedSequences(std::int32_t n, bool clipped = false)
{
    std::string content;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::string x = std::to_string(i % 300);
        const std::string fill = x + " 0 1 1 re f";
        content += "/P <</MCID " + std::to_string(i) + ">> BDC " +
                   (clipped ? "q " + x + " 0 2 2 re W n " + fill + " Q" : fill) + "\n";
    }
    return content;
}

// Writing the items back is work in proportion to their number: at each
// size, every sequence is opened once (the sequence around a clip group
// stays open across its Q), and the content written is about as long as the
// content read. Copying every item's stack, or opening every sequence again
// at each clip group, wrote n (n + 1) / 2 of them. The time of both sizes
// is bench/unclosed_sequences_vs_mutool.sh's.
TEST_F(ContentTransformerTest, WritingDeepMarkedContentBackIsWorkInProportionToIt)
{
    for (const bool clipped : {false, true}) {
        SCOPED_TRACE(clipped ? "each path in a clip group" : "each path alone");
        for (const std::int32_t n : {250, 1000}) {
            SCOPED_TRACE(n);
            const std::string content = UnclosedSequences(n, clipped);
            AutoTypified::IPageObject* page = Open(PageFile(StandardPage, content));
            ASSERT_NE(page, nullptr);
            Tsl::CPtr<HC::IContent> items = Render(page);
            ASSERT_EQ(items->GetSize(), n);
            NewTransformer()->WriteToPage(items.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
            const std::string text = StreamText(page->GetContentsAt(0).Get());
            EXPECT_EQ(CountOf(text, "BDC"), n);
            EXPECT_EQ(CountOf(text, "EMC"), n);
            const std::vector<std::string> ops = Operators(text);
            EXPECT_LE(std::count(ops.begin(), ops.end(), "q"), clipped ? n + 1 : 1);
            EXPECT_LE(text.size(), content.size() + 16 * static_cast<std::size_t>(n));
            EXPECT_TRUE(Balanced(text));
        }
    }
}

// Marked content of every kind written back as it was read.
TEST_F(ContentTransformerTest, MarkedContentWrittenBackAsRead)
{
    struct TCase {
        const char* name;
        std::string content;
        std::string resources;
        std::string expected;
    };
    const std::string properties = "/Properties << /oc1 << /Type /OCG /Name (Layer) >> /mc0 << /MCID 3 >> >>";
    const std::vector<TCase> cases = {
        {"nested", "/P <</MCID 0>> BDC /Span <</MCID 1>> BDC 0 0 10 10 re f EMC 20 20 5 5 re f EMC", "",
         "q /P <</MCID 0 >> BDC /Span <</MCID 1 >> BDC 0 0 10 10 re f EMC 20 20 5 5 re f EMC Q"},
        {"balanced, one after another", "/A BMC 0 0 10 10 re f EMC /B <</K 1>> BDC 20 20 5 5 re f EMC", "",
         "q /A BMC 0 0 10 10 re f EMC /B <</K 1 >> BDC 20 20 5 5 re f EMC Q"},
        {"left open", "/P <</MCID 0>> BDC 0 0 10 10 re f /P <</MCID 1>> BDC 20 20 5 5 re f 30 30 5 5 re f", "",
         "q /P <</MCID 0 >> BDC 0 0 10 10 re f /P <</MCID 1 >> BDC 20 20 5 5 re f 30 30 5 5 re f EMC EMC Q"},
        {"nested values", "/Span <</ActualText (a\\)b) /E [1 /N (c)] /D <</K 2 /R 1.5>> /Lang /en>> BDC "
                          "0 0 10 10 re f EMC", "",
         "q /Span <</ActualText (a\\)b) /E [1 /N (c)] /D <</K 2 /R 1.5 >> /Lang /en >> BDC 0 0 10 10 re f EMC Q"},
        {"points", "/X MP /Y <</K 1>> DP 0 0 10 10 re f /S BMC /X MP 20 20 5 5 re f EMC", "",
         "q /X MP /Y <</K 1 >> DP 0 0 10 10 re f /S BMC /X MP 20 20 5 5 re f EMC Q"},
        {"named properties", "/OC /oc1 BDC 0 0 10 10 re f /P /mc0 BDC 20 20 5 5 re f EMC EMC", properties,
         "q /OC /oc1 BDC 0 0 10 10 re f /P /mc0 BDC 20 20 5 5 re f EMC EMC Q"},
        {"in text", "/P <</MCID 0>> BDC BT /F1 12 Tf 10 10 Td /Span <</MCID 1>> BDC (A) Tj EMC (B) Tj ET EMC", "",
         "q /P <</MCID 0 >> BDC /Span <</MCID 1 >> BDC BT/F1 12 Tf 10 10 Td(A)Tj ET EMC BT 10 10 Td[-667(B)]TJ ET "
         "EMC Q"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Normalised(WriteBack(test.content, test.resources)), test.expected);
    }
}

// The content written and the items it was written from hold properties of
// their own: an edit of one leaves the other as it was.
TEST_F(ContentTransformerTest, WrittenContentSharesNoPropertiesWithTheItems)
{
    AutoTypified::IPageObject* page = Open(PageFile(
        StandardPage, "/P <</MCID 0>> BDC 0 0 10 10 re f /Span <</MCID 1>> BDC 20 20 5 5 re f EMC /X <</K 2>> DP "
                      "30 30 5 5 re f"));
    ASSERT_NE(page, nullptr);
    Tsl::CPtr<HC::IContent> items = Render(page);
    ASSERT_EQ(items->GetSize(), 3);
    Tsl::CPtr<AutoTypified::IResourceDict> resources = page->GetOrCreateResources(true);
    Tsl::CPtr<HC::CContentTransformerImpl> transformer = Tsl::MakeObject<HC::CContentTransformerImpl>();
    Tsl::CPtr<IContent> written = transformer->TransformContent(items.Get(), resources.Get());
    const auto text = [&] {
        Tsl::CPtr<IContentWriter> writer = Tsl::CreateObject<IContentWriter>(ContentWriterClassName);
        writer->SetContent(written.Get());
        writer->SetDocument(&Document());
        CByteArray bytes;
        writer->WriteToBytes(bytes);
        return Normalised(std::string(bytes.begin(), bytes.end()));
    };
    // The entries of every item, as tag and MCID.
    const auto stacks = [&] {
        std::vector<std::string> entries;
        for (std::int32_t i = 0; i < items->GetSize(); ++i) {
            HC::IMarkedContentItems* marked = items->GetAt(i)->GetMarkedContentItems();
            for (std::int32_t j = 0; marked && j < marked->GetSize(); ++j)
                entries.push_back(marked->GetAt(j)->GetTag().Std() + std::to_string(marked->GetAt(j)->GetMCID()));
        }
        return entries;
    };
    const std::string before = text();
    ASSERT_EQ(OperatorsOf(before, {"BDC", "DP", "EMC"}), "BDC BDC EMC DP EMC") << before;
    for (std::int32_t i = 0; i < items->GetSize(); ++i) {
        HC::IMarkedContentItems* marked = items->GetAt(i)->GetMarkedContentItems();
        for (std::int32_t j = 0; marked && j < marked->GetSize(); ++j)
            marked->GetAt(j)->SetMCID(40 + j);
    }
    EXPECT_EQ(text(), before);
    const std::vector<std::string> edited = stacks();
    for (std::int32_t i = 0; i < written->GetSize(); ++i) {
        auto* element = dynamic_cast<IMarkedContentElement*>(written->GetAt(i));
        auto* dictionary = element ? dynamic_cast<IPdfDict*>(element->GetProperties().Get()) : nullptr;
        if (dictionary)
            dictionary->SetInt("MCID", 77);
    }
    EXPECT_NE(text(), before);
    EXPECT_EQ(stacks(), edited);
}

class CQuietCallback final : public IPdfWarningCallback {
public:
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException*) override { return 0; }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage&) override { return 0; }
    std::int32_t RequestPassword(Tsl::CUnicodeString&) override { return PdfPasswordGiveUp; }

private:
    ~CQuietCallback() override = default;
};

// First pages of corpus files interpreted and written back: no internal
// error, and the new stream nests its q/Q and marked content. A spread sample
// by default; every file with QUILLON_TRANSFORMER_FULL_CORPUS=1.
TEST(ContentTransformerCorpus, FirstPagesWrittenBackNest)
{
    const bool full = QuillonTest::EnvIsOne("QUILLON_TRANSFORMER_FULL_CORPUS");
    std::vector<QuillonTest::TCorpusFile> files;
    for (const QuillonTest::TCorpusFile& file : QuillonTest::CorpusFiles())
        if (file.QpdfOpens() && file.password == "-")
            files.push_back(file);
    if (!full)
        files = QuillonTest::SpreadSample(files, 12);
    Tsl::CPtr<IPdfServices> services = Tsl::CreateObject<IPdfServices>(PdfServicesClassName);
    Tsl::CPtr<IPdfParsingParams> parsing = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
    std::size_t written = 0;
    for (const QuillonTest::TCorpusFile& file : files) {
        SCOPED_TRACE(file.name);
        Tsl::CPtr<Tsl::CFile> input(
            new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(file.path.string()), Tsl::CFile::OPEN_READ));
        Tsl::CPtr<CQuietCallback> callback(new CQuietCallback());
        Tsl::CPtr<IPdfDocument> document;
        Tsl::CPtr<HC::IContent> content;
        AutoTypified::IPageObject* page = nullptr;
        try {
            document = services->OpenDocument(input.Get(), parsing.Get(), callback.Get(), nullptr, nullptr, nullptr,
                                              nullptr);
            if (!document || document->GetPageCount() == 0)
                continue;
            page = document->GetPage(0);
            content = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName)->RenderPage(page);
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            continue; // the file's own faults belong to the renderer's tests
        }
        try {
            Tsl::CPtr<HC::IContentTransformer> transformer =
                Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName);
            transformer->WriteToPage(content.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
        } catch (Tsl::CInternalException* e) {
            Tsl::CExceptionHolder holder(e);
            ADD_FAILURE() << "internal error";
            continue;
        } catch (Tsl::CException* e) {
            // Refusals of what cannot be written (such as a form item of a
            // name the resources lack) leave the page as it was.
            Tsl::CExceptionHolder holder(e);
            continue;
        }
        ++written;
        ASSERT_EQ(page->GetContentsCount(), 1);
        auto* data = dynamic_cast<CPdfObjectStream*>(page->GetContentsAt(0)->GetStream());
        ASSERT_NE(data, nullptr);
        CByteArray bytes;
        data->ReadDecodedData(bytes, 1 << 26);
        Tsl::CPtr<IContent> reparsed;
        data->ParseContent(reparsed);
        ASSERT_TRUE(reparsed);
        EXPECT_TRUE(reparsed->IsBalanced());
        EXPECT_TRUE(Balanced(std::string(bytes.begin(), bytes.end())));
    }
    // Most first pages are written (the others are refused, not failed).
    EXPECT_GE(written * 4, files.size() * 3) << written << " of " << files.size();
}

} // namespace
