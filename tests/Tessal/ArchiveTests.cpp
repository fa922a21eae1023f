/*
 * Checks the archive by storing values into a memory file and loading them back from good, cut and
 * forged bytes. Store turns a store callback into bytes, and ExpectBadArchive runs a load callback
 * that must fail with the archive error. AllForms pairs a writer with a reader for each form; the
 * round-trip and cut tests run the whole list through one archive, so both sides must keep its
 * order. The fixture registers the classes for the suite, because objects are stored by class
 * name. The last tests cover the handle table, whose ids are what an archive stores for a handle.
 */
#include "Tsl/Archive.h"
#include "Tsl/Exception.h"
#include "Tsl/HandleTable.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// An archivable object with a child, so that objects nest.
class CNode : public virtual Tsl::IObject {
public:
    // Serves both directions, so the two branches must handle the fields in the same order. The
    // child recurses through the archive: a node of value 1 with a child of value 0 gives name,
    // version and value for the first, the same for the second, then a null object that ends the
    // chain.
    void Serialize(Tsl::CArchive& archive) override
    {
        // When storing, this is the version written. When loading, it is the newest version
        // accepted, and it is replaced by the one read.
        int version = 0;
        archive.SerializeVersion(version);
        if (archive.IsStoring()) {
            archive << value;
            archive.WriteObject(child.Get());
        } else {
            archive >> value;
            // The typed read makes an object of another registered class in the child's place an
            // archive error instead of a bad cast.
            child = archive.ReadObjectOf<CNode>();
        }
    }
    std::int32_t value = 0;
    Tsl::CPtr<CNode> child;
};

// Registered too, but not a CNode.
class COther : public virtual Tsl::IObject {
public:
    // With nothing written here, the stored form is the class name alone. That is enough for the
    // wrong-class case, which must fail on the type and not on the content.
    void Serialize(Tsl::CArchive&) override {}
};

// Not registered at all.
class CUnregistered : public virtual Tsl::IObject {
public:
    void Serialize(Tsl::CArchive&) override {}
};

// Used only through its typeid, which groups the registrations of this suite so that the teardown
// can withdraw them in one call.
struct CArchiveTestTag {};

class ArchiveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // These names become part of the stored bytes. The nesting test writes the node's name by
        // hand, so it must be changed together with this one.
        Tsl::RegisterClass<CNode>(u"ArchiveTest.Node", typeid(CArchiveTestTag));
        Tsl::RegisterClass<COther>(u"ArchiveTest.Other", typeid(CArchiveTestTag));
    }
    static void TearDownTestSuite() { Tsl::UnregisterCreateObjectFunctions(typeid(CArchiveTestTag)); }
};

// Gives the bytes that the callback writes. The archive works on the file by reference, so the
// file is declared first and outlives it.
Bytes Store(const std::function<void(Tsl::CArchive&)>& store)
{
    Tsl::CMemoryFile file;
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
    store(archive);
    // Close must come before DetachData, or bytes still held in the archive's buffer would be
    // missing from the result.
    archive.Close();
    return file.DetachData();
}

// Given to the memory files that are loaded, so that the tests can tell whether the error carries
// the name of the archive at fault.
const Tsl::CUnicodeString ARCHIVE_NAME(u"test.archive");

// Loads the bytes and expects the archive error with the archive's name.
void ExpectBadArchive(const Bytes& bytes, const std::function<void(Tsl::CArchive&)>& load, const std::string& what)
{
    Tsl::CMemoryFile file(bytes.data(), static_cast<std::int64_t>(bytes.size()), ARCHIVE_NAME);
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Load);
    try {
        load(archive);
        // Reached only when the load ends normally. The failure is not fatal, so the other cases
        // of a table still run.
        ADD_FAILURE() << what << ": no error";
    } catch (Tsl::CException* e) {
        // Exceptions are thrown as pointers. The holder is set up before the ASSERT below, which
        // leaves the function at once when it fails.
        Tsl::CExceptionHolder holder(e);
        auto* check = dynamic_cast<Tsl::CCheckException*>(e);
        ASSERT_NE(check, nullptr) << what << ": " << e->GetDescription().ToUtf8();
        EXPECT_EQ(check->GetError(), Tsl::ERR_BAD_ARCHIVE) << what;
        EXPECT_EQ(check->GetParam(0), ARCHIVE_NAME) << what;
    }
}

// Builds the chain from its tail, so the values fall from head to tail: length 3 gives 2, 1, 0.
// Length 0 gives a null pointer.
Tsl::CPtr<CNode> MakeChain(int length)
{
    Tsl::CPtr<CNode> head;
    for (int i = 0; i < length; ++i) {
        Tsl::CPtr<CNode> node(new CNode());
        node->value = i;
        node->child = head;
        head = node;
    }
    return head;
}

// One case per form: how to store it and how to load and check it.
struct CFormCase {
    const char* name;
    // Writes the form with no mark or length around it. The load must consume exactly these bytes,
    // or each later form in the same archive is read from the wrong place.
    std::function<void(Tsl::CArchive&)> store;
    std::function<void(Tsl::CArchive&)> load;
};

template <class T> CFormCase Fixed(const char* name, T value)
{
    return {name, [value](Tsl::CArchive& a) { a << value; },
            [value, name](Tsl::CArchive& a) {
                T back{};
                a >> back;
                // Compares the bits, not the values: a NaN is unequal to itself, and -0.0 equals
                // 0.0 even when the sign has been lost.
                EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << name;
            }};
}

CFormCase Small64(std::uint64_t value)
{
    return {"small64", [value](Tsl::CArchive& a) { a.WriteSmallValue(value); },
            [value](Tsl::CArchive& a) { EXPECT_EQ(a.ReadSmallValue64(), value); }};
}

// Negative values travel as their unsigned 32-bit pattern, so the value read is cast back before
// it is compared: -1 is written as 0xFFFFFFFF.
CFormCase Small32(std::int32_t value)
{
    return {"small32", [value](Tsl::CArchive& a) { a.WriteSmallValue(value); },
            [value](Tsl::CArchive& a) { EXPECT_EQ(static_cast<std::int32_t>(a.ReadSmallValue()), value); }};
}

template <class S> CFormCase Text(const char* name, S value)
{
    return {name, [value](Tsl::CArchive& a) { a << value; },
            [value, name](Tsl::CArchive& a) {
                S back;
                a >> back;
                EXPECT_TRUE(back == value) << name;
            }};
}

// The limits sit next to the common values: 127 and 128 lie on either side of the step from one
// byte to two in the small form, and the long string and the raw block do not fit in one buffer.
std::vector<CFormCase> AllForms()
{
    // The length is given because construction from a bare literal would stop at the zero byte and
    // leave only "a".
    std::string withZeros("a\0b\xff", 4);
    // A surrogate pair and a noncharacter: units must come back unchanged, without any conversion
    // or check of the text.
    std::u16string surrogates = u"x\xD83D\xDE00\xFFFF";
    // More than two full buffers, so the block crosses buffer boundaries both when written and
    // when read.
    Bytes raw(2 * Tsl::CArchive::BUFFER_SIZE + 17);
    // As 7 is odd, any 256 bytes in a row hold each byte value once, so a shifted or repeated
    // piece shows up in the comparison.
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<unsigned char>(i * 7);
    return {
        Fixed("int8", std::int8_t(-128)),
        Fixed("uint8", std::uint8_t(255)),
        Fixed("int16", std::int16_t(-12345)),
        Fixed("uint16", std::uint16_t(0xBEEF)),
        Fixed("int32", std::numeric_limits<std::int32_t>::min()),
        Fixed("uint32", std::uint32_t(0xDEADBEEF)),
        Fixed("int64", std::numeric_limits<std::int64_t>::min()),
        Fixed("uint64", std::uint64_t(0x0123456789ABCDEF)),
        Fixed("double", -0.0),
        Fixed("double nan", std::numeric_limits<double>::quiet_NaN()),
        Fixed("double inf", std::numeric_limits<double>::infinity()),
        Fixed("float", 1.5f),
        Fixed("bool true", true),
        Fixed("bool false", false),
        Small64(0),
        Small64(127),
        Small64(128),
        Small64(std::numeric_limits<std::uint64_t>::max()),
        Small32(-1),
        Small32(300),
        {"version",
         [](Tsl::CArchive& a) {
             int v = 3;
             a.SerializeVersion(v);
         },
         [](Tsl::CArchive& a) {
             // Starts at a newer version than the stored 3, so the check below fails if loading
             // leaves the variable alone.
             int v = 5;
             a.SerializeVersion(v);
             EXPECT_EQ(v, 3);
         }},
        Text("empty string", Tsl::CString()),
        Text("string", Tsl::CString(withZeros)),
        Text("long string", Tsl::CString(std::string(Tsl::CArchive::BUFFER_SIZE + 5, 'q'))),
        Text("unicode", Tsl::CUnicodeString(surrogates)),
        Text("empty unicode", Tsl::CUnicodeString()),
        {"raw", [raw](Tsl::CArchive& a) { a.Write(raw.data(), raw.size()); },
         [raw](Tsl::CArchive& a) {
             Bytes back(raw.size());
             a.Read(back.data(), back.size());
             EXPECT_EQ(back, raw);
         }},
        {"null object", [](Tsl::CArchive& a) { a.WriteObject(nullptr); },
         [](Tsl::CArchive& a) { EXPECT_TRUE(a.ReadObject().IsNull()); }},
        {"objects", [](Tsl::CArchive& a) { a.WriteObject(MakeChain(3).Get()); },
         [](Tsl::CArchive& a) {
             Tsl::CPtr<CNode> node = a.ReadObjectOf<CNode>();
             // MakeChain(3) has the values 2, 1, 0. The step to the child after 0 must give null,
             // which the check after the loop confirms.
             for (int expected = 2; expected >= 0; --expected, node = node->child) {
                 ASSERT_TRUE(node);
                 EXPECT_EQ(node->value, expected);
             }
             EXPECT_TRUE(node.IsNull());
         }},
        {"no handle", [](Tsl::CArchive& a) { a.WriteHandle(0); },
         [](Tsl::CArchive& a) { EXPECT_EQ(a.ReadHandle(), nullptr); }},
    };
}

TEST_F(ArchiveTest, EveryFormReadsBackAsWritten)
{
    std::vector<CFormCase> forms = AllForms();
    Bytes bytes = Store([&](Tsl::CArchive& a) {
        for (const auto& form : forms)
            form.store(a);
    });
    Tsl::CMemoryFile file(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Load);
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        form.load(archive);
    }
    archive.Close();
    // Reading everything must also use up everything: a form that stored spare bytes at the very
    // end would be noticed only here.
    EXPECT_EQ(file.GetPosition(), file.GetLength());
}

// Each shorter prefix of the full archive must fail, wherever it ends: inside a count, a text, a
// raw block or an object. Even the last form, a handle of 0, takes bytes, so no cut can go
// unnoticed.
TEST_F(ArchiveTest, ArchiveCutAnywhereIsTheArchiveError)
{
    std::vector<CFormCase> forms = AllForms();
    auto storeAll = [&](Tsl::CArchive& a) {
        for (const auto& form : forms)
            form.store(a);
    };
    auto loadAll = [&](Tsl::CArchive& a) {
        for (const auto& form : forms)
            form.load(a);
    };
    Bytes bytes = Store(storeAll);
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        // A copy of exactly this length, so that the file ends at the cut and no later bytes can
        // be read.
        Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        ExpectBadArchive(cut, loadAll, "cut at " + std::to_string(length));
        // One broken form would fail again at nearly every later length, so the first failure ends
        // the loop.
        if (HasFailure())
            break;
    }
}

// A pointer, a text literal included, has no stored form.
template <class T>
concept Storable = requires(Tsl::CArchive& archive, T value)
{
    // Without a guard in the archive this would compile for pointers, since C++ converts a pointer
    // to bool implicitly, and a single byte would be stored in place of the text or object.
    archive << value;
};
static_assert(Storable<std::int64_t> && Storable<Tsl::CString>);
static_assert(!Storable<const char*> && !Storable<Tsl::IObject*>);

// Pins the bytes themselves. A change of format made in both writer and reader would still pass
// the round trip, but would no longer read archives stored before it.
TEST_F(ArchiveTest, StoredFormsAreLittleEndianAndCompact)
{
    // The small form holds seven bits a byte, lowest first, with the top bit set while more
    // follow. 300 is 2 * 128 + 44, so it gives 44 + 0x80 = 0xAC, then 2. -1 has 32 bits set: four
    // bytes of seven, then the last four bits as 0x0F. Strings start with their count in this
    // form, in bytes or in UTF-16 units.
    struct {
        const char* name;
        std::function<void(Tsl::CArchive&)> store;
        Bytes expected;
    } const cases[] = {
        {"uint32", [](Tsl::CArchive& a) { a << std::uint32_t(0x01020304); }, {4, 3, 2, 1}},
        {"int16", [](Tsl::CArchive& a) { a << std::int16_t(-2); }, {0xFE, 0xFF}},
        {"double", [](Tsl::CArchive& a) { a << 1.0; }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"bool", [](Tsl::CArchive& a) { a << true; }, {1}},
        {"small 0", [](Tsl::CArchive& a) { a.WriteSmallValue(0u); }, {0}},
        {"small 127", [](Tsl::CArchive& a) { a.WriteSmallValue(127u); }, {0x7F}},
        {"small 128", [](Tsl::CArchive& a) { a.WriteSmallValue(128u); }, {0x80, 0x01}},
        {"small 300", [](Tsl::CArchive& a) { a.WriteSmallValue(300u); }, {0xAC, 0x02}},
        {"small -1", [](Tsl::CArchive& a) { a.WriteSmallValue(-1); }, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"string", [](Tsl::CArchive& a) { a << Tsl::CString("ab"); }, {2, 'a', 'b'}},
        {"unicode", [](Tsl::CArchive& a) { a << Tsl::CUnicodeString(u"\x20AC"); }, {1, 0xAC, 0x20}},
        {"null object", [](Tsl::CArchive& a) { a.WriteObject(nullptr); }, {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Store(c.store), c.expected) << c.name;
}

// Whatever the bytes hold, a load must end in the archive error, not in a huge allocation, a
// wrapped size or an object of the wrong type.
TEST_F(ArchiveTest, ForgedArchivesAreTheArchiveError)
{
    auto readString = [](Tsl::CArchive& a) {
        Tsl::CString s;
        a >> s;
    };
    auto readUnicode = [](Tsl::CArchive& a) {
        Tsl::CUnicodeString s;
        a >> s;
    };
    // Only 0 and 1 may become a bool, since a bool holding any other bits is undefined behaviour
    // in C++.
    auto readBool = [](Tsl::CArchive& a) {
        bool b;
        a >> b;
    };
    auto readSmall32 = [](Tsl::CArchive& a) { a.ReadSmallValue(); };
    auto readSmall64 = [](Tsl::CArchive& a) { a.ReadSmallValue64(); };
    // Accepts versions up to 1, so a stored 2 is too new. A stored 0xFFFFFFFF must fail as well,
    // though it would turn into -1, below the limit, if it were simply cast to int.
    auto readVersion = [](Tsl::CArchive& a) {
        int version = 1;
        a.SerializeVersion(version);
    };
    auto readNode = [](Tsl::CArchive& a) { a.ReadObjectOf<CNode>(); };
    // Gives only the name that begins an object's form, which is all a reader needs to look up the
    // class.
    auto name = [](const char16_t* text) {
        return Store([text](Tsl::CArchive& a) { a << Tsl::CUnicodeString(text); });
    };
    Bytes other = Store([](Tsl::CArchive& a) {
        COther object;
        a.WriteObject(&object);
    });
    // A count of 2^40 with no text behind it, so the count has to be refused before room is made
    // for it.
    Bytes hugeName = Store([](Tsl::CArchive& a) { a.WriteSmallValue(std::uint64_t(1) << 40); });

    // Several cases sit just past a limit. 2^63 units of two bytes make 2^64, which wraps to 0 in
    // 64 bits and would look like an empty text. In the five-byte value 0x1F brings a 33rd bit,
    // and in the ten-byte one 0x02 brings a 65th, as nine bytes already hold 63.
    struct {
        const char* name;
        Bytes bytes;
        std::function<void(Tsl::CArchive&)> load;
    } const cases[] = {
        {"string longer than the file", {5, 'a', 'b'}, readString},
        {"string of 2^62 bytes", Store([](Tsl::CArchive& a) { a.WriteSmallValue(std::uint64_t(1) << 62); }),
         readString},
        {"unicode of 2^63 units", Store([](Tsl::CArchive& a) { a.WriteSmallValue(std::uint64_t(1) << 63); }),
         readUnicode},
        {"unicode with half a unit", {1, 'a'}, readUnicode},
        {"bool 2", {2}, readBool},
        {"bool 0xFF", {0xFF}, readBool},
        {"small value not ended", {0x80, 0x80}, readSmall32},
        {"overlong small value", {0x80, 0x00}, readSmall32},
        {"small value over 32 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, readSmall32},
        {"small value of 6 bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, readSmall32},
        {"small value over 64 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, readSmall64},
        {"version too new", {2}, readVersion},
        {"version over int", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, readVersion},
        {"unknown class", name(u"ArchiveTest.Missing"), readNode},
        {"class name too long", name(std::u16string(300, u'x').c_str()), readNode},
        {"class name of 2^40 units", hugeName, readNode},
        {"wrong class", other, readNode},
        {"handle not in the table", Store([](Tsl::CArchive& a) { a.WriteHandle(~std::uint64_t(0)); }),
         [](Tsl::CArchive& a) { a.ReadHandle(); }},
        {"raw bytes past the end",
         {1, 2, 3},
         [](Tsl::CArchive& a) {
             unsigned char back[4];
             a.Read(back, 4);
         }},
        {"raw block past the end", Bytes(Tsl::CArchive::BUFFER_SIZE),
         [](Tsl::CArchive& a) {
             // One byte more than the file holds, in a request larger than the buffer, where the
             // four-byte read above is a small one.
             Bytes back(Tsl::CArchive::BUFFER_SIZE + 1);
             a.Read(back.data(), back.size());
         }},
    };
    for (const auto& c : cases)
        ExpectBadArchive(c.bytes, c.load, c.name);
}

TEST_F(ArchiveTest, DeepNestingIsTheArchiveErrorNotAStackOverflow)
{
    // Each node's form: name, version 0, value, then the child's form.
    Bytes node = Store([](Tsl::CArchive& a) {
        a << Tsl::CUnicodeString(u"ArchiveTest.Node");
        a.WriteSmallValue(0u);
        a << std::int32_t(0);
    });
    // Each node takes 38 bytes: 1 for the count, 32 for the 16 units of the name, 1 for the
    // version and 4 for the value. The whole is 3.8 million bytes, with one level of recursion for
    // each node.
    Bytes bytes;
    for (int i = 0; i < 100000; ++i)
        bytes.insert(bytes.end(), node.begin(), node.end());
    ExpectBadArchive(
        bytes, [](Tsl::CArchive& a) { a.ReadObject(); }, "deep");

    // Nesting within the limit reads back.
    Bytes chain = Store([](Tsl::CArchive& a) { a.WriteObject(MakeChain(Tsl::CArchive::MAX_OBJECT_DEPTH).Get()); });
    Tsl::CMemoryFile file(chain.data(), static_cast<std::int64_t>(chain.size()));
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Load);
    // The head carries the highest value, one less than the length. The null child of the last
    // node lies one level deeper and must not count against the limit.
    EXPECT_EQ(archive.ReadObjectOf<CNode>()->value, Tsl::CArchive::MAX_OBJECT_DEPTH - 1);
}

// A class missing from the registry while storing is a mistake in the program, so the error
// differs from the one for bad bytes.
TEST_F(ArchiveTest, ObjectOfAnUnregisteredClassIsAnInternalError)
{
    Tsl::CMemoryFile file;
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
    Tsl::CPtr<Tsl::IObject> object(new CUnregistered());
    try {
        archive.WriteObject(object.Get());
        FAIL() << "no error";
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        EXPECT_NE(dynamic_cast<Tsl::CInternalException*>(e), nullptr);
    }
}

TEST_F(ArchiveTest, CloseLeavesTheFileAfterTheLastByteRead)
{
    Bytes bytes = Store([](Tsl::CArchive& a) {
        a << std::uint32_t(7);
        a << Tsl::CString("rest");
    });
    Tsl::CMemoryFile file(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Load);
    std::uint32_t value;
    archive >> value;
    archive.Close();
    // The file holds 9 bytes: 4 for the number, then a count and four letters. Close has to give
    // back whatever was read ahead into the buffer, so that another reader can go on at byte 4.
    EXPECT_EQ(file.GetPosition(), 4);
}

TEST_F(ArchiveTest, NameIsTheFileName)
{
    Tsl::CMemoryFile file(u"named");
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
    EXPECT_TRUE(archive.IsStoring());
    EXPECT_FALSE(archive.IsLoading());
    EXPECT_EQ(archive.GetName(), Tsl::CUnicodeString(u"named"));
}

TEST_F(ArchiveTest, HandlesTravelAsIdsOfTheTable)
{
    Tsl::CPtr<Tsl::IObject> object(new COther());
    std::uint64_t id = Tsl::RegisterHandle(object.Get());
    Bytes bytes = Store([id](Tsl::CArchive& a) { a.WriteHandle(id); });
    // Ids are stored at full width, not in the small form, so the size does not depend on the id.
    EXPECT_EQ(bytes.size(), sizeof id);

    auto readBack = [&bytes] {
        Tsl::CMemoryFile file(bytes.data(), static_cast<std::int64_t>(bytes.size()), ARCHIVE_NAME);
        Tsl::CArchive archive(file, Tsl::TArchiveMode::Load);
        return archive.ReadHandle();
    };
    EXPECT_EQ(readBack(), object.Get());
    // The same bytes were good a moment ago: a stored handle is valid only while its id is
    // registered, even though the object itself is still alive here.
    Tsl::ReleaseHandle(id);
    ExpectBadArchive(
        bytes, [](Tsl::CArchive& a) { a.ReadHandle(); }, "released handle");
}

// An id that came back for another object would let an old handle reach it, so ids only rise, and
// registering one object twice gives two ids that are released separately.
TEST(HandleTable, IdsAreNeverReused)
{
    Tsl::CPtr<Tsl::IObject> object(new COther());
    std::uint64_t first = Tsl::RegisterHandle(object.Get());
    std::uint64_t second = Tsl::RegisterHandle(object.Get());
    EXPECT_NE(first, 0u);
    EXPECT_GT(second, first);
    EXPECT_EQ(Tsl::LookupHandle(first), object.Get());
    Tsl::ReleaseHandle(first);
    EXPECT_EQ(Tsl::LookupHandle(first), nullptr);
    EXPECT_EQ(Tsl::LookupHandle(second), object.Get());
    std::uint64_t third = Tsl::RegisterHandle(object.Get());
    EXPECT_GT(third, second);
    // 0 stands for no handle, which is why the first id must differ from it.
    EXPECT_EQ(Tsl::LookupHandle(0), nullptr);
    // The table outlives the test, so the ids still registered are released here. The second
    // release of the third id is then an internal error, unlike the lookup of a released id, which
    // answers null.
    Tsl::ReleaseHandle(second);
    Tsl::ReleaseHandle(third);
    try {
        Tsl::ReleaseHandle(third);
        FAIL() << "released twice";
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        EXPECT_NE(dynamic_cast<Tsl::CInternalException*>(e), nullptr);
    }
}

} // namespace
