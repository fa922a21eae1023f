/*
 * Gives content being written the names under which its objects stand in the attached resources
 * dictionary. An object is turned into a PDF value and passed to EnterValue, which takes the name
 * the sub-dictionary already gives an alike value, or else the next unheld number, and stores the
 * value there. Tables of objects named before, and one record per sub-dictionary that finds alike
 * entries, keep duplicates out. These and the counters hold for one dictionary, so SetResources
 * must come before any naming and starts them afresh.
 */
#include "Content/PdfResourceNameCreatorImpl.h"

#include "Base/QuillonMessages.h"
#include "Content/ContentValues.h"
#include "Content/ResourceValueRecord.h"
#include "Content/ResourceValueSharing.h"
#include "Fonts/PdfFont.h"
#include "Quillon/HighlevelColors.h"
#include "Typified.FontDict.h"
#include "Typified.ImageDict.h"
#include "Typified.PatternDict.h"
#include "Typified.ResourceDict.h"
#include "Typified.ShadingDict.h"
#include "Typified/TypifiedItem.h"

#include <cstring>
#include <string>

namespace Quillon {

namespace {

struct TKind {
    const char* prefix;
    const char* subdictionary;
    // The kind whose record serves the sub-dictionary.
    std::int32_t record;
};

// Indexed directly by kind, so the rows must keep the order of the kinds' numbers. Rows 0 and 3
// both use record 0 for XObject, so an entry made under one prefix is found for the other. The
// record number is also the first row with that sub-dictionary, the row ShareEntry stops at.
constexpr TKind Kinds[CPdfResourceNameCreator::KindCount] = {
    {"Fm", "XObject", 0},    {"ExtGs", "ExtGState", 1}, {"F", "Font", 2},     {"Im", "XObject", 0},
    {"CS", "ColorSpace", 4}, {"CsIm", "ColorSpace", 4}, {"Sh", "Shading", 6}, {"Pt", "Pattern", 7},
};

// The name of a family whose space is no PDF value of its own.
const char* FamilyName(std::int32_t family)
{
    switch (family) {
    case HighlevelContent::ColorFamily_DeviceGray:
        return "DeviceGray";
    case HighlevelContent::ColorFamily_DeviceRGB:
        return "DeviceRGB";
    case HighlevelContent::ColorFamily_DeviceCMYK:
        return "DeviceCMYK";
    case HighlevelContent::ColorFamily_Pattern:
        return "Pattern";
    // Null makes AddColorSpace fail its check: a space of any other family must bring a value of
    // its own.
    default:
        return nullptr;
    }
}

} // namespace

CPdfResourceNameCreator::CPdfResourceNameCreator()
{
    // NextUnheldName increments before use, so the first number tried is 0, as in "F0".
    for (std::int32_t& counter : m_counters)
        counter = -1;
}

CPdfResourceNameCreator::~CPdfResourceNameCreator() = default;

void CPdfResourceNameCreator::SetResources(AutoTypified::IResourceDict* resources)
{
    m_resources = Tsl::CPtr<AutoTypified::IResourceDict>(resources);
    for (std::int32_t& counter : m_counters)
        counter = -1;
    m_attached = true;
    // Names hold in the dictionary they were given for: objects named before
    // are looked up again in the new one.
    m_colourSpaces.clear();
    m_imageColourSpaces.Clear();
    m_patterns.Clear();
    m_images.Clear();
    m_shadings.Clear();
    m_fonts.clear();
    // A record is bound to the document it was made with, and the new dictionary may belong to
    // another; RecordFor makes the next one when it is needed.
    for (std::unique_ptr<CResourceValueRecord>& record : m_records)
        record.reset();
}

// Both are emptied together, since ByHash holds indices into Named that would otherwise point past
// its end.
void CPdfResourceNameCreator::CNamedValues::Clear()
{
    Named.RemoveAll();
    ByHash.clear();
}

// The record stays owned by m_records and lives until the next SetResources. Without a document
// there is none, and callers then name and store values without a search for alike ones.
CResourceValueRecord* CPdfResourceNameCreator::RecordFor(std::int32_t kind)
{
    std::unique_ptr<CResourceValueRecord>& record = m_records[Kinds[kind].record];
    if (!record) {
        CDocument* document = Resources().GetDocument();
        if (!document)
            return nullptr;
        record = std::make_unique<CResourceValueRecord>(*document);
    }
    return record.get();
}

Tsl::CPtr<AutoTypified::IResourceDict> CPdfResourceNameCreator::GetResources()
{
    return m_resources;
}

// A null dictionary casts to null, so it fails the check just as one of a foreign class does.
AutoTypified::CTypifiedItem& CPdfResourceNameCreator::Resources() const
{
    auto* item = dynamic_cast<AutoTypified::CTypifiedItem*>(m_resources.Get());
    TSL_CHECK_INTERNAL(item != nullptr);
    return *item;
}

// Stores nothing, but the counter moves on, so two calls in a row give different names even while
// the first is not yet entered.
Tsl::CString CPdfResourceNameCreator::CreateName(std::int32_t kind)
{
    TSL_CHECK_INTERNAL(kind >= 0 && kind < KindCount && m_attached);
    const AutoTypified::CTypifiedItem& resources = Resources();
    Tsl::CPtr<CPdfValue> map = resources.ResolveKey(Kinds[kind].subdictionary);
    const Tsl::CString name = NextUnheldName(kind, ContentValues::Dictionary(map));
    // The caller may enter a value under it.
    if (CResourceValueRecord* record = RecordFor(kind))
        record->Expect(name);
    return name;
}

// The counter is not wound back, so the number of an entry taken away is not used again before
// SetResources. With a fresh counter and a Font sub-dictionary that holds F0 and F1, the loop
// passes 0 and 1 and returns F2; the next call begins at F3.
Tsl::CString CPdfResourceNameCreator::NextUnheldName(std::int32_t kind, const CPdfDictionary* entries)
{
    for (;;) {
        const Tsl::CString name(std::string(Kinds[kind].prefix) + std::to_string(++m_counters[kind]));
        if (!entries || !entries->HasKey(name))
            return name;
    }
}

// Shares by value where AddColorSpace goes by identity first: two separate but equal objects get
// one name. The search covers the whole ColorSpace sub-dictionary, so the name returned may be one
// with the CS prefix.
Tsl::CString CPdfResourceNameCreator::AddImageColorSpace(AutoTypified::IColourSpace* colorSpace)
{
    TSL_CHECK_INTERNAL(colorSpace != nullptr && m_attached);
    Tsl::CPtr<CPdfValue> value = Resources().GetObjectManager().ColourSpaceToValue(colorSpace);
    TSL_CHECK_INTERNAL(value != nullptr);
    return AddValue(ResourceNameImageColorSpace, m_imageColourSpaces, value);
}

Tsl::CString CPdfResourceNameCreator::AddPattern(AutoTypified::IPatternDict* pattern)
{
    TSL_CHECK_INTERNAL(pattern != nullptr);
    return AddObject(ResourceNamePattern, m_patterns, pattern);
}

// A space seen before is found by its address, and its name is returned without converting or
// storing it again. Another object with an equal value misses the table but can still get the same
// name through the record in EnterValue.
Tsl::CString CPdfResourceNameCreator::AddColorSpace(HighlevelContent::IColorSpace* colorSpace)
{
    TSL_CHECK_INTERNAL(colorSpace != nullptr && m_attached);
    if (const auto found = m_colourSpaces.find(colorSpace); found != m_colourSpaces.end())
        return found->second.Name;
    AutoTypified::CTypifiedItem& resources = Resources();
    // The PDF value the space was made from; the device spaces and the
    // Pattern space are their family's name.
    Tsl::CPtr<CPdfValue> value;
    if (AutoTypified::IColourSpace* typed = colorSpace->GetColourSpaceValue())
        value = resources.GetObjectManager().ColourSpaceToValue(typed);
    else if (const char* family = FamilyName(colorSpace->GetFamily()))
        value = resources.GetObjectManager().CreateName(family);
    TSL_CHECK_INTERNAL(value != nullptr);
    const Tsl::CString name = EnterValue(ResourceNameColorSpace, value.Get());
    // The pointer kept beside the name holds the space, so its address cannot come to mean another
    // space while it is a key here.
    m_colourSpaces.emplace(colorSpace,
                           CNamedColourSpace{Tsl::CPtr<HighlevelContent::IColorSpace>(colorSpace), name});
    return name;
}

// Goes by address in the manner of AddColorSpace; the value entered is that of the font's own
// dictionary.
Tsl::CString CPdfResourceNameCreator::AddFont(PdfFonts::IPdfFont* font)
{
    TSL_CHECK_INTERNAL(font != nullptr && m_attached);
    if (const auto found = m_fonts.find(font); found != m_fonts.end())
        return found->second.Name;
    AutoTypified::ITypifiedItem* dictionary = font->GetFontDictionary();
    TSL_CHECK_INTERNAL(dictionary != nullptr);
    Tsl::CPtr<CPdfValue> value = Resources().GetValueForItem(dictionary);
    TSL_CHECK_INTERNAL(value != nullptr);
    const Tsl::CString name = EnterValue(ResourceNameFont, value.Get());
    m_fonts.emplace(font, CNamedFont{Tsl::CPtr<PdfFonts::IPdfFont>(font), name});
    return name;
}

Tsl::CString CPdfResourceNameCreator::AddImage(AutoTypified::IImageDict* image)
{
    TSL_CHECK_INTERNAL(image != nullptr);
    return AddObject(ResourceNameImage, m_images, image);
}

Tsl::CString CPdfResourceNameCreator::AddShading(AutoTypified::IShadingDict* shading)
{
    TSL_CHECK_INTERNAL(shading != nullptr);
    return AddObject(ResourceNameShading, m_shadings, shading);
}

// Without the sub-dictionary there is nothing to share, so no record is made or asked and the
// numbering has no names to avoid.
Tsl::CString CPdfResourceNameCreator::FreeNameFor(std::int32_t kind, CPdfValue* value)
{
    AutoTypified::CTypifiedItem& resources = Resources();
    Tsl::CPtr<CPdfValue> mapValue = resources.ResolveKey(Kinds[kind].subdictionary);
    const CPdfDictionary* entries = ContentValues::Dictionary(mapValue);
    // An object the resources already hold, or one that paints alike, keeps
    // the name they give it.
    CResourceValueRecord* record = entries ? RecordFor(kind) : nullptr;
    if (record) {
        const Tsl::CString held = record->Find(*entries, value);
        if (!held.IsEmpty())
            return held;
    }
    return NextUnheldName(kind, entries);
}

// The search leaves out `name`, as the entry would otherwise be a match for itself. If F3 paints
// like F1, F3 is taken away and F1 returned, and the caller must then write F1 in its content.
Tsl::CString CPdfResourceNameCreator::ShareEntry(const char* subdictionary, const Tsl::CString& name)
{
    TSL_CHECK_INTERNAL(subdictionary != nullptr && m_attached);
    std::int32_t kind = 0;
    while (kind < KindCount && std::strcmp(Kinds[kind].subdictionary, subdictionary) != 0)
        ++kind;
    TSL_CHECK_INTERNAL(kind < KindCount);
    AutoTypified::CTypifiedItem& resources = Resources();
    Tsl::CPtr<CPdfValue> mapValue = resources.ResolveKey(subdictionary);
    CPdfDictionary* entries = ContentValues::Dictionary(mapValue);
    CPdfValue* value = entries ? entries->Lookup(name) : nullptr;
    CResourceValueRecord* record = value ? RecordFor(kind) : nullptr;
    const Tsl::CString other = record ? record->Find(*entries, value, name) : Tsl::CString();
    if (other.IsEmpty())
        return name;
    resources.RemoveMapEntry(entries, name);
    // Must follow the removal, because Note reads the entry back: finding none, it drops the name,
    // and the record's count stays in step with the dictionary, which spares a rebuild at the next
    // search.
    record->Note(*entries, name);
    return other;
}

void CPdfResourceNameCreator::StoreEntry(std::int32_t kind, const Tsl::CString& name, CPdfValue* value)
{
    AutoTypified::CTypifiedItem& resources = Resources();
    CPdfDictionary* map = resources.GetOrCreateDictionary(Kinds[kind].subdictionary, false);
    TSL_CHECK_INTERNAL(map != nullptr);
    resources.SetMapEntry(*map, name, value);
    // The record is given the name only and looks the value up in the map, so this has to come
    // after SetMapEntry.
    if (CResourceValueRecord* record = RecordFor(kind))
        record->Note(*map, name);
}

// When the name is one already held, the new value replaces the alike one under it, and content
// that uses the name goes on painting the same.
Tsl::CString CPdfResourceNameCreator::EnterValue(std::int32_t kind, CPdfValue* value)
{
    const Tsl::CString name = FreeNameFor(kind, value);
    StoreEntry(kind, name, value);
    return name;
}

Tsl::CString CPdfResourceNameCreator::AddObject(std::int32_t kind, CNamedValues& named,
                                                AutoTypified::ITypifiedItem* item)
{
    TSL_CHECK_INTERNAL(m_attached);
    Tsl::CPtr<CPdfValue> value = Resources().GetValueForItem(item);
    TSL_CHECK_INTERNAL(value != nullptr);
    return AddValue(kind, named, value);
}

Tsl::CString CPdfResourceNameCreator::AddValue(std::int32_t kind, CNamedValues& named,
                                               const Tsl::CPtr<CPdfValue>& value)
{
    const std::uint32_t hash = value->GetHashCode();
    // The reference stays good through EnterValue below, which does not touch ByHash.
    std::vector<std::size_t>& candidates = named.ByHash[hash];
    for (const std::size_t i : candidates) {
        // The hash only picks candidates; different values with one hash stand side by side in the
        // bucket under names of their own.
        if (named.Named[i].Value->IsEqual(value.Get())) {
            // Stored again, as every call stores it.
            StoreEntry(kind, named.Named[i].Name, value.Get());
            return named.Named[i].Name;
        }
    }
    const Tsl::CString name = EnterValue(kind, value.Get());
    // The index the value is about to get, so the size is read before Add: 0 for the first value
    // of a table.
    candidates.push_back(named.Named.GetSize());
    named.Named.Add(CNamedValue{value, name});
    return name;
}

void RegisterResourceNameCreatorClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CPdfResourceNameCreator>(ResourceNameCreatorClassName, type);
}

} // namespace Quillon
