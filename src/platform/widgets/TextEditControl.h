#pragma once
// What the one-line text field and the text area share: the selection in
// characters, the clipboard commands and the Edit menu's items, over the Qt
// editor each puts behind it (QLineEdit, QTextEdit).
// Controls.h says what the standard controls share.

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/widgets/Control.h"

namespace fw {

class TextEditControl : public Control {
public:
    virtual std::string Text() const = 0;
    virtual bool ReadOnly() const = 0;

    // Selection, in characters; with nothing selected SelStart is the
    // insertion point. Setting SelStart puts the insertion point there;
    // setting SelLength selects that many characters from SelStart.
    std::int64_t SelStart() const;
    void setSelStart(std::int64_t start);
    std::int64_t SelLength() const;
    void setSelLength(std::int64_t length);
    std::string SelText() const;
    // Replaces the selection (or inserts at the insertion point).
    void setSelText(std::string_view text);
    void SelectAll();

    void Copy();
    void Cut();
    void Paste();

    bool HandleMenuCommand(std::string_view itemName) override;
    void EnableStandardMenuItems(MenuItem& menuBar) override;

protected:
    // `editor` is the Qt editor (QLineEdit, QTextEdit), whose slots of the
    // same names run the clipboard commands and Select All.
    template <class Editor>
    explicit TextEditControl(Editor* editor) : Control(editor), run_(&RunOn<Editor>) {}
    void SaveState() override;
    // Whether the editor is there and the control still open.
    bool Editing() const { return widget() != nullptr && !IsClosed(); }

    // ---- the editor; positions are UTF-16 indexes of its plain text ----
    virtual QString PlainText() const = 0;
    // The selection's start and end; equal at the insertion point.
    virtual std::pair<int, int> Selection() const = 0;
    // Selects from `anchor` to `position` (the insertion point when equal).
    virtual void Select(int anchor, int position) = 0;
    // The selected text, lines ended by CR.
    virtual QString SelectedText() const = 0;
    // Replaces the selection with `text` (framework line ends).
    virtual void ReplaceSelection(std::string_view text) = 0;
    enum class Command { Copy, Cut, Paste, SelectAll };
    void Run(Command command) { run_(widget(), command); }
    // Whether the text may go to the clipboard (not a password's).
    virtual bool MayCopy() const { return true; }

    std::string savedText_;

private:
    template <class Editor>
    static void RunOn(QWidget* widget, Command command) {
        auto* editor = static_cast<Editor*>(widget);
        switch (command) {
            case Command::Copy: editor->copy(); break;
            case Command::Cut: editor->cut(); break;
            case Command::Paste: editor->paste(); break;
            case Command::SelectAll: editor->selectAll(); break;
        }
    }

    void (*run_)(QWidget*, Command);
    std::int64_t savedSelStart_ = 0;
    std::int64_t savedSelLength_ = 0;
};

}  // namespace fw
