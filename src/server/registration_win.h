#pragma once
// Registering and unregistering the server: for the machine, the type library with the
// system and the registry keys of the plan (registry_plan.h) under HKEY_CLASSES_ROOT; for
// the current user, every key a registration leaves (registered_keys.h), the type
// library's included, under HKEY_CURRENT_USER\Software\Classes.

#include "server/install_scope.h"

namespace kvt::server {

// Raises "Error creating system registry entry" at the first key that cannot be written;
// what was written before stays.
void RegisterServer(InstallScope scope = InstallScope::Machine);

// Every deletion ignores failures, so unregistering twice succeeds.
void UnregisterServer(InstallScope scope = InstallScope::Machine);

}  // namespace kvt::server
