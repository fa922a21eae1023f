// The PDF document.
//
// Declared here is what the value conversions rely on: a PDF document is a
// document base.
#pragma once

#include "DocumentImpl.h"

namespace Quillon {

class QUILLON_API CPdfDocument : public CDocument {
protected:
    CPdfDocument() = default;
    ~CPdfDocument() override = default;
};

} // namespace Quillon
