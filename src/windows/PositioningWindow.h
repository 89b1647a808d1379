#pragma once
// The placement window: the user picks the bounds at which a Terminal window
// will open by moving and sizing this translucent window on the screen.
//
// An editor hands its four bounds fields (X, Y, W, H) to SetPosition; the
// window takes its position and size from them, is shown modally, writes its
// geometry back into the same fields while it is moved or resized, and once
// more when the user presses "Done", which only hides it. The one shared
// instance is never closed: it keeps its position, size and fields between
// uses.
//
// The fields hold the bounds of a window with its title bar (T, the title bar
// height of fw::TitleBarHeight, asked again at each use): X = left, Y = top
// less T, W = width, H = height plus T, where left, top, width and height are
// the content area's in screen points. The launcher converts them back the
// same way, so what the fields hold opens a Terminal window where this window
// stood.
//
// The fields are held weakly: a field that is gone, closed or in a closed
// window is never written. All four fields are read before any value is
// applied, since applying one value moves the window, which writes the
// fields back.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Geometry.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/PushButton.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/Window.h"

class PositioningWindow : public fw::Window {
public:
    PositioningWindow();
    std::string ClassName() const override { return "PositioningWindow"; }

    // The one instance, built (opened, hidden) at its first use.
    static std::shared_ptr<PositioningWindow> Instance();
    // The instance when it has been built, else null (never builds one).
    static std::shared_ptr<PositioningWindow> Existing();
    // SetPosition on the shared instance; a failure is reported
    // ("PositioningWindow.SetPosition").
    static void Select(const std::shared_ptr<fw::TextField>& x, const std::shared_ptr<fw::TextField>& y,
                       const std::shared_ptr<fw::TextField>& w, const std::shared_ptr<fw::TextField>& h);
    // Hides the shared instance when it is shown (an editor's Save).
    static void HideIfShown();

    // ---- conversions between field texts and the window (T: title bar) ----
    // The leading decimal number of a field's text (sign, digits, fraction,
    // exponent; blanks before it skipped); 0 when it begins with none.
    static double FieldNumber(std::string_view text);
    // The value a field's text gives the window: its number plus `offset`,
    // truncated toward zero; nullopt for an empty text (the value is left
    // alone).
    static std::optional<std::int64_t> FieldValue(std::string_view text, double offset);
    // The four field texts for a window content area at `content`: X, Y, W, H.
    struct FieldTexts {
        std::string x, y, w, h;
        bool operator==(const FieldTexts&) const = default;
    };
    static FieldTexts FieldsFor(const fw::Rect& content, std::int64_t titleBar);
    // The location label's text for a content area.
    static std::string LocationText(const fw::Rect& content, std::int64_t titleBar);
    // The "Done" button's left for a window width (centred, truncated).
    static std::int64_t DoneLeft(std::int64_t windowWidth, std::int64_t buttonWidth);

    // Places the controls and binds the button.
    void Build();

    std::shared_ptr<fw::Label> LocationLabel() const { return locationLabel_; }
    std::shared_ptr<fw::PushButton> PushButton1() const { return pushButton1_; }
    std::shared_ptr<fw::Label> Label2() const { return label2_; }

    // "Done": hides the window, which ends the modal display.
    virtual void PushButton1_Action();

    // Attaches the fields, places the window from their texts, shows it
    // modally and, once "Done" has hidden it, writes the fields back.
    void SetPosition(const std::shared_ptr<fw::TextField>& x, const std::shared_ptr<fw::TextField>& y,
                     const std::shared_ptr<fw::TextField>& w, const std::shared_ptr<fw::TextField>& h);

    // The grab offset of a drag on the background, from the frame's top-left.
    fw::Point origin;

    void Event_Open() override;
    bool Event_CancelClose(bool appQuitting) override;
    bool Event_MouseDown(std::int64_t x, std::int64_t y) override;
    void Event_MouseDrag(std::int64_t x, std::int64_t y) override;
    void Event_Moved() override;
    void Event_Resized() override;
    void Event_Resizing() override;

private:
    // Writes the window's bounds into the attached fields that still exist.
    void WriteBack();
    void UpdateLocation();
    void CentreDone();

    std::shared_ptr<fw::Label> locationLabel_;
    std::shared_ptr<fw::PushButton> pushButton1_;
    std::shared_ptr<fw::Label> label2_;
    std::weak_ptr<fw::TextField> xfield, yfield, wfield, hfield;
};
