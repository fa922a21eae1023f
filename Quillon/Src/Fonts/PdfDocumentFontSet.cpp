/*
 * Turns the font dictionaries of a document into font objects and picks among those objects for
 * new text. GetFontForDictionary remembers each created font by the dictionary's unique id,
 * leaving the choice of class to CreateFontObject. FindFont sees only fonts entered that way: it
 * indexes newcomers by metrics name, ranks the fonts of the requested name by style and takes the
 * first that can encode the text.
 */
#include "Fonts/PdfDocumentFontSet.h"

#include "Base/QuillonMessages.h"
#include "Documents/PdfDocumentImpl.h"
#include "Fonts/CompositeFont.h"
#include "Fonts/PdfFontImpl.h"
#include "Fonts/SimpleFont.h"
#include "Fonts/StandardType1Font.h"
#include "Fonts/Type3Font.h"
#include "Typified.FontDict.h"
#include "Typified.SimpleFontDict.h"
#include "Typified.Type0FontDict.h"
#include "Typified.Type1FontDict.h"
#include "Typified.Type3FontDict.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>

namespace PdfFonts {
namespace {

namespace AT = Quillon::AutoTypified;

// Tests only that the key is present; its value is not examined.
bool HasFontDescriptor(AT::IFontDict& dictionary)
{
    return Tsl::CheckedCast<AT::CTypifiedItem>(&dictionary)->HasKey(Tsl::CString("FontDescriptor"));
}

// Initialises a new font; keeps it only when it works.
Tsl::CPtr<IPdfFont> Usable(Tsl::CPtr<CPdfFontImpl> font)
{
    // Initialize has to run before IsUsable is asked. A font that fails becomes null, which
    // callers pass on as no font.
    TSL_CHECK_INTERNAL(font != nullptr);
    font->Initialize();
    if (!font->IsUsable())
        return nullptr;
    return Tsl::CPtr<IPdfFont>(font.Get());
}

// A font without metrics gets the empty name, which FindFont never looks up because it insists on
// a non-empty request name.
std::u16string FirstMetricsName(IPdfFont& font)
{
    IPdfFontMetrics* metrics = font.GetMetrics();
    return metrics ? metrics->GetName().Std() : std::u16string();
}

} // namespace

// The document is kept as a plain pointer and asked for its font services later, so it must
// outlive the use of this set.
CPdfDocumentFontSet::CPdfDocumentFontSet(Quillon::CPdfDocument* document) : m_document(document)
{
    TSL_CHECK_INTERNAL(document != nullptr);
}

CPdfDocumentFontSet::~CPdfDocumentFontSet() = default;

// Dictionaries that share one standard font object each have their own index, so the same font can
// appear at several positions.
IPdfFont* CPdfDocumentFontSet::GetFont(std::int32_t index)
{
    TSL_CHECK_INTERNAL(index >= 0 && index < GetFontCount());
    return m_fonts[static_cast<std::size_t>(index)].Get();
}

IPdfFont* CPdfDocumentFontSet::GetFontForDictionary(AT::IFontDict* dictionary)
{
    TSL_CHECK_INTERNAL(dictionary != nullptr);
    const std::int64_t id = dictionary->GetUniqueId();
    const auto known = m_indexByDictionary.find(id);
    if (known != m_indexByDictionary.end())
        return m_fonts[static_cast<std::size_t>(known->second)].Get();
    const Tsl::CPtr<IPdfFont> font = CreateFontObject(dictionary);
    // A failure is not remembered, so the next request for this dictionary tries to create the
    // font again.
    if (!font)
        return nullptr;
    m_fonts.Add(font);
    // The index is taken after the font is added: the third font is stored as 2.
    m_indexByDictionary[id] = static_cast<std::int32_t>(m_fonts.GetSize() - 1);
    return font.Get();
}

Tsl::CPtr<IPdfFont> CPdfDocumentFontSet::CreateFontObject(AT::IFontDict* dictionary)
{
    TSL_CHECK_INTERNAL(dictionary != nullptr);
    const Quillon::TFontDictSubtype subtype = dictionary->GetSubtype();
    switch (subtype) {
    case Quillon::FontDictSubtype_Type1:
    case Quillon::FontDictSubtype_MMType1:
    case Quillon::FontDictSubtype_TrueType: {
        const Tsl::CPtr<AT::ISimpleFontDict> simple = dictionary->AsSimpleFontDict();
        if (!simple)
            return nullptr;
        const Tsl::CString baseFont = CStandardType1Font::GetBaseFontName(*dictionary);
        // A standard name alone is not enough: a dictionary with its own descriptor is read as an
        // ordinary simple font.
        const bool standard = !HasFontDescriptor(*dictionary) && CStandardType1Font::IsStandardFontName(baseFont);
        if (standard && subtype == Quillon::FontDictSubtype_Type1) {
            const Tsl::CPtr<AT::IType1FontDict> type1 = simple->AsType1FontDict();
            if (type1 && CPureStandardType1Font::IsPureStandardFont(*type1)) {
                // One object per /BaseFont and /Encoding name serves every such
                // dictionary; it is not tested for use, as the standard fonts always work.
                Tsl::CString encoding;
                if (!Tsl::CheckedCast<AT::CTypifiedItem>(dictionary)->GetName(Tsl::CString("Encoding"), encoding))
                    encoding = Tsl::CString();
                // The line break keeps the two names apart, as in "Helvetica", break,
                // "WinAnsiEncoding"; without an encoding name the second part is empty. Looking up
                // a new key creates an empty slot, which is filled below.
                Tsl::CPtr<IPdfFont>& shared = m_standardFonts[baseFont.Std() + "\n" + encoding.Std()];
                if (!shared) {
                    Tsl::CPtr<CPureStandardType1Font> font(
                        new CPureStandardType1Font(baseFont, m_document->GetFontServices(), type1.Get()));
                    font->Initialize();
                    // Stored only after Initialize returns, so if that throws, the slot stays
                    // empty and the next request builds the font anew.
                    shared = Tsl::CPtr<IPdfFont>(font.Get());
                }
                return shared;
            }
        }
        // Takes the standard names that did not qualify for sharing: TrueType and MMType1
        // dictionaries, and Type1 ones that are not pure.
        if (standard)
            return Usable(Tsl::CPtr<CPdfFontImpl>(new CStandardType1Font(simple.Get())));
        return Usable(Tsl::CPtr<CPdfFontImpl>(new CSimpleFont(simple.Get())));
    }
    case Quillon::FontDictSubtype_Type3: {
        const Tsl::CPtr<AT::ISimpleFontDict> simple = dictionary->AsSimpleFontDict();
        const Tsl::CPtr<AT::IType3FontDict> type3 = simple ? simple->AsType3FontDict() : nullptr;
        if (!type3)
            return nullptr;
        return Usable(Tsl::CPtr<CPdfFontImpl>(new CType3Font(type3.Get())));
    }
    case Quillon::FontDictSubtype_Type0: {
        const Tsl::CPtr<AT::IType0FontDict> type0 = dictionary->AsType0FontDict();
        if (!type0)
            return nullptr;
        return Usable(Tsl::CPtr<CPdfFontImpl>(new CCompositeFont(type0.Get())));
    }
    default:
        break;
    }
    // Subtypes without a case give null, and GetFontForDictionary then enters nothing.
    return nullptr;
}

// Leaves the result invalid when no font fits, without a warning or a substitute.
void CPdfDocumentFontSet::FindFont(CCodeAndFont& result, const Tsl::CUnicodeString& text, const CFontRequest& request)
{
    TSL_CHECK_INTERNAL(!request.PdfFontName.IsEmpty());
    result = CCodeAndFont();
    struct CCandidate {
        CPdfFontImpl* font;
        int score;
    };
    Tsl::CArray<CCandidate> candidates;
    // Names only the fonts added since the last call: with 5 fonts and 3 already named, it handles
    // indexes 3 and 4. This relies on fonts being appended and never reordered.
    for (; m_fontsNamed < m_fonts.GetSize(); ++m_fontsNamed)
        m_fontsByName.emplace(FirstMetricsName(*m_fonts[m_fontsNamed]), m_fonts[m_fontsNamed].Get());
    const auto range = m_fontsByName.equal_range(request.PdfFontName.Std());
    for (auto it = range.first; it != range.second; ++it) {
        auto* font = dynamic_cast<CPdfFontImpl*>(it->second);
        if (!font)
            continue;
        const CFontInfo info = font->GetFontInfo();
        // A font may lack a requested style but must not add one: an upright font can serve an
        // italic request, an italic font cannot serve an upright one. The writing direction has to
        // match exactly.
        if ((info.Italic && !request.Italic) || (info.Bold && !request.Bold) || info.Vertical != request.Vertical)
            continue;
        // Bold weighs more than italic. For a bold italic request, a bold italic font scores 3, a
        // bold one 2, an italic one 1 and a plain one 0.
        candidates.Add({font, (info.Bold == request.Bold ? 2 : 0) + (info.Italic == request.Italic ? 1 : 0)});
    }
    // Best score first; among equal scores the order of entry.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CCandidate& a, const CCandidate& b) { return a.score > b.score; });
    for (const CCandidate& candidate : candidates) {
        // With a PDF/A level set, a font that is not embedded is passed over however well its
        // style fits.
        if (request.PdfALevel != 0 && !candidate.font->IsEmbedded())
            continue;
        // A better match that cannot encode the text gives way to the next one, so a bold request
        // may end with the plain font of the same name.
        const CFontCode code = candidate.font->GetCodeForText(text);
        if (code.IsValid()) {
            result.Code = code;
            result.Font = candidate.font;
            return;
        }
    }
}

} // namespace PdfFonts
