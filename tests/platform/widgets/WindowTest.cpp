#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/FrameworkTesting.h"
#include "common/GrowthFrames.h"
#include "common/Testing.h"
#include "platform/widgets/App.h"
#include "platform/widgets/Controls.h"
#include "platform/core/Timer.h"
#include "platform/widgets/Window.h"

namespace {

using testing_support::FrameworkTest;

std::shared_ptr<fw::Window> Named(const char* title, bool visible = true) {
    auto w = std::make_shared<fw::Window>();
    w->setTitle(title);
    w->setVisible(visible);
    return w;
}

std::vector<std::string> Order() {
    std::vector<std::string> titles;
    for (std::int64_t i = 0; i < fw::App::WindowCount(); ++i) titles.push_back(fw::App::Window(i)->Title());
    return titles;
}

using Titles = std::vector<std::string>;

class WindowTest : public FrameworkTest {};

TEST_F(WindowTest, TheApplicationKeepsItsWindowsFrontToBack) {
    auto a = Named("A");
    auto b = Named("B");
    auto hidden = Named("Hidden", false);
    a->Open();
    b->Open();
    hidden->Open();
    EXPECT_EQ(Order(), (Titles{"B", "A", "Hidden"}));
    EXPECT_FALSE(hidden->NativeWidget()->isVisible());
    a->Show();
    EXPECT_EQ(Order(), (Titles{"A", "B", "Hidden"}));
    hidden->Show();
    EXPECT_EQ(Order(), (Titles{"Hidden", "A", "B"}));
    hidden->Hide();
    EXPECT_EQ(Order(), (Titles{"A", "B", "Hidden"}));
    EXPECT_EQ(fw::App::FrontWindow(), a);
    // Activation (the user clicking a window) brings it to the front.
    QApplication::setActiveWindow(b->NativeWidget());
    EXPECT_EQ(Order(), (Titles{"B", "A", "Hidden"}));
    b->Close();
    EXPECT_EQ(Order(), (Titles{"A", "Hidden"}));
    EXPECT_EQ(b->Handle(), 0);
    EXPECT_EQ(fw::App::Window(5), nullptr);
}

TEST_F(WindowTest, TheUsersCloseAsksCancelCloseFirst) {
    auto w = Named("W");
    bool cancel = true;
    int closes = 0;
    w->OnCancelClose = [&](fw::Window&, bool quitting) {
        EXPECT_FALSE(quitting);
        return cancel;
    };
    w->OnClose = [&](fw::Window&) { ++closes; };
    w->Open();
    QCloseEvent refused;
    QApplication::sendEvent(w->NativeWidget(), &refused);
    EXPECT_EQ(closes, 0);
    EXPECT_NE(w->Handle(), 0);
    cancel = false;
    QCloseEvent accepted;
    QApplication::sendEvent(w->NativeWidget(), &accepted);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(w->Handle(), 0);
    EXPECT_EQ(fw::App::WindowCount(), 0);
}

TEST_F(WindowTest, ContentsChangedIsTheModifiedMark) {
    auto w = Named("Doc");
    w->Open();
    w->setContentsChanged(true);
    EXPECT_TRUE(w->ContentsChanged());
    EXPECT_TRUE(w->NativeWidget()->isWindowModified());
    EXPECT_EQ(w->NativeWidget()->windowTitle(), "Doc[*]");
    w->setContentsChanged(false);
    EXPECT_FALSE(w->NativeWidget()->isWindowModified());
}

TEST_F(WindowTest, GeometryIsTheContentAreaAndRaisesResizedAndMoved) {
    auto w = std::make_shared<fw::Window>(fw::Window::Frame::Document, 230, 400);
    int resized = 0;
    int moved = 0;
    w->OnResized = [&](fw::Window&) { ++resized; };
    w->OnMoved = [&](fw::Window&) { ++moved; };
    w->setWidth(250);  // before opening: no event
    EXPECT_EQ(resized, 0);
    w->Open();
    w->setHeight(300);
    w->setLeft(40);
    w->setTop(60);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(w->Width(), 250);
    EXPECT_EQ(w->Height(), 300);
    EXPECT_EQ(w->Left(), 40);
    EXPECT_EQ(w->Top(), 60);
    w->setMinSize(200, 100);
    w->setHeight(20);
    EXPECT_EQ(w->Height(), 100);
    w->setSizeAnimated(260, 150, 0);
    EXPECT_EQ(w->Width(), 260);
    EXPECT_EQ(w->Height(), 150);
    w->Close();
    EXPECT_EQ(w->Width(), 260);  // a closed window keeps answering
}

// A second animated resize asked while the first runs takes over from
// where the first has come to: the window ends at the size asked last, also
// when the first would have run longer (as the session editor's type chosen
// twice in a row).
TEST_F(WindowTest, AnAnimatedResizeAskedWhileAnotherRunsEndsAtTheSizeAskedLast) {
    auto w = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
    ASSERT_TRUE(testing_support::ShowAndWaitForTheFirstPaint(*w));
    w->setSizeAnimated(300, 420, 400);
    w->setSizeAnimated(300, 260, 40);
    ASSERT_TRUE(testing_support::WaitFor([&] { return w->Height() == 260; }, 3000));
    // Until well past the end the first one had: the window stays.
    EXPECT_FALSE(testing_support::WaitFor([&] { return w->Height() != 260; }, 800));
    EXPECT_EQ(w->Width(), 300);
    // A resize at once takes over the same way.
    w->setSizeAnimated(300, 420, 400);
    w->setSizeAnimated(300, 240, 0);
    EXPECT_EQ(w->Height(), 240);
    EXPECT_FALSE(testing_support::WaitFor([&] { return w->Height() != 240; }, 800));
    w->Close();
}

// Counts the paint events of the widgets it watches. A window that grows
// down with a control locked to its bottom, below the controls that stay,
// draws its frames from pictures, painting none of its controls again; one
// that grows across as well repaints what moves and the new area, not the
// controls that stay. Either shows halfway what a whole repaint draws.
TEST_F(WindowTest, AGrowingAnimatedResizeRepaintsNoControlThatStaysAndSlidesWhatFollowsTheBottom) {
    struct Case {
        std::int64_t width;
        bool lockRight;
        int mostMovingPaints;  // -1: at least 4
    };
    for (const Case& c : {Case{300, false, 2}, Case{360, true, -1}}) {
        SCOPED_TRACE(c.width);
        auto w = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
        auto box = fw::Add<fw::GroupBox>(w, "Box", {10, 10, 280, 120});
        box->setCaption("Session");
        auto inBox = fw::Add<fw::PushButton>(w, "Go", {20, 40, 80, 22}, "Go");
        auto button = fw::Add<fw::PushButton>(w, "OK", {200, 160, 80, 22}, "OK");
        button->setLockTop(false);
        button->setLockBottom(true);
        button->setLockLeft(!c.lockRight);
        button->setLockRight(c.lockRight);
        ASSERT_TRUE(testing_support::ShowAndWaitForTheFirstPaint(*w));
        testing_support::PaintCount stays;
        testing_support::PaintCount moves;
        box->NativeWidget()->installEventFilter(&stays);
        inBox->NativeWidget()->installEventFilter(&stays);
        button->NativeWidget()->installEventFilter(&moves);
        int frames = 0;
        const testing_support::PausedGrowth growth = testing_support::GrowPausingHalfway(
            *w, [&] { w->setSizeAnimated(c.width, 420, 300); }, 420, frames, {&stays, &moves});
        EXPECT_GT(growth.sizeHalfway.height(), 200);
        EXPECT_LT(growth.sizeHalfway.height(), 420);
        EXPECT_EQ(growth.halfway, growth.drawnHalfway);
        ASSERT_EQ(w->Height(), 420);
        EXPECT_GE(frames, 5);
        // The first frame repaints the whole window (its backing store is
        // new, at the largest size), and so does the end; the controls that
        // stay are not painted again.
        EXPECT_LE(stays.paints, 2);
        if (c.mostMovingPaints < 0) {
            EXPECT_GE(moves.paints, 4);
        } else {
            EXPECT_LE(moves.paints, c.mostMovingPaints);
        }
        EXPECT_EQ(button->NativeWidget()->geometry().top(), 380);
        // At the end too.
        EXPECT_EQ(growth.end, growth.drawnEnd);
        w->Close();
    }
}

// A window that grows down while boxes it shows reach below its bottom
// (shown as its growth begins, as the session editor shows the boxes of a
// session's type): each frame is the window's end picture down to the band
// of its bottom controls, that band at its bottom, the boxes cut clean at the
// band and no control's picture torn or stale.
TEST_F(WindowTest, AGrowthThatRevealsBoxesShowsTheEndsPictureWithTheBottomBandOverIt) {
    auto w = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
    auto first = fw::Add<fw::GroupBox>(w, "First", {10, 10, 280, 120});
    first->setCaption("Session");
    auto field = fw::Add<fw::TextField>(first, "Field", {20, 30, 150, 22});
    field->setText("kept while it grows");
    auto cancel = fw::Add<fw::PushButton>(w, "Cancel", {110, 170, 80, 22}, "Cancel");
    auto save = fw::Add<fw::PushButton>(w, "Save", {200, 170, 80, 22}, "Save");
    for (const auto& button : {cancel, save}) {
        button->setLockTop(false);
        button->setLockBottom(true);
    }
    auto second = fw::Add<fw::GroupBox>(w, "Second", {10, 140, 280, 230});
    second->setCaption("Connection");
    auto login = fw::Add<fw::TextField>(second, "Login", {20, 170, 150, 22});
    login->setText("a field below");
    second->setVisible(false);
    ASSERT_TRUE(testing_support::ShowAndWaitForTheFirstPaint(*w));
    field->SetFocus();
    second->setVisible(true);
    testing_support::PaintCount boxes;
    for (const auto& control : std::vector<std::shared_ptr<fw::Control>>{first, field, second, login})
        control->NativeWidget()->installEventFilter(&boxes);
    int frames = 0;
    const testing_support::PausedGrowth growth =
        testing_support::GrowPausingHalfway(*w, [&] { w->setSizeAnimated(300, 420, 300); }, 420, frames, {&boxes});
    ASSERT_EQ(w->Height(), 420);
    ASSERT_EQ(growth.end, growth.drawnEnd);
    // The band: from the top of the bottom controls at the end (390) to the
    // window's bottom; the frame shows the end above it.
    ASSERT_GT(growth.sizeHalfway.height(), 200);
    ASSERT_LT(growth.sizeHalfway.height(), 420);
    EXPECT_EQ(growth.halfway, testing_support::SlidFrame(growth.end, growth.sizeHalfway.height(), 390));
    // The boxes and fields were drawn once for the frames (the second one
    // whole), besides the whole repaint at the start and at the end.
    EXPECT_LE(boxes.paints, 3 * 4);
    EXPECT_GE(frames, 5);
    w->Close();
}

// A window that grows before the window system has shown it has no picture
// to keep: its backing store is made as large as the growth's end at once,
// before its first drawing, and its growth ends drawn as a whole repaint
// draws it.
TEST_F(WindowTest, AGrowthAskedBeforeTheWindowIsShownMakesItsStoreAsLargeAtOnce) {
    auto w = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
    auto box = fw::Add<fw::GroupBox>(w, "Box", {10, 10, 280, 120});
    box->setCaption("Session");
    auto button = fw::Add<fw::PushButton>(w, "OK", {200, 160, 80, 22}, "OK");
    button->setLockTop(false);
    button->setLockBottom(true);
    w->Show();
    QWidget* top = w->NativeWidget();
    ASSERT_NE(top->windowHandle(), nullptr);
    ASSERT_FALSE(top->windowHandle()->isExposed());
    ASSERT_NE(top->backingStore(), nullptr);
    const QSize before = top->size();
    w->setSizeAnimated(300, 420, 200);
    EXPECT_EQ(top->backingStore()->size(), before + QSize(0, 220));
    ASSERT_TRUE(testing_support::WaitFor([&] { return w->Height() == 420; }, 3000));
    EXPECT_EQ(button->NativeWidget()->geometry().top(), 380);
    // The end's drawing sets the store to the window's size.
    EXPECT_TRUE(testing_support::WaitFor([&] { return top->backingStore()->size() == top->size(); }, 3000));
    w->Close();
}

// Whether `control` shows inside the window's area on the screen.
bool ShownInWindow(const fw::Control& control, const fw::Window& window) {
    QWidget* widget = control.NativeWidget();
    QWidget* top = window.NativeWidget();
    const QRect place(widget->mapTo(top, QPoint(0, 0)), widget->size());
    return top->rect().contains(place) && widget->visibleRegion().boundingRect() == widget->rect();
}

TEST_F(WindowTest, AFixedSizeTallerThanTheScreenScrollsInsideTheRoomThereIs) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int tall = area.height() + 300;
    auto w = std::make_shared<fw::Window>(fw::Window::Frame::Sheet, 372, 300);
    w->setResizable(false);
    auto field = fw::Add<fw::TextField>(w, "Field", {10, 10, 100, 22});
    auto save = fw::Add<fw::PushButton>(w, "Save", {192, 265, 80, 20}, "Save");
    save->setLockTop(false);
    save->setLockBottom(true);
    w->Open();
    w->setHeight(tall);
    // The content keeps its size; the window fits the screen's room.
    EXPECT_EQ(w->Width(), 372);
    EXPECT_EQ(w->Height(), tall);
    EXPECT_EQ(save->Top(), tall - 35);
    QWidget* top = w->NativeWidget();
    EXPECT_LE(top->frameGeometry().height(), area.height());
    EXPECT_GE(top->frameGeometry().top(), area.top());
    EXPECT_GT(top->width(), 372) << "no room for the scroll bar beside the content";
    EXPECT_FALSE(ShownInWindow(*save, *w)) << "the bottom of the content is below the window";
    // Tab reaches Save and brings it into view.
    field->SetFocus();
    testing_support::Key(field->NativeWidget(), Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(top->focusWidget(), save->NativeWidget()) << "Tab did not reach Save";
    EXPECT_TRUE(ShownInWindow(*save, *w)) << "Save cannot be reached";
    // Short again, the window is its content's size.
    w->setHeight(300);
    EXPECT_EQ(w->Height(), 300);
    EXPECT_EQ(top->width(), 372);
    EXPECT_TRUE(ShownInWindow(*save, *w));
    w->Close();
}

// A fixed-size window at the screen's right edge whose content becomes
// taller than the screen: the scroll bar beside the content makes the window
// wider, and the window moves left so that its frame stays on the screen.
TEST_F(WindowTest, AWindowThatGrowsByItsScrollBarStaysOnTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    auto w = std::make_shared<fw::Window>(fw::Window::Frame::Sheet, 372, 300);
    w->setResizable(false);
    w->Open();
    QWidget* top = w->NativeWidget();
    w->setLeft(w->Left() + area.right() - top->frameGeometry().right());
    ASSERT_EQ(top->frameGeometry().right(), area.right());
    w->setHeight(area.height() + 300);
    EXPECT_GT(top->width(), 372);
    EXPECT_TRUE(area.contains(top->frameGeometry()));
    w->Close();
}

// A fixed-size window whose content becomes taller than the screen, and
// then fits again: the content moves into a scrolling area and back, and the
// keyboard stays on the control that had it both times (a pop-up that
// changes the window's height keeps the keyboard, as a user on the keyboard
// alone goes on with the next key).
TEST_F(WindowTest, TheKeyboardStaysOnItsControlAsTheContentStartsAndStopsScrolling) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    auto w = std::make_shared<fw::Window>(fw::Window::Frame::Sheet, 300, 200);
    w->setResizable(false);
    auto field = fw::Add<fw::TextField>(w, "Field", {20, 30, 150, 22});
    ASSERT_TRUE(testing_support::ShowAndWaitForTheFirstPaint(*w));
    field->SetFocus();
    QWidget* top = w->NativeWidget();
    ASSERT_EQ(top->focusWidget(), field->NativeWidget());
    for (const int height : {area.height() + 300, 200}) {
        SCOPED_TRACE(height);
        w->setHeight(height);
        EXPECT_EQ(top->focusWidget(), field->NativeWidget());
        EXPECT_TRUE(field->NativeWidget()->isVisible());
    }
    w->Close();
}

// A window that fits its texts grows as it opens by as much as its most
// cramped text needs, across and down, its controls with it (none moved by
// its locks besides); a window that does not keeps its frames.
TEST_F(WindowTest, AWindowThatFitsItsTextsGrowsWithTheFontAsItOpens) {
    for (const bool fits : {false, true}) {
        SCOPED_TRACE(fits);
        auto w = std::make_shared<fw::Window>(fw::Window::Frame::Document, 200, 100);
        w->setFitsText(fits);
        const QString text = "A label longer than its box";
        auto label = fw::Add<fw::Label>(w, "Label", {10, 10, 80, 20}, text.toStdString());
        auto button = fw::Add<fw::PushButton>(w, "OK", {110, 60, 80, 30}, "OK");
        button->setLockLeft(false);
        button->setLockRight(true);
        const int needed = label->NativeWidget()->fontMetrics().horizontalAdvance(text);
        ASSERT_GT(needed, 80);
        w->Open();
        if (!fits) {
            EXPECT_EQ(w->Width(), 200);
            EXPECT_EQ(label->Bounds(), fw::Rect(10, 10, 80, 20));
            EXPECT_EQ(button->Bounds(), fw::Rect(110, 60, 80, 30));
        } else {
            EXPECT_GE(label->Width(), needed);
            const double sx = static_cast<double>(label->Width()) / 80;
            EXPECT_NEAR(static_cast<double>(w->Width()), 200 * sx, 1);
            EXPECT_NEAR(static_cast<double>(button->Left()), 110 * sx, 1);
            EXPECT_NEAR(static_cast<double>(button->Width()), 80 * sx, 1);
            // The window's right margin beside the button kept its share.
            EXPECT_NEAR(static_cast<double>(w->Width() - button->Left() - button->Width()), 10 * sx, 2);
            EXPECT_NEAR(static_cast<double>(w->MinWidth()), 64 * sx, 1);
        }
        w->Close();
    }
}

// A text in a role of the palette follows the palette as it changes.
TEST_F(WindowTest, ATextInAPaletteRoleFollowsThePalette) {
    const QPalette previous = QApplication::palette();
    auto w = std::make_shared<fw::Window>(fw::Window::Frame::Document, 200, 100);
    auto link = fw::Add<fw::Label>(w, "Link", {10, 10, 150, 20}, "a link");
    link->setTextColor(fw::Color::RGB(0, 0, 255));
    link->setTextRole(QPalette::Link);
    w->Open();
    QWidget* label = link->NativeWidget();
    for (QColor colour : {QColor(10, 20, 200), QColor(140, 180, 255)}) {
        QPalette palette = previous;
        palette.setColor(QPalette::Link, colour);
        QApplication::setPalette(palette);
        QApplication::processEvents();
        EXPECT_EQ(label->palette().color(label->foregroundRole()), colour);
    }
    EXPECT_EQ(link->TextColor(), fw::Color::NoColor());
    QApplication::setPalette(previous);
    w->Close();
}

TEST_F(WindowTest, ShowModalRunsALoopInWhichTimersFire) {
    auto dialog = std::make_shared<fw::Window>(fw::Window::Frame::ModalDialog, 200, 100);
    int firings = 0;
    bool modalInside = false;
    fw::Timer timer;
    timer.SetActionHandler([&](fw::Timer&) {
        ++firings;
        modalInside = dialog->IsModalRunning();
        dialog->Hide();  // ends the modal display
    });
    timer.setPeriod(0);
    timer.setMode(fw::Timer::ModeSingle);
    dialog->ShowModal();
    EXPECT_EQ(firings, 1);
    EXPECT_TRUE(modalInside);
    EXPECT_FALSE(dialog->IsModalRunning());
    EXPECT_FALSE(dialog->Visible());
    EXPECT_TRUE(dialog->IsOpened());
}

TEST_F(WindowTest, ShowModalWithinMakesASheetOfItsParent) {
    auto parent = Named("Parent");
    parent->Open();
    auto sheet = std::make_shared<fw::Window>(fw::Window::Frame::Sheet, 150, 80);
    fw::Timer timer;
    timer.SetActionHandler([&](fw::Timer&) {
        EXPECT_EQ(sheet->NativeWidget()->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->NativeWidget()->parentWidget(), parent->NativeWidget());
        sheet->Close();
    });
    timer.setMode(fw::Timer::ModeSingle);
    sheet->ShowModalWithin(parent);
    EXPECT_EQ(sheet->Handle(), 0);
    EXPECT_NE(parent->Handle(), 0);
    // A sheet left open closes with its parent.
    auto other = std::make_shared<fw::Window>(fw::Window::Frame::Sheet, 150, 80);
    other->ShowWithin(parent);
    EXPECT_EQ(fw::App::FrontWindow(), other);
    parent->Close();
    EXPECT_EQ(other->Handle(), 0);
    EXPECT_EQ(fw::App::WindowCount(), 0);
}

TEST_F(WindowTest, ReturnAndEscapePressTheDefaultAndCancelButtons) {
    auto w = Named("Keys");
    auto field = fw::Add<fw::TextField>(w, "Field", {10, 10, 100, 22});
    auto area = fw::Add<fw::TextArea>(w, "Area", {10, 40, 100, 60});
    auto ok = fw::Add<fw::PushButton>(w, "OK", {10, 120, 80, 22}, "OK");
    auto cancel = fw::Add<fw::PushButton>(w, "Cancel", {100, 120, 80, 22}, "Cancel");
    ok->setDefault(true);
    cancel->setCancel(true);
    std::vector<std::string> log;
    ok->OnAction = [&](fw::PushButton&) { log.push_back("ok"); };
    cancel->OnAction = [&](fw::PushButton&) { log.push_back("cancel"); };
    w->OnKeyDown = [&](fw::Window&, const std::string& key) {
        log.push_back("window " + std::to_string(key[0]));
        return false;
    };
    w->Open();
    field->SetFocus();
    testing_support::Key(field->NativeWidget(), Qt::Key_Return, Qt::NoModifier, "\r");
    testing_support::Key(field->NativeWidget(), Qt::Key_Escape, Qt::NoModifier, "\x1b");
    area->SetFocus();
    testing_support::Key(area->NativeWidget(), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(log, (std::vector<std::string>{"window 13", "ok", "window 27", "cancel", "window 13"}));
    EXPECT_EQ(area->Text(), "\r");  // the text area kept its Return
    EXPECT_EQ(w->DefaultButton(), ok);
}

TEST_F(WindowTest, ClosingFromAnEventHandlerIsSafe) {
    auto w = Named("Self-closing");
    auto button = fw::Add<fw::PushButton>(w, "Close", {10, 10, 80, 22}, "Close");
    button->OnAction = [&](fw::PushButton&) { w->Close(); };
    w->Open();
    static_cast<QAbstractButton*>(button->NativeWidget())->click();
    EXPECT_EQ(w->Handle(), 0);
    EXPECT_EQ(button->Handle(), 0);
    testing_support::FlushDeletes();
    EXPECT_EQ(button->NativeWidget(), nullptr);
}

TEST_F(WindowTest, FailuresInHandlersGoToTheErrorSinkWithTheirLocation) {
    testing_support::RecordingErrorSink sink;
    class Prefs : public fw::Window {
    public:
        std::string ClassName() const override { return "PreferencesWindow"; }
    };
    auto w = std::make_shared<Prefs>();
    auto box = fw::Add<fw::CheckBox>(w, "ShowStatusMenu", {10, 10, 150, 20}, "Show");
    box->OnAction = [](fw::CheckBox&) { throw fw::NilObjectException("no menu"); };
    w->OnOpen = [](fw::Window&) { throw fw::OutOfBoundsException("bad"); };
    w->Open();
    box->setValue(true);
    ASSERT_EQ(sink.reports.size(), 2u);
    EXPECT_EQ(sink.reports[0].location, "PreferencesWindow.Open");
    EXPECT_EQ(sink.reports[0].className, "OutOfBoundsException");
    EXPECT_EQ(sink.reports[1].location, "PreferencesWindow.ShowStatusMenu.Action");
    EXPECT_EQ(sink.reports[1].className, "NilObjectException");
}

TEST_F(WindowTest, EmbeddedContainersOpenCloseAndRouteKeys) {
    auto w = Named("Host");
    auto container = std::make_shared<fw::ContainerControl>(200, 60);
    auto field = fw::Add<fw::TextField>(container, "Inner", {3, 3, 150, 22});
    std::vector<std::string> log;
    container->OnOpen = [&](fw::Window&) { log.push_back("container open"); };
    field->OnOpen = [&](fw::Control&) { log.push_back("field open"); };
    container->OnKeyDown = [&](fw::Window&, const std::string& key) {
        log.push_back("container key " + key);
        return key == "x";
    };
    w->OnKeyDown = [&](fw::Window&, const std::string& key) {
        log.push_back("window key " + key);
        return false;
    };
    container->EmbedWithin(w, {10, 10, -1, -1});
    w->Open();
    field->SetFocus();
    testing_support::Key(field->NativeWidget(), Qt::Key_X, Qt::NoModifier, "x");
    testing_support::Key(field->NativeWidget(), Qt::Key_Y, Qt::NoModifier, "y");
    EXPECT_EQ(log, (std::vector<std::string>{"field open", "container open", "container key x", "container key y",
                                             "window key y"}));
    EXPECT_EQ(field->Text(), "y");
    w->Close();
    EXPECT_EQ(container->Handle(), 0);
    EXPECT_EQ(field->Handle(), 0);
}

TEST_F(WindowTest, ContainerEmbeddedAtAnotherSizeMovesItsControlsByTheirLocks) {
    auto w = Named("Host");
    auto container = std::make_shared<fw::ContainerControl>(200, 60);
    auto stretched = fw::Add<fw::TextField>(container, "Stretched", {3, 3, 150, 22});
    stretched->setLockLeft(true);
    stretched->setLockRight(true);
    auto pinned = fw::Add<fw::PushButton>(container, "Pinned", {160, 30, 30, 20});
    pinned->setLockLeft(false);
    pinned->setLockRight(true);
    pinned->setLockTop(false);
    pinned->setLockBottom(true);
    container->EmbedWithin(w, {10, 10, 300, 100});
    w->Open();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(stretched->Width(), 250);
    EXPECT_EQ(pinned->Left(), 260);  // in the container's coordinates
    EXPECT_EQ(pinned->Top(), 70);
}

}  // namespace
