// The flat read of a dictionary, one pass over its bytes, for the quick
// reads that take it before they read token by token.
#pragma once

#include "Base/PdfCharacterClasses.h"
#include "Syntax/PdfNumberSyntax.h"
#include "Syntax/PdfQuickTokenizer.h"

#include <algorithm>
#include <cstring>

namespace Quillon {

namespace QuickFlatRead {

// Keys of a dictionary the flat read takes.
constexpr std::size_t MaxKeys = 32;

} // namespace QuickFlatRead

template <class TSink> bool CPdfQuickTokenizer::ReadFlatDictionary(TSink& sink)
{
    using namespace PdfChars;
    // A flat dictionary nests an array one level down.
    if (m_maxNestingDepth < 2)
        return false;
    const char* const end = m_bytes + m_size;
    const char* p = m_bytes + m_pos;
    // White space up to the next byte, which is there and starts no comment.
    const auto skipWhite = [&] {
        while (p < end && IsWhite(ByteOf(*p)))
            ++p;
        return p < end && *p != '%';
    };
    // A name of plain bytes from its "/", up to the byte that ends it.
    const auto readName = [&](std::string_view& name) {
        const char* const start = ++p;
        while (p < end && *p != '#' && IsRegular(ByteOf(*p)))
            ++p;
        if (p == end || *p == '#' || p == start)
            return false;
        name = std::string_view(start, static_cast<std::size_t>(p - start));
        return true;
    };
    // An unsigned integer, and a reference where "g R" follows it as the
    // token by token read takes one; false where that read may answer
    // otherwise (an integer it leaves, digits after it that are no
    // generation and "R", a tail past its sight).
    const auto readNumber = [&] {
        const char* const start = p;
        while (p < end && IsDigit(ByteOf(*p)))
            ++p;
        std::int64_t value = 0;
        if (p == end || IsRegular(ByteOf(*p)) ||
            !PdfNumberSyntax::PlainIntegerValue(start, static_cast<std::size_t>(p - start), value))
            return false;
        if (!PdfNumberSyntax::CanNameObject(value)) {
            sink.Integer(value);
            return true;
        }
        const std::size_t sight = std::min(static_cast<std::size_t>(end - p), MaxReferenceTail);
        const PdfNumberSyntax::TReferenceTail tail = PdfNumberSyntax::MatchReferenceTail(
            [p, sight](std::size_t o) { return o < sight ? static_cast<int>(ByteOf(p[o])) : -1; });
        switch (tail.kind) {
        case PdfNumberSyntax::TReferenceTail::NoGeneration:
            sink.Integer(value);
            return true;
        case PdfNumberSyntax::TReferenceTail::Reference:
            sink.Reference(static_cast<std::int32_t>(value), tail.generation);
            p += tail.length;
            return true;
        default:
            return false;
        }
    };
    // A name, a number or a reference.
    const auto readScalar = [&] {
        if (*p == '/') {
            std::string_view name;
            if (!readName(name))
                return false;
            sink.Name(name);
            return true;
        }
        return IsDigit(ByteOf(*p)) && readNumber();
    };

    if (!skipWhite() || end - p < 2 || p[0] != '<' || p[1] != '<')
        return false;
    p += 2;
    // The keys read so far, as their starts and lengths: left unset until read.
    const char* keyStarts[QuickFlatRead::MaxKeys];
    std::size_t keyLengths[QuickFlatRead::MaxKeys];
    std::size_t keyCount = 0;
    for (;;) {
        if (!skipWhite())
            return false;
        if (*p == '>') {
            if (end - p < 2 || p[1] != '>')
                return false;
            p += 2;
            break;
        }
        std::string_view key;
        if (*p != '/' || keyCount == QuickFlatRead::MaxKeys || !readName(key))
            return false;
        for (std::size_t i = 0; i < keyCount; ++i) {
            if (keyLengths[i] == key.size() && std::memcmp(keyStarts[i], key.data(), key.size()) == 0)
                return false;
        }
        keyStarts[keyCount] = key.data();
        keyLengths[keyCount++] = key.size();
        sink.Key(key);
        if (!skipWhite())
            return false;
        if (*p != '[') {
            if (!readScalar())
                return false;
            continue;
        }
        ++p;
        sink.BeginArray();
        for (;;) {
            if (!skipWhite())
                return false;
            if (*p == ']') {
                ++p;
                break;
            }
            if (!readScalar())
                return false;
        }
        sink.EndArray();
    }
    m_pos = static_cast<std::size_t>(p - m_bytes);
    return true;
}

} // namespace Quillon
