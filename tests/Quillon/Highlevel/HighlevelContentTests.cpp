// The high-level content and its six small item kinds: positions, copies,
// sharing of items and clip regions, bounding quadrilaterals, sameness,
// structure tracking and the archive forms.
#include "ArchiveTestSupport.h"
#include "Content/ContentStreamParser.h"
#include "Documents/PdfDocumentImpl.h"
#include "ErrorTestSupport.h"
#include "Highlevel/HighlevelContentImpl.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Quillon/HighlevelGraphicState.h"
#include "RoundTripSupport.h"
#include "Streams/CommonStreams.h"
#include "Structure/MarkedContentContainer.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.GroupAttributesDict.h"
#include "Typified.GroupAttributesDictImpl.h"
#include "Typified.ImageDict.h"
#include "Typified.ShadingDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified/TypifiedObjectsFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace HC = HighlevelContent;
namespace AT = Quillon::AutoTypified;
using Quillon::CPdfMatrix;
using Quillon::CPdfQuadrilateral;

// The six numbers are in the PDF order: a point (x, y) goes to (a*x + c*y + e, b*x + d*y + f), so
// the last two are the move.
CPdfMatrix Matrix(double a, double b, double c, double d, double e, double f)
{
    return CPdfMatrix{{a, b, c, d, e, f}};
}

// Puts the four corners into one short string, so that a table can hold the expected quadrilateral
// as text and a failure prints both in full.
std::string QuadText(const CPdfQuadrilateral& q)
{
    std::string text;
    for (const Quillon::CPdfPoint& p : {q.P1, q.P2, q.P3, q.P4}) {
        char point[64];
        // Adding 0.0 turns a negative zero into a plain zero; without it a flipped or turned
        // corner could print as "-0" and miss the expected text.
        std::snprintf(point, sizeof point, "(%g %g)", p.X + 0.0, p.Y + 0.0);
        text += point;
    }
    return text;
}

// The item needs a graphic state: on an item that was never initialized GetGraphicState raises an
// internal error instead of returning null.
std::string CtmText(HC::IContentItem& item)
{
    const double* m = item.GetGraphicState()->GetCTM();
    char text[128];
    std::snprintf(text, sizeof text, "%g %g %g %g %g %g", m[0], m[1], m[2], m[3], m[4], m[5]);
    return text;
}

// One document with typed objects and items made over them.
class CItemDocument {
public:
    // The document is made first, and the other two members are views into it. Initialization
    // follows the order in which the members are declared, not the order of this list.
    CItemDocument()
        : document(RoundTrip::Services().CreateDocument(nullptr)),
          pdf(dynamic_cast<Quillon::CPdfDocument*>(document.Get())),
          factory(*Tsl::CheckedCast<Quillon::IDocument>(document.Get())->GetTypifiedFactory())
    {
    }

    // A new typed dictionary in a new indirect object.
    template <class I> Tsl::CPtr<I> New(const char16_t* name)
    {
        Tsl::CPtr<AT::ITypifiedItem> item;
        factory.CreateTypifiedNew(item, Tsl::CUnicodeString(name));
        // The cast gives null when the named class does not offer I, so a wrong pair of name and
        // interface shows at the first use of the result.
        return Tsl::CPtr<I>(dynamic_cast<I*>(item.Get()));
    }
    // A typed view of a new direct dictionary.
    template <class T> Tsl::CPtr<T> NewDirect()
    {
        // The dictionary is never made an indirect object, so the typed view has no object behind
        // it; the sameness test for groups relies on that.
        Tsl::CPtr<Quillon::CPdfDictionary> dictionary;
        pdf->GetValueCreator().CreateDictionary(dictionary);
        return factory.CreateTypifiedFromDictionary<T>(dictionary);
    }

    // A graphic state with the CTM and, when the side is positive, a clip
    // region of one square of that side.
    static Tsl::CPtr<HC::IGraphicState> State(const CPdfMatrix& ctm, double clipSide = 0.0)
    {
        Tsl::CPtr<HC::IGraphicState> state = Tsl::CreateObject<HC::IGraphicState>(HC::GraphicStateClassName);
        state->SetCTM(ctm.Elements);
        // The region is made even for a side of 0 and then stays empty: a content refuses an item
        // whose state has no clip region at all.
        Tsl::CPtr<HC::IClipRegion> region = Tsl::CreateObject<HC::IClipRegion>(HC::ClipRegionClassName);
        if (clipSide > 0.0) {
            Tsl::CPtr<Quillon::IPathConstruction> path =
                Tsl::CreateObject<Quillon::IPathConstruction>(Quillon::PathConstructionClassName);
            path->AddRectangle(0, 0, clipSide, clipSide);
            Tsl::CPtr<HC::IGraphicsClipPath> clip =
                Tsl::CreateObject<HC::IGraphicsClipPath>(HC::GraphicsClipPathClassName);
            clip->SetPath(path.Get());
            // The clip has an identity matrix of its own, so the CTM of the state does not scale
            // or move it. Two items with different CTMs but the same side therefore have equal
            // regions.
            const CPdfMatrix identity = Matrix(1, 0, 0, 1, 0, 0);
            clip->SetMatrix(identity.Elements);
            clip->SetMarkedContentItems(Tsl::MakeObject<HC::CMarkedContentItems>());
            region->Add(clip);
        }
        state->SetClipRegion(region.Get());
        return state;
    }

    // Gives the item a state and a marked content list made for this call alone, so two items from
    // these helpers share neither until a content joins equal clip regions. The parent is left
    // null for InsertAt to set, and a group id of -1 is what an item without a group reports.
    template <class T> static Tsl::CPtr<T> Init(Tsl::CPtr<T> item, const CPdfMatrix& ctm, double clipSide = 0.0,
                                                std::int64_t groupId = -1)
    {
        item->Initialize(nullptr, State(ctm, clipSide), Tsl::MakeObject<HC::CMarkedContentItems>(), groupId, false);
        return item;
    }

    Tsl::CPtr<HC::CPictureItem> Picture(const CPdfMatrix& ctm = Matrix(1, 0, 0, 1, 0, 0), double clipSide = 0.0)
    {
        // The image is made once and kept, so the pictures of one CItemDocument show the same
        // image and count as the same; the sameness table depends on it.
        if (!image)
            image = New<AT::IImageDict>(u"Typified.ImageDict");
        return Init(Tsl::MakeObject<HC::CPictureItem>(image.Get()), ctm, clipSide);
    }
    Tsl::CPtr<HC::CShadingItem> Shading(const CPdfMatrix& ctm, const Quillon::CPdfRect* box)
    {
        Tsl::CPtr<AT::IShadingDict> shading = New<AT::IShadingDict>(u"Typified.ShadingDict");
        // Left unset, the shading has no extent of its own and its bounds shrink to the origin of
        // the CTM.
        if (box)
            shading->SetBBox(*box);
        return Init(Tsl::MakeObject<HC::CShadingItem>(shading.Get()), ctm);
    }
    Tsl::CPtr<HC::CWatermarkItem> Watermark(const CPdfMatrix& ctm, const Quillon::CPdfRect& box)
    {
        Tsl::CPtr<AT::IType1FormDict> form = New<AT::IType1FormDict>(u"Typified.Type1FormDict");
        form->SetBBox(box);
        return Init(Tsl::MakeObject<HC::CWatermarkItem>(form.Get()), ctm);
    }
    // Makes a new dictionary on each call, so two results are different groups. A test that wants
    // two items over one dictionary builds the second from GetGroupAttributes.
    Tsl::CPtr<HC::CGroupItem> Group(std::int64_t groupId = -1)
    {
        Tsl::CPtr<AT::IGroupAttributesDict> group = New<AT::IGroupAttributesDict>(u"Typified.GroupAttributesDict");
        return Init(Tsl::MakeObject<HC::CGroupItem>(group.Get()), Matrix(1, 0, 0, 1, 0, 0), 0.0, groupId);
    }
    Tsl::CPtr<HC::CPlaceholderItem> Placeholder()
    {
        // Eight different numbers, so that a swapped corner or coordinate shows in the printed
        // text.
        CPdfQuadrilateral quad{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
        return Init(Tsl::MakeObject<HC::CPlaceholderItem>(quad), Matrix(1, 0, 0, 1, 0, 0));
    }
    // The inline image of "BI <dictionary> ID <data> EI".
    Tsl::CPtr<Quillon::IInlineImage> InlineImage(const std::string& dictionary, const std::string& data)
    {
        // With the defaults of InlinePicture the text is "BI /W 1 /H 1 /CS /G /BPC 8 ID x", a line
        // break and "EI": one gray sample of 8 bits, hence one byte of data.
        const std::string text = "BI " + dictionary + " ID " + data + "\nEI";
        Tsl::CPtr<Quillon::IContent> content = Tsl::CreateObject<Quillon::IContent>(Quillon::ContentClassName);
        Image::CReadImageStreamPtr stream(
            new Quillon::CHeldBytesReadStream(reinterpret_cast<const Quillon::BYTE*>(text.data()), text.size(), u"test"));
        Tsl::CPtr<Quillon::CPdfSyntaxParser> lexer(new Quillon::CPdfSyntaxParser(stream.Get(), 2048));
        Quillon::CPdfLexemesBufferedSupplier supplier(lexer.Get());
        Quillon::CContentStreamParser parser(pdf, content.Get(), &supplier, nullptr);
        parser.Parse();
        auto* item = dynamic_cast<Quillon::IInlineImageContentItem*>(content->GetAt(0));
        // The cast gives null if the first thing parsed is no inline image, as with a malformed
        // dictionary; the check stops there instead of handing a null on.
        TSL_CHECK_INTERNAL(item);
        // The parsed content is released when the method returns, so the image leaves in a pointer
        // of its own.
        return Tsl::CPtr<Quillon::IInlineImage>(item->GetInlineImage(document->GetTrailer()));
    }
    // The CTM scales by 2 and 3 and moves to (4, 5), which takes the unit square to the corners
    // (4, 5) and (6, 8) that the bounds test expects.
    Tsl::CPtr<HC::CInlinePictureItem> InlinePicture(const std::string& dictionary = "/W 1 /H 1 /CS /G /BPC 8",
                                                    const std::string& data = "x")
    {
        return Init(Tsl::MakeObject<HC::CInlinePictureItem>(InlineImage(dictionary, data).Get(), nullptr),
                    Matrix(2, 0, 0, 3, 4, 5));
    }
    // Bound to the document of this object. A test that wants a content of no document calls
    // MakeObject itself, since SetDocument refuses null.
    Tsl::CPtr<HC::CContent> Content()
    {
        Tsl::CPtr<HC::CContent> content = Tsl::MakeObject<HC::CContent>();
        content->SetDocument(pdf);
        return content;
    }

    // Has to stay ahead of the next two members: both are taken from it during construction, and
    // neither the plain pointer nor the reference keeps the document alive.
    Tsl::CPtr<Quillon::IPdfDocument> document;
    Quillon::CPdfDocument* pdf;
    AT::CTypifiedObjectsFactory& factory;
    Tsl::CPtr<AT::IImageDict> image;
};

// Each test gets a new document through the second base. A test that needs a foreign document
// makes another CItemDocument as a local.
class HighlevelItems : public ::testing::Test, public CItemDocument {};

// ---------------------------------------------------------------------------
// Registered names

TEST(HighlevelRegistration, EveryNameCreatesItsClass)
{
    // One registered name with a test of the class behind it. The lambdas capture nothing, so they
    // convert to the plain function pointer.
    struct Row {
        const char16_t* name;
        bool (*fits)(Tsl::IObject*);
    } rows[] = {
        {u"PdfService.IContent", [](Tsl::IObject* o) { return dynamic_cast<HC::IContent*>(o) != nullptr; }},
        {u"HighlevelContent.CGroupItem", [](Tsl::IObject* o) { return dynamic_cast<HC::IGroupItem*>(o) != nullptr; }},
        {u"HighlevelContent.CPictureItem",
         [](Tsl::IObject* o) { return dynamic_cast<HC::IPictureItem*>(o) != nullptr; }},
        {u"HighlevelContent.CInlinePicture",
         [](Tsl::IObject* o) { return dynamic_cast<HC::IInlinePictureItem*>(o) != nullptr; }},
        {u"HighlevelContent.CShadingItem",
         [](Tsl::IObject* o) { return dynamic_cast<HC::IShadingItem*>(o) != nullptr; }},
        {u"HighlevelContent.CWatermarkItem",
         [](Tsl::IObject* o) { return dynamic_cast<HC::IWatermarkItem*>(o) != nullptr; }},
        {u"HighlevelContent.CPlaceholderItem",
         [](Tsl::IObject* o) { return dynamic_cast<HC::IPlaceholderItem*>(o) != nullptr; }},
        {u"HighlevelContent.IMarkedContentItem",
         [](Tsl::IObject* o) { return dynamic_cast<HC::IMarkedContentItem*>(o) != nullptr; }},
        {u"HighlevelContent.IMarkedContentItems",
         [](Tsl::IObject* o) { return dynamic_cast<HC::IMarkedContentItems*>(o) != nullptr; }},
    };
    for (const Row& row : rows) {
        Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(Tsl::CUnicodeString(row.name));
        // Stops the test on a null object, because the lines below dereference it.
        ASSERT_TRUE(object) << Tsl::CUnicodeString(row.name).ToUtf8();
        EXPECT_TRUE(row.fits(object.Get())) << Tsl::CUnicodeString(row.name).ToUtf8();
        // The returned pointer is the only owner: a count above 1 would mean that the creation
        // left a reference behind and leaks the object.
        EXPECT_EQ(object->GetRefCount(), 1);
    }
}

TEST(HighlevelRegistration, AnItemMadeByNameHasNoStateYet)
{
    const char16_t* names[] = {u"HighlevelContent.CGroupItem",    u"HighlevelContent.CPictureItem",
                               u"HighlevelContent.CInlinePicture", u"HighlevelContent.CShadingItem",
                               u"HighlevelContent.CWatermarkItem", u"HighlevelContent.CPlaceholderItem"};
    // Runs parallel to the names: the class at names[i] has to report kinds[i], so a new row goes
    // into both arrays and into the loop bound.
    const std::int32_t kinds[] = {128, 4, 8, 32, 256, 512};
    for (int i = 0; i < 6; ++i) {
        Tsl::CPtr<HC::IContentItem> item = Tsl::CreateObject<HC::IContentItem>(Tsl::CUnicodeString(names[i]));
        EXPECT_EQ(item->GetType(), kinds[i]);
        EXPECT_EQ(item->GetUniqueId(), 0);
        EXPECT_EQ(item->GetGroupId(), -1);
        EXPECT_EQ(item->GetMarkedContentItems(), nullptr);
        // The getters differ before Initialize: the marked content is simply null, while asking
        // for the graphic state is an error. A caller cannot probe for a state by testing for
        // null.
        ErrorTest::ExpectInternalError([&] { item->GetGraphicState(); });
    }
    Tsl::CPtr<HC::IGroupItem> group = Tsl::CreateObject<HC::IGroupItem>(u"HighlevelContent.CGroupItem");
    // The group and the watermark can be made by name, but what they stand on is missing until it
    // is set, and asking for it is an error too.
    ErrorTest::ExpectInternalError([&] { group->GetOwnGroupId(); });
    Tsl::CPtr<HC::IWatermarkItem> watermark = Tsl::CreateObject<HC::IWatermarkItem>(u"HighlevelContent.CWatermarkItem");
    ErrorTest::ExpectInternalError([&] { watermark->GetForm(); });
}

// ---------------------------------------------------------------------------
// Items

TEST_F(HighlevelItems, BoundingQuadrilaterals)
{
    const Quillon::CPdfRect box{0, 10, 10, 0}; // left, top, right, bottom
    // Does not touch the origin, so a mistake in either the scale or the move changes the result.
    const Quillon::CPdfRect offset{5, 30, 25, 10};
    // The expected corners are those of an upright rectangle, from the lower left one
    // anticlockwise, also after a turn or a flip. The quarter turn takes (0, 0) to itself and (0,
    // 10) to (-10, 0), yet the text starts at (-10, 0), now the lowest corner on the left.
    struct Row {
        const char* what;
        Tsl::CPtr<HC::IContentItem> item;
        const char* quad;
    } rows[] = {
        {"picture", Picture(Matrix(100, 0, 0, 50, 10, 20)), "(10 20)(110 20)(110 70)(10 70)"},
        {"inline picture", InlinePicture(), "(4 5)(6 5)(6 8)(4 8)"},
        {"shading, quarter turn", Shading(Matrix(0, 1, -1, 0, 0, 0), &box), "(-10 0)(0 0)(0 10)(-10 10)"},
        {"shading without BBox", Shading(Matrix(2, 0, 0, 2, 7, 9), nullptr), "(7 9)(7 9)(7 9)(7 9)"},
        {"watermark, scaled", Watermark(Matrix(2, 0, 0, -1, 1, 1), offset), "(11 -29)(51 -29)(51 -9)(11 -9)"},
        {"group", Group(), "(0 0)(0 0)(0 0)(0 0)"},
        {"placeholder", Placeholder(), "(1 2)(3 4)(5 6)(7 8)"},
    };
    // The scaled watermark as an example: x runs from 2*5+1 = 11 to 2*25+1 = 51, and y, flipped,
    // from -30+1 = -29 to -10+1 = -9.
    for (const Row& row : rows)
        EXPECT_EQ(QuadText(row.item->GetBoundingQuad()), row.quad) << row.what;
}

// What IsSameAs goes by depends on the kind: the image behind a picture, the dictionary of an
// inline picture, the object behind a group, and plain identity for a placeholder. Position, state
// and unique id do not count, as the equal pairs here are separate items with ids of their own.
TEST_F(HighlevelItems, Sameness)
{
    Tsl::CPtr<HC::CPictureItem> picture = Picture();
    Tsl::CPtr<HC::CPictureItem> samePicture = Picture();
    // Cloning a picture clones its image as well, so the copy is not the same as its source,
    // unlike the copies of a group, a shading or a watermark.
    Tsl::CPtr<HC::IContentItem> pictureCopy = picture->Clone();
    Tsl::CPtr<HC::CInlinePictureItem> inlineA = InlinePicture("/W 1 /H 1 /CS /G /BPC 8", "a");
    // Differs from the one above in its data byte only and still counts as the same: the data
    // takes no part in the comparison.
    Tsl::CPtr<HC::CInlinePictureItem> inlineB = InlinePicture("/W 1 /H 1 /CS /G /BPC 8", "b");
    // Two samples across, so two bytes of data; the width in the dictionary is what makes it
    // different.
    Tsl::CPtr<HC::CInlinePictureItem> inlineWide = InlinePicture("/W 2 /H 1 /CS /G /BPC 8", "ab");
    Tsl::CPtr<HC::CGroupItem> group = Group();
    Tsl::CPtr<HC::IContentItem> groupCopy = group->Clone();
    Tsl::CPtr<HC::CPlaceholderItem> placeholder = Placeholder();
    // Has the same four corners as the first placeholder, which shows that equal bounds are not
    // enough.
    Tsl::CPtr<HC::CPlaceholderItem> otherPlaceholder = Placeholder();
    const Quillon::CPdfRect box{0, 10, 10, 0};
    Tsl::CPtr<HC::CShadingItem> shading = Shading(Matrix(1, 0, 0, 1, 0, 0), &box);
    Tsl::CPtr<HC::CWatermarkItem> watermark = Watermark(Matrix(1, 0, 0, 1, 0, 0), box);
    Tsl::CPtr<HC::CGroupItem> otherGroup = Group();
    Tsl::CPtr<HC::IContentItem> shadingCopy = shading->Clone();
    Tsl::CPtr<HC::IContentItem> watermarkCopy = watermark->Clone();
    struct Row {
        const char* what;
        HC::IContentItem* a;
        HC::IContentItem* b;
        bool same;
    } rows[] = {
        {"pictures of one image", picture.Get(), samePicture.Get(), true},
        {"a picture and its copy", picture.Get(), pictureCopy.Get(), false},
        {"inline pictures, equal dictionaries", inlineA.Get(), inlineB.Get(), true},
        {"inline pictures, other dictionaries", inlineA.Get(), inlineWide.Get(), false},
        {"a group and its copy", group.Get(), groupCopy.Get(), true},
        {"two groups", group.Get(), otherGroup.Get(), false},
        {"a placeholder and itself", placeholder.Get(), placeholder.Get(), true},
        {"two equal placeholders", placeholder.Get(), otherPlaceholder.Get(), false},
        {"a shading and its copy", shading.Get(), shadingCopy.Get(), true},
        {"a watermark and its copy", watermark.Get(), watermarkCopy.Get(), true},
        {"a picture and a group", picture.Get(), group.Get(), false},
        {"a shading and a watermark", shading.Get(), watermark.Get(), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.a->IsSameAs(row.b), row.same) << row.what;
}

TEST_F(HighlevelItems, SamenessNeedsTheObjects)
{
    // A group dictionary that is no indirect object cannot be compared.
    Tsl::CPtr<AT::IGroupAttributesDict> direct = NewDirect<AT::CGroupAttributesDictImpl>();
    ASSERT_TRUE(direct);
    // The state the test needs: without this check a dictionary that did get an object would make
    // the error below fail for an unclear reason.
    ASSERT_FALSE(direct->GetObject());
    Tsl::CPtr<HC::CGroupItem> group = Init(Tsl::MakeObject<HC::CGroupItem>(direct.Get()), Matrix(1, 0, 0, 1, 0, 0));
    ErrorTest::ExpectInternalError([&] { group->IsSameAs(Group().Get()); });
    Tsl::CPtr<HC::CInlinePictureItem> picture = InlinePicture();
    Tsl::CPtr<HC::CInlinePictureItem> empty = InlinePicture();
    // An initialized picture can still lose its image. The comparison then raises an error rather
    // than answering that the two differ.
    empty->SetInlineImage(nullptr);
    ErrorTest::ExpectInternalError([&] { picture->IsSameAs(empty.Get()); });
    // A picture made in code must have an image from the start; only the creation by name gives
    // one without.
    ErrorTest::ExpectInternalError([&] { Tsl::MakeObject<HC::CPictureItem>(nullptr); });
}

TEST_F(HighlevelItems, KindCasts)
{
    Tsl::CPtr<HC::CGroupItem> group = Group();
    EXPECT_EQ(group->AsGroup(), static_cast<HC::IGroupItem*>(group.Get()));
    // A cast to the wrong kind is an error, not a null pointer, so code has to look at GetType
    // before it asks for a kind.
    ErrorTest::ExpectInternalError([&] { group->AsPicture(); });
    ErrorTest::ExpectInternalError([&] { group->AsTextRun(); });
    Tsl::CPtr<HC::CPlaceholderItem> placeholder = Placeholder();
    EXPECT_EQ(placeholder->AsPlaceholder(), static_cast<HC::IPlaceholderItem*>(placeholder.Get()));
    ErrorTest::ExpectInternalError([&] { placeholder->AsGroup(); });
}

// A group's own id is the group item's: two group items over one /Group
// dictionary are two groups, a copy is the same group (copies of the members
// join it), and the id and the CTM the members stand against read back from
// an archive.
TEST_F(HighlevelItems, AGroupsOwnIdIsTheGroupItems)
{
    Tsl::CPtr<HC::CGroupItem> group = Group();
    // Stands over the very dictionary of the first group, so only the items can tell the two
    // apart.
    Tsl::CPtr<HC::CGroupItem> other =
        Init(Tsl::MakeObject<HC::CGroupItem>(group->GetGroupAttributes()), Matrix(1, 0, 0, 1, 0, 0));
    EXPECT_NE(group->GetOwnGroupId(), other->GetOwnGroupId());
    // An id taken from the dictionary would merge the two groups above, and members of one would
    // be counted to the other.
    EXPECT_NE(group->GetOwnGroupId(), group->GetGroupAttributes()->GetUniqueId());
    Tsl::CPtr<HC::IContentItem> copy = group->Clone();
    // Members find their group by this id, so a clone with a new one would cut the copied members
    // off from the copied group.
    EXPECT_EQ(copy->AsGroup()->GetOwnGroupId(), group->GetOwnGroupId());

    // Transformed, the group's CTM moves; the members' matrix stays.
    Tsl::CPtr<HC::CGroupItem> moved = Init(Tsl::MakeObject<HC::CGroupItem>(group->GetGroupAttributes()),
                                           Matrix(2, 0, 0, 2, 5, 6));
    // A move by 10 along x takes the e of the CTM from 5 to 15. The members matrix still has the
    // 5, as it was fixed when the item was initialized and the members are placed against it.
    moved->Transform(Matrix(1, 0, 0, 1, 10, 0));
    EXPECT_EQ(CtmText(*moved), "2 0 0 2 15 6");
    CPdfMatrix members;
    ASSERT_TRUE(HC::GetGroupMembersMatrix(*moved, members));
    // The arrays are put into vectors because two C arrays would compare by address.
    EXPECT_EQ(std::vector<double>(members.Elements, members.Elements + 6), (std::vector<double>{2, 0, 0, 2, 5, 6}));
    Tsl::CPtr<HC::IContentItem> loaded = ArchiveTest::RoundTrip<HC::IContentItem>(moved.Get());
    ASSERT_TRUE(loaded);
    // The own id is stored, not drawn anew on reading; otherwise stored members would no longer
    // match their group.
    EXPECT_EQ(loaded->AsGroup()->GetOwnGroupId(), moved->GetOwnGroupId());
    CPdfMatrix reloaded;
    // Reads (5, 6) and not (15, 6): the archive holds the members matrix apart from the CTM, so a
    // group that was moved before it was stored still places its members right.
    ASSERT_TRUE(HC::GetGroupMembersMatrix(*loaded->AsGroup(), reloaded));
    EXPECT_EQ(std::vector<double>(reloaded.Elements, reloaded.Elements + 6), (std::vector<double>{2, 0, 0, 2, 5, 6}));
}

TEST_F(HighlevelItems, CloneCopiesTheStateOfEachItem)
{
    Tsl::CPtr<HC::CPictureItem> picture = Picture(Matrix(1, 0, 0, 1, 0, 0), 10);
    picture->SetTag(42);
    Tsl::CPtr<HC::CContent> content = Content();
    // The source is placed first, so that it has a parent and a known index that the clone could
    // wrongly take over.
    content->InsertAt(picture.Get(), 0, false);
    ASSERT_EQ(picture->GetIndex(), 0);
    Tsl::CPtr<HC::IContentItem> copy = picture->Clone();
    // The id is the one thing here that must differ: it tells the items apart wherever they are
    // looked up, while the group, the tag and the flag go with the copy.
    EXPECT_NE(copy->GetUniqueId(), picture->GetUniqueId());
    EXPECT_EQ(copy->GetGroupId(), picture->GetGroupId());
    EXPECT_EQ(copy->GetTag(), 42);
    EXPECT_EQ(copy->GetTagValue(), 42);
    EXPECT_FALSE(copy->IsInCompatibilitySection());
    // The copy names the content of its source although that content does not hold it. Having a
    // parent is therefore no proof that an item is in a content.
    EXPECT_EQ(copy->GetParent(), picture->GetParent());
    EXPECT_NE(copy->GetGraphicState(), picture->GetGraphicState());
    EXPECT_NE(copy->GetMarkedContentItems(), picture->GetMarkedContentItems());
    EXPECT_TRUE(copy->GetMarkedContentItems()->IsEqual(picture->GetMarkedContentItems()));
    // Changing one item's state never changes the other's.
    const CPdfMatrix moved = Matrix(1, 0, 0, 1, 5, 5);
    // Writes to the copy and then reads the source, which catches a state shared under two
    // different wrappers as the pointer checks above could not.
    copy->GetGraphicState()->SetCTM(moved.Elements);
    EXPECT_EQ(CtmText(*picture), "1 0 0 1 0 0");
    // The same proof for the marked content: the list of the source stays empty when the copy
    // gains an entry.
    copy->GetMarkedContentItems()->Add(Tsl::MakeObject<HC::CMarkedContentItem>());
    EXPECT_TRUE(picture->GetMarkedContentItems()->IsEmpty());
    // The copy has never been placed: its cached index is not trusted.
    content->InsertAt(copy.Get(), 0, false);
    // Had the clone carried over the index 0 as valid, both items would claim the same place;
    // after the insertion the source has moved on to 1.
    EXPECT_EQ(copy->GetIndex(), 0);
    EXPECT_EQ(picture->GetIndex(), 1);
}

TEST_F(HighlevelItems, TransformFollowsTheCtmAndLeavesSharedClipsAlone)
{
    Tsl::CPtr<HC::CContent> content = Content();
    Tsl::CPtr<HC::CPictureItem> a = Picture(Matrix(2, 0, 0, 2, 1, 1), 10);
    Tsl::CPtr<HC::CPictureItem> b = Picture(Matrix(2, 0, 0, 2, 1, 1), 10);
    content->InsertAt(a.Get(), 0, false);
    content->InsertAt(b.Get(), 1, false);
    HC::IClipRegion* shared = a->GetGraphicState()->GetClipRegion();
    // The starting point of the test: both items have equal clips, so the content has given them
    // one region between them.
    ASSERT_EQ(shared, b->GetGraphicState()->GetClipRegion());
    // The CTM goes from (1, 1) to (11, 21). The clip has to move too, and since b still uses the
    // shared region, a gets a moved one of its own instead of a change in place.
    a->Transform(Matrix(1, 0, 0, 1, 10, 20));
    EXPECT_EQ(CtmText(*a), "2 0 0 2 11 21");
    EXPECT_EQ(b->GetGraphicState()->GetClipRegion(), shared);
    EXPECT_NE(a->GetGraphicState()->GetClipRegion(), shared);
    Quillon::CPdfRect moved;
    a->GetGraphicState()->GetClipRegion()->GetBoundingRect(moved);
    Quillon::CPdfRect kept;
    shared->GetBoundingRect(kept);
    // The shared region gives the old bounds and the new one must lie 10 to the right and 20 up;
    // this also shows that the shared one was not moved.
    EXPECT_DOUBLE_EQ(moved.Left, kept.Left + 10);
    EXPECT_DOUBLE_EQ(moved.Bottom, kept.Bottom + 20);
    // A scale then a turn: the old CTM first.
    b->Transform(Matrix(0, 1, -1, 0, 0, 0));
    // The order shows in the last two numbers: the old origin (1, 1) is turned to (-1, 1). With
    // the turn applied first the origin would stay at (1, 1).
    EXPECT_EQ(CtmText(*b), "0 2 -2 0 -1 1");
    // An item without clip region keeps none.
    Tsl::CPtr<HC::CPictureItem> bare = Picture();
    bare->GetGraphicState()->SetClipRegion(nullptr);
    // The transform has to cope with a missing region: it moves the CTM alone and does not make up
    // a clip.
    bare->Transform(Matrix(1, 0, 0, 1, 3, 4));
    EXPECT_EQ(bare->GetGraphicState()->GetClipRegion(), nullptr);
    EXPECT_EQ(CtmText(*bare), "1 0 0 1 3 4");
}

TEST_F(HighlevelItems, IndexRenumbersAfterInsertions)
{
    Tsl::CPtr<HC::CContent> content = Content();
    std::vector<Tsl::CPtr<HC::CPictureItem>> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(Picture());
        content->InsertAt(items.back().Get(), i, false);
    }
    // Asking once lets the items settle their indexes, so the insertion at the front has something
    // outdated to correct.
    EXPECT_EQ(items[3]->GetIndex(), 3);
    Tsl::CPtr<HC::CPictureItem> front = Picture();
    content->InsertAt(front.Get(), 0, false);
    // Every item behind the insertion has moved up by one, so an index remembered from before
    // would now name the wrong neighbour.
    EXPECT_EQ(items[3]->GetIndex(), 4);
    // The one pass renumbered every sibling.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(items[i]->GetIndex(), i + 1);
    EXPECT_EQ(front->GetIndex(), 0);
    // An index has a meaning only inside a parent, so an item that was never inserted raises an
    // error instead of giving -1.
    ErrorTest::ExpectInternalError([&] { Picture()->GetIndex(); });
    // The index cannot be set to a place where the content does not hold the item: front is at 0,
    // so 1 is refused.
    ErrorTest::ExpectInternalError([&] { front->SetIndex(1); });
}

TEST_F(HighlevelItems, InitializeAndCopyNeedStateAndMarkedContent)
{
    Tsl::CPtr<HC::CPictureItem> item = Tsl::MakeObject<HC::CPictureItem>(Picture()->GetImage().Get());
    // Both a state and a marked content list are required. The two refused calls leave the item as
    // it was, which the failing Clone then shows.
    ErrorTest::ExpectInternalError(
        [&] { item->Initialize(nullptr, nullptr, Tsl::MakeObject<HC::CMarkedContentItems>(), -1, false); });
    ErrorTest::ExpectInternalError([&] { item->Initialize(nullptr, State(Matrix(1, 0, 0, 1, 0, 0)), nullptr, -1, false); });
    ErrorTest::ExpectInternalError([&] { item->Clone(); });
    // A state can be replaced but not taken away, so that an initialized item does not fall back
    // to having none.
    ErrorTest::ExpectInternalError([&] { item->SetGraphicState(nullptr); });
    std::int64_t before = Picture()->GetUniqueId();
    // The group id 7 and the flag differ from the -1 and false used elsewhere here, so values that
    // were not taken over would show.
    item->Initialize(nullptr, State(Matrix(1, 0, 0, 1, 0, 0)), Tsl::MakeObject<HC::CMarkedContentItems>(), 7, true);
    // Ids grow from item to item, so one handed out later is greater than one noted before; the
    // test asks for no exact step.
    EXPECT_GT(item->GetUniqueId(), before);
    EXPECT_EQ(item->GetGroupId(), 7);
    EXPECT_TRUE(item->IsInCompatibilitySection());
    EXPECT_FALSE(item->HasUndoState());
}

// ---------------------------------------------------------------------------
// The content

TEST_F(HighlevelItems, AnItemOfAnotherDocumentIsCopied)
{
    // A second document beside that of the fixture, with its own factory and image.
    CItemDocument other;
    Tsl::CPtr<HC::CContent> source = other.Content();
    Tsl::CPtr<HC::CPictureItem> item = other.Picture();
    source->InsertAt(item.Get(), 0, false);
    Tsl::CPtr<HC::CContent> content = Content();
    content->InsertAt(item.Get(), 0, true);
    ASSERT_EQ(content->GetSize(), 1);
    // Compared with the item that was passed in: a caller who goes on using that pointer would be
    // changing the other document, so it must take the new item from GetAt.
    EXPECT_NE(content->GetAt(0), static_cast<HC::IContentItem*>(item.Get()));
    EXPECT_NE(content->GetAt(0)->GetUniqueId(), item->GetUniqueId());
    EXPECT_EQ(content->GetAt(0)->GetParent(), content.Get());
    // The source is left whole: its item keeps its place and its parent, as nothing was moved out
    // of it.
    EXPECT_EQ(item->GetParent(), source.Get());
    EXPECT_EQ(source->GetAt(0), static_cast<HC::IContentItem*>(item.Get()));
}

TEST_F(HighlevelItems, AnItemOfTheSameDocumentIsShared)
{
    Tsl::CPtr<HC::CContent> first = Content();
    Tsl::CPtr<HC::CContent> second = Content();
    Tsl::CPtr<HC::CPictureItem> item = Picture();
    first->InsertAt(item.Get(), 0, false);
    second->InsertAt(item.Get(), 0, false);
    EXPECT_EQ(first->GetAt(0), second->GetAt(0));
    // One item can stand in two contents of a document but names only one parent, the content it
    // went into last. Its GetIndex therefore speaks for the second content.
    EXPECT_EQ(item->GetParent(), second.Get());
    // An item without parent goes in unchanged.
    Tsl::CPtr<HC::CPictureItem> loose = Picture();
    // Copying is decided by the parent of the item: a loose one names no document through a
    // content, so it goes into a foreign content as it is, although its image belongs to the first
    // document.
    CItemDocument other;
    Tsl::CPtr<HC::CContent> foreign = other.Content();
    foreign->InsertAt(loose.Get(), 0, true);
    EXPECT_EQ(foreign->GetAt(0), static_cast<HC::IContentItem*>(loose.Get()));
}

TEST_F(HighlevelItems, ReplacementsAndTheirRanges)
{
    Tsl::CPtr<HC::CContent> content = Content();
    for (int i = 0; i < 3; ++i)
        content->InsertAt(Picture().Get(), i, false);
    Tsl::CArray<Tsl::CPtr<HC::IContentItem>> one;
    one.Add(Picture());
    // Index 3 is one past the last of three items. Replacing needs an item that is there, unlike
    // InsertAt, which takes the size as an index to append.
    ErrorTest::ExpectInternalError([&] { content->ReplaceAtWithArray(one, 3); });
    // An empty array is refused, so this method cannot be used to delete.
    ErrorTest::ExpectInternalError([&] { content->ReplaceAtWithArray({}, 0); });
    content->ReplaceAtWithArray(one, 1);
    EXPECT_EQ(content->GetSize(), 3);
    EXPECT_EQ(content->GetAt(1), one[0].Get());
    Tsl::CArray<Tsl::CPtr<HC::IContentItem>> two;
    two.Add(Picture());
    two.Add(Picture());
    // One item makes way for two: 3 - 1 + 2 = 4, with the new ones in the order of the array from
    // index 2 on.
    content->ReplaceAtWithArray(two, 2);
    ASSERT_EQ(content->GetSize(), 4);
    EXPECT_EQ(content->GetAt(2), two[0].Get());
    EXPECT_EQ(content->GetAt(3), two[1].Get());

    Tsl::CPtr<HC::CPictureItem> inserted = Picture();
    // A count of 0 removes nothing and so inserts in front of index 1, which brings the size to 5.
    content->ReplaceRange(1, 0, inserted);
    ASSERT_EQ(content->GetSize(), 5);
    EXPECT_EQ(content->GetAt(1), static_cast<HC::IContentItem*>(inserted.Get()));
    // The range has to end inside the content: 4 + 2 = 6 is beyond the size of 5, although the
    // start is valid.
    ErrorTest::ExpectInternalError([&] { content->ReplaceRange(4, 2, Picture()); });
    ErrorTest::ExpectInternalError([&] { content->ReplaceRange(-1, 1, Picture()); });
    ErrorTest::ExpectInternalError([&] { content->ReplaceRange(0, 1, nullptr); });
    Tsl::CPtr<HC::CPictureItem> only = Picture();
    // The range may cover the whole content, and the one item left then sits at index 0.
    content->ReplaceRange(0, content->GetSize(), only);
    ASSERT_EQ(content->GetSize(), 1);
    EXPECT_EQ(only->GetIndex(), 0);

    Tsl::CPtr<HC::CPictureItem> replacement = Picture();
    content->SetAt(replacement.Get(), 0);
    EXPECT_EQ(content->GetAt(0), static_cast<HC::IContentItem*>(replacement.Get()));
    EXPECT_EQ(replacement->GetIndex(), 0);
    // The content holds one item now, so 1 is out of range for SetAt, GetAt and DeleteAt alike,
    // and 3 is beyond even the appending index of InsertAt.
    ErrorTest::ExpectInternalError([&] { content->SetAt(Picture().Get(), 1); });
    ErrorTest::ExpectInternalError([&] { content->SetAt(nullptr, 0); });
    ErrorTest::ExpectInternalError([&] { content->InsertAt(Picture().Get(), 3, false); });
    ErrorTest::ExpectInternalError([&] { content->GetAt(1); });
    ErrorTest::ExpectInternalError([&] { content->DeleteAt(1); });
    ErrorTest::ExpectInternalError([&] { content->SetDocument(nullptr); });
}

// Dropped items stop naming the content, so nothing reaches a destroyed
// content through them.
TEST_F(HighlevelItems, DroppedItemsClearTheirParent)
{
    Tsl::CPtr<HC::CContent> content = Content();
    std::vector<Tsl::CPtr<HC::CPictureItem>> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(Picture());
        content->InsertAt(items.back().Get(), i, false);
    }
    content->DeleteAt(0);
    EXPECT_EQ(items[0]->GetParent(), nullptr);
    // The content is now items 1 to 5, so index 0 drops items[1]. After this step it is a new
    // picture followed by items 2 to 5.
    content->SetAt(Picture().Get(), 0);
    EXPECT_EQ(items[1]->GetParent(), nullptr);
    // Drops items[2] and items[3] for one new picture, which puts items[4] at index 2 for the next
    // replacement.
    content->ReplaceRange(1, 2, Picture());
    EXPECT_EQ(items[2]->GetParent(), nullptr);
    EXPECT_EQ(items[3]->GetParent(), nullptr);
    Tsl::CArray<Tsl::CPtr<HC::IContentItem>> replacement;
    replacement.Add(Picture());
    content->ReplaceAtWithArray(replacement, 2);
    EXPECT_EQ(items[4]->GetParent(), nullptr);
    // An item the content still holds at another place keeps its parent.
    content->InsertAt(items[5].Get(), 0, false);
    content->DeleteAt(0);
    EXPECT_EQ(items[5]->GetParent(), content.Get());
    // A shared item whose parent is another content keeps that parent.
    Tsl::CPtr<HC::CContent> other = Content();
    // The content still holds items[5] at its end, but the parent now names the other one; what
    // the first content does from here on must not touch it.
    other->InsertAt(items[5].Get(), 0, false);
    ASSERT_EQ(items[5]->GetParent(), other.Get());
    // Destroying the content clears the parents that still name it.
    Tsl::CPtr<HC::IContentItem> last = content->GetAt(0);
    content = nullptr;
    EXPECT_EQ(last->GetParent(), nullptr);
    EXPECT_EQ(items[5]->GetParent(), other.Get());
    // Emptying a content follows the same rule as single deletions: an item that names it as
    // parent is let go.
    other->DeleteAll();
    EXPECT_EQ(items[5]->GetParent(), nullptr);
    EXPECT_EQ(other->GetSize(), 0);
}

// A copy names its source's content until a content attaches it, and an
// item may be made for a content that never takes it: once that content is
// gone, such items name none, never a destroyed content.
TEST_F(HighlevelItems, NoItemReachesADestroyedContent)
{
    Tsl::CPtr<HC::IContentItem> copy;
    // Made from an image only and not yet initialized; it gets its parent inside the block without
    // being inserted.
    Tsl::CPtr<HC::CPictureItem> stray = Tsl::MakeObject<HC::CPictureItem>(Picture()->GetImage().Get());
    {
        Tsl::CPtr<HC::CContent> content = Content();
        Tsl::CPtr<HC::CPictureItem> item = Picture();
        content->InsertAt(item.Get(), 0, false);
        // The clone takes over the parent but is not in the list of the content, so a content that
        // cleared only the items it holds would miss it.
        copy = item->Clone();
        EXPECT_EQ(copy->GetParent(), content.Get());
        stray->Initialize(content.Get(), State(Matrix(1, 0, 0, 1, 0, 0)), Tsl::MakeObject<HC::CMarkedContentItems>(),
                          -1, false);
        EXPECT_EQ(stray->GetParent(), content.Get());
    }
    // Both would hold dangling pointers here if a content did not reach the items that merely name
    // it.
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(stray->GetParent(), nullptr);
    ErrorTest::ExpectInternalError([&] { copy->GetIndex(); });
    // Its archive names no parent, and the copy goes into another content.
    Tsl::CPtr<HC::IContentItem> loaded = ArchiveTest::RoundTrip<HC::IContentItem>(copy.Get());
    EXPECT_EQ(loaded->GetParent(), nullptr);
    Tsl::CPtr<HC::CContent> other = Content();
    other->InsertAt(copy.Get(), 0, true);
    EXPECT_EQ(copy->GetParent(), other.Get());
    EXPECT_EQ(copy->GetIndex(), 0);
}

TEST_F(HighlevelItems, InsertingAContentIntoItselfIsRefused)
{
    Tsl::CPtr<HC::CContent> content = Content();
    content->InsertAt(Picture().Get(), 0, false);
    // Refused before anything is inserted, as the size afterwards shows; a loop over a list that
    // grows by its own items would have no end.
    ErrorTest::ExpectInternalError([&] { content->InsertContentAt(content.Get(), 0); });
    EXPECT_EQ(content->GetSize(), 1);
    ErrorTest::ExpectInternalError([&] { content->InsertContentAt(nullptr, 0); });
    Tsl::CPtr<HC::CContent> other = Content();
    other->InsertAt(Picture().Get(), 0, false);
    other->InsertAt(Picture().Get(), 1, false);
    content->InsertContentAt(other.Get(), 1);
    ASSERT_EQ(content->GetSize(), 3);
    // Items of the same document are shared and not copied, so both contents hold the same two
    // objects.
    EXPECT_EQ(content->GetAt(1), other->GetAt(0));
    EXPECT_EQ(content->GetAt(2), other->GetAt(1));
    // The parent has gone over to the receiving content, as with a single insertion, though the
    // other content still holds the items.
    EXPECT_EQ(other->GetAt(0)->GetParent(), content.Get());
}

TEST_F(HighlevelItems, EqualClipRegionsAreSharedButPlaceholdersKeepTheirs)
{
    Tsl::CPtr<HC::CContent> content = Content();
    Tsl::CPtr<HC::CPictureItem> a = Picture(Matrix(1, 0, 0, 1, 0, 0), 10);
    Tsl::CPtr<HC::CPictureItem> b = Picture(Matrix(1, 0, 0, 1, 0, 0), 10);
    Tsl::CPtr<HC::CPictureItem> c = Picture(Matrix(1, 0, 0, 1, 0, 0), 20);
    Tsl::CPtr<HC::CPlaceholderItem> placeholder = Placeholder();
    // Noted before the insertion, to show that the content leaves the region of a placeholder
    // untouched.
    HC::IClipRegion* own = placeholder->GetGraphicState()->GetClipRegion();
    HC::IClipRegion* given = a->GetGraphicState()->GetClipRegion();
    content->InsertAt(a.Get(), 0, false);
    content->InsertAt(b.Get(), 1, false);
    content->InsertAt(c.Get(), 2, false);
    content->InsertAt(placeholder.Get(), 3, false);
    // a and b came with regions of their own that were merely equal; the content puts one object
    // in the place of both. c has a square of 20 and stays apart.
    EXPECT_EQ(a->GetGraphicState()->GetClipRegion(), b->GetGraphicState()->GetClipRegion());
    EXPECT_NE(a->GetGraphicState()->GetClipRegion(), given); // the storage keeps its own copy
    EXPECT_NE(a->GetGraphicState()->GetClipRegion(), c->GetGraphicState()->GetClipRegion());
    EXPECT_EQ(placeholder->GetGraphicState()->GetClipRegion(), own);
    // An item without a clip region cannot be attached.
    Tsl::CPtr<HC::CPictureItem> bare = Picture();
    bare->GetGraphicState()->SetClipRegion(nullptr);
    // The failed insertion leaves no trace: the content still has its four items.
    ErrorTest::ExpectInternalError([&] { content->InsertAt(bare.Get(), 0, false); });
    EXPECT_EQ(content->GetSize(), 4);
}

TEST_F(HighlevelItems, CloneOfAContent)
{
    Tsl::CPtr<HC::CContent> content = Content();
    content->SetStructParents(5);
    // Set away from its default, as are the two other properties, so that the clone shows which
    // ones it takes over.
    content->SetWrapInGraphicsState(false);
    content->SetTrackStructure(false);
    content->InsertAt(Picture(Matrix(1, 0, 0, 1, 0, 0), 10).Get(), 0, false);
    content->InsertAt(Group().Get(), 1, false);
    Tsl::CPtr<HC::IContent> copy = content->Clone();
    ASSERT_EQ(copy->GetSize(), 2);
    EXPECT_EQ(copy->GetDocument(), pdf);
    EXPECT_EQ(copy->GetStructParents(), 5);
    EXPECT_FALSE(copy->GetWrapInGraphicsState());
    // Tracking is not copied: the clone starts with it on although the source has it off, while
    // the structure key and the wrap flag are taken over.
    EXPECT_TRUE(copy->GetTrackStructure());
    for (int i = 0; i < 2; ++i) {
        // Cloning a content clones its items even within one document, where an insertion would
        // share them.
        EXPECT_NE(copy->GetAt(i), content->GetAt(i));
        EXPECT_EQ(copy->GetAt(i)->GetParent(), copy.Get());
        EXPECT_EQ(copy->GetAt(i)->GetIndex(), i);
    }
    EXPECT_TRUE(copy->GetAt(1)->IsSameAs(content->GetAt(1)));
    EXPECT_FALSE(copy->GetAt(0)->IsSameAs(content->GetAt(0))); // a picture copies its image
}

// The structure-prepared flag, the last byte of a content's archive body.
bool StructurePrepared(HC::CContent& content)
{
    // Read from the stored bytes, where the flag is 1 when set. This ties the helper to the
    // archive layout: a field added behind the flag would make it read the wrong byte.
    return ArchiveTest::StoreBody(content).back() == 1;
}

// A check error of the structure helper is consumed: the operation raises
// nothing, the document is left as it was, tracking goes off and later edits
// make no structure calls.
TEST_F(HighlevelItems, AStructureCheckErrorSwitchesTrackingOff)
{
    Tsl::CPtr<HC::CContent> content = Content();
    for (int i = 0; i < 3; ++i)
        content->InsertAt(Picture().Get(), i, false);
    content->SetStructParents(-5); // a key no parent tree can hold
    // The first call here that needs the structure helper. It meets the impossible key, and the
    // error is swallowed inside the call instead of reaching the test.
    content->SetItemActualText(content->GetAt(0), u"text");
    EXPECT_FALSE(content->GetTrackStructure());
    // No structure tree may be left half made by the attempt that failed.
    EXPECT_FALSE(document->GetTrailer()->GetRoot()->HasStructTreeRoot());
    content->DeleteAt(0);
    EXPECT_EQ(content->GetSize(), 2);
    // The deletion came after tracking went off, so it did not even prepare the structure; with
    // tracking on, a deletion would.
    EXPECT_FALSE(StructurePrepared(*content));
    EXPECT_FALSE(content->GetTrackStructure());
    // The switch is not final: a caller can turn tracking on again.
    content->SetTrackStructure(true);
    EXPECT_TRUE(content->GetTrackStructure());
}

// Tracked edits of an untagged document's content go through the helper.
TEST_F(HighlevelItems, StructureBookkeepingNeverFailsAnEdit)
{
    Tsl::CPtr<HC::CContent> content = Content();
    for (int i = 0; i < 3; ++i)
        content->InsertAt(Picture().Get(), i, false);
    // Insertions alone do not prepare the structure; the deletion below is the first edit that
    // does.
    EXPECT_FALSE(StructurePrepared(*content));
    content->DeleteAt(0);
    EXPECT_EQ(content->GetSize(), 2);
    EXPECT_TRUE(StructurePrepared(*content));
    // The helper may have turned tracking off during the deletion, and the test allows both
    // outcomes. What it asks for is that tracking, once off, is not turned on again by later
    // edits.
    const bool tracking = content->GetTrackStructure();
    content->SetAt(Picture().Get(), 0);
    content->ReplaceRange(0, 1, Picture());
    Tsl::CArray<Tsl::CPtr<HC::IContentItem>> two;
    two.Add(Picture());
    two.Add(Picture());
    content->ReplaceAtWithArray(two, 1);
    // After the deletion there are 2 items; SetAt and the range of one keep that number, and two
    // items for one make it 3.
    EXPECT_EQ(content->GetSize(), 3);
    if (!tracking) {
        EXPECT_FALSE(content->GetTrackStructure());
    }

    // With tracking off no bookkeeping runs, not even the preparation.
    Tsl::CPtr<HC::CContent> untracked = Content();
    // Switched off before the first edit, as the flag that is checked below is not reset by
    // turning tracking off later.
    untracked->SetTrackStructure(false);
    untracked->InsertAt(Picture().Get(), 0, false);
    untracked->DeleteAt(0);
    // The item is in no content at all, which does not matter here: with tracking off the call
    // returns without looking into the structure.
    untracked->SetItemActualText(Picture().Get(), u"text");
    EXPECT_FALSE(StructurePrepared(*untracked));
    // The explicit call works with tracking off as well; the switch holds back only the
    // bookkeeping that edits start by themselves.
    untracked->PrepareStructure(true);
    EXPECT_TRUE(StructurePrepared(*untracked));

    // A content of no document has no structure to keep: its edits work.
    Tsl::CPtr<HC::CContent> loose = Tsl::MakeObject<HC::CContent>();
    loose->InsertAt(Picture().Get(), 0, true);
    loose->DeleteAt(0);
    EXPECT_EQ(loose->GetSize(), 0);
    // Tracking stays on: having no document counts as nothing to do and not as an error that would
    // switch it off.
    EXPECT_TRUE(loose->GetTrackStructure());
    // Edits get by without a document, but a direct request for the structure cannot be met and is
    // an error.
    ErrorTest::ExpectInternalError([&] { loose->DumpStructure(); });
    ErrorTest::ExpectInternalError([&] { loose->GetStructureHelper(); });
}

TEST_F(HighlevelItems, CloneOfAnUntrackedContentTracks)
{
    Tsl::CPtr<HC::CContent> content = Content();
    content->SetTrackStructure(false);
    // Asks a content without items, so the result comes from the clone itself and not from any
    // edit made while filling it.
    EXPECT_TRUE(content->Clone()->GetTrackStructure());
}

TEST_F(HighlevelItems, UndoStateNeedsAParent)
{
    Tsl::CPtr<HC::CPictureItem> item = Picture();
    // Undo records are kept through the parent, so a loose item can neither save nor restore one.
    ErrorTest::ExpectInternalError([&] { item->SaveUndoState(); });
    ErrorTest::ExpectInternalError([&] { item->RestoreUndoState(); });
    EXPECT_FALSE(item->HasUndoState());
    Tsl::CPtr<HC::CContent> content = Content();
    content->InsertAt(item.Get(), 0, false);
    // An item without a structure element holds no record afterwards,
    // whether the helper answers or refuses.
    try {
        // Either outcome is accepted here; only the state afterwards is fixed. Other kinds of
        // exception are not caught and fail the test.
        item->SaveUndoState();
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
    }
    EXPECT_FALSE(item->HasUndoState());
}

// ---------------------------------------------------------------------------
// Archives

template <class T> Tsl::CPtr<T> ReloadItem(T* item)
{
    return ArchiveTest::RoundTrip<T>(item);
}

TEST_F(HighlevelItems, EveryItemKindReadsBack)
{
    Tsl::CPtr<HC::CContent> content = Content();
    const Quillon::CPdfRect box{1, 9, 8, 2};
    std::vector<Tsl::CPtr<HC::IContentItem>> items{
        Group(), Picture(Matrix(3, 0, 0, 4, 5, 6), 10), InlinePicture(), Shading(Matrix(1, 0, 0, 1, 2, 3), &box),
        Watermark(Matrix(1, 0, 0, 1, 4, 4), box), Placeholder()};
    Tsl::CPtr<HC::IMarkedContentItem> entry = Tsl::MakeObject<HC::CMarkedContentItem>(Tsl::CString("Span"), nullptr, false);
    // A value that is easy to find again: each loaded item must show 3 in its first entry.
    entry->SetMCID(3);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Each item gets its own clone of the entry, so that no two lists hold the same object.
        items[i]->GetMarkedContentItems()->Add(entry->Clone());
        content->InsertAt(items[i].Get(), static_cast<std::int32_t>(i), false);
    }
    for (const Tsl::CPtr<HC::IContentItem>& item : items) {
        Tsl::CPtr<HC::IContentItem> loaded = ReloadItem(item.Get());
        ASSERT_TRUE(loaded);
        SCOPED_TRACE(item->GetType());
        EXPECT_EQ(loaded->GetType(), item->GetType());
        EXPECT_EQ(loaded->GetUniqueId(), item->GetUniqueId());
        EXPECT_EQ(loaded->GetGroupId(), item->GetGroupId());
        // The archive names the parent by a handle, so the loaded item points to the same live
        // content, which therefore has to exist during the reading. The item is not in the list of
        // that content.
        EXPECT_EQ(loaded->GetParent(), content.Get());
        EXPECT_EQ(QuadText(loaded->GetBoundingQuad()), QuadText(item->GetBoundingQuad()));
        EXPECT_EQ(CtmText(*loaded), CtmText(*item));
        EXPECT_TRUE(loaded->GetMarkedContentItems()->IsEqual(item->GetMarkedContentItems()));
        EXPECT_EQ(loaded->GetMarkedContentItems()->GetAt(0)->GetMCID(), 3);
        // Placeholders are the same only as themselves, so a loaded one cannot pass. A loaded
        // picture can, as the archive leads back to the same image instead of copying it as Clone
        // does.
        if (item->GetType() != HC::ContentItemKind_Placeholder) {
            EXPECT_TRUE(loaded->IsSameAs(item.Get()));
        }
    }
}

TEST_F(HighlevelItems, AContentReadsBackAttachedToItself)
{
    Tsl::CPtr<HC::CContent> content = Content();
    content->SetStructParents(11);
    content->SetTrackStructure(false);
    content->InsertAt(Picture(Matrix(1, 0, 0, 1, 0, 0), 10).Get(), 0, false);
    // The CTM differs from that of the first picture but the square does not, so the pair shares a
    // clip region while the rest of the state is separate.
    content->InsertAt(Picture(Matrix(1, 0, 0, 1, 9, 0), 10).Get(), 1, false);
    content->InsertAt(Placeholder().Get(), 2, false);
    Tsl::CPtr<HC::IContent> loaded = ArchiveTest::RoundTrip<HC::IContent>(content.Get());
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->GetSize(), 3);
    EXPECT_EQ(loaded->GetStructParents(), 11);
    EXPECT_EQ(loaded->GetDocument(), pdf);
    // The archive keeps the tracking switch, whereas Clone turns it on again.
    EXPECT_FALSE(loaded->GetTrackStructure());
    EXPECT_TRUE(loaded->GetWrapInGraphicsState());
    for (int i = 0; i < 3; ++i) {
        // The loaded items belong to the loaded content and not to the one they were stored from.
        EXPECT_EQ(loaded->GetAt(i)->GetParent(), loaded.Get());
        EXPECT_EQ(loaded->GetAt(i)->GetIndex(), i);
    }
    // The two equal clips are shared again.
    EXPECT_EQ(loaded->GetAt(0)->GetGraphicState()->GetClipRegion(),
              loaded->GetAt(1)->GetGraphicState()->GetClipRegion());

    // Reading into a content with its own wrap flag keeps the flag.
    Tsl::CPtr<HC::CContent> target = Content();
    target->SetWrapInGraphicsState(false);
    // Loads straight into an existing object, which the round trip above cannot do, as it makes a
    // new one.
    ArchiveTest::LoadBody(*target, ArchiveTest::StoreBody(*content));
    EXPECT_FALSE(target->GetWrapInGraphicsState());
    EXPECT_EQ(target->GetSize(), 3);
}

// The 4-byte handle fields are checked when read: a value that names no live
// content or document is an archive error, never a pointer followed.
TEST_F(HighlevelItems, ArchivesNameParentsAndDocumentsByCheckedHandles)
{
    Tsl::CPtr<HC::CPictureItem> item = Picture();
    std::vector<unsigned char> bytes;
    {
        Tsl::CPtr<HC::CContent> content = Content();
        content->InsertAt(item.Get(), 0, false);
        bytes = ArchiveTest::StoreBody(*item);
        // Read while the content is alive, the same item loads well; so the failure further down
        // comes from the missing content and not from the bytes.
        EXPECT_TRUE(ArchiveTest::RoundTrip<HC::IContentItem>(item.Get()));
        content->DeleteAt(0);
    }
    // The content is gone: its handle names nothing any more.
    Tsl::CPtr<HC::CPictureItem> reader = Tsl::MakeObject<HC::CPictureItem>();
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*reader, bytes); });

    // A handle of another kind of object in the parent's place.
    std::vector<unsigned char> wrongKind = ArchiveTest::StoreBody(*Picture());
    const std::uint64_t documentHandle = pdf->GetArchiveId();
    // The field has 4 bytes; a larger handle would be cut off and the test would plant some other
    // number.
    ASSERT_LT(documentHandle, 1ull << 32);
    // The parent field follows the version byte, so it takes bytes 1 to 4, lowest byte first. The
    // handle is a live one, but of a document, and must be refused for its kind.
    for (int i = 0; i < 4; ++i)
        wrongKind[1 + i] = static_cast<unsigned char>(documentHandle >> (8 * i));
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*reader, wrongKind); });

    // A content whose document field names an unknown handle.
    Tsl::CPtr<HC::CContent> empty = Content();
    std::vector<unsigned char> contentBytes = ArchiveTest::StoreBody(*empty);
    // version, count (4), StructParents (4), document (4), two flags
    ASSERT_EQ(contentBytes.size(), 1u + 4 + 4 + 4 + 2);
    // The document field starts behind 1 + 4 + 4 = 9 bytes and takes bytes 9 to 12.
    for (int i = 0; i < 4; ++i)
        contentBytes[9 + i] = 0xFE;
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*empty, contentBytes); });
    contentBytes = ArchiveTest::StoreBody(*empty);
    // A flag may be 0 or 1; 2 is taken for damage and not for true.
    contentBytes.back() = 2;
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*empty, contentBytes); });
    contentBytes = ArchiveTest::StoreBody(*empty);
    // Bytes 1 to 4 are the item count. With all bits set it is -1 as a signed number, or far more
    // items than the few bytes left could hold; it has to be refused before it is used as a size.
    contentBytes[1] = 0xFF;
    contentBytes[2] = 0xFF;
    contentBytes[3] = 0xFF;
    contentBytes[4] = 0xFF;
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*empty, contentBytes); });
}

TEST_F(HighlevelItems, DamagedItemArchivesAreArchiveErrors)
{
    Tsl::CPtr<HC::CPlaceholderItem> placeholder = Placeholder();
    std::vector<unsigned char> body = ArchiveTest::StoreBody(*placeholder);
    // version 0, fields of every item: version 1, parent (4), state, marked content,
    // group id (8), flag (1), unique id (8); then the quadrilateral.
    const std::size_t flagAt = body.size() - 1 - 64 - 8 - 1;
    ASSERT_EQ(body[flagAt], 0);
    body[flagAt] = 7;
    Tsl::CPtr<HC::CPlaceholderItem> reader = Tsl::MakeObject<HC::CPlaceholderItem>();
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*reader, body); });
    body = ArchiveTest::StoreBody(*placeholder);
    // Cuts into the last double of the quadrilateral, so the reader runs out of bytes in the
    // middle of a value.
    body.resize(body.size() - 3);
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*reader, body); });

    // A content whose stored item is of another class.
    Tsl::CPtr<HC::CContent> content = Content();
    content->InsertAt(placeholder.Get(), 0, false);
    std::vector<unsigned char> contentBytes = ArchiveTest::StoreBody(*content);
    std::vector<unsigned char> stack = ArchiveTest::Store(Tsl::MakeObject<HC::CMarkedContentItems>().Get());
    // The first 5 bytes are the version and the count, which says one item; the forged object
    // takes the place of that item.
    std::vector<unsigned char> forged(contentBytes.begin(), contentBytes.begin() + 5);
    forged.insert(forged.end(), stack.begin(), stack.end());
    // The last 10 bytes are StructParents, the document and the two flags (4 + 4 + 2), so all but
    // the item itself stays valid.
    forged.insert(forged.end(), contentBytes.end() - 10, contentBytes.end());
    Tsl::CPtr<HC::CContent> target = Content();
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*target, forged); });
    // An item without graphic state cannot be attached: the archive is bad.
    std::vector<unsigned char> noState(contentBytes.begin(), contentBytes.begin() + 5);
    // Made without Initialize, so it is stored with no graphic state. It is of the right class and
    // reads well; it fails only when the content tries to attach it.
    std::vector<unsigned char> bare = ArchiveTest::Store(Tsl::MakeObject<HC::CPictureItem>().Get());
    noState.insert(noState.end(), bare.begin(), bare.end());
    noState.insert(noState.end(), contentBytes.end() - 10, contentBytes.end());
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*target, noState); });
    // Neither failed reading leaves a part of its items behind in the target.
    EXPECT_EQ(target->GetSize(), 0);
}

} // namespace
