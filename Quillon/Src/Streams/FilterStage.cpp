#include "FilterStage.h"

#include "Base/QuillonMessages.h"

namespace Quillon {

int CFilterStage::Skip(int count)
{
    return Image::SkipByReading(*this, count);
}

Tsl::CUnicodeString CFilterStage::Name() const
{
    return {};
}

void CFilterStage::ResetInput()
{
    m_input.Reset();
    m_damaged = false;
}

bool CFilterStage::BeginRead(const void* buffer, int count) const
{
    TSL_CHECK_INTERNAL(count >= 0);
    if (count == 0)
        return false;
    TSL_CHECK_INTERNAL(buffer != nullptr);
    CheckFileIsValidWithMessage(!m_damaged);
    return true;
}

int CFilterStage::ReportDamage(int produced)
{
    CheckFileIsValidWithMessage(produced > 0);
    m_damaged = true;
    return produced;
}

} // namespace Quillon
