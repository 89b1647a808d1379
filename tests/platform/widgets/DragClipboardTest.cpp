/*
 * Checks the clipboard, the drag items and the way a drag reaches a canvas or a window. The first
 * tests use Clipboard and DragItem directly and follow data through QMimeData and back. DragTest
 * opens a window with a DropTarget that logs the drag events it gets. Its tests send hand-made Qt
 * events to the target's widget or the window's handle, so no mouse is needed, and then compare
 * the log. The runner given to DragItem is shared state, and TearDown has to clear it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

#include "common/FrameworkTesting.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Clipboard.h"
#include "platform/widgets/Drag.h"
#include "platform/widgets/Window.h"

namespace {

using testing_support::FrameworkTest;

// ------------------------------------------------------------------ clipboard

TEST(Clipboard, TextAndRawDataOfTheFrameworksTypes) {
    fw::Clipboard::setText("row 1\tcell");
    EXPECT_TRUE(fw::Clipboard::TextAvailable());
    EXPECT_EQ(fw::Clipboard::Text(), "row 1\tcell");
    EXPECT_FALSE(fw::Clipboard::RawDataAvailable("rows"));
    // The length is given because the data holds a NUL: 12 characters of tag, the NUL and "x" make
    // 14. Without it std::string would stop after the tag, and the test would no longer show that
    // raw data survives a zero byte.
    fw::Clipboard::AddRawData("rows", std::string("<TableData/>\0x", 14));
    EXPECT_TRUE(fw::Clipboard::TextAvailable());  // added beside the text
    EXPECT_EQ(fw::Clipboard::RawData("rows"), std::string("<TableData/>\0x", 14));
    // setRawData replaces what the clipboard held, whereas AddRawData above kept the text beside
    // it.
    fw::Clipboard::setRawData("cels", "c");
    EXPECT_FALSE(fw::Clipboard::TextAvailable());
    EXPECT_EQ(fw::Clipboard::RawData("cels"), "c");
    fw::Clipboard::Clear();
    EXPECT_FALSE(fw::Clipboard::RawDataAvailable("cels"));
}

// ------------------------------------------------------------------ drag items

TEST(DragItem, ItemsCarryTextFilesPicturesAndRawData) {
    fw::DragItem item;
    item.setText("first");
    item.setFolderItem("/tmp/a b.txt");
    item.setRawData("rows", "<rows/>");
    // AddItem starts a second item and makes it the current one, so the setters before it filled
    // the first item and the next one fills the second. That is why no text is available until
    // FirstItem goes back.
    item.AddItem();
    item.setFolderItem("/tmp/second");
    EXPECT_EQ(item.ItemCount(), 2);
    EXPECT_FALSE(item.TextAvailable());
    item.FirstItem();
    EXPECT_TRUE(item.RawDataAvailable("ROWS"));  // type names ignore letter case
    EXPECT_EQ(item.RawData("rows"), "<rows/>");
    EXPECT_TRUE(item.NextItem());
    EXPECT_EQ(item.FolderItem(), "/tmp/second");
    EXPECT_FALSE(item.NextItem());
    EXPECT_TRUE(item.FromThisProcess());
}

TEST(DragItem, ADragFromAnotherProgramOffersTextAndFilesButNoRawData) {
    fw::DragItem source;
    source.setText("text");
    source.setFolderItem("/tmp/one");
    source.setRawData("rows", "<rows/>");
    source.AddItem();
    source.setFolderItem("/tmp/two");
    // The test owns the QMimeData it gets here, since no QDrag takes it over.
    std::unique_ptr<QMimeData> made(source.MakeMimeData());
    EXPECT_TRUE(made->hasFormat("application/x-marquell-rows"));
    // The same data arriving from outside (not this process's drag).
    QMimeData foreign;
    // Only formats and bytes are copied, as happens between two programs. The new object has no
    // tie to the source item, so FromMimeData has to treat it as foreign even though the format
    // for "rows" is in it.
    for (const QString& format : made->formats()) foreign.setData(format, made->data(format));
    auto item = fw::DragItem::FromMimeData(&foreign);
    EXPECT_FALSE(item->FromThisProcess());
    EXPECT_FALSE(item->RawDataAvailable("rows"));
    EXPECT_EQ(item->Text(), "text");
    // The two file paths come back as two items, and the text belongs to the first.
    EXPECT_EQ(item->ItemCount(), 2);
    EXPECT_EQ(item->FolderItem(), "/tmp/one");
    ASSERT_TRUE(item->NextItem());
    EXPECT_EQ(item->FolderItem(), "/tmp/two");
}

// A canvas that takes "rows" and records the drag events.
class DropTarget : public fw::Canvas {
public:
    std::vector<std::string> log;
    std::shared_ptr<fw::DragItem> dropped;
    bool Event_DragEnter(const std::shared_ptr<fw::DragItem>&, std::int64_t) override {
        // Returning false lets the drag go on: the over events still arrive after it.
        log.push_back("enter");
        return false;
    }
    bool Event_DragOver(std::int64_t x, std::int64_t y, const std::shared_ptr<fw::DragItem>&,
                        std::int64_t action) override {
        log.push_back("over " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(action));
        // True means refusal. With a canvas 100 wide, x = 80 leaves the move event unaccepted and
        // x = 25 has it accepted.
        return x > 50;  // refuses the right half
    }
    void Event_DragExit(const std::shared_ptr<fw::DragItem>&, std::int64_t) override { log.push_back("exit"); }
    void Event_DropObject(const std::shared_ptr<fw::DragItem>& item, std::int64_t action) override {
        log.push_back("drop " + std::to_string(action));
        // Keeps the pointer and not a copy, so that a test can compare identity with the item that
        // was dragged.
        dropped = item;
    }
};

class DragTest : public FrameworkTest {
protected:
    void SetUp() override {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
        target = std::make_shared<DropTarget>();
        target->Place(window, "Target", {10, 10, 100, 100});
        // "rows" is the one type the canvas is told to take; the tests with plain text and with a
        // file rely on that.
        target->AcceptRawDataDrop("rows");
        window->Open();
    }
    void TearDown() override {
        // The runner is static and its lambda holds a bare widget pointer, so it must not outlive
        // the test that set it.
        fw::DragItem::setRunner(nullptr);
        FrameworkTest::TearDown();
    }
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<DropTarget> target;
};

TEST_F(DragTest, ADropOfThisProcesssDragDeliversTheSameItem) {
    QWidget* w = target->NativeWidget();
    // Takes the place of Qt's own drag loop: Drag() hands over the QDrag, the lambda plays the
    // target's side, and the action it returns becomes Drag()'s result.
    fw::DragItem::setRunner([w](QDrag& drag) {
        const QMimeData* data = drag.mimeData();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        QDragMoveEvent refused(QPoint(80, 20), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &refused);
        EXPECT_FALSE(refused.isAccepted());
        // Control is held for this move and the log shows action 1 for it, while the events
        // without a modifier show 0.
        QDragMoveEvent move(QPoint(25, 30), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                            Qt::ControlModifier);
        QApplication::sendEvent(w, &move);
        EXPECT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(25, 30), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
        return Qt::MoveAction;
    });
    auto item = std::make_shared<fw::DragItem>(window, fw::Rect(0, 0, 10, 10));
    item->setRawData("rows", "<rows/>");
    item->setText("row text");
    EXPECT_EQ(item->Drag(), fw::DragItem::ActionMove);
    EXPECT_EQ(target->log, (std::vector<std::string>{"enter", "over 80,20 0", "over 25,30 1", "drop 0"}));
    EXPECT_EQ(target->dropped, item);  // the very item the drag began with
    EXPECT_EQ(target->dropped->RawData("rows"), "<rows/>");
    // The events above carried a pressed left button; once the drag has ended the pointer must not
    // be left as down.
    EXPECT_FALSE(fw::Pointer::ButtonDown());
}

TEST_F(DragTest, DataTheControlDoesNotTakeIsLeftToOthers) {
    QMimeData text;
    text.setText("plain");
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->NativeWidget(), &enter);
    EXPECT_TRUE(target->log.empty());
    // Typed data from outside the process is not trusted either.
    QMimeData forged;
    // This is the format name that MakeMimeData writes for "rows", so the name matches what the
    // canvas accepts and the refusal rests on where the data came from.
    forged.setData("application/x-marquell-rows", "<rows/>");
    QDragEnterEvent forgedEnter(QPoint(20, 20), Qt::CopyAction, &forged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->NativeWidget(), &forgedEnter);
    EXPECT_TRUE(target->log.empty());
}

TEST_F(DragTest, TheWindowHearsADragEnterAndLeave) {
    std::vector<std::string> log;
    window->OnDragEnter = [&](fw::Window&, const std::shared_ptr<fw::DragItem>& item, std::int64_t) {
        log.push_back("enter " + item->FolderItem());
        return true;
    };
    window->OnDragExit = [&](fw::Window&, const std::shared_ptr<fw::DragItem>&, std::int64_t) {
        log.push_back("exit");
    };
    // The events go to the QWindow, where Qt's platform side delivers drags, so the way from there
    // to the framework's window is tested too. The handle exists because SetUp opened the window.
    QWindow* handle = window->NativeWidget()->windowHandle();
    ASSERT_NE(handle, nullptr);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/dropped.txt")});
    // The point (200, 150) is outside the target, which covers 10 to 110 both ways, so the window
    // itself gets the drag.
    QDragEnterEvent enter(QPoint(200, 150), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &enter);
    QDragLeaveEvent leave;
    QApplication::sendEvent(handle, &leave);
    EXPECT_EQ(log, (std::vector<std::string>{"enter /tmp/dropped.txt", "exit"}));
}

}  // namespace
