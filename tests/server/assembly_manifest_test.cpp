/*
 * Checks the XML manifests written for side-by-side COM registration of the control's DLL. The
 * tests cover the assembly manifest with its class, type library and interface proxy elements, and
 * the application manifest that depends on that assembly. They also cover the version taken from
 * the type library, XML escaping of names and descriptions, and the mapping of misc-status bits to
 * names. The values that feed each manifest come from the declared type-library facts and
 * registration. Bits without a known name make the writer throw.
 */
#include "server/assembly_manifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "server/declared_library.h"

namespace kvt::server {
namespace {

using ::testing::HasSubstr;

// The identity every test uses: the declared type-library facts with the declared verb name.
ServerIdentity Identity() {
    return ControlServerIdentity(DeclaredTypeLibraryFacts(), DeclaredVerbName());
}

// Compared as whole text, so any change in attribute order, indentation or line breaks fails. The
// assembly name is the DLL's file name without its extension.
TEST(AssemblyManifest, DescribesTheFileItsClassItsLibraryAndItsInterface) {
    EXPECT_EQ(
        AssemblyManifest(Identity(), DeclaredTypeLibraryRegistration(true),
                         {u"KvNewTavrixProj.dll", ManifestArchitecture::Amd64}),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
        "  <assemblyIdentity type=\"win32\" name=\"KvNewTavrixProj\" version=\"1.0.0.0\" "
        "processorArchitecture=\"amd64\"/>\n"
        "  <file name=\"KvNewTavrixProj.dll\">\n"
        "    <comClass clsid=\"{475C7D5D-F8AE-4683-95C3-1B2A928CF510}\" "
        "progid=\"KvNewTavrixProj.KvNewTavrix\" threadingModel=\"Apartment\" "
        "tlbid=\"{CFC942F2-279E-4DCA-A7A7-F05B0410A5D5}\" description=\"KvNewTavrixProj Control\" "
        "miscStatusContent=\"recomposeonresize,cantlinkinside,insideout,activatewhenvisible,"
        "actslikelabel,simpleframe,setclientsitefirst\"/>\n"
        "    <typelib tlbid=\"{CFC942F2-279E-4DCA-A7A7-F05B0410A5D5}\" version=\"1.0\" "
        "helpdir=\"\" "
        "flags=\"CONTROL,HASDISKIMAGE\"/>\n"
        "  </file>\n"
        "  <comInterfaceExternalProxyStub iid=\"{676A2C83-232F-4DB3-BE95-72C70AA35550}\" "
        "name=\"IKvNewTavrix\" tlbid=\"{CFC942F2-279E-4DCA-A7A7-F05B0410A5D5}\" "
        "proxyStubClsid32=\"{00020424-0000-0000-C000-000000000046}\"/>\n"
        "</assembly>\n");
}

// The application's dependency must repeat the assembly's identity exactly, or the loader would
// not match the two.
TEST(AssemblyManifest, TheApplicationNamesTheSameAssembly) {
    const std::string application =
        ApplicationManifest(Identity(), {u"KvNewTavrixProj.dll", ManifestArchitecture::X86});
    EXPECT_THAT(application,
                HasSubstr("<dependency>\n    <dependentAssembly>\n      <assemblyIdentity "
                          "type=\"win32\" name=\"KvNewTavrixProj\" version=\"1.0.0.0\" "
                          "processorArchitecture=\"x86\"/>\n    </dependentAssembly>\n"));
    // The assembly manifest for the same x86 target carries the identical identity element.
    EXPECT_THAT(AssemblyManifest(Identity(), DeclaredTypeLibraryRegistration(false),
                                 {u"KvNewTavrixProj.dll", ManifestArchitecture::X86}),
                HasSubstr("<assemblyIdentity type=\"win32\" name=\"KvNewTavrixProj\" "
                          "version=\"1.0.0.0\" processorArchitecture=\"x86\"/>"));
}

// The assembly's version follows the type library's, and text from the library is escaped.
TEST(AssemblyManifest, VersionAndEscapedText) {
    // Major 2 and minor 11 become the four-part version 2.11.0.0.
    TypeLibraryFacts facts = DeclaredTypeLibraryFacts();
    facts.major_version = 2;
    facts.minor_version = 11;
    // All five XML special characters must be escaped. The non-ASCII letter passes through as its
    // UTF-8 bytes.
    facts.class_description = u"Tavrix <\"R&D\"> 'β'";
    TypeLibraryRegistration library = DeclaredTypeLibraryRegistration(false);
    library.interface_name = u"I<&>";
    // The file name is escaped in both places it appears: the assembly name, which drops the
    // extension, and the file element.
    const std::string xml = AssemblyManifest(ControlServerIdentity(facts, u"Properties"), library,
                                             {u"K&V.dll", ManifestArchitecture::X86});
    EXPECT_THAT(xml, HasSubstr("name=\"K&amp;V\" version=\"2.11.0.0\""));
    EXPECT_THAT(xml, HasSubstr("<file name=\"K&amp;V.dll\">"));
    EXPECT_THAT(
        xml, HasSubstr("description=\"Tavrix &lt;&quot;R&amp;D&quot;&gt; &apos;\xCE\xB2&apos;\""));
    EXPECT_THAT(xml, HasSubstr("name=\"I&lt;&amp;&gt;\""));
}

// 0 names nothing and writes an empty attribute. Known bits are joined by commas, and an unnamed
// bit such as 0x400000 throws.
TEST(AssemblyManifest, MiscStatusNames) {
    EXPECT_EQ(MiscStatusNames(0), "");
    EXPECT_EQ(MiscStatusNames(0x1 | 0x200000), "recomposeonresize,supportsmultilevelundo");
    EXPECT_THROW(MiscStatusNames(0x400000), Exception);
    TypeLibraryRegistration library = DeclaredTypeLibraryRegistration(false);
    // A flags value of 0x10 makes the whole manifest call throw rather than write a partial
    // manifest.
    library.flags = 0x10;
    EXPECT_THROW(
        AssemblyManifest(Identity(), library, {u"KvNewTavrixProj.dll", ManifestArchitecture::X86}),
        Exception);
}

}  // namespace
}  // namespace kvt::server
