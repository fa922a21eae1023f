// Symbol visibility of the library.
#pragma once

#if defined(QUILLON_BUILDING)
#define QUILLON_API __attribute__((visibility("default")))
#else
#define QUILLON_API
#endif
