/*
 * Assigns character codes to glyphs and finds them again by code or by text. The records sit in
 * one list that only grows, and three maps hold indexes into it, so an index stays valid for the
 * descriptor's life. AssignCode is the one method that adds a record. It relies on ChooseCode,
 * which picks a code by the encoding id and changes nothing, so CanTake can use it to try out a
 * glyph beforehand.
 */
#include "Fonts/PdfFontDescriptor.h"

#include "Fonts/CodeTables.h"
#include "Fonts/PdfEncodingUnicodeSet.h"
#include "Fonts/PdfFontCluster.h"
#include "Fonts/PhysicalFont.h"

namespace PdfFonts {

CPdfFontDescriptor::CPdfFontDescriptor(CPdfFontCluster* cluster, std::int32_t encodingId)
    : m_cluster(cluster), m_encodingId(encodingId)
{
    TSL_CHECK_INTERNAL(encodingId >= CreatedEncoding_WinAnsi && encodingId <= CreatedEncoding_Korea1_1);
    TSL_CHECK_INTERNAL(cluster != nullptr);
    if (!IsSingleByte())
        m_unicodeSet = CPdfEncodingUnicodeSetStorage::GetInstance()->GetUnicodeSet(encodingId);
}

CPdfFontDescriptor::~CPdfFontDescriptor() = default;

// Some encodings derive the code from the record count, so the answer holds only until the next
// record is added.
CFontCode CPdfFontDescriptor::ChooseCode(char16_t character, std::int32_t glyph) const
{
    const std::int32_t count = GetRecordCount();
    switch (m_encodingId) {
    case CreatedEncoding_WinAnsi: {
        const int code = FindWinAnsiCode(character);
        return code < 0 ? CFontCode::NoCode() : CFontCode(static_cast<std::uint16_t>(code), false);
    }
    case CreatedEncoding_FirstUse:
        // The next code is the number of records so far: the first gets 0, the 256th gets 255, and
        // after that there is none.
        return count < SingleByteCapacity ? CFontCode(static_cast<std::uint16_t>(count), false) : CFontCode::NoCode();
    case CreatedEncoding_Identity: {
        TSL_CHECK_INTERNAL(m_cluster->GetPhysicalFont() != nullptr);
        if (count >= TwoByteCapacity)
            return CFontCode::NoCode();
        // A CIDFontType0 reads its CIDs through the program's charset: the code is the
        // glyph's CID, not a number of first use.
        if (m_cluster->CodesByGlyph()) {
            // This code does not depend on the record count, so it can already be taken; CanTake
            // tests for that.
            const std::int32_t cid = m_cluster->GetGlyphCID(glyph);
            return cid < 0 ? CFontCode::NoCode() : CFontCode(static_cast<std::uint16_t>(cid), true);
        }
        // Counting starts at 1 and leaves CID 0, the missing glyph, unused. The last accepted
        // count, 65534, gives 65535; one more would wrap to 0 in 16 bits.
        return CFontCode(static_cast<std::uint16_t>(count + 1), true);
    }
    default: {
        // A character the collection's CMap does not know has no code here (a two-byte
        // 0xFFFF would pass for a real CID).
        TSL_CHECK_INTERNAL(m_unicodeSet != nullptr);
        const std::int32_t cid = m_unicodeSet->GetCIDForCharacter(character, m_cluster->GetKey().Vertical);
        // The upper bound guards the cast below, which would turn 0x10000 into CID 0.
        if (cid < 0 || cid > 0xFFFF)
            return CFontCode::NoCode();
        return CFontCode(static_cast<std::uint16_t>(cid), true);
    }
    }
}

bool CPdfFontDescriptor::HasFreeCode() const
{
    // Counts records, not distinct codes, so a WinAnsi font also stops at 256 records.
    return GetRecordCount() < (IsSingleByte() ? SingleByteCapacity : TwoByteCapacity);
}

bool CPdfFontDescriptor::CanTake(const Tsl::CUnicodeString& text, std::int32_t glyph) const
{
    if (text.IsEmpty())
        return false;
    const CFontCode code = ChooseCode(text[0], glyph);
    if (!code.IsValid())
        return false;
    const auto found = m_codeMap.find(CodeKey(code));
    if (found == m_codeMap.end())
        return true;
    const CDescriptorGlyphRecord& record = m_records[static_cast<std::size_t>(found->second)];
    // A taken code is fine only for the very same pair. If "A" holds its WinAnsi code with glyph
    // 36, "A" with glyph 40 would need that code again and is refused. First-use codes are always
    // new, so they never get this far.
    return record.Glyph == glyph && record.Text == text;
}

CDescriptorGlyphRecord CPdfFontDescriptor::AssignCode(const CGlyphDescription& description)
{
    if (description.Glyph == -1 || description.Width < 0.0 || description.Text.IsEmpty())
        return CDescriptorGlyphRecord();
    // Looked up before the capacity test, so a full descriptor still answers for pairs it already
    // holds.
    const auto known = m_textMap.find({description.Text.Std(), description.Glyph});
    if (known != m_textMap.end())
        return m_records[static_cast<std::size_t>(known->second)];
    if (!HasFreeCode())
        return CDescriptorGlyphRecord();
    // The presentation form decides the code, while the record keeps the original text. For U+0628
    // shown as U+FE91 the code is chosen for U+FE91, yet the code still maps back to U+0628.
    const char16_t character = description.PresentationForm != 0 ? description.PresentationForm : description.Text[0];
    const CFontCode code = ChooseCode(character, description.Glyph);
    // A character without a code here is refused before the glyph counts as used, so the
    // embedded subset does not keep glyphs no font shows.
    if (!code.IsValid())
        return CDescriptorGlyphRecord();
    m_cluster->NoteUsedGlyph(description);

    CDescriptorGlyphRecord record;
    record.Text = description.Text;
    record.Glyph = description.Glyph;
    record.Code = code;
    record.Width = description.Width;
    record.Character = description.PresentationForm;
    const auto index = static_cast<std::int32_t>(m_records.Add(record));
    // Keyed by text alone, so the latest glyph wins: after "A" with glyph 36 and then 40, a text
    // lookup gives 40. m_textMap keeps both pairs, so AssignCode still finds either.
    m_unicodeMap[description.Text.Std()] = index;
    m_textMap[{description.Text.Std(), description.Glyph}] = index;
    m_codeMap[CodeKey(code)] = index;
    return record;
}

const CDescriptorGlyphRecord* CPdfFontDescriptor::LookupRecordByCode(CFontCode code) const
{
    // CodeKey keeps the code lengths apart: one-byte 0x41 has the key 0x41, two-byte 0x0041 the
    // key 0x10041.
    const auto found = m_codeMap.find(CodeKey(code));
    return found == m_codeMap.end() ? nullptr : &m_records[static_cast<std::size_t>(found->second)];
}

const CDescriptorGlyphRecord* CPdfFontDescriptor::LookupRecordByText(const Tsl::CUnicodeString& text) const
{
    const auto found = m_unicodeMap.find(text.Std());
    return found == m_unicodeMap.end() ? nullptr : &m_records[static_cast<std::size_t>(found->second)];
}

CDescriptorGlyphRecord CPdfFontDescriptor::GetRecordAt(std::int32_t index) const
{
    TSL_CHECK_INTERNAL(index >= 0 && index < GetRecordCount());
    // Returned as a copy, so unlike the Lookup pointers it survives a later AssignCode.
    return m_records[static_cast<std::size_t>(index)];
}

bool CPdfFontDescriptor::FindRecordByCode(CFontCode code, CDescriptorGlyphRecord& record) const
{
    const CDescriptorGlyphRecord* found = LookupRecordByCode(code);
    // When nothing is found the caller's record keeps its old contents, so the return value must
    // be tested first.
    if (found)
        record = *found;
    return found != nullptr;
}

bool CPdfFontDescriptor::FindRecordByText(const Tsl::CUnicodeString& text, CDescriptorGlyphRecord& record) const
{
    const CDescriptorGlyphRecord* found = LookupRecordByText(text);
    if (found)
        record = *found;
    return found != nullptr;
}

CPhysicalFont* CPdfFontDescriptor::GetPhysicalFont() const { return m_cluster->GetPhysicalFont(); }

// Writing direction belongs to the cluster's key, so all its descriptors share it; ChooseCode
// passes the same flag to the CID lookup.
bool CPdfFontDescriptor::IsVertical() const { return m_cluster->GetKey().Vertical; }

} // namespace PdfFonts
