// A terminal tab in this process: a real /bin/sh on a pty, keys sent as Qt
// events, painting checked on a grabbed image, selection and copy.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/scripting/TerminalSettings.h"
#include "terminal/TerminalView.h"
#include "common/EventLoop.h"
#include "common/TextRows.h"
#include "common/Folders.h"

namespace {

using namespace std::chrono_literals;
using terminal::SettingsStore;
using terminal::TerminalView;
using terminal::ViewCommand;

using testing_support::WaitFor;

class TerminalViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(home_.Path().empty());
        environment_.Set("HOME", home_.Path());
        environment_.Set("SHELL", "/bin/sh");
        environment_.Set("ENV", "");
        ::unsetenv("ENV");
        view_.emplace(*SettingsStore().FindByName("Basic"));
        view_->resize(view_->SizeForCells(80, 24));
        view_->StartShell();
        view_->show();
        // Typed lines are echoed where the cursor is: wait for the prompt first.
        ASSERT_TRUE(WaitFor([&] {
            const std::string contents = view_->Contents();
            return contents.find_first_not_of(" \n") != std::string::npos;
        })) << "the shell shows no prompt";
    }

    void TearDown() override { view_.reset(); }

    void Press(int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&*view_, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(&*view_, &release);
    }

    void TypeKeys(const QString& text) {
        for (const QChar c : text) Press(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode(), {}, c);
    }

    bool WaitForText(const std::string& text) {
        return WaitFor([&] { return view_->Contents().find(text) != std::string::npos; });
    }

    // The row on screen of the first line equal to `text` (scrollback empty).
    int RowOf(const std::string& text) const {
        return testing_support::RowOfLine(view_->Contents(), text);
    }

    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button) {
        QMouseEvent event(type, at, view_->viewport()->mapToGlobal(at), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QCoreApplication::sendEvent(view_->viewport(), &event);
    }

    testing_support::TempFolder home_{"terminal-view"};
    testing_support::EnvironmentOverride environment_;
    std::optional<TerminalView> view_;
};

// A style whose scroll bars are as wide as it is told, counting how often
// it is asked.
class BarWidthStyle : public QProxyStyle {
public:
    explicit BarWidthStyle(int width) : QProxyStyle(QStyleFactory::create("Fusion")), width_(width) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric != PM_ScrollBarExtent) return QProxyStyle::pixelMetric(metric, option, widget);
        ++asked;
        return width_;
    }
    mutable int asked = 0;

private:
    int width_;
};

// The size hint holds the scroll bar's width as the bar has it: asked once
// however often the hint is (the tab widget asks every tab's at each change
// of its row), and asked anew when the bar's style or font changes.
TEST_F(TerminalViewTest, TheSizeHintKeepsTheScrollBarsWidthUntilTheBarChanges) {
    QScrollBar* bar = view_->verticalScrollBar();
    const auto Expected = [&](int cols, int rows) {
        return QSize(static_cast<int>(std::ceil(cols * view_->CellSize().width())) + bar->sizeHint().width(),
                     static_cast<int>(std::ceil(rows * view_->CellSize().height())));
    };
    EXPECT_EQ(view_->sizeHint(), Expected(80, 24));
    EXPECT_EQ(view_->minimumSizeHint(), Expected(2, 1));

    BarWidthStyle narrow(11);
    bar->setStyle(&narrow);
    EXPECT_EQ(view_->SizeForCells(80, 24), Expected(80, 24));
    EXPECT_EQ(bar->sizeHint().width(), 11);
    narrow.asked = 0;
    for (int i = 0; i < 100; ++i) view_->sizeHint();
    EXPECT_EQ(narrow.asked, 0) << "kept";
    const int narrowWidth = view_->sizeHint().width();

    BarWidthStyle wide(29);
    bar->setStyle(&wide);
    EXPECT_EQ(view_->sizeHint(), Expected(80, 24));
    EXPECT_EQ(view_->sizeHint().width() - narrowWidth, 29 - 11);
    wide.asked = 0;
    QFont font = bar->font();
    font.setPointSize(font.pointSize() + 3);
    bar->setFont(font);
    view_->sizeHint();
    EXPECT_GT(wide.asked, 0) << "asked anew after a change of the bar's font";
    bar->setStyle(nullptr);
    EXPECT_EQ(view_->sizeHint(), Expected(80, 24));
}

TEST_F(TerminalViewTest, KeysReachTheShellAndItsOutputComesBack) {
    TypeKeys("echo K$((2+3))");
    Press(Qt::Key_Return, {}, "\r");
    EXPECT_TRUE(WaitForText("\nK5")) << view_->Contents();

    // Ctrl+U clears the line being typed, as the shell's line editor expects.
    TypeKeys("echo NOTRUN");
    Press(Qt::Key_U, Qt::ControlModifier, QString(QChar(21)));
    TypeKeys("echo RAN");
    Press(Qt::Key_Return, {}, "\r");
    EXPECT_TRUE(WaitForText("\nRAN")) << view_->Contents();
    EXPECT_EQ(view_->Contents().find("\nNOTRUN"), std::string::npos);
}

TEST_F(TerminalViewTest, ModifiedKeysEditAndRunTheLineAsInXterm) {
    // bash's line editor: Shift+Backspace deletes a character, Ctrl+Enter
    // and Shift+Enter run the line, keypad Enter too; none leaves the
    // modifiers' digits on the line.
    view_->Type("PS1='REA''DY> ' exec bash --norc --noprofile\r");
    ASSERT_TRUE(WaitForText("\nREADY>")) << view_->Contents();
    TypeKeys("echo HELLOXX");
    Press(Qt::Key_Backspace, Qt::ShiftModifier);
    Press(Qt::Key_Backspace, Qt::ControlModifier);
    Press(Qt::Key_Return, Qt::ControlModifier, "\r");
    EXPECT_TRUE(WaitForText("\nHELLO\n")) << view_->Contents();
    TypeKeys("echo SHIFTED");
    Press(Qt::Key_Return, Qt::ShiftModifier, "\r");
    EXPECT_TRUE(WaitForText("\nSHIFTED\n")) << view_->Contents();
    TypeKeys("echo KEYPAD");
    Press(Qt::Key_Enter, Qt::KeypadModifier, "\r");
    EXPECT_TRUE(WaitForText("\nKEYPAD\n")) << view_->Contents();
    EXPECT_EQ(view_->Contents().find(";2u"), std::string::npos) << view_->Contents();
    EXPECT_EQ(view_->Contents().find(";5u"), std::string::npos) << view_->Contents();
}

TEST_F(TerminalViewTest, CommandChordsAreCommandsNotInput) {
    std::vector<ViewCommand> commands;
    view_->onCommand = [&](ViewCommand c) { commands.push_back(c); };
    Press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    Press(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    Press(Qt::Key_PageDown, Qt::ControlModifier);
    Press(Qt::Key_T, Qt::ControlModifier, QString(QChar(20)));  // plain Ctrl+T belongs to the shell
    Press(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    Press(Qt::Key_Underscore, Qt::ControlModifier | Qt::ShiftModifier);
    Press(Qt::Key_ParenRight, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(commands, (std::vector<ViewCommand>{ViewCommand::NewTab, ViewCommand::CloseTab, ViewCommand::NextTab,
                                                  ViewCommand::ZoomIn, ViewCommand::ZoomOut, ViewCommand::ZoomReset}));
}

// The view's accessible interface as a screen reader's bridge asks it: a
// terminal named by the tab's title, its text the lines shown, the caret at
// the cursor, and characters found where they are drawn. (Its events go
// over the accessibility bus: tests/terminal/xaccess.)
TEST_F(TerminalViewTest, TellsScreenReadersItsTextCaretAndWhereCharactersStand) {
    view_->Type("clear; printf 'first\\n\\345\\256\\275|x\\n'; read -r answer\r");
    ASSERT_TRUE(WaitFor([&] { return RowOf("\xe5\xae\xbd|x") == 1; })) << view_->Contents();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&*view_);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Terminal);
    EXPECT_EQ(accessible->text(QAccessible::Name), view_->DisplayTitle());
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(WaitFor([&] { return text->text(0, -1) == QString::fromUtf8("first\n\xe5\xae\xbd|x\n"); }))
        << text->text(0, -1).toStdString();
    EXPECT_EQ(text->characterCount(), 10);
    EXPECT_EQ(text->cursorPosition(), 10) << "the caret at the cursor, on the empty line below";
    // The wide character takes two cells, the bar stands in the third.
    const QRect wide = text->characterRect(6);
    const QRect bar = text->characterRect(7);
    EXPECT_EQ(wide.topLeft(), view_->viewport()->mapToGlobal(QPoint(0, static_cast<int>(view_->CellSize().height()))));
    EXPECT_EQ(bar.left() - wide.left(), static_cast<int>(std::floor(2 * view_->CellSize().width())));
    for (const int offset : {0, 4, 6, 7, 8}) {
        EXPECT_EQ(text->offsetAtPoint(text->characterRect(offset).center()), offset) << offset;
    }
    EXPECT_EQ(text->offsetAtPoint(QPoint(-100, -100)), -1);
    EXPECT_EQ(text->text(7, 9), QStringLiteral("|x"));
    EXPECT_EQ(text->text(-5, 200), text->text(0, -1)) << "offsets out of the text are clamped";
    view_->Type("\r");
}

TEST_F(TerminalViewTest, DrawsInTheSetsFontFamilyOrTheDesktopsFixedFont) {
    // The built-in sets name neither family nor size: the desktop's
    // fixed-width font as it is.
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    EXPECT_FALSE(view_->Settings().fontSize.has_value());
    EXPECT_EQ(view_->TextFont().family(), desktop.family());
    ASSERT_GT(desktop.pointSizeF(), 0);
    EXPECT_DOUBLE_EQ(TerminalView::DesktopFontSize(), desktop.pointSizeF());
    EXPECT_DOUBLE_EQ(view_->TextFont().pointSizeF(), desktop.pointSizeF());
    view_->SetFontZoom(2);
    EXPECT_DOUBLE_EQ(view_->TextFont().pointSizeF(), desktop.pointSizeF() + 2) << "zoomed from the desktop's size";
    view_->SetFontZoom(0);
    // A set's own size wins over the desktop's, with its family or without.
    terminal::SettingsSet sized = view_->Settings();
    sized.fontSize = desktop.pointSizeF() + 5;
    view_->ApplySettings(sized);
    EXPECT_EQ(view_->TextFont().family(), desktop.family());
    EXPECT_DOUBLE_EQ(view_->TextFont().pointSizeF(), desktop.pointSizeF() + 5);
    terminal::SettingsSet named = view_->Settings();
    named.fontFamily = "Nimbus Mono PS";
    named.fontSize = 20;
    const double narrowWidth = view_->CellSize().width();
    view_->ApplySettings(named);
    EXPECT_EQ(view_->TextFont().family(), QStringLiteral("Nimbus Mono PS"));
    EXPECT_DOUBLE_EQ(view_->TextFont().pointSizeF(), 20);
    EXPECT_GT(view_->CellSize().width(), narrowWidth) << "the cells follow the font";
    view_->SetFontZoom(-3);
    EXPECT_DOUBLE_EQ(view_->TextFont().pointSizeF(), 17);
}

TEST_F(TerminalViewTest, CtrlClickOpensWebAndMailLinksAndNothingElse) {
    std::vector<std::string> opened;
    TerminalView::SetLinkOpener([&](const QUrl& url) { opened.push_back(url.toString().toStdString()); });
    view_->Type("clear; printf 'LINK https://example.org/x.html X\\njavascript:alert(1) file:///etc/passwd\\n'\r");
    // (The typed command shows the text too: the line printed is waited for.)
    int row = -1;
    ASSERT_TRUE(WaitFor([&] { return (row = RowOf("LINK https://example.org/x.html X")) >= 0; }))
        << view_->Contents();
    const auto at = [&](int col, int line) {
        return QPointF((col + 0.5) * view_->CellSize().width(), (line + 0.5) * view_->CellSize().height());
    };
    const auto click = [&](QPointF point, Qt::KeyboardModifiers modifiers) {
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, point, view_->viewport()->mapToGlobal(point), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, modifiers);
            QCoreApplication::sendEvent(view_->viewport(), &event);
        }
    };
    click(at(10, row), Qt::NoModifier);
    EXPECT_TRUE(opened.empty()) << "a plain click selects, as ever";
    click(at(10, row), Qt::ControlModifier);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/x.html"}));
    click(at(2, row), Qt::ControlModifier);
    click(at(3, row + 1), Qt::ControlModifier);
    click(at(25, row + 1), Qt::ControlModifier);
    EXPECT_EQ(opened.size(), 1u) << "neither text, a javascript: nor a file: link opens";

    // Held Ctrl over the link: the pointer becomes a hand; without Ctrl, the text cursor.
    QMouseEvent over(QEvent::MouseMove, at(12, row), view_->viewport()->mapToGlobal(at(12, row)), Qt::NoButton,
                     Qt::NoButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(view_->viewport(), &over);
    EXPECT_EQ(view_->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent plain(QEvent::MouseMove, at(12, row), view_->viewport()->mapToGlobal(at(12, row)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view_->viewport(), &plain);
    EXPECT_EQ(view_->viewport()->cursor().shape(), Qt::IBeamCursor);
    TerminalView::SetLinkOpener(nullptr);
}

TEST_F(TerminalViewTest, CtrlClickOpensAHyperlinksUriAndCtrlHoverUnderlinesAllOfIt) {
    std::vector<std::string> opened;
    TerminalView::SetLinkOpener([&](const QUrl& url) { opened.push_back(url.toString().toStdString()); });
    // One link (the same id) in two places; a javascript: link shown as a
    // web address, a file: link.
    view_->Type("clear; L='\\033]8;id=L;https://example.org/osc8\\033\\\\' E='\\033]8;;\\033\\\\'; "
                "printf \"${L}LEFT${E} mid ${L}RIGHT${E}\\n\\033]8;;javascript:alert(1)\\007https://looks.example/"
                "${E} \\033]8;;file:///etc/passwd\\007FILE${E}\\n\"\r");
    int row = -1;
    ASSERT_TRUE(WaitFor([&] { return (row = RowOf("LEFT mid RIGHT")) >= 0; })) << view_->Contents();
    ASSERT_TRUE(WaitForText("https://looks.example/ FILE\n")) << view_->Contents();
    const auto at = [&](int col, int line) {
        return QPointF((col + 0.5) * view_->CellSize().width(), (line + 0.5) * view_->CellSize().height());
    };
    const auto click = [&](QPointF point) {
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, point, view_->viewport()->mapToGlobal(point), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::ControlModifier);
            QCoreApplication::sendEvent(view_->viewport(), &event);
        }
    };
    click(at(11, row));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/osc8"}));
    click(at(6, row));
    click(at(5, row + 1));
    click(at(24, row + 1));
    EXPECT_EQ(opened.size(), 1u) << "neither the text between, a javascript: nor a file: link opens";

    // Ctrl over one part of the link underlines both parts, and nothing between.
    const auto move = [&](QPointF point, Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(QEvent::MouseMove, point, view_->viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                          modifiers);
        QCoreApplication::sendEvent(view_->viewport(), &event);
    };
    move(at(1, row), Qt::NoModifier);
    const QImage plain = view_->viewport()->grab().toImage();
    move(at(1, row), Qt::ControlModifier);
    EXPECT_EQ(view_->viewport()->cursor().shape(), Qt::PointingHandCursor);
    const QImage hovered = view_->viewport()->grab().toImage();
    const auto changed = [&](int col) {
        const double width = view_->CellSize().width();
        const double height = view_->CellSize().height();
        for (int y = static_cast<int>(row * height); y < static_cast<int>((row + 1) * height); ++y) {
            for (int x = static_cast<int>(col * width) + 1; x < static_cast<int>((col + 1) * width) - 1; ++x) {
                if (plain.pixel(x, y) != hovered.pixel(x, y)) return true;
            }
        }
        return false;
    };
    for (const int col : {0, 3, 9, 13}) EXPECT_TRUE(changed(col)) << "column " << col << " is underlined";
    for (const int col : {5, 6, 7, 15}) EXPECT_FALSE(changed(col)) << "column " << col << " is not";
    move(at(5, row + 1), Qt::ControlModifier);
    EXPECT_EQ(view_->viewport()->cursor().shape(), Qt::IBeamCursor) << "a javascript: link is none";
    TerminalView::SetLinkOpener(nullptr);
}

TEST_F(TerminalViewTest, PaintsProgramColoursOnTheSettingsSetBackground) {
    const terminal::SettingsSet ocean = *SettingsStore().FindByName("Ocean");
    view_->ApplySettings(ocean);
    view_->Type("printf '\\033[41mRRRRRRRR\\033[0m\\n'\r");
    ASSERT_TRUE(WaitForText("\nRRRRRRRR")) << view_->Contents();
    ASSERT_TRUE(WaitFor([&] {
        const QImage image = view_->viewport()->grab().toImage();
        bool red = false;
        for (int y = 0; y < image.height() && !red; y += 2) {
            for (int x = 0; x < image.width() && !red; x += 2) red = image.pixelColor(x, y) == QColor(194, 54, 33);
        }
        return red;
    })) << "the red background of the printed text is painted";
    const QImage image = view_->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2), ocean.background);
}

// The colours a program sets are drawn at once: the default background and
// a palette entry, until the program resets them; concealed text is drawn
// as blanks, and read as blanks.
TEST_F(TerminalViewTest, DrawsTheColoursProgramsSetAndConcealedTextAsBlanks) {
    const auto drawn = [&](const QColor& colour) {
        const QImage image = view_->viewport()->grab().toImage();
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                if (image.pixelColor(x, y) == colour) return true;
            }
        }
        return false;
    };
    const auto shows = [&](const QColor& colour) { return WaitFor([&] { return drawn(colour); }); };
    const auto corner = [&] {
        const QImage image = view_->viewport()->grab().toImage();
        return image.pixelColor(image.width() - 2, image.height() - 2);
    };
    view_->Type("printf '\\033]11;rgb:20/40/60\\007\\033]4;1;rgb:10/80/30\\007\\033[41mRRRR\\033[0m\\n'\r");
    ASSERT_TRUE(WaitForText("\nRRRR")) << view_->Contents();
    EXPECT_TRUE(shows(QColor(0x10, 0x80, 0x30))) << "the palette entry set";
    EXPECT_EQ(corner(), QColor(0x20, 0x40, 0x60)) << "the background set";
    view_->Type("printf '\\033]111\\007\\033]104\\007\\033[41mSSSS\\033[0m\\n'\r");
    ASSERT_TRUE(WaitForText("\nSSSS")) << view_->Contents();
    EXPECT_TRUE(shows(QColor(194, 54, 33))) << "the set's own red again";
    EXPECT_FALSE(drawn(QColor(0x10, 0x80, 0x30))) << "no cell in the colour reset";
    EXPECT_EQ(corner(), view_->Settings().background);

    // (On the top row, the screen cleared.)
    view_->Type("printf '\\033[H\\033[2J\\033[8mHIDDENHIDDEN\\033[0m|\\n'\r");
    ASSERT_TRUE(WaitForText("            |")) << view_->Contents();
    const int row = 0;
    const QImage image = view_->viewport()->grab().toImage();
    const QSizeF cell = view_->CellSize();
    bool ink = false;
    for (int y = static_cast<int>(std::ceil(row * cell.height())) + 1; y < static_cast<int>((row + 1) * cell.height()) - 1;
         ++y) {
        for (int x = 1; x < static_cast<int>(12 * cell.width()); ++x) {
            ink = ink || image.pixelColor(x, y) != view_->Settings().background;
        }
    }
    EXPECT_FALSE(ink) << "concealed text is drawn as blanks";
}

// Find: the match nearest the view's bottom first, Return and F3 up to the
// next, Shift with them down, around at either end, the view scrolled to each
// and the current one highlighted; Match Case finds only the text's case;
// Escape closes the bar, the highlights gone and the keyboard back.
TEST_F(TerminalViewTest, FindStepsThroughTheMatchesAndScrollsToEach) {
    view_->Type("for w in a b c; do printf 'MAT''CH-%s\\n' $w; seq 1 60; done; echo DO''NE\r");
    ASSERT_TRUE(WaitForText("\nDONE\n")) << view_->Contents();
    const std::string contents = view_->Contents();
    const auto lineOf = [&](const std::string& text) {
        return static_cast<int>(std::count(contents.begin(), contents.begin() + contents.find("\n" + text + "\n"), '\n')) + 1;
    };
    const int lines[] = {lineOf("MATCH-a"), lineOf("MATCH-b"), lineOf("MATCH-c")};
    QScrollBar* bar = view_->verticalScrollBar();
    const auto shows = [&](int line) { return bar->value() <= line && line < bar->value() + view_->Cells().height(); };
    const auto current = [&] {
        const QImage image = view_->viewport()->grab().toImage();
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == QColor(0xFF, 0x96, 0x32)) return true;
            }
        }
        return false;
    };

    Press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(view_->FindShown());
    auto* field = view_->findChild<QLineEdit*>(QStringLiteral("findField"));
    const auto* result = view_->findChild<QLabel*>(QStringLiteral("findResult"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(result, nullptr);
    QTest::keyClicks(field, QStringLiteral("match"));
    EXPECT_EQ(result->text().toStdString(), "3 of 3");
    EXPECT_TRUE(shows(lines[2]));
    EXPECT_TRUE(current()) << "the current match is highlighted";
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int match;
    };
    for (const Key& key : {Key{Qt::Key_Return, {}, 1}, Key{Qt::Key_F3, {}, 0}, Key{Qt::Key_Return, {}, 2},
                           Key{Qt::Key_Return, Qt::ShiftModifier, 0}, Key{Qt::Key_F3, Qt::ShiftModifier, 1}}) {
        QTest::keyClick(field, key.key, key.modifiers);
        EXPECT_EQ(result->text().toStdString(), std::to_string(key.match + 1) + " of 3");
        EXPECT_TRUE(shows(lines[key.match])) << "match " << key.match << " at line " << lines[key.match]
                                             << ", the view from " << bar->value();
    }

    auto* matchCase = view_->findChild<QCheckBox*>(QStringLiteral("findMatchCase"));
    ASSERT_NE(matchCase, nullptr);
    matchCase->setChecked(true);
    EXPECT_EQ(result->text().toStdString(), "Not found");
    field->setText(QStringLiteral("MATCH-b"));
    EXPECT_EQ(result->text().toStdString(), "1 of 1");

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(view_->FindShown());
    EXPECT_FALSE(current()) << "no highlight once closed";
    EXPECT_EQ(view_->Contents(), contents) << "no key reached the shell";
}

TEST_F(TerminalViewTest, SelectionAndDoubleClickCopyText) {
    view_->Type("echo SELECT ME\r");
    ASSERT_TRUE(WaitForText("\nSELECT ME"));
    const int row = RowOf("SELECT ME");
    ASSERT_GE(row, 0);
    const QSizeF cell = view_->CellSize();
    const double y = (row + 0.5) * cell.height();
    Mouse(QEvent::MouseButtonPress, {cell.width() * 0.2, y}, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {cell.width() * 9.2, y}, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {cell.width() * 9.2, y}, Qt::LeftButton);
    EXPECT_EQ(view_->SelectedText(), "SELECT ME");
    view_->Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "SELECT ME");

    Mouse(QEvent::MouseButtonDblClick, {cell.width() * 8.5, y}, Qt::LeftButton);
    EXPECT_EQ(view_->SelectedText(), "ME");
}

// A selection stays while output scrolls it and goes once the text under it
// changed, as in xterm.
TEST_F(TerminalViewTest, SelectionGoesWhenTheTextUnderItChanges) {
    const QColor highlight = view_->Settings().selection;
    const auto highlighted = [&] {
        const QImage image = view_->viewport()->grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == highlight) return true;
            }
        }
        return false;
    };
    struct Case {
        const char* name;
        std::string change;  // what the shell runs once the text is selected
    };
    const std::vector<Case> cases = {
        {"cleared", "printf '\\033[H\\033[2J'\r"},
        {"written over", "printf '\\033[1;1HWRITTEN OVER\\n'\r"},
    };
    for (const Case& c : cases) {
        view_->Type("printf '\\033[H\\033[2JSELECT ME\\n'\r");
        ASSERT_TRUE(WaitFor([&] { return RowOf("SELECT ME") == 0; })) << view_->Contents();
        const QSizeF cell = view_->CellSize();
        const double y = 0.5 * cell.height();
        Mouse(QEvent::MouseButtonPress, {cell.width() * 0.2, y}, Qt::LeftButton);
        Mouse(QEvent::MouseMove, {cell.width() * 9.2, y}, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, {cell.width() * 9.2, y}, Qt::LeftButton);
        ASSERT_EQ(view_->SelectedText(), "SELECT ME");
        ASSERT_TRUE(WaitFor(highlighted)) << c.name;

        view_->Type("echo OTHER OUTPUT\r");
        ASSERT_TRUE(WaitForText("\nOTHER OUTPUT\n")) << view_->Contents();
        EXPECT_EQ(view_->SelectedText(), "SELECT ME") << c.name;
        EXPECT_TRUE(highlighted()) << c.name << ": output below the selection leaves it";

        view_->Type(c.change);
        EXPECT_TRUE(WaitFor([&] { return !highlighted(); })) << c.name << ": the selection goes";
        EXPECT_EQ(view_->SelectedText(), "") << c.name;
    }
}

// Records the rectangles that the viewport is asked to paint.
class PaintRecorder : public QObject {
public:
    std::vector<QRect> rects;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

TEST_F(TerminalViewTest, RepaintsOnlyTheRowsThatChanged) {
    PaintRecorder recorder;
    view_->viewport()->installEventFilter(&recorder);
    // Nothing more painted for a while.
    const auto quiet = [&] {
        const std::size_t before = recorder.rects.size();
        return !WaitFor([&] { return recorder.rects.size() != before; }, 150);
    };
    // Quiet first: the prompt painted, nothing pending.
    ASSERT_TRUE(WaitFor(quiet));
    recorder.rects.clear();

    view_->Type("echo ROW\r");
    ASSERT_TRUE(WaitForText("\nROW\n"));
    // The output and the new prompt painted.
    ASSERT_TRUE(WaitFor([&] { return !recorder.rects.empty() && quiet(); }));
    ASSERT_FALSE(recorder.rects.empty()) << "the changed rows are painted";
    const int rowHeight = static_cast<int>(std::ceil(view_->CellSize().height()));
    for (const QRect& rect : recorder.rects) {
        EXPECT_LE(rect.height(), 4 * rowHeight) << "the echoed line, the output and the new prompt, not the view";
        EXPECT_LT(rect.height(), view_->viewport()->height());
    }
    view_->viewport()->removeEventFilter(&recorder);
}

TEST_F(TerminalViewTest, PastedTextRunsNothingUntilEnter) {
    // bash's line editor asks for bracketed paste: a pasted end marker must
    // not end it and let the rest of the paste run as typed.
    view_->Type("PS1='REA''DY> ' exec bash --norc --noprofile\r");
    ASSERT_TRUE(WaitForText("\nREADY>")) << view_->Contents();
    QGuiApplication::clipboard()->setText(QString::fromUtf8("echo SAFE-PASTE\x1b[201~echo INJECTED-RAN\n"));
    view_->Paste();
    ASSERT_TRUE(WaitForText("INJECTED-RAN")) << view_->Contents();
    const auto prompts = [&] {
        const std::string contents = view_->Contents();
        int count = 0;
        for (std::size_t at = contents.find("READY>"); at != std::string::npos; at = contents.find("READY>", at + 1)) {
            ++count;
        }
        return count;
    };
    EXPECT_EQ(prompts(), 1) << "the paste ran: " << view_->Contents();

    // Enter runs what was pasted, as one command.
    view_->Type("\r");
    EXPECT_TRUE(WaitForText("\nSAFE-PASTE[201~echo INJECTED-RAN\n")) << view_->Contents();
    EXPECT_TRUE(WaitFor([&] { return prompts() == 2; })) << view_->Contents();
}

TEST_F(TerminalViewTest, DrawsDoubleSizeLinesAndEveryCombiningCharacter) {
    view_->Type("printf '\\033[H\\033[2J\\033#6WIDE\\nNORM\\n\\033#3TALL\\n\\033#4TALL\\n"
                "Z\\314\\265\\314\\241 q\\314\\207\\314\\243\\n'\r");
    ASSERT_TRUE(WaitForText("\nTALL\nTALL\nZ\xcc\xb5\xcc\xa1 q\xcc\x87\xcc\xa3\n")) << view_->Contents();
    const int wide = RowOf("WIDE");
    const int normal = RowOf("NORM");
    const int tall = RowOf("TALL");
    ASSERT_GE(wide, 0);
    ASSERT_EQ(normal, wide + 1);
    ASSERT_EQ(tall, wide + 2);

    const QColor background = view_->Settings().background;
    const double rowHeight = view_->CellSize().height();
    QImage image;
    // The right end of the ink in a row, and whether the row has ink at all.
    const auto inkEnd = [&](int row) {
        int end = 0;
        for (int y = static_cast<int>(row * rowHeight); y < static_cast<int>((row + 1) * rowHeight); ++y) {
            for (int x = 0; x < image.width() - 30; ++x) {
                if (image.pixelColor(x, y) != background) end = std::max(end, x + 1);
            }
        }
        return end;
    };
    ASSERT_TRUE(WaitFor([&] {
        image = view_->viewport()->grab().toImage();
        return inkEnd(normal) > 0 && inkEnd(tall + 1) > 0;
    }));
    const QString review = QDir(QStringLiteral(MARQUELL_BINARY_DIR)).filePath("terminal-line-sizes.png");
    QFile::remove(review);
    EXPECT_TRUE(image.save(review));

    const double cell = view_->CellSize().width();
    // Four characters take four cells, or eight on the double-size lines.
    EXPECT_NEAR(inkEnd(normal), 4 * cell, cell);
    EXPECT_NEAR(inkEnd(wide), 8 * cell, 2 * cell);
    EXPECT_NEAR(inkEnd(tall), 8 * cell, 2 * cell);
    EXPECT_NEAR(inkEnd(tall + 1), 8 * cell, 2 * cell);
}

// Text of each style is drawn in that style's font (the bold and italic
// fonts loaded once text first asks for them): the shape of its ink differs
// from the regular text's and from the other styles', and plain text drawn
// after them has the regular shape again.
TEST_F(TerminalViewTest, DrawsEachStyleInItsOwnFont) {
    view_->Type("printf '\\033[H\\033[2JRMMW\\n\\033[1mBMMW\\033[0m\\n\\033[3mIMMW\\033[0m\\n"
                "\\033[1;3mXMMW\\033[0m\\nRMMW\\n'\r");
    ASSERT_TRUE(WaitForText("\nXMMW\nRMMW\n")) << view_->Contents();
    const int first = RowOf("RMMW");
    ASSERT_GE(first, 0);
    const QColor background = view_->Settings().background;
    const QSizeF cell = view_->CellSize();
    QImage image;
    // Where the row's second to fourth cells ("MMW") have ink.
    const auto shape = [&](int row) {
        std::vector<bool> ink;
        for (int y = static_cast<int>(row * cell.height()); y < static_cast<int>((row + 1) * cell.height()); ++y) {
            for (int x = static_cast<int>(cell.width()); x < static_cast<int>(4 * cell.width()); ++x) {
                ink.push_back(image.pixelColor(x, y) != background);
            }
        }
        return ink;
    };
    const auto inked = [](const std::vector<bool>& ink) { return std::count(ink.begin(), ink.end(), true) > 0; };
    ASSERT_TRUE(WaitFor([&] {
        image = view_->viewport()->grab().toImage();
        return inked(shape(first + 4));
    }));
    const std::vector<std::vector<bool>> shapes = {shape(first), shape(first + 1), shape(first + 2), shape(first + 3)};
    const char* const names[] = {"regular", "bold", "italic", "bold italic"};
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_TRUE(inked(shapes[i])) << names[i];
        for (std::size_t j = i + 1; j < shapes.size(); ++j) EXPECT_NE(shapes[i], shapes[j]) << names[i] << ", " << names[j];
    }
    EXPECT_EQ(shape(first + 4), shapes[0]) << "plain text after the styles";
}

// Every combining character is drawn on its character's cell, also those
// that have no precomposed form with it: the next cell shows what it shows
// beside the character alone.
TEST_F(TerminalViewTest, DrawsCombiningCharactersOnTheirCharactersCell) {
    struct Case {
        std::string marked;  // a character with its marks, then "|"
        std::string plain;   // the character alone, then "|"
    };
    const std::vector<Case> cases = {
        {"Z\xcc\xb5\xcc\xa1|", "Z|"},
        {"e\xcc\x81\xcc\xa3\xcc\xb0|", "e|"},
        {"a\xcc\x81\xcc\x82\xcc\x83\xcc\x84\xcc\x85|", "a|"},
    };
    std::string script = "printf '\\033[H\\033[2J";
    std::string shown;
    for (const Case& c : cases) {
        for (const std::string* line : {&c.marked, &c.plain}) {
            for (const unsigned char b : *line) {
                char octal[8];
                std::snprintf(octal, sizeof octal, b < 0x80 ? "%c" : "\\%03o", b);
                script += octal;
            }
            script += "\\n";
            shown += *line + "\n";
        }
    }
    view_->Type(script + "'\r");
    ASSERT_TRUE(WaitForText(shown)) << view_->Contents();

    const QColor background = view_->Settings().background;
    const QSizeF cell = view_->CellSize();
    QImage image;
    // The pixels wholly inside a cell, row by row.
    const auto pixels = [&](int row, int col) {
        std::vector<QRgb> out;
        const int y0 = static_cast<int>(std::ceil(row * cell.height()));
        const int y1 = static_cast<int>(std::floor((row + 1) * cell.height()));
        const int x0 = static_cast<int>(std::ceil(col * cell.width()));
        const int x1 = static_cast<int>(std::floor((col + 1) * cell.width()));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) out.push_back(image.pixel(x, y));
        }
        return out;
    };
    const auto hasInk = [&](const std::vector<QRgb>& cellPixels) {
        return std::any_of(cellPixels.begin(), cellPixels.end(), [&](QRgb p) { return QColor(p) != background; });
    };
    const int lastRow = RowOf(cases.back().plain);
    ASSERT_GE(lastRow, 0);
    ASSERT_TRUE(WaitFor([&] {
        image = view_->viewport()->grab().toImage();
        return hasInk(pixels(lastRow, 1));
    }));
    const QString review = QDir(QStringLiteral(MARQUELL_BINARY_DIR)).filePath("terminal-combining-marks.png");
    QFile::remove(review);
    EXPECT_TRUE(image.save(review));

    for (const Case& c : cases) {
        const int marked = RowOf(c.marked);
        const int plain = RowOf(c.plain);
        ASSERT_GE(marked, 0);
        ASSERT_GE(plain, 0);
        EXPECT_TRUE(pixels(marked, 0) != pixels(plain, 0)) << c.marked << ": the marks are drawn on the character's cell";
        EXPECT_TRUE(pixels(marked, 1) == pixels(plain, 1)) << c.marked << ": the next cell shows only its own character";
        EXPECT_FALSE(hasInk(pixels(marked, 2))) << c.marked << ": nothing is drawn further on";
    }
}

TEST_F(TerminalViewTest, FollowsItsSizeAndReportsTheShellsEnd) {
    view_->resize(view_->SizeForCells(50, 10));
    view_->Type("stty size\r");
    EXPECT_TRUE(WaitForText("\n10 50")) << view_->Contents();

    bool finished = false;
    QObject::connect(&*view_, &TerminalView::Finished, [&] { finished = true; });
    view_->Type("exit\r");
    EXPECT_TRUE(WaitFor([&] { return finished; }));
    EXPECT_FALSE(view_->ShellRunning());
}

// A shell started ahead of its view: what it wrote before the view took it
// shows first, and it sees the view's size, not the new view's it started
// with (here a view already shown at 50x10).
TEST_F(TerminalViewTest, AShellStartedAheadShowsWhatItWroteFirstAndSeesTheViewsSize) {
    const std::string marker = home_.Path() + "/spoke";
    const std::string path = home_.Path() + "/ahead";
    std::ofstream(path) << "#!/bin/sh\nprintf 'said early\\n'\n: > " << marker << "\nexec /bin/sh -i\n";
    ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
    terminal::ShellPlace place;
    place.environment = {"SHELL=" + path, "HOME=" + home_.Path(), "PATH=/usr/bin:/bin", "PS1=ahead$ "};
    std::unique_ptr<terminal::PtyProcess> shell = TerminalView::StartShellAhead(place);
    ASSERT_TRUE(WaitFor([&] { return std::ifstream(marker).good(); }));

    TerminalView ahead(*SettingsStore().FindByName("Basic"));
    ahead.resize(ahead.SizeForCells(50, 10));
    ahead.show();
    ASSERT_TRUE(WaitFor([&] { return ahead.Cells() == QSize(50, 10); }));
    ahead.TakeShell(std::move(shell));
    EXPECT_EQ(ahead.DisplayTitle(), "ahead");
    ASSERT_TRUE(WaitFor([&] { return ahead.Contents().find("\nahead$") != std::string::npos; })) << ahead.Contents();
    EXPECT_EQ(ahead.Contents().rfind("said early\n", 0), 0u) << ahead.Contents();
    ahead.Type("stty size\r");
    EXPECT_TRUE(WaitFor([&] { return ahead.Contents().find("\n10 50\n") != std::string::npos; })) << ahead.Contents();
}

}  // namespace

namespace {

// The tab's title as the window name shows it: no control character, and
// a title that is not plain ASCII isolated (U+2068 ... U+2069).
void ExpectShownSafely(const QString& shown) {
    for (const QChar c : shown) EXPECT_NE(c.category(), QChar::Other_Control) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QChar(0x2068)) && shown.endsWith(QChar(0x2069))) << shown.toStdString();
}

}  // namespace

TEST_F(TerminalViewTest, TitlesShowTheirControlCharactersVisiblyAndIsolated) {
    // A session's label set as the custom title by a launch: kept as set,
    // shown safely.
    const std::string label = "a\x01" "b\x1b[31m\a\u202Egpj.exe\nnext";
    view_->SetCustomTitle(label);
    EXPECT_EQ(view_->CustomTitle(), label);
    ExpectShownSafely(view_->DisplayTitle());
    EXPECT_TRUE(view_->DisplayTitle().contains(QChar(0x2401)));
    EXPECT_TRUE(view_->DisplayTitle().contains(QChar(0x202E)));
    // A title the program in the tab sets (OSC 2).
    view_->SetCustomTitle("");
    TypeKeys("printf '\\033]2;\\342\\200\\256exe.txt\\007'");
    Press(Qt::Key_Return, {}, "\r");
    ASSERT_TRUE(WaitFor([&] { return view_->DisplayTitle().contains(QChar(0x202E)); })) << view_->DisplayTitle().toStdString();
    ExpectShownSafely(view_->DisplayTitle());
    // Plain ASCII is shown as it is.
    view_->SetCustomTitle("Marker");
    EXPECT_EQ(view_->DisplayTitle(), QString("Marker"));
}
