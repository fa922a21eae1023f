/*
 * Turns one font descriptor's glyph records into the entries of a Type 0 font dictionary and its
 * single CIDFont. The constructor brings the dictionaries into shape, and WriteFontDictionary then
 * fills them step by step, with later steps reading the subtype, encoding and base font that
 * earlier ones have set. Because the encoding is an Identity one, a record's code value serves
 * directly as the CID in the CID set, the widths and the glyph map. The physical font decides the
 * rest: whether its program is embedded and whether that is CFF or TrueType selects the CIDFont
 * subtype, the character collection and whether a glyph map is written.
 */
#include "Fonts/CompositeFontWriter.h"

#include "Fonts/CidFontWidthWriter.h"
#include "Fonts/PdfEncodingUnicodeSet.h"
#include "Fonts/PdfFontCluster.h"
#include "Fonts/PdfFontDescriptor.h"

#include "Fonts/IFont.h"
#include "Fonts/IFontSubsetter.h"
#include "Quillon/Metadata.h"
#include "Tsl/PagedBitSet.h"
#include "Tsl/Registry.h"
#include "Typified.CIDFontDict.h"
#include "Typified.CIDSystemInfoDict.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontDict.h"
#include "Typified.Type0FontDict.h"

namespace PdfFonts {

namespace AT = Quillon::AutoTypified;

namespace {

// CIDs are 16-bit values, so the set spans 0 to 65535.
constexpr std::uint32_t CIDCount = 65536;
constexpr std::uint32_t CIDSetPageBits = 256;

// Replaces the stream's data by the bytes.
void ReplaceStreamData(AT::ITypifiedStream& stream, const Tsl::CArray<unsigned char>& bytes)
{
    // Truncating first matters when the stream already holds data: a shorter new block would
    // otherwise leave the tail of the old one behind it.
    stream.SetLength(0);
    stream.SetPosition(0);
    // An empty array leaves the stream with length 0.
    if (!bytes.IsEmpty())
        stream.Write(bytes.GetData(), static_cast<std::int32_t>(bytes.GetSize()));
}

} // namespace

CCompositeFontWriter::CCompositeFontWriter(CPdfFontDescriptor* descriptor, AT::IFontDict* fontDictionary,
                                           std::int32_t conformanceLevel, AT::IFontDescriptorDict* fontDescriptor)
    : CPdfFontWriter(descriptor, fontDictionary, conformanceLevel), m_fontDescriptorTable(descriptor),
      m_fontDictionary(fontDictionary), m_fontDescriptor(fontDescriptor)
{
    TSL_CHECK_INTERNAL(fontDictionary != nullptr);
    TSL_CHECK_INTERNAL(fontDescriptor != nullptr);
    m_type0Font = fontDictionary->AsType0FontDict();
    TSL_CHECK_INTERNAL(m_type0Font != nullptr);
    // A single existing descendant is kept and updated in place. With none or several, the array
    // is rebuilt around one new CIDFont, so m_cidFont is the only descendant from here on.
    if (m_type0Font->GetDescendantFontsCount() == 1) {
        m_cidFont = m_type0Font->GetDescendantFontsAt(0);
    } else {
        m_type0Font->ClearDescendantFonts();
        m_cidFont = m_type0Font->InsertNewDescendantFontsAt(0, true);
    }
    TSL_CHECK_INTERNAL(m_cidFont != nullptr);
    m_cidFont->SetFontDescriptor(fontDescriptor);
    fontDictionary->SetSubtype(Quillon::FontDictSubtype_Type0);
    SetCIDFontSubtype();
}

CCompositeFontWriter::~CCompositeFontWriter() = default;

// Needs both the embedded flag and actual font data; either one alone counts as not embedded.
bool CCompositeFontWriter::IsProgramEmbedded() const
{
    return GetPhysicalFontObject().IsEmbedded() && GetPhysicalFontObject().GetFont().GetFontData() != nullptr;
}

bool CCompositeFontWriter::IsCffProgram() const
{
    const Tsl::CPtr<Fonts::IFontData> data = GetPhysicalFontObject().GetFont().GetFontData();
    return data && data->GetDataKind() == Fonts::FDK_CFF;
}

// CIDFontType0 is chosen only for a CFF program that is embedded. A CFF font that is not embedded
// therefore becomes CIDFontType2, like a TrueType font.
void CCompositeFontWriter::SetCIDFontSubtype()
{
    m_cidFont->SetSubtype(IsProgramEmbedded() && IsCffProgram() ? Quillon::CIDFontDictSubtype_CIDFontType0
                                                                 : Quillon::CIDFontDictSubtype_CIDFontType2);
}

// The order counts. The subtype must be current before WriteCIDSystemInfo, which branches on it,
// and WriteType0BaseFont comes last because it reads the subtype, the encoding and the CIDFont's
// base font set above it.
void CCompositeFontWriter::WriteFontDictionary(Fonts::IGlyphRemapping* remapping)
{
    TSL_CHECK_INTERNAL(m_fontDictionary != nullptr);
    WriteToUnicode(m_type0Font->GetOrCreateToUnicode().Get());
    m_type0Font->SetEncodingAsName(m_fontDescriptorTable->IsVertical() ? Quillon::Type0FontDictEncoding_Identity_V
                                                                      : Quillon::Type0FontDictEncoding_Identity_H);
    SetCIDFontSubtype();
    WriteCIDSystemInfo();
    m_cidFont->SetBaseFont(m_fontDescriptor->GetFontName());
    WriteCIDSet();
    WriteWidths();
    WriteCIDToGIDMap(remapping);
    WriteType0BaseFont();
}

void CCompositeFontWriter::WriteCIDSystemInfo()
{
    CPdfEncodingUnicodeSet* set =
        CPdfEncodingUnicodeSetStorage::GetInstance()->GetUnicodeSet(m_fontDescriptorTable->GetEncodingId());
    // Checked even when the program's own collection is used below, so the descriptor's encoding
    // id must always have a registered set.
    TSL_CHECK_INTERNAL(set != nullptr);
    const Tsl::CPtr<AT::ICIDSystemInfoDict> info = m_cidFont->GetOrCreateCIDSystemInfo(true);
    // A CIDFontType0 shows the CIDs of its program's charset: those of a CID-keyed
    // program are of the program's own collection.
    Tsl::CString registry, ordering;
    int supplement = 0;
    if (m_cidFont->GetSubtype() == Quillon::CIDFontDictSubtype_CIDFontType0 &&
        GetPhysicalFontObject().GetFont().GetCIDCollection(registry, ordering, supplement)) {
        info->SetRegistry(registry);
        info->SetOrdering(ordering);
        info->SetSupplement(supplement);
        return;
    }
    // Reached for CIDFontType2, and for a CFF program that reports no CID collection of its own.
    info->SetRegistry(set->GetRegistry());
    info->SetOrdering(set->GetOrdering());
    info->SetSupplement(set->GetSupplement());
}

void CCompositeFontWriter::WriteCIDSet()
{
    const std::int32_t level = GetConformanceLevel();
    // At any other level an existing set is removed rather than left to disagree with the
    // rewritten font.
    if (level != PdfALevel_1a && level != PdfALevel_1b && level != 9) {
        m_fontDescriptor->RemoveCIDSet();
        return;
    }
    CPdfFontCluster* cluster = m_fontDescriptorTable->GetCluster();
    TSL_CHECK_INTERNAL(cluster != nullptr);
    // The whole set is known before the stream is touched, so a failure leaves the old one.
    Tsl::CPagedBitSet cids(CIDCount, CIDSetPageBits);
    // Collects the codes of every descriptor in the cluster, not just this writer's own. A code
    // that occurs in several descriptors simply sets the same bit again.
    for (std::int32_t index = 0; index < cluster->GetDescriptorCount(); ++index) {
        CPdfFontDescriptor* descriptor = cluster->GetDescriptorAt(index);
        TSL_CHECK_INTERNAL(descriptor != nullptr);
        for (std::int32_t record = 0; record < descriptor->GetRecordCount(); ++record)
            cids.Set(descriptor->GetRecordAt(record).Code.Value);
    }
    const auto processor = Tsl::CreateObject<Quillon::ICIDSetProcessor>(Quillon::CIDSetProcessorClassName);
    processor->SetCIDSet(cids);
    const Tsl::CPtr<AT::ITypifiedStream> stream = m_fontDescriptor->GetOrCreateCIDSet();
    TSL_CHECK_INTERNAL(stream != nullptr);
    stream->SetLength(0);
    stream->SetPosition(0);
    processor->WriteCIDSet(stream.Get());
}

void CCompositeFontWriter::WriteWidths()
{
    CCidFontWidthWriter widths(m_cidFont.Get(), &GetPhysicalFontObject().GetFont(), m_fontDescriptorTable->IsVertical());
    for (std::int32_t index = 0; index < m_fontDescriptorTable->GetRecordCount(); ++index) {
        const CDescriptorGlyphRecord record = m_fontDescriptorTable->GetRecordAt(index);
        // Records without a glyph have nothing to measure and add no width.
        if (record.Glyph >= 0)
            widths.AddWidth(record.Code.Value, record.Glyph);
    }
    widths.Write();
}

// Builds the map as an array indexed by CID, two bytes per entry with the high byte first. It
// reaches only to the highest CID used: a lone record with CID 3 and glyph 258 gives 8 bytes, six
// zeros followed by 1 and 2. If two records share a CID, the later one wins.
Tsl::CArray<unsigned char> CCompositeFontWriter::MakeCIDToGIDMap(const CPdfFontDescriptor& descriptor,
                                                                 Fonts::IGlyphRemapping* remapping,
                                                                 std::int32_t& unmapped)
{
    unmapped = 0;
    Tsl::CArray<std::uint16_t> glyphs;
    for (std::int32_t index = 0; index < descriptor.GetRecordCount(); ++index) {
        const CDescriptorGlyphRecord record = descriptor.GetRecordAt(index);
        const std::size_t cid = record.Code.Value;
        if (cid >= glyphs.GetSize()) {
            const std::size_t old = glyphs.GetSize();
            glyphs.SetSize(cid + 1);
            // CIDs skipped by the growth have no record so far and point to glyph 0 until one
            // fills them.
            for (std::size_t fill = old; fill < glyphs.GetSize(); ++fill)
                glyphs[fill] = 0;
        }
        // With a remapping, the map must hold the glyph's new index, since the record still
        // carries the old one.
        std::int32_t glyph = remapping ? remapping->GetNewGlyphIndex(record.Glyph) : record.Glyph;
        // A glyph without an index is shown as glyph 0 and counted, so the caller can tell how
        // many records were affected.
        if (glyph < 0) {
            ++unmapped;
            glyph = 0;
        }
        glyphs[cid] = static_cast<std::uint16_t>(glyph & 0xFFFF);
    }
    Tsl::CArray<unsigned char> bytes;
    bytes.SetSize(glyphs.GetSize() * 2);
    for (std::size_t cid = 0; cid < glyphs.GetSize(); ++cid) {
        bytes[2 * cid] = static_cast<unsigned char>(glyphs[cid] >> 8);
        bytes[2 * cid + 1] = static_cast<unsigned char>(glyphs[cid] & 0xFF);
    }
    return bytes;
}

void CCompositeFontWriter::WriteCIDToGIDMap(Fonts::IGlyphRemapping* remapping)
{
    const Tsl::CPtr<Fonts::IFontData> data = GetPhysicalFontObject().GetFont().GetFontData();
    if (!data || data->GetDataKind() != Fonts::FDK_TRUETYPE)
        return;
    // Glyph indexes mean something only in the program the file carries: a font that is
    // not embedded is shown through its CIDs, without a map.
    if (!IsProgramEmbedded()) {
        if (m_cidFont->HasCIDToGIDMap())
            m_cidFont->RemoveCIDToGIDMap();
        return;
    }
    const Tsl::CArray<unsigned char> bytes = MakeCIDToGIDMap(*m_fontDescriptorTable, remapping, m_unmappedGlyphs);
    const Tsl::CPtr<AT::ITypifiedStream> stream = m_cidFont->GetOrCreateCIDToGIDMapAsStream();
    TSL_CHECK_INTERNAL(stream != nullptr);
    ReplaceStreamData(*stream, bytes);
}

// For CIDFontType0 the name is the CIDFont's name, a hyphen and the encoding name, so a base font
// Abc with Identity-H gives Abc-Identity-H. For CIDFontType2 both dictionaries carry the same
// name.
void CCompositeFontWriter::WriteType0BaseFont()
{
    Tsl::CString name = m_cidFont->GetBaseFont();
    if (m_cidFont->GetSubtype() == Quillon::CIDFontDictSubtype_CIDFontType0 &&
        m_type0Font->GetEncodingAsName() != Quillon::Type0FontDictEncoding_NotInTable)
        name = name + "-" + m_type0Font->GetEncodingAsRawName();
    m_type0Font->SetBaseFont(name);
}

} // namespace PdfFonts
