#include "base/call_result.h"

#include "base/format.h"

namespace kvt {

namespace {

// An error without words of its own (a host call that set no error information, an object
// thrown that is no exception) is described by its HRESULT, so the caller never gets an
// empty description.
CallResult Described(HResult code, const char* message) {
    if (message != nullptr && *message != '\0') {
        return {code, message};
    }
    return {code,
            Format("Failed without a description (HRESULT 0x%08X)", static_cast<unsigned>(code))};
}

}  // namespace

CallResult ResultOfCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& error) {
            return Described(HResultOf(error), error.what());
        } catch (...) {
            return Described(kEUnexpected, nullptr);
        }
    } catch (...) {
        return {kEUnexpected, {}};  // out of memory while describing the error
    }
}

}  // namespace kvt
