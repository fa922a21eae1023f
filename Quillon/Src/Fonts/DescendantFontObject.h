// The font-level view of a CIDFont dictionary, the descendant of a Type 0
// font ("Varnet.IDescendantFontObject"): the base font name kept in step
// with the descriptor's /FontName, the descriptor and the CIDSystemInfo, the
// default widths with the defaults of the PDF format, the /W and /W2 arrays
// read into and written from width records, and /CIDToGIDMap. The object
// holds no copy of any value: it forwards to its dictionary.
#pragma once

#include "Fonts/CidFontWidthWriter.h"

#include "Quillon/TypifiedValues.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Quillon::AutoTypified {
class ICIDFontDict;
class ICIDSystemInfoDict;
class IFontDescriptorDict;
}

namespace Quillon {

class IDescendantFontObject : public virtual Tsl::IObject {
public:
    using CWidthRecord = PdfFonts::CCidFontWidthWriter::CWidthRecord;

    // Binds the dictionary; allowed once, with a non-null dictionary.
    virtual void Attach(AutoTypified::ICIDFontDict* dictionary) = 0;
    virtual Tsl::CString GetBaseFont() = 0;
    // Blanks become "_"; the descriptor, when there is one, gets the same
    // /FontName.
    virtual void SetBaseFont(const Tsl::CString& name) = 0;
    virtual Tsl::CPtr<AutoTypified::ICIDSystemInfoDict> GetCIDSystemInfo() = 0;
    virtual Tsl::CPtr<AutoTypified::ICIDSystemInfoDict> GetOrCreateCIDSystemInfo(bool indirect) = 0;
    virtual Tsl::CPtr<AutoTypified::IFontDescriptorDict> GetFontDescriptor() = 0;
    // A new descriptor gets the base font as its /FontName.
    virtual Tsl::CPtr<AutoTypified::IFontDescriptorDict> GetOrCreateFontDescriptor(bool indirect) = 0;
    // The base font takes the descriptor's name; a null descriptor is an
    // internal error.
    virtual void SetFontDescriptor(AutoTypified::IFontDescriptorDict* descriptor) = 0;
    // /DW; 1000 when absent.
    virtual std::int64_t GetDW() = 0;
    virtual void SetDW(std::int32_t width) = 0;
    // The records of /W in array order (emptied first). False when the array
    // is malformed; the records read before the fault stay. Reading changes
    // nothing.
    virtual bool ReadW(Tsl::CArray<CWidthRecord>& records) = 0;
    // Replaces /W by the records, which must be sorted by increasing first
    // CID (an internal error otherwise); no records leave /W absent.
    virtual void WriteW(const Tsl::CArray<CWidthRecord>& records) = 0;
    // /DW2 as (vy, advance positive downwards); (880, 1000) when absent or
    // shorter than two elements.
    virtual void GetDW2(std::int32_t& vy, std::int32_t& advance) = 0;
    // Writes /DW2 [vy -advance].
    virtual void SetDW2(std::int32_t vy, std::int32_t advance) = 0;
    virtual bool ReadW2(Tsl::CArray<CWidthRecord>& records) = 0;
    virtual void WriteW2(const Tsl::CArray<CWidthRecord>& records) = 0;
    // Null when /CIDToGIDMap is absent or a name.
    virtual Tsl::CPtr<AutoTypified::ITypifiedStream> GetCIDToGIDMapStream() = 0;
    virtual Tsl::CPtr<AutoTypified::ITypifiedStream> GetOrCreateCIDToGIDMapStream() = 0;
    virtual void SetCIDToGIDMapIdentity() = 0;
};

class CDescendantFontObject final : public IDescendantFontObject {
public:
    CDescendantFontObject() = default;

    void Attach(AutoTypified::ICIDFontDict* dictionary) override;
    Tsl::CString GetBaseFont() override;
    void SetBaseFont(const Tsl::CString& name) override;
    Tsl::CPtr<AutoTypified::ICIDSystemInfoDict> GetCIDSystemInfo() override;
    Tsl::CPtr<AutoTypified::ICIDSystemInfoDict> GetOrCreateCIDSystemInfo(bool indirect) override;
    Tsl::CPtr<AutoTypified::IFontDescriptorDict> GetFontDescriptor() override;
    Tsl::CPtr<AutoTypified::IFontDescriptorDict> GetOrCreateFontDescriptor(bool indirect) override;
    void SetFontDescriptor(AutoTypified::IFontDescriptorDict* descriptor) override;
    std::int64_t GetDW() override;
    void SetDW(std::int32_t width) override;
    bool ReadW(Tsl::CArray<CWidthRecord>& records) override;
    void WriteW(const Tsl::CArray<CWidthRecord>& records) override;
    void GetDW2(std::int32_t& vy, std::int32_t& advance) override;
    void SetDW2(std::int32_t vy, std::int32_t advance) override;
    bool ReadW2(Tsl::CArray<CWidthRecord>& records) override;
    void WriteW2(const Tsl::CArray<CWidthRecord>& records) override;
    Tsl::CPtr<AutoTypified::ITypifiedStream> GetCIDToGIDMapStream() override;
    Tsl::CPtr<AutoTypified::ITypifiedStream> GetOrCreateCIDToGIDMapStream() override;
    void SetCIDToGIDMapIdentity() override;

    // A new object attached to the dictionary, made without the registry.
    static Tsl::CPtr<IDescendantFontObject> Create(AutoTypified::ICIDFontDict* dictionary);

private:
    ~CDescendantFontObject() override;
    AutoTypified::ICIDFontDict& Dictionary();
    bool ReadMetrics(bool vertical, Tsl::CArray<CWidthRecord>& records);
    void WriteMetrics(bool vertical, const Tsl::CArray<CWidthRecord>& records);

    Tsl::CPtr<AutoTypified::ICIDFontDict> m_dictionary;
};

void RegisterDescendantFontClasses(Tsl::CRegistrationType type);

} // namespace Quillon
