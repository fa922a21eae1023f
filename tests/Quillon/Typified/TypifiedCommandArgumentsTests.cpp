// The arguments of a rich media command: a typed view over the command's /A
// array whose elements are text strings, integers, reals and booleans, each
// read and written by its kind, and the command dictionary that hands it out.
#include "ErrorTestSupport.h"
#include "Typified.CommandArgumentsArrayImpl.h"
#include "Typified.RichMediaCommandDictImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ErrorTest::ExpectInternalError;
using ValueTest::CValues;

// The codes GetElementKindAt answers with. Their order matters to the tests:
// EachKindIsWrittenAsItself appends one element of each kind in this order and then expects the
// kind at index i to be i. An element of no such kind, such as a null, a name or a dangling
// reference, answers -1.
constexpr std::int32_t KindText = 0;
constexpr std::int32_t KindInteger = 1;
constexpr std::int32_t KindNumber = 2;
constexpr std::int32_t KindBool = 3;

// Builds command dictionaries in memory and keeps the latest wrapper, so that a test can change
// the arguments through the view and then look at the dictionary behind it.
class CommandArguments : public ::testing::Test, public CTypifiedDocument {
protected:
    // The arguments of a command dictionary holding the entries.
    Tsl::CPtr<ICommandArgumentsArray> ArgumentsOf(const Tsl::CPtr<CPdfDictionary>& command)
    {
        // Each call replaces the held command. A test that still needs an earlier one has to copy
        // the pointer first, while views already handed out go on working on their own command.
        held = Wrap<CRichMediaCommandDictImpl>(command.Get());
        return held ? held->GetA() : nullptr;
    }
    // A command without an A entry still hands out a view; the entry itself appears with the first
    // successful write.
    Tsl::CPtr<ICommandArgumentsArray> Empty() { return ArgumentsOf(Dict({{"C", Text("play")}})); }
    // This overload hides the base class's Text, which renders a value as text; the using
    // declaration further down brings that one back, and ArrayText depends on it.
    Tsl::CPtr<CPdfValue> Text(const char* bytes) { return Tsl::CPtr<CPdfValue>(values.String(bytes).Get()); }
    // The V overloads turn each typed pointer into a plain value pointer, so that elements of
    // different kinds fit in one initializer list.
    static Tsl::CPtr<CPdfValue> V(const Tsl::CPtr<CPdfInt>& v) { return Tsl::CPtr<CPdfValue>(v.Get()); }
    static Tsl::CPtr<CPdfValue> V(const Tsl::CPtr<CPdfFloat>& v) { return Tsl::CPtr<CPdfValue>(v.Get()); }
    static Tsl::CPtr<CPdfValue> V(const Tsl::CPtr<CPdfBool>& v) { return Tsl::CPtr<CPdfValue>(v.Get()); }
    static Tsl::CPtr<CPdfValue> V(const Tsl::CPtr<CPdfNull>& v) { return Tsl::CPtr<CPdfValue>(v.Get()); }
    // Reads the stored entry from the dictionary and not through the view, so it shows what was
    // really written. It follows the held command, so after another Empty() it shows the new one.
    std::string ArrayText() { return Text(held->GetDictionary()->Lookup(Tsl::CString("A"))); }
    using CTypifiedDocument::Text;

    Tsl::CPtr<CRichMediaCommandDictImpl> held;
};

TEST_F(CommandArguments, AnEmptyArrayCountsNoneAndRefusesEveryPositionButTheInsertAtItsEnd)
{
    Tsl::CPtr<ICommandArgumentsArray> arguments = Empty();
    ASSERT_TRUE(arguments);
    EXPECT_EQ(arguments->GetCount(), 0);
    // Asking for the arguments writes nothing.
    EXPECT_FALSE(held->HasA());
    // With a count of 0 there is no valid position to read, set or remove. An insert takes 0 up to
    // and including the count, so only 0 would do here and 1 is refused.
    ExpectInternalError([&] { arguments->GetTextStringAt(0); });
    ExpectInternalError([&] { arguments->GetElementKindAt(0); });
    ExpectInternalError([&] { arguments->RemoveAt(0); });
    ExpectInternalError([&] { arguments->SetBoolAt(0, true); });
    ExpectInternalError([&] { arguments->InsertIntegerAt(1, 2); });
    ExpectInternalError([&] { arguments->GetIntegerAt(-1); });
    // A refused call must fail before the array is created, or an empty A entry would be left
    // behind.
    EXPECT_FALSE(held->HasA());

    arguments->InsertTextStringAt(0, Tsl::CUnicodeString(u"speed"));
    EXPECT_EQ(arguments->GetCount(), 1);
    EXPECT_TRUE(held->HasA());
    EXPECT_EQ(ArrayText(), "[(speed)]");
    Tsl::CPtr<ICommandArgumentsArray> other = Empty();
    // Appending has to create the missing array just as the insert at 0 did.
    other->AppendTextString(Tsl::CUnicodeString(u"speed"));
    EXPECT_EQ(other->GetCount(), 1);
}

TEST_F(CommandArguments, EachKindIsWrittenAsItselfAndReadOnlyByItsOwnGetter)
{
    Tsl::CPtr<ICommandArgumentsArray> arguments = Empty();
    arguments->AppendTextString(Tsl::CUnicodeString(u"Gr\u00fc\u00dfe"));
    arguments->AppendInteger(5);
    arguments->AppendNumber(2.0);
    arguments->AppendBool(true);
    // Text is a text string; a real stays a real, also for a whole number
    // (its text is the number's shortest).
    EXPECT_EQ(ArrayText(), "[(Gr\\374\\337e) 5 2 true]") << ArrayText();
    ASSERT_EQ(arguments->GetCount(), 4);
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(arguments->GetElementKindAt(i), i);
    // The text "2" would be the same for an integer, so only the type of the stored value proves
    // that the real was kept.
    EXPECT_EQ(held->GetDictionary()->Lookup(Tsl::CString("A"))->AsArray()->GetAt(2)->GetType(), PdfValueFloat);
    // The check mark has no single-byte code in PDF's own text encoding, unlike the letters of the
    // first string, so it is written as UTF-16 with a byte order mark: FE FF is \376\377, and
    // U+2713 gives 27, an apostrophe, and 13, which is \23.
    arguments->AppendTextString(Tsl::CUnicodeString(u"\u2713"));
    EXPECT_EQ(Text(held->GetDictionary()->Lookup(Tsl::CString("A"))->AsArray()->GetAt(4)), "(\\376\\377'\\23)");
    EXPECT_TRUE(arguments->GetTextStringAt(4) == Tsl::CUnicodeString(u"\u2713"));
    EXPECT_TRUE(arguments->GetTextStringAt(0) == Tsl::CUnicodeString(u"Gr\u00fc\u00dfe"));
    EXPECT_EQ(arguments->GetIntegerAt(1), 5);
    // Conversion goes one way. The integer 5 reads as the number 5.0, but the real 2.0 reads as
    // the integer 0. A getter of the wrong kind gives its default and raises nothing; only a bad
    // position is an error.
    EXPECT_DOUBLE_EQ(arguments->GetNumberAt(1), 5.0);
    EXPECT_DOUBLE_EQ(arguments->GetNumberAt(2), 2.0);
    EXPECT_EQ(arguments->GetIntegerAt(2), 0);
    EXPECT_TRUE(arguments->GetBoolAt(3));
    EXPECT_FALSE(arguments->GetBoolAt(1));
    EXPECT_TRUE(arguments->GetTextStringAt(1).IsEmpty());
    const ICommandArgumentsArray& constant = *arguments;
    EXPECT_EQ(constant.GetIntegerAt(1), 5);
    EXPECT_TRUE(constant.GetBoolAt(3));
    EXPECT_DOUBLE_EQ(constant.GetNumberAt(2), 2.0);
    EXPECT_TRUE(constant.GetTextStringAt(0) == arguments->GetTextStringAt(0));
}

TEST_F(CommandArguments, ElementsOfTheFileHaveTheirKindsThroughReferencesAndAreReadAsStored)
{
    struct TCase {
        const char* what;
        Tsl::CPtr<CPdfValue> element;
        std::int32_t kind;
        // The last four fields are what each getter must give for the one element. All four are
        // called on every row, so a getter that does not match the kind has to give 0, false or an
        // empty text.
        std::int64_t integer;
        double number;
        bool flag;
        const char16_t* text;
    };
    const TCase cases[] = {
        {"byte string", Text("go"), KindText, 0, 0.0, false, u"go"},
        {"integer", V(CValues::Int(-3)), KindInteger, -3, -3.0, false, u""},
        {"real", V(CValues::Real(0.5)), KindNumber, 0, 0.5, false, u""},
        {"false", V(CValues::Bool(false)), KindBool, 0, 0.0, false, u""},
        {"null", V(CValues::Null()), -1, 0, 0.0, false, u""},
        {"name", Name("Play"), -1, 0, 0.0, false, u""},
        {"array", Array({V(CValues::Int(1))}), -1, 0, 0.0, false, u""},
        {"dictionary", Dict({{"X", V(CValues::Int(1))}}), -1, 0, 0.0, false, u""},
        // The kind is the referred value's; the getters read the element as stored.
        {"reference to an integer", Ref(40, V(CValues::Int(9))), KindInteger, 0, 0.0, false, u""},
        {"reference to a boolean", Ref(41, V(CValues::Bool(true))), KindBool, 0, 0.0, false, u""},
        {"reference to a string", Ref(42, Text("ref")), KindText, 0, 0.0, false, u""},
        {"dangling reference", Dangling(77), -1, 0, 0.0, false, u""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Tsl::CPtr<ICommandArgumentsArray> arguments =
            ArgumentsOf(Dict({{"C", Text("play")}, {"A", Array({c.element})}}));
        ASSERT_TRUE(arguments);
        ASSERT_EQ(arguments->GetCount(), 1);
        EXPECT_EQ(arguments->GetElementKindAt(0), c.kind);
        EXPECT_EQ(arguments->GetIntegerAt(0), c.integer);
        EXPECT_DOUBLE_EQ(arguments->GetNumberAt(0), c.number);
        EXPECT_EQ(arguments->GetBoolAt(0), c.flag);
        EXPECT_TRUE(arguments->GetTextStringAt(0) == Tsl::CUnicodeString(c.text));
    }
}

TEST_F(CommandArguments, InsertsShiftTheElementsAndSettersReplaceWhateverKindStoodThere)
{
    Tsl::CPtr<ICommandArgumentsArray> arguments = Empty();
    arguments->AppendTextString(Tsl::CUnicodeString(u"a"));
    // The InsertNew calls put in the default of their kind and return it. From [(a)] the array
    // becomes [0 (a)], [0 (a) false], [0 0 (a) false] and at last [() 0 0 (a) false].
    EXPECT_DOUBLE_EQ(arguments->InsertNewNumberAt(0), 0.0);
    EXPECT_EQ(arguments->GetElementKindAt(1), KindText);
    EXPECT_EQ(arguments->GetElementKindAt(0), KindNumber);
    EXPECT_FALSE(arguments->InsertNewBoolAt(arguments->GetCount()));
    EXPECT_EQ(arguments->InsertNewIntegerAt(1), 0);
    EXPECT_TRUE(arguments->InsertNewTextStringAt(0).IsEmpty());
    EXPECT_EQ(ArrayText(), "[() 0 0 (a) false]") << ArrayText();
    // The two zeros look alike in the text; the first is the real, which the later inserts moved
    // from 0 to 1.
    EXPECT_EQ(arguments->GetElementKindAt(1), KindNumber);

    arguments->SetIntegerAt(3, 12);
    EXPECT_EQ(arguments->GetElementKindAt(3), KindInteger);
    arguments->SetBoolAt(0, true);
    arguments->SetNumberAt(4, 1.25);
    arguments->SetTextStringAt(1, Tsl::CUnicodeString(u"x"));
    // Each position counts in the array as it stands at that call. The setters leave [true (x) 0
    // 12 1.25]; the insert at 5 appends, and the following three shift whatever stands at or after
    // their position.
    arguments->InsertBoolAt(5, false);
    arguments->InsertNumberAt(0, -1.0);
    arguments->InsertIntegerAt(2, 7);
    arguments->InsertTextStringAt(1, Tsl::CUnicodeString(u"y"));
    EXPECT_EQ(ArrayText(), "[-1 (y) true 7 (x) 0 12 1.25 false]") << ArrayText();
    // The last element goes first: once element 0 is removed, position 8 would be out of range.
    arguments->RemoveAt(8);
    arguments->RemoveAt(0);
    EXPECT_EQ(ArrayText(), "[(y) true 7 (x) 0 12 1.25]") << ArrayText();
    // Seven elements are left, so getters and setters take 0 to 6 and inserts 0 to 7. Each call
    // here is one past its own limit, and the count afterwards shows that nothing was changed.
    ExpectInternalError([&] { arguments->SetTextStringAt(7, Tsl::CUnicodeString(u"z")); });
    ExpectInternalError([&] { arguments->InsertNewBoolAt(8); });
    ExpectInternalError([&] { arguments->GetBoolAt(7); });
    EXPECT_EQ(arguments->GetCount(), 7);
}

TEST_F(CommandArguments, TheCommandAndItsArgumentsShareOneArray)
{
    Tsl::CPtr<CPdfDictionary> first = Dict({{"C", Text("play")}, {"A", Array({V(CValues::Int(1))})}});
    Tsl::CPtr<ICommandArgumentsArray> arguments = ArgumentsOf(first);
    // Kept here because the Empty() call below replaces the held command.
    Tsl::CPtr<CRichMediaCommandDictImpl> command = held;
    // Changes made to the array elsewhere show through the view, and back.
    first->Lookup(Tsl::CString("A"))->AsArray()->Add(CValues::Bool(true).Get());
    EXPECT_EQ(arguments->GetCount(), 2);
    EXPECT_EQ(arguments->GetElementKindAt(1), KindBool);
    arguments->AppendNumber(3.5);
    EXPECT_EQ(command->GetACount(), 3);

    // Set stores the very array: both commands then see each change.
    Tsl::CPtr<ICommandArgumentsArray> none = Empty();
    // Empty() was called only to make a second command without arguments; its view is not used.
    Tsl::CPtr<CRichMediaCommandDictImpl> second = held;
    second->SetA(arguments.Get());
    command->GetA()->AppendInteger(4);
    EXPECT_EQ(second->GetACount(), 4);
    // The shared array is now [1 true 3.5 4].
    EXPECT_EQ(second->GetA()->GetIntegerAt(3), 4);
    second->GetA()->RemoveAt(0);
    EXPECT_EQ(command->GetACount(), 3);
    // The removal through the second command left [true 3.5 4]; this one, through the first,
    // leaves [3.5 4], so the real comes to position 0.
    command->RemoveAAt(0);
    EXPECT_EQ(second->GetA()->GetElementKindAt(0), KindNumber);
}

TEST_F(CommandArguments, ALoneArgumentIsElementZeroAndANullArrayRemovesThem)
{
    Tsl::CPtr<ICommandArgumentsArray> arguments =
        ArgumentsOf(Dict({{"C", Text("play")}, {"A", V(CValues::Int(7))}}));
    ASSERT_TRUE(arguments);
    // An A entry that is not an array counts as one element, in the command's own count as well as
    // in the view's.
    EXPECT_EQ(held->GetACount(), 1);
    EXPECT_EQ(arguments->GetCount(), 1);
    EXPECT_EQ(arguments->GetIntegerAt(0), 7);
    // Nothing is rewritten until the arguments change.
    EXPECT_EQ(ArrayText(), "7");
    // The first change has to turn the lone value into an array with the old value as element 0,
    // or the 7 would be lost.
    arguments->AppendBool(false);
    EXPECT_EQ(ArrayText(), "[7 false]");
    // A null array removes the arguments.
    held->SetA(nullptr);
    EXPECT_FALSE(held->HasA());
    // The wrapped dictionary stays as read: no Type is written into it.
    EXPECT_FALSE(held->HasType());
}

} // namespace
