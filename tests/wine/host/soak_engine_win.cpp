#include "soak_engine_win.h"

#include <exdispid.h>

#include "engine_sections_win.h"

namespace kvt::wintest {

namespace {

constexpr wchar_t kSecondUrl[] = L"http://127.0.0.1:8080/news.aspx";
constexpr wchar_t kPopupUrl[] = L"http://127.0.0.1:8080/popup.aspx";

// Every page the control loads: progress before, during and after the load, two frames that
// complete before the top document.
TestPage FramedPage() {
    TestPage page;
    page.title = L"行情 资讯";
    page.frames = 2;
    page.before = {{0, 100}, {40, 100}};
    page.after = {{80, 100}, {100, 100}};
    return page;
}

// The popup's page, which waits for its window to show as a slow server's would.
TestPage PopupPage() {
    TestPage page;
    page.title = L"行情";
    page.wait_until_shown = true;
    return page;
}

// The documents the control's engine completed since the last load.
struct Completed {
    int frames = 0;
    int tops = 0;
};

// The load plays to its end with both frames and the top document completed.
bool Loaded(IScriptedEngine& engine, Completed& completed) {
    const bool loaded = WaitIdle(engine) && completed.frames == 2 && completed.tops == 1;
    completed = {};
    return loaded;
}

}  // namespace

const char* EngineSoak::Cycle(CycleCounts& counts) {
    {
        EmbeddedControl control(engines_, main_window_, kEmbedArea);
        if (!control.Ready()) {
            return "create by ProgID with its engine";
        }
        IScriptedEngine& engine = control.Engine();
        const ULONG serial = engine.Serial();
        Completed completed;
        bool popup_loaded = false;
        const WatchScope scope(engines_.Watch());
        engines_.Watch().SetAfter([&](IScriptedEngine& fired, const EngineEvent& event) {
            if (event.id != DISPID_DOCUMENTCOMPLETE) {
                return;
            }
            if (fired.Serial() == serial) {
                ++(event.top ? completed.tops : completed.frames);
            } else if (event.top) {
                popup_loaded = true;
                PostMessageW(TopWindowOf(fired), WM_CLOSE, 0, 0);  // the user closes it
            }
        });
        const TestPage page = FramedPage();
        const engine::PageScript script = page.Script();

        engine.QueuePage(&script);
        if (control.Start(kLayoutArea) != S_OK || control.Plugin().ShowPlugin() != S_OK ||
            !Loaded(engine, completed)) {
            return "ShowPlugin loads a page with progress and two frames";
        }
        engine.QueuePage(&script);
        if (engine.ClickLink(kSecondUrl) != S_OK || !Loaded(engine, completed)) {
            return "a link in the page loads a second page";
        }
        engine.QueuePage(&script);
        if (control.Exec(L"GOTOBACK") != "OK" || !Loaded(engine, completed)) {
            return "GOTOBACK goes back to the first page";
        }
        counts.page_loads += 3;

        const TestPage popup_page = PopupPage();
        const engine::PageScript popup_script = popup_page.Script();
        const ULONG engines_before = engines_.Count();
        const PopupWatchdog watchdog;
        if (engine.OpenWindow(kPopupUrl, &popup_script) != S_OK || !WaitUntil([&] {
                return popup_loaded && PopupWindows().empty() && engine.Idle() == S_OK &&
                       engines_.Count() == engines_before;
            }) ||
            watchdog.Fired()) {
            return "the page opens a popup, which loads and closes";
        }
        ++counts.popups;
        if (control.Plugin().ClosePlugin() != S_OK) {
            return "ClosePlugin";
        }
    }
    return engines_.Count() == 0 ? nullptr : "the released control lets go of its engine";
}

}  // namespace kvt::wintest
