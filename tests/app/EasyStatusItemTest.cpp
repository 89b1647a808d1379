// The status-bar item's drawn icon and the images the item is given.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/EasyStatusItem.h"
#include "app/GroupsMenu.h"
#include "common/Pictures.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "sessions/Globals.h"

namespace {

// Opacity 0..255 of a pixel of `picture` (device pixels).
int Opacity(const fw::PictureRef& picture, int x, int y) { return 255 - picture->CopyMask()->Pixel(x, y).Red(); }

TEST(StatusIcon, IsTheTextCutOutOfAnOpaqueRoundedRectangle) {
    struct Case {
        int bar;
        int height;
        int rectangleBottom;  // the last opaque row
    };
    for (const Case c : {Case{22, 21, 18}, Case{24, 23, 20}}) {
        SCOPED_TRACE(c.bar);
        const auto icon = StatusIcon::Draw(c.bar);
        auto measuring = fw::Picture::Create(c.bar, c.bar);
        measuring->Graphics()->SetTextSize(c.bar / 2.0);
        measuring->Graphics()->SetBold(true);
        EXPECT_EQ(icon->Width(), static_cast<int>(measuring->Graphics()->StringWidth(" >_ ")));
        EXPECT_EQ(icon->Height(), c.height);
        const int w = icon->Width();
        const auto mask = icon->CopyMask();
        // Every pixel is black; the shape is in the mask.
        EXPECT_EQ(icon->Pixel(w / 2, 10).Red(), 0);
        // Outside the rectangle: transparent; its edges (clear of the text): opaque.
        EXPECT_EQ(Opacity(icon, w / 2, 3), 0);
        EXPECT_EQ(Opacity(icon, w / 2, 4), 255);
        EXPECT_EQ(Opacity(icon, 1, c.height / 2), 0);
        EXPECT_EQ(Opacity(icon, 3, c.height / 2), 255);
        EXPECT_EQ(Opacity(icon, w - 3, c.height / 2), 255);
        EXPECT_EQ(Opacity(icon, w - 1, c.height / 2), 0);
        EXPECT_EQ(Opacity(icon, w / 2, c.rectangleBottom + 1), 0);
        EXPECT_EQ(Opacity(icon, w / 2, c.rectangleBottom), 255);
        // The glyphs are holes in the rectangle.
        int holes = 0;
        for (int y = 6; y < c.rectangleBottom - 1; ++y) {
            for (int x = 5; x < w - 5; ++x) holes += Opacity(icon, x, y) < 128 ? 1 : 0;
        }
        EXPECT_GT(holes, 10);
        // For review: the icon on a light and on a dark panel, eight times its size.
        QImage review(w * 16, c.height * 8, QImage::Format_RGB32);
        review.fill(QColor(235, 235, 235));
        QPainter painter(&review);
        painter.fillRect(w * 8, 0, w * 8, c.height * 8, QColor(40, 40, 40));
        const QImage pixels = icon->ToQImage().scaled(w * 8, c.height * 8);
        painter.drawImage(0, 0, pixels);
        QImage inverted = pixels;
        inverted.invertPixels(QImage::InvertRgb);
        painter.drawImage(w * 8, 0, inverted);
        painter.end();
        testing_support::SavePicture(review, "status-icon-" + std::to_string(c.bar) + ".png");
    }
}

// The application's icon at an icon theme's sides: its opaque area square
// (within a pixel) and filling at least 80 % of the side, the text cut out of
// it (the ">" left, the "_" right of it and below); below 24 pixels every pixel but
// the body's four corners is wholly opaque or wholly clear, so no stroke is
// blurred.
TEST(ApplicationIcon, IsSquareFillsItsSideAndHasCrispStrokesBelow24Pixels) {
    const std::vector<int> sides{16, 22, 24, 32, 48, 64, 128, 256};
    QImage review(800, 8 * 32 + 8 + 256, QImage::Format_RGB32);
    review.fill(QColor(192, 192, 192));
    QPainter reviewPainter(&review);
    int reviewX = 0, actualX = 0;
    for (const int side : sides) {
        SCOPED_TRACE(side);
        const QImage icon = StatusIcon::Render(side, QColor(40, 44, 52));
        ASSERT_EQ(icon.size(), QSize(side, side));
        const auto opacity = [&](int x, int y) { return qAlpha(icon.pixel(x, y)); };
        QRect opaque;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                if (opacity(x, y) >= 128) opaque |= QRect(x, y, 1, 1);
            }
        }
        EXPECT_LE(std::abs(opaque.width() - opaque.height()), 1) << opaque.width() << "x" << opaque.height();
        EXPECT_GE(std::min(opaque.width(), opaque.height()), 0.8 * side) << opaque.width() << "x" << opaque.height();
        // The text's holes inside the body: the ">" left of the "_", which
        // lies below it too.
        const StatusIcon::Outline outline = StatusIcon::SquareOutline();
        const double between = (outline.prompt.right() + outline.cursor.left()) / 2 * side / outline.size.width();
        QRect prompt, cursor;
        const int corners = std::max(1, side / 16);  // clear of the body's rounded corners
        const QRect inside = opaque.adjusted(corners, corners, -corners, -corners);
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                if (opacity(x, y) < 128) (x < between ? prompt : cursor) |= QRect(x, y, 1, 1);
            }
        }
        EXPECT_GE(prompt.height(), side / 4);
        EXPECT_GE(cursor.width(), side / 5);
        EXPECT_GT(cursor.left(), prompt.right());
        EXPECT_GT(cursor.top(), prompt.bottom());
        int blurred = 0;
        for (int y = opaque.top(); y <= opaque.bottom(); ++y) {
            for (int x = opaque.left(); x <= opaque.right(); ++x) {
                const bool corner = (x == opaque.left() || x == opaque.right()) &&
                                    (y == opaque.top() || y == opaque.bottom());
                if (!corner && opacity(x, y) != 0 && opacity(x, y) != 255) ++blurred;
            }
        }
        if (side < 24) {
            EXPECT_EQ(blurred, 0) << "pixels neither opaque nor clear";
        }
        // For review: each small side eight times its size, and every side at its size.
        if (side <= 32) {
            reviewPainter.drawImage(reviewX, 0, icon.scaled(side * 8, side * 8));
            reviewX += side * 8 + 8;
        }
        reviewPainter.drawImage(actualX, 8 * 32 + 8, icon);
        actualX += side + 8;
    }
    reviewPainter.end();
    testing_support::SavePicture(review, "application-icon.png");
}

TEST(EasyStatusItem, ShowsATemplateImageInTheTextColourWithItsClearPartsAt20) {
    const auto icon = StatusIcon::Draw(22);
    auto menu = std::make_shared<fw::MenuItem>();
    EasyStatusItem item(icon, menu, true);
    EXPECT_EQ(item.Length(), icon->Width());  // never taller than the bar: not scaled
    EXPECT_EQ(item.Menu(), menu);
    const QImage& image = item.TemplateImage();
    ASSERT_EQ(image.width(), icon->Width());
    const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
    EXPECT_EQ(image.pixelColor(icon->Width() / 2, 3).alpha(), 20);
    EXPECT_EQ(image.pixelColor(icon->Width() / 2, 4).alpha(), 255);
    EXPECT_EQ(image.pixelColor(icon->Width() / 2, 4).rgb(), text.rgb());
    // The alternate image: the colours inverted (black becomes white), the same shape.
    EXPECT_EQ(item.AlternateImage()->Pixel(icon->Width() / 2, 4).Red(), 255);
    EXPECT_EQ(Opacity(item.AlternateImage(), icon->Width() / 2, 3), 0);
    EXPECT_EQ(item.mmyImage->Width(), icon->Width());
}

TEST(EasyStatusItem, ATallPictureIsScaledAndAnUnmaskedOneBecomesASilhouette) {
    testing_support::RecordingErrorSink sink;
    // Dark on white, 44 high: twice the bar.
    auto picture = fw::Picture::Create(40, 44);
    auto g = picture->Graphics();
    g->SetForeColor(fw::Color::RGB(255, 255, 255));
    g->FillRect(0, 0, 40, 44);
    g->SetForeColor(fw::Color::RGB(0, 0, 0));
    g->FillRect(0, 0, 20, 44);
    g->SetForeColor(fw::Color::RGB(128, 128, 128));
    g->FillRect(20, 0, 10, 44);
    g->SetForeColor(fw::Color::RGB(0, 0, 0));
    EasyStatusItem item(picture, nullptr, false);
    EXPECT_TRUE(sink.reports.empty());
    // The caller's picture: black everywhere, opaque as dark as it was.
    EXPECT_EQ(picture->Pixel(35, 10).Red(), 0);
    EXPECT_EQ(Opacity(picture, 5, 10), 255);
    EXPECT_NEAR(Opacity(picture, 25, 10), 127, 2);
    EXPECT_EQ(Opacity(picture, 35, 10), 0);
    // Shown at half the size.
    EXPECT_DOUBLE_EQ(item.Length(), 20.0);
    EXPECT_EQ(item.mmyImage->Width(), 20);
    EXPECT_EQ(item.mmyImage->Height(), 22);
}

fw::DictionaryRef Record(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

void AddSession(const std::string& key, const std::string& label, const char* group) {
    auto record = Record({{"SessionLabel", label}, {"Protocol", "Custom Command"}, {"CustomCommand", "true"}});
    record->Set(fw::Variant("Groups"), fw::Variant(Record({{group, "1"}})));
    Globals::sessions->Set(key, fw::Variant(record));
}

// Opens every submenu of `menu` as a user does (each is filled when first
// shown), then lists what it shows.
std::vector<std::string> OpenedMenu(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        if (action->menu() == nullptr) continue;
        emit action->menu()->aboutToShow();
        OpenedMenu(*action->menu());
    }
    return testing_support::ShownMenu(menu);
}

TEST(EasyStatusItem, KeepsOneTrayMenuThatShowsTheLastMenuWithLabelsAsWritten) {
    testing_support::RecordingErrorSink sink;
    Globals::sessions = std::make_shared<fw::Dictionary>();
    Globals::groups = std::make_shared<fw::Dictionary>();
    Globals::groups->Set("0", Record({{"Label", "R&D"}}));
    AddSession("1000", "A&B", "0");
    auto first = GroupsMenu::Create();
    EasyStatusItem item(StatusIcon::Draw(22), first, true);
    QMenu* tray = item.Native()->contextMenu();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(testing_support::ShownMenu(*tray),
              (std::vector<std::string>{"Show Sessions Window", "Show Groups Window", "----", "All Sessions", "R&D"}))
        << "submenus are filled when first shown";
    EXPECT_EQ(OpenedMenu(*tray),
              (std::vector<std::string>{"Show Sessions Window", "Show Groups Window", "----", "All Sessions", "  A&B",
                                        "R&D", "  Launch Group", "  ----", "  A&B"}));

    // Replaced again and again: the tray keeps its menu, which shows the
    // last one; the menus before it are let go.
    std::weak_ptr<fw::MenuItem> previous = first;
    first.reset();
    for (int i = 0; i < 3; ++i) {
        Globals::groups->Set("1", Record({{"Label", "-"}}));
        AddSession(std::to_string(1001 + i), "-", "1");
        item.setMenu(GroupsMenu::Create());
        EXPECT_TRUE(previous.expired()) << i;
        EXPECT_EQ(item.Native()->contextMenu(), tray);
        previous = item.Menu();
    }
    EXPECT_EQ(OpenedMenu(*tray),
              (std::vector<std::string>{"Show Sessions Window", "Show Groups Window", "----", "All Sessions", "  -",
                                        "  -", "  -", "  A&B", "R&D", "  Launch Group", "  ----", "  A&B", "-",
                                        "  Launch Group", "  ----", "  -", "  -", "  -"}));
    item.setMenu(nullptr);
    EXPECT_EQ(item.Native()->contextMenu(), nullptr);
    EXPECT_TRUE(previous.expired());
    EXPECT_TRUE(sink.reports.empty());
    Globals::sessions = nullptr;
    Globals::groups = nullptr;
}

// Every action of `menu` and its submenus, depth first.
std::vector<QAction*> AllActions(const QMenu& menu) {
    std::vector<QAction*> all;
    for (QAction* action : menu.actions()) {
        all.push_back(action);
        if (action->menu() != nullptr) {
            const auto below = AllActions(*action->menu());
            all.insert(all.end(), below.begin(), below.end());
        }
    }
    return all;
}

TEST(EasyStatusItem, AMenuThatShowsTheSameChangesNoActionAndANewSessionAddsOne) {
    testing_support::RecordingErrorSink sink;
    Globals::sessions = std::make_shared<fw::Dictionary>();
    Globals::groups = std::make_shared<fw::Dictionary>();
    Globals::groups->Set("0", Record({{"Label", "Lab"}}));
    Globals::groups->Set("1", Record({{"Label", "Other"}}));
    for (int i = 0; i < 20; ++i) AddSession(std::to_string(1000 + i), "s" + std::to_string(100 + i), i % 2 ? "0" : "1");
    EasyStatusItem item(StatusIcon::Draw(22), GroupsMenu::Create(), true);
    QMenu* tray = item.Native()->contextMenu();
    ASSERT_NE(tray, nullptr);
    const auto shown = OpenedMenu(*tray);
    const auto actions = AllActions(*tray);
    int changes = 0;
    for (QAction* action : actions) QObject::connect(action, &QAction::changed, [&] { ++changes; });

    // Rebuilt from the same tables: the same actions, none changed.
    item.setMenu(GroupsMenu::Create());
    EXPECT_EQ(AllActions(*tray), actions);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(testing_support::ShownMenu(*tray), shown);
    // One session more: one action more, in its place, the others kept.
    AddSession("2000", "s100a", "0");
    item.setMenu(GroupsMenu::Create());
    const auto after = AllActions(*tray);
    EXPECT_EQ(after.size(), actions.size() + 2) << "one in \"All Sessions\", one in \"Lab\"";
    for (QAction* action : actions) {
        EXPECT_NE(std::find(after.begin(), after.end(), action), after.end()) << "an action was replaced";
    }

    // A kept action chooses the item of the menu attached last.
    const auto plain = [](int& chosen) {
        auto menu = fw::MenuItem::Create();
        menu->AddItem("a");
        menu->AddItem("b")->OnAction = [&chosen](fw::MenuItem&) {
            ++chosen;
            return true;
        };
        return menu;
    };
    int first = 0, second = 0;
    item.setMenu(plain(first));
    QAction* b = tray->actions()[1];
    item.setMenu(plain(second));
    ASSERT_EQ(tray->actions()[1], b);
    b->trigger();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(sink.reports.empty());
    Globals::sessions = nullptr;
    Globals::groups = nullptr;
}

}  // namespace
