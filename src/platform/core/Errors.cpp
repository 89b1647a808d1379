/*
 * Turns failures into reports and hands them to one process-wide sink. An exception records raw
 * return addresses when it is made; MakeReport later rethrows it to learn its type and has those
 * addresses named. ReportError and ReportNotice pass the result to the installed sink, or to the
 * standard-error one when none is set, and let no exception out.
 */
#include "platform/core/Errors.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace fw {

namespace {

std::string Demangle(const char* name) {
    // A name that is not a mangled C++ one, such as "main", gives a non-zero status and is
    // returned unchanged. The buffer comes from malloc, hence std::free.
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

class StderrSink final : public ErrorSink {
public:
    void Report(const ErrorReport& report) override {
        std::fprintf(stderr, "Error: %s in %s: %s\n", report.className.c_str(), report.location.c_str(),
                     report.message.c_str());
        for (const auto& frame : report.stack) std::fprintf(stderr, "  %s\n", frame.c_str());
    }
    void Notice(std::string_view message) override {
        // A string_view need not end in a NUL, so its length is passed as the precision.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    }
};

StderrSink& DefaultSink() {
    static StderrSink sink;
    return sink;
}

// Not owned: whoever installs a sink keeps it alive until it is replaced. Null selects
// DefaultSink.
ErrorSink* gSink = nullptr;

}  // namespace

// Clamping to `count` keeps the range valid when `skip` exceeds the depth. With 10 frames and a
// skip of 1, `first` is 2 and 8 addresses remain.
std::vector<void*> CaptureStackAddresses(int skip) {
    void* frames[64];
    const int count = backtrace(frames, 64);
    // Frame 0 is this function.
    const int first = std::min(count, 1 + std::max(skip, 0));
    return std::vector<void*>(frames + first, frames + count);
}

std::vector<std::string> StackFrameNames(const std::vector<void*>& addresses) {
    std::vector<std::string> out;
    out.reserve(addresses.size());
    for (void* address : addresses) {
        Dl_info info{};
        // dladdr can find the module yet no symbol; the address is then printed, so each frame
        // keeps its entry.
        if (dladdr(address, &info) != 0 && info.dli_sname != nullptr) {
            out.push_back(Demangle(info.dli_sname));
        } else {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%p", address);
            out.emplace_back(buffer);
        }
    }
    return out;
}

// The skip of 1 leaves out this constructor's own frame.
RuntimeException::RuntimeException(std::string message, int errorNumber)
    : message_(std::move(message)), errorNumber_(errorNumber), addresses_(CaptureStackAddresses(1)) {}

const std::vector<std::string>& RuntimeException::Stack() const {
    if (!named_) {
        stack_ = StackFrameNames(addresses_);
        named_ = true;
    }
    return stack_;
}

RuntimeException::~RuntimeException() = default;

ErrorSink::~ErrorSink() = default;

ErrorReport MakeReport(const std::exception_ptr& error, std::string_view location) {
    ErrorReport report;
    report.location = std::string(location);
    try {
        // A null `error` skips the rethrow and yields a report with no message or stack.
        if (error) std::rethrow_exception(error);
        report.className = "RuntimeException";
    } catch (const RuntimeException& e) {
        report.className = e.ClassName();
        report.message = e.Message();
        report.errorNumber = e.ErrorNumber();
        report.stack = e.Stack();
    } catch (const std::exception& e) {
        report.className = Demangle(typeid(e).name());
        report.message = e.what();
    } catch (...) {
        report.className = "UnknownException";
    }
    return report;
}

ErrorSink& Errors() { return gSink != nullptr ? *gSink : DefaultSink(); }

ErrorSink* SetErrorSink(ErrorSink* sink) {
    ErrorSink* previous = gSink;
    gSink = sink;
    return previous;
}

void ReportError(const std::exception_ptr& error, std::string_view location) noexcept {
    try {
        Errors().Report(MakeReport(error, location));
    } catch (...) {
        // A sink that fails has nowhere left to report to.
        std::fputs("The error report itself failed.\n", stderr);
    }
}

void ReportNotice(std::string_view message) noexcept {
    try {
        Errors().Notice(message);
    } catch (...) {
        std::fputs("A notice could not be shown.\n", stderr);
    }
}

}  // namespace fw
