// The text the library reads through a font of a one-page test file, and the
// comparison of texts with white space left out, shared by the tests that
// check text through fonts against pdftotext and MuPDF.
#pragma once

#include "Fonts/PdfFont.h"
#include "Fonts/PdfFontStorage.h"
#include "PageListTestSupport.h"
#include "Typified.FontDict.h"
#include "TypifiedTestSupport.h"

#include <cstdint>
#include <string>

namespace FontTextTest {

// The text without white space.
inline std::string Squeezed(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f')
            out += c;
    return out;
}

// The text the library reads through the font of object `fontObject` of the
// file for the bytes shown; "(no document)" or "(no font)" when it has none.
inline std::string TextThroughFont(const std::string& file, std::int32_t fontObject, const std::string& shown)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(file);
    if (!opened.document)
        return "(no document)";
    const Tsl::CPtr<Quillon::AutoTypified::IFontDict> dictionary =
        TypifiedTest::ItemOf<Quillon::AutoTypified::IFontDict>(*opened.document, u"Typified.FontDict", fontObject);
    PdfFonts::IPdfFont* font =
        dictionary ? opened.document->GetFontStorage()->GetFontForDictionary(dictionary.Get()) : nullptr;
    if (!font)
        return "(no font)";
    Tsl::CArray<unsigned char> bytes;
    for (unsigned char byte : shown)
        bytes.Add(byte);
    Tsl::CArray<PdfFonts::CFontCode> codes;
    font->SplitToCodes(bytes, codes);
    std::string text;
    for (const PdfFonts::CFontCode& code : codes)
        text += font->CodeToUnicode(code).ToUtf8();
    return text;
}

} // namespace FontTextTest
