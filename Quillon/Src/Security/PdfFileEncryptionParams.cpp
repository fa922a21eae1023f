/*
 * Clones the settings holder, giving the copy its own settings record, and registers the class
 * under its name for creation.
 */
#include "Security/PdfFileEncryptionParams.h"

namespace Quillon {

Tsl::CPtr<IPdfFileEncryptionParams> CPdfFileEncryptionParams::Clone() const
{
    return Tsl::CPtr<IPdfFileEncryptionParams>(new CPdfFileEncryptionParams(m_settings));
}

void RegisterEncryptionClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CPdfFileEncryptionParams>(PdfFileEncryptionParamsClassName, type);
}

} // namespace Quillon
