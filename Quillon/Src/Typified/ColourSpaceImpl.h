// The editable view of a colour space where it stands in a document: a
// family name alone ("DeviceRGB"), or an array of the family name and its
// parameters ([/Indexed base hival lookup]).
//
// The view holds the document's own array or name, never a copy. Every
// setter rewrites the array in place; a setter that needs the other form,
// or another name, makes a new value and puts it where the old one stood in
// the parent dictionary the colour space was read from (directly, or as the
// value of the object an entry refers to). A colour space that stands nowhere in its
// parent (a new one, or the base of an Indexed space) keeps the new value to
// itself until it is set.
#pragma once

#include "Values/PdfEntities.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Object.h"

#include <cstdint>
#include <optional>

namespace Quillon::AutoTypified {

class CTypifiedObjectsFactory;
class CTypifiedObjectManager;
class CTypifiedItem;

class QUILLON_API CColourSpaceImpl final : public IColourSpace {
public:
    // Empty, for archives (made by the registered name).
    CColourSpaceImpl();
    // A null array or name is an internal error.
    CColourSpaceImpl(CPdfArray* array, CPdfDictionary* parent, CTypifiedObjectsFactory* factory);
    CColourSpaceImpl(CPdfName* name, CPdfDictionary* parent, CTypifiedObjectsFactory* factory);

    // -1 for a name that is no family, an empty array, or an array whose
    // first element, as stored, is no family name.
    TColourSpaceFamily GetFamily() override;
    // A family that no row names is an internal error and changes nothing.
    void SetFamily(TColourSpaceFamily family) override;
    // The parameter dictionaries: element 1 of the array wrapped as the
    // class asked for, whatever the family says; null when there is none.
    Tsl::CPtr<ICalGrayColourSpaceDict> GetCalGray() override;
    void SetCalGray(ICalGrayColourSpaceDict* parameters) override;
    Tsl::CPtr<ICalRGBColourSpaceDict> GetCalRGB() override;
    void SetCalRGB(ICalRGBColourSpaceDict* parameters) override;
    Tsl::CPtr<ILabColourSpaceDict> GetLab() override;
    void SetLab(ILabColourSpaceDict* parameters) override;
    Tsl::CPtr<IICCProfileStreamDict> GetICCBased() override;
    // The profile of an ICCBased space as it is; else the space becomes
    // [/ICCBased profile] over a new empty profile dictionary (the value of a
    // new object when indirect).
    Tsl::CPtr<IICCProfileStreamDict> CreateICCBased(bool indirect) override;
    void SetICCBased(IICCProfileStreamDict* profile) override;
    void SetPattern(ITypifiedItem* item) override;
    void SetPattern(IPatternDict* pattern) override;
    // False unless the space is [/Indexed base hival lookup]; the lookup is
    // emptied first. A base given by name comes out over a new one-element
    // array that stands nowhere else.
    bool GetIndexed(Tsl::CPtr<IColourSpace>& base, std::int32_t& highestIndex,
                    Tsl::CArray<unsigned char>& lookup) override;
    void SetIndexed(IColourSpace* base, std::int32_t highestIndex, const Tsl::CArray<unsigned char>& lookup) override;
    void SetIndexed(IColourSpace* base, std::int32_t highestIndex, ITypifiedStream* lookup) override;
    void SetSeparation(const Tsl::CString& colorant, IColourSpace* alternate, IFunctionDict* tintTransform) override;
    bool GetSeparationName(Tsl::CString& colorant) override;
    void SetDeviceN(const Tsl::CArray<Tsl::CString>& colorants, IColourSpace* alternate,
                    IFunctionDict* tintTransform) override;
    // False when a colorant is no name; the names before it stay in the
    // output.
    bool GetDeviceNNames(Tsl::CArray<Tsl::CString>& colorants) override;
    Tsl::CString GetName() override;
    // Equal values of the same form; another implementation is an internal
    // error.
    bool IsEqual(IColourSpace* other) override;
    std::uint32_t GetHashCode() override;
    virtual CDocument* GetDocument() const;

    // Version 0, the array, the name and the factory as a process-local
    // handle. The parent is not stored: a colour space read back stands
    // nowhere until it is set.
    void Serialize(Tsl::CArchive& archive) override;

    // The held array, else the held name; an internal error when it holds
    // neither.
    CPdfValue* GetHeldValue() const;
    // The key of the parent's entry the space was read from: a change of
    // form replaces that entry's value (a name read from a file is shared,
    // so it can stand under several keys of the parent).
    void SetParentKey(const Tsl::CString& key);

private:
    ~CColourSpaceImpl() override;
    CTypifiedObjectsFactory& GetFactory() const;
    // Element 1 of the array wrapped by one of the gears; null when there is
    // none.
    template <class I>
    Tsl::CPtr<I> WrapParameter(bool (*wrap)(const CTypifiedObjectManager&, CPdfValue*, Tsl::CPtr<I>&)) const;
    void ReplaceInParent(CPdfValue* old, CPdfValue* replacement);
    void TakeArrayForm();
    void RewriteArray(TColourSpaceFamily family, const Tsl::CPtr<CPdfValue>* parameters, std::int32_t count);
    Tsl::CPtr<CPdfValue> GetItemValue(const CTypifiedItem* item) const;
    Tsl::CPtr<CPdfValue> GetColourSpaceValue(IColourSpace* colourSpace) const;
    void SetSingleParameter(TColourSpaceFamily family, const CTypifiedItem* item);

    Tsl::CPtr<CPdfArray> m_array;
    Tsl::CPtr<CPdfName> m_name;
    // Counted, so that a colour space that outlives the entry it was read
    // from never writes into a freed dictionary.
    Tsl::CPtr<CPdfDictionary> m_parent;
    std::optional<Tsl::CString> m_parentKey;
    CTypifiedObjectsFactory* m_factory;
};

} // namespace Quillon::AutoTypified
