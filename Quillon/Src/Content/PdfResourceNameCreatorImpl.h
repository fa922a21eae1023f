// The creator of resource names for content being written: the next free
// name of a kind in one resources dictionary, and names for objects entered
// into it.
#pragma once

#include "Quillon/ContentItems.h"
#include "Tsl/Array.h"
#include "Tsl/Registry.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Quillon {

class CPdfDictionary;
class CPdfValue;
class CResourceValueRecord;

namespace AutoTypified {
class CTypifiedItem;
class ITypifiedItem;
} // namespace AutoTypified

class CPdfResourceNameCreator final : public IPdfResourceNameCreator {
public:
    static constexpr std::int32_t KindCount = 8;

    CPdfResourceNameCreator();

    void SetResources(AutoTypified::IResourceDict* resources) override;
    Tsl::CPtr<AutoTypified::IResourceDict> GetResources() override;
    Tsl::CString CreateName(std::int32_t kind) override;
    Tsl::CString AddPattern(AutoTypified::IPatternDict* pattern) override;
    Tsl::CString AddColorSpace(HighlevelContent::IColorSpace* colorSpace) override;
    Tsl::CString AddImageColorSpace(AutoTypified::IColourSpace* colorSpace) override;
    Tsl::CString AddFont(PdfFonts::IPdfFont* font) override;
    Tsl::CString AddImage(AutoTypified::IImageDict* image) override;
    Tsl::CString AddShading(AutoTypified::IShadingDict* shading) override;
    // For a value another entered under a name CreateName gave, in the
    // named sub-dictionary ("XObject", "ExtGState", "ColorSpace"...): the
    // name of another entry that paints alike, the entry under `name` then
    // taken away; else `name`.
    Tsl::CString ShareEntry(const char* subdictionary, const Tsl::CString& name);

private:
    ~CPdfResourceNameCreator() override;
    AutoTypified::CTypifiedItem& Resources() const;

    // An object named before, with its name.
    struct CNamedValue {
        Tsl::CPtr<CPdfValue> Value;
        Tsl::CString Name;
    };
    // Objects named before, and their indices by hash.
    struct CNamedValues {
        Tsl::CArray<CNamedValue> Named;
        std::unordered_map<std::uint32_t, std::vector<std::size_t>> ByHash;
        void Clear();
    };
    struct CNamedFont {
        Tsl::CPtr<PdfFonts::IPdfFont> Font;
        Tsl::CString Name;
    };
    struct CNamedColourSpace {
        Tsl::CPtr<HighlevelContent::IColorSpace> Space;
        Tsl::CString Name;
    };
    // The name the resources already give to this value or to one that
    // paints alike (ResourceValueSharing); else the next name of the kind
    // that they do not hold.
    Tsl::CString FreeNameFor(std::int32_t kind, CPdfValue* value);
    // The kind's prefix and its next number, the first such name that the
    // entries (the kind's subdictionary, null for none) do not hold: a name
    // that another object holds is never taken over, since the resources
    // may be shared with other pages or forms.
    Tsl::CString NextUnheldName(std::int32_t kind, const CPdfDictionary* entries);
    void StoreEntry(std::int32_t kind, const Tsl::CString& name, CPdfValue* value);
    // The value stored under the name FreeNameFor gives it.
    Tsl::CString EnterValue(std::int32_t kind, CPdfValue* value);
    // Equal objects share one name; the object is stored under it each time.
    Tsl::CString AddObject(std::int32_t kind, CNamedValues& named, AutoTypified::ITypifiedItem* item);
    Tsl::CString AddValue(std::int32_t kind, CNamedValues& named, const Tsl::CPtr<CPdfValue>& value);
    // The record of the values of the kind's sub-dictionary, made at its
    // first use in the attached dictionary.
    CResourceValueRecord* RecordFor(std::int32_t kind);

    Tsl::CPtr<AutoTypified::IResourceDict> m_resources;
    std::int32_t m_counters[KindCount];
    bool m_attached = false;
    // The tables below hold for the attached dictionary only.
    CNamedValues m_imageColourSpaces;
    CNamedValues m_patterns;
    CNamedValues m_images;
    CNamedValues m_shadings;
    // By identity; a space's value is stored when it is first named.
    std::unordered_map<const HighlevelContent::IColorSpace*, CNamedColourSpace> m_colourSpaces;
    // By identity; a font's dictionary is stored when it is first named.
    std::unordered_map<const PdfFonts::IPdfFont*, CNamedFont> m_fonts;
    // One a sub-dictionary, kinds that share one sharing its record.
    std::unique_ptr<CResourceValueRecord> m_records[KindCount];
};

void RegisterResourceNameCreatorClass(Tsl::CRegistrationType type);

} // namespace Quillon
