/*
 * Checks reference-counted pointers, the class and module registry, and check errors that carry
 * texts. CCounter is the probe for the first two: its static count of live objects shows whether
 * the last pointer really deleted the object, and Next shows whether an object is new. The pointer
 * test and the registry test both expect that count to be back at zero once their inner scope
 * closes. What goes into the registry stays there until it is removed by tag or name, so the tests
 * clean up after themselves.
 */
#include <gtest/gtest.h>

#include "Tsl/Exception.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"
#include "../Support/ErrorTestSupport.h"

namespace {

struct ICounter : virtual Tsl::IObject {
    virtual int Next() = 0;
};
struct IOther : virtual Tsl::IObject {
    virtual int Other() = 0;
};

class CCounter : public ICounter {
public:
    CCounter() { ++s_alive; }
    ~CCounter() override { --s_alive; }
    int Next() override { return ++m_value; }
    // Raised by the constructor and lowered by the destructor, and shared by the tests here, so an
    // object leaked in one of them also upsets the count in the next.
    static int s_alive;

private:
    int m_value = 0;
};
int CCounter::s_alive = 0;

// Empty on purpose: its typeid is the key under which registrations are made and later removed
// together.
struct CRegistryTestTag {};

using ErrorTest::ExpectInternalError;

TEST(CPtr, CountsReferencesAndDeletesAtZero)
{
    {
        Tsl::CPtr<ICounter> a(new CCounter());
        EXPECT_EQ(a->GetRefCount(), 1);
        Tsl::CPtr<ICounter> b = a;
        EXPECT_EQ(a->GetRefCount(), 2);
        // Converting to the base interface takes a third reference, and clearing b gives one back,
        // so the count goes 1, 2, 3, 2.
        Tsl::CPtr<Tsl::IObject> c = b;
        b = nullptr;
        EXPECT_EQ(a->GetRefCount(), 2);
        EXPECT_EQ(CCounter::s_alive, 1);
    }
    EXPECT_EQ(CCounter::s_alive, 0);
}

TEST(CPtr, NullAccessIsAnInternalError)
{
    Tsl::CPtr<ICounter> empty;
    ExpectInternalError([&] { empty->Next(); });
    ExpectInternalError([&] { (void)*empty; });
    Tsl::CPtrOwner<Tsl::CFastObject> owner;
    ExpectInternalError([&] { (void)owner.operator->(); });
}

TEST(Registry, CreatesByNameAndCasts)
{
    const Tsl::CUnicodeString name(u"Test.Counter");
    Tsl::RegisterClass<CCounter>(name, typeid(CRegistryTestTag));
    {
        Tsl::CPtr<ICounter> counter = Tsl::CreateObject<ICounter>(name);
        EXPECT_EQ(counter->Next(), 1);
        EXPECT_EQ(counter->GetRefCount(), 1);
        EXPECT_EQ(Tsl::GetRegisteredName(*counter), name);

        // A class that lacks the interface, and a name that is not registered.
        ExpectInternalError([&] { Tsl::CreateObject<IOther>(name); });
        ExpectInternalError([&] { Tsl::CreateObject(u"Test.Missing"); });
        // Registering a name twice is refused even for the same class and tag, and the first
        // registration stays usable, as the creation by text below shows.
        ExpectInternalError([&] { Tsl::RegisterClass<CCounter>(name, typeid(CRegistryTestTag)); });

        // By the name as text: the same class; a name that only begins or
        // ends like it is another name.
        EXPECT_EQ(Tsl::CreateObject<ICounter>(u"Test.Counter")->Next(), 1);
        ExpectInternalError([&] { Tsl::CreateObject(u"Test.Count"); });
        ExpectInternalError([&] { Tsl::CreateObject(u"Test.Counters"); });
        ExpectInternalError([&] { Tsl::CreateObject(static_cast<const char16_t*>(nullptr)); });
    }
    // This also covers the failed cast to IOther: an object made for it must not survive the
    // error.
    EXPECT_EQ(CCounter::s_alive, 0);
    Tsl::UnregisterCreateObjectFunctions(typeid(CRegistryTestTag));
    EXPECT_FALSE(Tsl::IsClassRegistered(name));
    ExpectInternalError([&] { Tsl::CreateObject(name); });
}

TEST(Registry, ModulesRunTheirHooks)
{
    // Static, so that the hooks can change them without capturing anything.
    static int loads = 0, unloads = 0;
    Tsl::RegisterModule("Test.Module", [] { ++loads; }, [] { ++unloads; });
    EXPECT_TRUE(Tsl::IsModuleRegistered("Test.Module"));
    Tsl::UnregisterModule("Test.Module");
    EXPECT_FALSE(Tsl::IsModuleRegistered("Test.Module"));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(unloads, 1);
}

TEST(Errors, CheckErrorsCarryIdentifierAndTexts)
{
    static const Tsl::CError kError("ERR_TEST_FAILURE");
    try {
        Tsl::GenerateCheck(false, kError, u"one", u"two");
        // Reached only if the false condition raises nothing.
        FAIL();
    } catch (Tsl::CCheckException* e) {
        // The error is thrown as a pointer, which a catch clause does not free, so the holder
        // takes it before anything is checked.
        Tsl::CExceptionHolder holder(e);
        EXPECT_EQ(e->GetError(), kError);
        EXPECT_EQ(e->GetParam(0), Tsl::CUnicodeString(u"one"));
        EXPECT_EQ(e->GetParam(1), Tsl::CUnicodeString(u"two"));
        // An index past the texts given yields an empty text, not an error.
        EXPECT_TRUE(e->GetParam(2).IsEmpty());
    }
    EXPECT_NO_THROW(Tsl::GenerateCheck(true, kError));
}

}  // namespace
