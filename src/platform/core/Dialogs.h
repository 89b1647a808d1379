#pragma once
// Open and save dialogs, message boxes and opening links, behind interfaces
// that tests replace with scripted ones.
//
// This is the dialog service's interface: it needs no widgets, so code below
// the widget layer (the session model) asks for dialogs through it. The
// application uses the current Dialogs (by default QtDialogs, QtDialogs.h:
// Qt's file dialogs and message box, each modal, in whose nested event loop
// timers keep firing) and the current LinkOpener (by default the desktop's handler:
// QDesktopServices, which opens web addresses in the browser and "mailto:"
// links in the mail program). Tests install a ScriptedDialogs and a
// RecordingLinkOpener for a scope:
//
//     fw::ScriptedDialogs dialogs;            // installed until the scope ends
//     dialogs.AnswerSave("/tmp/out.mq3");
//     window->Export();
//     EXPECT_EQ(dialogs.Requests().at(0).save.suggestedName, "Sessions.mq3");
//
// Paths are UTF-8 texts. Main thread only.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// One entry of a type filter: a name shown to the user and its patterns
// ("*.mq3"); no patterns means any file.
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

struct OpenDialogOptions {
    enum class Mode { File, Folder, FileOrFolder };
    std::string title;
    std::string prompt;          // the message (Qt's dialog shows it as the title when there is none)
    std::string initialFolder;   // empty: the user's home folder
    std::vector<FileFilter> filters;
    Mode mode = Mode::File;
    bool multiple = false;       // several files (Mode::File only)
};

struct SaveDialogOptions {
    std::string title;
    std::string prompt;  // the label of the file-name field
    std::string initialFolder;   // empty: the user's home folder
    std::string suggestedName;
    std::vector<FileFilter> filters;
};

struct MessageOptions {
    enum class Icon { Note, Caution, Stop, Question };
    std::string title;
    std::string message;       // the bold first line
    std::string explanation;   // the smaller text below
    Icon icon = Icon::Note;
    std::string actionCaption = "OK";
    std::string cancelCaption;     // empty: no cancel button
    std::string alternateCaption;  // empty: no alternate button
};

enum class MessageButton { Action, Cancel, Alternate };

class Dialogs {
public:
    virtual ~Dialogs();
    // The chosen paths; empty when the user cancelled.
    virtual std::vector<std::string> ChooseOpen(const OpenDialogOptions& options) = 0;
    // The chosen path; nullopt when the user cancelled.
    virtual std::optional<std::string> ChooseSave(const SaveDialogOptions& options) = 0;
    // The button pressed (Cancel also for closing the box).
    virtual MessageButton ShowMessage(const MessageOptions& options) = 0;
};

// The dialogs in use: the installed ones, else the default ones. Until a
// default is set (the application object sets Qt's, QtDialogs.h), every
// request gives a notice that no dialog can be shown here and is answered as
// cancelled.
Dialogs& CurrentDialogs();
// Installs `dialogs` (nullptr restores the default); returns the previous ones.
Dialogs* SetDialogs(Dialogs* dialogs);
// Sets the dialogs used when none are installed; returns the previous default.
Dialogs* SetDefaultDialogs(Dialogs* dialogs);

// Answers from a script and records every request; installed for its
// lifetime. A request with no answer queued is answered as cancelled.
class ScriptedDialogs final : public Dialogs {
public:
    struct Request {
        enum class Kind { Open, Save, Message };
        Kind kind = Kind::Open;
        OpenDialogOptions open;
        SaveDialogOptions save;
        MessageOptions message;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void AnswerOpen(std::vector<std::string> paths) { openAnswers_.push_back(std::move(paths)); }
    void AnswerSave(std::optional<std::string> path) { saveAnswers_.push_back(std::move(path)); }
    void AnswerMessage(MessageButton button) { messageAnswers_.push_back(button); }
    const std::vector<Request>& Requests() const noexcept { return requests_; }

    std::vector<std::string> ChooseOpen(const OpenDialogOptions& options) override;
    std::optional<std::string> ChooseSave(const SaveDialogOptions& options) override;
    MessageButton ShowMessage(const MessageOptions& options) override;

private:
    Dialogs* previous_;
    std::vector<Request> requests_;
    std::deque<std::vector<std::string>> openAnswers_;
    std::deque<std::optional<std::string>> saveAnswers_;
    std::deque<MessageButton> messageAnswers_;
};

// ------------------------------------------------------------------ links

class LinkOpener {
public:
    virtual ~LinkOpener();
    // Hands `url` to the system; false when no handler took it.
    virtual bool ShowURL(std::string_view url) = 0;
};

LinkOpener& CurrentLinkOpener();
LinkOpener* SetLinkOpener(LinkOpener* opener);

class DesktopLinkOpener final : public LinkOpener {
public:
    bool ShowURL(std::string_view url) override;
};

// Records the links instead of opening them; installed for its lifetime.
class RecordingLinkOpener final : public LinkOpener {
public:
    RecordingLinkOpener();
    ~RecordingLinkOpener() override;
    RecordingLinkOpener(const RecordingLinkOpener&) = delete;
    RecordingLinkOpener& operator=(const RecordingLinkOpener&) = delete;

    bool ShowURL(std::string_view url) override;
    std::vector<std::string> links;
    bool result = true;

private:
    LinkOpener* previous_;
};

// Opens `url` with the current link opener.
inline bool ShowURL(std::string_view url) { return CurrentLinkOpener().ShowURL(url); }

}  // namespace fw
