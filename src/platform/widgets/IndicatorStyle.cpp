/*
 * Enlarges the indicator of a single button by a factor taken from SystemFonts. The proxy style
 * reports larger indicator sizes, so layout leaves room for them, and paints the base style's
 * indicator scaled by the same factor. Both read the factor on each call, so there is no stored
 * size to refresh when the font changes.
 */
#include "platform/widgets/IndicatorStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include <cmath>

#include "platform/draw/SystemColors.h"

namespace fw::detail {

namespace {

class GrowingIndicatorStyle : public QProxyStyle {
public:
    // Over a style of the application's kind (a proxy owns its base).
    GrowingIndicatorStyle() : QProxyStyle(QApplication::style()->name()) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        if (!Grows(metric)) return size;
        // A 13 pixel indicator at a growth of 1.5 gives 19.5, which rounds to 20.
        return static_cast<int>(std::lround(size * Growth()));
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const double growth = Growth();
        if ((element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) || growth <= 1.0 ||
            option == nullptr || painter == nullptr) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // The style's own indicator in a box as much smaller, drawn as much larger.
        QStyleOptionButton scaled;
        // The full button option is copied where there is one, because a style may cast the option
        // to read the button's own fields.
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            scaled = *button;
        } else {
            static_cast<QStyleOption&>(scaled) = *option;
        }
        const QRect rect = option->rect;
        // At a growth of 1.5 a box of 30 pixels becomes 20 at the origin, and the painter's scale
        // brings it back to 30.
        scaled.rect = QRect(0, 0, static_cast<int>(std::lround(rect.width() / growth)),
                             static_cast<int>(std::lround(rect.height() / growth)));
        painter->save();
        // The translation comes before the scale; the other way round the offset would be
        // multiplied by the growth too.
        painter->translate(rect.topLeft());
        painter->scale(growth, growth);
        QProxyStyle::drawPrimitive(element, &scaled, painter, widget);
        painter->restore();
    }

private:
    static bool Grows(PixelMetric metric) {
        return metric == PM_IndicatorWidth || metric == PM_IndicatorHeight || metric == PM_ExclusiveIndicatorWidth ||
               metric == PM_ExclusiveIndicatorHeight;
    }
    static double Growth() { return SystemFonts::GrownForSystemSize(1.0); }
};

}  // namespace

void GrowIndicatorsWithTheFont(QAbstractButton& button) {
    auto* style = new GrowingIndicatorStyle;
    // QWidget::setStyle does not take ownership, so the parent is what deletes the style along
    // with the button.
    style->setParent(&button);
    button.setStyle(style);
}

}  // namespace fw::detail
