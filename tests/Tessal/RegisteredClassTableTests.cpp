// A module's classes registered at once from a table laid out by the
// compiler: each row is a class as if registered alone, under the table's
// own text.
#include <gtest/gtest.h>

#include "Tsl/DeferredRegistration.h"
#include "Tsl/Exception.h"
#include "Tsl/Object.h"
#include "Tsl/RegisteredClassTable.h"
#include "Tsl/Registry.h"
#include "../Support/ErrorTestSupport.h"

#include <functional>
#include <iterator>
#include <string>

namespace {

// The number an object returns tells which creating function made it.
struct IRow : virtual Tsl::IObject {
    virtual int Row() = 0;
};

// Each R gives a separate class with its own typeid, so a table can hold several rows without
// several hand-written classes.
template <int R>
class CRow : public IRow {
public:
    int Row() override { return R; }

    // Static, so its address fits in a table row. The new object is converted to the base
    // interface before the pointer takes it.
    static Tsl::CPtr<Tsl::IObject> Create() { return Tsl::CPtr<Tsl::IObject>(static_cast<Tsl::IObject*>(new CRow())); }
};

// Two owners, so that a test can remove one group of registrations and see that the other stays.
struct CTableTag {};
struct COtherTag {};

// Names, functions and type pointers all have static lifetime, so the rows stay valid for as long
// as anything registered from them.
const Tsl::TRegisteredClass Rows[] = {
    {u"Table.First", &CRow<1>::Create, &typeid(CRow<1>)},
    {u"Table.Middle", &CRow<2>::Create, &typeid(CRow<2>)},
    {u"Table.Last", &CRow<3>::Create, &typeid(CRow<3>)},
};

Tsl::CPtr<Tsl::IObject> MakeNine()
{
    return Tsl::CPtr<Tsl::IObject>(static_cast<Tsl::IObject*>(new CRow<9>()));
}

class RegisteredClassTable : public ::testing::Test {
protected:
    // Runs after each test and is also called inside some, to get back to an empty start. A tag
    // may have nothing left under it by then, so removing an unused tag has to be harmless.
    void TearDown() override
    {
        Tsl::UnregisterCreateObjectFunctions(typeid(CTableTag));
        Tsl::UnregisterCreateObjectFunctions(typeid(COtherTag));
    }
};

// The object lives only until the end of the expression. A name that is not registered raises an
// internal error here instead of returning a number.
int RowOf(const char16_t* name)
{
    return Tsl::CreateObject<IRow>(name)->Row();
}

TEST_F(RegisteredClassTable, EveryRowCreatesItsClassAndIsItsName)
{
    Tsl::RegisterCreateObjectFunctions(Rows, std::size(Rows), typeid(CTableTag));
    for (const Tsl::TRegisteredClass& row : Rows) {
        const std::u16string name = row.name;
        // Narrowing unit by unit keeps the text intact only because the names are ASCII.
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        EXPECT_TRUE(Tsl::IsClassRegistered(row.name));
        // Found by a name made elsewhere, not only by the table's own text.
        Tsl::CPtr<IRow> object = Tsl::CreateObject<IRow>(Tsl::CUnicodeString(name));
        // Only the object is passed, so the name must be found from its class.
        EXPECT_EQ(Tsl::GetRegisteredName(*object).Std(), name);
    }
    EXPECT_EQ(RowOf(u"Table.First"), 1);
    EXPECT_EQ(RowOf(u"Table.Middle"), 2);
    EXPECT_EQ(RowOf(u"Table.Last"), 3);
    // The type's removal takes the whole table.
    Tsl::UnregisterCreateObjectFunctions(typeid(CTableTag));
    for (const Tsl::TRegisteredClass& row : Rows)
        EXPECT_FALSE(Tsl::IsClassRegistered(row.name));
}

TEST_F(RegisteredClassTable, RowsMeetStandInsAndClassesRegisteredAlone)
{
    struct TCase {
        const char* what;
        std::function<void()> steps;
        int row; // of the object "Table.Middle" makes; 0: not registered
    };
    const auto table = [] { Tsl::RegisterCreateObjectFunctions(Rows, std::size(Rows), typeid(CTableTag)); };
    // The stand-in's name is a string of its own, gone once it is replaced.
    const auto standIn = [] {
        // The temporary string dies at the end of this statement, so a registry that kept just a
        // pointer to its text would later compare against freed memory.
        Tsl::RegisterDeferredCreateObjectFunction(Tsl::CUnicodeString(std::u16string(u"Table.Middle")), &MakeNine,
                                                  typeid(COtherTag));
    };
    const TCase cases[] = {
        {"a row replaces a stand-in", [&] { standIn(); table(); }, 2},
        {"a stand-in after the row is left out", [&] { table(); standIn(); }, 2},
        {"removing the stand-ins keeps the row that replaced one",
         [&] { standIn(); table(); Tsl::UnregisterCreateObjectFunctions(typeid(COtherTag)); }, 2},
        {"removing the table removes the row that replaced a stand-in",
         [&] { standIn(); table(); Tsl::UnregisterCreateObjectFunctions(typeid(CTableTag)); }, 0},
        {"a table registered again after its removal", [&] {
             // The second registration would fail as a duplicate if the removal left any row
             // behind.
             table();
             Tsl::UnregisterCreateObjectFunctions(typeid(CTableTag));
             table();
         }, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.steps();
        if (c.row == 0)
            EXPECT_FALSE(Tsl::IsClassRegistered(u"Table.Middle"));
        else
            EXPECT_EQ(RowOf(u"Table.Middle"), c.row);
        // Each case must start with no names registered; otherwise the next table would clash with
        // the rows of this one. The checks above do not end the test on failure, so this line is
        // still reached.
        TearDown();
    }
}

TEST_F(RegisteredClassTable, ANameRegisteredTwiceIsAnInternalError)
{
    // A class registered alone under a row's name, before or after the table.
    Tsl::RegisterClass<CRow<7>>(u"Table.Last", typeid(COtherTag));
    // Only the last row clashes, yet the whole table is refused: "Table.Last" still makes the 7
    // registered before, and "Table.First", which had no clash, is not registered.
    ErrorTest::ExpectInternalError(
        [] { Tsl::RegisterCreateObjectFunctions(Rows, std::size(Rows), typeid(CTableTag)); });
    EXPECT_EQ(RowOf(u"Table.Last"), 7);
    EXPECT_FALSE(Tsl::IsClassRegistered(u"Table.First"));
    // Frees "Table.Last" so that the table can now go first and the single class be the one
    // refused.
    TearDown();
    Tsl::RegisterCreateObjectFunctions(Rows, std::size(Rows), typeid(CTableTag));
    ErrorTest::ExpectInternalError([] { Tsl::RegisterClass<CRow<7>>(u"Table.First", typeid(COtherTag)); });
    EXPECT_EQ(RowOf(u"Table.First"), 1);
}

TEST_F(RegisteredClassTable, ARowWithoutFunctionOrNameRegistersNothingOfTheTable)
{
    // In this table and the two below, the bad row comes second, after a valid one. Registering
    // row by row and stopping at the error would leave "Table.First" behind, which the loop checks
    // for.
    const Tsl::TRegisteredClass noFunction[] = {
        {u"Table.First", &CRow<1>::Create, &typeid(CRow<1>)},
        {u"Table.Middle", nullptr, &typeid(CRow<2>)},
    };
    const Tsl::TRegisteredClass noName[] = {
        {u"Table.First", &CRow<1>::Create, &typeid(CRow<1>)},
        {nullptr, &CRow<2>::Create, &typeid(CRow<2>)},
    };
    const Tsl::TRegisteredClass emptyName[] = {
        {u"Table.First", &CRow<1>::Create, &typeid(CRow<1>)},
        {u"", &CRow<2>::Create, &typeid(CRow<2>)},
    };
    for (const auto* table : {noFunction, noName, emptyName}) {
        // The arrays have decayed to pointers here, so the count is written out; a table added to
        // the list must have two rows as well.
        ErrorTest::ExpectInternalError([table] { Tsl::RegisterCreateObjectFunctions(table, 2, typeid(CTableTag)); });
        EXPECT_FALSE(Tsl::IsClassRegistered(u"Table.First"));
    }
    // A null table is an error only when it claims to have rows.
    ErrorTest::ExpectInternalError([] { Tsl::RegisterCreateObjectFunctions(nullptr, 1, typeid(CTableTag)); });
    // An empty table registers nothing and is no error.
    Tsl::RegisterCreateObjectFunctions(nullptr, 0, typeid(CTableTag));
}

} // namespace
