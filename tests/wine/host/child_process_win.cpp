/*
 * Starts this program's own executable again with a pipe as its standard output and a duplicate of
 * the parent's standard error. It reads the pipe until the child closes it, handing each complete
 * line to a callback, then waits for the child's exit code.
 */
#include "child_process_win.h"

#include <vector>

#include "com/handle_win.h"

namespace kvt::wintest {

namespace {

using com::UniqueKernelHandle;

std::wstring OwnExecutable() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // When the path does not fit, the call truncates it and answers the buffer's size, so a
        // shorter length means the whole path; otherwise the buffer doubles and the call is tried
        // again.
        if (length < path.size()) {
            return std::wstring(path.data(), length);
        }
        path.resize(path.size() * 2);
    }
}

// The parent's standard error as a handle the child inherits; none when there is none.
UniqueKernelHandle InheritableStandardError() {
    UniqueKernelHandle copy;
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        // The copy is made inheritable; if duplication fails it stays empty and the child gets no
        // standard error.
        DuplicateHandle(GetCurrentProcess(), error, GetCurrentProcess(), copy.Out(), 0, TRUE,
                        DUPLICATE_SAME_ACCESS);
    }
    return copy;
}

void HandLines(std::string& pending, const std::function<void(const std::string&)>& on_line) {
    // Each complete line leaves pending, and an unfinished tail stays for the next read, so
    // "a\r\nb" hands on "a" and keeps "b".
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        std::string line = pending.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        pending.erase(0, end + 1);
        on_line(line);
    }
}

}  // namespace

std::optional<DWORD> RunSelf(const std::wstring& arguments,
                             const std::function<void(const std::string&)>& on_line) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    UniqueKernelHandle read_end;
    UniqueKernelHandle write_end;
    // Both ends are created inheritable, then the read end is taken back, so the child inherits
    // only the write end.
    if (!CreatePipe(read_end.Out(), write_end.Out(), &inheritable, 0) ||
        !SetHandleInformation(read_end.Get(), HANDLE_FLAG_INHERIT, 0)) {
        return std::nullopt;
    }
    UniqueKernelHandle error = InheritableStandardError();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end.Get();
    startup.hStdError = error.Get();
    // The path is quoted so that spaces in it do not split the command line.
    std::wstring command = L"\"" + OwnExecutable() + L"\" " + arguments;
    PROCESS_INFORMATION started{};
    // Inheritance must be on for the pipe and error handles named in startup to reach the child.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return std::nullopt;
    }
    const UniqueKernelHandle process(started.hProcess);
    const UniqueKernelHandle thread(started.hThread);
    // Only the child writes into the pipe now, so the reads end when it has gone.
    write_end.Reset();
    // The child holds its own copy of the error handle by now.
    error.Reset();

    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    // ReadFile fails once the last write end has closed, which ends the loop.
    while (ReadFile(read_end.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        HandLines(pending, on_line);
    }
    // A last line without a line end is still handed on.
    if (!pending.empty()) {
        pending += '\n';
        HandLines(pending, on_line);
    }
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.Get(), &code);
    return code;
}

}  // namespace kvt::wintest
