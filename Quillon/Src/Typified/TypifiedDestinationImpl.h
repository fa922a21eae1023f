// The editable view of a destination where it stands in a document: an
// explicit destination [page fit numbers...] or a named one (a name or a
// string).
//
// A new explicit destination is built by SetPage and then SetView, which
// keeps whatever element stands first.
#pragma once

#include "Values/PdfEntities.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon::AutoTypified {

class CTypifiedObjectsFactory;

class QUILLON_API CTypifiedDestinationImpl final : public ITypifiedDestination {
public:
    // A null value is an internal error.
    CTypifiedDestinationImpl(CPdfValue* value, CTypifiedObjectsFactory* factory);

    TDestinationKind GetKind() override;
    // The bytes of a string or of a name; an explicit destination has none.
    void GetName(Tsl::CArray<unsigned char>& name) override;
    // Null when the destination is not explicit or its first element leads
    // to no page dictionary.
    Tsl::CPtr<IPageObject> GetPage() override;
    // The page's reference (or dictionary) becomes the first element; a page
    // of another document is imported. The value must be an array.
    void SetPage(IPageObject* page) override;
    // The first element when it is an integer, else 0.
    std::int64_t GetPageNumber() override;
    // The view; a fit type that is no known name, written in a file, is the
    // file error.
    CDestinationView GetView() override;
    // Type -1 keeps the first element alone; a type outside -1..7 is an
    // internal error.
    void SetView(const CDestinationView& view) override;
    virtual CDocument* GetDocument();

    CPdfValue* GetValue() const noexcept { return m_value.Get(); }

private:
    ~CTypifiedDestinationImpl() override;
    // The array of an explicit destination (internal error for another value).
    CPdfArray& GetArray() const;

    Tsl::CPtr<CPdfValue> m_value;
    CTypifiedObjectsFactory* m_factory;
};

} // namespace Quillon::AutoTypified
