// The fonts of one document as content code sees them: the document's own fonts first, then
// the fonts created for new text.
#pragma once

#include "Fonts/PdfFontSet.h"

#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

namespace Fonts {
class IFontCollection;
}
namespace Quillon {
class CPdfDocument;
}
namespace Quillon::AutoTypified {
class IFontDict;
}

namespace PdfFonts {

class CPdfCreatableFontSet;
class CPdfDocumentFontSet;
class IPdfFontCluster;

// The style of a created font a text-layout engine asks for.
struct CFontDescription {
    Tsl::CUnicodeString FamilyName;
    bool Italic = false;
    bool Bold = false;
    bool Vertical = false;
    std::uint8_t Style = 0;
};

class IPdfFontStorage : public virtual Tsl::IObject {
public:
    // The document's font services; not counted, null before SetFontCollection.
    virtual Fonts::IFontCollection* GetFontCollection() = 0;
    virtual void SetFontCollection(Fonts::IFontCollection* collection) = 0;
    virtual std::int32_t GetFontCount() = 0;
    // An index outside 0 to count - 1 is an internal error.
    virtual IPdfFont* GetFont(std::int32_t index) = 0;
    // Null when the dictionary gets no font.
    virtual IPdfFont* GetFontForDictionary(Quillon::AutoTypified::IFontDict* dictionary) = 0;
    // Appends one run per code needed to show the text, in text order.
    virtual void FindFonts(const Tsl::CUnicodeString& text, const CFontRequest& request,
                           Tsl::CArray<CFontCodeRun>& runs) = 0;
    virtual IPdfFontCluster* FindOrCreateFontCluster(const CFontDescription& description, std::int32_t level) = 0;
    virtual Tsl::CUnicodeString GetDefaultFontName() = 0;
    virtual void WriteCreatedFonts() = 0;

protected:
    ~IPdfFontStorage() override = default;
};

class CPdfFontStorage final : public IPdfFontStorage {
public:
    // A null document is an internal error.
    explicit CPdfFontStorage(Quillon::CPdfDocument* document);

    Fonts::IFontCollection* GetFontCollection() override;
    void SetFontCollection(Fonts::IFontCollection* collection) override;
    std::int32_t GetFontCount() override;
    IPdfFont* GetFont(std::int32_t index) override;
    IPdfFont* GetFontForDictionary(Quillon::AutoTypified::IFontDict* dictionary) override;
    // The document's fonts are asked first (unless the request names no PDF font), then
    // the fonts created for new text; a character no font shows gets the fallback space.
    void FindFonts(const Tsl::CUnicodeString& text, const CFontRequest& request,
                   Tsl::CArray<CFontCodeRun>& runs) override;
    IPdfFontCluster* FindOrCreateFontCluster(const CFontDescription& description, std::int32_t level) override;
    Tsl::CUnicodeString GetDefaultFontName() override;
    // Writes the fonts created for new text that changed since the last write.
    void WriteCreatedFonts() override;

    CPdfDocumentFontSet& GetDocumentFontSet() { return *m_documentFonts; }
    // Made on first use.
    CPdfCreatableFontSet& GetCreatableFontSet();

private:
    ~CPdfFontStorage() override;

    Tsl::CPtr<Fonts::IFontCollection> m_collection;
    Quillon::CPdfDocument* m_document;
    Tsl::CPtr<CPdfDocumentFontSet> m_documentFonts;
    Tsl::CPtr<CPdfCreatableFontSet> m_createdFonts;
};

} // namespace PdfFonts
