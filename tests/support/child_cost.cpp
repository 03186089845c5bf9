/*
 * Starts a child process under optional memory and CPU limits, feeds its standard input, collects
 * its output and reports what it used. A thread does the feeding while the caller's thread reads,
 * because a child blocked on a full output pipe would stop reading its input and both sides would
 * wait for ever. The child is waited for once reading has stopped and the feeder has finished. If
 * a pipe or the process cannot be made, the result keeps its default values.
 */
#include "support/child_cost.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace testing_support {
namespace {

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // write may take only part of the data, so the loop goes on from where it stopped; a call
        // interrupted by a signal is repeated.
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

ChildCost RunMeasured(const std::string& program, const std::vector<std::string>& arguments,
                      const CostCeiling& ceiling,
                      const std::function<void(const std::function<bool(const void*, std::size_t)>&)>& feed) {
    ChildCost cost;
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) {
        return cost;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // A writer to a child that has stopped reading gets EPIPE, not a signal.
    signal(SIGPIPE, SIG_IGN);
    const pid_t child = fork();
    if (child == 0) {
        dup2(input[0], STDIN_FILENO);
        // Output and errors share one pipe, so `messages` holds both in the order they were
        // written.
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        close(input[0]);
        close(input[1]);
        close(output[0]);
        close(output[1]);
        if (ceiling.addressSpaceBytes != 0) {
            const rlimit limit{ceiling.addressSpaceBytes, ceiling.addressSpaceBytes};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (ceiling.cpuSeconds != 0) {
            // The soft limit sends SIGXCPU; the hard one, a second later, kills a child that
            // carries on.
            const rlimit limit{ceiling.cpuSeconds, ceiling.cpuSeconds + 1};
            setrlimit(RLIMIT_CPU, &limit);
        }
        execv(program.c_str(), argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and buffered output that the
        // fork copied from the parent.
        _exit(127);
    }
    // The parent's copies have to go: the read below meets its end only when no write end is open,
    // and writes fail with EPIPE only when no read end is.
    close(input[0]);
    close(output[1]);
    std::thread feeder([&] {
        if (feed) {
            feed([&](const void* data, std::size_t size) { return WriteAll(input[1], data, size); });
        }
        // Closing the last write end gives the child its end of input.
        close(input[1]);
    });
    char chunk[4096];
    ssize_t got;
    while ((got = read(output[0], chunk, sizeof chunk)) != 0) {
        if (got > 0) {
            cost.messages.append(chunk, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    close(output[0]);
    feeder.join();
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this child, not a sum over all children waited for.
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        cost.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        cost.peakResidentKib = static_cast<std::uint64_t>(usage.ru_maxrss);
        cost.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return cost;
}

}  // namespace testing_support

#endif
