/*
 * Gathers every key a registration writes, type library keys first, then interface keys, then the
 * plan's keys, and turns such a list into the order of paths to delete. RemovalKeys adds each
 * written key's intermediate parents, drops duplicates, and orders them so that each key comes
 * after every listed key beneath it.
 */
#include "server/registered_keys.h"

#include <algorithm>
#include <cstddef>

namespace kvt::server {

namespace {

std::size_t Depth(const WideString& path) {
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), u'\\'));
}

}  // namespace

WideString HelpDirectory(const WideString& path) {
    // Accepts either separator and keeps it: "C:\dir\x.dll" gives "C:\dir\"; a path without one
    // gives an empty directory.
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == WideString::npos ? WideString() : path.substr(0, slash + 1);
}

std::vector<RegistryKey> RegisteredKeys(const ServerIdentity& identity,
                                        const TypeLibraryRegistration& library,
                                        const ServerLocation& location) {
    std::vector<RegistryKey> keys =
        TypeLibraryKeys(library, location.long_path, HelpDirectory(location.long_path));
    for (RegistryKey& key : InterfaceKeys(library)) {
        keys.push_back(std::move(key));
    }
    for (RegistryKey& key : RegistrationKeys(identity, location)) {
        keys.push_back(std::move(key));
    }
    return keys;
}

std::vector<WideString> RemovalKeys(const std::vector<RegistryKey>& written) {
    std::vector<WideString> paths;
    const auto add = [&paths](const WideString& path) {
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
            paths.push_back(path);
        }
    };
    for (const RegistryKey& key : written) {
        // The keys above it, from the second level down, then the key itself.
        std::size_t slash = key.path.find(u'\\');
        // Starts after the first separator, so a top-level key is never listed unless it was
        // written itself: "CLSID\{x}\InprocServer32" adds "CLSID\{x}", then itself.
        while (slash != WideString::npos) {
            slash = key.path.find(u'\\', slash + 1);
            if (slash != WideString::npos) {
                add(key.path.substr(0, slash));
            }
        }
        add(key.path);
    }
    // Deeper first; among keys of one depth, the later written first.
    std::reverse(paths.begin(), paths.end());
    // Reversing first and then sorting stably by depth keeps the reversed order among paths of
    // equal depth.
    std::stable_sort(paths.begin(), paths.end(),
                     [](const WideString& a, const WideString& b) { return Depth(a) > Depth(b); });
    return paths;
}

}  // namespace kvt::server
