// Lexeme suppliers between the lexer and the parsers.
//
// CPdfLexemesBufferedSupplier gives a parser look-ahead over any supplier;
// CPdfLexemeStack is an operand stack that replays its lexemes, in the order
// they were pushed, as a supplier. Neither owns lexemes (they belong to the
// lexer that made them), and a null lexeme stands for the end of the data.
#pragma once

#include "Syntax/PdfLexeme.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"

#include <cstddef>

namespace Quillon {

// A queue of lexeme pointers (nulls included): taken from the front, added at
// the back, and, for the stack, taken from the back too. The taken front part
// is dropped once the queue runs empty, so nothing is allocated after the
// first few lexemes.
class CPdfLexemeQueue {
public:
    static constexpr std::size_t InlineCount = 8;

    bool IsEmpty() const noexcept { return m_front == m_items.GetSize(); }
    std::size_t GetCount() const noexcept { return m_items.GetSize() - m_front; }
    void PushBack(CPdfLexeme* lexeme) { m_items.Add(lexeme); }
    CPdfLexeme* PopFront() noexcept
    {
        CPdfLexeme* lexeme = m_items.GetData()[m_front++];
        ResetWhenEmpty();
        return lexeme;
    }
    CPdfLexeme* PopBack() noexcept
    {
        const std::size_t last = m_items.GetSize() - 1;
        CPdfLexeme* lexeme = m_items.GetData()[last];
        m_items.SetSize(last);
        ResetWhenEmpty();
        return lexeme;
    }
    // The lexeme `index` places after the front one.
    CPdfLexeme* GetAt(std::size_t index) const noexcept { return m_items.GetData()[m_front + index]; }

private:
    void ResetWhenEmpty() noexcept
    {
        if (m_front == m_items.GetSize()) {
            m_items.SetSize(0);
            m_front = 0;
        }
    }

    Tsl::CFastArray<CPdfLexeme*, InlineCount> m_items;
    std::size_t m_front = 0;
};

class CPdfLexemesBufferedSupplier {
public:
    explicit CPdfLexemesBufferedSupplier(IPdfLexemesSupplier* supplier) : m_supplier(supplier) {}
    CPdfLexemesBufferedSupplier(const CPdfLexemesBufferedSupplier&) = delete;
    CPdfLexemesBufferedSupplier& operator=(const CPdfLexemesBufferedSupplier&) = delete;
    ~CPdfLexemesBufferedSupplier();

    // The next lexeme of the sequence, which becomes the current one.
    CPdfLexeme* Next()
    {
        m_current = m_lookAhead.IsEmpty() ? m_supplier->GetNextLexeme() : m_lookAhead.PopFront();
        return m_current;
    }
    // 0: the current lexeme; n >= 1: the n-th lexeme after it, read ahead as
    // far as needed and not consumed.
    CPdfLexeme* Peek(std::size_t n)
    {
        if (n == 0)
            return m_current;
        if (m_lookAhead.GetCount() < n)
            ReadAhead(n - m_lookAhead.GetCount());
        return m_lookAhead.GetAt(n - 1);
    }
    // Reads n further lexemes from the supplier into the look-ahead.
    void ReadAhead(std::size_t n);

    CPdfLexeme* GetCurrent() const noexcept { return m_current; }
    IPdfLexemesSupplier* GetSupplier() const noexcept { return m_supplier.Get(); }
    // Whether lexemes were read ahead and not consumed yet.
    bool HasLookAhead() const noexcept { return !m_lookAhead.IsEmpty(); }

private:
    Tsl::CPtr<IPdfLexemesSupplier> m_supplier;
    CPdfLexeme* m_current = nullptr;
    CPdfLexemeQueue m_lookAhead;
};

class CPdfLexemeStack : public IPdfLexemesSupplier {
public:
    CPdfLexemeStack() = default;

    // Hands the lexemes out from the front, in the order they were pushed;
    // null when the stack is empty.
    CPdfLexeme* GetNextLexeme() override;

    void Push(CPdfLexeme* lexeme) { m_lexemes.PushBack(lexeme); }
    // The lexeme pushed last; an empty stack is an internal error.
    CPdfLexeme* Pop();
    bool IsEmpty() const noexcept { return m_lexemes.IsEmpty(); }
    std::size_t GetCount() const noexcept { return m_lexemes.GetCount(); }

protected:
    ~CPdfLexemeStack() override;

private:
    CPdfLexemeQueue m_lexemes;
};

} // namespace Quillon
