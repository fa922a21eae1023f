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

#include <cstdint>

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

// How much a key of a value reads.
enum class TKeyDetail {
    // The value as held: references are not followed; values equal share
    // the key.
    Held,
    // Objects are read, the data of streams not; values that paint alike
    // share the key.
    Read,
    // As Read, with the decoded data of the value's own stream.
    Data,
};

// A key that values equal (Held) or alike (Read, Data) share; values that
// share one need not be alike.
std::uint64_t AlikeKey(CPdfValue* value, CDocument& document, TKeyDetail detail);

// The comparisons of values and the keys made so far in this process: a
// count of work for tests.
std::int64_t GetComparisonSteps() noexcept;

} // namespace ResourceValueSharing

} // namespace Quillon
