// The Qt control as the demo terminal hosts it, made and destroyed a few hundred times in one
// process: each cycle starts the plug-in on the SQLite host database, loads its page from the
// sample content server, opens a popup from the page's script and closes it, closes the
// plug-in and destroys the terminal window. Neither the process's resident memory nor the
// memory of the engine's renderer processes (the page processes its zygote forks) may grow
// with the cycles.

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/types.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/demo/content_server.h"
#include "hosts/demo/terminal_window_qt.h"
#include "qt/wait_qt.h"
#include "ui/popup_qt.h"

namespace kvt::demo {
namespace {

using qt_tests::WaitFor;

// KVT_SOAK_CYCLES overrides the count for a quicker look; it never goes below the warm-up.
constexpr int kDefaultCycles = 200;
// Chromium's browser-side state (its network service, caches and pools) and the allocator's
// arenas settle over the first cycles; growth is measured from the end of this one.
constexpr int kWarmUpCycles = 20;
// The bounds on growth from the end of the warm-up to the last of 200 cycles. Measured on the
// 2-core machine, other builds running beside it, in eight runs: resident growth 2,736,
// 2,752, 3,008, 3,220, 3,432, 4,008, 4,072 and 5,592 KiB (the engine's pools and caches still
// settling, the sample server's request log), renderer growth 0 in every run, as each
// cycle's renderer exits once its window has gone. A buffer of 32 KiB kept per control gave
// a resident growth of 11,404 KiB; a page kept alive per navigation 177,444 KiB resident and
// 1,116,794 KiB in the 141 renderers it left.
// A leak of the control itself or of any window is caught exactly by the checks after each
// cycle; small leaks are the sanitizer builds' to find.
constexpr long long kResidentBoundKb = 6'000;
constexpr long long kRendererBoundKb = 1'000;

int Cycles() {
    const char* const text = std::getenv("KVT_SOAK_CYCLES");
    const int cycles = text != nullptr ? std::atoi(text) : kDefaultCycles;
    return cycles > kWarmUpCycles ? cycles : kWarmUpCycles + 1;
}

// The resident set in KiB, read after the allocator has returned its free pages, so heap
// that was freed but kept by malloc does not count as growth.
long long ResidentKb() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Whether the process is one of the engine's zygotes, which fork its renderers (so a
// renderer still carries its zygote's command line).
bool IsZygote(pid_t pid) {
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string argument;
    while (std::getline(cmdline, argument, '\0')) {
        if (argument == "--type=zygote") {
            return true;
        }
    }
    return false;
}

// Each process's parent, as /proc/<pid>/stat gives it.
std::map<pid_t, pid_t> ParentsOfAllProcesses() {
    std::map<pid_t, pid_t> parent_of;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (command) state ppid ...": the command may hold blanks and parentheses.
        const auto command_end = line.rfind(')');
        if (command_end == std::string::npos) {
            continue;  // gone since the listing
        }
        std::istringstream rest(line.substr(command_end + 1));
        char state = 0;
        pid_t parent = 0;
        if (rest >> state >> parent) {
            parent_of[static_cast<pid_t>(std::stol(name))] = parent;
        }
    }
    return parent_of;
}

// The renderer processes of this process's engine: the children of its zygotes, which are
// this process's children.
std::vector<pid_t> RendererProcesses() {
    const std::map<pid_t, pid_t> parent_of = ParentsOfAllProcesses();
    std::vector<pid_t> renderers;
    for (const auto& [pid, parent] : parent_of) {
        const auto grandparent = parent_of.find(parent);
        if (grandparent != parent_of.end() && grandparent->second == getpid() && IsZygote(parent)) {
            renderers.push_back(pid);
        }
    }
    return renderers;
}

// The process's proportional set size in KiB (its private pages and its share of those it
// shares with the zygote and its siblings); 0 when it has gone since it was listed.
long long PssKb(pid_t pid) {
    // A header line with the address range, then "Name:   value kB" lines.
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.starts_with("Pss:")) {
            return std::stoll(line.substr(4));
        }
    }
    return 0;
}

struct Footprint {
    long long resident_kb = 0;
    long long renderer_pss_kb = 0;
    std::size_t renderers = 0;
};

// Read between cycles, once the closed windows' renderers have exited: a renderer quits
// shortly after its last page has gone, so one that stays has a page that stays.
Footprint Measure() {
    std::vector<pid_t> renderers;
    WaitFor([&] {
        renderers = RendererProcesses();
        return renderers.empty();
    });
    Footprint footprint;
    footprint.resident_kb = ResidentKb();
    for (const pid_t renderer : renderers) {
        footprint.renderer_pss_kb += PssKb(renderer);
        ++footprint.renderers;
    }
    return footprint;
}

// The visible popup whose page has loaded: its caption carries the page's title.
ui::PopupDialog* LoadedPopup() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* const dialog = dynamic_cast<ui::PopupDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible() &&
            dialog->windowTitle().contains(QStringLiteral("要闻1"))) {
            return dialog;
        }
    }
    return nullptr;
}

// Runs the deletions that closing and destroying posted, and what the engine queued.
void Settle() {
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

class QtSoakTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        server_.Start();
    }

    // One life of the control, from the terminal window's creation to its destruction.
    void Cycle() {
        int documents = 0;
        auto window = std::make_unique<TerminalWindow>(
            DemoOptions{folder_.filePath("host.sqlite").toStdString(), server_.Address(), ""});
        window->SetDocumentCompleteObserver([&] { ++documents; });
        window->show();
        ASSERT_TRUE(window->StartPlugin()) << window->StatusText().toStdString();
        ASSERT_TRUE(WaitFor([&] { return documents >= 1; })) << "no page";
        const std::weak_ptr<control::TKvNewTavrix> control = window->Facade().Control();
        const auto has_popup = [&] {
            const auto alive = control.lock();
            return alive != nullptr && alive->HasPopup();
        };

        window->Browser().Page()->runJavaScript(
            QStringLiteral("window.open('/tavrix2009/news.aspx?depth=1')"));
        ASSERT_TRUE(WaitFor([] { return LoadedPopup() != nullptr; })) << "no popup";
        ASSERT_TRUE(has_popup());
        LoadedPopup()->close();
        ASSERT_TRUE(WaitFor([&] { return !has_popup(); })) << "the popup stays";

        const CallResult closed = window->Facade().ClosePlugin();
        ASSERT_TRUE(closed.Ok()) << closed.message;
        window.reset();
        Settle();
        ASSERT_TRUE(control.expired()) << "the control outlives its window";
        ASSERT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window outlives the cycle";
    }

    QTemporaryDir folder_;
    ContentServer server_;
};

TEST_F(QtSoakTest, MemoryDoesNotGrowWithTheCycles) {
    const int cycles = Cycles();
    Footprint after_warm_up;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        Cycle();
        ASSERT_FALSE(HasFatalFailure()) << "cycle " << cycle;
        if (cycle == kWarmUpCycles) {
            after_warm_up = Measure();
        }
    }
    const Footprint last = Measure();
    const long long resident_growth = last.resident_kb - after_warm_up.resident_kb;
    const long long renderer_growth = last.renderer_pss_kb - after_warm_up.renderer_pss_kb;
    std::printf("soak qt: cycles=%d rss_growth_kb=%lld renderer_pss_growth_kb=%lld renderers=%zu\n",
                cycles, resident_growth, renderer_growth, last.renderers);
    // The bounds hold for the default count; another count scales them.
    const long long measured_cycles = cycles - kWarmUpCycles;
    const long long default_cycles = kDefaultCycles - kWarmUpCycles;
    EXPECT_LT(resident_growth * default_cycles, kResidentBoundKb * measured_cycles)
        << "resident " << after_warm_up.resident_kb << " KiB after cycle " << kWarmUpCycles;
    EXPECT_LT(renderer_growth * default_cycles, kRendererBoundKb * measured_cycles)
        << last.renderers << " renderers left with " << last.renderer_pss_kb << " KiB, "
        << after_warm_up.renderers << " after cycle " << kWarmUpCycles;
}

}  // namespace
}  // namespace kvt::demo
