// The FDF document: the objects of a forms data file and its typed trailer,
// whose Root names the FDF catalog. An FDF document has no page tree, no
// encryption and no saving parameters of its own.
#pragma once

#include "Objects/DocumentImpl.h"
#include "Quillon/Export.h"
#include "Quillon/FdfDocument.h"
#include "Tsl/Object.h"

namespace Quillon {

class QUILLON_API CFdfDocument final : public IFdfDocument, public CDocument {
public:
    // The trailer is an empty dictionary of the document until a read or the
    // services give it a Root.
    CFdfDocument();

    // IFdfDocument
    AutoTypified::IFDFTrailerDict* GetTrailer() override;
    const CDocument* GetConstDocument() const override { return this; }
    CDocument* GetDocument() override { return this; }

    // IDocument
    CFdfDocument* GetFdfDocument() override { return GetFdfDocumentPtr(); }
    CFdfDocument* GetFdfDocumentPtr() override { return this; }
    // A repair forgets the trailer with the objects its Root named.
    void ResetObjects() override;

private:
    ~CFdfDocument() override;
    void ResetTrailer();

    Tsl::CPtr<AutoTypified::IFDFTrailerDict> m_trailer;
};

} // namespace Quillon
