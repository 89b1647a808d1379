#pragma once
// The framework's text area, over QTextEdit: several lines, plain or styled, selection, scrolling, the Edit
// commands; TextChange.
// Controls.h says what the standard controls share.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/widgets/TextEditControl.h"

class QTextDocument;

namespace fw {

class TextArea : public TextEditControl {
public:
    explicit TextArea(std::string text = {});
    std::string ClassName() const override { return "TextArea"; }

    // The text, paragraphs joined by CR.
    std::string Text() const override;
    void setText(std::string_view text);
    void AppendText(std::string_view text);
    // Styled: the area keeps fonts, sizes and colours of runs of its text
    // (QTextDocument formats); plain: one format for the whole text.
    bool Styled() const noexcept { return styled_; }
    void setStyled(bool on);
    // Whether Return starts a new line (else the window's default button
    // takes it and the text stays one line).
    bool MultiLine() const noexcept { return multiLine_; }
    void setMultiLine(bool on) noexcept { multiLine_ = on; }
    bool ReadOnly() const override;
    void setReadOnly(bool on);
    bool HasBorder() const;
    void setHasBorder(bool on);
    bool ScrollbarVertical() const;
    void setScrollbarVertical(bool on);
    bool ScrollbarHorizontal() const;
    void setScrollbarHorizontal(bool on);
    TextAlignment Alignment() const noexcept { return alignment_; }
    void setAlignment(TextAlignment alignment);
    // Whether the area keeps its own undo history (the undo component turns
    // it off).
    bool NativeUndo() const;
    void setNativeUndo(bool on);

    // The line (0-based, counting wrapped lines) that holds character `pos`.
    std::int64_t LineNumAtCharPos(std::int64_t pos) const;
    // The first line shown; setting it scrolls that line to the top.
    std::int64_t ScrollPosition() const;
    void setScrollPosition(std::int64_t line);
    // The height of the laid-out text at the area's present width, points.
    double TextHeight() const;
    // The document behind the area, for styled-text work (null once closed).
    QTextDocument* Document() const;

    bool WantsReturnKey() const override { return multiLine_; }

    virtual void Event_TextChange();
    std::function<void(TextArea&)> OnTextChange;

protected:
    std::vector<QWidget*> ExtraEventWidgets() const override;
    bool FilterEvent(QObject* watched, QEvent* event) override;
    QString PlainText() const override;
    std::pair<int, int> Selection() const override;
    void Select(int anchor, int position) override;
    QString SelectedText() const override;
    void ReplaceSelection(std::string_view text) override;

private:
    bool styled_ = true;
    bool multiLine_ = true;
    TextAlignment alignment_ = TextAlignment::Default;
};

}  // namespace fw
