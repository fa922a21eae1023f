/*
 * Answers requests for new text in three steps: the clusters already made under the family key,
 * then those under the normalized PDF font name, then a newly made cluster. Making one looks up a
 * physical font, fits it to the PDF/A level and writing direction, and keeps the cluster only if
 * it yields a code. If all three fail, a remembered space answer is used, one per level and
 * direction. The cluster list only grows until the destructor runs, and GetFont, GetFontCount and
 * WriteCreatedFonts walk it in order of creation.
 */
#include "Fonts/PdfCreatableFontSet.h"

#include "Base/QuillonMessages.h"
#include "Documents/PdfDocumentImpl.h"
#include "Fonts/PdfFont.h"
#include "Fonts/PdfFontClusterWriter.h"
#include "Fonts/PdfFontStorage.h"
#include "Fonts/PhysicalFont.h"

#include "Fonts/IFontServices.h"
#include "Fonts/Utf16.h"
#include "Tsl/Registry.h"
#include "Varnet/IPdfFontNameHelper.h"

namespace PdfFonts {

const Tsl::CMessage MSG_QUILLON_CHARACTER_NOT_SHOWN("MSG_QUILLON_CHARACTER_NOT_SHOWN");
const Tsl::CError ERR_QUILLON_CHARACTER_NOT_SHOWN("ERR_QUILLON_CHARACTER_NOT_SHOWN");

namespace {

// Style of a family lookup: the regular face bit, bold 1, italic 2.
constexpr int FamilyLookupRegular = 4;
constexpr int FamilyLookupFlags = 2;

// Leaves out the regular face bit, so family lookups add FamilyLookupRegular themselves while the
// default font provider gets the bare sum.
int DefaultFontStyle(const CFontKey& key)
{
    return (key.Bold ? Fonts::FS_BOLD : 0) + (key.Italic ? Fonts::FS_ITALIC : 0);
}

// A missing provider is an internal error, but the font itself may come back null, so callers test
// it.
Tsl::CPtr<Fonts::IFont> DefaultFont(int flags, int style)
{
    const auto services = Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
    Fonts::IDefaultFontProvider* provider = services->GetDefaultFontProvider();
    TSL_CHECK_INTERNAL(provider != nullptr);
    Tsl::CPtr<Fonts::IFont> font;
    provider->GetDefaultFont(font, flags, style);
    return font;
}

// Empty text passes, which lets FindOrCreateCluster look for a font by key alone.
bool ShowsFirstCharacter(Fonts::IFont& font, const Tsl::CUnicodeString& text)
{
    // A character outside the BMP whole: its first surrogate alone is no character.
    return text.IsEmpty() || font.GetGlyphIndexForCodePoint(Fonts::FirstCharacter(text.Std())) != -1;
}

} // namespace

bool IsFontUsableForLevel(Fonts::IFont& font, std::int32_t pdfaLevel)
{
    if (pdfaLevel == PdfALevel_None)
        return true;
    // A font without data is turned down before the probe is built, so the embedding test below
    // runs only on fonts that have data.
    if (font.GetFontData() == nullptr)
        return false;
    // The physical font's own test: a standard font, or one whose licence forbids embedding.
    const Tsl::CPtr<CPhysicalFont> probe(new CPhysicalFont(&font, false));
    return !probe->IsNotEmbeddable();
}

// The document is held as a plain pointer and read on later calls, so it must outlive the use of
// this set.
CPdfCreatableFontSet::CPdfCreatableFontSet(Quillon::CPdfDocument* document) : m_document(document)
{
    TSL_CHECK_INTERNAL(document != nullptr);
}

CPdfCreatableFontSet::~CPdfCreatableFontSet()
{
    // The remembered answers name fonts that belong to clusters, so they go before the clusters
    // do.
    m_defaultCodes.clear();
    // Releases clusters from the last made to the first. The index is tested before it is
    // decremented, so the body sees size - 1 down to 0 and an empty list is skipped.
    for (std::size_t index = m_clusters.GetSize(); index-- > 0;)
        m_clusters[index] = nullptr;
    m_clusters.RemoveAll();
}

void CPdfCreatableFontSet::SetFallbackFamily(const Tsl::CUnicodeString& family)
{
    // Remembered space answers came from the previous family and must be dropped with it. Clusters
    // already made stay, since text may use their codes.
    m_fallbackFamily = family.IsEmpty() ? Tsl::CUnicodeString(DefaultFallbackFamily) : family;
    m_defaultCodes.clear();
}

CPdfFontClusterWriter* CPdfCreatableFontSet::GetClusterAt(std::int32_t index) const
{
    TSL_CHECK_INTERNAL(index >= 0 && index < GetClusterCount());
    return m_clusters[static_cast<std::size_t>(index)].Get();
}

// May return null when the storage has no collection; callers test for that and go on without it.
Fonts::IFontCollection* CPdfCreatableFontSet::FontCollection() const
{
    return m_document->GetFontStorage()->GetFontCollection();
}

void CPdfCreatableFontSet::FindFont(CCodeAndFont& result, const Tsl::CUnicodeString& text, const CFontRequest& request)
{
    result = CCodeAndFont();
    if (text.IsEmpty())
        return;
    if (!request.FamilyName.IsEmpty())
        SearchClusters(result, {request.FamilyName, request.Italic, request.Bold, request.Vertical}, text, request);
    // ClusterForRequest files a cluster under this normalized key when the family lookup failed,
    // so later requests for the same PDF font name find it here.
    if (!result.IsValid() && !request.PdfFontName.IsEmpty())
        SearchClusters(result, NormalizedKey(request), text, request);
    if (!result.IsValid())
        ClusterForRequest(result, text, request);
    if (result.IsValid())
        return;
    // No font shows the character: the host hears of it, and a space stands in for it.
    // The character whole: a surrogate pair is one character, and the space stands for both
    // its units.
    const Tsl::CUnicodeString character(text.Std().substr(0, Fonts::CharacterLength(text.Std())));
    // Recorded before the callback runs, so the character is listed even if the report ends in an
    // exception. Repeats are kept: a character missed twice appears twice.
    m_unshown += character;
    Quillon::ReportWarning(m_document->GetWarningCallback(), MSG_QUILLON_CHARACTER_NOT_SHOWN,
                           ERR_QUILLON_CHARACTER_NOT_SHOWN);
    // The stand-in of a character a family made embedded lacks is embedded as well.
    const CFontKey key{request.FamilyName, request.Italic, request.Bold, request.Vertical};
    DefaultAnswer(result, LevelForKey(key, request.PdfALevel), request.Vertical);
    // Reached when even the space has no code; the request then fails with the character as the
    // error's argument.
    if (!result.IsValid())
        Tsl::GenerateCheck(ERR_QUILLON_CHARACTER_NOT_SHOWN, character);
}

// Several clusters may share one key, because a substitute font for characters a family lacks is
// filed under the family's own key. The search therefore goes on past a matching cluster that has
// no code for the text, and the first valid answer wins.
void CPdfCreatableFontSet::SearchClusters(CCodeAndFont& result, const CFontKey& key, const Tsl::CUnicodeString& text,
                                          const CFontRequest& request)
{
    result = CCodeAndFont();
    for (const auto& cluster : m_clusters) {
        TSL_CHECK_INTERNAL(cluster != nullptr);
        if (!(cluster->GetKey() == key) || !cluster->IsLevelCompatible(request.PdfALevel))
            continue;
        cluster->FindCodeForText(result, text, request.Language);
        if (result.IsValid())
            return;
    }
    result = CCodeAndFont();
}

// The style goes into the name as well as the flags, bold before italic: a bold italic "Foo" is
// normalized from "Foo,Bold,Italic". Searching and creating must both build the key here, or a
// cluster would not be found again.
CFontKey CPdfCreatableFontSet::NormalizedKey(const CFontRequest& request) const
{
    Tsl::CString name = request.PdfFontName.ToCodePage(0);
    if (request.Bold)
        name += ",Bold";
    if (request.Italic)
        name += ",Italic";
    const auto helper = Tsl::CreateObject<Varnet::IPdfFontNameHelper>(Varnet::PdfFontNameHelperClassName);
    Tsl::CUnicodeString normalized;
    helper->NormalizeName(normalized, name);
    return {normalized, request.Italic, request.Bold, request.Vertical};
}

void CPdfCreatableFontSet::ClusterForRequest(CCodeAndFont& result, const Tsl::CUnicodeString& text,
                                             const CFontRequest& request)
{
    result = CCodeAndFont();
    CFontKey key{request.FamilyName, request.Italic, request.Bold, request.Vertical};
    // A family the host asked for embedded has the characters it lacks embedded as well.
    const std::int32_t level = LevelForKey(key, request.PdfALevel);
    // First choice is the installed family itself, provided it shows the first character and suits
    // the level.
    Tsl::CPtr<Fonts::IFont> font = PhysicalFontFor(key, text, level);
    if (!font) {
        // The font is looked up by the name as requested, while the cluster is filed under the
        // normalized key. Without a PDF font name both keep the family name.
        const CFontKey second{request.PdfFontName.IsEmpty() ? request.FamilyName : request.PdfFontName, request.Italic,
                              request.Bold, request.Vertical};
        if (!request.PdfFontName.IsEmpty())
            key = NormalizedKey(request);
        font = NewPhysicalFontFor(second, level, text);
        TSL_CHECK_INTERNAL(font != nullptr);
    }
    font = ForWritingMode(key, font);
    Tsl::CPtr<CPdfFontClusterWriter> cluster(new CPdfFontClusterWriter(key, m_document, font, level));
    // The font found may still lack the character, as the substitute lookup does not guarantee it.
    // Only a cluster that answers joins the list, so failed attempts leave nothing to be written.
    cluster->FindCodeForText(result, text, request.Language);
    if (result.IsValid())
        m_clusters.Add(cluster);
    else
        result = CCodeAndFont();
}

// Keeps a family at one level: if its first cluster with a level was made at level L, a later
// request without a level also gets L.
std::int32_t CPdfCreatableFontSet::LevelForKey(const CFontKey& key, std::int32_t pdfaLevel) const
{
    if (pdfaLevel != PdfALevel_None)
        return pdfaLevel;
    for (const auto& cluster : m_clusters)
        if (cluster->GetKey() == key && cluster->GetPdfALevel() != PdfALevel_None)
            return cluster->GetPdfALevel();
    return pdfaLevel;
}

// Null means no match by name, no collection, a missing first character or a font the level rules
// out; callers then turn to NewPhysicalFontFor.
Tsl::CPtr<Fonts::IFont> CPdfCreatableFontSet::PhysicalFontFor(const CFontKey& key, const Tsl::CUnicodeString& text,
                                                              std::int32_t pdfaLevel)
{
    Tsl::CPtr<Fonts::IFont> font;
    if (key.Name.IsEmpty())
        return font;
    if (key.Name == m_document->GetFontStorage()->GetDefaultFontName()) {
        font = DefaultFont(0, 0);
    } else {
        Fonts::IFontCollection* collection = FontCollection();
        if (!collection)
            return font;
        collection->FindFont(font, key.Name,
                             FamilyLookupRegular + (key.Bold ? Fonts::FS_BOLD : 0) + (key.Italic ? Fonts::FS_ITALIC : 0),
                             FamilyLookupFlags);
    }
    if (font && !ShowsFirstCharacter(*font, text))
        font = nullptr;
    // A PDF/A request takes only fonts it can embed; another font is looked for then.
    if (font && !IsFontUsableForLevel(*font, pdfaLevel))
        font = nullptr;
    return font;
}

Tsl::CPtr<Fonts::IFont> CPdfCreatableFontSet::NewPhysicalFontFor(const CFontKey& key, std::int32_t pdfaLevel,
                                                                 const Tsl::CUnicodeString& text)
{
    Tsl::CPtr<Fonts::IFont> font;
    if (Fonts::IFontCollection* collection = FontCollection();
        collection && Tsl::IsClassRegistered(Varnet::PdfFontNameHelperClassName)) {
        // This service takes another style coding than the family lookup, with a bit for the
        // absence of each style: plain is 4 + 8 = 12, bold 1 + 8 = 9, italic 4 + 2 = 6, bold
        // italic 1 + 2 = 3.
        const int style = (key.Bold ? 1 : 4) + (key.Italic ? 2 : 8);
        const auto helper = Tsl::CreateObject<Varnet::IPdfFontNameHelper>(Varnet::PdfFontNameHelperClassName);
        helper->SetFontCollection(collection);
        Varnet::CFontNameRecord record;
        helper->FindFont(record, key.Name.ToCodePage(0), 0, style, text);
        font = record.font;
        if (font && !IsFontUsableForLevel(*font, pdfaLevel))
            font = nullptr;
    }
    if (!font) {
        font = DefaultFont(pdfaLevel == PdfALevel_None ? 1 : 0, DefaultFontStyle(key));
        // The default font may be one a PDF/A file cannot embed: the fallback family then,
        // and when that cannot be embedded either the save refuses the cluster.
        if (font && !IsFontUsableForLevel(*font, pdfaLevel)) {
            Tsl::CPtr<Fonts::IFont> fallback;
            if (Fonts::IFontCollection* collection = FontCollection())
                collection->FindFont(fallback, m_fallbackFamily,
                                     FamilyLookupRegular + DefaultFontStyle(key), FamilyLookupFlags);
            // An unsuitable fallback is not taken, and the default font stays, so the result is
            // not null but may still fail the level test.
            if (fallback && IsFontUsableForLevel(*fallback, pdfaLevel))
                font = fallback;
        }
    }
    TSL_CHECK_INTERNAL(font != nullptr);
    return font;
}

// Horizontal keys and fonts that are not Type 1 pass through unchanged, as does null.
Tsl::CPtr<Fonts::IFont> CPdfCreatableFontSet::ForWritingMode(const CFontKey& key, Tsl::CPtr<Fonts::IFont> font) const
{
    if (!font || !key.Vertical || font->GetFontType() != Fonts::FT_TYPE1)
        return font;
    // A vertical font codes glyphs by their index, which a Type 1 program has no use for.
    Tsl::CPtr<Fonts::IFont> outline;
    if (Fonts::IFontCollection* collection = FontCollection())
        collection->FindFont(outline, font->GetFamilyName(), FamilyLookupRegular + DefaultFontStyle(key),
                             FamilyLookupFlags | Fonts::FLF_OUTLINE_PROGRAM);
    // The lookup can still come back with nothing or with another Type 1 program, and neither can
    // serve vertical text.
    if (!outline || outline->GetFontType() == Fonts::FT_TYPE1)
        Tsl::GenerateCheck(ERR_QUILLON_FONT_NOT_VERTICAL, font->GetFamilyName());
    return outline;
}

// Goes straight to ClusterForRequest and not through FindFont, so a missing space cannot lead back
// here. An invalid answer is remembered too and is not tried again until SetFallbackFamily clears
// the map.
void CPdfCreatableFontSet::DefaultAnswer(CCodeAndFont& result, std::int32_t pdfaLevel, bool vertical)
{
    const std::pair<std::int32_t, std::int32_t> pair{pdfaLevel, vertical ? 1 : 0};
    const auto found = m_defaultCodes.find(pair);
    if (found != m_defaultCodes.end()) {
        result = found->second;
        return;
    }
    CFontRequest request;
    request.FamilyName = m_fallbackFamily;
    request.Vertical = vertical;
    request.Language = 0;
    request.PdfALevel = pdfaLevel;
    ClusterForRequest(result, Tsl::CUnicodeString(u" "), request);
    m_defaultCodes[pair] = result;
}

std::int32_t CPdfCreatableFontSet::GetFontCount()
{
    std::int32_t count = 0;
    for (const auto& cluster : m_clusters)
        count += cluster->GetCount();
    return count;
}

// The index runs through all clusters as one sequence. With clusters of 2 and 3 fonts, index 3
// passes the first, becomes 1 and gives the second font of the second cluster. A font added to an
// earlier cluster shifts the indexes after it.
IPdfFont* CPdfCreatableFontSet::GetFont(std::int32_t index)
{
    TSL_CHECK_INTERNAL(index >= 0);
    for (const auto& cluster : m_clusters) {
        if (index < cluster->GetCount())
            return cluster->GetAt(index);
        index -= cluster->GetCount();
    }
    TSL_INTERNAL_ERROR();
}

// Also reaches clusters no text has used, since FindOrCreateCluster lists a cluster without asking
// it for a code.
void CPdfCreatableFontSet::WriteCreatedFonts()
{
    for (const auto& cluster : m_clusters)
        cluster->Write();
}

IPdfFontCluster* CPdfCreatableFontSet::FindOrCreateCluster(const CFontKey& key, std::int32_t pdfaLevel)
{
    for (const auto& cluster : m_clusters) {
        TSL_CHECK_INTERNAL(cluster != nullptr);
        if (cluster->GetKey() == key && cluster->IsLevelCompatible(pdfaLevel))
            return cluster.Get();
    }
    // No text is known yet, so the empty string switches off the first character test and only key
    // and level decide.
    Tsl::CPtr<Fonts::IFont> font = PhysicalFontFor(key, Tsl::CUnicodeString(), pdfaLevel);
    if (!font)
        font = NewPhysicalFontFor(key, pdfaLevel, Tsl::CUnicodeString());
    TSL_CHECK_INTERNAL(font != nullptr);
    font = ForWritingMode(key, font);
    Tsl::CPtr<CPdfFontClusterWriter> cluster(new CPdfFontClusterWriter(key, m_document, font, pdfaLevel));
    // The list holds the reference that keeps the returned plain pointer valid.
    m_clusters.Add(cluster);
    return cluster.Get();
}

} // namespace PdfFonts
