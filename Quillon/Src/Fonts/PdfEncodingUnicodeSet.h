// The two-byte encodings of created fonts over a character collection: which Unicode
// characters each can show and the CID of each. Built once per process and shared.
#pragma once

#include "Tsl/Object.h"
#include "Tsl/String.h"
#include "Tsl/Registry.h"
#include "Tsl/UnicodeSet.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace Quillon {
class IPdfCMap;
}

namespace PdfFonts {

inline constexpr char16_t EncodingUnicodeSetStorageClassName[] = u"PdfFonts.CPdfEncodingUnicodeSetStorage";

class CPdfEncodingUnicodeSet : public virtual Tsl::IObject {
public:
    // Ids 2 to 9; any other is an internal error. Builds the collection's characters from
    // its CMaps, which the process-wide CMap cache gives (their errors pass on).
    explicit CPdfEncodingUnicodeSet(std::int32_t encodingId);

    virtual Tsl::CString GetRegistry() const { return m_registry; }
    virtual Tsl::CString GetOrdering() const { return m_ordering; }
    virtual std::int32_t GetSupplement() const { return m_supplement; }

    std::int32_t GetEncodingId() const noexcept { return m_encodingId; }
    const Tsl::CUnicodeSet& GetCharacters() const noexcept { return m_characters; }
    // The CID of the character in the vertical or horizontal UCS2 CMap; -1 when it has none.
    std::int32_t GetCIDForCharacter(char16_t character, bool vertical) const;

protected:
    ~CPdfEncodingUnicodeSet() override = default;

private:
    void FillCharacters();

    std::int32_t m_encodingId;
    Tsl::CUnicodeSet m_characters;
    Quillon::IPdfCMap* m_collectionCMap = nullptr; // the CMap cache's, kept for the process
    Quillon::IPdfCMap* m_horizontalCMap = nullptr;
    Quillon::IPdfCMap* m_verticalCMap = nullptr;
    Tsl::CString m_registry;
    Tsl::CString m_ordering;
    std::int32_t m_supplement = 0;
};

class CPdfEncodingUnicodeSetStorage : public virtual Tsl::IObject {
public:
    // The one storage of the process, made on first use.
    static Tsl::CPtr<CPdfEncodingUnicodeSetStorage> GetInstance();

    // The set of the id, made on first request and kept for the process; null for ids 0
    // and 1. The id -1 is an internal error.
    CPdfEncodingUnicodeSet* GetUnicodeSet(std::int32_t encodingId);

protected:
    CPdfEncodingUnicodeSetStorage() = default;
    ~CPdfEncodingUnicodeSetStorage() override = default;

private:
    std::mutex m_lock;
    std::map<std::int32_t, Tsl::CPtr<CPdfEncodingUnicodeSet>> m_sets;
};

void RegisterEncodingUnicodeSetClasses(Tsl::CRegistrationType type);

} // namespace PdfFonts
