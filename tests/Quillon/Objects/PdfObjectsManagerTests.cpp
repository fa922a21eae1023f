// The objects manager: numbering, lookups by number and by unique id, the
// pending entries of the cross-reference data, removal and imports.
#include "Base/QuillonMessages.h"
#include "ObjectFileTestSupport.h"
#include "Objects/PdfGeneralObjectMoniker.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "ValueTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace Quillon;
using ValueTest::ExpectCheckError;
using ValueTest::ExpectInternalError;
using V = ValueTest::CValues;

// Checks how the objects manager numbers, registers, finds, removes and imports objects, and what
// it costs to keep them. Tests of ordinary objects use the manager of a test document. Tests of
// cross-reference entries hand lists of CXrefItem to CFileObjectsManager, which records the calls
// that ask it to turn an entry into an object. References made by number or from an object show
// whether a binding follows these changes. The import tests add a second document as the source,
// and the memory tests compare allocated bytes before and after a bulk step with a limit per item.
CXrefItem Plain(std::int32_t number, std::int64_t offset, std::int32_t order = 0)
{
    CXrefItem item;
    item.number = number;
    item.offset = offset;
    item.order = order;
    return item;
}

// An entry inside an object stream reuses two fields: offset holds the number of the stream and
// generation the index within it. InStream(12, 10, 1) says that object 12 is member 1 of stream
// 10.
CXrefItem InStream(std::int32_t number, std::int32_t streamNumber, std::int32_t index)
{
    CXrefItem item;
    item.number = number;
    item.generation = index;
    item.offset = streamNumber;
    item.compressed = true;
    return item;
}

Tsl::CPtr<CPdfObjRef> RefTo(const CPdfObject* object)
{
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForObject(reference, object);
    return reference;
}

// A content ready in memory, as a file would give it.
class CContentOfFile final : public IPdfObjectMoniker {
public:
    CContentOfFile(std::int32_t number, std::int32_t generation) : m_number(number), m_generation(generation) {}
    std::int32_t GetKind() const override { return PdfMonikerFileOffset; }
    Tsl::CPtr<CPdfObjectImpl> Load(CDocument* document) override
    {
        // The value equals the object's number, so a test that reads it knows whose content it
        // got.
        return Tsl::CPtr<CPdfObjectImpl>(
            new CPdfObjectImpl(document, m_number, m_generation, CPdfInt::Create(m_number), nullptr));
    }

private:
    std::int32_t m_number;
    std::int32_t m_generation;
};

// A manager over a pretend file: the header found at an offset and the
// members of an object stream are listed by the test, as the file readers
// would find them.
class CFileObjectsManager final : public CPdfObjectsManager {
public:
    using CPdfObjectsManager::CPdfObjectsManager;

    CPdfObject* AddFileObject(Tsl::CBaseFile*, std::int64_t offset, std::int32_t number) override
    {
        // Recorded before any refusal, so the list counts attempts and not only objects made.
        fileCalls.push_back({offset, number});
        // An offset that holds the header of another object makes no object
        // of that number, as with a real file (whose manager then looks for
        // the object of the entry's number elsewhere in the file; the pretend
        // file holds no more than its headers listed).
        auto header = headers.find(offset);
        // An offset that the test did not list counts as holding the number asked for; only a
        // listed, different number is refused.
        if (header != headers.end() && header->second != number)
            return nullptr;
        // Registering a taken number is an internal error, so the pretend file returns null before
        // it gets that far.
        if (IsRegistered(number, 0))
            return nullptr;
        return Register(number, 0);
    }
    CPdfObject* AddCompressedObject(std::int32_t streamNumber, std::int32_t index, std::int32_t) override
    {
        // The call is recorded first, then the stream itself is asked for. If that stream is still
        // pending, GetObject comes back into this class, and this is how streams that lie in each
        // other meet.
        streamCalls.push_back({streamNumber, index});
        // The object stream must be an object for its header to be read.
        if (!GetObject(streamNumber, 0))
            return nullptr;
        // The number registered is the one the stream gives for this index, not the one the entry
        // claims. An index that is not listed, or a number already taken, makes no object.
        auto member = members.find({streamNumber, index});
        if (member == members.end() || IsRegistered(member->second, 0))
            return nullptr;
        return Register(member->second, 0);
    }

    // From an offset to the object number its header shows.
    std::map<std::int64_t, std::int32_t> headers;
    // From a stream number and an index in it to the number of the object found there.
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> members;
    std::vector<std::pair<std::int64_t, std::int32_t>> fileCalls;
    std::vector<std::pair<std::int32_t, std::int32_t>> streamCalls;

private:
    CPdfObject* Register(std::int32_t number, std::int32_t generation)
    {
        // The local pointer keeps the object alive until RegisterObject has taken a reference of
        // its own. The raw pointer returned is then good for as long as the object stays
        // registered.
        Tsl::CPtr<CPdfObject> object(new CPdfObject(
            GetDocument(), Tsl::CPtr<IPdfObjectMoniker>(new CContentOfFile(number, generation)), number, generation));
        RegisterObject(object.Get());
        return object.Get();
    }
};

class ObjectsManager : public testing::Test {
protected:
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
    V v{m_document->Creator()};
    // A second manager over the same document, separate from the one Manager() returns: an object
    // registered in one is not found in the other. It takes the document's pointer, so it is
    // declared after m_document.
    CFileObjectsManager m_file{m_document.Get()};
    Tsl::CHashTable<std::int32_t> m_noStreams;

    CPdfObjectsManager& Manager() { return m_document->GetObjectsManager(); }
    // Without a document the object goes to the fixture's own. The manager of the owner holds it,
    // and the pointer returned is borrowed.
    CPdfObject* NewObject(CPdfValue* value, CDocument* document = nullptr)
    {
        CDocument* owner = document ? document : m_document.Get();
        CPdfObject* object = owner->GetObjectsManager().CreateNewObject();
        object->SetValue(value);
        return object;
    }
    void SetItems(std::vector<CXrefItem> items, std::set<std::int32_t> xrefStreams = {})
    {
        Tsl::CHashTable<std::int32_t> numbers;
        for (std::int32_t number : xrefStreams)
            numbers.Add(number);
        // The span covers a parameter that ends with this call, while the entries are asked for
        // later, so the manager has to keep what it needs of them.
        m_file.SetXrefItems(std::span<const CXrefItem>(items.data(), items.size()), numbers);
    }
};

TEST_F(ObjectsManager, NewObjectsAreNumberedFromTwo)
{
    CPdfObject* first = Manager().CreateNewObject();
    CPdfObject* second = Manager().CreateNewObject();
    EXPECT_EQ(first->GetObjectNumber(), 2);
    EXPECT_EQ(second->GetObjectNumber(), 3);
    EXPECT_EQ(first->GetGeneration(), 0);
    // The created ids are listed in the order of creation, and the highest number is that of the
    // last object made.
    const Tsl::CArray<std::int64_t>& created = Manager().GetCreatedObjectIds();
    ASSERT_EQ(created.GetSize(), 2u);
    EXPECT_EQ(created[0], first->GetUniqueId());
    EXPECT_EQ(created[1], second->GetUniqueId());
    EXPECT_EQ(Manager().GetMaxObjectNumber(), 3);
}

TEST_F(ObjectsManager, ObjectsAreFoundByNumberAndByUniqueId)
{
    CPdfObject* object = NewObject(V::Int(1).Get());
    struct Lookup {
        std::int32_t number;
        std::int32_t generation;
        bool found;
    };
    // Only the exact pair is found: number 2 with generation 1 fails, and zero and negative
    // numbers simply give nothing instead of an error.
    const Lookup lookups[] = {{2, 0, true}, {2, 1, false}, {3, 0, false}, {0, 0, false}, {-2, 0, false}};
    for (const Lookup& lookup : lookups) {
        EXPECT_EQ(Manager().GetObject(lookup.number, lookup.generation).Get() == object, lookup.found)
            << lookup.number << " " << lookup.generation;
        EXPECT_EQ(Manager().IsRegistered(lookup.number, lookup.generation), lookup.found);
    }
    EXPECT_EQ(Manager().GetObjectByUniqueId(object->GetUniqueId()).Get(), object);
    EXPECT_EQ(Manager().GetObjectByUniqueIdPtr(object->GetUniqueId()).Get(), static_cast<IPdfObject*>(object));
    EXPECT_FALSE(Manager().GetObjectByUniqueId(object->GetUniqueId() + 1000));
}

TEST_F(ObjectsManager, NumberingFollowsReferencesAndTheFirstFreeNumber)
{
    struct Case {
        std::int32_t referenced;
        std::int32_t firstFree;
        std::int32_t next;
    };
    // Eleven objects take 2 to 12, so 13 would come next. A reference to 40 raises that to 41,
    // while one to 5 changes nothing. A first free number of 30 gives 31, and 12, already reached,
    // leaves 13. Zero in the second column means that it is not set.
    const Case cases[] = {{40, 0, 41}, {5, 0, 13}, {5, 30, 31}, {12, 12, 13}};
    for (const Case& c : cases) {
        Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
        CPdfObjectsManager& manager = document->GetObjectsManager();
        for (std::int32_t i = 0; i < 11; ++i)
            manager.CreateNewObject();
        ASSERT_EQ(manager.GetMaxObjectNumber(), 12);
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForNumber(reference, c.referenced, 0, document.Get());
        if (c.firstFree)
            manager.SetFirstFreeNumber(c.firstFree);
        EXPECT_EQ(manager.CreateNewObject()->GetObjectNumber(), c.next) << c.referenced << " " << c.firstFree;
    }
}

TEST_F(ObjectsManager, ReferencesSurviveRegistrationDeletionAndImport)
{
    // Made before any object 5 exists: the reference knows its number but resolves to nothing.
    Tsl::CPtr<CPdfObjRef> early;
    CPdfObjRef::CreateForNumber(early, 5, 0, m_document.Get());
    EXPECT_EQ(early->GetObjectNumber(m_document.Get()), 5);
    EXPECT_EQ(early->GetResolvedInt(m_document.Get()), nullptr);

    Tsl::CPtr<CPdfObject> object(new CPdfObject(m_document.Get(), 5));
    object->SetValue(V::Int(55).Get());
    Manager().RegisterObject(object.Get());
    EXPECT_EQ(early->GetResolvedInt(m_document.Get())->GetValue(), 55);
    // Registration binds the object to the target that the early reference already names, so the
    // reference needs no update.
    EXPECT_EQ(early->GetTargetId(), object->GetReferenceKey());

    object->SetDeleted(true);
    // A deleted object shows its negated number through its references as well.
    EXPECT_EQ(early->GetObjectNumber(m_document.Get()), -5);
    object->SetDeleted(false);

    // In another document the copy has a number of its own; references cloned
    // along with it carry the same target id and report that number.
    Tsl::CPtr<ValueTest::CTestDocument> other = ValueTest::MakeDocument();
    // Ten objects take 2 to 11 here, so the import gets 12, a number that cannot be mistaken for
    // the source's 5.
    for (std::int32_t i = 0; i < 10; ++i)
        other->GetObjectsManager().CreateNewObject();
    Tsl::CPtr<CPdfValue> cloned;
    other->Creator().CloneValue(cloned, early.Get());
    // Cloning a reference does not bring its target: until the object is imported, the number in
    // the other document is -1.
    EXPECT_EQ(cloned->AsObjRef()->GetObjectNumber(other.Get()), -1);
    CPdfObject* copy = other->GetObjectsManager().ImportObject(object.Get());
    EXPECT_EQ(copy->GetObjectNumber(), 12);
    EXPECT_EQ(cloned->AsObjRef()->GetObjectNumber(other.Get()), 12);
    EXPECT_EQ(cloned->GetResolvedInt(other.Get())->GetValue(), 55);
    EXPECT_EQ(early->GetObjectNumber(m_document.Get()), 5);
}

TEST_F(ObjectsManager, ACycleOfReferencesResolvesToNull)
{
    // A reference needs an existing object, so a starts empty and gets its value last. That closes
    // the ring from a to c to b and back to a.
    CPdfObject* a = NewObject(nullptr);
    CPdfObject* b = NewObject(RefTo(a).Get());
    CPdfObject* c = NewObject(RefTo(b).Get());
    a->SetValue(RefTo(c).Get());
    CPdfObject* self = NewObject(nullptr);
    self->SetValue(RefTo(self).Get());
    // Wherever the walk enters the ring it must end with an empty value and the null type; without
    // an end to the chain it would never return.
    for (CPdfObject* start : {a, b, c, self}) {
        Tsl::CPtr<CPdfValue> resolved;
        RefTo(start)->Resolve(resolved, m_document.Get());
        EXPECT_FALSE(resolved) << start->GetObjectNumber();
        RefTo(start)->ResolveReferenceChain(resolved, m_document.Get());
        EXPECT_FALSE(resolved) << start->GetObjectNumber();
        EXPECT_EQ(RefTo(start)->GetResolvedType(m_document.Get()), PdfValueNull);
    }
}

TEST_F(ObjectsManager, PendingItemsKeepTheNewestEntryPerNumber)
{
    struct Case {
        const char* name;
        std::vector<CXrefItem> items;
        std::int32_t highest;
        std::vector<std::pair<std::int64_t, std::int32_t>> published;
    };
    // The lower order wins: for number 3 the entry at 310 with order 0 beats 300 with order 2, and
    // with equal orders the first listed stays. Entries are published by ascending number, so 2
    // comes before 9, and numbers below one are dropped. With no items the highest number is 1,
    // which is why new objects start at 2.
    const Case cases[] = {
        {"newest wins", {Plain(3, 300, 2), Plain(3, 310, 0), Plain(5, 500, 1)}, 5, {{310, 3}, {500, 5}}},
        {"first of equal orders", {Plain(4, 400, 1), Plain(4, 410, 1)}, 4, {{400, 4}}},
        {"no items", {}, 1, {}},
        {"unsorted", {Plain(9, 900), Plain(2, 200), Plain(9, 950, 1)}, 9, {{200, 2}, {900, 9}}},
        {"numbers below one", {Plain(0, 100), Plain(-3, 50), Plain(6, 600)}, 6, {{600, 6}}},
    };
    for (const Case& c : cases) {
        CFileObjectsManager manager(m_document.Get());
        Tsl::CHashTable<std::int32_t> none;
        manager.SetXrefItems(std::span<const CXrefItem>(c.items.data(), c.items.size()), none);
        EXPECT_EQ(manager.GetMaxObjectNumber(), c.highest) << c.name;
        // Asks for an object for each entry that was kept, so the recorded calls show which ones
        // survived and in what order.
        manager.PublishPendingItems();
        EXPECT_EQ(manager.fileCalls, c.published) << c.name;
    }
}

TEST_F(ObjectsManager, PendingItemsBecomeObjectsOnlyWhenAskedFor)
{
    std::vector<CXrefItem> items;
    // Each offset is ten times the number, so object 50 is announced at offset 500.
    for (std::int32_t number = 1; number <= 100; ++number)
        items.push_back(Plain(number, number * 10));
    SetItems(items);
    EXPECT_TRUE(m_file.fileCalls.empty());
    EXPECT_FALSE(m_file.IsRegistered(50, 0));

    Tsl::CPtr<CPdfObject> object = m_file.GetObject(50, 0);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetObjectNumber(), 50);
    EXPECT_FALSE(object->IsLoaded()) << "making the object must not read it";
    EXPECT_EQ(m_file.fileCalls.size(), 1u);
    // The second request finds the registered object, so the number of calls stays at one.
    EXPECT_EQ(m_file.GetObject(50, 0).Get(), object.Get());
    EXPECT_EQ(m_file.fileCalls.size(), 1u);

    // Counting makes the objects that are still pending. The other 99 entries add 99 calls, and
    // object 50 is not made again, which gives 100.
    EXPECT_EQ(m_file.GetObjectCount(), 100);
    EXPECT_EQ(m_file.fileCalls.size(), 100u);
    EXPECT_EQ(object->GetValue()->AsInt()->GetValue(), 50);
}

TEST_F(ObjectsManager, EntriesThatGiveNoObject)
{
    m_file.headers[700] = 8; // the bytes at 700 are the header of object 8
    // Each entry fails in its own way: 2 and 8 have offset zero, 3 a negative one, 4 is named as a
    // cross-reference stream, and the header at 700 shows 8 instead of 7. Number 9 has no entry at
    // all.
    SetItems({Plain(2, 0), Plain(3, -5), Plain(4, 400), Plain(7, 700), Plain(8, 0)}, {4});
    struct Lookup {
        std::int32_t number;
        bool found;
    };
    const Lookup lookups[] = {{2, false}, {3, false}, {4, false}, {7, false}, {8, false}, {9, false}};
    for (const Lookup& lookup : lookups)
        EXPECT_EQ(m_file.GetObject(lookup.number, 0).IsNull(), !lookup.found) << lookup.number;
    // Neither the empty offsets nor the cross-reference stream made a call.
    for (const auto& call : m_file.fileCalls)
        EXPECT_EQ(call.first, 700);
}

TEST_F(ObjectsManager, ObjectStreamMembersComeAfterThePlainObjects)
{
    m_file.members[{10, 0}] = 11;
    m_file.members[{10, 1}] = 11; // a second member claiming the same number
    m_file.members[{10, 2}] = 13;
    // Entry 12 points to member 1 of stream 10, which shows number 11 again. That number is taken
    // by then, so 12 gets no object. What remains is 10, 20, 11 and 13, a count of 4 after two
    // file calls and three stream calls.
    SetItems({Plain(10, 1000), InStream(11, 10, 0), InStream(12, 10, 1), InStream(13, 10, 2), Plain(20, 2000)});
    m_file.PublishPendingItems();
    ASSERT_EQ(m_file.fileCalls.size(), 2u);
    ASSERT_EQ(m_file.streamCalls.size(), 3u);
    EXPECT_TRUE(m_file.IsRegistered(11, 0));
    EXPECT_FALSE(m_file.IsRegistered(12, 0));
    EXPECT_TRUE(m_file.IsRegistered(13, 0));
    EXPECT_EQ(m_file.GetObjectCount(), 4);
}

TEST_F(ObjectsManager, ObjectStreamsThatLieInEachOtherEnd)
{
    m_file.members[{6, 0}] = 5;
    m_file.members[{5, 0}] = 6;
    m_file.members[{7, 0}] = 7;
    // Object 5 needs stream 6, which lies in stream 5, and 7 lies in itself. A number that is
    // already being looked up has to answer with nothing, or these requests would call each other
    // without end.
    SetItems({InStream(5, 6, 0), InStream(6, 5, 0), InStream(7, 7, 0)});
    EXPECT_FALSE(m_file.GetObject(5, 0));
    EXPECT_FALSE(m_file.GetObject(7, 0));
    EXPECT_EQ(m_file.GetObjectCount(), 0);
}

TEST_F(ObjectsManager, ObjectStreamNumberMustFitIn32Bits)
{
    CXrefItem item = InStream(3, 0, 0);
    // 2 to the power of 40 is 1099511627776, far above the 32-bit maximum of 2147483647. The item
    // is accepted when the list is set, and the error comes only when the object is asked for.
    item.offset = std::int64_t{1} << 40;
    SetItems({item});
    ExpectCheckError([&] { m_file.GetObject(3, 0); }, ERR_QUILLON_INVALID_FILE);
}

TEST_F(ObjectsManager, AllObjectsAreLiveObjectsByNumber)
{
    std::vector<CPdfObject*> objects;
    for (int i = 0; i < 20; ++i)
        objects.push_back(NewObject(V::Int(i).Get()));
    // These two objects have the numbers 5 and 19. Once marked as deleted they are missing from
    // the list of 18 but still count in the total of 20.
    objects[3]->SetDeleted(true);
    objects[17]->SetDeleted(true);
    Tsl::CArray<Tsl::CPtr<IPdfObject>> all;
    Manager().GetAllObjects(all);
    ASSERT_EQ(all.GetSize(), 18u);
    // Compares neighbours, so a number listed twice would fail as well as a wrong order.
    for (std::size_t i = 1; i < all.GetSize(); ++i)
        EXPECT_LT(all[i - 1]->GetObjectNumber(), all[i]->GetObjectNumber());
    EXPECT_EQ(Manager().GetObjectCount(), 20);
}

TEST_F(ObjectsManager, RemovedObjectsAndTheirTargetsAreForgotten)
{
    CPdfObject* object = NewObject(V::Int(1).Get());
    Tsl::CPtr<CPdfObjRef> reference = RefTo(object);
    // Keeps the object alive after its removal. Without it the manager might hold the last
    // reference, and the calls on object below would read freed memory.
    Tsl::CPtr<CPdfObject> keep(object);
    Manager().RemoveObject(object);
    EXPECT_FALSE(Manager().GetObjectByUniqueId(object->GetUniqueId()));
    EXPECT_FALSE(Manager().IsRegistered(2, 0));
    // The reference was made while the object was registered, and it now shows -1 and resolves to
    // nothing.
    EXPECT_EQ(reference->GetObjectNumber(m_document.Get()), -1);
    EXPECT_EQ(reference->GetResolvedInt(m_document.Get()), nullptr);

    // Removing again, or removing what was never registered, changes nothing.
    Manager().RemoveObject(object);
    CPdfObject* other = NewObject(V::Int(2).Get());
    // Never registered, so removing it must leave the one registered object where it is.
    Tsl::CPtr<CPdfObject> stranger(new CPdfObject(m_document.Get(), 9));
    Manager().RemoveObject(stranger.Get());
    EXPECT_EQ(Manager().GetObjectCount(), 1);
    EXPECT_EQ(Manager().GetObject(other->GetObjectNumber(), 0).Get(), other);

    // A deleted object is removed under its live number.
    other->SetDeleted(true);
    Manager().RemoveObject(other);
    EXPECT_EQ(Manager().GetObjectCount(), 0);
}

TEST_F(ObjectsManager, RegistrationRefusesDuplicates)
{
    CPdfObject* object = NewObject(nullptr);
    ExpectInternalError([&] { Manager().RegisterObject(object); });
    // A different object with a number already in use is refused just as the same object
    // registered twice is.
    Tsl::CPtr<CPdfObject> sameNumber(new CPdfObject(m_document.Get(), object->GetObjectNumber()));
    ExpectInternalError([&] { Manager().RegisterObject(sameNumber.Get()); });
    ExpectInternalError([&] { Manager().RegisterObject(nullptr); });
    // A copy brings the reference key of its original along. This object was never registered and
    // so has no key to be found by.
    Tsl::CPtr<CPdfObject> noKey(new CPdfObject(m_document.Get(), 30));
    ExpectInternalError([&] { Manager().RegisterCopiedObject(noKey.Get()); });
}

TEST_F(ObjectsManager, ClearForgetsObjectsButKeepsTheNumbering)
{
    NewObject(nullptr);
    NewObject(nullptr);
    Manager().Clear();
    EXPECT_EQ(Manager().GetObjectCount(), 0);
    EXPECT_TRUE(Manager().GetCreatedObjectIds().IsEmpty());
    // The two objects had the numbers 2 and 3. Numbering goes on at 4, so Clear does not free
    // numbers for new objects.
    EXPECT_EQ(Manager().CreateNewObject()->GetObjectNumber(), 4);
}

// The mark a holder keeps beside an object it was given moves with every
// change of what a reference may name, and with nothing that only reads.
TEST_F(ObjectsManager, TheBindingStampMovesWithEveryChangeOfWhatReferencesName)
{
    // Tells only whether the stamp differs after the step, since the size of the change is no part
    // of the rule.
    const auto moves = [](CPdfObjectsManager& manager, const auto& step) {
        const std::uint64_t before = manager.GetBindingStamp();
        step();
        return manager.GetBindingStamp() != before;
    };
    CPdfObject* object = NewObject(V::Int(1).Get());
    // The list of changes removes this object and then reads its number, so it has to outlive its
    // registration.
    Tsl::CPtr<CPdfObject> keep(object);
    const std::int64_t key = object->GetReferenceKey();
    // Reads leave it, a look-up of a number bound to nothing among them.
    EXPECT_FALSE(moves(Manager(), [&] {
        Manager().GetTargetObject(key);
        Manager().GetObject(object->GetObjectNumber(), 0);
        Manager().GetObjectByUniqueId(object->GetUniqueId());
        Manager().GetObject(77, 0);
        object->SetValue(V::Int(2).Get());
    }));
    struct Change {
        const char* what;
        std::function<void()> step;
    };
    // Declared outside the list so that the object made in one step outlives that step.
    Tsl::CPtr<CPdfObject> twin;
    // The steps run in this order and depend on it: the twin can be registered only because the
    // object holding its number was removed just before. FindRefTarget counts as a change because
    // its first call stores the target, whereas GetTargetObject with the same key left the stamp
    // alone above.
    const Change changes[] = {
        {"a new object", [&] { NewObject(nullptr); }},
        {"a number's own target stored", [&] { Manager().FindRefTarget(key); }},
        {"an object removed", [&] { Manager().RemoveObject(object); }},
        {"an object registered under the number again",
         [&] {
             twin = new CPdfObject(m_document.Get(), keep->GetObjectNumber());
             Manager().RegisterObject(twin.Get());
         }},
        {"everything cleared", [&] { Manager().Clear(); }},
    };
    for (const Change& change : changes)
        EXPECT_TRUE(moves(Manager(), change.step)) << change.what;
    // An entry of the file's table made an object when it is first asked for.
    SetItems({Plain(5, 50)});
    // The first request makes the object and so changes what number 5 names. The second only finds
    // it, and the stamp stays.
    EXPECT_TRUE(moves(m_file, [&] { ASSERT_TRUE(m_file.GetObject(5, 0)); }));
    EXPECT_FALSE(moves(m_file, [&] { ASSERT_TRUE(m_file.GetObject(5, 0)); }));
    // No two managers show one mark, so a mark kept from one never passes
    // for another's.
    EXPECT_NE(m_file.GetBindingStamp(), Manager().GetBindingStamp());
    Tsl::CPtr<ValueTest::CTestDocument> other = ValueTest::MakeDocument();
    EXPECT_NE(other->GetObjectsManager().GetBindingStamp(), Manager().GetBindingStamp());
    EXPECT_NE(other->GetObjectsManager().GetBindingStamp(), m_file.GetBindingStamp());
}

class Imports : public ObjectsManager {
protected:
    // Numbers start at 2 in this document too, so one number can mean different objects in the
    // source and in the target.
    Tsl::CPtr<ValueTest::CTestDocument> m_source = ValueTest::MakeDocument();
    // Builds values with the source's creator. It is declared after m_source because its
    // initialiser uses it.
    V s{m_source->Creator()};

    CPdfObject* Source(CPdfValue* value) { return NewObject(value, m_source.Get()); }
};

TEST_F(Imports, AnObjectIsImportedOnceWithItsIdAndReferenceKey)
{
    CPdfObject* original = Source(V::Int(7).Get());
    CPdfObject* copy = Manager().ImportObject(original);
    ASSERT_NE(copy, nullptr);
    // The unique id and the reference key are carried over, while the number is given anew by the
    // target document.
    EXPECT_EQ(copy->GetUniqueId(), original->GetUniqueId());
    EXPECT_EQ(copy->GetReferenceKey(), original->GetReferenceKey());
    EXPECT_EQ(copy->GetDocument(), m_document.Get());
    EXPECT_EQ(copy->GetObjectNumber(), 2);
    // The shared unique id lets the manager recognise an object it has already imported, so the
    // same copy comes back.
    EXPECT_EQ(Manager().ImportObject(original), copy);
    // An object that already belongs to this document gives null. Importing the copy back into the
    // source makes nothing new either: it returns the original.
    EXPECT_EQ(Manager().ImportObject(copy), nullptr);
    EXPECT_EQ(m_source->GetObjectsManager().ImportObject(copy), original);
}

TEST_F(Imports, RemovalTakesOnlyTheDocumentsOwnObjectAndTargets)
{
    CPdfObject* own = NewObject(V::Int(1).Get());
    CPdfObject* original = Source(V::Int(7).Get());
    // The same number in the source as the object of this document; the
    // copy shares the original's unique id and reference key.
    ASSERT_EQ(original->GetObjectNumber(), own->GetObjectNumber());
    CPdfObject* copy = Manager().ImportObject(original);
    ASSERT_NE(copy, nullptr);
    Tsl::CPtr<CPdfObjRef> toOwn = RefTo(own);
    // Made from the original, but it carries the key that the copy shares. The document passed to
    // the resolving call decides which of the two it reaches.
    Tsl::CPtr<CPdfObjRef> toCopy = RefTo(original);

    // The source's object is not this document's: nothing here goes.
    Manager().RemoveObject(original);
    // The document's own object and the copy are both still there. A removal by number alone would
    // have taken own, and one by unique id alone would have taken the copy.
    EXPECT_EQ(Manager().GetObjectCount(), 2);
    EXPECT_TRUE(Manager().IsRegistered(own->GetObjectNumber(), 0));
    EXPECT_EQ(Manager().GetObjectByUniqueId(original->GetUniqueId()).Get(), copy);
    EXPECT_EQ(toOwn->GetResolvedInt(m_document.Get())->GetValue(), 1);
    EXPECT_EQ(toCopy->GetResolvedInt(m_document.Get())->GetValue(), 7);
    // Nor in the source, which still holds its own.
    EXPECT_TRUE(m_source->GetObjectsManager().IsRegistered(original->GetObjectNumber(), 0));

    // The copy itself goes with its own targets only.
    Manager().RemoveObject(copy);
    EXPECT_EQ(Manager().GetObjectCount(), 1);
    EXPECT_EQ(toCopy->GetResolvedInt(m_document.Get()), nullptr);
    EXPECT_EQ(toOwn->GetResolvedInt(m_document.Get())->GetValue(), 1);
    // The original in the source still answers through the same reference, so removing the copy
    // ended the binding in one document only.
    EXPECT_EQ(toCopy->GetResolvedInt(m_source.Get())->GetValue(), 7);
}

TEST_F(Imports, AllObjectsAreNumberedInTheSourcesOrder)
{
    std::vector<CPdfObject*> originals;
    for (int i = 0; i < 5; ++i)
        originals.push_back(Source(V::Int(i).Get()));
    // Importing this one first gives it number 2, and the import of all objects must leave it
    // there.
    Manager().ImportObject(originals[3]);
    originals[1]->SetDeleted(true);
    Manager().ImportAllObjects(m_source.Get());
    // Index 3 was imported first and keeps 2. Index 1 is deleted and skipped, so 0, 2 and 4 follow
    // with 3, 4 and 5 and no gap.
    const struct {
        int source;
        std::int32_t number;
    } expected[] = {{3, 2}, {0, 3}, {2, 4}, {4, 5}};
    for (const auto& e : expected)
        EXPECT_EQ(Manager().GetObjectByUniqueId(originals[e.source]->GetUniqueId())->GetObjectNumber(), e.number);
    EXPECT_FALSE(Manager().GetObjectByUniqueId(originals[1]->GetUniqueId()));
}

TEST_F(Imports, CopiedValuesResolveToTheImportedObjects)
{
    // Created empty because b refers to it; its own value follows once b exists, and the two then
    // point at each other.
    CPdfObject* a = Source(nullptr);
    CPdfObject* b = Source(s.Dictionary({{"Back", RefTo(a)}, {"N", V::Int(2)}}).Get());
    a->SetValue(s.Dictionary({{"Next", RefTo(b)}}).Get());
    CPdfObject* lone = Source(V::Int(3).Get());
    Tsl::CPtr<CPdfArray> value = s.Array({RefTo(a), RefTo(lone), V::Int(9)});

    Tsl::CPtr<CPdfValue> copy;
    // Copies the array and imports what its references reach: a, then b through a, and lone, which
    // makes three objects.
    Manager().CopyValueFromDocument(copy, value.Get(), m_source.Get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->AsArray()->GetCreator(), &m_document->Creator());
    EXPECT_EQ(Manager().GetObjectCount(), 3);
    CPdfDictionary* first = copy->AsArray()->GetAt(0)->GetResolvedDictionary(m_document.Get());
    ASSERT_NE(first, nullptr);
    CPdfDictionary* second = first->GetResolvedValue("Next", m_document.Get())->AsDictionary();
    EXPECT_EQ(second->LookupInteger("N")->GetValue(), 2);
    // The way back ends at the very same dictionary, so the cycle was rebuilt among the copies
    // instead of being copied twice.
    EXPECT_EQ(second->GetResolvedValue("Back", m_document.Get()), first);
    // The copies are this document's objects, not the source's.
    Tsl::CPtr<CPdfObject> imported;
    copy->AsArray()->GetAt(0)->AsObjRef()->GetObject(imported, m_document.Get());
    EXPECT_EQ(imported->GetDocument(), m_document.Get());
    EXPECT_NE(imported.Get(), a);

    Tsl::CPtr<CPdfValue> same;
    // With this document named as the source nothing is imported and the count stays at 3.
    Manager().CopyValueFromDocument(same, value.Get(), m_document.Get());
    EXPECT_EQ(Manager().GetObjectCount(), 3);
    // A null value empties the result, which still held the copy from the call before.
    Manager().CopyValueFromDocument(same, nullptr, m_source.Get());
    EXPECT_FALSE(same);
}

TEST_F(Imports, ObjectForDocumentBringsWhatItsValueReaches)
{
    CPdfObject* leaf = Source(V::Int(1).Get());
    CPdfObject* node = Source(s.Dictionary({{"Leaf", RefTo(leaf)}}).Get());
    CPdfObject* root = Source(s.Array({RefTo(node), RefTo(leaf)}).Get());
    CPdfObject* copy = Manager().ImportObjectForDocument(root);
    ASSERT_NE(copy, nullptr);
    // Root, node and leaf. The leaf is reached directly from the root and again through the node,
    // but is imported once.
    EXPECT_EQ(Manager().GetObjectCount(), 3);
    CPdfValue* leafCopy = copy->GetValue()->AsArray()->GetAt(1);
    EXPECT_EQ(leafCopy->GetResolvedInt(m_document.Get())->GetValue(), 1);
    EXPECT_EQ(Manager().ImportObjectForDocument(root), copy);
}

TEST_F(Imports, APageComesWithItsResourcesButNotWithOtherPages)
{
    // Pages and page refer to each other, so both are created empty and filled once the objects
    // they name exist.
    CPdfObject* pages = Source(nullptr);
    CPdfObject* font = Source(s.Dictionary({{"Type", s.Name("Font")}}).Get());
    CPdfObject* otherPage = Source(s.Dictionary({{"Type", s.Name("Page")}, {"Parent", RefTo(pages)}}).Get());
    CPdfObject* page = Source(nullptr);
    CPdfObject* annotation = Source(s.Dictionary({{"Type", s.Name("Annot")}, {"P", RefTo(page)}}).Get());
    // The destination of this link is the only way from the page to the other page that does not
    // pass through the page tree.
    CPdfObject* link = Source(s.Dictionary({{"Dest", s.Array({RefTo(otherPage)})}}).Get());
    page->SetValue(s.Dictionary({{"Type", s.Name("Page")},
                                 {"Parent", RefTo(pages)},
                                 {"Resources", s.Dictionary({{"Font", s.Dictionary({{"F1", RefTo(font)}})}})},
                                 {"Annots", s.Array({RefTo(annotation), RefTo(link)})}})
                       .Get());
    pages->SetValue(
        s.Dictionary({{"Type", s.Name("Pages")}, {"Kids", s.Array({RefTo(page), RefTo(otherPage)})}}).Get());
    CPdfObject* intent = Source(s.Dictionary({{"S", s.Name("GTS_PDFA1")}}).Get());
    CPdfObject* outlines = Source(s.Dictionary().Get());
    CPdfObject* names = Source(s.Dictionary().Get());
    // The catalog is passed as a plain dictionary and is not an object of the source, so it
    // appears in neither list below.
    Tsl::CPtr<CPdfDictionary> catalog = s.Dictionary({{"Type", s.Name("Catalog")},
                                                      {"Pages", RefTo(pages)},
                                                      {"Outlines", RefTo(outlines)},
                                                      {"Names", RefTo(names)},
                                                      {"OutputIntents", s.Array({RefTo(intent)})}});

    struct Case {
        bool wholeCatalog;
        std::vector<CPdfObject*> imported;
        std::vector<CPdfObject*> left;
    };
    // The flag changes one thing here: with the whole catalog, names comes along. The output
    // intent is brought in both cases, and the page tree and the outlines in neither.
    const Case cases[] = {
        {false, {page, font, annotation, link, otherPage, intent}, {pages, outlines, names}},
        {true, {page, font, annotation, link, otherPage, intent, names}, {pages, outlines}},
    };
    for (const Case& c : cases) {
        // A new target for each case, as objects imported by the first would otherwise be found in
        // the second.
        Tsl::CPtr<ValueTest::CTestDocument> target = ValueTest::MakeDocument();
        CPdfObjectsManager& manager = target->GetObjectsManager();
        manager.ImportPageWithDependencies(m_source.Get(), page, catalog.Get(), c.wholeCatalog);
        // An import keeps the unique id, so the source's id is enough to look for the copy.
        for (CPdfObject* object : c.imported)
            EXPECT_TRUE(manager.GetObjectByUniqueId(object->GetUniqueId())) << c.wholeCatalog;
        for (CPdfObject* object : c.left)
            EXPECT_FALSE(manager.GetObjectByUniqueId(object->GetUniqueId())) << c.wholeCatalog;
        // The other page is there as an object, but was not entered: its
        // parent did not come along.
        Tsl::CPtr<CPdfObject> pageCopy = manager.GetObjectByUniqueId(page->GetUniqueId());
        CPdfDictionary* copied = pageCopy->GetValue()->AsDictionary();
        // Follows the resources down to the font, to show that the copied references resolve
        // within the target and not only that the objects are present.
        CPdfDictionary* resources = copied->GetResolvedValue("Resources", target.Get())->AsDictionary();
        CPdfDictionary* fonts = resources->GetResolvedValue("Font", target.Get())->AsDictionary();
        EXPECT_EQ(fonts->GetResolvedValue("F1", target.Get())->AsDictionary()->LookupName("Type")->GetName(), "Font");
        // The copied page still has its Parent entry, but the page tree it names was not imported,
        // so it resolves to nothing.
        EXPECT_EQ(copied->GetResolvedValue("Parent", target.Get()), nullptr);
    }
}

TEST_F(Imports, ADependencyCycleEnds)
{
    CPdfObject* a = Source(nullptr);
    CPdfObject* b = Source(s.Array({RefTo(a)}).Get());
    // Two loops at once: a refers to itself, and also to b, which refers back to a.
    a->SetValue(s.Array({RefTo(b), RefTo(a)}).Get());
    CPdfObject* page = Source(s.Dictionary({{"Type", s.Name("Page")}, {"Loop", RefTo(a)}}).Get());
    // The catalog may be null. The page, a and b are each imported once, which gives 3.
    Manager().ImportPageWithDependencies(m_source.Get(), page, nullptr, true);
    EXPECT_EQ(Manager().GetObjectCount(), 3);
}

TEST_F(Imports, PageImportByIndexNeedsAPdfDocument)
{
    // A document of the base class, not a PDF document. It is refused with an internal error, and
    // so is a null pointer.
    Tsl::CPtr<CDocument> base(new CDocument());
    ExpectInternalError([&] { Manager().ImportObjectWithDependencies(base.Get(), 0, true); });
    ExpectInternalError([&] { Manager().ImportObjectWithDependencies(nullptr, 0, true); });
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The check for __has_feature stands in an #if of its own, because a compiler without that macro
// could not parse its use in the same condition.
#define QUILLON_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// For compilers that announce the sanitizer by a macro instead. Should both branches apply, the
// two definitions are identical, which the language permits.
#define QUILLON_TEST_ADDRESS_SANITIZER 1
#endif

#if defined(QUILLON_TEST_ADDRESS_SANITIZER)
// Declared by hand with C linkage so that it matches the symbol in the sanitizer's runtime.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// The bytes the allocator has handed out and not yet taken back.
std::size_t AllocatedBytes()
{
#if defined(QUILLON_TEST_ADDRESS_SANITIZER)
    // The sanitizer replaces the allocator, so the C library's own statistics would not show these
    // blocks.
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

TEST_F(ObjectsManager, PendingItemsCostLittleMemory)
{
    constexpr std::int32_t ItemCount = 1000000;
    constexpr double LimitPerItem = 100.0;
    std::vector<CXrefItem> items;
    items.reserve(ItemCount);
    for (std::int32_t number = 1; number <= ItemCount; ++number)
        items.push_back(Plain(number, std::int64_t{number} * 100, number % 3));

    const std::size_t before = AllocatedBytes();
    // Made after the first reading so that its own storage is part of the measured cost. The list
    // of items was filled before and is not.
    auto* manager = new CFileObjectsManager(m_document.Get());
    Tsl::CHashTable<std::int32_t> none;
    manager->SetXrefItems(std::span<const CXrefItem>(items.data(), items.size()), none);
    const std::size_t after = AllocatedBytes();
    const double perItem = static_cast<double>(after - before) / ItemCount;
    std::printf("objects manager with %d pending items: %.1f bytes per item\n", ItemCount, perItem);
    EXPECT_LT(perItem, LimitPerItem);
    // Setting the items makes no objects: all of them are still pending, and no call has asked for
    // one.
    EXPECT_EQ(manager->GetPendingItemCount(), static_cast<std::size_t>(ItemCount));
    EXPECT_EQ(manager->GetMaxObjectNumber(), ItemCount);
    EXPECT_TRUE(manager->fileCalls.empty());
    delete manager;
}

// A table of items at every number from 1 to `count` that counts the
// look-ups made in it.
class CCountingItemTable final : public CXrefItemTable {
public:
    explicit CCountingItemTable(std::int32_t count) : m_count(count) {}

    bool Find(std::int32_t number, CXrefItem& item) const override
    {
        // Counted before the range check, so a look-up that finds nothing counts as well. The
        // counter is mutable because Find is const.
        ++finds;
        if (number < 1 || number > m_count)
            return false;
        item = Plain(number, std::int64_t{number} * 100);
        return true;
    }
    // A candidate is only a number worth trying, and -1 ends the walk. With 1000 items, 1000 gives
    // itself and 1001 gives -1, while 0 gives 0, which Find then refuses.
    std::int32_t NextCandidate(std::int32_t number) const override { return number <= m_count ? number : -1; }
    std::int32_t PreviousCandidate(std::int32_t number) const override
    {
        // A start above the table is brought down to its end: 5000 in a table of 4000 gives 4000.
        // A number below 1 or an empty table gives -1.
        return number >= 1 && m_count >= 1 ? std::min(number, m_count) : -1;
    }

    mutable std::int64_t finds = 0;

private:
    // Private, so that a table cannot be a local variable or be deleted directly; it lives and
    // ends by its reference count.
    ~CCountingItemTable() override = default;
    std::int32_t m_count;
};

// Whether a document holds anything (asked before each save) is told by the
// first item, at any size of the table; the count walks the whole table.
TEST_F(ObjectsManager, WhetherAnyItemIsPendingIsToldByTheFirst)
{
    // The two sizes show that the first question costs one look-up however large the table is.
    for (const std::int32_t count : {1000, 4000}) {
        Tsl::CPtr<CCountingItemTable> table(new CCountingItemTable(count));
        CFileObjectsManager manager(m_document.Get());
        Tsl::CHashTable<std::int32_t> none;
        manager.SetXrefTable(table.Get(), none);
        // Cleared because setting the table may already have looked items up.
        table->finds = 0;
        EXPECT_TRUE(manager.HasPendingItems()) << count;
        EXPECT_EQ(table->finds, 1) << count;
        EXPECT_EQ(manager.GetPendingItemCount(), static_cast<std::size_t>(count));
        // The walk makes one look-up for each number, on top of the one made by the first
        // question: 1001 for the smaller table and 4001 for the larger.
        EXPECT_EQ(table->finds, 1 + count) << count;
        // Once counted, the count answers.
        EXPECT_TRUE(manager.HasPendingItems()) << count;
        EXPECT_EQ(table->finds, 1 + count) << count;
    }
    Tsl::CPtr<CCountingItemTable> empty(new CCountingItemTable(0));
    CFileObjectsManager manager(m_document.Get());
    Tsl::CHashTable<std::int32_t> none;
    manager.SetXrefTable(empty.Get(), none);
    EXPECT_FALSE(manager.HasPendingItems());
    // A null table takes the place of the earlier one and counts as having no items.
    manager.SetXrefTable(nullptr, none);
    EXPECT_FALSE(manager.HasPendingItems());
}

// Each query gives the same answer whether the target of an object was
// stored by asking for it or is still implied by the object's number.
TEST_F(ObjectsManager, AnImpliedTargetAnswersAsTheStoredTargetOfTheSameObject)
{
    const auto to = [&](std::int32_t number) {
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForNumber(reference, number, 0, m_document.Get());
        return reference;
    };
    // Both references are made before their objects exist, so they also show that a later
    // registration reaches them.
    const Tsl::CPtr<CPdfObjRef> earlyImplied = to(40);
    const Tsl::CPtr<CPdfObjRef> earlyStored = to(41);
    Tsl::CPtr<CPdfObject> implied(new CPdfObject(m_document.Get(), 40));
    Tsl::CPtr<CPdfObject> stored(new CPdfObject(m_document.Get(), 41));
    Manager().RegisterObject(implied.Get());
    Manager().RegisterObject(stored.Get());
    // This request stores the target of 41. Nothing asks for that of 40, and this is the only
    // difference between the two objects.
    ASSERT_NE(Manager().FindRefTarget(stored->GetReferenceKey()), nullptr);
    // The first pass sees live objects and marks them as deleted at its end, so the second repeats
    // all queries with -40 and -41.
    for (int deleted = 0; deleted < 2; ++deleted) {
        for (const auto& [object, early] : {std::pair{implied, earlyImplied}, std::pair{stored, earlyStored}}) {
            // A deleted object answers with its negated number.
            const std::int32_t number = object->GetObjectNumber();
            SCOPED_TRACE(testing::Message() << "object " << number);
            EXPECT_EQ(number < 0, deleted == 1);
            EXPECT_EQ(early->GetTargetId(), object->GetReferenceKey());
            // Look-ups take the live number, so the sign is removed first: object -40 is still
            // found under 40.
            EXPECT_EQ(Manager().GetOrCreateRefTargetId(std::abs(number), 0), object->GetReferenceKey());
            EXPECT_EQ(Manager().GetTargetObject(object->GetReferenceKey()).Get(), object.Get());
            // The starting values are ones that a right answer never has here, so the call must
            // really write both.
            std::int32_t pairNumber = 0;
            std::int32_t generation = -1;
            EXPECT_TRUE(Manager().GetTargetPair(object->GetReferenceKey(), pairNumber, generation));
            EXPECT_EQ(pairNumber, number);
            EXPECT_EQ(generation, 0);
            EXPECT_EQ(early->GetObjectNumber(m_document.Get()), number);
            EXPECT_EQ(Manager().GetObject(std::abs(number), 0).Get(), object.Get());
            EXPECT_TRUE(Manager().IsRegistered(std::abs(number), 0));
        }
        implied->SetDeleted(true);
        stored->SetDeleted(true);
    }
    // Only this object is brought back. The stored one stays deleted for the rest of the test.
    implied->SetDeleted(false);
    // Asked for by itself, the implied target is stored, bound to the object.
    const CPdfRefTarget* target = Manager().FindRefTarget(implied->GetReferenceKey());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetBoundObjectId(), implied->GetUniqueId());
    // The target is stored once, and a second request returns the same one.
    EXPECT_EQ(Manager().FindRefTarget(implied->GetReferenceKey()), target);

    // A second object under the number is refused either way; removed, the
    // object takes its target along.
    for (const Tsl::CPtr<CPdfObject>& object : {implied, stored}) {
        // The stored object is still deleted and shows -41, so the twin takes 41. It is refused
        // all the same, as a deleted object keeps its number taken.
        Tsl::CPtr<CPdfObject> twin(new CPdfObject(m_document.Get(), std::abs(object->GetObjectNumber())));
        ExpectInternalError([&] { Manager().RegisterObject(twin.Get()); });
    }
    // Removed without its target ever being asked for, so the target was still implied and has to
    // vanish with the object.
    Tsl::CPtr<CPdfObject> fresh(new CPdfObject(m_document.Get(), 42));
    Manager().RegisterObject(fresh.Get());
    Manager().RemoveObject(fresh.Get());
    EXPECT_EQ(Manager().GetTargetObject(fresh->GetReferenceKey()), nullptr);
    EXPECT_EQ(Manager().FindRefTarget(fresh->GetReferenceKey()), nullptr);
    Tsl::CPtr<CPdfObject> again(new CPdfObject(m_document.Get(), 42));
    Manager().RegisterObject(again.Get());
    // The number is used again but the key is not, so a reference to the removed object does not
    // come to name its successor.
    EXPECT_NE(again->GetReferenceKey(), fresh->GetReferenceKey());
    EXPECT_EQ(Manager().GetObject(42, 0).Get(), again.Get());
}

// What the manager keeps for an object beside its handle: its entry by
// unique id and the binding of its number, not a stored target and its two
// table entries each.
TEST_F(ObjectsManager, RegisteredObjectsCostLittleBesideTheirHandles)
{
    constexpr std::int32_t ObjectCount = 200000;
    constexpr double LimitPerObject = 40.0;
    // Runs the same work with and without registration, so the difference between the two results
    // is the manager's share alone.
    const auto bytesPerObject = [&](bool registered) {
        auto* manager = new CPdfObjectsManager(m_document.Get());
        std::vector<Tsl::CPtr<CPdfObject>> handles;
        // Reserved before the first reading, so the vector's storage stays out of the result, as
        // does the manager itself, which is also made earlier.
        handles.reserve(ObjectCount);
        const std::size_t before = AllocatedBytes();
        for (std::int32_t number = 1; number <= ObjectCount; ++number) {
            handles.emplace_back(new CPdfObject(m_document.Get(), number));
            if (registered)
                manager->RegisterObject(handles.back().Get());
        }
        // Read while the manager and the handles are both alive, as anything freed before would be
        // missing from the sum.
        const std::size_t after = AllocatedBytes();
        delete manager;
        return static_cast<double>(after - before) / ObjectCount;
    };
    const double handle = bytesPerObject(false);
    const double kept = bytesPerObject(true) - handle;
    std::printf("objects manager: %.1f bytes per registered object beside its %.1f byte handle\n", kept, handle);
    EXPECT_LT(kept, LimitPerObject);
}

// The handle of an object announced by the document's own file is all it
// costs until it is read: no locator object, no node of a hash table.
TEST_F(ObjectsManager, ObjectsOfTheSourceFileCostLittleMoreThanTheirHandles)
{
    constexpr std::int32_t ObjectCount = 100000;
    constexpr double LimitPerObject = 136.0;
    QuillonTest::CPdfTextBuilder pdf;
    std::vector<CXrefItem> items;
    items.reserve(ObjectCount);
    for (std::int32_t number = 1; number <= ObjectCount; ++number) {
        // Each object holds its own number under N, which later shows that a handle reads from the
        // right place in the file.
        pdf.Object(number, "<< /N " + std::to_string(number) + " >>");
        items.push_back(ObjectFileTest::AtOffset(number, pdf.OffsetOf(number)));
    }
    ObjectFileTest::CFileDocument file(pdf, items);
    std::vector<Tsl::CPtr<CPdfObject>> handles;
    handles.reserve(ObjectCount);
    // The text, the document over it and the reserved vector exist by now, so only what asking for
    // the objects allocates is measured.
    const std::size_t before = AllocatedBytes();
    for (std::int32_t number = 1; number <= ObjectCount; ++number)
        handles.push_back(file.Object(number));
    const std::size_t after = AllocatedBytes();
    const double perObject = static_cast<double>(after - before) / ObjectCount;
    std::printf("objects manager: %.1f bytes per object of the source file\n", perObject);
    EXPECT_LT(perObject, LimitPerObject);
    // The first, the middle and the last object: 1, 50000 and 100000. Numbers start at 1 and the
    // vector at 0, hence the subtraction.
    for (const std::int32_t number : {1, ObjectCount / 2, ObjectCount}) {
        ASSERT_TRUE(handles[static_cast<std::size_t>(number - 1)]) << number;
        // Has to come before GetValue, which loads the object. It shows that the bytes measured
        // above were for objects not yet read.
        EXPECT_FALSE(handles[static_cast<std::size_t>(number - 1)]->IsLoaded());
        EXPECT_EQ(
            handles[static_cast<std::size_t>(number - 1)]->GetValue()->AsDictionary()->LookupInteger("N")->GetValue(),
            number);
    }
}

} // namespace
