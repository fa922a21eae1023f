// Visibility expressions: elements by index, nested expressions as views of
// the inner arrays, insertions, and damaged elements read without errors.
#include "Typified.Enumerations.h"
#include "TypifiedTestSupport.h"
#include "Typified/VisibilityExpressionImpl.h"

#include <gtest/gtest.h>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectInternalError;

// Each test gets its own fixture object from gtest, hence a fresh document: the inherited
// CTypifiedDocument supplies the values, cell and Factory() used below, and no array edited in one
// test reaches another.
class VisibilityExpression : public ::testing::Test, public CTypifiedDocument {
protected:
    // Wraps the array without hiding it, so a test can keep its own pointer and watch edits arrive
    // there. The array needs at least two elements; a shorter one raises an internal error here.
    Tsl::CPtr<CVisibilityExpressionImpl> Over(const Tsl::CPtr<CPdfArray>& array)
    {
        return Factory()->CreateVisibilityExpression(array.Get(), cell);
    }
    // Gives a reference to a new group dictionary. The post-increment hands every call its own
    // object number (10, then 11), so two groups in one array are separate objects.
    Tsl::CPtr<CPdfValue> Group() { return RefTo(AddObject(next++, values.Dictionary({{"Type", values.Name("OCG")}}))); }

    std::int32_t next = 10;
};

TEST_F(VisibilityExpression, ElementsByIndex)
{
    auto& v = values;
    Tsl::CPtr<CVisibilityExpressionImpl> expression = Over(
        v.Array({v.Name("Not"), v.Array({v.Name("Or"), Group(), Group()}), v.Dictionary(), v.Int(5), v.Name("Xor")}));
    EXPECT_EQ(expression->GetCount(), 5);
    // The kind follows from the type of the element, not its content: the unknown name "Xor" still
    // counts as an operator, and a direct dictionary is a group just as a reference to one is.
    // Only the integer 5 fits no kind.
    const TVisibilityElementKind kinds[] = {VisibilityElementOperator, VisibilityElementExpression,
                                            VisibilityElementGroup, CVisibilityExpressionImpl::UnknownElement,
                                            VisibilityElementOperator};
    for (std::int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(expression->GetElementKind(i), kinds[i]) << i;
    EXPECT_EQ(expression->GetOperator(0), VisibilityExpressionOperator_Not);
    EXPECT_EQ(expression->GetOperator(4), VisibilityExpressionOperator_NotInTable);
    EXPECT_EQ(expression->GetOperator(1), VisibilityExpressionOperator_NotInTable); // an array
    // Index 5 equals the count, so it is the first one past the end. A wrong index raises, while a
    // wrong element at a valid index only gives NotInTable.
    ExpectInternalError([&] { expression->GetElementKind(5); });
    ExpectInternalError([&] { expression->GetOperator(-1); });

    Tsl::CPtr<IVisibilityExpression> nested = expression->GetExpression(1);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->GetCount(), 3);
    EXPECT_EQ(nested->GetOperator(0), VisibilityExpressionOperator_Or);
    EXPECT_EQ(nested->GetElementKind(1), VisibilityElementGroup);
    EXPECT_FALSE(expression->GetExpression(0));
    EXPECT_FALSE(expression->GetExpression(3));
    // A nested view is the inner array itself.
    nested->InsertOperator(3, VisibilityExpressionOperator_And);
    // The inner array held "Or" and two groups; inserting at 3, its size, appended a fourth
    // element, which shows through the outer array.
    EXPECT_EQ(expression->GetArray()->GetAt(1)->AsArray()->GetSize(), 4);

    // An inner array too short to be an expression reads as null, while Over raises for the same
    // array.
    Tsl::CPtr<CVisibilityExpressionImpl> shortOne = Over(v.Array({v.Name("And"), v.Array({v.Name("Or")})}));
    EXPECT_FALSE(shortOne->GetExpression(1));
}

TEST_F(VisibilityExpression, Insertions)
{
    auto& v = values;
    Tsl::CPtr<CPdfArray> array = v.Array({v.Name("And"), Group()});
    Tsl::CPtr<CVisibilityExpressionImpl> expression = Over(array);
    // Index 2 is the size of the array, the last position allowed, so this appends. Below, 4 is
    // refused because the size is then 3.
    expression->InsertOperator(2, VisibilityExpressionOperator_Or);
    EXPECT_EQ(expression->GetOperator(2), VisibilityExpressionOperator_Or);
    // An operator without a row is an internal error; the array stays.
    ExpectInternalError([&] { expression->InsertOperator(0, static_cast<TVisibilityExpressionOperator>(5)); });
    EXPECT_EQ(array->GetSize(), 3);
    ExpectInternalError([&] { expression->InsertOperator(4, VisibilityExpressionOperator_And); });

    Tsl::CPtr<CVisibilityExpressionImpl> inner = Over(v.Array({v.Name("Not"), Group()}));
    expression->InsertExpression(1, inner.Get());
    EXPECT_EQ(array->GetAt(1), inner->GetArray()); // the document's own array
    EXPECT_EQ(expression->GetElementKind(1), VisibilityElementExpression);

    // Into itself, or into one of its nested expressions: a copy.
    expression->InsertExpression(0, expression.Get());
    EXPECT_NE(array->GetAt(0), array.Get());
    // The copy holds the four elements from before the insertion; the array itself now has five.
    // Sharing instead of copying would make the array contain itself.
    EXPECT_EQ(array->GetAt(0)->AsArray()->GetSize(), 4);
    const std::int32_t before = array->GetSize();
    // The inner array is an element of the outer one since the first InsertExpression, so storing
    // the outer array in it directly would close a cycle.
    inner->InsertExpression(2, expression.Get());
    EXPECT_NE(inner->GetArray()->GetAt(2), array.Get());
    EXPECT_EQ(array->GetSize(), before);

    // From another document: an imported copy.
    CTypifiedDocument other;
    Tsl::CPtr<CVisibilityExpressionImpl> foreign = other.Factory()->CreateVisibilityExpression(
        other.values.Array({other.values.Name("Or"), other.values.Dictionary()}).Get(), other.cell);
    expression->InsertExpression(0, foreign.Get());
    EXPECT_NE(array->GetAt(0), foreign->GetArray());
    EXPECT_EQ(CTypifiedObjectManager::GetValueCreator(array->GetAt(0)), &document->GetValueCreator());
}

TEST_F(VisibilityExpression, ShortArraysAreNoExpressions)
{
    ExpectInternalError([&] { Over(values.Array({values.Name("And")})); });
    Tsl::CPtr<IVisibilityExpression> read;
    // Reading reports a short array by returning false, where creating an expression over it
    // raises.
    EXPECT_FALSE(cell.ReadVisibilityExpression(values.Array({values.Name("And")}).Get(), read));
    EXPECT_TRUE(cell.ReadVisibilityExpression(values.Array({values.Name("And"), Group()}).Get(), read));
}

} // namespace
