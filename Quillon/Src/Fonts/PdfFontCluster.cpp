#include "Fonts/PdfFontCluster.h"

#include "Fonts/OutsideFont.h"
#include "Fonts/PdfEncodingUnicodeSet.h"
#include "Fonts/PhysicalFont.h"

#include "Fonts/IFont.h"
#include "Fonts/Utf16.h"
#include "Lexistra/Lexistra.h"

namespace PdfFonts {

const Tsl::CError ERR_QUILLON_FONT_NOT_VERTICAL("ERR_QUILLON_FONT_NOT_VERTICAL");

namespace {

constexpr std::uint16_t EnglishLanguage = 0x0409;
constexpr std::uint16_t NoLanguage = 255;
constexpr std::uint16_t PrimaryLanguageMask = 0x03FF;
constexpr std::uint16_t JapanesePrimary = 0x11;
constexpr std::uint16_t KoreanPrimary = 0x12;
constexpr int SimplifiedChineseCodePage = 936;
constexpr int TraditionalChineseCodePage = 950;

// Traditional Chinese fonts whose glyphs differ enough from the collection's that they are
// always embedded.
bool IsAlwaysEmbeddedName(const Tsl::CUnicodeString& name)
{
    const Tsl::CString narrow = name.ToCodePage(0);
    return narrow.CompareNoCase("PMingLiU") == 0 || narrow.CompareNoCase("MingLiU") == 0;
}

bool IsOneCharacter(const Tsl::CUnicodeString& text)
{
    return !text.IsEmpty() && Fonts::CharacterLength(text.Std()) == text.Std().size();
}

} // namespace

CPdfFontCluster::CPdfFontCluster(const CFontKey& key, const Tsl::CPtr<Fonts::IFont>& font, std::int32_t pdfaLevel)
    : m_key(key), m_pdfaLevel(pdfaLevel), m_font(font)
{
    TSL_CHECK_INTERNAL(font != nullptr);
    m_key.Reserved = 0;
    m_singleByteOnly = font->GetFontType() == Fonts::FT_TYPE1;
    if (m_singleByteOnly && key.Vertical)
        Tsl::GenerateCheck(ERR_QUILLON_FONT_NOT_VERTICAL, key.Name);
    m_physicalFont = Tsl::CPtr<CPhysicalFont>(new CPhysicalFont(font.Get(), key.Vertical));
    // A vertical font is embedded as well: outside a character collection its glyphs have
    // no codes a reader could draw without the program (a simple font is never vertical).
    if (((pdfaLevel != PdfALevel_None || key.Vertical) && font->GetFontData() != nullptr) ||
        IsAlwaysEmbeddedName(key.Name))
        m_physicalFont->SetEmbeddingRequested(true);
    m_unicodeSets = CPdfEncodingUnicodeSetStorage::GetInstance();
    if (!m_singleByteOnly && IsEmbedded()) {
        const Tsl::CPtr<Fonts::IFontData> data = font->GetFontData();
        m_codesByGlyph = data && data->GetDataKind() == Fonts::FDK_CFF;
    }
}

CPdfFontCluster::~CPdfFontCluster()
{
    // Descriptors point back at the cluster: they go first.
    for (std::size_t index = m_descriptors.GetSize(); index-- > 0;)
        m_descriptors[index] = nullptr;
    m_descriptors.RemoveAll();
}

bool CPdfFontCluster::IsEmbedded() const
{
    return m_physicalFont->IsEmbeddingRequested() && !m_physicalFont->IsNotEmbeddable();
}

std::int32_t CPdfFontCluster::GetGlyphCID(std::int32_t glyph) const
{
    if (glyph <= 0)
        return -1;
    const int cid = m_font->GetGlyphCID(glyph);
    return cid > 0 && cid <= 0xFFFF ? cid : -1;
}

CPdfFontDescriptor* CPdfFontCluster::GetDescriptorAt(std::int32_t index) const
{
    TSL_CHECK_INTERNAL(index >= 0 && index < GetDescriptorCount());
    return m_descriptors[static_cast<std::size_t>(index)].Get();
}

void CPdfFontCluster::NoteUsedGlyph(const CGlyphDescription& description)
{
    m_physicalFont->AddUsedGlyph({description.Text, description.Glyph, description.Width, description.PresentationForm});
}

CPdfFontDescriptor* CPdfFontCluster::FindRecordForText(const Tsl::CUnicodeString& text, std::uint16_t language,
                                                       CDescriptorGlyphRecord& record)
{
    record = CDescriptorGlyphRecord();
    if (text.IsEmpty())
        return nullptr;
    CGlyphInfo first = m_physicalFont->GetFirstGlyph(text);
    // A glyph of several characters (a ligature) is drawn only from the program: a font
    // that is not embedded shows the characters one by one.
    if (!IsEmbedded() && !first.Text.IsEmpty() && !IsOneCharacter(first.Text))
        first = m_physicalFont->GetFirstGlyph(
            Tsl::CUnicodeString(text.Std().substr(0, Fonts::CharacterLength(text.Std()))));
    return FindRecord({first.Text, first.Glyph, first.Width, 0}, language, record);
}

CPdfFontDescriptor* CPdfFontCluster::FindRecordForGlyph(std::int32_t glyph, const Tsl::CUnicodeString& text,
                                                        std::uint16_t language, CDescriptorGlyphRecord& record)
{
    record = CDescriptorGlyphRecord();
    if (text.IsEmpty() || glyph <= 0)
        return nullptr;
    CGlyphDescription description;
    description.Text = text;
    description.Glyph = glyph;
    description.Width = m_physicalFont->GetGlyphWidth(glyph);
    // A glyph a shaping engine chose may be a contextual form of the first character: the
    // code of that form is then the one to use.
    for (const int position : {Lexistra::ShapedInitial, Lexistra::ShapedIsolated, Lexistra::ShapedMedial,
                               Lexistra::ShapedFinal}) {
        const char16_t form = Lexistra::GetShapedForm(text[0], position);
        if (form != 0 && GetOutsideGlyphIndex(*m_font, form) == glyph) {
            description.PresentationForm = form;
            break;
        }
    }
    return FindRecord(description, language, record);
}

CPdfFontDescriptor* CPdfFontCluster::FindRecord(const CGlyphDescription& description, std::uint16_t language,
                                                CDescriptorGlyphRecord& record)
{
    if (description.Glyph == -1 || description.Width < 0.0 || description.Text.IsEmpty())
        return nullptr;
    const std::int32_t id = ChooseEncodingId(description.Text, language);
    if (id < 0)
        return nullptr;
    CPdfFontDescriptor* descriptor = GetOrCreateDescriptor(id, description.Text, description.Glyph);
    if (!descriptor)
        return nullptr;
    record = descriptor->AssignCode(description);
    return record.Glyph != -1 ? descriptor : nullptr;
}

std::int32_t CPdfFontCluster::ChooseEncodingId(const Tsl::CUnicodeString& text, std::uint16_t language) const
{
    const char16_t first = text.IsEmpty() ? 0 : text[0];
    if (m_singleByteOnly) {
        if (m_pdfaLevel == PdfALevel_None || text.GetLength() != 1)
            return CreatedEncoding_FirstUse;
        return first < 128 ? CreatedEncoding_WinAnsi : CreatedEncoding_FirstUse;
    }
    if (IsEmbedded())
        return CreatedEncoding_Identity;
    // Identity codes mean glyphs of the program: a font that is not embedded never has
    // them, so a glyph of several characters has no code in it at all.
    if (!IsOneCharacter(text))
        return NoEncoding;
    const std::int32_t id = ChooseEncodingIdForLanguage(text, language);
    if (id != CreatedEncoding_Identity)
        return id;
    const Tsl::CUnicodeString character(text.Std().substr(0, 1));
    for (const auto& descriptor : m_descriptors) {
        if (EncodingHasCharacter(descriptor->GetEncodingId(), character))
            return descriptor->GetEncodingId();
    }
    // A character outside the collections is coded by a simple font, which is never
    // vertical.
    return m_key.Vertical ? NoEncoding : CreatedEncoding_FirstUse;
}

std::int32_t CPdfFontCluster::ChooseEncodingIdForLanguage(const Tsl::CUnicodeString& text,
                                                          std::uint16_t language) const
{
    // An unknown language reads as English: its code page is the western one.
    const std::uint16_t lang = language == NoLanguage ? EnglishLanguage : language;
    const int codePage = Lexistra::GetLanguageCodePage(lang);
    const Tsl::CUnicodeString character(text.Std().substr(0, 1));
    const auto firstOf = [&](std::initializer_list<std::int32_t> ids) {
        for (const std::int32_t id : ids)
            if (EncodingHasCharacter(id, character))
                return id;
        return static_cast<std::int32_t>(CreatedEncoding_Identity);
    };
    if (codePage == SimplifiedChineseCodePage)
        return firstOf({CreatedEncoding_GB1_2, CreatedEncoding_GB1_4});
    if (codePage == TraditionalChineseCodePage)
        return firstOf({CreatedEncoding_CNS1_0, CreatedEncoding_CNS1_3});
    if ((lang & PrimaryLanguageMask) == JapanesePrimary)
        return firstOf({CreatedEncoding_Japan1_2, CreatedEncoding_Japan1_4});
    if ((lang & PrimaryLanguageMask) == KoreanPrimary)
        return firstOf({CreatedEncoding_Korea1_1});
    // Asked only for a font that is not embedded, at any level: a simple font serves.
    if (!m_key.Vertical && IsOneCharacter(text))
        return CreatedEncoding_FirstUse;
    return CreatedEncoding_Identity;
}

bool CPdfFontCluster::EncodingHasCharacter(std::int32_t encodingId, const Tsl::CUnicodeString& text) const
{
    TSL_CHECK_INTERNAL(text.GetLength() == 1);
    if (encodingId == CreatedEncoding_WinAnsi || encodingId == CreatedEncoding_FirstUse)
        return false;
    CPdfEncodingUnicodeSet* set = m_unicodeSets->GetUnicodeSet(encodingId);
    TSL_CHECK_INTERNAL(set != nullptr);
    return set->GetCharacters().Contains(text[0]);
}

CPdfFontDescriptor* CPdfFontCluster::GetOrCreateDescriptor(std::int32_t encodingId, const Tsl::CUnicodeString& text,
                                                           std::int32_t glyph)
{
    for (const auto& descriptor : m_descriptors) {
        if (descriptor->GetEncodingId() == encodingId && descriptor->CanTake(text, glyph))
            return descriptor.Get();
    }
    Tsl::CPtr<CPdfFontDescriptor> created(new CPdfFontDescriptor(this, encodingId));
    // A character the encoding gives no code would only leave empty descriptors behind.
    if (!created->CanTake(text, glyph))
        return nullptr;
    m_descriptors.Add(created);
    return created.Get();
}

} // namespace PdfFonts
