/*
 * Builds translators between a font's character codes and Unicode, and runs text through them both
 * ways. A factory finds two CMaps, the font's encoding and the UCS2 CMap of its character
 * collection, and gives no translator unless it has both. The CID is the link: CodeToUnicode goes
 * from code to CID to character, and UnicodeToCode walks the same two CMaps backwards. A code or
 * text without a mapping yields empty text or NoCode, not an exception.
 */
#include "Fonts/PredefinedCMapUnicodeTranslator.h"

#include "Fonts/PdfCMap.h"

#include "Tsl/Exception.h"
#include "Tsl/Registry.h"

namespace PdfFonts {

namespace {

// The Identity CMaps turn a two-byte code into the CID of the same value, so their name says
// nothing about the collection the CIDs belong to.
bool IsIdentity(const Tsl::CString& name)
{
    return name == "Identity-H" || name == "Identity-V";
}

bool IsCjkOrdering(const Tsl::CString& ordering)
{
    return ordering == "GB1" || ordering == "CNS1" || ordering == "Japan1" || ordering == "Korea1";
}

// The CMap of the name; null when the name is none the cache can build.
Quillon::IPdfCMap* FindCMap(Quillon::IPdfCMapCreator& creator, const Tsl::CString& name)
{
    // Only a CCheckException becomes null here; an exception of another type goes on to the
    // caller.
    try {
        return creator.GetCMap(name);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return nullptr;
    }
}

// The UCS2 CMap of an Adobe CJK collection ("Adobe-Japan1-UCS2"); null for
// any other collection.
Quillon::IPdfCMap* FindCollectionUCS2CMap(const Tsl::CString& registry, const Tsl::CString& ordering)
{
    if (!(registry == "Adobe" && IsCjkOrdering(ordering)))
        return nullptr;
    const Tsl::CPtr<Quillon::IPdfCMapCreator> creator =
        Tsl::CreateObject<Quillon::IPdfCMapCreator>(u"Quillon.IPdfCMapCreator");
    const Tsl::CString names[] = {registry, ordering};
    return FindCMap(*creator, Tsl::CString::FormatTemplate("%0-%1-UCS2", names, 2));
}

} // namespace

Tsl::CPtr<IFontUnicodeTranslator> CPredefinedCMapUnicodeTranslator::CreateTranslator(const Tsl::CString& cmapName,
                                                                                     const Tsl::CString& registry,
                                                                                     const Tsl::CString& ordering)
{
    if (cmapName.IsEmpty() || registry.IsEmpty() || ordering.IsEmpty())
        return nullptr;
    const Tsl::CPtr<Quillon::IPdfCMapCreator> creator =
        Tsl::CreateObject<Quillon::IPdfCMapCreator>(u"Quillon.IPdfCMapCreator");
    Quillon::IPdfCMap* encoding = FindCMap(*creator, cmapName);
    if (!encoding)
        return nullptr;
    // An Identity CMap cannot confirm the collection, so the font's own Registry and Ordering
    // decide: Identity-H with Adobe and Japan1 leads to Adobe-Japan1-UCS2. Any other CMap must
    // name the same collection as the font, since a CID means a different character in another
    // one: 90ms-RKSJ-H, a Japan1 CMap, with GB1 gives null.
    if (IsIdentity(cmapName)) {
        if (!(registry == "Adobe" && IsCjkOrdering(ordering)))
            return nullptr;
    } else if (!(encoding->GetRegistry() == registry && encoding->GetOrdering() == ordering)) {
        return nullptr;
    }
    const Tsl::CString names[] = {registry, ordering};
    Quillon::IPdfCMap* ucs2 = FindCMap(*creator, Tsl::CString::FormatTemplate("%0-%1-UCS2", names, 2));
    if (!ucs2)
        return nullptr;
    return Tsl::MakeObject<CPredefinedCMapUnicodeTranslator>(encoding, ucs2);
}

Tsl::CPtr<IFontUnicodeTranslator> CPredefinedCMapUnicodeTranslator::CreateForEmbeddedCMap(Quillon::IPdfCMap* encoding,
                                                                                          const Tsl::CString& registry,
                                                                                          const Tsl::CString& ordering)
{
    if (!encoding)
        return nullptr;
    Quillon::IPdfCMap* ucs2 = FindCollectionUCS2CMap(registry, ordering);
    if (!ucs2)
        return nullptr;
    Tsl::CPtr<CPredefinedCMapUnicodeTranslator> translator =
        Tsl::MakeObject<CPredefinedCMapUnicodeTranslator>(encoding, ucs2);
    // The constructor stores plain pointers, so this reference keeps m_encoding valid as long as
    // the translator lives.
    translator->m_heldEncoding = encoding;
    return translator;
}

CPredefinedCMapUnicodeTranslator::CPredefinedCMapUnicodeTranslator(Quillon::IPdfCMap* encoding, Quillon::IPdfCMap* ucs2)
    : m_encoding(encoding), m_ucs2(ucs2)
{
    TSL_CHECK_INTERNAL(encoding != nullptr);
    TSL_CHECK_INTERNAL(ucs2 != nullptr);
}

Tsl::CUnicodeString CPredefinedCMapUnicodeTranslator::CodeToUnicode(CFontCode code)
{
    // The byte count matters as well as the value: the same number can be a valid code in one
    // length and not in the other.
    const auto value = static_cast<std::int32_t>(code.Value);
    if (!m_encoding->IsInCodeSpace(value, code.GetByteCount()))
        return {};
    const std::int32_t cid = m_encoding->CodeToCID(value);
    if (cid < 0)
        return {};
    // The collection's CMap gives whole code points: one beyond U+FFFF is a
    // surrogate pair.
    const std::int32_t unicode = m_ucs2->CodeToCID(cid);
    // Zero, values past the Unicode range and lone surrogates count as no text, so CodePointText
    // gets only real characters.
    if (unicode <= 0 || unicode > 0x10FFFF || (unicode >= 0xD800 && unicode <= 0xDFFF))
        return {};
    return CodePointText(static_cast<std::uint32_t>(unicode));
}

CFontCode CPredefinedCMapUnicodeTranslator::UnicodeToCode(const Tsl::CUnicodeString& text)
{
    // One character: one unit, or a surrogate pair for one beyond U+FFFF.
    std::int32_t character = -1;
    // Empty text, a lone surrogate or several characters leave -1 and end in NoCode. The pair D840
    // DC0B gives 0x10000 + (0x40 << 10) + 0x0B = 0x2000B.
    if (text.GetLength() == 1 && (text[0] < 0xD800 || text[0] > 0xDFFF))
        character = text[0];
    else if (text.GetLength() == 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF)
        character = 0x10000 + ((text[0] - 0xD800) << 10) + (text[1] - 0xDC00);
    if (character < 0)
        return CFontCode::NoCode();
    // In the UCS2 CMap the CIDs stand as codes and the characters as CIDs, so CIDToCode here takes
    // a character and returns a CID.
    const std::int32_t cid = m_ucs2->CIDToCode(character);
    if (cid < 0)
        return CFontCode::NoCode();
    const std::int32_t code = m_encoding->CIDToCode(cid);
    if (code < 0)
        return CFontCode::NoCode();
    // The CMap returns a bare number, so its length is found by trial, two bytes first; a value
    // valid in both lengths goes out as a two-byte code.
    if (m_encoding->IsInCodeSpace(code, 2))
        return CFontCode(static_cast<std::uint16_t>(code), true);
    if (m_encoding->IsInCodeSpace(code, 1))
        return CFontCode(static_cast<std::uint16_t>(code), false);
    return CFontCode::NoCode();
}

} // namespace PdfFonts
