/*
 * Implements browser::Browser for tests. Each command passes through CountedCall, which writes a
 * journal line and lets faults, and optionally a shared counter, make the call fail. Navigate also
 * stores its arguments in navigations and then runs on_navigate. The event handler is held weakly,
 * so the Fire methods call into it only while it is still alive. With the handler gone they return
 * a default CallResult and the event's unchanged fields.
 */
#pragma once
// A scriptable browser engine: records every call and lets a test fire its events.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "browser/browser_port.h"
#include "fakes/journal.h"

namespace kvt::fakes {

struct NavigateCall {
    std::string url;  // UTF-8
    Variant flags;
    Variant target_frame_name;
    Variant post_data;
    Variant headers;

    // Returns the post data's bytes as a string so tests can compare request bodies.
    std::string PostBody() const {
        const auto& bytes = post_data.ToBytes();
        return std::string(bytes.begin(), bytes.end());
    }
};

class FakeBrowser : public browser::Browser {
  public:
    explicit FakeBrowser(Journal& journal) : journal_(journal) {}

    void Navigate(const WideString& url, const Variant& flags, const Variant& target_frame_name,
                  const Variant& post_data, const Variant& headers) override {
        // The journal line carries the URL while the fault key is just "Navigate", so one fault
        // fails a navigation to any URL. Because the fault check runs first, a failed navigation
        // is never added to navigations.
        CountedCall(journal_, counted, "Navigate " + WideToUtf8(url), "Navigate", [&] {
            faults.Check("Navigate");
            navigations.push_back({WideToUtf8(url), flags, target_frame_name, post_data, headers});
            if (on_navigate) {
                on_navigate(navigations.back());
            }
        });
    }
    void GoBack() override { Record("GoBack"); }
    void GoForward() override { Record("GoForward"); }
    void Stop() override { Record("Stop"); }
    void FocusDocument() override { Record("FocusDocument"); }
    // Only a weak reference is kept, so the fake does not keep the handler alive.
    void SetEvents(std::weak_ptr<browser::BrowserEvents> events) override { events_ = events; }

    // Event firing; an event whose handler is gone is dropped, as a back end does.
    struct Navigation {
        bool cancel = false;
        CallResult result;
    };
    // With no live handler, cancel stays at its default and result is empty.
    Navigation FireBeforeNavigate(const std::string& url_utf8) {
        browser::BrowserEvents::BeforeNavigate event;
        event.url = Variant(Utf8ToWide(url_utf8));
        Navigation navigation;
        if (const auto events = events_.lock()) {
            navigation.result = events->BeforeNavigate2(event);
        }
        navigation.cancel = event.cancel;
        return navigation;
    }
    // window and cancel are copied from the event even when no handler ran.
    CallResult FireNewWindow(std::shared_ptr<InterfaceBase>& window, bool* cancel = nullptr) {
        browser::BrowserEvents::NewWindow event;
        CallResult result;
        if (const auto events = events_.lock()) {
            result = events->NewWindow2(event);
        }
        window = event.window;
        if (cancel != nullptr) {
            *cancel = event.cancel;
        }
        return result;
    }
    CallResult FireProgress(std::int32_t progress, std::int32_t progress_max) {
        return Fire([&](auto& e) { return e.ProgressChange(progress, progress_max); });
    }
    CallResult FireNavigateComplete() {
        return Fire([&](auto& e) { return e.NavigateComplete2(Variant()); });
    }
    CallResult FireDocumentComplete() {
        return Fire([&](auto& e) { return e.DocumentComplete(Variant()); });
    }
    CallResult FireCommandState(std::int32_t command, bool enable) {
        return Fire([&](auto& e) { return e.CommandStateChange(command, enable); });
    }

    std::vector<NavigateCall> navigations;
    // Runs inside Navigate, for engines that report a navigation synchronously.
    std::function<void(const NavigateCall&)> on_navigate;
    // The fault keys are the call names, such as "Navigate" or "GoBack".
    Faults faults;
    // When set, every call also counts there, with the host's calls, and fails by its ordinal
    // there.
    Faults* counted = nullptr;

  private:
    // For these commands the journal text and the fault key are the same string.
    void Record(const std::string& call) {
        CountedCall(journal_, counted, call, call, [&] { faults.Check(call); });
    }

    template <typename Call>
    CallResult Fire(Call&& call) {
        // The handler is locked once for each event, so it cannot go away while the event runs.
        if (const auto events = events_.lock()) {
            return call(*events);
        }
        return {};
    }

    Journal& journal_;
    std::weak_ptr<browser::BrowserEvents> events_;
};

}  // namespace kvt::fakes
