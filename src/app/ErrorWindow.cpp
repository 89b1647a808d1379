#include "app/ErrorWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/core/Dialogs.h"
#include "platform/core/Dictionary.h"
#include "platform/core/PreferencesStore.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/widgets/App.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/QtDialogs.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"

namespace {

constexpr char kCR = '\r';

std::shared_ptr<ErrorWindow>& Single() {
    static std::shared_ptr<ErrorWindow> window;
    return window;
}

// One value of an os-release line: the text after "=", without the quotes
// around it and with the shell escapes \" \\ \$ \` undone.
std::string OsReleaseValue(std::string_view raw) {
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
        const char quote = raw.front();
        raw = raw.substr(1, raw.size() - 2);
        if (quote == '\'') return std::string(raw);
    }
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value += raw[i];
    }
    return value;
}

std::string ReadOsRelease() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        try {
            return fw::ReadWholeFile(path, 64 * 1024);
        } catch (const fw::RuntimeException&) {
        }
    }
    return {};
}

// While the unsaved tables are kept, a failure in that step is only written
// to standard error: the report on show stays the one the user sees.
class QuietSink final : public fw::ErrorSink {
public:
    QuietSink() : previous_(fw::SetErrorSink(this)) {}
    ~QuietSink() override { fw::SetErrorSink(previous_); }
    QuietSink(const QuietSink&) = delete;
    QuietSink& operator=(const QuietSink&) = delete;
    void Report(const fw::ErrorReport& report) override {
        std::fprintf(stderr, "Keeping the unsaved tables failed: %s in %s\n", report.className.c_str(),
                     report.location.c_str());
    }
    void Notice(std::string_view message) override {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    }

private:
    fw::ErrorSink* previous_;
};

void DefaultEnd(int code) {
    std::fflush(nullptr);
    ::_exit(code);
}

// The notices waiting while they are held (ErrorWindow::HoldNotices), how
// many are shown, and what waits until none is (ErrorWindow::AfterNotices).
struct HeldNotices {
    bool holding = false;
    std::vector<QString> texts;
    int shown = 0;
    std::vector<std::function<void()>> afterwards;
};

HeldNotices& Held() {
    static HeldNotices held;
    return held;
}

// Runs what waited for the notices, once none is shown or held (from the
// event loop: the last notice is still closing).
void RunAfterNotices() {
    QTimer::singleShot(0, qApp, [] {
        HeldNotices& held = Held();
        if (held.shown > 0 || held.holding || !held.texts.empty()) return;
        std::vector<std::function<void()>> waiting = std::move(held.afterwards);
        held.afterwards.clear();
        for (auto& then : waiting) fw::Guard("ErrorWindow.AfterNotices", then);
    });
}

void ShowNotice(const QString& text) {
    // A notice tells of something that did not work: a warning, centred on
    // the application's front window (the sessions window) rather than on
    // the screen; on the screen when no window is shown. A front window
    // shown over another (a sheet, the telnet offer) stands for the window
    // it is shown over: the notice must outlive a sheet that closes.
    const auto front = fw::App::FrontWindow();
    QWidget* over = front != nullptr ? front->NativeWidget() : nullptr;
    while (over != nullptr && over->parentWidget() != nullptr) over = over->parentWidget()->window();
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), QString(),
                                QMessageBox::Ok, over);
    fw::SetPlainMessageTexts(*box, text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    ++Held().shown;
    QObject::connect(box, &QObject::destroyed, qApp, [] {
        --Held().shown;
        RunAfterNotices();
    });
    // The notice is answered before the window it stands over takes keys
    // again (a modal window shown before it, such as a sheet over that
    // window, waits behind it), without waiting here; it takes the keyboard
    // and comes in front of whatever window is in front, another program's
    // included.
    if (over != nullptr) box->setWindowModality(Qt::WindowModal);
    fw::ShowInFrontWithFocus(*box);
    // A window of another program that the same action brought forward (the
    // Terminal's, for a launch) may come to the front just after the notice:
    // for a moment after it shows, the notice comes in front again when the
    // application loses the keyboard.
    const auto shown = std::chrono::steady_clock::now();
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, box, [box, shown](Qt::ApplicationState state) {
        constexpr std::chrono::seconds kSettling{3};
        if (state == Qt::ApplicationActive || std::chrono::steady_clock::now() - shown > kSettling) return;
        QTimer::singleShot(50, box, [box] { fw::ShowInFrontWithFocus(*box); });
    });
}

void DefaultNotice(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    if (Held().holding) {
        Held().texts.push_back(fw::ToQString(message));
        return;
    }
    ShowNotice(fw::ToQString(message));
}

}  // namespace

namespace SystemInfo {

std::string DistributionFromOsRelease(std::string_view text) {
    std::string name, version, pretty;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string value = OsReleaseValue(line.substr(equals + 1));
        if (key == "NAME") name = value;
        else if (key == "VERSION_ID") version = value;
        else if (key == "PRETTY_NAME") pretty = value;
    }
    if (name.empty()) return pretty;
    return version.empty() ? name : name + " " + version;
}

std::string SystemVersionText() {
    std::string text = DistributionFromOsRelease(ReadOsRelease());
    utsname names{};
    if (::uname(&names) == 0 && names.release[0] != '\0') {
        text += text.empty() ? "kernel " : ", kernel ";
        text += names.release;
    }
    return text;
}

}  // namespace SystemInfo

ErrorWindow::Hooks& ErrorWindow::Settings() {
    static Hooks hooks;
    return hooks;
}

void ErrorWindow::HoldNotices() { Held().holding = true; }

void ErrorWindow::ShowHeldNotices() {
    Held().holding = false;
    const std::vector<QString> texts = std::move(Held().texts);
    Held().texts.clear();
    for (const QString& text : texts) ShowNotice(text);
    RunAfterNotices();
}

void ErrorWindow::AfterNotices(std::function<void()> then) {
    Held().afterwards.push_back(std::move(then));
    RunAfterNotices();
}

ErrorWindow::ErrorWindow() : Window(Frame::ModalDialog, 600, 400) {
    setTitle("Untitled");
    setFitsText(true);
    setMinSize(64, 64);
    setMaxSize(32000, 32000);
    setResizable(false);
    setHasCloseButton(false);
    setHasMinimizeButton(false);
    setHasMaximizeButton(false);
    setPlacement(Placement::MainScreen);
}

std::shared_ptr<ErrorWindow> ErrorWindow::Instance() {
    auto& window = Single();
    if (!window || window->IsClosed()) {
        window = std::make_shared<ErrorWindow>();
        window->Build();
    }
    return window;
}

void ErrorWindow::Reset() {
    auto& window = Single();
    if (window) window->Close();
    window.reset();
}

void ErrorWindow::Build() {
    const auto self = Self();
    // The two large headings in Qt points: their lines fit the same boxes
    // with the Linux system font (the sizes were chosen for a narrower one).
    label4_ = fw::Add<fw::Label>(self, "Label4", {21, 14, 558, 28});
    label4_->setBold(true);
    label4_->setTextSize(14);
    label4_->setAlignment(fw::TextAlignment::Center);
    label1_ = fw::Add<fw::Label>(self, "Label1", {21, 46, 558, 39});
    label1_->setMultiline(true);
    label1_->setTextSize(12);
    label1_->setAlignment(fw::TextAlignment::Center);
    label1_->setText(std::string("An Error has occured.The Application Must Exit.") + kCR +
                     "Click \"Send Now\" to report this error via email.");
    label2_ = fw::Add<fw::Label>(self, "Label2", {21, 88, 558, 20});
    label2_->setText("Describe any actions or changes leading up to this error:");
    textArea2_ = fw::Add<fw::TextArea>(self, "TextArea2", {21, 110, 558, 89});
    label3_ = fw::Add<fw::Label>(self, "Label3", {21, 213, 558, 20});
    label3_->setText("Technical details:");
    textArea1_ = fw::Add<fw::TextArea>(self, "TextArea1", {21, 236, 558, 112});
    for (const auto& area : {textArea1_, textArea2_}) {
        area->setHasBorder(true);
        area->setScrollbarVertical(true);
    }
    pushButton2_ = fw::Add<fw::PushButton>(self, "PushButton2", {214, 360, 80, 20}, "Quit");
    pushButton1_ = fw::Add<fw::PushButton>(self, "PushButton1", {306, 360, 80, 20}, "Send Now");
    pushButton1_->setDefault(true);
    for (const auto& label : {label1_, label2_, label3_, label4_}) label->setAcceptFocus(false);
    // Keyboard order: the report, Send Now, Quit, the description.
    QWidget::setTabOrder(textArea1_->NativeWidget(), pushButton1_->NativeWidget());
    QWidget::setTabOrder(pushButton1_->NativeWidget(), pushButton2_->NativeWidget());
    QWidget::setTabOrder(pushButton2_->NativeWidget(), textArea2_->NativeWidget());

    pushButton1_->OnAction = [this](fw::PushButton&) { PushButton1_Action(); };
    pushButton2_->OnAction = [this](fw::PushButton&) { PushButton2_Action(); };
    label4_->OnOpen = [](fw::Control& label) { static_cast<fw::Label&>(label).setText(Heading()); };
    setVisible(false);
    Open();
}

std::string ErrorWindow::ExecutableName() {
    if (!Settings().executableName.empty()) return Settings().executableName;
    const QString path = QCoreApplication::instance() != nullptr ? QCoreApplication::applicationFilePath() : QString();
    return QFileInfo(path).fileName().toStdString();
}

std::string ErrorWindow::ShortVersion() {
    if (!Settings().shortVersion.empty()) return Settings().shortVersion;
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? std::string("3.2.0") : version.toStdString();
}

std::string ErrorWindow::Heading() { return ExecutableName() + "v" + ShortVersion(); }

std::string ErrorWindow::ReportText(const fw::ErrorReport& report) {
    const auto& systemVersion = Settings().systemVersion;
    std::string text = "Application: " + ExecutableName() + ShortVersion() + kCR;
    text += "System: " + (systemVersion ? systemVersion() : SystemInfo::SystemVersionText()) + kCR;
    text += "Error: " + report.className + " in " + report.location + kCR;
    text += std::string("Stack: ") + kCR;
    for (std::size_t i = 0; i < report.stack.size(); ++i) {
        if (i > 0) text += kCR;
        text += report.stack[i];
    }
    return text;
}

std::string ErrorWindow::PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string ErrorWindow::MailLink(std::string_view description, std::string_view details) {
    const std::string subject = ExecutableName() + " error report";
    std::string body;
    body.append(description);
    body += kCR;
    body += kCR;
    body += "Technical details:";
    body += kCR;
    body.append(details);
    // A mail link's body breaks lines with CR LF (RFC 6068); the window's
    // texts break them with CR (a line feed alone counts too).
    std::string lines;
    lines.reserve(body.size() + body.size() / 8);
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r' || body[i] == '\n') {
            if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
            lines += "\r\n";
        } else {
            lines += body[i];
        }
    }
    return "Mailto:" + Settings().supportAddress + "?subject=" + PercentEncode(subject) +
           "&body=" + PercentEncode(lines);
}

std::string ErrorWindow::KeepUnsavedTables() {
    QuietSink quiet;
    std::string why;
    const std::filesystem::path file = Globals::KeepUnsavedPrefs(&why);
    if (!file.empty()) {
        std::fprintf(stderr, "The session tables not yet saved were kept in %s\n", file.c_str());
    } else if (!why.empty()) {
        std::fprintf(stderr, "The session tables not yet saved could not be kept (%s).\n", why.c_str());
    }
    return file.string();
}

void ErrorWindow::DoError(const std::exception_ptr& error, std::string_view location) {
    DoError(fw::MakeReport(error, location));
}

void ErrorWindow::DoError(const fw::ErrorReport& report) {
    setTitle("An Error has Occured");
    textArea1_->setText(ReportText(report));
    // A failure while a report is on show (a timer firing in its modal loop)
    // replaces the report; the one on show still ends the application.
    if (showing_) return;
    showing_ = true;
    KeepUnsavedTables();
    ShowModal();
    showing_ = false;
    End();
}

void ErrorWindow::PushButton1_Action() {
    fw::ShowURL(MailLink(textArea2_->Text(), textArea1_->Text()));
    Hide();
}

void ErrorWindow::PushButton2_Action() { Hide(); }

void ErrorWindow::End() {
    if (Settings().end) {
        Settings().end(0);
    } else {
        DefaultEnd(0);
    }
}

ErrorWindowSink::ErrorWindowSink() : previous_(fw::SetErrorSink(this)) {}

ErrorWindowSink::~ErrorWindowSink() { fw::SetErrorSink(previous_); }

void ErrorWindowSink::Report(const fw::ErrorReport& report) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        // No windows can be shown: the same report on standard error, then
        // the same ending.
        std::string text = ErrorWindow::ReportText(report);
        for (char& c : text) {
            if (c == '\r') c = '\n';
        }
        std::fprintf(stderr, "%s\n", text.c_str());
        ErrorWindow::KeepUnsavedTables();
        if (ErrorWindow::Settings().end) {
            ErrorWindow::Settings().end(0);
        } else {
            DefaultEnd(0);
        }
        return;
    }
    ErrorWindow::Instance()->DoError(report);
}

void ErrorWindowSink::Notice(std::string_view message) {
    if (ErrorWindow::Settings().notice) {
        ErrorWindow::Settings().notice(message);
    } else {
        DefaultNotice(message);
    }
}
