// An FDF document: the objects of a forms data file and its trailer.
#pragma once

#include "Tsl/Object.h"

namespace Quillon {

class CDocument;

namespace AutoTypified {
class IFDFTrailerDict;
}

class IFdfDocument : public virtual Tsl::IObject {
public:
    virtual AutoTypified::IFDFTrailerDict* GetTrailer() = 0;
    virtual const CDocument* GetConstDocument() const = 0;
    virtual CDocument* GetDocument() = 0;

protected:
    ~IFdfDocument() override = default;
};

} // namespace Quillon
