// The moves of pages between the page trees of two documents.
#include "Documents/PageListTools.h"
#include "Documents/PdfDocumentImpl.h"
#include "Documents/PdfDocumentsOperations.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObjectImpl.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDictImpl.h"
#include "Typified/TypifiedItem.h"

namespace Quillon {

using AutoTypified::CTypifiedItem;
using AutoTypified::IPageObject;
using AutoTypified::IPageTreeItemArray;
using AutoTypified::IPageTreeNodeDict;

Tsl::CPtr<IPageObject> CPdfDocumentsOperations::ImportPage(IPageObject* page)
{
    if (!page)
        TSL_INTERNAL_ERROR();
    CTypifiedItem& sourceItem = *Tsl::CheckedCast<CTypifiedItem>(page);
    Tsl::CPtr<CPdfObject> object = sourceItem.GetBoundObject();
    if (!object)
        TSL_INTERNAL_ERROR();
    CPdfObjectsManager& objects = m_target->GetObjectsManager();
    CPdfObject* copy = objects.ImportObject(object.Get());
    if (!copy)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IPageObject> imported =
        m_target->GetTypifiedFactory()->CreateTypifiedFromObject<AutoTypified::CPageObjectImpl>(copy);
    if (!imported)
        TSL_INTERNAL_ERROR();

    // What the page inherits in the source becomes its own, with the objects
    // it names, so that it looks the same under the target's nodes.
    CPdfDictionary* sourceDictionary = sourceItem.GetDictionary();
    CPdfDictionary* copyDictionary = Tsl::CheckedCast<CTypifiedItem>(imported.Get())->GetDictionary();
    if (!sourceDictionary || !copyDictionary)
        TSL_INTERNAL_ERROR();
    for (const char* name : InheritedPageKeys) {
        const Tsl::CString key(name);
        if (sourceDictionary->HasKey(key))
            continue;
        Tsl::CPtr<CPdfValue> inherited = FindInheritedValue(*sourceDictionary, key, m_source);
        if (!inherited)
            continue;
        Tsl::CPtr<CPdfValue> value;
        objects.CopyValueFromDocument(value, inherited.Get(), m_source);
        copyDictionary->SetAt(key, value.Get());
    }
    return imported;
}

void CPdfDocumentsOperations::AppendPageTree()
{
    IPageTreeNodeDict* sourceRoot = m_source->GetPagesRoot();
    IPageTreeNodeDict* targetRoot = m_target->GetPagesRoot();
    Tsl::CPtr<CPdfObject> object = Tsl::CheckedCast<CTypifiedItem>(sourceRoot)->GetBoundObject();
    if (!object)
        TSL_INTERNAL_ERROR();
    CPdfObject* copy = m_target->GetObjectsManager().ImportObject(object.Get());
    if (!copy)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IPageTreeNodeDict> node =
        m_target->GetTypifiedFactory()->CreateTypifiedFromObject<AutoTypified::CPageTreeNodeDictImpl>(copy);
    if (!node)
        TSL_INTERNAL_ERROR();

    // The source's pages as the source counted them (its tree was brought
    // into shape by the caller's walk).
    const std::int64_t pages = m_source->GetPageCount();
    if (node->GetCount() != pages)
        node->SetCount(pages);
    const bool targetTurns = Tsl::CheckedCast<CTypifiedItem>(targetRoot)->HasKey(AutoTypified::Key_Rotate);
    if (targetTurns && !Tsl::CheckedCast<CTypifiedItem>(node.Get())->HasKey(AutoTypified::Key_Rotate))
        Tsl::CheckedCast<CTypifiedItem>(node.Get())->SetInteger(AutoTypified::Key_Rotate, 0);

    GetOrCreateKids(*targetRoot)->AppendPageTreeNodeDict(node.Get());
    AddToCountsUpward(targetRoot, pages);
    m_target->ResetPageCache();
    node->SetParent(targetRoot);
}

void CPdfDocumentsOperations::AppendExtractedPage(std::int32_t pageIndex)
{
    IPageTreeNodeDict* root = m_target->GetPagesRoot();
    IPageObject* page = m_source->GetPage(pageIndex);
    if (!page)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IPageObject> copy = ImportPage(page);
    GetOrCreateKids(*root)->AppendPageObject(copy.Get());
    AddToCountsUpward(root, 1);
    m_target->ResetPageCache();
    copy->SetParent(root);
    KeepUpright(*copy);
}

void CPdfDocumentsOperations::InsertPageAt(std::int32_t position, IPageObject* page)
{
    if (!page)
        TSL_INTERNAL_ERROR();
    const std::int32_t count = m_target->GetPageCount();
    if (position < 0 || position > count)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IPageTreeNodeDict> node;
    std::int32_t at = -1;
    if (position == count) {
        node = m_target->GetPagesRoot();
        at = GetOrCreateKids(*node)->GetCount();
    } else {
        IPageObject* found = m_target->GetPage(position);
        if (!found)
            TSL_INTERNAL_ERROR();
        node = found->GetParent();
        at = IndexInParentKids(*found);
        if (!node || at < 0)
            TSL_INTERNAL_ERROR();
    }
    GetOrCreateKids(*node)->InsertPageObjectAt(at, page);
    page->SetParent(node.Get());
    AddToCountsUpward(node.Get(), 1);
    m_target->ResetPageCache();
    KeepUpright(*page);
}

} // namespace Quillon
