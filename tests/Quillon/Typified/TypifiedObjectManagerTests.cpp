// The conversions between PDF values and typed values, the new values they
// make, and the typed lookup of dictionaries with the names of their kind.
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "Typified/ColourSpaceImpl.h"
#include "Typified/DashPatternImpl.h"
#include "Typified/TypifiedDestinationImpl.h"
#include "TypifiedTestSupport.h"
#include "Varnet/Dates.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectInternalError;

// Joins the GoogleTest fixture with a typed document, so test bodies use its document, values and
// cell members directly. GoogleTest builds a new fixture for each test, so the object numbers one
// test picks cannot clash with those of another.
class TypifiedObjectManager : public ::testing::Test, public CTypifiedDocument {};

// Offers one value after another to all five scalar readers and compares what each returns with a
// row of flags. Number is the wide kind: it takes an integer and a null as well as a real, while
// the integer reader refuses a real even when it is whole, such as 7.0.
TEST_F(TypifiedObjectManager, ScalarReadersTakeTheirKindOnly)
{
    auto& v = values;
    struct CCase {
        Tsl::CPtr<CPdfValue> value;
        bool isBool, isInteger, isNumber, isName, isText;
    };
    // The flags stand in the order bool, integer, number, name, text. Near misses are included on
    // purpose: the name "true" is no bool and the string "7" no number. A reference to an integer
    // is refused by all five readers, so a caller has to resolve it first, and a null pointer
    // gives false too.
    const CCase cases[] = {
        {v.Bool(true), true, false, false, false, false},
        {v.Int(7), false, true, true, false, false},
        {v.Real(7.0), false, false, true, false, false},
        {v.Null(), false, false, true, false, false},
        {v.Name("true"), false, false, false, true, false},
        {v.String("7"), false, false, false, false, true},
        {v.Array({v.Int(1)}), false, false, false, false, false},
        {RefTo(AddObject(5, v.Int(1))), false, false, false, false, false},
        {nullptr, false, false, false, false, false},
    };
    for (const CCase& c : cases) {
        // The outputs are made anew for each row, so a value stored for one row cannot carry over
        // into the next.
        bool b = false;
        std::int64_t i = 0;
        double d = 0;
        Tsl::CString name;
        Tsl::CUnicodeString text;
        EXPECT_EQ(CTypifiedObjectManager::ReadBool(c.value.Get(), b), c.isBool);
        EXPECT_EQ(CTypifiedObjectManager::ReadInteger(c.value.Get(), i), c.isInteger);
        EXPECT_EQ(CTypifiedObjectManager::ReadNumber(c.value.Get(), d), c.isNumber);
        EXPECT_EQ(CTypifiedObjectManager::ReadName(c.value.Get(), name), c.isName);
        EXPECT_EQ(CTypifiedObjectManager::ReadTextString(c.value.Get(), text), c.isText);
    }
    double number = -1;
    ASSERT_TRUE(CTypifiedObjectManager::ReadNumber(v.Int(7).Get(), number));
    EXPECT_EQ(number, 7.0);
    // The variable still holds 7 from the read above, so getting 0 shows that a null value stores
    // a zero and does not just leave the output alone.
    ASSERT_TRUE(CTypifiedObjectManager::ReadNumber(v.Null().Get(), number));
    EXPECT_EQ(number, 0.0);
}

// The byte reader keeps a zero byte in the middle of a string; the ASCII reader fails on it. Both
// are called on the cell, and the byte reader is shown to follow references, unlike the static
// scalar readers.
TEST_F(TypifiedObjectManager, ByteAndAsciiStrings)
{
    auto& v = values;
    // The length is given because a string built from the bare pointer would end at the zero byte
    // and hold just "a".
    const std::string withZero("a\0b", 3);
    CByteArray bytes;
    ASSERT_TRUE(cell.ReadByteString(v.String(withZero).Get(), bytes));
    EXPECT_EQ(std::string(bytes.GetData(), bytes.GetData() + bytes.GetSize()), withZero);
    Tsl::CString ascii;
    EXPECT_FALSE(cell.ReadAsciiString(v.String(withZero).Get(), ascii));
    EXPECT_EQ(ascii.Std(), "a"); // the bytes before the zero stay
    // The failed read left "a" behind. Clearing it keeps the next check from depending on whether
    // reading an empty string overwrites older content.
    ascii.Empty();
    EXPECT_TRUE(cell.ReadAsciiString(v.String("").Get(), ascii));
    EXPECT_TRUE(ascii.IsEmpty());

    // Through a reference: a string object, a dangling reference.
    CPdfObject* holder = AddObject(8, v.String("held"));
    // Emptied so that "held" must come from this read and not follow the three bytes of the first
    // one.
    bytes.RemoveAll();
    ASSERT_TRUE(cell.ReadByteString(RefTo(holder).Get(), bytes));
    EXPECT_EQ(std::string(bytes.GetData(), bytes.GetData() + bytes.GetSize()), "held");
    // No object 99 is added in this test, so the reference leads nowhere and the read has to fail.
    Tsl::CPtr<CPdfObjRef> dangling;
    CPdfObjRef::CreateForNumber(dangling, 99, 0, document.Get());
    EXPECT_FALSE(cell.ReadByteString(dangling.Get(), bytes));
    EXPECT_FALSE(cell.ReadByteString(v.Name("x").Get(), bytes));
}

TEST_F(TypifiedObjectManager, ByteStringOfAStreamIsItsData)
{
    // The object starts as a plain dictionary and becomes a stream when CreateEmptyStream is
    // called on it. The 18 given to Write is the exact length of the text, without the closing
    // zero.
    CPdfObject* stream = AddObject(9, values.Dictionary().Get());
    stream->CreateEmptyStream()->Write("q 1 0 0 1 0 0 cm Q", 18);
    CByteArray data;
    ASSERT_TRUE(cell.ReadByteString(RefTo(stream).Get(), data));
    EXPECT_EQ(std::string(data.GetData(), data.GetData() + data.GetSize()), "q 1 0 0 1 0 0 cm Q");
    // An object that is neither a string nor a stream gives nothing.
    EXPECT_FALSE(cell.ReadByteString(RefTo(AddObject(10, values.Int(3))).Get(), data));
}

TEST_F(TypifiedObjectManager, Dates)
{
    // A leap day, 29 February 2024, 13:45:30; the third field is the day of the week. The
    // milliseconds are 0 because a PDF date string goes no finer than seconds, and a fraction
    // would be lost before the comparison below.
    Tsl::CTime time(Tsl::SYSTEMTIME_t{2024, 2, 0, 29, 13, 45, 30, 0});
    Tsl::CPtr<CPdfValue> written = cell.CreateDate(time);
    ASSERT_EQ(written->GetType(), PdfValueString);
    EXPECT_FALSE(written->AsString()->IsHexForm());
    Tsl::CTime read;
    ASSERT_TRUE(cell.ReadDate(written.Get(), read));
    EXPECT_EQ(read, time);

    struct CCase {
        Tsl::CPtr<CPdfValue> value;
        bool valid;
    };
    // The third string has the form of a date but names month 13, so the ranges of the fields
    // count as well as the form.
    const CCase cases[] = {
        {values.String("D:19991231235959Z"), true},
        {values.String("yesterday"), false},
        {values.String("D:20241301"), false},
        {values.Int(2024), false},
        {nullptr, false},
    };
    for (const CCase& c : cases) {
        // Starts at a real date, 1 January 2000, so that finding ZeroTime after a failure proves
        // that the failed read reset it.
        Tsl::CTime out(Tsl::SYSTEMTIME_t{2000, 1, 0, 1, 0, 0, 0, 0});
        EXPECT_EQ(cell.ReadDate(c.value.Get(), out), c.valid);
        if (!c.valid) {
            EXPECT_EQ(out, Tsl::ZeroTime); // also for a value that is no string
        }
    }
}

// Both readers take integers and reals mixed, while the written rectangle holds reals alone. A
// rectangle is stored as left, bottom, right, top.
TEST_F(TypifiedObjectManager, RectanglesAndMatrices)
{
    auto& v = values;
    CPdfRect rect;
    ASSERT_TRUE(
        CTypifiedObjectManager::ReadRectangle(v.Array({v.Int(0), v.Int(0), v.Real(612), v.Int(792)}).Get(), rect));
    EXPECT_EQ(rect.Left, 0);
    EXPECT_EQ(rect.Bottom, 0);
    EXPECT_EQ(rect.Right, 612);
    EXPECT_EQ(rect.Top, 792);
    // Not normalised: the elements as stored.
    ASSERT_TRUE(CTypifiedObjectManager::ReadRectangle(v.Array({v.Int(10), v.Int(20), v.Int(5), v.Null()}).Get(), rect));
    // Right (5) stays smaller than left (10), so code that needs an ordered rectangle must sort
    // the edges itself. The null in the fourth place reads as 0.
    EXPECT_EQ(rect.Left, 10);
    EXPECT_EQ(rect.Bottom, 20);
    EXPECT_EQ(rect.Right, 5);
    EXPECT_EQ(rect.Top, 0);

    // All fields start at -1 to tell stored elements from those never stored: 1, 2 and 3 arrive,
    // then the name in the fourth place fails and Top keeps its -1.
    CPdfRect partial{-1, -1, -1, -1};
    EXPECT_FALSE(
        CTypifiedObjectManager::ReadRectangle(v.Array({v.Int(1), v.Int(2), v.Int(3), v.Name("X")}).Get(), partial));
    EXPECT_EQ(partial.Left, 1); // the fields before the failing element are kept
    EXPECT_EQ(partial.Bottom, 2);
    EXPECT_EQ(partial.Right, 3);
    EXPECT_EQ(partial.Top, -1);
    EXPECT_FALSE(CTypifiedObjectManager::ReadRectangle(v.Array({v.Int(1), v.Int(2), v.Int(3)}).Get(), partial));

    // The initializer runs left, top, right, bottom, but the array is written left, bottom, right,
    // top: {0, 792, 612, 0} becomes [0 0 612 792]. Mixing up the two orders would swap top and
    // bottom.
    Tsl::CPtr<CPdfValue> written = cell.CreateRectangle(CPdfRect{0, 792, 612, 0});
    ASSERT_EQ(written->AsArray()->GetSize(), 4);
    const double expected[] = {0, 0, 612, 792};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(written->AsArray()->GetAt(i)->GetType(), PdfValueFloat);
        EXPECT_EQ(written->AsArray()->GetNumberAt(i), expected[i]);
    }

    CPdfMatrix matrix;
    ASSERT_TRUE(CTypifiedObjectManager::ReadMatrix(
        v.Array({v.Int(1), v.Int(0), v.Int(0), v.Int(1), v.Real(10.5), v.Int(20)}).Get(), matrix));
    EXPECT_EQ(matrix.Elements[4], 10.5);
    // An array that is too short is refused. The matrix keeps its last element, which the write
    // below relies on when it expects 20.
    EXPECT_FALSE(CTypifiedObjectManager::ReadMatrix(v.Array({v.Int(1)}).Get(), matrix));
    Tsl::CPtr<CPdfValue> back = cell.CreateMatrix(matrix);
    EXPECT_EQ(back->AsArray()->GetNumberAt(5), 20);
}

TEST_F(TypifiedObjectManager, Matrix3x3IsStoredColumnByColumn)
{
    auto& v = values;
    Tsl::CPtr<CPdfArray> array = v.Array();
    for (int i = 1; i <= 9; ++i)
        array->Add(v.Int(i).Get());
    CPdfMatrix3x3 matrix;
    ASSERT_TRUE(CTypifiedObjectManager::ReadMatrix3x3(array.Get(), matrix));
    // The array 1 to 9 fills the matrix downwards: 1, 2, 3 make the first column, so At(2, 0) is 3
    // and At(0, 1) is 4. Writing it back has to give 1 to 9 in the same order.
    const double rows[3][3] = {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(matrix.At(r, c), rows[r][c]);
    }
    Tsl::CPtr<CPdfValue> back = cell.CreateMatrix3x3(matrix);
    ASSERT_EQ(back->AsArray()->GetSize(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(back->AsArray()->GetNumberAt(i), i + 1);

    // A column is stored only once it is read whole.
    CPdfMatrix3x3 partial;
    // Index 4 is the middle of the second column. The first column is complete by then and is
    // stored, so At(2, 0) is 3; the 4 before the bad element is dropped with its column, so At(0,
    // 1) stays 0.
    array->SetAt(4, v.Name("x").Get());
    EXPECT_FALSE(CTypifiedObjectManager::ReadMatrix3x3(array.Get(), partial));
    EXPECT_EQ(partial.At(2, 0), 3);
    EXPECT_EQ(partial.At(0, 1), 0);
}

// The written form depends on the kind of string: plain text and ASCII are literal, while byte
// strings and text beyond the simple characters are hexadecimal.
TEST_F(TypifiedObjectManager, TextAsciiAndByteStringsKeepTheirForms)
{
    Tsl::CPtr<CPdfValue> text = cell.CreateTextString(Tsl::CUnicodeString(u"plain"));
    EXPECT_FALSE(text->AsString()->IsHexForm());
    // Two Chinese characters, which the one-byte text encoding of PDF cannot hold. The read below
    // shows that they survive the hexadecimal form.
    Tsl::CPtr<CPdfValue> unicode = cell.CreateTextString(Tsl::CUnicodeString(u"\u4E2D\u6587"));
    EXPECT_TRUE(unicode->AsString()->IsHexForm());
    Tsl::CUnicodeString read;
    ASSERT_TRUE(CTypifiedObjectManager::ReadTextString(unicode.Get(), read));
    EXPECT_EQ(read.Std(), u"\u4E2D\u6587");

    EXPECT_FALSE(cell.CreateAsciiString(Tsl::CString("abc"))->AsString()->IsHexForm());
    CByteArray bytes;
    bytes.Add(0);
    bytes.Add(0xFF);
    EXPECT_TRUE(cell.CreateByteString(bytes)->AsString()->IsHexForm());
    // A zero byte inside an ASCII string raises an internal error and is not cut off silently.
    // This matches the reader, which refuses such a string.
    ExpectInternalError([&] { cell.CreateAsciiString(Tsl::CString("a\0b", 3)); });

    Tsl::CPtr<CPdfValue> real = cell.CreateNumber(3.0);
    EXPECT_EQ(real->GetType(), PdfValueFloat); // never an integer
}

TEST_F(TypifiedObjectManager, ObjectsForValues)
{
    // A read makes no object: a direct value and a dangling reference name
    // none.
    Tsl::CPtr<CPdfDictionary> direct = values.Dictionary();
    // Counted before the four failing reads and compared after them: looking up a value must not
    // add objects to the document as a side effect.
    const std::int32_t before = document->GetObjectsManager().GetObjectCount();
    Tsl::CPtr<CPdfObject> first;
    EXPECT_FALSE(cell.ReadObject(direct.Get(), first));
    EXPECT_FALSE(first);
    Tsl::CPtr<CPdfObjRef> nowhere;
    CPdfObjRef::CreateForNumber(nowhere, 78, 0, document.Get());
    EXPECT_FALSE(cell.ReadObject(nowhere.Get(), first));
    Tsl::CPtr<ITypifiedStream> stream;
    EXPECT_FALSE(cell.ReadStream(direct.Get(), stream));
    EXPECT_FALSE(cell.ReadStream(nowhere.Get(), stream));
    EXPECT_EQ(document->GetObjectsManager().GetObjectCount(), before);

    CPdfObject* existing = AddObject(20, values.Int(1));
    Tsl::CPtr<CPdfObject> found;
    ASSERT_TRUE(cell.ReadObject(RefTo(existing).Get(), found));
    // The same object by address, not a copy, so an edit through the result changes what the
    // document holds.
    EXPECT_EQ(found.Get(), existing);

    Tsl::CPtr<CPdfObjRef> dangling;
    CPdfObjRef::CreateForNumber(dangling, 77, 0, document.Get());
    // Unlike ReadObject, this call makes an object when the reference leads nowhere. The new
    // object does not take the missing number 77, so a caller has to store a reference to the
    // object it gets back.
    Tsl::CPtr<CPdfObject> fresh = cell.CreateObjectFor(dangling.Get());
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->GetObjectNumber(), 77);
    EXPECT_FALSE(cell.ReadObject(nullptr, found));

    // The value handed back is a reference, not the dictionary itself; resolving it against the
    // document gives the empty dictionary.
    Tsl::CPtr<CPdfValue> indirect = cell.CreateIndirectDictionary();
    ASSERT_EQ(indirect->GetType(), PdfValueObjRef);
    Tsl::CPtr<CPdfValue> resolved;
    indirect->Resolve(resolved, document.Get());
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->AsDictionary()->GetCount(), 0);
}

TEST_F(TypifiedObjectManager, DestinationsFromEveryValueThatHoldsOne)
{
    auto& v = values;
    // One object shared by two rows: once referred to directly, once from the "D" entry of a
    // dictionary.
    CPdfObject* arrayObject = AddObject(30, v.Array({v.Int(0), v.Name("Fit")}).Get());
    struct CCase {
        Tsl::CPtr<CPdfValue> value;
        bool read;
    };
    // Arrays, strings and names are taken as they stand. A dictionary counts through its "D" entry
    // alone: an integer there, or no such entry, gives no destination. The array in "D" has a
    // single element and is still accepted, so a successful read does not mean that the
    // destination is complete.
    const CCase cases[] = {
        {v.Array({v.Int(0), v.Name("Fit")}), true},
        {v.String("Chapter1"), true},
        {v.Name("Chapter1"), true},
        {RefTo(arrayObject), true},
        {v.Dictionary({{"D", v.Array({v.Int(0)})}}), true},
        {v.Dictionary({{"D", RefTo(arrayObject)}}), true}, // a reference in "D" is followed
        {v.Dictionary({{"D", v.Int(3)}}), false},
        {v.Dictionary({{"S", v.Name("GoTo")}}), false},
        {v.Int(4), false},
        {nullptr, false},
    };
    for (const CCase& c : cases) {
        Tsl::CPtr<ITypifiedDestination> destination;
        EXPECT_EQ(cell.ReadDestination(c.value.Get(), destination), c.read);
    }
}

// A dictionary is named by its "Type" entry, but just when that entry is a name; a string there
// falls back to "RawDict", as does a missing entry. References are followed, so one to an integer
// gives "Int", and a dangling one gives an empty name.
TEST_F(TypifiedObjectManager, TypeNamesOfValues)
{
    auto& v = values;
    Tsl::CPtr<CPdfObjRef> dangling;
    CPdfObjRef::CreateForNumber(dangling, 66, 0, document.Get());
    struct CCase {
        Tsl::CPtr<CPdfValue> value;
        const char* name;
    };
    const CCase cases[] = {
        {v.Null(), "Null"},
        {v.Dictionary({{"Type", v.Name("Annot")}}), "Annot"},
        {v.Dictionary({{"Type", v.String("Annot")}}), "RawDict"},
        {v.Dictionary(), "RawDict"},
        {v.Array(), "Array"},
        {v.String("s"), "String"},
        {v.Real(1.5), "Double"},
        {v.Int(1), "Int"},
        {v.Name("n"), "Name"},
        {v.Bool(false), "Bool"},
        {RefTo(AddObject(40, v.Int(2))), "Int"},
        {dangling, ""},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(cell.GetValueTypeName(c.value.Get(), TypeKey).Std(), c.name) << c.name;
}

TEST_F(TypifiedObjectManager, TypedValuesGiveTheDocumentsOwnValueBack)
{
    auto& v = values;
    Tsl::CPtr<CPdfArray> dash = v.Array({v.Array({v.Int(3)}), v.Int(0)});
    Tsl::CPtr<IDashPattern> pattern;
    ASSERT_TRUE(cell.ReadDashPattern(dash.Get(), pattern));
    // The pattern wraps the array it was read from, so converting it back within the same document
    // gives the identical value and not an equal one.
    EXPECT_EQ(cell.DashPatternToValue(pattern.Get()).Get(), dash.Get());

    // From another document the value is imported: a copy, with the same
    // content.
    CTypifiedDocument other;
    // Read through the other document's cell from the other document's values, so this pattern
    // belongs there and cannot be placed in this document as it is.
    Tsl::CPtr<IDashPattern> foreign;
    ASSERT_TRUE(other.cell.ReadDashPattern(
        other.values.Array({other.values.Array({other.values.Int(2)}), other.values.Int(1)}).Get(), foreign));
    Tsl::CPtr<CPdfValue> adopted = cell.DashPatternToValue(foreign.Get());
    EXPECT_NE(adopted.Get(), Tsl::CheckedCast<CDashPatternImpl>(foreign.Get())->GetArray());
    // The copy has to belong to this document's value creator; equal content alone would not show
    // that it was moved over.
    EXPECT_EQ(CTypifiedObjectManager::GetValueCreator(adopted.Get()), &document->GetValueCreator());
    EXPECT_TRUE(adopted->IsEqual(Tsl::CheckedCast<CDashPatternImpl>(foreign.Get())->GetArray()));
}

TEST_F(TypifiedObjectManager, DamagedDashPatternsReadAsNone)
{
    auto& v = values;
    // The rows are an empty array, lengths that are no array, a phase that is a name, a third
    // element too many, and a value that is no array. Each is converted to the same pointer type
    // because a loop over a braced list needs one element type.
    for (const Tsl::CPtr<CPdfValue>& value :
         {Tsl::CPtr<CPdfValue>(v.Array()), Tsl::CPtr<CPdfValue>(v.Array({v.Int(3), v.Int(0)})),
          Tsl::CPtr<CPdfValue>(v.Array({v.Array(), v.Name("x")})),
          Tsl::CPtr<CPdfValue>(v.Array({v.Array(), v.Int(0), v.Int(0)})), Tsl::CPtr<CPdfValue>(v.Name("D"))}) {
        Tsl::CPtr<IDashPattern> pattern;
        EXPECT_FALSE(cell.ReadDashPattern(value.Get(), pattern));
        EXPECT_FALSE(pattern);
    }
}

TEST_F(TypifiedObjectManager, DashPatternElementsGivenByReferenceReadAsDirectOnes)
{
    auto& v = values;
    // Makes a reference from a bare number, whether or not the object exists yet. The cycle needs
    // this, since 72 has to name 73 before 73 is added, and so does the dangling case.
    const auto refToNumber = [&](std::uint32_t number) {
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForNumber(reference, number, 0, document.Get());
        return Tsl::CPtr<CPdfValue>(reference.Get());
    };
    // 72 and 73 name each other; 74 names a name.
    AddObject(72, refToNumber(73));
    AddObject(73, refToNumber(72));
    AddObject(74, v.Name("x"));
    struct CCase {
        const char* what;
        Tsl::CPtr<CPdfValue> value;
        bool read;
        std::vector<double> dashes;
        double phase;
    };
    // In the chain, the array names 75, 75 names 76, and 76 holds 1.5, so following a single link
    // would not be enough. Number 99 is never added. The cycles have to end in a refusal and not
    // in endless following, for the phase as well as for the lengths.
    const CCase cases[] = {
        {"the phase by reference",
         v.Array({v.Array({v.Int(3), v.Int(2)}), RefTo(AddObject(70, v.Int(5)))}),
         true,
         {3, 2},
         5},
        {"the lengths by reference",
         v.Array({RefTo(AddObject(71, v.Array({v.Real(4.5), v.Int(1)}))), v.Int(0)}),
         true,
         {4.5, 1},
         0},
        {"the phase through a chain of references",
         v.Array({v.Array({v.Int(6)}), RefTo(AddObject(75, RefTo(AddObject(76, v.Real(1.5)))))}),
         true,
         {6},
         1.5},
        {"a dangling phase", v.Array({v.Array({v.Int(3)}), refToNumber(99)}), false, {}, 0},
        {"a phase in a cycle of references", v.Array({v.Array({v.Int(3)}), refToNumber(72)}), false, {}, 0},
        {"lengths in a cycle of references", v.Array({refToNumber(73), v.Int(0)}), false, {}, 0},
        {"a phase by reference to a name", v.Array({v.Array({v.Int(3)}), refToNumber(74)}), false, {}, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        Tsl::CPtr<IDashPattern> pattern;
        ASSERT_EQ(cell.ReadDashPattern(c.value.Get(), pattern), c.read);
        // A refused value leaves no pattern to ask, so the row ends here.
        if (!c.read) {
            EXPECT_FALSE(pattern);
            continue;
        }
        ASSERT_TRUE(pattern);
        ASSERT_EQ(pattern->GetDashCount(), static_cast<std::int32_t>(c.dashes.size()));
        for (std::size_t i = 0; i < c.dashes.size(); ++i)
            EXPECT_EQ(pattern->GetDash(static_cast<std::int32_t>(i)), c.dashes[i]);
        EXPECT_EQ(pattern->GetPhase(), c.phase);
        // The read leaves the references as the file gives them.
        EXPECT_EQ(cell.DashPatternToValue(pattern.Get()).Get(), c.value.Get());
    }
    // A length inserted into lengths given by reference goes into the object
    // that holds them; a phase set replaces the reference by a number.
    Tsl::CPtr<IDashPattern> pattern;
    // The array is kept in a variable because the pattern edits it in place; the checks at the end
    // look at its two slots directly.
    Tsl::CPtr<CPdfValue> held = v.Array({RefTo(AddObject(77, v.Array({v.Int(2)}))), RefTo(AddObject(78, v.Int(4)))});
    ASSERT_TRUE(cell.ReadDashPattern(held.Get(), pattern));
    // Index 1 is the end of the one-element list, so the insertion appends: [2] becomes [2 7].
    pattern->InsertDash(1, 7);
    pattern->SetPhase(2);
    EXPECT_EQ(pattern->GetDashCount(), 2);
    EXPECT_EQ(pattern->GetDash(1), 7);
    EXPECT_EQ(pattern->GetPhase(), 2);
    // The first slot is still a reference, so the new length went into object 77. The second now
    // holds the phase itself, and object 78 is no longer used by this array.
    EXPECT_EQ(held->AsArray()->GetAt(0)->GetType(), PdfValueObjRef);
    EXPECT_NE(held->AsArray()->GetAt(1)->GetType(), PdfValueObjRef);
}

// The class given as template argument decides the kind of the new value: a page class gives a
// dictionary, and the PDF value classes give an array, name, string or integer.
TEST_F(TypifiedObjectManager, NewEntryValues)
{
    Tsl::CPtr<CPdfValue> first = cell.CreateNewDirectValue<CPageDict>();
    Tsl::CPtr<CPdfValue> second = cell.CreateNewDirectValue<CPageDict>(nullptr);
    ASSERT_EQ(first->GetType(), PdfValueDictionary);
    // Two calls give two separate values, so filling one new entry cannot change another.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(first->AsDictionary()->GetCount(), 0); // not even a type name
    EXPECT_EQ(cell.CreateNewDirectValue<CPdfArray>()->GetType(), PdfValueArray);
    EXPECT_EQ(cell.CreateNewDirectValue<CPdfName>()->GetType(), PdfValueName);
    EXPECT_EQ(cell.CreateNewDirectValue<CPdfString>()->GetType(), PdfValueString);
    EXPECT_EQ(cell.CreateNewDirectValue<CPdfInt>()->GetType(), PdfValueInt);

    // Taken just before the indirect value is made, so the next line accounts for the whole
    // difference: the new object gets the highest number in use plus one.
    const std::int32_t highest = document->GetObjectsManager().GetMaxObjectNumber();
    Tsl::CPtr<CPdfValue> indirect = cell.CreateNewIndirectValue<CPageDict>();
    ASSERT_EQ(indirect->GetType(), PdfValueObjRef);
    EXPECT_EQ(indirect->AsObjRef()->GetObjectNumber(document.Get()), highest + 1);
}

} // namespace
