#pragma once
// This program started again as a child process with other arguments: its standard output
// comes back through a pipe, line by line, and its standard error is the parent's own, so
// what Wine reports there (its heap checking's warnings) reaches whoever reads the parent's.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace kvt::wintest {

// Runs this program's executable with `arguments`, hands each line of its standard output
// (without the line end) to `on_line` as it arrives, and once the output has ended and the
// process with it answers its exit code: an exception code such as 0xC0000005 when it
// crashed. Nothing when it cannot be started.
std::optional<DWORD> RunSelf(const std::wstring& arguments,
                             const std::function<void(const std::string&)>& on_line);

}  // namespace kvt::wintest
