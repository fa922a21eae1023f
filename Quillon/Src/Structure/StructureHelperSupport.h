// Small steps the files of the structure helper share: the catalog and its
// structure tree root, the dictionary and identity of an element, and the
// marked-content entries the helper makes and recognises.
#pragma once

#include "Quillon/HighlevelContent.h"
#include "Structure/IStructureElement.h"
#include "Structure/StructureElement.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <memory>
#include <unordered_set>

namespace Quillon {
class CDocument;
class CPdfObject;
class CPdfObjRef;
class CPdfValue;
namespace AutoTypified {
class ICatalogDict;
class IStructureElementCollection;
class ITypifiedItem;
class IStructureTreeElementDict;
class IStructureTreeRootDict;
} // namespace AutoTypified
} // namespace Quillon

namespace HighlevelContent {

namespace StructureHelperSupport {

using TPath = Tsl::CArray<Tsl::CPtr<IStructureElement>>;

// The structure type of a Span.
constexpr int SpanType = 31;

const Tsl::CString& ActualTextKey();
const Tsl::CString& SpanTag();
Quillon::IPdfDocument* AsPdfDocument(Quillon::CPdfDocument* document);
Tsl::CPtr<Quillon::AutoTypified::ICatalogDict> CatalogOf(Quillon::IPdfDocument* document);
// The catalog's structure tree root, never created here.
Tsl::CPtr<Quillon::AutoTypified::IStructureTreeRootDict> ExistingRoot(Quillon::IPdfDocument* document);
std::int64_t IdentityOf(Quillon::AutoTypified::ITypifiedItem* item);
// The dictionary of a view, null for the root.
Quillon::AutoTypified::IStructureTreeElementDict* DictionaryOf(IStructureElement* element);
// An entry that SetActualText added: a Span whose properties carry
// ActualText and no MCID.
bool IsActualTextEntry(IMarkedContentItem* entry);
// The index of the entry that carries the item's link: the innermost one,
// or the one below an ActualText entry of the helper; -1 for none.
int LinkEntryIndex(IMarkedContentItems* stack);
// The entry at LinkEntryIndex, to read (the innermost read once); null for none.
IMarkedContentItem* LinkEntry(IMarkedContentItems* stack);
Tsl::CPtr<IMarkedContentItem> NewEntry();
Tsl::CPtr<IMarkedContentItems> NewStack();
IContentItemUndoSupport* UndoSupportOf(IContentItem* item);
// Whether the element hangs in the tree: each element up to the root is
// listed by its parent. A loop of P entries is not. The climb stops at an
// element of the known ones (the ids of their dictionaries), which a pass
// that changes no parent and no children keeps from one element to the
// next: each found to hang in the tree is added.
// The first step of the climb of an element view read from the values goes
// to `first` when one is given (its parent null where the climb took none
// so: an element of the known ones, or one climbed through its views); the
// first step of an element before, in a pass that changes nothing, may be
// given as `hint` (CStructureElement::ReadParentStep).
bool IsAttached(IStructureElement* element, Quillon::CObjectIdSet* known = nullptr,
                CStructureElement::TParentStep* first = nullptr, const CStructureElement::TParentStep* hint = nullptr);
// The same for an element's dictionary and its typed item, no view made.
bool IsAttached(Quillon::AutoTypified::IStructureTreeElementDict& dictionary,
                Quillon::AutoTypified::CTypifiedItem& item, Quillon::CObjectIdSet* known,
                CStructureElement::TParentStep* first = nullptr, const CStructureElement::TParentStep* hint = nullptr);
// The element's parent and its index there (-1 when the parent does not
// list it), in one climb for an element view.
Tsl::CPtr<IStructureElement> ParentAndIndex(IStructureElement* element, int& index);
// The array of a typed collection as the document stores it; null for a
// collection of another class.
Tsl::CPtr<Quillon::CPdfValue> StoredArray(Quillon::AutoTypified::IStructureElementCollection* entries);
// Tells whether entries of stored arrays are elements whose Pg is a page's
// reference, reading the text of elements not read yet from the file; the
// bytes and tokens of one text serve the next.
class CEntryPageReader {
public:
    CEntryPageReader();
    ~CEntryPageReader();
    CEntryPageReader(const CEntryPageReader&) = delete;
    CEntryPageReader& operator=(const CEntryPageReader&) = delete;

    // Whether the entry at the index of the stored array is an element
    // whose Pg is the reference (the page's own), so that setting Pg to
    // that page writes what is there; read as stored, with no typed view
    // made.
    bool EntryNamesPage(const Quillon::CPdfValue* entries, std::int32_t index, const Quillon::CPdfValue* page,
                        Quillon::CDocument* document);

private:
    struct CText;
    bool TextNamesPage(const Quillon::CPdfObject& object, const Quillon::CPdfObjRef& page,
                       Quillon::CDocument& document);

    std::unique_ptr<CText> m_text;
};

} // namespace StructureHelperSupport

} // namespace HighlevelContent
