// What every document of the library answers, PDF and FDF alike: its
// objects, the version of its file, and how far an encrypted file is open.
//
// Hosts reach it from a PDF document with a checked cast of the document
// interface (the PDF document is also an IDocument).
#pragma once

#include "Quillon/Encryption.h"
#include "Quillon/Export.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Tsl {
class CBaseFile;
}

namespace Quillon {

class CFdfDocument;
class CPdfDocument;
class IPdfObject;

namespace AutoTypified {
class CTypifiedObjectsFactory;
}

// 0 to 7 for PDF 1.0 to 1.7, 8 for PDF 2.0; the named values come with the
// library's tables of PDF names.
enum TPdfVersion : std::int32_t;

// What the holder of a document may do with an encrypted file.
enum TPdfAccessLevel : std::int32_t {
    // Encrypted and not opened yet.
    PdfAccessNone = 0,
    // Opened with the user password.
    PdfAccessUser = 1,
    // Not encrypted, or opened with the owner password.
    PdfAccessFull = 2,
};

class QUILLON_API IDocument : public virtual Tsl::IObject {
public:
    // Every live object by ascending number, as plain pointers the document
    // keeps alive; the array must be empty.
    virtual void GetAllObjects(Tsl::CArray<IPdfObject*>& objects) = 0;
    // The file the document was read from, null for one made in memory.
    virtual Tsl::CBaseFile* GetSourceFile() const = 0;
    // Offset of the header in the source file, the base of its offsets.
    virtual std::int64_t GetHeaderOffset() const = 0;
    virtual TPdfVersion GetVersion() const = 0;
    virtual void SetVersion(TPdfVersion version) = 0;
    virtual AutoTypified::CTypifiedObjectsFactory* GetTypifiedFactory() const = 0;
    // Both must be indirect objects of the object model.
    virtual void CopyObjectContent(IPdfObject* target, IPdfObject* source) = 0;
    virtual void SwapObjectContents(IPdfObject* a, IPdfObject* b) = 0;
    virtual std::int32_t GetAccessLevel() const = 0;
    // Owned by the document; null for a file that is not encrypted.
    virtual TPdfEncryptionSettings* GetEncryptionSettings() const = 0;
    virtual bool IsLinearized() const = 0;
    virtual CFdfDocument* GetFdfDocument() = 0;
    virtual CFdfDocument* GetFdfDocumentPtr() = 0;
    virtual CPdfDocument* GetPdfDocument() = 0;
    virtual CPdfDocument* GetPdfDocumentPtr() = 0;
    // Forgets every object, as before a repair of the file.
    virtual void ResetObjects() = 0;

protected:
    ~IDocument() override = default;
};

// The names of the 42 standard structure types, a type's code its index:
// 0 "Document", 19 "P", 20 "L", 31 "Span", 41 "Form". The names are those a
// structure element's S key and a marked-content tag are written with. The
// same list, made once, on every call.
QUILLON_API const Tsl::CArray<Tsl::CString>& GetStandardStructureTypes();

} // namespace Quillon
