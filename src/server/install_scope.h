#pragma once
// Whose registry a registration writes: the machine's (HKEY_CLASSES_ROOT, which needs
// administrator rights) or the current user's (HKEY_CURRENT_USER\Software\Classes, which a
// user without them may write and which the system reads before the machine's).

#include <optional>
#include <string_view>

namespace kvt::server {

enum class InstallScope { Machine, User };

// The scope DllInstall's command line names: "user" (in any case) for the current user;
// an empty or absent command line (regsvr32 /i without text) for the machine, as
// DllRegisterServer registers; nothing for any other text.
std::optional<InstallScope> ParseInstallCommand(std::u16string_view command_line);

// The key under which a scope's classes lie, relative to its root key (HKEY_CLASSES_ROOT
// or HKEY_CURRENT_USER), with a trailing separator where it is not empty.
std::u16string_view ClassesKeyPrefix(InstallScope scope);

}  // namespace kvt::server
