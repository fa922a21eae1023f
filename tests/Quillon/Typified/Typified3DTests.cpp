// The generated 3D and rich media dictionaries: their registered names and
// key tables, the kind names new items carry, the colour and orientation
// arrays of render modes and cross sections, the two forms of a 3D
// annotation's artwork, a file of 3D and rich media annotations walked by
// quillon-dicts, and annotations made here that qpdf checks and that read
// back as they were built.
#include "DictsWalk.h"
#include "ErrorTestSupport.h"
#include "PdfTextBuilder.h"
#include "ReadPurityTestSupport.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Typified.Enumerations.h"
#include "Typified.3DActivationDictImpl.h"
#include "Typified.3DAngularDimensionMeasurementDictImpl.h"
#include "Typified.3DAnimationStyleDictImpl.h"
#include "Typified.3DAnnotationDictImpl.h"
#include "Typified.3DBackgroundDictImpl.h"
#include "Typified.3DCommentNoteMeasurementDictImpl.h"
#include "Typified.3DCrossSectionDictImpl.h"
#include "Typified.3DLightningSchemeDictImpl.h"
#include "Typified.3DLinearDimensionMeasurementDictImpl.h"
#include "Typified.3DMeasurementDictImpl.h"
#include "Typified.3DNodeDictImpl.h"
#include "Typified.3DPerpendicularDimensionMeasurementDictImpl.h"
#include "Typified.3DRadialDimensionMeasurementDictImpl.h"
#include "Typified.3DReferenceDictImpl.h"
#include "Typified.3DRenderModeDictImpl.h"
#include "Typified.3DStreamDictImpl.h"
#include "Typified.3DUnitsDictImpl.h"
#include "Typified.3DViewDictImpl.h"
#include "Typified.CuePointDictImpl.h"
#include "Typified.External3DMarkupDataDictImpl.h"
#include "Typified.ExternalProjectionAnnotationDataDictImpl.h"
#include "Typified.ProjectionDictImpl.h"
#include "Typified.RichMediaActivationDictImpl.h"
#include "Typified.RichMediaAnimationDictImpl.h"
#include "Typified.RichMediaCommandDictImpl.h"
#include "Typified.RichMediaConfigurationDictImpl.h"
#include "Typified.RichMediaContentDictImpl.h"
#include "Typified.RichMediaDeactivationDictImpl.h"
#include "Typified.RichMediaInstanceDictImpl.h"
#include "Typified.RichMediaParamsDictImpl.h"
#include "Typified.RichMediaPositionDictImpl.h"
#include "Typified.RichMediaPresentationDictImpl.h"
#include "Typified.RichMediaSettingsDictImpl.h"
#include "Typified.RichMediaWindowDictImpl.h"
#include "Typified.RuchMedia3DViewDictImpl.h"
#include "Typified.ViewParamsDictImpl.h"
#include "Typified.RichMediaAnnotationDictImpl.h"
#include "Typified.StreamDictImpl.h"
#include "Typified.AnnotationDictImpl.h"
#include "Typified.FileSpecificationDict.h"
#include "Typified.NameTreeNode.h"
#include "Typified.PageObject.h"
#include "Typified.UnorderedNameNumberArray.h"
#include "Typified.UnorderedNumberNullArray.h"
#include "TypifiedTestSupport.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ErrorTest::ExpectInternalError;

using TRegistered = TypifiedTest::TRegisteredWithKeys;

// Pins down the typed classes for 3D and rich media dictionaries from three sides: against a fixed
// table, against dictionaries built in memory, and against whole files. The table returned here
// drives the first test, where names become objects through Tsl::CreateObject. The ThreeD tests
// create items through the typed factory or wrap a dictionary, then compare what the typed calls
// report with the raw dictionary beneath. The ThreeDFile tests share ThreeDFixture, a PDF written
// out by hand whose object numbers ReadThroughTheClasses relies on. The last test goes the other
// way: it builds with the setters, saves, and reads the saved bytes back.
const std::vector<TRegistered>& Registered()
{
    // Each row holds a registered name, a predicate for the interface the created object must
    // have, and the expected key table as text. Derived classes repeat their base's keys after
    // their own: the five dimension and comment measurements end with the Type, Subtype and TRL of
    // 3DMeasurementDict, and RuchMedia3DViewDict puts Snapshot and Params before the full
    // 3DViewDict list. A key added to a base therefore has to be added to those rows too.
    static const std::vector<TRegistered> table = {
        {u"Typified.3DBackgroundDict", &IsA<I3DBackgroundDict>, "Type:0 Subtype:0 CS:0 C:0 EA:0 "},
        {u"Typified.3DLightningSchemeDict", &IsA<I3DLightningSchemeDict>, "Type:0 Subtype:0r "},
        {u"Typified.3DRenderModeDict", &IsA<I3DRenderModeDict>, "Type:0 Subtype:0r AC:0 FC:0 O:0 CV:0 "},
        {u"Typified.3DCrossSectionDict", &IsA<I3DCrossSectionDict>, "Type:0 C:0 O:0r PO:0 PC:0 IV:0 IC:0 ST:8 SC:8 "},
        {u"Typified.ProjectionDict", &IsA<IProjectionDict>, "Subtype:0r CS:0 F:0 N:0 FOV:0 PS:0 OS:0 OB:0 "},
        {u"Typified.3DNodeDict", &IsA<I3DNodeDict>, "Type:0 N:8r O:0 V:0 M:0 Instance:8 Data:8 RM:8 "},
        {u"Typified.3DMeasurementDict", &IsA<I3DMeasurementDict>, "Type:8 Subtype:8r TRL:8 "},
        {u"Typified.3DViewDict", &IsA<I3DViewDict>,
         "Type:0 XN:0r IN:0 MS:0 MA:8 C2W:0 U3DPath:0 CO:0 P:0 O:0 BG:0 RM:7 LS:7 SA:7 NA:0 NR:7 "},
        {u"Typified.3DAnimationStyleDict", &IsA<I3DAnimationStyleDict>, "Type:0 Subtype:0 PC:0 TM:0 "},
        {u"Typified.3DStreamDict", &IsA<I3DStreamDict>,
         "Type:0 Subtype:8r VA:0 DV:0 Resources:0 OnInstantiate:0 AN:7 Length:0r Filter:0 DecodeParms:0 F:2 FFilter:2 FDecodeParms:2 DL:5 "},
        {u"Typified.3DReferenceDict", &IsA<I3DReferenceDict>, "Type:0 3DD:0r "},
        {u"Typified.3DUnitsDict", &IsA<I3DUnitsDict>, "TSm:8 TSn:8 TU:8 USm:8 USn:8 UU:8 DSm:8 DSn:8 DU:8 "},
        {u"Typified.3DActivationDict", &IsA<I3DActivationDict>,
         "A:0 AIS:0 D:0 DIS:0 TB:7 NP:7 Style:8 Window:8 Transparent:8 "},
        {u"Typified.3DAnnotationDict", &IsA<I3DAnnotationDict>,
         "3DD:0r 3DV:0 3DA:0 3DI:0 3DB:0 3DU:8 Type:0 Subtype:0r Rect:0r Contents:0 P:0 NM:4 M:1 F:1 AP:2 AS:2 Border:0 C:1 StructParent:3 OC:5 AF:8 ca:8 CA:8 BM:8 Page:0 BS:0 "},
        {u"Typified.External3DMarkupDataDict", &IsA<IExternal3DMarkupDataDict>,
         "Type:0r Subtype:0r 3DA:0r 3DV:0r MD5:0 "},
        {u"Typified.3DAngularDimensionMeasurementDict", &IsA<I3DAngularDimensionMeasurementDict>,
         "AP:8r A1:8r D1:8r N1:8 A2:8r D2:8r N2:8 TP:8r TX:8r TY:8r TS:8 C:8 V:8r P:8 UT:8 DR:8 S:8 Type:8 Subtype:8r TRL:8 "},
        {u"Typified.3DLinearDimensionMeasurementDict", &IsA<I3DLinearDimensionMeasurementDict>,
         "AP:8r N1:8 A2:8r N2:8 TY:8r TS:8 C:8 V:8r U:8r P:8 UT:8 S:8 Type:8 Subtype:8r TRL:8 "},
        {u"Typified.3DPerpendicularDimensionMeasurementDict", &IsA<I3DPerpendicularDimensionMeasurementDict>,
         "AP:8r A1:8r N1:8 A2:8r N2:8 D1:8r TP:8r TY:8r TS:8 C:8 V:8r U:8r P:8 UT:8 S:8 Type:8 Subtype:8r TRL:8 "},
        {u"Typified.3DRadialDimensionMeasurementDict", &IsA<I3DRadialDimensionMeasurementDict>,
         "AP:8r A1:8r A2:8r N2:8 A3:8 A4:8 TP:8r TX:8r TY:8r EL:8 TS:8 C:8 V:8r U:8r P:8 UT:8 SC:8 R:8 S:8 Type:8 Subtype:8r TRL:8 "},
        {u"Typified.3DCommentNoteMeasurementDict", &IsA<I3DCommentNoteMeasurementDict>,
         "A1:8r N1:8 TP:8r TB:8 TS:8 C:8 UT:8 S:8 Type:8 Subtype:8r TRL:8 "},
        {u"Typified.ExternalProjectionAnnotationDataDict", &IsA<IExternalProjectionAnnotationDataDict>,
         "Type:8r Subtype:8r M3DREF:8r "},
        {u"Typified.CuePointDict", &IsA<ICuePointDict>, "Type:8 Subtype:8 Time:8r A:8r "},
        {u"Typified.RichMediaContentDict", &IsA<IRichMediaContentDict>, "Type:8 Assets:8 Views:8 "},
        {u"Typified.RichMediaSettingsDict", &IsA<IRichMediaSettingsDict>, "Type:8 Activation:8 Deactivation:8 "},
        {u"Typified.RichMediaActivationDict", &IsA<IRichMediaActivationDict>,
         "Type:8 Condition:8 Animation:8 View:8 Configuration:8 "},
        {u"Typified.RichMediaDeactivationDict", &IsA<IRichMediaDeactivationDict>, "Type:8 Condition:8 "},
        {u"Typified.RichMediaAnimationDict", &IsA<IRichMediaAnimationDict>, "Type:8 Subtype:8 PlayCount:8 Speed:8 "},
        {u"Typified.RichMediaConfigurationDict", &IsA<IRichMediaConfigurationDict>,
         "Type:8 Subtype:8 Name:8 Instances:8 "},
        {u"Typified.RichMediaInstanceDict", &IsA<IRichMediaInstanceDict>, "Type:8 Subtype:8r Asset:8r "},
        {u"Typified.RichMediaParamsDict", &IsA<IRichMediaParamsDict>,
         "Type:8 FlashVars:8 Binding:8 BindingMaterialName:8 CuePoints:8 Settings:0 "},
        {u"Typified.RichMediaCommandDict", &IsA<IRichMediaCommandDict>, "Type:8 C:8r A:8 "},
        {u"Typified.RichMediaWindowDict", &IsA<IRichMediaWindowDict>, "Type:8 Width:8 Height:8 Position:8 "},
        {u"Typified.RichMediaPositionDict", &IsA<IRichMediaPositionDict>,
         "Type:8 HAlign:8 VAlign:8 HOffset:8 VOffset:8 "},
        {u"Typified.RichMediaPresentationDict", &IsA<IRichMediaPresentationDict>,
         "Type:8 Style:8 Window:8 Transparent:8 NavigationPane:8 Toolbar:8 PassContextClick:8 "},
        {u"Typified.RuchMedia3DViewDict", &IsA<IRuchMedia3DViewDict>,
         "Snapshot:8 Params:8 Type:0 XN:0r IN:0 MS:0 MA:8 C2W:0 U3DPath:0 CO:0 P:0 O:0 BG:0 RM:7 LS:7 SA:7 NA:0 NR:7 "},
        {u"Typified.ViewParamsDict", &IsA<IViewParamsDict>, "Instance:8r Data:8r "},
    };
    // The table is a function-local static, so it is built on the first call and later calls
    // return the same object; the reference stays valid until the program ends.
    return table;
}

TEST(Typified3D, EachRegisteredNameCreatesItsClassWithItsKeyTable)
{
    // The count guards the table itself: a row dropped by mistake would otherwise just mean one
    // class fewer is tested. Change it together with the rows.
    ASSERT_EQ(Registered().size(), 36u);
    ExpectEachNameCreatesItsClassWithItsKeys(Registered());
    // A kind's name creates that kind, not its base's other kinds.
    Tsl::CPtr<Tsl::IObject> linear = Tsl::CreateObject(Tsl::CUnicodeString(u"Typified.3DLinearDimensionMeasurementDict"));
    // The two kinds share the measurement base, so a factory that returned a sibling kind could
    // still pass a test against the base interface. Asking for the radial interface on a linear
    // object tells them apart.
    EXPECT_FALSE(IsA<I3DRadialDimensionMeasurementDict>(linear.Get()));
    Tsl::CPtr<Tsl::IObject> view = Tsl::CreateObject(Tsl::CUnicodeString(u"Typified.3DViewDict"));
    // This is the same check between a base and its extension: RuchMedia3DViewDict has the keys of
    // a 3D view and more, so a plain view must not present itself as one.
    EXPECT_FALSE(IsA<IRuchMedia3DViewDict>(view.Get()));
}

// Fixture for the tests that work on items in memory. GoogleTest constructs a new one for each
// TEST_F, so an item changed in one test cannot influence another.
class ThreeD : public ::testing::Test, public CTypifiedDocument {
protected:
    template <class I> Tsl::CPtr<I> New(const char16_t* name)
    {
        Tsl::CPtr<ITypifiedItem> item;
        Factory()->CreateTypifiedNew(item, Tsl::CUnicodeString(name));
        return Tsl::CPtr<I>(dynamic_cast<I*>(item.Get()));
    }
    // Gives the raw dictionary beneath a typed item, by way of the implementation class. It
    // returns a reference and not a copy, so a test can use it both to see what a setter stored
    // and to plant a value that the typed setters would not write. The item must have a
    // dictionary, since the pointer is dereferenced unchecked.
    static CPdfDictionary& DictionaryOf(ITypifiedItem* item)
    {
        return *Tsl::CheckedCast<CTypifiedItem>(item)->GetDictionary();
    }
    // Wraps a real number as the general value type, so that it can stand beside names and
    // integers in one Array list.
    static Tsl::CPtr<CPdfValue> Num(double value) { return Tsl::CPtr<CPdfValue>(ValueTest::CValues::Real(value).Get()); }
};

TEST_F(ThreeD, NewItemsCarryTheStandardsKindNamesAndReadsWriteNone)
{
    // The lighting scheme keeps its registered name but writes the standard's Type.
    Tsl::CPtr<I3DLightningSchemeDict> lighting = New<I3DLightningSchemeDict>(u"Typified.3DLightningSchemeDict");
    // The assertion is fatal on purpose: the lines below dereference the pointer, so going on with
    // null would crash the run in place of reporting a failure.
    ASSERT_TRUE(lighting);
    EXPECT_EQ(NameAt(DictionaryOf(lighting.Get()), "Type"), "3DLightingScheme");
    lighting->SetSubtype(T3DLightningSchemeDictSubtype_CAD);
    EXPECT_EQ(NameAt(DictionaryOf(lighting.Get()), "Subtype"), "CAD");
    Tsl::CPtr<I3DBackgroundDict> background = New<I3DBackgroundDict>(u"Typified.3DBackgroundDict");
    EXPECT_EQ(NameAt(DictionaryOf(background.Get()), "Type"), "3DBG");
    // A new background gets its Subtype as well as its Type at creation, with no setter called.
    // The lighting scheme above differs: its Subtype is set by the test before it is checked.
    EXPECT_EQ(NameAt(DictionaryOf(background.Get()), "Subtype"), "SC");
    Tsl::CPtr<IRichMediaParamsDict> params = New<IRichMediaParamsDict>(u"Typified.RichMediaParamsDict");
    EXPECT_EQ(NameAt(DictionaryOf(params.Get()), "Type"), "RichMediaParams");
    Tsl::CPtr<IRichMediaPresentationDict> presentation =
        New<IRichMediaPresentationDict>(u"Typified.RichMediaPresentationDict");
    EXPECT_EQ(NameAt(DictionaryOf(presentation.Get()), "Type"), "RichMediaPresentation");
    Tsl::CPtr<IProjectionDict> projection = New<IProjectionDict>(u"Typified.ProjectionDict");
    // A projection has no Type key in its table, and its Subtype is not filled in at creation, so
    // the new dictionary is still empty. The caller has to set the Subtype itself.
    EXPECT_EQ(DictionaryOf(projection.Get()).GetCount(), 0);

    // A lighting scheme of a file, read: nothing is added.
    Tsl::CPtr<CPdfDictionary> found = Dict({{"Subtype", Name("Night")}});
    // Wrap puts the implementation class over a dictionary that already exists, as happens when a
    // file is read, whereas New goes through creation, which writes the kind names.
    Tsl::CPtr<C3DLightningSchemeDictImpl> read = Wrap<C3DLightningSchemeDictImpl>(found.Get());
    EXPECT_EQ(read->GetSubtype(), T3DLightningSchemeDictSubtype_Night);
    EXPECT_FALSE(read->HasType());
    // The count is checked besides HasType because it also catches a key other than Type that a
    // read might have added.
    EXPECT_EQ(found->GetCount(), 1);
}

TEST_F(ThreeD, RenderModesAndAnimationStylesNameTheStandardsKinds)
{
    // The order of the names is the numeric order of the enumerators, because the loop casts its
    // counter to the enum. For example, value 4 must write BoundingBox and value 14
    // ShadedIllustration. An enumerator inserted in the middle shifts the names after it and needs
    // the same insertion here.
    const char* const modes[] = {"Solid", "SolidWireframe", "Transparent", "TransparentWireframe", "BoundingBox",
                                 "TransparentBoundingBox", "TransparentBoundingBoxOutline", "Wireframe",
                                 "ShadedWireframe", "HiddenWireframe", "Vertices", "ShadedVertices", "Illustration",
                                 "SolidOutline", "ShadedIllustration"};
    Tsl::CPtr<I3DRenderModeDict> mode = New<I3DRenderModeDict>(u"Typified.3DRenderModeDict");
    ASSERT_TRUE(mode);
    for (int value = 0; value < 15; ++value) {
        mode->SetSubtype(static_cast<T3DRenderModeDictSubtype>(value));
        EXPECT_EQ(NameAt(DictionaryOf(mode.Get()), "Subtype"), modes[value]);
        // The getter is compared with the plain counter, so both directions of the mapping are
        // tested: number to name in the dictionary, and name back to the number.
        EXPECT_EQ(mode->GetSubtype(), value);
    }
    // The name is planted in the raw dictionary because the setter takes an enumerator and has
    // none for it. It replaces the ShadedIllustration that the loop left behind.
    DictionaryOf(mode.Get()).SetAt(Tsl::CString("Subtype"), values.Name("Cartoon").Get());
    // A name outside the known list reads as -1 and not as the first enumerator. Since 0 means
    // Solid, a caller can tell an unknown mode from a solid one.
    EXPECT_EQ(mode->GetSubtype(), -1);
    // Nothing in this test sets O or CV, so these are the values that the getters report for a
    // mode whose opacity and crease value were left alone.
    EXPECT_DOUBLE_EQ(mode->GetO(), 0.5);
    EXPECT_DOUBLE_EQ(mode->GetCV(), 45.0);

    const char* const styles[] = {"None", "Linear", "Oscillating"};
    Tsl::CPtr<I3DAnimationStyleDict> style = New<I3DAnimationStyleDict>(u"Typified.3DAnimationStyleDict");
    ASSERT_TRUE(style);
    // The same two-way check as for the render modes: values 0, 1 and 2 must write None, Linear
    // and Oscillating in that order.
    for (int value = 0; value < 3; ++value) {
        style->SetSubtype(static_cast<T3DAnimationStyleDictSubtype>(value));
        EXPECT_EQ(NameAt(DictionaryOf(style.Get()), "Subtype"), styles[value]);
        EXPECT_EQ(style->GetSubtype(), value);
    }
    // TM was not set here either; an animation style reports a time multiplier of 1 until one is
    // given.
    EXPECT_DOUBLE_EQ(style->GetTM(), 1.0);
}

TEST_F(ThreeD, TheFaceColourArrayIsCountedRemovedFromAndReplaced)
{
    Tsl::CPtr<CPdfDictionary> found =
        Dict({{"Subtype", Name("Solid")},
              {"FC", Array({Name("DeviceRGB"), ValueTest::CValues::Int(1), Num(0.5), ValueTest::CValues::Int(0)})}});
    // The item works on the dictionary it wraps, not on a copy. That is what lets the rest of the
    // test change the array through the item and look for the result in the dictionary.
    Tsl::CPtr<C3DRenderModeDictImpl> mode = Wrap<C3DRenderModeDictImpl>(found.Get());
    EXPECT_EQ(mode->GetFCCount(), 4);
    // The index counts the colour space name as element 0, so index 2 is the second number:
    // [/DeviceRGB 1 0.5 0] becomes [/DeviceRGB 1 0].
    mode->RemoveFCAt(2);
    EXPECT_EQ(mode->GetFCCount(), 3);
    // Comparing the text of the whole dictionary shows that the other elements kept their order
    // and number types, and that Subtype was not disturbed.
    EXPECT_EQ(Text(found.Get()),
              Text(Dict({{"Subtype", Name("Solid")},
                         {"FC", Array({Name("DeviceRGB"), ValueTest::CValues::Int(1), ValueTest::CValues::Int(0)})}})
                       .Get()));
    Tsl::CPtr<IUnorderedNameNumberArray> face = mode->GetFC();
    ASSERT_TRUE(face);
    EXPECT_EQ(face->GetCount(), 3);
    // What was element 3 has moved down to index 2. It is stored as an integer, and the number
    // getter still returns it as a double.
    EXPECT_DOUBLE_EQ(face->GetNumberAt(2), 0.0);

    // Another mode's array replaces the whole value.
    Tsl::CPtr<I3DRenderModeDict> other = New<I3DRenderModeDict>(u"Typified.3DRenderModeDict");
    ASSERT_TRUE(other);
    // GetFC is called anew for each addition, on a mode for which no colour was set. Both
    // additions must reach the same stored array, which the count of 2 confirms; an array detached
    // from the mode would lose them.
    other->GetFC()->AddName(Tsl::CString("DeviceGray"));
    other->GetFC()->AddNumber(0.25);
    EXPECT_EQ(other->GetFCCount(), 2);
    mode->SetFC(other->GetFC().Get());
    EXPECT_EQ(mode->GetFCCount(), 2);
    // The new value has two elements where the old had three, so a copy made element by element
    // over the old array would leave the last 0 behind and fail here.
    EXPECT_EQ(Text(found.Get()),
              Text(Dict({{"Subtype", Name("Solid")}, {"FC", Array({Name("DeviceGray"), Num(0.25)})}}).Get()));
    // FC may be a name or an array, and the kind tells a caller which of the two getters applies.
    // After SetFC it must report the array form.
    EXPECT_EQ(mode->GetFCKind(), static_cast<std::int32_t>(PdfValueArray));
    // A null array removes the key; the count of an absent key is 0.
    mode->SetFC(nullptr);
    EXPECT_FALSE(mode->HasFC());
    EXPECT_EQ(mode->GetFCCount(), 0);
}

TEST_F(ThreeD, ColourArraysHoldAColourSpaceNameAndNumbersAndTheOrientationOneNull)
{
    Tsl::CPtr<I3DRenderModeDict> mode = New<I3DRenderModeDict>(u"Typified.3DRenderModeDict");
    ASSERT_TRUE(mode);
    // The array object is obtained once and then filled. The additions must show up under AC in
    // the mode's own dictionary, with no setter call to hand the array back.
    Tsl::CPtr<IUnorderedNameNumberArray> colour = mode->GetAC();
    ASSERT_TRUE(colour);
    colour->AddName(Tsl::CString("DeviceRGB"));
    colour->AddNumber(1.0);
    colour->AddNumber(0.5);
    colour->AddNumber(0.0);
    // The raw array is inspected because the typed getters could hide a wrong storage type, for
    // instance a name written as a string.
    const CPdfArray& stored = *ValueAt(DictionaryOf(mode.Get()), "AC")->AsArray();
    ASSERT_EQ(stored.GetSize(), 4u);
    EXPECT_EQ(stored.GetAt(0)->GetType(), PdfValueName); // never the string (DeviceRGB)
    // The value 1.0 stays a real number when stored and does not turn into an integer merely
    // because it is whole.
    EXPECT_EQ(stored.GetAt(1)->GetType(), PdfValueFloat);
    EXPECT_EQ(mode->GetACCount(), 4);

    // Read from a file: the name and the numbers, integers among them.
    Tsl::CPtr<CPdfDictionary> found = Dict({{"Subtype", Name("Solid")},
                                            {"FC", Array({Name("DeviceRGB"), ValueTest::CValues::Int(1), Num(0.25),
                                                          ValueTest::CValues::Int(0)})}});
    Tsl::CPtr<C3DRenderModeDictImpl> read = Wrap<C3DRenderModeDictImpl>(found.Get());
    EXPECT_EQ(read->GetFCKind(), static_cast<std::int32_t>(PdfValueArray));
    Tsl::CPtr<IUnorderedNameNumberArray> face = read->GetFC();
    ASSERT_TRUE(face);
    // The element kind is 0 for a name and 1 for a number. A reader needs it to choose between
    // GetNameAt and GetNumberAt in a mixed array.
    EXPECT_EQ(face->GetElementKind(0), 0);
    EXPECT_EQ(face->GetElementKind(1), 1);
    EXPECT_EQ(face->GetNameAt(0), Tsl::CString("DeviceRGB"));
    // The file has the integer 1 here and a real 0.25 after it; both come out through the same
    // number getter.
    EXPECT_DOUBLE_EQ(face->GetNumberAt(1), 1.0);
    EXPECT_DOUBLE_EQ(face->GetNumberAt(2), 0.25);
    // Asking for a name at a position that holds a number gives an empty string and no error, so
    // an empty result alone does not say what the element is.
    EXPECT_EQ(face->GetNameAt(1), Tsl::CString());
    // The name form of FC still reads.
    Tsl::CPtr<CPdfDictionary> named = Dict({{"FC", Name("BG")}});
    // The dictionary has no other key, so this read works without a Type or Subtype. GetFCAsName
    // serves the name form, as GetFC serves the array form.
    EXPECT_EQ(Wrap<C3DRenderModeDictImpl>(named.Get())->GetFCAsName(), T3DRenderModeDictFC_BG);

    // The cross section's orientation: numbers and one null.
    Tsl::CPtr<I3DCrossSectionDict> section = New<I3DCrossSectionDict>(u"Typified.3DCrossSectionDict");
    ASSERT_TRUE(section);
    Tsl::CPtr<IUnorderedNumberNullArray> orientation = section->GetO();
    // A null has no content, so a null pointer is a proper argument here. It becomes a real
    // element and keeps its place: the array below has three elements and not two.
    orientation->AddNull(nullptr);
    orientation->AddNumber(0);
    orientation->AddNumber(90);
    const CPdfArray& angles = *ValueAt(DictionaryOf(section.Get()), "O")->AsArray();
    ASSERT_EQ(angles.GetSize(), 3u);
    EXPECT_EQ(angles.GetAt(0)->GetType(), PdfValueNull);
    // GetNullAt answers true at a null element and false at a number. Without that, an axis marked
    // null could be mistaken for an angle of 0, which is exactly the value stored next to it.
    EXPECT_TRUE(orientation->GetNullAt(0));
    EXPECT_FALSE(orientation->GetNullAt(1));
    EXPECT_DOUBLE_EQ(orientation->GetNumberAt(2), 90.0);
    Tsl::CPtr<IUnorderedNameNumberArray> plane = section->GetPC();
    plane->AddName(Tsl::CString("DeviceGray"));
    plane->AddNumber(0.5);
    EXPECT_EQ(ValueAt(DictionaryOf(section.Get()), "PC")->AsArray()->GetAt(0)->GetType(), PdfValueName);
    // PO was not set in this test; the section reports 0.5 for it all the same.
    EXPECT_DOUBLE_EQ(section->GetPO(), 0.5);
}

TEST_F(ThreeD, TheArtworkIsAStreamOrAReferenceAndAStreamIsNeverReadAsAReference)
{
    // The 3D stream, an object of its own.
    Tsl::CPtr<ITypifiedItem> item;
    Factory()->CreateTypifiedNew(item, Tsl::CUnicodeString(u"Typified.3DStreamDict"));
    Tsl::CPtr<I3DStreamDict> artwork(dynamic_cast<I3DStreamDict*>(item.Get()));
    ASSERT_TRUE(artwork);
    EXPECT_EQ(NameAt(DictionaryOf(artwork.Get()), "Type"), "3D");
    // The number of keys is noted before the stream is attached, so that the check further down
    // can show that reading it as the wrong form added nothing.
    const std::int32_t artworkKeys = DictionaryOf(artwork.Get()).GetCount();

    Tsl::CPtr<I3DAnnotationDict> annotation = New<I3DAnnotationDict>(u"Typified.3DAnnotationDict");
    ASSERT_TRUE(annotation);
    EXPECT_EQ(NameAt(DictionaryOf(annotation.Get()), "Subtype"), "3D");
    // The annotation is given the artwork's stream, not the typed item. The item was created as an
    // object of its own because a PDF stream must be an indirect object.
    annotation->Set3DDAsStream(artwork->GetStream().Get());
    // A stream's kind is reported as a dictionary, so the kind alone does not identify the form.
    // Code has to ask Get3DDAsStream or Get3DDAs3DReferenceDict and see which one gives a result.
    EXPECT_EQ(annotation->Get3DDKind(), static_cast<std::int32_t>(PdfValueDictionary));
    EXPECT_TRUE(annotation->Get3DDAsStream());
    // Asked for a reference dictionary, the stream gives null and stays as it was.
    EXPECT_FALSE(annotation->Get3DDAs3DReferenceDict());
    // GetOrCreate might be expected to make a reference dictionary when it finds none. With a
    // stream in place it must return null, because creating one would drop the artwork from the
    // annotation.
    EXPECT_FALSE(annotation->GetOrCreate3DDAs3DReferenceDict(false));
    EXPECT_EQ(NameAt(DictionaryOf(artwork.Get()), "Type"), "3D");
    EXPECT_EQ(DictionaryOf(artwork.Get()).GetCount(), artworkKeys);

    // The other form: a reference dictionary naming the stream.
    Tsl::CPtr<I3DReferenceDict> reference = annotation->Create3DDAs3DReferenceDict(false);
    ASSERT_TRUE(reference);
    EXPECT_EQ(NameAt(DictionaryOf(reference.Get()), "Type"), "3DRef");
    // The annotation's 3DD now leads to the reference, whose own 3DD leads to the stream. The same
    // key name is used at both levels.
    reference->Set3DD(artwork->GetStream().Get());
    EXPECT_TRUE(annotation->Get3DDAs3DReferenceDict());
    EXPECT_TRUE(annotation->Get3DDAs3DReferenceDict()->Get3DD());
    EXPECT_FALSE(annotation->Get3DDAsStream());
    // No call here sets 3DI, and it reads as true; the fixture file has an explicit false to cover
    // the opposite case.
    EXPECT_TRUE(annotation->Get3DI());
}

TEST_F(ThreeD, NoStreamIsReadAsAReferenceWhateverItsType)
{
    // A stream without Type, and one with a Type of its own: the reference
    // alternative gives null for both and writes nothing into them.
    for (const char* type : {"", "Foo", "3DRef"}) {
        // Adds the current type to the failure messages, since the same assertions run for three
        // streams. The 3DRef case is the hardest: the stream carries the very Type that a
        // reference dictionary has and must still be refused.
        SCOPED_TRACE(type);
        // CreateStreamObject returns a reference to the new stream object. ReadObject follows it,
        // so that the stream's dictionary can be prepared and later compared.
        const Tsl::CPtr<CPdfValue> reference = cell.CreateStreamObject();
        Tsl::CPtr<CPdfObject> object;
        ASSERT_TRUE(cell.ReadObject(reference.Get(), object));
        ASSERT_TRUE(object->GetStream());
        CPdfDictionary& stream = *object->GetValue()->AsDictionary();
        if (*type)
            stream.SetAt(Tsl::CString("Type"), Name(type).Get());
        // The snapshot is taken after the Type has been written and before the annotation sees the
        // stream, so a difference at the end can come only from the calls in between.
        const std::string before = Text(&stream);
        Tsl::CPtr<I3DAnnotationDict> annotation = New<I3DAnnotationDict>(u"Typified.3DAnnotationDict");
        ASSERT_TRUE(annotation);
        // The reference is stored through the general SetValue, which bypasses Set3DDAsStream and
        // leaves 3DD as a file would have it.
        Tsl::CheckedCast<CTypifiedItem>(annotation.Get())->SetValue(Tsl::CString("3DD"), reference);
        EXPECT_FALSE(annotation->Get3DDAs3DReferenceDict());
        // std::as_const selects the const overload, which is a separate function and has to refuse
        // the stream as well.
        EXPECT_FALSE(std::as_const(*annotation).Get3DDAs3DReferenceDict());
        EXPECT_FALSE(annotation->GetOrCreate3DDAs3DReferenceDict(false));
        // Both values of the argument are tried, because neither may lead to a reference
        // dictionary being written over the stream.
        EXPECT_FALSE(annotation->GetOrCreate3DDAs3DReferenceDict(true));
        EXPECT_EQ(Text(&stream), before);
        EXPECT_TRUE(annotation->Get3DDAsStream());
    }
}

TEST_F(ThreeD, BrokenPreconditionsThrowInternalErrors)
{
    Tsl::CPtr<I3DBackgroundDict> background = New<I3DBackgroundDict>(u"Typified.3DBackgroundDict");
    ASSERT_TRUE(background);
    // With one component in C the highest valid index is 0, so index 1 is out of range for
    // removing and setting. Inserting uses 2, since 1 would be the place just after the last
    // element.
    background->AppendC(1.0);
    ExpectInternalError([&] { background->RemoveCAt(1); });
    ExpectInternalError([&] { background->SetCAt(1, 0.5); });
    ExpectInternalError([&] { background->InsertCAt(2, 0.5); });
    Tsl::CPtr<I3DViewDict> view = New<I3DViewDict>(u"Typified.3DViewDict");
    ExpectInternalError([&] { view->AppendNA(nullptr); });
    // The linear measurement is held by its base interface, because the As conversions are called
    // on the base.
    Tsl::CPtr<I3DMeasurementDict> linear = New<I3DMeasurementDict>(u"Typified.3DLinearDimensionMeasurementDict");
    ASSERT_TRUE(linear);
    EXPECT_TRUE(linear->As3DLinearDimensionMeasurementDict());
    // Converting to a kind that the object is not is an error of the calling code, so it throws
    // and does not return null. Callers have to check the kind before converting.
    ExpectInternalError([&] { linear->As3DRadialDimensionMeasurementDict(); });
    // An integer is planted where a background dictionary belongs. The plain getter treats it like
    // an absent key and returns null, while GetOrCreateBG below may not overwrite it silently and
    // raises an error.
    DictionaryOf(view.Get()).SetAt(Tsl::CString("BG"), ValueTest::CValues::Int(5).Get());
    EXPECT_FALSE(view->GetBG());
    // A value of another kind in the file is a file error, and it stays.
    ErrorTest::ExpectCheckError(ErrorTest::InvalidFile, [&] { view->GetOrCreateBG(false); });
    EXPECT_EQ(ValueAt(DictionaryOf(view.Get()), "BG")->GetType(), PdfValueInt);
    // The three failed calls at the start must have left the array as it was, with its one
    // element: the index is rejected before anything is changed.
    EXPECT_EQ(DictionaryOf(background.Get()).Lookup(Tsl::CString("C"))->AsArray()->GetSize(), 1u);
}

// -- a file of 3D and rich media annotations ---------------------------------------------

// A 3D annotation over a 3D stream with views, a background, a render mode, a
// lighting scheme, cross sections, nodes and measurements; another over a
// reference dictionary; a rich media annotation with its content, settings,
// configuration and instance; values of the wrong kind throughout.
std::string ThreeDFixture()
{
    // Objects are numbered in groups: 10 to 14 for the first 3D annotation and its parts, 20 for
    // the second annotation, 30 to 34 for the rich media one. The reading code looks objects up by
    // these numbers, so renumbering means changing both places.
    QuillonTest::CPdfTextBuilder pdf("1.7");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R 20 0 R 30 0 R] >>");
    // This annotation points straight at stream 11. The unit name UU is the integer 5 in place of
    // a string, and the reader expects it to come back empty while TU beside it still gives mm.
    pdf.Object(10, "<< /Type /Annot /Subtype /3D /Rect [0 0 100 100] /P 3 0 R /3DD 11 0 R /3DV /F"
                   " /3DA << /A /PO /D /PC /TB false /NP true /Style /Windowed >> /3DI false /3DB [0 0 50 50]"
                   " /3DU << /TSm 1 /TSn 2 /TU (mm) /UU 5 >> >>");
    // The third entry of VA is the number 7 and no view. It still counts, so the reader expects a
    // count of 3 and a null view at index 2.
    pdf.Stream(11, "/Type /3D /Subtype /U3D /DV 0 /VA [12 0 R 13 0 R 7] /AN << /Type /3DAnimationStyle"
                   " /Subtype /Oscillating /PC -1 /TM 2 >> /Resources << /Names [(a) 14 0 R] >>",
               "U3D data");
    // The complete view, used three times: by VA of stream 11, by the Views of the rich media
    // content and by the activation. SA ends with a 5 that is no cross section, and the second
    // measurement has a string for its value V.
    pdf.Object(12, "<< /Type /3DView /XN (Front) /IN (Front view) /MS /M /C2W [1 0 0 0 1 0 0 0 1 0 0 -10] /CO 10"
                   " /P << /Subtype /P /FOV 30 /PS /H /OB /W >> /BG << /Type /3DBG /Subtype /SC /CS /DeviceRGB"
                   " /C [1 1 1] /EA true >> /RM << /Type /3DRenderMode /Subtype /TransparentBoundingBoxOutline"
                   " /AC [/DeviceRGB 0 0 1] /FC /BG /O 0.25 /CV 30 >> /LS << /Type /3DLightingScheme /Subtype /CAD >>"
                   " /SA [<< /Type /3DCrossSection /C [0 0 0] /O [null 0 90] /PO 0.3 /PC [/DeviceRGB 1 0 0]"
                   " /IV true /IC [/DeviceGray 0.5] /ST true /SC true >> 5]"
                   " /NA [<< /Type /3DNode /N (Wheel) /O 0.5 /V false /M [1 0 0 0 1 0 0 0 1 0 0 0] >>]"
                   " /MA [<< /Type /3DMeasure /Subtype /LD3 /AP [0 0 0] /A2 [1 0 0] /TY [0 1 0] /V 1 /U (mm)"
                   " /TRL (a) >> << /Type /3DMeasure /Subtype /RD3 /V (x) >>] /NR true >>");
    // The broken view: its name and background are integers, its render mode has an unknown
    // Subtype and a string for a colour array, and SA is a dictionary where an array belongs. The
    // dictionary itself is well formed, so the view must still be created.
    pdf.Object(13, "<< /Type /3DView /XN 5 /BG 6 /RM << /Subtype /Nope /AC (DeviceRGB) >> /SA << /O 3 >> >>");
    pdf.Object(14, "<< /Type /Filespec /F (part.u3d) >>");
    // The second form of the artwork: 3DD is an inline reference dictionary that leads to the same
    // stream 11. Here 3DV selects the view by number, where annotation 10 uses a name.
    pdf.Object(20, "<< /Type /Annot /Subtype /3D /Rect [0 0 1 1] /3DD << /Type /3DRef /3DD 11 0 R >> /3DV 1 >>");
    pdf.Object(30, "<< /Type /Annot /Subtype /RichMedia /Rect [0 0 100 100] /RichMediaContent 31 0 R"
                   " /RichMediaSettings << /Type /RichMediaSettings /Activation << /Type /RichMediaActivation"
                   " /Condition /PV /Animation << /Type /RichMediaAnimation /Subtype /Linear /PlayCount 2"
                   " /Speed 1.5 >> /View 12 0 R /Configuration 32 0 R >> /Deactivation << /Condition /PI >> >> >>");
    // The second view is written inline and adds Snapshot and Params to the usual view keys, so
    // that it can be read as the rich media kind of view.
    pdf.Object(31, "<< /Type /RichMediaContent /Assets << /Names [(movie.swf) 33 0 R] >> /Views [12 0 R"
                   " << /Type /3DView /XN (Rich) /Snapshot 11 0 R /Params [<< /Instance 34 0 R /Data (x) >>] >>] >>");
    // As with VA, a number stands among the instances: the count includes it, and reading it as an
    // instance gives null.
    pdf.Object(32, "<< /Type /RichMediaConfiguration /Subtype /Flash /Name (Player) /Instances [34 0 R 5] >>");
    pdf.Object(33, "<< /Type /Filespec /F (movie.swf) /UF (movie.swf) >>");
    pdf.Object(34, "<< /Type /RichMediaInstance /Subtype /Flash /Asset 33 0 R >>");
    // Size has to be one more than the highest object number, so 34 gives 35, even though many
    // numbers in between are unused. Adding an object above 34 means raising it.
    pdf.Table("/Size 35 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// Reads the annotations of the fixture through the classes, as a host would.
void ReadThroughTheClasses(Quillon::IPdfDocument& document)
{
    Tsl::CPtr<I3DAnnotationDict> annotation = ItemOf<I3DAnnotationDict>(document, u"Typified.3DAnnotationDict", 10);
    // A fatal assertion returns from this function alone, which must therefore be void. It ends
    // the reading, but the caller's own checks go on.
    ASSERT_TRUE(annotation);
    EXPECT_FALSE(annotation->Get3DI());
    EXPECT_EQ(annotation->Get3DVAsName(), T3DAnnotationDict3DV_F);
    // The box is [0 0 50 50] in the file; the third number is the right edge.
    EXPECT_DOUBLE_EQ(annotation->Get3DB().Right, 50.0);
    ASSERT_TRUE(annotation->Get3DA());
    EXPECT_EQ(annotation->Get3DA()->GetA(), T3DActivationDictA_PO);
    EXPECT_FALSE(annotation->Get3DA()->GetTB());
    EXPECT_EQ(annotation->Get3DA()->GetStyle(), T3DActivationDictStyle_Windowed);
    ASSERT_TRUE(annotation->Get3DU());
    EXPECT_TRUE(annotation->Get3DU()->GetTU() == Tsl::CUnicodeString(u"mm"));
    EXPECT_TRUE(annotation->Get3DU()->GetUU().IsEmpty());
    // The stream has to be refused as a reference when it comes from a file too, not just when it
    // was attached in memory.
    EXPECT_FALSE(annotation->Get3DDAs3DReferenceDict());
    EXPECT_TRUE(annotation->Get3DDAsStream());
    // The 3D stream is opened by its object number, because Get3DDAsStream hands out the stream
    // and not the typed item with the views.
    Tsl::CPtr<I3DStreamDict> artwork = ItemOf<I3DStreamDict>(document, u"Typified.3DStreamDict", 11);
    ASSERT_TRUE(artwork);
    EXPECT_EQ(artwork->GetSubtype(), T3DStreamDictSubtype_U3D);
    EXPECT_EQ(artwork->GetVACount(), 3);
    EXPECT_FALSE(artwork->GetVAAt(2));
    ASSERT_TRUE(artwork->GetAN());
    EXPECT_EQ(artwork->GetAN()->GetSubtype(), T3DAnimationStyleDictSubtype_Oscillating);
    EXPECT_TRUE(artwork->GetResources());
    Tsl::CPtr<I3DViewDict> view = artwork->GetVAAt(0);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->GetXN() == Tsl::CUnicodeString(u"Front"));
    EXPECT_EQ(view->GetC2WCount(), 12);
    // The matrix has twelve numbers, so index 11 is the last one, the -10 of the file.
    EXPECT_DOUBLE_EQ(view->GetC2WAt(11), -10.0);
    ASSERT_TRUE(view->GetP());
    EXPECT_DOUBLE_EQ(view->GetP()->GetFOV(), 30.0);
    EXPECT_EQ(view->GetP()->GetPSAsName(), ProjectionDictPS_H);
    ASSERT_TRUE(view->GetBG());
    EXPECT_TRUE(view->GetBG()->GetEA());
    EXPECT_EQ(view->GetBG()->GetCCount(), 3);
    EXPECT_TRUE(view->GetBG()->GetCS());
    ASSERT_TRUE(view->GetRM());
    EXPECT_EQ(view->GetRM()->GetSubtype(), T3DRenderModeDictSubtype_TransparentBoundingBoxOutline);
    // The count covers the colour space name and the three colour numbers.
    EXPECT_EQ(view->GetRM()->GetACCount(), 4);
    ASSERT_TRUE(view->GetLS());
    EXPECT_EQ(view->GetLS()->GetSubtype(), T3DLightningSchemeDictSubtype_CAD);
    EXPECT_EQ(view->GetSACount(), 2);
    EXPECT_FALSE(view->GetSAAt(1));
    Tsl::CPtr<I3DCrossSectionDict> section = view->GetSAAt(0);
    ASSERT_TRUE(section);
    EXPECT_TRUE(section->GetST());
    // The null in [null 0 90] counts as an element, so the orientation has three entries.
    EXPECT_EQ(section->GetOCount(), 3);
    ASSERT_TRUE(view->GetNAAt(0));
    EXPECT_TRUE(view->GetNAAt(0)->GetN() == Tsl::CUnicodeString(u"Wheel"));
    EXPECT_TRUE(view->GetNR());
    ASSERT_TRUE(view->GetMAAt(0));
    // The base getter returns a measurement, and the conversion works because Subtype is LD3. It
    // would throw for another kind, so it fits here only for entry 0; entry 1 is an RD3.
    Tsl::CPtr<I3DLinearDimensionMeasurementDict> linear = view->GetMAAt(0)->As3DLinearDimensionMeasurementDict();
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->GetSubtype(), T3DMeasurementDictSubtype_LD3);
    EXPECT_DOUBLE_EQ(linear->GetV(), 1.0);
    Tsl::CPtr<I3DViewDict> broken = artwork->GetVAAt(1);
    ASSERT_TRUE(broken);
    // Values of the wrong kind read as if the key were absent: an empty name for the integer 5,
    // and no background for the integer 6.
    EXPECT_TRUE(broken->GetXN().IsEmpty());
    EXPECT_FALSE(broken->GetBG());
    ASSERT_TRUE(broken->GetRM());
    // The render mode is a proper dictionary, so it is returned; only its unknown Subtype name
    // gives -1. One bad entry does not make the rest of the dictionary unreadable.
    EXPECT_EQ(broken->GetRM()->GetSubtype(), -1);

    Tsl::CPtr<I3DAnnotationDict> second = ItemOf<I3DAnnotationDict>(document, u"Typified.3DAnnotationDict", 20);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Get3DVAsInteger(), 1);
    // The mirror image of annotation 10: with a reference dictionary in 3DD, the stream getter
    // gives null and the stream is reached through the reference.
    EXPECT_FALSE(second->Get3DDAsStream());
    ASSERT_TRUE(second->Get3DDAs3DReferenceDict());
    EXPECT_TRUE(second->Get3DDAs3DReferenceDict()->Get3DD());

    Tsl::CPtr<IRichMediaAnnotationDict> rich =
        ItemOf<IRichMediaAnnotationDict>(document, u"Typified.RichMediaAnnotationDict", 30);
    ASSERT_TRUE(rich);
    Tsl::CPtr<IRichMediaContentDict> content = rich->GetRichMediaContent();
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->GetAssets());
    EXPECT_EQ(content->GetViewsCount(), 2);
    ASSERT_TRUE(content->GetViewsAt(1));
    // The list is typed as plain 3D views, and the conversion gives access to Snapshot and Params.
    // Entry 0 is the shared view 12, which has neither.
    Tsl::CPtr<IRuchMedia3DViewDict> richView = content->GetViewsAt(1)->AsRuchMedia3DViewDict();
    ASSERT_TRUE(richView);
    EXPECT_TRUE(richView->GetSnapshot());
    EXPECT_EQ(richView->GetParamsCount(), 1);
    ASSERT_TRUE(richView->GetParamsAt(0));
    // Data is read through its text form here, because the fixture stores it as a string.
    EXPECT_TRUE(richView->GetParamsAt(0)->GetDataAsText() == Tsl::CUnicodeString(u"x"));
    ASSERT_TRUE(rich->GetRichMediaSettings());
    Tsl::CPtr<IRichMediaActivationDict> activation = rich->GetRichMediaSettings()->GetActivation();
    ASSERT_TRUE(activation);
    EXPECT_EQ(activation->GetCondition(), RichMediaActivationDictCondition_PV);
    ASSERT_TRUE(activation->GetAnimation());
    EXPECT_EQ(activation->GetAnimation()->GetPlayCount(), 2);
    EXPECT_DOUBLE_EQ(activation->GetAnimation()->GetSpeed(), 1.5);
    ASSERT_TRUE(activation->GetView());
    // The activation leads to view 12 as well, so it shows the same name that was read through the
    // 3D stream.
    EXPECT_TRUE(activation->GetView()->GetXN() == Tsl::CUnicodeString(u"Front"));
    Tsl::CPtr<IRichMediaConfigurationDict> configuration = activation->GetConfiguration();
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->GetSubtype(), RichMediaConfigurationDictSubtype_Flash);
    EXPECT_EQ(configuration->GetInstancesCount(), 2);
    EXPECT_FALSE(configuration->GetInstancesAt(1));
    Tsl::CPtr<IRichMediaInstanceDict> instance = configuration->GetInstancesAt(0);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->GetSubtype(), RichMediaInstanceDictSubtype_Flash);
    EXPECT_TRUE(instance->GetAsset());
    ASSERT_TRUE(rich->GetRichMediaSettings()->GetDeactivation());
    EXPECT_EQ(rich->GetRichMediaSettings()->GetDeactivation()->GetCondition(), RichMediaDeactivationDictCondition_PI);
}

TEST(ThreeDFile, QpdfFindsTheFixtureClean)
{
    // The fixture's wrong values concern what single keys mean, not the structure of the file.
    // Checking the structure first means that a failure in the two tests below points to the
    // classes and not to a damaged fixture.
    SaveTest::ExpectQpdfClean(ThreeDFixture());
}

TEST(ThreeDFile, EveryGetterOfTheClassesReadsTheFileAndChangesNoSavedByte)
{
    // The document is read through the typed getters inside the purity check, so a getter that
    // fills in a missing Type or replaces a wrong value would show up as a change in the saved
    // bytes.
    PurityTest::ExpectReadsPure(ThreeDFixture(), "quillon-3d",
                                [](Quillon::IPdfDocument& document) { ReadThroughTheClasses(document); });
}

TEST(ThreeDFile, TheTypedWalkRaisesNoInternalErrorAndChangesNoSavedByte)
{
    PurityTest::ExpectReadsPure(ThreeDFixture(), "quillon-3d", [](Quillon::IPdfDocument& document) {
        // Here the walk of quillon-dicts chooses what to visit, so it may reach keys that the
        // handwritten reading above leaves out. It runs on the same fixture and under the same
        // purity check.
        const QuillonDicts::TWalkResult result = QuillonDicts::CDictsWalk(document).Run();
        // The wrong values in the fixture may not surface as internal errors, which are reserved
        // for broken preconditions in the code. The first message is printed so that a failure
        // names its cause.
        EXPECT_EQ(result.internalErrors, 0) << result.firstInternalError;
        // Checks that the walk really reached these classes; without it, a walk that stopped early
        // would report no errors and pass. The names are written without the Typified prefix used
        // for registration.
        for (const char* name : {"3DAnnotationDict", "3DStreamDict", "3DBackgroundDict",
                                 "3DRenderModeDict", "3DLightningSchemeDict", "3DCrossSectionDict", "3DNodeDict",
                                 "3DActivationDict", "3DUnitsDict", "3DReferenceDict", "3DAnimationStyleDict",
                                 "ProjectionDict", "RichMediaContentDict", "RichMediaSettingsDict",
                                 "RichMediaActivationDict", "RichMediaConfigurationDict", "RichMediaInstanceDict"})
            EXPECT_EQ(result.classes.count(name), 1u) << name;
    });
}

// -- annotations made here ------------------------------------------------------------------

TEST(Typified3DMade, A3DAnnotationAndARichMediaAnnotationPassQpdfAndReadBackAsBuilt)
{
    Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    // The reference points into the object held by document, so document has to stay alive until
    // the file has been saved.
    CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(document.Get());
    IPageObject* page = document->CreatePage();
    ASSERT_TRUE(page);
    // The third member is the right edge, as the check of Right further down confirms for the
    // annotation's rectangle. The page is 400 wide and 300 high, and both annotations lie within
    // it.
    page->SetMediaBox(CPdfRect{0, 300, 400, 0});
    CTypifiedObjectsFactory& factory = *pdf.GetTypifiedFactory();
    const CTypifiedObjectManager cell(&factory);
    // One output pointer serves three creations. Each result is moved into a typed pointer of its
    // own before the next creation overwrites item, and those typed pointers are needed again
    // after saving.
    Tsl::CPtr<ITypifiedItem> item;

    // The artwork: a 3D stream with one view and its background.
    factory.CreateTypifiedNew(item, Tsl::CUnicodeString(u"Typified.3DStreamDict"));
    Tsl::CPtr<I3DStreamDict> artwork(dynamic_cast<I3DStreamDict*>(item.Get()));
    ASSERT_TRUE(artwork);
    artwork->SetSubtype(T3DStreamDictSubtype_U3D);
    const std::string u3d = "U3D artwork";
    // The content is plain filler text. Neither qpdf nor the typed classes interpret 3D data, so
    // just the stream and its dictionary matter.
    artwork->GetStream()->Write(u3d.data(), static_cast<std::int32_t>(u3d.size()));
    // AppendNewVA creates the view and puts it in the VA array in one step, so whatever is set on
    // the returned view goes straight into the artwork.
    Tsl::CPtr<I3DViewDict> view = artwork->AppendNewVA(false);
    ASSERT_TRUE(view);
    view->SetXN(Tsl::CUnicodeString(u"Front"));
    // The check mark does not exist in PDFDocEncoding, so this name survives saving only if it is
    // written as a Unicode text string. The plain name above would not reveal a mistake there.
    view->SetIN(Tsl::CUnicodeString(u"Vorderansicht \u2713"));
    view->SetMS(T3DViewDictMS_M);
    // The first nine numbers form an identity rotation and the last three are the position 0, 0,
    // -10. Order matters, since each call appends at the end.
    for (double value : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, -10.0})
        view->AppendC2W(value);
    Tsl::CPtr<I3DBackgroundDict> background = view->CreateBG(false);
    ASSERT_TRUE(background);
    background->AppendC(0.25);
    background->AppendC(0.5);
    background->AppendC(1.0);
    background->SetEA(true);
    Tsl::CPtr<I3DRenderModeDict> mode = view->CreateRM(false);
    ASSERT_TRUE(mode);
    mode->SetSubtype(T3DRenderModeDictSubtype_ShadedIllustration);
    // GetAC is called four times in a row, and each call must return the same stored array, or the
    // colour read back would be incomplete.
    mode->GetAC()->AddName(Tsl::CString("DeviceRGB"));
    mode->GetAC()->AddNumber(1);
    mode->GetAC()->AddNumber(0);
    mode->GetAC()->AddNumber(0);
    view->CreateLS(false)->SetSubtype(T3DLightningSchemeDictSubtype_Headlamp);
    // DV gives the default view by its index in VA, and 0 is the one view appended above.
    artwork->SetDVInteger(0);

    // The 3D annotation showing it.
    factory.CreateTypifiedNew(item, Tsl::CUnicodeString(u"Typified.3DAnnotationDict"));
    Tsl::CPtr<I3DAnnotationDict> annotation(dynamic_cast<I3DAnnotationDict*>(item.Get()));
    ASSERT_TRUE(annotation);
    annotation->SetRect(CPdfRect{50, 250, 350, 50});
    annotation->SetP(page);
    annotation->Set3DDAsStream(artwork->GetStream().Get());
    annotation->Set3DVAsName(T3DAnnotationDict3DV_F);
    Tsl::CPtr<I3DActivationDict> activation = annotation->Create3DA(false);
    activation->SetA(T3DActivationDictA_PO);
    activation->SetD(T3DActivationDictD_PC);
    // The annotation names its page through P, but a viewer finds annotations from the page,
    // through Annots. The array gets a reference, so the annotation remains an object of its own
    // with the number used for finding it again.
    Tsl::CheckedCast<CTypifiedItem>(page)->AppendArrayElement(
        Tsl::CString("Annots"), cell.CreateObjectReference(annotation->GetObject().Get()).Get());

    // A rich media annotation: its content offers a view, its settings start and stop it.
    factory.CreateTypifiedNew(item, Tsl::CUnicodeString(u"Typified.RichMediaAnnotationDict"));
    Tsl::CPtr<IRichMediaAnnotationDict> rich(dynamic_cast<IRichMediaAnnotationDict*>(item.Get()));
    ASSERT_TRUE(rich);
    rich->SetRect(CPdfRect{10, 40, 40, 10});
    Tsl::CPtr<IRichMediaContentDict> content = rich->CreateRichMediaContent(false);
    ASSERT_TRUE(content);
    // Like AppendNewVA, this creates the view and adds it to the content's list before the name is
    // set on it.
    content->AddNewViews(false)->SetXN(Tsl::CUnicodeString(u"Rich"));
    Tsl::CPtr<IRichMediaSettingsDict> settings = rich->CreateRichMediaSettings(false);
    ASSERT_TRUE(settings);
    Tsl::CPtr<IRichMediaActivationDict> start = settings->CreateActivation(false);
    start->SetCondition(RichMediaActivationDictCondition_PO);
    // The play count is deliberately not part of this setup: only Subtype and Speed are set, so
    // that reading back can also cover a value that was not written.
    Tsl::CPtr<IRichMediaAnimationDict> animation = start->CreateAnimation(false);
    animation->SetSubtype(RichMediaAnimationDictSubtype_Linear);
    animation->SetSpeed(2.0);
    settings->CreateDeactivation(false)->SetCondition(RichMediaDeactivationDictCondition_PI);
    Tsl::CheckedCast<CTypifiedItem>(page)->AppendArrayElement(
        Tsl::CString("Annots"), cell.CreateObjectReference(rich->GetObject().Get()).Get());

    // The readable parameters matter for the search two lines below, which looks for a name in the
    // saved bytes as plain text.
    const std::string bytes = SaveTest::Save(&pdf, SaveTest::ReadableParams(false, false).Get());
    SaveTest::ExpectQpdfClean(bytes);
    // The class is registered as Lightning, yet the file must contain the spelling Lighting.
    // Reading back alone would not notice a wrong spelling that writer and reader share.
    EXPECT_NE(bytes.find("/3DLightingScheme"), std::string::npos);

    SaveTest::TReadBack read = SaveTest::ReadBack(bytes);
    ASSERT_TRUE(read.document);
    // The annotation is looked up in the new document under the number it had in the old one. This
    // works as long as saving keeps object numbers; if it renumbered, the lookups would have to
    // start from the page.
    Tsl::CPtr<I3DAnnotationDict> back = ItemOf<I3DAnnotationDict>(*read.document, u"Typified.3DAnnotationDict",
                                                                  annotation->GetObject()->GetObjectNumber());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Get3DVAsName(), T3DAnnotationDict3DV_F);
    ASSERT_TRUE(back->Get3DA());
    EXPECT_EQ(back->Get3DA()->GetA(), T3DActivationDictA_PO);
    EXPECT_EQ(back->Get3DA()->GetD(), T3DActivationDictD_PC);
    // The rectangle was set as {50, 250, 350, 50}, and Right gives its third member.
    EXPECT_DOUBLE_EQ(back->GetRect().Right, 350.0);
    EXPECT_TRUE(back->Get3DDAsStream());
    Tsl::CPtr<I3DStreamDict> backArtwork = ItemOf<I3DStreamDict>(*read.document, u"Typified.3DStreamDict",
                                                                 artwork->GetObject()->GetObjectNumber());
    ASSERT_TRUE(backArtwork);
    EXPECT_EQ(backArtwork->GetSubtype(), T3DStreamDictSubtype_U3D);
    EXPECT_EQ(backArtwork->GetDVInteger(), 0);
    ASSERT_EQ(backArtwork->GetVACount(), 1);
    Tsl::CPtr<I3DViewDict> backView = backArtwork->GetVAAt(0);
    ASSERT_TRUE(backView);
    EXPECT_TRUE(backView->GetXN() == Tsl::CUnicodeString(u"Front"));
    // Both sides are compared as Unicode strings, so a check mark lost or replaced while saving
    // fails here.
    EXPECT_TRUE(backView->GetIN() == Tsl::CUnicodeString(u"Vorderansicht \u2713"));
    EXPECT_EQ(backView->GetMS(), T3DViewDictMS_M);
    ASSERT_EQ(backView->GetC2WCount(), 12);
    EXPECT_DOUBLE_EQ(backView->GetC2WAt(11), -10.0);
    ASSERT_TRUE(backView->GetBG());
    EXPECT_TRUE(backView->GetBG()->GetEA());
    ASSERT_EQ(backView->GetBG()->GetCCount(), 3);
    // The first and last components, 0.25 and 1, are enough together with the count of 3 to show
    // that the order was kept.
    EXPECT_DOUBLE_EQ(backView->GetBG()->GetCAt(0), 0.25);
    EXPECT_DOUBLE_EQ(backView->GetBG()->GetCAt(2), 1.0);
    ASSERT_TRUE(backView->GetRM());
    EXPECT_EQ(backView->GetRM()->GetSubtype(), T3DRenderModeDictSubtype_ShadedIllustration);
    EXPECT_EQ(backView->GetRM()->GetAC()->GetNameAt(0), Tsl::CString("DeviceRGB"));
    // Index 1 is the first number after the colour space name at index 0, the 1 that was added for
    // red.
    EXPECT_DOUBLE_EQ(backView->GetRM()->GetAC()->GetNumberAt(1), 1.0);
    ASSERT_TRUE(backView->GetLS());
    EXPECT_EQ(backView->GetLS()->GetSubtype(), T3DLightningSchemeDictSubtype_Headlamp);

    Tsl::CPtr<IRichMediaAnnotationDict> backRich = ItemOf<IRichMediaAnnotationDict>(
        *read.document, u"Typified.RichMediaAnnotationDict", rich->GetObject()->GetObjectNumber());
    ASSERT_TRUE(backRich);
    ASSERT_TRUE(backRich->GetRichMediaContent());
    ASSERT_EQ(backRich->GetRichMediaContent()->GetViewsCount(), 1);
    // The view list was filled through AddNewViews, so a name read at index 0 shows that the new
    // view was attached to the content and saved with it.
    EXPECT_TRUE(backRich->GetRichMediaContent()->GetViewsAt(0)->GetXN() == Tsl::CUnicodeString(u"Rich"));
    ASSERT_TRUE(backRich->GetRichMediaSettings());
    Tsl::CPtr<IRichMediaActivationDict> backStart = backRich->GetRichMediaSettings()->GetActivation();
    ASSERT_TRUE(backStart);
    EXPECT_EQ(backStart->GetCondition(), RichMediaActivationDictCondition_PO);
    ASSERT_TRUE(backStart->GetAnimation());
    EXPECT_EQ(backStart->GetAnimation()->GetSubtype(), RichMediaAnimationDictSubtype_Linear);
    EXPECT_DOUBLE_EQ(backStart->GetAnimation()->GetSpeed(), 2.0);
    // No play count was set when the animation was built, and it reads back as -1. The fixture
    // covers the other case with a stored 2.
    EXPECT_EQ(backStart->GetAnimation()->GetPlayCount(), -1);
    ASSERT_TRUE(backRich->GetRichMediaSettings()->GetDeactivation());
    EXPECT_EQ(backRich->GetRichMediaSettings()->GetDeactivation()->GetCondition(),
              RichMediaDeactivationDictCondition_PI);
}

} // namespace
