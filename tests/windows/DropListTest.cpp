// The list of "File Drop" sessions shown while files are dragged over the
// sessions window: its rows, its opening and the row under a drag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/CanvasTesting.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Drag.h"
#include "platform/widgets/Window.h"
#include "windows/DropList.h"
#include "windows/SessionTablesTesting.h"

using namespace windows_testing;

namespace {

// Opens a DropList over a small session table. Members are destroyed in reverse order, so the
// window goes first and the virtual clock, declared first, outlives everything that may have work
// scheduled on it.
class DropListTest : public testing_support::FrameworkTest {
protected:
    // The records cover the filter: two spell the protocol "File Drop", one writes it in lower
    // case and must be listed too, one has no label and is listed as an empty string, and the SSH
    // session and the one without a protocol are left out.
    void SetUp() override {
        tables.AddSession("1000", Session("zip it", {}, "File Drop"));
        tables.AddSession("1001", Session("web", {}, "SSH"));
        tables.AddSession("1002", Session("Archive", {}, "file drop"));
        tables.AddSession("1003", Session("open", {}, "File Drop"));
        tables.AddSession("1004", Record({{"Protocol", "File Drop"}}));  // no label
        tables.AddSession("1005", Record({{"SessionLabel", "no protocol"}}));
    }

    // The `open` handler is set before the window opens, so that the opening is counted. The
    // list's own open event is raised by hand only if opening the window did not already do so;
    // otherwise `opens` would reach 2.
    std::shared_ptr<DropList> OpenList() {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 400);
        auto list = std::make_shared<DropList>();
        list->setNativeHost(canvas_testing::TransientHost());
        list->ApplyLayout();
        list->open = [this] { ++opens; };
        list->Place(window, "FileDropList", {0, 20, 300, 380});
        window->Open();
        if (!list->IsOpen()) list->handle_openEvent();
        return list;
    }

    static std::vector<std::string> Labels(DropList& list) {
        std::vector<std::string> labels;
        for (std::int64_t row = 0; row < list.ListCount(); ++row) labels.push_back(list.Cell(row, 0));
        return labels;
    }

    fw::ScopedVirtualScheduler clock;
    testing_support::RecordingErrorSink sink;
    ScopedTables tables;
    std::shared_ptr<fw::Window> window;
    int opens = 0;
};

TEST_F(DropListTest, OpensHiddenAcceptingAnyFileAndSaysSoOnce) {
    auto list = OpenList();
    EXPECT_EQ(opens, 1);
    EXPECT_FALSE(list->Visible());
    EXPECT_EQ(list->ListIndex(), -1);
    fw::DragItem file;
    file.setFolderItem("/tmp/any.bin");
    EXPECT_TRUE(list->AcceptsDrop(file));
}

TEST_F(DropListTest, LoadListsTheFileDropSessionsByLabel) {
    auto list = OpenList();
    list->Load();
    // Rows are sorted by label, not by key: 1004 has the empty label and comes first, then 1002,
    // 1003 and 1000. The row tags below are checked against that order.
    EXPECT_EQ(Labels(*list), (std::vector<std::string>{"", "Archive", "open", "zip it"}));
    // The tags are the table's own records.
    EXPECT_EQ(list->RowTag(1).AsObjectRef(), Globals::sessions->Value(fw::Variant("1002")).AsObjectRef());
    EXPECT_EQ(list->RowTag(3).AsObjectRef(), Globals::sessions->Value(fw::Variant("1000")).AsObjectRef());

    // Loading again starts afresh and shows changed labels.
    Globals::sessions->Value(fw::Variant("1000")).AsObject<fw::Dictionary>()->Set(fw::Variant("SessionLabel"),
                                                                                   fw::Variant("Unpack"));
    Globals::sessions->Remove(fw::Variant("1004"));
    // Row 0 is selected first, so the second Load also has to cope with an existing selection. Its
    // result shows that case is ignored in sorting: by byte value "Unpack" would come before
    // "open".
    list->setListIndex(0);
    list->Load();
    EXPECT_EQ(Labels(*list), (std::vector<std::string>{"Archive", "open", "Unpack"}));
}

TEST_F(DropListTest, WithoutFileDropSessionsTheListIsEmpty) {
    auto list = OpenList();
    // With no session left to add, this row can vanish only if Load clears the list itself.
    list->AddRow(std::vector<std::string>{"stale"});
    Globals::sessions->RemoveAll();
    list->Load();
    EXPECT_EQ(list->ListCount(), 0);
}

TEST_F(DropListTest, LoadWithoutASessionTableFailsToItsCaller) {
    auto list = OpenList();
    Globals::sessions.reset();
    // The exception has to reach the code that called Load; the empty sink shows that it was not
    // reported on the way as well.
    EXPECT_THROW(list->Load(), fw::NilObjectException);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(DropListTest, TheRowUnderADragIsSelected) {
    auto list = OpenList();
    list->Load();
    auto& grid = static_cast<ZarvoDataView::DataView&>(*list);
    const auto item = std::make_shared<fw::DragItem>();
    // DragOver returns true when the row under the drag changes and false when it is the same as
    // before. Row -1 counts as a change too and clears the selection.
    EXPECT_TRUE(grid.DragOver(2, 0, item, 0));
    EXPECT_EQ(list->ListIndex(), 2);
    EXPECT_FALSE(grid.DragOver(2, 0, item, 0));
    EXPECT_EQ(list->ListIndex(), 2);
    EXPECT_TRUE(grid.DragOver(-1, 0, item, 0));  // below the last row
    EXPECT_EQ(list->ListIndex(), -1);
}

TEST_F(DropListTest, TheGridPaintsEveryRowItself) {
    auto list = OpenList();
    auto& grid = static_cast<ZarvoDataView::DataView&>(*list);
    auto picture = fw::Picture::Create(10, 10);
    // Both paint hooks return false, and no Load comes first, so the answer must not depend on
    // session rows being there.
    EXPECT_FALSE(grid.CellBackgroundPaint(*picture->Graphics(), 0, 0));
    EXPECT_FALSE(grid.CellTextPaint(*picture->Graphics(), 0, 0, 0, 0, 10));
}

}  // namespace
