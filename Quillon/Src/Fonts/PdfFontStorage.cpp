/*
 * Presents a document's own fonts and the fonts created for new text as one numbered list, and
 * splits text into runs of one code each. FindFonts asks the document's set, falls back to the
 * created set, then cuts the shown characters off the front and repeats until nothing is left. The
 * document's set exists from construction on, while the created set appears when a search or a
 * cluster request first needs it. Counting and writing leave it unmade. The default font name is
 * the one piece of state shared by all storages.
 */
#include "Fonts/PdfFontStorage.h"

#include "Base/QuillonMessages.h"
#include "Fonts/IFontServices.h"
#include "Fonts/PdfCreatableFontSet.h"
#include "Fonts/PdfDocumentFontSet.h"
#include "Fonts/PdfFont.h"
#include "Fonts/Utf16.h"

#include "Tsl/Registry.h"

#include <mutex>

namespace PdfFonts {
namespace {

// Removes from the front of the text the characters the run's code stands for, counted
// in characters: the space that stands in for a character no font has takes the whole
// character, a surrogate pair as one, and no cut leaves half a pair behind.
void RemoveShown(Tsl::CUnicodeString& text, const CFontCodeRun& run)
{
    const Tsl::CUnicodeString shown = run.Font->CodeToUnicode(run.Code);
    // An empty text would cut nothing, and the loop in FindFonts would never end.
    TSL_CHECK_INTERNAL(!shown.IsEmpty());
    std::u16string& units = text.Std();
    const std::u16string& shownUnits = shown.Std();
    // Steps through both texts a character at a time. A code for "fi" cuts two units; a fallback
    // space standing in for a surrogate pair is one character, so it also cuts two. The test
    // against the size stops the cut at the end of the text.
    std::size_t cut = 0;
    for (std::size_t at = 0; at < shownUnits.size() && cut < units.size(); at += Fonts::CharacterLength(shownUnits, at))
        cut += Fonts::CharacterLength(units, cut);
    units.erase(0, cut);
}

} // namespace

CPdfFontStorage::CPdfFontStorage(Quillon::CPdfDocument* document) : m_document(document)
{
    TSL_CHECK_INTERNAL(document != nullptr);
    m_documentFonts = Tsl::CPtr<CPdfDocumentFontSet>(new CPdfDocumentFontSet(document));
}

CPdfFontStorage::~CPdfFontStorage()
{
    // The created fonts hold typed views of the document's objects: they go first.
    m_createdFonts = nullptr;
}

CPdfCreatableFontSet& CPdfFontStorage::GetCreatableFontSet()
{
    if (!m_createdFonts)
        m_createdFonts = Tsl::CPtr<CPdfCreatableFontSet>(new CPdfCreatableFontSet(m_document));
    return *m_createdFonts;
}

void CPdfFontStorage::WriteCreatedFonts()
{
    if (m_createdFonts)
        m_createdFonts->WriteCreatedFonts();
}

Fonts::IFontCollection* CPdfFontStorage::GetFontCollection() { return m_collection.Get(); }

void CPdfFontStorage::SetFontCollection(Fonts::IFontCollection* collection) { m_collection = collection; }

// The document's fonts first, the created fonts after them; asking makes no
// created font set.
std::int32_t CPdfFontStorage::GetFontCount()
{
    return m_documentFonts->GetFontCount() + (m_createdFonts ? m_createdFonts->GetFontCount() : 0);
}

IPdfFont* CPdfFontStorage::GetFont(std::int32_t index)
{
    // Also guards the created set below: without one, the count is the document's count alone, so
    // no index past it gets through.
    TSL_CHECK_INTERNAL(index >= 0 && index < GetFontCount());
    const std::int32_t documentCount = m_documentFonts->GetFontCount();
    if (index < documentCount)
        return m_documentFonts->GetFont(index);
    // With 3 document fonts and 2 created ones, index 4 is the created font 1. Document fonts keep
    // their indexes when fonts are created; created ones shift if the document's count grows.
    return m_createdFonts->GetFont(index - documentCount);
}

IPdfFont* CPdfFontStorage::GetFontForDictionary(Quillon::AutoTypified::IFontDict* dictionary)
{
    return m_documentFonts->GetFontForDictionary(dictionary);
}

void CPdfFontStorage::FindFonts(const Tsl::CUnicodeString& text, const CFontRequest& request,
                                Tsl::CArray<CFontCodeRun>& runs)
{
    TSL_CHECK_INTERNAL(!text.IsEmpty());
    TSL_CHECK_INTERNAL(!request.FamilyName.IsEmpty() || !request.PdfFontName.IsEmpty());
    Tsl::CUnicodeString rest = text;
    while (!rest.IsEmpty()) {
        // A fresh run each time round; a valid one left from the previous character would hide
        // that no font was found.
        CFontCodeRun run;
        if (!request.PdfFontName.IsEmpty())
            m_documentFonts->FindFont(run, rest, request);
        // Reached when the request names no PDF font or the document's fonts cannot show the
        // character, so text they fully cover makes no created set.
        if (!run.IsValid())
            GetCreatableFontSet().FindFont(run, rest, request);
        TSL_CHECK_INTERNAL(run.IsValid());
        runs.Add(run);
        RemoveShown(rest, run);
    }
}

IPdfFontCluster* CPdfFontStorage::FindOrCreateFontCluster(const CFontDescription& description, std::int32_t level)
{
    const CFontKey key{description.FamilyName, description.Italic, description.Bold, description.Vertical};
    return GetCreatableFontSet().FindOrCreateCluster(key, level);
}

Tsl::CUnicodeString CPdfFontStorage::GetDefaultFontName()
{
    static std::mutex lock;
    static Tsl::CUnicodeString name;
    // Held through the whole query, so threads asking at the same time wait for one answer. The
    // name is stored last: if a check fails before that, it stays empty and the next call tries
    // again.
    std::lock_guard<std::mutex> guard(lock);
    if (name.IsEmpty()) {
        const auto services = Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
        Fonts::IDefaultFontProvider* provider = services->GetDefaultFontProvider();
        TSL_CHECK_INTERNAL(provider != nullptr);
        Tsl::CPtr<Fonts::IFont> font;
        provider->GetDefaultFont(font, 0, 0);
        TSL_CHECK_INTERNAL(font != nullptr);
        name = font->GetName(0x409);
    }
    return name;
}

} // namespace PdfFonts
