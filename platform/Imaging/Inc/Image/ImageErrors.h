// Error identifiers of the imaging library.
#pragma once

#include "Image/Export.h"
#include "Tsl/Exception.h"

namespace Image {

// Damaged Flate data; the parameter is the codec's description of the damage.
extern IMAGE_API const Tsl::CError ERR_IMAGE_ZIP_CODEC_ERROR;
// Damaged LZW data: a code that the table does not hold yet.
extern IMAGE_API const Tsl::CError ERR_IMAGE_LZW_CODEC_ERROR;

} // namespace Image
