/*
 * Stores the early-change setting, accepting only LzwEarlyChangeOff or LzwEarlyChangeOn.
 */
#include "LzwParams.h"

namespace Image {

ILzwParams::~ILzwParams() = default;

void CLzwParams::SetEarlyChange(int earlyChange)
{
    TSL_CHECK_INTERNAL(earlyChange == LzwEarlyChangeOff || earlyChange == LzwEarlyChangeOn);
    m_earlyChange = earlyChange;
}

} // namespace Image
