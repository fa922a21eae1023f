// The number of file descriptors the process holds open, for tests that a
// step opens no file of its own.
#pragma once

#include <cstddef>
#include <filesystem>

namespace QuillonTest {

inline std::size_t OpenDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace QuillonTest
