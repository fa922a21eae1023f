// The table of one font created for new text (not the /FontDescriptor dictionary): which
// glyphs of the cluster's physical font it shows, under which codes, with which Unicode
// text and widths. Its encoding id (0 to 9) fixes how new codes are chosen.
#pragma once

#include "Fonts/FontCode.h"
#include "Fonts/PdfFontWriter.h"

#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

namespace PdfFonts {

class CPdfFontCluster;
class CPdfEncodingUnicodeSet;

// What a cluster asks a descriptor to code: the characters a glyph shows, the glyph (-1 for
// none), its width in the physical font's measure and its presentation form (0 for none).
struct CGlyphDescription {
    Tsl::CUnicodeString Text;
    std::int32_t Glyph = -1;
    double Width = 0.0;
    char16_t PresentationForm = 0;
};

// Encoding ids of created fonts: 0 WinAnsi codes, 1 codes in order of first use, 2 CIDs in
// order of first use (Identity), 3 to 9 the CIDs of a character collection.
enum TCreatedFontEncoding : std::int32_t {
    CreatedEncoding_WinAnsi = 0,
    CreatedEncoding_FirstUse = 1,
    CreatedEncoding_Identity = 2,
    CreatedEncoding_GB1_2 = 3,
    CreatedEncoding_GB1_4 = 4,
    CreatedEncoding_CNS1_0 = 5,
    CreatedEncoding_CNS1_3 = 6,
    CreatedEncoding_Japan1_2 = 7,
    CreatedEncoding_Japan1_4 = 8,
    CreatedEncoding_Korea1_1 = 9,
};

class CPdfFontDescriptor : public IPdfFontDescriptor {
public:
    static constexpr std::int32_t SingleByteCapacity = 256;
    static constexpr std::int32_t TwoByteCapacity = 65535;

    // The id -1, an id beyond 9 or a null cluster is an internal error. The cluster is not
    // counted: it owns the descriptor.
    CPdfFontDescriptor(CPdfFontCluster* cluster, std::int32_t encodingId);

    // The record of the glyph for the text, made when new; the empty record when the glyph
    // is none, its width negative, the descriptor full or the character has no code here.
    CDescriptorGlyphRecord AssignCode(const CGlyphDescription& description);
    // Whether the glyph for the text can be coded here without a clash of codes.
    bool CanTake(const Tsl::CUnicodeString& text, std::int32_t glyph) const;
    // The code a new record for the character and glyph would get; no code when it has none
    // here. Only the Identity codes of a CFF program follow the glyph (its CID).
    CFontCode ChooseCode(char16_t character, std::int32_t glyph = -1) const;
    bool HasFreeCode() const;
    bool IsSingleByte() const noexcept { return m_encodingId <= CreatedEncoding_FirstUse; }

    // The record of the code, null when none; valid until the next AssignCode.
    const CDescriptorGlyphRecord* LookupRecordByCode(CFontCode code) const;
    // The latest record with exactly that text, null when none; valid until the next AssignCode.
    const CDescriptorGlyphRecord* LookupRecordByText(const Tsl::CUnicodeString& text) const;

    std::int32_t GetEncodingId() const noexcept { return m_encodingId; }
    CPdfFontCluster* GetCluster() const noexcept { return m_cluster; }

    // What the created fonts read.
    std::int32_t GetRecordCount() const override { return static_cast<std::int32_t>(m_records.GetSize()); }
    // An index outside 0 to count - 1 is an internal error.
    CDescriptorGlyphRecord GetRecordAt(std::int32_t index) const override;
    bool FindRecordByCode(CFontCode code, CDescriptorGlyphRecord& record) const override;
    bool FindRecordByText(const Tsl::CUnicodeString& text, CDescriptorGlyphRecord& record) const override;
    CPhysicalFont* GetPhysicalFont() const override;
    bool IsVertical() const override;

protected:
    ~CPdfFontDescriptor() override;

private:
    static std::uint32_t CodeKey(CFontCode code) noexcept { return code.Value + (code.TwoByte ? 0x10000u : 0u); }

    CPdfFontCluster* m_cluster;
    std::int32_t m_encodingId;
    Tsl::CArray<CDescriptorGlyphRecord> m_records;
    std::map<std::pair<std::u16string, std::int32_t>, std::int32_t> m_textMap;
    std::unordered_map<std::u16string, std::int32_t> m_unicodeMap;
    std::unordered_map<std::uint32_t, std::int32_t> m_codeMap;
    CPdfEncodingUnicodeSet* m_unicodeSet = nullptr; // the process-wide storage's; null for ids 0 and 1
};

} // namespace PdfFonts
