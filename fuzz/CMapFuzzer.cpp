// Fuzz target of the CMap program parser, in both of its uses: the input is
// read as an encoding CMap a composite font embeds (its codes cut and looked
// up over the input itself, back from CIDs to codes) and as a ToUnicode CMap
// (the codes of the input looked up at every width, the program written
// back). Damage may raise the invalid-file error and nothing else.
#include "Fonts/PdfCMap.h"
#include "Fonts/UnicodeCMapObject.h"
#include "FuzzSupport.h"
#include "Tsl/Registry.h"

#include <cstddef>
#include <cstdint>

namespace {

void ReadAsEncoding(const std::uint8_t* data, std::size_t size)
{
    using namespace Quillon;
    const Tsl::CPtr<IPdfCMapCreator> creator = Tsl::CreateObject<IPdfCMapCreator>(u"Quillon.IPdfCMapCreator");
    Tsl::CPtr<CPdfCMap> cmap(new CPdfCMap(Tsl::CString("embedded"), creator.Get()));
    const bool complete = cmap->ParseEmbeddedProgram(data, size);
    (void)complete;
    for (std::size_t i = 0; i < size;) {
        std::int32_t cid = 0;
        const std::size_t length = cmap->ReadCID(data + i, size - i, cid);
        if (length == 0 || length > size - i)
            __builtin_trap();
        if (cid >= 0 && cmap->CIDToCode(cid) < 0)
            __builtin_trap();
        i += length;
    }
    Tsl::CUnicodeSet codes;
    Tsl::CUnicodeSet values;
    cmap->GetCodeSets(codes, values);
}

void ReadAsToUnicode(const std::uint8_t* data, std::size_t size)
{
    using namespace Quillon;
    Tsl::CPtr<CUnicodeCMapObject> cmap(new CUnicodeCMapObject());
    cmap->LoadProgram(data, size);
    Tsl::CDynamicBitSet oneByteChars;
    Tsl::CDynamicBitSet twoByteChars;
    Tsl::CDynamicBitSet oneByteTexts;
    Tsl::CDynamicBitSet twoByteTexts;
    cmap->GetCodeSets(oneByteChars, twoByteChars, oneByteTexts, twoByteTexts);
    for (std::size_t i = 0; i + 4 <= size && i < 64; i += 4) {
        Tsl::CUnicodeString text;
        const std::uint32_t code = (std::uint32_t{data[i]} << 24) | (std::uint32_t{data[i + 1]} << 16) |
                                   (std::uint32_t{data[i + 2]} << 8) | data[i + 3];
        for (std::int32_t byteCount = 1; byteCount <= 4; ++byteCount)
            cmap->Lookup(byteCount == 4 ? code : code & ((1u << (8 * byteCount)) - 1), byteCount, text);
    }
    cmap->MapsNothing();
    cmap->BuildProgram();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::RunGuarded([&] { ReadAsEncoding(data, size); });
    FuzzSupport::RunGuarded([&] { ReadAsToUnicode(data, size); });
    return 0;
}
