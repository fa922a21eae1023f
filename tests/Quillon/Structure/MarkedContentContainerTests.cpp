// The marked-content entries and stacks of high-level items: MCIDs, equality,
// copies that share or do not share, and their archive forms.
#include "ArchiveTestSupport.h"
#include "ErrorTestSupport.h"
#include "Structure/MarkedContentContainer.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace HC = HighlevelContent;
using Quillon::IPdfValue;

Tsl::CPtr<Quillon::IPdfDict> NewDict()
{
    return Tsl::CreateObject<Quillon::IPdfDict>(u"Quillon.CPdfDictImpl");
}

Tsl::CPtr<IPdfValue> NewName(const char* text)
{
    Tsl::CPtr<Quillon::IPdfName> name = Tsl::CreateObject<Quillon::IPdfName>(u"Quillon.CPdfNameImpl");
    name->SetName(text);
    return name;
}

Tsl::CPtr<IPdfValue> NewReal(double value)
{
    Tsl::CPtr<Quillon::IPdfFloat> real = Tsl::CreateObject<Quillon::IPdfFloat>(u"Quillon.CPdfFloatImpl");
    real->SetValue(value);
    return real;
}

Tsl::CPtr<IPdfValue> NewText(const char16_t* text)
{
    Tsl::CPtr<Quillon::IPdfString> string = Tsl::CreateObject<Quillon::IPdfString>(u"Quillon.CPdfStringImpl");
    string->SetText(text);
    return string;
}

Tsl::CPtr<HC::IMarkedContentItem> Entry(const char* tag, const IPdfValue* properties = nullptr, bool point = false)
{
    return Tsl::MakeObject<HC::CMarkedContentItem>(Tsl::CString(tag), properties, point);
}

Tsl::CPtr<HC::IMarkedContentItems> Stack(std::initializer_list<Tsl::CPtr<HC::IMarkedContentItem>> entries,
                                         std::int32_t key = -1)
{
    Tsl::CPtr<HC::IMarkedContentItems> stack = Tsl::MakeObject<HC::CMarkedContentItems>();
    for (const auto& entry : entries)
        stack->Add(entry);
    stack->SetFormStructParents(key);
    return stack;
}

TEST(MarkedContentItem, CreatedByNameAreEmpty)
{
    Tsl::CPtr<HC::IMarkedContentItem> entry = Tsl::CreateObject<HC::IMarkedContentItem>(HC::MarkedContentItemClassName);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetTag().Std(), "");
    EXPECT_FALSE(entry->GetProperties());
    EXPECT_FALSE(entry->IsPoint());
    Tsl::CPtr<HC::IMarkedContentItems> stack =
        Tsl::CreateObject<HC::IMarkedContentItems>(HC::MarkedContentItemsClassName);
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->GetFormStructParents(), -1);
    EXPECT_EQ(stack->GetSize(), 0);
    EXPECT_TRUE(stack->IsEmpty());
}

TEST(MarkedContentItem, McidIsReadOnlyFromAnIntegerInADictionary)
{
    Tsl::CPtr<Quillon::IPdfDict> without = NewDict();
    without->SetValue("Lang", NewName("en").Get());
    Tsl::CPtr<Quillon::IPdfDict> real = NewDict();
    real->SetValue("MCID", NewReal(3.0).Get());
    Tsl::CPtr<Quillon::IPdfDict> text = NewDict();
    text->SetValue("MCID", NewText(u"3").Get());
    Tsl::CPtr<Quillon::IPdfDict> integer = NewDict();
    integer->SetInt("MCID", 3);
    struct Row {
        const char* what;
        Tsl::CPtr<IPdfValue> properties;
        int mcid;
    } rows[] = {
        {"none", nullptr, -1},         {"a name", NewName("P1"), -1}, {"no MCID", without, -1},
        {"MCID real", real, -1},       {"MCID string", text, -1},     {"MCID integer", integer, 3},
    };
    for (const Row& row : rows) {
        Tsl::CPtr<HC::CMarkedContentItem> entry = Tsl::MakeObject<HC::CMarkedContentItem>();
        entry->SetProperties(row.properties.Get());
        EXPECT_EQ(entry->GetMCID(), row.mcid) << row.what;
    }
}

TEST(MarkedContentItem, SetMcidReplacesANameAndKeepsDictionaryKeys)
{
    Tsl::CPtr<HC::IMarkedContentItem> named = Entry("P", NewName("P1").Get());
    named->SetMCID(7);
    auto* dict = dynamic_cast<Quillon::IPdfDict*>(named->GetProperties().Get());
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->GetCount(), 1);
    EXPECT_EQ(named->GetMCID(), 7);

    Tsl::CPtr<Quillon::IPdfDict> inline_ = NewDict();
    inline_->SetValue("Lang", NewName("en").Get());
    inline_->SetInt("MCID", 2);
    Tsl::CPtr<HC::CMarkedContentItem> entry = Tsl::MakeObject<HC::CMarkedContentItem>();
    entry->SetProperties(inline_.Get());
    entry->SetMCID(7);
    EXPECT_EQ(inline_->GetCount(), 2); // the shared dictionary itself, MCID replaced
    EXPECT_EQ(entry->GetMCID(), 7);
    EXPECT_TRUE(inline_->GetValue("Lang"));

    Tsl::CPtr<HC::IMarkedContentItem> bare = Entry("Span");
    bare->SetMCID(0);
    EXPECT_EQ(bare->GetMCID(), 0);
}

TEST(MarkedContentItem, EqualityComparesPropertiesTagsAndFlags)
{
    Tsl::CPtr<Quillon::IPdfDict> a = NewDict();
    a->SetInt("MCID", 1);
    Tsl::CPtr<Quillon::IPdfDict> b = NewDict();
    b->SetInt("MCID", 1);
    struct Row {
        const char* what;
        Tsl::CPtr<HC::IMarkedContentItem> left, right;
        bool equal;
    } rows[] = {
        {"no properties", Entry("P"), Entry("P"), true},
        {"point and sequence", Entry("P", nullptr, true), Entry("P"), false},
        {"case of the tag", Entry("Span"), Entry("span"), false},
        {"tag length", Entry("P"), Entry("PP"), false},
        {"equal dictionaries", Entry("P", a.Get()), Entry("P", b.Get()), true},
        {"null and a dictionary", Entry("P"), Entry("P", a.Get()), false},
        {"dictionary and a name", Entry("P", a.Get()), Entry("P", NewName("P1").Get()), false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.left->IsEqual(row.right.Get()), row.equal) << row.what;
        EXPECT_EQ(row.right->IsEqual(row.left.Get()), row.equal) << row.what;
    }
}

TEST(MarkedContentItem, CloneCopiesTheDictionaryDeeply)
{
    Tsl::CPtr<Quillon::IPdfDict> properties = NewDict();
    properties->SetInt("MCID", 4);
    Tsl::CPtr<HC::IMarkedContentItem> entry = Entry("P", properties.Get(), true);
    Tsl::CPtr<HC::IMarkedContentItem> copy = entry->Clone();
    EXPECT_TRUE(copy->IsEqual(entry.Get()));
    EXPECT_TRUE(copy->IsPoint());
    copy->SetMCID(9);
    EXPECT_EQ(entry->GetMCID(), 4);
    EXPECT_EQ(copy->GetMCID(), 9);
    // The constructor copied the caller's dictionary as well.
    properties->SetInt("MCID", 5);
    EXPECT_EQ(entry->GetMCID(), 4);
}

TEST(MarkedContentItems, EqualityNeedsSizesKeysAndEntries)
{
    Tsl::CPtr<HC::IMarkedContentItems> stack = Stack({Entry("P"), Entry("Span")}, 3);
    EXPECT_TRUE(stack->IsEqual(Stack({Entry("P"), Entry("Span")}, 3).Get()));
    EXPECT_FALSE(stack->IsEqual(Stack({Entry("P"), Entry("Span")}, 4).Get()));
    EXPECT_FALSE(stack->IsEqual(Stack({Entry("P")}, 3).Get()));
    EXPECT_FALSE(stack->IsEqual(Stack({Entry("P"), Entry("Figure")}, 3).Get()));
    EXPECT_FALSE(stack->IsEqual(nullptr));
}

TEST(MarkedContentItems, CloneCopiesAndInsertArrayShares)
{
    Tsl::CPtr<HC::IMarkedContentItems> stack = Stack({Entry("P"), Entry("Span")}, 2);
    Tsl::CPtr<HC::IMarkedContentItems> copy = stack->Clone();
    EXPECT_TRUE(copy->IsEqual(stack.Get()));
    EXPECT_NE(copy->GetAt(0), stack->GetAt(0));
    copy->GetAt(0)->SetTag("H1");
    EXPECT_EQ(stack->GetAt(0)->GetTag().Std(), "P");

    Tsl::CPtr<HC::IMarkedContentItems> other = Stack({Entry("Div")});
    other->InsertArrayAt(stack.Get(), 1);
    ASSERT_EQ(other->GetSize(), 3);
    EXPECT_EQ(other->GetAt(1), stack->GetAt(0));
    other->GetAt(2)->SetTag("Em");
    EXPECT_EQ(stack->GetAt(1)->GetTag().Std(), "Em");

    stack->InsertArrayAt(stack.Get(), 1);
    ASSERT_EQ(stack->GetSize(), 4);
    EXPECT_EQ(stack->GetAt(1), stack->GetAt(0));
    EXPECT_EQ(stack->GetAt(2), stack->GetAt(3));

    stack->DeleteAt(0);
    EXPECT_EQ(stack->GetSize(), 3);
    stack->DeleteAll();
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->GetFormStructParents(), 2);
}

TEST(MarkedContentItems, BrokenPreconditionsAreInternalErrors)
{
    Tsl::CPtr<HC::IMarkedContentItems> stack = Stack({Entry("P")});
    ErrorTest::ExpectInternalError([&] { stack->GetAt(1); });
    ErrorTest::ExpectInternalError([&] { stack->GetAt(-1); });
    ErrorTest::ExpectInternalError([&] { stack->InsertAt(nullptr, 0); });
    ErrorTest::ExpectInternalError([&] { stack->InsertAt(Entry("P"), 2); });
    ErrorTest::ExpectInternalError([&] { stack->InsertArrayAt(nullptr, 0); });
    ErrorTest::ExpectInternalError([&] { stack->DeleteAt(1); });
    EXPECT_EQ(stack->GetSize(), 1);
}

TEST(MarkedContentItems, ArchiveRoundTrip)
{
    Tsl::CPtr<Quillon::IPdfDict> properties = NewDict();
    properties->SetInt("MCID", 12);
    Tsl::CPtr<HC::IMarkedContentItems> stack =
        Stack({Entry("Artifact", NewName("P0").Get()), Entry("P", properties.Get()), Entry("Pt", nullptr, true)}, 8);
    Tsl::CPtr<HC::IMarkedContentItems> loaded = ArchiveTest::RoundTrip<HC::IMarkedContentItems>(stack.Get());
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsEqual(stack.Get()));
    EXPECT_EQ(loaded->GetAt(1)->GetMCID(), 12);
    EXPECT_TRUE(loaded->GetAt(2)->IsPoint());
    EXPECT_EQ(loaded->GetFormStructParents(), 8);
}

// The body of a stack: version 0, form key, count, then the entries.
std::vector<unsigned char> StackBody(std::int32_t count, const std::vector<unsigned char>& entries)
{
    std::vector<unsigned char> bytes{0, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(count) >> (8 * i)));
    bytes.insert(bytes.end(), entries.begin(), entries.end());
    return bytes;
}

TEST(MarkedContentItems, DamagedArchivesAreArchiveErrors)
{
    Tsl::CPtr<HC::CMarkedContentItems> stack = Tsl::MakeObject<HC::CMarkedContentItems>();
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*stack, StackBody(-1, {})); });
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*stack, StackBody(1000000, {})); });
    // A stored object of another class in an entry's place.
    Tsl::CPtr<HC::IMarkedContentItems> inner = Stack({});
    std::vector<unsigned char> wrong = ArchiveTest::Store(inner.Get());
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*stack, StackBody(1, wrong)); });

    // A point byte other than 0 or 1.
    Tsl::CPtr<HC::CMarkedContentItem> entry = Tsl::MakeObject<HC::CMarkedContentItem>();
    std::vector<unsigned char> body = ArchiveTest::StoreBody(*entry);
    body.back() = 2;
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*entry, body); });
}

TEST(MarkedContentItems, ANullEntryReadsBackAsNull)
{
    // The null marker is the empty class name.
    Tsl::CPtr<HC::CMarkedContentItems> stack = Tsl::MakeObject<HC::CMarkedContentItems>();
    std::vector<unsigned char> nullEntry = ArchiveTest::Store(nullptr);
    ArchiveTest::LoadBody(*stack, StackBody(1, nullEntry));
    ASSERT_EQ(stack->GetSize(), 1);
    EXPECT_EQ(stack->GetAt(0), nullptr);
    EXPECT_EQ(stack->GetFormStructParents(), -1);
}

} // namespace
