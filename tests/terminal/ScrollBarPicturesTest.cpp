// The Terminal's scroll bars drawn from kept pictures: after each change of a
// table (range, value, page, size, the pointer over a part, a part pressed,
// disabled, a dark scroll area, another font, horizontal), a kept bar shows
// the pixels of Qt's own bar given the same changes; and bars of one look
// share one picture.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QHoverEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>

#include <functional>
#include <vector>

#include "terminal/ScrollBarPictures.h"

namespace {

// Adds nothing but the inherited constructors. With no content of its own, an area differs from
// another only in what its bars draw.
class Area : public QAbstractScrollArea {
public:
    using QAbstractScrollArea::QAbstractScrollArea;
};

// Builds both sides of the comparison the same way, so that the kept pictures are the only
// difference between them. The holder is the Qt parent and deletes the area; the returned pointer
// must not be used after the holder is gone.
Area* Placed(QWidget& holder, int left, bool kept) {
    auto* area = new Area(&holder);
    area->setFrameStyle(QFrame::NoFrame);
    // The bars must stay visible while the range is still 0 to 0; under the default policy they
    // would be hidden and there would be nothing to compare.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (kept) {
        terminal::KeepScrollBarPictures(area->verticalScrollBar());
        terminal::KeepScrollBarPictures(area->horizontalScrollBar());
    }
    area->setGeometry(left, 0, 200, 400);
    return area;
}

// Asks the bar's style where the slider is now, in the bar's own coordinates. The option is filled
// by hand because QScrollBar's own initStyleOption is protected. The answer goes stale once value,
// range, page or size changes, so callers ask again for each event.
QPoint SliderCentre(QScrollBar& bar) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.pageStep = bar.pageStep();
    option.singleStep = bar.singleStep();
    option.subControls = QStyle::SC_All;
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar).center();
}

// Sends the event straight to the bar, so that two bars can both be hovered although there is one
// real pointer. sendEvent returns after delivery, which lets the event live on the stack.
void Hover(QScrollBar& bar, QPoint at) {
    QHoverEvent move(QEvent::HoverMove, at, bar.mapToGlobal(at), QPointF(-1, -1));
    QApplication::sendEvent(&bar, &move);
}

void Press(QScrollBar& bar, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, bar.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&bar, &press);
}

void Release(QScrollBar& bar, QPoint at) {
    // The last button argument is what is still held after the event, hence NoButton here, where a
    // press has LeftButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&bar, &release);
}

TEST(ScrollBarPictures, ShowWhatQtsOwnBarsShowAfterEachChange) {
    // Keeps the real pointer away from the holder, which stands at 200, 200, so that hover comes
    // only from the events sent below.
    QCursor::setPos(0, 0);
    QWidget holder;
    holder.setGeometry(200, 200, 420, 400);
    Area* plain = Placed(holder, 0, false);
    Area* kept = Placed(holder, 210, true);
    holder.show();
    QApplication::processEvents();
    struct Step {
        const char* name;
        std::function<void(Area&)> change;
    };
    // The steps build on each other and their order matters: the press finds the slider in the
    // middle because the value was set to 250 before, and the release ends that press.
    const std::vector<Step> steps = {
        {"nothing to scroll", [](Area&) {}},
        {"a scrollback", [](Area& area) { area.verticalScrollBar()->setRange(0, 500); }},
        {"a page of 24",
         [](Area& area) {
             // Range 0 to 500 with a page of 24 stands for 524 units with 24 in view, so the
             // slider becomes short.
             area.verticalScrollBar()->setPageStep(24);
             area.horizontalScrollBar()->setRange(0, 40);
         }},
        {"at the end", [](Area& area) { area.verticalScrollBar()->setValue(500); }},
        {"in the middle", [](Area& area) { area.verticalScrollBar()->setValue(250); }},
        {"the pointer over the slider",
         [](Area& area) { Hover(*area.verticalScrollBar(), SliderCentre(*area.verticalScrollBar())); }},
        {"the slider pressed",
         [](Area& area) { Press(*area.verticalScrollBar(), SliderCentre(*area.verticalScrollBar())); }},
        {"the slider let go",
         [](Area& area) { Release(*area.verticalScrollBar(), SliderCentre(*area.verticalScrollBar())); }},
        {"the pointer over the arrow", [](Area& area) { Hover(*area.verticalScrollBar(), QPoint(5, 5)); }},
        {"the pointer gone", [](Area& area) { Hover(*area.verticalScrollBar(), QPoint(-50, -50)); }},
        {"disabled", [](Area& area) { area.verticalScrollBar()->setEnabled(false); }},
        {"enabled", [](Area& area) { area.verticalScrollBar()->setEnabled(true); }},
        {"a dark scroll area",
         [](Area& area) {
             QPalette palette = area.palette();
             palette.setColor(QPalette::Base, Qt::black);
             area.setPalette(palette);
         }},
        {"another palette",
         [](Area& area) {
             // Only the vertical bar gets this colour, so the two bars of one area now differ in
             // palette. Starting from the bar's current palette keeps the black base it inherited.
             QPalette palette = area.verticalScrollBar()->palette();
             palette.setColor(QPalette::Button, QColor(200, 120, 60));
             area.verticalScrollBar()->setPalette(palette);
         }},
        {"a larger font",
         [](Area& area) {
             QFont font = area.font();
             font.setPointSizeF(font.pointSizeF() + 4);
             area.setFont(font);
         }},
        {"taller", [](Area& area) { area.resize(200, 460); }},
        {"right to left", [](Area& area) { area.setLayoutDirection(Qt::RightToLeft); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(*plain);
        step.change(*kept);
        QApplication::processEvents();
        // Read before the grabs, so that the check after the loop counts what this step's grabs
        // drew. Equal pixels alone would not prove that a kept picture was used.
        const std::int64_t shown = terminal::ScrollBarPicturesShown();
        for (const auto& [ours, qts] : {std::pair{kept->verticalScrollBar(), plain->verticalScrollBar()},
                                        std::pair{kept->horizontalScrollBar(), plain->horizontalScrollBar()}}) {
            EXPECT_EQ(ours->grab().toImage(), qts->grab().toImage());
            // As the window draws it: into the window's picture, where it stands.
            const QImage window = holder.grab().toImage();
            // The bars stand at different places in the holder, the areas being 210 pixels apart,
            // so each is cut out at its own mapped position.
            const QRect at(ours->mapTo(&holder, QPoint(0, 0)), ours->size());
            const QRect qtsAt(qts->mapTo(&holder, QPoint(0, 0)), qts->size());
            EXPECT_EQ(window.copy(at), window.copy(qtsAt));
        }
        EXPECT_GT(terminal::ScrollBarPicturesShown(), shown) << "the kept bars drew no kept picture";
    }
}

// Compares differences of the two counters, never their totals, since other tests in the process
// may have raised them already.
TEST(ScrollBarPictures, BarsOfOneLookShareOnePicture) {
    QWidget holder;
    holder.setGeometry(200, 200, 900, 400);
    std::vector<Area*> areas;
    for (int i = 0; i < 4; ++i) {
        areas.push_back(Placed(holder, i * 210, true));
        areas.back()->verticalScrollBar()->setRange(0, 123);
    }
    holder.show();
    QApplication::processEvents();
    // Every bar has been painted once before the counters are read, so the shared picture for
    // range 0 to 123 at value 0 exists by then.
    holder.repaint();
    const std::int64_t before = terminal::ScrollBarPicturesDrawn();
    const std::int64_t shownBefore = terminal::ScrollBarPicturesShown();
    // repaint paints at once, without the event loop, so the counters are up to date on the next
    // line: four bars, four pictures shown, none newly drawn.
    for (Area* area : areas) area->verticalScrollBar()->repaint();
    EXPECT_EQ(terminal::ScrollBarPicturesDrawn(), before) << "a bar of a look already drawn is drawn again";
    EXPECT_EQ(terminal::ScrollBarPicturesShown(), shownBefore + 4) << "a bar is not drawn from its kept picture";
    // Moving two bars to 50 gives one look not seen before: the first repaint draws its picture,
    // and the second finds it there, so the count rises by one.
    areas[1]->verticalScrollBar()->setValue(50);
    areas[2]->verticalScrollBar()->setValue(50);
    areas[1]->verticalScrollBar()->repaint();
    areas[2]->verticalScrollBar()->repaint();
    EXPECT_EQ(terminal::ScrollBarPicturesDrawn(), before + 1) << "two bars of one new look draw it twice";
}

}  // namespace
