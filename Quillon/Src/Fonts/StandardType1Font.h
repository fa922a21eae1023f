// The fonts of dictionaries that name one of the 14 standard fonts and carry no program:
// widths and metrics come from the font services' standard font, Unicode from the font's
// built-in encoding.
#pragma once

#include "Fonts/CodeWidthTable.h"
#include "Fonts/PdfFontImpl.h"

namespace Quillon::AutoTypified {
class ISimpleFontDict;
class IType1FontDict;
}

namespace PdfFonts {

// What both kinds of standard font share: the outside font, the widths of the 256 codes
// and the glyphs the codes show. A code is measured in the outside font when its width is
// first asked for.
class CStandardFontBase : public CPdfFontImpl {
public:
    double GetCodeWidth(CFontCode code) override;
    std::int32_t GetGlyphRecordCount() override;
    CGlyphRecord GetGlyphRecord(std::int32_t index) override;
    void LoadWidths() override;
    Tsl::CPtr<IPdfFontMetrics> CreateMetrics() override;

    std::int32_t GetStandardIndex() const noexcept { return m_index; }
    // The outside font the widths are measured in.
    Fonts::IFont& GetStandardFont() const { return *m_standardFont; }
    // The translator over the built-in encoding of the font's row.
    Tsl::CPtr<IFontUnicodeTranslator> CreateBuiltInTranslator();

protected:
    // A dictionary whose /BaseFont is no standard name is an internal error.
    CStandardFontBase(Quillon::AutoTypified::IFontDict* dictionary, const Tsl::CString& baseFont);
    ~CStandardFontBase() override;

    // The /Flags the name helper is given.
    virtual std::int32_t GetDescriptorFlags() { return 0; }

private:
    double MeasureCode(std::uint8_t code);

    Tsl::CString m_baseFont;
    std::int32_t m_index = -1;
    Tsl::CPtr<Fonts::IFont> m_standardFont;
    CCodeWidthTable m_widths;
};

// A standard font of a Type1 dictionary that adds nothing of its own but an /Encoding
// name; one object serves every such dictionary of the name in a document.
class CPureStandardType1Font final : public CStandardFontBase {
public:
    CPureStandardType1Font(const Tsl::CString& baseFont, Tsl::IObject* fontServices,
                           Quillon::AutoTypified::IType1FontDict* dictionary);

    // The /BaseFont is standard, and there is no /FontDescriptor, no /Widths element, no
    // /ToUnicode, and /Encoding is no dictionary.
    static bool IsPureStandardFont(Quillon::AutoTypified::IType1FontDict& dictionary);

    bool IsEmbedded() override { return false; }
    std::int32_t GetFontKind() override { return FontKind_PureStandardType1; }
    Tsl::CPtr<IFontUnicodeTranslator> CreateUnicodeTranslator() override;
    Tsl::CPtr<Quillon::AutoTypified::IEmbeddedFontStreamDict> GetEmbeddedFontStream() override;

private:
    ~CPureStandardType1Font() override;

    Tsl::IObject* m_fontServices; // the font set's; not counted
};

// A standard font of any other simple dictionary without a /FontDescriptor: its
// /ToUnicode and /Encoding come before the built-in encoding.
class CStandardType1Font final : public CStandardFontBase {
public:
    // A null dictionary is an internal error.
    explicit CStandardType1Font(Quillon::AutoTypified::ISimpleFontDict* dictionary);

    static std::int32_t GetStandardFontIndex(const Tsl::CString& name);
    static bool IsStandardFontName(const Tsl::CString& name) { return GetStandardFontIndex(name) != -1; }
    // The /BaseFont of a simple dictionary of any subtype; empty when it has none.
    static Tsl::CString GetBaseFontName(Quillon::AutoTypified::IFontDict& dictionary);

    bool IsEmbedded() override;
    std::int32_t GetFontKind() override { return FontKind_StandardType1; }
    Tsl::CPtr<IFontUnicodeTranslator> CreateUnicodeTranslator() override;
    Tsl::CPtr<Quillon::AutoTypified::IEmbeddedFontStreamDict> GetEmbeddedFontStream() override;

protected:
    std::int32_t GetDescriptorFlags() override;

private:
    ~CStandardType1Font() override;

    Tsl::CPtr<Quillon::AutoTypified::ISimpleFontDict> m_dictionary;
};

} // namespace PdfFonts
