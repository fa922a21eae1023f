// What the typed readers of quillon-dicts' walk hand on: each reader calls
// its class's own getters and gives the walk what they return (the
// dictionaries in the class of the getter that handed them out, the
// streams, colour spaces, objects and untyped values), and each read that
// raised. The readers are written from the schema (examples/dicts_walk.py)
// into sources of their own; ClassWalkOf finds them by class name.
#pragma once

#include "Tsl/Exception.h"
#include "Tsl/Object.h"

#include <string>

namespace Quillon {
class CPdfValue;
class IPdfObject;
namespace AutoTypified {
class ITypifiedItem;
class ITypifiedStream;
class IColourSpace;
} // namespace AutoTypified
} // namespace Quillon

namespace QuillonDicts {

class CWalkSink {
public:
    // A dictionary a typed getter handed out (null when it gave none), in
    // the class of that getter's position.
    virtual void Dictionary(Quillon::AutoTypified::ITypifiedItem* item, const char* className) = 0;
    // The items the getters of several kinds handed out for one element
    // (null where a getter refused it): the one in the class that knows most
    // of the dictionary's keys, as Dictionary; false when every one is null.
    virtual bool OneOf(Quillon::AutoTypified::ITypifiedItem* const* items, const char* const* classNames,
                       int count) = 0;
    virtual void Stream(Quillon::AutoTypified::ITypifiedStream* stream) = 0;
    virtual void ColourSpace(Quillon::AutoTypified::IColourSpace* space) = 0;
    virtual void Object(Quillon::IPdfObject* object) = 0;
    // A value a getter gives as it stands, walked untyped.
    virtual void Value(Quillon::CPdfValue* value) = 0;
    // One element of an array or entry of a map, read through its getters.
    virtual void ElementRead() = 0;
    // A read that raised: the sink takes the exception.
    virtual void Raised(Tsl::CException* exception) = 0;

protected:
    ~CWalkSink() = default;
};

// The item in the interface of its class; another is an internal error.
template <class I> I& Typed(Quillon::AutoTypified::ITypifiedItem& item)
{
    I* typed = dynamic_cast<I*>(&item);
    if (!typed)
        TSL_INTERNAL_ERROR();
    return *typed;
}

// The reader of a class and its down-casts to its subtypes by name (false
// for a name that is none of its subtypes).
struct TClassWalk {
    const char* name;
    void (*walk)(CWalkSink& sink, Quillon::AutoTypified::ITypifiedItem& item);
    bool (*downCast)(Quillon::AutoTypified::ITypifiedItem& item, const std::string& subtype,
                     Tsl::CPtr<Quillon::AutoTypified::ITypifiedItem>& result);
};

// The walk of the class of that name; null for a class the schema does not
// define.
const TClassWalk* ClassWalkOf(const std::string& className);

} // namespace QuillonDicts
