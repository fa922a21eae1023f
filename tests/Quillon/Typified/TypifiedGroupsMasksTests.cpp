// The generated group attributes, soft mask, reference and alternate image
// dictionaries: their registered names, key tables and operations, and the
// keys of the form, the image and the graphics state that hand them out.
#include "ErrorTestSupport.h"
#include "Typified.AlternateImageDictImpl.h"
#include "Typified.GraphicsStateParameterDictImpl.h"
#include "Typified.GroupAttributesDictImpl.h"
#include "Typified.ImageDictImpl.h"
#include "Typified.ReferenceDictImpl.h"
#include "Typified.SoftMaskDictImpl.h"
#include "Typified.TransparencyGroupAttributesDictImpl.h"
#include "Typified.Type1FormDictImpl.h"
#include "Typified.FunctionDict.h"
#include "Typified.OptionalContentGroupDict.h"
#include "Typified.OptionalContentMembershipDict.h"
#include "Typified/TypifiedStreamImpl.h"
#include "TypifiedTestSupport.h"
#include "Quillon/TypifiedValues.h"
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

// The rows name the concrete Impl classes rather than the interfaces. A transparency group can
// also be used as an IGroupAttributesDict, so checking the interface alone would not tell the two
// group classes apart.
TEST(TypifiedGroupsMasks, EachRegisteredNameCreatesItsClass)
{
    ExpectEachNameCreatesItsClass({
        {u"Typified.GroupAttributesDict", IsA<CGroupAttributesDictImpl>},
        {u"Typified.TransparencyGroupAttributesDict",
         IsA<CTransparencyGroupAttributesDictImpl>},
        {u"Typified.SoftMaskDict", IsA<CSoftMaskDictImpl>},
        {u"Typified.ReferenceDict", IsA<CReferenceDictImpl>},
        {u"Typified.AlternateImageDict", IsA<CAlternateImageDictImpl>},
    });
    EXPECT_TRUE(CSoftMaskDictImpl::Landed);
    EXPECT_TRUE(CGroupAttributesDictImpl::Landed);
}

TEST(TypifiedGroupsMasks, KeyTablesListTheKeysInOrder)
{
    using V = std::vector<std::string>;
    // The rows are compared as whole vectors, so a key that moves, is added or is dropped fails
    // just as a changed suffix does.
    EXPECT_EQ(KeyRows(CGroupAttributesDictImpl()), (V{"Type/0", "S/0/r"}));
    EXPECT_EQ(KeyRows(CTransparencyGroupAttributesDictImpl()), (V{"CS/0", "I/0", "K/0", "Type/0", "S/0/r"}));
    EXPECT_EQ(KeyRows(CSoftMaskDictImpl()), (V{"Type/0", "S/0/r", "G/0/r", "BC/0", "TR/0"}));
    EXPECT_EQ(KeyRows(CReferenceDictImpl()), (V{"F/0/r", "Page/0/r", "ID/0"}));
    EXPECT_EQ(KeyRows(CAlternateImageDictImpl()), (V{"Image/0/r", "DefaultForPrinting/0", "OC/5"}));
}

// Returns the keys in the dictionary's own index order, without sorting, so comparing the result
// also checks the order of the entries.
std::vector<std::string> Keys(const CPdfDictionary& dictionary)
{
    std::vector<std::string> keys;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(dictionary.GetCount()); ++i) {
        Tsl::CString key;
        dictionary.GetKeyAt(key, i);
        keys.push_back(key.Std());
    }
    return keys;
}

// Reads the array under a key as doubles. A missing key and a value that is not an array both give
// an empty vector, so an empty result does not tell which it was.
std::vector<double> Numbers(const CPdfDictionary& dictionary, const char* key)
{
    std::vector<double> numbers;
    const CPdfValue* value = dictionary.Lookup(Tsl::CString(key));
    if (!value || value->GetType() != PdfValueArray)
        return numbers;
    const CPdfArray* array = value->AsArray();
    for (std::int32_t i = 0; i < array->GetSize(); ++i) {
        const CPdfValue* element = array->GetAt(i);
        // Integers are widened, so a stored 1 and 1.0 compare alike. Anything that is not an
        // integer is read as a real, so the array must hold numbers only.
        numbers.push_back(element->GetType() == PdfValueInt ? double(element->AsInt()->GetValue()) : element->AsFloat()->GetValue());
    }
    return numbers;
}

// GoogleTest builds a new fixture object for each test, so nothing that one test stores in its
// document members reaches the next.
class GroupsMasks : public ::testing::Test, public CTypifiedDocument {
protected:
    // Creates an item by its registered name and casts it to the interface asked for. The result
    // is null when nothing was created or the class lacks that interface, which is why callers
    // assert it before use.
    template <class I> Tsl::CPtr<I> New(const char16_t* name)
    {
        Tsl::CPtr<ITypifiedItem> item;
        Factory()->CreateTypifiedNew(item, Tsl::CUnicodeString(name));
        return Tsl::CPtr<I>(dynamic_cast<I*>(item.Get()));
    }
    // Gives the dictionary behind an interface, so a test can check what was really stored and not
    // just what the getters report. The item should be kept in a local while the reference is in
    // use.
    static CPdfDictionary& DictionaryOf(ITypifiedItem* item) { return *Tsl::CheckedCast<CTypifiedItem>(item)->GetDictionary(); }
};

TEST_F(GroupsMasks, NewGroupsCarryTheirNamesAndReadsWriteNone)
{
    Tsl::CPtr<IGroupAttributesDict> group = New<IGroupAttributesDict>(u"Typified.GroupAttributesDict");
    ASSERT_TRUE(group);
    // Both names are there before any setter has run, so creation itself writes them.
    EXPECT_EQ(Keys(DictionaryOf(group.Get())), (std::vector<std::string>{"Type", "S"}));
    EXPECT_EQ(NameAt(DictionaryOf(group.Get()), "S"), "Transparency");
    Tsl::CPtr<ITransparencyGroupAttributesDict> transparency =
        New<ITransparencyGroupAttributesDict>(u"Typified.TransparencyGroupAttributesDict");
    ASSERT_TRUE(transparency);
    // The same two names are expected here in the opposite order to the plain group, and also
    // opposite to the key table, where Type comes before S.
    EXPECT_EQ(Keys(DictionaryOf(transparency.Get())), (std::vector<std::string>{"S", "Type"}));

    // a wrap of a dictionary that is already there is a read
    Tsl::CPtr<CPdfDictionary> empty = Dict();
    // The wrapper works on this very dictionary, so the counts taken from it below reveal any
    // write made by a getter or a cast.
    Tsl::CPtr<CGroupAttributesDictImpl> wrapped = Wrap<CGroupAttributesDictImpl>(empty.Get());
    EXPECT_EQ(empty->GetCount(), 0);
    EXPECT_FALSE(wrapped->HasType());
    // The cast succeeds although there is no S entry to name the subtype, and it must not add one.
    // The result shares the dictionary: the K set through it is later found by a direct lookup.
    Tsl::CPtr<ITransparencyGroupAttributesDict> cast = wrapped->AsTransparencyGroupAttributes();
    ASSERT_TRUE(cast);
    EXPECT_EQ(empty->GetCount(), 0);
    EXPECT_EQ(cast->AsTransparencyGroupAttributes().Get(), cast.Get());
    // An absent flag reads as false, so GetI alone cannot tell a missing key from a stored false;
    // HasI can.
    EXPECT_FALSE(cast->GetI());
    EXPECT_FALSE(cast->GetK());
    cast->SetI(true);
    EXPECT_TRUE(cast->GetI());
    EXPECT_TRUE(cast->HasI());
    cast->RemoveI();
    EXPECT_FALSE(cast->GetI());
    cast->SetK(true);
    EXPECT_TRUE(empty->Lookup(Tsl::CString("K"))->AsBool()->GetValue());

    // a colour space that is no name or array reads as none
    empty->SetAt(Tsl::CString("CS"), CValues::Int(3).Get());
    EXPECT_FALSE(cast->GetCS());
    // The unusable integer 3 does not block creation: it is replaced by an array, and the family
    // set on the returned space is seen by the next GetCS.
    Tsl::CPtr<IColourSpace> space = cast->GetOrCreateCS();
    ASSERT_TRUE(space);
    EXPECT_EQ(empty->Lookup(Tsl::CString("CS"))->GetType(), PdfValueArray);
    space->SetFamily(ColourSpaceFamily_DeviceRGB);
    EXPECT_EQ(cast->GetCS()->GetFamily(), ColourSpaceFamily_DeviceRGB);
    // a clone through the base interface keeps the class
    Tsl::CPtr<IGroupAttributesDict> clone;
    // Clone is called on the base interface because its out pointer has the base type; the
    // dynamic_cast then shows which class was really made.
    static_cast<IGroupAttributesDict*>(cast.Get())->Clone(clone);
    EXPECT_TRUE(dynamic_cast<CTransparencyGroupAttributesDictImpl*>(clone.Get()));
}

TEST_F(GroupsMasks, AFormHandsOutItsGroupAndReference)
{
    Tsl::CPtr<CPdfDictionary> group = Dict({{"S", Name("Transparency")}, {"I", CValues::Bool(true)}});
    Tsl::CPtr<CPdfDictionary> form = Dict({{"Group", Tsl::CPtr<CPdfValue>(group.Get())},
                                           {"Ref", Dict({{"Page", CValues::Int(3)}})}});
    Tsl::CPtr<CType1FormDictImpl> typed = Wrap<CType1FormDictImpl>(form.Get());
    Tsl::CPtr<IGroupAttributesDict> attributes = typed->GetGroup();
    ASSERT_TRUE(attributes);
    EXPECT_TRUE(attributes->AsTransparencyGroupAttributes()->GetI());
    EXPECT_EQ(group->GetCount(), 2); // the reads wrote nothing
    Tsl::CPtr<IReferenceDict> reference = typed->GetRef();
    ASSERT_TRUE(reference);
    // The kind follows the type of the stored value: 6 for this integer, and 4 in the references
    // test once text has been stored.
    EXPECT_EQ(reference->GetPageKind(), 6);
    EXPECT_EQ(reference->GetPageInteger(), 3);
    // The text getter does not convert the number 3 to "3"; a page of the other type gives an
    // empty string.
    EXPECT_EQ(reference->GetPageText().ToUtf8(), "");

    Tsl::CPtr<CPdfDictionary> fresh = Dict();
    // With false the new group is stored inline, so the lookup finds a dictionary. CreateG(true)
    // in the soft mask test leaves an object reference instead.
    Tsl::CPtr<IGroupAttributesDict> made = Wrap<CType1FormDictImpl>(fresh.Get())->CreateGroup(false);
    ASSERT_TRUE(made);
    const CPdfValue* stored = fresh->Lookup(Tsl::CString("Group"));
    ASSERT_TRUE(stored && stored->GetType() == PdfValueDictionary);
    EXPECT_EQ(NameAt(*stored->AsDictionary(), "S"), "Transparency");
}

TEST_F(GroupsMasks, SoftMasksReadTheirKindFunctionAndBackdrop)
{
    Tsl::CPtr<CPdfDictionary> mask = Dict({{"S", Name("Luminosity")}, {"TR", Name("Identity")}});
    Tsl::CPtr<CSoftMaskDictImpl> typed = Wrap<CSoftMaskDictImpl>(mask.Get());
    EXPECT_FALSE(typed->HasType());
    EXPECT_EQ(typed->GetS(), SoftMaskDictS_Luminosity);
    // TR holds either a name or a function. The kind tells which, and the getter for the other
    // alternative gives null or -1 rather than raising an error.
    EXPECT_EQ(typed->GetTRKind(), static_cast<std::int32_t>(PdfValueName));
    EXPECT_EQ(typed->GetTRName(), SoftMaskDictTR_Identity);
    EXPECT_FALSE(typed->GetTRFunction());
    typed->SetS(SoftMaskDictS_Alpha);
    EXPECT_EQ(NameAt(*mask, "S"), "Alpha");
    mask->SetAt(Tsl::CString("S"), CValues::Int(1).Get());
    // A value of the wrong type reads as -1, which is no valid enumerator, so callers must check
    // for it before using the result.
    EXPECT_EQ(typed->GetS(), -1);

    // the backdrop colour
    EXPECT_EQ(typed->GetBCCount(), 0);
    // Reading past the end gives 0.0 without an error, so a real zero component can only be told
    // from a missing one by the count.
    EXPECT_EQ(typed->GetBCAt(0), 0.0);
    // The first append has to create the array, since BC is absent. Setting index 1 then turns
    // 0.1, 0.2, 0.3 into 0.1, 0.5, 0.3.
    for (double c : {0.1, 0.2, 0.3})
        typed->AppendBC(c);
    typed->SetBCAt(1, 0.5);
    EXPECT_EQ(Numbers(*mask, "BC"), (std::vector<double>{0.1, 0.5, 0.3}));
    // With three entries the removable indexes are 0 to 2. Index 3 raises the error and must leave
    // the array as it was.
    ExpectInternalError([&] { typed->RemoveBCAt(3); });
    EXPECT_EQ(typed->GetBCCount(), 3);
    // Insertion allows one index more than removal: 3 equals the count, so the value goes at the
    // end.
    typed->InsertBCAt(3, 0.7);
    EXPECT_EQ(typed->GetBCAt(3), 0.7);
    // A bare number in place of the array is read as an array of one, so the count is 1 and index
    // 0 gives 0.5.
    mask->SetAt(Tsl::CString("BC"), CValues::Real(0.5).Get());
    EXPECT_EQ(typed->GetBCCount(), 1);
    EXPECT_EQ(typed->GetBCAt(0), 0.5);

    // the transparency group that makes the mask
    EXPECT_FALSE(typed->GetG());
    Tsl::CPtr<IType1FormDict> group = typed->CreateG(true);
    ASSERT_TRUE(group);
    EXPECT_EQ(mask->Lookup(Tsl::CString("G"))->GetType(), PdfValueObjRef);
    Tsl::CPtr<IType1FormDict> again = typed->GetG();
    ASSERT_TRUE(again);
    // Equality is asked of the items themselves, since two reads may hand out different wrapper
    // objects for one dictionary.
    EXPECT_TRUE(again->IsEqual(group.Get()));

    // a function dictionary in TR
    Tsl::CPtr<IFunctionDict> function = typed->CreateTRFunction(false);
    ASSERT_TRUE(function);
    EXPECT_TRUE(typed->GetTRFunction());
    EXPECT_EQ(typed->GetTRName(), -1);
    mask->SetAt(Tsl::CString("TR"), values.Name("Identity").Get());
    // The name is the key's other alternative: the host's call does not fit.
    ErrorTest::ExpectInternalError([&] { typed->GetOrCreateTRFunction(false); });

    // a new mask carries Type Mask
    Tsl::CPtr<ISoftMaskDict> made = New<ISoftMaskDict>(u"Typified.SoftMaskDict");
    ASSERT_TRUE(made);
    EXPECT_EQ(NameAt(DictionaryOf(made.Get()), "Type"), "Mask");
    made->RemoveType();
    EXPECT_FALSE(made->HasType());
}

TEST_F(GroupsMasks, AGraphicsStateHandsOutItsSoftMaskDictionary)
{
    Tsl::CPtr<CPdfDictionary> mask = Dict({{"S", Name("Alpha")}});
    Tsl::CPtr<CPdfDictionary> state = Dict({{"SMask", Tsl::CPtr<CPdfValue>(mask.Get())}});
    Tsl::CPtr<CGraphicsStateParameterDictImpl> typed = Wrap<CGraphicsStateParameterDictImpl>(state.Get());
    Tsl::CPtr<ISoftMaskDict> read = typed->GetSMaskDict();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetS(), SoftMaskDictS_Alpha);
    EXPECT_EQ(typed->GetSMaskName(), -1);
    // The colour appended through the item shows up in the mask built above, so the graphics state
    // hands out a view of it and not a copy.
    read->AppendBC(1.0);
    EXPECT_EQ(Numbers(*mask, "BC"), (std::vector<double>{1.0}));
    Tsl::CPtr<CPdfDictionary> none = Dict({{"SMask", Name("None")}});
    Tsl::CPtr<CGraphicsStateParameterDictImpl> plain = Wrap<CGraphicsStateParameterDictImpl>(none.Get());
    EXPECT_FALSE(plain->GetSMaskDict());
    // Zero is a real match for None here; the value for "not a name" is -1, as in the dictionary
    // case above.
    EXPECT_EQ(plain->GetSMaskName(), 0);
}

TEST_F(GroupsMasks, ReferencesReadAPageNumberOrLabelAndIdentifiers)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Page", CValues::Real(3.0)}});
    Tsl::CPtr<CReferenceDictImpl> reference = Wrap<CReferenceDictImpl>(dictionary.Get());
    EXPECT_EQ(reference->GetPageInteger(), 3); // a real that holds a whole number
    // Storing text replaces the number, after which the integer getter gives 0. Since 0 may also
    // be a stored page number, the kind should be checked first.
    reference->SetPageText(Tsl::CUnicodeString(u"iv"));
    EXPECT_EQ(reference->GetPageKind(), 4);
    EXPECT_EQ(reference->GetPageText().ToUtf8(), "iv");
    EXPECT_EQ(reference->GetPageInteger(), 0);
    reference->SetPageInteger(3);
    EXPECT_EQ(reference->GetPageInteger(), 3);

    CByteArray bytes;
    EXPECT_EQ(reference->GetIDCount(), 0);
    // Failure is reported through the return value, unlike GetBCAt, which returns a plain 0.0 for
    // a missing entry.
    EXPECT_FALSE(reference->GetIDAt(0, bytes));
    reference->AppendID(Bytes("first"));
    reference->AppendID(Bytes("second"));
    ASSERT_TRUE(reference->GetIDAt(1, bytes));
    EXPECT_EQ(Text(bytes), "second");
    const CPdfArray* ids = dictionary->Lookup(Tsl::CString("ID"))->AsArray();
    ASSERT_EQ(ids->GetSize(), 2);
    // Identifiers are written as hexadecimal strings, although the bytes passed in are plain text.
    EXPECT_TRUE(ids->GetAt(0)->AsString()->IsHexForm());
    // With two identifiers the insert positions are 0 to 2. Position 3 would leave a gap, so it
    // raises the error and the count stays 2; position 2 then succeeds as an append.
    ExpectInternalError([&] { reference->InsertIDAt(3, Bytes("x")); });
    EXPECT_EQ(reference->GetIDCount(), 2);
    reference->InsertIDAt(2, Bytes("third"));
    EXPECT_EQ(reference->GetIDCount(), 3);
    // a new reference dictionary has no names of its own
    Tsl::CPtr<IReferenceDict> made = New<IReferenceDict>(u"Typified.ReferenceDict");
    ASSERT_TRUE(made);
    EXPECT_EQ(DictionaryOf(made.Get()).GetCount(), 0);
}

TEST_F(GroupsMasks, AlternateImagesOfAnImage)
{
    Tsl::CPtr<CPdfDictionary> image = Dict();
    Tsl::CPtr<CImageDictImpl> typed = Wrap<CImageDictImpl>(image.Get());
    EXPECT_EQ(typed->GetAlternatesCount(), 0);
    Tsl::CPtr<IAlternateImageDict> alternate = typed->CreateNewAlternatesElement(false);
    ASSERT_TRUE(alternate);
    EXPECT_EQ(typed->GetAlternatesCount(), 1);
    EXPECT_FALSE(alternate->GetDefaultForPrinting());
    alternate->SetDefaultForPrinting(true);
    // The flag is read through a newly fetched element, which shows that the setter changed the
    // entry in the image's array and not a detached copy.
    EXPECT_TRUE(typed->GetAlternatesAt(0)->GetDefaultForPrinting());
    alternate->RemoveDefaultForPrinting();
    EXPECT_FALSE(alternate->GetDefaultForPrinting());

    EXPECT_FALSE(alternate->GetImage());
    Tsl::CPtr<ITypifiedStream> stream = alternate->GetOrCreateImage();
    ASSERT_TRUE(stream);
    // The second call must find the stream made by the first rather than replace it. The
    // underlying objects are compared because the wrappers may differ.
    Tsl::CPtr<ITypifiedStream> second = alternate->GetOrCreateImage();
    ASSERT_TRUE(second);
    EXPECT_EQ(Tsl::CheckedCast<CTypifiedStreamImpl>(second.Get())->GetObject().Get(),
              Tsl::CheckedCast<CTypifiedStreamImpl>(stream.Get())->GetObject().Get());

    // the image is required: no stream is the caller's fault, and the key stays
    ExpectInternalError([&] { alternate->SetImage(nullptr); });
    EXPECT_TRUE(alternate->GetImage());
    alternate->SetImage(second.Get());

    // Kind 0 stands for an absent OC and 2 for a membership dictionary. After RemoveOC the group
    // getter gives null and does not create an entry.
    EXPECT_EQ(alternate->GetOCKind(), 0);
    Tsl::CPtr<IOptionalContentMembershipDict> membership = alternate->CreateOCMembership(true);
    EXPECT_EQ(alternate->GetOCKind(), 2);
    alternate->RemoveOC();
    EXPECT_FALSE(alternate->HasOC());
    EXPECT_FALSE(alternate->GetOCGroup());

    // one made by its name carries nothing of its own
    Tsl::CPtr<IAlternateImageDict> made = New<IAlternateImageDict>(u"Typified.AlternateImageDict");
    ASSERT_TRUE(made);
    EXPECT_EQ(DictionaryOf(made.Get()).GetCount(), 0);
}

} // namespace
