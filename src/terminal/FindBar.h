#pragma once
// The bar that finds text in a tab's scrollback, over the top of its view:
// a field named "Find", a "Match Case" toggle and the result ("3 of 12",
// "Not found"), told to screen readers as it changes. It only asks: what to
// find, when the text or the toggle change (as the user types), the next
// match (Return, F3: older, up the scrollback) or the one before (Shift+Return,
// Shift+F3), and closing (Escape). Keys typed in it stay in it.

#include <QFrame>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace terminal {

class FindBar : public QFrame {
    Q_OBJECT

public:
    enum class Step { Older, Newer };

    explicit FindBar(QWidget* parent);

    QString Text() const;
    bool MatchCase() const;
    // Shows the bar with the keyboard in its field, its text selected.
    void Open();
    // What was found: the match `current` (from 1) of `count`; none found.
    void ShowResult(int current, int count);
    QString Result() const;

    std::function<void()> onChanged;
    std::function<void(Step)> onStep;
    std::function<void()> onClosed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Close();

    QLineEdit* field_;
    QCheckBox* matchCase_;
    QLabel* result_;
};

}  // namespace terminal
