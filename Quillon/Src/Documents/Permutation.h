// A permutation of positions and its inverse, as a host keeps one in an
// archive: two arrays of integers, stored as they are. Loading does not check
// that the two are inverse to each other.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"

#include <cstdint>

namespace Quillon {

inline constexpr char16_t PermutationClassName[] = u"Quillon.Permutation";

class QUILLON_API CPermutation final : public virtual Tsl::IObject {
public:
    CPermutation() = default;

    // Version 0, then the forward and the inverse array: each a 32-bit count
    // and its elements as 32-bit integers. A negative count read back is the
    // archive error.
    void Serialize(Tsl::CArchive& archive) override;

    // Element i is the image of i.
    Tsl::CArray<std::int32_t>& GetForward() noexcept { return m_forward; }
    // inverse[forward[i]] = i.
    Tsl::CArray<std::int32_t>& GetInverse() noexcept { return m_inverse; }

private:
    ~CPermutation() override = default;

    Tsl::CArray<std::int32_t> m_forward;
    Tsl::CArray<std::int32_t> m_inverse;
};

void RegisterPermutationClass(Tsl::CRegistrationType type);

} // namespace Quillon
