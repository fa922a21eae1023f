// What the catalog merge and the fields that come with a page share: names
// that must not clash, and the arrays of a form.
#pragma once

#include "Values/PdfEntities.h"
#include "Values/PdfValueCreator.h"

#include <set>
#include <string>

namespace Quillon {

// The bytes of a string.
inline std::string BytesOfString(const CPdfString& string)
{
    const CStringBytes& bytes = string.GetStringBytes();
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

// The partial name (T) of a field; empty when it has none.
inline std::string FieldNameOf(CPdfDictionary& field, CDocument* document)
{
    CPdfValue* value = field.GetResolvedValue("T", document);
    CPdfString* name = value ? value->GetResolvedString(document) : nullptr;
    return name ? BytesOfString(*name) : std::string();
}

// The first name of the form "name-N" that neither set holds.
inline std::string UniqueName(const std::string& name, const std::set<std::string>& taken,
                              const std::set<std::string>& alsoTaken = {})
{
    for (std::int64_t suffix = 1;; ++suffix) {
        std::string candidate = name + "-" + std::to_string(suffix);
        if (!taken.count(candidate) && !alsoTaken.count(candidate))
            return candidate;
    }
}

// The array under the key of the dictionary, made empty when the key holds
// none.
inline CPdfArray* GetOrCreateArrayEntry(CPdfDictionary& dictionary, const Tsl::CString& key, CDocument* document,
                                        CPdfValueCreator& creator)
{
    CPdfValue* value = dictionary.GetResolvedValue(key, document);
    if (value && value->GetType() == PdfValueArray)
        return value->AsArray();
    Tsl::CPtr<CPdfArray> made;
    creator.CreateArray(made);
    dictionary.SetAt(key, made.Get());
    return made.Get();
}

} // namespace Quillon
