// The logical structure of a document (Quillon/LogicalStructure.h) and its
// writer, which makes the structure elements of its nodes.
#pragma once

#include "Quillon/LogicalStructure.h"
#include "Quillon/PdfDocument.h"

namespace HighlevelContent {

// The logical structure of the document, which must outlive it (the
// document holds it). A null document is an internal error.
Tsl::CPtr<ILogicalStructure> CreateLogicalStructure(Quillon::IPdfDocument* document);

} // namespace HighlevelContent
