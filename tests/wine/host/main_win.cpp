// The Windows test host: creates the registered control by its ProgID and by its class
// identifier, embeds it in place as a container does, plays the host terminal for it (sector
// tree, database, range-change events, a local HTTP server as content server) and drives it
// through IDvPlugin.
// Prints one line per check; the exit code is the number of failed checks.
#include <winsock2.h>

#include <windows.h>

#include <objsafe.h>
#include <ocidl.h>
#include <ole2.h>
#include <olectl.h>

#include <string>

#include "apartments_win.h"
#include "browser/browser_site_win.h"
#include "checks_win.h"
#include "com/bstr_win.h"
#include "com/com_ptr_win.h"
#include "com/handle_win.h"
#include "dravon.h"
#include "host_objects_win.h"
#include "http_recorder_win.h"
#include "kvnewtavrixproj.h"
#include "table_store_win.h"
#include "test_host_win.h"
#include "window_probes_win.h"

// MinGW's objsafe.h declares the interface without its identifier for __uuidof.
__CRT_UUID_DECL(IObjectSafety, 0xcb5bdc81, 0x93c1, 0x11cf, 0x8f, 0x20, 0x00, 0x80, 0x5f, 0x2c, 0xd0,
                0x64)

namespace kvt::wintest {

namespace {

using com::ComPtr;

// A GUID no server serves.
constexpr GUID kUnknownClass = {0x0badc0de, 0x1234, 0x4321, {1, 2, 3, 4, 5, 6, 7, 8}};
// Upper bound on waiting for a request the control is expected to send. It is long, because the
// engine first has to load and post the page.
constexpr DWORD kRequestWait = 15000;
// How long a check waits before concluding that no request came. A check for absence can only
// watch a bounded window, so a request sent later than this would go unseen.
constexpr DWORD kQuietWait = 700;

// The ProgID names the control's class: its class identifier from the registry, or, where
// an activation context declares the class (registration-free), the alias identifier the
// context hands out for it, which creates the control as well.
bool ProgIdNamesTheClass() {
    CLSID class_id{};
    // Only S_OK counts. Any failure to resolve the ProgID fails the check before the class
    // identifier is compared.
    if (CLSIDFromProgID(kProgId, &class_id) != S_OK) {
        return false;
    }
    if (class_id == CLSID_KvNewTavrix) {
        return true;
    }
    // The identifier differs from CLSID_KvNewTavrix, so it may be an alias. The object is created
    // through it and asked for its own class identifier, which must be the real one.
    ComPtr<IPersistStreamInit> created;
    CLSID created_class{};
    const bool same = SUCCEEDED(CoCreateInstance(class_id, nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_IPersistStreamInit, created.OutVoid())) &&
                      SUCCEEDED(created->GetClassID(&created_class)) &&
                      created_class == CLSID_KvNewTavrix;
    // Forty characters hold the braced text form of a GUID plus its terminator.
    wchar_t text[40] = {};
    StringFromGUID2(class_id, text, 40);
    std::printf("  the ProgID names %ls, an alias of the class%s\n", text,
                same ? "" : " that does not create the control");
    return same;
}

// Hosts that embed the control by its class identifier instead of its ProgID.
void CheckCreationByClass(Checks& checks, HMODULE dll) {
    checks.Section("creation by class identifier");
    ComPtr<IUnknown> control;
    checks.Equal(CoCreateInstance(CLSID_KvNewTavrix, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  control.OutVoid()),
                 S_OK, "CoCreateInstance by class identifier");
    // The module found for this object must be the same DLL that served the ProgID. Otherwise a
    // second registered copy could be answering the class identifier.
    checks.That(control && ModuleOf(control.Get()) == dll,
                "the control comes from the DLL that served the ProgID");
}

void CheckServerExports(Checks& checks, const ComPtr<IUnknown>& control, HMODULE dll) {
    checks.Section("server exports");
    // A live control holds a reference on the server, so the DLL must refuse to unload.
    checks.Equal(CanUnloadNow(dll), S_FALSE, "DllCanUnloadNow while a control lives");
    // The out argument is preset to a non-null address. This way the next check proves that
    // DllGetClassObject wrote null into it, rather than finding null by chance.
    void* out = reinterpret_cast<void*>(&checks);
    checks.Equal(ClassObject(dll, kUnknownClass, IID_IClassFactory, &out),
                 CLASS_E_CLASSNOTAVAILABLE, "DllGetClassObject for another class");
    checks.That(out == nullptr, "the out argument is cleared for another class");
    ComPtr<IClassFactory> factory;
    checks.Equal(ClassObject(dll, CLSID_KvNewTavrix, IID_IClassFactory, factory.OutVoid()), S_OK,
                 "DllGetClassObject hands out the class factory");
    ComPtr<IUnknown> aggregated;
    // Passing the control as the outer unknown requests aggregation, which the factory must
    // refuse.
    checks.Equal(factory->CreateInstance(control.Get(), IID_IUnknown, aggregated.OutVoid()),
                 CLASS_E_NOAGGREGATION, "the control cannot be aggregated");
    ComPtr<IUnknown> not_a_factory;
    // Asking the class object for anything other than IClassFactory must fail, even for the served
    // class.
    checks.Equal(ClassObject(dll, CLSID_KvNewTavrix, IID_IDispatch, not_a_factory.OutVoid()),
                 E_NOINTERFACE, "the factory answers only IClassFactory");
}

void CheckControlInterfaces(Checks& checks, const ComPtr<IUnknown>& control) {
    checks.Section("control interfaces");
    const auto object = control.As<IOleObject>();
    DWORD status = 0;
    checks.That(
        object && SUCCEEDED(object->GetMiscStatus(DVASPECT_CONTENT, &status)) && status == 205201,
        "IOleObject misc status 205201");
    ComPtr<ITypeInfo> info;
    TYPEATTR* attributes = nullptr;
    const auto class_info = control.As<IProvideClassInfo>();
    bool class_matches = false;
    // GetTypeAttr hands out a structure that must go back through ReleaseTypeAttr. It is read and
    // released only when both calls succeed.
    if (class_info && SUCCEEDED(class_info->GetClassInfo(info.Out())) &&
        SUCCEEDED(info->GetTypeAttr(&attributes))) {
        class_matches =
            attributes->guid == CLSID_KvNewTavrix && attributes->typekind == TKIND_COCLASS;
        info->ReleaseTypeAttr(attributes);
    }
    checks.That(class_matches, "IProvideClassInfo describes the class KvNewTavrix");
    const auto errors = control.As<ISupportErrorInfo>();
    // S_OK means the control sets error information for IDvPlugin calls. The failure checks below
    // read that information through ThreadError.
    checks.That(errors && errors->InterfaceSupportsErrorInfo(IID_IDvPlugin) == S_OK,
                "IDvPlugin reports error information");

    const auto safety = control.As<IObjectSafety>();
    // Both out values start at 9. Zero results can then only come from the control writing them.
    DWORD supported = 9;
    DWORD enabled = 9;
    // 3 is INTERFACESAFE_FOR_UNTRUSTED_CALLER combined with INTERFACESAFE_FOR_UNTRUSTED_DATA.
    checks.That(
        safety && safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled) == S_OK &&
            supported == 3 && enabled == 0,
        "object safety: both options supported, none enabled at first");
    // The mask names both options, but only the caller option is enabled. The control should then
    // report exactly the options inside the mask, here 1.
    safety->SetInterfaceSafetyOptions(
        IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA,
        INTERFACESAFE_FOR_UNTRUSTED_CALLER);
    safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled);
    checks.Equal(enabled, 1ul, "object safety keeps the mask combined with the options set");
    // For an interface the control does not answer, the call must fail with E_NOINTERFACE and
    // still zero both out values.
    checks.That(
        safety->GetInterfaceSafetyOptions(kUnknownClass, &supported, &enabled) == E_NOINTERFACE &&
            supported == 0 && enabled == 0,
        "object safety for an interface the control does not answer");
    checks.Equal(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), E_POINTER,
                 "object safety without an out pointer");

    const auto persist = control.As<IPersistStreamInit>();
    ComPtr<IStream> stream;
    // The stream owns its memory and frees it on release. The same stream receives the saved
    // property set and feeds it back to Load.
    CreateStreamOnHGlobal(nullptr, TRUE, stream.Out());
    checks.That(persist && persist->InitNew() == S_OK &&
                    persist->Save(stream.Get(), TRUE) == S_OK &&
                    persist->Load(stream.Get()) == S_OK,
                "IPersistStreamInit saves and loads the empty property set");
    const auto bag = control.As<IPersistPropertyBag>();
    checks.That(bag && bag->InitNew() == S_OK, "IPersistPropertyBag answers");
    // Each As yields null when the interface is not answered, so one missing interface fails the
    // whole check.
    checks.That(control.As<IQuickActivate>() && control.As<IPersistStorage>() &&
                    control.As<IViewObject2>() && control.As<IOleControl>() &&
                    control.As<IConnectionPointContainer>() && control.As<IKvNewTavrix>(),
                "the standard control interfaces answer");

    // Apart from cbSize the container description is all zero, so the control gets no ambient
    // properties or sinks from it.
    QACONTAINER container{};
    container.cbSize = sizeof(container);
    QACONTROL answer{};
    answer.cbSize = sizeof(answer);
    checks.That(control.As<IQuickActivate>()->QuickActivate(&container, &answer) == S_OK &&
                    answer.dwMiscStatus == 205201,
                "IQuickActivate answers the misc status");
    ComPtr<IConnectionPoint> point;
    // Asking for a connection point for IID_IDispatch must report none, since the control declares
    // no outgoing event interface.
    checks.Equal(
        control.As<IConnectionPointContainer>()->FindConnectionPoint(IID_IDispatch, point.Out()),
        CONNECT_E_NOCONNECTION, "the control has no event interface");
}

// Refuses, on this thread, the creation of windows of one class: a computer-based-training
// hook that answers HCBT_CREATEWND with nonzero makes CreateWindowEx fail, as it does when
// the system is out of window resources.
// Code that throws inside a COM method ends at the barrier: the method answers an error
// with its description, and the host and the control go on.
void CheckBarrier(Checks& checks, HWND container) {
    checks.Section("the barrier at the COM boundary");
    const ComPtr<IUnknown> control = CreateControl();
    auto site = com::MakeComObject<browser::BrowserSite>(container);
    const auto object = control.As<IOleObject>();
    object->SetClientSite(static_cast<IOleClientSite*>(site.Get()));
    RECT area{0, 0, 300, 200};
    checks.Equal(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                static_cast<IOleClientSite*>(site.Get()), 0, container, &area),
                 S_OK, "DoVerb(OLEIVERB_INPLACEACTIVATE)");
    {
        // Deactivation parks the control's window in a hidden window of the DLL's, made
        // again when it has gone; here it cannot be made.
        const RefusedWindowClass refused(L"KvNewTavrixParking");
        // Any parking window left from earlier activations is destroyed first. Deactivation then
        // has to create a new one and hits the refusal. With no such window, DestroyWindow just
        // returns FALSE.
        DestroyWindow(FindWindowW(L"KvNewTavrixParking", nullptr));
        checks.Equal(control.As<IOleInPlaceObject>()->InPlaceDeactivate(), E_UNEXPECTED,
                     "InPlaceDeactivate answers the failure of code that throws");
        checks.That(ThreadError().description.rfind(
                        "The control's parking window could not be created", 0) == 0,
                    "its error description says what failed");
    }
    // The refusal ended with the scope above, so the same control must reactivate normally. This
    // shows the failure left neither the host nor the control broken.
    checks.Equal(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                static_cast<IOleClientSite*>(site.Get()), 0, container, &area),
                 S_OK, "the control activates again afterwards");
    checks.Equal(object->Close(OLECLOSE_NOSAVE), S_OK, "and closes");
    // Clearing the client site lets the control release its reference on the site before both go
    // out of scope.
    object->SetClientSite(nullptr);
}

ComPtr<browser::BrowserSite> EmbedInPlace(Checks& checks, const ComPtr<IUnknown>& control,
                                          HWND container) {
    checks.Section("in-place activation");
    auto site = com::MakeComObject<browser::BrowserSite>(container);
    const auto object = control.As<IOleObject>();
    object->SetClientSite(static_cast<IOleClientSite*>(site.Get()));
    // The area is 600 by 330 pixels, so the width check below expects 600.
    RECT area{10, 10, 610, 340};
    checks.Equal(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                static_cast<IOleClientSite*>(site.Get()), 0, container, &area),
                 S_OK, "DoVerb(OLEIVERB_INPLACEACTIVATE)");
    HWND window = nullptr;
    control.As<IOleInPlaceObject>()->GetWindow(&window);
    checks.That(window != nullptr && GetParent(window) == container && IsWindowVisible(window),
                "the control's window is a visible child of the container's window");
    RECT placed{};
    GetWindowRect(window, &placed);
    checks.Equal(placed.right - placed.left, 600L, "the control takes the width it was given");

    // The memory device context is compatible with the screen. It gives Draw a real target without
    // touching any visible window.
    const com::WindowDc screen(nullptr);
    const com::UniqueHdc memory(CreateCompatibleDC(screen.Get()));
    const RECTL bounds{0, 0, 50, 30};
    // An lindex of -1 asks for the whole content, drawn into a 50 by 30 rectangle.
    checks.Equal(control.As<IViewObject2>()->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr,
                                                  memory.Get(), &bounds, nullptr, nullptr, 0),
                 S_OK, "IViewObject draws the control");
    // The site is returned so the caller keeps it alive for as long as the control stays embedded.
    return site;
}

void CheckFailures(Checks& checks, HWND main_window, unsigned short port) {
    checks.Section("errors at the COM boundary");
    {
        // Each failure case uses a fresh control of its own, released at the end of its block. The
        // embedded control stays untouched.
        const ComPtr<IDvPlugin> plugin = Plugin(CreateControl());
        // The sector tree is passed where a host is expected. InitPlugin's query for IDvController
        // fails, and the control maps that to E_UNEXPECTED.
        const auto not_a_host = SectorTree();  // answers no IDvController
        checks.Equal(plugin->InitPlugin(static_cast<IDvRanges*>(not_a_host.Get()), 0), E_UNEXPECTED,
                     "InitPlugin with an object without IDvController");
        const ErrorText error = ThreadError();
        checks.Equal(error.description, "Interface not supported", "its error description");
        checks.Equal(error.source, "KvNewTavrixProj.KvNewTavrix", "its error source");
    }
    {
        const ComPtr<IDvPlugin> plugin = Plugin(CreateControl());
        Host host = MakeHost(main_window, port, L"v=check");
        // Makes the host's GetParam fail for ServerIP. The control must pass that HRESULT through
        // unchanged rather than replacing it.
        host.controller->FailParam(L"ServerIP", E_ACCESSDENIED);
        checks.Equal(plugin->InitPlugin(static_cast<IDvController*>(host.controller.Get()), 0),
                     E_ACCESSDENIED, "InitPlugin answers the HRESULT of a failed host call");
        checks.That(ThreadError().description.find("GetParam") != std::string::npos,
                    "its description names the failed call");
    }
}

HWND ProgressWindowIn(HWND control_window) {
    return FindWindowExW(control_window, nullptr, L"KvNewTavrixLoadProgress", nullptr);
}

// The progress window shows while the page loads: a child of the control's window shaped
// by its picture, whose white corners lie outside it.
void CheckProgressWindow(Checks& checks, HWND control_window) {
    // FindWindowEx searches only the direct children of the control's window, by the class name of
    // the progress window.
    HWND progress = ProgressWindowIn(control_window);
    checks.That(progress != nullptr && IsWindowVisible(progress),
                "the load-progress window shows inside the control");
    // An empty region serves only as the receiver that GetWindowRgn copies the window's region
    // into.
    const com::UniqueHrgn region(CreateRectRgn(0, 0, 0, 0));
    // COMPLEXREGION shows a non-rectangular shape. The top-left corner lies outside the region,
    // while a point well inside the picture lies within it.
    checks.That(progress != nullptr && GetWindowRgn(progress, region.Get()) == COMPLEXREGION &&
                    !PtInRegion(region.Get(), 0, 0) && PtInRegion(region.Get(), 107, 60),
                "it is shaped by its picture, corners cut off");
    RECT frame{};
    GetWindowRect(progress, &frame);
    checks.Equal(frame.right - frame.left, 224L, "it is 224 pixels wide");
}

void CheckContentRequests(Checks& checks, const ComPtr<IUnknown>& control, HWND main_window,
                          HttpRecorder& server) {
    const ComPtr<IDvPlugin> plugin = Plugin(control);
    HWND control_window = nullptr;
    control.As<IOleInPlaceObject>()->GetWindow(&control_window);
    checks.Section("plug-in lifecycle and content requests");
    Host host = MakeHost(main_window, server.Port(), L"v=check");
    // Snapshot of the request count. Waits then look only for requests that arrive after it.
    const std::size_t before = server.Count();
    checks.Equal(plugin->InitPlugin(static_cast<IDvController*>(host.controller.Get()), 12345),
                 S_OK, "InitPlugin");
    checks.Equal(host.ranges->SinkCount(), std::size_t{1},
                 "the range-change sink is advised on the connection point");
    // InitPlugin alone must stay quiet for the whole quiet window. The first content request
    // belongs to ShowPlugin.
    checks.That(!server.WaitBeyond(before, kQuietWait), "InitPlugin requests no content");

    checks.Equal(plugin->ShowPlugin(), S_OK, "ShowPlugin");
    if (checks.That(server.WaitBeyond(before, kRequestWait), "the first ShowPlugin posts")) {
        const HttpRequest request = server.At(before);
        checks.Equal(request.method, "POST", "the request is a POST");
        checks.Equal(request.target, "/tavrix2009/kplm.aspx?v=check", "to the content URL");
        checks.Equal(request.Header("Content-Type").value_or(""),
                     "application/x-www-form-urlencoded", "with the form content type");
        // The body is form-encoded: spaces become plus signs, ';' becomes %3B and ',' becomes %2C.
        // Each sector is sent as name;code, with a trailing comma.
        checks.Equal(request.body,
                     "SelID=1&Range=0X1A2B&SectorList=Big+Bank%3B101%2CSteel%3B102%2C",
                     "with the stored position, the sector's code and the whole list");
    }
    CheckProgressWindow(checks, control_window);

    checks.Section("range-change events");
    // A third sector added to the host's tree must show up in the list only after the range change
    // fires.
    host.ranges->Tree().Add(com::MakeComObject<TestRangeItem>(L"103", L"Coal", L"3C"));
    std::size_t seen = server.Count();
    // Fire returns the number of sinks reached. 1 matches the single sink the control advised.
    checks.Equal(host.ranges->Fire(201), 1, "the host fires 201 to one sink");
    if (checks.That(server.WaitBeyond(seen, kRequestWait), "a range change re-posts")) {
        checks.Equal(server.At(seen).body,
                     "SelID=1&Range=0X1A2B&SectorList=Big+Bank%3B101%2CSteel%3B102%2CCoal%3B103%2C",
                     "with the rebuilt list");
    }
    seen = server.Count();
    // Dispatch id 200 reaches the sink but must not trigger a request. Only 201 rebuilds the list
    // and re-posts.
    host.ranges->Fire(200);
    checks.That(!server.WaitBeyond(seen, kQuietWait), "dispatch id 200 requests nothing");
    checks.Equal(plugin->HidePlugin(), S_OK, "HidePlugin");
    // While hidden, the control must hold the change back. The request count stays at the snapshot
    // taken before id 200 fired.
    host.ranges->Fire(201);
    checks.That(!server.WaitBeyond(seen, kQuietWait), "a range change while hidden posts nothing");
    plugin->ShowPlugin();
    // Still measured from that snapshot, so the request seen here comes from the ShowPlugin after
    // hiding.
    checks.That(server.WaitBeyond(seen, kRequestWait), "the next ShowPlugin posts the change");

    checks.Section("other plug-in operations");
    com::Bstr reply;
    const com::Bstr back(u"GOTOBACK");
    checks.Equal(plugin->ExecCommand(back.Get(), reply.Out()), S_OK,
                 "ExecCommand(GOTOBACK) without history");
    checks.Equal(WideToUtf8(reply.Text()), "", "answers the empty reply");
    // Each out value is preset to the opposite of the expected answer, so a pass proves the
    // control wrote it.
    LONG count = 7;
    checks.That(plugin->QueryCount(&count) == S_OK && count == 0, "operation 9 answers 0");
    VARIANT_BOOL flag = VARIANT_TRUE;
    checks.That(plugin->QueryStockFlag(1, StockInfoRec{}, &flag) == S_OK && flag == VARIANT_FALSE,
                "operation 8 answers false");
    // first is preset to a non-null address, so the check proves QueryObjects cleared it. The null
    // second argument must be skipped without a crash.
    IUnknown* first = reinterpret_cast<IUnknown*>(&count);
    checks.That(plugin->QueryObjects(&first, nullptr) == S_OK && first == nullptr,
                "operation 15 answers none and skips a null pointer");

    checks.Section("shutdown");
    checks.Equal(plugin->ClosePlugin(), S_OK, "ClosePlugin");
    checks.Equal(host.ranges->SinkCount(), std::size_t{0}, "the sink is unadvised");
    checks.That(ProgressWindowIn(control_window) == nullptr, "the progress window is destroyed");
    const Table* settings = host.store->Find(L"GeneralConfig");
    std::string saved;
    // Each row of the GeneralConfig table is joined as key=value; into one string. When the table
    // is missing, an empty row set yields an empty string and the check fails.
    for (const auto& row : settings != nullptr ? settings->rows : Table{}.rows) {
        saved += WideToUtf8(row[0]) + "=" + WideToUtf8(row[1]) + ";";
    }
    // Exactly one semicolon, and that at the end, means a single row was saved. The JSON value
    // must carry LastSeleID as "1".
    checks.That(saved.starts_with("KvTavrix2009={") &&
                    saved.find("\"LastSeleID\":\"1\"") != std::string::npos &&
                    saved.find(';') == saved.size() - 1,
                "the settings record is saved once in the host's database: " + saved);
    seen = server.Count();
    // After ClosePlugin the control has no host. ShowPlugin must still answer S_OK and send
    // nothing.
    checks.Equal(plugin->ShowPlugin(), S_OK, "ShowPlugin after ClosePlugin does no harm");
    checks.That(!server.WaitBeyond(seen, kQuietWait), "and requests nothing");
}

// The content URL carries the host's validation text as it is, so a command or a range
// reference in it reaches the control's before-navigate handling through the engine.
void CheckNavigationHandling(Checks& checks, HWND main_window, HttpRecorder& server) {
    checks.Section("navigation handling");
    {
        const ComPtr<IDvPlugin> plugin = Plugin(CreateControl());
        Host host = MakeHost(main_window, server.Port(), L"v=1&next=zq://key/13");
        const std::size_t seen = server.Count();
        plugin->InitPlugin(static_cast<IDvController*>(host.controller.Get()), 0);
        plugin->ShowPlugin();
        // Pumping messages lets the engine run on this thread, so the navigation can reach the
        // control's handler before the checks below.
        PumpMessages(kQuietWait);
        checks.That(
            host.controller->HandledKeys().size() == 1 && host.controller->HandledKeys()[0] == 13,
            "a navigation carrying zq://key/13 reaches HandleKey(13)");
        // The handler cancels the zq navigation, so nothing further reaches the HTTP server.
        checks.That(!server.WaitBeyond(seen, kQuietWait), "and is cancelled");
        plugin->ClosePlugin();
    }
    {
        const ComPtr<IDvPlugin> plugin = Plugin(CreateControl());
        // rid{102} names the sector with code 102. The expected target shows it replaced by
        // 0X1A2B, the range code the host hands out.
        Host host = MakeHost(main_window, server.Port(), L"r=rid{102}");
        const std::size_t seen = server.Count();
        plugin->InitPlugin(static_cast<IDvController*>(host.controller.Get()), 0);
        plugin->ShowPlugin();
        if (checks.That(server.WaitBeyond(seen, kRequestWait),
                        "a range reference is navigated again")) {
            const HttpRequest request = server.At(seen);
            checks.Equal(request.target, "/tavrix2009/kplm.aspx?r=0X1A2B",
                         "with the sector's code in place of rid{102}");
            checks.Equal(request.method, "GET", "as a plain navigation");
        }
        plugin->ClosePlugin();
    }
}

void CheckUnloading(Checks& checks, HMODULE dll) {
    checks.Section("unloading");
    // Every control created so far has been released by this point, so the DLL must allow
    // unloading.
    checks.Equal(CanUnloadNow(dll), S_OK, "DllCanUnloadNow once every control is released");
    ComPtr<IClassFactory> factory;
    ClassObject(dll, CLSID_KvNewTavrix, IID_IClassFactory, factory.OutVoid());
    checks.Equal(CanUnloadNow(dll), S_FALSE, "a factory reference keeps the DLL");
    // The lock is taken and then the factory reference dropped. From here only the lock holds the
    // server.
    factory->LockServer(TRUE);
    factory.Reset();
    checks.Equal(CanUnloadNow(dll), S_FALSE, "a server lock keeps the DLL");
    // A fresh factory is fetched only to release the lock, since LockServer is reached only
    // through a factory. Dropping it afterwards leaves nothing that holds the DLL.
    ClassObject(dll, CLSID_KvNewTavrix, IID_IClassFactory, factory.OutVoid());
    factory->LockServer(FALSE);
    factory.Reset();
    checks.Equal(CanUnloadNow(dll), S_OK, "DllCanUnloadNow after the lock is released");
}

int Run() {
    Checks checks;
    com::UniqueHwnd main_window = MainWindow();
    HttpRecorder server;
    // First, so that no thread of the host has made a window of the DLL before: the thread
    // whose control comes first would otherwise hold the DLL's process-wide windows (such as
    // a parking window) in an unmended DLL, and the check that a thread's windows end with it
    // would see them on the main thread instead.
    CheckApartments(checks, server);
    // Kept outside the block. The unloading checks run after the block has released the last
    // control, and they still need the module handle.
    HMODULE dll = nullptr;
    {
        checks.Section("creation by ProgID");
        checks.That(ProgIdNamesTheClass(), "the ProgID names the class");
        HRESULT created = E_FAIL;
        ComPtr<IUnknown> control = CreateControl(&created);
        if (!checks.Equal(created, S_OK, "CoCreateInstance by ProgID")) {
            std::printf("  %s\n", ThreadError().description.c_str());
            // Without a control none of the later checks can run, so the run ends here with the
            // failures so far.
            return checks.Failures();
        }
        dll = ModuleOf(control.Get());
        CheckCreationByClass(checks, dll);
        CheckServerExports(checks, control, dll);
        CheckControlInterfaces(checks, control);
        // The returned site stays alive until the end of the block. The control remains embedded
        // through all the checks below, which reuse it.
        const auto site = EmbedInPlace(checks, control, main_window.Get());
        CheckFailures(checks, main_window.Get(), server.Port());
        CheckBarrier(checks, main_window.Get());
        CheckContentRequests(checks, control, main_window.Get(), server);
        CheckNavigationHandling(checks, main_window.Get(), server);

        // Teardown runs in the container's order: deactivate in place, close without saving, then
        // drop the client site. The block's end then releases the last references.
        const auto object = control.As<IOleObject>();
        control.As<IOleInPlaceObject>()->InPlaceDeactivate();
        object->Close(OLECLOSE_NOSAVE);
        object->SetClientSite(nullptr);
    }
    // Briefly pumps messages so window messages queued by the teardown are processed before the
    // DLL is asked whether it can unload.
    PumpMessages(100);
    CheckUnloading(checks, dll);
    // The main window is destroyed before the summary line is printed.
    main_window.Reset();
    std::printf("%d check(s) failed\n", checks.Failures());
    return checks.Failures();
}

}  // namespace

}  // namespace kvt::wintest

int main() {
    // RunWithOle wraps the run. Any number of failed checks becomes exit code 1, and a clean run
    // becomes 0.
    return kvt::wintest::RunWithOle([] { return kvt::wintest::Run() == 0 ? 0 : 1; });
}
