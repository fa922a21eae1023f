#include "TypifiedObjectsFactory.h"

#include "Typified/ColourSpaceImpl.h"
#include "Typified/DashPatternImpl.h"
#include "Base/QuillonMessages.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "Values/PdfValueCreator.h"
#include "Tsl/Archive.h"
#include "Tsl/HandleTable.h"
#include "Tsl/Registry.h"
#include "Typified/TypifiedDestinationImpl.h"
#include "TypifiedItem.h"
#include "Typified/TypifiedStreamImpl.h"
#include "Typified/VisibilityExpressionImpl.h"

namespace Quillon::AutoTypified {

CTypifiedObjectsFactory::CTypifiedObjectsFactory(CDocument* document) : m_document(document), m_archiveHandle(0)
{
    if (!m_document)
        TSL_INTERNAL_ERROR();
    // Archives name the factory by this handle, never by its address.
    m_archiveHandle = Tsl::RegisterHandle(this);
}

CTypifiedObjectsFactory::~CTypifiedObjectsFactory()
{
    Tsl::ReleaseHandle(m_archiveHandle);
}

CTypifiedObjectsFactory* CTypifiedObjectsFactory::ReadArchiveHandle(Tsl::CArchive& archive)
{
    Tsl::IObject* object = archive.ReadHandle();
    if (!object)
        return nullptr;
    auto* factory = dynamic_cast<CTypifiedObjectsFactory*>(object);
    if (!factory)
        archive.GenerateArchiveError();
    return factory;
}

void CTypifiedObjectsFactory::CreateTypified(Tsl::CPtr<ITypifiedItem>& item, const Tsl::CUnicodeString& className,
                                             IPdfObject* object)
{
    Tsl::CPtr<Tsl::IObject> created = Tsl::CreateObject(className);
    CTypifiedItem* typified = Tsl::CheckedCast<CTypifiedItem>(created.Get());
    ITypifiedItem* result = Tsl::CheckedCast<ITypifiedItem>(created.Get());
    if (!typified || !result)
        TSL_INTERNAL_ERROR();
    typified->GetObjectManager().SetFactory(this);
    Bind(Tsl::CheckedCast<CPdfObject>(object), typified);
    item = result;
}

void CTypifiedObjectsFactory::CreateTypifiedNew(Tsl::CPtr<ITypifiedItem>& item, const Tsl::CUnicodeString& className)
{
    Tsl::CPtr<CPdfObject> object = CreateNewObject();
    CreateTypified(item, className, object.Get());
}

void CTypifiedObjectsFactory::Bind(CPdfObject* object, CTypifiedItem* item, bool made)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    item->GetObjectManager().SetFactory(this);
    Tsl::CPtr<CPdfObject> own(object);
    if (object && IsForeignObject(object))
        own = ImportObject(object);
    if (!own)
        TSL_INTERNAL_ERROR();
    // A new object that holds nothing yet gets its dictionary, made for the
    // item. A wrap of the file's object is a read: one that holds nothing
    // (the file announces it but does not hold it, its content does not
    // parse, or it is being read) is left as it is, and its first edit
    // gives it a dictionary; one that holds a value of another kind is left
    // too, and its edits are refused.
    const Tsl::CPtr<CPdfValue> content = own->GetValue();
    const bool holdsNothing = !content || content->GetType() == PdfValueNull;
    if (holdsNothing && (made || !own->HasFilePlace()))
        (void)GetDictionaryForEdit(*own);
    else if (made && CTypifiedObjectManager::IsValueOfKind(content.Get(), PdfValueDictionary))
        content->AsDictionary()->SetMadeForKind(true);
    item->Attach(own.Get());
}

CPdfDictionary& CTypifiedObjectsFactory::GetDictionaryForEdit(CPdfObject& object, bool* made)
{
    if (made)
        *made = false;
    const Tsl::CPtr<CPdfValue> content = object.GetValue();
    // The object keeps its value alive.
    if (CTypifiedObjectManager::IsValueOfKind(content.Get(), PdfValueDictionary))
        return *content->AsDictionary();
    RefuseValueOfOtherKind(object);
    Tsl::CPtr<CPdfDictionary> dictionary;
    m_document->GetValueCreator().CreateDictionary(dictionary);
    dictionary->SetMadeForKind(true);
    SetObjectValue(object, dictionary.Get());
    if (made)
        *made = true;
    return *dictionary;
}

void CTypifiedObjectsFactory::RefuseValueOfOtherKind(CPdfObject& object)
{
    const Tsl::CPtr<CPdfValue> content = object.GetValue();
    if (content && content->GetType() != PdfValueNull && content->GetType() != PdfValueDictionary)
        GenerateInvalidFileError();
}

Tsl::CPtr<CPdfObject> CTypifiedObjectsFactory::CreateStreamObject()
{
    Tsl::CPtr<CPdfObject> object = CreateNewObject();
    (void)GetDictionaryForEdit(*object);
    CreateEmptyStreamPart(*object);
    return object;
}

bool CTypifiedObjectsFactory::IsForeignValue(const CPdfValue* value) const noexcept
{
    const CPdfValueCreator* creator = CTypifiedObjectManager::GetValueCreator(value);
    return creator && creator != &m_document->GetValueCreator();
}

bool CTypifiedObjectsFactory::IsForeignObject(const CPdfObject* object) const
{
    if (!object)
        TSL_INTERNAL_ERROR();
    return GetObjectDocument(*object) != m_document;
}

void CTypifiedObjectsFactory::ImportDictionary(Tsl::CPtr<CPdfDictionary>& copy, const CPdfDictionary* dictionary) const
{
    Tsl::CPtr<CPdfValue> clone;
    m_document->GetValueCreator().CloneValue(clone, dictionary);
    if (!clone)
        TSL_INTERNAL_ERROR();
    copy = clone->AsDictionary();
}

void CTypifiedObjectsFactory::DictionaryForDocument(Tsl::CPtr<CPdfDictionary>& result, CPdfDictionary* dictionary,
                                                    CDocument* document) const
{
    if (document == m_document) {
        result = dictionary;
        return;
    }
    Tsl::CPtr<CPdfValue> copy;
    ImportValue(copy, dictionary, document);
    if (!CTypifiedObjectManager::IsValueOfKind(copy.Get(), PdfValueDictionary))
        TSL_INTERNAL_ERROR();
    result = copy->AsDictionary();
}

Tsl::CPtr<CPdfObject> CTypifiedObjectsFactory::ObjectForDocument(CPdfObject* object) const
{
    if (!IsForeignObject(object))
        return Tsl::CPtr<CPdfObject>(object);
    return ImportObject(object);
}

void CTypifiedObjectsFactory::ValueForDocument(Tsl::CPtr<CPdfValue>& result, CPdfValue* value,
                                               CDocument* document) const
{
    if (!value || document == m_document) {
        result = value;
        return;
    }
    ImportValue(result, value, document);
}

Tsl::CPtr<CColourSpaceImpl> CTypifiedObjectsFactory::CreateColourSpaceFromArray(CPdfArray* array,
                                                                                CPdfDictionary* parent,
                                                                                const CTypifiedObjectManager&)
{
    return Tsl::MakeObject<CColourSpaceImpl>(array, parent, this);
}

Tsl::CPtr<CColourSpaceImpl> CTypifiedObjectsFactory::CreateColourSpaceFromName(CPdfName* name, CPdfDictionary* parent,
                                                                               const CTypifiedObjectManager&)
{
    return Tsl::MakeObject<CColourSpaceImpl>(name, parent, this);
}

Tsl::CPtr<CDashPatternImpl> CTypifiedObjectsFactory::CreateDashPattern(CPdfArray* array, const CTypifiedObjectManager&)
{
    return Tsl::MakeObject<CDashPatternImpl>(array, this);
}

Tsl::CPtr<CTypifiedDestinationImpl> CTypifiedObjectsFactory::CreateDestination(CPdfValue* value,
                                                                               const CTypifiedObjectManager&)
{
    return Tsl::MakeObject<CTypifiedDestinationImpl>(value, this);
}

Tsl::CPtr<CVisibilityExpressionImpl> CTypifiedObjectsFactory::CreateVisibilityExpression(CPdfArray* array,
                                                                                         const CTypifiedObjectManager&)
{
    return Tsl::MakeObject<CVisibilityExpressionImpl>(array, this);
}

Tsl::CPtr<CTypifiedStreamImpl> CTypifiedObjectsFactory::CreateStream(CPdfObject* object, CTypifiedItem* owner)
{
    return Tsl::MakeObject<CTypifiedStreamImpl>(object, this, owner);
}

Tsl::CPtr<CPdfArray> CTypifiedObjectsFactory::CreateEmptyArray()
{
    Tsl::CPtr<CPdfArray> array;
    m_document->GetValueCreator().CreateArray(array);
    return array;
}

} // namespace Quillon::AutoTypified
