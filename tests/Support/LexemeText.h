// Lexemes as short texts, so that tests can state a whole token sequence in
// one line: "int:12 ref:3,0 name:A cmd:29 str:a(b)".
#pragma once

#include "BytesReadStream.h"
#include "Syntax/PdfSyntaxParser.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace QuillonTest {

// Bytes outside printable ASCII, and the space and backslash, as \xNN.
inline std::string EscapeBytes(const std::uint8_t* bytes, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = bytes[i];
        // Escaping the space keeps it free to separate lexemes in LexAll, and escaping the
        // backslash keeps a literal one apart from an escape: the bytes "a b" become a\x20b.
        if (c > 32 && c < 127 && c != '\\') {
            text.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

// The kind picks the class that the lexeme is cast to, without a check at run time, so m_kind must
// match the real type of the object.
inline std::string DescribeLexeme(const Quillon::CPdfLexeme& lexeme)
{
    using namespace Quillon;
    char number[64];
    switch (lexeme.m_kind) {
    case LK_Undefined: {
        // This text comes without a length and is measured up to its first zero byte. Names,
        // strings and stream data carry their length, so a zero byte inside them shows as \x00.
        const char* text = static_cast<const CPdfUndefinedLexeme&>(lexeme).GetText();
        return "undef:" + EscapeBytes(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
    }
    case LK_Name: {
        const auto& name = static_cast<const CPdfNameLexeme&>(lexeme);
        return "name:" + EscapeBytes(reinterpret_cast<const std::uint8_t*>(name.GetData()), name.GetLength());
    }
    case LK_Command:
        return "cmd:" + std::to_string(lexeme.GetCommand());
    case LK_Bool:
        return lexeme.GetBool() ? "bool:1" : "bool:0";
    case LK_IntegerNumber:
        return "int:" + std::to_string(lexeme.GetInt64());
    case LK_FloatNumber:
        // Trailing zeros are dropped, so 2.0 gives "real:2"; only the prefix tells it from the
        // integer "int:2".
        std::snprintf(number, sizeof(number), "real:%.15g", lexeme.GetFloat());
        return number;
    case LK_ArrayBegin:
        return "[";
    case LK_ArrayEnd:
        return "]";
    case LK_DictionaryBegin:
        return "<<";
    case LK_DictionaryEnd:
        return ">>";
    case LK_ProcedureBegin:
        return "{";
    case LK_ProcedureEnd:
        return "}";
    case LK_String: {
        const auto& string = static_cast<const CPdfStringLexeme&>(lexeme);
        return "str:" + EscapeBytes(string.GetData(), string.GetSize());
    }
    case LK_ByteStream: {
        const auto& data = static_cast<const CPdfByteStreamLexeme&>(lexeme);
        return "data:" + EscapeBytes(data.GetData(), data.GetSize());
    }
    case LK_Ref: {
        const CPdfRefLexeme* reference = lexeme.GetRef();
        return "ref:" + std::to_string(reference->GetObjectNumber()) + "," + std::to_string(reference->GetGeneration());
    }
    }
    // Reached only by a kind that has no case above.
    return "?";
}

inline Tsl::CPtr<Quillon::CPdfSyntaxParser> MakeLexer(std::string_view bytes, int ringSize = 512)
{
    return Tsl::CPtr<Quillon::CPdfSyntaxParser>(new Quillon::CPdfSyntaxParser(new CBytesReadStream(bytes), ringSize));
}

// Every lexeme up to the end of the data, separated by spaces.
inline std::string LexAll(std::string_view bytes, int ringSize = 512)
{
    Tsl::CPtr<Quillon::CPdfSyntaxParser> lexer = MakeLexer(bytes, ringSize);
    std::string text;
    // A null lexeme ends the loop. Each lexeme is turned into text before the next is requested,
    // so no pointer is used after the lexer has moved on.
    while (const Quillon::CPdfLexeme* lexeme = lexer->GetNextLexeme()) {
        // The separator goes in front of every lexeme but the first, so the text has no space at
        // either end, and input without lexemes gives an empty string.
        if (!text.empty())
            text.push_back(' ');
        text += DescribeLexeme(*lexeme);
    }
    return text;
}

} // namespace QuillonTest
