// The members of object streams written from the text of the source file.
//
// A full save packs most objects of a large file into object streams. An
// object the save alone reads is not made for that: its text is read as a
// load would read it (CPdfQuickValueTokens), and its value written again from
// the tokens by a serializer of the package's parameters, into the text the
// package holds for it. What the quick read does not take (a stream, damage,
// text only the lexer reads) is left to the load, as before.
#pragma once

#include "Objects/PdfGeneralObjectMoniker.h"
#include "Syntax/PdfQuickValueTokens.h"
#include "Base/PdfTypes.h"
#include "Tsl/Object.h"

#include <cstdint>
#include <vector>

namespace Quillon {

class CBytesWriteStream;
class CCommonFile;
class CDocument;
class CObjectIdSet;
class CPdfObject;
class CPdfStoredDocument;
class CPdfValue;
class IPdfSavingParams;

class CPdfQuickPacker final : private IPdfQuickTextReading {
public:
    enum TOutcome {
        // The object goes into an object stream; GetText holds its value.
        Packable,
        // The object is written by itself (a plain integer or reference).
        NotPackable,
        // Only a load of the object tells.
        Unknown,
    };

    // The serializer writes as the package serializer of the save does:
    // with the package parameters, the stored document's numbers, and null
    // for references to the objects not written.
    CPdfQuickPacker(CDocument& document, IPdfSavingParams& packageParams, CPdfStoredDocument& stored,
                    const CObjectIdSet& written);
    ~CPdfQuickPacker();
    CPdfQuickPacker(const CPdfQuickPacker&) = delete;
    CPdfQuickPacker& operator=(const CPdfQuickPacker&) = delete;

    // Reads an object of the document that is not in memory.
    TOutcome Read(CPdfObject& object);
    // Writes the value of an object that goes into a package as the
    // package's serializer would write it there, while the value is at hand;
    // false (and no text) when memory runs out, for the package to write it
    // when it is full, as before.
    bool Write(CPdfValue& value);
    // The text of the value of the object read last as Packable, or written.
    const std::vector<BYTE>& GetText() const;

private:
    TQuickScanResult Read(const char* bytes, std::size_t size, std::int64_t available) override;
    void MakeSerializer();

    CDocument& m_document;
    IPdfSavingParams& m_packageParams;
    CPdfStoredDocument& m_stored;
    const CObjectIdSet& m_written;
    Tsl::CPtr<CBytesWriteStream> m_output;
    Tsl::CPtr<CCommonFile> m_serializer;
    CPdfQuickValueTokens m_tokens;
    CPdfQuickObjectFrame m_frame;
    std::vector<char> m_bytes;
};

} // namespace Quillon
