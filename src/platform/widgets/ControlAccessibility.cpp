#include "platform/widgets/ControlAccessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QVariant>

#include "platform/widgets/AccessibleAnswer.h"
#include "platform/widgets/Window.h"

namespace fw::detail {

namespace {

// A pop-up menu as a combo box (ControlAccessibility.h).
class PopupAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PopupAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox* Box() const { return qobject_cast<QComboBox*>(object()); }
    QString Chosen() const {
        const QComboBox* box = Box();
        return box != nullptr ? box->currentText() : QString();
    }

    // ---- QAccessibleInterface ----
    QString text(QAccessible::Text t) const override {
        return AccessibleAnswer("PopupMenu.text", QString(), [&] {
            const QComboBox* box = Box();
            if (box == nullptr) return QString();
            switch (t) {
                case QAccessible::Name:
                    // Named as Qt names a combo box on Linux: by its
                    // accessible name when it has one, else by its chosen
                    // row, else by its label (a reader names it by the label
                    // relation first).
                    if (!box->accessibleName().isEmpty()) return box->accessibleName();
                    if (!box->currentText().isEmpty()) return box->currentText();
                    return QAccessibleWidget::text(t);
                case QAccessible::Value:
                    return box->currentText();
                default:
                    return QAccessibleWidget::text(t);
            }
        });
    }
    QAccessible::State state() const override {
        return AccessibleAnswer("PopupMenu.state", QAccessible::State(), [&] {
            QAccessible::State s = QAccessibleWidget::state();
            const QComboBox* box = Box();
            if (box == nullptr) return s;
            s.expandable = true;
            s.hasPopup = true;
            const bool open = box->view() != nullptr && box->view()->isVisible();
            s.expanded = open;
            s.collapsed = !open;
            return s;
        });
    }
    int childCount() const override {
        return AccessibleAnswer("PopupMenu.childCount", 0, [&] {
            const QComboBox* box = Box();
            return box != nullptr && box->view() != nullptr ? 1 : 0;
        });
    }
    QAccessibleInterface* child(int index) const override {
        return AccessibleAnswer("PopupMenu.child", static_cast<QAccessibleInterface*>(nullptr),
                                [&]() -> QAccessibleInterface* {
                                    const QComboBox* box = Box();
                                    if (index != 0 || box == nullptr || box->view() == nullptr) return nullptr;
                                    return QAccessible::queryAccessibleInterface(box->view());
                                });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return AccessibleAnswer("PopupMenu.indexOfChild", -1, [&] {
            const QComboBox* box = Box();
            return box != nullptr && child != nullptr && child->object() == box->view() ? 0 : -1;
        });
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Opens (or closes) the list, as a click does.
    QStringList actionNames() const override {
        return AccessibleAnswer("PopupMenu.actionNames", QStringList(), [&] {
            const QComboBox* box = Box();
            if (box == nullptr || !box->isEnabled()) return QStringList();
            return QStringList{showMenuAction(), pressAction()};
        });
    }
    void doAction(const QString& action) override {
        AccessibleDo("PopupMenu.doAction", [&] {
            QComboBox* box = Box();
            if (box == nullptr || !box->isEnabled()) return;
            if (action != showMenuAction() && action != pressAction()) return;
            if (box->view() != nullptr && box->view()->isVisible())
                box->hidePopup();
            else
                box->showPopup();
        });
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == showMenuAction() || action == pressAction()) return {QStringLiteral("Space")};
        return {};
    }

    // ---- QAccessibleTextInterface: the chosen row's text, read only ----
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        return AccessibleAnswer("PopupMenu.textRange", QString(), [&] {
            const QString chosen = Chosen();
            if (endOffset < 0 || endOffset > chosen.size()) endOffset = static_cast<int>(chosen.size());
            if (startOffset < 0) startOffset = 0;
            if (startOffset >= endOffset) return QString();
            return chosen.mid(startOffset, endOffset - startOffset);
        });
    }
    int characterCount() const override {
        return AccessibleAnswer("PopupMenu.characterCount", 0, [&] { return static_cast<int>(Chosen().size()); });
    }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
};

// A window: a frame, or a dialog for the kinds that stand over another
// window or wait for an answer (a reader looks for frames and dialogs, not
// fillers).
class WindowAccessible final : public QAccessibleWidget {
public:
    WindowAccessible(QWidget* top, QAccessible::Role role) : QAccessibleWidget(top, role) {}
    QAccessible::State state() const override {
        return AccessibleAnswer("Window.state", QAccessible::State(), [&] {
            QAccessible::State s = QAccessibleWidget::state();
            if (role() == QAccessible::Dialog && widget() != nullptr && widget()->isModal()) s.modal = true;
            return s;
        });
    }
};

QAccessible::Role WindowRole(Window::Frame frame) {
    switch (frame) {
        case Window::Frame::MovableModal:
        case Window::Frame::ModalDialog:
        case Window::Frame::Sheet:
            return QAccessible::Dialog;
        default:
            return QAccessible::Window;
    }
}

QAccessibleInterface* ControlFactory(const QString& className, QObject* object) {
    return AccessibleAnswer("Controls.factory", static_cast<QAccessibleInterface*>(nullptr),
                            [&]() -> QAccessibleInterface* {
                                if (object == nullptr || !object->isWidgetType()) return nullptr;
                                if (className == QLatin1String("QComboBox")) {
                                    auto* box = static_cast<QComboBox*>(object);
                                    // Only the framework's pop-up menus; an editable combo box
                                    // keeps Qt's interface, its text field telling its text.
                                    if (box->isEditable() || !box->property(kPopupMenuProperty).toBool())
                                        return nullptr;
                                    return new PopupAccessible(box);
                                }
                                auto* widget = static_cast<QWidget*>(object);
                                if (className != QLatin1String("QWidget")) return nullptr;
                                const QVariant frame = widget->property(kWindowFrameProperty);
                                if (!frame.isValid()) return nullptr;
                                return new WindowAccessible(widget, WindowRole(static_cast<Window::Frame>(frame.toInt())));
                            });
}

}  // namespace

void InstallControlAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&ControlFactory);
        return true;
    }();
    (void)installed;
}

void TellPopupChoice(QComboBox& box, const QString& before) {
    AccessibleDo("PopupMenu.TellChoice", [&] {
        if (!QAccessible::isActive()) return;
        const QString now = box.currentText();
        if (now == before) return;
        QAccessibleTextUpdateEvent update(&box, 0, before, now);
        QAccessible::updateAccessibility(&update);
        // A focused pop-up's new choice is told as its selected row taking
        // the reader's focus, as a combo box's selection tells it.
        QAbstractItemView* list = box.view();
        if (!box.hasFocus() || list == nullptr || box.currentIndex() < 0) return;
        QAccessibleEvent focus(list, QAccessible::Focus);
        focus.setChild(box.currentIndex());
        QAccessible::updateAccessibility(&focus);
    });
}

}  // namespace fw::detail
