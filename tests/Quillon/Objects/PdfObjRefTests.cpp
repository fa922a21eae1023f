/*
 * Checks how references to indirect objects find their objects in a document, from plain lookup by
 * number through chains and cycles to import, removal and clearing. A reference holds the id of a
 * target, and the document passed to a call leads from that id to the object. So a reference can
 * exist before its object, begins to resolve once the object is registered, and goes dead for good
 * when the object is removed or the manager is cleared. The fixture gives each test its own
 * document, in which the test registers objects.
 */
#include "Values/PdfEntities.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Quillon;
using ValueTest::ExpectInternalError;
using V = ValueTest::CValues;

class References : public testing::Test {
protected:
    // The document comes before v because members are initialised in the order of declaration and
    // v is built from the document's creator.
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
    V v{m_document->Creator()};

    Tsl::CPtr<CPdfObjRef> To(std::int32_t number, std::int32_t generation = 0)
    {
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForNumber(reference, number, generation, m_document.Get());
        return reference;
    }
    ValueTest::CTestObjectsManager& Objects() { return m_document->Objects(); }
    CPdfObjectsManager& Manager() { return m_document->GetObjectsManager(); }
};

TEST_F(References, EmptyReferenceNamesNothing)
{
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateEmpty(reference);
    Tsl::CPtr<CPdfValue> resolved;
    reference->Resolve(resolved, m_document.Get());
    EXPECT_FALSE(resolved);
    EXPECT_EQ(reference->GetObjectNumber(m_document.Get()), -1);
    EXPECT_EQ(reference->GetGeneration(m_document.Get()), 0);
    Tsl::CPtr<CPdfObject> object;
    reference->GetObject(object, m_document.Get());
    EXPECT_FALSE(object);
    EXPECT_EQ(reference->ToText(m_document.Get()), "null");
    EXPECT_EQ(reference->GetResolvedType(m_document.Get()), PdfValueNull);
}

TEST_F(References, ReferenceMadeBeforeItsObjectResolvesOnceRegistered)
{
    Tsl::CPtr<CPdfObjRef> reference = To(5);
    EXPECT_EQ(reference->GetResolvedDictionary(m_document.Get()), nullptr);
    EXPECT_EQ(reference->ToText(m_document.Get()), "5 0 R");
    ValueTest::CTestObject* object = Objects().AddObject(5, v.Dictionary({{"Type", v.Name("Page")}}).Get());
    CPdfDictionary* page = reference->GetResolvedDictionary(m_document.Get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->LookupName("Type")->GetName(), "Page");
    // A resolved value of another kind gives null, not an error.
    EXPECT_EQ(reference->GetResolvedArray(m_document.Get()), nullptr);
    // The bound target answers with the object's number after renumbering.
    object->SetObjectNumber(9);
    EXPECT_EQ(reference->GetObjectNumber(m_document.Get()), 9);
    EXPECT_EQ(reference->ToText(m_document.Get()), "9 0 R");
    // The second argument takes the place of the object's own number: with 3 passed, the text is
    // "3 0 R" although the object is now 9.
    EXPECT_EQ(reference->ToText(m_document.Get(), 3), "3 0 R");
    Tsl::CPtr<IPdfObject> handle;
    reference->GetObjectPtr(handle, m_document.Get());
    EXPECT_EQ(handle.Get(), static_cast<IPdfObject*>(object));
}

TEST_F(References, ReferenceToADeletedObjectHasNoText)
{
    Tsl::CPtr<CPdfObjRef> reference = To(4, 1);
    // The generation 1 matches the reference, so it binds to this object; the negative number then
    // stands for deletion, and asking for the text raises an error instead of naming object -4.
    Objects().AddObject(4, V::Int(1).Get(), 1)->SetObjectNumber(-4);
    ExpectInternalError([&] { reference->ToText(m_document.Get()); });
}

TEST_F(References, CopiedTargetIdResolvesAfterImport)
{
    Tsl::CPtr<ValueTest::CTestDocument> source = ValueTest::MakeDocument();
    ValueTest::CTestObject* original = source->Objects().AddObject(3, V::Int(33).Get());
    Tsl::CPtr<CPdfObjRef> sourceReference;
    CPdfObjRef::CreateForObject(sourceReference, original);
    Tsl::CPtr<CPdfValue> copy = v.Clone(sourceReference.Get());
    // The copy still carries the target id from the source document, which this document does not
    // know until the import below registers it.
    EXPECT_FALSE(copy->GetResolvedInt(m_document.Get()));
    // The import hands over the original's key. The copy is found by that key and not by number,
    // so it answers with 8 here although the object was 3 in its source.
    Objects().AddImportedObject(8, original->GetReferenceKey(), V::Int(33).Get());
    ASSERT_NE(copy->GetResolvedInt(m_document.Get()), nullptr);
    EXPECT_EQ(copy->GetResolvedInt(m_document.Get())->GetValue(), 33);
    EXPECT_EQ(copy->AsObjRef()->GetObjectNumber(m_document.Get()), 8);
}

TEST_F(References, ChainsAreFollowedAndCyclesEndInNull)
{
    // The chain runs from 1 over 2 to the dictionary in 3. Object 10 refers to itself, 11 and 12
    // refer to each other, 20 holds a null value, and 22 refers to 21, which has no content.
    Objects().AddObject(1, To(2).Get());
    Objects().AddObject(2, To(3).Get());
    Objects().AddObject(3, v.Dictionary().Get());
    Objects().AddObject(10, To(10).Get());
    Objects().AddObject(11, To(12).Get());
    Objects().AddObject(12, To(11).Get());
    Objects().AddObject(20, V::Null().Get());
    Objects().AddObject(21, nullptr);
    Objects().AddObject(22, To(21).Get());

    EXPECT_NE(To(1)->GetResolvedDictionary(m_document.Get()), nullptr);
    Tsl::CPtr<CPdfValue> last;
    // Unlike Resolve, this stops at the last reference of the chain: from 1 it gives the reference
    // to 3 held in object 2, and not the dictionary.
    To(1)->ResolveReferenceChain(last, m_document.Get());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->AsObjRef()->GetObjectNumber(m_document.Get()), 3);

    for (std::int32_t number : {10, 11}) {
        Tsl::CPtr<CPdfValue> resolved;
        To(number)->Resolve(resolved, m_document.Get());
        EXPECT_FALSE(resolved) << number;
        To(number)->ResolveReferenceChain(resolved, m_document.Get());
        EXPECT_FALSE(resolved) << number;
    }

    // Resolve tells a stored null from a missing value: 20 gives a null value object, 21 gives no
    // value at all. GetResolvedType reports PdfValueNull for both.
    Tsl::CPtr<CPdfValue> nullValue;
    To(20)->Resolve(nullValue, m_document.Get());
    ASSERT_TRUE(nullValue);
    EXPECT_EQ(nullValue->GetType(), PdfValueNull);
    EXPECT_NE(To(20)->GetResolvedNull(m_document.Get()), nullptr);
    Tsl::CPtr<CPdfValue> nothing;
    To(21)->Resolve(nothing, m_document.Get());
    EXPECT_FALSE(nothing);
    EXPECT_EQ(To(20)->GetResolvedType(m_document.Get()), PdfValueNull);
    EXPECT_EQ(To(21)->GetResolvedType(m_document.Get()), PdfValueNull);
    // An object without content ends the chain at the reference to it.
    To(22)->ResolveReferenceChain(last, m_document.Get());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->AsObjRef()->GetObjectNumber(m_document.Get()), 21);
}

TEST_F(References, DirectValuesResolveToThemselves)
{
    Tsl::CPtr<CPdfArray> array = v.Array();
    Tsl::CPtr<CPdfValue> resolved;
    array->Resolve(resolved, m_document.Get());
    EXPECT_EQ(resolved.Get(), array.Get());
    EXPECT_EQ(array->GetResolvedArray(m_document.Get()), array.Get());
    EXPECT_EQ(array->GetResolvedDictionary(m_document.Get()), nullptr);
    EXPECT_EQ(array->GetResolvedType(m_document.Get()), PdfValueArray);
}

TEST_F(References, DictionaryResolvesItsValues)
{
    Objects().AddObject(6, V::Real(1.5).Get());
    Tsl::CPtr<CPdfDictionary> dictionary = v.Dictionary({{"Ref", To(6)}, {"Direct", V::Int(1)}, {"Dangling", To(99)}});
    EXPECT_EQ(dictionary->GetResolvedValue("Ref", m_document.Get())->AsFloat()->GetValue(), 1.5);
    EXPECT_EQ(dictionary->GetResolvedValue("Direct", m_document.Get())->AsInt()->GetValue(), 1);
    // A reference to the unregistered object 99 and a missing key give the same null answer.
    EXPECT_EQ(dictionary->GetResolvedValue("Dangling", m_document.Get()), nullptr);
    EXPECT_EQ(dictionary->GetResolvedValue("Absent", m_document.Get()), nullptr);
}

TEST_F(References, NullDocumentIsAnInternalError)
{
    Tsl::CPtr<CPdfObjRef> reference = To(1);
    Tsl::CPtr<CPdfValue> resolved;
    ExpectInternalError([&] { reference->Resolve(resolved, nullptr); });
    ExpectInternalError([&] { reference->ResolveReferenceChain(resolved, nullptr); });
    ExpectInternalError([&] { reference->GetObjectNumber(nullptr); });
    ExpectInternalError([&] { reference->GetResolvedDictionary(nullptr); });
    // Key A is not in the empty dictionary; the missing document is still reported, so the error
    // does not hide behind an absent key.
    ExpectInternalError([&] { v.Dictionary()->GetResolvedValue("A", nullptr); });
    Tsl::CPtr<CPdfObjRef> made;
    ExpectInternalError([&] { CPdfObjRef::CreateForNumber(made, 1, 0, nullptr); });
    ExpectInternalError([&] { CPdfObjRef::CreateForObject(made, nullptr); });
}

TEST_F(References, TargetsAnswerWithTheirOwnOrTheirObjectsNumbers)
{
    Tsl::CPtr<CPdfRefTarget> unbound = CPdfRefTarget::Create(7, 2);
    EXPECT_FALSE(unbound->IsBound());
    // An unbound target carries its number itself and gives it even without a document, while
    // asking for the generation demands one.
    EXPECT_EQ(unbound->GetObjectNumber(nullptr), 7);
    EXPECT_EQ(unbound->GetGeneration(m_document.Get()), 2);
    ExpectInternalError([&] { unbound->GetGeneration(nullptr); });
    Tsl::CPtr<CPdfRefTarget> bound = CPdfRefTarget::CreateBound(123456789, 42);
    EXPECT_TRUE(bound->IsBound());
    EXPECT_EQ(bound->Get(), 42);
    // A bound target whose object the document does not hold is broken.
    ExpectInternalError([&] { bound->GetObjectNumber(m_document.Get()); });
    Tsl::CPtr<CPdfObject> object;
    // GetObject answers null for the missing object where GetObjectNumber raises an error.
    bound->GetObject(object, m_document.Get());
    EXPECT_FALSE(object);
}

TEST_F(References, EqualityAndHashFollowTheTargetId)
{
    Tsl::CPtr<CPdfObjRef> a = To(1);
    // Each call of To makes a new reference object; these two are equal because the same number
    // and generation lead to the same target id.
    EXPECT_TRUE(a->IsEqual(To(1).Get()));
    EXPECT_FALSE(a->IsEqual(To(1, 1).Get()));
    EXPECT_EQ(a->GetHashCode(), static_cast<std::uint32_t>(a->GetTargetId()));
}

TEST_F(References, ReferencesOfOnePairShareTheTargetOfTheObjectRegisteredLater)
{
    Tsl::CPtr<CPdfObjRef> early = To(6);
    EXPECT_EQ(Manager().FindRefTarget(early->GetTargetId()), nullptr);
    EXPECT_TRUE(early->IsEqual(To(6).Get()));
    EXPECT_FALSE(early->IsEqual(To(7).Get()));
    ValueTest::CTestObject* object = Objects().AddObject(6, V::Int(66).Get());
    // Registration takes over the id that the early reference was given, which is why that
    // reference resolves without being changed.
    EXPECT_EQ(object->GetReferenceKey(), early->GetTargetId());
    EXPECT_TRUE(early->IsEqual(To(6).Get()));
    Tsl::CPtr<CPdfObjRef> fromObject;
    CPdfObjRef::CreateForObject(fromObject, object);
    EXPECT_TRUE(early->IsEqual(fromObject.Get()));
    ASSERT_NE(early->GetResolvedInt(m_document.Get()), nullptr);
    EXPECT_EQ(early->GetResolvedInt(m_document.Get())->GetValue(), 66);
}

TEST_F(References, ReferencesOfARemovedObjectLeadNowhereEvenWhenItsNumberIsTakenAgain)
{
    Tsl::CPtr<CPdfObjRef> reference = To(5);
    ValueTest::CTestObject* object = Objects().AddObject(5, V::Int(1).Get());
    Tsl::CPtr<CPdfObject> keep(object);
    Manager().RemoveObject(object);
    EXPECT_EQ(reference->ToText(m_document.Get()), "null");
    EXPECT_EQ(reference->GetObjectNumber(m_document.Get()), -1);
    Tsl::CPtr<CPdfObjRef> later = To(5);
    // After the removal the pair 5 0 gets a new target, so an old reference cannot come to point
    // at a different object that reuses the number.
    EXPECT_FALSE(later->IsEqual(reference.Get()));
    Objects().AddObject(5, V::Int(2).Get());
    EXPECT_FALSE(reference->GetResolvedInt(m_document.Get()));
    ASSERT_NE(later->GetResolvedInt(m_document.Get()), nullptr);
    EXPECT_EQ(later->GetResolvedInt(m_document.Get())->GetValue(), 2);
}

TEST_F(References, ReferencesMadeBeforeClearLeadNowhere)
{
    Tsl::CPtr<CPdfObjRef> unbound = To(3);
    Tsl::CPtr<CPdfObjRef> bound = To(4);
    Objects().AddObject(4, V::Int(4).Get());
    Manager().Clear();
    for (CPdfObjRef* reference : {unbound.Get(), bound.Get()}) {
        EXPECT_EQ(reference->ToText(m_document.Get()), "null");
        // Each old reference is compared with a fresh one of its own number, 4 for the bound and 3
        // for the unbound one; Clear has cut both kinds off.
        EXPECT_FALSE(reference->IsEqual(To(reference == bound.Get() ? 4 : 3).Get()));
    }
    Objects().AddObject(3, V::Int(3).Get());
    EXPECT_FALSE(unbound->GetResolvedInt(m_document.Get()));
}

} // namespace
