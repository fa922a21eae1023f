#include "Tsl/Object.h"

namespace Tsl {

void IObject::Serialize(CArchive&)
{
    // Only archivable classes override this.
    TSL_INTERNAL_ERROR();
}

IObject::~IObject() = default;

CFastObject::~CFastObject() = default;

}  // namespace Tsl
