// The generated stream, XObject, image, form and resource dictionaries: their
// registered names, key tables, filters and down-casts, images of the corpus
// against pdfimages, and an image and a form made here placed on a page.
#include "CorpusManifest.h"
#include "ErrorTestSupport.h"
#include "ProcessTestSupport.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Typified.CCITTFaxDecodeParamDict.h"
#include "Typified.FilterParameterDictArrayImpl.h"
#include "Typified.GraphicsStateParameterDictImpl.h"
#include "Typified.ImageDictImpl.h"
#include "Typified.LZWFlateDecodeParamDict.h"
#include "Typified.ObjectStreamDictImpl.h"
#include "Typified.XRefStreamDictImpl.h"
#include "Typified.3DStreamDict.h"
#include "Typified.SoundDict.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDictImpl.h"
#include "Typified.StreamDictImpl.h"
#include "Typified.Type1FormDictImpl.h"
#include "Typified.XObjectDictImpl.h"
#include "Typified/TypifiedStreamImpl.h"
#include "TypifiedTestSupport.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Registry.h"

#include <cctype>
#include <functional>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectInternalError;

// CreatesClass takes an interface and a registered name together, so a line here fails when the
// name is unknown to the factory and also when it makes an object that does not implement the
// interface asked for.
TEST(TypifiedGraphics, EachRegisteredNameCreatesItsClass)
{
    EXPECT_TRUE(CreatesClass<IStreamDict>(u"Typified.StreamDict"));
    EXPECT_TRUE(CreatesClass<IXObjectDict>(u"Typified.XObjectDict"));
    EXPECT_TRUE(CreatesClass<IImageDict>(u"Typified.ImageDict"));
    EXPECT_TRUE(CreatesClass<IType1FormDict>(u"Typified.Type1FormDict"));
    EXPECT_TRUE(CreatesClass<IResourceDict>(u"Typified.ResourceDict"));
    EXPECT_TRUE(CreatesClass<IGraphicsStateParameterDict>(u"Typified.GraphicsStateParameterDict"));
    // The one negative case keeps the six above meaningful: an image is an XObject too, but it
    // must not pass for a form.
    EXPECT_FALSE(CreatesClass<IType1FormDict>(u"Typified.ImageDict"));
}

// The rows are compared as one string, so the order of the keys, their marks and the space after
// the last row all count. A derived dictionary lists its own keys first and then its whole base
// chain: XObject puts Type and Subtype before the stream rows, and image and form put theirs
// before the XObject rows.
TEST(TypifiedGraphics, KeyTablesGiveOwnKeysThenTheBaseKeys)
{
    // The base rows are written once and reused, so a change to a stream key changes four
    // expectations at once: stream, XObject, image and form.
    const std::string stream = "Length:0r Filter:0 DecodeParms:0 F:2 FFilter:2 FDecodeParms:2 DL:5 ";
    const std::string xobject = "Type:0 Subtype:0r " + stream;
    EXPECT_EQ(KeyTableRows(u"Typified.StreamDict"), stream);
    EXPECT_EQ(KeyTableRows(u"Typified.XObjectDict"), xobject);
    EXPECT_EQ(KeyTableRows(u"Typified.ImageDict"),
              "Width:0r Height:0r ColorSpace:0 BitsPerComponent:5 Intent:1 ImageMask:0 Mask:3 Decode:0 Interpolate:0 "
              "Alternates:3 SMask:4 SMaskInData:5 Name:0 StructParent:3 ID:0 OPI:2 Metadata:4 OC:5 AF:8 Measure:8 "
              "PtData:8 Matte:4 " + xobject);
    EXPECT_EQ(KeyTableRows(u"Typified.Type1FormDict"),
              "FormType:0 BBox:0r Matrix:0 Resources:2 Group:4 Ref:4 Metadata:4 PieceInfo:3 LastModified:3 "
              "StructParent:3 StructParents:3 OPI:2 OC:5 Name:0 AF:8 Measure:8 PtData:8 " + xobject);
    // A resource dictionary is no stream, so its table ends with its own keys and none of the
    // shared rows follow.
    EXPECT_EQ(KeyTableRows(u"Typified.ResourceDict"), "ExtGState:0 ColorSpace:0 Pattern:0 Shading:3 XObject:0 Font:0 ProcSet:0 Properties:2 ");
}

// GoogleTest builds a new fixture for each test, so every test starts with its own document. Fixed
// object numbers such as 30, 40 or 50 therefore cannot meet objects left by another test.
class Graphics : public ::testing::Test, public CTypifiedDocument {};

// Filter may be a single name or an array of names. The kind tells which form is stored, GetFilter
// answers for the single name only, and GetFilterAt goes by position.
TEST_F(Graphics, FiltersReadBothFormsAndWriteFullNames)
{
    // An array of one is still an array: the kind says so and GetFilter gives -1, although
    // GetFilterAt(0) finds the filter. Code that reads only GetFilter would take this stream for
    // an unfiltered one.
    Tsl::CPtr<CPdfDictionary> arrayed = Dict({{"Filter", Array({Name("FlateDecode")})}});
    Tsl::CPtr<CStreamDictImpl> one = Wrap<CStreamDictImpl>(arrayed.Get());
    EXPECT_EQ(one->GetFilterKind(), 3);
    EXPECT_EQ(one->GetFilter(), -1);
    EXPECT_EQ(one->GetFilterCount(), 1);
    EXPECT_EQ(one->GetFilterAt(0), StreamFilter_FlateDecode);
    // Reading past the last filter gives -1 and raises nothing, unlike setting a filter outside
    // the table further down.
    EXPECT_EQ(one->GetFilterAt(1), -1);

    Tsl::CPtr<CPdfDictionary> short_ = Dict({{"Filter", Name("Fl")}});
    Tsl::CPtr<CStreamDictImpl> abbreviated = Wrap<CStreamDictImpl>(short_.Get());
    EXPECT_EQ(abbreviated->GetFilter(), StreamFilter_FlateDecode);
    // Setting the filter it already has is not a no-op: the short name Fl in the dictionary is
    // replaced by FlateDecode.
    abbreviated->SetFilter(StreamFilter_FlateDecode);
    EXPECT_EQ(NameAt(*short_, "Filter"), "FlateDecode");
    // Appending to a single name turns the entry into an array that keeps the old name first, here
    // FlateDecode and then DCTDecode.
    abbreviated->AppendFilter(StreamFilter_DCTDecode);
    EXPECT_EQ(abbreviated->GetFilterKind(), 3);
    EXPECT_EQ(abbreviated->GetFilterCount(), 2);
    EXPECT_EQ(abbreviated->GetFilterAt(1), StreamFilter_DCTDecode);
    // The entry is looked up again because the append put an array where the name was; the new
    // element is written with its full name too.
    const CPdfArray* filters = short_->Lookup(Tsl::CString("Filter"))->AsArray();
    EXPECT_EQ(filters->GetAt(1)->AsName()->GetName().Std(), "DCTDecode");
    // A value outside the table is the caller's fault; nothing is written.
    ExpectInternalError([&] { abbreviated->SetFilter(static_cast<TStreamFilter>(-1)); });
    // The count is still 2, so the refused value neither replaced the array nor shortened it.
    EXPECT_EQ(abbreviated->GetFilterCount(), 2);
    EXPECT_EQ(Wrap<CStreamDictImpl>(Dict().Get())->GetDL(), 0);

    // A filter name kept in an object of its own reads as that name.
    Tsl::CPtr<CPdfValue> held(RefTo(AddObject(30, values.Name("DCTDecode"))).Get());
    Tsl::CPtr<CPdfDictionary> indirect = Dict({{"Filter", Array({held})}});
    EXPECT_EQ(Wrap<CStreamDictImpl>(indirect.Get())->GetFilterAt(0), StreamFilter_DCTDecode);
}

// A parameter dictionary does not say what kind it is. The typed array works that out from the
// filter at the same position, so Filter and DecodeParms have to be read together.
TEST_F(Graphics, DecodeParametersTakeTheirKindsFromTheFilters)
{
    // Two filters but one bare dictionary instead of an array: it counts as a single element and
    // belongs to the first filter, so it is read as Flate parameters and not as DCT ones.
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Filter", Array({Name("FlateDecode"), Name("DCTDecode")})},
                                                 {"DecodeParms", Dict({{"Predictor", ValueTest::CValues::Int(12)}})}});
    Tsl::CPtr<CStreamDictImpl> stream = Wrap<CStreamDictImpl>(dictionary.Get());
    EXPECT_TRUE(stream->HasF() == false);
    Tsl::CPtr<IFilterParameterDictArray> parameters = stream->GetDecodeParms();
    ASSERT_TRUE(parameters);
    // The count follows what DecodeParms holds, not the number of filters, so it is 1 here against
    // two filters.
    EXPECT_EQ(stream->GetDecodeParmsCount(), 1);
    // a read leaves a single parameter dictionary as it stands
    EXPECT_EQ(dictionary->Lookup(Tsl::CString("DecodeParms"))->GetType(), PdfValueDictionary);
    // The typed getter is asked for the same kind that position 0 has. The value 12 coming through
    // shows that it wraps the dictionary of the file and not a new empty one.
    Tsl::CPtr<ILZWFlateDecodeParamDict> flate = parameters->GetLZWFlateDecodeParamAt(0);
    ASSERT_TRUE(flate);
    EXPECT_EQ(flate->GetPredictor(), 12);
    // Each element's kind is its filter's: the first filter is Flate's.
    EXPECT_EQ(parameters->GetElementKindAt(0), 0);

    // One entry per filter: each dictionary takes its filter's kind (Flate
    // by its short name, DCT, CCITTFax); a null entry has none.
    Tsl::CPtr<CPdfDictionary> four = Dict(
        {{"Filter", Array({Name("Fl"), Name("DCTDecode"), Name("CCITTFaxDecode"), Name("RunLengthDecode")})},
         {"DecodeParms", Array({Tsl::CPtr<CPdfValue>(Dict().Get()), Tsl::CPtr<CPdfValue>(Dict().Get()),
                                Tsl::CPtr<CPdfValue>(Dict({{"K", ValueTest::CValues::Int(-1)}}).Get()),
                                ValueTest::CValues::Null()})}});
    // The pointer to the stream wrapper is a temporary that ends with this statement, so the calls
    // below depend on the returned array alone keeping what it needs to find the filters.
    Tsl::CPtr<IFilterParameterDictArray> all = Wrap<CStreamDictImpl>(four.Get())->GetDecodeParms();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->GetCount(), 4);
    // The kind numbers the alternatives of an element and is not a position: DCT at position 1
    // gives 3, CCITTFax at position 2 gives 1, and the null at position 3 gives -1.
    EXPECT_EQ(all->GetElementKindAt(0), 0);
    EXPECT_EQ(all->GetElementKindAt(1), 3);
    EXPECT_EQ(all->GetElementKindAt(2), 1);
    EXPECT_EQ(all->GetElementKindAt(3), -1);
    ASSERT_TRUE(all->GetCCITTFaxDecodeParamAt(2));
    EXPECT_EQ(all->GetCCITTFaxDecodeParamAt(2)->GetK(), -1);

    Tsl::CPtr<CPdfDictionary> bare = Dict();
    Tsl::CPtr<CStreamDictImpl> none = Wrap<CStreamDictImpl>(bare.Get());
    // A missing key still gives an array object, with a count of 0, so a caller can ask for the
    // count without testing for null first.
    EXPECT_TRUE(none->GetFDecodeParms());
    EXPECT_EQ(none->GetFDecodeParmsCount(), 0);
    EXPECT_FALSE(none->HasFDecodeParms());  // the read stored nothing
}

// The As... methods give another typed view of one dictionary, chosen by its Subtype. A cast to
// the view's own type or to a base returns the same object, and a cast to a kind the Subtype
// contradicts raises an internal error.
TEST_F(Graphics, XObjectsDownCastToImagesAndFormsOverTheSameDictionary)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Subtype", Name("Image")}, {"Width", ValueTest::CValues::Int(7)}});
    Tsl::CPtr<CXObjectDictImpl> xobject = Wrap<CXObjectDictImpl>(dictionary.Get());
    EXPECT_EQ(xobject->GetSubtype(), XObjectDictSubtype_Image);
    EXPECT_FALSE(xobject->HasType());  // a wrap of a dictionary already there writes no kind name
    // The cast to the interface makes both sides the same pointer type, so this compares identity:
    // asking an XObject for its XObject view makes no second wrapper.
    EXPECT_EQ(xobject->AsXObject().Get(), static_cast<IXObjectDict*>(xobject.Get()));
    Tsl::CPtr<IImageDict> image = xobject->AsImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 7);
    // Written through the image view and read back from the raw dictionary, the height proves that
    // both views share one store and that no copy has to be written back.
    image->SetHeight(9);
    EXPECT_EQ(dictionary->Lookup(Tsl::CString("Height"))->AsInt()->GetValue(), 9);
    EXPECT_EQ(image->AsImage().Get(), image.Get());
    EXPECT_EQ(image->AsXObject().Get(), static_cast<IXObjectDict*>(image.Get()));
    ExpectInternalError([&] { image->AsType1Form(); });
    // On an XObject whose Subtype is Image the sound cast raises an error, while the plain stream
    // at the end of this test answers the same call with null. Callers have to expect both
    // outcomes.
    ExpectInternalError([&] { xobject->AsSound(); });

    Tsl::CPtr<CPdfDictionary> formDictionary = Dict({{"Subtype", Name("Form")}});
    Tsl::CPtr<IType1FormDict> form = Wrap<CXObjectDictImpl>(formDictionary.Get())->AsType1Form();
    ASSERT_TRUE(form);
    // The dictionary holds only Subtype, so the 1 is the default for FormType and not a stored
    // value.
    EXPECT_EQ(form->GetFormType(), 1);
    EXPECT_EQ(form->GetSubtype(), XObjectDictSubtype_Form);
    ExpectInternalError([&] { form->AsImage(); });

    // A stream down-casts to the 3D stream over the same dictionary; a stream
    // that is no sound is not cast to one.
    Tsl::CPtr<CStreamDictImpl> stream = Wrap<CStreamDictImpl>(Dict().Get());
    EXPECT_TRUE(stream->AsXObject());
    EXPECT_TRUE(stream->As3DStream());
    EXPECT_FALSE(stream->AsSound());
}

// Name and Intent are stored as PDF name objects, not as strings. NameAt reads the raw entry, so a
// setter that wrote a string would show here.
TEST_F(Graphics, ImageAndFormNamesAreNames)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Name", Name("Im1")}});
    Tsl::CPtr<CImageDictImpl> image = Wrap<CImageDictImpl>(dictionary.Get());
    EXPECT_EQ(image->GetName().Std(), "Im1");
    // The space, slash and number sign are kept as given in memory. The escaping of such
    // characters belongs to saving, which the test that places an image on a page checks in the
    // written bytes.
    image->SetName(Tsl::CString("Im 2/#"));
    EXPECT_EQ(NameAt(*dictionary, "Name"), "Im 2/#");
    Tsl::CPtr<CPdfDictionary> formDictionary = Dict();
    Tsl::CPtr<CType1FormDictImpl> form = Wrap<CType1FormDictImpl>(formDictionary.Get());
    form->SetName(Tsl::CString("Fm0"));
    EXPECT_EQ(NameAt(*formDictionary, "Name"), "Fm0");
    // A missing Intent reads as -1 and not as one of the intents; once a known name is set, the
    // same getter gives the value of the enumeration.
    EXPECT_EQ(image->GetIntent(), -1);
    image->SetIntentName(Tsl::CString("Perceptual"));
    EXPECT_EQ(image->GetIntent(), RenderingIntent_Perceptual);
}

// Covers keys that hold lists or maps: how they read when missing or past their end, which calls
// raise an error, and what the first write creates.
TEST_F(Graphics, ImageMasksDecodeAndResourceMaps)
{
    // In PDF a Mask array is a colour key, with a lowest and a highest value for each component:
    // here 10 to 20 for the first and 0 to 5 for the second.
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Mask", Array({ValueTest::CValues::Int(10), ValueTest::CValues::Int(20),
                                                                 ValueTest::CValues::Int(0), ValueTest::CValues::Int(5)})}});
    Tsl::CPtr<CImageDictImpl> image = Wrap<CImageDictImpl>(dictionary.Get());
    EXPECT_EQ(image->GetMaskKind(), 3);
    // GetMask looks for a mask image, so it gives null over a colour-key array. The kind tells
    // this case from an image without any mask.
    EXPECT_FALSE(image->GetMask());
    EXPECT_EQ(image->GetMaskCount(), 4);
    EXPECT_EQ(image->GetMaskAt(1), 20);
    // Index 4 is one past the last of four numbers. The read gives 0, which is also a valid mask
    // value, so callers need the count; removing at the same index is an error.
    EXPECT_EQ(image->GetMaskAt(4), 0);
    image->SetMaskAt(1, 25);
    EXPECT_EQ(image->GetMaskAt(1), 25);
    ExpectInternalError([&] { image->RemoveMaskAt(4); });
    // The colour-key array is the key's other alternative: asking for the
    // mask dictionary over it is the host's error, not the file's.
    ExpectInternalError([&] { image->GetOrCreateMask(false); });
    // Both refused calls, the removal and the request for a mask dictionary, left the four numbers
    // in place.
    EXPECT_EQ(image->GetMaskCount(), 4);
    // With no ColorSpace there is nothing to derive a Decode array from, so the count is 0.
    EXPECT_EQ(image->GetDecodeCount(), 0);
    // Matte is missing at this point, so inserting at 0 has to create the array before it can put
    // the number in.
    image->InsertMatteAt(0, 1.0);
    EXPECT_EQ(image->GetMatteCount(), 1);

    Tsl::CPtr<CPdfDictionary> resources = Dict();
    Tsl::CPtr<CResourceDictImpl> typed = Wrap<CResourceDictImpl>(resources.Get());
    EXPECT_EQ(typed->GetXObjectEntryCount(), 0);
    EXPECT_FALSE(typed->GetXObjectEntry(Tsl::CString("X")));
    // Asked after the count and the lookup, this shows that neither of them created an empty
    // XObject map.
    EXPECT_FALSE(typed->HasXObject());
    // Two kinds of miss differ: a name that is not in the map gives null, but an index beyond the
    // entries is an error of the caller, and in an empty map even 0 is beyond them.
    ExpectInternalError([&] { typed->GetXObjectEntryName(0); });
    // With no XObject map yet, one call has to make both the map and the entry in it.
    Tsl::CPtr<IXObjectDict> made = typed->CreateXObjectEntry(Tsl::CString("X"));
    ASSERT_TRUE(made);
    // GetDictionaryValue follows the reference: the raw entry checked below is an object
    // reference, yet the dictionary comes back.
    CPdfDictionary* map = typed->GetDictionaryValue(Tsl::CString("XObject"));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->Lookup(Tsl::CString("X"))->GetType(), PdfValueObjRef);
    EXPECT_EQ(resources->Lookup(Tsl::CString("XObject"))->GetType(), PdfValueObjRef);
    typed->AppendProcSet(ResourceDictProcSet_Text);
    EXPECT_EQ(typed->GetProcSetAt(0), ResourceDictProcSet_Text);
    EXPECT_EQ(typed->GetProcSetAt(1), -1);
}

// Getters answer for missing keys without storing anything. Numbers fall back to a default, while
// RI reads as -1, because there is no name to translate.
TEST_F(Graphics, GraphicsStatesReadTheStandardDefaultsAndEveryBlendMode)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict();
    Tsl::CPtr<CGraphicsStateParameterDictImpl> state = Wrap<CGraphicsStateParameterDictImpl>(dictionary.Get());
    EXPECT_EQ(state->GetLW(), 1.0);
    EXPECT_EQ(state->GetCA(), 1.0);
    EXPECT_EQ(state->Getca(), 1.0);
    EXPECT_EQ(state->GetML(), 0.0);
    EXPECT_EQ(state->GetLC(), 0);
    EXPECT_EQ(state->GetRI(), -1);
    // Asked after LW was read, this shows that the 1.0 was only answered and not written into the
    // dictionary.
    EXPECT_FALSE(state->HasLW());
    EXPECT_EQ(state->GetBMCount(), 0);
    state->AppendBM(BlendMode_Luminosity);
    state->AppendBM(BlendMode_Hue);
    EXPECT_EQ(state->GetBMAt(0), BlendMode_Luminosity);
    // The plain number pins the value of Hue in the enumeration, on which the bound of 14 for the
    // modes after it rests.
    EXPECT_EQ(state->GetBMAt(1), 13);
    EXPECT_EQ(dictionary->Lookup(Tsl::CString("BM"))->AsArray()->GetAt(0)->AsName()->GetName().Std(), "Luminosity");
    // Here BM is a single name and not an array, and GetBMAt(0) has to read it as a list of one.
    for (const char* name : {"Saturation", "Color"}) {
        Tsl::CPtr<CPdfDictionary> single = Dict({{"BM", Name(name)}});
        EXPECT_GE(Wrap<CGraphicsStateParameterDictImpl>(single.Get())->GetBMAt(0), 14) << name;
    }
    // LW is stored as an integer and CA as a real, and both getters return floating point, so an
    // integer in a file must be converted and not taken for a missing value.
    Tsl::CPtr<CPdfDictionary> half = Dict({{"LW", ValueTest::CValues::Int(2)}, {"CA", ValueTest::CValues::Real(0.5)}});
    Tsl::CPtr<CGraphicsStateParameterDictImpl> read = Wrap<CGraphicsStateParameterDictImpl>(half.Get());
    EXPECT_EQ(read->GetLW(), 2.0);
    EXPECT_EQ(read->GetCA(), 0.5);
    // A name outside the table is kept: the enumeration getter gives -1 and the name getter
    // returns it unchanged. Testing for -1 alone would therefore confuse an unknown intent with a
    // missing one.
    state->SetRIName(Tsl::CString("Odd Name"));
    EXPECT_EQ(state->GetRI(), -1);
    EXPECT_EQ(state->GetRIName().Std(), "Odd Name");
    EXPECT_EQ(state->GetHTKind(), 0);
    EXPECT_FALSE(state->GetD());
}

// Entries made through the wrappers become objects of their own, but a file may hold them directly
// inside the map. This test makes sure that such an entry is not moved into a new object when it
// is read or edited.
TEST_F(Graphics, ADirectExtGStateEntryIsReadAsItStandsAndEditedInPlace)
{
    Tsl::CPtr<CPdfDictionary> entry = Dict({{"LW", ValueTest::CValues::Int(3)}});
    Tsl::CPtr<CPdfDictionary> resources = Dict({{"ExtGState", Dict({{"G0", Tsl::CPtr<CPdfValue>(entry.Get())}})}});
    Tsl::CPtr<CResourceDictImpl> typed = Wrap<CResourceDictImpl>(resources.Get());
    Tsl::CPtr<IGraphicsStateParameterDict> state = typed->GetExtGStateEntry(Tsl::CString("G0"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->GetLW(), 3.0);
    // A direct dictionary belongs to no numbered object, so GetObject has nothing to return here.
    EXPECT_FALSE(state->GetObject());
    // The edit is checked through the pointer the test kept from the start, which would still show
    // 3 if the getter had handed out a copy.
    state->SetLW(4.0);
    EXPECT_EQ(entry->Lookup(Tsl::CString("LW"))->AsFloat()->GetValue(), 4.0);
    EXPECT_EQ(resources->Lookup(Tsl::CString("ExtGState"))->GetType(), PdfValueDictionary);
}

TEST_F(Graphics, ADirectPropertiesEntryIsReadAsItStandsAndEditedInPlace)
{
    Tsl::CPtr<CPdfDictionary> entry = Dict({{"MCID", ValueTest::CValues::Int(3)}});
    Tsl::CPtr<CPdfDictionary> held = Dict({{"Name", Name("Layer")}});
    // Three ways to hold an entry: P0 directly in the map, P1 as a reference to object 40, and P2
    // as a reference to object 41, which does not exist.
    Tsl::CPtr<CPdfDictionary> resources =
        Dict({{"Properties", Dict({{"P0", Tsl::CPtr<CPdfValue>(entry.Get())}, {"P1", Ref(40, Tsl::CPtr<CPdfValue>(held.Get()))}, {"P2", Dangling(41)}})}});
    Tsl::CPtr<CResourceDictImpl> typed = Wrap<CResourceDictImpl>(resources.Get());
    // Counted after the dictionaries are built, because P1 has already added an object, and before
    // the first read, so any object a getter makes raises the number.
    const std::int32_t objects = document->GetObjectsManager().GetObjectCount();
    Tsl::CPtr<CPdfValue> direct = typed->GetPropertiesEntry(Tsl::CString("P0"));
    // Pointer equality is stricter than equal contents: the getter has to return the very
    // dictionary of the map, which is what lets the change to MCID below reach the file.
    EXPECT_EQ(direct.Get(), static_cast<CPdfValue*>(entry.Get()));
    EXPECT_EQ(typed->GetPropertiesEntryAt(0).Get(), static_cast<CPdfValue*>(entry.Get()));
    direct->AsDictionary()->SetAt(Tsl::CString("MCID"), ValueTest::CValues::Int(4).Get());
    EXPECT_EQ(entry->Lookup(Tsl::CString("MCID"))->AsInt()->GetValue(), 4);
    // a reference gives the dictionary of its object; one that names none gives nothing
    EXPECT_EQ(typed->GetPropertiesEntry(Tsl::CString("P1")).Get(), static_cast<CPdfValue*>(held.Get()));
    EXPECT_FALSE(typed->GetPropertiesEntry(Tsl::CString("P2")));
    EXPECT_FALSE(typed->GetPropertiesEntry(Tsl::CString("P3")));
    // the reads made no object and left the map where it was
    EXPECT_EQ(document->GetObjectsManager().GetObjectCount(), objects);
    EXPECT_EQ(resources->Lookup(Tsl::CString("Properties"))->GetType(), PdfValueDictionary);
    // P0 exists, so this call must find it and return it; only a missing name may lead to a new
    // dictionary.
    EXPECT_EQ(typed->GetOrCreatePropertiesEntry(Tsl::CString("P0")).Get(), static_cast<CPdfValue*>(entry.Get()));
    // A created entry is stored as a reference to a new object, while the caller gets the
    // dictionary itself. The map thus ends up with direct and indirect entries side by side.
    Tsl::CPtr<CPdfValue> made = typed->CreatePropertiesEntry(Tsl::CString("P4"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetType(), PdfValueDictionary);
    CPdfDictionary* map = typed->GetDictionaryValue(Tsl::CString("Properties"));
    EXPECT_EQ(map->Lookup(Tsl::CString("P4"))->GetType(), PdfValueObjRef);
}

// When Decode is missing, the getters answer with the default pairs that the colour space and the
// bit depth imply. Reading must leave the file alone, but the first edit has to write those pairs
// out, or the other numbers the caller saw would be lost.
TEST_F(Graphics, DecodeReadsWhatTheColourSpaceImpliesAndStoresNothing)
{
    using ValueTest::CValues;
    // Collects the numbers through the count and the indexed getter, the way a caller would, so
    // the two have to agree on the implied length as well as on the values.
    const auto decode = [](CImageDictImpl& image) {
        std::vector<double> numbers;
        for (std::int32_t i = 0; i < image.GetDecodeCount(); ++i)
            numbers.push_back(image.GetDecodeAt(i));
        return numbers;
    };
    using V = std::vector<double>;
    // The profile's N gives the number of components, so N of 3 implies three pairs of 0 and 1.
    Tsl::CPtr<CPdfDictionary> profile = Dict({{"N", CValues::Int(3)}});
    Tsl::CPtr<CPdfDictionary> lab = Dict({{"Range", Array({CValues::Int(-50), CValues::Int(50), CValues::Int(-60), CValues::Int(60)})}});
    // Each case is a colour space, a bit depth and the pairs expected. Indexed runs from 0 to the
    // highest index the depth allows, at 4 bits 2^4 - 1 = 15. Lab takes 0 to 100 and then its
    // Range, or -100 to 100 without one. DeviceN gives a pair for each colorant name, so two names
    // give four numbers. Pattern, an Indexed space with a depth of 99 and a colour space that is a
    // plain number imply nothing and must give an empty list, not an error.
    const struct {
        Tsl::CPtr<CPdfValue> space;
        std::int64_t bpc;
        V expected;
    } cases[] = {
        {Name("DeviceGray"), 8, {0, 1}},
        {Name("DeviceRGB"), 8, {0, 1, 0, 1, 0, 1}},
        {Array({Name("DeviceCMYK")}), 8, {0, 1, 0, 1, 0, 1, 0, 1}},
        {Array({Name("Indexed"), Name("DeviceRGB"), CValues::Int(3), Name("x")}), 4, {0, 15}},
        {Array({Name("ICCBased"), Ref(50, Tsl::CPtr<CPdfValue>(profile.Get()))}), 8, {0, 1, 0, 1, 0, 1}},
        {Array({Name("Lab"), Tsl::CPtr<CPdfValue>(lab.Get())}), 8, {0, 100, -50, 50, -60, 60}},
        {Array({Name("Lab"), Dict()}), 8, {0, 100, -100, 100, -100, 100}},
        {Array({Name("DeviceN"), Array({Name("a"), Name("b")}), Name("DeviceGray"), Dict()}), 8, {0, 1, 0, 1}},
        {Array({Name("Separation"), Name("Spot"), Name("DeviceGray"), Dict()}), 8, {0, 1}},
        {Name("Pattern"), 8, {}},
        {Array({Name("Indexed"), Name("DeviceRGB"), CValues::Int(3), Name("x")}), 99, {}},
        {CValues::Int(4), 8, {}},
    };
    // Every case gets a new dictionary and wrapper, so nothing read for one colour space can carry
    // over to the next.
    for (const auto& c : cases) {
        Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"ColorSpace", c.space}, {"BitsPerComponent", CValues::Int(c.bpc)}});
        Tsl::CPtr<CImageDictImpl> image = Wrap<CImageDictImpl>(dictionary.Get());
        EXPECT_EQ(decode(*image), c.expected) << image->GetDecodeCount();
        EXPECT_FALSE(image->HasDecode()); // the read stored nothing
    }
    // an image mask reads [0 1]; a Decode of the file reads as it stands
    Tsl::CPtr<CPdfDictionary> mask = Dict({{"ImageMask", CValues::Bool(true)}, {"ColorSpace", Name("DeviceRGB")}});
    // ImageMask outweighs the colour space: DeviceRGB alone would give six numbers, but a mask has
    // one component and gives two.
    EXPECT_EQ(decode(*Wrap<CImageDictImpl>(mask.Get())), (V{0, 1}));
    Tsl::CPtr<CPdfDictionary> inverted = Dict({{"ColorSpace", Name("DeviceGray")}, {"Decode", Array({CValues::Int(1), CValues::Int(0)})}});
    EXPECT_EQ(decode(*Wrap<CImageDictImpl>(inverted.Get())), (V{1, 0}));
    // a change of what a read showed writes the implied array out first
    Tsl::CPtr<CPdfDictionary> gray = Dict({{"ColorSpace", Name("DeviceGray")}});
    Tsl::CPtr<CImageDictImpl> typed = Wrap<CImageDictImpl>(gray.Get());
    // The implied [0 1] is written out and then its first number is replaced, which gives [1 1].
    // Without the first step there would be no second number to keep.
    typed->SetDecodeAt(0, 1.0);
    EXPECT_EQ(decode(*typed), (V{1, 1}));
    // and so does an add: it appends to what a read showed
    Tsl::CPtr<CPdfDictionary> fresh = Dict({{"ColorSpace", Name("DeviceGray")}});
    Tsl::CPtr<CImageDictImpl> built = Wrap<CImageDictImpl>(fresh.Get());
    // The first append stores [0 1] and then adds 1, the second adds 0, so four numbers result.
    // Appending therefore extends the default and does not start a new array.
    built->AppendDecode(1.0);
    built->AppendDecode(0.0);
    EXPECT_EQ(decode(*built), (V{0, 1, 1, 0}));
}

// Gathers an indexed getter into a vector, so that a whole array can be compared at once and a
// failure prints all of it. A count of 0 gives an empty vector.
std::vector<std::int64_t> Elements(std::int32_t count, const std::function<std::int64_t(std::int32_t)>& at)
{
    std::vector<std::int64_t> elements;
    for (std::int32_t i = 0; i < count; ++i)
        elements.push_back(at(i));
    return elements;
}

TEST_F(Graphics, CrossReferenceStreamsReadTheirSizesAndWidths)
{
    using ValueTest::CValues;
    // W holds the byte widths of the three fields of an entry, and Index one section that starts
    // at object 0 and has 9 entries, in line with Size.
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Size", CValues::Int(9)},
                                                 {"W", Array({CValues::Int(1), CValues::Int(2), CValues::Int(1)})},
                                                 {"Index", Array({CValues::Int(0), CValues::Int(9)})}});
    Tsl::CPtr<CXRefStreamDictImpl> stream = Wrap<CXRefStreamDictImpl>(dictionary.Get());
    EXPECT_EQ(NameAt(*dictionary, "Type"), "");  // the wrap wrote nothing
    EXPECT_EQ(stream->GetSize(), 9);
    EXPECT_EQ(Elements(stream->GetWCount(), [&](std::int32_t i) { return stream->GetWAt(i); }), (std::vector<std::int64_t>{1, 2, 1}));
    EXPECT_EQ(Elements(stream->GetIndexCount(), [&](std::int32_t i) { return stream->GetIndexAt(i); }), (std::vector<std::int64_t>{0, 9}));
    // A missing Prev reads as 0, so 0 stands for no earlier section.
    EXPECT_EQ(stream->GetPrev(), 0);
    // W has three elements, so index 3 is one past the end: setting there is an error and does not
    // append.
    ExpectInternalError([&] { stream->SetWAt(3, 4); });
    EXPECT_EQ(stream->AsXRefStream().Get(), static_cast<IXRefStreamDict*>(stream.Get()));
    ExpectInternalError([&] { stream->AsObjectStream(); });
}

// -- the images of the corpus against pdfimages ----------------------------------

struct TListedImage {
    // The fields stay as the text pdfimages prints. The tests turn the typed values into strings
    // for the comparison, so nothing has to be parsed here.
    std::string width, height, colour, bpc, encoding;
};

// The images pdfimages lists for a file, by object number ("-" for inline ones left out).
std::map<std::int32_t, TListedImage> ListedImages(const std::filesystem::path& path, const std::string& password)
{
    // Being static, the search for the program runs once per process and not for each file of the
    // corpus.
    static const std::string program = RoundTrip::RequiredProgram(RoundTrip::FindProgram("pdfimages"), "pdfimages");
    std::vector<std::string> arguments = {program, "-list"};
    // The option is left out when there is no password, so no empty password is passed on.
    if (!password.empty())
        arguments.insert(arguments.end(), {"-upw", password});
    arguments.push_back(path.string());
    const ProcessTest::TRun run = ProcessTest::Run(arguments, 60.0);
    // Keyed by object number, so an image drawn on several pages, which is listed once for each
    // use, is compared only once.
    std::map<std::int32_t, TListedImage> images;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string page, num, type, object, generation;
        TListedImage image;
        std::string comp;
        // The columns are read in the order they are printed, and comp only to step over it. A
        // line with fewer words, such as the rule under the heading, fails to extract and is
        // passed over.
        if (!(fields >> page >> num >> type >> image.width >> image.height >> image.colour >> comp >> image.bpc >> image.encoding))
            continue;
        std::string interp;
        fields >> interp >> object >> generation;
        // The heading has enough words to be extracted, so it is dropped by its first word. Rows
        // of other types, such as soft masks, are dropped as well. The digit test has to come
        // before std::stoi, which throws on text that does not begin with a number.
        if (page == "page" || type != "image" || object.empty() || object[0] < '0' || object[0] > '9')
            continue;
        images[std::stoi(object)] = image;
    }
    return images;
}

// Translates a family into the word pdfimages prints for it. The calibrated spaces share the word
// of their device space, so this comparison cannot tell CalRGB from DeviceRGB; FamilyName below
// keeps them apart.
std::string FamilyWord(IColourSpace* space)
{
    // An image without a colour space gives an empty word. A listed field is never empty, so such
    // an image fails the comparison instead of slipping through.
    if (!space)
        return "";
    switch (space->GetFamily()) {
    case ColourSpaceFamily_DeviceGray:
    case ColourSpaceFamily_CalGray:
        return "gray";
    case ColourSpaceFamily_DeviceRGB:
    case ColourSpaceFamily_CalRGB:
        return "rgb";
    case ColourSpaceFamily_DeviceCMYK:
        return "cmyk";
    case ColourSpaceFamily_Lab:
        return "lab";
    case ColourSpaceFamily_ICCBased:
        return "icc";
    case ColourSpaceFamily_Indexed:
        return "index";
    case ColourSpaceFamily_Separation:
        return "sep";
    case ColourSpaceFamily_DeviceN:
        return "devn";
    default:
        return "?";
    }
}

// pdfimages's word for the data of the image: its last filter's.
std::string EncodingWord(IImageDict& image)
{
    // Filters are listed in the order they are undone, so the last one is the coding of the image
    // itself: FlateDecode followed by DCTDecode is a JPEG packed once more and gives jpeg.
    const std::int32_t count = image.GetFilterCount();
    // No filter is turned into -1 and falls to the default, as do Flate, LZW and the other general
    // filters, whose data is listed as plain image.
    switch (count > 0 ? image.GetFilterAt(count - 1) : -1) {
    case StreamFilter_DCTDecode:
        return "jpeg";
    case StreamFilter_JPXDecode:
        return "jpx";
    case StreamFilter_JBIG2Decode:
        return "jbig2";
    case StreamFilter_CCITTFaxDecode:
        return "ccitt";
    default:
        return "image";
    }
}

// Takes each image pdfimages lists, finds the object by its number and compares the typed getters
// with the listed columns. It covers only what that tool shows; the qpdf test further down
// compares all the filters and the exact family.
TEST(TypifiedGraphicsCorpus, ImagesReadAsPdfimagesListsThem)
{
    // The variable widens the run from a small sample to the larger limits passed below. Both
    // corpus tests use the same limits and so go through the same selection.
    const bool all = std::getenv("QUILLON_FULL_CORPUS") != nullptr;
    std::size_t compared = 0;
    for (const QuillonTest::TCorpusFile& file : QuillonTest::SmallCleanFiles(all ? 100000 : 12, all ? 2000 : 20, 4u << 20, all)) {
        SCOPED_TRACE(file.name);
        const std::map<std::int32_t, TListedImage> listed = ListedImages(file.path, file.GivenPassword());
        // A file without listed images is left before it is opened, which saves the load and keeps
        // it out of the count.
        if (listed.empty())
            continue;
        RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
        ASSERT_TRUE(opened.document) << opened.error;
        CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(opened.document.Get());
        for (const auto& [number, expected] : listed) {
            // The listing is kept by object number alone, so generation 0 is assumed here.
            Tsl::CPtr<CPdfObject> object = pdf.GetObjectsManager().GetObject(number, 0);
            ASSERT_TRUE(object) << number;
            Tsl::CPtr<CXObjectDictImpl> xobject = pdf.GetTypifiedFactory()->CreateTypifiedFromObject<CXObjectDictImpl>(object.Get());
            // Checked before the cast below, since AsImage raises an error on a form. The
            // assertion ends the whole test and not just this file.
            ASSERT_EQ(xobject->GetSubtype(), XObjectDictSubtype_Image) << number;
            Tsl::CPtr<IImageDict> image = xobject->AsImage();
            ASSERT_TRUE(image);
            const std::string encoding = EncodingWord(*image);
            EXPECT_EQ(encoding == "jpx" ? expected.encoding : encoding, expected.encoding) << number;
            if (encoding == "jpx")
                continue; // the sizes and colours of JPX data come from the data itself
            EXPECT_EQ(std::to_string(image->GetWidth()), expected.width) << number;
            EXPECT_EQ(std::to_string(image->GetHeight()), expected.height) << number;
            // For a stencil mask only the size and the coding are compared; the depth and the
            // colour are left out, and the image is not counted.
            if (image->GetImageMask())
                continue;
            EXPECT_EQ(std::to_string(image->GetBitsPerComponent()), expected.bpc) << number;
            EXPECT_EQ(FamilyWord(image->GetColorSpace().Get()), expected.colour) << number;
            ++compared;
        }
    }
    // Without this the test would pass when the tool lists nothing or when each image takes one of
    // the early exits.
    EXPECT_GT(compared, 0u);
}

// What qpdf's JSON gives of every image XObject of a file (image_xobjects.py).
struct TQpdfImage {
    // The text fields use the conventions of FamilyName and FilterNames below: the names as the
    // PDF spells them, filters joined by commas, and a dash for none. A change on one side has to
    // be made on the other.
    std::int32_t number = 0, generation = 0;
    std::int64_t width = 0, height = 0, bpc = 0;
    std::string family, filters;
};

std::vector<TQpdfImage> QpdfImages(const QuillonTest::TCorpusFile& file)
{
    // The path found is static as well because the next line keeps a reference: if RequiredProgram
    // hands back its argument, a local string would be gone by the second call.
    static const std::string found = RoundTrip::FindProgram("python3");
    static const std::string& python = RoundTrip::RequiredProgram(found, "python3");
    const ProcessTest::TRun run = ProcessTest::Run({python, std::string(QUILLON_TESTS_DIR) + "/Quillon/Typified/image_xobjects.py",
                                                    RoundTrip::Qpdf(), file.path.string(), file.GivenPassword()},
                                                   120.0);
    std::vector<TQpdfImage> images;
    std::istringstream lines(run.out);
    TQpdfImage image;
    // Seven words make a record, whatever the line breaks. An empty field would shift all the
    // later ones, which is why a missing family or filter list has to be written as a dash.
    // Reading stops at the first record that does not parse.
    while (lines >> image.number >> image.generation >> image.width >> image.height >> image.bpc >> image.family >> image.filters)
        images.push_back(image);
    return images;
}

std::string FamilyName(IImageDict& image)
{
    // Indexed by the value of the enumeration, so the order must follow it exactly. The bound of
    // 11 below is the length of this table and has to change with it.
    static const char* const names[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray", "CalRGB", "Lab",
                                        "ICCBased", "Indexed", "Pattern", "Separation", "DeviceN"};
    Tsl::CPtr<IColourSpace> space = image.GetColorSpace();
    // No colour space is an ordinary case here, for example in a stencil mask, and gives the dash
    // instead of an unknown family.
    if (!space)
        return "-";
    const std::int32_t family = space->GetFamily();
    return family >= 0 && family < 11 ? names[family] : "?";
}

std::string FilterNames(IImageDict& image)
{
    // In the order of the filter enumeration; the bound of 10 in the lambda below is the length of
    // this table. A filter outside it, read as -1, comes out as a question mark and fails the
    // comparison.
    static const char* const names[] = {"ASCIIHexDecode", "ASCII85Decode", "LZWDecode", "FlateDecode", "RunLengthDecode",
                                        "CCITTFaxDecode", "JBIG2Decode", "DCTDecode", "JPXDecode", "Crypt"};
    const auto name = [&](std::int32_t filter) { return std::string(filter >= 0 && filter < 10 ? names[filter] : "?"); };
    std::string joined;
    // The two forms need different getters, since GetFilter gives -1 for an array. An array of
    // Flate and DCT gives FlateDecode,DCTDecode without a space, so it reads back as one word.
    if (image.GetFilterKind() == PdfValueName)
        joined = name(image.GetFilter());
    else if (image.GetFilterKind() == PdfValueArray)
        for (std::int32_t i = 0; i < image.GetFilterCount(); ++i)
            joined += (i ? "," : "") + name(image.GetFilterAt(i));
    // A missing Filter and an empty array both give the dash.
    return joined.empty() ? "-" : joined;
}

TEST(TypifiedGraphicsCorpus, ImagesReadAsQpdfJsonGivesThem)
{
    const bool all = std::getenv("QUILLON_FULL_CORPUS") != nullptr;
    std::size_t compared = 0;
    for (const QuillonTest::TCorpusFile& file : QuillonTest::SmallCleanFiles(all ? 100000 : 12, all ? 2000 : 20, 4u << 20, all)) {
        SCOPED_TRACE(file.name);
        const std::vector<TQpdfImage> images = QpdfImages(file);
        if (images.empty())
            continue;
        RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
        ASSERT_TRUE(opened.document) << opened.error;
        CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(opened.document.Get());
        for (const TQpdfImage& expected : images) {
            // Unlike the pdfimages test, this one has the generation from the JSON and asks for
            // exactly that object.
            Tsl::CPtr<CPdfObject> object = pdf.GetObjectsManager().GetObject(expected.number, expected.generation);
            ASSERT_TRUE(object) << expected.number;
            // Wrapped as an image straight away, with no step through the XObject class, so this
            // covers the other way in which callers reach an image.
            Tsl::CPtr<CImageDictImpl> image = pdf.GetTypifiedFactory()->CreateTypifiedFromObject<CImageDictImpl>(object.Get());
            ASSERT_TRUE(image) << expected.number;
            EXPECT_EQ(image->GetWidth(), expected.width) << expected.number;
            EXPECT_EQ(image->GetHeight(), expected.height) << expected.number;
            // Stencil masks and JPX images are compared here too, so a depth missing from the
            // dictionary has to read the same on both sides.
            EXPECT_EQ(image->GetBitsPerComponent(), expected.bpc) << expected.number;
            EXPECT_EQ(FamilyName(*image), expected.family) << expected.number;
            EXPECT_EQ(FilterNames(*image), expected.filters) << expected.number;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0u);
}

// -- object streams and cross-reference streams qpdf wrote -------------------------

// The integers after the key in what qpdf shows of the object.
std::vector<std::int64_t> ShownIntegers(const std::string& shown, const std::string& key)
{
    // Stays empty when the key is not found. The caller relies on that for Index, which may be
    // missing: an empty vector then equals the empty list from the getter.
    std::vector<std::int64_t> numbers;
    std::size_t at = 0;
    const std::string marked = "/" + key;
    // The key itself, not a longer key that begins with it.
    while ((at = shown.find(marked, at)) != std::string::npos) {
        // Moves past the match first, so that a rejected longer key does not stop the search at
        // the same place for ever.
        at += marked.size();
        // Looking for W must not stop at Width: a letter or digit right after the match means a
        // longer key. The cast is needed because std::isalnum is undefined for negative char
        // values.
        if (at < shown.size() && (std::isalnum(static_cast<unsigned char>(shown[at])) != 0))
            continue;
        while (at < shown.size() && shown[at] == ' ')
            ++at;
        const bool array = at < shown.size() && shown[at] == '[';
        // An array ends at its bracket, a single number at the next space, slash or closing angle
        // bracket. When no end is found, the rest of the text is taken.
        const std::size_t end = array ? shown.find(']', at) : shown.find_first_of(" />", at);
        // For an array the opening bracket is left out at the front and taken off the length:
        // /Index [ 0 9 ] leaves the text between the brackets and gives 0 and 9, while /Size 9
        // leaves just the 9.
        std::istringstream text(shown.substr(at + (array ? 1 : 0), end == std::string::npos ? std::string::npos : end - at - (array ? 1 : 0)));
        for (std::int64_t n; text >> n;)
            numbers.push_back(n);
        // Only the first match counts; a later dictionary in the same text with the same key is
        // not read.
        break;
    }
    return numbers;
}

// The entries qpdf --show-xref lists for a file.
std::int64_t ListedXrefEntries(const std::filesystem::path& path)
{
    // qpdf prints one line per entry that begins with the object and generation joined by a slash,
    // so counting the lines with a slash counts the entries.
    const std::string listed = ProcessTest::Run({RoundTrip::Qpdf(), "--show-xref", path.string()}, 60.0).out;
    std::int64_t lines = 0;
    std::istringstream text(listed);
    for (std::string line; std::getline(text, line);)
        lines += line.find('/') != std::string::npos ? 1 : 0;
    return lines;
}

// Has qpdf rewrite corpus files with object streams, which also calls for a cross-reference
// stream, and then compares the typed getters with what qpdf shows of the same objects.
TEST(TypifiedGraphicsStreams, ObjectAndCrossReferenceStreamsReadAsQpdfShowsThem)
{
    const std::vector<QuillonTest::TCorpusFile> files = QuillonTest::SmallCleanFiles(3, 5, 1u << 20, false);
    ASSERT_FALSE(files.empty());
    std::size_t objectStreams = 0;
    std::size_t xrefStreams = 0;
    for (const QuillonTest::TCorpusFile& file : files) {
        // Only files marked as having no security are used, since the rewritten copy is opened
        // below with an empty password.
        if (file.security != "no")
            continue;
        SCOPED_TRACE(file.name);
        RoundTrip::CTempDir dir("objstm");
        const std::filesystem::path out = dir.Path() / "generated.pdf";
        const ProcessTest::TRun written = ProcessTest::Run({RoundTrip::Qpdf(), "--object-streams=generate", file.path.string(), out.string()}, 60.0);
        // qpdf exits with 3 when it succeeded with warnings, and the output is usable then as
        // well.
        ASSERT_TRUE(written.exitCode == 0 || written.exitCode == 3) << written.err;
        RoundTrip::TOpened opened = RoundTrip::Open(out, "");
        ASSERT_TRUE(opened.document) << opened.error;
        CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(opened.document.Get());
        {
            // The cross-reference stream is no object of the document (the
            // reader takes it in as the table): its dictionary is parsed from
            // the file and wrapped.
            const std::string bytes = QuillonTest::ReadWholeFile(out);
            // Searched from the end of the file to reach the last such stream; the spelling with
            // one space is the one qpdf writes.
            const std::size_t type = bytes.rfind("/Type /XRef");
            ASSERT_NE(type, std::string::npos);
            const std::size_t header = bytes.rfind(" 0 obj", type);
            ASSERT_NE(header, std::string::npos);
            // The object number stands between the line break and " 0 obj": for a line that begins
            // with 12 0 obj, the text from line + 1 up to header is 12.
            const std::size_t line = bytes.rfind('\n', header);
            const std::int32_t number = std::stoi(bytes.substr(line + 1, header - line - 1));
            Tsl::CPtr<CPdfValue> value = SaveTest::ParseObject(&pdf, bytes, number);
            ASSERT_TRUE(value && value->GetType() == PdfValueDictionary);
            // Built from the dictionary alone, since there is no object to wrap. The object
            // streams further down are real objects and go through CreateTypifiedFromObject.
            Tsl::CPtr<CXRefStreamDictImpl> stream =
                pdf.GetTypifiedFactory()->CreateTypifiedFromDictionary<CXRefStreamDictImpl>(Tsl::CPtr<CPdfDictionary>(value->AsDictionary()));
            const std::string shown = ProcessTest::Run({RoundTrip::Qpdf(), "--show-object=" + std::to_string(number), out.string()}, 60.0).out;
            // The single value is put in a vector so that a key missing from qpdf's text, which
            // gives an empty one, counts as a difference.
            EXPECT_EQ(std::vector<std::int64_t>{stream->GetSize()}, ShownIntegers(shown, "Size")) << shown;
            EXPECT_EQ(Elements(stream->GetWCount(), [&](std::int32_t i) { return stream->GetWAt(i); }), ShownIntegers(shown, "W")) << shown;
            const std::vector<std::int64_t> index = Elements(stream->GetIndexCount(), [&](std::int32_t i) { return stream->GetIndexAt(i); });
            EXPECT_EQ(index, ShownIntegers(shown, "Index")) << shown;
            // the sections cover what qpdf --show-xref lists (object 0 being the head of the free list)
            std::int64_t covered = index.empty() ? stream->GetSize() : 0;
            // Index alternates first object and count, so the counts stand at the odd positions:
            // [0 3 10 2] covers 3 + 2 = 5 entries.
            for (std::size_t i = 1; i < index.size(); i += 2)
                covered += index[i];
            EXPECT_EQ(covered, ListedXrefEntries(out) + 1);
            ++xrefStreams;
        }
        // The numbers are simply tried from 1 to 3999; one that names no object gives null and is
        // passed over.
        for (std::int32_t number = 1; number < 4000; ++number) {
            Tsl::CPtr<CPdfObject> object = pdf.GetObjectsManager().GetObject(number, 0);
            Tsl::CPtr<CPdfValue> value = object ? object->GetValue() : nullptr;
            if (!value || value->GetType() != PdfValueDictionary)
                continue;
            const std::string type = NameAt(*value->AsDictionary(), "Type");
            if (type != "ObjStm")
                continue;
            // Run only once the type is known to be ObjStm, because each call starts a process.
            const std::string shown = ProcessTest::Run({RoundTrip::Qpdf(), "--show-object=" + std::to_string(number), out.string()}, 60.0).out;
            {
                Tsl::CPtr<CObjectStreamDictImpl> stream = pdf.GetTypifiedFactory()->CreateTypifiedFromObject<CObjectStreamDictImpl>(object.Get());
                EXPECT_EQ(std::vector<std::int64_t>{stream->GetN()}, ShownIntegers(shown, "N")) << shown;
                EXPECT_EQ(std::vector<std::int64_t>{stream->GetFirst()}, ShownIntegers(shown, "First")) << shown;
                EXPECT_EQ(stream->AsObjectStream().Get(), static_cast<IObjectStreamDict*>(stream.Get()));
                ++objectStreams;
            }
        }
    }
    // Both counts must be above zero, or a selection without usable files would pass with nothing
    // compared.
    EXPECT_GT(objectStreams, 0u);
    EXPECT_GT(xrefStreams, 0u);
}

// -- an image and a form made through the wrappers -----------------------------

TEST(TypifiedGraphicsMade, AnImageAndAFormPlacedOnAPagePassTheOracles)
{
    Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(document.Get());
    IPageObject* page = document->CreatePage();
    ASSERT_TRUE(page);
    page->SetMediaBox(CPdfRect{0, 200, 200, 0});
    CTypifiedObjectsFactory& factory = *pdf.GetTypifiedFactory();

    Tsl::CPtr<ITypifiedItem> item;
    // The factory fills item, and the typed pointer taken from it keeps its own reference, so item
    // can be reused for the form below without losing the image.
    factory.CreateTypifiedNew(item, Tsl::CUnicodeString(u"Typified.ImageDict"));
    Tsl::CPtr<IImageDict> image(dynamic_cast<IImageDict*>(item.Get()));
    // The dynamic_cast gives null if the name makes some other class, so this stops the test
    // before the first use.
    ASSERT_TRUE(image);
    image->SetWidth(2);
    image->SetHeight(3);
    image->SetBitsPerComponent(8);
    image->GetOrCreateColorSpace()->SetFamily(ColourSpaceFamily_DeviceRGB);
    // Three bytes for each of 2 by 3 pixels make 18: red and green in the first row, blue and
    // yellow in the second, cyan and magenta in the third.
    const unsigned char samples[18] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 255};
    image->GetStream()->Write(samples, sizeof samples);
    // Not a standard intent, but a name with a space, a slash and a number sign, all of which have
    // to be escaped in the file.
    image->SetIntentName(Tsl::CString("My Intent/#"));

    factory.CreateTypifiedNew(item, Tsl::CUnicodeString(u"Typified.Type1FormDict"));
    Tsl::CPtr<IType1FormDict> form(dynamic_cast<IType1FormDict*>(item.Get()));
    ASSERT_TRUE(form);
    form->SetBBox(CPdfRect{0, 50, 50, 0});
    const std::string drawing = "0 0 1 rg 0 0 50 50 re f";
    form->GetStream()->Write(drawing.data(), static_cast<std::int32_t>(drawing.size()));

    Tsl::CPtr<IResourceDict> resources = page->GetOrCreateResources(true);
    ASSERT_TRUE(resources);
    resources->SetXObjectEntry(Tsl::CString("Im0"), image.Get());
    resources->SetXObjectEntry(Tsl::CString("Fm0"), form.Get());
    Tsl::CPtr<IGraphicsStateParameterDict> state = resources->CreateExtGStateEntry(Tsl::CString("G0"));
    ASSERT_TRUE(state);
    state->SetCA(0.5);
    state->Setca(0.5);
    state->AppendBM(BlendMode_Multiply);
    // The test never set Subtype, so the value read back was written when the image was made from
    // its registered name.
    EXPECT_EQ(resources->GetXObjectEntry(Tsl::CString("Im0"))->GetSubtype(), XObjectDictSubtype_Image);
    // The image fills the square from 20 to 120 and the form, 50 units wide, the one from 130 to
    // 180, so both lie inside the page of 200 by 200. G0 is set only within the form's q and Q and
    // does not touch the image.
    const std::string content = "q 100 0 0 100 20 20 cm /Im0 Do Q q /G0 gs 1 0 0 1 130 130 cm /Fm0 Do Q";
    page->AppendNewContents()->Write(content.data(), static_cast<std::int32_t>(content.size()));

    const std::string bytes = SaveTest::Save(&pdf, SaveTest::ReadableParams(false, false).Get());
    SaveTest::ExpectQpdfClean(bytes);
    // Lowered because the digits of an escape may be written in either case, #2F or #2f; the name
    // searched for is lowered in the same way.
    std::string lower = bytes;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(lower.find("/my#20intent#2f#23"), std::string::npos);
    const SaveTest::CTempPdf saved(bytes);
    const std::map<std::int32_t, TListedImage> listed = ListedImages(saved.Path(), "");
    // The form is no image, so one row is right. It is an assertion because begin() must not be
    // dereferenced on an empty map.
    ASSERT_EQ(listed.size(), 1u);
    const TListedImage& only = listed.begin()->second;
    EXPECT_EQ(only.width, "2");
    EXPECT_EQ(only.height, "3");
    EXPECT_EQ(only.bpc, "8");
    EXPECT_EQ(only.colour, "rgb");
}

// Saves the same file twice, once after reading its direct resource entries and once untouched,
// and compares the bytes. An object made or a reference put in by a getter would change the
// output. It also relies on saving being repeatable.
TEST(TypifiedGraphicsMade, ReadingDirectResourceEntriesChangesNoSavedByte)
{
    Tsl::CPtr<IPdfDocument> made = RoundTrip::Services().CreateDocument(nullptr);
    IPageObject* page = made->CreatePage();
    ASSERT_TRUE(page);
    page->SetMediaBox(CPdfRect{0, 100, 100, 0});
    CTypifiedObjectManager cell(Tsl::CheckedCast<IDocument>(made.Get())->GetTypifiedFactory());
    Tsl::CPtr<CPdfValue> resources = cell.CreateEmptyDictionary();
    // Both maps get an entry named E0 with an LW of 2, so one small dictionary serves the two
    // getters tried below.
    for (const char* key : {"Properties", "ExtGState"}) {
        Tsl::CPtr<CPdfValue> entry = cell.CreateEmptyDictionary();
        entry->AsDictionary()->SetAt(Tsl::CString("LW"), cell.CreateNumber(2.0).Get());
        Tsl::CPtr<CPdfValue> map = cell.CreateEmptyDictionary();
        map->AsDictionary()->SetAt(Tsl::CString("E0"), entry.Get());
        resources->AsDictionary()->SetAt(Tsl::CString(key), map.Get());
    }
    // Set on the raw dictionary of the page because the typed create calls would store references,
    // and this test needs the maps and their entries to be direct.
    Tsl::CheckedCast<CTypifiedItem>(page)->GetDictionary()->SetAt(Tsl::CString("Resources"), resources.Get());
    const SaveTest::CTempPdf file(SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(made.Get()), SaveTest::ReadableParams(false, false).Get()));

    // Opens the file anew for each call, so the two saves share no document and the reading in one
    // cannot affect the other.
    const auto save = [&](bool read) {
        RoundTrip::TOpened opened = RoundTrip::Open(file.Path(), "");
        EXPECT_TRUE(opened.document) << opened.error;
        CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(opened.document.Get());
        if (read) {
            // The page object found among the objects, not through the page
            // list (whose first reach stores the inherited boxes on the page).
            Tsl::CPtr<CPdfDictionary> resources;
            // The loop stops at the first page found. This local pointer hides the one of the same
            // name outside the lambda, which belongs to the document the file was made from.
            for (std::int32_t number = 1; number < 10 && !resources; ++number) {
                Tsl::CPtr<CPdfObject> object = pdf.GetObjectsManager().GetObject(number, 0);
                Tsl::CPtr<CPdfValue> value = object ? object->GetValue() : nullptr;
                if (value && value->GetType() == PdfValueDictionary && NameAt(*value->AsDictionary(), "Type") == "Page")
                    resources = Tsl::CPtr<CPdfDictionary>(value->AsDictionary()->Lookup(Tsl::CString("Resources"))->AsDictionary());
            }
            // EXPECT is used with a return by hand because the fatal assertions return nothing and
            // do not compile in a lambda that returns a string. The empty string then makes the
            // final comparison fail as well.
            EXPECT_TRUE(resources);
            if (!resources)
                return std::string();
            Tsl::CPtr<CResourceDictImpl> typed = pdf.GetTypifiedFactory()->CreateTypifiedFromDictionary<CResourceDictImpl>(resources);
            Tsl::CPtr<CPdfValue> properties = typed->GetPropertiesEntry(Tsl::CString("E0"));
            EXPECT_TRUE(properties && properties->GetType() == PdfValueDictionary);
            // Goes through a typed wrapper, while the Properties entry comes back as a plain
            // dictionary; the two getters differ, so each has to be shown to leave the file
            // unchanged.
            EXPECT_EQ(typed->GetExtGStateEntry(Tsl::CString("E0"))->GetLW(), 2.0);
            EXPECT_EQ(typed->GetPropertiesEntryCount(), 1);
        }
        return SaveTest::Save(&pdf, SaveTest::ReadableParams(false, false).Get());
    };
    // The reading save must equal the plain one byte for byte, which is stricter than comparing
    // the objects: new numbering, changed order or an added empty map would all show.
    EXPECT_EQ(save(true), save(false));
}

} // namespace
