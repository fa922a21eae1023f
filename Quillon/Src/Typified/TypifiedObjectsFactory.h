// The factory of typed dictionaries and typed values of one document.
//
// The document makes its factory when it is built and holds it for its whole
// life; the factory names the document without a counted reference. Every
// typed dictionary is bound to a dictionary or an object of the factory's
// document: values and objects of another document are imported first.
#pragma once

#include "Values/PdfEntities.h"
#include "Objects/PdfObject.h"
#include "Syntax/PdfReadLimits.h"
#include "Base/PdfTypes.h"
#include "Quillon/TypifiedItem.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Object.h"
#include "TypifiedObjectManager.h"

#include <cstdint>

namespace Tsl {
class CArchive;
class CBaseFile;
} // namespace Tsl

namespace Quillon::AutoTypified {

class CTypifiedItem;
class CColourSpaceImpl;
class CDashPatternImpl;
class CTypifiedDestinationImpl;
class CTypifiedStreamImpl;
class CVisibilityExpressionImpl;

class QUILLON_API CTypifiedObjectsFactory final : public ITypifiedObjectsFactory {
public:
    // A null document is an internal error.
    explicit CTypifiedObjectsFactory(CDocument* document);

    CDocument* GetDocument() const noexcept { return m_document; }

    // ITypifiedObjectsFactory
    void CreateTypified(Tsl::CPtr<ITypifiedItem>& item, const Tsl::CUnicodeString& className,
                        IPdfObject* object) override;
    void CreateTypifiedNew(Tsl::CPtr<ITypifiedItem>& item, const Tsl::CUnicodeString& className) override;

    // Binds a new item to an object of this document (an object of another
    // document is imported first). A new object that holds nothing (or
    // null), or any such object when `made` is asked, is given its
    // dictionary (GetDictionaryForEdit); a file's object that holds nothing
    // is only read, and keeps nothing until its first edit. The object's
    // dictionary is marked made (see CTypifiedItem::IsMade) when it is
    // asked so or when it is made here; the item's class writes its fixed
    // names into a dictionary so marked (CTypifiedItem::WriteFixedNames).
    void Bind(CPdfObject* object, CTypifiedItem* item, bool made = false);

    // The dictionary of the object that an edit changes: the one rule by
    // which a typed dictionary's setters, a typed stream's edits and the new
    // objects of the typed classes come to an object's dictionary. A
    // dictionary the object holds is answered as it is. An object that
    // holds nothing, or null, is given a new empty dictionary made for a
    // typed class (marked so: the class it is bound as writes its fixed
    // names into it), and `made`, when given, is set. Any other value (a
    // number, a name, a string, an array or a reference the file gives the
    // object) is the file's: the file error, before anything changes.
    CPdfDictionary& GetDictionaryForEdit(CPdfObject& object, bool* made = nullptr);
    // The file error of GetDictionaryForEdit, alone: for an object that holds
    // a value other than a dictionary or nothing (or null). Changes nothing.
    static void RefuseValueOfOtherKind(CPdfObject& object);
    // A new object holding a dictionary made so and an empty stream part:
    // every stream object the typed classes make.
    Tsl::CPtr<CPdfObject> CreateStreamObject();

    // Whether the value's creator is not this document's (values without a
    // creator belong to every document).
    bool IsForeignValue(const CPdfValue* value) const noexcept;
    bool IsForeignObject(const CPdfObject* object) const;
    // A copy made by this document's creator; the objects it refers to are
    // not imported.
    void ImportDictionary(Tsl::CPtr<CPdfDictionary>& copy, const CPdfDictionary* dictionary) const;
    // The object's copy in this document with the objects its value needs;
    // an object imported before is reused.
    Tsl::CPtr<CPdfObject> ImportObject(CPdfObject* object) const;
    // A copy of a value of another document, with the objects it needs.
    void ImportValue(Tsl::CPtr<CPdfValue>& copy, CPdfValue* value, CDocument* document) const;
    void DictionaryForDocument(Tsl::CPtr<CPdfDictionary>& result, CPdfDictionary* dictionary,
                               CDocument* document) const;
    Tsl::CPtr<CPdfObject> ObjectForDocument(CPdfObject* object) const;
    void ValueForDocument(Tsl::CPtr<CPdfValue>& result, CPdfValue* value, CDocument* document) const;

    // The typed values over values of this document (held, not copied).
    Tsl::CPtr<CColourSpaceImpl> CreateColourSpaceFromArray(CPdfArray* array, CPdfDictionary* parent,
                                                           const CTypifiedObjectManager& cell);
    Tsl::CPtr<CColourSpaceImpl> CreateColourSpaceFromName(CPdfName* name, CPdfDictionary* parent,
                                                          const CTypifiedObjectManager& cell);
    Tsl::CPtr<CDashPatternImpl> CreateDashPattern(CPdfArray* array, const CTypifiedObjectManager& cell);
    Tsl::CPtr<CTypifiedDestinationImpl> CreateDestination(CPdfValue* value, const CTypifiedObjectManager& cell);
    Tsl::CPtr<CVisibilityExpressionImpl> CreateVisibilityExpression(CPdfArray* array,
                                                                    const CTypifiedObjectManager& cell);
    // The owner, when given, is the typed dictionary bound to the object.
    Tsl::CPtr<CTypifiedStreamImpl> CreateStream(CPdfObject* object, CTypifiedItem* owner = nullptr);
    Tsl::CPtr<CPdfArray> CreateEmptyArray();

    // A new typed dictionary of class T over a dictionary (a dictionary of
    // another document is replaced by its copy here), or over an object;
    // with `made` the library has just made the dictionary (or casts one it
    // made), which is marked so. The class writes its fixed names into a
    // dictionary so marked, however it was marked.
    template <class T>
    Tsl::CPtr<T> CreateTypifiedFromDictionary(Tsl::CPtr<CPdfDictionary> dictionary, bool made = false);
    template <class T> Tsl::CPtr<T> CreateTypifiedFromObject(CPdfObject* object, bool made = false);

    // The objects of the document, as the typed layer uses them.
    // A new object with the next object number, its value unset.
    Tsl::CPtr<CPdfObject> CreateNewObject() const;
    static CDocument* GetObjectDocument(const CPdfObject& object);
    static void SetObjectValue(CPdfObject& object, CPdfValue* value);
    // The target takes a copy of the source's value and stream part.
    static void CopyObjectContent(CPdfObject& target, CPdfObject& source);
    // A new object of the object's document with a copy of its content.
    static Tsl::CPtr<CPdfObject> CloneObject(CPdfObject& object);
    // Gives the object a new, empty stream part.
    static void CreateEmptyStreamPart(CPdfObject& object);
    // The whole decoded data of the object's stream part, up to the limit;
    // false when it has none, or when it does not decode within the limit.
    static bool ReadDecodedStreamData(CPdfObject& object, CByteArray& data,
                                      std::int64_t limit = CPdfReadLimits::DefaultMaxStructureStreamBytes);

    // The process-local handle by which archives name this factory, and the
    // factory of a handle read back (the archive error when it names none).
    std::uint64_t GetArchiveHandle() const noexcept { return m_archiveHandle; }
    static CTypifiedObjectsFactory* ReadArchiveHandle(Tsl::CArchive& archive);

private:
    ~CTypifiedObjectsFactory() override;

    CDocument* m_document;
    std::uint64_t m_archiveHandle;
};

template <class T>
Tsl::CPtr<T> CTypifiedObjectsFactory::CreateTypifiedFromDictionary(Tsl::CPtr<CPdfDictionary> dictionary, bool made)
{
    if (!dictionary)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<T> item(new T());
    if (IsForeignValue(dictionary.Get())) {
        Tsl::CPtr<CPdfDictionary> copy;
        ImportDictionary(copy, dictionary.Get());
        dictionary = std::move(copy);
    }
    if (made)
        dictionary->SetMadeForKind(true);
    item->Initialize(this, dictionary.Get());
    return item;
}

template <class T> Tsl::CPtr<T> CTypifiedObjectsFactory::CreateTypifiedFromObject(CPdfObject* object, bool made)
{
    if (!object)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<T> item(new T());
    Bind(object, item.Get(), made);
    return item;
}

} // namespace Quillon::AutoTypified
