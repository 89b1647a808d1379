// Renders the group editor to a PNG file for review: three groups, the
// tabbed one selected with its window bounds in the fields; the groups'
// names and the bounds must show in the picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/DesktopLook.h"
#include "common/Pictures.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "grid/DataView.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "platform/draw/SystemColors.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "windows/GroupEditWIndow.h"

namespace {

fw::DictionaryRef Record(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

class GroupEditWIndowScreenshot : public testing_support::FrameworkTest {
protected:
    // Three groups, the first tabbed with its window bounds, the last mixed.
    static void ThreeGroups() {
        Preferences::initprefs();
        Globals::sessions = Record({});
        Globals::groups = Record({{"0", Record({{"Label", "Servers"}, {"Tabbed", "1"}, {"XPosition", "40"},
                                                {"YPosition", "60"}, {"WPosition", "800"}, {"HPosition", "500"}})},
                                  {"1", Record({{"Label", "Lab"}})},
                                  {"2", Record({{"Label", "Customers"}, {"Tabbed", "2"}})}});
    }

    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
};

TEST_F(GroupEditWIndowScreenshot, ThreeGroups) {
    ThreeGroups();
    auto window = GroupEditWIndow::Instance();
    window->Listbox1()->setListIndex(0);
    QApplication::processEvents();
    const QImage image = window->NativeWidget()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(testing_support::SavePicture(image, "group-editor.png"));
    EXPECT_GE(image.width(), 368);
    QWidget* shown = window->NativeWidget();
    using testing_support::AreaOf;
    using testing_support::DarkPixels;
    EXPECT_GT(DarkPixels(image, AreaOf(window->Listbox1()->NativeWidget(), shown)), 100)
        << "the groups' names are not drawn";
    for (const auto& [name, field] : {std::pair{"XPosition", window->XPosition()},
                                      std::pair{"YPosition", window->YPosition()},
                                      std::pair{"WPosition", window->WPosition()},
                                      std::pair{"HPosition", window->HPosition()}}) {
        const QRect area = AreaOf(field->NativeWidget(), shown);
        EXPECT_GT(DarkPixels(image, area), 15) << name << "'s bounds are not drawn";
        EXPECT_LT(DarkPixels(image, area), area.width() * area.height() / 3) << name << " is drawn dark";
    }
    EXPECT_TRUE(window->GroupBox1()->IsEnabled());
    EXPECT_TRUE(sink.reports.empty());
}

// Checks that the bounds box's labels and fields show whole in `image`, the
// window's picture (each label's ink inside the label, room left at the end
// away from its alignment; each field's text inside it); gives the height of
// the ink of "Window Position:".
int ExpectTheBoundsWhole(GroupEditWIndow& window, const QImage& image) {
    using testing_support::AreaOf;
    using testing_support::InkBounds;
    QWidget* shown = window.NativeWidget();
    int positionInk = 0;
    for (const auto& label : {window.Label1(), window.Label2(), window.Label3(), window.Label4(), window.Label5()}) {
        const QRect place = AreaOf(label->NativeWidget(), shown);
        const QRect ink = InkBounds(image, place);
        EXPECT_FALSE(ink.isEmpty()) << label->Text() << " is not drawn";
        if (ink.isEmpty()) continue;
        if (label->Alignment() == fw::TextAlignment::Right) {
            EXPECT_GT(ink.left(), place.left()) << label->Text() << " is cut";
        } else {
            EXPECT_LT(ink.right(), place.right()) << label->Text() << " is cut";
        }
        EXPECT_GT(ink.top(), place.top()) << label->Text() << " is cut";
        EXPECT_LT(ink.bottom(), place.bottom()) << label->Text() << " is cut";
        // Inside the box that holds it.
        EXPECT_TRUE(AreaOf(window.GroupBox1()->NativeWidget(), shown).contains(place)) << label->Text() << " leaves the box";
        if (label == window.Label1()) positionInk = ink.height();
    }
    for (const auto& field : {window.XPosition(), window.YPosition(), window.WPosition(), window.HPosition()}) {
        const QRect place = AreaOf(field->NativeWidget(), shown);
        const QRect ink = InkBounds(image, place.adjusted(2, 2, -2, -2));
        EXPECT_FALSE(ink.isEmpty()) << field->Text() << " is not drawn";
        EXPECT_TRUE(place.adjusted(1, 1, -1, -1).contains(ink)) << field->Text() << " is cut";
    }
    return positionInk;
}

// The desktop's font: at 9, 13 and 16 points, light and dark, the groups'
// rows (check box and name) and the bounds box's labels and fields are drawn
// in proportion to it, each whole inside its row or its control; the rows
// grow with a larger font and keep their laid-out height with a smaller one.
TEST_F(GroupEditWIndowScreenshot, TheRowsAndTheBoundsFollowTheDesktopsFont) {
    using testing_support::AreaOf;
    using testing_support::InkBounds;
    for (const auto& [palette, look] : {std::pair{fw::SystemColors::LightPalette(), std::string("light")},
                                        std::pair{fw::SystemColors::DarkPalette(), std::string("dark")}}) {
        std::map<int, int> rowHeight, nameInk, labelInk;
        for (const int size : testing_support::kDesktopFontSizes) {
            SCOPED_TRACE(look + " at " + std::to_string(size) + " points");
            const testing_support::DesktopLook desktop(size, palette);
            ThreeGroups();
            auto window = GroupEditWIndow::Instance();
            auto& grid = *window->Listbox1();
            grid.setListIndex(0);
            QApplication::processEvents();
            QWidget* shown = window->NativeWidget();
            const QImage image = shown->grab().toImage();
            testing_support::SavePicture(image, "group-editor-" + look + "-" + std::to_string(size) + "pt.png");
            rowHeight[size] = static_cast<int>(grid.DefaultRowHeight());
            const QRect area = AreaOf(grid.NativeWidget(), shown);
            for (std::int64_t r = 0; r < grid.ListCount(); ++r) {
                // The row without the lines it shares with the rows beside it
                // (the selected row's highlight reaches into them).
                const QRect row(area.left() + 2, area.top() + static_cast<int>(r) * rowHeight[size] + 1,
                                area.width() - 14, rowHeight[size] - 2);
                const std::vector<QRect> parts = testing_support::InkParts(image, row);
                ASSERT_GE(parts.size(), 2u) << "row " << r << " shows no check box and name";
                for (const QRect& part : parts) {
                    EXPECT_GT(part.top(), row.top()) << "row " << r << " is cut at the top";
                    EXPECT_LT(part.bottom(), row.bottom()) << "row " << r << " is cut at the bottom";
                }
                if (r == 2) nameInk[size] = parts.back().height();  // "Customers"
            }
            labelInk[size] = ExpectTheBoundsWhole(*window, image);
            window->Close();
        }
        EXPECT_LT(nameInk[9], nameInk[13]);
        EXPECT_LT(nameInk[13], nameInk[16]);
        EXPECT_LT(labelInk[9], labelInk[13]);
        EXPECT_LT(labelInk[13], labelInk[16]);
        EXPECT_EQ(rowHeight[9], 18);
        EXPECT_EQ(rowHeight[13], 18);
        EXPECT_GT(rowHeight[16], 18);
    }
    EXPECT_TRUE(sink.reports.empty());
}

// At its least size, at 9, 13 and 16 points, the window keeps the bounds
// box's labels and fields whole (its least size grows as much as the window
// grew to fit its texts) and room for two of the list's rows.
TEST_F(GroupEditWIndowScreenshot, AtItsLeastSizeTheBoundsShowWhole) {
    for (const int size : testing_support::kDesktopFontSizes) {
        SCOPED_TRACE(std::to_string(size) + " points");
        const testing_support::DesktopLook desktop(size);
        ThreeGroups();
        auto window = GroupEditWIndow::Instance();
        window->Listbox1()->setListIndex(0);
        window->setWidth(0);
        window->setHeight(0);
        QApplication::processEvents();
        EXPECT_EQ(window->Width(), window->MinWidth());
        EXPECT_EQ(window->Height(), window->MinHeight());
        const QImage image = window->NativeWidget()->grab().toImage();
        testing_support::SavePicture(image, "group-editor-least-" + std::to_string(size) + "pt.png");
        ExpectTheBoundsWhole(*window, image);
        EXPECT_GE(window->Listbox1()->fw::Control::Height(), 2 * window->Listbox1()->DefaultRowHeight());
        window->Close();
    }
    EXPECT_TRUE(sink.reports.empty());
}

}  // namespace
