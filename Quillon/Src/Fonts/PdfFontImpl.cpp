/*
 * Gives a font dictionary its working behaviour: translating between text and codes, deciding
 * whether a text can be shown, and reading metrics from the font descriptor or the embedded
 * program. Initialize must run first, since it makes the translator and metrics that the other
 * methods check for. GetCodeForText builds on CanShowText, which compares the dictionary's width
 * with the embedded glyph. The embedded program is opened on first need and then kept.
 */
#include "Fonts/PdfFontImpl.h"

#include "Fonts/OutsideFont.h"
#include "Typified.CIDFontDict.h"
#include "Typified.EmbeddedFontStreamDict.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontDict.h"
#include "Typified.SimpleFontDict.h"
#include "Typified.Type0FontDict.h"
#include "Typified/GlyphMetrics.h"

#include "Fonts/IFont.h"
#include "Fonts/IFontServices.h"
#include "Tsl/Exception.h"
#include "Lexistra/Lexistra.h"

#include <cmath>

namespace PdfFonts {

namespace AT = Quillon::AutoTypified;

CPdfFontImpl::CPdfFontImpl(AT::IFontDict* fontDictionary) : m_fontDictionary(fontDictionary)
{
    TSL_CHECK_INTERNAL(fontDictionary != nullptr);
}

CPdfFontImpl::~CPdfFontImpl() = default;

IFontUnicodeTranslator& CPdfFontImpl::Translator()
{
    TSL_CHECK_INTERNAL(m_translator);
    return *m_translator;
}

void CPdfFontImpl::Initialize()
{
    // The translator comes first because the later steps may need to turn codes into text, as
    // MeasureCodeInFont does; without it Translator() raises an internal error.
    m_translator = CreateUnicodeTranslator();
    LoadWidths();
    m_metrics = CreateMetrics();
    // Only metrics of this concrete class are repaired. It comes last because the repair is given
    // the font itself, which by then has its translator and widths.
    if (auto* metrics = dynamic_cast<CPdfFontMetrics*>(m_metrics.Get()))
        CPdfFontMetrics::RepairMetrics(*metrics, *this);
}

bool CPdfFontImpl::CanShowText(const Tsl::CUnicodeString& text)
{
    const CFontCode code = Translator().UnicodeToCode(text);
    if (!code.IsValid())
        return false;
    // A negative width means the font has none for this code, so the text is refused.
    const double width = GetCodeWidth(code);
    if (width < 0.0)
        return false;
    // Texts of several UTF-16 units, such as ligatures or surrogate pairs, are accepted on code
    // and width alone. The checks below look up a glyph for a single character.
    if (text.GetLength() != 1)
        return true;
    const char16_t character = text[0];
    // A zero width is believable only for a mark drawn over its neighbour; for other characters it
    // counts as not showable.
    if (width == 0.0 && !Lexistra::IsNonSpacingMark(character))
        return false;
    TSL_CHECK_INTERNAL(m_metrics);
    if (!GetEmbeddedFontStream())
        return true;
    // The embedded program must confirm the width.
    const Tsl::CPtr<Fonts::IFont> program = GetPhysicalFont();
    // An embedded stream that cannot be opened refuses the text, whereas a font with no stream was
    // accepted above.
    if (!program)
        return false;
    const std::int32_t glyph = GetOutsideGlyphIndex(*program, character);
    if (glyph == -1)
        return false;
    Fonts::CGlyphMetrics metrics;
    if (!GetGlyphMetricsSafe(*program, glyph, metrics))
        return false;
    const std::int32_t advance = m_metrics->IsVertical() ? metrics.verticalAdvance : metrics.horizontalAdvance;
    // Allows a difference of one thousandth of an em. An advance of 1139 at 2048 units per em is
    // about 556, so a width of 556 passes and 558 is refused.
    if (std::abs(ToThousandths(advance, metrics.unitsPerEm) - width) > 1.0)
        return false;
    const bool emptyBox = metrics.boxSize.cx == 0 && metrics.boxSize.cy == 0;
    // A glyph that takes up room but has an empty box would leave a blank where text was expected.
    return !(width > 0.0 && emptyBox);
}

// Replaces the contents of codes with the codes found in the bytes. The result is false when some
// code has no text, but the list is complete even then; no bytes at all give an empty list and
// true.
bool CPdfFontImpl::SplitToCodes(const Tsl::CArray<unsigned char>& bytes, Tsl::CArray<CFontCode>& codes)
{
    codes.RemoveAll();
    IFontUnicodeTranslator& translator = Translator();
    const bool twoByteCodes = KindUsesTwoByteCodes(GetFontKind());
    bool everyCodeHasText = true;
    const std::size_t count = bytes.GetSize();
    for (std::size_t i = 0; i < count;) {
        CFontCode code(bytes[i], false);
        ++i;
        Tsl::CUnicodeString text = translator.CodeToUnicode(code);
        // One byte is tried first even in two-byte fonts, and the next byte joins in only if the
        // first has no text. Bytes 0x12 0x34 thus become 0x1234 when 0x12 alone means nothing. A
        // lone last byte stays a one-byte code.
        if (text.IsEmpty() && twoByteCodes && i < count) {
            code = CFontCode(static_cast<std::uint16_t>(bytes[i - 1] * 256 + bytes[i]), true);
            ++i;
            text = translator.CodeToUnicode(code);
        }
        codes.Add(code);
        if (text.IsEmpty())
            everyCodeHasText = false;
    }
    return everyCodeHasText;
}

CFontCode CPdfFontImpl::UnicodeToCode(const Tsl::CUnicodeString& text)
{
    return Translator().UnicodeToCode(text);
}

Tsl::CUnicodeString CPdfFontImpl::CodeToUnicode(CFontCode code)
{
    return Translator().CodeToUnicode(code);
}

CFontInfo CPdfFontImpl::GetFontInfo()
{
    TSL_CHECK_INTERNAL(m_metrics);
    CFontInfo info;
    info.Name = m_metrics->GetName();
    info.Italic = m_metrics->IsItalic() != 0;
    info.Bold = m_metrics->IsBold() != 0;
    info.Vertical = m_metrics->IsVertical() != 0;
    return info;
}

Tsl::CUnicodeString CPdfFontImpl::GetFontName()
{
    // The name comes from the font descriptor, so a font without one gives an empty name.
    const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = GetFontDescriptor();
    if (!descriptor)
        return {};
    return descriptor->GetFontName().ToUnicode(0);
}

Tsl::CPtr<AT::IFontDescriptorDict> CPdfFontImpl::GetFontDescriptor()
{
    // A Type0 font has no descriptor of its own; it belongs to the descendant CIDFont. A missing
    // link on the way gives null, which callers must expect.
    if (m_fontDictionary->GetSubtype() == Quillon::FontDictSubtype_Type0) {
        const Tsl::CPtr<AT::IType0FontDict> type0 = m_fontDictionary->AsType0FontDict();
        const Tsl::CPtr<AT::ICIDFontDict> descendant = type0 ? AT::GetDescendantFont(*type0) : nullptr;
        return descendant ? descendant->GetFontDescriptor() : nullptr;
    }
    const Tsl::CPtr<AT::ISimpleFontDict> simple = m_fontDictionary->AsSimpleFontDict();
    return simple ? simple->GetFontDescriptor() : nullptr;
}

CFontCode CPdfFontImpl::GetCodeForText(const Tsl::CUnicodeString& text)
{
    TSL_CHECK_INTERNAL(!text.IsEmpty());
    const Tsl::CUnicodeString first = text.Mid(0, 1);
    // One UTF-16 unit is tried before two, so "fi" gives the code of "f" whenever "f" can be
    // shown. The pair serves characters outside the BMP, such as D83D DE00, and two-letter
    // ligatures.
    if (CanShowText(first))
        return UnicodeToCode(first);
    if (text.GetLength() >= 2) {
        const Tsl::CUnicodeString pair = text.Mid(0, 2);
        if (CanShowText(pair))
            return UnicodeToCode(pair);
    }
    return CFontCode::NoCode();
}

Tsl::CPtr<Fonts::IFont> CPdfFontImpl::GetPhysicalFont()
{
    // The flag is set before the program is opened, so if opening throws, later calls return null
    // and do not try again.
    if (!m_fontProgramLoaded) {
        // Opened once: a font without a program answers null from then on.
        m_fontProgramLoaded = true;
        const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = GetFontDescriptor();
        if (descriptor)
            m_physicalFont = OpenFontProgram(*descriptor);
    }
    return m_physicalFont;
}

bool CPdfFontImpl::GetGlyphMetricsSafe(Fonts::IFont& font, std::int32_t glyph, Fonts::CGlyphMetrics& metrics)
{
    metrics = Fonts::CGlyphMetrics();
    // One instead of zero keeps a later division by the em size valid if the font leaves the field
    // unset.
    metrics.unitsPerEm = 1;
    // Turns a failed check inside the font into false, so one bad glyph does not stop the caller.
    // Exceptions of other types still pass through.
    try {
        font.GetGlyphMetrics(glyph, metrics);
        return true;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return false;
    }
}

Tsl::CPtr<CPdfFontMetrics> CPdfFontImpl::CreateMetricsFromDescriptor(AT::IFontDescriptorDict& descriptor)
{
    Tsl::CPtr<CPdfFontMetrics> metrics(new CPdfFontMetrics());
    // Signs are forced, since files differ in how they write them: a descent of 212 or -212
    // becomes -212, and the ascent is never negative.
    metrics->Ascent = std::abs(descriptor.GetAscent());
    metrics->Descent = -std::abs(descriptor.GetDescent());
    const Quillon::CPdfRect box = descriptor.GetFontBBox();
    metrics->FontBBox = {box.Left, box.Top, box.Right, box.Bottom};
    metrics->FontMatrix = CFontMatrix();
    metrics->SetCapHeight(descriptor.GetCapHeight());
    const std::int64_t flags = descriptor.GetFlags();
    metrics->SetFlags(static_cast<std::int32_t>(flags));

    metrics->SetMissingWidth(descriptor.GetMissingWidth());
    metrics->SetStemH(descriptor.GetStemH());
    metrics->SetStemV(descriptor.GetStemV());
    metrics->SetXHeight(descriptor.GetXHeight());

    // Names and style from the installed font the helper finds for the name, looked up
    // when they are first read; a document without font services gives none.
    if (Tsl::CPtr<Fonts::IFontCollection> collection = NameLookupCollection(descriptor.GetDocument())) {
        // The flags name the groups of values the callback supplies. It captures the collection,
        // name and flags by value, so it does not depend on the descriptor still being there, and
        // it receives the metrics as an argument instead of holding them.
        metrics->SetLateNameLookup(
            CPdfFontMetrics::LNF_NAMES | CPdfFontMetrics::LNF_NORMALIZED_NAME | CPdfFontMetrics::LNF_AVAILABLE |
                CPdfFontMetrics::LNF_STYLE,
            [collection, name = descriptor.GetFontName(), flags = static_cast<std::int32_t>(flags)](
                CPdfFontMetrics& late) {
                CFontNameAnswer answer;
                // Without a match the metrics keep the values they already have.
                if (!FindFontInCollection(*collection, name, flags, answer))
                    return;
                late.SetName(answer.SecondName);
                late.SetDisplayName(answer.SecondName);
                late.SetNormalizedName(answer.FontName);
                // A match can come without a font object; its names are still taken, but the font
                // is marked unavailable.
                late.SetFontAvailable(answer.Font ? 1 : 0);
                late.SetStyle(answer.Style);
                // Bit 0x8 of the style is read as bold and 0x10 as italic, so 0x18 sets both.
                late.Bold = (answer.Style & 0x8) ? 1 : 0;
                late.Italic = (answer.Style & 0x10) ? 1 : 0;
            });
    }
    return metrics;
}

// Measures the glyph a single-byte code stands for in the given font. The result separates a code
// without exactly one character from a glyph whose metrics could not be read.
CPdfFontImpl::TCodeMeasure CPdfFontImpl::MeasureCodeInFont(Fonts::IFont& font, std::uint8_t code,
                                                           Fonts::CGlyphMetrics& metrics)
{
    const Tsl::CUnicodeString text = CodeToUnicode(CFontCode(code, false));
    if (text.GetLength() != 1)
        return TCodeMeasure::NoSingleCharacter;
    std::int32_t glyph = GetOutsideGlyphIndex(font, text[0]);
    // A character the font lacks is measured as glyph 0, the missing-glyph shape, so Measured does
    // not prove that the font has the character.
    if (glyph == -1)
        glyph = 0;
    return GetGlyphMetricsSafe(font, glyph, metrics) ? TCodeMeasure::Measured : TCodeMeasure::Unmeasured;
}

} // namespace PdfFonts
