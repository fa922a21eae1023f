// The counted holder of a security handler's settings record.
#pragma once

#include "Quillon/Encryption.h"
#include "Quillon/Export.h"
#include "Tsl/Registry.h"

namespace Quillon {

class QUILLON_API CPdfFileEncryptionParams : public IPdfFileEncryptionParams {
public:
    CPdfFileEncryptionParams() = default;
    explicit CPdfFileEncryptionParams(const TPdfEncryptionSettings& settings) : m_settings(settings) {}

    Tsl::CPtr<IPdfFileEncryptionParams> Clone() const override;
    TPdfEncryptionSettings& GetSettings() override { return m_settings; }
    void SetSettings(const TPdfEncryptionSettings& settings) override { m_settings = settings; }

protected:
    ~CPdfFileEncryptionParams() override = default;

private:
    TPdfEncryptionSettings m_settings;
};

// Registers the creatable classes of the security handler.
void RegisterEncryptionClasses(Tsl::CRegistrationType type);

} // namespace Quillon
