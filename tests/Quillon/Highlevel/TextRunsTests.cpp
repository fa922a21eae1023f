// Text runs and their rendered glyphs: glyph geometry from the run, the
// visible size, slant, bold and matrix edits, the bounding quadrilateral,
// sameness, clones and archives.
#include "Colour/ColorSpaceDeviceRGB.h"
#include "Highlevel/FormItem.h"
#include "TextRunsTestSupport.h"

#include <cmath>
#include <numbers>

namespace {

using namespace TextRunsTest;

TEST(RenderedGlyphs, GeometryOfAHorizontalGlyph)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    struct TRow {
        const char* what;
        Quillon::CPdfMatrix ctm;
        double scale;
    } const rows[] = {{"identity CTM", Identity, 1.0}, {"CTM scaled by 2", Matrix(2, 0, 0, 2, 0, 0), 2.0}};
    for (const TRow& row : rows) {
        // Offset 1.2 times font size 10 puts the origin at x = 12, and a width of 500 adds 5 to
        // reach 17. A CTM scaled by 2 doubles the corners and the origin.
        Tsl::CPtr<HC::CTextRun> run = MakeRun(font.Get(), {{One('A'), 1.2}}, 10.0, Identity, row.ctm);
        HC::IRenderedGlyph* glyph = run->GetGlyph(0);
        const double k = row.scale;
        ExpectQuad(glyph->GetBoundingQuad(), {12 * k, -2 * k, 17 * k, -2 * k, 17 * k, 8 * k, 12 * k, 8 * k}, row.what);
        ExpectPoint(glyph->GetOrigin(), 12 * k, 0, row.what);
        // The advance and the matrix are in user space: the CTM leaves them.
        ExpectPoint(glyph->GetAdvance(), 5, 0, row.what);
        ExpectMatrix(glyph->GetMatrix(), {10, 0, 0, 10, 12, 0}, row.what);
        double width = 0, height = 0;
        glyph->GetSize(width, height);
        // GetSize answers in font units, so neither the font size nor the CTM changes it.
        // GetPageSize is the measured box instead, and its height of 10 at size 10 is 1000 units,
        // not the 1150 given here.
        EXPECT_EQ(width, 500);
        EXPECT_EQ(height, 1150);
        glyph->GetPageSize(width, height);
        EXPECT_NEAR(width, 5 * k, 1e-9) << row.what;
        EXPECT_NEAR(height, 10 * k, 1e-9) << row.what;
        EXPECT_EQ(glyph->GetTextRun(), run.Get());
        EXPECT_EQ(glyph->GetText(), Tsl::CUnicodeString(u"A"));
    }
}

TEST(RenderedGlyphs, GeometryOfAVerticalGlyph)
{
    // The box is the font box's width centred on the origin and the code's
    // width downwards.
    Tsl::CPtr<CTestFont> font(new CTestFont(true));
    // Offset -1 at size 10 places the origin at y = -10, below the start of the run. The width of
    // 500 then reaches down to -15, and the box width of 1200 gives 6 on either side.
    Tsl::CPtr<HC::CTextRun> run = MakeRun(font.Get(), {{One('A'), -1.0}});
    HC::IRenderedGlyph* glyph = run->GetGlyph(0);
    ExpectQuad(glyph->GetBoundingQuad(), {-6, -15, 6, -15, 6, -10, -6, -10}, "vertical");
    ExpectPoint(glyph->GetOrigin(), 0, -10, "vertical");
    // Downwards, so negative, with the same length of 5 that a horizontal glyph would advance
    // along x.
    ExpectPoint(glyph->GetAdvance(), 0, -5, "vertical");
    ExpectMatrix(glyph->GetMatrix(), {10, 0, 0, 10, 0, -10}, "vertical");
    double width = 0, height = 0;
    glyph->GetSize(width, height);
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 500);
}

TEST(RenderedGlyphs, MovesOnlyAlongTheBaseline)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    Tsl::CPtr<HC::CTextRun> run = MakeRun(font.Get(), {{One('A'), 1.2}});
    HC::IRenderedGlyph* glyph = run->GetGlyph(0);
    // Ten units along the baseline are one font size, so the offset grows by 1. The next move is
    // at right angles to the baseline and has no part along it, so nothing changes.
    glyph->MoveByVector(10, 0);
    EXPECT_NEAR(glyph->GetOffset(), 2.2, 1e-12);
    glyph->MoveByVector(0, 10);
    EXPECT_NEAR(glyph->GetOffset(), 2.2, 1e-12);
    // A distance is divided by the font size and keeps its sign: -5 / 10 takes 0.5 off the offset.
    glyph->MoveByDistance(-5);
    EXPECT_NEAR(glyph->GetOffset(), 1.7, 1e-12);

    // A run drawn flat by its CTM has no baseline: the glyph stays.
    Tsl::CPtr<HC::CTextRun> flat = MakeRun(font.Get(), {{One('A'), 1.0}}, 10.0, Identity, Matrix(0, 0, 0, 0, 0, 0));
    flat->GetGlyph(0)->MoveByVector(10, 10);
    EXPECT_EQ(flat->GetGlyph(0)->GetOffset(), 1.0);

    Tsl::CPtr<CTestFont> vertical(new CTestFont(true));
    Tsl::CPtr<HC::CTextRun> down = MakeRun(vertical.Get(), {{One('A'), -1.0}});
    // In vertical text the sign follows the y axis and not the reading direction, so -10 moves the
    // glyph further down, from -1 to -2.
    down->GetGlyph(0)->MoveByDistance(-10);
    EXPECT_NEAR(down->GetGlyph(0)->GetOffset(), -2.0, 1e-12);
}

TEST(RenderedGlyphs, TextDuplicateAndConstruction)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    // A code whose text is empty still shows in the run's text, as a caret, so the glyph is not
    // lost from the string.
    font->SetText(7, u"");
    Tsl::CPtr<HC::CTextRun> run = MakeRun(font.Get(), {{One('a'), 0}, {One(7), 0.5}, {One('c'), 1.0}});
    EXPECT_EQ(run->GetGlyph(1)->GetText(), Tsl::CUnicodeString(u"^"));
    EXPECT_EQ(run->GetText(), Tsl::CUnicodeString(u"a^c"));
    // The copy joins the same run at the end, at index 3, and not next to its source. It takes
    // over code and offset, so both glyphs stand in the same place.
    HC::IRenderedGlyph* copy = run->GetGlyph(1)->Duplicate();
    ASSERT_EQ(run->GetGlyphCount(), 4);
    EXPECT_EQ(run->GetGlyph(3), copy);
    EXPECT_TRUE(copy->GetCode() == One(7));
    EXPECT_EQ(copy->GetOffset(), 0.5);

    ErrorTest::ExpectInternalError([] { HC::CRenderedGlyph glyph(CFontCode(), 0.0); });
    // A glyph outside a run may be asked for its run and answers null, but text and geometry need
    // the run's font and matrices, and asking for them is an error.
    Tsl::CPtr<HC::CRenderedGlyph> loose(new HC::CRenderedGlyph(Two(0xFFFF), 0.0));
    EXPECT_EQ(loose->GetTextRun(), nullptr);
    ErrorTest::ExpectInternalError([&] { loose->GetText(); });
    ErrorTest::ExpectInternalError([&] { loose->GetBoundingQuad(); });

    // A glyph that outlives its run no longer names it.
    Tsl::CPtr<HC::IRenderedGlyph> kept(run->GetGlyph(0));
    run = nullptr;
    EXPECT_EQ(kept->GetTextRun(), nullptr);
}

TEST(RenderedGlyphs, SamenessComparesCodeOffsetFontMatrixAndCtm)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    Tsl::CPtr<CTestFont> otherFont(new CTestFont());
    Tsl::CPtr<HC::CTextRun> base = MakeRun(font.Get(), {{One('A'), 1.0}});
    Tsl::CPtr<HC::CTextRun> scaled = MakeRun(font.Get(), {{One('A'), 1.0}});
    // MakeRun has no parameter for horizontal scaling, so this run is prepared before the table
    // that holds it.
    scaled->SetHorizontalScaling(50);
    struct TRow {
        const char* what;
        Tsl::CPtr<HC::CTextRun> run;
        // One expectation for three comparisons, glyph against glyph in both directions and run
        // against run, so sameness must be symmetric and must agree between the two levels. The
        // other font is built exactly like the first and still counts as different, because fonts
        // are compared as objects.
        bool same;
    } const rows[] = {
        {"the same values", MakeRun(font.Get(), {{One('A'), 1.0}}), true},
        {"an offset within the tolerance", MakeRun(font.Get(), {{One('A'), 1.0 + 1e-9}}), true},
        {"another code", MakeRun(font.Get(), {{One('B'), 1.0}}), false},
        {"the code read as two bytes", MakeRun(font.Get(), {{Two('A'), 1.0}}), false},
        {"another offset", MakeRun(font.Get(), {{One('A'), 1.001}}), false},
        {"another font", MakeRun(otherFont.Get(), {{One('A'), 1.0}}), false},
        {"another run matrix", MakeRun(font.Get(), {{One('A'), 1.0}}, 10.0, Matrix(1, 0, 0, 1, 0, 5)), false},
        {"another CTM", MakeRun(font.Get(), {{One('A'), 1.0}}, 10.0, Identity, Matrix(1, 0, 0, 1, 3, 0)), false},
        {"another font size", MakeRun(font.Get(), {{One('A'), 1.0}}, 12.0), false},
        {"another horizontal scaling", scaled, false},
    };
    for (const TRow& row : rows) {
        EXPECT_EQ(base->GetGlyph(0)->IsSameAs(row.run->GetGlyph(0)), row.same) << row.what;
        EXPECT_EQ(row.run->GetGlyph(0)->IsSameAs(base->GetGlyph(0)), row.same) << row.what;
        EXPECT_EQ(base->IsSameAs(row.run.Get()), row.same) << row.what;
    }
    EXPECT_FALSE(base->GetGlyph(0)->IsSameAs(nullptr));
    Tsl::CPtr<HC::CRenderedGlyph> loose(new HC::CRenderedGlyph(One('A'), 1.0));
    // Code and offset agree here, but one glyph has a run and the other has none, which is enough
    // to make them different. Two glyphs without runs are compared by code and offset alone.
    EXPECT_FALSE(base->GetGlyph(0)->IsSameAs(loose.Get()));
    Tsl::CPtr<HC::CRenderedGlyph> looseToo(new HC::CRenderedGlyph(One('A'), 1.0));
    EXPECT_TRUE(loose->IsSameAs(looseToo.Get()));
}

TEST(RenderedGlyphs, ArchiveRoundTrip)
{
    // A two-byte code and a negative offset, so that losing the high byte, the code's length or
    // the sign would show.
    Tsl::CPtr<HC::CRenderedGlyph> glyph(new HC::CRenderedGlyph(Two(0x1234), -2.5));
    const std::vector<unsigned char> bytes = Store(glyph.Get());
    Tsl::CPtr<HC::IRenderedGlyph> read = Load<HC::IRenderedGlyph>(bytes);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->GetCode() == Two(0x1234));
    EXPECT_EQ(read->GetOffset(), -2.5);
    EXPECT_EQ(read->GetTextRun(), nullptr);
    // The run field holds no pointer: four zero bytes before the reserved flag.
    ASSERT_GE(bytes.size(), 5u);
    // Starts five bytes before the end and stops short of the last one, so it covers the four
    // bytes of the run field and leaves out the flag.
    for (std::size_t i = bytes.size() - 5; i + 1 < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    // A flag byte other than 0 or 1 is refused.
    std::vector<unsigned char> damaged = bytes;
    damaged.back() = 7;
    ExpectBadArchive([&] { Load<HC::IRenderedGlyph>(damaged); });
    damaged = bytes;
    // Three bytes less cut off the flag and half of the run field, so the read runs out of data in
    // the middle of a value.
    damaged.resize(bytes.size() - 3);
    ExpectBadArchive([&] { Load<HC::IRenderedGlyph>(damaged); });
}

TEST(TextRuns, EmptyRunsAndIndices)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    Tsl::CPtr<HC::CTextRun> empty = MakeRun(font.Get(), {});
    EXPECT_EQ(empty->GetGlyphCount(), 0);
    EXPECT_TRUE(empty->GetText().IsEmpty());
    // A run without glyphs has no box to unite, and answers four points at the origin instead of
    // an error.
    ExpectQuad(empty->GetBoundingQuad(), {0, 0, 0, 0, 0, 0, 0, 0}, "empty run");
    EXPECT_TRUE(empty->IsSameAs(MakeRun(font.Get(), {}).Get()));
    EXPECT_EQ(empty->GetType(), 2);
    EXPECT_EQ(empty->AsTextRun(), empty.Get());
    ErrorTest::ExpectInternalError([&] { empty->AsForm(); });
    Tsl::CPtr<HC::CFormItem> form(new HC::CFormItem());
    // Comparing with another kind of item, or with null, answers false; asking a run for its form
    // just above is an error.
    EXPECT_FALSE(empty->IsSameAs(form.Get()));
    EXPECT_FALSE(empty->IsSameAs(nullptr));

    Tsl::CPtr<HC::CTextRun> run = MakeRun(font.Get(), {{One('A'), 0}, {One('B'), 0.5}});
    ErrorTest::ExpectInternalError([&] { run->GetGlyph(-1); });
    ErrorTest::ExpectInternalError([&] { run->GetGlyph(2); });
    // A default run holds the defaults.
    Tsl::CPtr<HC::ITextRun> byName = Tsl::CreateObject<HC::ITextRun>(HC::TextRunClassName);
    EXPECT_EQ(byName->GetFont(), nullptr);
    ExpectMatrix(byName->GetMatrix(), {1, 0, 0, 1, 0, 0}, "default matrix");
    EXPECT_EQ(byName->GetRenderingMode(), 0);
    EXPECT_TRUE(byName->GetKnockout());
    Tsl::CArray<Tsl::CPtr<HC::IRenderedGlyph>> withNull;
    withNull.Add(Tsl::CPtr<HC::IRenderedGlyph>());
    // The constructor checks the glyphs it is given, so a null glyph is refused there and not met
    // later by a method that walks the run.
    ErrorTest::ExpectInternalError([&] { HC::CTextRun bad(font.Get(), Identity, 0, true, withNull); });
}

TEST(TextRuns, VisibleFontSize)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    struct TRow {
        const char* what;
        Quillon::CPdfMatrix matrix;
        Quillon::CPdfMatrix ctm;
        // Font size times the height of the run's upright direction, measured across the baseline
        // and after the CTM. The slanted row maps (0, 1) to (0.5, 1), which is longer than 1, but
        // its part across the baseline is 1, so the answer stays 10.
        double visible;
    } const rows[] = {
        {"upright", Identity, Identity, 10},
        {"matrix scaled by 2 in y", Matrix(1, 0, 0, 2, 0, 0), Identity, 20},
        {"CTM scaled by 3", Identity, Matrix(3, 0, 0, 3, 7, 7), 30},
        {"rotated a quarter turn", Matrix(0, 1, -1, 0, 0, 0), Identity, 10},
        {"slanted: only the part across the baseline", Matrix(1, 0, 0.5, 1, 0, 0), Identity, 10},
        {"flat", Matrix(0, 0, 0, 0, 0, 0), Identity, 0},
    };
    for (const TRow& row : rows) {
        Tsl::CPtr<HC::CTextRun> run = MakeRun(font.Get(), {{One('A'), 0}}, 10.0, row.matrix, row.ctm);
        EXPECT_NEAR(run->GetVisibleFontSize(), row.visible, 1e-9) << row.what;
    }
    Tsl::CPtr<HC::CTextRun> tall = MakeRun(font.Get(), {{One('A'), 0}}, 10.0, Matrix(1, 0, 0, 2, 0, 0));
    // The setter changes the font size in the graphic state and not the matrix: 12 visible under a
    // y scale of 2 needs a size of 6.
    tall->SetVisibleFontSize(12);
    EXPECT_NEAR(tall->GetGraphicState()->GetFontSize(), 6, 1e-12);
    EXPECT_NEAR(tall->GetVisibleFontSize(), 12, 1e-12);
    // A flat run keeps its size: no size makes it visible.
    Tsl::CPtr<HC::CTextRun> flat = MakeRun(font.Get(), {{One('A'), 0}}, 10.0, Matrix(0, 0, 0, 0, 0, 0));
    flat->SetVisibleFontSize(12);
    EXPECT_EQ(flat->GetGraphicState()->GetFontSize(), 10);
}

TEST(TextRuns, SyntheticSlant)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    Tsl::CPtr<HC::CTextRun> run = MakeRun(font.Get(), {{One('A'), 0}}, 10.0, Matrix(2, 0, 0, 2, 5, 6));
    EXPECT_FALSE(run->IsItalic());
    // The slant adds a sixth of the upright vector's length to its x part, so with scale 2 the
    // third element becomes 2 / 6. The lean is about 9.5 degrees and does not depend on the scale.
    run->SetItalic(true);
    ExpectMatrix(run->GetMatrix(), {2, 0, 2.0 / 6.0, 2, 5, 6}, "slanted");
    EXPECT_TRUE(run->IsItalic());
    // A run that is italic already is left alone. Without that check the slant would add up with
    // every call.
    run->SetItalic(true);
    ExpectMatrix(run->GetMatrix(), {2, 0, 2.0 / 6.0, 2, 5, 6}, "slanted once");
    // Removing the slant makes the run upright again, not nearly upright.
    run->SetItalic(false);
    EXPECT_FALSE(run->IsItalic());
    ExpectMatrix(run->GetMatrix(), {2, 0, 0, 2, 5, 6}, "upright again");

    // A slant to the left is removed in its own direction.
    Tsl::CPtr<HC::CTextRun> back = MakeRun(font.Get(), {{One('A'), 0}}, 10.0, Matrix(1, 0, -0.3, 1, 0, 0));
    // A lean to either side counts as italic. Removing it must not subtract the fixed sixth, which
    // would leave -0.3 leaning even further.
    EXPECT_TRUE(back->IsItalic());
    back->SetItalic(false);
    ExpectMatrix(back->GetMatrix(), {1, 0, 0, 1, 0, 0}, "back slant removed");

    // Five degrees already count as italic: nothing changes.
    const double five = std::tan(5.0 * std::numbers::pi / 180.0);
    // The limit itself. A tangent of about 0.087 is less than the sixth that the setter would
    // apply, and the run still keeps its own slant.
    Tsl::CPtr<HC::CTextRun> slanted = MakeRun(font.Get(), {{One('A'), 0}}, 10.0, Matrix(1, 0, five, 1, 0, 0));
    slanted->SetItalic(true);
    ExpectMatrix(slanted->GetMatrix(), {1, 0, five, 1, 0, 0}, "five degrees");

    // Vertical text slants along y.
    Tsl::CPtr<CTestFont> vertical(new CTestFont(true));
    Tsl::CPtr<HC::CTextRun> down = MakeRun(vertical.Get(), {{One('A'), 0}});
    down->SetItalic(true);
    // The slant goes into the second element, so the x axis tilts and the downward direction of
    // the text stays as it was.
    ExpectMatrix(down->GetMatrix(), {1, -1.0 / 6.0, 0, 1, 0, 0}, "vertical slant");
    down->SetItalic(false);
    ExpectMatrix(down->GetMatrix(), {1, 0, 0, 1, 0, 0}, "vertical upright");
}

TEST(TextRuns, SyntheticBold)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    Tsl::CPtr<HC::CTextRun> run = MakeRun(font.Get(), {{One('A'), 0}}, 32.0);
    Tsl::CPtr<HC::CColorSpaceDeviceRGB> rgb = Tsl::MakeObject<HC::CColorSpaceDeviceRGB>();
    HC::IGraphicState* state = run->GetGraphicState();
    // Fill and stroke start out different, so their equality after SetBold shows that the fill
    // colour was taken over for the stroke.
    state->SetFillColor(rgb->CreateRgbColor(0x0000FF));
    state->SetStrokeColor(rgb->CreateRgbColor(0));
    EXPECT_FALSE(run->IsBold());
    run->SetBold(true);
    // Bold is made by stroking the outlines as well as filling them, which is rendering mode 2. At
    // size 32 the line is 1 wide, a thirty-second of the font size.
    EXPECT_EQ(state->GetLineWidth(), 1.0);
    EXPECT_EQ(run->GetRenderingMode(), 2);
    EXPECT_EQ(state->GetStrokeColor(), state->GetFillColor());
    EXPECT_TRUE(run->IsBold());
    run->SetBold(false);
    EXPECT_EQ(state->GetLineWidth(), 0.0);
    // Taking bold away sets the line width to 0 and leaves the mode at 2, so IsBold cannot go by
    // the mode alone.
    EXPECT_EQ(run->GetRenderingMode(), 2);
    EXPECT_FALSE(run->IsBold());
}

TEST(TextRuns, NormalizeMatrixMovesTheScaleIntoTheFontSize)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    Tsl::CPtr<HC::CTextRun> run = MakeRun(font.Get(), {{One('A'), 1.0}}, 5.0, Matrix(2, 0, 0, 2, 10, 20));
    // Kept as a copy, because the run's matrix and font size both change before the second
    // measurement.
    const Quillon::CPdfQuadrilateral before = run->GetGlyph(0)->GetBoundingQuad();
    run->NormalizeMatrix();
    ExpectMatrix(run->GetMatrix(), {1, 0, 0, 1, 10, 20}, "normalised");
    // Size 5 times scale 2. The glyph at offset 1 starts at 10 + 1 * 5 * 2 = 20 before and at 10 +
    // 1 * 10 = 20 after, which is why the offsets need no change.
    EXPECT_EQ(run->GetGraphicState()->GetFontSize(), 10.0);
    const Quillon::CPdfQuadrilateral after = run->GetGlyph(0)->GetBoundingQuad();
    ExpectQuad(after, {before.P1.X, before.P1.Y, before.P2.X, before.P2.Y, before.P3.X, before.P3.Y, before.P4.X,
                       before.P4.Y},
               "the glyph stays on the page");
    // A flat matrix has no scale to move: it stays, without an error.
    Tsl::CPtr<HC::CTextRun> flat = MakeRun(font.Get(), {{One('A'), 0}}, 5.0, Matrix(1, 1, 1, 1, 0, 0));
    // Both axes of this matrix point along (1, 1), so its determinant is 0. Matrix and font size
    // must both stay, as changing one without the other would alter the text.
    flat->NormalizeMatrix();
    ExpectMatrix(flat->GetMatrix(), {1, 1, 1, 1, 0, 0}, "flat");
    EXPECT_EQ(flat->GetGraphicState()->GetFontSize(), 5.0);
}

TEST(TextRuns, DirectionAngleAndBounds)
{
    Tsl::CPtr<CTestFont> vertical(new CTestFont(true));
    Tsl::CPtr<HC::CTextRun> down = MakeRun(vertical.Get(), {{One('A'), 0}});
    ExpectPoint(down->GetDirection(), 0, -1, "vertical");
    // The angle is that of the direction (0, -1), a quarter turn clockwise, and is negative
    // instead of 3/2 pi.
    EXPECT_NEAR(down->GetAngle(), -std::numbers::pi / 2, 1e-12);

    Tsl::CPtr<CTestFont> font(new CTestFont());
    Tsl::CPtr<HC::CTextRun> rotated = MakeRun(font.Get(), {{One('A'), 0}}, 10.0, Matrix(0, 1, -1, 0, 0, 0));
    ExpectPoint(rotated->GetDirection(), 0, 1, "rotated");
    EXPECT_NEAR(rotated->GetAngle(), std::numbers::pi / 2, 1e-12);

    // Two glyphs at offsets 0 and 1: x from 0 to 15, y from -2 to 8.
    Tsl::CPtr<HC::CTextRun> run = MakeRun(font.Get(), {{One('A'), 0}, {One('B'), 1.0}});
    // The second glyph starts at 1.0 * 10 = 10 and is 5 wide, which gives the right edge of 15.
    ExpectQuad(run->GetBoundingQuad(), {0, -2, 15, -2, 15, 8, 0, 8}, "two glyphs");
    // Rotated a quarter turn, the box turns with it.
    Tsl::CPtr<HC::CTextRun> turned =
        MakeRun(font.Get(), {{One('A'), 0}, {One('B'), 1.0}}, 10.0, Matrix(0, 1, -1, 0, 0, 0));
    // The matrix maps (x, y) to (-y, x), so the first corner (0, -2) becomes (2, 0) and the third,
    // (15, 8), becomes (-8, 15). The corners keep their order from the text's own view, so the
    // first is no longer the lowest left on the page.
    ExpectQuad(turned->GetBoundingQuad(), {2, 0, 2, 15, -8, 15, -8, 0}, "turned");
    // A run drawn flat by its CTM still answers: no direction of its own.
    Tsl::CPtr<HC::CTextRun> flat = MakeRun(font.Get(), {{One('A'), 0}}, 10.0, Identity, Matrix(0, 0, 0, 0, 4, 4));
    // With the CTM flat there is no vector left to normalise, and the direction falls back to the
    // x axis. The box is four zeros and does not take up the CTM's translation of 4.
    ExpectPoint(flat->GetDirection(), 1, 0, "flat");
    ExpectQuad(flat->GetBoundingQuad(), {0, 0, 0, 0, 0, 0, 0, 0}, "flat");
}

TEST(TextRuns, ClonesAndSplits)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    Tsl::CPtr<HC::CTextRun> run = MakeRun(font.Get(), {{One('A'), 0}, {One('B'), 0.5}}, 10.0, Matrix(1, 0, 0, 1, 3, 4));
    // Values that differ from a new run's defaults, so a field that cloning or splitting forgets
    // would show.
    run->SetRenderingMode(5);
    run->SetKnockout(false);
    run->SetTag(9);
    run->SetHorizontalScaling(50);
    Tsl::CPtr<HC::IContentItem> copy = run->Clone();
    // A borrowed pointer to the same object; copy holds the reference and must outlive it.
    HC::ITextRun* clone = copy->AsTextRun();
    EXPECT_EQ(Tsl::CheckedCast<HC::CTextRun>(clone)->GetHorizontalScaling(), 50);
    EXPECT_NE(clone->GetUniqueId(), run->GetUniqueId());
    // The graphic state is copied, while the font below stays shared. That is why the new font
    // size set on the clone does not reach the source.
    EXPECT_NE(clone->GetGraphicState(), run->GetGraphicState());
    EXPECT_EQ(clone->GetFont(), font.Get());
    EXPECT_EQ(clone->GetRenderingMode(), 5);
    EXPECT_FALSE(clone->GetKnockout());
    EXPECT_EQ(clone->GetTag(), 9);
    ASSERT_EQ(clone->GetGlyphCount(), 2);
    // The glyphs are copies too, and their link must name the clone, or their geometry would be
    // taken from the source run.
    EXPECT_EQ(clone->GetGlyph(1)->GetTextRun(), clone);
    EXPECT_NE(clone->GetGlyph(1), run->GetGlyph(1));
    // The identifiers differ and the runs are still the same: sameness looks at content and not at
    // identity.
    EXPECT_TRUE(run->IsSameAs(clone));
    // Changing the clone's state leaves the source.
    clone->GetGraphicState()->SetFontSize(20);
    EXPECT_EQ(run->GetGraphicState()->GetFontSize(), 10);

    Tsl::CArray<Tsl::CPtr<HC::ITextRun>> pieces;
    run->SplitToGlyphRuns(pieces);
    ASSERT_EQ(pieces.GetSize(), 2u);
    EXPECT_EQ(pieces[1]->GetGlyphCount(), 1);
    EXPECT_TRUE(pieces[1]->GetGlyph(0)->GetCode() == One('B'));
    // The piece keeps both the glyph's offset and the run's matrix, so B stays in its place.
    // Setting the offset to 0 would move it back to the start of the line.
    EXPECT_EQ(pieces[1]->GetGlyph(0)->GetOffset(), 0.5);
    EXPECT_EQ(pieces[1]->GetRenderingMode(), 5);
    ExpectMatrix(pieces[1]->GetMatrix(), {1, 0, 0, 1, 3, 4}, "piece");
    EXPECT_EQ(Tsl::CheckedCast<HC::CTextRun>(pieces[1].Get())->GetHorizontalScaling(), 50);
}

// The horizontal scaling a run carries for the writer is 100 unless set;
// a value no text is shown under is taken as 100.
TEST(TextRuns, HorizontalScalingIsAScalingTextIsShownUnder)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    Tsl::CPtr<HC::CTextRun> run = MakeRun(font.Get(), {{One('A'), 0}}, 10.0, Matrix(1, 0, 0, 1, 0, 0));
    EXPECT_EQ(run->GetHorizontalScaling(), 100);
    const struct {
        double set, read;
    } cases[] = {{50, 50}, {-150, -150}, {0, 100}, {1e-5, 100}, {std::nan(""), 100}, {INFINITY, 100}};
    for (const auto& c : cases) {
        // One run takes the values in turn. After -150 the zero reads as 100 and not as -150, so a
        // value that cannot be used resets the scaling and does not keep the earlier one. Negative
        // scalings are kept.
        run->SetHorizontalScaling(c.set);
        EXPECT_EQ(run->GetHorizontalScaling(), c.read) << c.set;
    }
}

TEST(TextRuns, ArchiveRoundTripNamesTheFontByACheckedHandle)
{
    Tsl::CPtr<CTestFont> font(new CTestFont());
    Tsl::CPtr<HC::CTextRun> run = MakeRun(font.Get(), {{One('A'), 0}, {Two(0x0102), 0.5}}, 12.0, Matrix(1, 0, 0, 1, 3, 4));
    run->SetRenderingMode(6);
    run->SetKnockout(false);
    run->SetHorizontalScaling(75);
    run->GetBoundingQuad();
    const std::vector<unsigned char> bytes = Store(run.Get());
    // The font must still be alive here. The archive carries a handle to it and not its data, so
    // the run read back names the very same font object.
    Tsl::CPtr<HC::ITextRun> read = Load<HC::ITextRun>(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetFont(), font.Get());
    ASSERT_EQ(read->GetGlyphCount(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        // The link from glyph to run is not in the archive, as the glyph archive test shows, so
        // reading a run has to set it again for its own glyphs.
        EXPECT_EQ(read->GetGlyph(i)->GetTextRun(), read.Get());
        EXPECT_TRUE(read->GetGlyph(i)->GetCode() == run->GetGlyph(i)->GetCode());
        EXPECT_EQ(read->GetGlyph(i)->GetOffset(), run->GetGlyph(i)->GetOffset());
    }
    ExpectMatrix(read->GetMatrix(), {1, 0, 0, 1, 3, 4}, "read");
    EXPECT_EQ(read->GetRenderingMode(), 6);
    EXPECT_FALSE(read->GetKnockout());
    EXPECT_EQ(Tsl::CheckedCast<HC::CTextRun>(read.Get())->GetHorizontalScaling(), 75);
    EXPECT_EQ(read->GetGraphicState()->GetFontSize(), 12.0);
    // The identifier comes back unchanged, unlike in Clone, which gives a new one.
    EXPECT_EQ(read->GetUniqueId(), run->GetUniqueId());
    EXPECT_TRUE(read->IsSameAs(run.Get()));
    // The same box from both runs shows that matrix, font size, offsets and font all came through
    // together.
    const Quillon::CPdfQuadrilateral a = run->GetBoundingQuad();
    ExpectQuad(read->GetBoundingQuad(), {a.P1.X, a.P1.Y, a.P2.X, a.P2.Y, a.P3.X, a.P3.Y, a.P4.X, a.P4.Y}, "bounds");

    // Once the font is gone its handle names nothing: the archive is refused
    // instead of naming a freed font.
    run = nullptr;
    read = nullptr;
    font = nullptr;
    ExpectBadArchive([&] { Load<HC::ITextRun>(bytes); });
}

} // namespace
