/*
 * Compares, copies and archives a form item, whose own data beyond the shared base is just the
 * resource name. Clone and Serialize handle the base part first and then the name, while IsSameAs
 * looks at the kind and the name alone.
 */
#include "Highlevel/FormItem.h"

#include "Tsl/Archive.h"

namespace HighlevelContent {

IFormItem::~IFormItem() = default;

CFormItem::~CFormItem() = default;

bool CFormItem::IsSameAs(IContentItem* other)
{
    if (!other || other->GetType() != ContentItemKind_Form)
        return false;
    const Tsl::CString name = other->AsForm()->GetFormName();
    return name.GetLength() == m_formName.GetLength() && name == m_formName;
}

Tsl::CPtr<IContentItem> CFormItem::Clone()
{
    Tsl::CPtr<CFormItem> copy(new CFormItem());
    copy->CopyBaseFrom(*this);
    copy->m_formName = m_formName;
    return Tsl::CPtr<IContentItem>(copy.Get());
}

void CFormItem::Serialize(Tsl::CArchive& archive)
{
    // The base comes first in both directions; changing the order would make stored archives
    // unreadable.
    SerializeBase(archive);
    if (archive.IsStoring())
        archive << m_formName;
    else
        archive >> m_formName;
}

} // namespace HighlevelContent
