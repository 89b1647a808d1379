#include "terminal/FindBar.h"

#include <QAccessible>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "platform/core/Errors.h"

namespace terminal {

FindBar::FindBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("findBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setAccessibleName(tr("Find"));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("findField"));
    field_->setAccessibleName(tr("Find"));
    field_->setPlaceholderText(tr("Find"));
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(this);
    matchCase_ = new QCheckBox(tr("Match Case"), this);
    matchCase_->setObjectName(QStringLiteral("findMatchCase"));
    matchCase_->setFocusPolicy(Qt::TabFocus);
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("findResult"));
    result_->setMinimumWidth(result_->fontMetrics().horizontalAdvance(tr("Not found")) + 8);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(field_, 1);
    layout->addWidget(matchCase_);
    layout->addWidget(result_);
    const auto changed = [this] {
        fw::Guard("Terminal.FindBar.Changed", [this] {
            if (onChanged) onChanged();
        });
    };
    connect(field_, &QLineEdit::textChanged, this, changed);
    connect(matchCase_, &QCheckBox::toggled, this, changed);
    hide();
}

QString FindBar::Text() const { return field_->text(); }

bool FindBar::MatchCase() const { return matchCase_->isChecked(); }

void FindBar::Open() {
    show();
    raise();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void FindBar::ShowResult(int current, int count) {
    QString text;
    if (!field_->text().isEmpty()) text = count == 0 ? tr("Not found") : tr("%1 of %2").arg(current).arg(count);
    if (text == result_->text()) return;
    result_->setText(text);
    // Told to a screen reader: the label's name, and the field's description
    // (what a screen reader reads of the field the keyboard is in).
    result_->setAccessibleName(text);
    field_->setAccessibleDescription(text);
    QAccessibleEvent named(result_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent described(field_, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
}

QString FindBar::Result() const { return result_->text(); }

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool shift = (key->modifiers() & Qt::ShiftModifier) != 0;
        std::function<void()> act;
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_F3:
                act = [this, shift] {
                    if (onStep) onStep(shift ? Step::Newer : Step::Older);
                };
                break;
            case Qt::Key_Escape: act = [this] { Close(); }; break;
            default: break;
        }
        if (act) {
            fw::Guard("Terminal.FindBar.Key", act);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    // Escape from the toggle closes too; no key goes on to the terminal.
    if (event->key() == Qt::Key_Escape) fw::Guard("Terminal.FindBar.Close", [this] { Close(); });
    event->accept();
}

void FindBar::Close() {
    hide();
    if (onClosed) onClosed();
}

}  // namespace terminal
