/*
 * Finds out whether a telnet client is on the search path and, if not, offers to install one
 * through a single shared window. CheckForTelnet reads the preference, then searches, then gets
 * the window from Instance, which builds its controls before opening it. The install button starts
 * a CommandTyping, which moves on only as replies arrive: a new Terminal window, that window
 * brought to the front, then one key per exchange. The window holds the typing and the typing
 * holds its connection, while pending replies hold only a weak reference, so releasing the window
 * ends the chain.
 */
#include "app/TelnetCheck.h"

#include <QGuiApplication>
#include <QPalette>
#include <QRect>
#include <QScreen>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Dialogs.h"
#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/scripting/AppleScript.h"
#include "platform/scripting/TerminalConnection.h"
#include "platform/scripting/TerminalScripting.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Controls.h"
#include "sessions/Preferences.h"
#include "windows/ShortcutListWindow.h"

namespace {

// Parts the two lines of the label; the text for screen readers uses a space in its place.
constexpr char kCR = '\r';
// The offer's message, its two lines parted by `separator`.
std::string Question(char separator) {
    // The leading std::string makes each + append; a bare literal plus a char would be pointer
    // arithmetic.
    return std::string("It looks like you don't have telnet installed.") + separator +
           "Would you like to install now using " + std::string(TelnetCheck::kPackageManager) + "?";
}

// Holds the strong reference that keeps the window alive between calls. Existing clears it once
// the window is closed.
std::shared_ptr<InstallTelnet>& Current() {
    static std::shared_ptr<InstallTelnet> window;
    return window;
}

bool IsExecutableFile(const std::string& path) {
    // stat follows symbolic links, so a link to a program counts. The regular-file test is needed
    // because folders commonly pass the X_OK test too.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

namespace TelnetCheck {

std::string SearchPath() {
    // A PATH that is set but empty is returned as it is, and FindProgram then finds nothing; only
    // an unset PATH leads to the system default.
    if (const char* path = std::getenv("PATH")) return path;
    // With no buffer, confstr returns the size it needs, counting the closing NUL; 0 means there
    // is no value.
    const std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
    if (size == 0) return "/usr/bin:/bin";
    std::string path(size, '\0');
    ::confstr(_CS_PATH, path.data(), size);
    // Drops the NUL that confstr wrote: "/bin:/usr/bin" needs 14 bytes and leaves 13 characters.
    path.resize(size - 1);
    return path;
}

// Tries the folders from left to right, so the first match wins, as in a shell. For
// ":/usr/bin:bin" the empty entry is skipped, /usr/bin is tried, "bin" is skipped as relative, and
// the search ends for want of another colon.
std::string FindProgram(std::string_view program, std::string_view searchPath) {
    // A name with a slash would lead out of the folder it is joined to.
    if (program.empty() || program.find('/') != std::string_view::npos) return {};
    while (true) {
        const std::size_t colon = searchPath.find(':');
        const std::string_view folder = searchPath.substr(0, colon);
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate(folder);
            // An entry such as "/" already ends in a slash, and gives "/telnet".
            if (candidate.back() != '/') candidate += '/';
            candidate.append(program);
            if (IsExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) return {};
        // After a trailing colon this leaves an empty view, which the next pass skips before it
        // returns.
        searchPath.remove_prefix(colon + 1);
    }
}

// The temporary string from SearchPath lives until the whole expression ends, so the view passed
// to FindProgram stays valid.
bool TelnetInstalled() { return !FindProgram("telnet", SearchPath()).empty(); }

bool PackageManagerInstalled() { return !FindProgram(kPackageManager, SearchPath()).empty(); }

void CheckForTelnet() {
    // Read first, so that a user who switched the check off costs no file lookups. A missing
    // preference counts as false.
    if (Preferences::prefgetbooleanvalue(kNoWarnKey, false)) return;
    if (TelnetInstalled()) return;
    const auto window = InstallTelnet::Instance();
    // A sessions window that exists but is hidden does not serve as owner; the offer then keeps
    // its main-screen placement.
    if (const auto sessions = ShortcutListWindow::Existing(); sessions != nullptr && sessions->Visible()) {
        window->ShowOver(sessions);
    } else {
        window->Show();
    }
    // The keyboard starts on "Not Now", the first of its stops.
    window->PushButton1()->SetFocus();
}

namespace {

// The typing of one command into a new Terminal window: the window, then one
// key per exchange, each waiting with the event loop running.
class CommandTyping : public std::enable_shared_from_this<CommandTyping> {
public:
    // The object must already be held by a shared_ptr when Begin runs: otherwise weak_from_this is
    // empty and each reply is dropped.
    CommandTyping(std::string command, std::function<void()> done)
        : command_(std::move(command)), done_(std::move(done)) {}

    void Begin() {
        // A Terminal started here opens only the window asked for below.
        fw::TerminalClientOptions options = fw::AppleScript::DefaultClientOptions();
        options.startWithoutWindow = true;
        connection_ = std::make_unique<fw::TerminalConnection>(options);
        fw::TerminalRequest activate;
        activate.verb = fw::TerminalVerb::Activate;
        fw::TerminalRequest window;
        window.verb = fw::TerminalVerb::DoScript;
        Send({activate, window}, [](CommandTyping& self, const std::vector<fw::TerminalReply>& replies) {
            const fw::TerminalReply& opened = replies.back();
            // The second request's reply must be a tab, as its window id is what the next request
            // brings to the front.
            if (!opened.ok || opened.value.kind != fw::TerminalValue::Kind::Tab) return self.NoWindow();
            // The keys go to the front window: the new one, brought there.
            fw::TerminalRequest front;
            front.verb = fw::TerminalVerb::Activate;
            front.target = fw::TerminalSpecifier::WindowId(opened.value.tab.windowId);
            self.Send({front}, [](CommandTyping& me, const std::vector<fw::TerminalReply>& fronted) {
                if (!fronted.back().ok) return me.NoWindow();
                me.NextKey();
            });
        });
    }

private:
    using Step = void (*)(CommandTyping&, const std::vector<fw::TerminalReply>&);

    // `next` is a plain function pointer, so the steps cannot capture anything and get their
    // object as an argument. The weak reference leaves the caller's handle as the owner: once that
    // is gone, a late reply does nothing.
    void Send(std::vector<fw::TerminalRequest> requests, Step next) {
        connection_->Exchange(std::move(requests), [weak = weak_from_this(), next](fw::TerminalConnection::Outcome outcome) {
            const auto self = weak.lock();
            if (self == nullptr) return;
            fw::Guard("TelnetCheck.TypeInNewTerminalWindow", [&] {
                // Replies are known not to be empty past this line, which the steps rely on when
                // they call back().
                if (outcome.failure || outcome.replies.empty()) return self->Tell("The Terminal could not be reached.");
                next(*self, outcome.replies);
            });
        });
    }

    // One key per character (a UTF-8 sequence).
    void NextKey() {
        // An empty command ends here before any key is sent.
        if (next_ >= command_.size()) return Finish();
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(command_[next_]);
        // The lead byte gives the length, tested from the highest range down: 0xE2 is below 0xF0
        // but not below 0xE0, so 3 bytes. ASCII stays at 1.
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        fw::TerminalRequest key;
        key.verb = fw::TerminalVerb::PressKey;
        key.text = command_.substr(next_, length);
        // Moved on before the exchange, so the reply's call to NextKey starts at the following
        // character.
        next_ += length;
        Send({key}, [](CommandTyping& self, const std::vector<fw::TerminalReply>& replies) {
            const fw::TerminalReply& answer = replies.back();
            if (!answer.ok) return self.NoWindow();
            if (answer.value.kind != fw::TerminalValue::Kind::Text || answer.value.text != "delivered") {
                return self.Tell("The Terminal did not take the typed command.");
            }
            // The next key is sent only after this one is acknowledged, which keeps the characters
            // in order.
            self.NextKey();
        });
    }

    void NoWindow() { Tell("The Terminal did not open a window."); }

    // Ends the typing after the notice; the text includes the whole command so the user can run it
    // by hand.
    void Tell(const std::string& what) {
        fw::ReportNotice(what + " To install telnet, run: " + command_);
        Finish();
    }

    void Finish() {
        if (!done_) return;
        // Moved out and cleared before the call, so `done` runs at most once even if it leads back
        // here.
        const std::function<void()> done = std::move(done_);
        done_ = nullptr;
        done();
    }

    std::string command_;
    std::function<void()> done_;
    std::unique_ptr<fw::TerminalConnection> connection_;
    // Byte offset of the next character in command_, not a count of characters.
    std::size_t next_ = 0;
};

}  // namespace

// The command is copied, as the typing outlives this call. A caller that ignores the result
// destroys the typing at once, and nothing gets typed.
std::shared_ptr<void> TypeInNewTerminalWindow(std::string_view command, std::function<void()> done) {
    auto typing = std::make_shared<CommandTyping>(std::string(command), std::move(done));
    typing->Begin();
    return typing;
}

}  // namespace TelnetCheck

InstallTelnet::Hooks& InstallTelnet::Settings() {
    static Hooks hooks;
    return hooks;
}

InstallTelnet::InstallTelnet() : Window(Frame::Document, 600, 140) {
    setTitle("Install Telnet?");
    setFitsText(true);
    setMinSize(64, 64);
    setMaxSize(32000, 32000);
    setResizable(false);
    setHasCloseButton(true);
    setHasMinimizeButton(false);
    setHasMaximizeButton(false);
    // Applies when there is no owner; ShowOver moves the window afterwards.
    setPlacement(Placement::MainScreen);
}

std::shared_ptr<InstallTelnet> InstallTelnet::Existing() {
    auto& window = Current();
    // A closed window is released at the next lookup, not at the moment it closes.
    if (window && window->IsClosed()) window.reset();
    return window;
}

std::shared_ptr<InstallTelnet> InstallTelnet::Instance() {
    if (auto open = Existing()) return open;
    auto window = std::make_shared<InstallTelnet>();
    window->Build();
    // Stored only after Build, so a failure while building leaves no half-made window for later
    // calls.
    Current() = window;
    window->Open();
    return window;
}

std::string InstallTelnet::LinkText() {
    return "Visit " + Settings().packagePage + " to install telnet";
}

void InstallTelnet::Build() {
    const auto self = Self();
    canvas2_ = fw::Add<fw::Canvas>(self, "Canvas2", {25, 20, 100, 100});
    canvas2_->setTransparent(true);
    canvas2_->setAcceptFocus(false);
    // The message's two lines and the link in the desktop's font, the
    // window growing with them (FitsText); the row of buttons sits above the
    // check box, as the install command's caption needs the width of the row.
    label1_ = fw::Add<fw::Label>(self, "Label1", {137, 18, 443, 44});
    label1_->setMultiline(true);
    label1_->setAlignment(fw::TextAlignment::Left);
    label1_->setText(Question(kCR));
    label2_ = fw::Add<fw::Label>(self, "Label2", {137, 62, 443, 20});
    label2_->setAlignment(fw::TextAlignment::Left);
    label2_->setTextRole(QPalette::Link);
    label2_->setUnderline(true);
    // The address is read here once; a packagePage set later changes where the link leads but not
    // its text.
    label2_->setText(LinkText());
    // A screen reader speaks the question as the offer shows, as it does a
    // message box's.
    setAccessibleAlert(Question(' '));
    checkBox1_ = fw::Add<fw::CheckBox>(self, "CheckBox1", {137, 114, 250, 20}, "Don't show this again");
    pushButton1_ = fw::Add<fw::PushButton>(self, "PushButton1", {212, 88, 80, 20}, "Not Now");
    // Ends at 300 + 280 = 580, in line with the labels (137 + 443) and 20 short of the window's
    // width.
    pushButton2_ = fw::Add<fw::PushButton>(self, "PushButton2", {300, 88, 280, 20},
                                           "Run '" + std::string(TelnetCheck::kInstallCommand) + "'");
    // Escape answers "Not Now", as the close box does.
    pushButton1_->setCancel(true);
    for (const auto& label : {label1_, label2_}) label->setAcceptFocus(false);
    QWidget::setTabOrder(pushButton1_->NativeWidget(), pushButton2_->NativeWidget());
    QWidget::setTabOrder(pushButton2_->NativeWidget(), checkBox1_->NativeWidget());

    // The handlers capture a plain pointer: a shared one would tie window, control and handler
    // into a cycle that is never freed.
    pushButton1_->OnAction = [this](fw::PushButton&) { PushButton1_Action(); };
    pushButton2_->OnAction = [this](fw::PushButton&) { PushButton2_Action(); };
    checkBox1_->OnAction = [this](fw::CheckBox&) { CheckBox1_Action(); };
    // Decided as the label opens, from the PATH of that moment.
    label2_->OnOpen = [](fw::Control& label) { label.setVisible(!TelnetCheck::PackageManagerInstalled()); };
    label2_->OnMouseDown = [this](fw::Control&, std::int64_t, std::int64_t) {
        Label2_MouseDown();
        return false;
    };
    canvas2_->OnPaint = [](fw::Canvas& canvas, fw::Graphics& g, const std::vector<fw::Rect>&) {
        // Asked for at each paint, so an icon hook set after the window was built still takes
        // effect.
        const fw::PictureRef icon = Settings().icon ? Settings().icon() : nullptr;
        if (!icon) return;
        g.DrawPicture(icon, 0, 0, static_cast<double>(canvas.Width()), static_cast<double>(canvas.Height()), 0, 0,
                      icon->Width(), icon->Height());
    };
}

void InstallTelnet::ShowOver(const std::shared_ptr<fw::Window>& owner) {
    if (!IsOpened() || IsClosed()) return;
    // Placed once shown: becoming the owner's window re-creates it.
    ShowInFrontOf(owner);
    // Centred on the owner's content, kept on the owner's screen.
    const QRect ownerContent(static_cast<int>(owner->Left()), static_cast<int>(owner->Top()),
                             static_cast<int>(owner->Width()), static_cast<int>(owner->Height()));
    QRect placed(0, 0, static_cast<int>(Width()), static_cast<int>(Height()));
    placed.moveCenter(ownerContent.center());
    // Null when the owner's centre lies on no screen, for instance when it is dragged mostly off
    // the desktop.
    const QScreen* screen = QGuiApplication::screenAt(ownerContent.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last column inside, hence the + 1: on an area from 0 to 1919 a
        // window 600 wide goes no further right than 1320. The outer max wins for a window wider
        // than the area, so its left edge stays in view.
        placed.moveLeft(std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width())));
        placed.moveTop(std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height())));
    }
    setLeft(placed.left());
    setTop(placed.top());
}

// A tick in the check box was stored when it was clicked, so it holds even when the offer is
// declined.
void InstallTelnet::PushButton1_Action() { Close(); }

void InstallTelnet::PushButton2_Action() {
    const auto& type = Settings().typeCommand;
    if (type) {
        type(TelnetCheck::kInstallCommand);
    } else {
        // The result must be kept, or the typing would stop at once. A second click replaces it,
        // which gives up a typing still under way and starts again in another Terminal window.
        typing_ = TelnetCheck::TypeInNewTerminalWindow(TelnetCheck::kInstallCommand);
    }
}

void InstallTelnet::CheckBox1_Action() {
    Preferences::prefaddbooleanvalue(TelnetCheck::kNoWarnKey, checkBox1_->Value());
}

void InstallTelnet::Label2_MouseDown() { fw::ShowURL(Settings().packagePage); }
