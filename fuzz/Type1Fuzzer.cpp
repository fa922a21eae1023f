// Fuzz target of the Type 1 program parser: the input is read as a program in every form
// the parser takes (PFB segments, a program file, three parts whose lengths the first
// bytes give), then its name, its encoding, a subset and the written parts are asked for.
// Damage may raise the unsupported-font error and nothing else.
#include "Fonts/PFBFileParser.h"
#include "Fonts/PhysicalFont.h"
#include "Tsl/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class CSink final : public Fonts::IWriteObject {
public:
    std::size_t written = 0;
    int Write(const unsigned char*, int count) override
    {
        written += static_cast<std::size_t>(count);
        return count;
    }
};

void Exercise(const Tsl::CArray<unsigned char>& bytes, int form)
{
    Tsl::CPtr<Quillon::CPFBFileParser> parser(new Quillon::CPFBFileParser(bytes, Tsl::CUnicodeString(u"fuzz")));
    try {
        if (form == 0) {
            parser->ParseProgram();
        } else if (form == 1) {
            parser->Parse(0, 0x7FFFFFFF, nullptr);
        } else {
            if (bytes.GetSize() < 8)
                return;
            Tsl::CArray<std::int32_t> lengths;
            for (int i = 0; i < 3; ++i)
                lengths.Add(static_cast<std::int32_t>(bytes[i * 2] | (bytes[i * 2 + 1] << 8)) - 2);
            parser->Parse(8, 0x7FFFFFFF, &lengths);
        }
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return;
    }
    const auto attempt = [](auto&& step) {
        try {
            step();
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
        }
    };
    attempt([&] { parser->GetFontName(); });
    attempt([&] {
        Tsl::CUnicodeSet characters;
        Tsl::CString names[256];
        parser->GetEncoding(characters, names);
    });
    attempt([&] {
        PdfFonts::CGlyphIdSet used;
        for (int c = 'A'; c <= 'z'; c += 3)
            used.Add(c);
        used.Add(0xC1);
        parser->Subset(used);
    });
    attempt([&] {
        CSink sink;
        Tsl::CArray<std::int32_t> lengths;
        parser->WriteSegments(sink, lengths);
        if (lengths.GetSize() != 3 ||
            sink.written != static_cast<std::size_t>(lengths[0]) + static_cast<std::size_t>(lengths[1]))
            __builtin_trap();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tsl::CArray<unsigned char> bytes;
    bytes.Append(data, size);
    for (int form = 0; form < 3; ++form)
        Exercise(bytes, form);
    return 0;
}
