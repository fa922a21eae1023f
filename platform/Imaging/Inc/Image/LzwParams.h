// Settings of an LZW decoding stage ("Image.LzwParams").
#pragma once

#include "Image/Export.h"
#include "Tsl/Object.h"

namespace Image {

inline constexpr const char16_t* LzwParamsClassName = u"Image.LzwParams";

// The code width grows one code early (1, the default) or as late as the
// table allows (0).
inline constexpr int LzwEarlyChangeOff = 0;
inline constexpr int LzwEarlyChangeOn = 1;

class IMAGE_API ILzwParams : public virtual Tsl::IObject {
public:
    // 0 or 1; any other value is an internal error.
    virtual void SetEarlyChange(int earlyChange) = 0;
    virtual int GetEarlyChange() const = 0;

protected:
    ~ILzwParams() override;
};

} // namespace Image
