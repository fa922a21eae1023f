// Typed PDF dictionaries: the interface every typed dictionary class shares,
// and the per-document factory that makes them.
//
// A typed dictionary is bound once, either to a direct dictionary of its
// document or to an indirect object (held as a reference, the object being
// looked up each time). It holds its value with a counted reference but names
// its factory, and through it its document, without one: a typed dictionary
// must not be used after its document is gone.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Quillon {
class CDocument;
class IPdfObject;
} // namespace Quillon

namespace Quillon::AutoTypified {

class ITypifiedStream;
class ITypifiedObjectsFactory;

class ITypifiedItem : public virtual Tsl::IObject {
public:
    // A typed stream over the item's object; null for a direct item.
    virtual Tsl::CPtr<ITypifiedStream> GetStream() = 0;
    // The item's object, made first (holding the very dictionary) when the
    // item is direct; the item is then indirect.
    virtual Tsl::CPtr<IPdfObject> MakeIndirect() = 0;
    // The item's object; null for a direct item or when its reference names
    // no object of the document.
    virtual Tsl::CPtr<IPdfObject> GetObject() const = 0;
    virtual Tsl::CPtr<IPdfObject> GetObject() = 0;
    virtual ITypifiedObjectsFactory* GetObjectsFactory() const = 0;
    // Null in every class.
    virtual Tsl::IObject* GetReserved() const = 0;
    // The session-unique id of the item's dictionary (of its object's
    // dictionary for an indirect item); -1 when there is none.
    virtual std::int64_t GetUniqueId() const = 0;
    virtual CDocument* GetDocument() const = 0;
    // This item becomes a copy of the other one and belongs to its document
    // afterwards: an indirect item takes the other object's content, a direct
    // item a copy of the other's dictionary.
    virtual void Assign(ITypifiedItem* other) = 0;
    // Whether both stand for dictionaries equal by content, directly bound or
    // not; false for null and for an unbound item.
    virtual bool IsEqual(const ITypifiedItem* other) const = 0;
};

class ITypifiedObjectsFactory : public virtual Tsl::IObject {
public:
    // A typed dictionary of the class registered under the name ("Typified."
    // and the dictionary kind), bound to the object; an object of another
    // document is imported first.
    virtual void CreateTypified(Tsl::CPtr<ITypifiedItem>& item, const Tsl::CUnicodeString& className,
                                IPdfObject* object) = 0;
    // The same over a new indirect object of the document, which receives an
    // empty dictionary and the class's fixed names.
    virtual void CreateTypifiedNew(Tsl::CPtr<ITypifiedItem>& item, const Tsl::CUnicodeString& className) = 0;
};

} // namespace Quillon::AutoTypified
