/*
 * Tells what each entry of a Kids array is, and moves a kid written straight into the array to an
 * object of its own. KindOfKid takes the typed array's answer first; only when that is
 * KidIsNeither does it fetch the raw value through KidValue and hand a dictionary to ClassifyKid.
 * Asking for a kind can therefore change the document, since ClassifyKid stores a missing Type;
 * KindOfKidAsRead decides by the same rule without writing.
 */
#include "Documents/PageTreeKids.h"

#include "Base/CheckFile.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Typified.KeyNames.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified/TypifiedArray.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectManager.h"
#include "Values/PdfEntities.h"

namespace Quillon::PageTree {

using AutoTypified::IPageTreeItemArray;
using AutoTypified::IPageTreeNodeDict;

const Tsl::CString PagesTypeName("Pages");
const Tsl::CString PageTypeName("Page");

bool CanBeNamed(const IPageTreeNodeDict& node)
{
    return !node.GetObject().IsNull();
}

CPdfDictionary* DictionaryOf(IPageTreeNodeDict* node)
{
    return Tsl::CheckedCast<AutoTypified::CTypifiedItem>(node)->GetDictionary();
}

Tsl::CPtr<CPdfObject> ObjectOf(IPageTreeNodeDict& node)
{
    return Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&node)->GetBoundObject();
}

Tsl::CPtr<CPdfObject> GiveKidObjectOfItsOwn(CDocument& document, CPdfArray& kids, std::int32_t index,
                                            CPdfDictionary*& dictionary)
{
    Tsl::CPtr<CPdfValue> copy;
    document.GetValueCreator().CloneValue(copy, kids.GetAt(index));
    Tsl::CPtr<CPdfObject> object(document.GetObjectsManager().CreateNewObject());
    object->SetValue(copy.Get());
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForObject(reference, object.Get());
    kids.SetAt(index, reference.Get());
    // The clone is cast as it stands, with no reference followed, so the entry must itself be a
    // dictionary and not a reference to one.
    dictionary = copy->AsDictionary();
    return object;
}

std::int32_t ClassifyKid(CDocument& document, CPdfDictionary& kid)
{
    CPdfValue* type = kid.GetResolvedValue(AutoTypified::Key_Type, &document);
    if (type && type->GetType() == PdfValueName) {
        const Tsl::CString& name = type->AsName()->GetName();
        if (name == PagesTypeName)
            return KidIsNode;
        if (name == PageTypeName)
            return KidIsPage;
        // A Type that is some other name settles the matter even when the kid has Kids, and that
        // name is left in place.
        return KidIsNeither;
    }
    const bool isNode = kid.HasKey(AutoTypified::Key_Kids);
    Tsl::CPtr<CPdfName> name;
    document.GetValueCreator().CreateNameFromString(name, isNode ? PagesTypeName : PageTypeName);
    // An untyped kid with Kids gets Pages and answers 0, one without gets Page and answers 1; the
    // next call then returns from the name branch above.
    kid.SetAt(AutoTypified::Key_Type, name.Get());
    return isNode ? KidIsNode : KidIsPage;
}

std::int32_t KindOfKidAsRead(CDocument& document, CPdfDictionary& kid)
{
    CPdfValue* type = kid.GetResolvedValue(AutoTypified::Key_Type, &document);
    if (type && type->GetType() == PdfValueName) {
        const Tsl::CString& name = type->AsName()->GetName();
        // These tests must stay in step with ClassifyKid, or a kid would be counted as one kind
        // and walked as another.
        return name == PagesTypeName ? KidIsNode : name == PageTypeName ? KidIsPage : KidIsNeither;
    }
    return kid.HasKey(AutoTypified::Key_Kids) ? KidIsNode : KidIsPage;
}

Tsl::CPtr<CPdfValue> KidValue(CPdfValue* entry, CDocument& document)
{
    if (!entry || entry->GetType() != PdfValueObjRef)
        return Tsl::CPtr<CPdfValue>(entry);
    Tsl::CPtr<CPdfValue> value;
    // The result can be ignored because value is set last: a load that fails leaves it null, which
    // already means no kid.
    PassingOverDamage([&] {
        Tsl::CPtr<CPdfObject> object;
        entry->AsObjRef()->GetObject(object, &document);
        if (object)
            value = object->GetValue();
    });
    // Only one reference is followed: an entry naming object 5, whose value is a reference to
    // object 6, gives null.
    if (value && value->GetType() == PdfValueObjRef)
        value = nullptr;
    return value;
}

std::int32_t KindOfKid(IPageTreeItemArray& kids, std::int32_t index)
{
    // A kid whose object does not load is neither a page nor a node: the
    // walk makes a blank page of it, as of any other kid it cannot use.
    std::int32_t kind = KidIsNeither;
    if (!PassingOverDamage([&] { kind = kids.GetElementKind(index); }))
        return KidIsNeither;
    if (kind != KidIsNeither)
        return kind;
    const auto& array = *Tsl::CheckedCast<AutoTypified::CTypifiedArray>(&kids);
    CDocument* document = array.GetObjectManager().GetDocument();
    if (!document)
        return kind;
    const Tsl::CPtr<CPdfValue> kid = KidValue(array.ElementAt(index), *document);
    if (!kid || kid->GetType() != PdfValueDictionary)
        return kind;
    return ClassifyKid(*document, *kid->AsDictionary());
}

} // namespace Quillon::PageTree
