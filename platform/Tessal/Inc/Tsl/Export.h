// Symbol visibility of the base library.
#pragma once

#if defined(TSL_BUILDING)
#define TSL_API __attribute__((visibility("default")))
#else
#define TSL_API
#endif
