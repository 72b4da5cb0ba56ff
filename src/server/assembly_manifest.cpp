/*
 * Builds the DLL's side-by-side assembly manifest and a host's application manifest as UTF-8 XML
 * by plain string concatenation. Both start from kHeader and share IdentityElement, so the
 * dependency an application manifest names matches the assembly's identity character for
 * character. Every attribute value goes through Attribute, which widens UTF-8 text if needed and
 * escapes it with XmlAttributeValue. Flag words become comma-separated names through NamesOfBits,
 * which throws rather than drop a bit it cannot name.
 */
#include "server/assembly_manifest.h"

#include <array>
#include <utility>

#include "base/errors.h"

namespace kvt::server {

namespace {

// The universal marshaler of OLE Automation, which marshals the dual interface from its
// type library.
constexpr char kAutomationProxyStub[] = "{00020424-0000-0000-C000-000000000046}";

// Each entry is one bit, lowest first; NamesOfBits writes names in this table's order, so the
// output order follows the table, not the caller.
constexpr std::array<std::pair<std::uint32_t, const char*>, 22> kMiscStatusNames{{
    {0x1, "recomposeonresize"},     {0x2, "onlyiconic"},
    {0x4, "insertnotreplace"},      {0x8, "static"},
    {0x10, "cantlinkinside"},       {0x20, "canlinkbyole1"},
    {0x40, "islinkobject"},         {0x80, "insideout"},
    {0x100, "activatewhenvisible"}, {0x200, "renderingisdeviceindependent"},
    {0x400, "invisibleatruntime"},  {0x800, "alwaysrun"},
    {0x1000, "actslikebutton"},     {0x2000, "actslikelabel"},
    {0x4000, "nouiactivate"},       {0x8000, "alignable"},
    {0x10000, "simpleframe"},       {0x20000, "setclientsitefirst"},
    {0x40000, "imemode"},           {0x80000, "ignoreactivatewhenvisible"},
    {0x100000, "wantstomenumerge"}, {0x200000, "supportsmultilevelundo"},
}};

// LIBFLAG_* by the names of the typelib element's flags attribute.
constexpr std::array<std::pair<std::uint16_t, const char*>, 4> kLibraryFlagNames{{
    {0x1, "RESTRICTED"},
    {0x2, "CONTROL"},
    {0x4, "HIDDEN"},
    {0x8, "HASDISKIMAGE"},
}};

// The names of the bits set in `bits`, comma-separated in the table's order; raises
// Exception with `unnamed` when a set bit has no name.
template <typename Bits, std::size_t N>
std::string NamesOfBits(const std::array<std::pair<Bits, const char*>, N>& table, Bits bits,
                        const char* unnamed) {
    std::string names;
    // Collects the bits that matched a table entry; if it differs from bits afterwards, some set
    // bit has no name. With the library table, 0x6 gives "CONTROL,HIDDEN", 0x10 leaves named at 0
    // and throws, and 0 gives an empty string without throwing.
    Bits named = 0;
    for (const auto& [bit, name] : table) {
        if ((bits & bit) != 0) {
            names += (names.empty() ? "" : ",") + std::string(name);
            named |= bit;
        }
    }
    if (named != bits) {
        throw Exception(unnamed);
    }
    return names;
}

std::string LibraryFlagNames(std::uint16_t flags) {
    return NamesOfBits(kLibraryFlagNames, flags,
                       "The type library has flags an assembly manifest cannot name");
}

// Writes the leading blank and both quotes itself, so calls can be chained straight after an
// element name; the value is escaped for double quotes.
std::string Attribute(const char* name, std::u16string_view value) {
    return std::string(" ") + name + "=\"" + XmlAttributeValue(value) + "\"";
}

// Widens UTF-8 text first so that it passes the same conversion and escaping as wide values.
std::string Attribute(const char* name, const std::string& utf8_value) {
    return Attribute(name, Utf8ToWide(utf8_value));
}

// Cuts at the last dot only: "KvNewTavrixProj.dll" gives "KvNewTavrixProj", "a.b.dll" gives "a.b",
// and a name without a dot stays whole.
std::u16string_view AssemblyName(std::u16string_view file_name) {
    const std::size_t dot = file_name.rfind(u'.');
    return dot == std::u16string_view::npos ? file_name : file_name.substr(0, dot);
}

std::string IdentityElement(const ServerIdentity& identity, const AssemblyIdentity& assembly) {
    const std::string version = std::to_string(identity.major_version) + "." +
                                std::to_string(identity.minor_version) + ".0.0";
    // Any architecture other than Amd64 is written as x86.
    const char* architecture =
        assembly.architecture == ManifestArchitecture::Amd64 ? "amd64" : "x86";
    return "<assemblyIdentity" + Attribute("type", std::string("win32")) +
           Attribute("name", AssemblyName(assembly.file_name)) + Attribute("version", version) +
           Attribute("processorArchitecture", std::string(architecture)) + "/>";
}

constexpr char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n";

}  // namespace

std::string XmlAttributeValue(std::u16string_view text) {
    std::string out;
    // Escapes after converting to UTF-8: the bytes of multibyte sequences are all at least 0x80,
    // so they never match the ASCII cases and pass through unchanged.
    for (const char c : WideToUtf8(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string MiscStatusNames(std::uint32_t bits) {
    return NamesOfBits(kMiscStatusNames, bits,
                       "The misc status has bits an assembly manifest cannot name");
}

std::string AssemblyManifest(const ServerIdentity& identity, const TypeLibraryRegistration& library,
                             const AssemblyIdentity& assembly) {
    // The registry's MiscStatus key holds 0 and its subkey 1 (DVASPECT_CONTENT) the bits:
    // the manifest says the same with miscStatusContent alone.
    std::string xml = kHeader;
    // The file element encloses the class and the type library it belongs to; the proxy-stub
    // element goes after it, at assembly level.
    xml += "  " + IdentityElement(identity, assembly) + "\n";
    xml += "  <file" + Attribute("name", assembly.file_name) + ">\n";
    xml += "    <comClass" + Attribute("clsid", identity.class_id) +
           Attribute("progid", identity.prog_id) +
           Attribute("threadingModel", identity.threading_model) +
           Attribute("tlbid", identity.library_id) +
           Attribute("description", identity.description) +
           Attribute("miscStatusContent", MiscStatusNames(identity.misc_status)) + "/>\n";
    // helpdir is always written, as an empty value; flags also comes out empty when the library
    // has none set.
    xml += "    <typelib" + Attribute("tlbid", library.library_id) +
           Attribute("version", std::to_string(library.major_version) + "." +
                                    std::to_string(library.minor_version)) +
           Attribute("helpdir", std::string()) +
           Attribute("flags", LibraryFlagNames(library.flags)) + "/>\n";
    xml += "  </file>\n";
    xml += "  <comInterfaceExternalProxyStub" + Attribute("iid", library.interface_id) +
           Attribute("name", library.interface_name) + Attribute("tlbid", library.library_id) +
           Attribute("proxyStubClsid32", std::string(kAutomationProxyStub)) + "/>\n";
    return xml + "</assembly>\n";
}

std::string ApplicationManifest(const ServerIdentity& identity, const AssemblyIdentity& assembly) {
    std::string xml = kHeader;
    xml += "  <dependency>\n    <dependentAssembly>\n      ";
    xml += IdentityElement(identity, assembly);
    xml += "\n    </dependentAssembly>\n  </dependency>\n";
    return xml + "</assembly>\n";
}

}  // namespace kvt::server
