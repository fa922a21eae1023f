// Symbol visibility of the imaging library.
#pragma once

#if defined(IMAGE_BUILDING)
#define IMAGE_API __attribute__((visibility("default")))
#else
#define IMAGE_API
#endif
