// Graphics clip paths, clip regions and the clip storage of a content:
// equality, hashes, bounds, transformation, archive forms and interning.
#include "ErrorTestSupport.h"
#include "GraphicStateTestSupport.h"
#include "Highlevel/ClipStorage.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <vector>

namespace {

using namespace GraphicStateTest;
using ErrorTest::ExpectInternalError;

// Checks clip objects against worked numbers, from a single path up to whole regions and the
// storage that interns them. The fixture's constructor registers the classes before a test body
// runs, because the helpers create objects by class name; it runs again for each test, so
// registering has to bear repeating. The early tests pin down what the later ones rest on: a
// path's hash mixes with its matrix, and a region's hash combines those of its paths. The
// interning tests then build regions whose hashes collide on purpose and check how the storage
// finds them, each with a storage of its own.
class Clips : public ::testing::Test {
protected:
    Clips() { RegisterTestClasses(); }
};

Tsl::CPtr<HC::ITextClipPath> EmptyTextClip()
{
    return Tsl::CreateObject<HC::ITextClipPath>(HC::TextClipPathClassName);
}

// Flattens the corners in the order P1 to P4, so that one vector comparison covers all eight
// coordinates and a failure prints them together.
std::vector<double> Quad(const Quillon::CPdfQuadrilateral& q)
{
    return {q.P1.X, q.P1.Y, q.P2.X, q.P2.Y, q.P3.X, q.P3.Y, q.P4.X, q.P4.Y};
}

std::vector<double> Rect(const HC::IClipRegion& region)
{
    Quillon::CPdfRect rect;
    // The -1 marks values that were not written: a region that reports an empty box has to set all
    // four members to 0 itself, and a call that left the rectangle alone would fail the
    // comparison.
    rect.Left = rect.Top = rect.Right = rect.Bottom = -1;
    region.GetBoundingRect(rect);
    return {rect.Left, rect.Top, rect.Right, rect.Bottom};
}

TEST_F(Clips, GraphicsAndTextClipPathsAreNeverEqual)
{
    Tsl::CPtr<HC::IGraphicsClipPath> graphics = RectangleClip(0, 0, 1, 1);
    Tsl::CPtr<HC::ITextClipPath> text = EmptyTextClip();
    EXPECT_EQ(graphics->GetType(), HC::ClipPathGraphics);
    EXPECT_EQ(text->GetType(), HC::ClipPathText);
    // Comparing across types, or with null, answers false, whereas asking for the wrong type
    // through the As methods below raises an error. Callers can therefore compare clips without
    // looking at their types first.
    EXPECT_FALSE(graphics->IsEqual(text.Get(), 1e-6));
    EXPECT_FALSE(text->IsEqual(graphics.Get(), 1e-6));
    EXPECT_FALSE(graphics->IsEqual(nullptr, 1e-6));
    EXPECT_EQ(graphics->AsGraphicsClipPath(), graphics.Get());
    EXPECT_EQ(text->AsTextClipPath(), text.Get());
    ExpectInternalError([&] { graphics->AsTextClipPath(); });
    ExpectInternalError([&] { text->AsGraphicsClipPath(); });
}

TEST_F(Clips, GraphicsClipPathEquality)
{
    // The rows differ from this clip in one part at a time. The tolerance is exclusive: with 1e-6
    // passed in, a matrix entry 1e-7 away is equal, but one exactly 1e-6 away is not.
    Tsl::CPtr<HC::IGraphicsClipPath> base = GraphicsClip(RectanglePath(0, 0, 10, 10), Matrix(1, 0, 0, 1, 0, 0), Tags({"Span"}));
    const struct {
        const char* name;
        Tsl::CPtr<HC::IGraphicsClipPath> other;
        bool equal;
    } rows[] = {
        {"e 1e-7 apart", GraphicsClip(RectanglePath(0, 0, 10, 10), Matrix(1, 0, 0, 1, 1e-7, 0), Tags({"Span"})), true},
        {"e 1e-6 apart", GraphicsClip(RectanglePath(0, 0, 10, 10), Matrix(1, 0, 0, 1, 1e-6, 0), Tags({"Span"})), false},
        {"other marked content", GraphicsClip(RectanglePath(0, 0, 10, 10), Matrix(1, 0, 0, 1, 0, 0), Tags({"P"})),
         false},
        {"other path", GraphicsClip(RectanglePath(0, 0, 10, 11), Matrix(1, 0, 0, 1, 0, 0), Tags({"Span"})), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(base->IsEqual(row.other.Get(), 1e-6), row.equal) << row.name;
}

// A ring of curves around (0, 0)..(scale, scale), its n-th curve's middle
// control point moved by `nudge`; closed, with W or W* and n.
Tsl::CPtr<Quillon::IPathConstruction> CurvePath(int curves, double scale, int nth = -1, double nudge = 0.0,
                                                bool evenOdd = false)
{
    Tsl::CPtr<Quillon::IPathConstruction> path =
        Tsl::CreateObject<Quillon::IPathConstruction>(Quillon::PathConstructionClassName);
    path->MoveTo(0, scale / 2);
    for (int i = 0; i < curves; ++i) {
        // The end of curve i. With 2000 curves and scale 100, curve 1000 ends at x = 50.05 and its
        // first control point stands at (50.025, 100), so the control points span 0 to scale in
        // both directions.
        const double x = scale * (i + 1) / curves;
        // The default nth of -1 matches no index, so the ring stays regular and nudge has no
        // effect.
        const double lift = i == nth ? nudge : 0.0;
        path->CurveToC({x - scale / curves / 2, scale + lift}, {x - scale / curves / 4, 0}, {x, scale / 2});
    }
    path->CloseSubpath();
    if (evenOdd)
        path->ClipEvenOdd();
    else
        path->ClipNonZero();
    // The clip operator has to be set before this one: in PDF, W or W* stands between the path and
    // its painting operator, and n ends the path without drawing it.
    path->SetPaintingOperator(Quillon::PaintNone);
    return path;
}

// The comparison takes the same object at once and tells apart by the boxes
// before it walks the segments: clips alike in all but one part differ, and
// clips within the tolerance are equal, also far from the origin and under
// a large scale (where the boxes of equal clips lie farther apart).
TEST_F(Clips, TheComparisonTellsApartClipsAlikeInAllButOnePart)
{
    // A nudge of -30 on this ring lowers one control point from 100 to 70, inside the box the
    // other curves still span, so the segments have to be walked to see it. A nudge of +20 raises
    // it to 120 and changes the box as well.
    const Tsl::CPtr<HC::IGraphicsClipPath> ring = GraphicsClip(CurvePath(2000, 100));
    // Path coordinates reach 1e5 here, so a matrix entry off by 5e-7 moves the far edge by 1e5 *
    // 5e-7 = 0.05 on the page. Both entries are within 1e-6, and the clips must count as equal; a
    // box check on the page with the bare tolerance would wrongly part them.
    const Tsl::CPtr<HC::IGraphicsClipPath> far =
        GraphicsClip(CurvePath(2000, 1e5), Matrix(1000, 0, 0, 1000, 3e5, 0));
    const struct {
        const char* name;
        // A reference to ring or far, not a copy, so both must outlive the table.
        const Tsl::CPtr<HC::IGraphicsClipPath>& base;
        Tsl::CPtr<HC::IClipPath> other;
        bool equal;
    } rows[] = {
        {"the same object", ring, Tsl::CPtr<HC::IClipPath>(ring.Get()), true},
        {"a clone", ring, ring->Clone(), true},
        {"the same box, one control point inside moved", ring,
         GraphicsClip(CurvePath(2000, 100, 1000, -30)), false},
        {"the same paths, the other fill rule", ring, GraphicsClip(CurvePath(2000, 100, -1, 0.0, true)), false},
        {"the same paths, another matrix", ring, GraphicsClip(CurvePath(2000, 100), Matrix(1, 0, 0, 1, 0, 1e-5)),
         false},
        {"the same paths, other marked content", ring, GraphicsClip(CurvePath(2000, 100), HC::IdentityMatrix, Tags({"P"})),
         false},
        {"the box moved", ring, GraphicsClip(CurvePath(2000, 100, 1000, 20)), false},
        {"one point 5e-7 apart", ring, GraphicsClip(CurvePath(2000, 100, 1000, 5e-7)), true},
        {"far and large, a point 5e-7 apart", far,
         GraphicsClip(CurvePath(2000, 1e5, 1000, 5e-7), Matrix(1000, 0, 0, 1000, 3e5, 0)), true},
        {"far and large, the matrix 5e-7 apart", far,
         GraphicsClip(CurvePath(2000, 1e5), Matrix(1000 + 5e-7, 0, 0, 1000, 3e5 + 5e-7, 0)), true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.base->IsEqual(row.other.Get(), 1e-6), row.equal) << row.name;
        // Equality has to be symmetric, so a shortcut that looks at one side's box or matrix alone
        // would show up here.
        EXPECT_EQ(row.other->IsEqual(row.base.Get(), 1e-6), row.equal) << row.name << ", the other way";
    }
}

TEST_F(Clips, TheHashMixesThePathAndTheMatrix)
{
    Tsl::CPtr<Quillon::IPathConstruction> path = RectanglePath(1, 2, 3, 4);
    const std::int32_t pathHash = path->GetHashCode();
    // The identity matrix adds nothing to the hash, which leaves the path's own code.
    EXPECT_EQ(GraphicsClip(path)->GetHashCode(), pathHash);
    // The constant is what the 10 in the matrix contributes. The XOR is done on unsigned values
    // and cast back, so that both sides compare as signed 32-bit codes.
    EXPECT_EQ(GraphicsClip(path, Matrix(1, 0, 0, 1, 10, 0))->GetHashCode(),
              static_cast<std::int32_t>(static_cast<std::uint32_t>(pathHash) ^ 0x24000000u));
}

// The order shows in the numbers: scaling by 2 and then moving by 5 leaves an offset of 5, while
// the reverse order would scale the offset to 10.
TEST_F(Clips, TransformAppliesTheMatrixAfterTheClipsOwn)
{
    Tsl::CPtr<HC::IGraphicsClipPath> clip = RectangleClip(0, 0, 1, 1, Matrix(2, 0, 0, 2, 0, 0));
    const Quillon::CPdfMatrix by = Matrix(1, 0, 0, 1, 5, 0);
    clip->Transform(by.Elements);
    EXPECT_EQ(Elements(clip->GetMatrix()), (std::vector<double>{2, 0, 0, 2, 5, 0}));
    // A rotation after a translation moves the translation too.
    Tsl::CPtr<HC::IGraphicsClipPath> moved = RectangleClip(0, 0, 1, 1, Matrix(1, 0, 0, 1, 3, 0));
    // A quarter turn takes the point (3, 0) to (0, 3), hence the offset expected below. In the
    // reverse order the offset would stay (3, 0).
    const Quillon::CPdfMatrix quarter = Matrix(0, 1, -1, 0, 0, 0);
    moved->Transform(quarter.Elements);
    EXPECT_EQ(Elements(moved->GetMatrix()), (std::vector<double>{0, 1, -1, 0, 0, 3}));
}

TEST_F(Clips, TheMarkedContentStoredIsACopy)
{
    Tsl::CPtr<HC::IMarkedContentItems> tags = Tags({"Span"});
    Tsl::CPtr<HC::IGraphicsClipPath> clip = GraphicsClip(RectanglePath(0, 0, 1, 1), HC::IdentityMatrix, tags);
    EXPECT_NE(clip->GetMarkedContentItems(), tags.Get());
    // The tag is added to the caller's object after the clip was made. The clip still counts one
    // item, so later changes by the caller can't alter a clip, or one already interned.
    dynamic_cast<CTagStack*>(tags.Get())->tags.push_back("P");
    EXPECT_EQ(clip->GetMarkedContentItems()->GetSize(), 1);
    // Null is accepted here and reported later, when the clip is cloned or compared.
    clip->SetMarkedContentItems(nullptr);
    EXPECT_EQ(clip->GetMarkedContentItems(), nullptr);
}

TEST_F(Clips, AnIncompleteGraphicsClipPathIsAnInternalError)
{
    Tsl::CPtr<HC::IGraphicsClipPath> noTags = RectangleClip(0, 0, 1, 1);
    noTags->SetMarkedContentItems(nullptr);
    ExpectInternalError([&] { noTags->Clone(); });
    // The missing marked content raises an error even against a complete clip, unlike a null
    // argument, which is merely unequal.
    ExpectInternalError([&] { noTags->IsEqual(RectangleClip(0, 0, 1, 1).Get(), 1e-6); });
    // An object fresh from the class factory has no path yet, so cloning, hashing and measuring it
    // all fail until one is set.
    Tsl::CPtr<HC::IGraphicsClipPath> empty = Tsl::CreateObject<HC::IGraphicsClipPath>(HC::GraphicsClipPathClassName);
    ExpectInternalError([&] { empty->Clone(); });
    ExpectInternalError([&] { empty->GetHashCode(); });
    Quillon::CPdfQuadrilateral quad;
    ExpectInternalError([&] { empty->GetBoundingQuad(quad); });
}

// The last two rectangle arguments are width and height: the box runs from (1, 2) to (4, 6).
// Doubled and moved by 10 in x it becomes (12, 4) to (18, 12), listed counterclockwise from the
// lower left corner.
TEST_F(Clips, TheBoundingQuadIsThePathsBoxOnThePage)
{
    Tsl::CPtr<HC::IGraphicsClipPath> clip = RectangleClip(1, 2, 3, 4, Matrix(2, 0, 0, 2, 10, 0));
    Quillon::CPdfQuadrilateral quad;
    clip->GetBoundingQuad(quad);
    EXPECT_EQ(Quad(quad), (std::vector<double>{12, 4, 18, 4, 18, 12, 12, 12}));
}

TEST_F(Clips, AGraphicsClipPathSurvivesTheArchive)
{
    Tsl::CPtr<HC::IGraphicsClipPath> clip = GraphicsClip(RectanglePath(1, 2, 3, 4), Matrix(1, 2, 3, 4, 5, 6), Tags({"Span", "P"}));
    Tsl::CPtr<HC::IGraphicsClipPath> loaded =
        LoadObject<HC::IGraphicsClipPath>(HC::GraphicsClipPathClassName, StoreFields(*clip));
    EXPECT_TRUE(loaded->IsEqual(clip.Get(), 1e-12));
    EXPECT_EQ(loaded->GetHashCode(), clip->GetHashCode());
    EXPECT_EQ(Elements(loaded->GetMatrix()), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // Another class where the path belongs is refused.
    Tsl::CMemoryFile file(u"clip");
    {
        // Writes the stored form by hand up to the field under test: the version, then an object
        // that is a valid archive entry but not a path.
        Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
        int version = 0;
        archive.SerializeVersion(version);
        archive.WriteObject(Tags({}).Get());
        archive.Close();
    }
    ValueTest::ExpectCheckError(
        [&] { LoadObject<HC::IGraphicsClipPath>(HC::GraphicsClipPathClassName, file.DetachData()); },
        Tsl::ERR_BAD_ARCHIVE);
}

TEST_F(Clips, ANewRegionIsEmpty)
{
    Tsl::CPtr<HC::IClipRegion> region = Region({});
    EXPECT_EQ(region->GetSize(), 0);
    EXPECT_TRUE(region->IsEmpty());
    // The code of a region combines those of its paths by XOR, so with no paths it is 0.
    EXPECT_EQ(region->GetHashCode(), 0);
    EXPECT_EQ(Rect(*region), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_TRUE(region->IsEqual(Region({}).Get(), 1e-6));
    EXPECT_FALSE(region->IsEqual(nullptr, 1e-6));
    ExpectInternalError([&] { region->RemoveLast(); });
}

TEST_F(Clips, RegionEqualityKeepsTheOrder)
{
    Tsl::CPtr<HC::IGraphicsClipPath> a = RectangleClip(0, 0, 1, 1);
    Tsl::CPtr<HC::IGraphicsClipPath> b = RectangleClip(5, 5, 1, 1);
    EXPECT_TRUE(Region({a, b})->IsEqual(Region({a, b}).Get(), 1e-6));
    EXPECT_FALSE(Region({a, b})->IsEqual(Region({b, a}).Get(), 1e-6));
    EXPECT_FALSE(Region({a, b})->IsEqual(Region({a}).Get(), 1e-6));
    // XOR ignores order, so {a, b} and {b, a} share a hash code although they are unequal. A
    // matching code is therefore a hint, and equality has to decide.
    EXPECT_EQ(Region({a, b})->GetHashCode(), a->GetHashCode() ^ b->GetHashCode());
}

// For the overlapping pair, x runs over 0..10 and 5..15, which leaves 5..10, and y over 0..20 and
// 10..30, which leaves 10..20. Once the intersection is empty it has to stay so: if the zero box
// were taken for "no path yet", the large third path would bring back a box of -100..400.
TEST_F(Clips, TheBoundingRectIsTheIntersection)
{
    const struct {
        const char* name;
        Tsl::CPtr<HC::IClipRegion> region;
        std::vector<double> rect; // min x, max y, max x, min y
    } rows[] = {
        {"one path", Region({RectangleClip(0, 0, 10, 20)}), {0, 20, 10, 0}},
        {"overlapping", Region({RectangleClip(0, 0, 10, 20), RectangleClip(5, 10, 10, 20)}), {5, 20, 10, 10}},
        {"apart", Region({RectangleClip(0, 0, 10, 20), RectangleClip(50, 50, 1, 1)}), {0, 0, 0, 0}},
        {"apart, then a path over both",
         Region({RectangleClip(0, 0, 10, 20), RectangleClip(50, 50, 1, 1), RectangleClip(-100, -100, 500, 500)}),
         {0, 0, 0, 0}},
        {"an empty path", Region({RectangleClip(0, 0, 10, 20), RectangleClip(3, 3, 0, 0)}), {0, 0, 0, 0}},
        {"under a matrix", Region({RectangleClip(0, 0, 10, 20, Matrix(0.5, 0, 0, 0.5, 100, 0))}), {100, 10, 105, 0}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Rect(*row.region), row.rect) << row.name;
}

TEST_F(Clips, CloneAndTransformOfARegion)
{
    Tsl::CPtr<HC::IClipRegion> region = Region({RectangleClip(0, 0, 1, 1), RectangleClip(0, 0, 2, 2)});
    Tsl::CPtr<HC::IClipRegion> clone = region->Clone();
    ASSERT_EQ(clone->GetSize(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        // The clone is deep: its paths are objects of their own. If they were shared, transforming
        // the clone below would move the original region too.
        EXPECT_NE(clone->GetAt(i), region->GetAt(i));
        EXPECT_TRUE(clone->GetAt(i)->IsEqual(region->GetAt(i), 1e-12));
    }
    const Quillon::CPdfMatrix by = Matrix(1, 0, 0, 1, 5, 0);
    clone->Transform(by.Elements);
    EXPECT_EQ(Elements(clone->GetAt(1)->AsGraphicsClipPath()->GetMatrix()), (std::vector<double>{1, 0, 0, 1, 5, 0}));
    EXPECT_EQ(Elements(region->GetAt(1)->AsGraphicsClipPath()->GetMatrix()), Elements(HC::IdentityMatrix.Elements));
    clone->RemoveLast();
    EXPECT_EQ(clone->GetSize(), 1);
}

TEST_F(Clips, ARegionSurvivesTheArchive)
{
    Tsl::CPtr<HC::IClipRegion> region =
        Region({RectangleClip(0, 0, 1, 1), RectangleClip(0, 0, 2, 2, Matrix(1, 0, 0, 1, 3, 4))});
    std::vector<unsigned char> bytes = StoreFields(*region);
    Tsl::CPtr<HC::IClipRegion> loaded = LoadObject<HC::IClipRegion>(HC::ClipRegionClassName, bytes);
    EXPECT_TRUE(loaded->IsEqual(region.Get(), 1e-12));
    EXPECT_EQ(loaded->GetHashCode(), region->GetHashCode());
    EXPECT_EQ(loaded->GetInterningKey(), region->GetInterningKey());

    // A negative count, a count beyond the bytes left, a null path and an
    // object of another class are refused.
    const std::vector<unsigned char> negative = ArchiveTest::WithNegativeCount(bytes, 1);
    std::vector<unsigned char> tooMany = bytes;
    // This byte belongs to the count that follows the version, so raising it claims more paths
    // than the data holds. The index depends on the stored layout and has to move if the fields
    // before the count change size.
    tooMany[4] = 0x10;
    Tsl::CMemoryFile nullPath(u"region");
    Tsl::CMemoryFile otherClass(u"region");
    // Both files claim one path and differ in the object that follows, so the failure comes from
    // the entry and not from the count.
    for (Tsl::CMemoryFile* file : {&nullPath, &otherClass}) {
        Tsl::CArchive archive(*file, Tsl::TArchiveMode::Store);
        int version = 0;
        archive.SerializeVersion(version);
        archive << std::int32_t{1};
        // The temporary from Tags lives until the end of this statement, which keeps the raw
        // pointer valid while the object is written.
        archive.WriteObject(file == &nullPath ? nullptr : static_cast<Tsl::IObject*>(Tags({}).Get()));
        archive.Close();
    }
    for (std::vector<unsigned char> bad : {negative, tooMany, nullPath.DetachData(), otherClass.DetachData()})
        ValueTest::ExpectCheckError([&] { LoadObject<HC::IClipRegion>(HC::ClipRegionClassName, bad); },
                                    Tsl::ERR_BAD_ARCHIVE);
}

TEST_F(Clips, ARegionHoldingANullPathReportsAnInternalError)
{
    Tsl::CPtr<HC::IClipRegion> region = Region({RectangleClip(0, 0, 1, 1)});
    // Adding null is not refused. The error comes from the methods that need the path itself,
    // while cloning and comparing put up with it.
    region->Add(nullptr);
    ExpectInternalError([&] { region->GetHashCode(); });
    const Quillon::CPdfMatrix by = HC::IdentityMatrix;
    ExpectInternalError([&] { region->Transform(by.Elements); });
    Quillon::CPdfRect rect;
    ExpectInternalError([&] { region->GetBoundingRect(rect); });
    // A null path equals only a null path, and stays null in a clone.
    Tsl::CPtr<HC::IClipRegion> clone = region->Clone();
    EXPECT_EQ(clone->GetAt(1), nullptr);
    EXPECT_TRUE(region->IsEqual(clone.Get(), 1e-6));
    EXPECT_FALSE(region->IsEqual(Region({RectangleClip(0, 0, 1, 1), RectangleClip(0, 0, 1, 1)}).Get(), 1e-6));
}

// ---------------------------------------------------------------------------
// Interning

TEST_F(Clips, TheStorageKeepsOneRegionForEqualClips)
{
    HC::CClipStorage storage;
    Tsl::CPtr<HC::IClipRegion> region = Region({RectangleClip(0, 0, 10, 10)});
    // The result is a raw pointer to the storage's own object and serves as the region's identity:
    // equal regions get the same pointer back.
    HC::IClipRegion* stored = storage.Add(region.Get());
    EXPECT_NE(stored, region.Get());
    EXPECT_EQ(storage.Add(region.Get()), stored);
    // A separately built region is found as well, so the lookup goes by value and not by address.
    EXPECT_EQ(storage.Add(Region({RectangleClip(0, 0, 10, 10)}).Get()), stored);
    EXPECT_EQ(storage.GetSize(), 1);
    // The storage holds a clone: changing the region passed in leaves it.
    region->Add(Tsl::CPtr<HC::IClipPath>(RectangleClip(1, 1, 1, 1).Get()));
    EXPECT_EQ(stored->GetSize(), 1);
    // The region now has two paths, so it no longer matches the clone taken from it earlier and
    // gets an entry of its own.
    EXPECT_NE(storage.Add(region.Get()), stored);
    EXPECT_EQ(storage.GetSize(), 2);
    ExpectInternalError([&] { storage.Add(nullptr); });
    // The raw pointer taken above keeps nothing alive, so it is not read after this.
    storage.Clear();
    EXPECT_EQ(storage.GetSize(), 0);
}

TEST_F(Clips, ARegionWithOtherExactNumbersIsStoredAnew)
{
    // The move by 0.0001 used below is small enough to be matched where the hash codes agree, as
    // the scale of 1.0001 in the next test shows. Here it changes one matrix entry and with it the
    // hash, so the stored region is never found.
    HC::CClipStorage storage;
    HC::IClipRegion* stored = storage.Add(Region({RectangleClip(0, 0, 10, 10)}).Get());
    // Its hash differs, so it is not compared.
    EXPECT_NE(storage.Add(Region({RectangleClip(0, 0, 10, 10, Matrix(1, 0, 0, 1, 0.0001, 0))}).Get()), stored);
    EXPECT_EQ(storage.GetSize(), 2);
}

// Regions with the same hash code are told apart by the interning key: the
// same rectangle under the scale matrices k·I all hash alike (the two equal
// diagonal entries cancel out), yet each is stored once and found again.
TEST_F(Clips, RegionsThatHashAlikeAreToldApart)
{
    HC::CClipStorage storage;
    std::vector<HC::IClipRegion*> stored;
    for (int k = 1; k <= 50; ++k) {
        Tsl::CPtr<HC::IClipRegion> region = Region({RectangleClip(0, 0, 10, 10, Matrix(k, 0, 0, k, 0, 0))});
        // Guards the premise: if the hash function changed so that these codes differed, the test
        // would pass without trying a collision.
        EXPECT_EQ(region->GetHashCode(), Region({RectangleClip(0, 0, 10, 10)})->GetHashCode());
        stored.push_back(storage.Add(region.Get()));
    }
    EXPECT_EQ(storage.GetSize(), 50);
    for (int k = 1; k <= 50; ++k) {
        Tsl::CPtr<HC::IClipRegion> again = Region({RectangleClip(0, 0, 10, 10, Matrix(k, 0, 0, k, 0, 0))});
        // A new object with the same numbers has to lead back to its own scale, and not to
        // whichever region with that hash code came first.
        EXPECT_EQ(storage.Add(again.Get()), stored[k - 1]) << k;
    }
    EXPECT_EQ(storage.GetSize(), 50);
    // A region with the same hash code within the tolerance of a stored one
    // is matched.
    Tsl::CPtr<HC::IClipRegion> near = Region({RectangleClip(0, 0, 10, 10, Matrix(1.0001, 0, 0, 1.0001, 0, 0))});
    // Both diagonal entries change alike and still cancel out, so the code stays that of the entry
    // for k = 1, which was stored first.
    EXPECT_EQ(near->GetHashCode(), stored[0]->GetHashCode());
    EXPECT_EQ(storage.Add(near.Get()), stored[0]);
    EXPECT_EQ(storage.GetSize(), 50);
}

// What interning `count` distinct regions that all hash alike looked at: the
// regions compared, and the longest bucket of keys an add looks over.
struct TInterned {
    std::int64_t comparisons = 0;
    std::int64_t longestBucket = 0;
};

// Needs a count of at least 1, since front and back are undefined on an empty vector. It returns a
// value, so it uses EXPECT checks; the ASSERT macros would need a void function.
TInterned Intern(int count)
{
    std::vector<Tsl::CPtr<HC::IClipRegion>> regions;
    regions.reserve(count);
    for (int k = 1; k <= count; ++k)
        regions.push_back(Region({RectangleClip(0, 0, 10, 10, Matrix(k, 0, 0, k, 0, 0))}));
    // Compares k = 1 with k = count. Without a collision the figures returned would be low for the
    // wrong reason.
    EXPECT_EQ(regions.front()->GetHashCode(), regions.back()->GetHashCode());
    HC::CClipStorage storage;
    for (const Tsl::CPtr<HC::IClipRegion>& region : regions)
        storage.Add(region.Get());
    // All regions are distinct, so a smaller size would mean that two scales were merged, which
    // would also make the counters meaningless.
    EXPECT_EQ(storage.GetSize(), count);
    return {storage.GetComparisons(), storage.GetLongestKeyBucket()};
}

// Each add looks at a few stored entries however many share its hash code:
// no region is compared with another of its hash code but another interning
// key, and no bucket of keys gathers them (a key hash of the hash code alone
// would put all 20,000 in one bucket, which every add looks over).
TEST_F(Clips, InterningManyDistinctClipsThatHashAlikeLooksAtEachFewTimes)
{
    // Two sizes, so that growth shows: the bound on comparisons rises in step with the count,
    // while the bound on the bucket stays the same.
    for (const int count : {5000, 20000}) {
        SCOPED_TRACE(count);
        const TInterned interned = Intern(count);
        // At most one comparison per add on average. Comparing each region with all earlier ones
        // of its hash code would take 20000 * 19999 / 2, nearly 200 million.
        EXPECT_LE(interned.comparisons, count);
        EXPECT_LE(interned.longestBucket, 16);
    }
}

} // namespace
