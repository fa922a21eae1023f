/*
 * Gives the IWriteStream interface its out-of-line destructor.
 */
#include "Image/WriteStream.h"

namespace Image {

IWriteStream::~IWriteStream() = default;

} // namespace Image
