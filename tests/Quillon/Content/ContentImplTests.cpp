/*
 * Checks the objects that hold a page's content: single items, the containers for page content,
 * text objects and paths, and the creator of resource names. Items and containers are made by
 * registered name or directly, changed through their interfaces, and then asked for their size,
 * order, equality or nesting. Calls that break a rule must raise an internal error, and several
 * tests go on with the same object afterwards to show that the refused call left it as it was.
 * Each test builds its own objects, so they can run in any order.
 */
#include "Content/ContentImpl.h"
#include "Content/ContentItemsImpl.h"
#include "Content/PdfResourceNameCreatorImpl.h"
#include "ErrorTestSupport.h"
#include "TypifiedTestSupport.h"
#include "Typified.ResourceDictImpl.h"
#include "Tsl/Archive.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace Quillon;

// The cast keeps bytes above 0x7F as 128 to 255 where char is signed. Text goes the other way.
Tsl::CArray<std::uint8_t> Bytes(const std::string& text)
{
    Tsl::CArray<std::uint8_t> bytes;
    for (char c : text)
        bytes.Add(static_cast<std::uint8_t>(c));
    return bytes;
}

// GetString fills the caller's array. The result is built from its two ends, so a zero byte inside
// does not cut it short.
std::string Text(const ITextContentString& string, std::int32_t index)
{
    Tsl::CArray<std::uint8_t> bytes;
    string.GetString(index, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// In the one-line checks the returned pointer is a temporary, which lives until the end of the
// whole expression and so through the getter called on it.
template <class T> Tsl::CPtr<T> Created(const char16_t* name)
{
    return Tsl::CreateObject<T>(name);
}

TEST(ContentItems, ItemsMadeByNameHoldTheirDefaults)
{
    // A new item does not simply hold the initial values of PDF: mode 8 lies outside the 0 to 7
    // that Tr takes, and horizontal scaling starts at 0 where PDF starts at 100.
    EXPECT_EQ(Created<IRenderMode>(u"Quillon.IRenderMode")->GetRenderMode(), 8);
    EXPECT_EQ(Created<IMiterLimit>(u"Quillon.IMiterLimit")->GetMiterLimit(), 10.0);
    EXPECT_EQ(Created<IFlatness>(u"Quillon.IFlatness")->GetFlatness(), 1.0);
    EXPECT_EQ(Created<IHorzScaling>(u"Quillon.IHorzScaling")->GetHorzScaling(), 0.0);
    CPdfMatrix matrix;
    Created<IConcatenateMatrixes>(u"Quillon.IConcatenateMatrixes")->GetMatrix(matrix);
    EXPECT_EQ(matrix.Elements[0], 1.0);
    EXPECT_EQ(matrix.Elements[3], 1.0);
    EXPECT_EQ(matrix.Elements[4], 0.0);
    Tsl::CPtr<IOpenMarkedArtefact> artefact = Created<IOpenMarkedArtefact>(u"Quillon.IOpenMarkedArtefact");
    EXPECT_EQ(artefact->GetArtefactType(), 3);
    EXPECT_EQ(artefact->GetArtefactSubtype(), 3);
    // The two codes of one item name the same operator.
    Tsl::CPtr<ICharSpacing> tc = Created<ICharSpacing>(u"Quillon.ICharSpacing");
    // The two numberings are independent, so a code from one must not be compared with the other:
    // this item is 11 among content items and 7 among text items.
    EXPECT_EQ(tc->GetType(), 11);
    EXPECT_EQ(tc->GetTextItemType(), 7);
    Tsl::CPtr<IConcatenateMatrixes> cm = Created<IConcatenateMatrixes>(u"Quillon.IConcatenateMatrixes");
    EXPECT_EQ(cm->GetType(), 1);
    EXPECT_EQ(cm->GetTextItemType(), 31);
}

// An adjustment that is not zero in sum starts a new piece; without one, a string added with false
// is appended to the piece before it.
TEST(ContentItems, TextStringsJoinAndSplitAsTheirAdjustmentsSay)
{
    Tsl::CPtr<CTextContentString> s(new CTextContentString());
    s->AddString(Bytes("pq"), false);
    s->AddString(Bytes("rs"), false);
    ASSERT_EQ(s->GetCount(), 1);
    EXPECT_EQ(Text(*s, 0), "pqrs");

    Tsl::CPtr<CTextContentString> t(new CTextContentString());
    t->AddString(Bytes("pq"), false);
    t->AddAdjustment(50);
    t->AddAdjustment(-50);
    t->AddString(Bytes("rs"), false);
    EXPECT_EQ(t->GetCount(), 1) << "adjustments summing to 0 join the strings";
    // The sum is now -120, so "x" becomes piece 1. GetAdjustment(0) is the gap after piece 0,
    // which holds "pqrs".
    t->AddAdjustment(-120);
    t->AddString(Bytes("x"), false);
    ASSERT_EQ(t->GetCount(), 2);
    EXPECT_EQ(t->GetAdjustment(0), -120.0);

    Tsl::CPtr<CTextContentString> leading(new CTextContentString());
    // With no string before them, adjustments are summed apart, 10 + 20 = 30, and make no piece.
    leading->AddAdjustment(10);
    leading->AddAdjustment(20);
    EXPECT_EQ(leading->GetLeadingAdjustment(), 30.0);
    EXPECT_EQ(leading->GetCount(), 0);

    Tsl::CPtr<CTextContentString> tail(new CTextContentString());
    // With true each string stays a piece of its own; with false the three would join into "abc"
    // and there would be no tail to move.
    for (const char* piece : {"a", "b", "c"})
        tail->AddString(Bytes(piece), true);
    Tsl::CPtr<CTextContentString> other(new CTextContentString());
    // The index is the first piece to go: 1 leaves "a" here and moves "b" and "c" in their order.
    tail->MoveTailTo(other.Get(), 1);
    EXPECT_EQ(tail->GetCount(), 1);
    ASSERT_EQ(other->GetCount(), 2);
    EXPECT_EQ(Text(*other, 0), "b");
    EXPECT_EQ(Text(*other, 1), "c");
}

TEST(ContentItems, PathItemsCompareWithinTheToleranceAndHash)
{
    Tsl::CPtr<CPathCurrentPointImpl> a(new CPathCurrentPointImpl(1, 2));
    Tsl::CPtr<CPathCurrentPointImpl> b(new CPathCurrentPointImpl(1.0000001, 2));
    Tsl::CPtr<CPathLineToImpl> line(new CPathLineToImpl(1, 2));
    // The x values differ by 0.0000001, within 0.001 but not within 0. An item of another kind is
    // unequal whatever the tolerance, and null gives false instead of an error.
    EXPECT_TRUE(a->IsEqual(b.Get(), 0.001));
    EXPECT_FALSE(a->IsEqual(b.Get(), 0));
    EXPECT_FALSE(a->IsEqual(line.Get(), 1));
    EXPECT_FALSE(a->IsEqual(nullptr, 1));
    Tsl::CPtr<CPathCurrentPointImpl> zero(new CPathCurrentPointImpl(0, 0));
    Tsl::CPtr<CPathCurrentPointImpl> negativeZero(new CPathCurrentPointImpl(-0.0, 0));
    EXPECT_EQ(zero->GetHashCode(), 0u);
    // -0.0 equals 0.0 but has other bits, so a hash over the raw bits would give two equal points
    // different hashes.
    EXPECT_EQ(negativeZero->GetHashCode(), 0u);
    // The arguments are x, y, width and height: Right is 10 + 30 = 40 and Top is 20 + 40 = 60,
    // above Bottom because y grows upwards.
    Tsl::CPtr<CRectanglePathImpl> rect(new CRectanglePathImpl(10, 20, 30, 40));
    const CPdfRect r = rect->GetRect();
    EXPECT_EQ(r.Left, 10);
    EXPECT_EQ(r.Top, 60);
    EXPECT_EQ(r.Right, 40);
    EXPECT_EQ(r.Bottom, 20);
    Tsl::CPtr<CPathCubicBezierC> curve(new CPathCubicBezierC({1, 2}, {3, 4}, {5, 6}));
    // This curve hashes to 0 like the point at the origin, so equal hashes do not mean equal
    // items; IsEqual has to decide.
    EXPECT_EQ(curve->GetHashCode(), 0u);
    // Asking an item for a kind it is not raises an error and does not return null, so the kind
    // must be known first.
    ErrorTest::ExpectInternalError([&] { a->AsLineTo(); });
    EXPECT_EQ(static_cast<const IPathConstructionItem*>(line.Get())->AsLineTo(), line.Get());
}

TEST(ContentContainers, NestingIdsPairUpAndDeleteAllForgetsThem)
{
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    EXPECT_EQ(content->GetModificationCount(), 1u);
    EXPECT_EQ(content->PushGraphicsState(), 0);
    EXPECT_EQ(content->PushGraphicsState(), 1);
    // Only the innermost open state, 1, may be popped. The refused call leaves both open, as the
    // two pops after it show.
    ErrorTest::ExpectInternalError([&] { content->PopGraphicsState(0); });
    content->PopGraphicsState(1);
    content->PopGraphicsState(0);
    EXPECT_TRUE(content->IsBalanced());
    // Marked content is counted apart from graphics states: its first id is 1, not 0, and commands
    // and artefacts share the count.
    EXPECT_EQ(content->OpenMarkedCommand(3, 5), 1);
    EXPECT_EQ(content->OpenMarkedArtefact(0, 2), 2);
    EXPECT_FALSE(content->IsBalanced());
    content->DeleteAll();
    EXPECT_EQ(content->GetSize(), 0);
    EXPECT_TRUE(content->IsBalanced());
    // DeleteAll also starts the ids again, so an id kept from before it could name a different
    // opening now.
    EXPECT_EQ(content->OpenMarkedCommand(3, 5), 1);

    Tsl::CPtr<ITextContent> text = Tsl::CreateObject<ITextContent>(TextContentClassName);
    // In a text object the ids count down from -1, so they cannot be mistaken for those of the
    // page content; the innermost, here -2, still has to be closed first.
    EXPECT_EQ(text->OpenMarkedCommand(1, 1), -1);
    EXPECT_EQ(text->OpenMarkedCommand(1, 2), -2);
    ErrorTest::ExpectInternalError([&] { text->CloseMarkedCommand(-1); });
    text->CloseMarkedCommand(-2);
    text->CloseMarkedCommand(-1);
    EXPECT_TRUE(text->IsBalanced());
}

TEST(ContentContainers, NullItemsAreRefusedEverywhere)
{
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    Tsl::CPtr<ITextContent> text = Tsl::CreateObject<ITextContent>(TextContentClassName);
    ErrorTest::ExpectInternalError([&] { content->Add(nullptr); });
    ErrorTest::ExpectInternalError([&] { content->InsertAt(nullptr, 0); });
    ErrorTest::ExpectInternalError([&] { text->Add(nullptr); });
    ErrorTest::ExpectInternalError([&] { text->InsertAt(nullptr, 0); });
    EXPECT_EQ(content->GetSize(), 0);
    EXPECT_EQ(text->GetSize(), 0);
}

TEST(ContentContainers, ColourByValueAndWrapping)
{
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    // Equal red, green and blue parts give a gray item when both flags are false; with both true
    // the same value stays RGB.
    content->AddColor(0x808080, false, false);
    content->AddColor(0x808080, true, true);
    // The top byte does not count: this is black, stored as gray with the single component 0.
    content->AddColor(0xFF000000, false, false);
    ASSERT_EQ(content->GetSize(), 3);
    EXPECT_EQ(content->GetAt(0)->GetType(), ContentGrayColor);
    EXPECT_EQ(content->GetAt(1)->GetType(), ContentRgbColor);
    Tsl::CArray<double> components;
    dynamic_cast<IColor*>(content->GetAt(2))->GetComponents(components);
    ASSERT_EQ(components.GetSize(), 1u);
    EXPECT_EQ(components[0], 0.0);

    const std::uint64_t count = content->GetModificationCount();
    // Wrapping adds two items, 3 to 5, and a second request adds nothing. Once unwrapped, the
    // modification count reads as it did before.
    content->SetWrappedInGraphicsState(true);
    EXPECT_TRUE(content->IsWrappedInGraphicsState());
    EXPECT_EQ(content->GetSize(), 5);
    content->SetWrappedInGraphicsState(true);
    EXPECT_EQ(content->GetSize(), 5);
    content->SetWrappedInGraphicsState(false);
    EXPECT_EQ(content->GetSize(), 3);
    EXPECT_EQ(content->GetModificationCount(), count);
}

TEST(ContentContainers, ATextStringForgetsItsTextObjectWhenItGoes)
{
    Tsl::CPtr<ITextContentString> kept;
    {
        Tsl::CPtr<ITextContent> text = Tsl::CreateObject<ITextContent>(TextContentClassName);
        // AddTextString returns a plain pointer; holding it in a CPtr keeps the string alive after
        // the text object is gone. Its link to the parent must then be cleared, or it would point
        // at a destroyed object.
        kept = Tsl::CPtr<ITextContentString>(text->AddTextString());
        EXPECT_EQ(kept->GetParent(), text.Get());
    }
    EXPECT_EQ(kept->GetParent(), nullptr);
}

TEST(ContentContainers, SetTextStringFontGivesTheItemAFontOfItsOwn)
{
    Tsl::CPtr<ITextContent> text = Tsl::CreateObject<ITextContent>(TextContentClassName);
    text->AddFont("F1", 10);
    ITextContentString* a = text->AddTextString();
    ITextContentString* b = text->AddTextString();
    // Of the two Tf added, the one before b sets F2 and the one after it brings F1 back, so that
    // strings added later keep their font.
    text->SetTextStringFont(b, "F1", 10, "F2", 12);
    // Tf F1, a, Tf F2, b, Tf F1: the first Tf stays, a uses it.
    ASSERT_EQ(text->GetSize(), 5);
    EXPECT_EQ(text->GetAt(1), a);
    EXPECT_EQ(dynamic_cast<IFont*>(text->GetAt(2))->GetFontName(), "F2");
    EXPECT_EQ(text->GetAt(3), b);
    EXPECT_EQ(text->FindPrecedingFont(5), 4);
    EXPECT_EQ(text->FindPrecedingFont(3), 2);
    // The search does not go past a string: a stands right before index 2, so the answer is -1
    // although there is a Tf at 0.
    EXPECT_EQ(text->FindPrecedingFont(2), -1);
}

TEST(ContentContainers, PathsCopyShareAndClonesDoNot)
{
    Tsl::CPtr<IPathConstruction> path = Tsl::CreateObject<IPathConstruction>(PathConstructionClassName);
    EXPECT_EQ(path->GetPaintingOperator(), PaintFill);
    path->MoveTo(1, 2);
    path->LineTo(3, 4);
    path->SetPaintingOperator(PaintStroke);
    Tsl::CPtr<IPathConstruction> copy = Tsl::CreateObject<IPathConstruction>(PathConstructionClassName);
    copy->CopyFrom(path.Get());
    Tsl::CPtr<IPathConstruction> clone = path->Clone();
    EXPECT_TRUE(copy->IsEqual(path.Get(), 0.001));
    EXPECT_TRUE(clone->IsEqual(path.Get(), 0.001));
    // CopyFrom shares the items, so the moved point shows in the copy too; Clone made its own and
    // keeps 1, 2.
    path->GetAt(0)->AsCurrentPoint()->SetCoordinates(9, 9);
    EXPECT_TRUE(copy->IsEqual(path.Get(), 0.001));
    EXPECT_FALSE(clone->IsEqual(path.Get(), 0.001));
    Tsl::CPtr<IPathConstruction> other = clone->Clone();
    other->SetPaintingOperator(PaintNone);
    EXPECT_FALSE(other->IsEqual(clone.Get(), 0.001));
    // The painting operator counts for equality but not for the hash, so paths that differ only in
    // it share a hash.
    EXPECT_EQ(other->GetHashCode(), clone->GetHashCode());
}

TEST(ResourceNames, NamesSkipWhatTheDictionaryHolds)
{
    TypifiedTest::CTypifiedDocument doc;
    // Only the keys matter to the creator; the values are plain integers, not real XObjects.
    Tsl::CPtr<CPdfDictionary> xobjects =
        doc.values.Dictionary({{"Fm0", ValueTest::CValues::Int(1)}, {"Fm1", ValueTest::CValues::Int(2)}});
    Tsl::CPtr<CPdfDictionary> resources = doc.values.Dictionary({{"XObject", xobjects}});
    Tsl::CPtr<AutoTypified::CResourceDictImpl> typed = doc.Wrap<AutoTypified::CResourceDictImpl>(resources.Get());
    Tsl::CPtr<IPdfResourceNameCreator> creator =
        Tsl::CreateObject<IPdfResourceNameCreator>(ResourceNameCreatorClassName);
    ErrorTest::ExpectInternalError([&] { creator->CreateName(ResourceNameFont); });
    creator->SetResources(typed.Get());
    // Fm0 and Fm1 are taken, so the first free number is 2. Images look in the same dictionary but
    // under their own prefix, and start at 0.
    EXPECT_EQ(creator->CreateName(ResourceNameForm), "Fm2");
    EXPECT_EQ(creator->CreateName(ResourceNameImage), "Im0");
    EXPECT_EQ(creator->CreateName(ResourceNameFont), "F0");
    // The creator remembers the names it gave out, though F0 was not put into the dictionary.
    EXPECT_EQ(creator->CreateName(ResourceNameFont), "F1");
    // Setting the resources again, even the same ones, forgets those names: F0 comes back unless
    // it has been added to the dictionary by then.
    creator->SetResources(typed.Get());
    EXPECT_EQ(creator->CreateName(ResourceNameFont), "F0");
    ErrorTest::ExpectInternalError([&] { creator->CreateName(9); });
}

} // namespace
