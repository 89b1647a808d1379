/*
 * Checks how Qt key events become the framework's key texts and modifier states, and who gets to
 * see a key. The fixture opens a window with a focused canvas, whose OnKeyDown records each key
 * and the Shift state at that moment, and a text field for the test of unhandled keys. Keys are
 * sent straight to the native widgets. Handlers return true to keep a key and false to pass it on,
 * first to the native widget and then to the window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <memory>
#include <string>
#include <vector>

#include "common/FrameworkTesting.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Window.h"

namespace {

using testing_support::FrameworkTest;
using testing_support::Key;

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // What the Qt event carries as its text; it may be empty or differ from the text the handler
    // should get.
    QString text;
    std::string expected;
};

class KeyboardTest : public FrameworkTest {
protected:
    void SetUp() override {
        window = std::make_shared<fw::Window>();
        canvas = fw::Add<fw::Canvas>(window, "Canvas", {0, 0, 100, 100});
        canvas->setAcceptFocus(true);
        // Tab keys reach OnKeyDown only with this set, and the table of keys below contains Tab
        // and Shift-Tab.
        canvas->setAcceptTabs(true);
        canvas->OnKeyDown = [this](fw::Control&, const std::string& key) {
            keys.push_back(key);
            // Read inside the handler, because the state has to be right already while the key is
            // being handled.
            shift.push_back(fw::Keyboard::ShiftKey());
            return true;
        };
        other = fw::Add<fw::TextField>(window, "Other", {0, 120, 100, 22});
        window->Open();
        canvas->SetFocus();
    }
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<fw::Canvas> canvas;
    std::shared_ptr<fw::TextField> other;
    std::vector<std::string> keys;
    std::vector<bool> shift;
};

TEST_F(KeyboardTest, KeysArriveAsTheFrameworksTexts) {
    // The result can't be taken from Qt's text alone. Home has none, and keypad Enter comes with
    // "\r" but must give "\x03". Command-C comes with that same "\x03" but must give "c", so key
    // code and modifiers have to decide first.
    const std::vector<KeyCase> cases = {
        {"Home", Qt::Key_Home, Qt::NoModifier, {}, "\x01"},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", "\x03"},
        {"End", Qt::Key_End, Qt::NoModifier, {}, "\x04"},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", "\x08"},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", "\t"},
        {"Shift-Tab", Qt::Key_Backtab, Qt::ShiftModifier, {}, "\t"},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, {}, "\x0b"},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, {}, "\x0c"},
        {"Return", Qt::Key_Return, Qt::NoModifier, "\r", "\r"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", "\x1b"},
        {"Left", Qt::Key_Left, Qt::NoModifier, {}, "\x1c"},
        {"Right", Qt::Key_Right, Qt::NoModifier, {}, "\x1d"},
        {"Up", Qt::Key_Up, Qt::NoModifier, {}, "\x1e"},
        {"Down", Qt::Key_Down, Qt::NoModifier, {}, "\x1f"},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", "\x7f"},
        {"letter", Qt::Key_A, Qt::NoModifier, "a", "a"},
        {"capital", Qt::Key_A, Qt::ShiftModifier, "A", "A"},
        {"Command-letter", Qt::Key_C, Qt::ControlModifier, "\x03", "c"},
        {"Command-digit", Qt::Key_1, Qt::ControlModifier, {}, "1"},
        {"accented", Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"), "\xC3\xA9"},
        {"space", Qt::Key_Space, Qt::NoModifier, " ", " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keys.clear();
        Key(canvas->NativeWidget(), c.key, c.modifiers, c.text);
        // One key press must give one call, and the check has to stop the test before keys[0] is
        // read from an empty vector.
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0], c.expected);
    }
}

TEST_F(KeyboardTest, KeysWithoutTextReachNoKeyDown) {
    Key(canvas->NativeWidget(), Qt::Key_F1);
    Key(canvas->NativeWidget(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(keys.empty());
}

TEST_F(KeyboardTest, TabReachesTheCanvasOnlyWhenItAcceptsTabs) {
    Key(canvas->NativeWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(keys, (std::vector<std::string>{"\t"}));
    // Shift-Tab arrives as the same "\t" as Tab, so the Shift state is what tells a handler the
    // direction.
    EXPECT_EQ(shift, (std::vector<bool>{true}));
    canvas->setAcceptTabs(false);
    keys.clear();
    Key(canvas->NativeWidget(), Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_TRUE(keys.empty());
}

TEST_F(KeyboardTest, ModifierStateIsFedFromTheWidgetsEvents) {
    // The event for pressing a modifier doesn't list that key among its modifiers here, so the
    // state must be made from the key and the modifiers together.
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(canvas->NativeWidget(), &ctrl);
    EXPECT_TRUE(fw::Keyboard::AsyncCommandKey());
    EXPECT_FALSE(fw::Keyboard::AsyncOptionKey());
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier);
    QApplication::sendEvent(canvas->NativeWidget(), &alt);
    EXPECT_TRUE(fw::Keyboard::AsyncCommandKey());
    EXPECT_TRUE(fw::Keyboard::AsyncOptionKey());
    // The reverse case: the release still lists Control, and the state must drop it while keeping
    // Alt.
    QKeyEvent upCtrl(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(canvas->NativeWidget(), &upCtrl);
    EXPECT_FALSE(fw::Keyboard::AsyncCommandKey());
    EXPECT_TRUE(fw::Keyboard::OptionKey());
    // A mouse event replaces the whole state. It lists Shift alone, so Option counts as up
    // although no release of Alt was sent.
    testing_support::Press(canvas->NativeWidget(), {5, 5}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(fw::Keyboard::AsyncShiftKey());
    EXPECT_FALSE(fw::Keyboard::AsyncOptionKey());
    EXPECT_TRUE(fw::Pointer::ButtonDown());
    testing_support::Release(canvas->NativeWidget(), {5, 5});
    EXPECT_FALSE(fw::Pointer::ButtonDown());
}

TEST_F(KeyboardTest, UnhandledKeysGoOnToTheWidgetAndTheWindowOnce) {
    std::vector<std::string> windowKeys;
    window->OnKeyDown = [&](fw::Window&, const std::string& key) {
        windowKeys.push_back(key);
        return false;
    };
    std::vector<std::string> fieldKeys;
    other->OnKeyDown = [&](fw::Control&, const std::string& key) {
        fieldKeys.push_back(key);
        return false;
    };
    other->SetFocus();
    Key(other->NativeWidget(), Qt::Key_Q, Qt::NoModifier, "q");
    // An ignored key event travels up the parent widgets, so the same Return could be reported
    // again on its way; the lists below demand it once for each handler.
    Key(other->NativeWidget(), Qt::Key_Return, Qt::NoModifier, "\r");  // QLineEdit passes Return on
    EXPECT_EQ(fieldKeys, (std::vector<std::string>{"q", "\r"}));
    EXPECT_EQ(windowKeys, (std::vector<std::string>{"q", "\r"}));
    // The field's handler returned false, so the line edit still typed the "q".
    EXPECT_EQ(other->Text(), "q");
    EXPECT_TRUE(keys.empty());  // the canvas does not have the focus
}

}  // namespace
