// The factory of the typed dictionary wrappers of one document.
//
// Each document makes one factory when it is built and holds it for its whole
// life. The factory creates typed wrappers by registered class name, binds
// them to indirect objects of its document and imports what belongs to
// another document.
#pragma once

#include "Tsl/Object.h"
#include "Tsl/String.h"

namespace Quillon {

class CDocument;
class IPdfObject;

namespace AutoTypified {

class ITypifiedItem;

class ITypifiedObjectsFactory : public virtual Tsl::IObject {
public:
    // A typed wrapper of the registered class bound to the object.
    virtual void CreateTypified(Tsl::CPtr<ITypifiedItem>& item, const Tsl::CUnicodeString& className,
                                IPdfObject* object) = 0;
    // The same over a new indirect object of the document.
    virtual void CreateTypifiedNew(Tsl::CPtr<ITypifiedItem>& item, const Tsl::CUnicodeString& className) = 0;

protected:
    ~ITypifiedObjectsFactory() override = default;
};

class CTypifiedObjectsFactory : public ITypifiedObjectsFactory {
public:
    // The factory of the document (not counted: the document holds the
    // factory); a null document is an internal error.
    explicit CTypifiedObjectsFactory(CDocument* document);

    CDocument* GetDocument() const noexcept { return m_document; }

protected:
    ~CTypifiedObjectsFactory() override = default;

private:
    CDocument* m_document;
};

} // namespace AutoTypified
} // namespace Quillon
