/*
 * Checks the registry keys written for the control's server, the order in which RemovalKeys
 * deletes them, and how an install command picks its scope. Registered builds one whole
 * registration from the declared type library facts and kLocation. The removal tests require every
 * written key, plus each intermediate key on the way to it, to be deleted strictly after
 * everything beneath it, and shared roots to be left alone.
 */
#include "server/registered_keys.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "server/declared_library.h"
#include "server/install_scope.h"

namespace kvt::server {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

// The long and short forms of the same DLL path; the tests tell them apart by which key's value
// each one lands in.
const ServerLocation kLocation{u"C:\\Users\\li\\AppData\\Local\\Kv Tavrix\\KvNewTavrixProj.dll",
                               u"C:\\Users\\li\\AppData\\Local\\KVTAVR~1\\KVNEWT~1.DLL"};

std::vector<RegistryKey> Registered() {
    return RegisteredKeys(ControlServerIdentity(DeclaredTypeLibraryFacts(), DeclaredVerbName()),
                          DeclaredTypeLibraryRegistration(true), kLocation);
}

TEST(RegisteredKeys, TypeLibraryAndInterfaceBeforeThePlan) {
    const std::vector<RegistryKey> keys = Registered();
    // Four type library keys, four interface keys, then thirteen keys of the plan, with the class
    // key at index 8.
    ASSERT_EQ(keys.size(), 4u + 4u + 13u);
    EXPECT_EQ(keys[0].path, u"TypeLib\\{CFC942F2-279E-4DCA-A7A7-F05B0410A5D5}\\1.0");
    EXPECT_EQ(keys[1].values.front().data, kLocation.long_path);
    // The help directory is the DLL's folder with its separator.
    EXPECT_EQ(keys[3].values.front().data, u"C:\\Users\\li\\AppData\\Local\\Kv Tavrix\\");
    EXPECT_EQ(keys[4].path, u"Interface\\{676A2C83-232F-4DB3-BE95-72C70AA35550}");
    EXPECT_EQ(keys[8].path, u"CLSID\\{475C7D5D-F8AE-4683-95C3-1B2A928CF510}");
    // The class's server key takes the short path, while the type library's key at index 1 takes
    // the long one.
    EXPECT_EQ(keys[9].values.front().data, kLocation.short_path);
}

TEST(RegisteredKeys, HelpDirectoryKeepsTheSeparator) {
    EXPECT_EQ(HelpDirectory(u"C:\\KvNewTavrixProj.dll"), u"C:\\");
    EXPECT_EQ(HelpDirectory(u"D:\\a b\\x.dll"), u"D:\\a b\\");
    // A bare file name has no separator, so its directory is empty.
    EXPECT_EQ(HelpDirectory(u"x.dll"), u"");
}

TEST(RemovalKeys, DeletesEveryWrittenKeyAndTheKeysMadeOnTheWayChildrenFirst) {
    // Only the paths matter here. The removal must also add the intermediate keys
    // TypeLib\{L}\1.0\409, CLSID\{C}\Verb and TypeLib\{L}, but no bare root.
    const std::vector<RegistryKey> written{
        {u"TypeLib\\{L}\\1.0", {}},        {u"TypeLib\\{L}\\1.0\\409\\win32", {}},
        {u"TypeLib\\{L}\\1.0\\FLAGS", {}}, {u"Prog.Id", {}},
        {u"Prog.Id\\Clsid", {}},           {u"CLSID\\{C}", {}},
        {u"CLSID\\{C}\\Verb\\0", {}}};
    EXPECT_THAT(RemovalKeys(written),
                ElementsAre(u"TypeLib\\{L}\\1.0\\409\\win32", u"CLSID\\{C}\\Verb\\0",
                            u"TypeLib\\{L}\\1.0\\FLAGS", u"TypeLib\\{L}\\1.0\\409",
                            u"CLSID\\{C}\\Verb", u"TypeLib\\{L}\\1.0", u"CLSID\\{C}",
                            u"Prog.Id\\Clsid", u"TypeLib\\{L}", u"Prog.Id"));
}

// Every key of a whole registration goes, and each after all the keys below it.
TEST(RemovalKeys, TakesAWholeRegistrationAway) {
    const std::vector<RegistryKey> keys = Registered();
    const std::vector<WideString> removal = RemovalKeys(keys);
    for (const RegistryKey& key : keys) {
        const auto at = std::find(removal.begin(), removal.end(), key.path);
        ASSERT_NE(at, removal.end()) << WideToUtf8(key.path);
        // A later entry that starts with this path and a backslash would be a descendant removed
        // after its parent; rfind at position 0 is a prefix test.
        for (auto later = at + 1; later != removal.end(); ++later) {
            EXPECT_NE(later->rfind(key.path + u"\\", 0), 0u)
                << WideToUtf8(*later) << " after " << WideToUtf8(key.path);
        }
    }
    EXPECT_NE(std::find(removal.begin(), removal.end(),
                        u"TypeLib\\{CFC942F2-279E-4DCA-A7A7-F05B0410A5D5}"),
              removal.end());
    // The shared roots TypeLib and CLSID are never written themselves, so they must not be
    // removed.
    EXPECT_EQ(std::find(removal.begin(), removal.end(), u"TypeLib"), removal.end());
    EXPECT_EQ(std::find(removal.begin(), removal.end(), u"CLSID"), removal.end());
}

TEST(InstallScope, CommandLines) {
    struct Case {
        std::u16string_view command;
        std::optional<InstallScope> scope;
    };
    // Only an empty command, or user in any letter case, is accepted; a plural, a leading space or
    // the word machine gives no scope.
    for (const Case& c : {Case{u"", InstallScope::Machine}, Case{u"user", InstallScope::User},
                          Case{u"USER", InstallScope::User}, Case{u"User", InstallScope::User},
                          Case{u"users", std::nullopt}, Case{u" user", std::nullopt},
                          Case{u"machine", std::nullopt}}) {
        EXPECT_EQ(ParseInstallCommand(c.command), c.scope) << WideToUtf8(c.command);
    }
    // A per-user install prefixes every class key with Software\Classes\, while a machine install
    // adds nothing.
    EXPECT_EQ(ClassesKeyPrefix(InstallScope::User), u"Software\\Classes\\");
    EXPECT_EQ(ClassesKeyPrefix(InstallScope::Machine), u"");
}

}  // namespace
}  // namespace kvt::server
