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


#include <cstdint>

namespace Quillon {

class CDocument;
class CPdfValue;

namespace ResourceValueSharing {

// Whether the two values paint alike (null only with null).
bool PaintAlike(CPdfValue* a, CPdfValue* b, CDocument& document);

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
// share one need not be alike. Numbers are keyed by cells of their values,
// so that a number close to a cell's edge may have one alike it in the next
// cell: `nearEdge` gets how many such numbers the value holds, and bit i of
// `neighbours` keys the i-th of them by that next cell instead. A value
// alike the one keyed shares one of the keys of the 2^nearEdge choices.
std::uint64_t AlikeKey(CPdfValue* value, CDocument& document, TKeyDetail detail, std::uint32_t neighbours = 0,
                       int* nearEdge = nullptr);

// The comparisons of values and the keys made so far in this process: a
// count of work for tests.
std::int64_t GetComparisonSteps() noexcept;

} // namespace ResourceValueSharing

} // namespace Quillon
