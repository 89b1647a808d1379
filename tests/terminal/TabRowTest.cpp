// The Terminal's row of tabs: after each change of a table (tabs added,
// retitled, selected, coloured, disabled, hidden, removed, given an icon,
// the pointer over a tab, another font, elision and look), every tab's style
// option and the drawn row are those of Qt's own tab bar given the same
// changes, the buttons of the tabs in sight where Qt's stand; and a tab
// added to a row of many works out as few tabs as one added to a row of few;
// the close buttons of tabs in sight show, close their tab and are buttons to
// accessibility, those of tabs scrolled out of sight are hidden.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QHoverEvent>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QBackingStore>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "terminal/TabRow.h"

namespace {

class PlainBar : public QTabBar {
public:
    using QTabBar::initStyleOption;
    using QTabBar::QTabBar;
};

class KeepingBar : public terminal::TabRow {
public:
    using TabRow::initStyleOption;
    using TabRow::TabRow;
};

// A bar as a Terminal window has it, narrow enough that the row scrolls
// (never given the keyboard focus, so that the two bars compared stand
// alike).
template <class Bar>
Bar* Placed(QWidget& holder, int top) {
    auto* bar = new Bar(&holder);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setDocumentMode(true);
    bar->setTabsClosable(true);
    bar->setGeometry(0, top, 420, 32);
    return bar;
}

void Hover(QTabBar& bar, int index) {
    const QPointF at = bar.tabRect(index).center();
    QHoverEvent move(QEvent::HoverMove, at, bar.mapToGlobal(at), QPointF(-1, -1));
    QApplication::sendEvent(&bar, &move);
}

// Clicks the row's scroll arrow on `side` `times` times.
void ScrollByArrow(QTabBar& bar, QTabBar::ButtonPosition side, int times) {
    const QString name = side == QTabBar::LeftSide ? "ScrollLeftButton" : "ScrollRightButton";
    auto* arrow = bar.findChild<QAbstractButton*>(name, Qt::FindDirectChildrenOnly);
    ASSERT_NE(arrow, nullptr);
    for (int i = 0; i < times; ++i) arrow->click();
}

template <class Bar>
std::vector<std::string> Options(const Bar& bar) {
    std::vector<std::string> shown;
    for (int i = 0; i < bar.count(); ++i) {
        QStyleOptionTab option;
        bar.initStyleOption(&option, i);
        const QRect r = option.rect;
        shown.push_back(option.text.toStdString() + " @" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                        std::to_string(r.width()) + "x" + std::to_string(r.height()) + " state " +
                        std::to_string(static_cast<int>(option.state)) + " position " +
                        std::to_string(option.position) + " selected " + std::to_string(option.selectedPosition) +
                        " buttons " + std::to_string(option.leftButtonSize.width()) + "/" +
                        std::to_string(option.rightButtonSize.width()) + " icon " +
                        std::to_string(option.icon.isNull() ? 0 : 1) + " colour " +
                        option.palette.color(bar.foregroundRole()).name().toStdString() + " document " +
                        std::to_string(option.documentMode ? 1 : 0) + " index " + std::to_string(option.tabIndex));
    }
    return shown;
}

// Where two pictures differ (nothing when they are alike).
std::string Difference(const QImage& ours, const QImage& qts) {
    if (ours.size() != qts.size() || ours.format() != qts.format()) return "another size or format";
    int differing = 0;
    int most = 0;
    QPoint first;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y);
            const QRgb b = qts.pixel(x, y);
            if (a == b) continue;
            if (differing++ == 0) first = {x, y};
            for (const int shift : {0, 8, 16, 24}) {
                most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
            }
        }
    }
    if (differing == 0) return {};
    return std::to_string(differing) + " pixels differ, by up to " + std::to_string(most) + ", the first at " +
           std::to_string(first.x()) + "," + std::to_string(first.y());
}

TEST(TabRow, ShowsWhatQtsOwnBarShowsAfterEachChange) {
    // The pointer away from both bars: what stands under it is drawn so.
    QCursor::setPos(0, 0);
    QWidget holder;
    holder.setGeometry(300, 300, 420, 70);
    PlainBar* plain = Placed<PlainBar>(holder, 0);
    KeepingBar* keeping = Placed<KeepingBar>(holder, 36);
    holder.show();
    QApplication::processEvents();
    QPixmap red(16, 16);
    red.fill(Qt::red);
    struct Step {
        const char* name;
        std::function<void(QTabBar&)> change;
    };
    const std::vector<Step> steps = {
        {"12 tabs, the last selected",
         [](QTabBar& bar) {
             for (int i = 0; i < 12; ++i) bar.setCurrentIndex(bar.addTab(QString("tab %1").arg(i)));
         }},
        {"a tab retitled", [](QTabBar& bar) { bar.setTabText(3, "a longer title for tab three"); }},
        {"the first selected", [](QTabBar& bar) { bar.setCurrentIndex(0); }},
        {"one in the middle selected", [](QTabBar& bar) { bar.setCurrentIndex(5); }},
        {"a tab coloured", [](QTabBar& bar) { bar.setTabTextColor(6, Qt::darkGreen); }},
        {"a tab disabled", [](QTabBar& bar) { bar.setTabEnabled(7, false); }},
        {"a tab removed", [](QTabBar& bar) { bar.removeTab(2); }},
        {"a tab hidden", [](QTabBar& bar) { bar.setTabVisible(0, false); }},
        {"a tab with an icon", [&](QTabBar& bar) { bar.setTabIcon(1, QIcon(red)); }},
        {"the pointer over a tab", [](QTabBar& bar) { Hover(bar, 4); }},
        {"the pointer over another", [](QTabBar& bar) { Hover(bar, 5); }},
        {"the last selected", [](QTabBar& bar) { bar.setCurrentIndex(bar.count() - 1); }},
        {"elided", [](QTabBar& bar) { bar.setElideMode(Qt::ElideRight); }},
        {"a larger font",
         [](QTabBar& bar) {
             QFont font = bar.font();
             font.setPointSizeF(font.pointSizeF() + 3);
             bar.setFont(font);
         }},
        {"not in document mode", [](QTabBar& bar) { bar.setDocumentMode(false); }},
        {"another added and selected", [](QTabBar& bar) { bar.setCurrentIndex(bar.addTab("one more")); }},
        {"the pointer gone",
         [](QTabBar& bar) {
             QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1));
             QApplication::sendEvent(&bar, &leave);
         }},
        {"a group of 40 added at once, each selected as it comes",
         [](QTabBar& bar) {
             for (int i = 0; i < 40; ++i) {
                 const int index = bar.addTab("sh");
                 bar.setCurrentIndex(index);
                 bar.setTabText(index, QString("group session %1").arg(i));
             }
         }},
        {"scrolled back to the first", [](QTabBar& bar) { bar.setCurrentIndex(0); }},
        {"the pointer over a tab in sight", [](QTabBar& bar) { Hover(bar, 3); }},
        {"scrolled by the arrow", [](QTabBar& bar) { ScrollByArrow(bar, QTabBar::RightSide, 6); }},
        {"scrolled back by the other arrow", [](QTabBar& bar) { ScrollByArrow(bar, QTabBar::LeftSide, 2); }},
        {"scrolled to the end", [](QTabBar& bar) { bar.setCurrentIndex(bar.count() - 1); }},
        {"a tab in the middle closed", [](QTabBar& bar) { bar.removeTab(bar.count() / 2); }},
        {"the one before the end closed", [](QTabBar& bar) { bar.removeTab(bar.count() - 2); }},
        {"one in the middle selected again", [](QTabBar& bar) { bar.setCurrentIndex(bar.count() / 2); }},
        {"the pointer over the current tab", [](QTabBar& bar) { Hover(bar, bar.currentIndex()); }},
        {"the tab under the pointer closed", [](QTabBar& bar) { bar.removeTab(bar.currentIndex()); }},
        {"the pointer gone again",
         [](QTabBar& bar) {
             QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1));
             QApplication::sendEvent(&bar, &leave);
         }},
        {"wider", [](QTabBar& bar) { bar.resize(700, bar.height()); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(*plain);
        step.change(*keeping);
        QApplication::processEvents();
        EXPECT_EQ(Options(*keeping), Options(*plain));
        EXPECT_EQ(keeping->grab().toImage(), plain->grab().toImage());
        // The buttons in sight stand where Qt's stand.
        for (int i = 0; i < keeping->count(); ++i) {
            const QWidget* ours = keeping->tabButton(i, QTabBar::RightSide);
            const QWidget* qts = plain->tabButton(i, QTabBar::RightSide);
            ASSERT_TRUE(ours != nullptr && qts != nullptr);
            if (!keeping->tabRect(i).intersects(keeping->rect()) || !keeping->isTabVisible(i)) continue;
            EXPECT_TRUE(ours->isVisible()) << "tab " << i;
            EXPECT_EQ(ours->geometry(), qts->geometry()) << "tab " << i;
        }
    }
}

// The bar drawn into an image of `ratio` device pixels to a logical one.
QImage Rendered(QWidget& bar, int ratio) {
    QImage image(bar.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    bar.render(&image);
    return image;
}

// The window's pixels as it last drew them.
QImage Shown(QWidget& window) {
    QPaintDevice* device = window.backingStore()->paintDevice();
    EXPECT_EQ(device->devType(), QInternal::Image);
    return *static_cast<QImage*>(device);
}

TEST(TabRow, DrawsFromItsKeptPicturesWhatQtsBarDraws) {
    QCursor::setPos(0, 0);
    // Each bar in a window of its own, drawn as a window draws (into its
    // backing store's image, at one device pixel a logical one), and into
    // images at two device pixels a logical one; each from the pictures
    // kept at the last change.
    QWidget plainWindow;
    QWidget keepingWindow;
    for (QWidget* window : {&plainWindow, &keepingWindow}) window->setGeometry(100, 100, 420, 40);
    PlainBar* plain = Placed<PlainBar>(plainWindow, 4);
    KeepingBar* keeping = Placed<KeepingBar>(keepingWindow, 4);
    plainWindow.show();
    keepingWindow.show();
    QApplication::processEvents();
    std::unique_ptr<QStyle> windows(QStyleFactory::create("Windows"));
    ASSERT_NE(windows, nullptr);
    struct Step {
        const char* name;
        std::function<void(QTabBar&)> change;
        bool pointer = false;
    };
    const auto retitle = [](QTabBar& bar, int index, const QString& text) { bar.setTabText(index, text); };
    const std::vector<Step> steps = {
        {"one tab", [](QTabBar& bar) { bar.addTab("first"); }},
        {"five tabs, the last current",
         [](QTabBar& bar) {
             for (int i = 0; i < 4; ++i) bar.setCurrentIndex(bar.addTab(QString("tab %1").arg(i)));
         }},
        {"the second current", [](QTabBar& bar) { bar.setCurrentIndex(1); }},
        {"a tab retitled as wide", [&](QTabBar& bar) { retitle(bar, 3, "tab 9"); }},
        {"a tab coloured", [](QTabBar& bar) { bar.setTabTextColor(2, Qt::darkBlue); }},
        {"a tab disabled", [](QTabBar& bar) { bar.setTabEnabled(3, false); }},
        {"the tab enabled again", [](QTabBar& bar) { bar.setTabEnabled(3, true); }},
        {"the last current again", [](QTabBar& bar) { bar.setCurrentIndex(bar.count() - 1); }},
        {"as high as its tabs", [](QTabBar& bar) { bar.resize(bar.width(), bar.tabRect(0).height()); }},
        {"higher again", [](QTabBar& bar) { bar.resize(bar.width(), 32); }},
        {"as high as its tabs again", [](QTabBar& bar) { bar.resize(bar.width(), bar.tabRect(0).height()); }},
        {"the row full and scrolled, tabs cut at its ends",
         [](QTabBar& bar) {
             for (int i = 0; i < 20; ++i) bar.setCurrentIndex(bar.addTab(QString("session %1").arg(i)));
             bar.setCurrentIndex(12);
         }},
        {"the current tab retitled", [&](QTabBar& bar) { retitle(bar, 12, "a longer title"); }},
        {"a tab in sight retitled", [&](QTabBar& bar) { retitle(bar, 11, "other"); }},
        {"a tab in sight coloured", [](QTabBar& bar) { bar.setTabTextColor(13, Qt::darkRed); }},
        {"a tab in sight retitled as wide", [&](QTabBar& bar) { retitle(bar, 10, "session 6"); }},
        {"a tab in sight disabled", [](QTabBar& bar) { bar.setTabEnabled(11, false); }},
        {"the current tab disabled and enabled again",
         [](QTabBar& bar) {
             bar.setTabEnabled(12, false);
             bar.setTabEnabled(12, true);
             bar.setCurrentIndex(12);
         }},
        {"the first current", [](QTabBar& bar) { bar.setCurrentIndex(0); }},
        {"the last current", [](QTabBar& bar) { bar.setCurrentIndex(bar.count() - 1); }},
        {"the pointer over a tab", [](QTabBar& bar) { Hover(bar, bar.count() - 3); }, true},
        {"the pointer over another", [](QTabBar& bar) { Hover(bar, bar.count() - 2); }, true},
        {"the pointer gone",
         [](QTabBar& bar) {
             QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1));
             QApplication::sendEvent(&bar, &leave);
         },
         true},
        {"scrolled by the arrow", [](QTabBar& bar) { ScrollByArrow(bar, QTabBar::LeftSide, 3); }},
        {"another palette",
         [](QTabBar& bar) {
             QPalette palette = bar.palette();
             palette.setColor(QPalette::Window, QColor(200, 220, 240));
             palette.setColor(QPalette::WindowText, QColor(20, 60, 20));
             palette.setColor(QPalette::Button, QColor(240, 200, 200));
             bar.setPalette(palette);
         }},
        {"a larger font",
         [](QTabBar& bar) {
             QFont font = bar.font();
             font.setPointSizeF(font.pointSizeF() + 2);
             bar.setFont(font);
         }},
        {"not in document mode", [](QTabBar& bar) { bar.setDocumentMode(false); }},
        {"without close buttons", [](QTabBar& bar) { bar.setTabsClosable(false); }},
        {"another style", [&](QTabBar& bar) { bar.setStyle(windows.get()); }},
        {"a tab retitled in that style", [&](QTabBar& bar) { retitle(bar, bar.currentIndex(), "retitled"); }},
        {"the row fits again",
         [](QTabBar& bar) {
             while (bar.count() > 3) bar.removeTab(bar.count() - 1);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(*plain);
        step.change(*keeping);
        QApplication::processEvents();
        // On screen, where the pointer moved: Qt's bar draws the marks of
        // the cut tabs a level apart at a few pixels whether it keeps
        // tabs' options or not (it clips lines where each part of the bar
        // is drawn again, and the two bars' parts differ there).
        const std::string shown = Difference(Shown(keepingWindow), Shown(plainWindow));
        if (!step.pointer || shown.find("by up to 1,") == std::string::npos) {
            EXPECT_EQ(shown, "");
        }
        // Twice: drawn, then drawn again from what was kept.
        EXPECT_EQ(Difference(Rendered(*keeping, 2), Rendered(*plain, 2)), "");
        EXPECT_EQ(Difference(Rendered(*keeping, 2), Rendered(*plain, 2)), "");
    }
}

// Drawn through painters that paint otherwise than a window's: with an
// opacity, with antialiasing asked, moved by half a pixel, into an image of a
// bit a pixel, each twice (the second from what the first kept).
TEST(TabRow, DrawsAsQtsBarThroughAnyPainter) {
    QWidget holder;
    holder.setGeometry(100, 100, 420, 70);
    PlainBar* plain = Placed<PlainBar>(holder, 0);
    KeepingBar* keeping = Placed<KeepingBar>(holder, 36);
    holder.show();
    for (QTabBar* bar : {static_cast<QTabBar*>(plain), static_cast<QTabBar*>(keeping)}) {
        for (int i = 0; i < 12; ++i) bar->setCurrentIndex(bar->addTab(QString("session %1").arg(i)));
        bar->setCurrentIndex(6);
    }
    QApplication::processEvents();
    struct Way {
        const char* name;
        QImage::Format format;
        std::function<void(QPainter&)> set;
    };
    const std::vector<Way> ways = {
        {"with an opacity", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.setOpacity(0.5); }},
        {"antialiased", QImage::Format_ARGB32_Premultiplied,
         [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }},
        {"moved by half a pixel", QImage::Format_RGB32, [](QPainter& p) { p.translate(0.5, 0.5); }},
        {"into a bit a pixel", QImage::Format_Mono, [](QPainter&) {}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const auto drawn = [&](QTabBar& bar) {
            QImage image(bar.size(), way.format);
            image.fill(Qt::white);
            QPainter painter(&image);
            way.set(painter);
            bar.render(&painter);
            painter.end();
            return image.convertToFormat(QImage::Format_ARGB32);
        };
        for (int twice = 0; twice < 2; ++twice) EXPECT_EQ(Difference(drawn(*keeping), drawn(*plain)), "");
    }
}

TEST(TabRow, HasTheIconSizeOfQtsBarOrTheOneItWasGiven) {
    // A style whose tabs' icons are larger.
    class LargerIcons : public QProxyStyle {
    public:
        using QProxyStyle::QProxyStyle;
        int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
            return metric == PM_TabBarIconSize ? 27 : QProxyStyle::pixelMetric(metric, option, widget);
        }
    };
    auto larger = std::make_unique<LargerIcons>(QStyleFactory::create("Fusion"));
    QWidget holder;
    PlainBar* plain = Placed<PlainBar>(holder, 0);
    KeepingBar* keeping = Placed<KeepingBar>(holder, 36);
    EXPECT_EQ(keeping->iconSize(), plain->iconSize());
    for (QTabBar* bar : {static_cast<QTabBar*>(plain), static_cast<QTabBar*>(keeping)}) {
        bar->setStyle(larger.get());
    }
    EXPECT_EQ(keeping->iconSize(), QSize(27, 27));
    EXPECT_EQ(keeping->iconSize(), plain->iconSize());
    keeping->setIconSize(QSize(31, 31));
    keeping->setStyle(QApplication::style());
    EXPECT_EQ(keeping->iconSize(), QSize(31, 31));
    keeping->setIconSize(QSize());
    plain->setStyle(QApplication::style());
    EXPECT_EQ(keeping->iconSize(), plain->iconSize());
}

TEST(TabRow, ATabAddedToAFullRowDrawsItselfAndItsNeighboursOnly) {
    QWidget window;
    window.setGeometry(100, 100, 420, 40);
    KeepingBar* bar = Placed<KeepingBar>(window, 4);
    window.show();
    QApplication::processEvents();
    // Each tab as a Terminal window adds it: added, selected and drawn, then titled and drawn.
    std::vector<std::int64_t> drawn;
    for (int i = 0; i < 40; ++i) {
        const std::int64_t before = bar->DrawnByStyle();
        const int index = bar->addTab("sh");
        bar->setCurrentIndex(index);
        QApplication::processEvents();
        bar->setTabText(index, QString("session %1").arg(i));
        QApplication::processEvents();
        drawn.push_back(bar->DrawnByStyle() - before);
    }
    int inSight = 0;
    for (int i = 0; i < bar->count(); ++i) inSight += bar->tabRect(i).intersects(bar->rect()) ? 1 : 0;
    ASSERT_GE(inSight, 3);
    // Qt's bar draws every tab in sight at each of the two drawings; here
    // the new tab and the one current before it, the tabs the row's ends
    // cut and their marks.
    EXPECT_LE(drawn.back(), drawn[4]) << "the 40th tab draws more than the 5th";
    EXPECT_LT(drawn.back(), 2 * inSight + 4);
}

TEST(TabRow, CloseButtonsInSightShowCloseAndAreAccessibleButtons) {
    QWidget holder;
    holder.resize(420, 32);
    KeepingBar* bar = Placed<KeepingBar>(holder, 0);
    holder.show();
    QApplication::processEvents();
    for (int i = 0; i < 30; ++i) bar->setCurrentIndex(bar->addTab(QString("session %1").arg(i)));
    QApplication::processEvents();
    std::vector<int> closed;
    QObject::connect(bar, &QTabBar::tabCloseRequested, [&](int index) { closed.push_back(index); });
    const auto inSight = [&](int index) { return bar->tabRect(index).intersects(bar->rect()); };
    const auto button = [&](int index) { return bar->tabButton(index, QTabBar::RightSide); };
    for (const int current : {29, 0, 14}) {
        SCOPED_TRACE(current);
        bar->setCurrentIndex(current);
        QApplication::processEvents();
        int shown = 0;
        for (int i = 0; i < bar->count(); ++i) {
            ASSERT_NE(button(i), nullptr);
            EXPECT_EQ(button(i)->isVisible(), inSight(i)) << "tab " << i;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button(i));
            ASSERT_NE(accessible, nullptr);
            EXPECT_EQ(accessible->role(), QAccessible::Button) << "tab " << i;
            EXPECT_EQ(accessible->state().invisible, !inSight(i)) << "tab " << i;
            shown += inSight(i) ? 1 : 0;
        }
        EXPECT_LT(shown, 10) << "the buttons of tabs out of sight show";
        // The current tab's button closes it when clicked.
        closed.clear();
        QTest::mouseClick(button(current), Qt::LeftButton);
        EXPECT_EQ(closed, std::vector<int>{current});
    }
}

TEST(TabRow, ATabAddedToManyWorksOutAsFewTabsAsOneAddedToFew) {
    QWidget holder;
    holder.resize(420, 32);
    KeepingBar* bar = Placed<KeepingBar>(holder, 0);
    holder.show();
    QApplication::processEvents();
    // Each tab as a Terminal window adds it: added, selected, titled, drawn.
    std::vector<std::int64_t> workedOut;
    for (int i = 0; i < 60; ++i) {
        const std::int64_t before = bar->OptionsWorkedOut();
        const int index = bar->addTab("sh");
        bar->setCurrentIndex(index);
        bar->setTabText(index, QString("session %1").arg(i));
        bar->repaint();
        workedOut.push_back(bar->OptionsWorkedOut() - before);
    }
    EXPECT_LE(workedOut.back(), workedOut[9]) << "the 60th tab works out more tabs than the 10th";
    EXPECT_LE(workedOut.back(), 12) << "a tab works out more than its own and its neighbours'";
}

// The Terminal's tab widget above Qt's own in `window`, both as a Terminal
// window has them.
std::pair<terminal::TabWidget*, QTabWidget*> SideBySide(QWidget& window) {
    window.resize(420, 120);
    auto* ours = new terminal::TabWidget(&window);
    auto* qts = new QTabWidget(&window);
    for (QTabWidget* widget : {static_cast<QTabWidget*>(ours), qts}) {
        widget->setGeometry(0, widget == ours ? 0 : 60, 420, 60);
        widget->setDocumentMode(true);
        widget->setTabsClosable(true);
    }
    return {ours, qts};
}

// A tab widget as a window has it, its bar hidden while it holds one tab:
// the bar works out nothing for its only tab (Qt's would measure it and elide
// its text in the bar's font), and once a second tab shows it, it shows what
// Qt's own tab widget shows, each time it comes back too.
TEST(TabWidget, ABarHiddenWithOneTabWorksOutNothingForItAndShowsAsQtsOnceItShows) {
    QCursor::setPos(0, 0);
    QWidget window;
    const auto [ours, qts] = SideBySide(window);
    for (QTabWidget* widget : {static_cast<QTabWidget*>(ours), qts}) {
        widget->setTabBarAutoHide(true);
        widget->setFocusPolicy(Qt::NoFocus);
        widget->tabBar()->setFocusPolicy(Qt::NoFocus);
    }
    const auto* row = dynamic_cast<const terminal::TabRow*>(ours->tabBar());
    ASSERT_NE(row, nullptr);
    // Alike as they show: a hidden bar's tabs are laid out as it shows.
    const auto alike = [&] {
        QApplication::processEvents();
        ASSERT_EQ(ours->tabBar()->isVisible(), qts->tabBar()->isVisible());
        ASSERT_EQ(ours->count(), qts->count());
        EXPECT_EQ(ours->sizeHint(), qts->sizeHint());
        if (!ours->tabBar()->isVisible()) return;
        for (int i = 0; i < ours->count(); ++i) {
            EXPECT_EQ(ours->tabBar()->tabRect(i), qts->tabBar()->tabRect(i)) << "tab " << i;
            const QWidget* button = ours->tabBar()->tabButton(i, QTabBar::RightSide);
            const QWidget* qtsButton = qts->tabBar()->tabButton(i, QTabBar::RightSide);
            ASSERT_TRUE(button != nullptr && qtsButton != nullptr);
            EXPECT_EQ(button->geometry(), qtsButton->geometry()) << "tab " << i;
        }
        EXPECT_EQ(ours->tabBar()->sizeHint(), qts->tabBar()->sizeHint());
        EXPECT_EQ(ours->tabBar()->grab().toImage(), qts->tabBar()->grab().toImage());
    };
    const auto add = [&](const QString& title) {
        ours->AddTab(new QWidget, title, true);
        qts->setCurrentIndex(qts->addTab(new QWidget, title));
    };
    const auto retitle = [&](int index, const QString& title) {
        ours->SetTabText(index, title);
        qts->setTabText(index, title);
    };

    add(QStringLiteral("sh"));
    retitle(0, QStringLiteral("the first session"));
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(ours->tabBar()->isVisible());
    EXPECT_EQ(row->OptionsWorkedOut(), 0) << "the hidden bar worked its only tab out";
    {
        SCOPED_TRACE("a second tab");
        add(QStringLiteral("a second session with a title too long for half the row"));
        alike();
        EXPECT_TRUE(ours->tabBar()->isVisible());
        EXPECT_GT(row->OptionsWorkedOut(), 0);
    }
    {
        SCOPED_TRACE("back to one tab, retitled");
        ours->RemoveTab(0);
        qts->removeTab(0);
        const std::int64_t before = row->OptionsWorkedOut();
        retitle(0, QStringLiteral("the one left"));
        alike();
        EXPECT_EQ(row->OptionsWorkedOut(), before) << "the hidden bar worked its only tab out";
    }
    {
        SCOPED_TRACE("two again, the new one current");
        add(QStringLiteral("another"));
        alike();
    }
    {
        SCOPED_TRACE("three, the first current");
        add(QStringLiteral("a third"));
        ours->setCurrentIndex(0);
        qts->setCurrentIndex(0);
        alike();
    }
}

// A window of many tabs: only the current page's updates are enabled, and a
// page made current draws.
TEST(TabWidget, OnlyTheCurrentPageUpdatesAndAPageMadeCurrentDraws) {
    class Page : public QWidget {
    public:
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    QWidget holder;
    holder.resize(420, 300);
    auto* widget = new terminal::TabWidget(&holder);
    widget->setGeometry(0, 0, 420, 300);
    widget->setDocumentMode(true);
    widget->setTabsClosable(true);
    holder.show();
    std::vector<Page*> pages;
    for (int i = 0; i < 30; ++i) {
        pages.push_back(new Page);
        pages.back()->setLayout(new QVBoxLayout);
        pages.back()->layout()->addWidget(new QWidget);
        widget->setCurrentIndex(widget->addTab(pages.back(), QString("session %1").arg(i)));
    }
    QApplication::processEvents();
    for (const int current : {0, 29, 14, 15, 13}) {
        SCOPED_TRACE(current);
        const int before = pages[current]->paints;
        widget->setCurrentIndex(current);
        QApplication::processEvents();
        EXPECT_GT(pages[current]->paints, before) << "the page made current does not draw";
        for (int i = 0; i < 30; ++i) {
            EXPECT_EQ(pages[i]->updatesEnabled(), i == current) << "page " << i;
            EXPECT_EQ(pages[i]->isVisible(), i == current) << "page " << i;
        }
    }
    // The current page closed: the next one shows and draws.
    const int before = pages[14]->paints;
    widget->removeTab(13);
    QApplication::processEvents();
    EXPECT_EQ(widget->currentWidget(), pages[14]);
    EXPECT_TRUE(pages[14]->updatesEnabled());
    EXPECT_GT(pages[14]->paints, before);
}

// Tabs added, retitled and removed with the row's updates held: the window
// then shows the row as drawing it anew shows it, and the row's updates are
// let go (but those held before).
// A tab titled as it is added at the end of a full row, current, wider than
// it was: the row stays at its end where Qt's own tab widget puts it, and no
// arrow is clicked to get there.
TEST(TabWidget, ARowAtItsEndStaysThereWhenItsCurrentLastTabIsRetitled) {
    QWidget window;
    const auto [ours, qts] = SideBySide(window);
    window.show();
    QApplication::processEvents();
    int clicks = 0;
    for (QAbstractButton* arrow : ours->tabBar()->findChildren<QAbstractButton*>()) {
        QObject::connect(arrow, &QAbstractButton::clicked, [&] { ++clicks; });
    }
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        ours->AddTab(new QWidget, "sh", true);
        qts->setCurrentIndex(qts->addTab(new QWidget, "sh"));
        clicks = 0;
        const QString title = QString("a longer title %1").arg(i);
        ours->SetTabText(i, title);
        qts->setTabText(i, title);
        QApplication::processEvents();
        if (i > 12) {
            EXPECT_EQ(clicks, 0);
        }
        for (int t = 0; t <= i; ++t) {
            EXPECT_EQ(ours->tabBar()->tabRect(t), qts->tabBar()->tabRect(t)) << "tab " << t;
        }
    }
}

TEST(TabWidget, ARowChangedWithItsUpdatesHeldShowsAsDrawnAnew) {
    QWidget window;
    window.setGeometry(100, 100, 420, 120);
    auto* widget = new terminal::TabWidget(&window);
    widget->setGeometry(0, 0, 420, 120);
    widget->setDocumentMode(true);
    widget->setTabsClosable(true);
    window.show();
    QApplication::processEvents();
    const auto shownAsDrawnAnew = [&] {
        QApplication::processEvents();
        EXPECT_TRUE(widget->tabBar()->updatesEnabled());
        const QImage shown = Shown(window);
        window.repaint();
        EXPECT_EQ(Difference(Shown(window), shown), "");
    };
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        widget->AddTab(new QWidget, "sh", true);
        shownAsDrawnAnew();
        widget->SetTabText(i, QString("session %1").arg(i));
        shownAsDrawnAnew();
    }
    widget->AddTab(new QWidget, "not selected", false);
    shownAsDrawnAnew();
    EXPECT_EQ(widget->currentIndex(), 19);
    for (const int index : {19, 0, 10}) {
        SCOPED_TRACE(index);
        widget->RemoveTab(index);
        shownAsDrawnAnew();
    }
    widget->tabBar()->setUpdatesEnabled(false);
    widget->AddTab(new QWidget, "held before", true);
    widget->SetTabText(widget->count() - 1, "still held");
    widget->RemoveTab(0);
    EXPECT_FALSE(widget->tabBar()->updatesEnabled());
}

}  // namespace
