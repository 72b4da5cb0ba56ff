/*
 * Maps DllInstall's command line to an install scope, matching "user" without regard to ASCII
 * case, and gives each scope's classes key prefix, empty for the machine.
 */
#include "server/install_scope.h"

#include "base/text.h"

namespace kvt::server {

std::optional<InstallScope> ParseInstallCommand(std::u16string_view command_line) {
    if (command_line.empty()) {
        return InstallScope::Machine;
    }
    if (SameTextAscii(command_line, u"user")) {
        return InstallScope::User;
    }
    return std::nullopt;
}

std::u16string_view ClassesKeyPrefix(InstallScope scope) {
    return scope == InstallScope::User ? u"Software\\Classes\\" : u"";
}

}  // namespace kvt::server
