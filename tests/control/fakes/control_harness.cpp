/*
 * Assembles one control on fakes for tests. The constructor builds the host database, range tree,
 * controller, service object, progress window, form, browser and popups, and hands them to the
 * control through ControlPorts. The control then gets a PluginFacade. Start runs Init and the
 * first show and then clears the records, so a test sees only its own calls. The settings helpers
 * read the control's settings row straight from the database, or save one through the global
 * settings host, which they set and clear around the save.
 */
#include "fakes/control_harness.h"

#include "fakes/host_database.h"
#include "settings/general_config.h"
#include "settings/kvtavrix_config.h"

namespace kvt::fakes {

namespace {

// When no database is passed, a new one with the host's tables is used.
std::shared_ptr<hosts::HostDatabase> DatabaseWithHostTables() {
    auto database = NewHostDatabase();
    database->CreateHostTables();
    return database;
}

control::ControlPorts Ports(ControlHarness& harness, ui::LoadProgress* shared_progress) {
    control::ControlPorts ports;
    ports.form = harness.form;
    ports.browser = harness.browser;
    ports.popups = harness.popups;
    // A shared progress window lets several harnesses use one window; without one, the control
    // gets this harness's own_progress.
    ports.progress = shared_progress != nullptr ? shared_progress : &harness.own_progress;
    return ports;
}

}  // namespace

std::shared_ptr<FakeRangeItem> ControlHarness::DefaultTree() {
    return FakeRangeItem::Group("root", {FakeRangeItem::Sector("101", "Bank", "0065"),
                                         FakeRangeItem::Sector("102", "Steel", "1A2B")});
}

// Members are initialized in their declaration order. journal, host_faults and queue come first,
// so the HostContext pointers and references are already valid. form, browser, popups and
// own_progress come before control, so Ports(*this) reads initialized members. facade binds to
// *facade_holder, which is declared before it.
ControlHarness::ControlHarness(std::shared_ptr<FakeRangeItem> root,
                               std::shared_ptr<hosts::HostDatabase> db,
                               ui::LoadProgress* shared_progress)
    : database(db ? std::move(db) : DatabaseWithHostTables()),
      ranges(std::make_shared<FakeRanges>(HostContext{&journal, &host_faults})),
      controller(
          std::make_shared<FakeController>(HostContext{&journal, &host_faults}, database, ranges)),
      service(std::make_shared<hosts::ServiceObject>(controller)),
      progress_platform(std::make_shared<FakeProgressPlatform>(journal, queue)),
      own_progress(progress_platform),
      form(std::make_shared<FakeForm>(journal, queue)),
      browser(std::make_shared<FakeBrowser>(journal)),
      popups(std::make_shared<FakePopupFactory>(journal)),
      control(control::TKvNewTavrix::Create(Ports(*this, shared_progress))),
      facade_holder(std::make_unique<control::PluginFacade>(control)),
      facade(*facade_holder) {
    // SetRoot binds every node to the harness's context and indexes the leaves by ID for
    // FindRange.
    ranges->SetRoot(std::move(root));
    // The parameters are set before Init, which is where the control can first ask for them.
    controller->SetParam(u"ServerIP", u"10.0.0.5:8080");
    controller->SetParam(u"HtmlValidate", u"v=abc&u=7");
}

ControlHarness::~ControlHarness() {
    // Clears the global settings host so that no later test reaches this harness's controller
    // through it.
    settings::TGeneralConfig::SetHost(nullptr);
}

void ControlHarness::Start() {
    const auto init = Init();
    if (!init.Ok()) {
        throw Exception("Init failed: " + init.message);
    }
    const auto show = facade.ShowPlugin();
    if (!show.Ok()) {
        throw Exception("Show failed: " + show.message);
    }
    // The calls Init and the show made are dropped, so expectations cover only what follows Start.
    journal.Clear();
    browser->navigations.clear();
}

std::unique_ptr<host::Recordset> ControlHarness::SettingsRows() {
    return database->OpenSQL(
        u"select ConfigContent from GeneralConfig where ConfigID = 'KvTavrix2009'");
}

std::optional<std::string> ControlHarness::StoredLastSeleID() {
    const auto records = SettingsRows();
    if (records->Eof()) {
        return std::nullopt;
    }
    settings::TKvTavrixConfig config;
    // The row's first field holds the configuration as JSON, read back into a TKvTavrixConfig.
    config.FromJson(records->FieldValue(0).ToAnsi());
    return config.LastSeleID;
}

void ControlHarness::StoreLastSeleID(const std::string& value) {
    // The save goes through the global settings host, so it is pointed at this controller for the
    // save only. The journal is then cleared so the save's SQL calls do not appear in the test's
    // record.
    settings::TGeneralConfig::SetHost(controller);
    settings::TKvTavrixConfig config;
    config.LastSeleID = value;
    settings::TGeneralConfig::Instance().Save(settings::kKvTavrixConfigID, config);
    settings::TGeneralConfig::SetHost(nullptr);
    journal.Clear();
}

}  // namespace kvt::fakes
