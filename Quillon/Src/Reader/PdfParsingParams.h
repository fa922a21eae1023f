// The options of reading a file.
#pragma once

#include "Quillon/DocumentParams.h"
#include "Quillon/Export.h"
#include "Tsl/Registry.h"

namespace Quillon {

// The three options are independent flags, each behind a plain getter and setter with no checks or
// side effects. All start true, so an object nobody has touched keeps encryption parameters and
// allows repair.
class QUILLON_API CPdfParsingParamsImpl final : public IPdfParsingParams {
public:
    CPdfParsingParamsImpl() = default;

    bool GetKeepEncryptionParams() const override { return m_keepEncryptionParams; }
    void SetKeepEncryptionParams(bool keep) override { m_keepEncryptionParams = keep; }
    bool GetSecondOption() const override { return m_secondOption; }
    void SetSecondOption(bool option) override { m_secondOption = option; }
    bool GetAllowRepair() const override { return m_allowRepair; }
    void SetAllowRepair(bool allow) override { m_allowRepair = allow; }

private:
    // Private, so callers can't declare one as a local or delete it through this type.
    ~CPdfParsingParamsImpl() override = default;

    bool m_keepEncryptionParams = true;
    bool m_secondOption = true;
    bool m_allowRepair = true;
};

void RegisterParsingParamsClass(Tsl::CRegistrationType type);

} // namespace Quillon
