// Indirect objects: identity, deletion marks, content operations, and the
// loading and unloading of contents.
#include "Objects/PdfGeneralObjectMoniker.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "Base/QuillonMessages.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using namespace Quillon;
using ValueTest::ExpectCheckError;
using ValueTest::ExpectInternalError;
using V = ValueTest::CValues;

// Checks what an indirect object keeps and what it gives up while its content is replaced, merged,
// swapped, copied, cloned, unloaded and read again. Each test starts with a new document. Objects
// made by the fixture are registered in that document's manager, while those made with new stay
// outside it until RegisterObject is called. Reading is driven by a locator whose Load runs a step
// chosen by the test, so a failure or a nested access can happen in the middle of a load. Values
// are compared with IsEqual, and addresses are compared where a copy must be a separate cell.
class PdfObjects : public testing::Test {
protected:
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
    // Must stay declared after m_document: members are initialised in order of declaration, and
    // this one calls into the document.
    V v{m_document->Creator()};

    CPdfObjectsManager& Manager() { return m_document->GetObjectsManager(); }
    // The pointer is borrowed. The manager holds the object, so the pointer is good for as long as
    // the object stays registered. A null value gives an object without a value.
    CPdfObject* NewObject(CPdfValue* value)
    {
        CPdfObject* object = Manager().CreateNewObject();
        object->SetValue(value);
        return object;
    }
    Tsl::CPtr<CPdfObjRef> RefTo(const CPdfObject* object)
    {
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForObject(reference, object);
        return reference;
    }
};

// A locator that runs a step of the test while the content is being read.
class CLocatorWithStep final : public IPdfObjectMoniker {
public:
    using Step = void (*)(CDocument* document, CLocatorWithStep& self);

    explicit CLocatorWithStep(Step step) : m_step(step) {}
    std::int32_t GetKind() const override { return PdfMonikerFileOffset; }
    Tsl::CPtr<CPdfObjectImpl> Load(CDocument* document) override
    {
        // Counted before the step runs, so a load that throws counts too. The count then becomes
        // the value, which tells the test which attempt gave the content.
        ++loads;
        m_step(document, *this);
        // Number 30 and generation 0 repeat what the tests give the object built over this
        // locator.
        return Tsl::CPtr<CPdfObjectImpl>(new CPdfObjectImpl(document, 30, 0, CPdfInt::Create(loads), nullptr));
    }

    int loads = 0;
    // Set after construction, since the object needs the locator first. It is a raw pointer
    // because the object holds the locator, and a counted one would close a cycle that is never
    // freed.
    CPdfObject* object = nullptr;
    bool sawNoValue = false;

private:
    // A plain function pointer takes only lambdas without captures, so a step keeps its state in
    // the locator passed as self or in a static variable.
    Step m_step;
};

TEST_F(PdfObjects, DeletionNegatesTheNumberOnlyWhenTheStateChanges)
{
    struct Step {
        bool deleted;
        std::int32_t number;
    };
    // The repeated states matter: a second SetDeleted(true) must leave -7 and not turn it back
    // into 7.
    const Step steps[] = {{true, -7}, {true, -7}, {false, 7}, {false, 7}, {true, -7}};
    Tsl::CPtr<CPdfObject> object(new CPdfObject(m_document.Get(), 7));
    for (const Step& step : steps) {
        object->SetDeleted(step.deleted);
        EXPECT_EQ(object->GetObjectNumber(), step.number);
        EXPECT_EQ(object->IsDeleted(), step.deleted);
    }
    // The negation of zero is zero, so number 0 cannot show two states. It reads as deleted from
    // the start, and clearing the mark leaves it at 0.
    Tsl::CPtr<CPdfObject> zero(new CPdfObject(m_document.Get(), 0));
    EXPECT_TRUE(zero->IsDeleted());
    zero->SetDeleted(false);
    EXPECT_EQ(zero->GetObjectNumber(), 0);
}

TEST_F(PdfObjects, NewObjectsHaveTheirOwnIdsAndNoReferenceKeyUntilRegistered)
{
    // Two objects may share number 4 as long as they are not both registered; only their unique
    // ids tell them apart.
    Tsl::CPtr<CPdfObject> a(new CPdfObject(m_document.Get(), 4));
    Tsl::CPtr<CPdfObject> b(new CPdfObject(m_document.Get(), 4));
    EXPECT_NE(a->GetUniqueId(), b->GetUniqueId());
    EXPECT_EQ(a->GetReferenceKey(), CPdfObject::NoReferenceKey);
    EXPECT_EQ(a->GetGeneration(), 0);
    EXPECT_EQ(a->GetDocument(), m_document.Get());
    EXPECT_FALSE(a->GetValue());
    Manager().RegisterObject(a.Get());
    EXPECT_NE(a->GetReferenceKey(), CPdfObject::NoReferenceKey);
    EXPECT_EQ(Manager().FindRefTarget(a->GetReferenceKey())->GetBoundObjectId(), a->GetUniqueId());
}

TEST_F(PdfObjects, MergeTakesTheSourcesEntries)
{
    // B is in both dictionaries and ends as 2, the source's value. C is only in the target and
    // stays 6, and A is added.
    CPdfObject* target = NewObject(v.Dictionary({{"B", V::Int(5)}, {"C", V::Int(6)}}).Get());
    CPdfObject* source = NewObject(v.Dictionary({{"A", v.String("one")}, {"B", V::Int(2)}}).Get());
    target->MergeDictionary(source);
    EXPECT_TRUE(
        target->GetValue()->IsEqual(v.Dictionary({{"A", v.String("one")}, {"B", V::Int(2)}, {"C", V::Int(6)}}).Get()));
    // The merged values are copies (a string: a small integer is one shared
    // cell, and so is its copy).
    EXPECT_NE(target->GetValue()->AsDictionary()->Lookup("A"), source->GetValue()->AsDictionary()->Lookup("A"));
    // An object without a value is refused as source and as target, and it cannot take the setting
    // to stay uncompressed either.
    CPdfObject* empty = NewObject(nullptr);
    ExpectInternalError([&] { target->MergeDictionary(empty); });
    ExpectInternalError([&] { empty->MergeDictionary(target); });
    ExpectInternalError([&] { empty->SetKeepUncompressed(true); });
}

TEST_F(PdfObjects, SwapExchangesContentsButNotIdentities)
{
    CPdfObject* a = NewObject(V::Int(1).Get());
    CPdfObject* b = NewObject(V::Int(2).Get());
    const std::int32_t numberA = a->GetObjectNumber();
    // Only a is marked. After the swap a still has the mark although its value now comes from b,
    // so the mark does not travel with the value.
    a->GetImpl()->SetMark(true);
    a->SwapContents(b);
    EXPECT_EQ(a->GetValue()->AsInt()->GetValue(), 2);
    EXPECT_EQ(b->GetValue()->AsInt()->GetValue(), 1);
    EXPECT_EQ(a->GetObjectNumber(), numberA);
    EXPECT_TRUE(a->GetImpl()->GetMark());
    a->SwapContents(a);
    EXPECT_EQ(a->GetValue()->AsInt()->GetValue(), 2);
}

TEST_F(PdfObjects, CopyContentClonesTheValueAndClearsTheMark)
{
    CPdfObject* source = NewObject(v.Array({V::Int(1), v.Name("N")}).Get());
    CPdfObject* target = NewObject(V::Int(9).Get());
    // Set beforehand so that the check below can see the copy clear it.
    target->GetImpl()->SetMark(true);
    target->CopyContentFrom(source);
    EXPECT_TRUE(target->GetValue()->IsEqual(source->GetValue().Get()));
    EXPECT_NE(target->GetValue().Get(), source->GetValue().Get());
    EXPECT_FALSE(target->GetImpl()->GetMark());

    // Copying from an object without a value is allowed, and it empties the target instead of
    // leaving the old array in place.
    CPdfObject* none = NewObject(nullptr);
    target->CopyContentFrom(none);
    EXPECT_FALSE(target->GetValue());
    EXPECT_EQ(target->GetStream(), nullptr);
}

TEST_F(PdfObjects, ClearDictionaryLeavesOtherValues)
{
    CPdfObject* dictionary = NewObject(v.Dictionary({{"A", V::Int(1)}}).Get());
    CPdfObject* number = NewObject(V::Int(3).Get());
    dictionary->ClearDictionary();
    number->ClearDictionary();
    EXPECT_EQ(dictionary->GetValue()->AsDictionary()->GetCount(), 0);
    EXPECT_EQ(number->GetValue()->AsInt()->GetValue(), 3);
}

TEST_F(PdfObjects, CloneIsANewRegisteredObjectWithAnEqualValue)
{
    // The numbers run on from 2: the target gets 2, the original 3 and the clone 4, hence the
    // check for one more than the original.
    CPdfObject* target = NewObject(V::Int(1).Get());
    CPdfObject* original = NewObject(v.Dictionary({{"Kid", RefTo(target)}, {"N", V::Real(1.5)}}).Get());
    Tsl::CPtr<CPdfObject> copy = original->Clone();
    EXPECT_EQ(copy->GetObjectNumber(), original->GetObjectNumber() + 1);
    EXPECT_EQ(copy->GetGeneration(), 0);
    EXPECT_NE(copy->GetUniqueId(), original->GetUniqueId());
    EXPECT_NE(copy->GetReferenceKey(), original->GetReferenceKey());
    EXPECT_TRUE(copy->GetValue()->IsEqual(original->GetValue().Get()));
    EXPECT_EQ(Manager().GetObjectByUniqueId(copy->GetUniqueId()).Get(), copy.Get());
    // References in the copy name the same targets.
    EXPECT_EQ(copy->GetValue()->AsDictionary()->GetResolvedValue("Kid", m_document.Get())->AsInt()->GetValue(), 1);
}

TEST_F(PdfObjects, FakeContentIsAnEmptyDictionary)
{
    Tsl::CPtr<CPdfObjectImpl> fake(new CFakePdfObject(m_document.Get(), 12, 0));
    EXPECT_TRUE(fake->IsFake());
    EXPECT_EQ(fake->GetValue()->AsDictionary()->GetCount(), 0);
    EXPECT_EQ(fake->GetObjectNumber(), 12);
    // Content made without arguments belongs to no document and shows -1 for both number and
    // generation.
    Tsl::CPtr<CPdfObjectImpl> plain(new CPdfObjectImpl());
    EXPECT_FALSE(plain->IsFake());
    EXPECT_EQ(plain->GetObjectNumber(), -1);
    EXPECT_EQ(plain->GetGeneration(), -1);
    EXPECT_EQ(plain->GetDocument(), nullptr);
}

TEST_F(PdfObjects, ImportCopyChecksNumberAndGeneration)
{
    // The last argument is the number for the copy. -1 is accepted and 0 is refused, and a source
    // of generation -2 is refused even with the valid number 5.
    Tsl::CPtr<CPdfObjectImpl> source(new CPdfObjectImpl(m_document.Get(), 3, 0, V::Int(1), nullptr));
    Tsl::CPtr<CPdfObjectImpl> none(new CPdfObjectImpl(m_document.Get(), *source, -1));
    EXPECT_EQ(none->GetObjectNumber(), -1);
    ExpectInternalError([&] { Tsl::CPtr<CPdfObjectImpl> bad(new CPdfObjectImpl(m_document.Get(), *source, 0)); });
    Tsl::CPtr<CPdfObjectImpl> negative(new CPdfObjectImpl(m_document.Get(), 3, -2, nullptr, nullptr));
    ExpectInternalError([&] { Tsl::CPtr<CPdfObjectImpl> bad(new CPdfObjectImpl(m_document.Get(), *negative, 5)); });
}

TEST_F(PdfObjects, UnloadingKeepsTheContentInTheTemporaryStore)
{
    CPdfObject* object = NewObject(v.Dictionary({{"A", v.Array({V::Int(1), v.String("x", true)})}}).Get());
    object->GetImpl()->SetMark(true);
    object->GetImpl()->SetFileSpan(100, 250);
    // Holding the old value keeps its address in use, so the later check for a different address
    // proves that a new value was built.
    Tsl::CPtr<CPdfValue> before = object->GetValue();

    object->Unload();
    EXPECT_TRUE(object->IsSerialized());
    EXPECT_FALSE(object->IsLoaded());
    object->Unload(); // already unloaded: nothing happens
    EXPECT_TRUE(object->IsSerialized());

    // Asking for the value is what reads the content back, and the object stops being serialized
    // by it. The mark and the file span 100 to 250 must return with the value.
    Tsl::CPtr<CPdfValue> after = object->GetValue();
    EXPECT_FALSE(object->IsSerialized());
    ASSERT_TRUE(after);
    EXPECT_NE(after.Get(), before.Get());
    EXPECT_TRUE(after->IsEqual(before.Get()));
    EXPECT_TRUE(object->GetImpl()->GetMark());
    std::int64_t start = 0;
    std::int64_t end = 0;
    object->GetFileSpan(start, end);
    EXPECT_EQ(start, 100);
    EXPECT_EQ(end, 250);
    EXPECT_EQ(object->GetImpl()->GetDocument(), m_document.Get());
    EXPECT_EQ(object->GetImpl()->GetObjectNumber(), object->GetObjectNumber());
}

TEST_F(PdfObjects, PinnedObjectsStayLoaded)
{
    CPdfObject* object = NewObject(V::Int(4).Get());
    object->SetPinned(true);
    object->Unload();
    EXPECT_FALSE(object->IsSerialized());
    EXPECT_TRUE(object->IsPinned());
    object->SetPinned(false);
    object->Unload();
    EXPECT_TRUE(object->IsSerialized());
}

TEST_F(PdfObjects, FailedLoadKeepsTheLocatorForAnotherTry)
{
    static bool failNext = true;
    // The static outlives one run of the test, so it is set again for a repeated run in the same
    // process.
    failNext = true;
    auto step = [](CDocument*, CLocatorWithStep&) {
        if (std::exchange(failNext, false))
            Quillon::GenerateInvalidFileError();
    };
    Tsl::CPtr<CLocatorWithStep> locator(new CLocatorWithStep(step));
    Tsl::CPtr<CPdfObject> object(new CPdfObject(m_document.Get(), locator, 30, 0));
    EXPECT_FALSE(object->IsLoaded());
    ExpectCheckError([&] { object->GetValue(); }, ERR_QUILLON_INVALID_FILE);
    EXPECT_FALSE(object->IsLoaded());
    // The value is the load count: the first load threw and this is the second, so 2 shows that
    // the locator was kept and used again.
    EXPECT_EQ(object->GetValue()->AsInt()->GetValue(), 2);
    EXPECT_EQ(locator->loads, 2);
    EXPECT_TRUE(object->IsLoaded());
}

TEST_F(PdfObjects, ContentThatNeedsItselfWhileLoadingDoesNotLoop)
{
    auto step = [](CDocument* document, CLocatorWithStep& self) {
        // As a stream whose Length is a reference to its own object would.
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForObject(reference, self.object);
        Tsl::CPtr<CPdfValue> length;
        // The object is still being loaded here, so the reference must give no value, while a
        // direct GetImpl reports an invalid file. Neither may start a second load.
        reference->Resolve(length, document);
        self.sawNoValue = !length;
        ExpectCheckError([&] { self.object->GetImpl(); }, ERR_QUILLON_INVALID_FILE);
    };
    Tsl::CPtr<CLocatorWithStep> locator(new CLocatorWithStep(step));
    Tsl::CPtr<CPdfObject> object(new CPdfObject(m_document.Get(), locator, 30, 0));
    // The step reads this pointer, so it has to be set, and the object registered, before GetValue
    // starts the load.
    locator->object = object.Get();
    Manager().RegisterObject(object.Get());
    EXPECT_EQ(object->GetValue()->AsInt()->GetValue(), 1);
    EXPECT_TRUE(locator->sawNoValue);
    EXPECT_EQ(locator->loads, 1);
}

} // namespace
