// Whether a resource already entered can serve for another value: the one
// test by which the resource name creator and the content writer share an
// entry of a resources dictionary instead of making a new one.
//
// Two values serve alike when they paint alike: equal values; numbers of
// equal value, an integer and a real included (a state written as 1 reads
// back as the integer 1); the same object; or objects whose values are alike
// and whose streams hold the same decoded data (a stream's length and filters
// apart). Only so many levels of values are followed. The value equality of
// the object model (CPdfValue::IsEqual) stays as it is: there an integer is
// never equal to a real.
#pragma once

#include "Tsl/String.h"

namespace Quillon {

class CDocument;
class CPdfDictionary;
class CPdfValue;

namespace ResourceValueSharing {

// Whether the two values paint alike (null only with null).
bool PaintAlike(CPdfValue* a, CPdfValue* b, CDocument& document);

// The key of the first entry of the dictionary, other than `except`, whose
// value paints like the given one; empty when there is none. Entries equal
// by value are preferred to those found alike only through their objects.
Tsl::CString FindEntryLike(const CPdfDictionary& entries, CPdfValue* value, CDocument& document,
                           const Tsl::CString& except = Tsl::CString());

} // namespace ResourceValueSharing

} // namespace Quillon
