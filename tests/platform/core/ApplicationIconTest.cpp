// The icon of the programs' windows: the pictures built into the program,
// in the icon's colour, at once; the icon theme's, at the sides a window's
// icon is offered at only, a moment later where a theme holds it.
#include <gtest/gtest.h>

#include <QColor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRasterWindow>
#include <QSize>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/Folders.h"
#include "platform/core/ApplicationIcon.h"

namespace {

namespace fs = std::filesystem;

// marquell.png at each of `sides` in `folder`, laid out as an icon theme's
// folder, each picture filled with `colour`.
void WritePictures(const fs::path& folder, const std::vector<int>& sides, const QColor& colour) {
    for (const int side : sides) {
        const fs::path apps = folder / (std::to_string(side) + "x" + std::to_string(side)) / "apps";
        fs::create_directories(apps);
        QImage picture(side, side, QImage::Format_ARGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QString::fromStdString((apps / "marquell.png").string())));
    }
}

// An icon theme "hicolor" in `folder`/hicolor with the directories of `sides`.
void WriteTheme(const fs::path& folder, const std::vector<int>& sides, const QColor& colour) {
    const fs::path theme = folder / "hicolor";
    WritePictures(theme, sides, colour);
    std::ofstream index(theme / "index.theme");
    index << "[Icon Theme]\nName=Hicolor\nDirectories=";
    for (const int side : sides) index << side << "x" << side << "/apps,";
    index << "\n";
    for (const int side : sides) {
        index << "\n[" << side << "x" << side << "/apps]\nSize=" << side << "\nContext=Applications\nType=Threshold\n";
    }
}

std::vector<int> Sides(const QIcon& icon) {
    std::vector<int> sides;
    for (const QSize& size : icon.availableSizes()) sides.push_back(size.width());
    return sides;
}

QColor Colour(const QIcon& icon, int side) {
    const QImage picture = icon.pixmap(QSize(side, side), 1.0).toImage();
    return picture.size() == QSize(side, side) ? picture.pixelColor(side / 2, side / 2) : QColor();
}

class ApplicationIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        paths_ = QIcon::themeSearchPaths();
        theme_ = QIcon::themeName();
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
    void TearDown() override {
        QIcon::setThemeSearchPaths(paths_);
        QIcon::setThemeName(theme_);
    }
    testing_support::TempFolder folder_{"icon"};

private:
    QStringList paths_;
    QString theme_;
};

const std::vector<int> kWindowSides(fw::kWindowIconSides.begin(), fw::kWindowIconSides.end());

// Built-in pictures at the window sides, each a square of opacity 255 with a
// clear top row, its last row wholly the glyph's colour and the row above
// it half.
struct Pictures {
    Pictures() {
        for (const int side : kWindowSides) {
            opacities.emplace_back(static_cast<std::size_t>(side * side), 255);
            std::fill_n(opacities.back().begin(), side, 0);
            glyphs.emplace_back(static_cast<std::size_t>(side * side), 0);
            std::fill_n(glyphs.back().end() - side, side, 255);
            std::fill_n(glyphs.back().end() - 2 * side, side, 128);
        }
        for (std::size_t i = 0; i < kWindowSides.size(); ++i) {
            pictures.push_back({kWindowSides[i], opacities[i].data(), glyphs[i].data()});
        }
    }
    fw::BuiltInIcon Icon() const { return {QColor(40, 44, 52), QColor(230, 233, 238), pictures}; }
    std::vector<std::vector<unsigned char>> opacities;
    std::vector<std::vector<unsigned char>> glyphs;
    std::vector<fw::IconPicture> pictures;
};

TEST_F(ApplicationIconTest, TheBuiltInPicturesAreTheIconsColoursByTheirOpacityAndGlyph) {
    const Pictures pictures;
    const QIcon icon = fw::IconOf(pictures.Icon());
    EXPECT_EQ(Sides(icon), kWindowSides);
    for (const int side : kWindowSides) {
        const QImage image = icon.pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(side, side));
        EXPECT_EQ(image.pixel(side / 2, 0), 0u) << side;
        EXPECT_EQ(image.pixel(side / 2, side / 2), qRgba(40, 44, 52, 255)) << side;
        // The glyph opaque, in its colour, and mixed with the body's at its edge.
        EXPECT_EQ(image.pixel(side / 2, side - 1), qRgba(230, 233, 238, 255)) << side;
        EXPECT_EQ(image.pixel(side / 2, side - 2), qRgba(135, 139, 145, 255)) << side;
    }
}

TEST_F(ApplicationIconTest, TheThemeIconIsTakenAtTheWindowSidesWhereAThemeHoldsIt) {
    QIcon::setThemeSearchPaths({QString::fromStdString((fs::path(folder_.Path()) / "no-themes").string())});
    EXPECT_TRUE(fw::ThemeIcon().isNull());

    const fs::path themes = fs::path(folder_.Path()) / "icons";
    std::vector<int> themeSides = kWindowSides;
    themeSides.insert(themeSides.end(), {256, 512});
    WriteTheme(themes, themeSides, Qt::red);
    QIcon::setThemeSearchPaths({QString::fromStdString(themes.string())});
    const QIcon themed = fw::ThemeIcon();
    EXPECT_EQ(Sides(themed), kWindowSides);
    for (const int side : kWindowSides) EXPECT_EQ(Colour(themed, side), QColor(Qt::red)) << side;
}

// The windows show the built-in icon from the start, and the theme's a moment
// later where a theme holds one.
TEST_F(ApplicationIconTest, WindowsShowTheBuiltInIconAtOnceAndTheThemesOnceItIsLookedUp) {
    const QIcon before = QGuiApplication::windowIcon();
    const Pictures pictures;
    for (const bool themed : {false, true}) {
        SCOPED_TRACE(themed ? "a theme holds it" : "no theme holds it");
        const fs::path themes = fs::path(folder_.Path()) / (themed ? "icons" : "no-themes");
        if (themed) WriteTheme(themes, kWindowSides, Qt::red);
        QIcon::setThemeSearchPaths({QString::fromStdString(themes.string())});
        QElapsedTimer clock;
        clock.start();
        fw::ShowApplicationIconOnWindows(pictures.Icon());
        EXPECT_EQ(Colour(QGuiApplication::windowIcon(), 32), QColor(40, 44, 52));
        if (themed) {
            EXPECT_TRUE(testing_support::WaitFor(
                [] { return Colour(QGuiApplication::windowIcon(), 32) == QColor(Qt::red); }, 10000));
            EXPECT_GE(clock.elapsed(), fw::kThemeIconDelay.count());
        } else {
            // Nothing takes the built-in icon's place once the theme was looked up.
            EXPECT_FALSE(testing_support::WaitFor(
                [] { return Colour(QGuiApplication::windowIcon(), 32) != QColor(40, 44, 52); },
                fw::kThemeIconDelay + std::chrono::milliseconds(200)))
                << "the built-in icon was replaced";
        }
    }
    QGuiApplication::setWindowIcon(before);
}

// The built-in icon alone: shown at once and kept, no theme asked later, even
// where a theme holds one (nothing runs after the start for it).
TEST_F(ApplicationIconTest, TheBuiltInIconAloneAsksNoThemeLater) {
    const QIcon before = QGuiApplication::windowIcon();
    const Pictures pictures;
    const fs::path themes = fs::path(folder_.Path()) / "icons";
    WriteTheme(themes, kWindowSides, Qt::red);
    QIcon::setThemeSearchPaths({QString::fromStdString(themes.string())});
    ASSERT_FALSE(fw::ThemeIcon().isNull());
    fw::ShowBuiltInIconOnWindows(pictures.Icon());
    EXPECT_EQ(Colour(QGuiApplication::windowIcon(), 32), QColor(40, 44, 52));
    EXPECT_FALSE(testing_support::WaitFor([] { return Colour(QGuiApplication::windowIcon(), 32) != QColor(40, 44, 52); },
                                          fw::kThemeIconDelay + std::chrono::milliseconds(300)))
        << "the built-in icon was replaced";
    QGuiApplication::setWindowIcon(before);
}

// The icon given once the first window has drawn itself: not before its
// first drawing, and soon after it; a window that never draws itself gets it
// after the wait.
TEST_F(ApplicationIconTest, TheIconGivenOnceTheFirstWindowDrewItselfComesJustAfterItsFirstDrawing) {
    class Window : public QRasterWindow {
    public:
        int drawings = 0;
        int drawingsAtIcon = -1;

    protected:
        void paintEvent(QPaintEvent*) override { ++drawings; }
        bool event(QEvent* event) override {
            if (event->type() == QEvent::ApplicationWindowIconChange && drawingsAtIcon < 0) drawingsAtIcon = drawings;
            return QRasterWindow::event(event);
        }
    };
    const QIcon before = QGuiApplication::windowIcon();
    QIcon::setThemeSearchPaths({QString::fromStdString((fs::path(folder_.Path()) / "no-themes").string())});
    const Pictures pictures;
    const auto given = [] { return !QGuiApplication::windowIcon().isNull(); };
    {
        SCOPED_TRACE("a window shown");
        QGuiApplication::setWindowIcon(QIcon());
        Window window;
        window.resize(120, 80);
        window.create();
        fw::ShowApplicationIconOnWindowsOnceDrawn(pictures.Icon(), &window);
        QCoreApplication::processEvents();
        EXPECT_FALSE(given()) << "given before the window drew itself";
        QElapsedTimer clock;
        clock.start();
        window.show();
        ASSERT_TRUE(testing_support::WaitFor(given, 5000));
        EXPECT_LT(clock.elapsed(), fw::kFirstDrawingWait.count()) << "given only after the wait";
        EXPECT_EQ(window.drawingsAtIcon, 1) << "not given just after the window's first drawing";
        EXPECT_EQ(Colour(QGuiApplication::windowIcon(), 32), QColor(40, 44, 52));
        EXPECT_EQ(Colour(window.icon(), 32), QColor(40, 44, 52));
    }
    {
        SCOPED_TRACE("a window never shown");
        QGuiApplication::setWindowIcon(QIcon());
        QWindow window;
        QElapsedTimer clock;
        clock.start();
        fw::ShowApplicationIconOnWindowsOnceDrawn(pictures.Icon(), &window);
        ASSERT_TRUE(testing_support::WaitFor(given, fw::kFirstDrawingWait + std::chrono::seconds(5)));
        EXPECT_GE(clock.elapsed(), fw::kFirstDrawingWait.count());
    }
    QGuiApplication::setWindowIcon(before);
}

}  // namespace
