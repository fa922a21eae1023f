// Fuzz target of the PDF file reader: the input is opened as a file, with the
// repair allowed, and every object the document then has is loaded. A read
// may fail with a check error; anything else stops the run.
#include "FuzzDocument.h"
#include "PdfFileReader.h"
#include "PdfObject.h"
#include "PdfObjectsManager.h"
#include "Quillon/DocumentParams.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace Quillon;

using FuzzSupport::CFuzzDocument;

// Loads every object; a damaged one is a check error of its own.
void LoadAll(CDocument& document)
{
    Tsl::CArray<Tsl::CPtr<IPdfObject>> objects;
    document.GetObjectsManager().GetAllObjects(objects);
    for (const Tsl::CPtr<IPdfObject>& object : objects) {
        try {
            Tsl::CheckedCast<CPdfObject>(object.Get())->GetValue();
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tsl::CMemoryFile file(data, static_cast<std::int64_t>(size));
    Tsl::CPtr<CFuzzDocument> document(new CFuzzDocument());
    Tsl::CPtr<IPdfParsingParams> params = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
    try {
        bool read = false;
        {
            CPdfFileReader reader(&file, params.Get(), document.Get(), nullptr);
            read = reader.Read();
        }
        if (read)
            LoadAll(*document);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
    } catch (Tsl::CException* e) {
        // An internal error or an exhausted memory: what file content must
        // never cause.
        Tsl::CExceptionHolder holder(e);
        __builtin_trap();
    }
    return 0;
}
