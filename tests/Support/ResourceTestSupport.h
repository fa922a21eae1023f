// Runs a piece of work in a child process with a time limit and measures the
// memory it takes at its peak: the heap bytes live at once where the address
// sanitizer reports every allocation, else the growth of the resident set.
// A child that runs out of time is killed, so that a test of a missing bound
// fails instead of hanging or exhausting the machine.
#pragma once

#include "ProcessTestSupport.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_TEST_COUNTS_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_TEST_COUNTS_HEAP 1
#endif
#endif

#if defined(QUILLON_TEST_COUNTS_HEAP)
// The sanitizer's allocator hooks; GCC ships no header of them.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                              void (*freeHook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#endif

namespace ResourceTest {

struct TBoundedRun {
    // The child reported back before the limit.
    bool finished = false;
    bool timedOut = false;
    // What the work returned.
    std::string result;
    // The most memory the work held at once, in bytes.
    std::int64_t peakBytes = -1;
    double seconds = 0.0;
};

namespace Detail {

#if defined(QUILLON_TEST_COUNTS_HEAP)
// The child is single-threaded: plain counters serve.
inline std::int64_t g_liveBytes = 0;
inline std::int64_t g_peakBytes = 0;

inline void OnMalloc(const volatile void*, std::size_t size)
{
    g_liveBytes += static_cast<std::int64_t>(size);
    if (g_liveBytes > g_peakBytes)
        g_peakBytes = g_liveBytes;
}

inline void OnFree(const volatile void* pointer)
{
    g_liveBytes -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(pointer));
}

inline void StartMeasure()
{
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}

inline std::int64_t PeakGrowth()
{
    return g_peakBytes;
}
#else
// A field of /proc/self/status in kB, -1 when absent.
inline std::int64_t StatusKilobytes(const char* name)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    std::int64_t value = -1;
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, name, length) == 0 && line[length] == ':')
            value = std::atoll(line + length + 1);
    }
    std::fclose(status);
    return value;
}

inline std::int64_t g_startKilobytes = 0;

inline void StartMeasure()
{
    // Resets the peak of the resident set to where it stands now.
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    g_startKilobytes = StatusKilobytes("VmRSS");
}

inline std::int64_t PeakGrowth()
{
    return (StatusKilobytes("VmHWM") - g_startKilobytes) * 1024;
}
#endif

inline void WriteAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            return;
        written += static_cast<std::size_t>(n);
    }
}

} // namespace Detail

// The work runs in the child; its result text and the peak come back
// through a pipe.
inline TBoundedRun RunBounded(const std::function<std::string()>& work, double limitSeconds)
{
    TBoundedRun run;
    int channel[2];
    if (pipe(channel) != 0)
        return run;
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return run;
    }
    if (child == 0) {
        close(channel[0]);
        Detail::StartMeasure();
        const std::string result = work();
        const std::int64_t peak = Detail::PeakGrowth();
        Detail::WriteAll(channel[1], std::to_string(peak) + " " + result);
        close(channel[1]);
        // Neither the parent's handlers nor a leak check run in the child.
        _exit(0);
    }
    close(channel[1]);
    std::string message;
    run.timedOut = !ProcessTest::Collect(child, start, limitSeconds, {{channel[0], &message}});
    int status = 0;
    waitpid(child, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t space = message.find(' ');
    if (!run.timedOut && WIFEXITED(status) && space != std::string::npos) {
        run.finished = true;
        run.peakBytes = std::atoll(message.substr(0, space).c_str());
        run.result = message.substr(space + 1);
    }
    return run;
}

} // namespace ResourceTest
