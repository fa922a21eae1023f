// Text clip paths: equality through the runs, hashes of the codes and
// offsets (so that regions of different text are never merged), bounds,
// transformation and the archive form.
#include "ErrorTestSupport.h"
#include "Fonts/FontCode.h"
#include "GraphicStateTestSupport.h"
#include "Highlevel/ClipStorage.h"
#include "Quillon/HighlevelTextRuns.h"
#include "TextRunsTestSupport.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace GraphicStateTest;
using ErrorTest::ExpectInternalError;

// A run under the CTM with one glyph per (code, offset).
Tsl::CPtr<HC::ITextRun> GlyphRun(std::vector<std::pair<std::uint16_t, double>> glyphs,
                            const Quillon::CPdfMatrix& ctm = HC::IdentityMatrix)
{
    Tsl::CPtr<HC::ITextRun> run = Tsl::CreateObject<HC::ITextRun>(HC::TextRunClassName);
    Tsl::CPtr<HC::IGraphicState> state = Tsl::CreateObject<HC::IGraphicState>(HC::GraphicStateClassName);
    // The matrix goes into the state before the state goes to the run, so the run sees the
    // finished CTM whether it keeps the state or takes a copy.
    state->SetCTM(ctm.Elements);
    run->SetGraphicState(state.Get());
    for (const auto& [code, offset] : glyphs)
        run->AddGlyph(PdfFonts::CFontCode(code, false), offset);
    return run;
}

// An empty list still attaches a container, so TextClip({}) is a clip with zero runs. The tests
// keep that apart from a clip object that was never given a container: the first hashes to 0 and
// has a zero quad, the second raises an internal error.
Tsl::CPtr<HC::ITextClipPath> TextClip(std::initializer_list<Tsl::CPtr<HC::ITextRun>> runs)
{
    Tsl::CPtr<HC::ITextRunsContainer> container =
        Tsl::CreateObject<HC::ITextRunsContainer>(HC::TextRunsContainerClassName);
    for (const Tsl::CPtr<HC::ITextRun>& run : runs)
        container->Add(run.Get(), nullptr);
    Tsl::CPtr<HC::ITextClipPath> clip = Tsl::CreateObject<HC::ITextClipPath>(HC::TextClipPathClassName);
    clip->SetTextRuns(container.Get());
    return clip;
}

// A fresh region around one clip, since the storage takes regions and not bare clips.
Tsl::CPtr<HC::IClipRegion> TextRegion(const Tsl::CPtr<HC::ITextClipPath>& clip)
{
    Tsl::CPtr<HC::IClipRegion> region = Tsl::CreateObject<HC::IClipRegion>(HC::ClipRegionClassName);
    region->Add(Tsl::CPtr<HC::IClipPath>(clip.Get()));
    return region;
}

TEST(TextClips, TheHashFollowsTheCodesAndOffsets)
{
    const std::int32_t ab = TextClip({GlyphRun({{65, 0}, {66, 0.6}})})->GetHashCode();
    EXPECT_EQ(TextClip({})->GetHashCode(), 0);
    EXPECT_EQ(TextClip({GlyphRun({{65, 0}, {66, 0.6}})})->GetHashCode(), ab);
    // Each row is compared with the baseline hash of codes 65 and 66 at 0 and 0.6. The swapped row
    // has the same codes and the same offsets, only paired differently, so a hash blind to the
    // pairing would fail it. The last row appends two equal glyphs, which would cancel each other
    // out in a hash that merely XORed its terms.
    const struct {
        const char* name;
        Tsl::CPtr<HC::ITextClipPath> clip;
    } differing[] = {
        {"other codes", TextClip({GlyphRun({{67, 0}, {68, 0.6}})})},
        {"other offsets", TextClip({GlyphRun({{65, 0}, {66, 0.7}})})},
        {"codes swapped", TextClip({GlyphRun({{66, 0}, {65, 0.6}})})},
        {"a glyph more", TextClip({GlyphRun({{65, 0}, {66, 0.6}, {65, 0}, {65, 0}})})},
    };
    for (const auto& row : differing)
        EXPECT_NE(row.clip->GetHashCode(), ab) << row.name;
}

// Regions with text clips of different text are never merged; a region of
// the same text is found again.
TEST(TextClips, RegionsOfDifferentTextStayApart)
{
    // Add answers with the region the storage holds. Equal pointers therefore mean that an equal
    // region was found, and different pointers that another one was kept.
    HC::CClipStorage storage;
    HC::IClipRegion* ab = storage.Add(TextRegion(TextClip({GlyphRun({{65, 0}, {66, 0.6}})})).Get());
    HC::IClipRegion* cd = storage.Add(TextRegion(TextClip({GlyphRun({{67, 0}, {68, 0.6}})})).Get());
    // Same codes and offsets as the first region, but the CTM shifts the run by 100 along x. Only
    // the placement can keep the two apart.
    HC::IClipRegion* moved =
        storage.Add(TextRegion(TextClip({GlyphRun({{65, 0}, {66, 0.6}}, Matrix(1, 0, 0, 1, 100, 0))})).Get());
    EXPECT_NE(ab, cd);
    EXPECT_NE(moved, ab);
    EXPECT_EQ(storage.GetSize(), 3);
    // A newly built region with equal text gets the first pointer back, and the count stays at 3.
    EXPECT_EQ(storage.Add(TextRegion(TextClip({GlyphRun({{65, 0}, {66, 0.6}})})).Get()), ab);
    EXPECT_EQ(storage.GetSize(), 3);
}

TEST(TextClips, EqualityGoesThroughTheRuns)
{
    Tsl::CPtr<HC::ITextClipPath> ab = TextClip({GlyphRun({{65, 0}, {66, 0.6}})});
    EXPECT_TRUE(ab->IsEqual(TextClip({GlyphRun({{65, 0}, {66, 0.6}})}).Get(), 1e-6));
    // Only the first code differs here, 67 against 65; the offsets and the number of glyphs agree.
    EXPECT_FALSE(ab->IsEqual(TextClip({GlyphRun({{67, 0}, {66, 0.6}})}).Get(), 1e-6));
    EXPECT_FALSE(ab->IsEqual(TextClip({}).Get(), 1e-6));
    EXPECT_FALSE(ab->IsEqual(nullptr, 1e-6));
    // A clip path of another kind compares as unequal, as null does; neither is an error.
    EXPECT_FALSE(ab->IsEqual(RectangleClip(0, 0, 1, 1).Get(), 1e-6));
    // No container was ever set on this clip. The comparison fails with an internal error
    // whichever side it stands on, instead of answering false.
    Tsl::CPtr<HC::ITextClipPath> empty = Tsl::CreateObject<HC::ITextClipPath>(HC::TextClipPathClassName);
    ExpectInternalError([&] { empty->IsEqual(ab.Get(), 1e-6); });
    ExpectInternalError([&] { ab->IsEqual(empty.Get(), 1e-6); });
}

// The clone gets a container of its own, but both containers hold the same run object. Transform
// works on the graphic state of the run, so moving one clip also moves what its clone shows.
TEST(TextClips, CloneSharesTheRunsAndTransformMovesThem)
{
    Tsl::CPtr<HC::ITextRun> run = GlyphRun({{65, 0}}, Matrix(2, 0, 0, 2, 0, 0));
    Tsl::CPtr<HC::ITextClipPath> clip = TextClip({run});
    Tsl::CPtr<HC::IClipPath> clone = clip->Clone();
    HC::ITextClipPath* text = clone->AsTextClipPath();
    EXPECT_NE(text->GetTextRuns(), clip->GetTextRuns());
    ASSERT_EQ(text->GetTextRuns()->GetSize(), 1);
    EXPECT_EQ(text->GetTextRuns()->GetAt(0), run.Get());
    const Quillon::CPdfMatrix by = Matrix(1, 0, 0, 1, 5, 0);
    clip->Transform(by.Elements);
    // The shift is applied after the run's own scale, so the 5 arrives unscaled. Multiplied in the
    // other order, the matrices would give 5 * 2 = 10.
    EXPECT_EQ(Elements(run->GetGraphicState()->GetCTM()), (std::vector<double>{2, 0, 0, 2, 5, 0}));
}

TEST(TextClips, AClipWithoutRunsHasNoBoxAndReportsMissingRuns)
{
    Quillon::CPdfQuadrilateral quad;
    // A corner that is not zero beforehand shows that the call overwrites the quad even when there
    // are no runs to measure.
    quad.P1 = {7, 7};
    TextClip({})->GetBoundingQuad(quad);
    for (const Quillon::CPdfPoint& p : {quad.P1, quad.P2, quad.P3, quad.P4}) {
        EXPECT_EQ(p.X, 0.0);
        EXPECT_EQ(p.Y, 0.0);
    }
    // Unlike the clip above, this one has no container at all, and each of the four calls below
    // needs one.
    Tsl::CPtr<HC::ITextClipPath> empty = Tsl::CreateObject<HC::ITextClipPath>(HC::TextClipPathClassName);
    ExpectInternalError([&] { empty->Clone(); });
    ExpectInternalError([&] { empty->GetBoundingQuad(quad); });
    ExpectInternalError([&] { empty->GetHashCode(); });
    const Quillon::CPdfMatrix by = HC::IdentityMatrix;
    ExpectInternalError([&] { empty->Transform(by.Elements); });
}

// The union of the runs' boxes; a run without a box leaves it as it is.
TEST(TextClips, TheBoundingQuadUnitesTheRunsBoxes)
{
    // The runs are built with a pointer to this font, so it is declared before them and destroyed
    // after them.
    TextRunsTest::CTestFont font;
    Tsl::CPtr<HC::ITextRun> left(TextRunsTest::MakeRun(&font, {{TextRunsTest::One(65), 0}}).Get());
    Tsl::CPtr<HC::ITextRun> empty(TextRunsTest::MakeRun(&font, {}).Get());
    Tsl::CPtr<HC::ITextRun> right(TextRunsTest::MakeRun(&font, {{TextRunsTest::One(66), 0}}, 10.0, HC::IdentityMatrix,
                                                        Matrix(1, 0, 0, 1, 20, 3))
                                      .Get());
    const Quillon::CPdfQuadrilateral a = left->GetBoundingQuad();
    const Quillon::CPdfQuadrilateral b = right->GetBoundingQuad();
    // The expected values below take P1 as the lower left corner and P3 as the upper right one.
    // Without that order the minima and maxima would not describe a union.
    ASSERT_LT(a.P1.X, a.P3.X);
    ASSERT_LT(a.P1.Y, a.P3.Y);
    Quillon::CPdfQuadrilateral quad;
    TextClip({left, empty, right})->GetBoundingQuad(quad);
    const double l = std::min(a.P1.X, b.P1.X), r = std::max(a.P3.X, b.P3.X);
    const double bottom = std::min(a.P1.Y, b.P1.Y), top = std::max(a.P3.Y, b.P3.Y);
    // The corners go round from the lower left: lower right, upper right, upper left.
    TextRunsTest::ExpectQuad(quad, {l, bottom, r, bottom, r, top, l, top}, "two runs and an empty one");
    // With the empty run first, its missing box must not start the union at the origin. The quad
    // still holds the previous result, which has to be replaced and not widened.
    TextClip({empty, left})->GetBoundingQuad(quad);
    TextRunsTest::ExpectQuad(quad, {a.P1.X, a.P1.Y, a.P3.X, a.P1.Y, a.P3.X, a.P3.Y, a.P1.X, a.P3.Y}, "after an empty run");
}

TEST(TextClips, TheArchiveStartsWithTheContainersRecord)
{
    Tsl::CPtr<HC::ITextClipPath> clip = TextClip({GlyphRun({{65, 0}, {66, 0.5}})});
    const std::vector<unsigned char> bytes = StoreFields(*clip);
    const std::vector<unsigned char> container = ValueTest::StoreObject(clip->GetTextRuns());
    // The clip adds no bytes of its own: its fields are exactly what the container gives when
    // stored alone.
    EXPECT_EQ(bytes, container);
    Tsl::CPtr<HC::ITextClipPath> loaded = LoadObject<HC::ITextClipPath>(HC::TextClipPathClassName, bytes);
    ASSERT_NE(loaded->GetTextRuns(), nullptr);
    EXPECT_TRUE(loaded->IsEqual(clip.Get(), 1e-6));
    EXPECT_EQ(loaded->GetHashCode(), clip->GetHashCode());

    // Another class where the container belongs is refused.
    const std::vector<unsigned char> other = ValueTest::StoreObject(Tsl::CreateObject<HC::IClipRegion>(HC::ClipRegionClassName).Get());
    // The bytes are a genuine stored object, only of the wrong class, so it is the class check
    // that has to refuse them.
    ValueTest::ExpectCheckError([&] { LoadObject<HC::ITextClipPath>(HC::TextClipPathClassName, other); },
                                Tsl::ERR_BAD_ARCHIVE);
}

} // namespace
