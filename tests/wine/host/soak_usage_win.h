#pragma once
// What the soaks measure of the host process: its GDI objects, its windows (and those of the
// control's DLL among them), its heaps' blocks in use and its memory, read the way this
// system allows, with a description of what was and was not counted.

#include <windows.h>

#include <string>

namespace kvt::wintest {

struct Usage {
    // -1: this system offers no way to count them.
    long long gdi = -1;
    long long windows = 0;
    // Private bytes, or where they read 0 the bytes in the heaps' blocks in use.
    long long memory_kb = 0;
    long long working_set_kb = 0;
};

class UsageMeter {
  public:
    // Decides once how GDI objects and memory can be counted here.
    UsageMeter();

    Usage Measure() const;
    // What Measure counts, in words, for the printed figures.
    std::string Counted() const;

  private:
    bool gui_resources_ = false;
    bool gdi_table_ = false;
    bool private_bytes_ = false;
};

// The windows of this process (top-level, message-only and their children) whose class
// belongs to `module`.
long long WindowsOfModule(HMODULE module);

}  // namespace kvt::wintest
