// The cell editing on its own: a store and a host that records what the
// editing asks of its view, no view. The editor itself (a widget in a view)
// is exercised through the view in ViewEditingTest.cpp.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellEditing.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Canvas.h"

namespace {

using ZarvoDataView::CellType;
using ZarvoDataView::OptionListRef;
using ZarvoDataView::Internal::CellEditing;
using ZarvoDataView::Internal::CellEditingHost;
using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DisplayColumn;
using ZarvoDataView::Internal::EditCommand;
using ZarvoDataView::Internal::EditEnd;
using ZarvoDataView::Internal::EditEvent;
using ZarvoDataView::Internal::EditorFont;
using ZarvoDataView::Internal::EditorFrame;
using ZarvoDataView::Internal::GridCell;
using ZarvoDataView::Internal::OptionalCell;
using ZarvoDataView::Internal::OwnerColumn;

// A host whose owner's columns are the display columns in reverse, so that
// each answer shows which numbering it was given; it records the events,
// stores and commands it sees.
class RecordingHost final : public CellEditingHost {
public:
    explicit RecordingHost(const std::shared_ptr<DataSource>& store) : store_(store) {}

    std::vector<std::string> log;
    bool ownerHandlesEdit = false;
    bool ownerHandlesCommand = false;
    bool cellSelection = false;
    CellType type = CellType::TextField;

    const fw::Control& EditView() const override { return view_; }
    std::shared_ptr<fw::Control> EditViewShared() override { return nullptr; }
    bool EditViewOpen() const override { return false; }
    OwnerColumn EditOwnerColumn(DisplayColumn column) const override { return OwnerColumn(9 - column.value); }
    DisplayColumn EditDisplayColumn(OwnerColumn column) const override { return DisplayColumn(9 - column.value); }
    void EditRaise(EditEvent event, std::int64_t row, OwnerColumn column) override {
        static const char* const names[] = {"GotFocus", "LostFocus", "TextChange", "Action"};
        Note(names[static_cast<int>(event)], row, column.value);
    }
    bool EditRaiseWillEdit(std::int64_t, OwnerColumn, fw::Variant&, std::string&) override { return false; }
    bool EditRaiseDidEdit(std::int64_t row, OwnerColumn column, EditEnd end, const std::string& text,
                          fw::Variant& value, bool& accept) override {
        Note("DidEdit" + std::to_string(ZarvoDataView::Internal::EditEndCode(end)) + ":" + text, row, column.value);
        if (ownerHandlesEdit) value = fw::Variant(std::string("owner's"));
        accept = true;
        return ownerHandlesEdit;
    }
    bool EditRaiseKeyDown(std::int64_t, OwnerColumn, const std::string&,
                          const std::shared_ptr<fw::TextEdit>&) override {
        return false;
    }
    bool EditRaisePaste() override { return false; }
    void EditRaisePrepareDatePicker(std::int64_t, OwnerColumn, std::shared_ptr<fw::Date>&,
                                    std::shared_ptr<fw::Date>&, bool&) override {}
    bool EditRaiseCommand(EditCommand command) override {
        log.push_back("owner's command " + std::to_string(static_cast<int>(command)));
        return ownerHandlesCommand;
    }
    void EditRaiseChange() override { log.push_back("Change"); }
    CellType EditCellType(std::int64_t, DisplayColumn) const override { return type; }
    bool EditCellWraps(std::int64_t, DisplayColumn) const override { return false; }
    std::int64_t EditCellAlignment(std::int64_t, DisplayColumn) const override { return 0; }
    EditorFont EditFont() const override { return {}; }
    std::optional<EditorFrame> EditFrame(std::int64_t, DisplayColumn) override { return std::nullopt; }
    fw::Rect EditCellViewRect(std::int64_t, DisplayColumn) override { return {}; }
    double EditZoom() const override { return 1; }
    OptionalCell EditCellUnderPointer() override { return std::nullopt; }
    bool EditCellSelection() const override { return cellSelection; }
    OptionListRef EditCellOptionList(std::int64_t, DisplayColumn) const override { return nullptr; }
    void EditStorePasted(std::int64_t row, DisplayColumn column, const fw::Variant& value,
                         std::optional<std::int64_t> state) override {
        store_->setCellValue(row, column.value, value);
        Note("stored " + value.ToString() + (state ? " state " + std::to_string(*state) : ""), row, column.value);
    }
    OptionalCell EditFocusedCell() const override { return std::nullopt; }
    void EditSetFocusedCell(OptionalCell) override {}
    OptionalCell EditClickedCell() const override { return clicked; }
    void EditSetClickedCell(OptionalCell cell) override { clicked = cell; }
    void EditForgetClickedPopup() override {}
    GridCell EditNextCell(const GridCell& start, std::int64_t) override { return start; }
    void EditClearSelections() override {}
    void EditSelect(const GridCell&) override {}
    void EditScrollIntoView(std::int64_t, DisplayColumn) override {}
    void EditFocusView() override {}
    void EditSortAfter(DisplayColumn) override {}
    void EditDropRowPicture(std::int64_t) override {}
    void EditInvalidateCell(std::int64_t, DisplayColumn) override {}
    void EditInvalidate() override {}
    void EditChoiceOpened(std::int64_t, const fw::Rect&) override {}
    void EditChoiceClosed() override {}
    void EditGridCommand(EditCommand command) override {
        log.push_back("grid's command " + std::to_string(static_cast<int>(command)));
    }

    OptionalCell clicked;

private:
    void Note(const std::string& what, std::int64_t row, std::int64_t column) {
        log.push_back(what + " " + std::to_string(row) + "," + std::to_string(column));
    }
    std::shared_ptr<DataSource> store_;
    fw::Canvas view_;
};

class CellEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        store->setColumnCount(10);
        store->AddRow(std::vector<std::string>{"a", "b"});
        store->AddRow(std::vector<std::string>{"c", "d"});
    }
    std::shared_ptr<DataSource> store = std::make_shared<DataSource>();
    RecordingHost host{store};
    CellEditing editing{host, store};
};

// The end of an edit: the owner hears it first (owner's column, the reason's
// number); a value it leaves is stored at the display column, then
// CellTextChange and CellAction follow; Escape and an end outside the grid
// store nothing, an owner who handles it keeps the cell as it was.
TEST_F(CellEditingTest, AnEndStoresTheValueUnlessTheOwnerOrEscapeKeepsTheCell) {
    struct Case {
        EditEnd end;
        bool ownerHandles;
        std::int64_t row;
        std::vector<std::string> log;
        std::string stored;
    };
    const Case cases[] = {
        {EditEnd::Return, false, 1, {"DidEdit0:typed 1,8", "TextChange 1,8", "Action 1,8"}, "typed"},
        {EditEnd::Tab, false, 1, {"DidEdit1:typed 1,8", "TextChange 1,8", "Action 1,8"}, "typed"},
        {EditEnd::Leave, false, 1, {"DidEdit2:typed 1,8", "TextChange 1,8", "Action 1,8"}, "typed"},
        {EditEnd::Escape, false, 1, {"DidEdit3:typed 1,8"}, "d"},
        {EditEnd::Return, true, 1, {"DidEdit0:typed 1,8"}, "d"},
        {EditEnd::Return, false, 5, {"DidEdit0:typed 5,8"}, "d"},
    };
    for (const Case& c : cases) {
        host.log.clear();
        host.ownerHandlesEdit = c.ownerHandles;
        store->setCellValue(1, 1, fw::Variant(std::string("d")));
        fw::Variant value(std::string("typed"));
        EXPECT_TRUE(editing.End(c.row, OwnerColumn(8), "typed", value, c.end));
        EXPECT_EQ(host.log, c.log) << ZarvoDataView::Internal::EditEndCode(c.end);
        EXPECT_EQ(store->CellText(1, 1), c.stored) << ZarvoDataView::Internal::EditEndCode(c.end);
    }
}

// Before the view has its editor, an edit keeps only the cell and its row's
// ID (so a sort can move it with its row); none, or a row before the first,
// forgets both.
TEST_F(CellEditingTest, BeforeTheEditorOpensAnEditKeepsTheCellAndItsRow) {
    editing.Edit(GridCell{1, 0});
    EXPECT_EQ(editing.EditedCell(), (OptionalCell{GridCell{1, 0}}));
    EXPECT_EQ(editing.EditedRowID(), store->RowID(1));
    editing.Edit(GridCell{-1, 0});
    EXPECT_EQ(editing.EditedCell(), std::nullopt);
    EXPECT_EQ(editing.EditedRowID(), -1);
    editing.Edit(GridCell{0, 1});
    editing.Edit(std::nullopt);
    EXPECT_EQ(editing.EditedCell(), std::nullopt);
    EXPECT_EQ(editing.EditedRowID(), -1);
    EXPECT_TRUE(host.log.empty()) << "no events without an editor";
}

// The Edit menu: the owner's handler first (true: handled, and Paste then
// answers false); otherwise the grid's own command, except Copy while a
// cell is edited (the editor's text control copies). Select All has no
// owner's handler.
TEST_F(CellEditingTest, EditMenuCommandsGoToTheOwnerFirstThenToTheGrid) {
    struct Case {
        EditCommand command;
        bool ownerHandles;
        bool editing;
        bool answer;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {EditCommand::Copy, false, false, true, {"owner's command 0", "grid's command 0"}},
        {EditCommand::Copy, false, true, true, {"owner's command 0"}},
        {EditCommand::Copy, true, false, true, {"owner's command 0"}},
        {EditCommand::Cut, false, true, true, {"owner's command 1", "grid's command 1"}},
        {EditCommand::Cut, true, false, true, {"owner's command 1"}},
        {EditCommand::Paste, false, false, false, {"owner's command 2", "grid's command 2"}},
        {EditCommand::Paste, true, false, false, {"owner's command 2"}},
        {EditCommand::SelectAll, false, false, true, {"grid's command 3"}},
    };
    for (const Case& c : cases) {
        host.log.clear();
        host.ownerHandlesCommand = c.ownerHandles;
        editing.Edit(c.editing ? OptionalCell{GridCell{0, 0}} : std::nullopt);
        EXPECT_EQ(editing.Command(c.command), c.answer) << static_cast<int>(c.command);
        std::vector<std::string> seen;
        for (const std::string& line : host.log)
            if (line.find("command") != std::string::npos) seen.push_back(line);
        EXPECT_EQ(seen, c.log) << static_cast<int>(c.command) << " " << c.editing;
    }
}

// A pasted value is converted for its cell and offered to the owner as a
// typed one (reason 0, owner's column) before it is stored at the display
// column; a date cell takes only YYYY-MM-DD, a check box "text:state".
TEST_F(CellEditingTest, APastedValueIsOfferedToTheOwnerThenStoredConverted) {
    struct Case {
        CellType type;
        std::string pasted;
        bool written;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {CellType::TextField, "new", true, {"DidEdit0:new 0,8", "stored new 0,1"}},
        {CellType::CheckBox, "on:1", true, {"DidEdit0:on:1 0,8", "stored on state 1 0,1"}},
        {CellType::CheckBox, "on:7", true, {"DidEdit0:on:7 0,8", "stored on 0,1"}},
        {CellType::Date, "yesterday", false, {}},
    };
    for (const Case& c : cases) {
        host.log.clear();
        host.type = c.type;
        EXPECT_EQ(editing.PasteValue(0, DisplayColumn(1), c.pasted), c.written) << c.pasted;
        EXPECT_EQ(host.log, c.log) << c.pasted;
    }
    host.log.clear();
    host.type = CellType::TextField;
    host.ownerHandlesEdit = true;
    EXPECT_FALSE(editing.PasteValue(0, DisplayColumn(1), "refused"));
    EXPECT_EQ(host.log, (std::vector<std::string>{"DidEdit0:refused 0,8"}));
}

// The selection as text reads the store the editing is handed, by the
// selection mode its host answers: rows (every column, tab-separated) or
// the box around the selected cells.
TEST_F(CellEditingTest, TheSelectionAsTextFollowsTheHostsSelectionMode) {
    store->setColumnCount(2);
    store->setSelected(1, true);
    EXPECT_EQ(editing.SelectionAsText(), "c\td");
    host.cellSelection = true;
    store->setSelected(0, 1, true);
    EXPECT_EQ(editing.SelectionAsText(), "b");
}

}  // namespace
