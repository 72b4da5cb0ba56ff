// A child process per run: fork, the body's answer back through a pipe, the end of the child
// read from its wait status.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

#include "control/isolated_run.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace kvt::tests {

namespace {

// The child's exit codes besides 0; a sanitizer's report exits with 1.
constexpr int kBodyThrew = 71;
constexpr int kAnswerLost = 72;
constexpr int kLeaked = 73;

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Whatever the body allocated and did not free, once it has returned; the sanitizer prints
// its report.
bool Leaked() {
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

[[noreturn]] void RunChild(int answer_fd, const std::function<std::string()>& body) {
    int code = 0;
    try {
        const std::string report = body();
        code = !WriteAll(answer_fd, report) ? kAnswerLost : Leaked() ? kLeaked : 0;
    } catch (...) {
        code = kBodyThrew;
    }
    // No destructors and no exit handlers: they belong to the parent's state.
    _exit(code);
}

std::string DescribeEnd(int status) {
    if (WIFSIGNALED(status)) {
        const char* const name = sigabbrev_np(WTERMSIG(status));
        return name != nullptr ? std::string("killed by SIG") + name
                               : "killed by signal " + std::to_string(WTERMSIG(status));
    }
    switch (const int code = WEXITSTATUS(status)) {
        case 0:
            return {};
        case kBodyThrew:
            return "threw an exception out of the run";
        case kAnswerLost:
            return "could not write its answer";
        case kLeaked:
            return "leaked memory (the sanitizer's report is above)";
        case 1:
            return "exited with 1, as a sanitizer does after its report (above)";
        default:
            return "exited with " + std::to_string(code);
    }
}

}  // namespace

IsolatedOutcome RunIsolated(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    // Output still buffered here would otherwise be written once more by the child.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        throw std::system_error(error, std::generic_category(), "fork");
    }
    if (child == 0) {
        close(fds[0]);
        RunChild(fds[1], body);
    }
    close(fds[1]);
    std::string answer = ReadAll(fds[0]);
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "waitpid");
        }
    }
    IsolatedOutcome outcome;
    outcome.failure = DescribeEnd(status);
    const bool answered =
        WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kLeaked);
    if (answered) {
        outcome.report = std::move(answer);
    }
    return outcome;
}

}  // namespace kvt::tests
