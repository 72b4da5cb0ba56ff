// Endurance of the control in one host process: many whole lifecycles, each as a host
// drives it. With Wine's own WebBrowser, which loads nothing: create by ProgID, embed in
// place, InitPlugin, ShowPlugin posting its request to the local recorder, a range change,
// HidePlugin, ClosePlugin, deactivation and release. With --engine, against the scripted
// engine in the WebBrowser's place: pages with progress and frames, a link, a step back, a
// popup, and the release. After every release DllCanUnloadNow must answer S_OK and no window
// of the DLL may be left. The process's GDI objects, windows and memory are read after the
// first tenth of the cycles and after the last; their growth is printed in one line and
// bounded by what a leak of one handle per cycle, or of the memory below, would exceed.
// With --without-control, the plain cycle's navigations alone, with no control: Wine's share
// of the memory growth.
//   wintest_soak [--engine|--without-control] [CYCLES [--heap-checked]]   (default 1000;
//   --heap-checked: Wine's heap checking is on, whose fill patterns and delayed frees grow the
//   memory by themselves, so the memory figure is printed but not bounded)

#include <winsock2.h>

#include <windows.h>

#include <exdisp.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/variant.h"
#include "browser/browser_site_win.h"
#include "com/bstr_win.h"
#include "com/com_object_win.h"
#include "com/variant_win.h"
#include "control/content_request.h"
#include "http_recorder_win.h"
#include "soak_cycle_win.h"
#include "soak_engine_win.h"
#include "soak_usage_win.h"
#include "test_host_win.h"

namespace kvt::wintest {

namespace {

using com::ComPtr;

constexpr int kDefaultCycles = 1000;
constexpr DWORD kRequestWait = 15000;

// One lifecycle with Wine's own WebBrowser.
const char* PlainCycle(HWND main_window, HttpRecorder& server) {
    const ComPtr<IUnknown> control = CreateControl();
    const ComPtr<IDvPlugin> plugin = Plugin(control);
    const auto object = control.As<IOleObject>();
    if (!plugin || !object) {
        return "create by ProgID";
    }
    const auto site = com::MakeComObject<browser::BrowserSite>(main_window);
    object->SetClientSite(static_cast<IOleClientSite*>(site.Get()));
    RECT area{0, 0, 600, 330};
    if (object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(site.Get()),
                       0, main_window, &area) != S_OK) {
        return "embed in place";
    }
    Host host = MakeHost(main_window, server.Port(), L"v=soak");
    if (plugin->InitPlugin(static_cast<IDvController*>(host.controller.Get()), 0) != S_OK) {
        return "InitPlugin";
    }
    std::size_t seen = server.Count();
    if (plugin->ShowPlugin() != S_OK || !server.WaitBeyond(seen, kRequestWait)) {
        return "ShowPlugin posts";
    }
    seen = server.Count();
    if (host.ranges->Fire(201) != 1 || !server.WaitBeyond(seen, kRequestWait)) {
        return "a range change re-posts";
    }
    if (plugin->HidePlugin() != S_OK || plugin->ClosePlugin() != S_OK) {
        return "HidePlugin and ClosePlugin";
    }
    if (object->Close(OLECLOSE_NOSAVE) != S_OK) {
        return "deactivation";
    }
    object->SetClientSite(nullptr);
    return nullptr;
}

// The cycle's navigations without the control: Wine's own WebBrowser created, embedded in
// place, posting twice to the recorder (a body as long as the control's, with its content
// type), deactivated and released. What this leaves behind per cycle is Wine's share of the
// plain soak's memory growth.
const char* WithoutControlCycle(HWND main_window, HttpRecorder& server) {
    ComPtr<IOleObject> object;
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                object.OutVoid()))) {
        return "create the WebBrowser";
    }
    const auto site = com::MakeComObject<browser::BrowserSite>(main_window);
    object->SetClientSite(static_cast<IOleClientSite*>(site.Get()));
    RECT area{0, 0, 600, 330};
    const auto browser = object.As<IWebBrowser2>();
    if (!browser ||
        object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(site.Get()),
                       0, main_window, &area) != S_OK) {
        return "embed the WebBrowser in place";
    }
    const std::string url =
        "http://127.0.0.1:" + std::to_string(server.Port()) + "/tavrix2009/kplm.aspx?v=soak";
    const std::string body = "SelID=1&Range=0X1A2B&SectorList=Big+Bank%3B101%2CSteel%3B102%2C";
    for (int navigation = 0; navigation < 2; ++navigation) {
        com::ComVariant none;
        com::ComVariant post;
        com::ComVariant headers;
        com::ToVariant(Variant::Bytes(Variant::ByteArray(body.begin(), body.end())), *post.Out());
        com::ToVariant(Variant(AnsiString(control::kContentHeaders)), *headers.Out());
        const com::Bstr address(std::u16string(url.begin(), url.end()));
        const std::size_t seen = server.Count();
        if (browser->Navigate(address.Get(), none.Get(), none.Get(), post.Get(), headers.Get()) !=
                S_OK ||
            !server.WaitBeyond(seen, kRequestWait)) {
            return "the WebBrowser posts";
        }
    }
    if (const auto in_place = object.As<IOleInPlaceObject>()) {
        in_place->InPlaceDeactivate();
    }
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    return nullptr;
}

// The control's DLL, as COM loaded it: the module of its class object.
HMODULE ControlDll() {
    CLSID class_id{};
    ComPtr<IUnknown> factory;
    if (FAILED(CLSIDFromProgID(kProgId, &class_id)) ||
        FAILED(CoGetClassObject(class_id, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown,
                                factory.OutVoid()))) {
        return nullptr;
    }
    return ModuleOf(factory.Get());
}

// What must hold once a cycle has released its control: null, or what did not.
const char* AfterRelease(HMODULE dll) {
    if (const std::size_t damaged = DamagedHeaps(); damaged != 0) {
        return "a heap fails validation";
    }
    if (CanUnloadNow(dll) != S_OK) {
        return "DllCanUnloadNow answers S_OK once the control is released";
    }
    if (WindowsOfModule(dll) != 0) {
        return "no window of the DLL is left once the control is released";
    }
    return nullptr;
}

// The memory a cycle may leave behind. Under Wine, Wine's WebBrowser keeps what it allocated
// for each request it posts (its request's path, headers, user agent and a copy of the body,
// about 1 KB a navigation): over 900 measured cycles its blocks in use grew by 1,766 KB
// (64-bit) and 1,358 KB (32-bit) with no control at all (--without-control), and by
// 1,847 KB and 1,438 KB with the control, the difference being the control's longer POST
// bodies in those same copies. The bound sits just above that; a leak of 1 KB more per cycle
// exceeds it.
constexpr long long kPlainMemoryBytesPerCycle = 2560;
// The scripted engine posts nothing: over 36 measured cycles the blocks in use grew by 0 KB
// in both bitnesses; a leak of half a KB per cycle exceeds this bound.
constexpr long long kEngineMemoryBytesPerCycle = 512;

struct Mode {
    const char* name;
    long long memory_bytes_per_cycle;  // 0: not bounded
};

int Run(int cycles, const Mode& mode, const SoakCycle& cycle) {
    const UsageMeter meter;
    const HMODULE dll = ControlDll();
    if (dll == nullptr) {
        std::printf("FAIL: COM does not load the control's DLL\n");
        return 1;
    }
    const int warm_up = cycles / 10;
    CycleCounts counts;
    Usage warm{};
    for (int number = 1; number <= cycles; ++number) {
        const char* failed = cycle(counts);
        PumpMessages(0);
        if (failed == nullptr) {
            failed = AfterRelease(dll);
        }
        if (failed != nullptr) {
            std::printf("FAIL: cycle %d: %s\n", number, failed);
            return 1;
        }
        if (number == warm_up) {
            warm = meter.Measure();
        }
    }
    const Usage last = meter.Measure();
    const long long gdi_growth = warm.gdi < 0 ? 0 : last.gdi - warm.gdi;
    const long long user_growth = last.windows - warm.windows;
    const long long memory_growth_kb = last.memory_kb - warm.memory_kb;
    const int measured = cycles - warm_up;
    std::printf(
        "soak wine%d%s: cycles=%d page_loads=%lld popups=%lld gdi_growth=%lld "
        "user_growth=%lld memory_growth_kb=%lld\n",
        static_cast<int>(sizeof(void*) * 8), mode.name, cycles, counts.page_loads, counts.popups,
        gdi_growth, user_growth, memory_growth_kb);
    std::printf(
        "  measured after cycle %d and after cycle %d: %s; the working set grew by "
        "%lld KB\n",
        warm_up, cycles, meter.Counted().c_str(), last.working_set_kb - warm.working_set_kb);
    std::printf(
        "ok: after each of the %d releases DllCanUnloadNow answered S_OK and no window "
        "of the DLL was left\n",
        cycles);
    const long long memory_bound_kb = measured * mode.memory_bytes_per_cycle / 1024;
    const bool memory_bounded =
        mode.memory_bytes_per_cycle == 0 || memory_growth_kb < memory_bound_kb;
    const bool bounded = gdi_growth < measured && user_growth < measured && memory_bounded;
    if (mode.memory_bytes_per_cycle == 0) {
        std::printf("%s: growth stays below one handle per cycle (memory not bounded)\n",
                    bounded ? "ok" : "FAIL");
    } else {
        std::printf("%s: growth stays below one handle per cycle and below %lld KB of memory\n",
                    bounded ? "ok" : "FAIL", memory_bound_kb);
    }
    return bounded ? 0 : 1;
}

// Wine's heap checking keeps freed blocks a while and pads every block: the memory is not
// bounded then.
int RunPlain(int cycles, bool heap_checked) {
    const com::UniqueHwnd main_window = MainWindow();
    HttpRecorder server;
    return Run(cycles, {"", heap_checked ? 0 : kPlainMemoryBytesPerCycle},
               [&](CycleCounts&) { return PlainCycle(main_window.Get(), server); });
}

int RunWithoutControl(int cycles) {
    const com::UniqueHwnd main_window = MainWindow();
    HttpRecorder server;
    return Run(cycles, {" without the control", 0},
               [&](CycleCounts&) { return WithoutControlCycle(main_window.Get(), server); });
}

int RunEngine(int cycles, bool heap_checked) {
    const com::UniqueHwnd main_window = MainWindow();
    EngineSoak soak(main_window.Get());
    if (!soak.Ready()) {
        std::printf("FAIL: the scripted engine's class object does not answer its directory\n");
        return 1;
    }
    return Run(cycles, {" engine", heap_checked ? 0 : kEngineMemoryBytesPerCycle},
               [&](CycleCounts& counts) { return soak.Cycle(counts); });
}

}  // namespace

}  // namespace kvt::wintest

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 && argv[1][0] == '-' ? argv[1] : "";
    const int first = mode.empty() ? 1 : 2;
    const int cycles = argc > first ? std::atoi(argv[first]) : kvt::wintest::kDefaultCycles;
    const bool heap_checked =
        argc > first + 1 && std::string_view(argv[first + 1]) == "--heap-checked";
    if (cycles < 10 || (mode != "" && mode != "--engine" && mode != "--without-control")) {
        std::printf(
            "usage: wintest_soak [--engine|--without-control] [CYCLES of at least 10 "
            "[--heap-checked]]\n");
        return 2;
    }
    return kvt::wintest::RunWithOle([=] {
        if (mode == "--engine") {
            return kvt::wintest::RunEngine(cycles, heap_checked);
        }
        return mode.empty() ? kvt::wintest::RunPlain(cycles, heap_checked)
                            : kvt::wintest::RunWithoutControl(cycles);
    });
}
