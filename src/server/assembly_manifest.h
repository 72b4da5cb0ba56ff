#pragma once
// The DLL as a private side-by-side assembly, for registration-free activation: its
// assembly manifest (the file, its class with ProgID, threading model, type library and
// misc status, the type library, and the interface's marshaling) written from the same
// identity and type library facts as the registration plan, and the application manifest
// a host names it in. Portable: the build writes both with kvt-com-manifest.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "server/registry_plan.h"
#include "server/type_library_keys.h"

namespace kvt::server {

enum class ManifestArchitecture { X86, Amd64 };

// The assembly's identity: its name is the DLL's file name without the extension, as the
// system probes a program's folder for <name>.dll holding the manifest as resource 1 (or
// <name>.manifest); its version is the type library's, major.minor.0.0, so a host's
// manifest holds across releases that keep the library's version.
struct AssemblyIdentity {
    std::u16string_view file_name;  // e.g. KvNewTavrixProj.dll
    ManifestArchitecture architecture = ManifestArchitecture::X86;
};

// The assembly manifest, UTF-8.
std::string AssemblyManifest(const ServerIdentity& identity, const TypeLibraryRegistration& library,
                             const AssemblyIdentity& assembly);

// An application manifest that names the assembly as its one dependency, UTF-8.
std::string ApplicationManifest(const ServerIdentity& identity, const AssemblyIdentity& assembly);

// OLEMISC bits by the names manifests give them, comma-separated, lowest bit first; raises
// Exception for a bit that has no name.
std::string MiscStatusNames(std::uint32_t bits);

// Text as an XML attribute value between double quotes.
std::string XmlAttributeValue(std::u16string_view text);

}  // namespace kvt::server
