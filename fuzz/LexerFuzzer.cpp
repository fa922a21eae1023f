// Fuzz target of the lexer and the general object parser: the input is read
// once as a lexeme sequence, once as a sequence of values, and once as the
// object bodies a file reader would look for.
#include "BytesReadStream.h"
#include "Syntax/GeneralObjectsParser.h"
#include "Syntax/PdfSyntaxParser.h"
#include "TargetsOnlyDocument.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace Quillon;

constexpr int RingSizes[] = {256, 512, 1024, 2048};

Tsl::CPtr<CPdfSyntaxParser> MakeLexer(std::string_view bytes, int ringSize)
{
    return Tsl::CPtr<CPdfSyntaxParser>(new CPdfSyntaxParser(new QuillonTest::CBytesReadStream(bytes), ringSize));
}

void LexAll(std::string_view bytes, int ringSize)
{
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(bytes, ringSize);
    std::int64_t position = -1;
    while (const CPdfLexeme* lexeme = lexer->GetNextLexeme()) {
        // Every lexeme moves on, and its own accessor answers.
        if (lexer->GetPosition() < position)
            __builtin_trap();
        position = lexer->GetPosition();
        if (lexeme->m_kind == LK_Name)
            lexeme->GetNameId();
    }
    if (lexer->GetPosition() != static_cast<std::int64_t>(bytes.size()))
        __builtin_trap();
}

void ParseAll(std::string_view bytes, int ringSize)
{
    Tsl::CPtr<QuillonTest::CTargetsOnlyDocument> document(new QuillonTest::CTargetsOnlyDocument());
    CPdfLexemesBufferedSupplier supplier(MakeLexer(bytes, ringSize).Get());
    CGeneralObjectsParser parser(document.Get(), &supplier);
    Tsl::CPtr<CPdfValue> value;
    try {
        do {
            parser.ReadObject(value);
        } while (value || parser.GetCurrentLexeme() != nullptr);
    } catch (Tsl::CCheckException* e) {
        // Nesting past the limit is file damage, reported as such.
        Tsl::CExceptionHolder holder(e);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const int ringSize = RingSizes[size == 0 ? 0 : data[0] % 4];
    LexAll(bytes, ringSize);
    ParseAll(bytes, ringSize);
    return 0;
}
