// The form item, kind 64: a form XObject invoked by its resource name.
#pragma once

#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Quillon/HighlevelTextRuns.h"

namespace HighlevelContent {

class CFormItem final : public CContentItem<IFormItem> {
public:
    // An empty name; the maker calls Initialize and sets the name.
    CFormItem() = default;
    ~CFormItem() override;

    std::int32_t GetType() override { return ContentItemKind_Form; }
    // Four points (0, 0): the item does not know the form's extent.
    Quillon::CPdfQuadrilateral GetBoundingQuad() override { return Quillon::CPdfQuadrilateral(); }
    // Another form item with the same name (case-sensitive).
    bool IsSameAs(IContentItem* other) override;
    Tsl::CPtr<IContentItem> Clone() override;
    IFormItem* AsForm() override { return this; }

    Tsl::CString GetFormName() override { return m_formName; }
    void SetFormName(const Tsl::CString& name) override
    {
        m_formName = name;
        MarkEdited();
    }

    void Serialize(Tsl::CArchive& archive) override;

private:
    Tsl::CString m_formName;
};

} // namespace HighlevelContent
