#include "platform/widgets/App.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/widgets/ActiveWindow.h"
#include "platform/widgets/Control.h"
#include "platform/widgets/Drag.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Menu.h"
#include "platform/widgets/QtDialogs.h"
#include "platform/widgets/Window.h"
#include "platform/core/ZarvoEvent.h"

namespace fw {

namespace {

std::shared_ptr<App>& Installed() {
    static std::shared_ptr<App> app;
    return app;
}

// Open windows, front to back. The application holds them while open. The
// list is never destroyed: a process ended by exit() from inside the event
// loop must not take down windows under Qt by static destructors (Run
// empties it at every normal end).
std::vector<std::shared_ptr<Window>>& Windows() {
    static auto* windows = new std::vector<std::shared_ptr<Window>>;
    return *windows;
}

// Whether Run's event loop is running (exit() from inside it is an end
// without the loop).
bool& LoopRunning() {
    static bool running = false;
    return running;
}

// Registered with on_exit once, when the event loop first starts: after the
// application's Open, so what Open made (the preferences store) is still
// there when the handler runs.
void EndWithoutLoop(int status, void*) {
    if (!LoopRunning()) return;
    LoopRunning() = false;
    SetErrorSink(nullptr);
    App& app = App::Current();
    app.Raise("EndWithoutLoop", [&] { app.Event_EndWithoutLoop(); });
    std::fflush(nullptr);
    std::_Exit(status);
}

std::function<void(int)>& QuitHandler() {
    static std::function<void(int)> handler;
    return handler;
}

bool& CloseRaised() {
    static bool raised = false;
    return raised;
}

std::vector<std::shared_ptr<Window>>::iterator FindWindow(const Window* window) {
    auto& list = Windows();
    return std::find_if(list.begin(), list.end(), [window](const auto& w) { return w.get() == window; });
}

std::shared_ptr<Window> WindowForQWindow(const QObject* object) {
    for (const auto& w : Windows()) {
        QWidget* top = w->NativeWidget();
        if (top != nullptr && top->windowHandle() == object) return w;
    }
    return nullptr;
}

// Feeds Keyboard and Pointer, matches menu shortcuts, and passes window-level
// drag events and application activation to the framework.
class InputTracker : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        try {
            return Filter(watched, event);
        } catch (...) {
            ReportError(std::current_exception(), "App.Input");
            return false;
        }
    }

private:
    bool Filter(QObject* watched, QEvent* event) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove: {
                if (watched->isWindowType()) return false;  // the widget's copy follows
                auto* me = static_cast<QMouseEvent*>(event);
                Pointer::NotePosition(me->globalPosition());
                Pointer::NoteButtons(me->buttons());
                Keyboard::NoteEvent(me->modifiers());
                return false;
            }
            case QEvent::Enter: {
                auto* ee = static_cast<QEnterEvent*>(event);
                Pointer::NotePosition(ee->globalPosition());
                return false;
            }
            case QEvent::Wheel: {
                auto* we = static_cast<QWheelEvent*>(event);
                Pointer::NotePosition(we->globalPosition());
                Keyboard::NoteEvent(we->modifiers());
                return false;
            }
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                auto* ke = static_cast<QKeyEvent*>(event);
                Keyboard::NoteKey(ke->key(), event->type() == QEvent::KeyPress, ke->modifiers());
                if (event->type() != QEvent::KeyPress || watched->isWindowType()) return false;
                // Qt offers a key its focus widget did not take to the widgets
                // around it: match the shortcut once per event.
                auto* widget = qobject_cast<QWidget*>(watched);
                if (event == lastKey_ && lastKeyTarget_ != nullptr && widget != nullptr &&
                    widget != lastKeyTarget_ && widget->isAncestorOf(lastKeyTarget_)) {
                    return false;
                }
                lastKey_ = event;
                lastKeyTarget_ = widget;
                return App::HandleShortcut(*ke);
            }
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* de = static_cast<QDragMoveEvent*>(event);
                if (auto* w = qobject_cast<QWidget*>(watched)) {
                    Pointer::NotePosition(w->mapToGlobal(de->position()));
                } else if (auto* win = qobject_cast<QWindow*>(watched)) {
                    Pointer::NotePosition(win->mapToGlobal(de->position()));
                }
                Pointer::NoteButtons(de->buttons() != Qt::NoButton ? de->buttons() : Qt::LeftButton);
                Keyboard::NoteEvent(de->modifiers());
                if (event->type() == QEvent::DragEnter && watched->isWindowType()) {
                    if (auto window = WindowForQWindow(watched)) window->NoteWindowDrag(event);
                }
                return false;
            }
            case QEvent::DragLeave:
            case QEvent::Drop:
                if (watched->isWindowType()) {
                    if (auto window = WindowForQWindow(watched)) window->NoteWindowDrag(event);
                }
                return false;
            case QEvent::ApplicationStateChange: {
                if (watched != QCoreApplication::instance()) return false;
                App& app = App::Current();
                if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
                    app.Raise("Activate", [&] { app.Event_Activate(); });
                } else {
                    app.Raise("Deactivate", [&] { app.Event_Deactivate(); });
                }
                return false;
            }
            default: return false;
        }
    }

    const QEvent* lastKey_ = nullptr;
    QPointer<QWidget> lastKeyTarget_;
};

}  // namespace

namespace detail {

void EnsureInputTracking() {
    static QPointer<QObject> tracker;
    if (tracker != nullptr) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    tracker = new InputTracker;
    tracker->setParent(app);
    app->installEventFilter(tracker);
}

}  // namespace detail

// ------------------------------------------------------------------ object

App::App() { SetDefaultDialogs(&QtDialogs::Shared()); }
App::~App() = default;

App& App::Current() {
    auto& app = Installed();
    if (app == nullptr) app = std::make_shared<App>();
    return *app;
}

void App::setCurrent(std::shared_ptr<App> app) {
    Installed() = std::move(app);
    detail::EnsureInputTracking();
    detail::EnsureActiveWindowFollowsFocus();
}

// ------------------------------------------------------------------ windows

std::int64_t App::WindowCount() { return static_cast<std::int64_t>(Windows().size()); }

std::shared_ptr<Window> App::Window(std::int64_t index) {
    const auto& list = Windows();
    if (index < 0 || index >= static_cast<std::int64_t>(list.size())) return nullptr;
    return list[static_cast<std::size_t>(index)];
}

std::shared_ptr<Window> App::FrontWindow() {
    for (const auto& w : Windows()) {
        if (w->Visible() && !w->KeptInFront()) return w;
    }
    return nullptr;
}

void App::NoteOpened(const std::shared_ptr<fw::Window>& window) {
    auto& list = Windows();
    auto it = FindWindow(window.get());
    if (it != list.end()) list.erase(it);
    list.insert(list.begin(), window);
    if (!window->Visible()) NoteHidden(window.get());
}

void App::NoteFront(const fw::Window* window) {
    auto& list = Windows();
    auto it = FindWindow(window);
    if (it == list.end() || it == list.begin()) return;
    auto held = *it;
    list.erase(it);
    list.insert(list.begin(), held);
}

void App::NoteHidden(const fw::Window* window) {
    auto& list = Windows();
    auto it = FindWindow(window);
    if (it == list.end()) return;
    auto held = *it;
    list.erase(it);
    auto place = list.begin();
    for (auto scan = list.begin(); scan != list.end(); ++scan) {
        if ((*scan)->Visible()) place = scan + 1;
    }
    list.insert(place, held);
}

void App::NoteClosed(const fw::Window* window) {
    auto& list = Windows();
    auto it = FindWindow(window);
    if (it == list.end()) return;
    auto held = std::move(*it);  // released after the list is consistent
    list.erase(it);
}

// ------------------------------------------------------------------ menus

void App::setMenuBar(std::shared_ptr<fw::MenuBar> bar) { menuBar_ = std::move(bar); }

std::shared_ptr<MenuBar> App::ActiveMenuBar() {
    if (auto front = FrontWindow()) {
        if (auto bar = front->MenuBar()) return bar;
    }
    return Current().MenuBar();
}

void App::AddMenuHandler(std::string_view itemName, std::function<bool()> handler) {
    menuHandlers_.Add(itemName, std::move(handler));
}

void App::RemoveMenuHandler(std::string_view itemName) { menuHandlers_.Remove(itemName); }

bool App::HandleMenuCommand(std::string_view itemName) { return menuHandlers_.Run(itemName); }

void App::UpdateMenus(const std::shared_ptr<fw::MenuBar>& given) {
    auto bar = given != nullptr ? given : ActiveMenuBar();
    if (bar == nullptr) return;
    const auto items = bar->Descendants();
    for (const auto& item : items) item->setEnabled(item->AutoEnable());
    for (const auto& item : items) {
        Current().Raise("EnableMenu", [&] { item->Event_EnableMenu(); });
    }
    auto front = FrontWindow();
    auto focused = front != nullptr ? front->Focus() : nullptr;
    if (focused != nullptr) {
        focused->Raise("EnableMenuItems", [&] {
            focused->EnableStandardMenuItems(*bar);
            focused->Event_EnableMenuItems();
        });
        for (auto w = focused->Window(); w != nullptr && w != front;) {
            auto* container = dynamic_cast<ContainerControl*>(w.get());
            if (container == nullptr) break;
            w->Raise("EnableMenuItems", [&] { w->Event_EnableMenuItems(); });
            w = container->ParentWindow();
        }
    }
    if (front != nullptr) front->Raise("EnableMenuItems", [&] { front->Event_EnableMenuItems(); });
    App& app = Current();
    app.Raise("EnableMenuItems", [&] { app.Event_EnableMenuItems(); });
}

bool App::DispatchMenuItem(const std::shared_ptr<MenuItem>& item) {
    if (item == nullptr) return false;
    App& app = Current();
    const std::string name = item->Name();
    bool handled = false;
    app.Raise(name.empty() ? std::string("MenuItem.Action") : name, [&] { handled = item->Event_Action(); });
    if (handled) return true;
    if (!name.empty()) {
        auto front = FrontWindow();
        auto focused = front != nullptr ? front->Focus() : nullptr;
        if (focused != nullptr) {
            focused->Raise(name, [&] { handled = focused->HandleMenuCommand(name); });
            if (handled) return true;
            for (auto w = focused->Window(); w != nullptr && w != front;) {
                auto* container = dynamic_cast<ContainerControl*>(w.get());
                if (container == nullptr) break;
                w->Raise(name, [&] { handled = w->HandleMenuCommand(name); });
                if (handled) return true;
                w = container->ParentWindow();
            }
        }
        if (front != nullptr) {
            front->Raise(name, [&] { handled = front->HandleMenuCommand(name); });
            if (handled) return true;
        }
        app.Raise(name, [&] { handled = app.HandleMenuCommand(name); });
        if (handled) return true;
    }
    if (item->ItemKind() == MenuItem::Kind::Quit) {
        Quit(0);
        return true;
    }
    return false;
}

bool App::HandleShortcut(const QKeyEvent& event) {
    const int key = event.key();
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
        key == Qt::Key_Meta) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int qtKey = key == Qt::Key_Backtab ? Qt::Key_Tab : key;
    const QKeySequence keys(QKeyCombination(modifiers, static_cast<Qt::Key>(qtKey)));
    auto bar = ActiveMenuBar();
    if (bar == nullptr) return false;
    auto item = bar->FindShortcut(keys);
    if (item == nullptr) return false;
    UpdateMenus(bar);
    for (auto p = item; p != nullptr && p.get() != bar.get(); p = p->Parent()) {
        if (!p->Enabled() || !p->Visible()) return false;
    }
    DispatchMenuItem(item);
    return true;
}

// ------------------------------------------------------------------ running

int App::Run() {
    CloseRaised() = false;
    Raise("Open", [&] { Event_Open(); });
    static const bool endWatched = ::on_exit(&EndWithoutLoop, nullptr) == 0;
    (void)endWatched;
    LoopRunning() = true;
    const int code = QApplication::exec();
    LoopRunning() = false;
    if (!CloseRaised()) {
        CloseRaised() = true;
        Raise("Close", [&] { Event_Close(); });
    }
    // Windows still open go now, while Qt is still there to take their widgets.
    const auto open = Windows();
    for (const auto& w : open) w->Close();
    Windows().clear();
    return code;
}

void App::Quit(int exitCode) {
    if (QuitHandler()) {
        QuitHandler()(exitCode);
        return;
    }
    const auto windows = Windows();
    for (const auto& w : windows) {
        bool cancel = false;
        w->Raise("CancelClose", [&] { cancel = w->Event_CancelClose(true); });
        if (cancel) return;
    }
    for (const auto& w : windows) w->Close();
    if (!CloseRaised()) {
        CloseRaised() = true;
        App& app = Current();
        app.Raise("Close", [&] { app.Event_Close(); });
    }
    QCoreApplication::exit(exitCode);
}

void App::setQuitHandler(std::function<void(int)> handler) { QuitHandler() = std::move(handler); }

// ------------------------------------------------------------------ events

void App::Event_Open() {
    ZarvoRaise(OnOpen, *this);
}
void App::Event_Close() {
    ZarvoRaise(OnClose, *this);
}
void App::Event_Activate() {
    ZarvoRaise(OnActivate, *this);
}
void App::Event_Deactivate() {
    ZarvoRaise(OnDeactivate, *this);
}
void App::Event_EnableMenuItems() {
    ZarvoRaise(OnEnableMenuItems, *this);
}
void App::Event_EndWithoutLoop() {
    ZarvoRaise(OnEndWithoutLoop, *this);
}

}  // namespace fw
