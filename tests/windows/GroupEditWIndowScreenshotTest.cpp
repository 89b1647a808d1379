// Renders the group editor to a PNG file for review: three groups, the
// tabbed one selected with its window bounds in the fields; the groups'
// names and the bounds must show in the picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "common/Pictures.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "grid/DataView.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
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
    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
};

TEST_F(GroupEditWIndowScreenshot, ThreeGroups) {
    Preferences::initprefs();
    Globals::sessions = Record({});
    Globals::groups = Record({{"0", Record({{"Label", "Servers"}, {"Tabbed", "1"}, {"XPosition", "40"},
                                            {"YPosition", "60"}, {"WPosition", "800"}, {"HPosition", "500"}})},
                              {"1", Record({{"Label", "Lab"}})},
                              {"2", Record({{"Label", "Customers"}, {"Tabbed", "2"}})}});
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

}  // namespace
