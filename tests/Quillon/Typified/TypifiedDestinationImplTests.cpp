// Destinations: kinds, the view of every fit type read and written, named
// destinations, and the file error of an unknown fit name.
#include "Base/QuillonMessages.h"
#include "Typified.Enumerations.h"
#include "Typified/TypifiedDestinationImpl.h"
#include "TypifiedTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectCheckError;
using ValueTest::ExpectInternalError;

// Makes destinations over values built in memory. A test keeps the array it passed in and can
// check there what a written view did to it.
class TypifiedDestination : public ::testing::Test, public CTypifiedDocument {
protected:
    Tsl::CPtr<CTypifiedDestinationImpl> Over(const Tsl::CPtr<CPdfValue>& value)
    {
        return Factory()->CreateDestination(value.Get(), cell);
    }
    // Each call adds a new page object and gives a reference to it, as a destination in a file
    // would hold.
    Tsl::CPtr<CPdfValue> Page() { return RefTo(AddObject(next++, values.Dictionary({{"Type", values.Name("Page")}}))); }

    // The number for the next page object; it grows with each call so that pages do not share one.
    std::int32_t next = 10;
};

TEST_F(TypifiedDestination, Kinds)
{
    auto& v = values;
    struct CCase {
        Tsl::CPtr<CPdfValue> value;
        TDestinationKind kind;
    };
    // For an array the first element decides: a reference is a page, an integer is a page number.
    // The real 1.0 is not taken as a number although it is whole, and an empty array is unknown
    // too. A string and a name both make a named destination.
    const CCase cases[] = {
        {v.Array({Page(), v.Name("Fit")}), DestinationKindPageReference},
        {v.Array({v.Int(0), v.Name("Fit")}), DestinationKindPageNumber},
        {v.String("Chapter"), DestinationKindNamed},
        {v.Name("Chapter"), DestinationKindNamed},
        {v.Array(), DestinationKindUnknown},
        {v.Array({v.Real(1.0)}), DestinationKindUnknown},
        {v.Dictionary(), DestinationKindUnknown},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(Over(c.value)->GetKind(), c.kind);
}

TEST_F(TypifiedDestination, ViewsOfEveryFitType)
{
    auto& v = values;
    struct CCase {
        const char* what;
        Tsl::CPtr<CPdfValue> value;
        // The row of the fit type, 0 for XYZ up to 7 for FitBV, or -1 where the value gives no
        // view at all.
        std::int32_t type;
        // This is the order of the view's fields, not of the file. FitR stores left, bottom,
        // right, top, so 10 20 300 400 is expected as left 10, top 400, right 300, bottom 20.
        double left, top, right, bottom, zoom;
        bool unspecified;
    };
    // Null and missing operands differ. XYZ with 100, null, 2 keeps the left 100 but gives zoom 0,
    // while XYZ with too few operands gives no numbers at all; both are unspecified. An operand of
    // a wrong kind, like the name in FitH, reads as 0 and does not set the flag. A fit given as a
    // string yields type -1, not an error.
    const CCase cases[] = {
        {"XYZ", v.Array({Page(), v.Name("XYZ"), v.Int(100), v.Int(700), v.Int(0)}), 0, 100, 700, 0, 0, 0, false},
        {"XYZ nulls", v.Array({Page(), v.Name("XYZ"), v.Null(), v.Null(), v.Null()}), 0, 0, 0, 0, 0, 0, true},
        {"XYZ null top", v.Array({Page(), v.Name("XYZ"), v.Int(100), v.Null(), v.Int(2)}), 0, 100, 0, 0, 0, 0, true},
        {"XYZ zoom", v.Array({Page(), v.Name("XYZ"), v.Int(1), v.Int(2), v.Real(1.5)}), 0, 1, 2, 0, 0, 1.5, false},
        {"XYZ short", v.Array({Page(), v.Name("XYZ"), v.Int(1)}), 0, 0, 0, 0, 0, 0, true},
        {"Fit", v.Array({v.Int(0), v.Name("Fit")}), 1, 0, 0, 0, 0, 0, true},
        {"FitH", v.Array({Page(), v.Name("FitH"), v.Int(500)}), 2, 0, 500, 0, 0, 0, false},
        {"FitH null", v.Array({Page(), v.Name("FitH"), v.Null()}), 2, 0, 0, 0, 0, 0, true},
        {"FitV", v.Array({Page(), v.Name("FitV"), v.Real(36.5)}), 3, 36.5, 0, 0, 0, 0, false},
        {"FitR", v.Array({Page(), v.Name("FitR"), v.Int(10), v.Int(20), v.Int(300), v.Int(400)}), 4, 10, 400, 300, 20,
         0, false},
        {"FitR short", v.Array({Page(), v.Name("FitR"), v.Int(10), v.Int(20), v.Int(300)}), 4, 0, 0, 0, 0, 0, true},
        {"FitB", v.Array({Page(), v.Name("FitB")}), 5, 0, 0, 0, 0, 0, true},
        {"FitBH", v.Array({Page(), v.Name("FitBH"), v.Int(5)}), 6, 0, 5, 0, 0, 0, false},
        {"FitBV", v.Array({Page(), v.Name("FitBV"), v.Int(6)}), 7, 6, 0, 0, 0, 0, false},
        {"a number of another kind", v.Array({Page(), v.Name("FitH"), v.Name("top")}), 2, 0, 0, 0, 0, 0, false},
        {"fit as a string", v.Array({Page(), v.String("XYZ")}), -1, 0, 0, 0, 0, 0, true},
        {"page only", v.Array({Page()}), -1, 0, 0, 0, 0, 0, true},
        {"named", v.Name("Chapter"), -1, 0, 0, 0, 0, 0, true},
    };
    for (const CCase& c : cases) {
        const CDestinationView view = Over(c.value)->GetView();
        EXPECT_EQ(view.Type, c.type) << c.what;
        // Exact comparison works because the expected fractions, 1.5 and 36.5, have exact binary
        // forms.
        EXPECT_EQ(view.Left, c.left) << c.what;
        EXPECT_EQ(view.Top, c.top) << c.what;
        EXPECT_EQ(view.Right, c.right) << c.what;
        EXPECT_EQ(view.Bottom, c.bottom) << c.what;
        EXPECT_EQ(view.Zoom, c.zoom) << c.what;
        EXPECT_EQ(view.IsUnspecified, c.unspecified) << c.what;
    }
    // A fit name that no row holds is damage in the file.
    ExpectCheckError([&] { Over(v.Array({Page(), v.Name("Zoom")}))->GetView(); }, ERR_QUILLON_INVALID_FILE);
}

TEST_F(TypifiedDestination, WritingViewsKeepsThePage)
{
    auto& v = values;
    struct CCase {
        CDestinationView view;
        std::string written;
    };
    // Only the numbers the fit type uses are written, so the nines given with Fit vanish, and the
    // unspecified flag does not hold back a coordinate. A zoom of 0.00005 becomes null while
    // 0.0001 is kept. FitR goes back to file order: left 1, top 4, right 3, bottom 2 is written as
    // 1 2 3 4. Type -1 leaves just the page.
    const CCase cases[] = {
        {{0, 100, 700, 0, 0, 2, false}, "XYZ 100 700 2"},
        {{0, 1, 2, 0, 0, 0.00005, false}, "XYZ 1 2 null"},
        {{0, 1, 2, 0, 0, 0.0001, false}, "XYZ 1 2 0.0001"},
        {{1, 9, 9, 9, 9, 9, false}, "Fit"},
        {{2, 0, 50, 0, 0, 0, true}, "FitH 50"},
        {{3, 7, 0, 0, 0, 0, true}, "FitV 7"},
        {{4, 1, 4, 3, 2, 0, false}, "FitR 1 2 3 4"},
        {{5, 0, 0, 0, 0, 0, true}, "FitB"},
        {{6, 0, 8, 0, 0, 0, true}, "FitBH 8"},
        {{7, 9, 0, 0, 0, 0, true}, "FitBV 9"},
        {{-1, 1, 1, 1, 1, 1, false}, ""},
    };
    for (const CCase& c : cases) {
        Tsl::CPtr<CPdfValue> page = Page();
        // The array starts with a full XYZ view so that leftovers would show: Fit has to drop
        // three numbers, not just replace the name.
        Tsl::CPtr<CPdfArray> array = v.Array({page, v.Name("XYZ"), v.Int(1), v.Int(2), v.Int(3)});
        Over(array)->SetView(c.view);
        ASSERT_GE(array->GetSize(), 1);
        // Compares pointers: the page element must be the same object, not an equal one.
        EXPECT_EQ(array->GetAt(0), page.Get());
        std::string written;
        for (std::int32_t i = 1; i < array->GetSize(); ++i) {
            const CPdfValue* element = array->GetAt(i);
            if (!written.empty())
                written += ' ';
            if (element->GetType() == PdfValueName) {
                written += element->AsName()->GetName().Std();
            } else if (element->GetType() == PdfValueNull) {
                written += "null";
            } else {
                // The text cannot show this, since %g prints the real 100.0 as "100"; coordinates
                // must be stored as reals.
                EXPECT_EQ(element->GetType(), PdfValueFloat);
                char number[32];
                std::snprintf(number, sizeof number, "%g", element->AsFloat()->GetValue());
                written += number;
            }
        }
        EXPECT_EQ(written, c.written);
    }
    // A type outside the table changes nothing.
    Tsl::CPtr<CPdfArray> array = v.Array({Page(), v.Name("Fit")});
    // 8 is the first number after the last type, 7. The check has to come before the array is
    // touched, so the page and Fit are both still there.
    ExpectInternalError([&] { Over(array)->SetView(CDestinationView{8}); });
    EXPECT_EQ(array->GetSize(), 2);
    // Type 1 is valid, but a named destination has no array to write the view into.
    ExpectInternalError([&] { Over(v.Name("Named"))->SetView(CDestinationView{1}); });
}

TEST_F(TypifiedDestination, NamesAndPageNumbers)
{
    CByteArray name;
    // Filled beforehand to prove that GetName replaces the contents and does not append to them.
    // For the array below it must likewise clear the name left by the call before.
    name.Add('x');
    Over(values.String("Chapter 1"))->GetName(name);
    EXPECT_EQ(std::string(name.GetData(), name.GetData() + name.GetSize()), "Chapter 1");
    Over(values.Name("Intro"))->GetName(name);
    EXPECT_EQ(std::string(name.GetData(), name.GetData() + name.GetSize()), "Intro");
    Over(values.Array({values.Int(3)}))->GetName(name);
    EXPECT_EQ(name.GetSize(), 0u);

    EXPECT_EQ(Over(values.Array({values.Int(4), values.Name("Fit")}))->GetPageNumber(), 4);
    // A page reference gives 0, the same as a real page number 0, so a caller needs GetKind to
    // tell them apart.
    EXPECT_EQ(Over(values.Array({Page(), values.Name("Fit")}))->GetPageNumber(), 0);
    EXPECT_EQ(Over(values.Array())->GetPageNumber(), 0);
    EXPECT_EQ(Over(values.Name("Intro"))->GetPageNumber(), 0);
}

TEST_F(TypifiedDestination, DestinationsUnderKeys)
{
    Tsl::CPtr<CPlainDict> link = Wrap<CPlainDict>(values.Dictionary().Get());
    // Stores an empty array under the key and returns a destination over that same array, which is
    // why the page added to it below is seen by the view.
    Tsl::CPtr<ITypifiedDestination> made = link->CreateDestination("Dest");
    ASSERT_TRUE(made);
    EXPECT_EQ(link->GetValue("Dest")->GetType(), PdfValueArray);
    EXPECT_EQ(link->GetArray("Dest")->GetSize(), 0);
    // SetView keeps element 0 as the page and writes after it, so the page is added first. The
    // result is [2 /Fit], two elements.
    link->GetArray("Dest")->Add(values.Int(2).Get()); // the page, as a number
    made->SetView(CDestinationView{1});
    EXPECT_EQ(link->GetArray("Dest")->GetSize(), 2);

    Tsl::CPtr<ITypifiedDestination> read;
    ASSERT_TRUE(link->GetTypifiedDestination("Dest", read));
    EXPECT_EQ(read->GetView().Type, DestinationFitType_Fit);

    Tsl::CPtr<CPlainDict> other = Wrap<CPlainDict>(values.Dictionary().Get());
    other->SetDestination("D", read.Get());
    // Both dictionaries hold the very same value, not a copy.
    EXPECT_EQ(other->GetValue("D").Get(), link->GetValue("Dest").Get());
    // A null destination removes the key instead of storing a null.
    other->SetDestination("D", nullptr);
    EXPECT_FALSE(other->HasKey("D"));
}

} // namespace
