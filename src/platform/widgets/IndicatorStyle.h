#pragma once
// The boxes of Qt's own check boxes and circles of its radio buttons at the
// desktop's font, as the drawn check boxes are (NativeControls.h): the
// style's own at 13 points and smaller, as much larger as the font is above
// that (SystemFonts::GrownForSystemSize), followed as the font changes.

class QAbstractButton;

namespace fw::detail {

// Gives `button` (a check box or a radio button) a style of its own over the
// application's, whose indicators grow with the desktop's font: their size
// (PM_IndicatorWidth/Height, PM_ExclusiveIndicatorWidth/Height) and their
// drawing. The style belongs to the button.
void GrowIndicatorsWithTheFont(QAbstractButton& button);

}  // namespace fw::detail
