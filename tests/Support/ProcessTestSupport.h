// Runs a program of the build with a time limit and collects what it writes.
#pragma once

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ProcessTest {

struct TRun {
    int exitCode = -1; // -1 when it did not exit by itself
    bool timedOut = false;
    std::string out;
    std::string err;
    double seconds = 0.0;
};

// Reads each pipe into its string until all of them are closed, and closes
// them; a child still writing when the limit from the start has passed is
// killed. False when it ran out of time.
inline bool Collect(pid_t child, std::chrono::steady_clock::time_point start, double limitSeconds,
                    std::vector<std::pair<int, std::string*>> pipes)
{
    const auto deadline = start + std::chrono::duration<double>(limitSeconds);
    std::vector<pollfd> fds;
    for (const auto& pipe : pipes)
        fds.push_back({pipe.first, POLLIN, 0});
    std::size_t open = fds.size();
    bool inTime = true;
    while (open > 0 && child > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            inTime = false;
            kill(child, SIGKILL);
            break;
        }
        if (poll(fds.data(), fds.size(), static_cast<int>(left)) < 0)
            break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
            if (got > 0) {
                pipes[i].second->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& fd : fds) {
        if (fd.fd >= 0)
            close(fd.fd);
    }
    return inTime;
}

// Runs the program (arguments[0]) without a shell; a run that outlasts the
// limit is killed.
inline TRun Run(const std::vector<std::string>& arguments, double limitSeconds)
{
    TRun run;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    run.timedOut = !Collect(child, start, limitSeconds, {{out[0], &run.out}, {err[0], &run.err}});
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

} // namespace ProcessTest
