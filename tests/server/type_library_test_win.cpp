// The control's type library as loaded by the DLL, and the error for a library that does
// not describe the control's class.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/errors.h"
#include "server/declared_library.h"
#include "server/type_library_win.h"

namespace kvt::server {
namespace {

// A file beside this test program.
std::wstring BesideProgram(const wchar_t* name) {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
    path.resize(length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

TEST(ControlTypeLibrary, DescribesTheControlClassAndItsInterface) {
    const ControlTypeLibrary library(BesideProgram(L"kvnewtavrixproj.tlb"));
    EXPECT_TRUE(library.ClassInfo());
    EXPECT_TRUE(library.InterfaceInfo());
    EXPECT_EQ(library.Facts().major_version, std::uint16_t{1});
}

// A registration for the current user writes the type library's keys from what the loaded
// library says; the installers and the assembly manifest from what it declares. Both agree.
TEST(ControlTypeLibrary, ReadsWhatTheLibraryDeclares) {
    const ControlTypeLibrary library(BesideProgram(L"kvnewtavrixproj.tlb"));
    const TypeLibraryRegistration read = library.Registration();
    const TypeLibraryRegistration declared = DeclaredTypeLibraryRegistration(sizeof(void*) == 8);
    EXPECT_EQ(read.library_id, declared.library_id);
    EXPECT_EQ(read.major_version, declared.major_version);
    EXPECT_EQ(read.minor_version, declared.minor_version);
    EXPECT_EQ(read.locale, declared.locale);
    EXPECT_EQ(read.flags, declared.flags);
    EXPECT_EQ(read.win64, declared.win64);
    EXPECT_EQ(read.help_string, declared.help_string);
    EXPECT_EQ(read.interface_id, declared.interface_id);
    EXPECT_EQ(read.interface_name, declared.interface_name);
    const TypeLibraryFacts facts = DeclaredTypeLibraryFacts();
    EXPECT_EQ(library.Facts().library_name, facts.library_name);
    EXPECT_EQ(library.Facts().class_id, facts.class_id);
    EXPECT_EQ(library.Facts().class_name, facts.class_name);
    EXPECT_EQ(library.Facts().class_description, facts.class_description);
}

TEST(ControlTypeLibrary, WithoutTheClassNamesTheControlObjectClass) {
    try {
        const ControlTypeLibrary library(BesideProgram(L"library_without_class.tlb"));
        FAIL() << "a library without the control's class was accepted";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Type information missing for class TActiveFormControl");
    }
}

}  // namespace
}  // namespace kvt::server
