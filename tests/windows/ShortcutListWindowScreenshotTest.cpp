// Renders the sessions window to PNG files for review, in the light and the
// dark appearance: three groups, one of them open, one session selected.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/DesktopLook.h"
#include "common/EventLoop.h"
#include "common/Pictures.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "platform/draw/SystemColors.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"

namespace {

fw::DictionaryRef Record(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

fw::DictionaryRef Member(const std::string& group) { return Record({{group, "True"}}); }

// How many pixels of the bottom edge of `focusArea` in `image` are in the
// ring colour (the focus ring's bottom side).
int RingPixels(const QImage& image, const QRect& focusArea, const QColor& ring) {
    const QRect area(focusArea.left(), focusArea.bottom() - 2, focusArea.width(), 3);
    int ringPixels = 0;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ringPixels += std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) +
                                      std::abs(c.blue() - ring.blue()) <
                                  40
                              ? 1
                              : 0;
        }
    }
    return ringPixels;
}

class ShortcutListWindowScreenshot : public testing_support::FrameworkTest {
protected:
    void SetUp() override {
        Preferences::initprefs();
        Globals::groups = Record({{"0", Record({{"Label", "Servers"}, {"Expanded", "True"}})},
                                  {"1", Record({{"Label", "Lab"}})},
                                  {"2", Record({{"Label", "Customers"}})}});
        Globals::sessions = Record({
            {"1000", Record({{"SessionLabel", "web"}, {"Protocol", "SSH"}, {"Address", "web.example.org"},
                             {"Login", "deploy"}, {"Groups", Member("0")}})},
            {"1001", Record({{"SessionLabel", "database"}, {"Protocol", "SSH"}, {"Address", "db.example.org"},
                             {"Port", "2222"}, {"Groups", Member("0")}})},
            {"1002", Record({{"SessionLabel", "backup"}, {"Protocol", "SFTP"}, {"Address", "backup.example.org"},
                             {"Groups", Member("0")}})},
            {"1003", Record({{"SessionLabel", "router"}, {"Protocol", "Telnet"}, {"Address", "192.168.1.1"},
                             {"Groups", Member("1")}})},
            {"1004", Record({{"SessionLabel", "logs"}, {"Protocol", "Custom Command"},
                             {"CustomCommand", "tail -f /var/log/syslog"}, {"Groups", Member("2")}})},
        });
        previous_ = QApplication::palette();
    }
    void TearDown() override {
        QApplication::setPalette(previous_);
        FrameworkTest::TearDown();
    }

    // Opens the window in `palette`, selects "database" and saves the
    // window's picture; returns it. `focus` names the control given the
    // keyboard focus first (none: the window's own choice).
    QImage Render(const QPalette& palette, const std::string& name, const std::string& focus = {}) {
        QApplication::setPalette(palette);
        auto window = ShortcutListWindow::OpenNew<ShortcutListWindow>();
        window->setWidth(300);
        window->setHeight(260);
        window->AdjustButtonBar();
        SessionList& list = *window->SessionListBox();
        for (std::int64_t r = 0; r < list.ListCount(); ++r) {
            if (list.Cell(r, 0) == "database") list.setListIndex(r);
        }
        if (!focus.empty()) {
            testing_support::Activate(window->NativeWidget());
            window->Control(focus)->SetFocus();
            focusArea = testing_support::AreaOf(window->Control(focus)->NativeWidget(), window->NativeWidget());
            // The control is drawn again with its focus ring (the list's rows
            // from its batching timers).
            testing_support::WaitFor([&] {
                return RingPixels(window->NativeWidget()->grab().toImage(), focusArea,
                                  palette.color(QPalette::Highlight)) > focusArea.width() / 2;
            });
        }
        QApplication::processEvents();
        const QImage image = window->NativeWidget()->grab().toImage();
        testing_support::SavePicture(image, "sessions-window-" + name + ".png");
        window->Close();
        return image;
    }

    // Where the control given the focus by the last Render shows.
    QRect focusArea;
    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    QPalette previous_;
};

TEST_F(ShortcutListWindowScreenshot, LightAndDark) {
    const QImage light = Render(fw::SystemColors::LightPalette(), "light");
    const QImage dark = Render(fw::SystemColors::DarkPalette(), "dark");
    ASSERT_FALSE(light.isNull());
    ASSERT_FALSE(dark.isNull());
    EXPECT_GE(light.width(), 300);
    // The two appearances differ where the list shows.
    const QPoint inList(light.width() / 2, light.height() - 20);
    EXPECT_NE(light.pixel(inList), dark.pixel(inList));
    EXPECT_TRUE(sink.reports.empty());
}

// The keyboard focus shows under both appearances: a ring in the palette's
// focus colour around the focused button or list.
TEST_F(ShortcutListWindowScreenshot, TheFocusRingShowsInLightAndDark) {
    for (const auto& [palette, look] : {std::pair{fw::SystemColors::LightPalette(), std::string("light")},
                                        std::pair{fw::SystemColors::DarkPalette(), std::string("dark")}}) {
        for (const std::string focus : {"EditButton", "SessionListBox"}) {
            const QImage image = Render(palette, look + "-focus-" + focus, focus);
            ASSERT_FALSE(image.isNull());
            // The focused control's bottom edge.
            const int ringPixels = RingPixels(image, focusArea, palette.color(QPalette::Highlight));
            EXPECT_GT(ringPixels, focusArea.width() / 2) << look << " " << focus;
        }
    }
    EXPECT_TRUE(sink.reports.empty());
}

// The desktop's font: at 9, 13 and 16 points, light and dark, the list's
// labels and command lines and the buttons' captions are drawn in proportion
// to it, each whole inside its row or button; the rows, the buttons and the
// bar above the list grow with a larger font and keep their laid-out sizes
// with a smaller one.
TEST_F(ShortcutListWindowScreenshot, TheListAndTheButtonsFollowTheDesktopsFont) {
    struct Shown {
        int rowHeight = 0;
        int buttonHeight = 0;
        int labelInk = 0;    // a session's label, ascenders to descenders
        int commandInk = 0;  // its command line
        int captionInk = 0;  // "Clone"
    };
    for (const auto& [palette, look] : {std::pair{fw::SystemColors::LightPalette(), std::string("light")},
                                        std::pair{fw::SystemColors::DarkPalette(), std::string("dark")}}) {
        std::map<int, Shown> shown;
        for (const int size : testing_support::kDesktopFontSizes) {
            SCOPED_TRACE(look + " at " + std::to_string(size) + " points");
            const testing_support::DesktopLook desktop(size, palette);
            auto window = ShortcutListWindow::OpenNew<ShortcutListWindow>();
            SessionList& list = *window->SessionListBox();
            // A session selected: every button enabled, its caption in the text colour.
            for (std::int64_t r = 0; r < list.ListCount(); ++r) {
                if (list.Cell(r, 0) == "database") list.setListIndex(r);
            }
            QApplication::processEvents();
            const QImage image = window->NativeWidget()->grab().toImage();
            testing_support::SavePicture(image, "sessions-window-" + look + "-" + std::to_string(size) + "pt.png");
            QWidget* top = window->NativeWidget();
            Shown& s = shown[size];
            s.rowHeight = static_cast<int>(list.DefaultRowHeight());
            s.buttonHeight = static_cast<int>(window->CloneButton()->Height());
            // Each row's ink lies inside its row (the focus ring along the
            // list's edges and the scroll bar's place left out).
            const QRect area = testing_support::AreaOf(list.NativeWidget(), top);
            const QRect inside = area.adjusted(3, 3, -15, -3);
            for (std::int64_t r = 0; r < list.ListCount(); ++r) {
                const QRect row(area.left() + 3, area.top() + static_cast<int>(r) * s.rowHeight, area.width() - 15,
                                s.rowHeight);
                const QRect ink = testing_support::InkBounds(image, row.intersected(inside));
                ASSERT_FALSE(ink.isEmpty()) << list.Cell(r, 0) << " is not drawn";
                EXPECT_GT(ink.top(), row.top()) << list.Cell(r, 0) << " is cut at the top";
                EXPECT_LT(ink.bottom(), row.bottom()) << list.Cell(r, 0) << " is cut at the bottom";
                if (list.Cell(r, 0) == "backup") {
                    // The label on the left, the command line on the right.
                    const std::vector<QRect> parts = testing_support::InkParts(image, row.intersected(inside));
                    ASSERT_GE(parts.size(), 2u);
                    s.labelInk = parts.front().height();
                    s.commandInk = parts.back().height();
                    EXPECT_LT(parts.front().right(), parts.back().left()) << "the label runs into the command line";
                }
            }
            for (const auto& button : {window->LaunchButton(), window->EditButton(), window->CloneButton(),
                                       window->DeleteButton(), window->NewButton()}) {
                const QRect place = testing_support::AreaOf(button->NativeWidget(), top);
                const QRect ink = testing_support::InkBounds(image, place);
                ASSERT_FALSE(ink.isEmpty()) << button->Text << " shows no caption";
                EXPECT_TRUE(place.adjusted(1, 1, -1, -1).contains(ink)) << button->Text << "'s caption is cut";
                if (button->Text == "Clone") s.captionInk = ink.height();
            }
            window->Close();
            // The next window opens at its layout's size, not at this one's.
            for (const std::string_view key : ShortcutListWindow::kBoundsKeys) Preferences::prefaddvalue(key, "");
        }
        EXPECT_LT(shown[9].labelInk, shown[13].labelInk);
        EXPECT_LT(shown[13].labelInk, shown[16].labelInk);
        EXPECT_LT(shown[9].commandInk, shown[13].commandInk);
        EXPECT_LT(shown[13].commandInk, shown[16].commandInk);
        EXPECT_LT(shown[9].captionInk, shown[13].captionInk);
        EXPECT_LT(shown[13].captionInk, shown[16].captionInk);
        // The layout's sizes at 13 points and below, larger above.
        EXPECT_EQ(shown[9].rowHeight, 18);
        EXPECT_EQ(shown[13].rowHeight, 18);
        EXPECT_GT(shown[16].rowHeight, 18);
        // The buttons keep their laid-out height while their captions fit
        // it (at 9 points), and grow with a larger font.
        EXPECT_EQ(shown[9].buttonHeight, 15);
        EXPECT_GE(shown[13].buttonHeight, 15);
        EXPECT_GT(shown[16].buttonHeight, shown[13].buttonHeight);
    }
    EXPECT_TRUE(sink.reports.empty());
}

// How many device pixels high the ink of `text` stands drawn by Qt in the
// application's font at `scale` device pixels per point, as a label draws it.
int DesktopInkHeight(const QString& text, double scale) {
    QImage image(QSize(600, 200) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(QApplication::font());
        painter.setPen(Qt::black);
        painter.drawText(10, 120, text);
    }
    return testing_support::InkBounds(image, image.rect()).height();
}

// The drawn captions stand as tall as the desktop's font draws the same
// word, at 9, 13 and 16 points (and at twice the scale, in the CTest test
// WindowsAtTwiceTheScale), each whole inside its button, the buttons apart:
// the bar and the window's least width grow for them instead, so they stay
// whole at the least width too.
TEST_F(ShortcutListWindowScreenshot, TheCaptionsStandAsTallAsTheDesktopsFont) {
    for (const int size : testing_support::kDesktopFontSizes) {
        SCOPED_TRACE(std::to_string(size) + " points");
        const testing_support::DesktopLook desktop(size, fw::SystemColors::LightPalette());
        auto window = ShortcutListWindow::OpenNew<ShortcutListWindow>();
        SessionList& list = *window->SessionListBox();
        for (std::int64_t r = 0; r < list.ListCount(); ++r) {
            if (list.Cell(r, 0) == "database") list.setListIndex(r);
        }
        QWidget* top = window->NativeWidget();
        const double scale = top->devicePixelRatioF();
        for (const bool least : {false, true}) {
            SCOPED_TRACE(least ? "at the least width" : "as it opens");
            if (least) window->setWidth(window->MinWidth());
            QApplication::processEvents();
            const QImage image = top->grab().toImage();
            testing_support::SavePicture(image, "sessions-window-captions-" + std::to_string(size) + "pt-" +
                                                    std::to_string(static_cast<int>(scale)) + "x" +
                                                    (least ? "-least" : "") + ".png");
            std::int64_t right = -1;
            for (const auto& button : {window->LaunchButton(), window->EditButton(), window->CloneButton(),
                                       window->DeleteButton(), window->NewButton()}) {
                const QRect area = testing_support::AreaOf(button->NativeWidget(), top);
                const QRect place(area.topLeft() * scale, area.size() * scale);
                const QRect ink = testing_support::InkBounds(image, place);
                ASSERT_FALSE(ink.isEmpty()) << button->Text << " shows no caption";
                EXPECT_TRUE(place.adjusted(1, 1, -1, -1).contains(ink)) << button->Text << "'s caption is cut";
                EXPECT_GE(ink.height(), DesktopInkHeight(QString::fromStdString(button->Text), scale) - 1)
                    << button->Text << "'s caption is smaller than the desktop's font";
                EXPECT_GT(button->Left(), right) << button->Text << " overlaps the button before it";
                right = button->Left() + button->Width();
            }
            EXPECT_LE(right, window->ButtonBar()->Left() + window->ButtonBar()->Width());
        }
        window->Close();
        for (const std::string_view key : ShortcutListWindow::kBoundsKeys) Preferences::prefaddvalue(key, "");
    }
    EXPECT_TRUE(sink.reports.empty());
}

}  // namespace
