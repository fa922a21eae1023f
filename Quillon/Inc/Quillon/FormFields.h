// Form fields a host adds to a document.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Quillon {

class IPdfDocument;

namespace AutoTypified {
class IFieldDict;
}

// Registered class name of the maker of signature fields.
inline constexpr char16_t SignatureFieldMakerClassName[] = u"Quillon.SignatureFieldMaker";

class ISignatureFieldMaker : public virtual Tsl::IObject {
public:
    // Adds an empty signature field named `name` (FT Sig, no value yet) whose
    // dictionary is also its widget: an annotation of no size, printed and
    // locked, on the page of the index, listed in that page's Annots and
    // among the top-level fields of the interactive form, which is made when
    // the document has none. The field becomes the document's
    // incremental-update field (IPdfDocument::SetIncrementalUpdateField), so
    // that the next save appends it to the file the document was read from;
    // the document holds it. The field's class is the library's registered
    // class of signature fields when there is one. A page index outside the
    // document, or a page or catalog that is not an indirect dictionary,
    // gives ERR_QUILLON_INVALID_FILE and changes nothing.
    virtual AutoTypified::IFieldDict*
    AddSignatureFieldForUpdate(IPdfDocument* document, const Tsl::CUnicodeString& name, std::int32_t pageIndex) = 0;

protected:
    ~ISignatureFieldMaker() override = default;
};

// Registered class name of the helper that tells which keys a field's own
// dictionary holds.
inline constexpr char16_t FieldDictHelperClassName[] = u"Quillon.IFieldDictHelper";

class IFieldDictHelper : public virtual Tsl::IObject {
public:
    // Whether the field's own dictionary holds T (its partial name), with any
    // value; keys of parent fields are not looked at, references are not
    // followed. A null field, or one that is no typed dictionary of the
    // library, is an internal error.
    virtual bool HasPartialName(AutoTypified::IFieldDict* field) = 0;
    // The same for the key PMD.
    virtual bool HasPMD(AutoTypified::IFieldDict* field) = 0;

protected:
    ~IFieldDictHelper() override = default;
};

} // namespace Quillon
