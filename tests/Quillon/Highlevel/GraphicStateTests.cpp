// The graphic state record and its comparison, and the graphic state object
// with its clone and archive form.
#include "Colour/ColorSpaceDeviceRGB.h"
#include "ErrorTestSupport.h"
#include "GraphicStateTestSupport.h"
#include "Highlevel/ExtGStateEntries.h"
#include "Highlevel/GraphicStateImpl.h"
#include "Typified.ResourceDictImpl.h"
#include "Typified.SoftMaskDictImpl.h"
#include "TypifiedTestSupport.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace GraphicStateTest;
using ErrorTest::ExpectInternalError;
using HC::CGraphicState;
namespace AT = Quillon::AutoTypified;

// GoogleTest builds a new fixture object for each test, so the dictionaries made through the
// document base are not shared between tests.
class GraphicStateRecord : public ::testing::Test, public TypifiedTest::CTypifiedDocument {
protected:
    Tsl::CPtr<AT::ISoftMaskDict> NewMask() { return Wrap<AT::CSoftMaskDictImpl>(Dict().Get()); }
    // Each call wraps a newly made dictionary. Two calls therefore give two different resource
    // dictionaries, which the comparison rows below depend on.
    Tsl::CPtr<AT::IResourceDict> NewResources() { return Wrap<AT::CResourceDictImpl>(Dict().Get()); }
};

TEST_F(GraphicStateRecord, ADefaultRecordAndACopyCompareEqual)
{
    CGraphicState a;
    CGraphicState b;
    // The result of Compare is a 64-bit set of flags, one or more bits per differing field; zero
    // means no difference was found.
    EXPECT_EQ(a.Compare(b, 1e-6), 0u);
    CGraphicState copy(a);
    EXPECT_EQ(a.Compare(copy, 1e-6), 0u);
    EXPECT_EQ(a.FontSize, -1.0);
    EXPECT_EQ(a.RenderingIntent, "RelativeColorimetric");
    EXPECT_EQ(a.StrokeColor.ColorSpaceName, "DeviceRGB");
    EXPECT_EQ(a.FillColor.ColorValue.Components, (Tsl::CArray<double>{0.0, 0.0, 0.0}));
    // A default record already owns an empty region, so the pointer is set and code that compares
    // or adds clips need not start from null.
    ASSERT_TRUE(a.ClipRegion);
    EXPECT_TRUE(a.ClipRegion->IsEmpty());
}

TEST_F(GraphicStateRecord, CompareSetsTheBitOfEachDifferingField)
{
    Tsl::CPtr<AT::ISoftMaskDict> mask = NewMask();
    Tsl::CPtr<AT::IResourceDict> resources = NewResources();
    Tsl::CPtr<AT::IResourceDict> otherResources = NewResources();
    const struct {
        const char* name;
        // The first record is the one Compare is called on, the second is its argument. The order
        // matters: an empty rendering intent in the argument sets no bit, while an empty one in
        // the record in effect sets 0x400000.
        std::function<void(CGraphicState& in, CGraphicState& item)> change;
        // The exact result, not just a bit that must be present. A changed colour space name sets
        // two bits, one for the space and one for the colour: 0x4 + 0x10 = 0x14 for stroke, 0x8 +
        // 0x20 = 0x28 for fill.
        std::uint64_t mask;
    } rows[] = {
        {"e by 1e-7", [](auto&, auto& o) { o.Matrix.Elements[4] = 1e-7; }, 0},
        {"e by 1e-6", [](auto&, auto& o) { o.Matrix.Elements[4] = 1e-6; }, 0x2},
        {"a not a number", [](auto&, auto& o) { o.Matrix.Elements[0] = std::nan(""); }, 0x2},
        {"dash phase by 1e-6", [](auto&, auto& o) { o.Dash.DashPhase = 1e-6; }, 0},
        {"dash [3 2] against [3]",
         [](auto& t, auto& o) {
             // The shared first element is equal, so the bit comes from the differing lengths, 2
             // against 1.
             t.Dash.DashArray = {3, 2};
             o.Dash.DashArray = {3};
         },
         0x400},
        {"dash element by 0.5", [](auto& t, auto& o) { t.Dash.DashArray = {3}; o.Dash.DashArray = {3.5}; }, 0x400},
        {"stroke 0.5 against 0.5005",
         [](auto& t, auto& o) {
             // Colour components have a coarser tolerance than the 1e-6 passed in: a difference of
             // 0.0005 is far above that, yet no bit is set.
             t.StrokeColor.ColorValue.Components = {0.5, 0, 0};
             o.StrokeColor.ColorValue.Components = {0.5005, 0, 0};
         },
         0},
        {"stroke 0.5 against 0.502",
         [](auto& t, auto& o) {
             // Here the difference is 0.002 and the bit is set, so the limit for components lies
             // between 0.0005 and 0.002.
             t.StrokeColor.ColorValue.Components = {0.5, 0, 0};
             o.StrokeColor.ColorValue.Components = {0.502, 0, 0};
         },
         0x10},
        {"stroke component count", [](auto&, auto& o) { o.StrokeColor.ColorValue.Components = {0}; }, 0x10},
        {"stroke pattern name", [](auto&, auto& o) { o.StrokeColor.ColorValue.PatternName = "P1"; }, 0x10},
        {"stroke space name", [](auto&, auto& o) { o.StrokeColor.ColorSpaceName = "DeviceGray"; }, 0x14},
        {"fill space name", [](auto&, auto& o) { o.FillColor.ColorSpaceName = "CS0"; }, 0x28},
        {"fill colour", [](auto&, auto& o) { o.FillColor.ColorValue.Components = {1, 1, 1}; }, 0x20},
        {"stroke resources set on one side",
         [&](auto&, auto& o) { o.StrokeColor.ColorSpaceResources = resources; }, 0x4},
        {"fill resources of another dictionary",
         [&](auto& t, auto& o) {
             // The two dictionaries are made in the same way and hold the same, yet they count as
             // different: what matters is which dictionary it is, not what it contains.
             t.FillColor.ColorSpaceResources = resources;
             o.FillColor.ColorSpaceResources = otherResources;
         },
         0x8},
        {"fill resources of the same dictionary",
         [&](auto& t, auto& o) {
             t.FillColor.ColorSpaceResources = resources;
             o.FillColor.ColorSpaceResources = resources;
         },
         0},
        {"line width", [](auto&, auto& o) { o.LineWidth = 2; }, 0x40},
        {"line cap", [](auto&, auto& o) { o.LineCap = 1; }, 0x80},
        {"line join", [](auto&, auto& o) { o.LineJoin = 2; }, 0x100},
        {"miter limit", [](auto&, auto& o) { o.MiterLimit = 4; }, 0x200},
        {"character spacing", [](auto&, auto& o) { o.CharSpacing = 1; }, 0x800},
        {"word spacing", [](auto&, auto& o) { o.WordSpacing = 1; }, 0x1000},
        {"horizontal scaling", [](auto&, auto& o) { o.HorizontalScaling = 50; }, 0x2000},
        {"leading", [](auto&, auto& o) { o.Leading = 12; }, 0x4000},
        {"font name", [](auto&, auto& o) { o.FontName = "F1"; }, 0x8000},
        {"font size", [](auto&, auto& o) { o.FontSize = 12; }, 0x10000},
        {"rendering mode", [](auto&, auto& o) { o.TextRenderingMode = 7; }, 0x20000},
        {"rise", [](auto&, auto& o) { o.TextRise = 3; }, 0x40000},
        {"knockout", [](auto&, auto& o) { o.TextKnockout = false; }, 0x80000},
        {"intent", [](auto&, auto& o) { o.RenderingIntent = "Perceptual"; }, 0x400000},
        {"item's empty intent", [](auto&, auto& o) { o.RenderingIntent = ""; }, 0},
        {"empty intent in effect", [](auto& t, auto&) { t.RenderingIntent = ""; }, 0x400000},
        {"stroke adjustment", [](auto&, auto& o) { o.StrokeAdjustment = false; }, 0x800000},
        {"blend mode", [](auto&, auto& o) { o.BlendMode = 2; }, 0x1000000},
        {"soft mask on one side", [&](auto&, auto& o) { o.SoftMask = mask; }, 0x2000000},
        {"same soft mask, matrices 0.01 apart",
         [&](auto& t, auto& o) {
             // With a mask set on both sides the matrices matter too, and 0.01 apart is enough for
             // the soft-mask bit. Without masks, as in a later row, even a matrix 5 apart sets
             // nothing.
             t.SoftMask = mask;
             o.SoftMask = mask;
             o.SoftMaskMatrix.Elements[4] = 0.01;
         },
         0x2000000},
        {"same soft mask and matrix",
         [&](auto& t, auto& o) {
             t.SoftMask = mask;
             o.SoftMask = mask;
         },
         0},
        {"soft-mask matrix without masks", [](auto&, auto& o) { o.SoftMaskMatrix.Elements[4] = 5; }, 0},
        {"stroke alpha", [](auto&, auto& o) { o.StrokeAlpha = 0.5; }, 0x4000000},
        {"fill alpha", [](auto&, auto& o) { o.FillAlpha = 0.5; }, 0x8000000},
        {"alpha is shape", [](auto&, auto& o) { o.AlphaIsShape = true; }, 0x10000000},
        {"stroke overprint", [](auto&, auto& o) { o.StrokeOverprint = true; }, 0x20000000},
        {"fill overprint", [](auto&, auto& o) { o.FillOverprint = true; }, 0x40000000},
        {"overprint mode", [](auto&, auto& o) { o.OverprintMode = 1; }, 0x80000000},
        {"flatness", [](auto&, auto& o) { o.Flatness = 2.0; }, 0x1000000000},
        {"smoothness", [](auto&, auto& o) { o.Smoothness = 0.5; }, 0x2000000000},
        {"clip region and text matrices", [](auto&, auto& o) {
             // Compare leaves out the clip region and both text matrices. A caller that gets zero
             // still has to compare the clips by other means, such as the region's own IsEqual.
             o.ClipRegion = Region({RectangleClip(0, 0, 1, 1)});
             o.TextMatrix.Elements[4] = 5;
             o.TextLineMatrix.Elements[5] = 5;
         }, 0},
    };
    for (const auto& row : rows) {
        // Both records are made new for each row, so a change from one row cannot show up in the
        // next.
        CGraphicState inEffect;
        CGraphicState item;
        row.change(inEffect, item);
        // A matrix element that differs by exactly the tolerance counts as different: 1e-7 gives 0
        // and 1e-6 gives 0x2. A value that is not a number also counts as different, so the test
        // must not be written in a way that a false comparison reads as equal. The dash phase is
        // more lenient, and 1e-6 there sets nothing.
        EXPECT_EQ(inEffect.Compare(item, 1e-6), row.mask) << row.name;
    }
}

TEST_F(GraphicStateRecord, InitColorUnpacksRedFromTheLowByte)
{
    // The low byte is red, the next green, the third blue, each divided by 255. So 0x0000FF
    // becomes 1, 0, 0, and 0x800000 has 128 in the blue byte and becomes 0, 0, 128/255, about
    // 0.502.
    const struct {
        std::uint32_t packed;
        std::vector<double> components;
    } rows[] = {{0x0000FF, {1, 0, 0}}, {0x800000, {0, 0, 128 / 255.0}}, {0, {0, 0, 0}}, {0xFFFFFF, {1, 1, 1}}};
    for (const auto& row : rows) {
        HC::CColorValue value;
        // The value starts with a pattern name and one stray component, to show that InitColor
        // clears the name and replaces the components instead of appending to them.
        value.PatternName = "P";
        value.Components = {9};
        CGraphicState::InitColor(value, row.packed);
        EXPECT_EQ(std::vector<double>(value.Components.begin(), value.Components.end()), row.components)
            << row.packed;
        EXPECT_EQ(value.PatternName.GetLength(), 0u);
    }
}

TEST_F(GraphicStateRecord, CopiesShareTheClipRegion)
{
    CGraphicState record;
    // Counts are compared with this starting value and not with fixed numbers, so the test does
    // not depend on how many holders a new region has.
    const long before = record.ClipRegion->GetRefCount();
    CGraphicState copy(record);
    // Copying a record copies the pointer, not the region. A change made to the region through one
    // record is therefore seen by the others that share it; a different clip needs a new region
    // object.
    EXPECT_EQ(copy.ClipRegion.Get(), record.ClipRegion.Get());
    EXPECT_EQ(record.ClipRegion->GetRefCount(), before + 1);
    CGraphicState assigned;
    assigned = record;
    // The assigned record was built with a region of its own and now holds the shared one, which
    // makes two holders more than at the start.
    EXPECT_EQ(record.ClipRegion->GetRefCount(), before + 2);
}

TEST_F(GraphicStateRecord, LoadFromTakesTheStateButNotTheTextFields)
{
    Tsl::CPtr<HC::IGraphicState> state = Tsl::CreateObject<HC::IGraphicState>(HC::GraphicStateClassName);
    const Quillon::CPdfMatrix ctm = Matrix(2, 0, 0, 2, 10, 20);
    state->SetCTM(ctm.Elements);
    state->SetLineWidth(3);
    state->SetFillOverprint(true);
    state->SetOverprintMode(1);
    // Set so that the check at the end means something: the state has 24, and the record must
    // still have its default of -1 after loading.
    state->SetFontSize(24);
    state->SetFlatness(5);
    HC::CDashValue dash;
    dash.DashArray = {4, 2};
    dash.DashPhase = 1;
    state->SetDashPattern(dash);
    CGraphicState record;
    record.LoadFrom(state.Get());
    EXPECT_EQ(Elements(record.Matrix.Elements), Elements(ctm.Elements));
    // The record takes the state's region object itself, so the pointers are equal and no copy is
    // made.
    EXPECT_EQ(record.ClipRegion.Get(), state->GetClipRegion());
    EXPECT_EQ(record.LineWidth, 3);
    EXPECT_TRUE(record.FillOverprint);
    EXPECT_EQ(record.OverprintMode, 1);
    EXPECT_EQ(record.Flatness, 5);
    EXPECT_EQ(record.Dash.DashArray, (Tsl::CArray<double>{4, 2}));
    EXPECT_EQ(record.FontSize, -1.0);
    // A null state is a caller's mistake and raises the internal error; it does not reset the
    // record to defaults.
    ExpectInternalError([&] { record.LoadFrom(nullptr); });
}

class GraphicStateObject : public GraphicStateRecord {
protected:
    // Clips made by the helpers carry a tag stack, and reading one back from an archive creates it
    // by its class name, so the class must be registered before a test loads a state with a clip.
    GraphicStateObject() { RegisterTestClasses(); }
    Tsl::CPtr<HC::IGraphicState> New() { return Tsl::CreateObject<HC::IGraphicState>(HC::GraphicStateClassName); }
    // Held for the whole test on purpose: an archived colour refers to its space by a handle, and
    // the space must still exist when the state is loaded.
    Tsl::CPtr<HC::CColorSpaceDeviceRGB> rgb{new HC::CColorSpaceDeviceRGB()};
};

TEST_F(GraphicStateObject, ANewObjectHasTheDefaults)
{
    Tsl::CPtr<HC::IGraphicState> state = New();
    EXPECT_EQ(state->GetFontSize(), -1.0);
    EXPECT_EQ(state->GetMiterLimit(), 10.0);
    EXPECT_TRUE(state->GetStrokeAdjustment());
    EXPECT_EQ(state->GetFlatness(), 1.0);
    EXPECT_EQ(state->GetSmoothness(), 0.0);
    EXPECT_EQ(state->GetRenderingIntent(), "RelativeColorimetric");
    EXPECT_EQ(state->GetBlendMode(), 0);
    EXPECT_EQ(state->GetStrokeColor(), nullptr);
    EXPECT_EQ(state->GetFillColor(), nullptr);
    EXPECT_FALSE(state->GetSoftMask());
    ASSERT_NE(state->GetClipRegion(), nullptr);
    // The region of a new state is there but empty. That differs from the null region set below,
    // which the state also accepts and hands back as null.
    EXPECT_EQ(state->GetClipRegion()->GetSize(), 0);
    EXPECT_EQ(Elements(state->GetCTM()), Elements(HC::IdentityMatrix.Elements));
    state->SetClipRegion(nullptr);
    EXPECT_EQ(state->GetClipRegion(), nullptr);
    ExpectInternalError([&] { state->Reserved1(); });
    ExpectInternalError([&] { state->Reserved4(); });
}

TEST_F(GraphicStateObject, CloneSharesTheClipAndSoftMaskAndClonesTheColours)
{
    Tsl::CPtr<HC::IGraphicState> state = New();
    Tsl::CPtr<AT::ISoftMaskDict> mask = NewMask();
    state->SetSoftMask(mask.Get());
    state->SetStrokeColor(rgb->CreateRgbColor(0x0000FF));
    state->SetFillColor(rgb->CreateRgbColor(0x00FF00));
    // The dash goes in and comes out through a caller's own value, so the clone's pattern is read
    // into a second one below and compared by content.
    HC::CDashValue dash;
    dash.DashArray = {1, 2};
    state->SetDashPattern(dash);
    state->SetFillOverprint(true);
    state->SetOverprintMode(1);
    Tsl::CPtr<HC::IGraphicState> clone = state->Clone();
    // The clip region is the same object in both states, so the clone is cheap but a change made
    // inside that region would show in both.
    EXPECT_EQ(clone->GetClipRegion(), state->GetClipRegion());
    EXPECT_EQ(clone->GetSoftMask().Get(), mask.Get());
    ASSERT_NE(clone->GetStrokeColor(), nullptr);
    // Unlike the clip, the colour is a new object with an equal value. Both checks are needed: the
    // first rules out sharing, the second a clone with the wrong content.
    EXPECT_NE(clone->GetStrokeColor(), state->GetStrokeColor());
    EXPECT_TRUE(clone->GetStrokeColor()->IsEqual(state->GetStrokeColor()));
    EXPECT_NE(clone->GetFillColor(), state->GetFillColor());
    EXPECT_TRUE(clone->GetFillColor()->IsEqual(state->GetFillColor()));
    HC::CDashValue cloned;
    clone->GetDashPattern(cloned);
    EXPECT_EQ(cloned.DashArray, dash.DashArray);
    EXPECT_TRUE(clone->GetFillOverprint());
    EXPECT_EQ(clone->GetOverprintMode(), 1);
    // Changing the clone leaves the source alone.
    clone->SetLineWidth(7);
    EXPECT_EQ(state->GetLineWidth(), 1.0);

    // A state without colours must clone as well: the null pointers stay null and are not cloned.
    Tsl::CPtr<HC::IGraphicState> plain = New()->Clone();
    EXPECT_EQ(plain->GetStrokeColor(), nullptr);
    EXPECT_EQ(plain->GetFillColor(), nullptr);
}

TEST_F(GraphicStateObject, TheDashHandedOutIsACopy)
{
    Tsl::CPtr<HC::IGraphicState> state = New();
    HC::CDashValue dash;
    dash.DashArray = {3};
    state->SetDashPattern(dash);
    HC::CDashValue out;
    // GetDashPattern fills the caller's value. Adding 9 to it and changing its phase must not
    // reach the state, which the second read below confirms with [3] and phase 0.
    state->GetDashPattern(out);
    out.DashArray.Add(9);
    out.DashPhase = 4;
    HC::CDashValue again;
    state->GetDashPattern(again);
    EXPECT_EQ(again.DashArray, (Tsl::CArray<double>{3}));
    EXPECT_EQ(again.DashPhase, 0.0);
}

// Every value survives the archive, the fill overprint flag and the overprint
// mode included; the colours come back equal, the soft mask as the same
// dictionary.
TEST_F(GraphicStateObject, EveryValueSurvivesTheArchive)
{
    Tsl::CPtr<HC::IGraphicState> state = New();
    const Quillon::CPdfMatrix ctm = Matrix(1, 2, 3, 4, 5, 6);
    const Quillon::CPdfMatrix maskMatrix = Matrix(2, 0, 0, 2, 1, 1);
    Tsl::CPtr<AT::ISoftMaskDict> mask = NewMask();
    state->SetCTM(ctm.Elements);
    // The region's other holder is a temporary that ends with this statement, so the state must
    // take its own reference for the later comparison to have a region to look at.
    state->SetClipRegion(Region({RectangleClip(0, 0, 10, 20)}).Get());
    // The values from here on differ from the defaults of a new state. A field left out of the
    // archive would come back as its default and fail its check; a new field needs a non-default
    // value here too.
    state->SetLineWidth(2.5);
    state->SetLineCap(1);
    // A negative number, to show that the sign survives the archive's short form for small
    // integers.
    state->SetLineJoin(-2);
    state->SetMiterLimit(4);
    HC::CDashValue dash;
    dash.DashArray = {3, 1};
    dash.DashPhase = 0.5;
    state->SetDashPattern(dash);
    state->SetFontSize(11);
    state->SetRenderingIntent("Saturation");
    state->SetStrokeAdjustment(false);
    state->SetBlendMode(5);
    state->SetSoftMask(mask.Get());
    state->SetSoftMaskMatrix(maskMatrix.Elements);
    state->SetStrokeAlpha(0.25);
    state->SetFillAlpha(0.75);
    state->SetAlphaIsShape(true);
    state->SetStrokeOverprint(true);
    state->SetFillOverprint(true);
    state->SetOverprintMode(1);
    state->SetFlatness(3);
    state->SetSmoothness(0.1);
    state->SetStrokeColor(rgb->CreateRgbColor(0x112233));
    state->SetFillColor(rgb->CreateRgbColor(0x445566));

    Tsl::CPtr<HC::IGraphicState> loaded = LoadObject<HC::IGraphicState>(HC::GraphicStateClassName, StoreFields(*state));
    EXPECT_EQ(Elements(loaded->GetCTM()), Elements(ctm.Elements));
    ASSERT_NE(loaded->GetClipRegion(), nullptr);
    // Reading builds a new region, so it is compared by content with a tolerance and not by
    // pointer.
    EXPECT_TRUE(loaded->GetClipRegion()->IsEqual(state->GetClipRegion(), 1e-9));
    EXPECT_EQ(loaded->GetLineWidth(), 2.5);
    EXPECT_EQ(loaded->GetLineCap(), 1);
    EXPECT_EQ(loaded->GetLineJoin(), -2);
    EXPECT_EQ(loaded->GetMiterLimit(), 4);
    HC::CDashValue loadedDash;
    loaded->GetDashPattern(loadedDash);
    EXPECT_EQ(loadedDash.DashArray, dash.DashArray);
    EXPECT_EQ(loadedDash.DashPhase, 0.5);
    EXPECT_EQ(loaded->GetFontSize(), 11);
    EXPECT_EQ(loaded->GetRenderingIntent(), "Saturation");
    EXPECT_FALSE(loaded->GetStrokeAdjustment());
    EXPECT_EQ(loaded->GetBlendMode(), 5);
    ASSERT_TRUE(loaded->GetSoftMask());
    // The loaded state may reach the mask through another wrapper object, so the dictionaries are
    // matched by their id.
    EXPECT_EQ(loaded->GetSoftMask()->GetUniqueId(), mask->GetUniqueId());
    EXPECT_EQ(Elements(loaded->GetSoftMaskMatrix()), Elements(maskMatrix.Elements));
    EXPECT_EQ(loaded->GetStrokeAlpha(), 0.25);
    EXPECT_EQ(loaded->GetFillAlpha(), 0.75);
    EXPECT_TRUE(loaded->GetAlphaIsShape());
    EXPECT_TRUE(loaded->GetStrokeOverprint());
    EXPECT_TRUE(loaded->GetFillOverprint());
    EXPECT_EQ(loaded->GetOverprintMode(), 1);
    EXPECT_EQ(loaded->GetFlatness(), 3);
    // Exact equality is right even for 0.1, which has no exact binary form: the archive holds the
    // double's own bytes and no decimal text.
    EXPECT_EQ(loaded->GetSmoothness(), 0.1);
    ASSERT_NE(loaded->GetStrokeColor(), nullptr);
    EXPECT_TRUE(loaded->GetStrokeColor()->IsEqual(state->GetStrokeColor()));
    ASSERT_NE(loaded->GetFillColor(), nullptr);
    EXPECT_TRUE(loaded->GetFillColor()->IsEqual(state->GetFillColor()));

    // The records of both compare equal.
    CGraphicState a;
    CGraphicState b;
    // LoadFrom leaves out the text fields such as the font size, so this comparison does not cover
    // them; the font size has its own check above.
    a.LoadFrom(state.Get());
    b.LoadFrom(loaded.Get());
    EXPECT_EQ(a.Compare(b, 1e-9), 0u);
}

// An archive of the first form, which held neither the fill overprint flag
// nor the overprint mode, still reads: both keep their new-object values.
TEST_F(GraphicStateObject, AnArchiveWithoutTheOverprintFieldsReads)
{
    Tsl::CPtr<HC::IGraphicState> state = New();
    // The flag and the mode are stored with values other than the defaults, so if the reader still
    // took them from somewhere, the false and 0 expected below would not hold.
    state->SetFillOverprint(true);
    state->SetOverprintMode(1);
    state->SetLineWidth(6);
    std::vector<unsigned char> bytes = StoreFields(*state);
    ASSERT_EQ(bytes.front(), 2); // the version
    // The first byte is the version that tells the reader which fields follow. Form 0 ends before
    // the overprint fields, form 1 has them, and form 2 adds the entries of no field.
    bytes.front() = 0;
    // The count of the entries of no field (none here), the flag's byte and
    // the mode's small value.
    bytes.resize(bytes.size() - 6);
    Tsl::CPtr<HC::IGraphicState> loaded = LoadObject<HC::IGraphicState>(HC::GraphicStateClassName, bytes);
    // The width was stored before the bytes that were cut off, so 6 shows that the rest of the old
    // form is still read in its right place.
    EXPECT_EQ(loaded->GetLineWidth(), 6);
    EXPECT_FALSE(loaded->GetFillOverprint());
    EXPECT_EQ(loaded->GetOverprintMode(), 0);
}

// The ExtGState entries that no field holds are in the archive: a state
// read back has the same set (a reference stays a reference), and a state
// read from an archive of the form before them, or stored without them,
// has none.
TEST_F(GraphicStateObject, EntriesOfNoFieldSurviveTheArchive)
{
    const auto Int = [](std::int64_t value) {
        return Tsl::CPtr<Quillon::CPdfValue>(ValueTest::CValues::Int(value).Get());
    };
    Tsl::CPtr<Quillon::CPdfValue> function =
        Ref(7, Tsl::CPtr<Quillon::CPdfValue>(Dict({{"FunctionType", Int(2)}}).Get()));
    // Four keys go in and three are expected to remain: TR, HT and QuillonTestKey. CA is the
    // stroke alpha, which the state already has a field for.
    Tsl::CPtr<Quillon::CPdfDictionary> gs =
        Dict({{"TR", function}, {"HT", Name("Default")}, {"QuillonTestKey", Int(12)}, {"CA", Int(1)}});
    Tsl::CPtr<HC::CExtGStateEntries> entries = HC::CExtGStateEntries::Apply(nullptr, *gs);
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->GetEntries().size(), 3u) << "CA has a field";
    Tsl::CPtr<HC::IGraphicState> state = New();
    // The entries are reached through the implementation class, hence the checked cast here and at
    // each later use.
    Tsl::CheckedCast<HC::CGraphicStateImpl>(state.Get())->SetOtherExtGStateEntries(entries.Get());

    Tsl::CPtr<HC::IGraphicState> loaded = LoadObject<HC::IGraphicState>(HC::GraphicStateClassName, StoreFields(*state));
    // A bare pointer into the loaded state, which must stay alive as long as it is used.
    HC::CExtGStateEntries* back = Tsl::CheckedCast<HC::CGraphicStateImpl>(loaded.Get())->GetOtherExtGStateEntries();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(HC::CExtGStateEntries::IsSame(back, entries.Get()));
    ASSERT_NE(back->Find(Tsl::CString("TR")), nullptr);
    // The entry must come back as the reference itself and not as the dictionary it leads to;
    // otherwise the shared object would be written out as a copy.
    EXPECT_EQ(back->Find(Tsl::CString("TR"))->GetType(), Quillon::PdfValueObjRef);
    // The records compare equal: an item copied through the archive is
    // written under the same entries.
    CGraphicState a;
    CGraphicState b;
    a.LoadFrom(state.Get());
    b.LoadFrom(loaded.Get());
    EXPECT_EQ(a.Compare(b, 1e-9), 0u);

    // Without entries, and from the form before them.
    Tsl::CPtr<HC::IGraphicState> plain = LoadObject<HC::IGraphicState>(HC::GraphicStateClassName, StoreFields(*New()));
    // A state stored with a count of zero comes back with no set at all, a null pointer, and not
    // with an empty set.
    EXPECT_EQ(Tsl::CheckedCast<HC::CGraphicStateImpl>(plain.Get())->GetOtherExtGStateEntries(), nullptr);
    std::vector<unsigned char> older = StoreFields(*New());
    older.front() = 1;
    // Form 1 lacks just the count of entries. No entries follow it in a new state, so the count is
    // the last 4 bytes and cutting those leaves the overprint fields in place.
    older.resize(older.size() - 4);
    Tsl::CPtr<HC::IGraphicState> first = LoadObject<HC::IGraphicState>(HC::GraphicStateClassName, older);
    EXPECT_EQ(Tsl::CheckedCast<HC::CGraphicStateImpl>(first.Get())->GetOtherExtGStateEntries(), nullptr);
}

// A negative count of entries of no field is the archive error.
TEST_F(GraphicStateObject, ANegativeCountOfEntriesOfNoFieldIsAnArchiveError)
{
    std::vector<unsigned char> bytes = StoreFields(*New());
    // With no entries the count is the last thing stored, so these are its 4 bytes. All of them
    // 0xFF make a signed 32-bit -1.
    for (std::size_t i = bytes.size() - 4; i < bytes.size(); ++i)
        bytes[i] = 0xFF;
    ValueTest::ExpectCheckError([&] { LoadObject<HC::IGraphicState>(HC::GraphicStateClassName, bytes); },
                                Tsl::ERR_BAD_ARCHIVE);
}

// The archive names a colour's space by a handle, never by pointer: once the
// space is gone the handle is refused when read.
TEST_F(GraphicStateObject, AColourWhoseSpaceIsGoneIsRefusedWhenRead)
{
    std::vector<unsigned char> bytes;
    {
        // A space of this block's own and not the fixture's, since the fixture's lives until the
        // test ends and its handle would stay valid.
        Tsl::CPtr<HC::CColorSpaceDeviceRGB> space(new HC::CColorSpaceDeviceRGB());
        Tsl::CPtr<HC::IGraphicState> state = New();
        state->SetFillColor(space->CreateRgbColor(0x0000FF));
        bytes = StoreFields(*state);
        Tsl::CPtr<HC::IGraphicState> loaded = LoadObject<HC::IGraphicState>(HC::GraphicStateClassName, bytes);
        ASSERT_NE(loaded->GetFillColor(), nullptr);
        // While the space is alive the handle leads back to that very object, so the loaded colour
        // shares the space and does not get a new one.
        EXPECT_EQ(loaded->GetFillColor()->GetColorSpace(), space.Get());
    }
    // The same bytes that loaded inside the block are refused here. The space and both states
    // ended with the block, so the handle no longer names anything, and the reader reports a bad
    // archive instead of following it.
    ValueTest::ExpectCheckError([&] { LoadObject<HC::IGraphicState>(HC::GraphicStateClassName, bytes); },
                                Tsl::ERR_BAD_ARCHIVE);
}

TEST_F(GraphicStateObject, AnArchiveWithAnotherClassForTheClipRegionIsRefused)
{
    // A state whose clip region's place holds a clip path.
    Tsl::CMemoryFile file(u"state");
    {
        Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
        // The archive is written by hand in the order a state reads it: version, matrix, then the
        // region. The order must follow that of the state's own archive form, or the clip path
        // would not land in the region's place.
        int version = 1;
        archive.SerializeVersion(version);
        Quillon::CPdfMatrix identity = HC::IdentityMatrix;
        Quillon::SerializeMatrix(identity, archive);
        Tsl::CPtr<HC::IGraphicsClipPath> clip = RectangleClip(0, 0, 1, 1);
        // WriteObject puts the class name before the fields, so the reader can create the object
        // without trouble; it is the class that does not fit, and that must end in the archive
        // error.
        archive.WriteObject(clip.Get());
        archive.Close();
    }
    ValueTest::ExpectCheckError(
        [&] { LoadObject<HC::IGraphicState>(HC::GraphicStateClassName, file.DetachData()); }, Tsl::ERR_BAD_ARCHIVE);
}

TEST_F(GraphicStateObject, ANegativeDashCountIsAnArchiveError)
{
    Tsl::CPtr<HC::IGraphicState> state = New();
    // A null region takes a single byte, which keeps the position of the dash count countable by
    // hand. The default empty region would put a class name and its own fields in between.
    state->SetClipRegion(nullptr);
    std::vector<unsigned char> bytes = StoreFields(*state);
    // version, matrix (version and six doubles), the null region (an empty
    // name), width, cap, join, miter limit, the dash version, then its count.
    const std::size_t countAt = 1 + 1 + 48 + 1 + 8 + 1 + 1 + 8 + 1;
    ASSERT_GT(bytes.size(), countAt + 4);
    // A new state has no dash elements, so the count's first byte must be 0. This catches many
    // cases of a wrong position before the bytes are overwritten.
    ASSERT_EQ(bytes[countAt], 0);
    // Four bytes of 0xFF make the count -1.
    for (std::size_t i = 0; i < 4; ++i)
        bytes[countAt + i] = 0xFF;
    ValueTest::ExpectCheckError([&] { LoadObject<HC::IGraphicState>(HC::GraphicStateClassName, bytes); },
                                Tsl::ERR_BAD_ARCHIVE);
    // The count is stored low byte first, so FF FF FF 10 reads as 0x10FFFFFF, or 285212671:
    // positive, so a check for negative counts alone would let it through. It must be refused
    // against the bytes that are left.
    bytes[countAt + 3] = 0x10; // a count far beyond the bytes left
    ValueTest::ExpectCheckError([&] { LoadObject<HC::IGraphicState>(HC::GraphicStateClassName, bytes); },
                                Tsl::ERR_BAD_ARCHIVE);
}

TEST(GraphicStateClasses, EachNameCreatesItsClass)
{
    // The names are written out here and not taken from the constants the other tests use.
    // Archives refer to classes by these names, so changing one would leave stored objects that
    // can no longer be created.
    const struct {
        const char16_t* name;
        // A plain function pointer is enough, as the lambdas capture nothing. The cast goes to the
        // implementation class, because a check against the interface would also pass for another
        // class that implements it.
        bool (*isA)(Tsl::IObject*);
    } rows[] = {
        {u"PdfService.IGraphicState", [](Tsl::IObject* o) { return !!dynamic_cast<HC::CGraphicStateImpl*>(o); }},
        {u"Quillon.IClipRegion", [](Tsl::IObject* o) { return !!dynamic_cast<HC::CClipRegionImpl*>(o); }},
        {u"Quillon.GraphicsClipPath", [](Tsl::IObject* o) { return !!dynamic_cast<HC::CGraphicsClipPath*>(o); }},
        {u"Quillon.TextClipPath", [](Tsl::IObject* o) { return !!dynamic_cast<HC::CTextClipPath*>(o); }},
    };
    for (const auto& row : rows) {
        const Tsl::CUnicodeString name(row.name);
        Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(name);
        ASSERT_TRUE(object);
        EXPECT_TRUE(row.isA(object.Get()));
        // The way back matters as much as creation: the name found for the object must be the one
        // that creates its class, or an object written by name would be read as something else.
        EXPECT_TRUE(Tsl::GetRegisteredName(*object) == name);
    }
}

} // namespace
