// The path rectangle calculator, the vector graphics item and the form item:
// bounds under the CTM and the line width, sameness, clones and archives, and
// every class of the text runs made by its registered name.
#include "Highlevel/FormItem.h"
#include "Highlevel/VectorGraphicsItem.h"
#include "Highlevel/VectorObjectRectCalculator.h"
#include "TextRunsTestSupport.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace TextRunsTest;
using Quillon::CPdfPoint;

// Builds a path by running the callback on an empty one and then setting the painting operator.
// The operator matters to the bounds: the same points give a box widened by half the line width
// when the path is stroked, and the bare box when it is filled or not painted.
Tsl::CPtr<Quillon::IPathConstruction> Path(const std::function<void(Quillon::IPathConstruction&)>& build,
                                           std::int32_t painting)
{
    Tsl::CPtr<Quillon::IPathConstruction> path =
        Tsl::CreateObject<Quillon::IPathConstruction>(Quillon::PathConstructionClassName);
    build(*path);
    path->SetPaintingOperator(painting);
    return path;
}

// Spans x 10 to 40 and y 20 to 60, since the last two arguments are width and height. That is the
// bare 10, 20, 40, 60 box that the expectations below start from.
void Rectangle(Quillon::IPathConstruction& p) { p.AddRectangle(10, 20, 30, 40); }

// The expected boxes come from mapping the points through the matrix and then widening each side.
// For the quarter turn, x' = -3y and y' = 3x, so the rectangle maps to x -180 to -60 and y 30 to
// 120; the half width 1 times the scale 3 gives -183, 27, -57, 123. In the anisotropic row the
// half width 2 becomes 4 along x and 1 along y, which turns 20, 10, 80, 30 into 16, 9, 84, 31.
TEST(PathRectCalculator, BoundsUnderTheMatrixAndTheLineWidth)
{
    struct TRow {
        const char* what;
        std::function<void(Quillon::IPathConstruction&)> build;
        std::int32_t painting;
        Quillon::CPdfMatrix matrix;
        double lineWidth;
        // The expected box in the space the matrix maps to, widening included.
        double left, bottom, right, top;
    } const rows[] = {
        {"filled rectangle", Rectangle, Quillon::PaintFill, Identity, 2, 10, 20, 40, 60},
        {"stroked rectangle", Rectangle, Quillon::PaintStroke, Identity, 2, 9, 19, 41, 61},
        {"closed, filled and stroked", Rectangle, Quillon::PaintCloseFillStroke, Identity, 2, 9, 19, 41, 61},
        {"not painted", Rectangle, Quillon::PaintNone, Identity, 2, 10, 20, 40, 60},
        {"negative width", [](Quillon::IPathConstruction& p) { p.AddRectangle(10, 20, -30, 40); }, Quillon::PaintFill,
         Identity, 0, -20, 20, 10, 60},
        {"negative width and height", [](Quillon::IPathConstruction& p) { p.AddRectangle(10, 20, -30, -40); },
         Quillon::PaintStroke, Identity, 2, -21, -21, 11, 21},
        {"a curve by its control points",
         [](Quillon::IPathConstruction& p) {
             // The curve itself rises only to y = 75, but the expected top is 100: the box takes
             // in the control points, so it may be larger than the drawn shape and never cuts it.
             p.MoveTo(0, 0);
             p.CurveToC({0, 100}, {100, 100}, {100, 0});
         },
         Quillon::PaintStroke, Identity, 0, 0, 0, 100, 100},
        {"v and y curves",
         [](Quillon::IPathConstruction& p) {
             // Every side of the expected box comes from a control point and none from an end
             // point: -5 and 50 from the v curve, 60 and -7 from the y curve. Skipping the control
             // points of either operator would fail this row.
             p.MoveTo(0, 0);
             p.CurveToV({-5, 50}, {10, 10});
             p.CurveToY({60, -7}, {20, 20});
         },
         Quillon::PaintFill, Identity, 0, -5, -7, 60, 50},
        // The half line width is carried through the matrix: a pen of width 2
        // scaled by 2 reaches 2 units out.
        {"a scaled matrix", [](Quillon::IPathConstruction& p) { p.MoveTo(1, 1); }, Quillon::PaintStroke,
         Matrix(2, 0, 0, 2, 5, 5), 2, 5, 5, 9, 9},
        {"a quarter turn keeps the pen round", Rectangle, Quillon::PaintStroke, Matrix(0, 3, -3, 0, 0, 0), 2, -183,
         27, -57, 123},
        {"an anisotropic matrix widens each axis by its own scale", Rectangle, Quillon::PaintStroke,
         Matrix(2, 0, 0, 0.5, 0, 0), 4, 16, 9, 84, 31},
        {"only h: the matrix origin", [](Quillon::IPathConstruction& p) { p.CloseSubpath(); }, Quillon::PaintFill,
         Matrix(1, 0, 0, 1, 7, 8), 0, 7, 8, 7, 8},
        {"an empty stroked path: the origin widened", [](Quillon::IPathConstruction&) {}, Quillon::PaintStroke,
         Matrix(1, 0, 0, 1, 7, 8), 2, 6, 7, 8, 9},
        {"clip operators add nothing",
         [](Quillon::IPathConstruction& p) {
             // Only these two points carry coordinates, so the box is exactly 3, 4, 5, 6 with the
             // clip operators present.
             p.MoveTo(3, 4);
             p.LineTo(5, 6);
             p.ClipNonZero();
             p.ClipEvenOdd();
         },
         Quillon::PaintNone, Identity, 0, 3, 4, 5, 6},
        {"a negative line width widens nothing", Rectangle, Quillon::PaintStroke, Identity, -4, 10, 20, 40, 60},
    };
    for (const TRow& row : rows) {
        Tsl::CPtr<Quillon::IPathConstruction> path = Path(row.build, row.painting);
        const Quillon::CPdfRect rect = HC::CVectorObjectRectCalculator(path.Get(), row.matrix, row.lineWidth).Calculate();
        EXPECT_NEAR(rect.Left, row.left, 1e-9) << row.what;
        EXPECT_NEAR(rect.Bottom, row.bottom, 1e-9) << row.what;
        EXPECT_NEAR(rect.Right, row.right, 1e-9) << row.what;
        EXPECT_NEAR(rect.Top, row.top, 1e-9) << row.what;
    }
    // Calculate is not called here: the constructor itself has to refuse a null path.
    ErrorTest::ExpectInternalError([] { HC::CVectorObjectRectCalculator(nullptr, Identity, 0); });
}

// The line width is set on the graphic state, because that is where the item finds the width for
// its bounds; the path holds only the points and the painting operator. The last two arguments of
// Initialize are the group id and the compatibility section flag.
Tsl::CPtr<HC::CVectorGraphicsItem> VectorItem(Quillon::IPathConstruction* path, double lineWidth = 1.0)
{
    Tsl::CPtr<HC::CVectorGraphicsItem> item(new HC::CVectorGraphicsItem(path));
    Tsl::CPtr<HC::IGraphicState> state = NewState(-1);
    state->SetLineWidth(lineWidth);
    item->Initialize(nullptr, state, NewStack(), -1, false);
    return item;
}

// The quads are listed from the lower left corner counterclockwise: left bottom, right bottom,
// right top, left top.
TEST(VectorGraphicsItem, BoundsFollowThePathTheCtmAndTheLineWidth)
{
    // The default line width of 1 must not show in this box, as a fill has no pen.
    Tsl::CPtr<HC::CVectorGraphicsItem> filled = VectorItem(Path(Rectangle, Quillon::PaintFill).Get());
    EXPECT_EQ(filled->GetType(), 16);
    EXPECT_EQ(filled->AsVectorGraphics(), filled.Get());
    ExpectQuad(filled->GetBoundingQuad(), {10, 20, 40, 20, 40, 60, 10, 60}, "filled");
    Tsl::CPtr<HC::CVectorGraphicsItem> stroked = VectorItem(Path(Rectangle, Quillon::PaintStroke).Get(), 2);
    ExpectQuad(stroked->GetBoundingQuad(), {9, 19, 41, 19, 41, 61, 9, 61}, "stroked");
    // The quad was already read once above, so a box kept from that call and not renewed would
    // fail here. The move by 5 along x shifts 9 and 41 to 14 and 46 and leaves y alone.
    stroked->Transform(Matrix(1, 0, 0, 1, 5, 0));
    ExpectQuad(stroked->GetBoundingQuad(), {14, 19, 46, 19, 46, 61, 14, 61}, "moved after it was asked");
    Tsl::CPtr<HC::CVectorGraphicsItem> close =
        VectorItem(Path([](Quillon::IPathConstruction& p) { p.CloseSubpath(); }, Quillon::PaintFill).Get());
    // The CTM is changed through the state, not through Transform, and the bounds must still
    // follow it. With no point in the path, all four corners fall on the matrix origin (3, 4).
    close->GetGraphicState()->SetCTM(Matrix(1, 0, 0, 1, 3, 4).Elements);
    ExpectQuad(close->GetBoundingQuad(), {3, 4, 3, 4, 3, 4, 3, 4}, "only h");
    ErrorTest::ExpectInternalError([] { HC::CVectorGraphicsItem item(nullptr); });
    // Asking an item for a kind it is not raises an internal error, so callers have to check the
    // type first instead of testing the result for null.
    ErrorTest::ExpectInternalError([&] { filled->AsTextRun(); });
}

// Two items are the same only when they hold the same path object. A clone shares the path with
// its source, so a change made to the path through one shows in the other, while the graphic state
// and the unique id are its own.
TEST(VectorGraphicsItem, SamenessIsThePathObject)
{
    Tsl::CPtr<Quillon::IPathConstruction> path = Path(Rectangle, Quillon::PaintFill);
    Tsl::CPtr<HC::CVectorGraphicsItem> item = VectorItem(path.Get());
    Tsl::CPtr<HC::IContentItem> clone = item->Clone();
    EXPECT_TRUE(item->IsSameAs(clone.Get()));
    EXPECT_EQ(clone->AsVectorGraphics()->GetPath(), path.Get());
    EXPECT_EQ(clone->AsVectorGraphics()->GetPathConstruction(), path.Get());
    EXPECT_NE(clone->GetUniqueId(), item->GetUniqueId());
    EXPECT_NE(clone->GetGraphicState(), item->GetGraphicState());
    // Equal points and an equal painting operator are not enough: this path is a second object.
    Tsl::CPtr<HC::CVectorGraphicsItem> equal = VectorItem(Path(Rectangle, Quillon::PaintFill).Get());
    EXPECT_FALSE(item->IsSameAs(equal.Get()));
    EXPECT_FALSE(item->IsSameAs(nullptr));
    Tsl::CPtr<HC::CFormItem> form(new HC::CFormItem());
    EXPECT_FALSE(item->IsSameAs(form.Get()));
}

TEST(VectorGraphicsItem, ArchiveRoundTrip)
{
    Tsl::CPtr<HC::CVectorGraphicsItem> item = VectorItem(
        Path(
            [](Quillon::IPathConstruction& p) {
                p.MoveTo(1, 2);
                p.LineTo(30, 4);
                p.CurveToC({5, 60}, {7, 8}, {9, 10});
            },
            Quillon::PaintCloseStroke)
            .Get(),
        3);
    item->GetGraphicState()->SetCTM(Matrix(2, 0, 0, 2, 1, 1).Elements);
    Tsl::CPtr<HC::IContentItem> read = Load<HC::IContentItem>(Store(item.Get()));
    ASSERT_TRUE(read);
    HC::IVectorGraphicsItem* vector = read->AsVectorGraphics();
    ASSERT_NE(vector->GetPath(), nullptr);
    // The points are compared by value within a tolerance, and the painting operator is then
    // checked on its own.
    EXPECT_TRUE(vector->GetPath()->IsEqual(item->GetPath(), 1e-9));
    EXPECT_EQ(vector->GetPath()->GetPaintingOperator(), Quillon::PaintCloseStroke);
    // The quad stands in for the CTM and the line width, which are not compared directly. The
    // points span x 1 to 30 and y 2 to 60, which the matrix maps to 3 to 61 and 5 to 121 before
    // any widening, so a lost CTM would show.
    const Quillon::CPdfQuadrilateral q = item->GetBoundingQuad();
    ExpectQuad(read->GetBoundingQuad(), {q.P1.X, q.P1.Y, q.P2.X, q.P2.Y, q.P3.X, q.P3.Y, q.P4.X, q.P4.Y}, "read");
    // Unlike a clone, an item read from its archive keeps the unique id of the one stored.
    EXPECT_EQ(read->GetUniqueId(), item->GetUniqueId());
}

// Group id 4 and the set compatibility flag differ from the -1 and false used in VectorItem, so
// the clone and archive tests can tell that they were really carried over.
Tsl::CPtr<HC::CFormItem> FormItem(const char* name, double lineWidth = 1.0)
{
    Tsl::CPtr<HC::CFormItem> item(new HC::CFormItem());
    Tsl::CPtr<HC::IGraphicState> state = NewState(-1);
    state->SetLineWidth(lineWidth);
    item->Initialize(nullptr, state, NewStack(), 4, true);
    item->SetFormName(Tsl::CString(name));
    return item;
}

TEST(FormItem, NamesSamenessBoundsAndClones)
{
    Tsl::CPtr<HC::CFormItem> fresh(new HC::CFormItem());
    EXPECT_TRUE(fresh->GetFormName().IsEmpty());
    EXPECT_EQ(fresh->GetType(), 64);
    Tsl::CPtr<HC::CFormItem> item = FormItem("Fm0");
    EXPECT_EQ(item->GetFormName(), Tsl::CString("Fm0"));
    EXPECT_EQ(item->AsForm(), item.Get());
    ErrorTest::ExpectInternalError([&] { item->AsVectorGraphics(); });
    // Only the name decides sameness: a line width of 7 against 1 makes no difference, but letter
    // case does, and a mere prefix does not match.
    EXPECT_TRUE(item->IsSameAs(FormItem("Fm0", 7).Get()));
    EXPECT_FALSE(item->IsSameAs(FormItem("fm0").Get()));
    EXPECT_FALSE(item->IsSameAs(FormItem("Fm").Get()));
    EXPECT_FALSE(item->IsSameAs(VectorItem(Path(Rectangle, Quillon::PaintFill).Get()).Get()));
    EXPECT_FALSE(item->IsSameAs(nullptr));
    // A form item knows only its form's name, so its quad stays all zero even under a CTM that
    // would move the origin to (40, 50). Code that needs the extent of a form cannot take it from
    // here.
    item->GetGraphicState()->SetCTM(Matrix(3, 0, 0, 3, 40, 50).Elements);
    ExpectQuad(item->GetBoundingQuad(), {0, 0, 0, 0, 0, 0, 0, 0}, "form");

    Tsl::CPtr<HC::IContentItem> clone = item->Clone();
    EXPECT_EQ(clone->AsForm()->GetFormName(), Tsl::CString("Fm0"));
    EXPECT_NE(clone->GetUniqueId(), item->GetUniqueId());
    EXPECT_NE(clone->GetGraphicState(), item->GetGraphicState());
    // The marked content stack is copied too, so editing the clone's stack leaves the source's
    // alone.
    EXPECT_NE(clone->GetMarkedContentItems(), item->GetMarkedContentItems());
    EXPECT_EQ(clone->GetGroupId(), 4);
    EXPECT_TRUE(clone->IsInCompatibilitySection());
}

TEST(FormItem, ReadsBackFromItsArchive)
{
    Tsl::CPtr<HC::CFormItem> item = FormItem("Fm12", 2.5);
    Tsl::CPtr<HC::IContentItem> read = Load<HC::IContentItem>(Store(item.Get()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->AsForm()->GetFormName(), Tsl::CString("Fm12"));
    // Exact comparison works because 2.5 has an exact binary form.
    EXPECT_EQ(read->GetGraphicState()->GetLineWidth(), 2.5);
    EXPECT_EQ(read->GetGroupId(), 4);
    EXPECT_TRUE(read->IsInCompatibilitySection());
    EXPECT_EQ(read->GetUniqueId(), item->GetUniqueId());
    EXPECT_TRUE(read->IsSameAs(item.Get()));
}

// Each name is checked in both directions: it must create an object with the expected interface,
// and that object must report the same name back. The names do not share one prefix, so they have
// to be kept letter for letter.
TEST(TextRunClasses, EveryRegisteredNameMakesItsClass)
{
    struct TRow {
        const char16_t* name;
        std::function<bool(Tsl::IObject*)> is;
    } const rows[] = {
        {u"HighlevelContent.ITextRun", [](Tsl::IObject* o) { return dynamic_cast<HC::ITextRun*>(o) != nullptr; }},
        {u"Quillon.TextRunsContainerClass",
         [](Tsl::IObject* o) { return dynamic_cast<HC::ITextRunsContainer*>(o) != nullptr; }},
        {u"HighlevelContent.CRenderedGlyph",
         [](Tsl::IObject* o) { return dynamic_cast<HC::IRenderedGlyph*>(o) != nullptr; }},
        {u"HighlevelContent.CVectorGraphicsItem",
         [](Tsl::IObject* o) { return dynamic_cast<HC::IVectorGraphicsItem*>(o) != nullptr; }},
        {u"HighlevelContent.CFormItem", [](Tsl::IObject* o) { return dynamic_cast<HC::IFormItem*>(o) != nullptr; }},
    };
    for (const TRow& row : rows) {
        Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(Tsl::CUnicodeString(row.name));
        ASSERT_TRUE(object);
        EXPECT_TRUE(row.is(object.Get())) << Tsl::CUnicodeString(row.name).ToUtf8();
        EXPECT_EQ(Tsl::GetRegisteredName(*object), Tsl::CUnicodeString(row.name));
    }
    // Made by name: no graphic state, unique id 0, group id -1.
    Tsl::CPtr<HC::IContentItem> item = Tsl::CreateObject<HC::IContentItem>(HC::VectorGraphicsItemClassName);
    EXPECT_EQ(item->GetUniqueId(), 0);
    EXPECT_EQ(item->GetGroupId(), -1);
    // Reading the state before one is set raises an internal error and does not return null, so an
    // item made by name needs its state supplied before its bounds or state are used.
    ErrorTest::ExpectInternalError([&] { item->GetGraphicState(); });
}

} // namespace
