#pragma once
// Every key a registration of the DLL leaves, computed without a registry: the type
// library's and its interface's keys (as RegisterTypeLib writes them) followed by the
// plan's. An installer writes them itself, and so does a registration for the current
// user, which has no system call that writes the type library there on every system.

#include <vector>

#include "base/text.h"
#include "server/registry_plan.h"
#include "server/type_library_keys.h"

namespace kvt::server {

// The folder of `path` with its trailing separator, the form in which Windows Installer
// writes folders and in which registration writes the help directory; a file in a drive's
// root gives "C:\", not "C:", which names the drive's current directory.
WideString HelpDirectory(const WideString& path);

// The keys to write, in order: the library's (help directory: the DLL's folder), the
// interface's, then the plan's.
std::vector<RegistryKey> RegisteredKeys(const ServerIdentity& identity,
                                        const TypeLibraryRegistration& library,
                                        const ServerLocation& location);

// The keys to delete to take `written` away again: each written key and each key above it
// below the first level (such as TypeLib\{library}, which writing created on the way),
// deeper keys first, each once. A key holding keys of others stays, as a deletion of a key
// with subkeys fails.
std::vector<WideString> RemovalKeys(const std::vector<RegistryKey>& written);

}  // namespace kvt::server
