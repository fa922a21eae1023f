// The reader's record of where one object lies.
//
// The readers collect one record per in-use cross-reference entry (and the
// repair one per object header it finds), sort them by object number and hand
// them to the objects manager, which keeps, per number, the record of the
// newest section.
#pragma once

#include <cstdint>

namespace Quillon {

struct CXrefItem {
    std::int32_t number = 0;
    // For an object inside an object stream: its index within that stream.
    std::int32_t generation = 0;
    // Offset of the object header relative to the header offset; for an object
    // inside an object stream: the number of that stream.
    std::int64_t offset = 0;
    bool compressed = false;
    // Set by the objects manager once it has made the object.
    bool published = false;
    // The section the record came from: 0 for the newest, higher for older ones.
    std::int32_t order = 0;
};

} // namespace Quillon
