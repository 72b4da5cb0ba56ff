// kvt-com-manifest: writes the DLL's assembly manifest for registration-free activation,
// and the application manifest a host names it in, from the same identity and type
// library facts as the DLL's registration plan.
//   kvt-com-manifest x86|amd64 OUTPUT-DIRECTORY
// writes, into the directory:
//   KvNewTavrixProj.manifest   the assembly manifest, which the DLL embeds as resource 1
//   host-application.manifest  an application manifest naming the assembly as a dependency
// Exit codes: 0 success, 1 an output file cannot be written, 2 bad usage.

#include <fstream>
#include <iostream>
#include <string>

#include "server/assembly_manifest.h"
#include "server/declared_library.h"
#include "server/registry_plan.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "kvt-com-manifest: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string architecture = argc == 3 ? argv[1] : "";
    if (architecture != "x86" && architecture != "amd64") {
        std::cerr << "usage: kvt-com-manifest x86|amd64 OUTPUT-DIRECTORY\n";
        return 2;
    }
    const bool win64 = architecture == "amd64";
    const kvt::server::ServerIdentity identity = kvt::server::ControlServerIdentity(
        kvt::server::DeclaredTypeLibraryFacts(), kvt::server::DeclaredVerbName());
    const kvt::server::AssemblyIdentity assembly{
        u"KvNewTavrixProj.dll",
        win64 ? kvt::server::ManifestArchitecture::Amd64 : kvt::server::ManifestArchitecture::X86};
    const std::string directory = argv[2];
    const bool written =
        WriteFile(directory + "/KvNewTavrixProj.manifest",
                  kvt::server::AssemblyManifest(
                      identity, kvt::server::DeclaredTypeLibraryRegistration(win64), assembly)) &&
        WriteFile(directory + "/host-application.manifest",
                  kvt::server::ApplicationManifest(identity, assembly));
    return written ? 0 : 1;
}
