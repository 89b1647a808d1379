#pragma once
// The framework's one-line text field, over QLineEdit: password mode, selection, the Edit commands; TextChange.
// Controls.h says what the standard controls share.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/widgets/TextEditControl.h"

namespace fw {

class TextField : public TextEditControl {
public:
    explicit TextField(std::string text = {});
    std::string ClassName() const override { return "TextField"; }

    std::string Text() const override;
    void setText(std::string_view text);
    bool Password() const noexcept { return password_; }
    void setPassword(bool on);
    bool ReadOnly() const override;
    void setReadOnly(bool on);
    std::string CueText() const;
    void setCueText(std::string_view text);
    // 0: no limit.
    std::int64_t LimitText() const;
    void setLimitText(std::int64_t characters);
    TextAlignment Alignment() const noexcept { return alignment_; }
    void setAlignment(TextAlignment alignment);
    bool HasBorder() const;
    void setHasBorder(bool on);

    virtual void Event_TextChange();
    std::function<void(TextField&)> OnTextChange;

protected:
    QString PlainText() const override;
    std::pair<int, int> Selection() const override;
    void Select(int anchor, int position) override;
    QString SelectedText() const override;
    void ReplaceSelection(std::string_view text) override;
    bool MayCopy() const override { return !password_; }

private:
    bool password_ = false;
    TextAlignment alignment_ = TextAlignment::Default;
};

}  // namespace fw
