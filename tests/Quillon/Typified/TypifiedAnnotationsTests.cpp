// The generated annotation dictionaries: their registered names, key tables
// and down-casts, the common keys, the appearance dictionary with its two
// alternatives (a single stream, a map of states), the link's destination
// and quadrilaterals, and the widget's and movie's own keys.
#include "ErrorTestSupport.h"
#include "Typified.AnnotationDictImpl.h"
#include "Typified.AppearanceCharacteristicsDictImpl.h"
#include "Typified.AppearanceStreamDictImpl.h"
#include "Typified.BorderEffectDict.h"
#include "Typified.BorderStyleDictImpl.h"
#include "Typified.FixedPrintDictImpl.h"
#include "Typified.IconFitDict.h"
#include "Typified.LinkAnnotationDictImpl.h"
#include "Typified.MarkupAnnotationDict.h"
#include "Typified.MovieActivationDict.h"
#include "Typified.MovieAnnotationDictImpl.h"
#include "Typified.NetworkAnnotationVersion.h"
#include "Typified.OPIVersionDict.h"
#include "Typified.PMDGenerationParametersDict.h"
#include "Typified.PopupAnnotationDictImpl.h"
#include "Typified.PrintersMarkAnnotationDict.h"
#include "Typified.ResourceDict.h"
#include "Typified.RichMediaAnnotationDict.h"
#include "Typified.ScreenAnnotationDict.h"
#include "Typified.TrapNetworkAnnotationDictImpl.h"
#include "Typified.Type1FontDict.h"
#include "Typified.Type1FormDictImpl.h"
#include "Typified.WatermarkAnnotationDict.h"
#include "Typified.WidgetAnnotationDictImpl.h"
#include "TypifiedTestSupport.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ErrorTest::ExpectCheckError;
using ValueTest::ExpectInternalError;

// CreatesClass asks the registry for a class by its string name and answers whether the object
// implements the given interface, so a misspelt registration or a name bound to another class
// fails on its own line.
TEST(TypifiedAnnotations, EachRegisteredNameCreatesItsClass)
{
    EXPECT_TRUE(CreatesClass<IAnnotationDict>(u"Typified.AnnotationDict"));
    EXPECT_TRUE(CreatesClass<ILinkAnnotationDict>(u"Typified.LinkAnnotationDict"));
    EXPECT_TRUE(CreatesClass<IMovieAnnotationDict>(u"Typified.MovieAnnotationDict"));
    EXPECT_TRUE(CreatesClass<IPopupAnnotationDict>(u"Typified.PopupAnnotationDict"));
    EXPECT_TRUE(CreatesClass<IWidgetAnnotationDict>(u"Typified.WidgetAnnotationDict"));
    EXPECT_TRUE(CreatesClass<IScreenAnnotationDict>(u"Typified.ScreenAnnotationDict"));
    EXPECT_TRUE(CreatesClass<IRichMediaAnnotationDict>(u"Typified.RichMediaAnnotationDict"));
    EXPECT_TRUE(CreatesClass<ITrapNetworkAnnotationDict>(u"Typified.TrapNetworkAnnotationDict"));
    EXPECT_TRUE(CreatesClass<IPrintersMarkAnnotationDict>(u"Typified.PrintersMarkAnnotationDict"));
    EXPECT_TRUE(CreatesClass<IWatermarkAnnotationDict>(u"Typified.WatermarkAnnotationDict"));
    EXPECT_TRUE(CreatesClass<IAppearanceStreamDict>(u"Typified.AppearanceStreamDict"));
    EXPECT_TRUE(CreatesClass<IAppearanceCharacteristicsDict>(u"Typified.AppearanceCharacteristicsDict"));
    EXPECT_TRUE(CreatesClass<IBorderStyleDict>(u"Typified.BorderStyleDict"));
    EXPECT_TRUE(CreatesClass<IBorderEffectDict>(u"Typified.BorderEffectDict"));
    EXPECT_TRUE(CreatesClass<IIconFitDict>(u"Typified.IconFitDict"));
    // The next two checks test the inheritance in both directions: a widget answers to the base
    // interface, while an object made under the generic name must not answer to a subtype's
    // interface.
    EXPECT_TRUE(CreatesClass<IFixedPrintDict>(u"Typified.FixedPrintDict"));
    // Every subtype is an annotation; the generic class is none of them.
    EXPECT_TRUE(CreatesClass<IAnnotationDict>(u"Typified.WidgetAnnotationDict"));
    EXPECT_FALSE(CreatesClass<ILinkAnnotationDict>(u"Typified.AnnotationDict"));
}

// Each table is compared as one string, so the order of the rows, the number behind each key and a
// trailing r all count. A key that is added, dropped or moved in a generated class fails here.
TEST(TypifiedAnnotations, KeyTablesGiveOwnKeysThenTheCommonRows)
{
    // These rows are appended to the own rows of each annotation subtype below. Each row ends with
    // a space, the last one too, which lets the pieces be joined with a plain plus.
    const std::string common = "Type:0 Subtype:0r Rect:0r Contents:0 P:0 NM:4 M:1 F:1 AP:2 AS:2 Border:0 C:1 "
                               "StructParent:3 OC:5 AF:8 ca:8 CA:8 BM:8 Page:0 BS:0 ";
    EXPECT_EQ(KeyTableRows(u"Typified.AnnotationDict"), common);
    // Own keys come first: the link's table starts with its five rows, from A to QuadPoints, and
    // Type follows as the sixth.
    EXPECT_EQ(KeyTableRows(u"Typified.LinkAnnotationDict"), "A:1 Dest:0 H:2 PA:3 QuadPoints:6 " + common);
    EXPECT_EQ(KeyTableRows(u"Typified.MovieAnnotationDict"), "T:0 Movie:0r A:0 " + common);
    EXPECT_EQ(KeyTableRows(u"Typified.PopupAnnotationDict"), "Parent:0 Open:0 " + common);
    // PMD is optional: a widget of a file before PDF 2.0 has none.
    EXPECT_EQ(KeyTableRows(u"Typified.WidgetAnnotationDict"),
              "H:0 MK:0 A:1 AA:2 Parent:0 PMD:8 DA:0 Q:0 DS:5 RV:5 " + common);
    EXPECT_EQ(KeyTableRows(u"Typified.ScreenAnnotationDict"), "T:0 MK:0 A:1 AA:2 " + common);
    EXPECT_EQ(KeyTableRows(u"Typified.RichMediaAnnotationDict"), "RichMediaContent:8r RichMediaSettings:8 " + common);
    EXPECT_EQ(KeyTableRows(u"Typified.TrapNetworkAnnotationDict"), "LastModified:4 Version:0 AnnotStates:0 FontFauxing:0 " + common);
    EXPECT_EQ(KeyTableRows(u"Typified.PrintersMarkAnnotationDict"), "MN:0 " + common);
    EXPECT_EQ(KeyTableRows(u"Typified.WatermarkAnnotationDict"), "FixedPrint:0 " + common);
    // From here on the dictionaries are no annotations, so their tables stand alone without the
    // common rows.
    EXPECT_EQ(KeyTableRows(u"Typified.AppearanceStreamDict"), "N:0r R:0 D:0 ");
    EXPECT_EQ(KeyTableRows(u"Typified.AppearanceCharacteristicsDict"), "R:0 BC:0 BG:0 CA:0 RC:0 AC:0 I:0 RI:0 IX:0 IF:0 TP:0 ");
    EXPECT_EQ(KeyTableRows(u"Typified.BorderStyleDict"), "Type:0 W:0 S:0 D:0 ");
    EXPECT_EQ(KeyTableRows(u"Typified.BorderEffectDict"), "S:0 I:0 ");
    EXPECT_EQ(KeyTableRows(u"Typified.IconFitDict"), "SW:0 S:0 A:0 FB:5 ");
    EXPECT_EQ(KeyTableRows(u"Typified.FixedPrintDict"), "Type:0r Matrix:0 H:0 V:0 ");
}

// The fixture joins the gtest base with the document helper, which supplies Dict, Array, Name,
// Ref, AddObject, Wrap and Factory. gtest builds a new fixture object for each test, so object
// numbers such as 20 can be used again in another test.
class Annotations : public ::testing::Test, public CTypifiedDocument {
protected:
    // Int and Real hand out the base value pointer, so that entries of different kinds can stand
    // together in one initialiser list for Dict or Array.
    static Tsl::CPtr<CPdfValue> Int(std::int64_t value) { return Tsl::CPtr<CPdfValue>(ValueTest::CValues::Int(value).Get()); }
    static Tsl::CPtr<CPdfValue> Real(double value) { return Tsl::CPtr<CPdfValue>(ValueTest::CValues::Real(value).Get()); }
    // Every element is stored as a real, even a whole one: Numbers({0, 0, 1}) gives three reals
    // and no integer. A test that needs an integer in an array has to use Int.
    Tsl::CPtr<CPdfValue> Numbers(std::initializer_list<double> numbers)
    {
        Tsl::CPtr<CPdfValue> array = Array({});
        for (double n : numbers)
            array->AsArray()->Add(Real(n).Get());
        return array;
    }
    // A reference to a new stream object numbered so.
    Tsl::CPtr<CPdfValue> StreamRef(std::int32_t number)
    {
        // The object starts as a plain dictionary and becomes a stream with the next call; only
        // then is a reference to it handed out. Each call within a test needs a number of its own,
        // such as 10, 11 and 12 in the appearance test.
        CPdfObject* object = AddObject(number, Dict());
        object->CreateEmptyStream();
        return Tsl::CPtr<CPdfValue>(RefTo(object).Get());
    }
    // Creates an object through the factory by its registered name, whereas Wrap puts a class
    // around a dictionary the test already holds. Use this one to see what a new object writes by
    // itself, such as Type and Subtype.
    template <class T> Tsl::CPtr<T> New(const char16_t* name)
    {
        Tsl::CPtr<ITypifiedItem> item;
        Factory()->CreateTypifiedNew(item, Tsl::CUnicodeString(name));
        // If the created class does not implement T the cast gives null, which is why the callers
        // assert the result before they use it.
        return Tsl::CPtr<T>(dynamic_cast<T*>(item.Get()));
    }
    // The number of entries shows whether a call wrote or removed a key; the tests compare it
    // after reads and casts that must leave the dictionary alone.
    static std::size_t Count(const CPdfDictionary& dictionary) { return dictionary.GetCount(); }
};

// Two dictionaries are read in turn: an empty one, where every getter has to fall back on its
// default, and a filled one that mixes known names, unknown names and both kinds of number.
TEST_F(Annotations, CommonKeysReadTheirDefaultsAndOpacityIsOpaque)
{
    Tsl::CPtr<CPdfDictionary> empty = Dict();
    Tsl::CPtr<CAnnotationDictImpl> annotation = Wrap<CAnnotationDictImpl>(empty.Get());
    // A wrap is a read: nothing is written.
    EXPECT_EQ(Count(*empty), 0u);
    // An enumerated getter answers -1 when no enumerator fits, here because the key is absent.
    // Further down the same answer stands for a name that is present but not in the table.
    EXPECT_EQ(annotation->GetSubtype(), -1);
    // The keys ca and CA differ only in case and are separate entries with separate accessors.
    // Both read 1.0 when absent, and only the Has methods tell that default from a stored 1.0.
    EXPECT_EQ(annotation->Getca(), 1.0);
    EXPECT_EQ(annotation->GetCA(), 1.0);
    EXPECT_FALSE(annotation->Hasca());
    EXPECT_FALSE(annotation->HasCA());
    EXPECT_EQ(annotation->GetASName(), Tsl::CString());
    EXPECT_EQ(annotation->GetMKind(), 0);

    // ca is stored as a real and CA as an integer, so both number kinds go through the same sort
    // of getter. The values differ from the default of 1.0, so a getter that missed the key would
    // show.
    Tsl::CPtr<CPdfDictionary> filled = Dict({{"Subtype", Name("Projection")}, {"ca", Real(0.25)}, {"CA", Int(0)},
                                             {"AS", Name("Yes")}, {"BM", Array({Name("Hue"), Name("Luminosity"), Name("Foo")})},
                                             {"Border", Numbers({0, 0, 1})}});
    Tsl::CPtr<CAnnotationDictImpl> other = Wrap<CAnnotationDictImpl>(filled.Get());
    EXPECT_EQ(other->GetSubtype(), AnnotationDictSubtype_Projection);
    EXPECT_EQ(other->Getca(), 0.25);
    EXPECT_EQ(other->GetCA(), 0.0);
    // Yes is a legal state name but no enumerator, so the enumerated getter gives -1 and only the
    // name getter shows what the dictionary holds. Code that handles states with free names has to
    // use GetASName.
    EXPECT_EQ(other->GetAS(), -1);
    EXPECT_EQ(other->GetASName(), Tsl::CString("Yes"));
    // The blend modes of annotations have the non-separable modes too.
    EXPECT_EQ(other->GetBMAt(0), BlendMode_Hue);
    EXPECT_EQ(other->GetBMAt(1), BlendMode_Luminosity);
    // An unknown blend mode reads as -1 but keeps its place in the array. The array therefore
    // still has three elements, and the mode appended next lands at index 3.
    EXPECT_EQ(other->GetBMAt(2), -1);
    other->AppendBM(BlendMode_Saturation);
    EXPECT_EQ(other->GetBMAt(3), BlendMode_Saturation);
    EXPECT_EQ(other->GetBorderCount(), 3);
    EXPECT_EQ(other->GetBorderAt(2), 1.0);
    // Border has three elements, so 0 to 2 are the valid indexes. Setting index 3, one past the
    // end, is an internal error and does not append.
    ExpectInternalError([&] { other->SetBorderAt(3, 2.0); });
    // The setter writes the enumerator's name into the wrapped dictionary itself, where Off takes
    // the place of Yes.
    other->SetAS(AnnotationDictAS_Off);
    EXPECT_EQ(NameAt(*filled, "AS"), "Off");
}

// A subtype name the table does not know is read as -1 without an error, so a file that uses one
// can still be wrapped by the generic class.
TEST_F(Annotations, WidgetSignatureIsNoSubtypeOfTheTable)
{
    Tsl::CPtr<CPdfDictionary> signature = Dict({{"Subtype", Name("WidgetSignature")}});
    EXPECT_EQ(Wrap<CAnnotationDictImpl>(signature.Get())->GetSubtype(), -1);
    Tsl::CPtr<CPdfDictionary> redaction = Dict({{"Subtype", Name("Redact")}});
    EXPECT_EQ(Wrap<CAnnotationDictImpl>(redaction.Get())->GetSubtype(), AnnotationDictSubtype_Redact);
    // Pins the number behind the enumerator, so that a change to the enumeration that shifts it is
    // noticed here.
    EXPECT_EQ(static_cast<int>(AnnotationDictSubtype_Redact), 26);
}

// On the generic class a down-cast looks at the Subtype entry: it gives a typed object over the
// same dictionary when the name matches and null when it does not.
TEST_F(Annotations, DownCastsOfTheGenericClassWrapTheSameDictionary)
{
    Tsl::CPtr<CPdfDictionary> link = Dict({{"Subtype", Name("Link")}});
    Tsl::CPtr<CAnnotationDictImpl> annotation = Wrap<CAnnotationDictImpl>(link.Get());
    Tsl::CPtr<ILinkAnnotationDict> asLink = annotation->AsLinkAnnotationDict();
    ASSERT_TRUE(asLink);
    // The write goes through the cast object and is read from the original dictionary, which a
    // cast that worked on a copy would fail. The count of 2 is Subtype plus the new H, so the cast
    // itself added nothing.
    asLink->SetH(LinkAnnotationDictH_O);
    EXPECT_EQ(NameAt(*link, "H"), "O");
    EXPECT_EQ(Count(*link), 2u);
    // A dictionary of another subtype is not read as a link.
    Tsl::CPtr<CPdfDictionary> widget = Dict({{"Subtype", Name("Widget")}});
    EXPECT_FALSE(Wrap<CAnnotationDictImpl>(widget.Get())->AsLinkAnnotationDict());
    EXPECT_TRUE(Wrap<CAnnotationDictImpl>(widget.Get())->AsWidgetAnnotationDict());
    // A link is no markup annotation.
    EXPECT_FALSE(annotation->AsMarkupAnnotationDict());
}

// Here the object already has a subtype's class, and the down-casts behave differently from those
// of the generic class: a wrong subtype raises an internal error where the generic class answers
// null. Callers that only want to probe should do so on the generic class.
TEST_F(Annotations, ASubtypeClassAnswersItselfNullForMarkupAndAnErrorForAnotherSubtype)
{
    Tsl::CPtr<CPdfDictionary> link = Dict({{"Subtype", Name("Link")}});
    Tsl::CPtr<CLinkAnnotationDictImpl> typed = Wrap<CLinkAnnotationDictImpl>(link.Get());
    // The cast brings both sides to the same interface pointer, so the comparison shows that the
    // object returns itself and no second wrapper.
    EXPECT_EQ(typed->AsLinkAnnotationDict().Get(), static_cast<ILinkAnnotationDict*>(typed.Get()));
    // Asking whether an annotation is a markup annotation is no fault.
    EXPECT_FALSE(typed->AsMarkupAnnotationDict());
    // The const overload is a function of its own and has to give the same null, so it is called
    // through a const reference.
    const CLinkAnnotationDictImpl& constant = *typed;
    EXPECT_FALSE(constant.AsMarkupAnnotationDict());
    ExpectInternalError([&] { typed->AsPopupAnnotationDict(); });
    Tsl::CPtr<CPdfDictionary> widget = Dict({{"Subtype", Name("Widget")}});
    EXPECT_FALSE(Wrap<CWidgetAnnotationDictImpl>(widget.Get())->AsMarkupAnnotationDict());
    // The clone through the base interface is a link too.
    Tsl::CPtr<IAnnotationDict> copy;
    // The cast selects the Clone of the base interface, whose out parameter is a plain annotation
    // pointer. The down-cast of the copy then shows that the subtype survived the cloning.
    static_cast<IAnnotationDict*>(typed.Get())->Clone(copy);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->AsLinkAnnotationDict());
}

// A new object has to carry its subtype from the start, since the down-casts and later readers go
// by that entry. Each object is made by its registered name and asked straight away, before
// anything is set.
TEST_F(Annotations, NewSubtypeObjectsCarryTheirNamesAndAMovieItsSubtype)
{
    Tsl::CPtr<IMovieAnnotationDict> movie = New<IMovieAnnotationDict>(u"Typified.MovieAnnotationDict");
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->GetSubtype(), AnnotationDictSubtype_Movie);
    EXPECT_TRUE(movie->HasType());
    Tsl::CPtr<IWidgetAnnotationDict> widget = New<IWidgetAnnotationDict>(u"Typified.WidgetAnnotationDict");
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->GetSubtype(), AnnotationDictSubtype_Widget);
    Tsl::CPtr<IPopupAnnotationDict> popup = New<IPopupAnnotationDict>(u"Typified.PopupAnnotationDict");
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->GetSubtype(), AnnotationDictSubtype_Popup);
    // The generic class knows no subtype to write.
    Tsl::CPtr<IAnnotationDict> generic = New<IAnnotationDict>(u"Typified.AnnotationDict");
    ASSERT_TRUE(generic);
    // A new generic annotation still gets its Type, but its Subtype reads -1 until somebody sets
    // one.
    EXPECT_EQ(generic->GetSubtype(), -1);
    EXPECT_TRUE(generic->HasType());
}

// The key A can hold a bool or a dictionary, and the test takes it through absent, bool and
// dictionary in that order. After each step the accessor for the other form has to fall back on
// its default or on null.
TEST_F(Annotations, MovieActivationIsABoolOrADictionary)
{
    Tsl::CPtr<CPdfDictionary> movie = Dict({{"Subtype", Name("Movie")}});
    Tsl::CPtr<CMovieAnnotationDictImpl> typed = Wrap<CMovieAnnotationDictImpl>(movie.Get());
    EXPECT_EQ(typed->GetAKind(), 0);
    // Without the key the bool reads true, so GetAAsBool alone cannot tell an absent key from a
    // stored true; GetAKind can, with 0 for absent.
    EXPECT_TRUE(typed->GetAAsBool());
    EXPECT_FALSE(typed->GetAAsMovieActivationDict());
    typed->SetAAsBool(false);
    EXPECT_EQ(typed->GetAKind(), 8);
    EXPECT_FALSE(typed->GetAAsBool());
    EXPECT_TRUE(typed->CreateAAsMovieActivationDict(false));
    EXPECT_EQ(typed->GetAKind(), 2);
    // The dictionary has replaced the stored false. As a dictionary is no bool, the getter is back
    // at its default of true.
    EXPECT_TRUE(typed->GetAAsBool());
}

TEST_F(Annotations, AppearanceAlternativesAreToldApart)
{
    // N a single appearance, D a map of states held directly.
    Tsl::CPtr<CPdfValue> single = StreamRef(10);
    // The map is a direct dictionary with two states, and its local pointer is kept so that the
    // test can later see whether any call wrote into it.
    Tsl::CPtr<CPdfDictionary> states = Dict({{"Off", StreamRef(11)}, {"On", StreamRef(12)}});
    Tsl::CPtr<CPdfDictionary> appearance = Dict({{"N", single}, {"D", Tsl::CPtr<CPdfValue>(states.Get())}});
    Tsl::CPtr<CAppearanceStreamDictImpl> typed = Wrap<CAppearanceStreamDictImpl>(appearance.Get());

    // The kind is 2 for the single stream under N and also for the map under D further down, so it
    // cannot tell the two apart. The stream and state accessors have to look at the value
    // themselves.
    EXPECT_EQ(typed->GetNKind(), 2);
    EXPECT_TRUE(typed->GetNAsStream());
    EXPECT_TRUE(typed->GetNAsType1FormDict());
    EXPECT_EQ(typed->GetNStreamStateCount(), 0);
    // The keys of a stream's own dictionary, Length for instance, must not be offered as
    // appearance states. Creating a state is refused with null as well, so the single appearance
    // is not turned into a map.
    EXPECT_FALSE(typed->GetNStreamForState(Tsl::CString("Length")));
    EXPECT_FALSE(typed->CreateNStreamForState(Tsl::CString("On")));
    EXPECT_FALSE(typed->GetOrCreateNType1FormDictForState(Tsl::CString("On")));
    // Looking up a state by name gives null when there is none, but asking for a name by index
    // needs a valid index; with a count of 0 even index 0 is an internal error.
    ExpectInternalError([&] { typed->GetNStreamStateName(0); });

    EXPECT_EQ(typed->GetDKind(), 2);
    EXPECT_FALSE(typed->GetDAsStream());
    // Get-or-create gives null here and does not replace the map, since a new stream under D would
    // throw away the states Off and On.
    EXPECT_FALSE(typed->GetOrCreateDAsStream());
    EXPECT_FALSE(typed->GetDAsType1FormDict());
    EXPECT_FALSE(typed->GetOrCreateDAsType1FormDict(true));
    // The map of a check box never becomes a form.
    EXPECT_FALSE(states->HasKey(Tsl::CString("Subtype")));
    EXPECT_FALSE(states->HasKey(Tsl::CString("Type")));
    // D is still the very dictionary the test put in, neither copied nor moved to an object of its
    // own by the calls so far.
    EXPECT_EQ(appearance->Lookup(Tsl::CString("D")), static_cast<CPdfValue*>(states.Get()));
    EXPECT_EQ(typed->GetDStreamStateCount(), 2);
    EXPECT_EQ(typed->GetDStreamStateName(0), Tsl::CString("Off"));
    EXPECT_TRUE(typed->GetDStreamForState(Tsl::CString("On")));
    EXPECT_TRUE(typed->GetDType1FormDictForState(Tsl::CString("On")));
    // Reading On as a stream and as a form added no entry to the map, which still has only Off and
    // On.
    EXPECT_EQ(Count(*states), 2u);

    // A new state in the map: the map moves into an object of its own.
    EXPECT_TRUE(typed->CreateDStreamForState(Tsl::CString("Mixed")));
    // After this step D holds a reference where the direct map was, so the test goes on through
    // the typed object and no longer through the local pointer. The count goes from 2 to 3, and
    // back to 2 after the removal.
    EXPECT_EQ(appearance->Lookup(Tsl::CString("D"))->GetType(), PdfValueObjRef);
    EXPECT_EQ(typed->GetDStreamStateCount(), 3);
    typed->RemoveDStreamState(Tsl::CString("Mixed"));
    EXPECT_EQ(typed->GetDStreamStateCount(), 2);
}

TEST_F(Annotations, ACreatedFormAppearanceIsAlwaysAnIndirectStream)
{
    Tsl::CPtr<CPdfDictionary> appearance = Dict();
    Tsl::CPtr<CAppearanceStreamDictImpl> typed = Wrap<CAppearanceStreamDictImpl>(appearance.Get());
    // The argument false does not keep the form out of an object of its own: a PDF stream has to
    // be indirect, so N becomes a reference either way.
    Tsl::CPtr<IType1FormDict> form = typed->CreateNAsType1FormDict(false);
    ASSERT_TRUE(form);
    EXPECT_EQ(appearance->Lookup(Tsl::CString("N"))->GetType(), PdfValueObjRef);
    EXPECT_TRUE(form->GetStream());
    EXPECT_EQ(form->GetSubtype(), XObjectDictSubtype_Form);
    // The form and the plain stream are two views of the same entry, so N can be read as either
    // once it has been created.
    EXPECT_TRUE(typed->GetNAsStream());

    // R does not exist yet, so this one call has to create both the map and the state On inside
    // it.
    Tsl::CPtr<IType1FormDict> on = typed->CreateRType1FormDictForState(Tsl::CString("On"));
    ASSERT_TRUE(on);
    EXPECT_TRUE(on->GetStream());
    EXPECT_EQ(on->GetSubtype(), XObjectDictSubtype_Form);
    EXPECT_TRUE(typed->GetRStreamForState(Tsl::CString("On")));
    // A get-or-create keeps what is there.
    EXPECT_EQ(typed->GetOrCreateRType1FormDictForState(Tsl::CString("On"))->GetUniqueId(), on->GetUniqueId());
    // The first call finds no D and creates the stream; the second has to accept the stream it
    // finds.
    Tsl::CPtr<ITypifiedStream> down = typed->GetOrCreateDAsStream();
    ASSERT_TRUE(down);
    EXPECT_TRUE(typed->GetOrCreateDAsStream());
    EXPECT_EQ(typed->GetDKind(), 2);
}

TEST_F(Annotations, AppearanceCharacteristicsReadTheirRotation)
{
    Tsl::CPtr<CPdfDictionary> whole = Dict({{"R", Int(90)}});
    EXPECT_EQ(Wrap<CAppearanceCharacteristicsDictImpl>(whole.Get())->GetR(), 90);
    Tsl::CPtr<CPdfDictionary> real = Dict({{"R", Real(180.0)}});
    EXPECT_EQ(Wrap<CAppearanceCharacteristicsDictImpl>(real.Get())->GetR(), 180);
    Tsl::CPtr<CPdfDictionary> half = Dict({{"R", Real(90.5)}, {"BC", Numbers({1, 0, 0})}});
    Tsl::CPtr<CAppearanceCharacteristicsDictImpl> typed = Wrap<CAppearanceCharacteristicsDictImpl>(half.Get());
    EXPECT_EQ(typed->GetR(), 0);
    typed->SetR(270);
    // The setter stores an integer, so the real 90.5 is replaced in kind as well as in value.
    EXPECT_EQ(half->Lookup(Tsl::CString("R"))->GetType(), PdfValueInt);
    EXPECT_EQ(typed->GetR(), 270);
    typed->SetBCAt(2, 0.5);
    EXPECT_EQ(typed->GetBCAt(2), 0.5);
    // BC has three elements, so index 2 in the lines above is the last valid one, and removing
    // index 3 is an internal error.
    ExpectInternalError([&] { typed->RemoveBCAt(3); });
}

TEST_F(Annotations, TheLinkDestinationFollowsADictionaryAndKeepsWhatIsThere)
{
    // The destination is reached in steps: Dest is a dictionary, its D is a reference to object
    // 20, and that object is the array. Its first element is the integer 0 and no page reference,
    // which makes the kind a page number.
    Tsl::CPtr<CPdfValue> target = Ref(20, Array({Int(0), Name("Fit")}));
    Tsl::CPtr<CPdfDictionary> held = Dict({{"D", target}});
    Tsl::CPtr<CPdfDictionary> link = Dict({{"Subtype", Name("Link")}, {"Dest", Tsl::CPtr<CPdfValue>(held.Get())}});
    Tsl::CPtr<CLinkAnnotationDictImpl> typed = Wrap<CLinkAnnotationDictImpl>(link.Get());
    Tsl::CPtr<ITypifiedDestination> destination = typed->GetDest();
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->GetKind(), DestinationKindPageNumber);
    // Get-or-create has to follow the same path as the plain getter; if it missed the dictionary
    // form, it would put a new destination over the one that is there.
    EXPECT_EQ(typed->GetOrCreateDest()->GetKind(), DestinationKindPageNumber);

    Tsl::CPtr<CPdfDictionary> numbered = Dict({{"Dest", Int(7)}});
    Tsl::CPtr<CLinkAnnotationDictImpl> wrong = Wrap<CLinkAnnotationDictImpl>(numbered.Get());
    // A Dest of the wrong kind reads as null, but get-or-create fails with an invalid file error,
    // because creating would mean overwriting the file's value. The integer is still in place
    // afterwards.
    EXPECT_FALSE(wrong->GetDest());
    ExpectCheckError(ErrorTest::InvalidFile, [&] { wrong->GetOrCreateDest(); });
    EXPECT_EQ(numbered->Lookup(Tsl::CString("Dest"))->GetType(), PdfValueInt);

    Tsl::CPtr<CPdfDictionary> absent = Dict();
    Tsl::CPtr<CLinkAnnotationDictImpl> fresh = Wrap<CLinkAnnotationDictImpl>(absent.Get());
    EXPECT_TRUE(fresh->GetOrCreateDest());
    // Only when the key is absent does the call write something, and what it writes is a
    // destination array.
    EXPECT_EQ(absent->Lookup(Tsl::CString("Dest"))->GetType(), PdfValueArray);
}

TEST_F(Annotations, QuadrilateralsKeepTheArrayOrderAndAppendAfterTheLastWholeOne)
{
    // A quadrilateral takes eight numbers, so ten numbers make one whole quadrilateral and leave 9
    // and 10 over.
    Tsl::CPtr<CPdfDictionary> link = Dict({{"QuadPoints", Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})}});
    Tsl::CPtr<CLinkAnnotationDictImpl> typed = Wrap<CLinkAnnotationDictImpl>(link.Get());
    EXPECT_EQ(typed->GetQuadPointsCount(), 1);
    CPdfQuadrilateral quad;
    ASSERT_TRUE(typed->GetQuadPointsAt(0, quad));
    // The points are filled in array order, two numbers each: P1 takes indexes 0 and 1, P3 takes 4
    // and 5, so its Y is 6, and P4 starts at index 6 with 7.
    EXPECT_EQ(quad.P1.X, 1.0);
    EXPECT_EQ(quad.P3.Y, 6.0);
    EXPECT_EQ(quad.P4.X, 7.0);
    // The two left-over numbers are no quadrilateral. Reading at index 1 answers false and raises
    // no error.
    EXPECT_FALSE(typed->GetQuadPointsAt(1, quad));
    CPdfQuadrilateral added;
    added.P1 = {11, 12};
    added.P2 = {13, 14};
    added.P3 = {15, 16};
    added.P4 = {17, 18};
    // The new numbers go in at index 8, right after the one whole quadrilateral, and push the
    // left-over pair to 16 and 17, which gives 10 + 8 = 18. Added at the very end they would start
    // at index 10, and the second group of eight would begin with 9 and 10.
    typed->AppendQuadPoints(added);
    const CPdfArray* numbers = link->Lookup(Tsl::CString("QuadPoints"))->AsArray();
    ASSERT_EQ(numbers->GetSize(), 18);
    EXPECT_EQ(numbers->GetNumberAt(8), 11.0);
    EXPECT_EQ(numbers->GetNumberAt(15), 18.0);
    EXPECT_EQ(numbers->GetNumberAt(16), 9.0);
    EXPECT_EQ(typed->GetQuadPointsCount(), 2);
    ASSERT_TRUE(typed->GetQuadPointsAt(1, quad));
    EXPECT_EQ(quad.P4.Y, 18.0);
    // Removing takes out all eight numbers of the first quadrilateral, so the appended one moves
    // to index 0 and its P1 starts with 11.
    typed->RemoveQuadPointsAt(0);
    ASSERT_TRUE(typed->GetQuadPointsAt(0, quad));
    EXPECT_EQ(quad.P1.X, 11.0);
}

TEST_F(Annotations, TheWidgetKeysAndAnOptionalPaperMetaData)
{
    Tsl::CPtr<CPdfDictionary> widget =
        Dict({{"Subtype", Name("Widget")}, {"H", Name("T")}, {"Q", Real(1.0)}, {"RV", Tsl::CPtr<CPdfValue>(values.String("abc").Get())}});
    Tsl::CPtr<CWidgetAnnotationDictImpl> typed = Wrap<CWidgetAnnotationDictImpl>(widget.Get());
    EXPECT_EQ(typed->GetH(), WidgetAnnotationDictH_T);
    EXPECT_EQ(typed->GetQ(), 1); // a real that holds a whole number
    EXPECT_EQ(typed->GetRVKind(), 4);
    // The same string can be read as text and as raw bytes, and neither read changes the entry.
    EXPECT_EQ(typed->GetRVAsText(), Tsl::CUnicodeString(u"abc"));
    CByteArray bytes;
    EXPECT_TRUE(typed->GetRVAsBytes(bytes));
    EXPECT_EQ(Text(bytes), "abc");
    EXPECT_FALSE(typed->HasPMD());
    EXPECT_FALSE(typed->GetPMD());
    // PMD is created and removed again to show that the removal deletes the key. The final count
    // of 4 is Subtype, H, Q and RV, the same as at the start.
    EXPECT_TRUE(typed->CreatePMD(false));
    EXPECT_TRUE(typed->HasPMD());
    typed->RemovePMD();
    EXPECT_FALSE(typed->HasPMD());
    EXPECT_EQ(Count(*widget), 4u);
}

TEST_F(Annotations, TrapNetworkStatesAndTheVersionArray)
{
    Tsl::CPtr<CPdfDictionary> trap = Dict({{"AnnotStates", Array({Name("Off"), Name("On"), Name("N")})}});
    Tsl::CPtr<CTrapNetworkAnnotationDictImpl> typed = Wrap<CTrapNetworkAnnotationDictImpl>(trap.Get());
    EXPECT_EQ(typed->GetAnnotStatesCount(), 3);
    EXPECT_EQ(typed->GetAnnotStatesAt(0), TrapNetworkAnnotationDictAnnotStates_Off);
    // N is not among the known states, so it reads as -1 but still counts as one of the three
    // elements.
    EXPECT_EQ(typed->GetAnnotStatesAt(2), -1);
    EXPECT_EQ(typed->GetLastModifiedAsText(), Tsl::CUnicodeString());
    EXPECT_EQ(typed->GetFontFauxingKind(), 0);
    // GetVersion gives an object even though the dictionary has no Version entry. It is a view
    // that starts with a count of 0 and writes through to the dictionary: after one insert the
    // annotation's own count is 1.
    Tsl::CPtr<INetworkAnnotationVersion> version = typed->GetVersion();
    ASSERT_TRUE(version);
    EXPECT_EQ(version->GetCount(), 0);
    // Index 0 equals the count of the empty array, so inserting at the end position is allowed.
    EXPECT_TRUE(version->InsertNewStreamAt(0));
    EXPECT_EQ(typed->GetVersionCount(), 1);
    EXPECT_TRUE(version->GetStreamAt(0));
    EXPECT_TRUE(typed->AppendNewFontFauxingAsType1FontDict(false));
    EXPECT_EQ(typed->GetFontFauxingAsType1FontDictCount(), 1);
}

// The elements come from different places on purpose: two newly created dictionaries, a plain
// object of the document, and a stream that already belongs to the version array of another
// annotation.
TEST_F(Annotations, TheTrapNetworkVersionArrayAddsEachKindOfElement)
{
    Tsl::CPtr<CPdfDictionary> trap = Dict({{"Subtype", Name("TrapNet")}});
    Tsl::CPtr<CTrapNetworkAnnotationDictImpl> typed = Wrap<CTrapNetworkAnnotationDictImpl>(trap.Get());
    Tsl::CPtr<INetworkAnnotationVersion> version = typed->GetVersion();
    ASSERT_TRUE(version);

    Tsl::CPtr<IResourceDict> resources = New<IResourceDict>(u"Typified.ResourceDict");
    ASSERT_TRUE(resources);
    CPdfObject* font = AddObject(20, Dict({{"Type", Name("Font")}}));
    Tsl::CPtr<CPdfDictionary> holder = Dict();
    Tsl::CPtr<CTrapNetworkAnnotationDictImpl> other = Wrap<CTrapNetworkAnnotationDictImpl>(holder.Get());
    // The stream is made through a second annotation, so adding it below must refer to the
    // existing object and must not make a new one.
    Tsl::CPtr<ITypifiedStream> stream = other->GetVersion()->InsertNewStreamAt(0);
    ASSERT_TRUE(stream);
    Tsl::CPtr<IOPIVersionDict> opi = New<IOPIVersionDict>(u"Typified.OPIVersionDict");
    ASSERT_TRUE(opi);

    version->AddResourceDict(resources.Get());
    version->AddObject(font);
    version->AddStream(stream.Get());
    version->AddOPIVersionDict(opi.Get());
    EXPECT_EQ(version->GetCount(), 4);
    EXPECT_EQ(typed->GetVersionCount(), 4);

    // The dictionary holds them in the order added: the new resource
    // dictionary, references to the object and to the stream, and the OPI
    // dictionary.
    const CPdfValue* stored = ValueAt(*trap, "Version");
    // The raw array is examined beside the typed view, because the typed getters alone would not
    // show whether an element was stored as a reference or directly.
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->GetType(), PdfValueArray);
    const CPdfArray& elements = *stored->AsArray();
    ASSERT_EQ(elements.GetSize(), 4u);
    ASSERT_TRUE(version->GetResourceDictAt(0));
    // Identity is compared by unique id, as the getter may answer with another wrapper object
    // around the same dictionary.
    EXPECT_EQ(Tsl::CheckedCast<CTypifiedItem>(version->GetResourceDictAt(0).Get())->GetUniqueId(),
              Tsl::CheckedCast<CTypifiedItem>(resources.Get())->GetUniqueId());
    EXPECT_EQ(elements.GetAt(1)->GetType(), PdfValueObjRef);
    EXPECT_EQ(elements.GetAt(2)->GetType(), PdfValueObjRef);
    EXPECT_EQ(version->GetObjectAt(1).Get(), static_cast<IPdfObject*>(font));
    EXPECT_TRUE(version->GetStreamAt(2));
    // Both typed streams lead to the same underlying object, which shows that the stream was
    // shared and not copied.
    EXPECT_EQ(version->GetStreamAt(2)->GetObject().Get(), stream->GetObject().Get());
    ASSERT_TRUE(version->GetOPIVersionDictAt(3));
    EXPECT_EQ(Tsl::CheckedCast<CTypifiedItem>(version->GetOPIVersionDictAt(3).Get())->GetUniqueId(),
              Tsl::CheckedCast<CTypifiedItem>(opi.Get())->GetUniqueId());
}

TEST_F(Annotations, SmallDictionariesReadTheirDefaults)
{
    Tsl::CPtr<CPdfDictionary> border = Dict({{"S", Name("Solid")}});
    Tsl::CPtr<CBorderStyleDictImpl> style = Wrap<CBorderStyleDictImpl>(border.Get());
    EXPECT_EQ(style->GetW(), 1.0);
    // The table holds short names such as I, so the word Solid is unknown and reads as -1, while
    // the absent width W falls back on 1.0.
    EXPECT_EQ(style->GetS(), -1);
    style->SetS(BorderStyleDictS_I);
    EXPECT_EQ(NameAt(*border, "S"), "I");
    // A matrix needs six numbers and this one has five, so none of them is used: element 0 reads 1
    // and not 2, and element 4 reads 0 and not 5.
    Tsl::CPtr<CPdfDictionary> fixed = Dict({{"Matrix", Numbers({2, 0, 0, 2, 5})}});
    Tsl::CPtr<CFixedPrintDictImpl> print = Wrap<CFixedPrintDictImpl>(fixed.Get());
    const CPdfMatrix identity = print->GetMatrix();
    EXPECT_EQ(identity.Elements[0], 1.0);
    EXPECT_EQ(identity.Elements[3], 1.0);
    EXPECT_EQ(identity.Elements[4], 0.0);
    EXPECT_EQ(print->GetH(), 0.0);
}

} // namespace
