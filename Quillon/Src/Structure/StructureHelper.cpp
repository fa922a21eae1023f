#include "Structure/StructureHelper.h"

#include "Base/QuillonMessages.h"
#include "Structure/ParentTree.h"
#include "Typified.StructureTreeRootDict.h"
#include "Tsl/Exception.h"

namespace HighlevelContent {

namespace {
[[noreturn]] void NotBuilt()
{
    Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
}
} // namespace

CStructureHelper::CStructureHelper(IContent* content) : m_document(nullptr), m_content(content)
{
    if (!content)
        TSL_INTERNAL_ERROR();
}

CStructureHelper::~CStructureHelper() = default;

void CStructureHelper::OnInsert(IContentItem*, int) { NotBuilt(); }
void CStructureHelper::OnReplace(IContentItem*, int) { NotBuilt(); }
void CStructureHelper::OnInsertArray(const Tsl::CArray<Tsl::CPtr<IContentItem>>&, int) { NotBuilt(); }
void CStructureHelper::OnReplaceRange(int, int, const Tsl::CPtr<IContentItem>&) { NotBuilt(); }
void CStructureHelper::OnDelete(int) { NotBuilt(); }
bool CStructureHelper::SaveItemState(IContentItem*, CStructureUndoRecord&) { NotBuilt(); }
void CStructureHelper::RestoreItemState(const CStructureUndoRecord&) { NotBuilt(); }
void CStructureHelper::SetElementIds(bool) { NotBuilt(); }
void CStructureHelper::SetElementsPage(const Tsl::CPtr<Quillon::AutoTypified::IPageObject>&) { NotBuilt(); }
void CStructureHelper::SetActualText(IContentItem*, const Tsl::CUnicodeString&) { NotBuilt(); }
void CStructureHelper::CheckItemElements() { NotBuilt(); }
void CStructureHelper::GetStructureText(Tsl::CUnicodeString&) { NotBuilt(); }
void CStructureHelper::RemoveElements() { NotBuilt(); }
int CStructureHelper::GetItemMcid(IContentItem*) { NotBuilt(); }
void CStructureHelper::SetItemMcid(IContentItem*, int) { NotBuilt(); }
void CStructureHelper::ResetItemMarkedContent(IContentItem*) { NotBuilt(); }
Tsl::CPtr<IStructureElement> CStructureHelper::FindItemElement(IContentItem*) { NotBuilt(); }
Tsl::CPtr<CParentTree> CStructureHelper::CreateItemParentTree(IContentItem*) { NotBuilt(); }
Tsl::CPtr<Quillon::AutoTypified::IStructureTreeRootDict> CStructureHelper::GetStructTreeRoot() { NotBuilt(); }
Tsl::CPtr<CParentTree> CStructureHelper::CreateParentTree() { NotBuilt(); }
IStructureElement* CStructureHelper::GetRootElement() { NotBuilt(); }
int CStructureHelper::GetOrAssignStructParents() { NotBuilt(); }
Tsl::CPtr<IStructureElement> CStructureHelper::FindPrecedingElement(int) { NotBuilt(); }
std::pair<Tsl::CPtr<IStructureElement>, bool> CStructureHelper::FindInsertionParent(int) { NotBuilt(); }
int CStructureHelper::FindMarkedContentIdChild(IStructureElement*, int) { NotBuilt(); }
bool CStructureHelper::IsOnlyHolderOfMcid(int) { NotBuilt(); }
std::pair<bool, Tsl::CPtr<IStructureElement>>
CStructureHelper::FollowPath(IStructureElement*, const Tsl::CArray<Tsl::CPtr<IStructureElement>>&)
{
    NotBuilt();
}
int CStructureHelper::GetCommonDepth(const Tsl::CArray<Tsl::CPtr<IStructureElement>>&,
                                     const Tsl::CArray<Tsl::CPtr<IStructureElement>>&)
{
    NotBuilt();
}
int CStructureHelper::GetGraftIndex(const Tsl::CArray<Tsl::CPtr<IStructureElement>>&, int, bool) { NotBuilt(); }
Tsl::CPtr<IStructureElement> CStructureHelper::GraftElement(IStructureElement*, IStructureElement*, bool)
{
    NotBuilt();
}
void CStructureHelper::DetachElement(IStructureElement*) { NotBuilt(); }
void CStructureHelper::AddActualTextSequence(IContentItem*, const Tsl::CUnicodeString&) { NotBuilt(); }
Tsl::CUnicodeString CStructureHelper::DescribeItem(IContentItem*) { NotBuilt(); }

} // namespace HighlevelContent
