// The base of the PDF and FDF documents.
//
// Declared here is what the values rely on: the document's value creator and
// its objects manager.
#pragma once

#include "PdfValueCreator.h"
#include "Tsl/Object.h"

namespace Quillon {

class CPdfObjectsManager;

class QUILLON_API CDocument : public virtual Tsl::IObject {
public:
    // Every value of the document is made by this creator.
    CPdfValueCreator& GetValueCreator() noexcept { return m_valueCreator; }
    // The store of the document's objects; a document without one is an
    // internal error.
    CPdfObjectsManager& GetObjectsManager() const;

protected:
    CDocument();
    ~CDocument() override;

    CPdfValueCreator m_valueCreator;
    // Owned.
    CPdfObjectsManager* m_objectsManager = nullptr;
};

} // namespace Quillon
