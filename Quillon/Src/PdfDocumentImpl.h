// The PDF document.
//
// Declared here is what the object model relies on: a PDF document is a
// document base that answers for itself as a PDF document.
#pragma once

#include "DocumentImpl.h"

namespace Quillon {

class QUILLON_API CPdfDocument : public CDocument {
public:
    CPdfDocument* GetPdfDocumentPtr() override { return this; }

protected:
    CPdfDocument() = default;
    ~CPdfDocument() override = default;
};

} // namespace Quillon
