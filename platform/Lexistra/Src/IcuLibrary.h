// ICU's common library, loaded when a conversion, a character property, the
// bidirectional order, Arabic shaping or a locale first needs it: a host whose
// text is ASCII in a western code page never maps it (nor its 30 MB of data).
#pragma once

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/ushape.h>

namespace Lexistra {

// The ICU functions the text services call, by their names in the C API (each
// name expands to the versioned symbol of the ICU the build uses).
#define LEXISTRA_ICU_FUNCTIONS(X)                                                                                      \
    X(UCNV_FROM_U_CALLBACK_STOP)                                                                                       \
    X(u_charType)                                                                                                      \
    X(u_getCombiningClass)                                                                                             \
    X(u_isalpha)                                                                                                       \
    X(u_shapeArabic)                                                                                                   \
    X(ubidi_close)                                                                                                     \
    X(ubidi_getLevels)                                                                                                 \
    X(ubidi_open)                                                                                                      \
    X(ubidi_reorderVisual)                                                                                             \
    X(ubidi_setPara)                                                                                                   \
    X(ucnv_cbFromUWriteSub)                                                                                            \
    X(ucnv_cbFromUWriteUChars)                                                                                         \
    X(ucnv_close)                                                                                                      \
    X(ucnv_fromUChars)                                                                                                 \
    X(ucnv_fromUnicode)                                                                                                \
    X(ucnv_getMaxCharSize)                                                                                             \
    X(ucnv_open)                                                                                                       \
    X(ucnv_setFromUCallBack)                                                                                           \
    X(ucnv_setSubstString)                                                                                             \
    X(ucnv_toUnicode)                                                                                                  \
    X(uloc_addLikelySubtags)                                                                                           \
    X(uloc_canonicalize)                                                                                               \
    X(uloc_getCountry)                                                                                                 \
    X(uloc_getLCID)                                                                                                    \
    X(uloc_getLanguage)                                                                                                \
    X(uloc_getLocaleForLCID)                                                                                           \
    X(uloc_getScript)                                                                                                  \
    X(unorm2_getDecomposition)                                                                                         \
    X(unorm2_getNFKDInstance)

struct CIcu {
#define LEXISTRA_ICU_MEMBER(name) decltype(&::name) name;
    LEXISTRA_ICU_FUNCTIONS(LEXISTRA_ICU_MEMBER)
#undef LEXISTRA_ICU_MEMBER
};

// The functions, the library loaded on the first call, on whichever thread.
// A library that cannot be loaded, or lacks one of them, throws
// std::runtime_error (the build linked against it, so the installation is
// broken).
const CIcu& Icu();

} // namespace Lexistra
