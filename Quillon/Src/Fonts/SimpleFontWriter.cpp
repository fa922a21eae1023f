/*
 * Fills the dictionary of a created single-byte font from the glyph records of its descriptor. The
 * constructor links the font descriptor and settles the subtype, which WriteFontDictionary later
 * reads back to place the font name. That method gathers the records into tables indexed by code,
 * then writes widths, ToUnicode and encoding from them. The font descriptor must already hold its
 * font name by then. Widths and encoding are cleared before they are rebuilt, so the method can
 * run again after new text has added records.
 */
#include "Fonts/SimpleFontWriter.h"

#include "Fonts/CodeTables.h"
#include "Fonts/IFont.h"
#include "Fonts/Utf16.h"
#include "Glyphmere/IPostscriptNames.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Registry.h"
#include "Typified.EncodingDict.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontDict.h"
#include "Typified.SimpleFontDict.h"
#include "Typified.TrueTypeFontDict.h"
#include "Typified.Type1FontDict.h"
#include "Typified/EncodingArray.h"

#include <array>
#include <string>

namespace PdfFonts {
namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;

// The subtype has to fit the program that gets embedded: a CFF program goes with a Type 1
// dictionary even when the font's kind is TrueType or OpenType. The font data is asked for only
// when the font is embedded; otherwise the kind alone decides.
TFontDictSubtype ChooseSubtype(CPhysicalFont& physicalFont)
{
    switch (physicalFont.GetFont().GetFontKind()) {
    case Fonts::FK_STANDARD:
    case Fonts::FK_TYPE1:
        return FontDictSubtype_Type1;
    case Fonts::FK_TRUETYPE:
    case Fonts::FK_OPENTYPE:
    case Fonts::FK_OTHER: {
        if (!physicalFont.IsEmbedded())
            return FontDictSubtype_TrueType;
        Tsl::CPtr<Fonts::IFontData> data = physicalFont.GetFont().GetFontData();
        TSL_CHECK_INTERNAL(data != nullptr);
        return data->GetDataKind() == Fonts::FDK_CFF ? FontDictSubtype_Type1 : FontDictSubtype_TrueType;
    }
    default:
        TSL_INTERNAL_ERROR();
    }
}

} // namespace

using namespace Quillon;
using namespace Quillon::AutoTypified;

CSimpleFontWriter::CSimpleFontWriter(IPdfFontDescriptor* descriptor, Quillon::AutoTypified::IFontDict* fontDictionary,
                                     std::int32_t conformanceLevel,
                                     Quillon::AutoTypified::IFontDescriptorDict* fontDescriptor)
    : CPdfFontWriter(descriptor, fontDictionary, conformanceLevel), m_fontDictionary(fontDictionary),
      m_fontDescriptor(fontDescriptor)
{
    TSL_CHECK_INTERNAL(!descriptor->IsVertical());
    TSL_CHECK_INTERNAL(fontDescriptor != nullptr);
    m_simpleFont = fontDictionary->AsSimpleFontDict();
    TSL_CHECK_INTERNAL(m_simpleFont != nullptr);
    m_simpleFont->SetFontDescriptor(fontDescriptor);
    m_fontDictionary->SetSubtype(ChooseSubtype(GetPhysicalFontObject()));
}

CSimpleFontWriter::~CSimpleFontWriter() = default;

// The glyph remapping is not used, because the dictionary refers to glyphs by code and name and
// holds no glyph index that a subset could change.
void CSimpleFontWriter::WriteFontDictionary(Fonts::IGlyphRemapping*)
{
    IPdfFontDescriptor& descriptor = *GetDescriptor();
    const std::int32_t count = descriptor.GetRecordCount();

    // /BaseFont: the name the program writer gave the font descriptor.
    const Tsl::CString name = m_fontDescriptor->GetFontName();
    const TFontDictSubtype subtype = m_fontDictionary->GetSubtype();
    if (subtype == FontDictSubtype_Type1) {
        if (Tsl::CPtr<IType1FontDict> type1 = m_simpleFont->AsType1FontDict())
            type1->SetBaseFont(name);
    } else if (subtype == FontDictSubtype_TrueType) {
        if (Tsl::CPtr<ITrueTypeFontDict> trueType = m_simpleFont->AsTrueTypeFontDict())
            trueType->SetBaseFont(name);
    }

    // Widths from the first to the last code used; codes between without a record get 0.
    std::array<double, 256> widths{};
    // The character of each code: the record's, else the first of its text (a character
    // outside the BMP whole, not its first surrogate, so that its glyph name is "uXXXXX").
    std::array<char32_t, 256> characters{};
    std::array<std::int32_t, 256> glyphs{};
    // The start values are reversed so that the first record sets both ends. Codes 65 and 70 alone
    // give /FirstChar 65, /LastChar 70 and six widths, the four between them 0.
    std::int32_t firstCode = 255, lastCode = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const CDescriptorGlyphRecord record = descriptor.GetRecordAt(i);
        // The code is the index into all three tables, so if two records share a code, the later
        // one replaces the earlier.
        const std::uint8_t code = static_cast<std::uint8_t>(record.Code.Value & 0xFF);
        widths[code] = record.Width;
        firstCode = std::min<std::int32_t>(firstCode, code);
        lastCode = std::max<std::int32_t>(lastCode, code);
        characters[code] = record.Character != 0 ? record.Character : Fonts::FirstCharacter(record.Text.Std());
        glyphs[code] = record.Glyph;
    }
    // AppendWidths adds to the end, so widths from an earlier write must go first, or the array
    // would no longer start at /FirstChar.
    m_simpleFont->ClearWidths();
    m_simpleFont->SetFirstChar(firstCode);
    m_simpleFont->SetLastChar(lastCode);
    for (std::int32_t c = firstCode; c <= lastCode; ++c)
        m_simpleFont->AppendWidths(widths[static_cast<std::size_t>(c)]);

    WriteToUnicode(m_fontDictionary->GetOrCreateToUnicode().Get());

    // An encoding dictionary over WinAnsiEncoding whose differences name the glyph of
    // every code that WinAnsiEncoding gives another character.
    m_simpleFont->RemoveEncoding();
    Tsl::CPtr<IEncodingDict> encoding = m_simpleFont->GetOrCreateEncodingAsDict(true);
    TSL_CHECK_INTERNAL(encoding != nullptr);
    Tsl::CPtr<Glyphmere::IPostscriptNames> glyphNames =
        Tsl::CreateObject<Glyphmere::IPostscriptNames>(Glyphmere::PostscriptNamesClassName);
    encoding->SetBaseEncoding(BaseEncoding_WinAnsiEncoding);
    Tsl::CPtr<IEncodingArray> differences = encoding->GetDifferences();
    TSL_CHECK_INTERNAL(differences != nullptr);
    // A font whose glyphs are found by name has a difference also where its name for the
    // glyph is not the one WinAnsiEncoding gives the code.
    CPhysicalFont& physicalFont = GetPhysicalFontObject();
    const bool byName = physicalFont.FindsGlyphsByName();
    // With -2, code 0 also counts as the start of a run; with -1 it would look like the successor
    // of a written code and its number would be left out.
    std::int32_t last = -2;
    for (std::int32_t c = 0; c < 256; ++c) {
        const std::size_t at = static_cast<std::size_t>(c);
        const char32_t character = characters[at];
        // The character stays zero for a code without a record, and such a code needs no glyph
        // name.
        if (character == 0)
            continue;
        const Tsl::CString name = physicalFont.GetEncodedGlyphName(glyphs[at], character, *glyphNames);
        // The character alone settles it for a font that does not find glyphs by name. Otherwise
        // the font's own name must also equal the usual one, or a viewer would look for a name the
        // font does not have.
        if (character == WinAnsiCodeTable[c] &&
            (!byName || name.Std() == glyphNames->GetGlyphName(static_cast<int>(character)).Std()))
            continue;
        // A number is written only where a run of consecutive codes starts, and each name after it
        // takes the next code. Differences at 128, 129 and 131 become 128, name, name, 131, name.
        // A code skipped above leaves last unchanged and so ends the run.
        if (c != last + 1)
            differences->AppendInt(c);
        differences->AppendName(name);
        last = c;
    }
    // The array may not yet belong to the dictionary, so it is attached when the dictionary has
    // none.
    if (!encoding->HasDifferences())
        encoding->SetDifferences(differences.Get());
}

} // namespace PdfFonts
