// The lexeme suppliers: look-ahead over a supplier, and the operand stack
// that replays its lexemes in push order.
#include "Syntax/PdfLexemeStack.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Quillon;

namespace {

// Three distinct lexemes A, B and C.
struct Lexemes {
    // The stack is handed the bare addresses of these members and the tests compare addresses, so
    // a Lexemes must be declared before, and outlive, whatever supplies it.
    CPdfIntegerNumberLexeme a{1};
    CPdfIntegerNumberLexeme b{2};
    CPdfIntegerNumberLexeme c{3};
};

Tsl::CPtr<CPdfLexemeStack> SupplierOf(Lexemes& lexemes)
{
    Tsl::CPtr<CPdfLexemeStack> stack(new CPdfLexemeStack());
    stack->Push(&lexemes.a);
    stack->Push(&lexemes.b);
    stack->Push(&lexemes.c);
    return stack;
}

TEST(BufferedSupplier, PeekAndNext)
{
    Lexemes lexemes;
    // The pointer SupplierOf returns is gone at the end of this statement; from here on only the
    // supplier's own reference keeps the stack in being.
    CPdfLexemesBufferedSupplier supplier(SupplierOf(lexemes).Get());
    // Peek counts from 1 for the lexeme that Next would give, so Peek(2) is b while a is still
    // unread. Peek(0) is what Next gave last: null before the first call, and null again once Next
    // has answered null.
    EXPECT_EQ(supplier.Peek(2), &lexemes.b);
    EXPECT_EQ(supplier.Peek(0), nullptr);
    EXPECT_EQ(supplier.Next(), &lexemes.a);
    EXPECT_EQ(supplier.Peek(0), &lexemes.a);
    EXPECT_EQ(supplier.Peek(1), &lexemes.b);
    EXPECT_EQ(supplier.Next(), &lexemes.b);
    EXPECT_EQ(supplier.Next(), &lexemes.c);
    EXPECT_EQ(supplier.Next(), nullptr);
    EXPECT_EQ(supplier.Peek(0), nullptr);
}

TEST(BufferedSupplier, PeekPastTheEnd)
{
    Lexemes lexemes;
    CPdfLexemesBufferedSupplier supplier(SupplierOf(lexemes).Get());
    // Asking for the fifth of three lexemes runs the stack dry; a, b and c must still come out
    // afterwards, in order.
    EXPECT_EQ(supplier.Peek(5), nullptr);
    EXPECT_EQ(supplier.Peek(3), &lexemes.c);
    EXPECT_EQ(supplier.Next(), &lexemes.a);
    EXPECT_EQ(supplier.Next(), &lexemes.b);
    EXPECT_EQ(supplier.Next(), &lexemes.c);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(supplier.Next(), nullptr);
}

TEST(BufferedSupplier, LongLookAheadKeepsOrder)
{
    std::vector<std::unique_ptr<CPdfIntegerNumberLexeme>> numbers;
    for (int i = 0; i < 40; ++i)
        numbers.push_back(std::make_unique<CPdfIntegerNumberLexeme>(i));
    Tsl::CPtr<CPdfLexemeStack> stack(new CPdfLexemeStack());
    for (auto& n : numbers)
        stack->Push(n.get());
    CPdfLexemesBufferedSupplier supplier(stack.Get());
    // This fetches at least 30 of the 40 lexemes ahead. The loop then takes them and goes on to
    // the rest, so it crosses from the look-ahead back to the stack without a gap or a repeat.
    EXPECT_EQ(supplier.Peek(30), numbers[29].get());
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(supplier.Peek(1), numbers[i].get());
        EXPECT_EQ(supplier.Next(), numbers[i].get());
    }
    EXPECT_EQ(supplier.Next(), nullptr);
}

TEST(BufferedSupplier, KeepsItsSupplierAlive)
{
    Lexemes lexemes;
    CPdfLexemeStack* raw = nullptr;
    {
        Tsl::CPtr<CPdfLexemeStack> stack = SupplierOf(lexemes);
        raw = stack.Get();
        CPdfLexemesBufferedSupplier supplier(raw);
        // One reference is the local pointer's, the other the supplier's.
        EXPECT_EQ(raw->GetRefCount(), 2);
    }
    (void)raw;
}

TEST(LexemeStack, PopFromTheBackSupplyFromTheFront)
{
    Lexemes lexemes;
    Tsl::CPtr<CPdfLexemeStack> stack = SupplierOf(lexemes);
    // Pop takes the newest lexeme, c, which leaves a and b to be supplied oldest first.
    EXPECT_EQ(stack->Pop(), &lexemes.c);
    EXPECT_EQ(stack->GetNextLexeme(), &lexemes.a);
    EXPECT_EQ(stack->GetNextLexeme(), &lexemes.b);
    EXPECT_EQ(stack->GetNextLexeme(), nullptr);
    EXPECT_TRUE(stack->IsEmpty());
    // Reused after running empty.
    stack->Push(&lexemes.b);
    EXPECT_FALSE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), &lexemes.b);
}

TEST(LexemeStack, PopOnEmptyIsAnInternalError)
{
    Tsl::CPtr<CPdfLexemeStack> stack(new CPdfLexemeStack());
    EXPECT_EQ(stack->GetNextLexeme(), nullptr);
    // The two ways of taking differ on an empty stack: GetNextLexeme answers null, as a supplier
    // does at its end, while Pop treats the call as a caller's error.
    ValueTest::ExpectInternalError([&] { stack->Pop(); });
}

} // namespace
