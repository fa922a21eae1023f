// A document without objects for fuzz targets and benchmarks: its objects
// manager makes reference targets on demand, which is all the parser needs
// to bind the references it reads.
#pragma once

#include "Documents/PdfDocumentImpl.h"
#include "Values/PdfEntities.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Documents/PdfServicesImpl.h"

namespace QuillonTest {

class CTargetsOnlyDocument final : public Quillon::CPdfDocument {
public:
    CTargetsOnlyDocument() : CPdfDocument(Quillon::CPdfServicesImpl::CreateFontServices().Get()) {}

private:
    ~CTargetsOnlyDocument() override = default;
};

} // namespace QuillonTest
