#include "Fonts/SimpleFont.h"

#include "Fonts/CidFontWidthWriter.h"
#include "Fonts/CodeTables.h"
#include "Fonts/GlyphNameTexts.h"
#include "Fonts/IFont.h"
#include "Fonts/OutsideFont.h"
#include "Fonts/PdfEncodingUnicodeTranslator.h"
#include "Fonts/StandardType1Font.h"
#include "Fonts/ToUnicodeUnicodeTranslator.h"
#include "Tsl/Registry.h"
#include "Typified.EmbeddedFontStreamDict.h"
#include "Typified.EncodingDict.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontFile1Object.h"
#include "Typified.FontFile2Object.h"
#include "Typified.FontFile3Object.h"
#include "Typified.SimpleFontDict.h"
#include "Typified.TrueTypeFontDict.h"
#include "Typified.Type1FontDict.h"

#include <algorithm>
#include <cmath>

namespace PdfFonts {

namespace AT = Quillon::AutoTypified;

namespace {

// The font descriptor's flag of a font whose characters are not the standard Latin set.
constexpr std::int64_t SymbolicFlag = 4;

} // namespace

CSimpleFont::CSimpleFont(AT::ISimpleFontDict* dictionary) : CPdfFontImpl(dictionary), m_dictionary(dictionary) {}

CSimpleFont::~CSimpleFont() = default;

double CSimpleFont::GetCodeWidth(CFontCode code)
{
    if (!code.IsValid() || code.TwoByte)
        return -1.0;
    return m_widths.Get(static_cast<std::uint8_t>(code.Value & 0xFF));
}

std::int32_t CSimpleFont::GetGlyphRecordCount()
{
    return static_cast<std::int32_t>(m_widths.GetRecords(Translator()).GetSize());
}

CGlyphRecord CSimpleFont::GetGlyphRecord(std::int32_t index)
{
    const Tsl::CArray<CGlyphRecord>& records = m_widths.GetRecords(Translator());
    TSL_CHECK_INTERNAL(index >= 0 && static_cast<std::size_t>(index) < records.GetSize());
    return records[static_cast<std::size_t>(index)];
}

bool CSimpleFont::IsEmbedded()
{
    const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = m_dictionary->GetFontDescriptor();
    return descriptor && (descriptor->HasFontFile() || descriptor->HasFontFile2() || descriptor->HasFontFile3());
}

Tsl::CPtr<AT::IEmbeddedFontStreamDict> CSimpleFont::GetEmbeddedFontStream()
{
    const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = m_dictionary->GetFontDescriptor();
    if (!descriptor)
        return nullptr;
    if (Tsl::CPtr<AT::IFontFile1Object> file = descriptor->GetFontFile())
        return Tsl::CPtr<AT::IEmbeddedFontStreamDict>(file.Get());
    if (Tsl::CPtr<AT::IFontFile2Object> file = descriptor->GetFontFile2())
        return Tsl::CPtr<AT::IEmbeddedFontStreamDict>(file.Get());
    if (Tsl::CPtr<AT::IFontFile3Object> file = descriptor->GetFontFile3())
        return Tsl::CPtr<AT::IEmbeddedFontStreamDict>(file.Get());
    return nullptr;
}

Tsl::CPtr<IFontUnicodeTranslator> CSimpleFont::CreateUnicodeTranslator()
{
    // The encoding's translator, when /Encoding is a dictionary or names a base encoding;
    // without one, the font's own encoding: the embedded program's, else the one the font's
    // kind implies.
    Tsl::CPtr<IFontUnicodeTranslator> encoding = CreateEncodingTranslator(false);
    bool guessed = false;
    if (!encoding) {
        guessed = !ReadProgramEncoding();
        encoding = CreateEncodingTranslator(true);
    }
    // /ToUnicode comes first; the encoding answers the codes it lacks, code by code.
    Tsl::CPtr<IFontUnicodeTranslator> translator = CreateToUnicodeTranslator(*m_dictionary, encoding);
    if (translator == encoding && guessed)
        SetEncodingGuessed();
    return translator;
}

Tsl::CPtr<IFontUnicodeTranslator> CSimpleFont::CreateEncodingTranslator(bool withoutEncoding)
{
    const Tsl::CPtr<AT::IEncodingDict> encodingDict = m_dictionary->GetEncodingAsDict();
    const std::int32_t baseEncoding = m_dictionary->GetEncodingAsName();
    if (!withoutEncoding && !encodingDict &&
        baseEncoding == CPdfEncodingWithDifferenceUnicodeTranslator::NoBaseEncoding)
        return nullptr;
    // Where the font names no base encoding: an embedded Type 1 or CFF
    // program's own encoding; the font's own for the Symbol and the dingbats
    // fonts (Type 1 or TrueType) that are not embedded; WinAnsi for a TrueType
    // font whose program is embedded or whose descriptor calls it symbolic;
    // else StandardEncoding.
    const Quillon::TFontDictSubtype subtype = m_dictionary->GetSubtype();
    const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = m_dictionary->GetFontDescriptor();
    const bool symbolic = descriptor && (descriptor->GetFlags() & SymbolicFlag) != 0;
    const Tsl::CString baseFont = CStandardType1Font::GetBaseFontName(*m_dictionary);
    CImplicitEncodingBase implicitBase;
    const std::uint16_t* symbolTable = IsEmbedded() ? nullptr : SymbolFontCodeTable(baseFont);
    if (symbolTable)
        implicitBase.Table = symbolTable;
    else if (subtype == Quillon::FontDictSubtype_TrueType && (IsEmbedded() || symbolic))
        implicitBase.Table = WinAnsiCodeTable;
    else
        implicitBase.Table = StandardCodeTable;
    const std::int32_t named = encodingDict ? encodingDict->GetBaseEncoding() : baseEncoding;
    if (named == CPdfEncodingWithDifferenceUnicodeTranslator::NoBaseEncoding && ReadProgramEncoding())
        implicitBase.Names = &m_programEncoding;
    implicitBase.Dingbats = IsDingbatsFontName(baseFont);
    implicitBase.Type3 = subtype == Quillon::FontDictSubtype_Type3;
    return Tsl::MakeObject<CPdfEncodingWithDifferenceUnicodeTranslator>(encodingDict.Get(), baseEncoding, implicitBase);
}

bool CSimpleFont::ReadProgramEncoding()
{
    if (m_programEncodingRead)
        return m_hasProgramEncoding;
    m_programEncodingRead = true;
    // The glyph names the embedded program's encoding gives its codes, as the
    // font services read them (Type 1 and CFF programs have such an encoding).
    const Tsl::CPtr<Fonts::IFont> program = IsEmbedded() ? GetPhysicalFont() : nullptr;
    m_hasProgramEncoding = program && program->GetBuiltInEncoding(m_programEncoding);
    return m_hasProgramEncoding;
}

void CSimpleFont::LoadWidths()
{
    const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = m_dictionary->GetFontDescriptor();
    const std::int32_t count = m_dictionary->GetWidthsCount();
    if (count == 0 && !descriptor) {
        // Widths of the installed font of the same name, each measured when first asked for.
        if (Tsl::CPtr<Fonts::IFont> font = FindSystemFont()) {
            m_widths.MeasureOnFirstNeed([this, font = std::move(font)](std::uint8_t code) {
                Fonts::CGlyphMetrics metrics;
                if (MeasureCodeInFont(*font, code, metrics) != TCodeMeasure::Measured)
                    return -1.0;
                return static_cast<double>(ToThousandths(metrics.horizontalAdvance, metrics.unitsPerEm));
            });
        }
        return;
    }
    const double missingWidth = descriptor ? std::abs(descriptor->GetMissingWidth()) : 0.0;
    // Codes are taken as they stand: a /FirstChar beyond 255 gives no
    // one-byte code a width from /Widths.
    const std::int64_t first = m_dictionary->GetFirstChar();
    const std::int64_t last = m_dictionary->GetLastChar();
    for (int code = 0; code < 256; ++code) {
        const std::int64_t i = code - first;
        const double width = i >= 0 && code <= last
                                 ? (i < count ? m_dictionary->GetWidthsAt(static_cast<std::int32_t>(i)) : 0.0)
                                 : missingWidth;
        m_widths.Set(static_cast<std::uint8_t>(code), width);
    }
}

Tsl::CPtr<IPdfFontMetrics> CSimpleFont::CreateMetrics()
{
    if (const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = m_dictionary->GetFontDescriptor()) {
        Tsl::CPtr<CPdfFontMetrics> metrics = CreateMetricsFromDescriptor(*descriptor);
        metrics->Vertical = 0;
        return metrics;
    }
    if (const Tsl::CPtr<Fonts::IFont> font = FindSystemFont())
        return Tsl::CPtr<IPdfFontMetrics>(new CPdfFontMetrics(font.Get(), 0));
    // No descriptor and no installed font of the name: metrics of nothing,
    // mended to the usual ascent and descent, so that the font's codes,
    // Unicode and widths stay usable.
    return Tsl::CPtr<IPdfFontMetrics>(new CPdfFontMetrics());
}

Tsl::CPtr<Fonts::IFont> CSimpleFont::FindSystemFont()
{
    Tsl::CString name;
    switch (m_dictionary->GetSubtype()) {
    case Quillon::FontDictSubtype_Type1:
    // A multiple master font names its instance as a Type 1 font does.
    case Quillon::FontDictSubtype_MMType1:
        if (const Tsl::CPtr<AT::IType1FontDict> type1 = m_dictionary->AsType1FontDict())
            name = type1->GetBaseFont();
        break;
    case Quillon::FontDictSubtype_TrueType:
        if (const Tsl::CPtr<AT::ITrueTypeFontDict> trueType = m_dictionary->AsTrueTypeFontDict())
            name = trueType->GetBaseFont();
        break;
    default:
        break;
    }
    if (name.IsEmpty())
        return nullptr;
    CFontNameAnswer answer;
    if (!FindFontByPdfName(m_dictionary->GetDocument(), name, 0, answer) || !answer.Font)
        return nullptr;
    return answer.Font;
}

void CSimpleFont::UpdateWidths()
{
    if (!m_dictionary->GetFontDescriptor())
        return;
    const Tsl::CPtr<Fonts::IFont> program = GetPhysicalFont();
    if (!program)
        return;
    double table[256] = {};
    int lowest = 0xFF;
    int highest = 0;
    for (const CGlyphRecord& record : m_widths.GetRecords(Translator())) {
        if (record.Text.GetLength() != 1)
            continue;
        const std::int32_t glyph = GetOutsideGlyphIndex(*program, record.Text[0]);
        if (glyph == -1)
            return; // a character the program lacks: the widths stay as they are
        Fonts::CGlyphMetrics metrics;
        if (!GetGlyphMetricsSafe(*program, glyph, metrics))
            continue;
        const double width = CCidFontWidthWriter::Scale(metrics.horizontalAdvance, metrics.unitsPerEm);
        if (width > 0.0) {
            const int code = record.Code.Value & 0xFF;
            table[code] = width;
            lowest = std::min(lowest, code);
            highest = std::max(highest, code);
        }
    }
    if (lowest > highest)
        return;
    m_dictionary->ClearWidths();
    m_dictionary->SetFirstChar(lowest);
    m_dictionary->SetLastChar(highest);
    for (int code = lowest; code <= highest; ++code)
        m_dictionary->AppendWidths(table[code]);
}

} // namespace PdfFonts
