// One piece of data reached in two ways: a dictionary the library made,
// handed out again by its parent's getter and cast there; a key changed
// through the item's own array accessors and through a whole-array wrapper;
// an object that holds no value read and then edited; a destination created
// where one stands already.
#include "Typified.ActionsDict.h"
#include "Typified.CIDFontDictImpl.h"
#include "Typified.CatalogDictImpl.h"
#include "Typified.FileSpecificationDict.h"
#include "Typified.GoToActionDictImpl.h"
#include "Typified.LZWFlateDecodeParamDict.h"
#include "Typified.LinkAnnotationDictImpl.h"
#include "Typified.NetworkAnnotationVersion.h"
#include "Typified.OPIVersionDict.h"
#include "Typified.OutlineItemDictImpl.h"
#include "Typified.PageObjectImpl.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDictImpl.h"
#include "Typified.ResourceDict.h"
#include "Typified.StreamDictImpl.h"
#include "Typified.FilterParameterDictArray.h"
#include "Typified.TrapNetworkAnnotationDictImpl.h"
#include "Typified.URIActionDict.h"
#include "Typified.WidgetAnnotationDict.h"
#include "Typified.XObjectDictImpl.h"
#include "Typified.ImageDict.h"
#include "Typified/GlyphMetricsArray.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;

namespace {

class ReachedTwice : public ::testing::Test, public CTypifiedDocument {
protected:
    static Tsl::CPtr<CPdfValue> Int(std::int64_t value)
    {
        return Tsl::CPtr<CPdfValue>(ValueTest::CValues::Int(value).Get());
    }
    static Tsl::CPtr<CPdfValue> Of(const Tsl::CPtr<CPdfDictionary>& dictionary)
    {
        return Tsl::CPtr<CPdfValue>(dictionary.Get());
    }
    static CPdfDictionary* DictionaryOf(ITypifiedItem* item)
    {
        return Tsl::CheckedCast<CTypifiedItem>(item)->GetDictionary();
    }
    std::string TextOf(ITypifiedItem* item) { return Text(DictionaryOf(item)); }
    // A page of object 3, for destinations to name.
    Tsl::CPtr<CPdfValue> PageRef()
    {
        if (!m_page)
            m_page = Ref(3, Of(Dict({{"Type", Name("Page")}})));
        return m_page;
    }
    Tsl::CPtr<CPdfValue> FitDestination() { return Array({PageRef(), Name("Fit")}); }

private:
    Tsl::CPtr<CPdfValue> m_page;
};

// Create<Key> of a destination key ------------------------------------------------------------------

TEST_F(ReachedTwice, ACreateOfADestinationWhereOneStandsReturnsItAndChangesNothing)
{
    struct TCase {
        const char* what;
        bool catalog; // else an outline item's Dest
        Tsl::CPtr<CPdfValue> value;
    };
    const TCase cases[] = {
        {"an outline item's array", false, FitDestination()},
        {"an outline item's reference to an array", false, Ref(10, FitDestination())},
        {"an outline item's GoTo action", false, Of(Dict({{"S", Name("GoTo")}, {"D", FitDestination()}}))},
        {"the open action as a GoTo action", true, Of(Dict({{"S", Name("GoTo")}, {"D", FitDestination()}}))},
        {"the open action as a reference to an array", true, Ref(11, FitDestination())},
        {"the open action as an array", true, FitDestination()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Tsl::CPtr<CPdfDictionary> dictionary =
            c.catalog ? Dict({{"Type", Name("Catalog")}, {"OpenAction", c.value}})
                      : Dict({{"Title", Name("x")}, {"Dest", c.value}});
        const std::string before = Text(dictionary.Get());
        const std::int32_t kind = c.catalog ? Wrap<CCatalogDictImpl>(dictionary.Get())->GetOpenActionKind() : 0;
        Tsl::CPtr<ITypifiedDestination> destination =
            c.catalog ? Wrap<CCatalogDictImpl>(dictionary.Get())->CreateOpenActionAsDestination()
                      : Wrap<COutlineItemDictImpl>(dictionary.Get())->CreateDest();
        ASSERT_TRUE(destination);
        EXPECT_EQ(Text(dictionary.Get()), before);
        EXPECT_EQ(destination->GetKind(), DestinationKindPageReference);
        ASSERT_TRUE(destination->GetPage());
        // The destination handed out is the one that stands there: an edit
        // through it is seen through a getter of the key, whatever holds it.
        CDestinationView view;
        view.Type = 2; // FitH
        view.Top = 700;
        view.IsUnspecified = false;
        destination->SetView(view);
        Tsl::CPtr<ITypifiedDestination> again = c.catalog
                                                     ? Wrap<CCatalogDictImpl>(dictionary.Get())->GetOpenActionAsDestination()
                                                     : Wrap<COutlineItemDictImpl>(dictionary.Get())->GetDest();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->GetView().Type, 2);
        EXPECT_EQ(again->GetView().Top, 700);
        if (c.catalog) {
            EXPECT_EQ(Wrap<CCatalogDictImpl>(dictionary.Get())->GetOpenActionKind(), kind);
        }
    }
}

TEST_F(ReachedTwice, ACreateOfADestinationWhereNoneStandsStoresAnEmptyArray)
{
    struct TCase {
        const char* what;
        Tsl::CPtr<CPdfValue> value; // null: the key is absent
    };
    const TCase cases[] = {
        {"an absent key", nullptr},
        {"an action without D", Of(Dict({{"S", Name("URI")}}))},
        {"an integer", Int(5)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Tsl::CPtr<CPdfDictionary> catalog = Dict({{"Type", Name("Catalog")}});
        Tsl::CPtr<CPdfDictionary> item = Dict({{"Title", Name("x")}});
        if (c.value) {
            catalog->SetAt(Tsl::CString("OpenAction"), c.value.Get());
            item->SetAt(Tsl::CString("Dest"), c.value.Get());
        }
        EXPECT_TRUE(Wrap<CCatalogDictImpl>(catalog.Get())->CreateOpenActionAsDestination());
        EXPECT_EQ(Text(catalog.Get()), "<</Type/Catalog/OpenAction[]>>");
        EXPECT_TRUE(Wrap<COutlineItemDictImpl>(item.Get())->CreateDest());
        EXPECT_EQ(Text(item.Get()), "<</Title/x/Dest[]>>");
    }
}

TEST_F(ReachedTwice, TheOtherDestinationKeysKeepTheirDestinationToo)
{
    // A link's Dest and a GoTo action's D, made through their get-or-create.
    Tsl::CPtr<CPdfDictionary> link = Dict({{"Subtype", Name("Link")}, {"Dest", FitDestination()}});
    const std::string linkBefore = Text(link.Get());
    ASSERT_TRUE(Wrap<CLinkAnnotationDictImpl>(link.Get())->GetOrCreateDest());
    EXPECT_EQ(Text(link.Get()), linkBefore);
    Tsl::CPtr<CPdfDictionary> goTo = Dict({{"S", Name("GoTo")}, {"D", Ref(12, FitDestination())}});
    const std::string goToBefore = Text(goTo.Get());
    Tsl::CPtr<ITypifiedDestination> destination = Wrap<CGoToActionDictImpl>(goTo.Get())->CreateD();
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->GetKind(), DestinationKindPageReference);
    EXPECT_EQ(Text(goTo.Get()), goToBefore);
    EXPECT_EQ(ValueAt(*goTo, "D")->GetType(), PdfValueObjRef);
}

// The mark of a dictionary the library made -----------------------------------------------------------

TEST_F(ReachedTwice, ADictionaryTheLibraryMadeTakesItsSubclassNamesThroughAnyWrapperOfIt)
{
    for (const bool indirect : {false, true}) {
        SCOPED_TRACE(indirect ? "indirect annotation and action" : "direct annotation and action");
        Tsl::CPtr<CPdfDictionary> pageDictionary = Dict({{"Type", Name("Page")}});
        Tsl::CPtr<CPageObjectImpl> page = Wrap<CPageObjectImpl>(pageDictionary.Get());
        Tsl::CPtr<IAnnotationDict> made = page->AppendNewAnnots(indirect);
        ASSERT_TRUE(made);
        made->SetRect(CPdfRect{10, 40, 60, 10});
        // Every later step goes through a wrapper handed out again.
        Tsl::CPtr<ILinkAnnotationDict> link = page->GetAnnotsAt(0)->AsLinkAnnotationDict();
        ASSERT_TRUE(link);
        ASSERT_TRUE(link->CreateA(indirect));
        Tsl::CPtr<IURIActionDict> uri = page->GetAnnotsAt(0)->AsLinkAnnotationDict()->GetA()->AsURIActionDict();
        ASSERT_TRUE(uri);
        uri->SetURI(Tsl::CUnicodeString(u"https://example.org/"));
        // (The text shows an object a reference names in its place.)
        EXPECT_EQ(TextOf(page->GetAnnotsAt(0).Get()), std::string("<</Type/Annot/Rect[10 10 60 40]/Subtype/Link/A") +
                                                          (indirect ? " " : "") +
                                                          "<</Type/Action/S/URI/URI(https://example.org/)>>>>");
        // A getter's wrap of it writes nothing more: a removed name stays
        // removed until a cast asks for the subclass again.
        DictionaryOf(page->GetAnnotsAt(0).Get())->RemoveKey(Tsl::CString("Subtype"));
        ASSERT_TRUE(page->GetAnnotsAt(0));
        EXPECT_FALSE(DictionaryOf(page->GetAnnotsAt(0).Get())->HasKey(Tsl::CString("Subtype")));
        ASSERT_TRUE(page->GetAnnotsAt(0)->AsLinkAnnotationDict());
        EXPECT_TRUE(DictionaryOf(page->GetAnnotsAt(0).Get())->HasKey(Tsl::CString("Subtype")));
    }
}

TEST_F(ReachedTwice, ADictionaryOfAFileTakesNoNamesThroughAnyWrapperOfIt)
{
    // The same steps over dictionaries the file holds: reads, casts and all.
    Tsl::CPtr<CPdfDictionary> action = Dict({{"URI", Name("x")}});
    Tsl::CPtr<CPdfDictionary> annotation = Dict({{"Rect", Array({Int(0), Int(0), Int(1), Int(1)})}, {"A", Of(action)}});
    Tsl::CPtr<CPdfDictionary> pageDictionary =
        Dict({{"Type", Name("Page")}, {"Annots", Array({Ref(20, Of(annotation))})}});
    const std::string before = Text(pageDictionary.Get());
    Tsl::CPtr<CPageObjectImpl> page = Wrap<CPageObjectImpl>(pageDictionary.Get());
    Tsl::CPtr<ILinkAnnotationDict> link = page->GetAnnotsAt(0)->AsLinkAnnotationDict();
    ASSERT_TRUE(link);
    ASSERT_TRUE(link->GetA());
    EXPECT_TRUE(link->GetA()->AsURIActionDict());
    EXPECT_TRUE(page->GetAnnotsAt(0)->AsWidgetAnnotationDict());
    EXPECT_EQ(Text(pageDictionary.Get()), before);
}

TEST_F(ReachedTwice, ACopyOfADictionaryIsMadeAsItsSourceIs)
{
    Tsl::CPtr<IAnnotationDict> made = Wrap<CPageObjectImpl>(Dict().Get())->AppendNewAnnots(false);
    ASSERT_TRUE(made);
    Tsl::CPtr<IAnnotationDict> copy;
    made->Clone(copy);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->AsLinkAnnotationDict());
    EXPECT_EQ(TextOf(copy.Get()), "<</Type/Annot/Subtype/Link>>");
    EXPECT_EQ(TextOf(made.Get()), "<</Type/Annot>>");
    // The copy of a file's dictionary is read as the file's.
    Tsl::CPtr<CPdfDictionary> read = Dict({{"Type", Name("Annot")}});
    Tsl::CPtr<IAnnotationDict> readCopy;
    Wrap<CAnnotationDictImpl>(read.Get())->Clone(readCopy);
    ASSERT_TRUE(readCopy);
    ASSERT_TRUE(readCopy->AsLinkAnnotationDict());
    EXPECT_EQ(TextOf(readCopy.Get()), "<</Type/Annot>>");
}

// Whole-array wrappers and the item's own arrays ------------------------------------------------------

TEST_F(ReachedTwice, TheFirstEditOfAnObjectThatHoldsNothingWritesItsClassNamesWhicheverWayItGoes)
{
    struct TCase {
        const char* what;
        bool page; // else a page-tree node
        void (*edit)(ITypifiedItem& item);
        const char* type;
    };
    const TCase cases[] = {
        {"a node's new kid through the wrapper of Kids", false,
         [](ITypifiedItem& item) { dynamic_cast<IPageTreeNodeDict&>(item).GetKids()->InsertNewPageObjectAt(0); },
         "Pages"},
        {"a node's count through the item", false,
         [](ITypifiedItem& item) { dynamic_cast<IPageTreeNodeDict&>(item).SetCount(1); }, "Pages"},
        {"a page's new annotation through the item's array accessors", true,
         [](ITypifiedItem& item) { dynamic_cast<IPageObject&>(item).AppendNewAnnots(false); }, "Page"},
    };
    // The objects come first: the edits make new objects after them.
    CPdfObject* objects[] = {AddObject(40, nullptr), AddObject(41, nullptr), AddObject(42, nullptr),
                             AddObject(43, nullptr)};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.what);
        CPdfObject* object = objects[i];
        Tsl::CPtr<ITypifiedItem> item;
        if (c.page) {
            item = WrapObject<CPageObjectImpl>(object).Get();
        } else {
            Tsl::CPtr<CPageTreeNodeDictImpl> node = WrapObject<CPageTreeNodeDictImpl>(object);
            // A read leaves the object as it is, the wrapper of Kids too.
            Tsl::CPtr<IPageTreeItemArray> kids = node->GetKids();
            ASSERT_TRUE(kids);
            EXPECT_EQ(kids->GetCount(), 0);
            item = node.Get();
        }
        EXPECT_FALSE(object->GetValue());
        c.edit(*item);
        ASSERT_TRUE(object->GetValue());
        EXPECT_EQ(NameAt(*object->GetValue()->AsDictionary(), "Type"), c.type);
    }
    // A second wrapper of Kids, got again, works on the array the first made.
    CPdfObject* object = objects[3];
    Tsl::CPtr<CPageTreeNodeDictImpl> node = WrapObject<CPageTreeNodeDictImpl>(object);
    Tsl::CPtr<IPageTreeItemArray> first = node->GetKids();
    Tsl::CPtr<IPageTreeItemArray> second = WrapObject<CPageTreeNodeDictImpl>(object)->GetKids();
    ASSERT_TRUE(first->InsertNewPageObjectAt(0));
    ASSERT_TRUE(second->InsertNewPageTreeNodeDictAt(1));
    EXPECT_EQ(first->GetCount(), 2);
    EXPECT_EQ(node->GetKidsCount(), 2);
    EXPECT_EQ(second->GetElementKind(0), 1);
    EXPECT_EQ(second->GetElementKind(1), 0);
    EXPECT_EQ(NameAt(*object->GetValue()->AsDictionary(), "Type"), "Pages");
}

TEST_F(ReachedTwice, AWholeArrayWrapperStoresADictionaryTheArrayHoldsAsACopy)
{
    struct TCase {
        const char* what;
        Tsl::CPtr<CPdfValue> parameters; // under DecodeParms
    };
    const TCase cases[] = {
        {"an array", Array({Of(Dict({{"Predictor", Int(12)}}))})},
        {"a single dictionary", Of(Dict({{"Predictor", Int(12)}}))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Tsl::CPtr<CPdfDictionary> stream = Dict({{"Filter", Name("FlateDecode")}, {"DecodeParms", c.parameters}});
        Tsl::CPtr<CStreamDictImpl> typed = Wrap<CStreamDictImpl>(stream.Get());
        Tsl::CPtr<IFilterParameterDictArray> parameters = typed->GetDecodeParms();
        Tsl::CPtr<ILZWFlateDecodeParamDict> held = parameters->GetLZWFlateDecodeParamAt(0);
        ASSERT_TRUE(held);
        parameters->AppendLZWFlateDecodeParam(held.Get());
        CPdfValue* stored = stream->Lookup(Tsl::CString("DecodeParms"));
        ASSERT_EQ(stored->GetType(), PdfValueArray);
        ASSERT_EQ(stored->AsArray()->GetSize(), 2);
        EXPECT_NE(stored->AsArray()->GetAt(0), stored->AsArray()->GetAt(1));
        // An edit of one place leaves the other as it was.
        parameters->GetLZWFlateDecodeParamAt(1)->SetColors(3);
        EXPECT_EQ(Text(stored->AsArray()->GetAt(0)), "<</Predictor 12>>");
        EXPECT_EQ(Text(stored->AsArray()->GetAt(1)), "<</Predictor 12/Colors 3>>");
        // The replace of an element by itself is no second place either.
        parameters->SetLZWFlateDecodeParamAt(0, parameters->GetLZWFlateDecodeParamAt(1).Get());
        EXPECT_NE(stored->AsArray()->GetAt(0), stored->AsArray()->GetAt(1));
    }
    // The item's own array accessors store such a value as a copy too.
    Tsl::CPtr<CPdfDictionary> filespec = Dict({{"Type", Name("Filespec")}});
    Tsl::CPtr<CPdfDictionary> annotation = Dict({{"AF", Array({Of(filespec)})}});
    Tsl::CPtr<CAnnotationDictImpl> typed = Wrap<CAnnotationDictImpl>(annotation.Get());
    typed->AppendAF(typed->GetAFAt(0).Get());
    const CPdfArray* files = ValueAt(*annotation, "AF")->AsArray();
    ASSERT_EQ(files->GetSize(), 2);
    EXPECT_NE(files->GetAt(0), files->GetAt(1));
}

TEST_F(ReachedTwice, AnArrayBuiltThroughItsWrapperStoresAnElementItHoldsAgainAsACopyWhereverItStands)
{
    // A font's W array of three runs, each run's widths a new array made by
    // the wrapper; the widths of the first, a middle or the last run stored
    // again go in as a copy, while the runs made new stand as made.
    for (const std::int32_t run : {0, 1, 2}) {
        SCOPED_TRACE(run);
        Tsl::CPtr<CPdfDictionary> font = Dict({{"Type", Name("Font")}, {"Subtype", Name("CIDFontType2")}});
        Tsl::CPtr<IGlyphMetricsArray> widths = Wrap<CCIDFontDictImpl>(font.Get())->GetW();
        ASSERT_TRUE(widths);
        std::vector<Tsl::CPtr<IGlyphMetricsArray>> made;
        for (std::int32_t k = 0; k < 3; ++k) {
            widths->AppendInt(10 * k);
            made.push_back(widths->InsertNewArrayAt(widths->GetCount()));
            made.back()->AppendInt(500 + k);
        }
        widths->AppendInt(100);
        widths->AppendArray(widths->GetArrayAt(2 * run + 1).Get());
        const CPdfArray* stored = ValueAt(*font, "W")->AsArray();
        ASSERT_EQ(stored->GetSize(), 8);
        EXPECT_EQ(Text(font.Get()), "<</Type/Font/Subtype/CIDFontType2/W[0 [500] 10 [501] 20 [502] 100 [" +
                                        std::to_string(500 + run) + "]]>>");
        EXPECT_NE(stored->GetAt(7), stored->GetAt(2 * run + 1));
        widths->GetArrayAt(7)->AppendInt(1);
        made[static_cast<std::size_t>(run)]->AppendInt(2);
        EXPECT_EQ(Text(stored->GetAt(2 * run + 1)), "[" + std::to_string(500 + run) + " 2]");
        EXPECT_EQ(Text(stored->GetAt(7)), "[" + std::to_string(500 + run) + " 1]");
    }
}

TEST_F(ReachedTwice, TheDecodeParametersOfAnObjectThatHoldsNothingAreAnEmptyView)
{
    CPdfObject* object = AddObject(50, nullptr);
    Tsl::CPtr<CXObjectDictImpl> xobject = WrapObject<CXObjectDictImpl>(object);
    Tsl::CPtr<IFilterParameterDictArray> parameters = xobject->GetDecodeParms();
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->GetCount(), 0);
    Tsl::CPtr<IImageDict> image = xobject->AsImage();
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->GetDecodeParms());
    EXPECT_EQ(image->GetDecodeParms()->GetCount(), 0);
    EXPECT_FALSE(object->GetValue());
    // Once the object holds its dictionary, the same wrapper tells the
    // parameters' kinds by the filters beside them.
    object->SetValue(Dict({{"Filter", Array({Name("CCITTFaxDecode"), Name("FlateDecode")})},
                           {"DecodeParms", Array({Of(Dict()), Of(Dict())})}})
                         .Get());
    EXPECT_EQ(parameters->GetCount(), 2);
    EXPECT_EQ(parameters->GetElementKindAt(0), 1);
    EXPECT_EQ(parameters->GetElementKindAt(1), 0);
}

// The trap network's version array ------------------------------------------------------------------

TEST_F(ReachedTwice, TheVersionArrayOfATrapNetworkTellsTheKindOfEachElement)
{
    Tsl::CPtr<CPdfDictionary> trap = Dict({{"Subtype", Name("TrapNet")}});
    Tsl::CPtr<INetworkAnnotationVersion> version = Wrap<CTrapNetworkAnnotationDictImpl>(trap.Get())->GetVersion();
    ASSERT_TRUE(version);
    // The objects come first: the inserts make new objects after them.
    CPdfObject* untyped = AddObject(60, Dict());
    CPdfObject* xobject = AddObject(61, Dict({{"Type", Name("XObject")}}));
    CPdfObject* object = AddObject(62, Dict({{"Type", Name("Object")}}));
    CPdfObject* stream = AddObject(63, Dict({{"Type", Name("Stream")}}));
    ASSERT_TRUE(version->InsertNewResourceDictAt(0));
    version->AddObject(untyped);
    version->AddObject(xobject);
    ASSERT_TRUE(version->InsertNewStreamAt(3));
    ASSERT_TRUE(version->InsertNewOPIVersionDictAt(4));
    version->AddObject(object);
    version->AddObject(stream);
    ASSERT_TRUE(version->InsertNewObjectAt(7));
    // An element of no kind the array offers, and one naming no object.
    CPdfArray* elements = trap->Lookup(Tsl::CString("Version"))->AsArray();
    elements->Add(ValueTest::CValues::Int(5).Get());
    elements->Add(Dangling(99).Get());
    // A dictionary without a Type name is either dictionary alternative:
    // the last of them is answered.
    const std::int32_t expected[] = {3, 3, -1, 3, 3, 1, 2, 3, -1, -1};
    ASSERT_EQ(version->GetCount(), 10);
    for (std::int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(version->GetElementKindAt(i), expected[i]) << "element " << i;
    // A second wrapper of the key answers alike.
    EXPECT_EQ(Wrap<CTrapNetworkAnnotationDictImpl>(trap.Get())->GetVersion()->GetElementKindAt(0), 3);
}

} // namespace
