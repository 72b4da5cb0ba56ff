// Windows has no fork: the body runs in this process, so a crash ends the whole test program
// (and fails it) rather than one run.

#include <exception>

#include "control/isolated_run.h"

namespace kvt::tests {

IsolatedOutcome RunIsolated(const std::function<std::string()>& body) {
    IsolatedOutcome outcome;
    try {
        outcome.report = body();
    } catch (const std::exception& error) {
        outcome.failure = std::string("threw an exception out of the run: ") + error.what();
    }
    return outcome;
}

}  // namespace kvt::tests
