/*
 * Adds an unsigned signature field to a page and to the interactive form of a document. The page
 * and the catalog are looked up first; then the field is made as a new indirect object, filled,
 * and referred to from the page's Annots and the form's Fields. A form is made when the catalog
 * has none. Last, the document is told which field its incremental update is for.
 */
#include "Documents/SignatureFieldMaker.h"

#include "Base/QuillonMessages.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Typified.FieldDictImpl.h"
#include "Typified/TypifiedItem.h"

namespace Quillon {

namespace {

// The registered class of signature fields, which comes with the typed
// classes of interactive forms.
constexpr char16_t SignatureFieldClassName[] = u"Typified.SignatureFieldDict";
// Print and Locked: a signature field shows what it signs, and no one edits it.
constexpr std::int64_t WidgetFlags = 4 | 128;

const Tsl::CString KeyRoot("Root");
const Tsl::CString KeyAcroForm("AcroForm");
const Tsl::CString KeyFields("Fields");
const Tsl::CString KeyAnnots("Annots");

// Null when the object is missing or holds no dictionary. The result is a plain pointer, so the
// callers keep the object itself in a counted pointer while they use it.
CPdfDictionary* IndirectDictionary(const Tsl::CPtr<CPdfObject>& object)
{
    const Tsl::CPtr<CPdfValue> value = object ? object->GetValue() : nullptr;
    return value && value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
}

// The array under the key, made (direct) when the key holds none.
CPdfArray& ArrayUnder(CPdfDictionary& dictionary, const Tsl::CString& key, CDocument& document)
{
    // A value that yields no array counts as absent, and SetAt below puts the new array in its
    // place.
    CPdfValue* value = dictionary.Lookup(key);
    if (CPdfArray* array = value ? value->GetResolvedArray(&document) : nullptr)
        return *array;
    Tsl::CPtr<CPdfArray> made;
    document.GetValueCreator().CreateArray(made);
    dictionary.SetAt(key, made.Get());
    return *made;
}

} // namespace

// The index starts at zero: a document of three pages takes 0 to 2, and any other index raises the
// invalid file error. The same error meets a page or a catalog that has no dictionary to extend.
AutoTypified::IFieldDict* CSignatureFieldMaker::AddSignatureFieldForUpdate(IPdfDocument* document,
                                                                           const Tsl::CUnicodeString& name,
                                                                           std::int32_t pageIndex)
{
    CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(document);
    CPdfValueCreator& creator = pdf.GetValueCreator();
    AutoTypified::CTypifiedObjectsFactory& factory = *pdf.GetTypifiedFactory();

    // Everything that could refuse is found before the document changes.
    if (pageIndex < 0 || pageIndex >= pdf.GetPageCount())
        GenerateInvalidFileError();
    AutoTypified::IPageObject* page = pdf.GetPage(pageIndex);
    const Tsl::CPtr<CPdfObject> pageObject =
        page ? Tsl::CheckedCast<AutoTypified::CTypifiedItem>(page)->GetBoundObject() : nullptr;
    CPdfDictionary* pageDictionary = IndirectDictionary(pageObject);
    CPdfDictionary& trailer = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(pdf.GetTrailer())->GetDictionary();
    Tsl::CPtr<CPdfObject> catalogObject;
    // The catalog counts only when the trailer names it by reference. Otherwise catalogObject
    // stays empty and the check below refuses the document.
    if (CPdfValue* root = trailer.Lookup(KeyRoot); root && root->GetType() == PdfValueObjRef)
        root->AsObjRef()->GetObject(catalogObject, &pdf);
    CPdfDictionary* catalog = IndirectDictionary(catalogObject);
    if (!pageDictionary || !catalog)
        GenerateInvalidFileError();

    // Both branches must end with a field bound to a new indirect object, because the references
    // made below point to that object. Without the registered class, a general field is bound by
    // hand.
    Tsl::CPtr<AutoTypified::IFieldDict> field;
    if (Tsl::IsClassRegistered(SignatureFieldClassName)) {
        Tsl::CPtr<AutoTypified::ITypifiedItem> item;
        factory.CreateTypifiedNew(item, SignatureFieldClassName);
        field = Tsl::CheckedCast<AutoTypified::IFieldDict>(item.Get());
    } else {
        Tsl::CPtr<AutoTypified::CFieldDictImpl> made(new AutoTypified::CFieldDictImpl());
        factory.Bind(factory.CreateNewObject().Get(), made.Get());
        field = made.Get();
    }
    // Field and widget annotation share one dictionary: FT and T describe the field, the other
    // keys its widget on the page.
    AutoTypified::CTypifiedItem& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(field.Get());
    item.SetName(Tsl::CString("FT"), Tsl::CString("Sig"));
    item.SetTextString(Tsl::CString("T"), name);
    item.SetName(Tsl::CString("Type"), Tsl::CString("Annot"));
    item.SetName(Tsl::CString("Subtype"), Tsl::CString("Widget"));
    item.SetRectangle(Tsl::CString("Rect"), CPdfRect{});
    item.SetInteger(Tsl::CString("F"), WidgetFlags);
    Tsl::CPtr<CPdfObjRef> pageReference;
    CPdfObjRef::CreateForObject(pageReference, pageObject.Get());
    item.SetValue(Tsl::CString("P"), pageReference.Get());

    // The page and the form must lead to the same object, so one reference serves both lists.
    Tsl::CPtr<CPdfObjRef> fieldReference;
    CPdfObjRef::CreateForObject(fieldReference, item.GetBoundObject().Get());
    ArrayUnder(*pageDictionary, KeyAnnots, pdf).Add(fieldReference.Get());

    CPdfValue* formValue = catalog->Lookup(KeyAcroForm);
    CPdfDictionary* form = formValue ? formValue->GetResolvedDictionary(&pdf) : nullptr;
    // An existing form keeps its fields and gets the new one at the end. A new form starts as an
    // empty dictionary, and its Fields array is made by the call after this block.
    if (!form) {
        const Tsl::CPtr<CPdfObject> formObject = factory.CreateNewObject();
        Tsl::CPtr<CPdfDictionary> made;
        creator.CreateDictionary(made);
        formObject->SetValue(made.Get());
        Tsl::CPtr<CPdfObjRef> formReference;
        CPdfObjRef::CreateForObject(formReference, formObject.Get());
        catalog->SetAt(KeyAcroForm, formReference.Get());
        form = made.Get();
    }
    ArrayUnder(*form, KeyFields, pdf).Add(fieldReference.Get());

    // This comes last, when the field is complete and reachable from both the page and the form.
    pdf.SetIncrementalUpdateField(field.Get());
    return field.Get();
}

void RegisterSignatureFieldMakerClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CSignatureFieldMaker>(SignatureFieldMakerClassName, type);
}

} // namespace Quillon
