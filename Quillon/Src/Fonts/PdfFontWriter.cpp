/*
 * Answers a created font's questions about codes, text and widths from its descriptor's glyph
 * records, and decides when its dictionary has to be written again. Nothing is copied from the
 * table, so a record added later is seen at once by the font and by its translator. The dictionary
 * itself is written by a derived class through WriteFontDictionary, and WriteToUnicode turns the
 * same records into a CMap. Font and translator hold the descriptor uncounted.
 */
#include "Fonts/PdfFontWriter.h"

#include "Fonts/IFont.h"
#include "Fonts/UnicodeCMapObject.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Registry.h"
#include "Typified.EmbeddedFontStreamDict.h"
#include "Typified.FontDict.h"

namespace PdfFonts {

CPdfFontDescriptorUnicodeTranslator::CPdfFontDescriptorUnicodeTranslator(const IPdfFontDescriptor* descriptor)
    : m_descriptor(descriptor)
{
    TSL_CHECK_INTERNAL(descriptor != nullptr);
}

Tsl::CUnicodeString CPdfFontDescriptorUnicodeTranslator::CodeToUnicode(CFontCode code)
{
    CDescriptorGlyphRecord record;
    return m_descriptor->FindRecordByCode(code, record) ? record.Text : Tsl::CUnicodeString();
}

CFontCode CPdfFontDescriptorUnicodeTranslator::UnicodeToCode(const Tsl::CUnicodeString& text)
{
    CDescriptorGlyphRecord record;
    // Text is matched as a whole, so a record for "fi" does not answer for "f".
    return m_descriptor->FindRecordByText(text, record) ? record.Code : CFontCode::NoCode();
}

CPdfFontWriter::CPdfFontWriter(IPdfFontDescriptor* descriptor, Quillon::AutoTypified::IFontDict* fontDictionary,
                               std::int32_t conformanceLevel)
    : CPdfFontImpl(fontDictionary), m_conformanceLevel(conformanceLevel), m_descriptor(descriptor)
{
    // The physical font is checked here because GetPhysicalFontObject dereferences it without a
    // test.
    TSL_CHECK_INTERNAL(descriptor != nullptr && descriptor->GetPhysicalFont() != nullptr);
}

CPdfFontWriter::~CPdfFontWriter() = default;

double CPdfFontWriter::GetCodeWidth(CFontCode code)
{
    CDescriptorGlyphRecord record;
    // -1 marks a code without a record, which keeps it apart from a glyph whose width really is 0.
    return m_descriptor->FindRecordByCode(code, record) ? record.Width : -1.0;
}

std::int32_t CPdfFontWriter::GetGlyphRecordCount()
{
    return m_descriptor->GetRecordCount();
}

CGlyphRecord CPdfFontWriter::GetGlyphRecord(std::int32_t index)
{
    const CDescriptorGlyphRecord record = m_descriptor->GetRecordAt(index);
    CGlyphRecord result;
    result.Text = record.Text;
    result.Glyph = record.Glyph;
    result.Code = record.Code;
    result.Width = record.Width;
    return result;
}

bool CPdfFontWriter::IsEmbedded()
{
    return GetPhysicalFontObject().IsEmbedded();
}

Tsl::CPtr<Fonts::IFont> CPdfFontWriter::GetPhysicalFont()
{
    return Tsl::CPtr<Fonts::IFont>(&GetPhysicalFontObject().GetFont());
}

Tsl::CPtr<IFontUnicodeTranslator> CPdfFontWriter::CreateUnicodeTranslator()
{
    return Tsl::CPtr<IFontUnicodeTranslator>(new CPdfFontDescriptorUnicodeTranslator(m_descriptor));
}

Tsl::CPtr<IPdfFontMetrics> CPdfFontWriter::CreateMetrics()
{
    return GetPhysicalFontObject().CreateMetrics();
}

Tsl::CPtr<Quillon::AutoTypified::IEmbeddedFontStreamDict> CPdfFontWriter::GetEmbeddedFontStream()
{
    // Null even when IsEmbedded answers true: the program is reached through the physical font,
    // not through a stream.
    return nullptr;
}

void CPdfFontWriter::WriteIfChanged(Fonts::IGlyphRemapping* remapping, bool force)
{
    // Taken before the write, so records added while it runs make the next call write again. The
    // count alone shows a change because records are added but never altered: after a write at 12
    // records, 12 skips and 13 writes. A font still without records is written only when forced.
    const std::int32_t count = m_descriptor->GetRecordCount();
    if (!force && count == m_writtenCount)
        return;
    WriteFontDictionary(remapping);
    m_writtenCount = count;
}

void CPdfFontWriter::WriteToUnicode(Quillon::AutoTypified::ITypifiedStream* stream)
{
    TSL_CHECK_INTERNAL(stream != nullptr);
    Tsl::CPtr<Quillon::IUnicodeCMapObject> cmap =
        Tsl::CreateObject<Quillon::IUnicodeCMapObject>(u"Varnet.IUnicodeCMapObject");
    cmap->Attach(stream);
    const std::int32_t count = m_descriptor->GetRecordCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const CDescriptorGlyphRecord record = m_descriptor->GetRecordAt(i);
        const std::u16string& text = record.Text.Std();
        // Lengths are in UTF-16 units, so a single character made of a surrogate pair goes in as
        // text, like "fi". A record without text is mapped to U+0000 rather than left out.
        if (text.size() <= 1)
            cmap->AddCharMapping(record.Code.Value, text.empty() ? u'\0' : text[0], record.Code.TwoByte);
        else
            cmap->AddTextMapping(record.Code.Value, record.Text, record.Code.TwoByte);
    }
    cmap->Write();
}

} // namespace PdfFonts
