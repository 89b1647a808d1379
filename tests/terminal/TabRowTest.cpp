// The Terminal's row of tabs: after each change of a table (tabs added,
// retitled, selected, coloured, disabled, hidden, removed, given an icon,
// the pointer over a tab, another font, elision and look), every tab's style
// option and the drawn row are those of Qt's own tab bar given the same
// changes; and a tab added to a row of many works out as few tabs as one
// added to a row of few.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QHoverEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QWidget>

#include <functional>
#include <string>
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
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(*plain);
        step.change(*keeping);
        QApplication::processEvents();
        EXPECT_EQ(Options(*keeping), Options(*plain));
        EXPECT_EQ(keeping->grab().toImage(), plain->grab().toImage());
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

}  // namespace
