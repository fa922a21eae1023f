// The settings object behind "Image.LzwParams".
#pragma once

#include "Image/LzwParams.h"

namespace Image {

class CLzwParams final : public ILzwParams {
public:
    void SetEarlyChange(int earlyChange) override;
    int GetEarlyChange() const override { return m_earlyChange; }

private:
    int m_earlyChange = LzwEarlyChangeOn;
};

} // namespace Image
