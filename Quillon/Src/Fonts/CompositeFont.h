// A document's composite font: a Type 0 font dictionary over one descendant
// CIDFont. Shown bytes are cut into codes by the encoding CMap's codespace,
// each code goes to a CID through the CMap (its own value for Identity and
// for an embedded CMap), the CID to its width through the width ranges of
// /W and /DW (/W2 and /DW2 for vertical writing) and to Unicode through the
// collection's UCS2 CMap or the font's /ToUnicode.
//
// Three operations rewrite the font's dictionaries on request: the repair of
// two known defects of the descendant, the widths measured anew in the
// embedded program, and a new /CIDSet. Nothing else writes: reading a font
// leaves what a save writes unchanged.
#pragma once

#include "Fonts/CidFontWidthWriter.h"
#include "Fonts/DescendantFontObject.h"
#include "Fonts/PdfFontImpl.h"

#include "Tsl/Array.h"
#include "Tsl/Map.h"
#include "Tsl/PagedBitSet.h"

#include <cstdint>
#include <map>

namespace Quillon {
class CPdfCMap;
class IPdfCMap;
}
namespace Quillon::AutoTypified {
class IType0FontDict;
}

namespace PdfFonts {

class CCompositeFont final : public CPdfFontImpl {
public:
    using CWidthRecord = CCidFontWidthWriter::CWidthRecord;
    // CIDs above this are not read from /W and /W2 (the CIDs of a font are
    // 16-bit values).
    static constexpr std::int32_t MaxCID = 0xFFFF;
    // The width of a CID that no /W range covers when the font gives no /DW.
    static constexpr std::int32_t DefaultWidth = 1000;

    // A null dictionary is an internal error. An /Encoding name that names no
    // CMap this library knows (or whose CMap does not read) makes the font use
    // identity, with a warning to the document's host.
    explicit CCompositeFont(Quillon::AutoTypified::IType0FontDict* dictionary);

    double GetCodeWidth(CFontCode code) override;
    std::int32_t GetGlyphRecordCount() override;
    CGlyphRecord GetGlyphRecord(std::int32_t index) override;
    bool SplitToCodes(const Tsl::CArray<unsigned char>& bytes, Tsl::CArray<CFontCode>& codes) override;
    bool IsEmbedded() override;
    void UpdateWidths() override;
    void UpdateCIDSet() override;
    void RepairFontDictionary() override;
    Tsl::CPtr<Fonts::IFont> GetPhysicalFont() override;
    std::int32_t GetFontKind() override { return FontKind_Composite; }
    Tsl::CPtr<IFontUnicodeTranslator> CreateUnicodeTranslator() override;
    void LoadWidths() override;
    Tsl::CPtr<IPdfFontMetrics> CreateMetrics() override;
    Tsl::CPtr<Quillon::AutoTypified::IEmbeddedFontStreamDict> GetEmbeddedFontStream() override;

    // A new descendant font object over the CIDFont; null when the font has
    // no single CIDFont descendant. A direct CIDFont stays direct.
    Tsl::CPtr<Quillon::IDescendantFontObject> GetDescendantFont();
    // The CID of a code (its 16-bit value through the encoding CMap; -1 when
    // the CMap does not map it).
    std::int32_t CodeToCID(CFontCode code);
    // The width of a CID: of the width ranges that cover it the one later in
    // the array, else the default width (measured in the program when the
    // font says so).
    double GetCIDWidth(std::int32_t cid);
    // The CID to glyph map of a /CIDToGIDMap stream (glyph 0 is not entered);
    // false without a stream or when its data are malformed, which the
    // document hears of once.
    bool ReadCIDToGIDMap(std::map<std::int32_t, std::int32_t>& map);
    bool IsIdentityEncoding();
    // No /CIDToGIDMap or /CIDToGIDMap /Identity; false without a descendant.
    bool IsCIDToGIDMapIdentity();
    void GetEncodingAndCollection(Tsl::CString& encoding, Tsl::CString& registry, Tsl::CString& ordering);
    void BuildGlyphRecords();
    // Whether the font has no CIDFont but a /ToUnicode: it is kept for its
    // text, with default widths and metrics.
    bool IsTextOnly();
    // Adds the codes the /ToUnicode CMap maps, taken as CIDs.
    void CollectUsedCIDs(Tsl::CPagedBitSet& set);

    bool IsVertical() const noexcept { return m_vertical; }
    std::int32_t GetDefaultWidth() const noexcept { return m_defaultWidth; }
    const Tsl::CArray<CWidthRecord>& GetWidthRanges() const noexcept { return m_widthRanges; }
    bool WidthsFromFontProgram() const noexcept { return m_widthsFromProgram; }
    // Null for an /Encoding stream and for a name of no known CMap.
    const Quillon::IPdfCMap* GetEncodingCMap() const noexcept { return m_encodingCMap; }

private:
    ~CCompositeFont() override;
    void DetermineWritingMode();
    // The predefined CMap /Encoding names, or the program it embeds.
    void ReadEncodingCMap();
    // The widths of the ranges as non-overlapping runs in CID order: where
    // ranges overlap, the one later in the array gives the width.
    void BuildWidthRuns(const Tsl::CArray<CWidthRecord>& inArrayOrder);
    // The glyph of a CID in the program: through the /CIDToGIDMap stream when
    // there is one, else the CID itself.
    std::int32_t CIDToGlyph(std::int32_t cid);

    Tsl::CPtr<Quillon::AutoTypified::IType0FontDict> m_type0;
    bool m_vertical = false;
    std::int32_t m_defaultWidth = 0;
    Tsl::CArray<CWidthRecord> m_widthRanges;
    Tsl::CArray<CWidthRecord> m_widthRuns;
    Tsl::CArray<CGlyphRecord> m_glyphRecords;
    Quillon::IPdfCMap* m_encodingCMap = nullptr;
    // The CMap of an /Encoding stream, parsed for this font.
    Tsl::CPtr<Quillon::CPdfCMap> m_embeddedCMap;
    bool m_widthsFromProgram = false;
    bool m_glyphMapRead = false;
    bool m_hasGlyphMap = false;
    bool m_glyphMapWarned = false;
    std::map<std::int32_t, std::int32_t> m_glyphMap;
    bool m_programLoaded = false;
    Tsl::CPtr<Fonts::IFont> m_program;
};

} // namespace PdfFonts
