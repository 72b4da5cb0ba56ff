// Every call of a full session to the outside failing once: the session is run once to count
// the calls that the fakes receive (the host's controller, ranges, range items, connection
// point and recordsets, the browser's navigation, history and document focus, the popups'
// creation), then once more for every k with the k-th call failing with an HRESULT of its
// own. A call fails in one of three ways: before its work, after it (the host did what was
// asked and still reports a failure), or with no description. Each run must complete, report
// the failure where the core's contract says it goes, close, and keep the selection in the
// host database. Each run has a process of its own, so a crash is counted and named, and the
// sweep goes on.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "control/isolated_run.h"
#include "fakes/control_harness.h"

namespace kvt::control {
namespace {

using fakes::ControlHarness;
using fakes::FakeRangeItem;
using fakes::Faults;

constexpr const char* kSelection = "1";  // the list position that zq://SelectID/102/1 selects
constexpr const char* kSectorsBefore = "SectorList=Bank%3B101%2CSteel%3B102%2C";
constexpr const char* kSectorsAfter = "SectorList=Bank%3B101%2CSteel%3B102%2CZinc%3B103%2C";

// The customer bit (0x20000000) is set, so no system HRESULT and none that the core makes
// equals it; the low word is the ordinal of the failing call.
HResult InjectedCode(std::size_t ordinal) {
    return static_cast<HResult>(0xA0F50000u | static_cast<std::uint32_t>(ordinal & 0xFFFFu));
}

// What a plug-in operation answers for a failure that came without a description.
std::string UndescribedMessage(HResult code) {
    return Format("Failed without a description (HRESULT 0x%08X)", static_cast<unsigned>(code));
}

// Calls whose failure the core absorbs by its documented contract, so the operation around
// them still succeeds: the settings store's reads never report a database error (the
// control keeps its defaults), and the range listener advises and unadvises silently (the
// control works on without change events).
bool AbsorbedByContract(std::string_view entry) {
    return entry.find("select ConfigContent from GeneralConfig") != std::string_view::npos ||
           entry == "ChangeEvents" || entry == "Advise" || entry.starts_with("Unadvise ");
}

std::shared_ptr<FakeRangeItem> EditedTree() {
    auto metals = FakeRangeItem::Group("metals", {FakeRangeItem::Sector("102", "Steel", "1A2B"),
                                                  FakeRangeItem::Sector("103", "Zinc", "3C4D")});
    return FakeRangeItem::Group("root", {FakeRangeItem::Sector("101", "Bank", "0065"), metals});
}

// One step of the session as the host or an event source sees it.
struct Step {
    std::string name;
    CallResult result;
    std::size_t first_call = 0;  // ordinals of the counted calls made inside the step
    std::size_t last_call = 0;
};

struct RunOutcome {
    std::vector<Step> steps;
    std::vector<std::string> calls;  // the counted calls' entries, in order
    std::optional<std::string> stored;
    std::size_t stored_rows = 0;             // the control's rows in the settings table
    std::vector<std::string> content_posts;  // the bodies of the content requests
    bool closed_for_good = false;
    std::string failed_entry;  // the call that failed by its ordinal; empty if none did
};

// When the user opens a popup from the page and when it goes.
enum class PopupUse {
    kNone,
    kClosedBeforeTheClose,  // open from the first show over the page's commands, the hide,
                            // the range change and the second show, closed by the user
    kOpenAtTheClose,        // the same, still open when the host closes the plug-in
};

// Where a session starts, whether the page chooses a sector in it, and its popup.
struct SessionKind {
    const char* label;
    const char* stored;  // the stored selection the session finds; nullptr: no settings table
    bool selects;        // whether the page raises zq://SelectID/102/1
    PopupUse popup;
};

// A first session starts on a host database without the settings table; a returning one
// finds the table with this control's row, written past the fakes so that it makes no host
// call. Either way the selection that the database holds at the end is position 1.
constexpr SessionKind kSessions[] = {
    {"first session", nullptr, true, PopupUse::kNone},
    {"returning session", "0", true, PopupUse::kNone},
    {"returning session without a new choice", kSelection, false, PopupUse::kNone},
    {"returning session with a popup", "0", true, PopupUse::kClosedBeforeTheClose},
    {"first session closed under a popup", nullptr, true, PopupUse::kOpenAtTheClose},
};

// How the chosen call fails.
struct FaultMode {
    const char* label;
    Faults::Failure failure;  // the code is the ordinal's own
};

constexpr FaultMode kModes[] = {
    {"failing", {}},
    {"doing its work, then failing", {.after_work = true}},
    {"failing without a description", {.described = false}},
};

// The host's session: start-up (retried once when it fails, as a host may), the first show,
// the page's commands through the engine's before-navigate event, the document's completion,
// a step back and forward in the history, a hide, an edit of the tree announced on the range
// object's connection point, a show, and the close (retried once when it fails).
class Session {
  public:
    Session(const SessionKind& kind, const FaultMode& mode, std::size_t failing_ordinal)
        : kind_(kind) {
        if (kind.stored != nullptr) {
            h_.database->ExecSQL(
                u"Create Table GeneralConfig (ConfigID CHAR(50), ConfigContent TEXT)");
            h_.database->ExecSQL(
                u"insert into GeneralConfig (ConfigID, ConfigContent) values ('KvTavrix2009', "
                u"'{\"Name\":\"\",\"Tag\":0,\"LastSeleID\":\"" +
                Utf8ToWide(kind.stored) + u"\"}')");
        }
        h_.browser->counted = &h_.host_faults;
        h_.popups->counted = &h_.host_faults;
        if (failing_ordinal != 0) {
            Faults::Failure failure = mode.failure;
            failure.code = InjectedCode(failing_ordinal);
            h_.host_faults.FailCall(failing_ordinal, failure);
        }
    }

    RunOutcome Run() {
        if (!Do("InitPlugin", [&] { return h_.Init(); }).Ok()) {
            Do("InitPlugin again", [&] { return h_.Init(); });
        }
        Do("ShowPlugin", [&] { return h_.facade.ShowPlugin(); });
        if (kind_.popup != PopupUse::kNone) {
            Do("NewWindow2", [&] {
                std::shared_ptr<InterfaceBase> window;
                return h_.browser->FireNewWindow(window);
            });
        }
        for (const char* url :
             {"zq://SelectID/102/1", "zq://key/13", "zq://calluds",
              "http://10.0.0.5:8080/tavrix2009/stock.aspx?code=rid{101}", "zq://refresh"}) {
            if (!kind_.selects && std::string_view(url).starts_with("zq://SelectID")) {
                continue;
            }
            Do(std::string("BeforeNavigate2 ") + url,
               [&] { return h_.browser->FireBeforeNavigate(url).result; });
        }
        Do("DocumentComplete", [&] { return h_.browser->FireDocumentComplete(); });
        for (const auto& [command, name] :
             {std::pair{browser::kCommandNavigateBack, u"GOTOBACK"},
              std::pair{browser::kCommandNavigateForward, u"GOTOPREV"}}) {
            Do("CommandStateChange " + std::to_string(command),
               [&] { return h_.browser->FireCommandState(command, true); });
            Do("ExecCommand " + WideToUtf8(name), [&] {
                WideString reply;
                return h_.facade.ExecCommand(name, reply);
            });
        }
        Do("HidePlugin", [&] { return h_.facade.HidePlugin(); });
        h_.ranges->SetRoot(EditedTree());
        Do("range change 201", [&] {
            const auto results = h_.ranges->Connection()->Fire(kRangeChangeDispatchId);
            return results.empty() ? CallResult{} : results.front();
        });
        Do("ShowPlugin again", [&] { return h_.facade.ShowPlugin(); });
        if (kind_.popup == PopupUse::kClosedBeforeTheClose) {
            ClosePopup();
        }
        if (!Do("ClosePlugin", [&] { return h_.facade.ClosePlugin(); }).Ok()) {
            Do("ClosePlugin again", [&] { return h_.facade.ClosePlugin(); });
        }
        Do("ClosePlugin after the close", [&] { return h_.facade.ClosePlugin(); });
        if (kind_.popup == PopupUse::kOpenAtTheClose) {
            ClosePopup();
        }

        outcome_.calls = h_.host_faults.CallEntries();
        outcome_.failed_entry = h_.host_faults.FailedEntry();
        outcome_.stored = h_.StoredLastSeleID();
        outcome_.stored_rows = static_cast<std::size_t>(h_.SettingsRows()->RecordCount());
        for (const auto& navigation : h_.browser->navigations) {
            if (!navigation.post_data.IsEmpty()) {
                outcome_.content_posts.push_back(navigation.PostBody());
            }
        }
        outcome_.closed_for_good = h_.control->Closed() && h_.control->SectorIDs() == nullptr &&
                                   h_.control->RangeEvents()->Ranges() == nullptr &&
                                   h_.journal.Contains("Stop");
        return std::move(outcome_);
    }

  private:
    template <typename Body>
    const CallResult& Do(std::string name, Body&& body) {
        Step step;
        step.name = std::move(name);
        step.first_call = h_.host_faults.Calls() + 1;
        step.result = body();
        step.last_call = h_.host_faults.Calls();
        outcome_.steps.push_back(std::move(step));
        return outcome_.steps.back().result;
    }

    // The user closes the popup, if the engine got one: a popup the control had to give up
    // went without a notification. The popup's notification reports to nobody, so the step
    // answers what the control recorded as its event's failure.
    void ClosePopup() {
        auto& popups = h_.popups->popups;
        if (popups.empty() || popups.front()->discarded) {
            return;
        }
        Do("popup closed", [&] {
            const CallResult before = h_.control->LastEventError();
            h_.popups->Close(0);
            const CallResult& after = h_.control->LastEventError();
            const bool recorded = after.code != before.code || after.message != before.message;
            return recorded ? after : CallResult{};
        });
    }

    const SessionKind& kind_;
    ControlHarness h_;
    RunOutcome outcome_;
};

std::string Hex(HResult code) {
    return Format("0x%08X", static_cast<unsigned>(code));
}

// What one run found, as it crosses from the run's process.
struct RunReport {
    std::vector<std::string> calls;  // the counted calls' entries, in order
    std::string failed_entry;
    bool wrong_hresult = false;
    bool lost_save = false;
    std::vector<std::string> failures;
};

// The report as fields, each its length in decimal, a colon and its bytes.
std::string Encode(const RunReport& report) {
    std::string text;
    const auto put = [&](std::string_view field) {
        text += std::to_string(field.size()) + ':';
        text += field;
    };
    const auto put_list = [&](const std::vector<std::string>& list) {
        put(std::to_string(list.size()));
        for (const std::string& item : list) {
            put(item);
        }
    };
    put_list(report.calls);
    put(report.failed_entry);
    put(report.wrong_hresult ? "1" : "0");
    put(report.lost_save ? "1" : "0");
    put_list(report.failures);
    return text;
}

std::optional<RunReport> Decode(std::string_view text) {
    bool ok = true;
    const auto take = [&]() -> std::string {
        const auto colon = text.find(':');
        if (!ok || colon == std::string_view::npos || colon == 0) {
            ok = false;
            return {};
        }
        const std::size_t size = std::stoul(std::string(text.substr(0, colon)));
        if (text.size() - colon - 1 < size) {
            ok = false;
            return {};
        }
        std::string field(text.substr(colon + 1, size));
        text.remove_prefix(colon + 1 + size);
        return field;
    };
    const auto take_list = [&] {
        std::vector<std::string> list;
        const std::string count = take();
        const std::size_t items = ok ? std::stoul(count) : 0;
        for (std::size_t i = 0; ok && i < items; ++i) {
            list.push_back(take());
        }
        return list;
    };
    RunReport report;
    report.calls = take_list();
    report.failed_entry = take();
    report.wrong_hresult = take() == "1";
    report.lost_save = take() == "1";
    report.failures = take_list();
    if (!ok || !text.empty()) {
        return std::nullopt;
    }
    return report;
}

// The clean run: every step succeeds and the selection is stored.
RunReport JudgeClean(const RunOutcome& run) {
    RunReport report;
    report.calls = run.calls;
    for (const Step& step : run.steps) {
        if (!step.result.Ok()) {
            report.failures.push_back(step.name + ": " + step.result.message);
        }
    }
    if (run.stored != kSelection || run.stored_rows != 1) {
        report.failures.push_back("the clean run stored " + run.stored.value_or("no row"));
    }
    if (run.calls.empty() || run.calls.size() >= 0x10000u) {
        report.failures.push_back(std::to_string(run.calls.size()) +
                                  " calls; the ordinal must fit the injected code's low word");
    }
    return report;
}

// The step that made the failing call answers with its HRESULT and a message naming the
// call (or the description the core gives a failure that came without one), unless the
// contract absorbs the failure; every other step succeeds. The selection stays stored in one
// row, the close lets go of everything, and no content request carries part of the tree.
RunReport Judge(const RunOutcome& run, std::size_t ordinal, const FaultMode& mode) {
    RunReport report;
    report.failed_entry = run.failed_entry;
    if (run.failed_entry.empty()) {
        report.failures.push_back("the call was never made");
        return report;
    }
    const HResult code = InjectedCode(ordinal);
    const std::string& entry = run.failed_entry;
    bool part_of_save = false;
    for (const Step& step : run.steps) {
        const bool made_it = step.first_call <= ordinal && ordinal <= step.last_call;
        const bool reported = made_it && !AbsorbedByContract(entry);
        if (reported && step.name == "ClosePlugin") {
            part_of_save = true;
        }
        const bool named = mode.failure.described
                               ? step.result.message.find(entry) != std::string::npos
                               : step.result.message == UndescribedMessage(code);
        const bool right = reported ? step.result.code == code && named : step.result.Ok();
        if (!right) {
            report.wrong_hresult = true;
            report.failures.push_back(step.name + ": " + Hex(step.result.code) + " \"" +
                                      step.result.message + "\"" +
                                      (reported ? " (expected the injected failure)" : ""));
        }
    }
    // A failed save is retried by the second close, so even then the row is there.
    if (run.stored != kSelection) {
        report.lost_save = !part_of_save;
        report.failures.push_back("stored " + run.stored.value_or("no row"));
    }
    if (run.stored_rows > 1) {
        report.failures.push_back(std::to_string(run.stored_rows) + " settings rows");
    }
    if (!run.closed_for_good) {
        report.failures.push_back("not closed for good");
    }
    for (const std::string& body : run.content_posts) {
        if (!body.ends_with(kSectorsBefore) && !body.ends_with(kSectorsAfter)) {
            report.failures.push_back("posted a partial sector list: " + body);
        }
    }
    return report;
}

struct Tally {
    std::size_t injected = 0;
    std::size_t crashes = 0;
    std::size_t wrong_hresults = 0;
    std::size_t lost_saves = 0;
};

// Runs `judge` on a session in a process of its own. A run that ends without a report is a
// crash, named by `what`.
template <typename Judgement>
std::optional<RunReport> RunApart(const std::string& what, Tally& tally, Judgement&& judge) {
    const tests::IsolatedOutcome outcome = tests::RunIsolated([&] { return Encode(judge()); });
    if (!outcome.report) {
        ++tally.crashes;
        ADD_FAILURE() << what << " crashed: " << outcome.failure;
        return std::nullopt;
    }
    if (!outcome.failure.empty()) {
        ADD_FAILURE() << what << ": " << outcome.failure;
    }
    std::optional<RunReport> report = Decode(*outcome.report);
    if (!report) {
        ADD_FAILURE() << what << ": its report does not read";
    }
    return report;
}

// Runs the session clean, then once for every call it made with that call failing.
void Sweep(const SessionKind& kind, const FaultMode& mode, Tally& tally) {
    const std::string sweep = std::string(kind.label) + ", each call " + mode.label;
    const auto clean = RunApart(sweep + ", clean run", tally,
                                [&] { return JudgeClean(Session(kind, mode, 0).Run()); });
    if (!clean) {
        return;
    }
    for (const std::string& failure : clean->failures) {
        ADD_FAILURE() << sweep << ", clean run: " << failure;
    }
    if (!clean->failures.empty()) {
        return;
    }
    for (std::size_t k = 1; k <= clean->calls.size(); ++k) {
        const std::string call =
            sweep + ": call " + std::to_string(k) + " (" + clean->calls[k - 1] + ")";
        const auto run =
            RunApart(call, tally, [&] { return Judge(Session(kind, mode, k).Run(), k, mode); });
        if (!run) {
            continue;
        }
        if (!run->failed_entry.empty()) {
            ++tally.injected;
        }
        tally.wrong_hresults += run->wrong_hresult ? 1u : 0u;
        tally.lost_saves += run->lost_save ? 1u : 0u;
        for (const std::string& failure : run->failures) {
            ADD_FAILURE() << call << ": " << failure;
        }
    }
}

TEST(FaultSweep, EveryCallFailingOnceIsReportedWhereItBelongsAndTheSelectionIsKept) {
    Tally tally;
    for (const FaultMode& mode : kModes) {
        for (const SessionKind& kind : kSessions) {
            Sweep(kind, mode, tally);
        }
    }
    std::printf("faults fakes: injected=%zu crashes=%zu wrong_hresults=%zu lost_saves=%zu\n",
                tally.injected, tally.crashes, tally.wrong_hresults, tally.lost_saves);
    EXPECT_EQ(tally.crashes, 0u);
    EXPECT_EQ(tally.wrong_hresults, 0u);
    EXPECT_EQ(tally.lost_saves, 0u);
}

}  // namespace
}  // namespace kvt::control
