// The form fields that come over with a page extracted or inserted into
// another document.
//
// A widget names its field through Parent, and the field its own parent up
// to a field of the form's Fields. The page's widgets come over with the
// page; here the fields above them follow, each with what its entries name,
// but with only the kids that came over (a field's other widgets stand on
// pages the target does not get). The topmost fields join the target's form,
// a name the target's form uses already being renamed.
#include "Documents/MergeTools.h"
#include "Documents/PageListTools.h"
#include "Documents/PdfDocumentImpl.h"
#include "Documents/PdfDocumentsOperations.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Tsl/HashTable.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObject.h"
#include "Typified/TypifiedItem.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Quillon {

namespace {

const Tsl::CString AcroFormKey("AcroForm");
const Tsl::CString AnnotsKey("Annots");
const Tsl::CString FieldsKey("Fields");
const Tsl::CString FieldNameKey("T");
const Tsl::CString FieldTypeKey("FT");
const Tsl::CString SubtypeKey("Subtype");
// What a form hands its fields, taken when the target's form is new.
const char* const FormEntries[] = {"DA", "DR", "NeedAppearances", "Q"};
// Fields above a widget further than this are not followed.
constexpr int MaxFieldDepth = 64;

CPdfDictionary* DictionaryOf(CPdfObject* object)
{
    Tsl::CPtr<CPdfValue> value = object ? object->GetValue() : nullptr;
    return value && value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
}

// The object a reference entry of the dictionary names in the document.
Tsl::CPtr<CPdfObject> NamedObject(CPdfDictionary& dictionary, const Tsl::CString& key, CDocument* document)
{
    Tsl::CPtr<CPdfObject> object;
    CPdfValue* value = dictionary.Lookup(key);
    if (value && value->GetType() == PdfValueObjRef)
        value->AsObjRef()->GetObject(object, document);
    return object;
}

} // namespace

void CPdfDocumentsOperations::ImportPageFields(AutoTypified::IPageObject* sourcePage)
{
    CPdfDictionary* page = sourcePage ? Tsl::CheckedCast<AutoTypified::CTypifiedItem>(sourcePage)->GetDictionary()
                                      : nullptr;
    if (!page)
        TSL_INTERNAL_ERROR();
    CPdfValue* annotsValue = page->GetResolvedValue(AnnotsKey, m_source);
    if (!annotsValue || annotsValue->GetType() != PdfValueArray)
        return;
    CPdfObjectsManager& objects = m_target->GetObjectsManager();

    // The page's widgets.
    std::set<std::int64_t> widgets;
    std::vector<std::pair<Tsl::CPtr<CPdfObject>, Tsl::CPtr<CPdfValue>>> pageWidgets;
    CPdfArray* annots = annotsValue->AsArray();
    for (std::int32_t index = 0; index < annots->GetSize(); ++index) {
        Tsl::CPtr<CPdfValue> reference(annots->GetAt(index));
        if (!reference || reference->GetType() != PdfValueObjRef)
            continue;
        Tsl::CPtr<CPdfObject> widget;
        reference->AsObjRef()->GetObject(widget, m_source);
        CPdfDictionary* widgetDictionary = DictionaryOf(widget.Get());
        CPdfName* subtype = widgetDictionary ? widgetDictionary->LookupName(SubtypeKey) : nullptr;
        if (subtype && subtype->IsName("Widget") && widgets.insert(widget->GetUniqueId()).second)
            pageWidgets.emplace_back(widget, reference);
    }
    if (widgets.empty())
        return;

    // The fields to bring, each once, and the topmost of them with the
    // source's references to them, whose clones name their copies.
    std::vector<Tsl::CPtr<CPdfObject>> fields;
    std::set<std::int64_t> listed;
    std::vector<std::pair<Tsl::CPtr<CPdfObject>, Tsl::CPtr<CPdfValue>>> topmost;
    std::set<std::int64_t> listedTop;
    auto addField = [&](const Tsl::CPtr<CPdfObject>& field) {
        if (listed.insert(field->GetUniqueId()).second)
            fields.push_back(field);
    };
    auto addTop = [&](const Tsl::CPtr<CPdfObject>& field, const Tsl::CPtr<CPdfValue>& reference) {
        if (listedTop.insert(field->GetUniqueId()).second)
            topmost.emplace_back(field, reference);
    };

    // Down from the form's fields: a field holds one of the page's widgets
    // somewhere below it (a damaged file may leave out the Parent entries on
    // the way up).
    std::map<std::int64_t, bool> holds;
    std::function<bool(CPdfValue*, int)> holdsWidget = [&](CPdfValue* value, int depth) {
        Tsl::CPtr<CPdfObject> object;
        if (value && value->GetType() == PdfValueObjRef)
            value->AsObjRef()->GetObject(object, m_source);
        CPdfDictionary* dictionary = DictionaryOf(object.Get());
        if (!dictionary || depth > MaxFieldDepth)
            return false;
        const auto known = holds.find(object->GetUniqueId());
        if (known != holds.end())
            return known->second;
        holds[object->GetUniqueId()] = false;
        bool found = widgets.count(object->GetUniqueId()) > 0;
        CPdfValue* kids = dictionary->GetResolvedValue(AutoTypified::Key_Kids, m_source);
        if (kids && kids->GetType() == PdfValueArray) {
            Tsl::CPtr<CPdfArray> array(kids->AsArray());
            for (std::int32_t index = 0; index < array->GetSize(); ++index)
                found = holdsWidget(array->GetAt(index), depth + 1) || found;
        }
        holds[object->GetUniqueId()] = found;
        if (found)
            addField(object);
        return found;
    };
    CPdfValue* sourceFormValue = GetCatalogDictionary(m_source)
                                     ? GetCatalogDictionary(m_source)->GetResolvedValue(AcroFormKey, m_source)
                                     : nullptr;
    CPdfDictionary* sourceForm = sourceFormValue && sourceFormValue->GetType() == PdfValueDictionary
                                     ? sourceFormValue->AsDictionary()
                                     : nullptr;
    CPdfValue* sourceFieldsValue = sourceForm ? sourceForm->GetResolvedValue(FieldsKey, m_source) : nullptr;
    if (sourceFieldsValue && sourceFieldsValue->GetType() == PdfValueArray) {
        Tsl::CPtr<CPdfArray> sourceFields(sourceFieldsValue->AsArray());
        for (std::int32_t index = 0; index < sourceFields->GetSize(); ++index) {
            Tsl::CPtr<CPdfValue> reference(sourceFields->GetAt(index));
            if (holdsWidget(reference.Get(), 0)) {
                Tsl::CPtr<CPdfObject> field;
                reference->AsObjRef()->GetObject(field, m_source);
                addTop(field, reference);
            }
        }
    }

    // Up from each widget through Parent, for fields the form does not list;
    // a field met on the way down is in the form already.
    const std::set<std::int64_t> inForm = listed;
    for (const auto& [widget, widgetReference] : pageWidgets) {
        Tsl::CHashTable<std::int64_t> seen;
        seen.InitHashTable(IdSetSize);
        Tsl::CPtr<CPdfObject> field = widget;
        Tsl::CPtr<CPdfValue> reference = widgetReference;
        for (int depth = 0; field && depth < MaxFieldDepth; ++depth) {
            CPdfDictionary* fieldDictionary = DictionaryOf(field.Get());
            if (!fieldDictionary || inForm.count(field->GetUniqueId()) || !seen.Add(field->GetUniqueId()))
                break;
            Tsl::CPtr<CPdfValue> parentReference(fieldDictionary->Lookup(AutoTypified::Key_Parent));
            Tsl::CPtr<CPdfObject> parent = NamedObject(*fieldDictionary, AutoTypified::Key_Parent, m_source);
            const bool top = !DictionaryOf(parent.Get());
            // A widget without a parent field is a field itself when it has a
            // name or a field type.
            const bool isField =
                field != widget || fieldDictionary->HasKey(FieldNameKey) || fieldDictionary->HasKey(FieldTypeKey);
            if (isField)
                addField(field);
            if (top && isField)
                addTop(field, reference);
            field = parent;
            reference = parentReference;
        }
    }
    if (fields.empty())
        return;

    for (const Tsl::CPtr<CPdfObject>& field : fields) {
        CPdfObject* copy = objects.ImportObject(field.Get());
        CPdfDictionary* dictionary = DictionaryOf(copy);
        if (!dictionary)
            continue;
        // What the field's entries name, besides its parent and kids.
        Tsl::CString key;
        for (std::int32_t position = 0; position < dictionary->GetCount(); ++position) {
            dictionary->GetKeyAt(key, position);
            if (key == AutoTypified::Key_Parent || key == AutoTypified::Key_Kids)
                continue;
            CPdfDictionary* original = DictionaryOf(field.Get());
            if (CPdfValue* value = original ? original->Lookup(key) : nullptr) {
                Tsl::CPtr<CPdfValue> imported;
                objects.CopyValueFromDocument(imported, value, m_source);
            }
        }
    }
    // Only the kids that came over: the others stand on pages the target
    // does not hold.
    for (const Tsl::CPtr<CPdfObject>& field : fields) {
        CPdfDictionary* dictionary = DictionaryOf(objects.GetObjectByUniqueId(field->GetUniqueId()).Get());
        CPdfValue* kidsValue = dictionary ? dictionary->Lookup(AutoTypified::Key_Kids) : nullptr;
        if (!kidsValue || kidsValue->GetType() != PdfValueArray)
            continue;
        CPdfArray* kids = kidsValue->AsArray();
        for (std::int32_t index = kids->GetSize(); index-- > 0;) {
            CPdfValue* kid = kids->GetAt(index);
            Tsl::CPtr<CPdfObject> object;
            if (kid && kid->GetType() == PdfValueObjRef)
                kid->AsObjRef()->GetObject(object, m_target);
            if (!object)
                kids->RemoveAt(index);
        }
    }

    // The target's form, made from the source's when it has none.
    CPdfDictionary* catalog = GetCatalogDictionary(m_target);
    CPdfDictionary* sourceCatalog = GetCatalogDictionary(m_source);
    if (!catalog || !sourceCatalog)
        TSL_INTERNAL_ERROR();
    CPdfValue* formValue = catalog->GetResolvedValue(AcroFormKey, m_target);
    CPdfDictionary* form = formValue && formValue->GetType() == PdfValueDictionary ? formValue->AsDictionary() : nullptr;
    if (!form) {
        Tsl::CPtr<CPdfDictionary> made;
        GetTargetValueCreator().CreateDictionary(made);
        CPdfValue* sourceFormValue = sourceCatalog->GetResolvedValue(AcroFormKey, m_source);
        if (sourceFormValue && sourceFormValue->GetType() == PdfValueDictionary) {
            for (const char* name : FormEntries) {
                if (CPdfValue* value = sourceFormValue->AsDictionary()->Lookup(name)) {
                    Tsl::CPtr<CPdfValue> imported;
                    objects.CopyValueFromDocument(imported, value, m_source);
                    made->SetAt(name, imported.Get());
                }
            }
        }
        catalog->SetAt(AcroFormKey, made.Get());
        form = made.Get();
    }
    CPdfArray* formFields = GetOrCreateArrayEntry(*form, FieldsKey, m_target, GetTargetValueCreator());
    // A field in the form already came with an earlier page.
    std::set<std::string> taken;
    std::set<std::int64_t> present;
    for (std::int32_t index = 0; index < formFields->GetSize(); ++index) {
        CPdfValue* element = formFields->GetAt(index);
        Tsl::CPtr<CPdfObject> object;
        if (element->GetType() == PdfValueObjRef)
            element->AsObjRef()->GetObject(object, m_target);
        if (object)
            present.insert(object->GetUniqueId());
        if (CPdfDictionary* field = element->GetResolvedDictionary(m_target))
            taken.insert(FieldNameOf(*field, m_target));
    }
    for (const auto& [field, fieldReference] : topmost) {
        if (present.count(field->GetUniqueId()))
            continue;
        Tsl::CPtr<CPdfObject> copy = objects.GetObjectByUniqueId(field->GetUniqueId());
        CPdfDictionary* dictionary = DictionaryOf(copy.Get());
        if (!dictionary)
            continue;
        std::string name = FieldNameOf(*dictionary, m_target);
        if (!name.empty() && taken.count(name)) {
            name = UniqueName(name, taken);
            Tsl::CPtr<CPdfString> string;
            GetTargetValueCreator().CreateStringFromBytes(string, reinterpret_cast<const BYTE*>(name.data()),
                                                          name.size());
            dictionary->SetAt(FieldNameKey, string.Get());
        }
        taken.insert(name);
        formFields->Add(Clone(fieldReference.Get()).Get());
    }
}

} // namespace Quillon
