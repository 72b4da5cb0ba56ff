/*
 * Loads the control's type library from the module once per process and caches what registration
 * and the control need from it. The constructor loads the library, fetches the class and interface
 * type information, and copies the library's attributes and documentation strings into facts_ and
 * registration_. After that, callers read plain values instead of querying COM again. Instance
 * creates the shared object lazily under a mutex, and Release destroys it; a call to Instance
 * after Release loads the library again.
 */
#include "server/type_library_win.h"

#include <memory>
#include <mutex>

#include "base/errors.h"
#include "base/format.h"
#include "com/bstr_win.h"
#include "com/com_error_win.h"
#include "kvnewtavrixproj.h"
#include "server/com_identity.h"
#include "server/server_state_win.h"

namespace kvt::server {

namespace {

// Controls may be created on several apartments' threads at once; the first of them loads
// the library for all.
std::mutex g_slot_lock;
// Empty until the first Instance call and again after Release; once created, it is the sole owner.
std::unique_ptr<ControlTypeLibrary> g_slot;

[[noreturn]] void TypeInformationMissing() {
    throw Exception(
        Format("Type information missing for class %s", kControlObjectClassName.data()));
}

// Name and help string of a type, or of the library itself for MEMBERID_NIL on index -1.
void Documentation(ITypeLib& library, INT index, WideString& name, WideString& help) {
    com::Bstr name_text;
    com::Bstr help_text;
    // With index -1 this returns the library's own name and help string instead of a type's.
    com::Check(library.GetDocumentation(index, name_text.Out(), help_text.Out(), nullptr, nullptr),
               "ITypeLib::GetDocumentation");
    name = name_text.Text();
    help = help_text.Text();
}

}  // namespace

WideString GuidText(REFGUID guid) {
    // The braced form is 38 characters, so 40 holds it together with its terminating zero.
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return com::Bstr::FromZeroTerminated(text);
}

ControlTypeLibrary::ControlTypeLibrary(const std::wstring& path) {
    // REGKIND_NONE loads the library without registering it, so constructing one never writes the
    // registry.
    com::Check(LoadTypeLibEx(path.c_str(), REGKIND_NONE, library_.Out()), "LoadTypeLibEx");
    // A missing class gets its own message, while a missing interface goes through the generic
    // HRESULT check below.
    if (FAILED(library_->GetTypeInfoOfGuid(CLSID_KvNewTavrix, class_info_.Out()))) {
        TypeInformationMissing();
    }
    com::Check(library_->GetTypeInfoOfGuid(IID_IKvNewTavrix, interface_info_.Out()),
               "ITypeLib::GetTypeInfoOfGuid");

    // The attribute block belongs to the library. Every field is copied out before ReleaseTLibAttr
    // hands it back.
    TLIBATTR* attributes = nullptr;
    com::Check(library_->GetLibAttr(&attributes), "ITypeLib::GetLibAttr");
    facts_.library_id = GuidText(attributes->guid);
    facts_.major_version = attributes->wMajorVerNum;
    facts_.minor_version = attributes->wMinorVerNum;
    registration_.library_id = facts_.library_id;
    registration_.major_version = attributes->wMajorVerNum;
    registration_.minor_version = attributes->wMinorVerNum;
    registration_.locale = attributes->lcid;
    registration_.flags = attributes->wLibFlags;
    // Records the bitness the library was built for, taken from its syskind.
    registration_.win64 = attributes->syskind == SYS_WIN64;
    library_->ReleaseTLibAttr(attributes);

    WideString library_help;
    Documentation(*library_.Get(), -1, facts_.library_name, library_help);
    registration_.help_string = library_help;
    com::Bstr interface_name;
    com::Check(interface_info_->GetDocumentation(MEMBERID_NIL, interface_name.Out(), nullptr,
                                                 nullptr, nullptr),
               "ITypeInfo::GetDocumentation");
    registration_.interface_id = GuidText(IID_IKvNewTavrix);
    registration_.interface_name = interface_name.Text();
    com::Bstr class_name;
    com::Bstr class_help;
    com::Check(class_info_->GetDocumentation(MEMBERID_NIL, class_name.Out(), class_help.Out(),
                                             nullptr, nullptr),
               "ITypeInfo::GetDocumentation");
    facts_.class_name = class_name.Text();
    facts_.class_description = class_help.Text();
    facts_.class_id = GuidText(CLSID_KvNewTavrix);
}

// The lock is held across construction, so threads that arrive together wait and then share one
// object. If the constructor throws, the slot stays empty and the next call tries again. The
// returned reference stays valid only until Release.
ControlTypeLibrary& ControlTypeLibrary::Instance() {
    const std::lock_guard<std::mutex> lock(g_slot_lock);
    std::unique_ptr<ControlTypeLibrary>& slot = g_slot;
    if (!slot) {
        slot = std::make_unique<ControlTypeLibrary>(com::ToWindows(ServerState::ModulePath()));
    }
    return *slot;
}

void ControlTypeLibrary::Release() {
    const std::lock_guard<std::mutex> lock(g_slot_lock);
    g_slot.reset();
}

}  // namespace kvt::server
