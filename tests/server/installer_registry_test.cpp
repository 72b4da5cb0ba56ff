/*
 * Checks InstallerRegistry, which turns the control's registration into Windows Installer registry
 * components. The first component holds the values common to all installs. The next two hold the
 * InprocServer32 path, chosen by whether INSTALLDIR contains a blank, so only one is installed. A
 * 64-bit machine install adds a fourth component that writes the interface keys in the other
 * registry view. The tests compare the values against the keys the registration itself produces,
 * check that literal text is escaped as formatted text, and check that a per-user install moves
 * every key under Software\Classes.
 */
#include "server/installer_registry.h"

#include <algorithm>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "server/declared_library.h"
#include "server/registry_plan.h"
#include "server/type_library_keys.h"

namespace kvt::server {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Registry paths below the hive for the class, the type library's 1.0 version and the interface,
// as the declared registration produces them.
const WideString kClassKey = u"CLSID\\{475C7D5D-F8AE-4683-95C3-1B2A928CF510}";
const WideString kLibraryKey = u"TypeLib\\{CFC942F2-279E-4DCA-A7A7-F05B0410A5D5}\\1.0";
const WideString kInterfaceKey = u"Interface\\{676A2C83-232F-4DB3-BE95-72C70AA35550}";

// Returns the first value with both this key and this name. An empty name means the key's default
// value. Returns null when none matches.
const InstallerValue* Find(const InstallerComponent& component, const WideString& key,
                           const WideString& name = u"") {
    for (const InstallerValue& value : component.values) {
        if (value.key == key && value.name == name) {
            return &value;
        }
    }
    return nullptr;
}

// The blank and no-blank components use Windows Installer's >< (contains) operator on INSTALLDIR.
// One uses the [!file] short-path form and the other the [#file] full-path form.
TEST(InstallerRegistry, OnlyTheServerPathDependsOnTheBlankInTheFolder) {
    const std::vector<InstallerComponent> components =
        InstallerRegistry(InstallerArchitecture::X64);
    // X64 yields four components: the three shared by every architecture plus one for the other
    // registry view.
    ASSERT_EQ(components.size(), 4u);
    const InstallerComponent& common = components[0];
    const InstallerComponent& blank = components[1];
    const InstallerComponent& no_blank = components[2];
    // The common component has no condition, so it is always installed.
    EXPECT_THAT(common.condition, IsEmpty());
    EXPECT_EQ(blank.condition, "INSTALLDIR >< \" \"");
    EXPECT_EQ(no_blank.condition, "NOT (INSTALLDIR >< \" \")");
    EXPECT_THAT(blank.values, ElementsAre(InstallerValue{kClassKey + u"\\InprocServer32", u"",
                                                         u"[!KvNewTavrixProj.dll]"}));
    EXPECT_THAT(no_blank.values, ElementsAre(InstallerValue{kClassKey + u"\\InprocServer32", u"",
                                                            u"[#KvNewTavrixProj.dll]"}));
    const InstallerValue* bitmap = Find(common, kClassKey + u"\\ToolboxBitmap32");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->data, u"1,[#KvNewTavrixProj.dll]");
    const InstallerValue* threading =
        Find(common, kClassKey + u"\\InprocServer32", u"ThreadingModel");
    ASSERT_NE(threading, nullptr);
    EXPECT_EQ(threading->data, u"Apartment");
}

TEST(InstallerRegistry, WritesEveryValueOfThePlanAndOfTheTypeLibrary) {
    const std::vector<InstallerComponent> components =
        InstallerRegistry(InstallerArchitecture::X86);
    ASSERT_EQ(components.size(), 3u);
    std::vector<std::pair<WideString, WideString>> written;
    // Component 2 repeats component 1's single InprocServer32 default value under the opposite
    // condition. Skipping it keeps each value counted once.
    for (std::size_t i = 0; i < 2; ++i) {
        for (const InstallerValue& value : components[i].values) {
            written.emplace_back(value.key, value.name);
        }
    }
    const TypeLibraryRegistration library = DeclaredTypeLibraryRegistration(false);
    std::vector<RegistryKey> expected = TypeLibraryKeys(library, u"C:\\x.dll", u"C:\\");
    for (const RegistryKey& key : InterfaceKeys(library)) {
        expected.push_back(key);
    }
    // The same placeholder serves as both paths the registration keys need.
    for (const RegistryKey& key :
         RegistrationKeys(ControlServerIdentity(DeclaredTypeLibraryFacts(), DeclaredVerbName()),
                          {u"C:\\x.dll", u"C:\\x.dll"})) {
        expected.push_back(key);
    }
    std::size_t expected_count = 0;
    for (const RegistryKey& key : expected) {
        for (const RegistryValue& value : key.values) {
            ++expected_count;
            EXPECT_NE(std::find(written.begin(), written.end(), std::pair(key.path, value.name)),
                      written.end())
                << WideToUtf8(key.path) << " " << WideToUtf8(value.name);
        }
    }
    // Equal counts, together with each expected value being found, mean the installer writes no
    // value beyond the plan and the type library.
    EXPECT_EQ(written.size(), expected_count);
}

// An x86 package writes only the win32 subkey, while an x64 package writes win64. HELPDIR points
// at the install folder.
TEST(InstallerRegistry, TypeLibraryFollowsTheArchitecture) {
    const std::vector<InstallerComponent> x86 = InstallerRegistry(InstallerArchitecture::X86);
    const std::vector<InstallerComponent> x64 = InstallerRegistry(InstallerArchitecture::X64);
    EXPECT_NE(Find(x86[0], kLibraryKey + u"\\409\\win32"), nullptr);
    EXPECT_EQ(Find(x86[0], kLibraryKey + u"\\409\\win64"), nullptr);
    const InstallerValue* path = Find(x64[0], kLibraryKey + u"\\409\\win64");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->data, u"[#KvNewTavrixProj.dll]");
    const InstallerValue* help = Find(x64[0], kLibraryKey + u"\\HELPDIR");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->data, u"[INSTALLDIR]");
    // A 64-bit registration also describes the interface to 32-bit clients.
    ASSERT_EQ(x64.size(), 4u);
    // The extra x64 component is flagged for the other view and carries the interface's TypeLib
    // Version value.
    EXPECT_TRUE(x64[3].other_view);
    EXPECT_NE(Find(x64[3], kInterfaceKey + u"\\TypeLib", u"Version"), nullptr);
}

// Version 10.11 becomes the subkey a.b, so each part is in hexadecimal. Locale 0x804 is also
// written in hex as 804, while flags 12 is written in decimal.
TEST(TypeLibraryKeys, NumbersAreWrittenAsRegisterTypeLibWritesThem) {
    TypeLibraryRegistration library = DeclaredTypeLibraryRegistration(true);
    library.major_version = 10;
    library.minor_version = 11;
    library.locale = 0x804;
    library.flags = 12;
    const std::vector<RegistryKey> keys = TypeLibraryKeys(library, u"D:\\k.dll", u"D:\\");
    const WideString key = u"TypeLib\\" + library.library_id + u"\\a.b";
    EXPECT_THAT(keys, ElementsAre(RegistryKey{key, {{u"", u"KvNewTavrixProjProj Library"}}},
                                  RegistryKey{key + u"\\804\\win64", {{u"", u"D:\\k.dll"}}},
                                  RegistryKey{key + u"\\FLAGS", {{u"", u"12"}}},
                                  RegistryKey{key + u"\\HELPDIR", {{u"", u"D:\\"}}}));
    // The interface's TypeLib Version value uses the same hexadecimal a.b form.
    EXPECT_EQ(InterfaceKeys(library).back().values.back().data, u"a.b");
}

// Brackets become the escapes [\[] and [\]], and a leading # is doubled. A # later in the text,
// commas and a braced GUID stay as they are.
TEST(InstallerRegistry, LiteralTextStaysLiteralAsFormattedText) {
    const std::pair<WideString, WideString> cases[] = {
        {u"", u""},
        {u"Properties,0,2", u"Properties,0,2"},
        {u"{CFC942F2-279E-4DCA-A7A7-F05B0410A5D5}", u"{CFC942F2-279E-4DCA-A7A7-F05B0410A5D5}"},
        {u"[ProgramFilesFolder]", u"[\\[]ProgramFilesFolder[\\]]"},
        {u"#1", u"##1"},
        {u"a#[", u"a#[\\[]"},
    };
    for (const auto& [literal, formatted] : cases) {
        EXPECT_EQ(FormattedLiteral(literal), formatted) << WideToUtf8(literal);
    }
}

// A per-user package writes what a registration for the current user writes: every key of
// the machine's package under Software\Classes of HKEY_CURRENT_USER, and in the package's own
// registry view alone.
TEST(InstallerRegistry, ForTheUserTheMachinesKeysUnderSoftwareClasses) {
    for (const InstallerArchitecture architecture :
         {InstallerArchitecture::X86, InstallerArchitecture::X64}) {
        const std::vector<InstallerComponent> machine = InstallerRegistry(architecture);
        const std::vector<InstallerComponent> user =
            InstallerRegistry(architecture, InstallScope::User);
        // A per-user package has three components even on X64, because it writes in its own
        // registry view alone.
        ASSERT_EQ(user.size(), 3u);
        for (std::size_t i = 0; i < user.size(); ++i) {
            EXPECT_EQ(user[i].id, machine[i].id);
            EXPECT_EQ(user[i].condition, machine[i].condition);
            EXPECT_FALSE(user[i].other_view);
            ASSERT_EQ(user[i].values.size(), machine[i].values.size());
            for (std::size_t v = 0; v < user[i].values.size(); ++v) {
                InstallerValue expected = machine[i].values[v];
                // Apart from the Software\Classes prefix, each user value must equal the machine
                // value in the same position, with the same name and data.
                expected.key = u"Software\\Classes\\" + expected.key;
                EXPECT_EQ(user[i].values[v], expected);
            }
        }
    }
}

}  // namespace
}  // namespace kvt::server
