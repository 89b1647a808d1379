// The icon of the programs' windows: the icon theme's where a theme holds it,
// at the sides a window's icon is offered at only; else the pictures built
// into the program; none when neither has one.
#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

TEST_F(ApplicationIconTest, IsTheThemesAtTheWindowSidesWhereAThemeHoldsItElseTheBuiltInPictures) {
    const fs::path builtIn = fs::path(folder_.Path()) / "built-in";
    WritePictures(builtIn, kWindowSides, Qt::blue);
    const QString builtInFolder = QString::fromStdString(builtIn.string());

    // No theme holds it: the built-in pictures.
    QIcon::setThemeSearchPaths({QString::fromStdString((fs::path(folder_.Path()) / "no-themes").string())});
    const QIcon unthemed = fw::ApplicationIcon(builtInFolder);
    EXPECT_EQ(Sides(unthemed), kWindowSides);
    EXPECT_EQ(Colour(unthemed, 32), QColor(Qt::blue));

    // A theme holds it, larger too: the theme's, at the window sides alone.
    const fs::path themes = fs::path(folder_.Path()) / "icons";
    std::vector<int> themeSides = kWindowSides;
    themeSides.insert(themeSides.end(), {256, 512});
    WriteTheme(themes, themeSides, Qt::red);
    QIcon::setThemeSearchPaths({QString::fromStdString(themes.string())});
    const QIcon themed = fw::ApplicationIcon(builtInFolder);
    EXPECT_EQ(Sides(themed), kWindowSides);
    for (const int side : kWindowSides) EXPECT_EQ(Colour(themed, side), QColor(Qt::red)) << side;

    // Neither: no icon.
    QIcon::setThemeSearchPaths({QString::fromStdString((fs::path(folder_.Path()) / "no-themes").string())});
    EXPECT_TRUE(fw::ApplicationIcon(QString::fromStdString((fs::path(folder_.Path()) / "none").string())).isNull());
}

}  // namespace
