#pragma once
// The error window: the application's one sink for unexpected failures.
//
// A failure caught anywhere (fw::Guard, fw::ReportError) reaches DoError with
// its location. DoError writes a short technical report into the window,
// shows it modally and then ends the application: the user may describe what
// led to the failure and mail the report ("Send Now"), or quit at once
// ("Quit"). There is no way to go on working after a report.
//
// The report holds, one line each (lines end in CR, character 13):
//   Application: <executable name><short version>
//   System: <distribution name and version>, kernel <release>
//   Error: <exception class> in <location>
//   Stack:
//   <frames, innermost first, one per line>
// The exception's message and error number are never part of it: a message
// may quote the value a failure was about (a login, a password typed into a
// prompt), and the report is shown and mailed.
//
// Before the application ends, tables changed since the last save are kept:
// when the session tables in memory differ from those the preferences file
// holds, they are written with the rest of the preferences, in the file's own
// form, to a file of their own beside it ("<preferences file>.unsaved-<time>",
// 0600, written atomically, a piece at a time: Globals::KeepUnsavedPrefs),
// which the next start loads in place of the file and tells the user of. The
// preferences file itself is left as it is (it becomes the backup when the
// copy is loaded).
//
// ErrorWindowSink is the fw::ErrorSink the application installs: reports go
// to DoError, notices (environment conditions) are shown to the user without
// ending anything.
//
// What the application object sets (ErrorWindow::Hooks): the executable name
// and short version shown, the support address mailed, how the application
// ends, and how a notice is shown. Main thread only.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/widgets/Window.h"

namespace fw {
class Label;
class PushButton;
class TextArea;
}  // namespace fw

// The system line's text: "<NAME> <VERSION_ID>" of an os-release file
// (PRETTY_NAME when those are missing), then ", kernel " and the kernel
// release; parts that cannot be read are left out.
namespace SystemInfo {

// The distribution's name and version from the os-release text `text`.
std::string DistributionFromOsRelease(std::string_view text);
// The whole text for this machine (/etc/os-release, else
// /usr/lib/os-release, and uname).
std::string SystemVersionText();

}  // namespace SystemInfo

class ErrorWindow : public fw::Window {
public:
    struct Hooks {
        // Shown in the heading, the report and the mail's subject; empty: the
        // running program's file name.
        std::string executableName;
        // The application's short version text; empty: the Qt application's
        // version, else "3.2.0".
        std::string shortVersion;
        // The address "Send Now" writes to.
        std::string supportAddress = "support@marquell.org";
        // Ends the application (exit code). Default: the process ends at
        // once, without the application's closing save.
        std::function<void(int)> end;
        // Shows a notice to the user. Default: standard error and a message
        // box that does not wait.
        std::function<void(std::string_view)> notice;
        // The system line's text. Default: SystemInfo::SystemVersionText.
        std::function<std::string()> systemVersion;
    };
    // The hooks in force; the application object sets them at start-up.
    static Hooks& Settings();

    // While held, the notices the default notice hook shows wait (written to
    // standard error at once) until ShowHeldNotices shows them, in order. The
    // start-up holds them from its Open step until the sessions window has
    // opened, so that a notice of the start (a damaged preferences file, say)
    // shows over that window, not centred on the screen behind it. A notice
    // raised while no window is shown, and none is about to show, is not
    // held: it shows at once, centred on the screen.
    static void HoldNotices();
    static void ShowHeldNotices();
    // Runs `then` once no notice is shown (and none is held): at once when
    // none is, else after the last is answered. The start-up's offer to
    // install telnet waits so for the notices of the start, so that each
    // comes in front and is answered from the keyboard in its turn.
    static void AfterNotices(std::function<void()> then);

    ErrorWindow();
    std::string ClassName() const override { return "ErrorWindow"; }

    // The single window, built on first use.
    static std::shared_ptr<ErrorWindow> Instance();
    // Drops the single window (tests).
    static void Reset();

    // Fills the report for the exception behind `error` at `location`, keeps
    // unsaved tables, shows the window modally and ends the application.
    void DoError(const std::exception_ptr& error, std::string_view location);
    // The same for a report made already (fw::MakeReport); only its class
    // name, location and stack are used.
    void DoError(const fw::ErrorReport& report);

    // The report's text for `report` (CR line ends).
    static std::string ReportText(const fw::ErrorReport& report);
    // The mail link "Send Now" opens for `description` and `details`.
    static std::string MailLink(std::string_view description, std::string_view details);
    // RFC 3986 percent-encoding of a URI component: every byte of the UTF-8
    // text but letters, digits and - . _ ~ becomes "%XX".
    static std::string PercentEncode(std::string_view text);
    // Writes the session tables to a file of their own beside the
    // preferences file when they differ from what the store holds; returns
    // the file written (empty: nothing to keep, or no store). Never throws.
    static std::string KeepUnsavedTables();

    // The heading's text: executable name, "v", short version.
    static std::string Heading();
    static std::string ExecutableName();
    static std::string ShortVersion();

    std::shared_ptr<fw::Label> Label1() const { return label1_; }
    std::shared_ptr<fw::TextArea> TextArea1() const { return textArea1_; }
    std::shared_ptr<fw::PushButton> PushButton1() const { return pushButton1_; }
    std::shared_ptr<fw::PushButton> PushButton2() const { return pushButton2_; }
    std::shared_ptr<fw::TextArea> TextArea2() const { return textArea2_; }
    std::shared_ptr<fw::Label> Label2() const { return label2_; }
    std::shared_ptr<fw::Label> Label3() const { return label3_; }
    std::shared_ptr<fw::Label> Label4() const { return label4_; }

    void PushButton1_Action();
    void PushButton2_Action();

private:
    void Build();
    void End();

    std::shared_ptr<fw::Label> label1_, label2_, label3_, label4_;
    std::shared_ptr<fw::TextArea> textArea1_, textArea2_;
    std::shared_ptr<fw::PushButton> pushButton1_, pushButton2_;
    bool showing_ = false;
};

// The installed sink: reports go to the error window, notices to the
// notice hook. Installed for its lifetime (the previous sink comes back).
// Without a Qt widgets application (nothing can be shown) a report is
// written to standard error instead, and the application ends the same way.
class ErrorWindowSink final : public fw::ErrorSink {
public:
    ErrorWindowSink();
    ~ErrorWindowSink() override;
    ErrorWindowSink(const ErrorWindowSink&) = delete;
    ErrorWindowSink& operator=(const ErrorWindowSink&) = delete;

    void Report(const fw::ErrorReport& report) override;
    void Notice(std::string_view message) override;

private:
    fw::ErrorSink* previous_;
};
