// The renderer: page and form content interpreted into high-level items, with
// their graphic states, clips, marked content and groups.
#include "ErrorTestSupport.h"
#include "Highlevel/PdfRendererImpl.h"
#include "ItemsTestSupport.h"
#include "Objects/PdfObjectStream.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "Quillon/Document.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Structure/MarkedContentContainer.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified.PatternDict.h"
#include "Typified.Enumerations.TypedValues.h"
#include "Typified.SoftMaskDict.h"
#include "Typified.ResourceDict.h"
#include "Typified.XObjectDict.h"
#include "Typified.Type1FormDict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
namespace HC = HighlevelContent;
using HighlevelTests::Ctm;
using HighlevelTests::Kinds;

// One extra stream object for PageFile. The entries go into the stream's dictionary without
// enclosing brackets. Objects 1 to 5 are taken by the fixed part of the file and the trailer says
// /Size 40, so a number has to lie between 6 and 39.
struct TForm {
    std::int32_t number;
    std::string entries;
    std::string data;
};

// A one-page file: the page content, the page's resource entries (between
// << and >>), and stream objects (forms, images) numbered from 10 on.
std::string PageFile(const std::string& content, const std::string& resources = "",
                     const std::vector<TForm>& streams = {}, const std::string& pageExtra = "")
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // The page already has a /Font dictionary with F1, so the resources argument must bring other
    // keys and not a second /Font. The pageExtra text goes into the page dictionary itself, beside
    // /Contents.
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 4 0 R >> " +
                      resources + " >> /Contents 5 0 R " + pageExtra + " >>");
    // Helvetica is one of the standard fonts, so no /Widths are given. Tests that check glyph
    // offsets count on its standard metrics, such as 667 for A.
    pdf.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Stream(5, "", content);
    for (const TForm& stream : streams)
        pdf.Stream(stream.number, stream.entries, stream.data);
    pdf.Table("/Size 40 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

class PdfRendererTest : public ::testing::Test {
protected:
    // The page returned is a raw pointer into the document that m_opened holds. A later Open or
    // Render replaces that document, so a page from an earlier call must not be used after it.
    AutoTypified::IPageObject* Open(const std::string& bytes)
    {
        m_opened = PageListTest::OpenBytes(bytes);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // stand in a function that returns one. The null result carries the failure to the caller.
        EXPECT_NE(m_opened.document, nullptr);
        return m_opened.document ? m_opened.document->GetPage(0) : nullptr;
    }
    Tsl::CPtr<HC::IContent> Render(const std::string& bytes)
    {
        AutoTypified::IPageObject* page = Open(bytes);
        if (!page)
            return nullptr;
        // A new renderer is made for each call, since one that has already rendered refuses a
        // second call, as RenderFormAndSecondCalls checks.
        Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
        return renderer->RenderPage(page);
    }
    static std::int32_t ClipCount(HC::IContentItem& item)
    {
        // An item under no clip may have no region at all. That null counts as 0, so tests can
        // compare counts without asking first whether the region exists.
        HC::IClipRegion* region = item.GetGraphicState()->GetClipRegion();
        return region ? region->GetSize() : 0;
    }
    // Gives the decoded text of the page's content streams, one entry per stream, so the size of
    // the result equals GetContentsCount. A stream of another class gives an empty string instead
    // of being left out, and at most 1 MiB (1 << 20 bytes) of a stream is asked for.
    static std::vector<std::string> StreamTexts(AutoTypified::IPageObject& page)
    {
        std::vector<std::string> texts;
        for (std::int32_t i = 0; i < page.GetContentsCount(); ++i) {
            auto* data = dynamic_cast<CPdfObjectStream*>(page.GetContentsAt(i)->GetStream());
            CByteArray bytes;
            if (data)
                data->ReadDecodedData(bytes, 1 << 20);
            texts.emplace_back(bytes.begin(), bytes.end());
        }
        return texts;
    }

    // Keeps the last opened document alive for the length of a test. Tests also go through it to
    // reach the page that Render has just interpreted.
    PageListTest::TOpenedBytes m_opened;
};

// Short names for the item kinds, so that the expected lists in the tables below read like the
// pages they describe.
constexpr std::int32_t Vector = HC::ContentItemKind_VectorGraphics;
constexpr std::int32_t Text = HC::ContentItemKind_TextRun;
constexpr std::int32_t Group = HC::ContentItemKind_Group;
constexpr std::int32_t Picture = HC::ContentItemKind_Picture;
constexpr std::int32_t InlinePicture = HC::ContentItemKind_InlinePicture;
constexpr std::int32_t Shading = HC::ContentItemKind_Shading;
constexpr std::int32_t Watermark = HC::ContentItemKind_Watermark;

TEST_F(PdfRendererTest, CreatedByItsRegisteredName)
{
    // The untyped overload, given the name as a Unicode string, returns a plain IObject. The cast
    // then shows that the class registered under that name really implements IPdfRenderer.
    Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(Tsl::CUnicodeString(PdfRendererClassName));
    EXPECT_NE(dynamic_cast<IPdfRenderer*>(object.Get()), nullptr);
}

// Which items the operators make, one case a line.
struct TItemsCase {
    const char* name;
    std::string content;
    std::vector<std::int32_t> kinds;
};

TEST_F(PdfRendererTest, ItemsPerOperator)
{
    // The kinds are compared as whole lists in order, so an empty list says that nothing at all
    // was made. The matrix 1 0 2 0 0 0 has the determinant 1 x 0 - 0 x 2 = 0, and a fill under it
    // makes no item. Render mode 3 paints nothing and still makes a text run, while a missing font
    // or size 0 makes none. In the inline image the space after \x7f also ends the C++ escape,
    // which would otherwise take in the E of EI as a hex digit.
    const std::vector<TItemsCase> cases = {
        {"fill", "0 0 10 10 re f", {Vector}},
        {"stroke and fill", "0 0 m 10 10 l S 0 0 10 10 re B", {Vector, Vector}},
        {"clip only", "0 0 10 10 re W n", {}},
        {"clip and fill keeps the fill", "0 0 10 10 re W f", {Vector}},
        {"empty path", "n", {}},
        {"text", "BT /F1 12 Tf 10 10 Td (Hi) Tj ET", {Text}},
        {"text array", "BT /F1 12 Tf [(A) -200 (B)] TJ ET", {Text}},
        {"invisible text is an item", "BT /F1 12 Tf 3 Tr (A) Tj ET", {Text}},
        {"missing font", "BT /F9 12 Tf (A) Tj ET", {}},
        {"font size 0", "BT /F1 0 Tf (A) Tj ET", {}},
        {"degenerate ctm", "1 0 2 0 0 0 cm 0 0 10 10 re f", {}},
        {"missing xobject", "/Nope Do", {}},
        {"missing shading", "/Nope sh", {}},
        {"inline image", "BI /W 1 /H 1 /CS /G /BPC 8 ID \x7f EI", {InlinePicture}},
        {"operators a text object cannot use are passed over", "BT /F1 12 Tf q (A) Tj Q ET", {Text}},
        {"operators kept raw are passed over", "0 0 10 10 re f d0 (x) Tj", {Vector}},
    };
    for (const TItemsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tsl::CPtr<HC::IContent> content = Render(PageFile(c.content));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(Kinds(*content), c.kinds);
    }
}

TEST_F(PdfRendererTest, ClipAndFillPaintsUnderTheEarlierClipAndClipsWhatFollows)
{
    // W only marks the current path for clipping, and the clip takes effect after the operator
    // that paints the path. So the first fill, which is the clipping path itself, has no clip, and
    // the second has one.
    Tsl::CPtr<HC::IContent> content = Render(PageFile("0 0 10 10 re W f 0 0 5 5 re f"));
    ASSERT_EQ(Kinds(*content), (std::vector<std::int32_t>{Vector, Vector}));
    EXPECT_EQ(ClipCount(*content->GetAt(0)), 0);
    EXPECT_EQ(ClipCount(*content->GetAt(1)), 1);
    // The painted path holds no clip operator of its own.
    Quillon::IPathConstruction* path = content->GetAt(0)->AsVectorGraphics()->GetPath();
    ASSERT_NE(path, nullptr);
    // The loop below compares by number and relies on the clip item types starting at
    // PathClipNonZero, above the types that construct a path.
    EXPECT_EQ(path->GetPaintingOperator(), PaintFill);
    for (std::int32_t i = 0; i < path->GetSize(); ++i)
        EXPECT_LT(path->GetAt(i)->GetPathItemType(), PathClipNonZero);
}

TEST_F(PdfRendererTest, ClipEndsWithTheMatchingQ)
{
    // The first fill sits inside the inner q, which inherits the clip of the outer one. The second
    // comes after the inner Q, which ends only its own level, so the clip still holds. The third
    // follows the outer Q and is free of it.
    Tsl::CPtr<HC::IContent> content =
        Render(PageFile("q 0 0 10 10 re W n q 0 0 1 1 re f Q 0 0 2 2 re f Q 0 0 3 3 re f"));
    ASSERT_EQ(content->GetSize(), 3);
    EXPECT_EQ(ClipCount(*content->GetAt(0)), 1);
    EXPECT_EQ(ClipCount(*content->GetAt(1)), 1);
    EXPECT_EQ(ClipCount(*content->GetAt(2)), 0);
}

TEST_F(PdfRendererTest, ConcatenationOfMatrices)
{
    struct TCase {
        const char* content;
        // The six elements in PDF order, a b c d e f, with the translation last.
        std::vector<double> ctm;
    };
    // A cm puts its operand in front of the current matrix. In the second case the shift by 5 5
    // therefore goes through the scaling by 2 and becomes 10 10. In the 1e6 case the second cm
    // would give 1e6 x 1e6 = 1e12, which is beyond the limit, so it is dropped and the matrix of
    // the first cm stays in force.
    const std::vector<TCase> cases = {
        {"2 0 0 2 10 20 cm 0 0 1 1 re f", {2, 0, 0, 2, 10, 20}},
        {"2 0 0 2 0 0 cm 1 0 0 1 5 5 cm 0 0 1 1 re f", {2, 0, 0, 2, 10, 10}},
        // A product with an element beyond 1e10, either sign, is refused.
        {"1e11 0 0 1 0 0 cm 0 0 1 1 re f", {1, 0, 0, 1, 0, 0}},
        {"1 0 0 1 -1e12 0 cm 0 0 1 1 re f", {1, 0, 0, 1, 0, 0}},
        {"1e6 0 0 1e6 0 0 cm 1e6 0 0 1e6 0 0 cm 0 0 1 1 re f", {1e6, 0, 0, 1e6, 0, 0}},
        // A Q without q drops the initial state; the fallback record goes on.
        {"Q 3 0 0 3 0 0 cm 0 0 1 1 re f", {3, 0, 0, 3, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.content);
        Tsl::CPtr<HC::IContent> content = Render(PageFile(c.content));
        ASSERT_EQ(content->GetSize(), 1);
        EXPECT_EQ(Ctm(*content->GetAt(0)), c.ctm);
    }
}

TEST_F(PdfRendererTest, CompatibilitySectionsDoNotNest)
{
    // Two BX are open when the one EX arrives. A nesting counter would still stand at 1 for the
    // second fill, but the section is a plain on or off state, so the single EX ends it.
    Tsl::CPtr<HC::IContent> content = Render(PageFile("BX 0 0 1 1 re f BX EX 0 0 1 1 re f"));
    ASSERT_EQ(content->GetSize(), 2);
    EXPECT_TRUE(content->GetAt(0)->IsInCompatibilitySection());
    EXPECT_FALSE(content->GetAt(1)->IsInCompatibilitySection());
}

TEST_F(PdfRendererTest, MarkedContentPointsApplyToTheNextItemOnly)
{
    // The point Pt waits for the next item, so the first fill has Span and Pt and the second has
    // Span alone. The third comes after EMC and has nothing. The tail then opens A, sets a point
    // and closes A with no item between them, so neither may reach the last fill.
    Tsl::CPtr<HC::IContent> content = Render(
        PageFile("/Span <</MCID 3>> BDC /Pt MP 0 0 1 1 re f 0 0 1 1 re f EMC 0 0 1 1 re f /A BMC /P MP EMC "
                 "0 0 1 1 re f"));
    ASSERT_EQ(content->GetSize(), 4);
    HC::IMarkedContentItems* first = content->GetAt(0)->GetMarkedContentItems();
    // Fatal on purpose: the lines below index entries 0 and 1.
    ASSERT_EQ(first->GetSize(), 2);
    EXPECT_EQ(first->GetAt(0)->GetTag().Std(), "Span");
    EXPECT_EQ(first->GetAt(0)->GetMCID(), 3);
    EXPECT_TRUE(first->GetAt(1)->IsPoint());
    EXPECT_EQ(content->GetAt(1)->GetMarkedContentItems()->GetSize(), 1);
    EXPECT_EQ(content->GetAt(2)->GetMarkedContentItems()->GetSize(), 0);
    // EMC drops the pending point, then the sequence.
    EXPECT_EQ(content->GetAt(3)->GetMarkedContentItems()->GetSize(), 0);
}

// A marked-content stack as a reader sees it: the form key, then per entry
// the tag, the MCID and a point mark.
std::string MarkedText(HC::IMarkedContentItems* stack)
{
    // The key is -1 where the stack belongs to no form with a structure parents entry, as in all
    // the texts expected below.
    std::string text = std::to_string(stack->GetFormStructParents());
    for (std::int32_t i = 0; i < stack->GetSize(); ++i) {
        HC::IMarkedContentItem* entry = stack->GetAt(i);
        // An entry without an MCID prints -1 and a point ends in an exclamation mark, so the point
        // Pt reads "Pt:-1!".
        text += " " + entry->GetTag().Std() + ":" + std::to_string(entry->GetMCID()) + (entry->IsPoint() ? "!" : "");
    }
    return text;
}

TEST_F(PdfRendererTest, EditsOfOneItemsMarkedContentReachNoOther)
{
    const std::string resources = "/XObject << /Fm 10 0 R >>";
    // Seven fills under overlapping sequences. The form is drawn twice, once inside A and B and
    // once inside A alone, and it leaves its own sequence F open at its end.
    const std::string page = PageFile(
        "/A <</MCID 1>> BDC 0 0 1 1 re f /B <</MCID 2>> BDC /Pt MP 0 0 1 1 re f 0 0 1 1 re f /Fm Do EMC "
        "0 0 1 1 re f /Fm Do /C <</MCID 3>> BDC 0 0 1 1 re f",
        resources, {{10, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "/F <</MCID 9>> BDC 0 0 1 1 re f"}});
    // One text per item, in page order. Items 3 and 5 are the form's fill in its two paintings.
    // Items 4 and 6 come after a painting and do not show F, so a sequence that a form leaves open
    // ends with the form. A is still open at the end of the page and therefore stands in all
    // seven.
    const std::vector<std::string> expected = {
        "-1 A:1",     "-1 A:1 B:2 Pt:-1!", "-1 A:1 B:2", "-1 A:1 B:2 F:9",
        "-1 A:1",     "-1 A:1 F:9",        "-1 A:1 C:3",
    };
    using TEdit = std::function<void(HC::IMarkedContentItems&)>;
    // Each edit has to change what MarkedText prints for the edited item, or the check after it
    // fails. All the stacks edited have at least one entry, so index 0 exists and index 1 is at
    // most the end of the stack.
    const struct {
        const char* what;
        TEdit edit;
    } edits[] = {
        {"first entry's MCID", [](HC::IMarkedContentItems& s) { s.GetAt(0)->SetMCID(40); }},
        {"last entry's tag", [](HC::IMarkedContentItems& s) { s.GetAt(s.GetSize() - 1)->SetTag("Z"); }},
        {"dictionary edited",
         [](HC::IMarkedContentItems& s) {
             // Changes the property dictionary and not the entry, so the new MCID shows only if
             // the entry reads it from there. The index is half the size: 0 for item 0 with one
             // entry, 1 for item 3 with three and for items 5 and 6 with two.
             dynamic_cast<IPdfDict*>(s.GetAt(s.GetSize() / 2)->GetProperties().Get())->SetInt("MCID", 41);
         }},
        {"point flag", [](HC::IMarkedContentItems& s) { s.GetAt(0)->SetPoint(true); }},
        {"entry deleted", [](HC::IMarkedContentItems& s) { s.DeleteAt(0); }},
        {"itself inserted", [](HC::IMarkedContentItems& s) { s.InsertArrayAt(&s, 1); }},
    };
    // The first item, one in the middle (in the form's second painting) and
    // the last.
    for (std::int32_t edited : {0, 3, 5, 6}) {
        for (const auto& edit : edits) {
            // Interpreted afresh for each edit, so that edits do not pile up. Render also opens
            // the file again, which makes m_opened the document that this content came from.
            Tsl::CPtr<HC::IContent> content = Render(page);
            ASSERT_EQ(content->GetSize(), static_cast<std::int32_t>(expected.size()));
            HC::IContentItem& target = *content->GetAt(edited);
            const std::string before = MarkedText(target.GetMarkedContentItems());
            EXPECT_EQ(before, expected[static_cast<std::size_t>(edited)]);
            edit.edit(*target.GetMarkedContentItems());
            // Shows that the edit took effect. Without this, an edit that did nothing would pass
            // all the comparisons with the other items.
            EXPECT_NE(MarkedText(target.GetMarkedContentItems()), before) << edit.what << " of item " << edited;
            for (std::int32_t i = 0; i < content->GetSize(); ++i) {
                if (i == edited)
                    continue;
                EXPECT_EQ(MarkedText(content->GetAt(i)->GetMarkedContentItems()), expected[static_cast<std::size_t>(i)])
                    << edit.what << " of item " << edited << ", item " << i;
            }
            // Nor the page: it reads as before when interpreted again.
            Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
            // Takes the page of the document still open instead of reading the file anew, so an
            // edit that had leaked into the page's own objects would show up here.
            Tsl::CPtr<HC::IContent> again = renderer->RenderPage(m_opened.document->GetPage(0));
            EXPECT_EQ(MarkedText(again->GetAt(edited)->GetMarkedContentItems()),
                      expected[static_cast<std::size_t>(edited)])
                << edit.what;
        }
    }
}

TEST_F(PdfRendererTest, CopiesOfAnItemAndItsClipKeepTheirOwnMarkedContent)
{
    // The clip is made while only A is open, B being opened after it. The clip path therefore
    // holds one entry and the fill two, both with an entry for the same sequence A.
    Tsl::CPtr<HC::IContent> content =
        Render(PageFile("/A <</MCID 1>> BDC 0 0 5 5 re W n /B <</MCID 2>> BDC 0 0 1 1 re f"));
    ASSERT_EQ(content->GetSize(), 1);
    HC::IContentItem& item = *content->GetAt(0);
    ASSERT_EQ(ClipCount(item), 1);
    HC::IGraphicsClipPath* clip = item.GetGraphicState()->GetClipRegion()->GetAt(0)->AsGraphicsClipPath();
    ASSERT_NE(clip, nullptr);
    // Cloned before any edit, so the item, its copy and the clip all start out with MCID 1 in
    // their first entry.
    Tsl::CPtr<HC::IContentItem> copy = item.Clone();
    const struct {
        const char* what;
        // A borrowed pointer. The item and the clip are kept by content and the copy by its own
        // pointer, and all of them outlive this table.
        HC::IMarkedContentItems* stack;
        std::string before;
    } stacks[] = {
        {"item", item.GetMarkedContentItems(), "-1 A:1 B:2"},
        {"copy", copy->GetMarkedContentItems(), "-1 A:1 B:2"},
        {"clip", clip->GetMarkedContentItems(), "-1 A:1"},
    };
    for (const auto& edited : stacks) {
        edited.stack->GetAt(0)->SetMCID(60);
        for (const auto& other : stacks) {
            // Rows are told apart by their address in the table, which is why both loops go by
            // reference. With copies the edited row would be compared with itself.
            if (&other == &edited)
                continue;
            EXPECT_EQ(MarkedText(other.stack), other.before) << edited.what << " edited, " << other.what;
        }
        // Puts the MCID back to the value it had, so the next round again starts with every stack
        // reading as its "before" text.
        edited.stack->GetAt(0)->SetMCID(1);
    }
}

// Interpreting a page of n unclosed sequences, each before a path, makes n
// marked-content entries, which the items' stacks share: the entries of all
// the items' stacks are n objects, where copying every open sequence for
// every item made n (n + 1) / 2. The time of both sizes is
// bench/unclosed_sequences_vs_mutool.sh's.
TEST_F(PdfRendererTest, UnclosedSequencesMakeOneEntryEach)
{
    // Both sizes below the depth past which sequences are no longer kept.
    for (const int n : {250, 1000}) {
        SCOPED_TRACE(n);
        std::string content;
        for (int i = 0; i < n; ++i)
            content += "/P <</MCID " + std::to_string(i) + ">> BDC 0 0 1 1 re f\n";
        // The document is kept in a local variable of the loop, so each size works on its own file
        // and that file is released at the end of the round.
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PageFile(content));
        ASSERT_TRUE(opened.document);
        Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
        Tsl::CPtr<HC::IContent> items = renderer->RenderPage(opened.document->GetPage(0));
        ASSERT_EQ(items->GetSize(), n);
        // Read without taking copies of their own (GetAt would give them).
        std::set<const HC::IMarkedContentItem*> entries;
        for (std::int32_t i = 0; i < n; ++i) {
            const HC::CMarkedContentItems::CReadEntries read =
                HC::CMarkedContentItems::Read(*items->GetAt(i)->GetMarkedContentItems());
            // Item i is drawn after i + 1 sequences have been opened, and none of them is closed.
            ASSERT_EQ(read.entries.size(), static_cast<std::size_t>(i + 1));
            // The set holds addresses, so an entry shared by many items counts once. All the items
            // stay alive during the loop, so an address cannot be reused for another entry.
            entries.insert(read.entries.begin(), read.entries.end());
        }
        EXPECT_EQ(entries.size(), static_cast<std::size_t>(n));
        // Comes after the count, since GetAt gives the stack entries of its own and would add to
        // the number of distinct objects. It shows that the shared entries still read correctly
        // through the public interface.
        HC::IMarkedContentItems* last = items->GetAt(n - 1)->GetMarkedContentItems();
        EXPECT_EQ(last->GetSize(), n);
        EXPECT_EQ(last->GetAt(n - 1)->GetMCID(), n - 1);
    }
}

TEST_F(PdfRendererTest, ExtGStateValues)
{
    // A sets OP alone, B sets both OP and op, and C carries a font reference with a size. The
    // three cover the fallback, the explicit value and the font entry.
    const std::string resources =
        "/ExtGState << /A << /LW 3 /CA 0.5 /ca 0.25 /BM /Multiply /OP true >> /B << /OP true /op false >> "
        "/C << /Font [4 0 R 20] >> >>";
    // There is no q between the operators, so what A sets is still in force when B is applied. C
    // is applied inside the text object after Tf has set size 9, so its 20 has to replace that.
    Tsl::CPtr<HC::IContent> content =
        Render(PageFile("/A gs 0 0 1 1 re f /B gs 0 0 1 1 re f BT /F1 9 Tf /C gs (A) Tj ET", resources));
    ASSERT_EQ(content->GetSize(), 3);
    HC::IGraphicState* a = content->GetAt(0)->GetGraphicState();
    EXPECT_EQ(a->GetLineWidth(), 3.0);
    EXPECT_EQ(a->GetStrokeAlpha(), 0.5);
    EXPECT_EQ(a->GetFillAlpha(), 0.25);
    // The value that /BM /Multiply gives. An item with the normal mode has 0, as the members of
    // the transparency group below do.
    EXPECT_EQ(a->GetBlendMode(), 2);
    EXPECT_TRUE(a->GetStrokeOverprint());
    // OP without op sets the fill overprint too.
    EXPECT_TRUE(a->GetFillOverprint());
    HC::IGraphicState* b = content->GetAt(1)->GetGraphicState();
    EXPECT_TRUE(b->GetStrokeOverprint());
    // A has left the fill overprint on, and B's OP alone would set it again. The false can come
    // only from B's own op entry.
    EXPECT_FALSE(b->GetFillOverprint());
    // An ExtGState's Font sets the font and its size, as Tf does.
    EXPECT_EQ(content->GetAt(2)->GetGraphicState()->GetFontSize(), 20.0);
}

TEST_F(PdfRendererTest, SoftMaskMatrixIsRelativeToTheItemsCtm)
{
    const std::string resources = "/ExtGState << /M << /SMask << /Type /Mask /S /Luminosity /G 10 0 R >> >> >>";
    // The matrix is [2 0 0 2 0 0] when gs sets the mask. The two later cm make it [2 0 0 2 20 40]
    // and then [6 0 0 6 20 40], which is the matrix of the fill. The mask matrix that leads back
    // is a scaling by 1/3 with the translation -10/3 -20/3: for x, -10/3 x 6 + 20 = 0.
    Tsl::CPtr<HC::IContent> content =
        Render(PageFile("2 0 0 2 0 0 cm /M gs 1 0 0 1 10 20 cm 3 0 0 3 0 0 cm 0 0 1 1 re f", resources,
                        {{10, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "0 0 1 1 re f"}}));
    ASSERT_EQ(content->GetSize(), 1);
    HC::IGraphicState* state = content->GetAt(0)->GetGraphicState();
    ASSERT_NE(state->GetSoftMask(), nullptr);
    // The mask matrix M with M x CTM = the CTM at the gs, [2 0 0 2 0 0].
    const double* m = state->GetSoftMaskMatrix();
    const double* c = state->GetCTM();
    // The product written out for row vectors, as PDF has it: the mask matrix is applied first and
    // the item's matrix after it, so the translation of the second is added at the end.
    const double product[6] = {m[0] * c[0] + m[1] * c[2], m[0] * c[1] + m[1] * c[3], m[2] * c[0] + m[3] * c[2],
                               m[2] * c[1] + m[3] * c[3], m[4] * c[0] + m[5] * c[2] + c[4],
                               m[4] * c[1] + m[5] * c[3] + c[5]};
    const double expected[6] = {2, 0, 0, 2, 0, 0};
    // Compared with a tolerance because the factor 1/3 has no exact binary form.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(product[i], expected[i], 1e-9) << i;
}

TEST_F(PdfRendererTest, ColoursOfItems)
{
    const std::string resources =
        "/ColorSpace << /Gr /DeviceGray /Cal [/CalRGB << /WhitePoint [0.95 1 1.09] >>] >>";
    struct TCase {
        const char* content;
        std::int32_t family;
        std::vector<double> components;
    };
    // The colour at the start of a page is black in DeviceRGB, and cs sets the initial colour of
    // the new space, which for CMYK is 0 0 0 1. For an unknown space, three operands are taken as
    // RGB and one as gray. Two fit neither, and the item is the same black as in the first case.
    const std::vector<TCase> cases = {
        {"0 0 1 1 re f", HC::ColorFamily_DeviceRGB, {0, 0, 0}},
        {"/DeviceCMYK cs 0 0 1 1 re f", HC::ColorFamily_DeviceCMYK, {0, 0, 0, 1}},
        {"0.5 g 0 0 1 1 re f", HC::ColorFamily_DeviceGray, {0.5}},
        {"1 0 0 rg 0 0 1 1 re f", HC::ColorFamily_DeviceRGB, {1, 0, 0}},
        {"/Gr cs 0.25 sc 0 0 1 1 re f", HC::ColorFamily_DeviceGray, {0.25}},
        {"/Cal cs 0.1 0.2 0.3 sc 0 0 1 1 re f", HC::ColorFamily_CalRGB, {0.1, 0.2, 0.3}},
        // A space missing from the resources falls back by the count.
        {"/Nope cs 0.2 0.4 0.6 sc 0 0 1 1 re f", HC::ColorFamily_DeviceRGB, {0.2, 0.4, 0.6}},
        {"/Nope cs 0.5 sc 0 0 1 1 re f", HC::ColorFamily_DeviceGray, {0.5}},
        {"/Nope cs 0.5 0.5 sc 0 0 1 1 re f", HC::ColorFamily_DeviceRGB, {0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.content);
        Tsl::CPtr<HC::IContent> content = Render(PageFile(c.content, resources));
        ASSERT_EQ(content->GetSize(), 1);
        HC::IColor* fill = content->GetAt(0)->GetGraphicState()->GetFillColor();
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->GetColorSpace()->GetFamily(), c.family);
        const HC::CColorValue value = fill->GetColorValue();
        // Exact equality, so numbers such as 0.1 have to come through as the very doubles of the
        // literals. A detour through float would fail here.
        EXPECT_EQ(std::vector<double>(value.Components.begin(), value.Components.end()), c.components);
    }
}

// The items of one resources dictionary share the spaces of its names; a
// form's own resources give their names spaces of their own.
TEST_F(PdfRendererTest, ItemsShareTheColourSpacesOfTheirResources)
{
    const std::string resources = "/ColorSpace << /Cal [/CalRGB << /WhitePoint [0.95 1 1.09] >>] >> "
                                  "/Pattern << /C 11 0 R >> /XObject << /Fm 12 0 R >>";
    const std::string tiling = "/PatternType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 /Resources << >> ";
    // Six fills. Items 0 and 1 use the pattern space, 2 and 3 the page's Cal, 4 the form's Cal,
    // which is DeviceGray, and 5 the page's Cal once more after the form.
    Tsl::CPtr<HC::IContent> content = Render(PageFile(
        "/Pattern cs /C scn 0 0 1 1 re f 0 0 2 2 re f /Cal cs 0.1 0.2 0.3 sc 0 0 1 1 re f 0 0 2 2 re f /Fm Do "
        "/Cal cs 0.3 0.2 0.1 sc 0 0 3 3 re f",
        resources,
        {{11, tiling + "/PaintType 1", "0 0 2 2 re f"},
         {12, "/Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /ColorSpace << /Cal /DeviceGray >> >>",
          "/Cal cs 0.5 sc 0 0 1 1 re f"}}));
    ASSERT_EQ(content->GetSize(), 6);
    auto space = [&](std::int32_t index) {
        // The lambda gives the space object itself, so comparing two results asks whether the
        // items hold the same object, not merely equal spaces.
        return content->GetAt(index)->GetGraphicState()->GetFillColor()->GetColorSpace();
    };
    EXPECT_EQ(space(0)->GetFamily(), HC::ColorFamily_Pattern);
    EXPECT_EQ(space(0), space(1));
    EXPECT_EQ(space(2)->GetFamily(), HC::ColorFamily_CalRGB);
    EXPECT_EQ(space(2), space(3));
    EXPECT_EQ(space(4)->GetFamily(), HC::ColorFamily_DeviceGray);
    // Cal is selected again here, after the form has used the same name for another space. The
    // page's name has to lead back to the object it gave before.
    EXPECT_EQ(space(5), space(2));
    // Sharing the space does not mean sharing the colour: item 5 has its own components, while
    // items 2 and 3 were set to 0.1 0.2 0.3.
    const HC::CColorValue value = content->GetAt(5)->GetGraphicState()->GetFillColor()->GetColorValue();
    EXPECT_EQ(std::vector<double>(value.Components.begin(), value.Components.end()),
              (std::vector<double>{0.3, 0.2, 0.1}));
}

TEST_F(PdfRendererTest, UncolouredTilingPatternsKeepTheirColour)
{
    // PCS names a space beneath the pattern space. A tiling pattern of PaintType 2 brings no
    // colours of its own, so scn passes the RGB components ahead of the pattern's name.
    const std::string resources = "/ColorSpace << /PCS [/Pattern /DeviceRGB] >> /Pattern << /P 10 0 R /C 11 0 R >>";
    const std::string tiling = "/PatternType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 /Resources << >> ";
    Tsl::CPtr<HC::IContent> content =
        Render(PageFile("/PCS cs 1 0.5 0 /P scn 0 0 1 1 re f /Pattern cs /C scn 0 0 1 1 re f", resources,
                        {{10, tiling + "/PaintType 2", "0 0 2 2 re f"}, {11, tiling + "/PaintType 1", "0 0 2 2 re f"}}));
    ASSERT_EQ(content->GetSize(), 2);
    HC::IColor* uncoloured = content->GetAt(0)->GetGraphicState()->GetFillColor();
    ASSERT_NE(uncoloured, nullptr);
    EXPECT_EQ(uncoloured->GetColorSpace()->GetFamily(), HC::ColorFamily_Pattern);
    auto* pattern = dynamic_cast<HC::IColorPattern*>(uncoloured);
    ASSERT_NE(pattern, nullptr);
    EXPECT_NE(pattern->GetPattern(), nullptr);
    const HC::CColorValue value = uncoloured->GetColorValue();
    EXPECT_EQ(std::vector<double>(value.Components.begin(), value.Components.end()), (std::vector<double>{1, 0.5, 0}));
    HC::IColor* coloured = content->GetAt(1)->GetGraphicState()->GetFillColor();
    ASSERT_NE(dynamic_cast<HC::IColorPattern*>(coloured), nullptr);
    // A pattern of PaintType 1 carries its colours in its own content, so scn gave just a name and
    // there are no components to keep.
    EXPECT_TRUE(coloured->GetColorValue().Components.IsEmpty());
}

TEST_F(PdfRendererTest, TextRunsOfAString)
{
    // Two Tj in a row make two runs. The second string starts with a space, which is a glyph like
    // any other, so both runs count two.
    Tsl::CPtr<HC::IContent> content =
        Render(PageFile("BT /F1 10 Tf 1 0 0 1 50 60 Tm (AB) Tj ( C) Tj ET 0 0 1 1 re f"));
    ASSERT_EQ(Kinds(*content), (std::vector<std::int32_t>{Text, Text, Vector}));
    HC::ITextRun* first = content->GetAt(0)->AsTextRun();
    HC::ITextRun* second = content->GetAt(1)->AsTextRun();
    EXPECT_EQ(first->GetGlyphCount(), 2);
    EXPECT_EQ(second->GetGlyphCount(), 2);
    // Both runs share the line matrix; the second's glyphs go on after the
    // first's advance (Helvetica A 667, B 667).
    const CPdfMatrix m = first->GetMatrix();
    EXPECT_EQ(std::vector<double>(m.Elements, m.Elements + 6), (std::vector<double>{1, 0, 0, 1, 50, 60}));
    const CPdfMatrix m2 = second->GetMatrix();
    EXPECT_EQ(std::vector<double>(m2.Elements, m2.Elements + 6), (std::vector<double>{1, 0, 0, 1, 50, 60}));
    // The offset is measured in units of the font size from the start of the line: (667 + 667) /
    // 1000 = 1.334. In text space at size 10 the same distance would be 13.34.
    EXPECT_NEAR(second->GetGlyph(0)->GetOffset(), 1.334, 1e-9);
    EXPECT_EQ(content->GetAt(0)->GetGraphicState()->GetFontSize(), 10.0);
}

// Items under one clip hold the one region the content keeps for it, text
// runs as well as paths.
TEST_F(PdfRendererTest, TextRunsHoldTheClipRegionTheContentKeeps)
{
    Tsl::CPtr<HC::IContent> content =
        Render(PageFile("0 0 100 100 re W n BT /F1 10 Tf (A) Tj ET 0 0 1 1 re f BT /F1 10 Tf (B) Tj ET"));
    ASSERT_EQ(Kinds(*content), (std::vector<std::int32_t>{Text, Vector, Text}));
    // Compared by address. The region is taken from the path and both text runs must hold that
    // very object, although they lie on either side of it and in separate text objects.
    HC::IClipRegion* region = content->GetAt(1)->GetGraphicState()->GetClipRegion();
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(content->GetAt(0)->GetGraphicState()->GetClipRegion(), region);
    EXPECT_EQ(content->GetAt(2)->GetGraphicState()->GetClipRegion(), region);
}

TEST_F(PdfRendererTest, NegativeSizeAndScalingAreNormalised)
{
    // Size -12 with a scaling of -100 % gives -12 x -1 = 12 across and -12 upwards. The run
    // reports this as the size 12 with the matrix [1 0 0 -1 0 0], so the sign moves from the size
    // into the matrix.
    Tsl::CPtr<HC::IContent> content = Render(PageFile("BT /F1 -12 Tf -100 Tz (A) Tj ET"));
    ASSERT_EQ(content->GetSize(), 1);
    EXPECT_EQ(content->GetAt(0)->GetGraphicState()->GetFontSize(), 12.0);
    const CPdfMatrix m = content->GetAt(0)->AsTextRun()->GetMatrix();
    EXPECT_EQ(std::vector<double>(m.Elements, m.Elements + 6), (std::vector<double>{1, 0, 0, -1, 0, 0}));
}

TEST_F(PdfRendererTest, TextClipAppliesAfterTheTextObjectUntilQ)
{
    // Mode 7 adds the glyphs to the clip, which takes effect at ET. The run itself is therefore
    // not clipped, the fill after ET is, and the fill after Q is not, because the clip was set
    // inside the q.
    Tsl::CPtr<HC::IContent> content =
        Render(PageFile("q BT /F1 12 Tf 7 Tr (A) Tj ET 0 0 1 1 re f Q 0 0 1 1 re f"));
    ASSERT_EQ(Kinds(*content), (std::vector<std::int32_t>{Text, Vector, Vector}));
    EXPECT_EQ(ClipCount(*content->GetAt(0)), 0);
    ASSERT_EQ(ClipCount(*content->GetAt(1)), 1);
    EXPECT_EQ(content->GetAt(1)->GetGraphicState()->GetClipRegion()->GetAt(0)->GetType(), HC::ClipPathText);
    EXPECT_EQ(ClipCount(*content->GetAt(2)), 0);
}

TEST_F(PdfRendererTest, TextStateOutsideTextObjectsCarriesOn)
{
    // The same string without and with character spacing. The difference of the two offsets
    // cancels the width of the first A and leaves the spacing alone.
    Tsl::CPtr<HC::IContent> twice = Render(PageFile("BT /F1 10 Tf (AA) Tj ET"));
    Tsl::CPtr<HC::IContent> spaced = Render(PageFile("2 Tc BT /F1 10 Tf (AA) Tj ET"));
    ASSERT_EQ(twice->GetSize(), 1);
    ASSERT_EQ(spaced->GetSize(), 1);
    // The spacing of 2 is in text space and offsets are in units of the font size, so at size 10
    // it adds 2 / 10 = 0.2.
    EXPECT_NEAR(spaced->GetAt(0)->AsTextRun()->GetGlyph(1)->GetOffset() -
                    twice->GetAt(0)->AsTextRun()->GetGlyph(1)->GetOffset(),
                0.2, 1e-9);
}

TEST_F(PdfRendererTest, FormsAreInterpretedUnderTheirMatrixAndBox)
{
    const std::string resources = "/XObject << /Fm 10 0 R >>";
    // The box is given with its corners the wrong way round, which PDF allows, and the fills
    // before and after the form show what the form leaves behind.
    Tsl::CPtr<HC::IContent> content = Render(PageFile(
        "0 0 1 1 re f /Fm Do 0 0 1 1 re f", resources,
        {{10, "/Type /XObject /Subtype /Form /BBox [100 100 0 0] /Matrix [2 0 0 2 5 5]", "0 0 1 1 re f"}}));
    ASSERT_EQ(Kinds(*content), (std::vector<std::int32_t>{Vector, Vector, Vector}));
    EXPECT_EQ(Ctm(*content->GetAt(1)), (std::vector<double>{2, 0, 0, 2, 5, 5}));
    ASSERT_EQ(ClipCount(*content->GetAt(1)), 1);
    HC::IGraphicsClipPath* clip =
        content->GetAt(1)->GetGraphicState()->GetClipRegion()->GetAt(0)->AsGraphicsClipPath();
    double x = 0, y = 0, w = 0, h = 0;
    clip->GetPath()->GetAt(0)->AsRectangle()->GetRectangle(x, y, w, h);
    // The box comes out with its corners in order and in the form's own space: 0 0 100 100, not
    // the 5 5 200 200 that the form's matrix would make of it.
    EXPECT_EQ(std::vector<double>({x, y, w, h}), (std::vector<double>{0, 0, 100, 100}));
    // The clip and the matrix that came with the form end with it, without a q or Q in the page's
    // content.
    EXPECT_EQ(ClipCount(*content->GetAt(2)), 0);
    EXPECT_EQ(Ctm(*content->GetAt(2)), (std::vector<double>{1, 0, 0, 1, 0, 0}));
}

TEST_F(PdfRendererTest, FormsThatInvokeThemselvesAreCut)
{
    struct TCase {
        const char* name;
        std::vector<TForm> forms;
        std::vector<std::int32_t> kinds;
    };
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 10 10] ";
    // Each form fills once before it invokes the next, so the number of items tells how often
    // forms were interpreted. The inner Do that would enter a form already in progress is passed
    // over, and what was drawn before it stays.
    const std::vector<TCase> cases = {
        {"itself", {{10, form + "/Resources << /XObject << /Fm 10 0 R >> >>", "0 0 1 1 re f /Fm Do"}}, {Vector}},
        {"through another",
         {{10, form + "/Resources << /XObject << /B 11 0 R >> >>", "0 0 1 1 re f /B Do"},
          {11, form + "/Resources << /XObject << /A 10 0 R >> >>", "0 0 2 2 re f /A Do"}},
         {Vector, Vector}},
        // Without Resources of its own the form finds itself in the page's.
        {"by the page's resources", {{10, form, "0 0 1 1 re f /Fm Do"}}, {Vector}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tsl::CPtr<HC::IContent> content = Render(PageFile("/Fm Do", "/XObject << /Fm 10 0 R >>", c.forms));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(Kinds(*content), c.kinds);
    }
}

TEST_F(PdfRendererTest, FormsThatMultiplyAreBounded)
{
    // Each form draws the next twice: 2^17 leaves unless the number of
    // forms interpreted is bounded (lowered here to keep the test short).
    const std::int32_t before = CPdfRendererImpl::SetFormInvocationLimit(2000);
    std::vector<TForm> forms;
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 10 10] ";
    // Objects 10 to 26 make the 17 levels, each drawing the object numbered one higher. The last
    // of them leads to the leaf, object 27.
    for (std::int32_t level = 0; level < 17; ++level)
        forms.push_back({10 + level, form + "/Resources << /XObject << /N " + std::to_string(11 + level) + " 0 R >> >>",
                         "/N Do /N Do"});
    forms.push_back({27, form, "0 0 1 1 re f"});
    Tsl::CPtr<HC::IContent> content = Render(PageFile("/Fm Do", "/XObject << /Fm 10 0 R >>", forms));
    ASSERT_NE(content, nullptr);
    CPdfRendererImpl::SetFormInvocationLimit(before);
    // About half the forms interpreted are leaves, each with one item.
    EXPECT_GT(content->GetSize(), 500);
    EXPECT_LE(content->GetSize(), 2000);
}

TEST_F(PdfRendererTest, DeepNestingIsBounded)
{
    // Each of the 5000 levels opens both a graphics state and a marked-content sequence, so the
    // two kinds of nesting are driven past any small limit together.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "q /A BMC ";
    deep += "2 0 0 2 0 0 cm 0 0 1 1 re f ";
    for (int i = 0; i < 5000; ++i)
        deep += "EMC Q ";
    deep += "0 0 1 1 re f";
    Tsl::CPtr<HC::IContent> content = Render(PageFile(deep));
    ASSERT_EQ(content->GetSize(), 2);
    EXPECT_EQ(Ctm(*content->GetAt(0)), (std::vector<double>{2, 0, 0, 2, 0, 0}));
    // The 5000 EMC and Q have to bring the page back to its starting state, identity matrix and no
    // marked content, wherever the renderer stops keeping levels.
    EXPECT_EQ(Ctm(*content->GetAt(1)), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(content->GetAt(1)->GetMarkedContentItems()->GetSize(), 0);
}

TEST_F(PdfRendererTest, FormUsedTwiceIsInterpretedTwice)
{
    // A form is cut only while it is being interpreted. The first painting has ended when the
    // second Do comes, so both draw, unlike the nested invocations in
    // FormsThatInvokeThemselvesAreCut.
    Tsl::CPtr<HC::IContent> content =
        Render(PageFile("/Fm Do /Fm Do", "/XObject << /Fm 10 0 R >>",
                        {{10, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 1 1 re f"}}));
    EXPECT_EQ(Kinds(*content), (std::vector<std::int32_t>{Vector, Vector}));
}

TEST_F(PdfRendererTest, AFormThatIsNoStreamIsPassedOver)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // Written by hand, because PageFile makes every form a stream. D is a dictionary directly in
    // the resources and R refers to object 6, which is a plain dictionary too.
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /XObject << /D << /Type "
                  "/XObject /Subtype /Form /BBox [0 0 1 1] >> /R 6 0 R >> >> /Contents 5 0 R >>");
    // The fill at the end shows that interpretation goes on after the two forms that have no
    // content to read.
    pdf.Stream(5, "", "/D Do /R Do 0 0 1 1 re f");
    pdf.Object(6, "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>");
    pdf.Table("/Size 7 /Root 1 0 R");
    pdf.StartXref();
    Tsl::CPtr<HC::IContent> content = Render(pdf.Text());
    EXPECT_EQ(Kinds(*content), (std::vector<std::int32_t>{Vector}));
}

TEST_F(PdfRendererTest, TransparencyGroupsPrecedeTheirMembers)
{
    const std::string resources = "/XObject << /G 10 0 R >> /ExtGState << /A << /ca 0.5 /BM /Multiply >> >>";
    // The group item comes first, its two members follow, and the page's own fill is last. The
    // alpha and the blend mode are set before the form is drawn.
    Tsl::CPtr<HC::IContent> content =
        Render(PageFile("/A gs /G Do 0 0 1 1 re f", resources,
                        {{10, "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency >>",
                          "0 0 1 1 re f 0 0 2 2 re f"}}));
    ASSERT_EQ(Kinds(*content), (std::vector<std::int32_t>{Group, Vector, Vector, Vector}));
    const std::int64_t id = content->GetAt(0)->AsGroup()->GetOwnGroupId();
    // -1 stands for an item in no group. The group item is not a member of itself: it has its own
    // id, which its members refer to.
    EXPECT_EQ(content->GetAt(0)->GetGroupId(), -1);
    // The alpha in force at the Do belongs to the group as a whole. The members start again at
    // alpha 1 and the normal blend mode, otherwise 0.5 would be applied twice and give 0.25.
    EXPECT_EQ(content->GetAt(0)->GetGraphicState()->GetFillAlpha(), 0.5);
    EXPECT_EQ(content->GetAt(1)->GetGroupId(), id);
    EXPECT_EQ(content->GetAt(2)->GetGroupId(), id);
    EXPECT_EQ(content->GetAt(1)->GetGraphicState()->GetFillAlpha(), 1.0);
    EXPECT_EQ(content->GetAt(1)->GetGraphicState()->GetBlendMode(), 0);
    EXPECT_EQ(content->GetAt(3)->GetGroupId(), -1);
    // The reset made for the members ends with the group, and the page's alpha of 0.5 holds again.
    EXPECT_EQ(content->GetAt(3)->GetGraphicState()->GetFillAlpha(), 0.5);
}

TEST_F(PdfRendererTest, PicturesShadingsAndWatermarks)
{
    const std::string resources =
        "/XObject << /Im 10 0 R /W 11 0 R /PS 12 0 R >> /Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB "
        "/Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1] /N 1 >> >> >>";
    // Four operators and three items. The form marked as a watermark becomes one item of its own,
    // and its fill does not appear separately. The PostScript XObject makes none.
    Tsl::CPtr<HC::IContent> content = Render(PageFile(
        "/Im Do /W Do /PS Do /Sh sh", resources,
        {{10, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
          "\x7f"},
         {11,
          "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /PieceInfo << /ADBE_CompoundType << /Private "
          "/Watermark >> >>",
          "0 0 1 1 re f"},
         {12, "/Type /XObject /Subtype /PS", "% nothing"}}));
    EXPECT_EQ(Kinds(*content), (std::vector<std::int32_t>{Picture, Watermark, Shading}));
}

TEST_F(PdfRendererTest, InlineImageColourSpaces)
{
    const std::string resources = "/ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <000000FFFFFF>] >>";
    Tsl::CPtr<HC::IContent> content =
        Render(PageFile("BI /W 1 /H 1 /CS /RGB /BPC 8 ID \x01\x02\x03 EI BI /W 1 /H 1 /CS /CS0 /BPC 8 ID \x01 EI",
                        resources));
    ASSERT_EQ(Kinds(*content), (std::vector<std::int32_t>{InlinePicture, InlinePicture}));
    // A device space given by its abbreviation has no colour space object. The second image names
    // a space in the page's resources, and that one is resolved to an object.
    EXPECT_EQ(content->GetAt(0)->AsInlinePicture()->GetColourSpace(), nullptr);
    ASSERT_NE(content->GetAt(1)->AsInlinePicture()->GetColourSpace(), nullptr);
    EXPECT_EQ(content->GetAt(1)->AsInlinePicture()->GetColourSpace()->GetFamily(), Quillon::ColourSpaceFamily_Indexed);
}

// The page's streams: several are joined into one, none gives an empty one,
// and a stream that does not read leaves them as they were.
TEST_F(PdfRendererTest, PageContentStreams)
{
    // Builds a page whose /Contents the case writes itself, which PageFile cannot do. Streams are
    // numbered from 10 in the order given, and the page has no resources unless the case adds them
    // to its contents text.
    auto file = [](const std::string& contents, const std::vector<std::pair<std::string, std::string>>& streams) {
        QuillonTest::CPdfTextBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] " + contents + " >>");
        for (std::size_t i = 0; i < streams.size(); ++i)
            pdf.Stream(static_cast<std::int32_t>(10 + i), streams[i].first, streams[i].second);
        pdf.Table("/Size 20 /Root 1 0 R");
        pdf.StartXref();
        return pdf.Text();
    };
    {
        SCOPED_TRACE("two streams");
        // The first stream ends with a path not yet painted and the second begins with its f. The
        // path has to survive the boundary for the first of the two items to exist.
        AutoTypified::IPageObject* page =
            Open(file("/Contents [10 0 R 11 0 R]", {{"", "0 0 1 1 re"}, {"", " f 0 0 2 2 re f"}}));
        Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
        Tsl::CPtr<HC::IContent> content = renderer->RenderPage(page);
        EXPECT_EQ(content->GetSize(), 2);
        // Rendering changes the page: it now has one stream holding both texts. The newline
        // between them keeps the last token of one stream apart from the first token of the next.
        EXPECT_EQ(StreamTexts(*page), (std::vector<std::string>{"0 0 1 1 re\n f 0 0 2 2 re f"}));
    }
    {
        SCOPED_TRACE("no contents");
        AutoTypified::IPageObject* page = Open(file("", {}));
        Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
        Tsl::CPtr<HC::IContent> content = renderer->RenderPage(page);
        EXPECT_EQ(content->GetSize(), 0);
        // The page had no /Contents and now has one stream, though there was nothing to draw.
        EXPECT_EQ(page->GetContentsCount(), 1);
        // Without resources up the tree, the page is given an empty indirect one.
        ASSERT_NE(page->GetResources(), nullptr);
        EXPECT_NE(page->GetResources()->GetObject(), nullptr);
    }
    {
        SCOPED_TRACE("a stream that does not read");
        // The second stream names a filter that does not exist. The first is still interpreted and
        // gives its item, but the streams are not joined, since the content of the second would be
        // lost.
        AutoTypified::IPageObject* page = Open(file(
            "/Contents [10 0 R 11 0 R]", {{"", "0 0 1 1 re f"}, {"/Filter /NoSuchDecode", "0 0 2 2 re f"}}));
        Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
        Tsl::CPtr<HC::IContent> content = renderer->RenderPage(page);
        EXPECT_EQ(content->GetSize(), 1);
        ASSERT_EQ(page->GetContentsCount(), 2);
        // The object numbers show that these are the original streams and not new ones with the
        // same count.
        EXPECT_EQ(page->GetContentsAt(0)->GetObject()->GetObjectNumber(), 10);
        EXPECT_EQ(page->GetContentsAt(1)->GetObject()->GetObjectNumber(), 11);
    }
    {
        SCOPED_TRACE("a string running from one stream into the next");
        // Joining would put the newline inside the string, turning (ab) into a string of three
        // characters, so the page has to keep its two streams.
        AutoTypified::IPageObject* page =
            Open(file("/Contents [10 0 R 11 0 R] /Resources << >>", {{"", "BT (a"}, {"", "b) Tj ET"}}));
        Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
        renderer->RenderPage(page);
        EXPECT_EQ(page->GetContentsCount(), 2);
    }
}

// A page whose content needs what the library lacks (a composite font) is
// refused before anything of it changes; once it renders, its streams are
// joined.
TEST_F(PdfRendererTest, ARefusedRenderLeavesThePageAsItWas)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F0 4 0 R >> >> "
                  "/Contents [10 0 R 11 0 R] >>");
    pdf.Object(4, "<< /Type /Font /Subtype /Type0 /BaseFont /Any /Encoding /Identity-H /DescendantFonts [5 0 R] >>");
    pdf.Object(5, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Any /CIDSystemInfo << /Registry (Adobe) "
                  "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R >>");
    pdf.Object(6, "<< /Type /FontDescriptor /FontName /Any /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
                  "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>");
    // An ordinary fill comes before the text that may be refused, so the refusal can arise when
    // part of the page has already been read.
    pdf.Stream(10, "", "0 0 1 1 re f");
    pdf.Stream(11, "", "BT /F0 12 Tf <0001> Tj ET");
    pdf.Table("/Size 12 /Root 1 0 R");
    pdf.StartXref();
    AutoTypified::IPageObject* page = Open(pdf.Text());
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    // The test holds for either outcome: a refusal leaves the two streams, and a render that
    // succeeds leaves one joined stream.
    bool refused = false;
    try {
        renderer->RenderPage(page);
    } catch (Tsl::CException* e) {
        // The exception arrives as a pointer, so it is handed to a holder before the assertion
        // below, which may leave the function early.
        Tsl::CExceptionHolder holder(e);
        auto* check = dynamic_cast<Tsl::CCheckException*>(e);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(std::string(check->GetError().GetId()), "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED");
        refused = true;
    }
    EXPECT_EQ(page->GetContentsCount(), refused ? 2 : 1);
}

TEST_F(PdfRendererTest, InheritedResourcesLeaveThePageAlone)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // The resources stand on the page tree node, and the page itself has none. The form can be
    // found only by way of the parent.
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /XObject << /Fm 10 0 R >> >> >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R >>");
    pdf.Stream(5, "", "/Fm Do");
    pdf.Stream(10, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 1 1 re f");
    pdf.Table("/Size 11 /Root 1 0 R");
    pdf.StartXref();
    AutoTypified::IPageObject* page = Open(pdf.Text());
    Tsl::CPtr<AutoTypified::IResourceDict> before = page->GetResources();
    // A null result is mapped to -1 here and again after the render, so the comparison holds
    // whether the page reports the inherited dictionary or none.
    const std::int64_t id = before ? before->GetUniqueId() : -1;
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    Tsl::CPtr<HC::IContent> content = renderer->RenderPage(page);
    // The fill shows that the inherited form was found and drawn, so the unchanged resources do
    // not come from a render that did nothing.
    EXPECT_EQ(Kinds(*content), (std::vector<std::int32_t>{Vector}));
    // No dictionary of its own was made.
    Tsl::CPtr<AutoTypified::IResourceDict> after = page->GetResources();
    EXPECT_EQ(after ? after->GetUniqueId() : -1, id);
}

TEST_F(PdfRendererTest, RenderFormAndSecondCalls)
{
    AutoTypified::IPageObject* page =
        Open(PageFile("/Fm Do", "/XObject << /Fm 10 0 R >>",
                      {{10, "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [2 0 0 2 0 0]",
                        "0 0 1 1 re f"}}));
    // Fetches the form by its name in the page's resources and narrows it to a form dictionary,
    // because RenderForm takes the form and no page.
    Tsl::CPtr<AutoTypified::IXObjectDict> xobject = page->GetResources()->GetXObjectEntry(Tsl::CString("Fm"));
    ASSERT_NE(xobject, nullptr);
    Tsl::CPtr<AutoTypified::IType1FormDict> form = xobject->AsType1Form();
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    Tsl::CPtr<HC::IContent> content = renderer->RenderForm(form.Get());
    ASSERT_EQ(content->GetSize(), 1);
    // In the form's own space: neither its Matrix nor its BBox apply.
    EXPECT_EQ(Ctm(*content->GetAt(0)), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(ClipCount(*content->GetAt(0)), 0);
    // A form without Resources is given an empty indirect dictionary.
    ASSERT_NE(form->GetResources(), nullptr);
    EXPECT_NE(form->GetResources()->GetObject(), nullptr);
    // One renderer serves one call. After RenderForm has succeeded, both a render of a page and a
    // second render of the same form end in an internal error.
    ErrorTest::ExpectInternalError([&] { renderer->RenderPage(page); });
    ErrorTest::ExpectInternalError([&] { renderer->RenderForm(form.Get()); });
}

} // namespace
