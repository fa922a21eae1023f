/*
 * Defines the codec error identifiers, each constructed from its own name.
 */
#include "Image/ImageErrors.h"

namespace Image {

const Tsl::CError ERR_IMAGE_ZIP_CODEC_ERROR("ERR_IMAGE_ZIP_CODEC_ERROR");
const Tsl::CError ERR_IMAGE_LZW_CODEC_ERROR("ERR_IMAGE_LZW_CODEC_ERROR");

} // namespace Image
