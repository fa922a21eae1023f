// The generated measurement and prepress dictionaries: their registered
// names and key tables, the coordinate systems told apart by their Type, a
// get-or-create over a value of another kind that refuses before anything
// moves, the point data rows, the OPI versions, the output intent's spectral
// data, and every registered name of the library created by name.
#include "ErrorTestSupport.h"
#include "Tsl/Registry.h"
#include "Typified.BoxColourInformationDictImpl.h"
#include "Typified.BoxStyleDictImpl.h"
#include "Typified.DestOutputProfileRefDictImpl.h"
#include "Typified.Enumerations.h"
#include "Typified.GeographicCoordinateSystemDictImpl.h"
#include "Typified.GeospatialMeasureDictImpl.h"
#include "Typified.MeasureDictImpl.h"
#include "Typified.NumberFormatDictImpl.h"
#include "Typified.OPIVersionDictImpl.h"
#include "Typified.OutputIntentDictImpl.h"
#include "Typified.PointDataDictImpl.h"
#include "Typified.PrintersMarkFormDictImpl.h"
#include "Typified.ProjectedCoordinateSystemDictImpl.h"
#include "Typified.RectilinearMeasureDictImpl.h"
#include "Typified.SeparationDictImpl.h"
#include "Typified.TrapNetworkAppearanceStreamDictImpl.h"
#include "Typified.UnorderedDoubleArray.h"
#include "Typified.Version13OPIDictImpl.h"
#include "Typified.Version20OPIDictImpl.h"
#include "Typified.ViewportDictImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ErrorTest::ExpectCheckError;
using ErrorTest::InvalidFile;

// Answers by dynamic_cast, so a null object gives false just as an object of another class does.
// The table below stores the address of one instantiation per interface, which is why the
// signature has to stay a plain function taking an IObject pointer.
template <class I> bool Is(Tsl::IObject* object)
{
    return dynamic_cast<I*>(object) != nullptr;
}

using TRegistered = TypifiedTest::TRegisteredWithKeys;

// Gives the expected name, class test and key text of each dictionary checked here. In a key text
// every entry, the last one included, ends with a space. The two measure subtypes list their own
// keys first and then repeat "Type:0 Subtype:8 " from the MeasureDict row, so a change to the
// base's keys has to be made in three rows.
const std::vector<TRegistered>& Registered()
{
    // The table is built on the first call and lives until the program ends, so the reference
    // handed out stays valid. The geographic and projected rows carry the same key text, which
    // leaves the class test to tell those two apart.
    static const std::vector<TRegistered> table = {
        {u"Typified.MeasureDict", &Is<IMeasureDict>, "Type:0 Subtype:8 "},
        {u"Typified.RectilinearMeasureDict", &Is<IRectilinearMeasureDict>,
         "R:0r X:0r Y:0 D:0r A:0r T:0 S:0 O:0 CYX:0 Type:0 Subtype:8 "},
        {u"Typified.GeospatialMeasureDict", &Is<IGeospatialMeasureDict>,
         "Bounds:8 GCS:8r DCS:8 PDU:8 GPTS:8r LPTS:8 Type:0 Subtype:8 "},
        {u"Typified.GeographicCoordinateSystemDict", &Is<IGeographicCoordinateSystemDict>, "Type:8r EPSG:8 WKT:8 "},
        {u"Typified.ProjectedCoordinateSystemDict", &Is<IProjectedCoordinateSystemDict>, "Type:8r EPSG:8 WKT:8 "},
        {u"Typified.PointDataDict", &Is<IPointDataDict>, "Type:8r Subtype:8r Names:8r XPTS:8r "},
        {u"Typified.ViewportDict", &Is<IViewportDict>, "Type:0 BBox:0r Name:0 Measure:0 PtData:8 "},
        {u"Typified.NumberFormatDict", &Is<INumberFormatDict>,
         "Type:0 U:0r C:0r F:0 D:0 FD:0 RT:0 RD:0 PS:0 SS:0 O:0 "},
        {u"Typified.OutputIntentDict", &Is<IOutputIntentDict>,
         "Type:0 S:0r OutputCondition:0 OutputConditionIdentifier:0r RegistryName:0 Info:0 DestOutputProfile:0 "
         "DestOutputProfileRef:8 MixingHints:8 SpectralData:8 "},
        {u"Typified.DestOutputProfileRefDict", &Is<IDestOutputProfileRefDict>,
         "CheckSum:8 ColorantTable:8 ICCVersion:8 ProfileCS:8 ProfileName:8 URLs:8 "},
        {u"Typified.SeparationDict", &Is<ISeparationDict>, "Pages:0r DeviceColorant:0r ColorSpace:0 "},
        {u"Typified.BoxColourInformationDict", &Is<IBoxColourInformationDict>,
         "CropBox:0 BleedBox:0 TrimBox:0 ArtBox:0 "},
        {u"Typified.BoxStyleDict", &Is<IBoxStyleDict>, "C:0 W:0 S:0 D:0 "},
        {u"Typified.PrintersMarkFormDict", &Is<IPrintersMarkFormDict>, "MarkStyle:4 Colorants:4 "},
        {u"Typified.TrapNetworkAppearanceStreamDict", &Is<ITrapNetworkAppearanceStreamDict>,
         "PCM:0r SeparationColorNames:0 TrapRegions:0 TrapStyles:0 "},
        {u"Typified.OPIVersionDict", &Is<IOPIVersionDict>, "1.3:0 2.0:0 "},
        {u"Typified.Version13OPIDict", &Is<IVersion13OPIDict>,
         "CropRect:0r CropFixed:0 Position:0r Resolution:0 ColorType:0 Color:0 Tint:0 "},
        {u"Typified.Version20OPIDict", &Is<IVersion20OPIDict>,
         "Type:0 Version:0r F:0r MainImage:0 Tags:0 Size:0 CropRect:0 Overprint:0 Inks:0 IncludedImageDimensions:0 "
         "IncludedImageQuality:0 "},
    };
    return table;
}

// Runs the shared check over the table, then looks at how the measure classes relate, which the
// rows by themselves do not show: a row proves that the named interface is there, not that a
// sibling's interface is absent.
TEST(TypifiedMeasurement, EachRegisteredNameCreatesItsClassWithItsKeyTable)
{
    // The size is pinned because a loop over the table cannot notice a row that was dropped.
    // Adding or removing a row means changing this number with it.
    ASSERT_EQ(Registered().size(), 18u);
    ExpectEachNameCreatesItsClassWithItsKeys(Registered());
    // A subtype's name makes the subtype; the base's name the base alone.
    Tsl::CPtr<Tsl::IObject> base = Tsl::CreateObject(Tsl::CUnicodeString(u"Typified.MeasureDict"));
    // Creation by the base's name has no dictionary content to go by, so neither subtype may
    // appear here.
    EXPECT_FALSE(Is<IRectilinearMeasureDict>(base.Get()));
    EXPECT_FALSE(Is<IGeospatialMeasureDict>(base.Get()));
    Tsl::CPtr<Tsl::IObject> geo = Tsl::CreateObject(Tsl::CUnicodeString(u"Typified.GeospatialMeasureDict"));
    // A subtype has to answer to the base interface as well, while staying apart from the other
    // subtype.
    EXPECT_TRUE(Is<IMeasureDict>(geo.Get()));
    EXPECT_FALSE(Is<IRectilinearMeasureDict>(geo.Get()));
}

// Every registered name of the library's typed dictionaries. The second list
// holds the classes still declared ahead of their schema, not registered
// yet; they move to the first list when they land.
const char16_t* const LandedNames[] = {
    u"Typified.AlternateImageDict",
    u"Typified.AnnotationDict",
    u"Typified.AppearanceCharacteristicsDict",
    u"Typified.AppearanceStreamDict",
    u"Typified.AttributeObjectDict",
    u"Typified.BeadDict",
    u"Typified.BorderEffectDict",
    u"Typified.BorderStyleDict",
    u"Typified.BoxColourInformationDict",
    u"Typified.BoxStyleDict",
    u"Typified.CCITTFaxDecodeParamDict",
    u"Typified.CalGrayColourSpaceDict",
    u"Typified.CalRGBColourSpaceDict",
    u"Typified.CatalogDict",
    u"Typified.CertificateSeedValueDict",
    u"Typified.CollectionDict",
    u"Typified.CollectionFieldDict",
    u"Typified.CollectionItemDict",
    u"Typified.CollectionSchemaDict",
    u"Typified.CollectionSortDict",
    u"Typified.CollectionSplitDict",
    u"Typified.CollectionSubitemDict",
    u"Typified.CommandDict",
    u"Typified.CommandSettingsDict",
    u"Typified.ContentExportStateDict",
    u"Typified.ContentLanguageDict",
    u"Typified.ContentUsersDict",
    u"Typified.ConversionEngineSettingsDict",
    u"Typified.CreatorInformationDict",
    u"Typified.CryptFilterDict",
    u"Typified.CryptParamDict",
    u"Typified.DCTDecodeParamDict",
    u"Typified.DPartDict",
    u"Typified.DPartRootDict",
    u"Typified.DSSDict",
    u"Typified.DataDict",
    u"Typified.DestOutputProfileRefDict",
    u"Typified.DeveloperExtensionsDict",
    u"Typified.DeviceNColourSpaceAttributesDict",
    u"Typified.DeviceNMixingHintsDict",
    u"Typified.DeviceNProcessDict",
    u"Typified.DocMDPTransformParametersDict",
    u"Typified.DocumentInformationDict",
    u"Typified.EmbeddedFileParameterDict",
    u"Typified.EmbeddedFileStreamDict",
    u"Typified.EncryptionDict",
    u"Typified.ExtensionsDict",
    u"Typified.FieldMdpTransformParametersDict",
    u"Typified.FileSpecificationDict",
    u"Typified.FileTrailerDict",
    u"Typified.FilterParamDict",
    u"Typified.FixedPrintDict",
    u"Typified.FloatingWindowParametersDict",
    u"Typified.FolderDict",
    u"Typified.FunctionDict",
    u"Typified.GeographicCoordinateSystemDict",
    u"Typified.GeospatialMeasureDict",
    u"Typified.GraphicsStateParameterDict",
    u"Typified.GroupAttributesDict",
    u"Typified.ICCProfileStreamDict",
    u"Typified.IconFitDict",
    u"Typified.ImageDict",
    u"Typified.JBIG2DecodeParamDict",
    u"Typified.LZWFlateDecodeParamDict",
    u"Typified.LabColourSpaceDict",
    u"Typified.LayoutAttributesDict",
    u"Typified.LegalAttestationDict",
    u"Typified.LinearizationParameterDict",
    u"Typified.LinkAnnotationDict",
    u"Typified.MacOSFileInformationDict",
    u"Typified.MagnificationRangeDict",
    u"Typified.MarkInformationDict",
    u"Typified.MarkedContentReferenceDict",
    u"Typified.MeasureDict",
    u"Typified.MediaClipDataDict",
    u"Typified.MediaClipDataMHBEDict",
    u"Typified.MediaClipDict",
    u"Typified.MediaClipSectionDict",
    u"Typified.MediaClipSectionMHBEDict",
    u"Typified.MediaCriteriaDict",
    u"Typified.MediaDurationDict",
    u"Typified.MediaOffsetDict",
    u"Typified.MediaOffsetFrameDict",
    u"Typified.MediaOffsetMarkerDict",
    u"Typified.MediaOffsetTimeDict",
    u"Typified.MediaPermissionsDict",
    u"Typified.MediaPlayParametersDict",
    u"Typified.MediaPlayParametersMHBEDict",
    u"Typified.MediaPlayerInfoDict",
    u"Typified.MediaPlayersDict",
    u"Typified.MediaRenditionDict",
    u"Typified.MediaScreenParametersDict",
    u"Typified.MediaScreenParametersMHBEDict",
    u"Typified.MetadataStreamDict",
    u"Typified.MinimumBitDepthDict",
    u"Typified.MinimumScreenSizeDict",
    u"Typified.MovieActivationDict",
    u"Typified.MovieAnnotationDict",
    u"Typified.MovieDict",
    u"Typified.NameDict",
    u"Typified.NameTreeNode",
    u"Typified.NavigationNodeDict",
    u"Typified.NumberFormatDict",
    u"Typified.NumberTreeNode",
    u"Typified.OPIVersionDict",
    u"Typified.ObjectReferenceDict",
    u"Typified.ObjectStreamDict",
    u"Typified.OptionalContentConfigurationDict",
    u"Typified.OptionalContentGroupDict",
    u"Typified.OptionalContentMembershipDict",
    u"Typified.OptionalContentPropertiesDict",
    u"Typified.OptionalContentUsageDict",
    u"Typified.OutlineDict",
    u"Typified.OutlineItemDict",
    u"Typified.OutlineParentDict",
    u"Typified.OutputIntentDict",
    u"Typified.PKHandlerCryptFilterDict",
    u"Typified.PageElementDict",
    u"Typified.PageLabelDict",
    u"Typified.PageObject",
    u"Typified.PageTreeNodeDict",
    u"Typified.PatternDict",
    u"Typified.PermissionsDict",
    u"Typified.PointDataDict",
    u"Typified.PopupAnnotationDict",
    u"Typified.PrintersMarkAnnotationDict",
    u"Typified.PrintersMarkFormDict",
    u"Typified.PrintingUsageDict",
    u"Typified.ProjectedCoordinateSystemDict",
    u"Typified.PublicKeyEncryptionDict",
    u"Typified.ReaderRequirementDict",
    u"Typified.RectilinearMeasureDict",
    u"Typified.ReferenceDict",
    u"Typified.RenditionDict",
    u"Typified.RenditionMHBEDict",
    u"Typified.RequirementDict",
    u"Typified.RequirementHandlerDict",
    u"Typified.ResourceDict",
    u"Typified.RichMediaAnnotationDict",
    u"Typified.ScreenAnnotationDict",
    u"Typified.SecurityHandlerDict",
    u"Typified.SelectorRenditionDict",
    u"Typified.SeparationDict",
    u"Typified.ShadingDict",
    u"Typified.SignatureDict",
    u"Typified.SignatureFieldLockDict",
    u"Typified.SignatureFieldSeedValueDict",
    u"Typified.SignatureHandlerDict",
    u"Typified.SignatureReferenceDict",
    u"Typified.SlideshowDict",
    u"Typified.SoftMaskDict",
    u"Typified.SoftwareIdentifierDict",
    u"Typified.SoundActionDict",
    u"Typified.SoundDict",
    u"Typified.SourceInformationDict",
    u"Typified.StreamDict",
    u"Typified.StructureTreeElementDict",
    u"Typified.StructureTreeRootDict",
    u"Typified.SubmitFormActionDict",
    u"Typified.TargetDict",
    u"Typified.ThreadActionDict",
    u"Typified.ThreadDict",
    u"Typified.TimeStampDict",
    u"Typified.TimespanDict",
    u"Typified.TransitionActionDict",
    u"Typified.TransitionDict",
    u"Typified.TransparencyGroupAttributesDict",
    u"Typified.TrapNetworkAnnotationDict",
    u"Typified.TrapNetworkAppearanceStreamDict",
    u"Typified.Type0FunctionDict",
    u"Typified.Type10HalftoneDict",
    u"Typified.Type16HalftoneDict",
    u"Typified.Type1FormDict",
    u"Typified.Type1HalftoneDict",
    u"Typified.Type1PatternDict",
    u"Typified.Type1ShadingDict",
    u"Typified.Type2FunctionDict",
    u"Typified.Type2PatternDict",
    u"Typified.Type2ShadingDict",
    u"Typified.Type3FunctionDict",
    u"Typified.Type3ShadingDict",
    u"Typified.Type4ShadingDict",
    u"Typified.Type5ShadingDict",
    u"Typified.Type6HalftoneDict",
    u"Typified.Type6ShadingDict",
    u"Typified.URIActionDict",
    u"Typified.URIDict",
    u"Typified.URLAliasDict",
    u"Typified.URTransformParametersDict",
    u"Typified.UsageApplicationDict",
    u"Typified.UserPropertiesAttributeObjectDict",
    u"Typified.UserPropertyDict",
    u"Typified.VRIDict",
    u"Typified.Version13OPIDict",
    u"Typified.Version20OPIDict",
    u"Typified.ViewStateDict",
    u"Typified.ViewerPreferencesDict",
    u"Typified.ViewportDict",
    u"Typified.WatermarkAnnotationDict",
    u"Typified.WebCaptureContentSetDict",
    u"Typified.WebCaptureImageSetDict",
    u"Typified.WebCaptureInformationDict",
    u"Typified.WebCapturePageSetDict",
    u"Typified.WidgetAnnotationDict",
    u"Typified.WindowsLaunchParameterDict",
    u"Typified.XObjectDict",
    u"Typified.XRefStreamDict",
};
// These names are tried but not required to succeed. The list holds 65 names and the one above
// 207; moving a name from here to there keeps the total of 272 that the test below expects,
// whereas copying it without deleting it here would give 273.
const char16_t* const DeclaredAheadNames[] = {
    u"Typified.3DActivationDict",
    u"Typified.3DAngularDimensionMeasurementDict",
    u"Typified.3DAnimationStyleDict",
    u"Typified.3DAnnotationDict",
    u"Typified.3DBackgroundDict",
    u"Typified.3DCommentNoteMeasurementDict",
    u"Typified.3DCrossSectionDict",
    u"Typified.3DLightningSchemeDict",
    u"Typified.3DLinearDimensionMeasurementDict",
    u"Typified.3DMeasurementDict",
    u"Typified.3DNodeDict",
    u"Typified.3DPerpendicularDimensionMeasurementDict",
    u"Typified.3DRadialDimensionMeasurementDict",
    u"Typified.3DReferenceDict",
    u"Typified.3DRenderModeDict",
    u"Typified.3DStreamDict",
    u"Typified.3DUnitsDict",
    u"Typified.3DViewDict",
    u"Typified.AcroFormDict",
    u"Typified.BarcodeFieldDict",
    u"Typified.CaretAnnotationDict",
    u"Typified.CheckBoxAndRadioButtonFieldDict",
    u"Typified.ChoiceFieldDict",
    u"Typified.CuePointDict",
    u"Typified.External3DMarkupDataDict",
    u"Typified.ExternalProjectionAnnotationDataDict",
    u"Typified.FDFCatalogDict",
    u"Typified.FDFDict",
    u"Typified.FDFFieldDict",
    u"Typified.FDFPageDict",
    u"Typified.FDFTemplateDict",
    u"Typified.FDFTrailerDict",
    u"Typified.FieldDict",
    u"Typified.FileAttachmentAnnotationDict",
    u"Typified.FreeTextAnnotationDict",
    u"Typified.InkAnnotationDict",
    u"Typified.JavaScriptDict",
    u"Typified.LineAnnotationDict",
    u"Typified.MarkupAnnotationDict",
    u"Typified.NamedPageReferenceDict",
    u"Typified.PMDGenerationParametersDict",
    u"Typified.PolygonOrPolylineAnnotationDict",
    u"Typified.ProjectionDict",
    u"Typified.RedactionAnnotationDict",
    u"Typified.RichMediaActivationDict",
    u"Typified.RichMediaAnimationDict",
    u"Typified.RichMediaCommandDict",
    u"Typified.RichMediaConfigurationDict",
    u"Typified.RichMediaContentDict",
    u"Typified.RichMediaDeactivationDict",
    u"Typified.RichMediaInstanceDict",
    u"Typified.RichMediaParamsDict",
    u"Typified.RichMediaPositionDict",
    u"Typified.RichMediaPresentationDict",
    u"Typified.RichMediaSettingsDict",
    u"Typified.RichMediaWindowDict",
    u"Typified.RubberStampAnnotationDict",
    u"Typified.RuchMedia3DViewDict",
    u"Typified.SignatureFieldDict",
    u"Typified.SoundAnnotationDict",
    u"Typified.SquareOrCircleAnnotationDict",
    u"Typified.TextAnnotationDict",
    u"Typified.TextFieldDict",
    u"Typified.TextMarkupAnnotationDict",
    u"Typified.ViewParamsDict",
};

// Google Test constructs a new fixture for each TEST_F, so the dictionaries and objects one test
// makes or edits are not seen by the next. The helpers reach beneath the typed interfaces to the
// stored values, so a test can compare what a getter reports with what the dictionary really
// holds.
class Measurement : public ::testing::Test, public CTypifiedDocument {
protected:
    // Creates the item through the factory, as library callers would by name, and then asks it for
    // interface I. If the created class does not implement I, the cast yields null and so does the
    // result, so a caller has to assert it before use. The returned pointer is made before the
    // local item is released.
    template <class I> Tsl::CPtr<I> New(const char16_t* name)
    {
        Tsl::CPtr<ITypifiedItem> item;
        Factory()->CreateTypifiedNew(item, Tsl::CUnicodeString(name));
        return Tsl::CPtr<I>(dynamic_cast<I*>(item.Get()));
    }
    // Goes from the interface to the implementing CTypifiedItem to reach its dictionary. The
    // result is dereferenced unchecked, so the item must be bound to a dictionary, and the caller
    // has to keep the item alive while it uses the reference.
    static CPdfDictionary& DictionaryOf(ITypifiedItem* item)
    {
        return *Tsl::CheckedCast<CTypifiedItem>(item)->GetDictionary();
    }
    // Gives the entry as it is stored: a reference comes back as a reference and is not followed.
    // The tests rely on this to tell a value held directly from one moved into an object of its
    // own. Most callers dereference the result at once, so the key has to be present.
    static CPdfValue* At(CPdfDictionary& dictionary, const char* key) { return dictionary.Lookup(Tsl::CString(key)); }
    // The number is retyped to the base value class so that it can stand in one brace list with
    // names, arrays and dictionaries.
    Tsl::CPtr<CPdfValue> Int(std::int64_t value) { return Tsl::CPtr<CPdfValue>(ValueTest::CValues::Int(value).Get()); }
    Tsl::CPtr<CPdfValue> Real(double value) { return Tsl::CPtr<CPdfValue>(ValueTest::CValues::Real(value).Get()); }
};

// Tries both name lists with the same lambda but judges them differently: a failure in the first
// list fails the test, while in the second list either outcome is accepted and merely counted.
TEST_F(Measurement, EveryRegisteredNameOfTheLibraryIsCreatedAndBoundToANewDictionary)
{
    // Whether the name makes a typed item bound to a new dictionary.
    const auto creates = [this](const char16_t* name) {
        // A refused name arrives as an exception. It is turned into false here so that one bad
        // name does not end the loop and hide the names after it.
        try {
            Tsl::CPtr<ITypifiedItem> item;
            Factory()->CreateTypifiedNew(item, Tsl::CUnicodeString(name));
            // The null test comes first because the cast and the call behind it need an item. An
            // item without a dictionary counts as a failure too.
            return item && Tsl::CheckedCast<CTypifiedItem>(item.Get())->GetDictionary() != nullptr;
        } catch (Tsl::CException* e) {
            // The exception is thrown as a pointer, and leaving a handler does not free what a
            // pointer refers to, so it is handed to the holder.
            Tsl::CExceptionHolder holder(e);
            return false;
        }
    };
    // Counts names tried in both loops, not successes.
    std::size_t count = 0;
    for (const char16_t* name : LandedNames) {
        // A non-fatal expectation, with the name in the message, so that one run reports every
        // name that fails.
        EXPECT_TRUE(creates(name)) << Tsl::CUnicodeString(name).ToUtf8();
        ++count;
    }
    // Not registered yet: asking for one is refused cleanly, and a name
    // that has landed since is created like the others.
    std::size_t created = 0;
    // No expectation stands inside this loop on purpose: a name may become registered before it is
    // moved to the other list, and that must not break the test. A refusal still has to come as a
    // CException, as the lambda catches nothing else.
    for (const char16_t* name : DeclaredAheadNames) {
        created += creates(name) ? 1 : 0;
        ++count;
    }
    // The number goes into the test report as information and is not compared with anything.
    RecordProperty("DeclaredAheadCreated", static_cast<int>(created));
    // 207 names from the first list and 65 from the second. The sum catches a name that was lost
    // or doubled while being moved between the lists.
    EXPECT_EQ(count, 272u);
}

// Follows one measure whose GCS and DCS hold different kinds of system, first through reads, then
// through calls that must be refused, and last through calls that may write. The order matters,
// since the checks that nothing changed have to run before GCS is moved into an object.
TEST_F(Measurement, CoordinateSystemsAreToldApartByTheirTypeAndNothingIsRewritten)
{
    // The two systems carry different EPSG numbers, so a getter that reached the wrong dictionary
    // would show it in the value read.
    Tsl::CPtr<CPdfDictionary> geographic = Dict({{"Type", Name("GEOGCS")}, {"EPSG", Int(4326)}});
    Tsl::CPtr<CPdfDictionary> projected = Dict({{"Type", Name("PROJCS")}, {"EPSG", Int(32633)}});
    // GCS holds its dictionary directly and DCS holds it through a reference, so the reads below
    // cover both ways of storing a system.
    Tsl::CPtr<CPdfDictionary> measure = Dict({{"Subtype", Name("GEO")},
                                              {"GCS", Tsl::CPtr<CPdfValue>(geographic.Get())},
                                              {"DCS", Ref(5, Tsl::CPtr<CPdfValue>(projected.Get()))}});
    Tsl::CPtr<CGeospatialMeasureDictImpl> geo = Wrap<CGeospatialMeasureDictImpl>(measure.Get());
    // The kind is 2 for the geographic and for the projected system alike, and 0 further down
    // where the key is absent. It therefore tells that a dictionary is there, not which system it
    // is; that has to be asked through the two typed getters.
    EXPECT_EQ(geo->GetGCSKind(), 2);
    EXPECT_EQ(geo->GetDCSKind(), 2);
    // A plain getter answers null for the other kind and does not throw, unlike the get-or-create
    // calls below.
    EXPECT_FALSE(geo->GetGCSAsProjectedCoordinateSystemDict());
    Tsl::CPtr<IGeographicCoordinateSystemDict> gcs = geo->GetGCSAsGeographicCoordinateSystemDict();
    ASSERT_TRUE(gcs);
    EXPECT_EQ(gcs->GetEPSG(), 4326);
    EXPECT_FALSE(geo->GetDCSAsGeographicCoordinateSystemDict());
    Tsl::CPtr<IProjectedCoordinateSystemDict> dcs = geo->GetDCSAsProjectedCoordinateSystemDict();
    ASSERT_TRUE(dcs);
    EXPECT_EQ(dcs->GetEPSG(), 32633);
    // The get-or-create of the other kind refuses the value and leaves it.
    // The other alternative of the key: the host's call does not fit.
    ErrorTest::ExpectInternalError([&] { geo->GetOrCreateGCSAsProjectedCoordinateSystemDict(true); });
    // The flag plays no part in the refusal: GCS was tried with true and DCS is tried with false,
    // and both end in an internal error.
    ErrorTest::ExpectInternalError([&] { geo->GetOrCreateDCSAsGeographicCoordinateSystemDict(false); });
    // Comparing the pointers shows that GCS still holds the very same dictionary directly. The
    // refused call had passed true, so a move made before the kind was checked would have left a
    // reference here.
    EXPECT_EQ(At(*measure, "GCS"), geographic.Get());
    EXPECT_EQ(NameAt(*geographic, "Type"), "GEOGCS");
    EXPECT_EQ(NameAt(*projected, "Type"), "PROJCS");
    // Two entries each, Type and EPSG, as built at the top: neither the reads nor the refused
    // calls added a key.
    EXPECT_EQ(geographic->GetCount(), 2);
    EXPECT_EQ(projected->GetCount(), 2);
    // Its own kind is moved into an object when asked.
    EXPECT_TRUE(geo->GetOrCreateGCSAsGeographicCoordinateSystemDict(true));
    // The same entry was the dictionary itself a few lines earlier; passing true has replaced it
    // with a reference.
    EXPECT_EQ(At(*measure, "GCS")->GetType(), PdfValueObjRef);

    // A new system of each kind holds its Type alone.
    Tsl::CPtr<CGeospatialMeasureDictImpl> fresh = Wrap<CGeospatialMeasureDictImpl>(Dict().Get());
    // An absent key gives kind 0, and asking for the kind does not need a Subtype in the measure
    // either.
    EXPECT_EQ(fresh->GetGCSKind(), 0);
    Tsl::CPtr<IProjectedCoordinateSystemDict> made = fresh->CreateGCSAsProjectedCoordinateSystemDict(false);
    ASSERT_TRUE(made);
    // A count of 1 together with the name below proves that Type is the sole entry, so no empty
    // EPSG or WKT is written in advance.
    EXPECT_EQ(DictionaryOf(made.Get()).GetCount(), 1);
    EXPECT_EQ(NameAt(DictionaryOf(made.Get()), "Type"), "PROJCS");
    Tsl::CPtr<IGeographicCoordinateSystemDict> other = fresh->CreateDCSAsGeographicCoordinateSystemDict(false);
    ASSERT_TRUE(other);
    EXPECT_EQ(NameAt(DictionaryOf(other.Get()), "Type"), "GEOGCS");
    // A system without a Type is read as either and gains none.
    Tsl::CPtr<CPdfDictionary> plain = Dict({{"WKT", Tsl::CPtr<CPdfValue>(values.String("GEOGCS[]").Get())}});
    // This replaces the projected system created under GCS above. Without the replacement the
    // reads below would find a Type of PROJCS and the geographic getter would have nothing to
    // return.
    fresh->SetGCSAsGeographicCoordinateSystemDict(Wrap<CGeographicCoordinateSystemDictImpl>(plain.Get()).Get());
    EXPECT_TRUE(fresh->GetGCSAsProjectedCoordinateSystemDict());
    EXPECT_EQ(fresh->GetGCSAsGeographicCoordinateSystemDict()->GetWKT(), "GEOGCS[]");
    // WKT is still the sole entry after the wrap, the set and a read as each kind, so none of
    // these steps stamps a Type on an existing dictionary.
    EXPECT_EQ(plain->GetCount(), 1);
}

// Separates three cases of get-or-create: a value that is no dictionary is refused, a dictionary
// with an unexpected Type is accepted unchanged, and an absent key gets a new dictionary.
TEST_F(Measurement, GetOrCreateOverAValueOfAnotherKindRefusesBeforeAnythingMoves)
{
    // A number where a box style belongs: refused, with or without an object.
    Tsl::CPtr<CPdfDictionary> boxes = Dict({{"ArtBox", Int(3)}});
    Tsl::CPtr<CBoxColourInformationDictImpl> info = Wrap<CBoxColourInformationDictImpl>(boxes.Get());
    // The same integer that makes the get-or-create calls throw is read by the plain getter as
    // null.
    EXPECT_FALSE(info->GetArtBox());
    // The error here is InvalidFile, because the stored value is no dictionary at all. In the
    // coordinate system test the value is a proper dictionary of the key's other alternative, and
    // there the error is an internal one.
    ExpectCheckError(InvalidFile, [&] { info->GetOrCreateArtBox(false); });
    ExpectCheckError(InvalidFile, [&] { info->GetOrCreateArtBox(true); });
    // Still the integer and not a reference, although the second call asked for an object: the
    // refusal came before the move.
    ASSERT_EQ(At(*boxes, "ArtBox")->GetType(), PdfValueInt);
    // A dictionary whose Type names another kind is still the key's: the
    // key's class reads it, and a get-or-create takes it as it is.
    Tsl::CPtr<CPdfDictionary> foreign = Dict({{"Type", Name("Foo")}});
    Tsl::CPtr<CPdfDictionary> viewport = Dict({{"Measure", Tsl::CPtr<CPdfValue>(foreign.Get())}});
    Tsl::CPtr<CViewportDictImpl> port = Wrap<CViewportDictImpl>(viewport.Get());
    EXPECT_TRUE(port->GetMeasure());
    EXPECT_TRUE(port->GetOrCreateMeasure(false));
    // With false the dictionary stays where it is, so the entry is the identical pointer and not a
    // copy or a reference.
    EXPECT_EQ(At(*viewport, "Measure"), foreign.Get());
    EXPECT_EQ(NameAt(*foreign, "Type"), "Foo");
    EXPECT_EQ(foreign->GetCount(), 1);
    // An absent key is made, with the class's Type in the new dictionary.
    Tsl::CPtr<IPointDataDict> points = port->GetOrCreatePtData(true);
    ASSERT_TRUE(points);
    EXPECT_EQ(At(*viewport, "PtData")->GetType(), PdfValueObjRef);
    EXPECT_EQ(NameAt(DictionaryOf(points.Get()), "Type"), "PtData");
    // The new point data dictionary receives its Subtype along with its Type, without either being
    // set by the caller.
    EXPECT_EQ(NameAt(DictionaryOf(points.Get()), "Subtype"), "Cloud");
}

// Checks that a down-cast gives another view of one dictionary and not a copy, by writing through
// one view and reading through the other.
TEST_F(Measurement, MeasuresDownCastToEitherSubtypeOverTheSameDictionary)
{
    Tsl::CPtr<CPdfDictionary> dictionary =
        Dict({{"Subtype", Name("RL")}, {"R", Tsl::CPtr<CPdfValue>(values.String("1 in = 1 ft").Get())}});
    Tsl::CPtr<CMeasureDictImpl> measure = Wrap<CMeasureDictImpl>(dictionary.Get());
    EXPECT_EQ(measure->GetSubtype(), MeasureDictSubtype_RL);
    // The dictionary was built without a Type, and wrapping it in the class does not add one.
    EXPECT_FALSE(measure->HasType());
    Tsl::CPtr<IRectilinearMeasureDict> rl = measure->AsRectilinearMeasureDict();
    ASSERT_TRUE(rl);
    EXPECT_EQ(rl->GetR(), Tsl::CUnicodeString(u"1 in = 1 ft"));
    // Asked for the class it already is, the object returns itself.
    EXPECT_EQ(rl->AsRectilinearMeasureDict().Get(), rl.Get());
    // The cast to the other subtype throws and does not answer null, so a caller who is unsure has
    // to look at the subtype first.
    ErrorTest::ExpectInternalError([&] { rl->AsGeospatialMeasureDict(); });
    // A number format made through X carries its Type; read back it is the same.
    Tsl::CPtr<INumberFormatDict> format = rl->AddX(false);
    ASSERT_TRUE(format);
    EXPECT_EQ(NameAt(DictionaryOf(format.Get()), "Type"), "NumberFormat");
    // The enumerator is stored as the name R and is read back through the array entry below as the
    // same enumerator.
    format->SetF(NumberFormatDictF_R);
    EXPECT_EQ(NameAt(DictionaryOf(format.Get()), "F"), "R");
    EXPECT_EQ(rl->GetXCount(), 1);
    EXPECT_EQ(rl->GetXAt(0)->GetF(), NumberFormatDictF_R);
    // C was never set on this number format; the absent number reads as 0.0 and does not throw.
    EXPECT_DOUBLE_EQ(rl->GetXAt(0)->GetC(), 0.0);
    // X has one entry, so index 1 lies just past the end and gives null.
    EXPECT_FALSE(rl->GetXAt(1));
    // The view's edits are the dictionary's.
    rl->AddO(2.5);
    EXPECT_EQ(At(*dictionary, "O")->GetType(), PdfValueArray);
    // Read through the first view, which was made before O existed. The count of 1 shows that the
    // views look into the shared dictionary each time and keep no list of their own.
    EXPECT_EQ(measure->AsRectilinearMeasureDict()->GetOCount(), 1);
}

// Uses arrays with one misfit each, an unlisted name and a number among the rows, to show that
// reads step around a misfit and that an edit leaves it in place.
TEST_F(Measurement, PointDataRowsEditTheArrayInPlace)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Names", Array({Name("LAT"), Name("LON"), Name("TIME")})},
                                                 {"XPTS", Array({Array({Real(1), Real(2)}), Int(5)})}});
    Tsl::CPtr<CPointDataDictImpl> points = Wrap<CPointDataDictImpl>(dictionary.Get());
    EXPECT_EQ(points->GetNamesAt(0), PointDataDictNames_LAT);
    EXPECT_EQ(points->GetNamesAt(1), PointDataDictNames_LON);
    // TIME has no enumerator, so the getter gives -1. The cast to int is needed to compare a value
    // that none of the enumerators has.
    EXPECT_EQ(static_cast<int>(points->GetNamesAt(2)), -1);
    // The count takes in every entry, the number 5 included, so a loop up to it has to expect a
    // null row, as index 1 shows below.
    EXPECT_EQ(points->GetXPTSCount(), 2);
    Tsl::CPtr<IUnorderedDoubleArray> row = points->GetXPTSAt(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->GetCount(), 2);
    EXPECT_FALSE(points->GetXPTSAt(1));
    // The insert puts an empty row in front and returns a view of that stored row, so the number
    // added next lands in the dictionary's own array.
    Tsl::CPtr<IUnorderedDoubleArray> added = points->InsertXPTSAt(0);
    ASSERT_TRUE(added);
    added->AddDouble(7.0);
    // From [[1 2] 5] the insert makes [[] [1 2] 5], and adding 7.0 makes [[7] [1 2] 5]. The older
    // row and the stray 5 move up one place unchanged.
    EXPECT_EQ(Text(At(*dictionary, "XPTS")), "[[7] [1 2] 5]");
    // A read wrote no names of the class.
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("Type")));
}

TEST_F(Measurement, OpiVersionsAreNamedByTheirStemsAndOutputIntentsHoldSpectralData)
{
    Tsl::CPtr<CPdfDictionary> opi = Dict({{"2.0", Int(2)}});
    Tsl::CPtr<COPIVersionDictImpl> versions = Wrap<COPIVersionDictImpl>(opi.Get());
    // Has asks whether the key is present, whatever its value: the integer under 2.0 makes it true
    // while the getter still gives null. A caller must not take a true answer as a promise of a
    // dictionary.
    EXPECT_TRUE(versions->HasVersion20());
    EXPECT_FALSE(versions->HasVersion13());
    EXPECT_FALSE(versions->GetVersion20());
    ExpectCheckError(InvalidFile, [&] { versions->GetOrCreateVersion20(true); });
    EXPECT_EQ(At(*opi, "2.0")->GetType(), PdfValueInt);
    Tsl::CPtr<IVersion13OPIDict> v13 = versions->CreateVersion13(true);
    ASSERT_TRUE(v13);
    EXPECT_EQ(At(*opi, "1.3")->GetType(), PdfValueObjRef);
    // The new dictionary is empty, so this class writes no Type of its own, unlike the output
    // intent created below.
    EXPECT_EQ(DictionaryOf(v13.Get()).GetCount(), 0);
    v13->AddPosition(10.0);
    // The dictionary is fetched anew through the versions object, which follows the reference
    // under 1.3 and finds the position added through v13.
    EXPECT_EQ(versions->GetVersion13()->GetPositionCount(), 1);

    Tsl::CPtr<IOutputIntentDict> intent = New<IOutputIntentDict>(u"Typified.OutputIntentDict");
    ASSERT_TRUE(intent);
    EXPECT_EQ(NameAt(DictionaryOf(intent.Get()), "Type"), "OutputIntent");
    // An absent S reads as -1, which keeps it apart from the values that can be set.
    EXPECT_EQ(intent->GetS(), -1);
    intent->SetS(OutputIntentDictS_GTS_PDFX);
    EXPECT_EQ(NameAt(DictionaryOf(intent.Get()), "S"), "GTS_PDFX");
    EXPECT_EQ(intent->GetSpectralDataCount(), 0);
    EXPECT_FALSE(intent->GetSpectralData(Tsl::CString("B")));
    // Asked after the count and the lookup of an unknown name, so it also shows that neither read
    // creates the SpectralData dictionary.
    EXPECT_FALSE(intent->HasSpectralData());
    EXPECT_TRUE(intent->AddSpectralData(Tsl::CString("A")));
    // Adding a name that is already there yields an object again, but the count below stays at 1,
    // so no second entry arises.
    EXPECT_TRUE(intent->AddSpectralData(Tsl::CString("A")));
    EXPECT_EQ(intent->GetSpectralDataCount(), 1);
    // The first add created the SpectralData dictionary, and it is stored as an object of its own
    // with a reference under the key.
    EXPECT_EQ(At(DictionaryOf(intent.Get()), "SpectralData")->GetType(), PdfValueObjRef);
    intent->RemoveSpectralDataEntry(Tsl::CString("A"));
    EXPECT_EQ(intent->GetSpectralDataCount(), 0);
    // Removing the last entry leaves the empty dictionary under its key, so a count of 0 and a
    // true answer here can occur together.
    EXPECT_TRUE(intent->HasSpectralData());
}

} // namespace
