// The fonts of a document's own font dictionaries: one font object per dictionary, made on
// first request and kept for the life of the document.
#pragma once

#include "Fonts/PdfFontSet.h"

#include "Tsl/Array.h"

#include <map>
#include <unordered_map>

namespace Quillon {
class CPdfDocument;
}
namespace Quillon::AutoTypified {
class IFontDict;
}

namespace PdfFonts {

class CPdfDocumentFontSet final : public IPdfFontSet {
public:
    // A null document is an internal error.
    explicit CPdfDocumentFontSet(Quillon::CPdfDocument* document);

    void FindFont(CCodeAndFont& result, const Tsl::CUnicodeString& text, const CFontRequest& request) override;
    std::int32_t GetFontCount() override { return static_cast<std::int32_t>(m_fonts.GetSize()); }
    IPdfFont* GetFont(std::int32_t index) override;
    // The font of the dictionary, made on first request; null when the dictionary gets
    // none (a later request tries again). A null dictionary is an internal error.
    IPdfFont* GetFontForDictionary(Quillon::AutoTypified::IFontDict* dictionary);
    // The factory: the kind of font object the dictionary's /Subtype and entries call
    // for, initialised; null when it gets none or the font does not work.
    Tsl::CPtr<IPdfFont> CreateFontObject(Quillon::AutoTypified::IFontDict* dictionary);

    CPdfDocumentFontSet(const CPdfDocumentFontSet&) = delete;
    CPdfDocumentFontSet& operator=(const CPdfDocumentFontSet&) = delete;
    ~CPdfDocumentFontSet() override;

private:
    Quillon::CPdfDocument* m_document;
    std::map<std::string, Tsl::CPtr<IPdfFont>> m_standardFonts; // by /BaseFont and /Encoding name
    Tsl::CArray<Tsl::CPtr<IPdfFont>> m_fonts;
    std::unordered_map<std::int64_t, std::int32_t> m_indexByDictionary;
    // The fonts by the name of their metrics, entered in order when a font is first looked
    // for by name (a font's name may need its installed font looked up, which placing a
    // page's text never asks for); not counted.
    std::multimap<std::u16string, IPdfFont*> m_fontsByName;
    std::size_t m_fontsNamed = 0; // the fonts of m_fonts entered so far
};

} // namespace PdfFonts
