/*
 * Exercises the value classes handed to a host program and their conversion to and from the
 * library's internal values. Tests build public trees with Make, Dict and Array, then compare,
 * edit, clone or archive them, or pass them through the converter, which works against the
 * fixture's document. Much of the detail concerns null: a dictionary may hold a key without a
 * value, an array refuses to insert a null element, and the converter turns null into null.
 */
#include "Values/PdfValueImpl.h"
#include "Tsl/Archive.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using ValueTest::ExpectCheckError;
using ValueTest::ExpectInternalError;
using V = ValueTest::CValues;

// Returns the interface pointer, so that values of different classes fit into one table or
// initializer list.
template <class T, class... Args> Tsl::CPtr<IPdfValue> Make(Args&&... args)
{
    return Tsl::MakeObject<T>(std::forward<Args>(args)...);
}

// Entries go through SetValue in list order, which becomes the key order. A null value is allowed
// and leaves a key that holds nothing.
Tsl::CPtr<CPdfDictImpl> Dict(std::initializer_list<std::pair<const char*, Tsl::CPtr<IPdfValue>>> entries)
{
    Tsl::CPtr<CPdfDictImpl> dictionary = Tsl::MakeObject<CPdfDictImpl>();
    for (const auto& [key, value] : entries)
        dictionary->SetValue(key, value.Get());
    return dictionary;
}

Tsl::CPtr<CPdfArrayImpl> Array(std::initializer_list<Tsl::CPtr<IPdfValue>> elements)
{
    Tsl::CPtr<CPdfArrayImpl> array = Tsl::MakeObject<CPdfArrayImpl>();
    for (const auto& element : elements)
        array->Add(element.Get());
    return array;
}

// Order matters here: v and m_converter are built from m_document, so it must be declared first,
// and it is then destroyed last, after the converter that was given its plain pointer.
class PublicValues : public testing::Test {
protected:
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
    V v{m_document->Creator()};
    CPdfValueConverter m_converter{m_document.Get()};
};

// Equality goes by kind first, so the integer 3 differs from the real 3.0. Reals are compared
// without tolerance, references by number and generation, and dictionaries without regard to key
// order. A string's flag does not count, but letter case does.
TEST_F(PublicValues, Equality)
{
    struct Case {
        Tsl::CPtr<IPdfValue> a;
        Tsl::CPtr<IPdfValue> b;
        bool equal;
    };
    const Case cases[] = {
        {Make<CPdfFloatImpl>(1.0), Make<CPdfFloatImpl>(1.0), true},
        {Make<CPdfFloatImpl>(1.0), Make<CPdfFloatImpl>(1.0000001), false},
        {Make<CPdfStringImpl>(true, u"t"), Make<CPdfStringImpl>(false, u"t"), true},
        {Make<CPdfStringImpl>(true, u"t"), Make<CPdfStringImpl>(true, u"T"), false},
        {Make<CPdfRefImpl>(1, 0), Make<CPdfRefImpl>(1, 0), true},
        {Make<CPdfRefImpl>(1, 0), Make<CPdfRefImpl>(1, 1), false},
        {Make<CPdfIntImpl>(3), Make<CPdfFloatImpl>(3.0), false},
        {Make<CPdfNameImpl>("N"), Make<CPdfNameImpl>("N"), true},
        {Make<CPdfBoolImpl>(true), Make<CPdfBoolImpl>(false), false},
        {Make<CPdfNullImpl>(), Make<CPdfNullImpl>(), true},
        {Array({Make<CPdfIntImpl>(1)}), Array({Make<CPdfIntImpl>(1)}), true},
        {Array({Make<CPdfIntImpl>(1)}), Array({Make<CPdfIntImpl>(2)}), false},
        {Dict({{"A", Make<CPdfIntImpl>(1)}, {"B", Make<CPdfNullImpl>()}}),
         Dict({{"B", Make<CPdfNullImpl>()}, {"A", Make<CPdfIntImpl>(1)}}), true},
        {Dict({{"A", Make<CPdfIntImpl>(1)}}), Dict({{"A", Make<CPdfIntImpl>(2)}}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a->IsEqual(c.b.Get()), c.equal) << c.a->GetType();
    EXPECT_FALSE(Make<CPdfIntImpl>(1)->IsEqual(nullptr));
    // The null value is stricter than the integer above: comparing it with a null pointer is an
    // error, not false.
    ExpectInternalError([] { Make<CPdfNullImpl>()->IsEqual(nullptr); });
}

TEST_F(PublicValues, DictionaryEditing)
{
    Tsl::CPtr<CPdfDictImpl> dictionary = Dict({{"A", Make<CPdfIntImpl>(1)}, {"B", Make<CPdfIntImpl>(2)}});
    // Setting an existing key replaces its value in place, so A stays at index 0 and the new key C
    // lands at index 2.
    dictionary->SetValue("A", Make<CPdfNameImpl>("X").Get());
    dictionary->SetInt("C", -1);
    ASSERT_EQ(dictionary->GetCount(), 3);
    EXPECT_EQ(dictionary->GetKeyAt(0), "A");
    EXPECT_EQ(dictionary->GetKeyAt(2), "C");
    EXPECT_EQ(Tsl::CheckedCast<IPdfInt>(dictionary->GetValue("C"))->GetValue(), -1);
    // Setting null empties the entry but does not remove it: the count stays 3. GetValue then
    // returns null for B just as it does for a key that was never there, so only the key list
    // tells the two apart.
    dictionary->SetValue("B", nullptr);
    EXPECT_EQ(dictionary->GetCount(), 3);
    EXPECT_FALSE(dictionary->GetValue("B"));
    EXPECT_FALSE(dictionary->GetValue("Absent"));
    // With three entries the valid indexes are 0 to 2.
    ExpectInternalError([&] { dictionary->GetKeyAt(3); });
    ExpectInternalError([&] { dictionary->GetValueAt(-1); });
}

TEST_F(PublicValues, DictionaryCloneSharesValuesArrayCloneDoesNot)
{
    Tsl::CPtr<CPdfIntImpl> shared = Tsl::MakeObject<CPdfIntImpl>(1);
    Tsl::CPtr<CPdfDictImpl> dictionary = Dict({{"A", shared}});
    Tsl::CPtr<IPdfDict> copy = Tsl::CheckedCast<IPdfDict>(dictionary->Clone());
    // The copied dictionary points at the same integer object, so a change made through the copy
    // shows in the original as 5.
    Tsl::CheckedCast<IPdfInt>(copy->GetValue("A"))->SetValue(5);
    EXPECT_EQ(shared->GetValue(), 5);
    // The entry table itself is not shared, so a key added to the copy leaves the original with
    // one entry.
    copy->SetInt("B", 2);
    EXPECT_EQ(dictionary->GetCount(), 1);

    Tsl::CPtr<CPdfArrayImpl> array = Array({shared});
    Tsl::CPtr<IPdfArray> arrayCopy = Tsl::CheckedCast<IPdfArray>(array->Clone());
    // The array clone holds its own integer: the copy now has 9 while the shared one stays 5.
    Tsl::CheckedCast<IPdfInt>(arrayCopy->GetAt(0))->SetValue(9);
    EXPECT_EQ(shared->GetValue(), 5);
}

// Starting from 1, 3, the steps give 1, 2, 3, then 1, 2, 3, 4, then 2, 3, 4. Inserting at an index
// equal to the size appends, as the 4 at index 3 shows.
TEST_F(PublicValues, ArrayEditing)
{
    Tsl::CPtr<CPdfArrayImpl> array = Array({Make<CPdfIntImpl>(1), Make<CPdfIntImpl>(3)});
    array->InsertAt(Make<CPdfIntImpl>(2).Get(), 1);
    array->InsertAt(Make<CPdfIntImpl>(4).Get(), 3);
    array->RemoveAt(0);
    EXPECT_TRUE(array->IsEqual(Array({Make<CPdfIntImpl>(2), Make<CPdfIntImpl>(3), Make<CPdfIntImpl>(4)}).Get()));
    ExpectInternalError([&] { array->InsertAt(nullptr, 0); });
    // The array holds three elements by now, so 3 would still be a valid insert position but 4 is
    // not; for RemoveAt and GetAt the last valid index is 2.
    ExpectInternalError([&] { array->InsertAt(Make<CPdfIntImpl>(2).Get(), 4); });
    ExpectInternalError([&] { array->RemoveAt(3); });
    ExpectInternalError([&] { array->GetAt(3); });
}

TEST_F(PublicValues, ArrayHasASecondFormOfGetAt)
{
    Tsl::CPtr<CPdfArrayImpl> array = Array({Make<CPdfIntImpl>(7), Make<CPdfNameImpl>(Tsl::CString("N"))});
    // The typed member pointers select one overload each; an ordinary call would leave that choice
    // to the constness of the object. Both forms must return the same element object, and the
    // non-const one must check its range as well.
    Tsl::CPtr<IPdfValue> (CPdfArrayImpl::*changeable)(std::int32_t) = &CPdfArrayImpl::GetAt;
    Tsl::CPtr<IPdfValue> (IPdfArray::*reading)(std::int32_t) const = &IPdfArray::GetAt;
    CPdfArrayImpl& target = *array;
    for (std::int32_t i = 0; i < 2; ++i)
        EXPECT_EQ((target.*changeable)(i).Get(), (target.*reading)(i).Get());
    ExpectInternalError([&] { (target.*changeable)(2); });
    ExpectInternalError([&] { (target.*changeable)(-1); });
}

// Publishes a dictionary holding each kind of value and converts it back, expecting an equal tree.
// The integer 1 << 40 would not survive being cut to 32 bits, and the byte 0xE9 must come out as
// the character U+00E9.
TEST_F(PublicValues, ConversionRoundTripKeepsKeysKindsAndOrder)
{
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForNumber(reference, 12, 3, m_document.Get());
    // Number and generation match the reference made above, which must be published as 12 and 3.
    m_document->Objects().AddObject(12, V::Int(0).Get(), 3);
    Tsl::CPtr<CPdfDictionary> source = v.Dictionary({{"Z", V::Null()},
                                                     {"Ref", reference},
                                                     {"Text", v.String("Caf\xE9")},
                                                     {"Real", V::Real(0.25)},
                                                     {"Int", V::Int(1ll << 40)},
                                                     {"Name", v.Name("N#1")},
                                                     {"Bool", V::Bool(true)},
                                                     {"Kids", v.Array({V::Int(1), v.Dictionary()})}});
    Tsl::CPtr<IPdfValue> published = m_converter.ToPublicValue(source.Get());
    IPdfDict& dictionary = *Tsl::CheckedCast<IPdfDict>(published.Get());
    ASSERT_EQ(dictionary.GetCount(), 8);
    EXPECT_EQ(dictionary.GetKeyAt(0), "Z");
    EXPECT_EQ(dictionary.GetKeyAt(7), "Kids");
    IPdfRef& ref = *Tsl::CheckedCast<IPdfRef>(dictionary.GetValue("Ref").Get());
    EXPECT_EQ(ref.GetObjectNumber(), 12);
    EXPECT_EQ(ref.GetGeneration(), 3);
    IPdfString& text = *Tsl::CheckedCast<IPdfString>(dictionary.GetValue("Text").Get());
    EXPECT_EQ(text.GetText(), Tsl::CUnicodeString(u"Caf\u00E9"));
    EXPECT_FALSE(text.GetFlag());
    // The public flag is set only to show that the way back ignores it: the internal string is
    // still not in hex form.
    text.SetFlag(true);

    Tsl::CPtr<CPdfValue> back = m_converter.ToInternalValue(published.Get());
    EXPECT_TRUE(back->IsEqual(source.Get()));
    // The rebuilt dictionary must belong to the document's own creator, not to one made for the
    // conversion.
    EXPECT_EQ(back->AsDictionary()->GetCreator(), &m_document->Creator());
    EXPECT_FALSE(back->AsDictionary()->Lookup("Text")->AsString()->IsHexForm());
    // The reference must lead to the same target as before, not to a new one with the same number.
    EXPECT_EQ(back->AsDictionary()->Lookup("Ref")->AsObjRef()->GetTargetId(), reference->GetTargetId());
    EXPECT_FALSE(m_converter.ToPublicValue(nullptr));
    EXPECT_FALSE(m_converter.ToInternalValue(nullptr));
}

// An integer of a host's own class, beside the library's own.
class CHostInt final : public IPdfInt {
public:
    explicit CHostInt(std::int64_t value) : m_value(value) {}
    TPdfValueType GetType() const override { return PdfValueInt; }
    // Casts to the interface, not to CHostInt, so any integer value of equal content matches. A
    // null pointer or a value of another kind makes the cast yield null, and the result is false.
    bool IsEqual(const IPdfValue* other) const override
    {
        const auto* integer = dynamic_cast<const IPdfInt*>(other);
        return integer && integer->GetValue() == m_value;
    }
    Tsl::CPtr<IPdfValue> Clone() const override { return Tsl::MakeObject<CHostInt>(m_value); }
    std::int64_t GetValue() const override { return m_value; }
    void SetValue(std::int64_t value) override { m_value = value; }

private:
    std::int64_t m_value;
};

// The library knows its own values by their class at once; a host's value
// of its own class is taken as it always was, through a cast.
TEST_F(PublicValues, AHostsOwnValueIsTakenAsTheLibrarysOwnIs)
{
    Tsl::CPtr<IPdfValue> host = Tsl::MakeObject<CHostInt>(5);
    Tsl::CPtr<IPdfValue> own = Make<CPdfIntImpl>(5);
    // ValueAs has to give the same answer as dynamic_cast for either class, including null for the
    // wrong kind and for a null input.
    EXPECT_EQ(ValueAs<IPdfInt>(host.Get()), dynamic_cast<IPdfInt*>(host.Get()));
    EXPECT_EQ(ValueAs<const IPdfInt>(own.Get()), dynamic_cast<const IPdfInt*>(own.Get()));
    EXPECT_EQ(ValueAs<IPdfDict>(own.Get()), nullptr);
    EXPECT_EQ(ValueAs<IPdfInt>(nullptr), nullptr);
    EXPECT_TRUE(own->IsEqual(host.Get()));
    EXPECT_FALSE(own->IsEqual(Tsl::MakeObject<CHostInt>(6).Get()));

    const Tsl::CPtr<CPdfDictImpl> withHost = Dict({{"K", host}});
    const Tsl::CPtr<CPdfDictImpl> withOwn = Dict({{"K", own}});
    // The host's integer must also work as a nested entry, both when dictionaries are compared and
    // when they are converted.
    EXPECT_TRUE(withOwn->IsEqual(withHost.Get()));
    EXPECT_TRUE(m_converter.ToInternalValue(withHost.Get())->IsEqual(m_converter.ToInternalValue(withOwn.Get()).Get()));
}

// An object number has meaning only within its own document, so a reference into another document
// and one without a target are both published as number -1, generation 0, instead of a number that
// would name some other object here.
TEST_F(PublicValues, ReferencesOutsideTheDocumentPublishAsMinusOne)
{
    Tsl::CPtr<ValueTest::CTestDocument> other = ValueTest::MakeDocument();
    Tsl::CPtr<CPdfObjRef> foreign;
    CPdfObjRef::CreateForNumber(foreign, 4, 0, other.Get());
    Tsl::CPtr<CPdfObjRef> empty;
    CPdfObjRef::CreateEmpty(empty);
    for (CPdfObjRef* reference : {foreign.Get(), empty.Get()}) {
        Tsl::CPtr<IPdfRef> published = Tsl::CheckedCast<IPdfRef>(m_converter.ToPublicValue(reference));
        EXPECT_EQ(published->GetObjectNumber(), -1);
        EXPECT_EQ(published->GetGeneration(), 0);
    }
}

TEST_F(PublicValues, PublicReferenceNamesTheNumberInTheDocument)
{
    // The reference is converted before object 7 exists. It is resolved only when used, so the
    // object added on the next line is found.
    Tsl::CPtr<CPdfValue> internal = m_converter.ToInternalValue(Make<CPdfRefImpl>(7, 0).Get());
    m_document->Objects().AddObject(7, v.Name("Seven").Get());
    EXPECT_EQ(internal->GetResolvedName(m_document.Get())->GetName(), "Seven");
    Tsl::CPtr<IPdfRef> back = Tsl::CheckedCast<IPdfRef>(m_converter.ToPublicValue(internal.Get()));
    EXPECT_EQ(back->GetObjectNumber(), 7);
}

// Key A has no value and is dropped, leaving one of the two entries. An empty array is still
// converted to an empty array, not to null.
TEST_F(PublicValues, NullEntriesAreLeftOutOfInternalDictionaries)
{
    Tsl::CPtr<CPdfDictImpl> dictionary = Dict({{"A", nullptr}, {"B", Make<CPdfIntImpl>(1)}});
    Tsl::CPtr<CPdfValue> internal = m_converter.ToInternalValue(dictionary.Get());
    EXPECT_EQ(internal->AsDictionary()->GetCount(), 1);
    Tsl::CPtr<CPdfArrayImpl> array = Tsl::MakeObject<CPdfArrayImpl>();
    EXPECT_EQ(m_converter.ToInternalValue(array.Get())->AsArray()->GetSize(), 0);
}

std::vector<unsigned char> Store(IPdfValue* value)
{
    return ValueTest::StoreObject(value);
}

Tsl::CPtr<IPdfValue> Load(std::vector<unsigned char> bytes)
{
    return ValueTest::LoadObject<IPdfValue>(std::move(bytes));
}

// Stores a dictionary with keys out of alphabetical order and expects the same order back, along
// with the entry that holds no value.
TEST_F(PublicValues, ArchivesRoundTripAndRefuseDamage)
{
    Tsl::CPtr<CPdfDictImpl> dictionary = Dict({{"Z", Make<CPdfRefImpl>(3, 1)},
                                               {"A", Array({Make<CPdfFloatImpl>(0.1), Make<CPdfBoolImpl>(true)})},
                                               {"S", Make<CPdfStringImpl>(true, u"\u4E2D")},
                                               {"N", Make<CPdfNameImpl>("Name")},
                                               {"I", Make<CPdfIntImpl>(-5)},
                                               {"Null", Make<CPdfNullImpl>()},
                                               {"Empty", nullptr}});
    const std::vector<unsigned char> bytes = Store(dictionary.Get());
    Tsl::CPtr<IPdfDict> back = Tsl::CheckedCast<IPdfDict>(Load(bytes));
    ASSERT_EQ(back->GetCount(), 7);
    for (std::int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(back->GetKeyAt(i), dictionary->GetKeyAt(i));
    EXPECT_FALSE(back->GetValueAt(6));
    // The string loses its flag and nothing else.
    EXPECT_FALSE(Tsl::CheckedCast<IPdfString>(back->GetValue("S"))->GetFlag());
    // The empty entry is filled on both sides, so the comparison runs over seven present values.
    // It succeeds although the string lost its flag, because equality ignores that flag.
    back->SetValue("Empty", Make<CPdfNullImpl>().Get());
    dictionary->SetValue("Empty", Make<CPdfNullImpl>().Get());
    EXPECT_TRUE(back->IsEqual(dictionary.Get()));

    // Cuts the archive at each length from 0 to one byte short of the whole; each cut must be
    // reported as a bad archive, wherever it falls.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        ExpectCheckError([&] { Load(cut); }, Tsl::ERR_BAD_ARCHIVE);
    }
    // Writes an archive for the array class by hand, with -1 where only a damaged file could have
    // it. The archive is closed and destroyed before the bytes are taken from the file.
    Tsl::CMemoryFile file(u"public");
    {
        Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
        archive << Tsl::CUnicodeString(u"Quillon.CPdfArrayImpl");
        archive.WriteSmallValue(0u);
        archive << std::int32_t{-1};
        archive.Close();
    }
    ExpectCheckError([&] { Load(file.DetachData()); }, Tsl::ERR_BAD_ARCHIVE);
}

// The registered names must stay as they are, since archives carry them: the damaged archive in
// the test above starts with one.
TEST_F(PublicValues, ClassesAreCreatedByName)
{
    const std::pair<const char16_t*, TPdfValueType> names[] = {
        {u"Quillon.CPdfNullImpl", PdfValueNull},       {u"Quillon.CPdfRefImpl", PdfValueObjRef},
        {u"Quillon.CPdfDictImpl", PdfValueDictionary}, {u"Quillon.CPdfArrayImpl", PdfValueArray},
        {u"Quillon.CPdfStringImpl", PdfValueString},   {u"Quillon.CPdfFloatImpl", PdfValueFloat},
        {u"Quillon.CPdfIntImpl", PdfValueInt},         {u"Quillon.CPdfNameImpl", PdfValueName},
        {u"Quillon.CPdfBoolImpl", PdfValueBool},
    };
    for (const auto& [name, type] : names)
        EXPECT_EQ(Tsl::CreateObject<IPdfValue>(name)->GetType(), type);
    Tsl::CPtr<IPdfRef> reference = Tsl::CreateObject<IPdfRef>(u"Quillon.CPdfRefImpl");
    // A reference made by name starts as 0, 0, unlike the -1 that the converter gives a reference
    // outside the document.
    EXPECT_EQ(reference->GetObjectNumber(), 0);
    EXPECT_EQ(reference->GetGeneration(), 0);
}

} // namespace
