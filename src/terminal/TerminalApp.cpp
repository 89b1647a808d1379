#include "terminal/TerminalApp.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>
#include <cctype>

#include <unistd.h>

#include "platform/core/Errors.h"
#include "platform/scripting/TerminalScripting.h"
#include "terminal/TerminalView.h"
#include "terminal/TerminalWindow.h"

namespace terminal {

namespace {

struct NamedKey {
    const char* name;
    int key;
    const char* text;
};

constexpr NamedKey kNamedKeys[] = {
    {"return", Qt::Key_Return, "\r"}, {"enter", Qt::Key_Enter, "\r"},   {"tab", Qt::Key_Tab, "\t"},
    {"space", Qt::Key_Space, " "},    {"escape", Qt::Key_Escape, "\x1b"}, {"delete", Qt::Key_Backspace, "\x7f"},
    {"up", Qt::Key_Up, ""},           {"down", Qt::Key_Down, ""},        {"left", Qt::Key_Left, ""},
    {"right", Qt::Key_Right, ""},     {"home", Qt::Key_Home, ""},        {"end", Qt::Key_End, ""},
};

// The Qt key and text of a key named by a script: one character, or a name.
bool TranslateKey(const std::string& name, int& key, QString& text) {
    const QString q = QString::fromStdString(name);
    if (q.size() == 1) {
        const QChar c = q.at(0);
        if (c.isLetter() && c.toLatin1() != 0) {
            key = Qt::Key_A + (c.toLower().toLatin1() - 'a');
        } else if (c.isDigit() && c.toLatin1() != 0) {
            key = Qt::Key_0 + (c.toLatin1() - '0');
        } else {
            key = c.unicode();
        }
        text = q;
        return true;
    }
    const std::string lower = q.toLower().toStdString();
    for (const auto& named : kNamedKeys) {
        if (lower == named.name) {
            key = named.key;
            text = QString::fromLatin1(named.text);
            return true;
        }
    }
    return false;
}

}  // namespace

TerminalApp::TerminalApp(SettingsStore settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), nextId_(100 + static_cast<std::int64_t>(::getpid() % 9000)) {
    idleQuit_.setSingleShot(true);
    idleQuit_.setInterval(kIdleQuitMs);
    connect(&idleQuit_, &QTimer::timeout, this, [this] {
        if (windows_.empty()) QCoreApplication::quit();
    });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (lastState_ == Qt::ApplicationActive && state != Qt::ApplicationActive) scriptActive_ = false;
            lastState_ = state;
        });
    }
}

TerminalApp::~TerminalApp() {
    idleQuit_.stop();
    const auto windows = windows_;
    windows_.clear();
    for (TerminalWindow* window : windows) delete window;
}

TerminalWindow* TerminalApp::NewWindow(const ShellPlace& place) { return NewWindow(TerminalView::StartShellAhead(place)); }

TerminalWindow* TerminalApp::NewWindow(std::unique_ptr<PtyProcess> shell) {
    auto* window = new TerminalWindow(*this, nextId_++);
    try {
        window->AddTab(settings_.Default(), std::move(shell), true);
    } catch (...) {
        delete window;
        throw;
    }
    Added(window);
    return window;
}

void TerminalApp::Added(TerminalWindow* window) {
    idleQuit_.stop();
    QSize size = window->sizeHint();
    const int step = 24 * (cascade_++ % 10);
    QPoint origin = QPoint(60, 60) + QPoint(step, step);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Inside the screen's free area, frame included (a large desktop
        // font makes 80 columns wider than a small screen).
        const QRect available = screen->availableGeometry();
        constexpr QSize kFrame(16, 48);
        size = size.boundedTo(available.size() - kFrame).expandedTo(window->minimumSizeHint());
        origin += available.topLeft();
        origin.setX(std::max(available.left(), std::min(origin.x(), available.right() + 1 - size.width() - kFrame.width())));
        origin.setY(std::max(available.top(), std::min(origin.y(), available.bottom() + 1 - size.height() - kFrame.height())));
    }
    window->resize(size);
    window->move(origin);
    windows_.insert(windows_.begin(), window);
    window->show();
    BringToFront(window);
    // Queued, it runs while the window manager maps the window (unless the
    // window was exposed first).
    QTimer::singleShot(0, window, [window] {
        fw::Guard("Terminal.TerminalApp.PrepareFirstDrawing", [window] { window->PrepareFirstDrawing(); });
    });
}

TerminalWindow* TerminalApp::WindowById(std::int64_t id) const {
    for (TerminalWindow* window : windows_) {
        if (window->Id() == id) return window;
    }
    return nullptr;
}

int TerminalApp::IndexOf(const TerminalWindow* window) const {
    const auto it = std::find(windows_.begin(), windows_.end(), window);
    return it == windows_.end() ? 0 : static_cast<int>(it - windows_.begin()) + 1;
}

void TerminalApp::MoveToIndex(TerminalWindow* window, int index) {
    const auto it = std::find(windows_.begin(), windows_.end(), window);
    if (it == windows_.end()) return;
    windows_.erase(it);
    index = std::clamp(index, 1, static_cast<int>(windows_.size()) + 1);
    windows_.insert(windows_.begin() + (index - 1), window);
}

void TerminalApp::BringToFront(TerminalWindow* window) {
    MoveToIndex(window, 1);
    window->show();
    window->raise();
    window->activateWindow();
}

void TerminalApp::Activate() {
    scriptActive_ = true;
    if (!windows_.empty()) BringToFront(windows_.front());
}

bool TerminalApp::IsActive() const {
    return scriptActive_ || QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool TerminalApp::PressKey(const std::string& key, unsigned modifiers) {
    if (!IsActive()) return false;
    int qtKey = 0;
    QString text;
    if (!TranslateKey(key, qtKey, text)) return true;  // delivered, and nothing listens to it
    Qt::KeyboardModifiers qtModifiers;
    // The Command key stands for the Terminal's command chords, Ctrl+Shift.
    if (modifiers & fw::kTerminalCommand) qtModifiers |= Qt::ControlModifier | Qt::ShiftModifier;
    if (modifiers & fw::kTerminalControl) qtModifiers |= Qt::ControlModifier;
    if (modifiers & fw::kTerminalShift) qtModifiers |= Qt::ShiftModifier;
    if (modifiers & fw::kTerminalOption) qtModifiers |= Qt::AltModifier;
    if (modifiers & (fw::kTerminalCommand | fw::kTerminalControl)) text.clear();
    if ((modifiers & fw::kTerminalShift) != 0) text = text.toUpper();

    if (windows_.empty()) {
        if ((modifiers & fw::kTerminalCommand) && (qtKey == Qt::Key_T || qtKey == Qt::Key_N)) NewWindow();
        return true;
    }
    TerminalView* view = windows_.front()->CurrentTab();
    if (view == nullptr) return true;
    QKeyEvent press(QEvent::KeyPress, qtKey, qtModifiers, text);
    QCoreApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, qtModifiers, text);
    QCoreApplication::sendEvent(view, &release);
    return true;
}

void TerminalApp::Quit() {
    const auto windows = windows_;
    for (TerminalWindow* window : windows) window->CloseWithoutAsking();
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

void TerminalApp::EndWhenIdle() {
    if (windows_.empty()) idleQuit_.start();
}

void TerminalApp::WindowActivated(TerminalWindow* window) {
    if (std::find(windows_.begin(), windows_.end(), window) != windows_.end()) MoveToIndex(window, 1);
}

void TerminalApp::WindowClosing(TerminalWindow* window) {
    const auto it = std::find(windows_.begin(), windows_.end(), window);
    if (it == windows_.end()) return;
    windows_.erase(it);
    EndWhenIdle();
}

}  // namespace terminal
