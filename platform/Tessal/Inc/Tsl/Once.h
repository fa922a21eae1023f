// One-time initialisation.
//
// Process-wide singletons are built once and never rebuilt. A function-local
// static is the usual way (its initialisation is thread-safe); CallOnce is for
// work that is not the construction of one object.
#pragma once

#include <mutex>
#include <utility>

namespace Tsl {

using COnceFlag = std::once_flag;

// Runs the function exactly once per flag, even when several threads call at
// the same time; the others wait until it is done. An exception leaves the
// flag unset, so the next call tries again.
template <class Function, class... Args> void CallOnce(COnceFlag& flag, Function&& function, Args&&... args)
{
    std::call_once(flag, std::forward<Function>(function), std::forward<Args>(args)...);
}

} // namespace Tsl
