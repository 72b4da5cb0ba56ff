#include "soak_usage_win.h"

#include <psapi.h>

#include <algorithm>
#include <vector>

#include "window_probes_win.h"

namespace kvt::wintest {

namespace {

// Wine keeps a process's GDI objects in one table of 65,536 slots and GetObjectType takes a
// handle's low word as its slot, accepting a handle without its upper word: the slots that
// answer a type are the live objects. Windows checks the whole handle, so there the count is
// nothing; GdiTableCounts tells which.
long long GdiTableObjects() {
    long long count = 0;
    for (UINT_PTR slot = 1; slot <= 0xFFFF; ++slot) {
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot)) != 0) {
            ++count;
        }
    }
    return count;
}

// Whether the table count sees a brush come and go.
bool GdiTableCounts() {
    const long long before = GdiTableObjects();
    const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const long long with_brush = GdiTableObjects();
    DeleteObject(brush);
    return before > 0 && with_brush == before + 1 && GdiTableObjects() == before;
}

// The bytes in the busy blocks of every heap of the process, in KB.
long long HeapKb() {
    std::vector<HANDLE> heaps(64);
    DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        heaps.resize(count);
        count = GetProcessHeaps(count, heaps.data());
    }
    unsigned long long bytes = 0;
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        if (!HeapLock(heaps[i])) {
            continue;
        }
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry)) {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) {
                bytes += entry.cbData;
            }
        }
        HeapUnlock(heaps[i]);
    }
    return static_cast<long long>(bytes / 1024);
}

PROCESS_MEMORY_COUNTERS_EX MemoryCounters() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof(counters));
    return counters;
}

}  // namespace

// Wine answers GetGuiResources with 0 and leaves PrivateUsage at 0.
UsageMeter::UsageMeter()
    : gui_resources_(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS) != 0),
      gdi_table_(!gui_resources_ && GdiTableCounts()),
      private_bytes_(MemoryCounters().PrivateUsage != 0) {}

Usage UsageMeter::Measure() const {
    Usage usage;
    if (gui_resources_) {
        usage.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    } else if (gdi_table_) {
        usage.gdi = GdiTableObjects();
    }
    usage.windows = static_cast<long long>(ProcessWindows().size());
    const PROCESS_MEMORY_COUNTERS_EX counters = MemoryCounters();
    usage.memory_kb =
        private_bytes_ ? static_cast<long long>(counters.PrivateUsage / 1024) : HeapKb();
    usage.working_set_kb = static_cast<long long>(counters.WorkingSetSize / 1024);
    return usage;
}

std::string UsageMeter::Counted() const {
    std::string text = gui_resources_ ? "GDI objects by GetGuiResources"
                       : gdi_table_
                           ? "GDI objects as the live slots of the process's GDI handle table "
                             "(GetGuiResources answers 0 here)"
                           : "GDI objects NOT counted (GetGuiResources answers 0 and the handle "
                             "table cannot be read)";
    text +=
        "; USER objects as the process's windows, message-only ones included (menus, "
        "cursors, icons and hooks not counted); memory as ";
    text += private_bytes_ ? "private bytes"
                           : "the bytes in the heaps' blocks in use (private bytes read 0 here)";
    return text;
}

long long WindowsOfModule(HMODULE module) {
    const std::vector<HWND> windows = ProcessWindows();
    return std::count_if(windows.begin(), windows.end(), [&](HWND window) {
        return reinterpret_cast<HMODULE>(GetClassLongPtrW(window, GCLP_HMODULE)) == module;
    });
}

}  // namespace kvt::wintest
