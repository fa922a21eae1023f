// The gears between the hand-written typed values and the generated typed
// dictionaries they hand out (a destination's page, a colour space's
// parameter dictionaries, a stream's decode parameters, the groups of a
// visibility expression), and the registration of the framework's creatable
// classes.
//
// The typed values include this header for the interfaces they hand out;
// the wrapping itself is done in its source, where the generated classes are
// known.
#pragma once

#include "Values/PdfEntities.h"
#include "Quillon/TypifiedItem.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"

// The generated interfaces, when the typed dictionaries are built into the
// library; else bare interfaces of the same names, so that the typed values
// still build (and hand out nothing of those kinds).
#if __has_include("Typified.PageObject.h")
#include "Typified.PageObject.h"
#else
#define QUILLON_WITHOUT_IPAGEOBJECT 1
#endif
#if __has_include("Typified.OptionalContentGroupDict.h")
#include "Typified.OptionalContentGroupDict.h"
#else
#define QUILLON_WITHOUT_IOPTIONALCONTENTGROUPDICT 1
#endif
#if __has_include("Typified.CalGrayColourSpaceDict.h")
#include "Typified.CalGrayColourSpaceDict.h"
#else
#define QUILLON_WITHOUT_ICALGRAYCOLOURSPACEDICT 1
#endif
#if __has_include("Typified.CalRGBColourSpaceDict.h")
#include "Typified.CalRGBColourSpaceDict.h"
#else
#define QUILLON_WITHOUT_ICALRGBCOLOURSPACEDICT 1
#endif
#if __has_include("Typified.LabColourSpaceDict.h")
#include "Typified.LabColourSpaceDict.h"
#else
#define QUILLON_WITHOUT_ILABCOLOURSPACEDICT 1
#endif
#if __has_include("Typified.ICCProfileStreamDict.h")
#include "Typified.ICCProfileStreamDict.h"
#else
#define QUILLON_WITHOUT_IICCPROFILESTREAMDICT 1
#endif
#if __has_include("Typified.FunctionDict.h")
#include "Typified.FunctionDict.h"
#else
#define QUILLON_WITHOUT_IFUNCTIONDICT 1
#endif
#if __has_include("Typified.PatternDict.h")
#include "Typified.PatternDict.h"
#else
#define QUILLON_WITHOUT_IPATTERNDICT 1
#endif
#if __has_include("Typified.FilterParamDict.h")
#include "Typified.FilterParamDict.h"
#else
#define QUILLON_WITHOUT_IFILTERPARAMDICT 1
#endif

namespace Quillon::AutoTypified {

#if defined(QUILLON_WITHOUT_IPAGEOBJECT)
class IPageObject : public virtual ITypifiedItem {};
#endif
#if defined(QUILLON_WITHOUT_IOPTIONALCONTENTGROUPDICT)
class IOptionalContentGroupDict : public virtual ITypifiedItem {};
#endif
#if defined(QUILLON_WITHOUT_ICALGRAYCOLOURSPACEDICT)
class ICalGrayColourSpaceDict : public virtual ITypifiedItem {};
#endif
#if defined(QUILLON_WITHOUT_ICALRGBCOLOURSPACEDICT)
class ICalRGBColourSpaceDict : public virtual ITypifiedItem {};
#endif
#if defined(QUILLON_WITHOUT_ILABCOLOURSPACEDICT)
class ILabColourSpaceDict : public virtual ITypifiedItem {};
#endif
#if defined(QUILLON_WITHOUT_IICCPROFILESTREAMDICT)
class IICCProfileStreamDict : public virtual ITypifiedItem {};
#endif
#if defined(QUILLON_WITHOUT_IFUNCTIONDICT)
class IFunctionDict : public virtual ITypifiedItem {};
#endif
#if defined(QUILLON_WITHOUT_IPATTERNDICT)
class IPatternDict : public virtual ITypifiedItem {};
#endif
#if defined(QUILLON_WITHOUT_IFILTERPARAMDICT)
class IFilterParamDict : public virtual ITypifiedItem {};
#endif

class CTypifiedItem;
class CTypifiedObjectManager;

// A new typed dictionary of the generated class behind the interface over
// the value, by the cell's typed lookup (TryGetTypified); false and a null
// result when the value is no such dictionary.
bool WrapPageObject(const CTypifiedObjectManager& cell, CPdfValue* value, Tsl::CPtr<IPageObject>& page);
bool WrapOptionalContentGroup(const CTypifiedObjectManager& cell, CPdfValue* value,
                              Tsl::CPtr<IOptionalContentGroupDict>& group);
bool WrapCalGray(const CTypifiedObjectManager& cell, CPdfValue* value, Tsl::CPtr<ICalGrayColourSpaceDict>& dictionary);
bool WrapCalRGB(const CTypifiedObjectManager& cell, CPdfValue* value, Tsl::CPtr<ICalRGBColourSpaceDict>& dictionary);
bool WrapLab(const CTypifiedObjectManager& cell, CPdfValue* value, Tsl::CPtr<ILabColourSpaceDict>& dictionary);
bool WrapICCProfileStream(const CTypifiedObjectManager& cell, CPdfValue* value,
                          Tsl::CPtr<IICCProfileStreamDict>& profile);
// The decode parameters of a filter: the LZW and Flate, CCITT fax and JBIG2
// parameter classes; false for the other filters, which have none.
bool WrapFilterParams(const CTypifiedObjectManager& cell, TStreamFilter filter, CPdfValue* value,
                      Tsl::CPtr<IFilterParamDict>& parameters);

// The typed item behind a typed dictionary's interface; null for null, an
// internal error for another implementation.
template <class I> const CTypifiedItem* AsTypifiedItem(I* item)
{
    return item ? Tsl::CheckedCast<const CTypifiedItem>(item) : nullptr;
}

// Registers "Quillon.ColourSpaceImplClass".
void RegisterTypifiedObjectsClasses(Tsl::CRegistrationType type);

} // namespace Quillon::AutoTypified
