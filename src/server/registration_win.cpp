/*
 * Registers and unregisters the COM server in the registry, for the machine or for the current
 * user. For the machine, RegisterTypeLib writes the type library's keys and WriteKey adds the
 * plan's keys. Unregistering calls UnRegisterTypeLib when OLEAUT32 exports it, then deletes the
 * plan's unregistration keys. For the user, RegisteredKeys computes every key, the library's
 * included, and WriteKey writes each under HKEY_CURRENT_USER. Removal deletes RemovalKeys of that
 * same list, so writing and deleting come from one identity, one library and one module location.
 */
#include "server/registration_win.h"

#include <windows.h>

#include <oleauto.h>

#include "base/errors.h"
#include "com/bstr_win.h"
#include "com/com_error_win.h"
#include "com/handle_win.h"
#include "kvnewtavrixproj.h"
#include "resource_ids.h"
#include "server/com_identity.h"
#include "server/registered_keys.h"
#include "server/registry_plan.h"
#include "server/server_state_win.h"
#include "server/type_library_win.h"

namespace kvt::server {

namespace {

// Reads the verb name straight from the module's string table. The returned length counts wide
// characters because a resource string has no terminating zero, so the text is built from pointer
// and length. A missing resource or an empty string raises an Exception.
WideString VerbName() {
    const wchar_t* text = nullptr;
    // With a zero buffer size the call hands out a pointer into the resource itself.
    const int length = LoadStringW(ServerState::Module(), KVT_IDS_VERB_PROPERTIES,
                                   reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) {
        throw Exception("The verb name resource is missing");
    }
    return WideString(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(length));
}

ServerIdentity Identity() {
    return ControlServerIdentity(ControlTypeLibrary::Instance().Facts(), VerbName());
}

void RegisterTypeLibrary(const WideString& path) {
    std::wstring file = com::ToWindows(path);
    // For a DLL at C:\Dir\x.dll the help directory is C:\Dir\, with its trailing separator.
    std::wstring help_directory = com::ToWindows(HelpDirectory(path));
    // The strings are passed through data() because the call takes non-const pointers.
    com::Check(RegisterTypeLib(ControlTypeLibrary::Instance().Library().Get(), file.data(),
                               help_directory.data()),
               "RegisterTypeLib");
}

// Where a scope's keys go: the root key and the path of the classes under it.
struct ClassesRoot {
    HKEY root;
    WideString prefix;
};

// Every WriteKey path starts with the scope's prefix; only the User scope switches the root to
// HKEY_CURRENT_USER.
ClassesRoot RootOf(InstallScope scope) {
    return {scope == InstallScope::User ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT,
            WideString(ClassesKeyPrefix(scope))};
}

void WriteKey(const ClassesRoot& classes, const RegistryKey& plan) {
    com::UniqueHkey key;
    const std::wstring path = com::ToWindows(classes.prefix + plan.path);
    // Opens the key or creates it together with any missing parent keys.
    LONG status =
        RegCreateKeyExW(classes.root, path.c_str(), 0, nullptr, 0,
                        KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, key.Out(), nullptr);
    for (const RegistryValue& value : plan.values) {
        // After the first failure no further values are written, and the status left over raises
        // below.
        if (status != ERROR_SUCCESS) {
            break;
        }
        const std::wstring name = com::ToWindows(value.name);
        const std::wstring data = com::ToWindows(value.data);
        // REG_SZ stored with its terminating zero.
        status = RegSetValueExW(key.Get(), value.name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(data.c_str()),
                                static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }
    if (status != ERROR_SUCCESS) {
        throw Exception("Error creating system registry entry");
    }
}

using UnRegisterTypeLibFunction = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);

// Looked up by name, so a system without it skips the step.
void UnregisterTypeLibrary() {
    // GetModuleHandleW does not load the module, so the step is skipped unless OLEAUT32 is already
    // in the process.
    HMODULE oleaut = GetModuleHandleW(L"OLEAUT32.DLL");
    if (oleaut == nullptr) {
        return;
    }
    const auto unregister = reinterpret_cast<UnRegisterTypeLibFunction>(
        reinterpret_cast<void*>(GetProcAddress(oleaut, "UnRegisterTypeLib")));
    if (unregister == nullptr) {
        return;
    }
    // Pointer size selects the entry for this build's bitness: 8-byte pointers give SYS_WIN64. The
    // call's result is ignored.
    const SYSKIND system = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
    unregister(LIBID_KvNewTavrixProj, kLibraryMajor, kLibraryMinor, kLibraryLocale, system);
}

ServerLocation Location() {
    return {ServerState::ModulePath(), ServerState::ShortModulePath()};
}

// The keys a registration for the current user writes: the type library's as well, since
// RegisterTypeLibForUser is missing before Windows Vista and writes the machine's keys on
// Wine.
std::vector<RegistryKey> UserKeys() {
    return RegisteredKeys(Identity(), ControlTypeLibrary::Instance().Registration(), Location());
}

}  // namespace

void RegisterServer(InstallScope scope) {
    const ClassesRoot classes = RootOf(scope);
    // The user scope writes the type library's keys itself rather than calling the system, so no
    // step here touches the machine's keys.
    if (scope == InstallScope::User) {
        for (const RegistryKey& key : UserKeys()) {
            WriteKey(classes, key);
        }
        return;
    }
    const ServerLocation location = Location();
    // The library is registered before any plan key, so a failure here leaves the plan's keys
    // unwritten.
    RegisterTypeLibrary(location.long_path);
    for (const RegistryKey& key : RegistrationKeys(Identity(), location)) {
        WriteKey(classes, key);
    }
}

void UnregisterServer(InstallScope scope) {
    const ClassesRoot classes = RootOf(scope);
    if (scope == InstallScope::User) {
        // RemovalKeys orders deeper keys first, so each parent is already empty when its turn
        // comes.
        for (const WideString& path : RemovalKeys(UserKeys())) {
            RegDeleteKeyW(classes.root, com::ToWindows(classes.prefix + path).c_str());
        }
        return;
    }
    UnregisterTypeLibrary();
    for (const WideString& path : UnregistrationKeys(Identity())) {
        RegDeleteKeyW(classes.root, com::ToWindows(path).c_str());
    }
}

}  // namespace kvt::server
