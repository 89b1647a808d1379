#pragma once
// The in-place cell editor and its paste-aware text fields.
//
// textFieldWithPasteHandler and textAreaWithPasteHandler are the framework's
// single-line and multi-line text controls with one addition: the Edit menu's
// Paste command (the menu item named "EditPaste", and the keyboard's Paste
// keys) first raises their HandlePaste event, so that the owner can take the
// paste over; only when the owner leaves it (HandlePaste answers false) does
// the control paste the clipboard's text itself.
//
// CellEdit is the editor a grid lays over a cell while the user edits it: a
// container control (a child view without a frame of its own) holding the
// two paste-aware editors on top of each other, TextField1 (single line) and
// TextArea1 (multi-line), each 3 points in from every edge. Multiline chooses
// which one is shown and used. An owner that wants the editing text to cover a
// cell places the editor on the cell's rectangle grown by 3 points on each
// side.
//
//     auto edit = CellEdit::Create();
//     edit->mKeyDown = [](CellEdit&, const std::string& key) { return key == "\r"; };
//     edit->EmbedWithin(view, {0, 0, 100, 20});   // opens it
//     edit->setMultiline(false);
//     edit->setValue(fw::Variant(42));             // shows "42"
//     edit->Reposition(x - 3, y - 3, w + 6, h + 6, false);
//     edit->Editor()->SetFocus();
//     fw::Variant v = edit->Value();               // Int64, read from the edited text
//
// Value: setting it keeps the value and shows its text form (Variant.h) in
// the active editor, so Multiline and Password are set before Value. Reading
// it converts the active editor's present text to the type of the value last
// set: integers (32 or 64 bit) come back as Int64; Single, Double, Currency,
// Date, Boolean and Color as their own type; a String, nil, an object or any
// other kind as the text itself. A text in the type's own text form reads back
// exactly, so an unedited value keeps its type and value; any other text goes
// through the shared conversion of a text value to the type (Variant.h):
// numbers by their leading decimal number ("12abc" is 12, "abc" 0), Boolean
// true only for "True" in any letter case, Color by its "&h"/"&c" form else
// the leading number; a text that is not a date makes a Date-typed editor's
// Value throw fw::TypeMismatchException.
//
// Events (each passes the cell editor): the inner editors' focus, key,
// text-change and paste events come out as the editor's mGotFocus, mKeyDown,
// mlostfocus, mTextChange and HandlePaste; both inner editors raise the same
// ones. canceledit is declared for owners and never raised. Without a
// handler, mKeyDown and HandlePaste answer false.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/widgets/Controls.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Window.h"
#include "support/TextEdit.h"

class QEvent;
class QObject;

// ------------------------------------------------------------------ the size of pasted text

// The most bytes of text a paste may leave in one cell, or in the cell
// editor's field: a paste that would leave more is refused whole, and the
// cell (or field) keeps what it holds.
inline constexpr std::size_t kCellPasteMaxBytes = 65536;

// Whether a paste that leaves `bytes` bytes in one cell may go ahead; when it
// may not, the user is told so with a notice.
bool PastedTextFitsCell(std::size_t bytes);

// ------------------------------------------------------------------ paste-aware text controls

// The paste-aware face both share, over the text control class Field; Self
// is the control class itself (the one HandlePaste is given).
template <class Field, class Self>
class PasteHandlerOf : public fw::TextEditOf<Field> {
public:
    using fw::TextEditOf<Field>::TextEditOf;

    // The handler of the menu command "EditPaste": raises HandlePaste; when
    // that answers true the command is handled; otherwise, with text on the
    // clipboard, replaces the selection with it (handled; refused with a
    // notice, the text unchanged, when the field would then hold more than
    // kCellPasteMaxBytes), and with none leaves the command to the next
    // handler (false).
    bool _EditPaste_Action();

    bool HandleMenuCommand(std::string_view itemName) override;

    // True: the owner took the paste.
    std::function<bool(Self&)> HandlePaste;

protected:
    bool FilterEvent(QObject* watched, QEvent* event) override;
};

class textFieldWithPasteHandler : public PasteHandlerOf<fw::TextField, textFieldWithPasteHandler> {
public:
    explicit textFieldWithPasteHandler(std::string text = {});
    std::string ClassName() const override { return "textFieldWithPasteHandler"; }
};

class textAreaWithPasteHandler : public PasteHandlerOf<fw::TextArea, textAreaWithPasteHandler> {
public:
    explicit textAreaWithPasteHandler(std::string text = {});
    std::string ClassName() const override { return "textAreaWithPasteHandler"; }
};

extern template class PasteHandlerOf<fw::TextField, textFieldWithPasteHandler>;
extern template class PasteHandlerOf<fw::TextArea, textAreaWithPasteHandler>;

// ------------------------------------------------------------------ CellEdit

// A control that carries an output scale factor (the scrolling canvas); the
// cell editor's winscale reads it from its parent.
class WinScaleSource {
public:
    virtual ~WinScaleSource() = default;
    virtual float WinScale() const = 0;

protected:
    WinScaleSource() = default;
    WinScaleSource(const WinScaleSource&) = default;
    WinScaleSource& operator=(const WinScaleSource&) = default;
};

class CellEdit final : public fw::ContainerControl {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // A new editor at its design size, 300 by 58 points, with its two inner
    // editors built and bound; it opens when it is embedded.
    static std::shared_ptr<CellEdit> Create();
    explicit CellEdit(Passkey);
    ~CellEdit() override;

    std::string ClassName() const override { return "CellEdit"; }

    // ---- the inner editors ----
    const std::shared_ptr<textAreaWithPasteHandler>& TextArea1() const noexcept { return TextArea1_; }
    const std::shared_ptr<textFieldWithPasteHandler>& TextField1() const noexcept { return TextField1_; }
    // The active inner editor: TextArea1 when Multiline, else TextField1
    // with its password mode set from Password first.
    std::shared_ptr<fw::TextEdit> Editor();

    // ---- properties ----
    // Shows TextArea1 (true) or TextField1 (false) and hides the other; the
    // text is not carried from one to the other.
    bool Multiline() const noexcept { return mMultiline; }
    void setMultiline(bool on);
    // Hides the characters of the single-line editor; applied each time
    // Editor hands that editor out.
    bool Password() const noexcept { return Password_; }
    void setPassword(bool on) noexcept { Password_ = on; }
    // See the top of the file.
    fw::Variant Value();
    void setValue(const fw::Variant& value);
    // Setting sets both inner editors' size; reading gives the active
    // editor's, truncated to a whole number.
    std::int64_t TextSize() const;
    void setTextSize(std::int64_t points);

    // Places the editor at left, top, width, height (its holder's
    // coordinates). With grow on a multi-line editor, the height becomes at
    // least what the text needs at the editor's present width (never less
    // than `height`) and TextArea1 loses its scroll bars; otherwise the height
    // is `height` and TextArea1 keeps its vertical scroll bar.
    void Reposition(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, bool grow);

    // The parent's WinScale when the parent carries one (WinScaleSource),
    // else 1.
    double winscale() const;

    // "Integer" (Int32), "Int64", "Single", "Double", "Currency", "Date",
    // "String", "Boolean", "Color"; "" for any other type.
    static std::string VarTypeString(const fw::Variant& value);

    // ---- events ----
    using Handler = std::function<void(CellEdit&)>;
    Handler canceledit;
    std::function<bool(CellEdit&)> HandlePaste;
    Handler mGotFocus;
    std::function<bool(CellEdit&, const std::string&)> mKeyDown;
    Handler mlostfocus;
    Handler mTextChange;

    // The container's own events.
    void Event_Open() override;
    void Event_GotFocus() override;

private:
    void Build();

    // The inner editors' handlers.
    void TextArea1_LostFocus();
    bool TextArea1_KeyDown(const std::string& key);
    void TextArea1_GotFocus();
    void TextArea1_TextChange();
    bool TextArea1_HandlePaste();
    void TextField1_LostFocus();
    bool TextField1_KeyDown(const std::string& key);
    void TextField1_GotFocus();
    void TextField1_TextChange();
    bool TextField1_HandlePaste();

    // What both inner editors raise.
    void RaiseGotFocus();
    void RaiseLostFocus();
    bool RaiseKeyDown(const std::string& key);
    void RaiseTextChange();
    bool RaisePaste();

    std::shared_ptr<textAreaWithPasteHandler> TextArea1_;
    std::shared_ptr<textFieldWithPasteHandler> TextField1_;
    bool mMultiline = false;
    bool Password_ = false;
    fw::Variant mValue;
};
