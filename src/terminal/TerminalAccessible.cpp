#include "terminal/TerminalAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>

#include "platform/core/Errors.h"
#include "platform/core/KeyboardPresence.h"
#include "terminal/TerminalView.h"
#include "terminal/TerminalWindow.h"

namespace terminal {

namespace {

// The view's interface: the terminal role and the text of the lines shown.
class TerminalViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TerminalViewAccessible(TerminalView* view) : QAccessibleWidget(view, QAccessible::Terminal) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        return fw::GuardOr("Terminal.Accessible.Text", QString(), [&] {
            TerminalView* v = View();
            if (v != nullptr && kind == QAccessible::Name) {
                return v->accessibleName().isEmpty() ? v->DisplayTitle() : v->accessibleName();
            }
            return QAccessibleWidget::text(kind);
        });
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.selectableText = true;
        state.focusable = true;
        return state;
    }

    // QAccessibleTextInterface: what was told last (see AccessibleText).
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}

    int cursorPosition() const override {
        return fw::GuardOr("Terminal.Accessible.Caret", -1, [&] {
            const ShownText* told = Told();
            return told != nullptr ? told->Caret() : -1;
        });
    }
    // The terminal's cursor is the program's to move.
    void setCursorPosition(int) override {}

    QString text(int startOffset, int endOffset) const override {
        return fw::GuardOr("Terminal.Accessible.TextRange", QString(), [&] {
            const ShownText* told = Told();
            if (told == nullptr) return QString();
            const int size = static_cast<int>(told->Text().size());
            const int from = std::clamp(startOffset, 0, size);
            const int to = endOffset < 0 ? size : std::clamp(endOffset, from, size);
            return told->Text().mid(from, to - from);
        });
    }

    int characterCount() const override {
        return fw::GuardOr("Terminal.Accessible.Count", 0, [&] {
            const ShownText* told = Told();
            return told != nullptr ? static_cast<int>(told->Text().size()) : 0;
        });
    }

    QRect characterRect(int offset) const override {
        return fw::GuardOr("Terminal.Accessible.CharacterRect", QRect(), [&] {
            const ShownText* told = Told();
            TerminalView* v = View();
            if (told == nullptr || v == nullptr) return QRect();
            const std::optional<ShownText::Cell> cell = told->CellOf(offset);
            return cell ? v->ShownCellOnScreen(cell->line, cell->col) : QRect();
        });
    }

    int offsetAtPoint(const QPoint& point) const override {
        return fw::GuardOr("Terminal.Accessible.OffsetAtPoint", -1, [&] {
            const ShownText* told = Told();
            TerminalView* v = View();
            if (told == nullptr || v == nullptr) return -1;
            const std::optional<ShownText::Cell> cell = v->ShownCellAt(point);
            return cell ? told->OffsetAt(cell->line, cell->col) : -1;
        });
    }

    void scrollToSubstring(int, int) override {}

    QString attributes(int, int* startOffset, int* endOffset) const override {
        // No attributes are told: one run over the whole text.
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    TerminalView* View() const { return qobject_cast<TerminalView*>(object()); }
    const ShownText* Told() const {
        TerminalView* v = View();
        return v != nullptr ? &v->AccessibleShownText() : nullptr;
    }
};

// A window: a frame, active only while the keyboard is in the Terminal (Qt
// still names the window the keyboard left for another program's window as
// the active one for a moment; told as active then, a screen reader would
// follow this window instead of the one in use).
class TerminalWindowAccessible final : public QAccessibleWidget {
public:
    explicit TerminalWindowAccessible(TerminalWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}
    QAccessible::State state() const override {
        return fw::GuardOr("Terminal.Accessible.WindowState", QAccessible::State(), [&] {
            QAccessible::State s = QAccessibleWidget::state();
            if (!fw::KeyboardPresence::InProgram()) s.active = false;
            return s;
        });
    }
};

// The views, and the windows that hold them as the frames screen readers
// look for (a plain top-level widget reads as a filler).
// The tab widget's stack of views, which Qt tells as a layered pane (a
// reader entering the Terminal says "layered pane" before the terminal): a
// panel without a name, which readers pass over as they pass a layout's.
class TabStackAccessible final : public QAccessibleWidget {
public:
    explicit TabStackAccessible(QStackedWidget* stack) : QAccessibleWidget(stack, QAccessible::Pane) {}
};

QAccessibleInterface* TerminalViewFactory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<TerminalView*>(object)) return new TerminalViewAccessible(view);
    if (auto* window = qobject_cast<TerminalWindow*>(object)) return new TerminalWindowAccessible(window);
    if (auto* stack = qobject_cast<QStackedWidget*>(object);
        stack != nullptr && qobject_cast<QTabWidget*>(stack->parentWidget()) != nullptr &&
        qobject_cast<TerminalWindow*>(stack->window()) != nullptr) {
        return new TabStackAccessible(stack);
    }
    return nullptr;
}

void Send(QAccessibleEvent& event) { QAccessible::updateAccessibility(&event); }

}  // namespace

AccessibleText::AccessibleText(TerminalView& view) : QObject(&view), view_(view) {
    static const bool installed = [] {
        QAccessible::installFactory(&TerminalViewFactory);
        fw::KeyboardPresence::Watch([] { return static_cast<QObject*>(QApplication::activeWindow()); });
        return true;
    }();
    (void)installed;
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { fw::Guard("Terminal.Accessible.Tell", [this] { Tell(); }); });
}

void AccessibleText::Changed() {
    if (!QAccessible::isActive() || timer_.isActive()) return;
    // At the next turn of the event loop when the last telling is an
    // interval ago (a typed key's echo is told as it comes), else when the
    // interval is over.
    const auto since = std::chrono::steady_clock::now() - lastTold_;
    timer_.start(since >= kInterval ? std::chrono::milliseconds(0)
                                    : std::chrono::ceil<std::chrono::milliseconds>(kInterval - since));
}

const ShownText& AccessibleText::Told() {
    if (!QAccessible::isActive()) {
        // Nothing is told while no bridge listens: an answer reads what
        // shows now.
        told_ = view_.ReadShownText();
        return *told_;
    }
    // A change not told yet is told first, unless the last telling is less
    // than an interval ago (a reader asking as it hears each event would
    // otherwise undo the bound): an answer is never older than an interval.
    if (timer_.isActive() && std::chrono::steady_clock::now() - lastTold_ >= kInterval) {
        timer_.stop();
        Tell();
    }
    if (!told_) told_ = view_.ReadShownText();
    return *told_;
}

void AccessibleText::Tell() {
    if (!QAccessible::isActive()) return;
    lastTold_ = std::chrono::steady_clock::now();
    ShownText now = view_.ReadShownText();
    if (!told_) {
        // Nothing was read before: what shows now is where the telling starts.
        told_ = std::move(now);
        return;
    }
    if (now == *told_) return;
    const std::vector<TextChange> changes = TextChanges(*told_, now);
    const int caretBefore = told_->Caret();
    told_ = std::move(now);
    for (const TextChange& change : changes) {
        if (change.removed.isEmpty()) {
            QAccessibleTextInsertEvent event(&view_, change.position, change.inserted);
            Send(event);
        } else if (change.inserted.isEmpty()) {
            QAccessibleTextRemoveEvent event(&view_, change.position, change.removed);
            Send(event);
        } else {
            QAccessibleTextUpdateEvent event(&view_, change.position, change.removed, change.inserted);
            Send(event);
        }
    }
    if (told_->Caret() >= 0 && (told_->Caret() != caretBefore || !changes.empty())) {
        QAccessibleTextCursorEvent event(&view_, told_->Caret());
        Send(event);
    }
}

}  // namespace terminal
