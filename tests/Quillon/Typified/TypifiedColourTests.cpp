// The generated colour-space parameter and function dictionaries: their
// registration, key tables and operations, and the colour-space value that
// hands their dictionaries out.
#include "Typified.CalGrayColourSpaceDictImpl.h"
#include "Typified.CalRGBColourSpaceDictImpl.h"
#include "Typified.FunctionDictImpl.h"
#include "Typified.ICCProfileStreamDictImpl.h"
#include "Typified.LabColourSpaceDictImpl.h"
#include "Typified.ShadingDictImpl.h"
#include "Typified.Type0FunctionDictImpl.h"
#include "Typified.Type2FunctionDictImpl.h"
#include "Typified.Type1ShadingDict.h"
#include "Typified.Type4ShadingDict.h"
#include "Typified.Type5ShadingDict.h"
#include "Typified.Type6ShadingDict.h"
#include "Typified.Type2ShadingDictImpl.h"
#include "Typified.Type3FunctionDictImpl.h"
#include "Typified.Type3ShadingDictImpl.h"
#include "Typified/ColourSpaceImpl.h"
#include "Typified/SampleTable.h"
#include "TypifiedTestSupport.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::CValues;
using ValueTest::ExpectInternalError;
using ErrorTest::ExpectCheckError;

// Lays the typed wrappers for colour spaces, functions and shadings over hand-built PDF
// dictionaries and checks both what they read and the raw objects their writes leave behind. The
// first two tests need no document and cover class registration and key tables. The rest share a
// fixture with a value builder and one holder dictionary, whose single key carries the colour
// space under test. Wrapper and test work on the same dictionary, so a change made on one side
// must show at the next read on the other. Reads of absent or unfit values answer with a default,
// while bad indices in writes raise an internal error.
const Tsl::CString SpaceKey("CS");

// gtest builds a new fixture for each test, so the holder starts without a colour space each time
// and nothing carries over between tests.
class Colour : public ::testing::Test, public CTypifiedDocument {
protected:
    Tsl::CPtr<CPdfArray> Numbers(std::initializer_list<double> numbers) { return RealArray(values, numbers); }
    // The colour space over a value held under a key of a plain dictionary.
    Tsl::CPtr<IColourSpace> Space(const Tsl::CPtr<CPdfValue>& value)
    {
        // One key serves every call, so a second call replaces the value the first one stored, and
        // Held() shows only the latest.
        holder->GetDictionary()->SetAt(SpaceKey, value.Get());
        Tsl::CPtr<IColourSpace> space;
        // This has to be an EXPECT: the ASSERT macros return without a value and do not compile in
        // a function that returns one.
        EXPECT_TRUE(holder->GetColourSpace(SpaceKey, space));
        return space;
    }
    // The pointer is borrowed and owns nothing. Tests ask for it again after each change of the
    // space, since a change may put another value under the key.
    CPdfValue* Held() { return holder->GetValue(SpaceKey).Get(); }

    Tsl::CPtr<CPlainDict> holder = Wrap<CPlainDict>(values.Dictionary().Get());
};

TEST(TypifiedColourClasses, EachRegisteredNameCreatesItsClass)
{
    // Each row pairs a registered name with a check on the class of the object made for it. The
    // strings are lookup keys, so renaming a class in code alone does not change them.
    ExpectEachNameCreatesItsClass({
        {u"Typified.CalGrayColourSpaceDict", IsA<CCalGrayColourSpaceDictImpl>},
        {u"Typified.CalRGBColourSpaceDict", IsA<CCalRGBColourSpaceDictImpl>},
        {u"Typified.LabColourSpaceDict", IsA<CLabColourSpaceDictImpl>},
        {u"Typified.ICCProfileStreamDict", IsA<CICCProfileStreamDictImpl>},
        {u"Typified.FunctionDict", IsA<CFunctionDictImpl>},
        {u"Typified.Type0FunctionDict", IsA<CType0FunctionDictImpl>},
        {u"Typified.Type2FunctionDict", IsA<CType2FunctionDictImpl>},
        {u"Typified.Type3FunctionDict", IsA<CType3FunctionDictImpl>},
        {u"Typified.ShadingDict", IsA<CShadingDictImpl>},
        {u"Typified.Type2ShadingDict", IsA<CType2ShadingDictImpl>},
        {u"Typified.Type3ShadingDict", IsA<CType3ShadingDictImpl>},
    });
    EXPECT_TRUE(CCalGrayColourSpaceDictImpl::Landed);
}

// Each class's key table: its own keys first, then its base's, with the
// version and the required flag of each row.
TEST(TypifiedColourClasses, KeyTablesListTheKeysInOrder)
{
    struct TRow {
        const char* key;
        std::int32_t since;
        bool required;
    };
    using V = std::vector<std::string>;
    // A row reads key, version, then "r" when the key is required: "WhitePoint/0/r" is required,
    // "Metadata/4" is optional and carries version 4. The vectors compare element by element, so a
    // key that moves fails as surely as one that is lost.
    EXPECT_EQ(KeyRows(CCalGrayColourSpaceDictImpl()), (V{"WhitePoint/0/r", "BlackPoint/0", "Gamma/0"}));
    EXPECT_EQ(KeyRows(CCalRGBColourSpaceDictImpl()), (V{"WhitePoint/0/r", "BlackPoint/0", "Gamma/0", "Matrix/0"}));
    EXPECT_EQ(KeyRows(CLabColourSpaceDictImpl()), (V{"WhitePoint/0/r", "BlackPoint/0", "Range/0"}));
    // the profile's own keys, then those of the stream dictionary it derives from
    EXPECT_EQ(KeyRows(CICCProfileStreamDictImpl()), (V{"N/0/r", "Alternate/0", "Range/0", "Metadata/4", "Length/0/r", "Filter/0",
                                                    "DecodeParms/0", "F/2", "FFilter/2", "FDecodeParms/2", "DL/5"}));
    EXPECT_EQ(KeyRows(CFunctionDictImpl()), (V{"FunctionType/0/r", "Domain/0/r", "Range/0"}));
    // Two bases follow the class's own keys: five of the sampled function, then seven of the
    // stream dictionary, then three of the general function, fifteen in all.
    EXPECT_EQ(KeyRows(CType0FunctionDictImpl()),
              (V{"Size/0/r", "BitsPerSample/0/r", "Order/0", "Encode/0", "Decode/0", "Length/0/r", "Filter/0",
                 "DecodeParms/0", "F/2", "FFilter/2", "FDecodeParms/2", "DL/5", "FunctionType/0/r", "Domain/0/r",
                 "Range/0"}));
    EXPECT_EQ(KeyRows(CType2FunctionDictImpl()), (V{"C0/0", "C1/0", "N/0/r", "FunctionType/0/r", "Domain/0/r", "Range/0"}));
    EXPECT_EQ(KeyRows(CType3FunctionDictImpl()),
              (V{"Functions/0/r", "Bounds/0/r", "Encode/0/r", "FunctionType/0/r", "Domain/0/r", "Range/0"}));
    const V shading{"ShadingType/0/r", "ColorSpace/0/r", "Background/0", "BBox/0", "AntiAlias/0"};
    EXPECT_EQ(KeyRows(CShadingDictImpl()), shading);
    // Axial and radial shadings give the same nine rows, four of their own and the five shared
    // ones. The table holds no array lengths, so differing Coords sizes do not show here.
    V axial{"Coords/0/r", "Domain/0", "Function/0/r", "Extend/0"};
    axial.insert(axial.end(), shading.begin(), shading.end());
    EXPECT_EQ(KeyRows(CType2ShadingDictImpl()), axial);
    EXPECT_EQ(KeyRows(CType3ShadingDictImpl()), axial);
}

// Gamma falls back to 1 both when the key is absent and when it holds a name. The dictionary is
// edited underneath the wrapper between reads, so GetGamma must look the key up on each call; a
// cached value would fail here.
TEST_F(Colour, CalGrayGammaReadsOneUnlessANumberIsThere)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"WhitePoint", Numbers({0.9505, 1.0, 1.089})}});
    Tsl::CPtr<ICalGrayColourSpaceDict> gray = Wrap<CCalGrayColourSpaceDictImpl>(dictionary.Get());
    EXPECT_EQ(dictionary->GetCount(), 1); // wrapping writes nothing
    EXPECT_EQ(gray->GetGamma(), 1.0);
    dictionary->SetAt(Tsl::CString("Gamma"), CValues::Int(2).Get());
    EXPECT_EQ(gray->GetGamma(), 2.0);
    dictionary->SetAt(Tsl::CString("Gamma"), values.Name("Two").Get());
    EXPECT_EQ(gray->GetGamma(), 1.0);

    EXPECT_EQ(gray->GetWhitePointCount(), 3);
    // Index 3 is one past the three elements. A read there answers 0.0, while the write to the
    // same index just below is refused.
    EXPECT_EQ(gray->GetWhitePointAt(3), 0.0);
    ExpectInternalError([&] { gray->SetWhitePointAt(3, 1.0); });
    ExpectInternalError([&] { gray->RemoveWhitePointAt(-1); });
    // Insertion accepts an index equal to the count, which appends: three elements become four and
    // the new one stands at index 3.
    gray->InsertWhitePointAt(3, 7.0);
    EXPECT_EQ(gray->GetWhitePointCount(), 4);
    EXPECT_EQ(gray->GetWhitePointAt(3), 7.0);

    dictionary->SetAt(Tsl::CString("BlackPoint"), CValues::Int(0).Get());
    gray->SetBlackPointAt(0, 0.5); // a single value becomes an array of one
    ASSERT_EQ(dictionary->Lookup(Tsl::CString("BlackPoint"))->GetType(), PdfValueArray);
    EXPECT_EQ(gray->GetBlackPointCount(), 1);
    EXPECT_EQ(gray->GetBlackPointAt(0), 0.5);
}

TEST_F(Colour, CalRGBMatrixIsStoredColumnByColumnAndReadsTheIdentityWhenUnfit)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Matrix", Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9})}});
    Tsl::CPtr<ICalRGBColourSpaceDict> rgb = Wrap<CCalRGBColourSpaceDictImpl>(dictionary.Get());
    CPdfMatrix3x3 matrix;
    ASSERT_TRUE(rgb->GetMatrix(matrix));
    // Array element i lands at row i % 3, column i / 3. The 4 at index 3 therefore reads at (0,
    // 1), the 7 at index 6 at (0, 2), and the 3 at index 2 at (2, 0).
    EXPECT_EQ(matrix.At(0, 0), 1.0);
    EXPECT_EQ(matrix.At(0, 1), 4.0);
    EXPECT_EQ(matrix.At(0, 2), 7.0);
    EXPECT_EQ(matrix.At(2, 0), 3.0);
    // Writing the matrix back must give 1 to 9 in the same order, so GetMatrix and SetMatrix have
    // to agree on columns first. A write by rows would put 4 at index 1.
    rgb->SetMatrix(matrix);
    const CPdfArray* stored = dictionary->Lookup(Tsl::CString("Matrix"))->AsArray();
    ASSERT_EQ(stored->GetSize(), 9);
    for (std::int32_t i = 0; i < 9; ++i) {
        double value = 0.0;
        ASSERT_TRUE(cell.ReadNumber(stored->GetAt(i), value));
        EXPECT_EQ(value, i + 1.0);
    }
    // Eight numbers do not make a matrix. GetMatrix returns false but still overwrites its
    // argument with the identity, so the values from the earlier read must not survive in it.
    dictionary->SetAt(Tsl::CString("Matrix"), Numbers({1, 2, 3, 4, 5, 6, 7, 8}).Get());
    EXPECT_FALSE(rgb->GetMatrix(matrix));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(matrix.At(row, column), row == column ? 1.0 : 0.0);
    // Gamma is an array in this class and has no default: an absent key counts no elements and
    // reads 0.0, where the single Gamma of CalGray reads 1.
    EXPECT_EQ(rgb->GetGammaCount(), 0);
    EXPECT_EQ(rgb->GetGammaAt(0), 0.0);
    Tsl::CPtr<ILabColourSpaceDict> lab = Wrap<CLabColourSpaceDictImpl>(Dict().Get());
    EXPECT_EQ(lab->GetRangeCount(), 0);
}

TEST_F(Colour, TheSpaceHandsOutAndStoresItsParameterDictionaries)
{
    Tsl::CPtr<CPdfDictionary> parameters = Dict({{"WhitePoint", Numbers({0.9505, 1.0, 1.089})}});
    Tsl::CPtr<IColourSpace> space = Space(values.Array({values.Name("CalGray"), parameters}));
    Tsl::CPtr<ICalGrayColourSpaceDict> gray = space->GetCalGray();
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->GetWhitePointAt(2), 1.089);
    gray->SetGamma(2.2); // the array's own dictionary
    EXPECT_TRUE(parameters->HasKey(Tsl::CString("Gamma")));

    Tsl::CPtr<ICalRGBColourSpaceDict> rgb = Wrap<CCalRGBColourSpaceDictImpl>(Dict().Get());
    rgb->AddWhitePoint(0.95);
    // Storing a parameter dictionary also switches the family. The space was CalGray until this
    // call, and no SetFamily is needed first.
    space->SetCalRGB(rgb.Get());
    EXPECT_EQ(space->GetFamily(), ColourSpaceFamily_CalRGB);
    ASSERT_TRUE(space->GetCalRGB());
    EXPECT_EQ(space->GetCalRGB()->GetWhitePointAt(0), 0.95);

    Tsl::CPtr<ILabColourSpaceDict> lab = Wrap<CLabColourSpaceDictImpl>(Dict().Get());
    lab->AddRange(-100);
    space->SetLab(lab.Get());
    EXPECT_EQ(space->GetFamily(), ColourSpaceFamily_Lab);
    EXPECT_EQ(space->GetLab()->GetRangeAt(0), -100.0);
    // A number where the dictionary should be gives none.
    EXPECT_FALSE(Space(values.Array({values.Name("Lab"), CValues::Int(4)}))->GetLab());
}

TEST_F(Colour, AnICCBasedSpaceGivesItsProfileWithNAndAlternate)
{
    Tsl::CPtr<CPdfValue> profileRef = cell.CreateStreamObject();
    Tsl::CPtr<IColourSpace> space = Space(values.Array({values.Name("ICCBased"), profileRef}));
    Tsl::CPtr<IICCProfileStreamDict> profile = space->GetICCBased();
    ASSERT_TRUE(profile);
    // An absent N reads as 0, so a caller can't tell a missing component count from a stored zero
    // by this read alone.
    EXPECT_EQ(profile->GetN(), 0);
    profile->SetN(3);
    Tsl::CPtr<IColourSpace> alternate = profile->GetOrCreateAlternate();
    alternate->SetFamily(ColourSpaceFamily_DeviceRGB);
    // A second space is opened over the held value, so what it reads comes from the document's
    // objects and not from state kept in the first wrapper. The CPtr keeps the value alive while
    // Space() puts it back under its own key.
    Tsl::CPtr<IICCProfileStreamDict> again = Space(Tsl::CPtr<CPdfValue>(Held()))->GetICCBased();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetN(), 3);
    ASSERT_TRUE(again->GetAlternate());
    EXPECT_EQ(again->GetAlternate()->GetFamily(), ColourSpaceFamily_DeviceRGB);
    EXPECT_TRUE(again->GetStream()); // the profile bytes are the object's stream
    // A stream dictionary: seen as one, it down-casts to the profile again.
    Tsl::CPtr<IStreamDict> asStream(again.Get());
    ASSERT_TRUE(asStream->AsICCProfileStream());
    EXPECT_EQ(asStream->AsICCProfileStream()->GetN(), 3);
    // A real N that holds a whole number reads as that number.
    Tsl::CPtr<CPdfDictionary> direct = Dict({{"N", CValues::Real(3.0)}});
    EXPECT_EQ(Wrap<CICCProfileStreamDictImpl>(direct.Get())->GetN(), 3);
    // No Range was set on this profile, and index 1 is out of bounds. Compare C1 of an exponential
    // function, whose one-element default lets an insertion at 1 through.
    ExpectInternalError([&] { again->InsertRangeAt(1, 0.0); });
}

TEST_F(Colour, TheProfileRangeAddsAPairAfterTheBoundsItHolds)
{
    Tsl::CPtr<CPdfDictionary> held =
        values.Dictionary({{"N", values.Int(1)}, {"Range", values.Array({values.Int(0), values.Int(1)})}});
    Tsl::CPtr<CICCProfileStreamDictImpl> profile = Wrap<CICCProfileStreamDictImpl>(held.Get());
    EXPECT_EQ(profile->GetRangeCount(), 2);
    // Each add appends one bound, not a pair, so it takes two calls to turn [0 1] into [0 1 -0.5
    // 2].
    profile->AddRange(-0.5);
    profile->AddRange(2);
    EXPECT_EQ(profile->GetRangeCount(), 4);
    EXPECT_DOUBLE_EQ(profile->GetRangeAt(2), -0.5);
    EXPECT_DOUBLE_EQ(profile->GetRangeAt(3), 2.0);
    // Comparing the text of the whole dictionary also catches a changed earlier bound or an extra
    // key, which the reads above would miss.
    EXPECT_EQ(Text(held.Get()),
              Text(values
                       .Dictionary(
                           {{"N", values.Int(1)},
                            {"Range", values.Array({values.Int(0), values.Int(1), values.Real(-0.5), values.Real(2)})}})
                       .Get()));

    // Over an absent Range the add starts from the bounds the reads show.
    Tsl::CPtr<CPdfDictionary> bare = values.Dictionary({{"N", values.Int(1)}});
    Tsl::CPtr<CICCProfileStreamDictImpl> fresh = Wrap<CICCProfileStreamDictImpl>(bare.Get());
    // The count is taken from the wrapper and not written as a constant, so the checks hold
    // whatever an absent Range shows. If the reads show 2 bounds, the add must store 3 elements
    // with the 7 at index 2.
    const std::int32_t shown = fresh->GetRangeCount();
    fresh->AddRange(7);
    EXPECT_EQ(fresh->GetRangeCount(), shown + 1);
    const CPdfValue* range = ValueAt(*bare, "Range");
    ASSERT_TRUE(range);
    ASSERT_EQ(range->GetType(), PdfValueArray);
    // The raw array is measured as well as the wrapper's count, since the shown bounds must really
    // be written out ahead of the new one.
    EXPECT_EQ(range->AsArray()->GetSize(), static_cast<std::size_t>(shown + 1));
    EXPECT_DOUBLE_EQ(fresh->GetRangeAt(shown), 7.0);
}

TEST_F(Colour, CreateICCBasedMakesTheProfileOnceAndKeepsAnExistingOne)
{
    Tsl::CPtr<IColourSpace> space = Space(values.Name("DeviceRGB"));
    // The space starts as a bare name, so creation has to replace it with a two-element array
    // whose second element is a reference to the new profile.
    Tsl::CPtr<IICCProfileStreamDict> made = space->CreateICCBased(true);
    ASSERT_TRUE(made);
    made->SetN(4);
    EXPECT_EQ(space->GetFamily(), ColourSpaceFamily_ICCBased);
    const CPdfArray* array = Held()->AsArray();
    ASSERT_TRUE(array);
    ASSERT_EQ(array->GetSize(), 2);
    EXPECT_EQ(array->GetAt(1)->GetType(), PdfValueObjRef);
    // The argument differs from the first call, yet the existing profile is kept: N still reads 4
    // and the element is still a reference.
    Tsl::CPtr<IICCProfileStreamDict> kept = space->CreateICCBased(false);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetN(), 4);
    EXPECT_EQ(Held()->AsArray()->GetAt(1)->GetType(), PdfValueObjRef);

    Tsl::CPtr<IColourSpace> other = Space(values.Name("DeviceGray"));
    // The key now holds DeviceGray, so the profile read back through this space can only have come
    // from this call.
    other->SetICCBased(made.Get());
    ASSERT_TRUE(other->GetICCBased());
    EXPECT_EQ(other->GetICCBased()->GetN(), 4);
}

TEST_F(Colour, FunctionDownCastsWrapTheSameDictionaryWhateverItsType)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"FunctionType", CValues::Int(2)}, {"N", CValues::Int(2)}});
    Tsl::CPtr<IFunctionDict> function = Wrap<CFunctionDictImpl>(dictionary.Get());
    EXPECT_EQ(function->GetFunctionType(), 2);
    Tsl::CPtr<IType2FunctionDict> exponential = function->AsType2Function();
    ASSERT_TRUE(exponential);
    EXPECT_EQ(exponential->GetN(), 2.0);
    // The dictionary says type 2, but the general function still hands out a sampled wrapper.
    // Callers must check GetFunctionType themselves before they pick a down-cast.
    Tsl::CPtr<IType0FunctionDict> sampled = function->AsType0Function();
    ASSERT_TRUE(sampled);
    EXPECT_EQ(sampled->GetSizeCount(), 0);
    // Order has a default of 1 when absent, unlike the Size array, which simply counts no
    // elements.
    EXPECT_EQ(sampled->GetOrder(), 1);
    EXPECT_EQ(sampled->AsType0Function().Get(), sampled.Get());
    // Once a function has a specific class, only the down-cast to that class works, and it returns
    // the same object; asking for another type raises an internal error.
    ExpectInternalError([&] { sampled->AsType2Function(); });
    ExpectInternalError([&] { exponential->AsType3Function(); });
    EXPECT_EQ(dictionary->GetCount(), 2); // nothing written by the wraps

    Tsl::CPtr<IType3FunctionDict> stitching = Wrap<CType3FunctionDictImpl>(Dict().Get());
    Tsl::CPtr<IFunctionDict> asBase(stitching.Get());
    Tsl::CPtr<IFunctionDict> copy;
    // Cloning through the base interface must keep the specific class. A copy made as a plain
    // CFunctionDictImpl would make the dynamic_cast below give null.
    asBase->Clone(copy);
    EXPECT_TRUE(dynamic_cast<CType3FunctionDictImpl*>(copy.Get()));

    // Real values of integer keys read as the whole numbers they hold; a
    // single Domain number counts one.
    dictionary->SetAt(Tsl::CString("FunctionType"), CValues::Real(2.0).Get());
    dictionary->SetAt(Tsl::CString("Domain"), CValues::Real(0.5).Get());
    EXPECT_EQ(function->GetFunctionType(), 2);
    EXPECT_EQ(function->GetDomainCount(), 1);
    EXPECT_EQ(function->GetDomainAt(0), 0.5);
    EXPECT_FALSE(function->HasRange());
    ExpectInternalError([&] { function->InsertRangeAt(1, 0.0); });
}

TEST_F(Colour, SampledFunctionKeysAndFilters)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Filter", values.Name("FlateDecode")}});
    Tsl::CPtr<IType0FunctionDict> sampled = Wrap<CType0FunctionDictImpl>(dictionary.Get());
    EXPECT_EQ(sampled->GetBitsPerSample(), 0);
    EXPECT_EQ(sampled->GetLength(), 0);
    EXPECT_EQ(sampled->GetDL(), 0);
    ASSERT_EQ(sampled->GetFilterCount(), 1);
    EXPECT_EQ(sampled->GetFilterAt(0), StreamFilter_FlateDecode);
    // Filter holds a single name here. The add must keep it as element 0 and put the new filter
    // after it, because the order of the filters is the order of decoding.
    sampled->AddFilter(StreamFilter_DCTDecode);
    ASSERT_EQ(sampled->GetFilterCount(), 2);
    EXPECT_EQ(sampled->GetFilterAt(1), StreamFilter_DCTDecode);
    // The short name "Fl" reads as the same enumeration value as "FlateDecode".
    dictionary->SetAt(Tsl::CString("Filter"), values.Name("Fl").Get());
    EXPECT_EQ(sampled->GetFilterAt(0), StreamFilter_FlateDecode);
    dictionary->SetAt(Tsl::CString("Size"), values.Array({CValues::Real(2.0)}).Get());
    EXPECT_EQ(sampled->GetSizeAt(0), 2);
    // A real counts as an integer only when it holds a whole number: 2.0 reads as 2, but 2.5 reads
    // as 0 and is neither cut nor rounded.
    dictionary->SetAt(Tsl::CString("Size"), values.Array({CValues::Real(2.5)}).Get());
    EXPECT_EQ(sampled->GetSizeAt(0), 0);
    sampled->SetOrder(3);
    EXPECT_EQ(sampled->GetOrder(), 3);
}

TEST_F(Colour, StitchingFunctionsAreAddedNewOrGiven)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict();
    Tsl::CPtr<IType3FunctionDict> stitching = Wrap<CType3FunctionDictImpl>(dictionary.Get());
    // The argument decides how the new function is stored: true puts a reference in the array,
    // false puts the dictionary there directly, as the element types below show.
    Tsl::CPtr<IFunctionDict> first = stitching->AddNewFunctions(true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetFunctionType(), 0);
    Tsl::CPtr<IFunctionDict> second = stitching->AddNewFunctions(false);
    second->SetFunctionType(2);
    const CPdfArray* functions = dictionary->Lookup(Tsl::CString("Functions"))->AsArray();
    ASSERT_EQ(functions->GetSize(), 2);
    EXPECT_EQ(functions->GetAt(0)->GetType(), PdfValueObjRef);
    ASSERT_EQ(functions->GetAt(1)->GetType(), PdfValueDictionary);
    // The type was set through the returned wrapper, so finding the key here shows that the
    // wrapper works on the array's own element and not on a copy.
    EXPECT_TRUE(functions->GetAt(1)->AsDictionary()->HasKey(Tsl::CString("FunctionType")));
    ExpectInternalError([&] { stitching->AddFunctions(nullptr); });
    dictionary->SetAt(Tsl::CString("Functions"), values.Array({CValues::Int(1)}).Get());
    // Element 0 exists but is a number, and index 5 is past the end. Both reads answer null
    // instead of raising an error.
    EXPECT_FALSE(stitching->GetFunctionsAt(0));
    EXPECT_FALSE(stitching->GetFunctionsAt(5));
}

// The standard's C0 [0.0] and C1 [1.0] stand for absent keys; every change
// starts from what the reads show, and a clear of an absent key leaves it
// absent.
TEST_F(Colour, ExponentialColoursReadTheStandardDefaultsWhenAbsent)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict();
    Tsl::CPtr<IType2FunctionDict> exponential = Wrap<CType2FunctionDictImpl>(dictionary.Get());
    EXPECT_EQ(exponential->GetC0Count(), 1);
    EXPECT_EQ(exponential->GetC0At(0), 0.0);
    EXPECT_EQ(exponential->GetC1Count(), 1);
    EXPECT_EQ(exponential->GetC1At(0), 1.0);
    // The default has a single element, so index 1 is past its end and reads 0.0, not 1.0.
    EXPECT_EQ(exponential->GetC1At(1), 0.0);
    EXPECT_EQ(exponential->GetN(), 0.0);
    EXPECT_EQ(dictionary->GetCount(), 0); // the reads wrote nothing
    // The first add writes the default out before its own value, so two adds leave three elements:
    // 0, 0.2 and 0.3.
    exponential->AddC0(0.2);
    exponential->AddC0(0.3);
    ASSERT_EQ(exponential->GetC0Count(), 3);
    EXPECT_EQ(exponential->GetC0At(0), 0.0);
    EXPECT_EQ(exponential->GetC0At(2), 0.3);
    // The set works on the written-out default [1], replacing its only element, so the count stays
    // at 1.
    exponential->SetC1At(0, 0.5);
    ASSERT_EQ(exponential->GetC1Count(), 1);
    EXPECT_EQ(exponential->GetC1At(0), 0.5);
    ExpectInternalError([&] { exponential->InsertC1At(2, 0.0); });
    exponential->InsertC1At(1, 0.7); // the count is the range the check accepts
    EXPECT_EQ(exponential->GetC1Count(), 2);

    Tsl::CPtr<CPdfDictionary> other = Dict();
    Tsl::CPtr<IType2FunctionDict> cleared = Wrap<CType2FunctionDictImpl>(other.Get());
    cleared->ClearC0();
    EXPECT_FALSE(cleared->HasC0());
    EXPECT_EQ(cleared->GetC0Count(), 1);
    cleared->InsertC0At(1, 0.4); // the default written out first
    EXPECT_EQ(Text(other.Get()), "<</C0[0 0.4]>>");
    cleared->RemoveC1At(0); // the default written out, then its element removed
    // The key is now present with an empty array, so the count is 0. Only an absent key brings the
    // one-element default back.
    EXPECT_EQ(cleared->GetC1Count(), 0);
}

// A sampled function's data is read at most to the size its keys give.
TEST_F(Colour, SampleTableIsReadToTheSizeTheKeysGive)
{
    Tsl::CPtr<CPdfValue> reference = cell.CreateStreamObject();
    Tsl::CPtr<CType0FunctionDictImpl> sampled;
    ASSERT_TRUE(cell.TryGetTypified<CType0FunctionDictImpl>(reference.Get(), sampled));
    sampled->AddSize(4);
    sampled->SetBitsPerSample(8);
    // The number of outputs comes from Range, two bounds for each: six bounds make three outputs.
    for (double bound : {0.0, 1.0, 0.0, 1.0, 0.0, 1.0})
        sampled->AddRange(bound);
    EXPECT_EQ(SampleTableByteCount(*sampled), 12); // 4 samples of 3 outputs
    unsigned char data[100];
    // Each byte holds its own index, so a sample's value shows which position of the stream it was
    // read from.
    for (int i = 0; i < 100; ++i)
        data[i] = static_cast<unsigned char>(i);
    Tsl::CPtr<ITypifiedStream> stream = sampled->GetStream();
    ASSERT_TRUE(stream);
    stream->Write(data, 100);
    Tsl::CArray<unsigned char> samples;
    // The stream holds 100 bytes, but only the 12 that the keys call for are read: 4 samples x 3
    // outputs x 8 bits = 96 bits.
    ASSERT_TRUE(ReadSampleTable(*stream, SampleTableByteCount(*sampled), samples));
    ASSERT_EQ(samples.GetSize(), 12u);
    EXPECT_EQ(samples[11], 11);
    // A table longer than the data gives the data.
    ASSERT_TRUE(ReadSampleTable(*stream, 1000, samples));
    EXPECT_EQ(samples.GetSize(), 100u);

    // 65536 cubed is 2^48 one-byte samples. That still fits in 64 bits, yet the answer is -1, so
    // such a size is refused well before the arithmetic could overflow.
    const std::int64_t huge[] = {65536, 65536, 65536};
    EXPECT_EQ(SampleTableByteCount(huge, 3, 1, 8), -1);
    const std::int64_t two[] = {2, 3};
    EXPECT_EQ(SampleTableByteCount(two, 2, 1, 12), 9); // 72 bits
    // A width of 7 bits is refused outright, although the 42 bits could be rounded up to 6 bytes.
    EXPECT_EQ(SampleTableByteCount(two, 2, 1, 7), -1);
    EXPECT_EQ(SampleTableByteCount(two, 2, 0, 8), -1);
    const std::int64_t zero[] = {0};
    // A zero dimension gives -1 and not an empty table of 0 bytes.
    EXPECT_EQ(SampleTableByteCount(zero, 1, 1, 8), -1);
    // The -1 of a refused size can be passed straight on: the read fails and empties the array,
    // which still held 100 bytes from the read before.
    EXPECT_FALSE(ReadSampleTable(*stream, -1, samples));
    EXPECT_EQ(samples.GetSize(), 0u);
    sampled->ClearRange();
    EXPECT_EQ(SampleTableByteCount(*sampled), -1); // no outputs
}

TEST_F(Colour, ShadingDownCastsAndKeys)
{
    Tsl::CPtr<CPdfDictionary> dictionary =
        Dict({{"ShadingType", CValues::Int(3)}, {"Coords", Numbers({50, 50, 0, 50, 50, 40})},
              {"Extend", values.Array({CValues::Bool(true), CValues::Int(1)})}, {"BBox", Numbers({0, 0, 612, 792})}});
    Tsl::CPtr<IShadingDict> shading = Wrap<CShadingDictImpl>(dictionary.Get());
    EXPECT_EQ(shading->GetShadingType(), 3);
    EXPECT_FALSE(shading->GetColorSpace());
    // The array gives left, bottom, right, top, so 612 is the right edge and 792 the top.
    const CPdfRect box = shading->GetBBox();
    EXPECT_EQ(box.Top, 792.0);
    EXPECT_EQ(box.Right, 612.0);
    EXPECT_FALSE(shading->GetAntiAlias());
    Tsl::CPtr<IType2ShadingDict> axial = shading->AsType2Shading(); // the type key is not read
    ASSERT_TRUE(axial);
    EXPECT_EQ(axial->GetCoordsCount(), 6);
    EXPECT_EQ(axial->AsType2Shading().Get(), axial.Get());
    ExpectInternalError([&] { axial->AsType3Shading(); });
    Tsl::CPtr<IType3ShadingDict> radial = shading->AsType3Shading();
    ASSERT_TRUE(radial);
    // Six coordinates are stored, so index 6 is refused for a set but accepted by the insertion
    // that follows, which appends.
    ExpectInternalError([&] { radial->SetCoordsAt(6, 1.0); });
    radial->InsertCoordsAt(6, 7.0);
    EXPECT_EQ(axial->GetCoordsCount(), 7); // one dictionary under both
    EXPECT_TRUE(radial->GetExtendAt(0));
    EXPECT_FALSE(radial->GetExtendAt(1)); // an integer is no bool
    EXPECT_EQ(radial->GetDomainCount(), 0);
    EXPECT_EQ(radial->GetDomainAt(1), 0.0);
    // The function-based and mesh classes wrap the same dictionary too.
    EXPECT_EQ(Tsl::CheckedCast<CTypifiedItem>(shading->AsType1Shading().Get())->GetPdfValue().Get(), dictionary.Get());
    // CheckedCast reaches the common base that exposes the wrapped value. Equal pointers show that
    // the down-cast shares the dictionary and makes no copy.
    EXPECT_EQ(Tsl::CheckedCast<CTypifiedItem>(shading->AsType4Shading().Get())->GetPdfValue().Get(), dictionary.Get());
    EXPECT_EQ(Tsl::CheckedCast<CTypifiedItem>(shading->AsType5Shading().Get())->GetPdfValue().Get(), dictionary.Get());
    EXPECT_EQ(Tsl::CheckedCast<CTypifiedItem>(shading->AsType6Shading().Get())->GetPdfValue().Get(), dictionary.Get());

    EXPECT_FALSE(axial->GetFunction());
    Tsl::CPtr<IFunctionDict> function = axial->GetOrCreateFunction(true);
    ASSERT_TRUE(function);
    EXPECT_EQ(dictionary->Lookup(Tsl::CString("Function"))->GetType(), PdfValueObjRef);
    dictionary->SetAt(Tsl::CString("Function"), values.Array({values.Dictionary()}).Get());
    EXPECT_FALSE(axial->GetFunction()); // an array of functions has no accessor
    // The space is created through the axial wrapper and given its family afterwards, and the
    // general wrapper sees both changes because the two share one dictionary.
    Tsl::CPtr<IColourSpace> space = axial->GetOrCreateColorSpace();
    space->SetFamily(ColourSpaceFamily_DeviceRGB);
    EXPECT_EQ(shading->GetColorSpace()->GetFamily(), ColourSpaceFamily_DeviceRGB);
    Tsl::CPtr<IShadingDict> asBase(radial.Get());
    Tsl::CPtr<IShadingDict> copy;
    asBase->Clone(copy);
    EXPECT_TRUE(dynamic_cast<CType3ShadingDictImpl*>(copy.Get()));
}

// A tint transform given to a Separation or DeviceN space is stored as its
// function's value.
TEST_F(Colour, TintTransformsAreStoredAsTheirFunctions)
{
    Tsl::CPtr<CPdfDictionary> function = Dict({{"FunctionType", CValues::Int(2)}});
    Tsl::CPtr<IFunctionDict> tint = Wrap<CType2FunctionDictImpl>(function.Get());
    Tsl::CPtr<IColourSpace> alternate = Space(values.Name("DeviceCMYK"));
    Tsl::CPtr<IColourSpace> space = Space(values.Name("DeviceGray"));
    space->SetSeparation(Tsl::CString("Spot"), alternate.Get(), tint.Get());
    const CPdfArray* array = Held()->AsArray();
    ASSERT_EQ(array->GetSize(), 4);
    // Pointer equality shows that the array holds the function's own dictionary, so a later change
    // to the function also shows in the space.
    EXPECT_EQ(array->GetAt(3), function.Get());
    Tsl::CArray<Tsl::CString> names;
    names.Add(Tsl::CString("Cyan"));
    // The same space turns from Separation into DeviceN. The names take up one element whatever
    // their number, so the tint transform stays at index 3.
    space->SetDeviceN(names, alternate.Get(), tint.Get());
    EXPECT_EQ(space->GetFamily(), ColourSpaceFamily_DeviceN);
    EXPECT_EQ(Held()->AsArray()->GetAt(3), function.Get());
}

} // namespace
