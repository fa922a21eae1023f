/*
 * Answers requests for a text or a glyph with a character code and the PDF font it belongs to, and
 * later writes those fonts to the document. A lookup asks the cluster for a descriptor and a glyph
 * record. Answer then turns the descriptor into a font, which GetOrCreateFont makes on first use,
 * and marks the writer dirty. Write does nothing while the writer is clean; otherwise it writes
 * the font program first, because every font dictionary is written with the subsetter's result.
 */
#include "Fonts/PdfFontClusterWriter.h"

#include "Documents/PdfDocumentImpl.h"
#include "Fonts/CompositeFontWriter.h"
#include "Fonts/PhysicalFont.h"
#include "Fonts/PhysicalFontWriter.h"
#include "Fonts/SimpleFontWriter.h"
#include "Typified/TypifiedObjectsFactory.h"

#include "Fonts/IFont.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontDict.h"

namespace PdfFonts {

namespace AT = Quillon::AutoTypified;

const Tsl::CError ERR_QUILLON_FONT_NOT_EMBEDDABLE("ERR_QUILLON_FONT_NOT_EMBEDDABLE");

namespace {

constexpr char16_t FontDescriptorDictClassName[] = u"Typified.FontDescriptorDict";
constexpr char16_t FontDictClassName[] = u"Typified.FontDict";

template <class I>
Tsl::CPtr<I> CreateNewItem(Quillon::CPdfDocument& document, const char16_t* className)
{
    Tsl::CPtr<AT::ITypifiedItem> item;
    document.GetTypifiedFactory()->CreateTypifiedNew(item, className);
    Tsl::CPtr<I> typed(Tsl::CheckedCast<I>(item.Get()));
    TSL_CHECK_INTERNAL(typed != nullptr);
    return typed;
}

} // namespace

std::int32_t GetPdfALevelClass(std::int32_t level)
{
    switch (level) {
    case PdfALevel_None:
        // Being below the real classes, -1 also fails the "own >= 2" test in IsLevelCompatible, so
        // a cluster made without PDF/A never serves a PDF/A request.
        return -1;
    case PdfALevel_1a:
    case PdfALevel_1b:
        return 1;
    case PdfALevel_2a:
    case PdfALevel_2b:
    case PdfALevel_2u:
        return 2;
    case PdfALevel_3a:
    case PdfALevel_3b:
    case PdfALevel_3u:
        return 3;
    default:
        TSL_INTERNAL_ERROR();
    }
}

CPdfFontClusterWriter::CPdfFontClusterWriter(const CFontKey& key, Quillon::CPdfDocument* document,
                                             const Tsl::CPtr<Fonts::IFont>& font, std::int32_t pdfaLevel)
    : m_document(document), m_pdfaLevel(pdfaLevel)
{
    m_cluster = Tsl::CPtr<CPdfFontCluster>(new CPdfFontCluster(key, font, pdfaLevel));
    TSL_CHECK_INTERNAL(document != nullptr);
    // Made before the program writer, which takes it here. GetOrCreateFont later passes the same
    // dictionary to each font.
    m_fontDescriptorDict = CreateNewItem<AT::IFontDescriptorDict>(*document, FontDescriptorDictClassName);
    m_physicalFontWriter =
        Tsl::CPtr<CPhysicalFontWriter>(new CPhysicalFontWriter(m_cluster->GetPhysicalFont(), m_fontDescriptorDict.Get()));
}

CPdfFontClusterWriter::~CPdfFontClusterWriter()
{
    // The fonts read the cluster's descriptors, and the program writer its physical font.
    m_fontsByDescriptor.clear();
    // Releases the fonts in reverse order of creation: with three fonts the index runs 2, 1, 0,
    // and an empty list is not entered.
    for (std::size_t index = m_fonts.GetSize(); index-- > 0;)
        m_fonts[index] = nullptr;
    m_fonts.RemoveAll();
    // m_cluster is left to member destruction, which follows this body, so it outlives both the
    // fonts and the program writer.
    m_physicalFontWriter = nullptr;
}

IPdfFont* CPdfFontClusterWriter::GetAt(std::int32_t index)
{
    TSL_CHECK_INTERNAL(index >= 0 && index < GetCount());
    return m_fonts[static_cast<std::size_t>(index)].Get();
}

Fonts::IFont* CPdfFontClusterWriter::GetPhysicalFont() { return &m_cluster->GetPhysicalFont()->GetFont(); }

void CPdfFontClusterWriter::Answer(CCodeAndFont& result, CPdfFontDescriptor* descriptor,
                                   const CDescriptorGlyphRecord& record)
{
    // The result is reset first, so a null descriptor leaves the invalid answer and neither
    // creates a font nor marks the writer dirty.
    result = CCodeAndFont();
    if (!descriptor)
        return;
    result.Font = GetOrCreateFont(descriptor);
    result.Code = record.Code;
    m_dirty = true;
}

void CPdfFontClusterWriter::FindCodeForText(CCodeAndFont& result, const Tsl::CUnicodeString& text,
                                            std::uint16_t language)
{
    CDescriptorGlyphRecord record;
    // The record is filled by the lookup and read by Answer through a reference, so Answer sees
    // the filled record whatever order the arguments are evaluated in.
    Answer(result, m_cluster->FindRecordForText(text, language, record), record);
}

void CPdfFontClusterWriter::FindCodeForGlyph(CCodeAndFont& result, std::int32_t glyph,
                                             const Tsl::CUnicodeString& text, std::uint16_t language)
{
    CDescriptorGlyphRecord record;
    Answer(result, m_cluster->FindRecordForGlyph(glyph, text, language, record), record);
}

IPdfFont* CPdfFontClusterWriter::GetOrCreateFont(CPdfFontDescriptor* descriptor)
{
    TSL_CHECK_INTERNAL(descriptor != nullptr);
    const auto found = m_fontsByDescriptor.find(descriptor);
    if (found != m_fontsByDescriptor.end())
        return found->second;
    const auto fontDict = CreateNewItem<AT::IFontDict>(*m_document, FontDictClassName);
    Tsl::CPtr<CPdfFontWriter> font;
    // Encoding ids 0 and 1 are the single-byte ones; ids 2 to 9 use two-byte codes and need a
    // composite font.
    if (descriptor->IsSingleByte())
        font = new CSimpleFontWriter(descriptor, fontDict.Get(), m_pdfaLevel, m_fontDescriptorDict.Get());
    else
        font = new CCompositeFontWriter(descriptor, fontDict.Get(), m_pdfaLevel, m_fontDescriptorDict.Get());
    // Initialized before it is registered: if this throws, neither the list nor the map knows the
    // font, and the next request starts afresh.
    font->Initialize();
    // This list holds the counted reference. The map and the returned pointer are plain, so they
    // are good only while the list keeps the font.
    m_fonts.Add(Tsl::CPtr<IPdfFont>(font.Get()));
    m_fontsByDescriptor[descriptor] = font.Get();
    return font.Get();
}

bool CPdfFontClusterWriter::IsLevelCompatible(std::int32_t level) const
{
    if (level == m_pdfaLevel)
        return true;
    const std::int32_t wanted = GetPdfALevelClass(level);
    const std::int32_t own = GetPdfALevelClass(m_pdfaLevel);
    if (wanted == -1)
        return true;
    // PDF/A-1 needs the CIDSet only PDF/A-1 clusters write.
    if (wanted == 1)
        return own == 1;
    // Classes 2 and 3 serve each other: a 3u request (3) is met by a 2b cluster (2), but not by a
    // 1b cluster (1).
    return own >= 2;
}

void CPdfFontClusterWriter::Write()
{
    // The flag starts out true, so the first call goes through even when no font has been asked
    // for.
    if (!m_dirty)
        return;
    // A PDF/A file may not carry a font it does not embed.
    if (m_pdfaLevel != PdfALevel_None && !m_fonts.IsEmpty() && !m_cluster->IsEmbedded())
        Tsl::GenerateCheck(ERR_QUILLON_FONT_NOT_EMBEDDABLE, m_cluster->GetKey().Name);
    const bool programWritten = m_physicalFontWriter->WriteFontProgram();
    // The list is typed by interface, but GetOrCreateFont adds only CPdfFontWriter objects, so the
    // cast holds. programWritten tells each font whether the program was written in this pass.
    for (const auto& font : m_fonts)
        Tsl::CheckedCast<CPdfFontWriter>(font.Get())->WriteIfChanged(m_physicalFontWriter->GetSubsetterResult(),
                                                                      programWritten);
    // Only a write that went through ends the change: a failed one is tried again.
    m_dirty = false;
}

} // namespace PdfFonts
