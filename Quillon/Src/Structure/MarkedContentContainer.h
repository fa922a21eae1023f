// The marked-content constructs that enclose a high-level item: one entry
// per open BMC/BDC sequence or preceding MP/DP point, held outermost first
// in a stack that also names the StructParents key of the form XObject whose
// content held the item.
#pragma once

#include "Base/EditStamp.h"
#include "Quillon/HighlevelContent.h"
#include "Tsl/Array.h"
#include "Tsl/Registry.h"

namespace HighlevelContent {

class CMarkedContentItem final : public IMarkedContentItem, public Quillon::IEditStamped {
public:
    CMarkedContentItem() = default;
    // Keeps a deep copy of the properties.
    CMarkedContentItem(const Tsl::CString& tag, const Quillon::IPdfValue* properties, bool point);

    Tsl::CString GetTag() override { return m_tag; }
    void SetTag(const Tsl::CString& tag) override
    {
        m_tag = tag;
        m_edits.Touch();
    }
    void SetMCID(std::int32_t mcid) override;
    std::int32_t GetMCID() override;
    Tsl::CPtr<Quillon::IPdfValue> GetProperties() override { return std::as_const(*this).GetProperties(); }
    Tsl::CPtr<Quillon::IPdfValue> GetProperties() const override { return m_properties; }
    void SetProperties(Quillon::IPdfValue* properties) override
    {
        m_properties = properties;
        m_edits.Touch();
    }
    bool IsPoint() override { return m_point; }
    void SetPoint(bool point) override
    {
        m_point = point;
        m_edits.Touch();
    }
    bool IsEqual(IMarkedContentItem* other) override;
    Tsl::CPtr<IMarkedContentItem> Clone() override;
    void Serialize(Tsl::CArchive& archive) override;

    // Every setter takes a new stamp (SetMCID only when the MCID changes).
    std::int64_t GetEditStamp() const noexcept override { return m_edits.Get(); }

private:
    Tsl::CString m_tag;
    Tsl::CPtr<Quillon::IPdfValue> m_properties;
    bool m_point = false;
    Quillon::CEditStamp m_edits;
};

class CMarkedContentItems final : public IMarkedContentItems, public Quillon::IEditStamped {
public:
    CMarkedContentItems() = default;
    // The other stack's form key and a copy of each of its entries.
    explicit CMarkedContentItems(IMarkedContentItems& other);

    std::int32_t GetSize() const override { return static_cast<std::int32_t>(m_entries.GetSize()); }
    IMarkedContentItem* GetAt(std::int32_t index) const override;
    std::int32_t GetFormStructParents() override { return m_formKey; }
    void SetFormStructParents(std::int32_t key) override
    {
        if (key != m_formKey)
            m_edits.Touch();
        m_formKey = key;
    }
    void InsertArrayAt(IMarkedContentItems* other, std::int32_t index) override;
    void InsertAt(Tsl::CPtr<IMarkedContentItem> entry, std::int32_t index) override;
    void DeleteAt(std::int32_t index) override;
    void DeleteAll() override;
    bool IsEqual(IMarkedContentItems* other) override;
    Tsl::CPtr<IMarkedContentItems> Clone() override;
    void Serialize(Tsl::CArchive& archive) override;

    // The latest change of the stack or of one of its entries.
    std::int64_t GetEditStamp() const noexcept override;

private:
    std::int32_t m_formKey = -1;
    Tsl::CArray<Tsl::CPtr<IMarkedContentItem>> m_entries;
    Quillon::CEditStamp m_edits;
};

// The one-byte flags of the archive forms of the high-level content: 0 or 1;
// any other byte read is the archive error.
void SerializeFlag(Tsl::CArchive& archive, bool& flag);

void RegisterMarkedContentClasses(Tsl::CRegistrationType type);

} // namespace HighlevelContent
