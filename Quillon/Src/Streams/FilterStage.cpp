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
    m_damage = nullptr;
}

bool CFilterStage::BeginRead(const void* buffer, int count) const
{
    TSL_CHECK_INTERNAL(count >= 0);
    if (count == 0)
        return false;
    TSL_CHECK_INTERNAL(buffer != nullptr);
    if (m_damage != nullptr)
        RaiseDamage(*m_damage);
    return true;
}

int CFilterStage::ReportDamage(int produced, const Tsl::CError& error)
{
    if (produced <= 0)
        RaiseDamage(error);
    m_damage = &error;
    return produced;
}

void CFilterStage::RaiseDamage(const Tsl::CError& error)
{
    if (error == ERR_QUILLON_INVALID_FILE)
        GenerateInvalidFileError();
    Tsl::GenerateCheck(error);
}

} // namespace Quillon
