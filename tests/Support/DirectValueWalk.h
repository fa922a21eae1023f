// The dictionaries of a value and of the direct values within it, for the
// corpus walks that look at every dictionary of every object once.
#pragma once

#include "Values/PdfEntities.h"

#include <functional>

namespace QuillonTest {

// Calls visit for the value when it is a dictionary, then for each
// dictionary among its elements or entries, and theirs, in order; references
// are not followed; values nested deeper than 32 levels are passed over.
inline void ForEachDirectDictionary(Quillon::CPdfValue* value,
                                    const std::function<void(Quillon::CPdfDictionary&)>& visit, int depth = 0)
{
    if (!value || depth > 32)
        return;
    if (value->GetType() == Quillon::PdfValueDictionary) {
        Quillon::CPdfDictionary& dictionary = *value->AsDictionary();
        visit(dictionary);
        for (std::int32_t i = 0; i < dictionary.GetCount(); ++i)
            ForEachDirectDictionary(dictionary.GetValueAt(i), visit, depth + 1);
    } else if (value->GetType() == Quillon::PdfValueArray) {
        Quillon::CPdfArray& array = *value->AsArray();
        for (std::int32_t i = 0; i < array.GetSize(); ++i)
            ForEachDirectDictionary(array.GetAt(i), visit, depth + 1);
    }
}

} // namespace QuillonTest
