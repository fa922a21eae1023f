/*
 * Checks the PDF value kinds by building small values and comparing equality, hashes, copies,
 * edits and text form with results written out in the tests. A fixture gives each test a fresh
 * document whose creator makes the names, strings, arrays and dictionaries. Array edits are
 * mirrored in a plain vector that serves as the model, and a recording cipher logs the calls made
 * while a dictionary is encrypted or decrypted. Shared small integers tie tests together: a test
 * that counts references or needs distinct elements must take values outside the shared range.
 */
#include "Security/PdfEncryptor.h"
#include "ValueTestSupport.h"
#include "Values/PdfEntities.h"
#include "Values/PdfValueCreator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Quillon;
using ValueTest::ExpectInternalError;
using V = ValueTest::CValues;

class PdfValues : public testing::Test {
protected:
    // Declared before the member built from its creator, because members are initialised in order
    // of declaration; swapped, the creator would be taken from a pointer not yet set.
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
    V v{m_document->Creator()};
};

// Each row states one rule of equality. Kinds never mix in these rows, so real 1.0 differs from
// integer 1 and name A from string A. Array order counts, dictionary order does not, and a
// string's hex form is part of its value.
TEST_F(PdfValues, EqualityFollowsTheKindsRules)
{
    const double nan = std::nan("");
    struct Case {
        Tsl::CPtr<CPdfValue> a;
        Tsl::CPtr<CPdfValue> b;
        bool equal;
    };
    // Reals are equal when they lie less than 0.001 apart: 1.0 and 1.0009 match, while 0.0 and
    // 0.001 already differ. NaN matches nothing, itself included, since every comparison with it
    // fails.
    const Case cases[] = {
        {V::Real(1.0), V::Real(1.0009), true},
        {V::Real(0.0), V::Real(0.001), false},
        {V::Real(1.0), V::Real(1.002), false},
        {V::Real(nan), V::Real(nan), false},
        {V::Real(1.0), V::Int(1), false},
        {V::Int(5), V::Int(5), true},
        {V::Int(5), V::Int(-5), false},
        {V::Bool(true), V::Bool(true), true},
        {V::Bool(true), V::Bool(false), false},
        {V::Null(), V::Null(), true},
        {V::Null(), V::Int(0), false},
        {v.Name("A"), v.Name("A"), true},
        {v.Name("A"), v.Name("a"), false},
        {v.Name("A"), v.String("A"), false},
        {v.String("ab"), v.String("ab"), true},
        {v.String("ab", true), v.String("ab"), false},
        {v.String("ab"), v.String("abc"), false},
        {v.Array({V::Int(1), v.Name("X")}), v.Array({V::Int(1), v.Name("X")}), true},
        {v.Array({V::Int(1), v.Name("X")}), v.Array({v.Name("X"), V::Int(1)}), false},
        {v.Array({V::Int(1)}), v.Array({V::Int(1), V::Int(1)}), false},
        {v.Dictionary({{"A", V::Int(1)}, {"B", V::Int(2)}}), v.Dictionary({{"B", V::Int(2)}, {"A", V::Int(1)}}), true},
        {v.Dictionary({{"A", V::Int(1)}}), v.Dictionary({{"A", V::Int(2)}}), false},
        {v.Dictionary({{"A", V::Int(1)}}), v.Dictionary({{"B", V::Int(1)}}), false},
        {v.Dictionary({{"A", V::Int(1)}}), v.Dictionary({{"A", V::Int(1)}, {"B", V::Int(1)}}), false},
        {v.Dictionary(), v.Array(), false},
    };
    for (const Case& c : cases) {
        // The kinds are printed on failure because the rows carry no names of their own.
        EXPECT_EQ(c.a->IsEqual(c.b.Get()), c.equal) << c.a->GetType() << " against " << c.b->GetType();
        // Equality has to be symmetric. This matters most for the row where one dictionary holds
        // all entries of the other plus one more: a walk over the smaller one alone would find no
        // difference.
        EXPECT_EQ(c.b->IsEqual(c.a.Get()), c.equal) << "reversed";
    }
}

// A null argument is not handled alike by all kinds: an integer and an array answer false, while a
// dictionary raises an internal error. Callers that may hold null must test for it before asking a
// dictionary.
TEST_F(PdfValues, NullArgumentsOfEquality)
{
    EXPECT_FALSE(V::Int(1)->IsEqual(nullptr));
    EXPECT_FALSE(v.Array()->IsEqual(nullptr));
    ExpectInternalError([&] { v.Dictionary()->IsEqual(nullptr); });
}

TEST_F(PdfValues, KeepUncompressedTakesPartInEqualityAndHash)
{
    Tsl::CPtr<CPdfDictionary> a = v.Dictionary({{"A", V::Int(1)}});
    Tsl::CPtr<CPdfDictionary> b = v.Dictionary({{"A", V::Int(1)}});
    b->SetKeepUncompressed(true);
    EXPECT_FALSE(a->IsEqual(b.Get()));
    // The entries are the same, so their share of both hashes cancels in the exclusive or. What
    // remains is the constant that the flag alone mixes in.
    EXPECT_EQ(a->GetHashCode() ^ b->GetHashCode(), 0xF00FF00Fu);
}

// The signature mark must stay out of both IsEqual and GetHashCode. If it were in the hash only,
// two equal dictionaries would hash apart and a search by hash would miss the match.
TEST_F(PdfValues, TheSignatureMarkIsCopiedButNotCompared)
{
    Tsl::CPtr<CPdfDictionary> a = v.Dictionary({{"A", V::Int(1)}});
    Tsl::CPtr<CPdfDictionary> b = v.Dictionary({{"A", V::Int(1)}});
    b->SetWriteAsSignature(true);
    // The two marks are separate: setting the signature mark must not switch on the one that does
    // take part in equality.
    EXPECT_FALSE(b->GetKeepUncompressed());
    EXPECT_TRUE(a->IsEqual(b.Get()));
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    Tsl::CPtr<CPdfValue> copy = v.Clone(b.Get());
    EXPECT_TRUE(copy->AsDictionary()->GetWriteAsSignature());
    EXPECT_FALSE(copy->AsDictionary()->GetKeepUncompressed());
}

TEST_F(PdfValues, TheMadeMarkIsCopiedButNotCompared)
{
    Tsl::CPtr<CPdfDictionary> a = v.Dictionary({{"A", V::Int(1)}});
    Tsl::CPtr<CPdfDictionary> b = v.Dictionary({{"A", V::Int(1)}, {"B", v.Dictionary()}});
    b->SetMadeForKind(true);
    EXPECT_FALSE(a->IsMadeForKind());
    // Gives the unmarked dictionary the entry it lacks, so that the mark is the only difference
    // left between the two.
    a->SetAt("B", v.Dictionary().Get());
    EXPECT_TRUE(a->IsEqual(b.Get()));
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    // A copy is made as its source is; what it holds, as what it copies.
    Tsl::CPtr<CPdfValue> copy = v.Clone(b.Get());
    EXPECT_TRUE(copy->AsDictionary()->IsMadeForKind());
    EXPECT_FALSE(copy->AsDictionary()->Lookup("B")->AsDictionary()->IsMadeForKind());
    EXPECT_FALSE(v.Clone(a.Get())->AsDictionary()->IsMadeForKind());
}

// Pins the exact hash of each kind, so a change of the formula shows up here even where equal
// values would still hash alike.
TEST_F(PdfValues, HashCodes)
{
    // An integer folds its two 32-bit halves: 1 and 2 give 3, and for -1 two equal halves cancel
    // to 0. Real 1.0 folds 0x3FF00000 with 0. Negative zero gives 0 although its sign bit is set,
    // so it hashes like the zero it equals. Name bytes go in groups of four, lowest byte first, so
    // ABCDE is 0x44434241 with the left-over 0x45. Strings start from a constant that depends on
    // the hex form.
    const std::pair<Tsl::CPtr<CPdfValue>, std::uint32_t> cases[] = {
        {V::Null(), 0x10F0F0F0u},
        {V::Bool(true), 0xF0F0F0F0u},
        {V::Bool(false), 0x0F0F0F0Fu},
        {V::Int(0x0000000100000002), 0x00000003u},
        {V::Int(-1), 0u},
        {V::Real(0.0), 0u},
        {V::Real(-0.0), 0u},
        {V::Real(1.0), 0x3FF00000u},
        {v.Name(""), 0u},
        {v.Name("ABCDE"), 0x44434241u ^ 0x45u},
        {v.String(""), 0x0000FFFFu},
        {v.String("", true), 0xFFFF0000u},
        {v.String("A"), 0x41u ^ 0x0000FFFFu},
        {v.Array(), 0u},
        {v.Array({V::Null(), V::Bool(true)}), 0x10F0F0F0u ^ 0xF0F0F0F0u},
    };
    for (const auto& [value, hash] : cases)
        EXPECT_EQ(value->GetHashCode(), hash) << value->GetType();
}

// Equality ignores the order of entries, so the hash must ignore it too.
TEST_F(PdfValues, EqualDictionariesHashAlikeWhateverTheirOrder)
{
    Tsl::CPtr<CPdfDictionary> a = v.Dictionary({{"Type", v.Name("Page")}, {"Count", V::Int(3)}});
    Tsl::CPtr<CPdfDictionary> b = v.Dictionary({{"Count", V::Int(3)}, {"Type", v.Name("Page")}});
    ASSERT_TRUE(a->IsEqual(b.Get()));
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
}

// Reals within the tolerance are equal but hash on their exact bits: the hash
// only proposes candidates, equality decides.
TEST_F(PdfValues, EqualRealsMayHashApart)
{
    Tsl::CPtr<CPdfValue> a = v.Array({V::Real(1.0)});
    Tsl::CPtr<CPdfValue> b = v.Array({V::Real(1.0009)});
    EXPECT_TRUE(a->IsEqual(b.Get()));
    EXPECT_NE(a->GetHashCode(), b->GetHashCode());
}

// A clone belongs wholly to the target: the dictionary and each nested value checked here must
// name the target's creator, not the one of the source document.
TEST_F(PdfValues, CloneIntoAnotherDocument)
{
    Tsl::CPtr<ValueTest::CTestDocument> other = ValueTest::MakeDocument();
    CPdfValueCreator& target = other->Creator();
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForNumber(reference, 5, 0, m_document.Get());
    Tsl::CPtr<CPdfDictionary> source = v.Dictionary({{"Name", v.Name("N")},
                                                     {"Hex", v.String("\x01\x02", true)},
                                                     {"Kids", v.Array({reference, V::Real(2.5), V::Null()})},
                                                     {"Inner", v.Dictionary({{"B", V::Bool(true)}})}});
    source->SetKeepUncompressed(true);

    Tsl::CPtr<CPdfValue> copy;
    target.CloneValue(copy, source.Get());
    CPdfDictionary& dictionary = *copy->AsDictionary();
    // These are the numeric ids of the two dictionaries, reached through the values themselves,
    // and not their addresses as in source.Get() on the smart pointer. A copy takes an id of its
    // own.
    EXPECT_NE(dictionary.Get(), source->Get());
    EXPECT_TRUE(dictionary.GetKeepUncompressed());
    EXPECT_EQ(dictionary.GetCreator(), &target);
    EXPECT_EQ(dictionary.Lookup("Name")->AsName()->GetCreator(), &target);
    EXPECT_EQ(dictionary.Lookup("Kids")->AsArray()->GetCreator(), &target);
    EXPECT_EQ(dictionary.Lookup("Inner")->AsDictionary()->GetCreator(), &target);
    // A copied string loses its hex form, so the copies differ only there.
    const CPdfString& hex = *dictionary.Lookup("Hex")->AsString();
    EXPECT_FALSE(hex.IsHexForm());
    EXPECT_EQ(hex.GetCreator(), &target);
    EXPECT_FALSE(dictionary.IsEqual(source.Get()));
    // Restoring the hex form on the copy removes the single difference, which shows that
    // everything else, the nested array and the inner dictionary included, was copied faithfully.
    dictionary.Lookup("Hex")->AsString()->SetHexForm(true);
    EXPECT_TRUE(dictionary.IsEqual(source.Get()));
    // References keep their target ids.
    EXPECT_EQ(dictionary.Lookup("Kids")->AsArray()->GetAt(0)->AsObjRef()->GetTargetId(), reference->GetTargetId());
    // Elements are copies, not shared.
    EXPECT_NE(dictionary.Lookup("Kids"), source->Lookup("Kids"));
}

// Each kind except the reference refuses to be cloned without a creator. That holds for null,
// booleans and small integers as well, so a caller can't skip the creator for simple values.
TEST_F(PdfValues, CloneNeedsACreatorExceptForReferences)
{
    const Tsl::CPtr<CPdfValue> values[] = {V::Null(),   V::Bool(true), V::Int(1), V::Real(1),
                                           v.Name("N"), v.String("s"), v.Array(), v.Dictionary()};
    for (const auto& value : values) {
        Tsl::CPtr<CPdfValue> copy;
        ExpectInternalError([&] { value->Clone(copy, nullptr); });
    }
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateEmpty(reference);
    Tsl::CPtr<CPdfValue> copy;
    reference->Clone(copy, nullptr);
    EXPECT_TRUE(copy->IsEqual(reference.Get()));
    Tsl::CPtr<CPdfValue> none;
    // Cloning a null source through the creator is allowed and leaves the result null, unlike a
    // call of Clone with a null creator.
    m_document->Creator().CloneValue(none, nullptr);
    EXPECT_FALSE(none);
}

// The As operations check the kind and raise an internal error on a mismatch, even between integer
// and real; they never convert. The const form returns the same object.
TEST_F(PdfValues, AsOperationsCheckTheKind)
{
    Tsl::CPtr<CPdfValue> integer = V::Int(4);
    EXPECT_EQ(integer->AsInt()->GetValue(), 4);
    ExpectInternalError([&] { integer->AsFloat(); });
    ExpectInternalError([&] { integer->AsDictionary(); });
    ExpectInternalError([&] { v.Dictionary()->GetResolvedObjRef(m_document.Get()); });
    const CPdfValue* constant = integer.Get();
    EXPECT_EQ(constant->AsInt(), integer.Get());
}

TEST_F(PdfValues, CreateValueMakesEmptyValuesOfEachKind)
{
    CPdfValueCreator& creator = m_document->Creator();
    // The loop relies on the kinds being numbered from 0 without gaps up to PdfValueTypeCount,
    // which is itself not a kind and is refused below.
    for (std::int32_t kind = 0; kind < PdfValueTypeCount; ++kind) {
        Tsl::CPtr<CPdfValue> value;
        creator.CreateValue(value, kind);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->GetType(), kind);
    }
    Tsl::CPtr<CPdfValue> reference;
    creator.CreateValue(reference, PdfValueObjRef);
    // A reference made empty has -1 as its target id, which marks it as pointing at no object.
    EXPECT_EQ(reference->AsObjRef()->GetTargetId(), -1);
    Tsl::CPtr<CPdfValue> none;
    ExpectInternalError([&] { creator.CreateValue(none, PdfValueTypeCount); });
    ExpectInternalError([&] { creator.CreateValue(none, -1); });
}

// A creator starts without a document and accepts one once. A second call fails even with the same
// document, so values already made can't end up under another one.
TEST_F(PdfValues, CreatorBindsItsDocumentOnce)
{
    CPdfValueCreator creator;
    EXPECT_EQ(creator.GetDocument(), nullptr);
    creator.SetDocument(m_document.Get());
    EXPECT_EQ(creator.GetDocument(), m_document.Get());
    ExpectInternalError([&] { creator.SetDocument(m_document.Get()); });
}

TEST_F(PdfValues, ArrayEditing)
{
    Tsl::CPtr<CPdfArray> array = v.Array({V::Int(1), V::Int(2)});
    // Inserting at the size appends. The steps run {1,2}, {1,2,3}, {0,1,2,3}, {0,10,2,3} and end
    // at {0,10,3}.
    array->InsertAt(2, V::Int(3).Get());
    array->InsertAt(0, V::Int(0).Get());
    array->SetAt(1, V::Int(10).Get());
    array->RemoveAt(2);
    ASSERT_EQ(array->GetSize(), 3);
    EXPECT_TRUE(array->IsEqual(v.Array({V::Int(0), V::Int(10), V::Int(3)}).Get()));
    // The array now holds three elements, so 3 would still be a valid place to insert but is
    // already out of range for GetAt, SetAt and RemoveAt.
    ExpectInternalError([&] { array->InsertAt(4, V::Int(9).Get()); });
    ExpectInternalError([&] { array->InsertAt(-1, V::Int(9).Get()); });
    ExpectInternalError([&] { array->GetAt(3); });
    ExpectInternalError([&] { array->SetAt(3, V::Int(9).Get()); });
    ExpectInternalError([&] { array->RemoveAt(3); });
    // An array never stores a null pointer; an empty place has to be a null value object. Indexes
    // 0 are valid here, so it is the null that is refused.
    ExpectInternalError([&] { array->Add(nullptr); });
    ExpectInternalError([&] { array->SetAt(0, nullptr); });
    ExpectInternalError([&] { array->InsertAt(0, nullptr); });
    // An integer of a cell of its own (small ones are shared), so that the
    // count is the array's and the test's alone.
    Tsl::CPtr<CPdfInt> shared = V::Int(CPdfInt::SharedMin + CPdfInt::SharedCount + 7);
    array->Add(shared.Get());
    // One count is held by the test and one by the array. RemoveAll has to give back the array's
    // count, or the element would outlive its last holder.
    EXPECT_EQ(shared->GetRefCount(), 2);
    array->RemoveAll();
    EXPECT_EQ(array->GetSize(), 0);
    EXPECT_EQ(shared->GetRefCount(), 1);
}

// Reads the array element by element through its public access, so it also checks each index and,
// through AsInt, that each element is still an integer.
std::vector<std::int64_t> ArrayValues(const CPdfArray& array)
{
    std::vector<std::int64_t> values;
    for (std::int32_t i = 0; i < array.GetSize(); ++i)
        values.push_back(array.GetAt(i)->AsInt()->GetValue());
    return values;
}

TEST_F(PdfValues, ArraysGrowAndShrinkAtEveryPlace)
{
    // From no elements to thousands and back, inserting and removing at the
    // front, the middle and the end; a copy and an equal array at each size.
    enum class TPlace { Front, Middle, End };
    struct CCase {
        TPlace insertAt;
        TPlace removeAt;
        int count;
    };
    const CCase cases[] = {{TPlace::End, TPlace::End, 3000},       {TPlace::Front, TPlace::Front, 2000},
                           {TPlace::Middle, TPlace::Middle, 2000}, {TPlace::End, TPlace::Front, 2500},
                           {TPlace::Front, TPlace::Middle, 100},   {TPlace::Middle, TPlace::End, 1}};
    // An insertion may go one past the last element, a removal may not: with five elements the end
    // is 5 for inserting and 4 for removing. For a removal the size must not be 0, as size - 1
    // would wrap around; the removing loop stops before that.
    const auto indexAt = [](TPlace place, std::size_t size, bool inserting) {
        return place == TPlace::Front ? std::size_t{0}
               : place == TPlace::End ? (inserting ? size : size - 1)
                                      : size / 2;
    };
    // Compares a clone with the model and with the array itself. The hash is checked as well,
    // because it must depend on the elements and not on how they happen to lie in storage.
    const auto checkCopy = [&](const CPdfArray& array, const std::vector<std::int64_t>& model) {
        Tsl::CPtr<CPdfValue> copy = v.Clone(&array);
        EXPECT_EQ(ArrayValues(*copy->AsArray()), model);
        EXPECT_TRUE(copy->IsEqual(&array));
        EXPECT_EQ(copy->GetHashCode(), array.GetHashCode());
    };
    for (const CCase& test : cases) {
        Tsl::CPtr<CPdfArray> array = v.Array();
        std::vector<std::int64_t> model;
        checkCopy(*array, model);
        for (int i = 0; i < test.count; ++i) {
            const std::size_t at = indexAt(test.insertAt, model.size(), true);
            // Values beyond the shared integers, so that each element is its own.
            const std::int64_t value = 100000 + i;
            array->InsertAt(static_cast<std::int32_t>(at), V::Int(value).Get());
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), value);
            // A full copy on every step would make the test quadratic in work, so it is made only
            // now and then: after the 1st, 998th, 1995th and 2992nd insertion.
            if (i % 997 == 0)
                checkCopy(*array, model);
        }
        ASSERT_EQ(ArrayValues(*array), model);
        checkCopy(*array, model);
        ExpectInternalError([&] { array->GetAt(test.count); });
        while (!model.empty()) {
            const std::size_t at = indexAt(test.removeAt, model.size(), false);
            array->RemoveAt(static_cast<std::int32_t>(at));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            // Checks at sizes that are multiples of 499, which includes 0, so the emptied array is
            // compared too.
            if (model.size() % 499 == 0) {
                ASSERT_EQ(ArrayValues(*array), model);
            }
        }
        EXPECT_EQ(array->GetSize(), 0);
        ExpectInternalError([&] { array->GetAt(0); });
        ExpectInternalError([&] { array->RemoveAt(0); });
        checkCopy(*array, model);
        // Usable again, with room reserved.
        array->Reserve(3);
        array->Add(V::Int(1).Get());
        EXPECT_EQ(ArrayValues(*array), std::vector<std::int64_t>{1});
    }
}

// The elements an array shifts over a run that, page by page of a list of
// `pages` pages of 100 elements, takes the first element of the page out
// and puts it back at the page's end, as a move of the first item of every
// page does with the kids of one parent.
std::int64_t ShiftedByMovingEachPagesFirst(ValueTest::CValues& values, std::int32_t pages)
{
    constexpr std::int32_t PageSize = 100;
    Tsl::CPtr<CPdfArray> array = values.Array();
    std::vector<std::int64_t> model;
    for (std::int32_t i = 0; i < pages * PageSize; ++i) {
        array->Add(V::Int(100000 + i).Get());
        model.push_back(100000 + i);
    }
    // The counter keeps running across calls, so its value is taken after the array is filled and
    // only the difference made by the edits is reported.
    const std::int64_t before = PdfGapVectorShiftedElements();
    for (std::int32_t page = 0; page < pages; ++page) {
        const std::int32_t first = page * PageSize;
        // Holds the element over the removal, when the array gives up its own count of it.
        Tsl::CPtr<CPdfValue> moved(array->GetAt(first));
        array->RemoveAt(first);
        // The removal has moved the rest of the page down by one. On page 0 elements 1 to 99 then
        // lie at 0 to 98, so the page's end is index 99.
        array->InsertAt(first + PageSize - 1, moved.Get());
        // Makes the same move on the model: a rotation by one brings the page's first value to its
        // end and leaves the other pages alone.
        std::rotate(model.begin() + first, model.begin() + first + 1, model.begin() + first + PageSize);
    }
    // Taken before the checks below, so that reading and cloning the array can't add to the count.
    const std::int64_t shifted = PdfGapVectorShiftedElements() - before;
    EXPECT_EQ(ArrayValues(*array), model);
    EXPECT_TRUE(array->IsEqual(values.Clone(array.Get()).Get()));
    return shifted;
}

TEST_F(PdfValues, EditsAPageApartShiftAPagesWorthOfElements)
{
    // With 250 pages there are 500 edits, allowed 100 shifts each, or 50,000 in all. Shifting the
    // whole tail on each edit would cost about 12,500 on average, some six million in total.
    const std::int64_t small = ShiftedByMovingEachPagesFirst(v, 250);
    const std::int64_t large = ShiftedByMovingEachPagesFirst(v, 1000);
    // A page's worth an edit, not the elements after it: 4x the pages 4x the work.
    EXPECT_LE(small, 250 * 2 * 100);
    // The work must grow in line with the number of pages; shifting whole tails would grow it
    // sixteenfold. The 200 is a small fixed allowance on top.
    EXPECT_LE(large, 4 * small + 200);
}

// Typed access converts between numbers but not from other kinds. A null value reads as 0, whereas
// a name, an empty reference, a string read as a name and an index past the end raise an internal
// error.
TEST_F(PdfValues, TypedArrayAccess)
{
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateEmpty(reference);
    Tsl::CPtr<CPdfArray> array = v.Array({V::Real(2.5), V::Real(-2.5), V::Real(-0.4), V::Null(), V::Int(0x100000005),
                                          V::Int(-3), V::Real(1e12), v.Name("Fit"), reference, v.String("s")});
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The two kinds treat large
    // values differently: integer 0x100000005 keeps its low 32 bits and gives 5, while real 1e12
    // is held at the largest 32-bit value.
    EXPECT_EQ(array->GetIntAt(0), 3);
    EXPECT_EQ(array->GetIntAt(1), -3);
    EXPECT_EQ(array->GetIntAt(2), 0);
    EXPECT_EQ(array->GetIntAt(3), 0);
    EXPECT_EQ(array->GetIntAt(4), 5);
    EXPECT_EQ(array->GetIntAt(5), -3);
    EXPECT_EQ(array->GetIntAt(6), 2147483647);
    EXPECT_EQ(array->GetNumberAt(0), 2.5);
    EXPECT_EQ(array->GetNumberAt(3), 0.0);
    EXPECT_EQ(array->GetNumberAt(5), -3.0);
    Tsl::CString name;
    array->GetNameAt(name, 7);
    EXPECT_EQ(name, "Fit");
    ExpectInternalError([&] { array->GetNumberAt(8); });
    ExpectInternalError([&] { array->GetIntAt(9); });
    ExpectInternalError([&] { array->GetNameAt(name, 9); });
    ExpectInternalError([&] { array->GetNumberAt(10); });
}

TEST_F(PdfValues, DictionaryAccess)
{
    Tsl::CPtr<CPdfDictionary> dictionary = v.Dictionary({{"Type", v.Name("Font")}, {"Count", V::Int(2)}});
    EXPECT_EQ(dictionary->LookupName("Type")->GetName(), "Font");
    // A typed lookup answers null when the key exists with another kind, where the As operations
    // would raise an error. Null therefore doesn't prove that the key is missing.
    EXPECT_EQ(dictionary->LookupName("Count"), nullptr);
    EXPECT_EQ(dictionary->LookupInteger("Count")->GetValue(), 2);
    EXPECT_EQ(dictionary->LookupInteger("Type"), nullptr);
    EXPECT_EQ(dictionary->Lookup("type"), nullptr);
    EXPECT_TRUE(dictionary->HasKey("Count"));
    // A null value object and a null pointer mean different things to SetAt: the first is stored
    // and the key stays, the second removes the key.
    dictionary->SetAt("Count", CPdfNull::Create().Get());
    EXPECT_TRUE(dictionary->HasKey("Count"));
    dictionary->SetAt("Count", nullptr);
    EXPECT_FALSE(dictionary->HasKey("Count"));
    EXPECT_EQ(dictionary->GetCount(), 1);
    // Removing a key that isn't there does nothing and raises no error.
    dictionary->RemoveKey("Missing");
    dictionary->RemoveAll();
    EXPECT_EQ(dictionary->GetCount(), 0);
}

TEST_F(PdfValues, DictionariesTakeFreshIdsInOrder)
{
    // Each dictionary is gone by the end of its statement, yet the next id is still greater, so an
    // id isn't handed out again once its dictionary is released.
    const std::int64_t first = v.Dictionary()->Get();
    const std::int64_t second = v.Dictionary()->Get();
    EXPECT_GT(second, first);
    Tsl::CPtr<CPdfValue> copy = v.Clone(v.Dictionary().Get());
    EXPECT_GT(copy->AsDictionary()->Get(), second);
}

TEST_F(PdfValues, NamesAndStringsKeepTheirBytes)
{
    Tsl::CPtr<CPdfName> name = v.Name("Before");
    // The length is given because the text is raw bytes. The space also ends the hex escape, which
    // would otherwise run on into the B.
    name->SetName(Tsl::CString("A\x80 B", 4));
    EXPECT_EQ(name->GetName(), Tsl::CString("A\x80 B", 4));
    CByteArray bytes;
    // A byte put in beforehand shows that CopyBytesTo replaces the contents: the size ends at 4,
    // not 5.
    bytes.Add(9);
    name->CopyBytesTo(bytes);
    EXPECT_EQ(bytes.GetSize(), 4u);
    // In text form the byte 0x80 and the space are written as a number sign and two hex digits,
    // while the name itself keeps the plain bytes.
    EXPECT_EQ(name->ToText(), "/A#80#20B");

    Tsl::CPtr<CPdfString> string = v.String(std::string(40, 'x'));
    CStringBytes copy;
    string->CopyBytesTo(copy);
    EXPECT_EQ(copy.GetSize(), 40u);
    EXPECT_FALSE(string->IsHexForm());
}

// Text that fits one byte per character stays a literal string; other text becomes UTF-16, high
// byte first, behind the mark FEFF, and takes the hex form. Reading it back drops the mark.
TEST_F(PdfValues, TextStringsConvertBothWays)
{
    CPdfValueCreator& creator = m_document->Creator();
    Tsl::CPtr<CPdfString> plain;
    creator.CreateStringFromText(plain, u"Caf\u00E9");
    EXPECT_FALSE(plain->IsHexForm());
    // The accented letter is byte 0xE9, which is 351 in octal.
    EXPECT_EQ(plain->ToLiteralText(), "(Caf\\351)");
    Tsl::CPtr<CPdfString> wide;
    creator.CreateStringFromText(wide, u"\u4E2D");
    EXPECT_TRUE(wide->IsHexForm());
    EXPECT_EQ(wide->ToHexText(), "<FEFF4E2D>");
    Tsl::CUnicodeString text;
    wide->GetUnicodeText(text);
    EXPECT_EQ(text, Tsl::CUnicodeString(u"\u4E2D"));
}

TEST_F(PdfValues, TextOfScalars)
{
    EXPECT_EQ(CPdfNull::Create()->ToText(), "null");
    EXPECT_EQ(V::Bool(true)->ToText(), "true");
    EXPECT_EQ(V::Bool(false)->ToText(), "false");
    // Written as a subtraction because the positive literal wouldn't fit a signed 64-bit integer.
    EXPECT_EQ(V::Int(-9223372036854775807 - 1)->ToText(), "-9223372036854775808");
    EXPECT_EQ(V::Int(42)->ToText(), "42");
    // Reals are written with at most three decimals and no trailing zeros. A small negative value
    // rounds to zero but keeps its sign.
    EXPECT_EQ(V::Real(-0.0004)->ToText(), "-0");
    EXPECT_EQ(V::Real(2.0 / 3)->ToText(), "0.667");
    Tsl::CPtr<CPdfString> string = v.String("a)", true);
    // The argument picks the written form and overrides the string's own hex flag, which is set
    // here. The literal form has to escape the closing parenthesis, or it would end the string
    // early.
    EXPECT_EQ(string->ToText(false), "(a\\))");
    EXPECT_EQ(string->ToText(true), "<6129>");
}

// Records what the walk asks of the cipher; "encrypts" by appending the
// object number and "decrypts" by dropping the last byte.
class CRecordingEncryptor final : public IPdfEncryptor {
public:
    void SetObject(std::int32_t number, std::int32_t generation) override
    {
        m_calls.push_back("key " + std::to_string(number) + " " + std::to_string(generation));
    }
    void Encrypt(CByteArray& data) override
    {
        // The digit is the number of calls logged so far, modulo 10, taken before this call is
        // added. After a single key call it is 1, so the digit shows when a string was reached.
        data.Add(static_cast<BYTE>('0' + m_calls.size() % 10));
        m_calls.push_back("encrypt");
    }
    void Decrypt(CByteArray& data) override
    {
        // There is no last byte to drop from empty data, but the call is logged all the same.
        if (!data.IsEmpty())
            data.RemoveLast();
        m_calls.push_back("decrypt");
    }
    std::vector<std::string> m_calls;
};

// Returns the stored bytes with their length, so zero bytes survive. The key must hold a string.
std::string StringOf(CPdfDictionary& dictionary, const char* key)
{
    CByteArray bytes;
    dictionary.Lookup(key)->AsString()->GetBytes(bytes);
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

// Decrypting and encrypting leave the same signature values as stored: a
// file written encrypted reads back with the values it was given.
TEST_F(PdfValues, DecryptAndEncryptLeaveSignatureValuesAsStored)
{
    struct Case {
        const char* what;
        Tsl::CPtr<CPdfDictionary> dictionary;
        bool contentsChanged;
        bool digestChanged;
    };
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateEmpty(reference);
    // Adds both strings to whatever the case supplies, so the cases differ only in Type and
    // ByteRange, which decide what is left as stored.
    auto make = [&](std::initializer_list<std::pair<const char*, Tsl::CPtr<CPdfValue>>> extra) {
        Tsl::CPtr<CPdfDictionary> d = v.Dictionary(extra);
        d->SetAt("Contents", v.String("ab").Get());
        d->SetAt("DigestValue", v.String("cd").Get());
        return d;
    };
    for (const bool decrypt : {true, false}) {
        // Built anew for each direction, because Decrypt and Encrypt change the strings in place.
        // The rows give this rule: Contents is kept for Type Sig, or when Type is not a name and a
        // ByteRange exists. DigestValue is kept for Type SigRef, or when Type is not a name. A
        // Type that is a reference isn't followed and counts as no name.
        const Case cases[] = {
            {"Sig", make({{"Type", v.Name("Sig")}}), false, true},
            {"DocTimeStamp", make({{"Type", v.Name("DocTimeStamp")}, {"ByteRange", v.Array()}}), true, true},
            {"SigRef", make({{"Type", v.Name("SigRef")}}), true, false},
            {"Annot with a ByteRange", make({{"Type", v.Name("Annot")}, {"ByteRange", v.Array()}}), true, true},
            {"no Type, a ByteRange", make({{"ByteRange", v.Array()}}), false, false},
            {"no Type", make({}), true, false},
            {"a Type that is a reference", make({{"Type", reference}, {"ByteRange", v.Array()}}), false, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (decrypt ? ", decrypted" : ", encrypted"));
            Tsl::CPtr<CRecordingEncryptor> encryptor(new CRecordingEncryptor());
            if (decrypt)
                c.dictionary->Decrypt(encryptor.Get(), 12, 3);
            else
                c.dictionary->Encrypt(encryptor.Get(), 12, 3);
            const std::string contents = StringOf(*c.dictionary, "Contents");
            const std::string digest = StringOf(*c.dictionary, "DigestValue");
            // The recording cipher changes the length of each non-empty string it is given, ab to
            // a or to ab with a digit, so any difference means the string was reached.
            EXPECT_EQ(contents != "ab", c.contentsChanged) << contents;
            EXPECT_EQ(digest != "cd", c.digestChanged) << digest;
        }
    }
    // Only a string is left as stored: the strings of another value under
    // Contents are not a signature's.
    Tsl::CPtr<CPdfDictionary> arrayed =
        v.Dictionary({{"Type", v.Name("Sig")}, {"Contents", v.Array({v.String("ab")})}});
    Tsl::CPtr<CRecordingEncryptor> encryptor(new CRecordingEncryptor());
    arrayed->Decrypt(encryptor.Get(), 1, 0);
    EXPECT_EQ(encryptor->m_calls, (std::vector<std::string>{"key 1 0", "decrypt"}));
}

TEST_F(PdfValues, EncryptWalksEveryStringWithTheObjectsKey)
{
    Tsl::CPtr<CPdfDictionary> dictionary = v.Dictionary({{"Type", v.Name("Annot")},
                                                         {"Contents", v.String("x", true)},
                                                         {"Kids", v.Array({v.String("y"), V::Int(1)})}});
    Tsl::CPtr<CRecordingEncryptor> encryptor(new CRecordingEncryptor());
    dictionary->Encrypt(encryptor.Get(), 7, 0);
    // The key is set again before each string, also for one nested in an array. The name and the
    // integer cause no calls.
    EXPECT_EQ(encryptor->m_calls, (std::vector<std::string>{"key 7 0", "encrypt", "key 7 0", "encrypt"}));
    // Only the key call was logged when this string was reached, hence the digit 1. The walk also
    // leaves the hex form as it was.
    EXPECT_EQ(StringOf(*dictionary, "Contents"), "x1");
    EXPECT_TRUE(dictionary->Lookup("Contents")->AsString()->IsHexForm());
}

// Takes both ends of the shared range and the first value beyond each, where an error of one in
// the bounds would show.
TEST_F(PdfValues, SmallIntegersAreOneSharedCellEach)
{
    // Within the shared range Create and Clone give the one cell of the
    // value; outside it every integer is a cell of its own.
    const std::int64_t shared[] = {
        CPdfInt::SharedMin, -1, 0, 1, 612, 1000, CPdfInt::SharedMin + CPdfInt::SharedCount - 1};
    for (std::int64_t value : shared) {
        Tsl::CPtr<CPdfInt> a = CPdfInt::Create(value);
        Tsl::CPtr<CPdfInt> b = CPdfInt::Create(value);
        EXPECT_EQ(a.Get(), b.Get()) << value;
        EXPECT_EQ(a->GetValue(), value);
        Tsl::CPtr<CPdfValue> copy;
        a->Clone(copy, &m_document->Creator());
        EXPECT_EQ(copy.Get(), a.Get()) << value;
    }
    const std::int64_t own[] = {CPdfInt::SharedMin - 1, CPdfInt::SharedMin + CPdfInt::SharedCount, 1 << 20,
                                -9223372036854775807 - 1};
    for (std::int64_t value : own) {
        Tsl::CPtr<CPdfInt> a = CPdfInt::Create(value);
        // The first cell is still held while the second is made, so the two can't have the same
        // address by reuse of memory.
        EXPECT_NE(a.Get(), CPdfInt::Create(value).Get()) << value;
        EXPECT_EQ(a->GetValue(), value);
    }
}

TEST_F(PdfValues, ThreadsAskingForTheSameSmallIntegersAtOnceGetTheOneCellEach)
{
    // Each cell is made on the first request: threads racing to make the
    // integers of a range nobody asked for yet all get the same cells, each
    // alive and of its value after every thread has dropped its counts.
    constexpr std::int64_t first = CPdfInt::SharedMin + CPdfInt::SharedCount - 300;
    constexpr int count = 200;
    // Sized before any thread starts, so the references taken below stay valid. Each thread writes
    // only to its own list and needs no lock.
    std::vector<std::vector<const CPdfInt*>> seen(8);
    std::vector<std::thread> threads;
    for (auto& cells : seen)
        threads.emplace_back([&cells] {
            for (int i = 0; i < count; ++i)
                cells.push_back(CPdfInt::Create(first + i).Get());
        });
    // The lists may be read only after every thread has been joined.
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < count; ++i) {
        Tsl::CPtr<CPdfInt> now = CPdfInt::Create(first + i);
        EXPECT_EQ(now->GetValue(), first + i);
        for (const auto& cells : seen)
            EXPECT_EQ(cells[static_cast<std::size_t>(i)], now.Get()) << first + i;
    }
}

// A default integer is made to be filled in later. If it were the shared cell of 0, writing to it
// would change each zero held anywhere else, so both CreateDefault and CreateValue must return a
// new cell.
TEST_F(PdfValues, TheDefaultIntegerIsFreshSoThatAnArchiveMayFillIt)
{
    Tsl::CPtr<CPdfInt> zero = CPdfInt::Create(0);
    Tsl::CPtr<CPdfInt> fresh = CPdfInt::CreateDefault();
    EXPECT_NE(fresh.Get(), zero.Get());
    EXPECT_NE(fresh.Get(), CPdfInt::CreateDefault().Get());
    EXPECT_EQ(fresh->GetValue(), 0);
    Tsl::CPtr<CPdfValue> empty;
    m_document->Creator().CreateValue(empty, PdfValueInt);
    EXPECT_NE(empty.Get(), zero.Get());
}

TEST_F(PdfValues, ASharedIntegerHeldTwiceInAContainerKeepsBoth)
{
    // The same cell under two keys and at two places of an array: each holder
    // keeps it, and releasing one leaves the other.
    Tsl::CPtr<CPdfDictionary> dictionary = v.Dictionary({{"A", V::Int(7)}, {"B", V::Int(7)}});
    Tsl::CPtr<CPdfArray> array = v.Array({V::Int(7), V::Int(7)});
    // Confirms that both keys really hold the same cell; otherwise the removals below would prove
    // nothing about shared ownership.
    EXPECT_EQ(dictionary->Lookup("A"), dictionary->Lookup("B"));
    dictionary->RemoveKey("A");
    array->RemoveAt(0);
    EXPECT_EQ(dictionary->Lookup("B")->AsInt()->GetValue(), 7);
    EXPECT_EQ(array->GetAt(0)->AsInt()->GetValue(), 7);
    EXPECT_TRUE(dictionary->IsEqual(v.Dictionary({{"B", V::Int(7)}}).Get()));
}

TEST_F(PdfValues, NamesOfEveryLengthKeepTheirBytes)
{
    // Up to 15 bytes a name keeps its bytes in itself, longer ones apart; a
    // name changed from one side of the border to the other keeps them too.
    const std::string texts[] = {"",
                                 "N",
                                 "FifteenBytesNam",
                                 "SixteenBytesName",
                                 std::string(300, 'n'),
                                 std::string("Z\0ro\xFF", 5),
                                 std::string(17, '\0'),
                                 "Short"};
    // One name takes each text in turn and so crosses the border both ways: from 15 to 16 bytes,
    // from 300 down to 5, up to 17 and back to 5. Bytes left over from the text before would show
    // in the comparisons.
    Tsl::CPtr<CPdfName> changed = v.Name("Start");
    for (const std::string& text : texts) {
        const Tsl::CString expected(text);
        Tsl::CPtr<CPdfName> name = v.Name(text);
        EXPECT_EQ(name->GetName(), expected) << text.size();
        CByteArray bytes;
        name->GetBytes(bytes);
        ASSERT_EQ(bytes.GetSize(), text.size());
        // The bytes of an empty name may have no address to pass to memcmp, so the comparison is
        // skipped for it.
        EXPECT_TRUE(text.empty() || std::memcmp(bytes.GetData(), text.data(), text.size()) == 0);
        // IsName takes a zero-terminated text, which ends at the first zero byte. A name that
        // contains one can't match: the name starting with Z and a zero byte is compared with Z
        // alone.
        EXPECT_EQ(name->IsName(text.c_str()), text.find('\0') == std::string::npos);
        changed->SetName(expected);
        EXPECT_EQ(changed->GetName(), expected) << text.size();
        EXPECT_TRUE(changed->IsEqual(name.Get())) << text.size();
        EXPECT_EQ(changed->GetHashCode(), name->GetHashCode()) << text.size();
        Tsl::CPtr<CPdfValue> copy;
        name->Clone(copy, &m_document->Creator());
        EXPECT_EQ(copy->AsName()->GetName(), expected) << text.size();
    }
    // The first pair differs only in the last byte of a name kept apart, the second only in
    // length, 15 against 14 bytes. Neither a shared start nor a partial comparison may count as
    // equal.
    EXPECT_FALSE(v.Name("SixteenBytesName")->IsEqual(v.Name("SixteenBytesNamf").Get()));
    EXPECT_FALSE(v.Name("FifteenBytesNam")->IsEqual(v.Name("FifteenBytesNa").Get()));
    EXPECT_TRUE(v.Name(std::string(300, 'n'))->IsName(std::string(300, 'n').c_str()));
    EXPECT_FALSE(v.Name(std::string(300, 'n'))->IsName(std::string(299, 'n').c_str()));
}

} // namespace
