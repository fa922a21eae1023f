/*
 * Puts a font's /ToUnicode in front of the translators built from its other data.
 * CreateToUnicodeTranslator picks the form: an identity translator for the two identity names, a
 * translator over the loaded CMap for a stream, or the bare fallback. The CMap translator asks its
 * program first and hands a code on only when the program does not map it, and it checks a
 * fallback's reverse answer against the program, so that both directions agree.
 */
#include "Fonts/ToUnicodeUnicodeTranslator.h"

#include "Base/QuillonMessages.h"
#include "Fonts/IdentityUnicodeTranslator.h"
#include "Fonts/UnicodeCMapObject.h"
#include "Objects/DocumentImpl.h"
#include "Typified.FontDict.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfValueImpl.h"

#include "Tsl/Exception.h"
#include "Tsl/Registry.h"

namespace PdfFonts {

namespace AT = Quillon::AutoTypified;

namespace {

const Tsl::CMessage MSG_QUILLON_UNREADABLE_TOUNICODE("MSG_QUILLON_UNREADABLE_TOUNICODE");

// The /ToUnicode of the font when it is a name; empty otherwise.
Tsl::CString ToUnicodeName(AT::IFontDict& font)
{
    // The pointer form of the cast gives null for another implementation, which is then treated
    // like a font without the name.
    auto* item = dynamic_cast<AT::CTypifiedItem*>(&font);
    if (!item)
        return {};
    const Tsl::CPtr<Quillon::CPdfValue> value = item->ResolveKey(Tsl::CString("ToUnicode"));
    if (!value || value->GetType() != Quillon::PdfValueName)
        return {};
    return value->AsName()->GetName();
}

} // namespace

CToUnicodeUnicodeTranslator::CToUnicodeUnicodeTranslator(AT::ITypifiedStream* stream,
                                                         Tsl::CPtr<IFontUnicodeTranslator> fallback)
    : m_fallback(std::move(fallback))
{
    TSL_CHECK_INTERNAL(stream != nullptr);
    // The order is fixed: Load needs the attached stream. An exception from a stream that does not
    // decode leaves the constructor and is caught in CreateToUnicodeTranslator.
    m_cmap = Tsl::CreateObject<Quillon::IUnicodeCMapObject>(u"Varnet.IUnicodeCMapObject");
    m_cmap->Attach(stream);
    m_cmap->Load();
}

CToUnicodeUnicodeTranslator::~CToUnicodeUnicodeTranslator() = default;

bool CToUnicodeUnicodeTranslator::MapsNothing() const
{
    return m_cmap->MapsNothing();
}

bool CToUnicodeUnicodeTranslator::IsDamaged() const
{
    return m_cmap->IsDamaged();
}

Tsl::CUnicodeString CToUnicodeUnicodeTranslator::CodeToUnicode(CFontCode code)
{
    Tsl::CUnicodeString text;
    switch (m_cmap->Lookup(code.Value, code.GetByteCount(), text)) {
    case Quillon::IUnicodeCMapObject::Lookup_Text:
        return text;
    case Quillon::IUnicodeCMapObject::Lookup_NoCharacter:
        return {};
    case Quillon::IUnicodeCMapObject::Lookup_NotMapped:
        break;
    }
    return m_fallback ? m_fallback->CodeToUnicode(code) : Tsl::CUnicodeString();
}

bool CToUnicodeUnicodeTranslator::MapsToNoCharacter(CFontCode code)
{
    // Needed by the lookup's signature only; the text itself is dropped.
    Tsl::CUnicodeString text;
    switch (m_cmap->Lookup(code.Value, code.GetByteCount(), text)) {
    case Quillon::IUnicodeCMapObject::Lookup_NoCharacter:
        return true;
    case Quillon::IUnicodeCMapObject::Lookup_Text:
        return false;
    case Quillon::IUnicodeCMapObject::Lookup_NotMapped:
        break;
    }
    return m_fallback && m_fallback->MapsToNoCharacter(code);
}

CFontCode CToUnicodeUnicodeTranslator::UnicodeToCode(const Tsl::CUnicodeString& text)
{
    if (text.IsEmpty())
        return CFontCode::NoCode();
    std::uint32_t code = 0;
    bool twoByte = false;
    // Single characters and longer texts are stored apart. A character beyond U+FFFF is two UTF-16
    // units and so takes the text branch.
    const bool found =
        text.GetLength() == 1 ? m_cmap->CharToCode(text[0], code, twoByte) : m_cmap->TextToCode(0, text, code, twoByte);
    if (found)
        return CFontCode(code, twoByte);
    if (!m_fallback)
        return CFontCode::NoCode();
    // The fallback's code, unless the program maps that code to another text.
    const CFontCode fallback = m_fallback->UnicodeToCode(text);
    // If the fallback offers 0x41 for "A" but the program maps 0x41 to "B", returning 0x41 would
    // read back as "B", so there is no code. A code the program marks as having no character is
    // refused as well.
    Tsl::CUnicodeString mapped;
    if (fallback.IsValid() && m_cmap->Lookup(fallback.Value, fallback.GetByteCount(), mapped) !=
                                  Quillon::IUnicodeCMapObject::Lookup_NotMapped)
        return CFontCode::NoCode();
    return fallback;
}

Tsl::CPtr<IFontUnicodeTranslator> CreateToUnicodeTranslator(AT::IFontDict& font,
                                                            Tsl::CPtr<IFontUnicodeTranslator> fallback)
{
    const Tsl::CPtr<AT::ITypifiedStream> stream = font.GetToUnicode();
    if (!stream) {
        // /ToUnicode /Identity-H: the codes are their own Unicode values.
        const Tsl::CString name = ToUnicodeName(font);
        if (name == "Identity-H" || name == "Identity-V")
            return Tsl::MakeObject<CIdentityUnicodeTranslator>(std::move(fallback));
        return fallback;
    }
    // The fallback is copied here and into the translator, not moved, because it is still the
    // answer if loading fails or maps nothing.
    Tsl::CPtr<IFontUnicodeTranslator> answer = fallback;
    // Starts as true so that an exception thrown before IsDamaged is read also leads to the
    // warning.
    bool damaged = true;
    try {
        Tsl::CPtr<CToUnicodeUnicodeTranslator> toUnicode =
            Tsl::MakeObject<CToUnicodeUnicodeTranslator>(stream.Get(), fallback);
        // A program that maps no code is no CMap; one damaged part way keeps
        // the codes it mapped before the damage.
        damaged = toUnicode->IsDamaged();
        // An intact program without mappings yields the fallback and no warning; a damaged one
        // with some mappings is used and warned about.
        if (!toUnicode->MapsNothing())
            answer = toUnicode;
    } catch (Tsl::CCheckException* e) {
        // A stream that does not decode maps nothing; the font's other
        // tables answer instead.
        Tsl::CExceptionHolder holder(e);
    }
    // Damage is reported, not raised: the caller gets its translator either way, and a font
    // without a document skips the warning.
    if (damaged)
        if (Quillon::CDocument* document = font.GetDocument())
            document->Warning(MSG_QUILLON_UNREADABLE_TOUNICODE, Quillon::ERR_QUILLON_INVALID_FILE);
    return answer;
}

} // namespace PdfFonts
