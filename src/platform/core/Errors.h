#pragma once
// Failures of the application and the one sink that reports them.
//
// Every failure is an exception derived from fw::RuntimeException. Each carries
// its class name and the call stack captured where it was made, which is what
// the error report shows. Code called from Qt (event handlers, timer slots,
// menu actions) wraps its body in fw::Guard so that no exception crosses Qt's
// event loop: the failure goes to the installed ErrorSink instead.

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The return addresses of the current call stack, innermost first, leaving
// out `skip` frames of the caller's own machinery: cheap to take, named only
// when shown (StackFrameNames).
std::vector<void*> CaptureStackAddresses(int skip = 0);
std::vector<std::string> StackFrameNames(const std::vector<void*>& addresses);

class RuntimeException : public std::exception {
public:
    explicit RuntimeException(std::string message = {}, int errorNumber = 0);
    ~RuntimeException() override;

    // The class name shown in error reports ("NilObjectException", ...).
    virtual std::string ClassName() const { return "RuntimeException"; }

    const std::string& Message() const noexcept { return message_; }
    int ErrorNumber() const noexcept { return errorNumber_; }
    // The frames where the exception was made, innermost first. Only their
    // addresses are taken when it is made; they are named on the first call,
    // so a failure that nobody shows costs no symbol lookup.
    const std::vector<std::string>& Stack() const;
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    int errorNumber_ = 0;
    std::vector<void*> addresses_;
    mutable std::vector<std::string> stack_;
    mutable bool named_ = false;
};

#define FW_DECLARE_EXCEPTION(Name, Base)                                           \
    class Name : public Base {                                                     \
    public:                                                                        \
        using Base::Base;                                                          \
        std::string ClassName() const override { return #Name; }                   \
    };

FW_DECLARE_EXCEPTION(NilObjectException, RuntimeException)
FW_DECLARE_EXCEPTION(OutOfBoundsException, RuntimeException)
FW_DECLARE_EXCEPTION(TypeMismatchException, RuntimeException)
FW_DECLARE_EXCEPTION(UnsupportedOperationException, RuntimeException)
FW_DECLARE_EXCEPTION(InvalidArgumentException, RuntimeException)
FW_DECLARE_EXCEPTION(KeyNotFoundException, RuntimeException)
FW_DECLARE_EXCEPTION(UnsupportedFormatException, RuntimeException)
FW_DECLARE_EXCEPTION(IOException, RuntimeException)
FW_DECLARE_EXCEPTION(XmlException, RuntimeException)
FW_DECLARE_EXCEPTION(OutOfMemoryException, RuntimeException)

// What the sink is told of one failure.
struct ErrorReport {
    std::string className;            // "OutOfBoundsException"; a foreign exception's type name
    std::string message;
    int errorNumber = 0;
    std::vector<std::string> stack;   // innermost first; empty when unknown
    std::string location;             // "App.Open", "Globals.SavePrefs", ...
};

// Turns the exception behind `error` into a report for `location`.
ErrorReport MakeReport(const std::exception_ptr& error, std::string_view location);

class ErrorSink {
public:
    virtual ~ErrorSink();
    // An unexpected failure: the application reports it and ends.
    virtual void Report(const ErrorReport& report) = 0;
    // An environment condition (no tray, no keyring, no Terminal answer, a
    // damaged preferences file that was set aside): told to the user, and the
    // application goes on.
    virtual void Notice(std::string_view message) = 0;
};

// The installed sink. Without one, reports and notices go to standard error.
ErrorSink& Errors();
// Installs `sink` (nullptr restores the standard-error sink); returns the previous one.
ErrorSink* SetErrorSink(ErrorSink* sink);

// Hands the exception behind `error` to the sink with `location`. Never throws.
void ReportError(const std::exception_ptr& error, std::string_view location) noexcept;
void ReportNotice(std::string_view message) noexcept;

// Runs `body`; any exception it lets out goes to the sink with `location`.
// Returns true when `body` finished without one.
template <class F>
bool Guard(std::string_view location, F&& body) noexcept {
    try {
        body();
        return true;
    } catch (...) {
        ReportError(std::current_exception(), location);
        return false;
    }
}

// Runs `body` and returns what it returns; when it lets an exception out,
// the exception goes to the sink with `location` and `fallback` is returned.
//
//     return fw::GuardOr("Preferences.prefgetvalue", fw::Variant(), [&] { return Store().CopyValue(key); });
template <class T, class F>
T GuardOr(std::string_view location, T fallback, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        ReportError(std::current_exception(), location);
        return fallback;
    }
}

}  // namespace fw
