#pragma once
// One lifecycle of the control as the soak repeats it, and what it counted.

#include <functional>

namespace kvt::wintest {

struct CycleCounts {
    long long page_loads = 0;
    long long popups = 0;
};

// Runs one lifecycle, adding to the counts: null when every step answered as a host
// expects, else the step that did not. The control is released when it returns.
using SoakCycle = std::function<const char*(CycleCounts&)>;

}  // namespace kvt::wintest
