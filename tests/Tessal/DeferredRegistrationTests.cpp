// Stand-ins for the classes of a library that loads on first use, and the
// names of registered classes, which the registry makes when first asked for.
#include <gtest/gtest.h>

#include "Tsl/DeferredRegistration.h"
#include "Tsl/Exception.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"
#include "../Support/ErrorTestSupport.h"

#include <functional>
#include <string>

namespace {

struct IKind : virtual Tsl::IObject {
    virtual int Kind() = 0;
};

template <int K>
class CKind : public IKind {
public:
    int Kind() override { return K; }
};

struct CLibraryTag {};
struct CStandInTag {};

// What a stand-in does: the "library" registers its class on the first
// creation, then the stand-in creates the object by name.
int g_loads = 0;
Tsl::CPtr<Tsl::IObject> LoadAndCreate()
{
    ++g_loads;
    Tsl::RegisterClass<CKind<1>>(u"Deferred.Loaded", typeid(CLibraryTag));
    return Tsl::CreateObject(u"Deferred.Loaded");
}

Tsl::CPtr<Tsl::IObject> MakeTwo()
{
    return Tsl::CPtr<Tsl::IObject>(static_cast<Tsl::IObject*>(new CKind<2>()));
}

class DeferredRegistration : public ::testing::Test {
protected:
    void SetUp() override { g_loads = 0; }
    void TearDown() override
    {
        Tsl::UnregisterCreateObjectFunctions(typeid(CStandInTag));
        Tsl::UnregisterCreateObjectFunctions(typeid(CLibraryTag));
    }
};

int KindOf(const char16_t* name)
{
    return Tsl::CreateObject<IKind>(name)->Kind();
}

TEST_F(DeferredRegistration, StandInLoadsTheLibraryWhoseClassReplacesIt)
{
    Tsl::RegisterDeferredCreateObjectFunction(u"Deferred.Loaded", &LoadAndCreate, typeid(CStandInTag));
    EXPECT_TRUE(Tsl::IsClassRegistered(u"Deferred.Loaded"));
    EXPECT_EQ(g_loads, 0);
    // The first creation loads; the later ones reach the library's class.
    EXPECT_EQ(KindOf(u"Deferred.Loaded"), 1);
    EXPECT_EQ(KindOf(u"Deferred.Loaded"), 1);
    EXPECT_EQ(g_loads, 1);
    // The replaced stand-in goes with neither tag's removal of stand-ins.
    Tsl::UnregisterCreateObjectFunctions(typeid(CStandInTag));
    EXPECT_EQ(KindOf(u"Deferred.Loaded"), 1);
    Tsl::CPtr<IKind> object = Tsl::CreateObject<IKind>(u"Deferred.Loaded");
    EXPECT_EQ(Tsl::GetRegisteredName(*object).Std(), u"Deferred.Loaded");
}

TEST_F(DeferredRegistration, CasesOfOrderAndRemoval)
{
    struct TCase {
        const char* what;
        std::function<void()> steps;
        int kind;  // of the object "Deferred.Name" makes; 0: not registered
    };
    const auto standIn = [] { Tsl::RegisterDeferredCreateObjectFunction(u"Deferred.Name", &MakeTwo, typeid(CStandInTag)); };
    const auto library = [] { Tsl::RegisterClass<CKind<3>>(u"Deferred.Name", typeid(CLibraryTag)); };
    const TCase cases[] = {
        {"a stand-in alone creates", [&] { standIn(); }, 2},
        {"the library's class replaces a stand-in", [&] { standIn(); library(); }, 3},
        {"a stand-in after the library's class is left out", [&] { library(); standIn(); }, 3},
        {"a stand-in registered twice stays one", [&] { standIn(); standIn(); }, 2},
        {"removing the stand-ins leaves the name unknown",
         [&] { standIn(); Tsl::UnregisterCreateObjectFunctions(typeid(CStandInTag)); }, 0},
        {"removing the stand-ins keeps the library's class",
         [&] { standIn(); library(); Tsl::UnregisterCreateObjectFunctions(typeid(CStandInTag)); }, 3},
        {"removing the library's classes removes the class that replaced the stand-in",
         [&] { standIn(); library(); Tsl::UnregisterCreateObjectFunctions(typeid(CLibraryTag)); }, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.steps();
        if (c.kind == 0) {
            EXPECT_FALSE(Tsl::IsClassRegistered(u"Deferred.Name"));
            ErrorTest::ExpectInternalError([] { Tsl::CreateObject(u"Deferred.Name"); });
        } else {
            EXPECT_EQ(KindOf(u"Deferred.Name"), c.kind);
        }
        TearDown();
    }
}

TEST_F(DeferredRegistration, ClassOfTwoNamesKeepsItsFirstNameWhileRegistrationsComeAndGo)
{
    // The names are made when first asked for: ask, register, ask again.
    Tsl::RegisterClass<CKind<4>>(u"Deferred.First", typeid(CLibraryTag));
    Tsl::CPtr<IKind> object = Tsl::CreateObject<IKind>(u"Deferred.First");
    EXPECT_EQ(Tsl::GetRegisteredName(*object).Std(), u"Deferred.First");
    Tsl::RegisterClass<CKind<4>>(u"Deferred.Second", typeid(CStandInTag));
    Tsl::RegisterClass<CKind<5>>(u"Deferred.Fifth", typeid(CStandInTag));
    EXPECT_EQ(Tsl::GetRegisteredName(*object).Std(), u"Deferred.First");
    EXPECT_EQ(Tsl::GetRegisteredName(*Tsl::CreateObject<IKind>(u"Deferred.Fifth")).Std(), u"Deferred.Fifth");
    // Without its first name the class answers with the other.
    Tsl::UnregisterCreateObjectFunctions(typeid(CLibraryTag));
    EXPECT_EQ(Tsl::GetRegisteredName(*object).Std(), u"Deferred.Second");
    Tsl::UnregisterCreateObjectFunctions(typeid(CStandInTag));
    EXPECT_TRUE(Tsl::GetRegisteredName(*object).IsEmpty());
    // A stand-in names no class.
    Tsl::RegisterDeferredCreateObjectFunction(u"Deferred.Two", &MakeTwo, typeid(CStandInTag));
    EXPECT_TRUE(Tsl::GetRegisteredName(*Tsl::CreateObject<IKind>(u"Deferred.Two")).IsEmpty());
}

TEST_F(DeferredRegistration, StandInWithoutFunctionOrNameIsAnInternalError)
{
    ErrorTest::ExpectInternalError(
        [] { Tsl::RegisterDeferredCreateObjectFunction(u"Deferred.None", nullptr, typeid(CStandInTag)); });
    ErrorTest::ExpectInternalError(
        [] { Tsl::RegisterDeferredCreateObjectFunction(Tsl::CUnicodeString(), &MakeTwo, typeid(CStandInTag)); });
    EXPECT_FALSE(Tsl::IsClassRegistered(u"Deferred.None"));
}

} // namespace
