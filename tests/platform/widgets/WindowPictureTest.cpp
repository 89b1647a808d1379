// A window holding one of every control, saved as a picture so that its look
// can be reviewed (screenshots/window-controls.png in the build folder), and
// checked where the test knows what is drawn.

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <memory>
#include <string>

#include "common/Pictures.h"
#include "common/FrameworkTesting.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Controls.h"
#include "platform/draw/Graphics.h"
#include "platform/widgets/Menu.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Window.h"

namespace {

class WindowPicture : public testing_support::FrameworkTest {};

// The window is built completely, shown and grabbed once; the checks then read single pixels of
// that one image. Moving the canvas is harmless to them, as its place is looked up, but changing
// what it draws means choosing new points.
TEST_F(WindowPicture, EveryControlInOneWindow) {
    auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 640, 480);
    window->setTitle("Every control");
    auto bar = fw::MenuBar::Create();
    auto file = bar->AddItem("&File");
    file->AddItem("New");
    bar->AddItem("&Edit")->AddItem("&Copy");
    // The bar takes its room outside the 480 of the content, which the height check below relies
    // on.
    window->setMenuBar(bar);

    auto title = fw::Add<fw::Label>(window, "Title", {20, 10, 300, 20}, "Label: Marquell 3");
    title->setBold(true);
    fw::Add<fw::PushButton>(window, "Button", {20, 40, 100, 26}, "Launch")->setDefault(true);
    fw::Add<fw::CheckBox>(window, "Checked", {140, 40, 120, 22}, "Checked")->setState(1);
    fw::Add<fw::CheckBox>(window, "Mixed", {270, 40, 120, 22}, "Mixed")->setState(2);
    auto field = fw::Add<fw::TextField>(window, "Field", {20, 80, 180, 24}, "Text field");
    auto password = fw::Add<fw::TextField>(window, "Password", {210, 80, 120, 24}, "secret");
    password->setPassword(true);
    auto popup = fw::Add<fw::PopupMenu>(window, "Protocol", {340, 80, 130, 24});
    popup->AddRows({"SSH", "Telnet", "SFTP"});
    popup->setListIndex(0);
    auto combo = fw::Add<fw::ComboBox>(window, "Combo", {480, 80, 140, 24});
    combo->AddRows({"one", "two"});
    combo->setText("combo text");
    // The two lines are parted by a carriage return, not a line feed.
    auto area = fw::Add<fw::TextArea>(window, "Area", {20, 120, 200, 80}, "A text area\rwith two lines");
    area->setLockBottom(true);

    auto box = fw::Add<fw::GroupBox>(window, "Box", {240, 120, 180, 110}, "Group box");
    // Controls in a group box are placed in the window's coordinates, not the box's: the box spans
    // 240 to 420 across, so 255 is 15 inside its left edge.
    fw::Add<fw::RadioButton>(box, "One", {255, 145, 150, 22}, "Radio one")->setValue(true);
    fw::Add<fw::RadioButton>(box, "Two", {255, 170, 150, 22}, "Radio two");
    fw::Add<fw::Slider>(box, "Slider", {255, 198, 150, 22})->setValue(60);

    auto tabs =
        fw::Add<fw::TabPanel>(window, "Tabs", {440, 120, 180, 110}, std::vector<std::string>{"First", "Second"});
    // Panels count from 0, so this label is on the tab called First. Its place is again the
    // window's: 455 is 15 right of the tab panel's edge at 440.
    fw::AddToPanel<fw::Label>(tabs, 0, "OnTab", {455, 165, 150, 20}, "On the first tab");
    fw::AddToPanel<fw::CheckBox>(tabs, 0, "TabCheck", {455, 190, 150, 22}, "Tab check");

    auto list = fw::Add<fw::ListBox>(window, "List", {20, 250, 280, 130}, 2);
    list->setHasHeading(true);
    list->setHeading(0, "On");
    list->setHeading(1, "Session");
    list->setColumnType(0, fw::ListBox::TypeCheckBox);
    // The first cell has no text because its column shows a check box; the second is the session's
    // name.
    list->AddRowCells({"", "web server"});
    list->AddRowCells({"", "backup"});
    list->AddRowCells({"", "router"});
    list->setCellCheck(1, 0, true);
    list->setListIndex(0);

    auto canvas = fw::Add<fw::Canvas>(window, "Canvas", {320, 250, 140, 130});
    const fw::Color paper = fw::Color::RGB(230, 240, 255);
    const fw::Color ink = fw::Color::RGB(40, 80, 160);
    // The colours are captured by value, so the handler does not depend on this function's locals
    // whenever a repaint calls it.
    canvas->OnPaint = [paper, ink](fw::Canvas&, fw::Graphics& g, const std::vector<fw::Rect>&) {
        g.SetForeColor(paper);
        // The paper goes first, as it covers the whole canvas and would wipe out anything drawn
        // before it.
        g.FillRect(0, 0, g.Width(), g.Height());
        g.SetForeColor(ink);
        g.DrawRect(0, 0, g.Width(), g.Height());
        // The disc spans 20 to 60 both ways, so its middle is at 40, 40, the point checked below.
        g.FillOval(20, 20, 40, 40);
        g.DrawString("Canvas", 10, 90);
    };

    auto container = std::make_shared<fw::ContainerControl>(140, 60);
    // Unlike those in a group box or panel, these controls are placed in the container's own
    // coordinates, counted from its top left corner.
    fw::Add<fw::Label>(container, "InContainer", {5, 5, 130, 20}, "In a container");
    fw::Add<fw::TextField>(container, "ContainerField", {5, 30, 130, 24}, "embedded");
    // At its own size of 140 by 60 the container ends at 310 down, ten above the page panel that
    // starts at 320.
    container->EmbedWithin(window, {480, 250, -1, -1});

    // Of the two pages, only page 0 gets a control.
    auto pages = fw::Add<fw::PagePanel>(window, "Pages", {480, 320, 140, 60}, 2);
    fw::AddToPanel<fw::Label>(pages, 0, "PageLabel", {485, 330, 130, 20}, "Page panel, page 0");

    // The window is shown before the grab, so that its menu bar and controls have their final
    // places.
    window->Show();
    const QImage image = window->NativeWidget()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The image is measured in its own pixels, so this width and the points below hold for a
    // device pixel ratio of 1.
    EXPECT_EQ(image.width(), 640);
    EXPECT_GT(image.height(), 480);  // the menu bar is above the content

    // The canvas's own painting where it stands: its paper, the disc's middle
    // and the frame's corner in ink; the text field's text, dark on light.
    const QPoint at = testing_support::AreaOf(canvas->NativeWidget(), window->NativeWidget()).topLeft();
    // 100, 20 lies inside the frame, right of the disc's edge at 60 and above the text at 90, so
    // only paper can be there.
    EXPECT_EQ(image.pixelColor(at + QPoint(100, 20)), paper.ToQColor());
    EXPECT_EQ(image.pixelColor(at + QPoint(40, 40)), ink.ToQColor()) << "the disc is not drawn";
    // The canvas's first pixel belongs to the frame, which is drawn over the paper; if the frame
    // were missing, it would have the paper's colour.
    EXPECT_EQ(image.pixelColor(at), ink.ToQColor()) << "the frame is not drawn";
    const QRect typed = testing_support::AreaOf(field->NativeWidget(), window->NativeWidget());
    // Dark pixels are counted rather than compared one by one, since the shapes of the letters
    // depend on the font.
    EXPECT_GT(testing_support::DarkPixels(image, typed), 30) << "the text field's text is not drawn";

    // The checks of single pixels above do not stop the test, so the picture is saved for a look
    // even when one of them fails.
    EXPECT_TRUE(testing_support::SavePicture(image, "window-controls.png"));
}

}  // namespace
