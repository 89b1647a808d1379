#include "platform/widgets/Slider.h"
#include "platform/core/ZarvoEvent.h"

#include <QSlider>

namespace fw {

namespace {
QSlider* SliderWidget(QWidget* w) { return static_cast<QSlider*>(w); }
}  // namespace

Slider::Slider() : Control(new QSlider(Qt::Horizontal)) {
    auto* slider = SliderWidget(widget());
    slider->setRange(0, 100);
    QObject::connect(slider, &QSlider::valueChanged, Context(),
                     [this](int) { RaiseFromQt("ValueChanged", [&] { Event_ValueChanged(); }); });
}

std::int64_t Slider::Value() const {
    auto* slider = SliderWidget(widget());
    if (slider == nullptr || IsClosed()) return savedValue_;
    return slider->value();
}

void Slider::setValue(std::int64_t value) {
    if (auto* slider = SliderWidget(widget()); slider != nullptr && !IsClosed()) slider->setValue(detail::ClampInt(value));
}

std::int64_t Slider::Minimum() const {
    auto* slider = SliderWidget(widget());
    return slider != nullptr ? slider->minimum() : 0;
}

void Slider::setMinimum(std::int64_t value) {
    if (auto* slider = SliderWidget(widget())) slider->setMinimum(detail::ClampInt(value));
}

std::int64_t Slider::Maximum() const {
    auto* slider = SliderWidget(widget());
    return slider != nullptr ? slider->maximum() : 0;
}

void Slider::setMaximum(std::int64_t value) {
    if (auto* slider = SliderWidget(widget())) slider->setMaximum(detail::ClampInt(value));
}

std::int64_t Slider::LineStep() const {
    auto* slider = SliderWidget(widget());
    return slider != nullptr ? slider->singleStep() : 1;
}

void Slider::setLineStep(std::int64_t step) {
    if (auto* slider = SliderWidget(widget())) slider->setSingleStep(detail::ClampInt(step));
}

std::int64_t Slider::PageStep() const {
    auto* slider = SliderWidget(widget());
    return slider != nullptr ? slider->pageStep() : 10;
}

void Slider::setPageStep(std::int64_t step) {
    if (auto* slider = SliderWidget(widget())) slider->setPageStep(detail::ClampInt(step));
}

void Slider::Placed() { SizeChanged(); }

void Slider::SizeChanged() {
    if (auto* slider = SliderWidget(widget())) {
        slider->setOrientation(slider->height() > slider->width() ? Qt::Vertical : Qt::Horizontal);
    }
}

void Slider::SaveState() { savedValue_ = Value(); }

void Slider::Event_ValueChanged() {
    ZarvoRaise(OnValueChanged, *this);
}

}  // namespace fw
