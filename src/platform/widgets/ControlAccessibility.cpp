#include "platform/widgets/ControlAccessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>
#include <QVariant>

#include <algorithm>
#include <string_view>

#include "platform/core/KeyboardPresence.h"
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

// A text field (ControlAccessibility.h): Qt's line edit's answers, made
// through the line edit's own interface, with the whole text as one run of
// attributes.
class TextFieldAccessible final : public QAccessibleWidget,
                                  public QAccessibleTextInterface,
                                  public QAccessibleEditableTextInterface {
public:
    explicit TextFieldAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {
        addControllingSignal(QStringLiteral("textChanged(QString)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(object()); }
    // The text a reader may have: none of a password.
    QString Readable() const {
        const QLineEdit* edit = Edit();
        return edit != nullptr && edit->echoMode() == QLineEdit::Normal ? edit->text() : QString();
    }
    bool Hidden() const {
        const QLineEdit* edit = Edit();
        return edit == nullptr || edit->echoMode() != QLineEdit::Normal;
    }

    // ---- QAccessibleInterface ----
    QString text(QAccessible::Text t) const override {
        return AccessibleAnswer("TextField.text", QString(), [&] {
            const QLineEdit* edit = Edit();
            if (edit == nullptr) return QString();
            QString shown;
            if (t == QAccessible::Value) {
                // A password reads as the dots it shows, never as itself.
                if (edit->echoMode() == QLineEdit::Normal) shown = edit->text();
                else if (edit->echoMode() != QLineEdit::NoEcho) shown = edit->displayText();
            }
            return shown.isEmpty() ? QAccessibleWidget::text(t) : shown;
        });
    }
    void setText(QAccessible::Text t, const QString& text) override {
        AccessibleDo("TextField.setText", [&] {
            if (t != QAccessible::Value) {
                QAccessibleWidget::setText(t, text);
                return;
            }
            SetIfValid(text);
        });
    }
    QAccessible::State state() const override {
        return AccessibleAnswer("TextField.state", QAccessible::State(), [&] {
            QAccessible::State s = QAccessibleWidget::state();
            const QLineEdit* edit = Edit();
            if (edit == nullptr) return s;
            if (edit->isReadOnly()) s.readOnly = true;
            else s.editable = true;
            if (edit->echoMode() != QLineEdit::Normal) s.passwordEdit = true;
            s.selectableText = true;
            return s;
        });
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // ---- QAccessibleTextInterface ----
    void selection(int index, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        AccessibleDo("TextField.selection", [&] {
            const QLineEdit* edit = Edit();
            if (index != 0 || edit == nullptr || !edit->hasSelectedText()) return;
            *startOffset = edit->selectionStart();
            *endOffset = edit->selectionEnd();
        });
    }
    int selectionCount() const override {
        return AccessibleAnswer("TextField.selectionCount", 0, [&] {
            const QLineEdit* edit = Edit();
            return edit != nullptr && edit->hasSelectedText() ? 1 : 0;
        });
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int index) override {
        AccessibleDo("TextField.removeSelection", [&] {
            if (QLineEdit* edit = Edit(); edit != nullptr && index == 0) edit->deselect();
        });
    }
    void setSelection(int index, int startOffset, int endOffset) override {
        AccessibleDo("TextField.setSelection", [&] {
            QLineEdit* edit = Edit();
            if (edit == nullptr || index != 0) return;
            const int count = static_cast<int>(edit->text().size());
            startOffset = std::clamp(startOffset, 0, count);
            endOffset = std::clamp(endOffset, 0, count);
            edit->setSelection(startOffset, endOffset - startOffset);
        });
    }
    int cursorPosition() const override {
        return AccessibleAnswer("TextField.cursorPosition", 0, [&] {
            const QLineEdit* edit = Edit();
            return edit != nullptr ? edit->cursorPosition() : 0;
        });
    }
    void setCursorPosition(int position) override {
        AccessibleDo("TextField.setCursorPosition", [&] {
            if (QLineEdit* edit = Edit()) edit->setCursorPosition(position);
        });
    }
    QString text(int startOffset, int endOffset) const override {
        return AccessibleAnswer("TextField.textRange", QString(), [&] {
            const QString readable = Readable();
            startOffset = std::max(startOffset, 0);
            if (endOffset < 0 || endOffset > readable.size()) endOffset = static_cast<int>(readable.size());
            if (startOffset >= endOffset) return QString();
            return readable.mid(startOffset, endOffset - startOffset);
        });
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override {
        return Around(offset, startOffset, endOffset, [&](int at) {
            return QAccessibleTextInterface::textBeforeOffset(at, boundary, startOffset, endOffset);
        });
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override {
        return Around(offset, startOffset, endOffset, [&](int at) {
            return QAccessibleTextInterface::textAfterOffset(at, boundary, startOffset, endOffset);
        });
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        return Around(offset, startOffset, endOffset, [&](int at) {
            return QAccessibleTextInterface::textAtOffset(at, boundary, startOffset, endOffset);
        });
    }
    int characterCount() const override {
        return AccessibleAnswer("TextField.characterCount", 0, [&] { return static_cast<int>(Readable().size()); });
    }
    // The character's box on the screen: its advance from the caret's place,
    // in the field's font.
    QRect characterRect(int offset) const override {
        return AccessibleAnswer("TextField.characterRect", QRect(), [&] {
            const QLineEdit* edit = Edit();
            const QString readable = Readable();
            if (edit == nullptr || offset < 0 || offset >= readable.size()) return QRect();
            const QFontMetrics metrics(edit->font());
            const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            const int caretAt = std::clamp(edit->cursorPosition(), 0, static_cast<int>(readable.size()));
            // The caret's line stands in the middle of its rectangle.
            const int x = caret.left() + caret.width() / 2 + metrics.horizontalAdvance(readable.left(offset)) -
                          metrics.horizontalAdvance(readable.left(caretAt));
            const QRect box(x, caret.y(), metrics.horizontalAdvance(readable.mid(offset, 1)), caret.height());
            return QRect(edit->mapToGlobal(box.topLeft()), box.size());
        });
    }
    int offsetAtPoint(const QPoint& point) const override {
        return AccessibleAnswer("TextField.offsetAtPoint", -1, [&] {
            QLineEdit* edit = Edit();
            if (edit == nullptr || Hidden()) return -1;
            const QPoint inside = edit->mapFromGlobal(point);
            if (!edit->rect().contains(inside)) return -1;
            return edit->cursorPositionAt(inside);
        });
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        AccessibleDo("TextField.scrollToSubstring", [&] {
            QLineEdit* edit = Edit();
            if (edit == nullptr) return;
            edit->setCursorPosition(endIndex);
            edit->setCursorPosition(startIndex);
        });
    }
    // The field has one look for its whole text: one run without attributes
    // from its start to its end (a reader joins the runs to read a line; an
    // empty run at each offset would leave out the last character).
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // ---- QAccessibleEditableTextInterface ----
    void deleteText(int startOffset, int endOffset) override {
        Edited("TextField.deleteText", [&](QString& text) { text.remove(startOffset, endOffset - startOffset); });
    }
    void insertText(int offset, const QString& inserted) override {
        Edited("TextField.insertText", [&](QString& text) { text.insert(offset, inserted); });
    }
    void replaceText(int startOffset, int endOffset, const QString& replacement) override {
        Edited("TextField.replaceText",
               [&](QString& text) { text.replace(startOffset, endOffset - startOffset, replacement); });
    }

private:
    // A password's neighbourhood is not read; -2 asks at the caret.
    template <class F>
    QString Around(int offset, int* startOffset, int* endOffset, F&& read) const {
        *startOffset = *endOffset = -1;
        return AccessibleAnswer("TextField.textAround", QString(), [&] {
            if (Hidden()) return QString();
            return read(offset == -2 ? cursorPosition() : offset);
        });
    }
    // Changes the text as `change` does, when the field may take the result.
    template <class F>
    void Edited(std::string_view what, F&& change) {
        AccessibleDo(what, [&] {
            const QLineEdit* edit = Edit();
            if (edit == nullptr || edit->isReadOnly()) return;
            QString text = edit->text();
            change(text);
            SetIfValid(text);
        });
    }
    void SetIfValid(QString text) {
        QLineEdit* edit = Edit();
        if (edit == nullptr) return;
        if (const QValidator* validator = edit->validator()) {
            int position = 0;
            if (validator->validate(text, position) != QValidator::Acceptable) return;
        }
        edit->setText(text);
    }
};

// A window: a frame, or a dialog for the kinds that stand over another
// window or wait for an answer (a reader looks for frames and dialogs, not
// fillers), or an alert for a notice that asks (a reader speaks its
// message, the widget's accessible description, as it shows).
class WindowAccessible final : public QAccessibleWidget {
public:
    WindowAccessible(QWidget* top, QAccessible::Role role) : QAccessibleWidget(top, role) {}
    QAccessible::State state() const override {
        return AccessibleAnswer("Window.state", QAccessible::State(), [&] {
            QAccessible::State s = QAccessibleWidget::state();
            if (role() == QAccessible::Dialog && widget() != nullptr && widget()->isModal()) s.modal = true;
            // Once the keyboard has left the application (another program's
            // window took it) no window of it is active, though Qt still
            // names the window it left as the active one for a moment: told
            // as active then, the window would read as activated after the
            // other program's window, and a reader would follow it instead
            // of the window in use.
            if (!KeyboardPresence::InProgram()) s.active = false;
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
                                if (className == QLatin1String("QLineEdit")) {
                                    auto* edit = static_cast<QLineEdit*>(object);
                                    if (!edit->property(kTextFieldProperty).toBool()) return nullptr;
                                    return new TextFieldAccessible(edit);
                                }
                                auto* widget = static_cast<QWidget*>(object);
                                if (className != QLatin1String("QWidget")) return nullptr;
                                const QVariant frame = widget->property(kWindowFrameProperty);
                                if (!frame.isValid()) return nullptr;
                                if (widget->property(kWindowAlertProperty).toBool()) {
                                    return new WindowAccessible(widget, QAccessible::AlertMessage);
                                }
                                return new WindowAccessible(widget, WindowRole(static_cast<Window::Frame>(frame.toInt())));
                            });
}

}  // namespace

void InstallControlAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&ControlFactory);
        KeyboardPresence::Watch([] { return static_cast<QObject*>(QApplication::activeWindow()); });
        return true;
    }();
    (void)installed;
}

void TellPopupChoice(QComboBox& box, const QString& before, bool inList) {
    AccessibleDo("PopupMenu.TellChoice", [&] {
        if (!QAccessible::isActive()) return;
        const QString now = box.currentText();
        if (now == before) return;
        QAccessibleTextUpdateEvent update(&box, 0, before, now);
        QAccessible::updateAccessibility(&update);
        // A focused pop-up's new choice is told as its selected row taking
        // the reader's focus, as a combo box's selection tells it. A choice
        // made in the open list is told by the box taking the focus back as
        // the list closes: a row's focus after it would take the reader back
        // into the closed list, and it would say nothing.
        QAbstractItemView* list = box.view();
        if (inList || !box.hasFocus() || list == nullptr || box.currentIndex() < 0) return;
        QAccessibleEvent focus(list, QAccessible::Focus);
        focus.setChild(box.currentIndex());
        QAccessible::updateAccessibility(&focus);
    });
}

}  // namespace fw::detail
