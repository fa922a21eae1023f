// The typed values reach the generated classes through here. Each block
// is compiled against its generated class when the typed dictionaries are
// built into the library; without them, asking for one of them is an
// internal error.
#include "Typified/TypifiedObjectsGearsImpl.h"

#include "Base/QuillonMessages.h"

#include "Typified/ColourSpaceImpl.h"
#include "Typified.Enumerations.h"
#include "Typified/PageObjectHelper.h"
#include "Typified/TypifiedItem.h"

#if __has_include("Typified.Registration.h")
#include "Typified.Registration.h"
#define QUILLON_HAS_TYPIFIED_CLASSES 1
#endif

#if __has_include("Typified.PageObjectImpl.h")
#include "Typified.PageObjectImpl.h"
#define QUILLON_HAS_CPAGEOBJECT 1
#endif
#if __has_include("Typified.OptionalContentGroupDictImpl.h")
#include "Typified.OptionalContentGroupDictImpl.h"
#define QUILLON_HAS_COPTIONALCONTENTGROUPDICT 1
#endif
#if __has_include("Typified.CalGrayColourSpaceDictImpl.h")
#include "Typified.CalGrayColourSpaceDictImpl.h"
#define QUILLON_HAS_CCALGRAYCOLOURSPACEDICT 1
#endif
#if __has_include("Typified.CalRGBColourSpaceDictImpl.h")
#include "Typified.CalRGBColourSpaceDictImpl.h"
#define QUILLON_HAS_CCALRGBCOLOURSPACEDICT 1
#endif
#if __has_include("Typified.LabColourSpaceDictImpl.h")
#include "Typified.LabColourSpaceDictImpl.h"
#define QUILLON_HAS_CLABCOLOURSPACEDICT 1
#endif
#if __has_include("Typified.ICCProfileStreamDictImpl.h")
#include "Typified.ICCProfileStreamDictImpl.h"
#define QUILLON_HAS_CICCPROFILESTREAMDICT 1
#endif
#if __has_include("Typified.LZWFlateDecodeParamDictImpl.h")
#include "Typified.LZWFlateDecodeParamDictImpl.h"
#define QUILLON_HAS_CLZWFLATEDECODEPARAMDICT 1
#endif
#if __has_include("Typified.CCITTFaxDecodeParamDictImpl.h")
#include "Typified.CCITTFaxDecodeParamDictImpl.h"
#define QUILLON_HAS_CCCITTFAXDECODEPARAMDICT 1
#endif
#if __has_include("Typified.JBIG2DecodeParamDictImpl.h")
#include "Typified.JBIG2DecodeParamDictImpl.h"
#define QUILLON_HAS_CJBIG2DECODEPARAMDICT 1
#endif

namespace Quillon::AutoTypified {

namespace {

// The lookup leaves the result as it was for a value of another kind; here
// the result is always null then.
// A class declared ahead of its schema file reports that it is not built yet.
template <class T, class I> bool Wrap(const CTypifiedObjectManager& cell, CPdfValue* value, Tsl::CPtr<I>& result)
{
    if constexpr (!T::Landed)
        Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
    result = nullptr;
    cell.TryGetTypified<T>(value, result);
    return !result.IsNull();
}

// The same where no key fixes the class and the dictionary's names tell it
// (a destination's page, which a page tree node is not; a visibility
// expression's group, which a membership is not).
template <class T, class I> bool WrapOfKind(const CTypifiedObjectManager& cell, CPdfValue* value, Tsl::CPtr<I>& result)
{
    result = nullptr;
    cell.TryGetTypifiedOfKind<T>(value, result);
    return !result.IsNull();
}

// A typed value asked for a typed dictionary whose class is not built in.
[[noreturn, maybe_unused]] void MissingClass()
{
    TSL_INTERNAL_ERROR();
}

} // namespace

bool WrapPageObject(const CTypifiedObjectManager& cell, CPdfValue* value, Tsl::CPtr<IPageObject>& result)
{
#if defined(QUILLON_HAS_CPAGEOBJECT)
    return WrapOfKind<CPageObjectImpl>(cell, value, result);
#else
    (void)cell;
    (void)value;
    (void)result;
    MissingClass();
#endif
}

bool WrapOptionalContentGroup(const CTypifiedObjectManager& cell, CPdfValue* value,
                              Tsl::CPtr<IOptionalContentGroupDict>& result)
{
#if defined(QUILLON_HAS_COPTIONALCONTENTGROUPDICT)
    return WrapOfKind<COptionalContentGroupDictImpl>(cell, value, result);
#else
    (void)cell;
    (void)value;
    (void)result;
    MissingClass();
#endif
}

bool WrapCalGray(const CTypifiedObjectManager& cell, CPdfValue* value, Tsl::CPtr<ICalGrayColourSpaceDict>& result)
{
#if defined(QUILLON_HAS_CCALGRAYCOLOURSPACEDICT)
    return Wrap<CCalGrayColourSpaceDictImpl>(cell, value, result);
#else
    (void)cell;
    (void)value;
    (void)result;
    MissingClass();
#endif
}

bool WrapCalRGB(const CTypifiedObjectManager& cell, CPdfValue* value, Tsl::CPtr<ICalRGBColourSpaceDict>& result)
{
#if defined(QUILLON_HAS_CCALRGBCOLOURSPACEDICT)
    return Wrap<CCalRGBColourSpaceDictImpl>(cell, value, result);
#else
    (void)cell;
    (void)value;
    (void)result;
    MissingClass();
#endif
}

bool WrapLab(const CTypifiedObjectManager& cell, CPdfValue* value, Tsl::CPtr<ILabColourSpaceDict>& result)
{
#if defined(QUILLON_HAS_CLABCOLOURSPACEDICT)
    return Wrap<CLabColourSpaceDictImpl>(cell, value, result);
#else
    (void)cell;
    (void)value;
    (void)result;
    MissingClass();
#endif
}

bool WrapICCProfileStream(const CTypifiedObjectManager& cell, CPdfValue* value,
                          Tsl::CPtr<IICCProfileStreamDict>& result)
{
#if defined(QUILLON_HAS_CICCPROFILESTREAMDICT)
    return Wrap<CICCProfileStreamDictImpl>(cell, value, result);
#else
    (void)cell;
    (void)value;
    (void)result;
    MissingClass();
#endif
}

bool WrapFilterParams(const CTypifiedObjectManager& cell, TStreamFilter filter, CPdfValue* value,
                      Tsl::CPtr<IFilterParamDict>& parameters)
{
    parameters = nullptr;
    if (!CTypifiedObjectManager::IsValueOfKind(value, PdfValueDictionary) &&
        !CTypifiedObjectManager::IsValueOfKind(value, PdfValueObjRef))
        return false;
    switch (filter) {
    case StreamFilter_LZWDecode:
    case StreamFilter_FlateDecode:
#if defined(QUILLON_HAS_CLZWFLATEDECODEPARAMDICT)
        return Wrap<CLZWFlateDecodeParamDictImpl>(cell, value, parameters);
#else
        MissingClass();
#endif
    case StreamFilter_CCITTFaxDecode:
#if defined(QUILLON_HAS_CCCITTFAXDECODEPARAMDICT)
        return Wrap<CCCITTFaxDecodeParamDictImpl>(cell, value, parameters);
#else
        MissingClass();
#endif
    case StreamFilter_JBIG2Decode:
#if defined(QUILLON_HAS_CJBIG2DECODEPARAMDICT)
        return Wrap<CJBIG2DecodeParamDictImpl>(cell, value, parameters);
#else
        MissingClass();
#endif
    default:
        (void)cell;
        (void)value;
        return false;
    }
}

void RegisterTypifiedObjectsClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CColourSpaceImpl>(u"Quillon.ColourSpaceImplClass", type);
#if defined(QUILLON_HAS_TYPIFIED_CLASSES)
    RegisterTypifiedClasses(type);
    RegisterPageObjectHelperClass(type);
#endif
}

} // namespace Quillon::AutoTypified
