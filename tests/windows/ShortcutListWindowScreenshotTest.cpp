// Renders the sessions window to PNG files for review, in the light and the
// dark appearance: three groups, one of them open, one session selected.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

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

}  // namespace
