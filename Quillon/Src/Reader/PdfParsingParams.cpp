/*
 * Registers the reading options' implementation under its class name in the registry.
 */
#include "Reader/PdfParsingParams.h"

namespace Quillon {

void RegisterParsingParamsClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CPdfParsingParamsImpl>(PdfParsingParamsClassName, type);
}

} // namespace Quillon
