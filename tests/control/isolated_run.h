#pragma once
// One piece of a test run in a process of its own, so that a crash (a signal, a sanitizer's
// report) ends only that piece: the test counts it, names it and goes on with the next.

#include <functional>
#include <optional>
#include <string>

namespace kvt::tests {

struct IsolatedOutcome {
    // The text the body answered; nullopt when its process ended before it answered.
    std::optional<std::string> report;
    // How the process ended when it did not end cleanly ("killed by SIGSEGV", "exited with
    // 1"), or what the leak check found after the body answered; empty otherwise.
    std::string failure;
};

// Runs `body` in a child process and hands back the text it answers. Nothing else crosses:
// whatever the body changes stays in the child. Under AddressSanitizer the child checks for
// leaks once the body has returned.
IsolatedOutcome RunIsolated(const std::function<std::string()>& body);

}  // namespace kvt::tests
