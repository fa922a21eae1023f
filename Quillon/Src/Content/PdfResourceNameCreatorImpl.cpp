#include "Content/PdfResourceNameCreatorImpl.h"

#include "Base/QuillonMessages.h"
#include "Content/ContentValues.h"
#include "Typified.ResourceDict.h"
#include "Typified/TypifiedItem.h"

#include <string>

namespace Quillon {

namespace {

struct TKind {
    const char* prefix;
    const char* subdictionary;
};

constexpr TKind Kinds[CPdfResourceNameCreator::KindCount] = {
    {"Fm", "XObject"}, {"ExtGs", "ExtGState"}, {"F", "Font"},  {"Im", "XObject"},
    {"CS", "ColorSpace"}, {"CsIm", "ColorSpace"}, {"Sh", "Shading"}, {"Pt", "Pattern"},
};

[[noreturn]] void WaitsForTypedClass()
{
    // Patterns, shadings, images, fonts and high-level colour spaces are named
    // through their typed classes, which this build does not have yet.
    Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
}

} // namespace

CPdfResourceNameCreator::CPdfResourceNameCreator()
{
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
}

Tsl::CPtr<AutoTypified::IResourceDict> CPdfResourceNameCreator::GetResources()
{
    return m_resources;
}

AutoTypified::CTypifiedItem& CPdfResourceNameCreator::Resources() const
{
    auto* item = dynamic_cast<AutoTypified::CTypifiedItem*>(m_resources.Get());
    TSL_CHECK_INTERNAL(item != nullptr);
    return *item;
}

Tsl::CString CPdfResourceNameCreator::CreateName(std::int32_t kind)
{
    TSL_CHECK_INTERNAL(kind >= 0 && kind < KindCount && m_attached);
    const AutoTypified::CTypifiedItem& resources = Resources();
    Tsl::CPtr<CPdfValue> map = resources.ResolveKey(Kinds[kind].subdictionary);
    const CPdfDictionary* entries = ContentValues::Dictionary(map);
    for (;;) {
        const Tsl::CString name(std::string(Kinds[kind].prefix) + std::to_string(++m_counters[kind]));
        if (!entries || !entries->HasKey(name))
            return name;
    }
}

std::int32_t CPdfResourceNameCreator::NumberOf(Tsl::CArray<Tsl::CPtr<CPdfValue>>& seen, CPdfValue* value)
{
    const std::uint32_t hash = value->GetHashCode();
    for (std::size_t i = 0; i < seen.GetSize(); ++i) {
        if (seen[i]->GetHashCode() == hash && seen[i]->IsEqual(value))
            return static_cast<std::int32_t>(i);
    }
    seen.Add(Tsl::CPtr<CPdfValue>(value));
    return static_cast<std::int32_t>(seen.GetSize() - 1);
}

Tsl::CString CPdfResourceNameCreator::AddImageColorSpace(AutoTypified::IColourSpace* colorSpace)
{
    TSL_CHECK_INTERNAL(colorSpace != nullptr && m_attached);
    AutoTypified::CTypifiedItem& resources = Resources();
    Tsl::CPtr<CPdfValue> value = resources.GetObjectManager().ColourSpaceToValue(colorSpace);
    TSL_CHECK_INTERNAL(value != nullptr);
    const Tsl::CString name("CsIm" + std::to_string(NumberOf(m_imageColourSpaces, value.Get())));
    CPdfDictionary* map = resources.GetOrCreateDictionary("ColorSpace", false);
    TSL_CHECK_INTERNAL(map != nullptr);
    resources.SetMapEntry(*map, name, value.Get());
    return name;
}

Tsl::CString CPdfResourceNameCreator::AddPattern(AutoTypified::IPatternDict* pattern)
{
    TSL_CHECK_INTERNAL(pattern != nullptr);
    WaitsForTypedClass();
}

Tsl::CString CPdfResourceNameCreator::AddColorSpace(HighlevelContent::IColorSpace* colorSpace)
{
    TSL_CHECK_INTERNAL(colorSpace != nullptr);
    WaitsForTypedClass();
}

Tsl::CString CPdfResourceNameCreator::AddFont(PdfFonts::IPdfFont* font)
{
    TSL_CHECK_INTERNAL(font != nullptr);
    WaitsForTypedClass();
}

Tsl::CString CPdfResourceNameCreator::AddImage(AutoTypified::IImageDict* image)
{
    TSL_CHECK_INTERNAL(image != nullptr);
    WaitsForTypedClass();
}

Tsl::CString CPdfResourceNameCreator::AddShading(AutoTypified::IShadingDict* shading)
{
    TSL_CHECK_INTERNAL(shading != nullptr);
    WaitsForTypedClass();
}

void RegisterResourceNameCreatorClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CPdfResourceNameCreator>(ResourceNameCreatorClassName, type);
}

} // namespace Quillon
