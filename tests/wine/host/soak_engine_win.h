#pragma once
// The soak's lifecycle against the scripted engine that stands in for the WebBrowser.

#include <windows.h>

#include "engine_harness_win.h"
#include "soak_cycle_win.h"

namespace kvt::wintest {

class EngineSoak {
  public:
    explicit EngineSoak(HWND main_window) : main_window_(main_window) {}

    bool Ready() const { return engines_.Ready(); }
    // A page with progress and two frames loaded, a second one through a link, back to the
    // first, a popup opened by the page and closed by the user, and the control released.
    const char* Cycle(CycleCounts& counts);

  private:
    HWND main_window_;
    Engines engines_;
};

}  // namespace kvt::wintest
