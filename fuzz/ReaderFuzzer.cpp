// Fuzz target of the PDF file reader: the input is opened as a file, with the
// repair allowed, and every object the document then has is loaded. A read
// may fail with a check error; anything else stops the run.
#include "FuzzSupport.h"
#include "Reader/PdfFileReader.h"
#include "Quillon/DocumentParams.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"

#include <cstddef>
#include <cstdint>

using namespace Quillon;
using FuzzSupport::CFuzzDocument;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tsl::CMemoryFile file(data, static_cast<std::int64_t>(size));
    Tsl::CPtr<CFuzzDocument> document(new CFuzzDocument());
    Tsl::CPtr<IPdfParsingParams> params = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
    FuzzSupport::RunGuarded([&] {
        bool read = false;
        {
            CPdfFileReader reader(&file, params.Get(), document.Get(), nullptr);
            read = reader.Read();
        }
        if (read)
            FuzzSupport::ForEachObject(*document, [](CPdfObject&) {});
    });
    return 0;
}
