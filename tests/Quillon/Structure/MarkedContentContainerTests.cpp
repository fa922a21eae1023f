// The marked-content entries and stacks of high-level items: MCIDs, equality,
// copies that share or do not share, and their archive forms.
#include "ArchiveTestSupport.h"
#include "ErrorTestSupport.h"
#include "Structure/MarkedContentContainer.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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

// The constructor copies the properties it is given, so one dictionary may serve several entries.
// Null makes an entry without properties.
Tsl::CPtr<HC::IMarkedContentItem> Entry(const char* tag, const IPdfValue* properties = nullptr, bool point = false)
{
    return Tsl::MakeObject<HC::CMarkedContentItem>(Tsl::CString(tag), properties, point);
}

// A key of -1 stands for no form key and is also what a new stack has, so leaving the argument out
// changes nothing.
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
    // 3.0 has the value of an integer but not the type. The MCID is read by type, so this row
    // expects -1, the same as for no properties at all.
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
    // A name has no room for an MCID, so it gives way to a new dictionary. The count of 1 below
    // shows that nothing but the MCID is in it.
    named->SetMCID(7);
    auto* dict = dynamic_cast<Quillon::IPdfDict*>(named->GetProperties().Get());
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->GetCount(), 1);
    EXPECT_EQ(named->GetMCID(), 7);

    Tsl::CPtr<Quillon::IPdfDict> inline_ = NewDict();
    inline_->SetValue("Lang", NewName("en").Get());
    inline_->SetInt("MCID", 2);
    Tsl::CPtr<HC::CMarkedContentItem> entry = Tsl::MakeObject<HC::CMarkedContentItem>();
    // Unlike the constructor, SetProperties keeps the caller's dictionary itself. SetMCID
    // therefore writes into inline_, where 2 becomes 7 and Lang stays, and the count remains 2.
    entry->SetProperties(inline_.Get());
    entry->SetMCID(7);
    EXPECT_EQ(inline_->GetCount(), 2); // the shared dictionary itself, MCID replaced
    EXPECT_EQ(entry->GetMCID(), 7);
    EXPECT_TRUE(inline_->GetValue("Lang"));

    Tsl::CPtr<HC::IMarkedContentItem> bare = Entry("Span");
    // An entry without properties gets its dictionary from SetMCID. 0 is a valid MCID and must not
    // be taken for none, which reads as -1.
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
    // And what it holds: a dictionary inside an array inside the properties.
    Tsl::CPtr<Quillon::IPdfDict> held = NewDict();
    held->SetInt("Depth", 1);
    Tsl::CPtr<Quillon::IPdfArray> array = Tsl::CreateObject<Quillon::IPdfArray>(u"Quillon.CPdfArrayImpl");
    array->InsertAt(held.Get(), 0);
    properties->SetValue("Held", array.Get());
    Tsl::CPtr<HC::IMarkedContentItem> holder = Entry("P", properties.Get());
    Tsl::CPtr<HC::IMarkedContentItem> second = holder->Clone();
    // Walks from the properties through Held and its first element to the innermost dictionary.
    // The reference casts throw on a wrong type, so a broken structure cannot pass unseen. The
    // pointer is not counted and is good while the entry keeps the dictionary.
    const auto depthOf = [](HC::IMarkedContentItem& of) {
        auto& dict = dynamic_cast<Quillon::IPdfDict&>(*of.GetProperties());
        auto& list = dynamic_cast<Quillon::IPdfArray&>(*dict.GetValue("Held"));
        return &dynamic_cast<Quillon::IPdfDict&>(*list.GetAt(0));
    };
    // The stamp is taken before the edits. Reading Depth through holder afterwards must not move
    // it, while the edit in the copy, two levels below its properties, must give the copy a later
    // one.
    const std::int64_t stamp = Quillon::EditStampOf(holder.Get());
    depthOf(*second)->SetInt("Depth", 2);
    held->SetInt("Depth", 3);
    // There are three dictionaries by now: the caller's reads 3, the copy's 2, and the holder's
    // keeps the 1 it was made with. A level still shared would show 2 or 3 here.
    EXPECT_EQ(dynamic_cast<Quillon::IPdfInt&>(*depthOf(*holder)->GetValue("Depth")).GetValue(), 1);
    EXPECT_EQ(dynamic_cast<Quillon::IPdfInt&>(*depthOf(*second)->GetValue("Depth")).GetValue(), 2);
    EXPECT_EQ(Quillon::EditStampOf(holder.Get()), stamp);
    EXPECT_GT(Quillon::EditStampOf(second.Get()), stamp);
}

TEST(MarkedContentItems, EqualityNeedsSizesKeysAndEntries)
{
    Tsl::CPtr<HC::IMarkedContentItems> stack = Stack({Entry("P"), Entry("Span")}, 3);
    EXPECT_TRUE(stack->IsEqual(Stack({Entry("P"), Entry("Span")}, 3).Get()));
    // From here on one thing differs at a time: the key, the number of entries, the tag of the
    // last entry. Null compares as unequal and is no error.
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
    // The pointers differ although the stacks are equal: a clone gives out entries of its own,
    // which is why the new tag stays with the copy.
    EXPECT_NE(copy->GetAt(0), stack->GetAt(0));
    copy->GetAt(0)->SetTag("H1");
    EXPECT_EQ(stack->GetAt(0)->GetTag().Std(), "P");

    Tsl::CPtr<HC::IMarkedContentItems> other = Stack({Entry("Div")});
    // The entries go in after Div, giving Div P Span, and are the very objects that stack holds.
    // An edit through either stack shows in both, and index 2 here is index 1 there.
    other->InsertArrayAt(stack.Get(), 1);
    ASSERT_EQ(other->GetSize(), 3);
    EXPECT_EQ(other->GetAt(1), stack->GetAt(0));
    other->GetAt(2)->SetTag("Em");
    EXPECT_EQ(stack->GetAt(1)->GetTag().Std(), "Em");

    // A stack may be inserted into itself. P Em with P Em put in at 1 gives P P Em Em, so 0 and 1
    // are one object, as are 2 and 3. The entries to insert have to be settled before the stack
    // changes, or the added ones would be read too.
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
    // Valid indices run from 0 to size - 1 for reading and deleting, and up to size for inserting.
    // With one entry, 1 is too far for GetAt and DeleteAt, and 2 for InsertAt.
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
    // The count goes in with its lowest byte first: 1000000 is 0xF4240 and becomes 40 42 0F 00.
    // The cast to unsigned comes before the shift, so that -1 gives four FF bytes.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(count) >> (8 * i)));
    bytes.insert(bytes.end(), entries.begin(), entries.end());
    return bytes;
}

TEST(MarkedContentItems, DamagedArchivesAreArchiveErrors)
{
    Tsl::CPtr<HC::CMarkedContentItems> stack = Tsl::MakeObject<HC::CMarkedContentItems>();
    // Neither count can be true: one is negative, the other promises a million entries with no
    // bytes after it. Loading has to stop with the archive error instead of relying on the number.
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*stack, StackBody(-1, {})); });
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), [&] { ArchiveTest::LoadBody(*stack, StackBody(1000000, {})); });
    // A stored object of another class in an entry's place.
    Tsl::CPtr<HC::IMarkedContentItems> inner = Stack({});
    // The stored object is sound in itself, but it is a stack where an entry is expected, so it is
    // the class that has to be refused.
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
    // The null entry keeps its place and counts in the size, although InsertAt refuses null. Code
    // that walks a loaded stack has to expect it.
    EXPECT_EQ(stack->GetAt(0), nullptr);
    EXPECT_EQ(stack->GetFormStructParents(), -1);
}

// ---------------------------------------------------------------------------
// Copies of a stack that the interpreter fills: each copy and the stack
// itself stay apart, whatever is edited through one of them.

// The stack as a reader sees it: form key, then each entry's tag, MCID,
// Lang key of its dictionary and of the dictionary it holds, and point flag. Read through a copy, so that
// reading leaves the stack as it was held.
std::string Describe(HC::IMarkedContentItems& held)
{
    // GetAt hands out an entry that the caller may edit, and so ends the sharing of the stack's
    // entries. The clone takes that effect in place of held.
    Tsl::CPtr<HC::IMarkedContentItems> stack = held.Clone();
    std::string text = std::to_string(stack->GetFormStructParents());
    for (std::int32_t i = 0; i < stack->GetSize(); ++i) {
        HC::IMarkedContentItem* entry = stack->GetAt(i);
        text += " " + entry->GetTag().Std() + ":" + std::to_string(entry->GetMCID());
        if (auto* dict = dynamic_cast<Quillon::IPdfDict*>(entry->GetProperties().Get())) {
            // A name as properties, a missing key or a value of another type gives a null cast and
            // adds nothing to the text.
            if (auto* lang = dynamic_cast<Quillon::IPdfName*>(dict->GetValue("Lang").Get()))
                text += ":" + lang->GetName().Std();
            if (auto* held = dynamic_cast<Quillon::IPdfDict*>(dict->GetValue("Held").Get()))
                if (auto* lang = dynamic_cast<Quillon::IPdfName*>(held->GetValue("Lang").Get()))
                    text += ":held " + lang->GetName().Std();
        }
        text += entry->IsPoint() ? ":pt" : "";
    }
    return text;
}

Tsl::CPtr<IPdfValue> Properties(int mcid)
{
    // The dictionaries are new on each call, so two entries made with the same MCID share no value
    // from the start. A change that turns up in both must come from the stacks.
    Tsl::CPtr<Quillon::IPdfDict> dict = NewDict();
    dict->SetInt("MCID", mcid);
    dict->SetValue("Lang", NewName("en").Get());
    Tsl::CPtr<Quillon::IPdfDict> held = NewDict();
    held->SetValue("Lang", NewName("en").Get());
    dict->SetValue("Held", held.Get());
    return dict;
}

// The interpreter's stack and the copies it hands out on the way: pushes of
// P0 .. P4 (each with a dictionary holding its MCID), with a copy taken at
// depth 0, after P0, after P2 and after P4, and the last copy's own copy.
struct TCopies {
    Tsl::CPtr<HC::CMarkedContentItems> live = Tsl::MakeObject<HC::CMarkedContentItems>();
    // Index 0 is the copy at depth 0, 1 at depth 1, 2 at depth 3, 3 at depth 5, and 4 the copy of
    // copy 3. The tests pick the copies by these numbers.
    std::vector<Tsl::CPtr<HC::IMarkedContentItems>> copies;
    // The text of copy i is at index i, and one more at the end belongs to the live stack, hence
    // seen.back() for it.
    std::vector<std::string> seen;

    TCopies()
    {
        copies.push_back(live->Clone());
        for (int i = 0; i < 5; ++i) {
            live->Push(Tsl::CString("P" + std::to_string(i)), Properties(i).Get(), i == 4);
            if (i % 2 == 0)
                copies.push_back(live->Clone());
        }
        // The key is set before the last copy is made, so copies 3 and 4 both have 6 while the
        // live stack stays at -1.
        copies.back()->SetFormStructParents(6);
        copies.push_back(copies.back()->Clone());
        for (const auto& copy : copies)
            seen.push_back(Describe(*copy));
        seen.push_back(Describe(*live));
    }
    // Every stack but those edited reads as before.
    void ExpectOthersUnchanged(std::vector<std::size_t> edited, const std::string& what)
    {
        // The list of edited copies must not be empty, as the failure message reads its first
        // element.
        for (std::size_t i = 0; i < copies.size(); ++i) {
            if (std::find(edited.begin(), edited.end(), i) != edited.end())
                continue;
            EXPECT_EQ(Describe(*copies[i]), seen[i]) << what << ", copy " << i << " after copy " << edited[0];
        }
        EXPECT_EQ(Describe(*live), seen.back()) << what << ", the live stack";
    }
};

TEST(MarkedContentItems, AnEditOfOneCopyLeavesEveryOtherAsItWas)
{
    using TEdit = std::function<void(HC::IMarkedContentItems&, std::int32_t)>;
    // Whether the edit applies to an empty stack, at index 0.
    const struct {
        const char* what;
        TEdit edit;
        bool onEmpty;
    } edits[] = {
        {"tag", [](HC::IMarkedContentItems& s, std::int32_t i) { s.GetAt(i)->SetTag("H1"); }, false},
        {"MCID", [](HC::IMarkedContentItems& s, std::int32_t i) { s.GetAt(i)->SetMCID(77); }, false},
        {"properties replaced",
         [](HC::IMarkedContentItems& s, std::int32_t i) { s.GetAt(i)->SetProperties(nullptr); }, false},
        {"properties edited in place",
         [](HC::IMarkedContentItems& s, std::int32_t i) {
             // The edit goes through the dictionary, with no setter of the stack or the entry that
             // could make a copy in time. GetAt and GetProperties must therefore have handed out
             // objects that belong to this copy alone.
             auto* dict = dynamic_cast<Quillon::IPdfDict*>(s.GetAt(i)->GetProperties().Get());
             ASSERT_NE(dict, nullptr);
             dict->SetValue("Lang", NewName("de").Get());
             dict->SetInt("MCID", 88);
         },
         false},
        {"a dictionary the properties hold, edited in place",
         [](HC::IMarkedContentItems& s, std::int32_t i) {
             auto* dict = dynamic_cast<Quillon::IPdfDict*>(s.GetAt(i)->GetProperties().Get());
             ASSERT_NE(dict, nullptr);
             auto* held = dynamic_cast<Quillon::IPdfDict*>(dict->GetValue("Held").Get());
             ASSERT_NE(held, nullptr);
             held->SetValue("Lang", NewName("fr").Get());
         },
         false},
        {"point flag",
         [](HC::IMarkedContentItems& s, std::int32_t i) { s.GetAt(i)->SetPoint(!s.GetAt(i)->IsPoint()); }, false},
        {"insert", [](HC::IMarkedContentItems& s, std::int32_t i) { s.InsertAt(Entry("New"), i); }, true},
        {"delete", [](HC::IMarkedContentItems& s, std::int32_t i) { s.DeleteAt(i); }, false},
        {"form key", [](HC::IMarkedContentItems& s, std::int32_t) { s.SetFormStructParents(41); }, true},
        {"delete all", [](HC::IMarkedContentItems& s, std::int32_t) { s.DeleteAll(); }, false},
        {"itself inserted", [](HC::IMarkedContentItems& s, std::int32_t i) { s.InsertArrayAt(&s, i); }, false},
    };
    for (const auto& edit : edits) {
        // The copies at depth 0, 1 and 3, the deepest and the deepest's copy.
        for (std::size_t edited = 0; edited < 5; ++edited) {
            const std::int32_t size = TCopies().copies[edited]->GetSize();
            if (size == 0 && !edit.onEmpty)
                continue;
            // The first, a middle and the last entry.
            for (std::int32_t at : {0, size / 2, std::max(size - 1, 0)}) {
                // The stacks are new for each edit, so none sees the work of an earlier one. Size
                // 5 gives the indices 0, 2 and 4; sizes 1 and 0 give 0 three times.
                TCopies copies;
                HC::IMarkedContentItems& target = *copies.copies[edited];
                const std::string before = Describe(target);
                edit.edit(target, at);
                const std::string what = std::string(edit.what) + " at " + std::to_string(at);
                // Without this check an edit that did nothing would pass, since the other stacks
                // would be unchanged as well.
                EXPECT_NE(Describe(target), before) << what << " of copy " << edited;
                copies.ExpectOthersUnchanged({edited}, what);
            }
        }
    }
}

TEST(MarkedContentItems, AnotherCopyInsertedSharesNothingWithTheRest)
{
    TCopies copies;
    // The deepest copy's entries put into the middle one, then edited there.
    HC::IMarkedContentItems& middle = *copies.copies[2];
    // P0 P1 P2 becomes P0, then P0 to P4 of copy 3, then P1 P2: eight entries.
    middle.InsertArrayAt(copies.copies[3].Get(), 1);
    ASSERT_EQ(middle.GetSize(), 8);
    EXPECT_EQ(middle.GetAt(1), copies.copies[3]->GetAt(0)); // the same entries, as inserted
    // Inserting shares the entries between the two stacks of the call, so the tag shows in copy 3.
    // Copies 0, 1 and 4 and the live stack came from the same pushes and must not follow.
    middle.GetAt(1)->SetTag("Moved");
    EXPECT_EQ(copies.copies[3]->GetAt(0)->GetTag().Std(), "Moved");
    for (std::size_t i : {0u, 1u, 4u})
        EXPECT_EQ(Describe(*copies.copies[i]), copies.seen[i]) << i;
    EXPECT_EQ(Describe(*copies.live), copies.seen.back());
}

TEST(MarkedContentItems, TwoCopiesOfOneRunEditedApart)
{
    TCopies copies;
    HC::IMarkedContentItems& first = *copies.copies[3];
    HC::IMarkedContentItems& second = *copies.copies[4];
    // Both copies read the same five entries until one is edited. The edits hit the same index in
    // turn, so each copy has to end up with entries of its own.
    first.GetAt(2)->SetTag("First");
    second.GetAt(2)->SetTag("Second");
    second.GetAt(0)->SetMCID(50);
    EXPECT_EQ(first.GetAt(2)->GetTag().Std(), "First");
    EXPECT_EQ(second.GetAt(2)->GetTag().Std(), "Second");
    EXPECT_EQ(first.GetAt(0)->GetMCID(), 0);
    EXPECT_EQ(second.GetAt(0)->GetMCID(), 50);
    copies.ExpectOthersUnchanged({3, 4}, "two edited");
}

TEST(MarkedContentItems, PushesAndPopsLeaveTheCopiesAsTheyWere)
{
    TCopies copies;
    HC::CMarkedContentItems& live = *copies.live;
    // Two deletions at the top leave P0 P1 P2. Q, OC and R then go to 3, 4 and 5, where the copies
    // at depth 5 must still have P3 and P4.
    live.DeleteAt(live.GetSize() - 1);
    live.DeleteAt(live.GetSize() - 1);
    live.Push("Q", Properties(9).Get(), false);
    // The returned entry is kept so that FindLast can look it up later, after R has been pushed
    // above it.
    const Tsl::CPtr<const HC::IMarkedContentItem> optional = live.Push("OC", NewName("G1").Get(), false);
    live.Push("R", nullptr, true);
    EXPECT_TRUE(live.IsLastPoint());
    // An entry below the top taken out, as a form's optional content may be.
    EXPECT_EQ(live.FindLast(optional.Get()), 4);
    live.DeleteAt(live.FindLast(optional.Get()));
    EXPECT_EQ(live.FindLast(optional.Get()), -1);
    // OC is gone and R has moved down into its place. R has no properties, so it prints MCID -1
    // and no Lang.
    EXPECT_EQ(Describe(live), "-1 P0:0:en:held en P1:1:en:held en P2:2:en:held en Q:9:en:held en R:-1:pt");
    for (std::size_t i = 0; i < copies.copies.size(); ++i)
        EXPECT_EQ(Describe(*copies.copies[i]), copies.seen[i]) << i;
    EXPECT_EQ(copies.seen[3], "6 P0:0:en:held en P1:1:en:held en P2:2:en:held en P3:3:en:held en P4:4:en:held en:pt");
    live.DeleteAll();
    // With nothing left there is no last entry, and the answer is false and not an error.
    EXPECT_FALSE(live.IsLastPoint());
    for (std::size_t i = 0; i < copies.copies.size(); ++i)
        EXPECT_EQ(Describe(*copies.copies[i]), copies.seen[i]) << i;
}

TEST(MarkedContentItems, PushedPropertiesAreCopied)
{
    Tsl::CPtr<IPdfValue> properties = Properties(3);
    HC::CMarkedContentItems live;
    live.Push("P", properties.Get(), false);
    Tsl::CPtr<HC::IMarkedContentItems> copy = live.Clone();
    // The caller's dictionary changes after both Push and Clone. The copy still has to read 3,
    // which needs Push to take the properties by copy and not by reference.
    dynamic_cast<Quillon::IPdfDict*>(properties.Get())->SetInt("MCID", 4);
    EXPECT_EQ(copy->GetAt(0)->GetMCID(), 3);
    EXPECT_NE(copy->GetAt(0)->GetProperties().Get(), properties.Get());
}

TEST(MarkedContentItems, SharedAndOwnEntriesCompareAndArchiveAlike)
{
    TCopies copies;
    HC::IMarkedContentItems& shared = *copies.copies[3];
    // The same entries added one by one by a caller.
    Tsl::CPtr<HC::IMarkedContentItems> own = Stack({}, 6);
    // The same tags, properties and point flag as in the constructor of TCopies, but in entries
    // that this stack has alone. Whether entries are shared must not show in IsEqual nor in the
    // archive.
    for (int i = 0; i < 5; ++i)
        own->Add(Entry(("P" + std::to_string(i)).c_str(), Properties(i).Get(), i == 4));
    struct {
        const char* what;
        HC::IMarkedContentItems* left;
        HC::IMarkedContentItems* right;
    } pairs[] = {
        {"two of one run", &shared, copies.copies[4].Get()},
        {"shared and own", &shared, own.Get()},
        {"own and shared", own.Get(), &shared},
    };
    for (const auto& pair : pairs)
        EXPECT_TRUE(pair.left->IsEqual(pair.right)) << pair.what;
    EXPECT_FALSE(shared.IsEqual(copies.copies[2].Get()));
    EXPECT_FALSE(copies.copies[2]->IsEqual(own.Get()));
    const std::vector<unsigned char> bytes = ArchiveTest::Store(own.Get());
    EXPECT_EQ(ArchiveTest::Store(&shared), bytes);
    Tsl::CPtr<HC::IMarkedContentItems> loaded = ArchiveTest::Load<HC::IMarkedContentItems>(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsEqual(&shared));
    EXPECT_EQ(Describe(*loaded), copies.seen[3]);
    // Once entries of its own were handed out, the form is still the same.
    shared.GetAt(0);
    // The GetAt before this gave the stack entries of its own; the stored bytes must not show it.
    EXPECT_EQ(ArchiveTest::Store(&shared), bytes);
    copies.copies[4]->GetAt(1)->SetTag("X");
    EXPECT_FALSE(shared.IsEqual(copies.copies[4].Get()));
    EXPECT_FALSE(copies.copies[4]->IsEqual(&shared));
}

TEST(MarkedContentItems, TheEditStampMovesOnEditsOnly)
{
    using TStep = std::function<void(HC::IMarkedContentItems&)>;
    const struct {
        const char* what;
        TStep step;
        // Whether the stamp has to move. A step marked false must leave it exactly as it was, and
        // that includes reads that hand out an entry or its properties.
        bool edits;
    } steps[] = {
        {"size", [](HC::IMarkedContentItems& s) { (void)s.GetSize(); }, false},
        {"equality", [](HC::IMarkedContentItems& s) { (void)s.IsEqual(&s); }, false},
        {"archive", [](HC::IMarkedContentItems& s) { (void)ArchiveTest::Store(&s); }, false},
        {"copy", [](HC::IMarkedContentItems& s) { (void)s.Clone(); }, false},
        {"entry", [](HC::IMarkedContentItems& s) { (void)s.GetAt(0); }, false},
        {"tag read", [](HC::IMarkedContentItems& s) { (void)s.GetAt(1)->GetTag(); }, false},
        {"properties read", [](HC::IMarkedContentItems& s) { (void)s.GetAt(2)->GetProperties(); }, false},
        {"tag", [](HC::IMarkedContentItems& s) { s.GetAt(0)->SetTag("T"); }, true},
        {"MCID", [](HC::IMarkedContentItems& s) { s.GetAt(2)->SetMCID(31); }, true},
        {"point", [](HC::IMarkedContentItems& s) { s.GetAt(4)->SetPoint(false); }, true},
        {"properties", [](HC::IMarkedContentItems& s) { s.GetAt(1)->SetProperties(nullptr); }, true},
        {"a dictionary the properties hold",
         [](HC::IMarkedContentItems& s) {
             auto* dict = dynamic_cast<Quillon::IPdfDict*>(s.GetAt(2)->GetProperties().Get());
             ASSERT_NE(dict, nullptr);
             dynamic_cast<Quillon::IPdfDict&>(*dict->GetValue("Held")).SetInt("Probe", 1);
         },
         true},
        // A number or a name changed in place, at the top of the list and held deeper.
        {"a number the properties hold",
         [](HC::IMarkedContentItems& s) {
             // The number is changed through the value alone; no setter of the stack, the entry or
             // the dictionary is called. The stamp must still move, so it has to take in the
             // values held below.
             auto* dict = dynamic_cast<Quillon::IPdfDict*>(s.GetAt(2)->GetProperties().Get());
             ASSERT_NE(dict, nullptr);
             dynamic_cast<Quillon::IPdfInt&>(*dict->GetValue("MCID")).SetValue(40);
         },
         true},
        {"a name the properties hold",
         [](HC::IMarkedContentItems& s) {
             auto* dict = dynamic_cast<Quillon::IPdfDict*>(s.GetAt(2)->GetProperties().Get());
             ASSERT_NE(dict, nullptr);
             dynamic_cast<Quillon::IPdfName&>(*dict->GetValue("Lang")).SetName("de");
         },
         true},
        {"a name a held dictionary holds",
         [](HC::IMarkedContentItems& s) {
             // Entry 3 still has its properties when the steps run one after the other, while
             // those of entry 1 were set to null further up.
             auto* dict = dynamic_cast<Quillon::IPdfDict*>(s.GetAt(3)->GetProperties().Get());
             ASSERT_NE(dict, nullptr);
             auto& held = dynamic_cast<Quillon::IPdfDict&>(*dict->GetValue("Held"));
             dynamic_cast<Quillon::IPdfName&>(*held.GetValue("Lang")).SetName("fr");
         },
         true},
        {"insert", [](HC::IMarkedContentItems& s) { s.InsertAt(Entry("I"), 5); }, true},
        {"insert a stack", [](HC::IMarkedContentItems& s) { s.InsertArrayAt(&s, 0); }, true},
        {"delete", [](HC::IMarkedContentItems& s) { s.DeleteAt(3); }, true},
        {"form key", [](HC::IMarkedContentItems& s) { s.SetFormStructParents(12); }, true},
        {"delete all", [](HC::IMarkedContentItems& s) { s.DeleteAll(); }, true},
    };
    // Each step on a fresh copy still shared with the others, and all of
    // them one after the other on one copy.
    TCopies kept;
    // The steps run on this copy in the order of the table, so that order matters: five entries
    // stay in place through the edits of single entries, the insert at 5 appends, and delete all
    // comes last.
    HC::IMarkedContentItems& running = *kept.copies[3];
    for (const auto& step : steps) {
        TCopies copies;
        for (HC::IMarkedContentItems* stack : {copies.copies[3].Get(), &running}) {
            const std::int64_t before = Quillon::EditStampOf(stack);
            step.step(*stack);
            if (step.edits)
                EXPECT_GT(Quillon::EditStampOf(stack), before) << step.what;
            else
                EXPECT_EQ(Quillon::EditStampOf(stack), before) << step.what;
        }
    }
    // A copy's own deletion on a shared run moves only its stamp.
    TCopies copies;
    const std::int64_t other = Quillon::EditStampOf(copies.copies[4].Get());
    copies.copies[3]->DeleteAt(0);
    EXPECT_EQ(Quillon::EditStampOf(copies.copies[4].Get()), other);
}

// Reading a stack's entries takes no copies: copies of one run read the same
// entries, as shared, until one of them hands an entry out.
TEST(MarkedContentItems, EntriesReadWithoutCopies)
{
    TCopies copies;
    // Read gives the entries as they are held, without handing out any for editing. The pointers
    // in live serve as the reference for the copies below.
    const HC::CMarkedContentItems::CReadEntries live = HC::CMarkedContentItems::Read(*copies.live);
    ASSERT_EQ(live.entries.size(), 5u);
    EXPECT_TRUE(live.shared);
    // The copies at depth 0, 1, 3, 5 and the last one's copy.
    const std::vector<std::size_t> depths = {0, 1, 3, 5, 5};
    for (std::size_t i = 0; i < copies.copies.size(); ++i) {
        const HC::CMarkedContentItems::CReadEntries read = HC::CMarkedContentItems::Read(*copies.copies[i]);
        ASSERT_EQ(read.entries.size(), depths[i]) << i;
        // A copy with no entries has nothing to share, so depth 0 expects false.
        EXPECT_EQ(read.shared, depths[i] > 0) << i;
        // The entries of a shorter copy are the first ones of the live stack, by pointer: depth 3
        // reads P0 P1 P2 out of the five.
        EXPECT_TRUE(std::equal(read.entries.begin(), read.entries.end(), live.entries.begin())) << i;
        // A second read gives the same pointers, so the first one did not make the copy take
        // entries of its own.
        EXPECT_EQ(HC::CMarkedContentItems::Read(*copies.copies[i]).entries, read.entries) << i;
    }
    // Handed out, the entries of the copy at depth 3 are its own; the others
    // still read the shared ones.
    HC::IMarkedContentItems& own = *copies.copies[2];
    HC::IMarkedContentItem* first = own.GetAt(0);
    const HC::CMarkedContentItems::CReadEntries read = HC::CMarkedContentItems::Read(own);
    EXPECT_FALSE(read.shared);
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.entries[0], first);
    EXPECT_NE(read.entries[0], live.entries[0]);
    EXPECT_EQ(HC::CMarkedContentItems::Read(*copies.copies[3]).entries[0], live.entries[0]);
    copies.ExpectOthersUnchanged({2}, "read");
}

} // namespace
