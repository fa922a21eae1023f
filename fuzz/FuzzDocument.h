// The document the fuzz targets read files into: a PDF document with the
// library's font services, which a target reads through a PDF file reader
// of its own.
#pragma once

#include "PdfDocumentImpl.h"
#include "PdfServicesImpl.h"

namespace FuzzSupport {

class CFuzzDocument final : public Quillon::CPdfDocument {
public:
    CFuzzDocument() : CPdfDocument(Quillon::CPdfServicesImpl::CreateFontServices().Get()) {}

private:
    ~CFuzzDocument() override = default;
};

} // namespace FuzzSupport
