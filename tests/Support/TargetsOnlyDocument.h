// A document without objects for fuzz targets and benchmarks: its objects
// manager makes reference targets on demand, which is all the parser needs
// to bind the references it reads.
#pragma once

#include "PdfDocumentImpl.h"
#include "PdfEntities.h"
#include "PdfObject.h"
#include "PdfObjectsManager.h"
#include "PdfServicesImpl.h"

namespace QuillonTest {

class CTargetsOnlyDocument final : public Quillon::CPdfDocument {
public:
    CTargetsOnlyDocument() : CPdfDocument(Quillon::CPdfServicesImpl::CreateFontServices().Get()) {}

private:
    ~CTargetsOnlyDocument() override = default;
};

} // namespace QuillonTest
