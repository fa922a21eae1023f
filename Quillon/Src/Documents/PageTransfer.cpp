// The moves of pages between the page trees of two documents.
#include "Documents/PageListTools.h"
#include "Documents/ParentClimb.h"
#include "Documents/PdfDocumentImpl.h"
#include "Documents/PdfDocumentsOperations.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObjectImpl.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDictImpl.h"
#include "Typified/TypifiedItem.h"

#include <map>
#include <vector>

namespace Quillon {

using AutoTypified::CTypifiedItem;
using AutoTypified::IPageObject;
using AutoTypified::IPageTreeItemArray;
using AutoTypified::IPageTreeNodeDict;

namespace {

const Tsl::CString AcroFormKey("AcroForm");
const Tsl::CString AnnotsKey("Annots");
const Tsl::CString FieldsKey("Fields");
const Tsl::CString KidsKey("Kids");
const Tsl::CString PageKey("P");
const Tsl::CString ParentKey("Parent");
const Tsl::CString SubtypeKey("Subtype");
const Tsl::CString StructParentsKey("StructParents");
const Tsl::CString StructParentKey("StructParent");
const Tsl::CString ResourcesKey("Resources");
const Tsl::CString XObjectKey("XObject");
// Forms drawn by forms deeper than this are not looked into.
constexpr int MaxFormDepth = 32;

CPdfObject* NewObjectWith(CPdfObjectsManager& objects, CPdfValue* value)
{
    CPdfObject* object = objects.CreateNewObject();
    object->SetValue(value);
    return object;
}

Tsl::CPtr<CPdfObjRef> ReferenceTo(const CPdfObject* object)
{
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForObject(reference, object);
    return reference;
}

// The object a reference names in the document; null for any other value.
Tsl::CPtr<CPdfObject> ObjectNamedBy(CPdfValue* value, CDocument* document)
{
    Tsl::CPtr<CPdfObject> object;
    if (value && value->GetType() == PdfValueObjRef)
        value->AsObjRef()->GetObject(object, document);
    return object;
}

CPdfDictionary* DictionaryOf(CPdfObject* object)
{
    Tsl::CPtr<CPdfValue> value = object ? object->GetValue() : nullptr;
    return value && value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
}

// The dictionary or array under the key, through a reference.
CPdfDictionary* DictionaryAt(CPdfDictionary& dictionary, const Tsl::CString& key, CDocument* document)
{
    CPdfValue* value = dictionary.GetResolvedValue(key, document);
    return value && value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
}

CPdfArray* ArrayAt(CPdfDictionary& dictionary, const Tsl::CString& key, CDocument* document)
{
    CPdfValue* value = dictionary.GetResolvedValue(key, document);
    return value && value->GetType() == PdfValueArray ? value->AsArray() : nullptr;
}

// The document's catalog dictionary; null when the trailer names none.
CPdfDictionary* CatalogOf(CPdfDocument& document)
{
    Tsl::CPtr<AutoTypified::ICatalogDict> catalog = document.GetTrailer()->GetRoot();
    return catalog ? Tsl::CheckedCast<CTypifiedItem>(catalog.Get())->GetDictionary() : nullptr;
}

// A widget is one more widget of its field, or, standing for a field
// itself, one more field of the form; another annotation joins nothing.
void JoinItsField(CPdfDocument& document, CPdfDictionary& annotation, CPdfObject& annotationObject)
{
    CPdfName* subtype = annotation.LookupName(SubtypeKey);
    if (!subtype || !subtype->IsName("Widget"))
        return;
    CPdfDictionary* catalog = CatalogOf(document);
    CPdfDictionary* form = catalog ? DictionaryAt(*catalog, AcroFormKey, &document) : nullptr;
    CPdfDictionary* field = DictionaryAt(annotation, ParentKey, &document);
    CPdfDictionary* holder = field ? field : form;
    CPdfArray* list = holder ? ArrayAt(*holder, field ? KidsKey : FieldsKey, &document) : nullptr;
    if (list)
        list->Add(ReferenceTo(&annotationObject).Get());
}

// Whether the value names an object the open operation brought into the
// document, or is written where it stands.
bool BroughtNow(CDocument& document, CPdfValue* value)
{
    Tsl::CPtr<CPdfObject> object = ObjectNamedBy(value, &document);
    return !object || document.GetObjectsManager().IsBroughtNow(object->GetUniqueId());
}

} // namespace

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
        if (CParentClimb::HeldValue(*sourceDictionary, key, m_source))
            continue;
        Tsl::CPtr<CPdfValue> inherited = CParentClimb::FindInherited(*sourceDictionary, key, m_source);
        if (!inherited)
            continue;
        Tsl::CPtr<CPdfValue> value;
        objects.CopyValueFromDocument(value, inherited.Get(), m_source);
        copyDictionary->SetAt(key, value.Get());
    }
    return imported;
}

Tsl::CPtr<IPageObject> DuplicatePage(CPdfDocument& document, IPageObject& page)
{
    CPdfDictionary* dictionary = Tsl::CheckedCast<CTypifiedItem>(&page)->GetDictionary();
    if (!dictionary)
        TSL_INTERNAL_ERROR();
    CPdfObjectsManager& objects = document.GetObjectsManager();
    CPdfValueCreator& creator = document.GetValueCreator();
    Tsl::CPtr<CPdfValue> entries;
    creator.CloneValue(entries, dictionary);
    CPdfObject* object = NewObjectWith(objects, entries.Get());
    Tsl::CPtr<IPageObject> duplicate =
        document.GetTypifiedFactory()->CreateTypifiedFromObject<AutoTypified::CPageObjectImpl>(object);
    if (!duplicate)
        TSL_INTERNAL_ERROR();
    CPdfDictionary* copy = entries->AsDictionary();
    // The structure tree names the page as the page its marked content and
    // annotations stand on: the copy is outside it.
    copy->RemoveKey(StructParentsKey);
    CPdfArray* annots = ArrayAt(*copy, AnnotsKey, &document);
    if (!annots)
        return duplicate;

    // An annotation stands on one page: each one the page names by reference
    // is copied, its copy naming the new page.
    Tsl::CPtr<CPdfValue> annotsCopy;
    creator.CloneValue(annotsCopy, annots);
    CPdfArray* copies = annotsCopy->AsArray();
    std::map<std::int64_t, Tsl::CPtr<CPdfObject>> copied;
    std::vector<std::pair<CPdfDictionary*, Tsl::CPtr<CPdfObject>>> made;
    for (std::int32_t index = 0; index < copies->GetSize(); ++index) {
        CPdfValue* element = copies->GetAt(index);
        if (element && element->GetType() == PdfValueDictionary) {
            // An annotation written into the array was copied with it.
            if (element->AsDictionary()->HasKey(PageKey))
                element->AsDictionary()->SetAt(PageKey, ReferenceTo(object).Get());
            element->AsDictionary()->RemoveKey(StructParentKey);
            continue;
        }
        Tsl::CPtr<CPdfObject> annotation = ObjectNamedBy(element, &document);
        CPdfDictionary* annotationDictionary = DictionaryOf(annotation.Get());
        if (!annotationDictionary)
            continue;
        if (const auto found = copied.find(annotation->GetUniqueId()); found != copied.end()) {
            copies->SetAt(index, ReferenceTo(found->second.Get()).Get());
            continue;
        }
        Tsl::CPtr<CPdfValue> annotationCopy;
        creator.CloneValue(annotationCopy, annotationDictionary);
        Tsl::CPtr<CPdfObject> annotationObject(NewObjectWith(objects, annotationCopy.Get()));
        copied.emplace(annotation->GetUniqueId(), annotationObject);
        made.emplace_back(annotationCopy->AsDictionary(), annotationObject);
        copies->SetAt(index, ReferenceTo(annotationObject.Get()).Get());
    }
    copy->SetAt(AnnotsKey, annotsCopy.Get());
    for (auto& [annotation, annotationObject] : made) {
        // References between the page's annotations (a popup and its
        // parent, a reply) name the copies.
        for (std::int32_t position = 0; position < annotation->GetCount(); ++position) {
            Tsl::CPtr<CPdfObject> named = ObjectNamedBy(annotation->GetValueAt(position), &document);
            const auto found = named ? copied.find(named->GetUniqueId()) : copied.end();
            if (found == copied.end())
                continue;
            Tsl::CString key;
            annotation->GetKeyAt(key, position);
            annotation->SetAt(key, ReferenceTo(found->second.Get()).Get());
        }
        if (annotation->HasKey(PageKey))
            annotation->SetAt(PageKey, ReferenceTo(object).Get());
        annotation->RemoveKey(StructParentKey);
        JoinItsField(document, *annotation, *annotationObject);
    }
    return duplicate;
}

void CPdfDocumentsOperations::JoinFieldsOfCopiedWidgets()
{
    for (const Tsl::CPtr<CPdfObject>& copy : m_copiedAnew) {
        if (CPdfDictionary* annotation = DictionaryOf(copy.Get()))
            JoinItsField(*m_target, *annotation, *copy);
    }
}

void ForgetStructure(CDocument& document, CPdfDictionary& page)
{
    // Objects that an earlier operation brought keep their keys: the pages
    // that operation listed draw them.
    page.RemoveKey(StructParentsKey);
    if (CPdfArray* annots = ArrayAt(page, AnnotsKey, &document)) {
        for (std::int32_t index = 0; index < annots->GetSize(); ++index) {
            CPdfDictionary* annotation = annots->GetAt(index)->GetResolvedDictionary(&document);
            if (annotation && BroughtNow(document, annots->GetAt(index)))
                annotation->RemoveKey(StructParentKey);
        }
    }
    // The forms the page draws, and those they draw.
    Tsl::CHashTable<std::int64_t> seen;
    seen.InitHashTable(IdSetSize);
    std::vector<std::pair<CPdfDictionary*, int>> pending{{DictionaryAt(page, ResourcesKey, &document), 0}};
    while (!pending.empty()) {
        const auto [resources, depth] = pending.back();
        pending.pop_back();
        CPdfDictionary* xobjects = resources ? DictionaryAt(*resources, XObjectKey, &document) : nullptr;
        if (!xobjects || depth > MaxFormDepth)
            continue;
        for (std::int32_t position = 0; position < xobjects->GetCount(); ++position) {
            CPdfDictionary* form = xobjects->GetValueAt(position)->GetResolvedDictionary(&document);
            CPdfName* subtype = form ? form->LookupName(SubtypeKey) : nullptr;
            if (!subtype || !subtype->IsName("Form") || !seen.Add(form->CObjectUniqueId::Get()))
                continue;
            if (BroughtNow(document, xobjects->GetValueAt(position)))
                form->RemoveKey(StructParentsKey);
            pending.emplace_back(DictionaryAt(*form, ResourcesKey, &document), depth + 1);
        }
    }
}

Tsl::CPtr<IPageTreeNodeDict> CPdfDocumentsOperations::AppendPageTree()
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
    m_target->ForgetPagePlaces();
    node->SetParent(targetRoot);
    return node;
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
    m_target->ForgetPagePlaces();
    copy->SetParent(root);
    KeepUpright(*copy);
}

void CPdfDocumentsOperations::InsertPageAt(std::int32_t position, IPageObject* page)
{
    if (!page)
        TSL_INTERNAL_ERROR();
    m_target->PutPageInTree(*page, position);
    // A page the tree lists is live.
    if (Tsl::CPtr<IPdfObject> object = page->GetObject())
        object->SetDeleted(false);
    KeepUpright(*page);
}

} // namespace Quillon
