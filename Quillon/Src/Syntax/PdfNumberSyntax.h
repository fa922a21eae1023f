// The rules of PDF syntax for an integer and for the "g R" after it that
// makes it an indirect reference, stated once for every reader of the
// syntax: the lexer over its look-ahead, and the quick reads of an object's
// bytes in memory (token by token and flat).
#pragma once

#include "Base/PdfCharacterClasses.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace Quillon::PdfNumberSyntax {

// Generations are 16-bit in every cross-reference form.
constexpr std::int64_t MaxGeneration = 65535;

// Object numbers are positive 31-bit: a larger integer never becomes a
// reference (it would otherwise wrap onto another object).
constexpr bool CanNameObject(std::int64_t value) noexcept
{
    return value >= 0 && value <= std::numeric_limits<std::int32_t>::max();
}

// Any run of this many decimal digits or fewer has a value that 64 bits
// hold, read without a check at each step; a longer one is left to the
// lexer's checked read, which may refuse it.
constexpr std::size_t MaxPlainIntegerDigits = 18;

// The value of a run of 1 to MaxPlainIntegerDigits decimal digits; false
// for a longer or empty run.
inline bool PlainIntegerValue(const char* digits, std::size_t count, std::int64_t& value) noexcept
{
    if (count == 0 || count > MaxPlainIntegerDigits)
        return false;
    std::int64_t v = 0;
    for (std::size_t i = 0; i < count; ++i)
        v = v * 10 + (digits[i] - '0');
    value = v;
    return true;
}

// What follows an integer that could name an object.
struct TReferenceTail {
    enum TKind {
        // White space, a generation, white space and an "R" that ends there.
        Reference,
        // No white space and digit after the integer: it stands alone.
        NoGeneration,
        // Digits follow, but no generation and "R" as above: the integer
        // stands alone, and another number follows it.
        NoKeyword,
        // A byte the rule needs is out of the reader's sight.
        OutOfSight,
    };
    TKind kind = NoGeneration;
    std::int32_t generation = 0;
    // Reference: the bytes of the tail, from the byte that ended the integer
    // up to and with the "R".
    std::size_t length = 0;
};

// Matches the tail after an integer. `byteAt(offset)` gives the byte at the
// offset from the byte that ended the integer (offset 0), or -1 for one the
// reader cannot see; the bytes are asked in order, each at most once, and
// none past the one that decides.
template <class TByteAt> TReferenceTail MatchReferenceTail(TByteAt&& byteAt)
{
    using PdfChars::IsDigit;
    using PdfChars::IsRegular;
    using PdfChars::IsWhite;
    TReferenceTail tail;
    std::size_t offset = 0;
    int c = 0;
    while ((c = byteAt(offset)) >= 0 && IsWhite(static_cast<std::uint8_t>(c)))
        ++offset;
    if (c < 0) {
        tail.kind = TReferenceTail::OutOfSight;
        return tail;
    }
    if (offset == 0 || !IsDigit(static_cast<std::uint8_t>(c)))
        return tail;
    tail.kind = TReferenceTail::NoKeyword;
    std::int64_t value = 0;
    while ((c = byteAt(offset)) >= 0 && IsDigit(static_cast<std::uint8_t>(c))) {
        value = value * 10 + (c - '0');
        if (value > MaxGeneration)
            return tail;
        ++offset;
    }
    if (c < 0) {
        tail.kind = TReferenceTail::OutOfSight;
        return tail;
    }
    const std::size_t spaceStart = offset;
    while ((c = byteAt(offset)) >= 0 && IsWhite(static_cast<std::uint8_t>(c)))
        ++offset;
    if (c < 0) {
        tail.kind = TReferenceTail::OutOfSight;
        return tail;
    }
    if (offset == spaceStart || c != 'R')
        return tail;
    const int after = byteAt(offset + 1);
    if (after < 0) {
        tail.kind = TReferenceTail::OutOfSight;
        return tail;
    }
    if (IsRegular(static_cast<std::uint8_t>(after)))
        return tail;
    tail.kind = TReferenceTail::Reference;
    tail.generation = static_cast<std::int32_t>(value);
    tail.length = offset + 1;
    return tail;
}

} // namespace Quillon::PdfNumberSyntax
