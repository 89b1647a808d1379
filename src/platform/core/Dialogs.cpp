#include "platform/core/Dialogs.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/core/Errors.h"
#include "platform/core/Text.h"

namespace fw {

namespace {

// Returns the slot itself, so that setters can assign through it. Being a local static, it is
// ready even for calls during the start of other statics.
Dialogs*& Installed() {
    static Dialogs* dialogs = nullptr;
    return dialogs;
}

// A slot apart from Installed, so that clearing an installed object uncovers the default again.
Dialogs*& Default() {
    static Dialogs* dialogs = nullptr;
    return dialogs;
}

// Answers every request as cancelled, with a notice: the dialogs in use
// before the application has set up its own.
class UnavailableDialogs final : public Dialogs {
public:
    std::vector<std::string> ChooseOpen(const OpenDialogOptions& options) override {
        Refuse(options.title.empty() ? options.prompt : options.title);
        return {};
    }
    std::optional<std::string> ChooseSave(const SaveDialogOptions& options) override {
        Refuse(options.title);
        return std::nullopt;
    }
    MessageButton ShowMessage(const MessageOptions& options) override {
        ReportNotice(options.explanation.empty() ? options.message : options.message + " " + options.explanation);
        return MessageButton::Cancel;
    }

private:
    // With the title Open the notice reads: No dialog can be shown here ("Open"); it counts as
    // cancelled.
    static void Refuse(const std::string& title) {
        ReportNotice("No dialog can be shown here" + (title.empty() ? std::string() : " (\"" + title + "\")") +
                     "; it counts as cancelled.");
    }
};

LinkOpener*& InstalledOpener() {
    static LinkOpener* opener = nullptr;
    return opener;
}

}  // namespace

Dialogs::~Dialogs() = default;

// Looked up anew at each call, so a reference kept across SetDialogs may name dialogs no longer in
// use.
Dialogs& CurrentDialogs() {
    static UnavailableDialogs unavailable;
    if (Dialogs* installed = Installed()) return *installed;
    if (Dialogs* fallback = Default()) return *fallback;
    return unavailable;
}

// The caller keeps ownership and must clear or replace the pointer before the object goes. Null
// empties the slot.
Dialogs* SetDialogs(Dialogs* dialogs) {
    Dialogs* previous = Installed();
    Installed() = dialogs;
    return previous;
}

// Has no visible effect while other dialogs are installed; those come first.
Dialogs* SetDefaultDialogs(Dialogs* dialogs) {
    Dialogs* previous = Default();
    Default() = dialogs;
    return previous;
}

// ------------------------------------------------------------------ scripted

ScriptedDialogs::ScriptedDialogs() : previous_(SetDialogs(this)) {}

// Nested instances must end in reverse order of their construction, since each restores the
// pointer it found.
ScriptedDialogs::~ScriptedDialogs() { SetDialogs(previous_); }

// The request is recorded before an answer is sought, so unanswered ones show up too. Answers are
// used up in order: with two queued, a third call gets an empty list, which counts as cancelled.
std::vector<std::string> ScriptedDialogs::ChooseOpen(const OpenDialogOptions& options) {
    Request request;
    request.kind = Request::Kind::Open;
    request.open = options;
    requests_.push_back(std::move(request));
    if (openAnswers_.empty()) return {};
    auto answer = std::move(openAnswers_.front());
    openAnswers_.pop_front();
    return answer;
}

// Each kind of request has its own answer queue, so a save never uses up an answer meant for an
// open or a message.
std::optional<std::string> ScriptedDialogs::ChooseSave(const SaveDialogOptions& options) {
    Request request;
    request.kind = Request::Kind::Save;
    request.save = options;
    requests_.push_back(std::move(request));
    if (saveAnswers_.empty()) return std::nullopt;
    auto answer = std::move(saveAnswers_.front());
    saveAnswers_.pop_front();
    return answer;
}

MessageButton ScriptedDialogs::ShowMessage(const MessageOptions& options) {
    Request request;
    request.kind = Request::Kind::Message;
    request.message = options;
    requests_.push_back(std::move(request));
    // Running out of answers is no error; it reads as Cancel, as with UnavailableDialogs.
    if (messageAnswers_.empty()) return MessageButton::Cancel;
    const MessageButton answer = messageAnswers_.front();
    messageAnswers_.pop_front();
    return answer;
}

// ------------------------------------------------------------------ links

LinkOpener::~LinkOpener() = default;

// There is no default slot for links: with none installed, they go to the desktop's handler.
LinkOpener& CurrentLinkOpener() {
    static DesktopLinkOpener desktop;
    LinkOpener* installed = InstalledOpener();
    return installed != nullptr ? *installed : desktop;
}

LinkOpener* SetLinkOpener(LinkOpener* opener) {
    LinkOpener* previous = InstalledOpener();
    InstalledOpener() = opener;
    return previous;
}

// Tolerant mode lets QUrl mend small mistakes such as unescaped spaces. True means that the
// desktop took the request, not that the page opened.
bool DesktopLinkOpener::ShowURL(std::string_view url) {
    return QDesktopServices::openUrl(QUrl(ToQString(url), QUrl::TolerantMode));
}

RecordingLinkOpener::RecordingLinkOpener() : previous_(SetLinkOpener(this)) {}

// The same nesting rule holds as for ScriptedDialogs.
RecordingLinkOpener::~RecordingLinkOpener() { SetLinkOpener(previous_); }

// Opens nothing; the link is recorded even when `result` is set to report failure.
bool RecordingLinkOpener::ShowURL(std::string_view url) {
    links.emplace_back(url);
    return result;
}

}  // namespace fw
