/*
 * Stores PDF values as archive bytes, reads them back and compares them, then feeds the reader
 * damaged or hand-written bytes and expects the archive error. Most tests go through RoundTrip,
 * which chains Store and Load; the damage tests call Load on bytes they have altered or written
 * field by field. Load is given no creator, so a dictionary finds its own from what its stored
 * form names, while arrays, names and strings read this way have none. That lookup needs the
 * fixture's creator to be alive while the bytes are read.
 */
#include "Values/PdfEntities.h"
#include "Values/PdfValueCreator.h"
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
using V = ValueTest::CValues;

std::vector<unsigned char> Store(const CPdfValue* value)
{
    return ValueTest::StoreObject(value);
}

// Through the value reader that contents and stored objects use.
Tsl::CPtr<CPdfValue> Load(std::vector<unsigned char> bytes)
{
    // The bytes were taken by value and are moved into the file, so a caller can pass the same
    // vector again after this load has consumed its copy.
    Tsl::CMemoryFile file(std::move(bytes), u"values");
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Load);
    Tsl::CPtr<CPdfValue> value;
    archive >> value;
    return value;
}

Tsl::CPtr<CPdfValue> RoundTrip(const CPdfValue* value)
{
    return Load(Store(value));
}

class ValueArchives : public testing::Test {
protected:
    // Declared before v, which is initialised with it: members are built in the order of
    // declaration.
    CPdfValueCreator m_creator;
    V v{m_creator};
};

TEST_F(ValueArchives, EveryKindRoundTripsNested)
{
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateEmpty(reference);
    Tsl::CPtr<CPdfDictionary> inner = v.Dictionary({{"Hex", v.String("\x00\xFF", true)}});
    // The lowest 64-bit integer is written as a subtraction because 9223372036854775808 by itself
    // does not fit a signed 64-bit literal. The same reference stands alone and inside an array,
    // to cover both ways of storing it.
    const Tsl::CPtr<CPdfValue> values[] = {
        V::Null(),
        V::Bool(true),
        V::Int(-9223372036854775807 - 1),
        V::Real(-1.25e-300),
        v.Name(""),
        v.Name(std::string(100, 'n')),
        v.String(std::string(1000, '\x80')),
        v.String("hex", true),
        reference,
        v.Array(),
        v.Array({V::Null(), v.Array({inner, V::Real(0.5)}), v.Name("N"), reference}),
        v.Dictionary({{"A", v.Array({v.Dictionary({{"B", V::Bool(false)}})})}, {"C", v.String("c")}}),
    };
    for (const auto& value : values) {
        Tsl::CPtr<CPdfValue> back = RoundTrip(value.Get());
        // Asserted, not just expected, because the next lines dereference the result.
        ASSERT_TRUE(back) << value->GetType();
        EXPECT_TRUE(back->IsEqual(value.Get())) << value->GetType();
        EXPECT_EQ(back->GetHashCode(), value->GetHashCode()) << value->GetType();
    }
}

TEST_F(ValueArchives, DictionaryKeepsItsIdFlagBodyAndOrder)
{
    Tsl::CPtr<CPdfDictionary> small = v.Dictionary({{"Z", V::Int(1)}, {"A", V::Int(2)}, {"M", V::Int(3)}});
    small->SetKeepUncompressed(true);
    Tsl::CPtr<CPdfValue> back = RoundTrip(small.Get());
    const CPdfDictionary& dictionary = *back->AsDictionary();
    // Get() on the dictionary gives its session id; small.Get(), with a dot, is the raw pointer
    // held by the smart pointer.
    EXPECT_EQ(dictionary.Get(), small->Get());
    EXPECT_TRUE(dictionary.GetKeepUncompressed());
    EXPECT_FALSE(dictionary.IsHashTable());
    EXPECT_EQ(dictionary.GetCreator(), &m_creator);
    Tsl::CString key;
    // The keys are deliberately out of alphabetical order, so a reader that sorted them would be
    // noticed.
    const char* order[] = {"Z", "A", "M"};
    for (std::int32_t i = 0; i < 3; ++i) {
        dictionary.GetKeyAt(key, i);
        EXPECT_EQ(key, order[i]);
    }

    // A hash body stays one, even with few entries.
    Tsl::CPtr<CPdfDictionary> large = v.Dictionary();
    // The 31st key moves the dictionary to a hash body. Removing K0 to K28 then leaves only K29
    // and K30, a count at which a new dictionary would have an array body, so the kind of body has
    // to come from the stored form.
    for (int i = 0; i < 31; ++i)
        large->SetAt("K" + std::to_string(i), V::Int(i).Get());
    for (int i = 0; i < 29; ++i)
        large->RemoveKey("K" + std::to_string(i));
    Tsl::CPtr<CPdfValue> largeBack = RoundTrip(large.Get());
    EXPECT_TRUE(largeBack->AsDictionary()->IsHashTable());
    EXPECT_TRUE(largeBack->IsEqual(large.Get()));
}

TEST_F(ValueArchives, DictionaryFlagsRoundTripApart)
{
    // Runs through all eight combinations of the three flags; 5, for example, sets keep and made
    // but not signature. A flag stored in place of another would show up in one of them.
    for (int flags = 0; flags < 8; ++flags) {
        const bool keep = (flags & 1) != 0;
        const bool signature = (flags & 2) != 0;
        const bool made = (flags & 4) != 0;
        Tsl::CPtr<CPdfDictionary> dictionary = v.Dictionary({{"A", V::Int(1)}});
        dictionary->SetKeepUncompressed(keep);
        dictionary->SetWriteAsSignature(signature);
        dictionary->SetMadeForKind(made);
        Tsl::CPtr<CPdfValue> back = RoundTrip(dictionary.Get());
        EXPECT_EQ(back->AsDictionary()->GetKeepUncompressed(), keep);
        EXPECT_EQ(back->AsDictionary()->GetWriteAsSignature(), signature);
        EXPECT_EQ(back->AsDictionary()->IsMadeForKind(), made);
    }
    // The flag byte is the last byte of the form; other bits are damage.
    std::vector<unsigned char> bytes = Store(v.Dictionary().Get());
    // 0x08 is the first bit above the three flags, and it is refused, not ignored.
    bytes.back() = 0x08;
    ExpectCheckError([&] { Load(bytes); }, Tsl::ERR_BAD_ARCHIVE);
}

TEST_F(ValueArchives, NestedArraysRecordTheOuterArraysCreator)
{
    Tsl::CPtr<CPdfValue> back = RoundTrip(v.Array({v.Array({v.Dictionary(), v.Name("N")})}).Get());
    // A value made by name has no creator; what it rebuilds has none either.
    const CPdfArray& outer = *back->AsArray();
    EXPECT_EQ(outer.GetCreator(), nullptr);
    EXPECT_EQ(outer.GetAt(0)->AsArray()->GetCreator(), nullptr);
    EXPECT_EQ(outer.GetAt(0)->AsArray()->GetAt(1)->AsName()->GetCreator(), nullptr);
    // The dictionary names its creator itself.
    EXPECT_EQ(outer.GetAt(0)->AsArray()->GetAt(0)->AsDictionary()->GetCreator(), &m_creator);

    // An array of a creator that reads a form rebuilds its elements with it,
    // after letting go of what it held.
    Tsl::CMemoryFile file(u"values");
    {
        Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
        // Serialize is called directly on the array, without the creation by name that Load relies
        // on, so the reading side must bring an array of its own to fill.
        v.Array({v.Array({v.String("s")})})->Serialize(archive);
        archive.Close();
    }
    // Storing left the position at the end of the file, so it is rewound before the second archive
    // reads from it.
    file.Seek(0, Tsl::SEEK_FROM_START);
    Tsl::CPtr<CPdfArray> target = v.Array({V::Int(99)});
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Load);
    target->Serialize(archive);
    ASSERT_EQ(target->GetSize(), 1);
    // The old content, the integer 99, also had size 1, so the size alone proves nothing; finding
    // an array at index 0 shows that the element was replaced.
    const CPdfArray& rebuilt = *target->GetAt(0)->AsArray();
    EXPECT_EQ(rebuilt.GetCreator(), &m_creator);
    EXPECT_EQ(rebuilt.GetAt(0)->AsString()->GetCreator(), &m_creator);
}

TEST_F(ValueArchives, ValuesMadeByNameHaveNoCreator)
{
    for (const char16_t* name :
         {u"Quillon.CPdfNull", u"Quillon.CPdfObjRef", u"Quillon.CPdfDictionary", u"Quillon.CPdfArray",
          u"Quillon.CPdfString", u"Quillon.CPdfFloat", u"Quillon.CPdfInt", u"Quillon.CPdfName", u"Quillon.CPdfBool"}) {
        Tsl::CPtr<CPdfValue> value = Tsl::CreateObject<CPdfValue>(name);
        ASSERT_TRUE(value);
        Tsl::CPtr<CPdfValue> empty;
        m_creator.CreateValue(empty, value->GetType());
        // A reference is let off the comparison with an empty value; its target is checked by
        // itself after the loop, as -1.
        EXPECT_TRUE(value->IsEqual(empty.Get()) || value->GetType() == PdfValueObjRef);
        EXPECT_EQ(Tsl::GetRegisteredName(*value), Tsl::CUnicodeString(name));
    }
    EXPECT_EQ(Tsl::CreateObject<CPdfObjRef>(u"Quillon.CPdfObjRef")->GetTargetId(), -1);
}

// Each damage is found and reported as the archive error; nothing crashes.
TEST_F(ValueArchives, DamagedArchivesAreTheArchiveError)
{
    const std::vector<unsigned char> good =
        Store(v.Dictionary({{"Kids", v.Array({v.String("abc"), v.Name("N"), V::Real(1)})}}).Get());
    // Every truncation.
    for (std::size_t length = 0; length < good.size(); ++length) {
        // Lengths run from 0, an empty archive, to one byte short of the whole, so every prefix
        // has to be refused and none read as a smaller value.
        std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        ExpectCheckError([&] { Load(cut); }, Tsl::ERR_BAD_ARCHIVE);
    }
    // Every single-byte change either loads or is the archive error.
    for (std::size_t i = 0; i < good.size(); ++i) {
        // The masks turn over the lowest bit, the highest bit and all bits: 0x4B becomes 0x4A,
        // 0xCB and 0xB4.
        for (unsigned char flip : {0x01, 0x80, 0xFF}) {
            std::vector<unsigned char> bytes = good;
            bytes[i] ^= flip;
            // ExpectCheckError does not fit here because a changed byte can still form a valid
            // value, and loading without an exception is accepted.
            try {
                Load(bytes);
            } catch (Tsl::CException* e) {
                // The exception arrives as a pointer and goes to the holder first, since a failing
                // ASSERT_NE returns from the test at once.
                Tsl::CExceptionHolder holder(e);
                auto* check = dynamic_cast<Tsl::CCheckException*>(e);
                ASSERT_NE(check, nullptr) << "byte " << i;
                EXPECT_STREQ(check->GetError().GetId(), Tsl::ERR_BAD_ARCHIVE.GetId()) << "byte " << i;
            }
        }
    }
}

// The forms, written out by hand: a name with a negative count, an array
// element of an unknown kind, a dictionary value that is not a value, a
// dictionary naming a creator that is gone.
TEST_F(ValueArchives, HandMadeDamage)
{
    // The inner scope closes and ends the archive before the file's data is detached.
    auto archiveOf = [](auto&& write) {
        Tsl::CMemoryFile file(u"values");
        {
            Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
            write(archive);
            archive.Close();
        }
        return file.DetachData();
    };
    // Writes what comes before the fields of a form: the class name, then a small value of 0. Each
    // case then adds fields up to its damage.
    auto header = [](Tsl::CArchive& archive, const char16_t* name) {
        archive << Tsl::CUnicodeString(name);
        archive.WriteSmallValue(0u);
    };
    const std::vector<unsigned char> cases[] = {
        archiveOf([&](Tsl::CArchive& a) {
            header(a, u"Quillon.CPdfName");
            a << std::int32_t{-1};
        }),
        archiveOf([&](Tsl::CArchive& a) {
            header(a, u"Quillon.CPdfString");
            // Announces 1000000 bytes, but the archive ends right here.
            a << false << std::int32_t{1000000};
        }),
        archiveOf([&](Tsl::CArchive& a) {
            header(a, u"Quillon.CPdfArray");
            a << std::int32_t{1};
            a.WriteSmallValue(9u);
        }),
        archiveOf([&](Tsl::CArchive& a) {
            header(a, u"Quillon.CPdfArray");
            a << std::int32_t{-5};
        }),
        archiveOf([&](Tsl::CArchive& a) {
            header(a, u"Quillon.CPdfDictionary");
            a.WriteSmallValue(0u);
            // The session id comes first, then the number naming the creator, then the kind of
            // body. The later cases use kinds 0 and 1; 2 is neither.
            a << std::int64_t{1} << std::uint64_t{0};
            a.WriteSmallValue(2u);
        }),
        archiveOf([&](Tsl::CArchive& a) {
            header(a, u"Quillon.CPdfDictionary");
            a.WriteSmallValue(0u);
            a << std::int64_t{1} << std::uint64_t{0xFFFFFFFFFFFFull};
        }),
        archiveOf([&](Tsl::CArchive& a) {
            header(a, u"Quillon.CPdfDictionary");
            a.WriteSmallValue(0u);
            a << std::int64_t{1} << std::uint64_t{0};
            a.WriteSmallValue(0u);
            a << std::int32_t{1} << Tsl::CString("K");
            // This object can be created by name but is not a CPdfValue. The last case puts the
            // same class at the top level instead of inside a dictionary.
            a.WriteObject(Tsl::CreateObject(u"Quillon.CPdfNullImpl").Get());
        }),
        archiveOf([&](Tsl::CArchive& a) {
            header(a, u"Quillon.CPdfDictionary");
            a.WriteSmallValue(0u);
            a << std::int64_t{1} << std::uint64_t{0};
            a.WriteSmallValue(1u);
            // A count of two thousand million with no entries after it: the reader must not take
            // room on the strength of the count alone.
            a << std::int32_t{2000000000};
        }),
        archiveOf([&](Tsl::CArchive& a) {
            header(a, u"Quillon.CPdfDictionary");
            a.WriteSmallValue(0u);
            a << std::int64_t{1} << std::uint64_t{0};
            a.WriteSmallValue(0u);
            // Both entries and the closing flag are complete, but the key "K" comes twice. SetAt
            // would let the later value replace the earlier one; the reader refuses the form.
            a << std::int32_t{2} << Tsl::CString("K");
            a.WriteObject(CPdfNull::Create().Get());
            a << Tsl::CString("K");
            a.WriteObject(CPdfNull::Create().Get());
            a << false;
        }),
        archiveOf([&](Tsl::CArchive& a) { a << Tsl::CUnicodeString(u"Quillon.CPdfNullImpl") << std::uint8_t{0}; }),
    };
    for (const auto& bytes : cases)
        ExpectCheckError([&] { Load(bytes); }, Tsl::ERR_BAD_ARCHIVE);
}

TEST_F(ValueArchives, DeepNestingIsRefusedNotOverflowed)
{
    constexpr int Depth = 100000;
    Tsl::CMemoryFile file(u"values");
    {
        Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
        archive << Tsl::CUnicodeString(u"Quillon.CPdfArray");
        // Each turn writes an array of one element and announces that element as another array, so
        // every turn lies one level deeper. The loop builds the bytes without any nested values in
        // memory.
        for (int i = 0; i < Depth; ++i) {
            archive.WriteSmallValue(0u);
            archive << std::int32_t{1};
            archive.WriteSmallValue(static_cast<std::uint32_t>(PdfValueArray));
        }
        archive.Close();
    }
    ExpectCheckError([&] { Load(file.DetachData()); }, Tsl::ERR_BAD_ARCHIVE);

    // The depth limit must leave room for this: an empty array wrapped 500 times, 501 arrays in
    // all, still has to load.
    Tsl::CPtr<CPdfValue> nested = v.Array();
    for (int i = 0; i < 500; ++i)
        nested = v.Array({nested});
    EXPECT_TRUE(RoundTrip(nested.Get())->IsEqual(nested.Get()));
}

TEST_F(ValueArchives, DictionaryKeysOfEveryLengthRoundTrip)
{
    // Fifteen and sixteen bytes lie on the two sides of the border between keys kept inside an
    // entry and keys kept apart. The key with a zero byte is given its length, as it would
    // otherwise end after "N".
    const std::string keys[] = {"", "FifteenBytesKey", "SixteenBytesKey!", std::string(200, 'L'),
                                std::string("N\0ll", 4)};
    Tsl::CPtr<CPdfDictionary> dictionary = v.Dictionary();
    // Each value is the length of its key (0, 15, 16, 200 and 4), all different, so values swapped
    // between keys would be noticed.
    for (const std::string& key : keys)
        dictionary->SetAt(Tsl::CString(key), V::Int(static_cast<std::int64_t>(key.size())).Get());
    Tsl::CPtr<CPdfValue> back = RoundTrip(dictionary.Get());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqual(dictionary.Get()));
    Tsl::CString key;
    // Comparing by position also checks that the order of the keys survived.
    for (std::int32_t i = 0; i < dictionary->GetCount(); ++i) {
        dictionary->GetKeyAt(key, i);
        Tsl::CString backKey;
        back->AsDictionary()->GetKeyAt(backKey, i);
        EXPECT_EQ(backKey, key) << i;
    }
}

TEST_F(ValueArchives, IntegersReadBackLeaveTheSharedOnesAlone)
{
    // Reading an integer fills a fresh cell: the shared cell of the same
    // value, and those of other values, keep what they hold.
    Tsl::CPtr<CPdfInt> five = CPdfInt::Create(5);
    Tsl::CPtr<CPdfInt> zero = CPdfInt::Create(0);
    Tsl::CPtr<CPdfValue> back = RoundTrip(v.Array({V::Int(5), V::Int(-3), V::Int(1 << 30)}).Get());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqual(v.Array({V::Int(5), V::Int(-3), V::Int(1 << 30)}).Get()));
    EXPECT_EQ(five->GetValue(), 5);
    EXPECT_EQ(zero->GetValue(), 0);
    // Asks for the values anew after the load. Had the reader written -3 into the shared cell of
    // 0, Create(0) would now give -3.
    EXPECT_EQ(CPdfInt::Create(0)->GetValue(), 0);
    EXPECT_EQ(CPdfInt::Create(-3)->GetValue(), -3);
}

} // namespace
