// The data and the filter list of one indirect stream object.
//
// The filter list is the stream dictionary's "Filter" (a name or an array of
// names, first filter first) and "DecodeParms" (one entry per filter: a
// dictionary, a reference to one, or null). A single value under either key
// is read as a list of one and stays as it is until the list is changed:
// then it becomes the first element of an array. Only the first filter added
// to a stream without filters is written as a single name. Making the
// wrapper and reading through it change nothing.
#pragma once

#include "Values/PdfEntities.h"
#include "Objects/PdfObject.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon::AutoTypified {

class CTypifiedItem;
class CTypifiedObjectsFactory;

class QUILLON_API CTypifiedStreamImpl final : public ITypifiedStream {
public:
    // A null object is an internal error. The owner, when given, is the
    // typed dictionary bound to the object: the first edit of an object that
    // holds nothing gives it its dictionary through the owner, as an edit
    // through the owner itself would (with the owner's fixed names).
    CTypifiedStreamImpl(CPdfObject* object, CTypifiedObjectsFactory* factory, CTypifiedItem* owner = nullptr);

    // The data operations work on the object's stream part; the writing ones
    // make it empty when the object has none, the reading ones then read
    // nothing. Every edit (of the data, of the filters, of the stream part)
    // first comes to the object's dictionary as an edit of a typed
    // dictionary does (PrepareForEdit): an object that holds a value of
    // another kind than a dictionary is the file error, nothing changed.
    std::int32_t Read(std::int64_t position, void* buffer, std::int32_t count) override;
    void Write(const void* buffer, std::int32_t count) override;
    std::int64_t GetPosition() override;
    void SetPosition(std::int64_t position) override;
    std::int64_t GetLength() override;
    void SetLength(std::int64_t length) override;
    std::int32_t GetFilterCount() override;
    // -1 for a name that is no filter, or an element that is no name.
    TStreamFilter GetFilter(std::int32_t index) override;
    Tsl::CPtr<IFilterParamDict> GetFilterParams(std::int32_t index) override;
    void RemoveFilter(std::int32_t index) override;
    void RemoveAllFilters() override;
    // A filter that no row names is an internal error and changes nothing.
    Tsl::CPtr<IFilterParamDict> AddFilter(TStreamFilter filter, bool withParameters) override;
    IPdfObjectStream* CreateEmptyStream() override;
    IPdfObjectStream* CreateStream(Tsl::CBaseFile* file, std::int64_t start, std::uint32_t length) override;
    IPdfObjectStream* GetStream() override;
    IPdfObjectStream* GetOrCreateStream() override;
    Tsl::CPtr<IPdfObject> GetObject() override;

    CPdfObject* GetPdfObject() const noexcept { return m_object.Get(); }

private:
    ~CTypifiedStreamImpl() override;
    CPdfDictionary* GetStreamDictionary() const;
    // The value under the key, references followed, when it is of the kind.
    CPdfValue* FindEntry(const Tsl::CString& key, TPdfValueType kind) const;
    // The array under the key in the dictionary PrepareForEdit gave, made
    // (holding a single value) when needed.
    CPdfArray& GetOrMakeArray(CPdfDictionary& dictionary, const Tsl::CString& key);
    // The file error when the object holds a value an edit cannot give a
    // dictionary; nothing changes either way.
    void RefuseValueOfOtherKind() const;
    IPdfObjectStream& GetData();
    // Before an edit: the object's dictionary, which an object that holds
    // nothing (or null) is given, through the owner when there is one
    // (CTypifiedObjectsFactory::GetDictionaryForEdit; the file error for a
    // value of another kind). The document learns of the edit.
    CPdfDictionary& PrepareForEdit();

    Tsl::CPtr<CPdfObject> m_object;
    CTypifiedObjectsFactory* m_factory;
    Tsl::CPtr<CTypifiedItem> m_owner;
};

} // namespace Quillon::AutoTypified
