// An object stream being filled by a writer: its own stored object and the
// stored objects packed into it, in packing order.
#pragma once

#include "Writer/PdfWriterInterfaces.h"
#include "Quillon/Export.h"
#include "Base/PdfTypes.h"
#include "Tsl/Array.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Quillon {

class CPdfDictionary;
class CPdfStoredDocument;
class CPdfStoredObject;

class QUILLON_API CPdfStoredPackage final : public IPdfStoredEntity {
public:
    // A package holds at most this many objects; the writer opens another
    // one when it is full.
    static constexpr std::int32_t MaxMembers = 200;

    // The stored object of the object stream must be given; the dictionary
    // is its value.
    CPdfStoredPackage(CPdfStoredDocument* storedDocument, CPdfStoredObject* streamObject, CPdfDictionary* dictionary);

    TKind GetKind() const override { return KindPackage; }
    CPdfStoredDocument* GetStoredDocument() const noexcept { return m_storedDocument; }
    CPdfStoredObject& GetStreamObject() const;
    CPdfDictionary* GetDictionary() const noexcept { return m_dictionary; }

    // Returns the member's index, from 0.
    std::int32_t Add(CPdfStoredObject* member);
    std::int32_t GetCount() const noexcept { return m_count; }
    // Internal error once the members are dropped.
    CPdfStoredObject* GetAt(std::int32_t index) const;
    // The text of the member's value, written already as the package writes
    // it (a value of the source file written from its tokens), or none.
    void SetMemberText(std::int32_t index, const std::vector<BYTE>& text);
    // Empty for a member whose value is written when the package is.
    std::basic_string_view<BYTE> GetMemberText(std::int32_t index) const;
    // Whether every member has its text, and then all of them one after the
    // other, in the order of the members.
    bool HasEveryMemberText() const noexcept { return m_count > 0 && m_textCount == m_count; }
    std::basic_string_view<BYTE> GetMemberTexts() const noexcept { return {m_texts.data(), m_texts.size()}; }
    // Lets the texts go once the package's data is made: its members are
    // written from their sources again should the data be made once more.
    void DropMemberTexts();
    // Lets the members go once the package is written; the count stays.
    void DropMembers();
    bool IsFull() const noexcept { return GetCount() >= MaxMembers; }

private:
    ~CPdfStoredPackage() override;

    CPdfStoredDocument* m_storedDocument;
    Tsl::CPtr<CPdfStoredObject> m_streamObject;
    CPdfDictionary* m_dictionary;
    Tsl::CArray<Tsl::CPtr<CPdfStoredObject>> m_members;
    // The members' texts one after the other, and where each one's ends
    // (that of the one before for a member without text).
    std::vector<BYTE> m_texts;
    std::vector<std::size_t> m_textEnds;
    std::int32_t m_count = 0;
    // The members whose text is set.
    std::int32_t m_textCount = 0;
};

} // namespace Quillon
