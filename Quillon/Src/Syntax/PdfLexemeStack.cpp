// Lexeme suppliers between the lexer and the parsers.
#include "Syntax/PdfLexemeStack.h"

namespace Quillon {

// Moves lexeme pointers through queues, for look-ahead and for operand replay.
CPdfLexemesBufferedSupplier::~CPdfLexemesBufferedSupplier() = default;

void CPdfLexemesBufferedSupplier::ReadAhead(std::size_t n)
{
    // Nulls are queued too, so Peek past the end finds an entry to return.
    for (; n > 0; --n)
        m_lookAhead.PushBack(m_supplier->GetNextLexeme());
}

CPdfLexemeStack::~CPdfLexemeStack() = default;

CPdfLexeme* CPdfLexemeStack::GetNextLexeme()
{
    // Shares the queue with Pop, which takes from the other end.
    return m_lexemes.IsEmpty() ? nullptr : m_lexemes.PopFront();
}

CPdfLexeme* CPdfLexemeStack::Pop()
{
    if (m_lexemes.IsEmpty())
        TSL_INTERNAL_ERROR();
    return m_lexemes.PopBack();
}

} // namespace Quillon
