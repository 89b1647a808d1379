/*
 * Shows a calendar popup over a control and hands the date picked by mouse or keyboard to a
 * callback. SelectDate builds a picker; Open registers it under a fresh id and connects the Qt
 * widgets to a DelegateBridge that knows the picker only by that id. Clicks, keys and the popup's
 * Hide event pass from the bridge to the static NSDelegate functions, which look the id up and
 * drop events for a picker no longer registered. Answers go through doDateSelected, which calls
 * back and then arms the closing timer; Cancel instead goes through dismissalPending_ and
 * DismissalTimer.
 */
#include "support/DatePicker.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "platform/core/Variant.h"
#include "platform/core/ZarvoEvent.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Keyboard.h"
#include "platform/core/Text.h"
#include "support/TimerKRM.h"

namespace detail_datepicker {

// The picker's native delegate: it receives the popup's and the calendar's
// events and hands them to the picker registered under its id.
class DelegateBridge final : public QObject {
public:
    // As a child of the popup the bridge is deleted by Qt together with it, which is why the
    // picker holds it in a QPointer and tests that before use.
    DelegateBridge(std::uint64_t id, QWidget* popup) : QObject(popup), id_(id), popup_(popup) {}

    // The picker is gone: nothing reaches it any more.
    void Detach() noexcept { id_ = 0; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (id_ == 0) return false;
        switch (event->type()) {
            case QEvent::KeyPress: {
                // The popup has the keyboard: every key goes to the picker.
                const std::string key = fw::KeyText(*static_cast<QKeyEvent*>(event));
                const std::uint64_t id = id_;
                // A key without text is swallowed as well, but the picker does not hear of it.
                if (!key.empty()) {
                    fw::Guard("ZarvoDatePicker.HandleKeyDown", [&] { ZarvoDatePicker::NSDelegateKey(id, key); });
                }
                return true;
            }
            case QEvent::Hide:
                // The filter also sits on the popup's child widgets, and their Hide events must
                // not count as a dismissal. Returning false lets Qt carry on with the event.
                if (watched == popup_) {
                    const std::uint64_t id = id_;
                    fw::Guard("ZarvoDatePicker.Close", [&] { ZarvoDatePicker::NSDelegateClose(id); });
                }
                return false;
            default: return false;
        }
    }

    void DayClicked(QDate day) {
        if (id_ == 0) return;
        const std::uint64_t id = id_;
        fw::Guard("ZarvoDatePicker.Action", [&] { ZarvoDatePicker::NSDelegateDateChange(id, day); });
    }

private:
    std::uint64_t id_;
    QWidget* popup_;
};

}  // namespace detail_datepicker

namespace {

// In seconds, the unit MoveBy adds to a date.
constexpr double kDay = 86400.0;
constexpr double kCloseDelayMs = 300;
constexpr double kKeyPauseMs = 1000;

std::uint64_t NextDelegateId() {
    static std::uint64_t next = 0;
    // Ids start at 1, which leaves 0 free to mean "detached" in the bridge.
    return ++next;
}

// The last day of `month` in `year`.
int DaysInMonth(std::int64_t year, int month) { return fw::Date(year, month + 1, 0).Day(); }

}  // namespace

// ------------------------------------------------------------------ shared state

ZarvoDatePicker::Registry& ZarvoDatePicker::delegateRefs() {
    // Lives for the rest of the process.
    static Registry* registry = new Registry;
    return *registry;
}

std::shared_ptr<ZarvoDatePicker>& ZarvoDatePicker::CurrentSlot() {
    // Allocated and never freed, like the registry, so static destruction at exit does not tear
    // down a picker held here.
    static auto* current = new std::shared_ptr<ZarvoDatePicker>;
    return *current;
}

std::shared_ptr<ZarvoDatePicker> ZarvoDatePicker::CurrentPicker() { return CurrentSlot(); }

void ZarvoDatePicker::SelectDate(const DateRef& date, DateSelectedDelegate callback,
                                 const std::shared_ptr<fw::Control>& parent, std::int64_t x, std::int64_t y,
                                 std::int64_t w, std::int64_t h, const DateRef& minDate, const DateRef& maxDate,
                                 bool /*flag*/) {
    if (parent == nullptr || parent->Handle() == 0 || parent->NativeWidget() == nullptr) return;
    auto picker = std::make_shared<ZarvoDatePicker>(Passkey{});
    // Open calls shared_from_this, so the picker must already be owned by a shared_ptr.
    // Overwriting the slot afterwards does not destroy an earlier open picker, because the
    // registry still holds that one.
    picker->Open(date, std::move(callback), parent, x, y, w, h, minDate, maxDate);
    CurrentSlot() = picker;
}

void ZarvoDatePicker::Cancel() {
    // A copy, not a reference: CloseForCancel empties the slot while it runs.
    auto picker = CurrentSlot();
    if (picker != nullptr) picker->CloseForCancel();
}

// ------------------------------------------------------------------ life

ZarvoDatePicker::ZarvoDatePicker(Passkey) : KeyPressResetTimer(TimerKRM::Create()) {
    // The constructor only sets periods and actions. HandleKeyDown starts the key timer,
    // doDateSelected the closing timer and CloseForCancel the dismissal timer.
    KeyPressResetTimer->setPeriod(kKeyPauseMs);
    KeyPressResetTimer->Action = [this](TimerKRM&) { handleKeyPressReset(); };
    SelectionCloseTimer.setPeriod(kCloseDelayMs);
    SelectionCloseTimer.SetActionHandler([this](fw::Timer&) { SelectionCloseTimer_action(); });
    DismissalTimer.setPeriod(0);
    DismissalTimer.SetActionHandler([this](fw::Timer&) { DismissalTimer_action(); });
}

ZarvoDatePicker::~ZarvoDatePicker() {
    // The registry is left alone: an entry holds its picker, so this picker's
    // own entry went at its close, and the other pickers' entries stay.
    if (NSDelegate != nullptr) NSDelegate->Detach();
    // Later: this may run inside one of the popup's own events.
    if (QWidget* popup = popup_.data()) {
        // The bridge is detached before this, so the Hide event raised here stops at its id check
        // and reports nothing.
        popup->hide();
        popup->deleteLater();
    }
}

void ZarvoDatePicker::Open(const DateRef& date, DateSelectedDelegate callback,
                           const std::shared_ptr<fw::Control>& parent, std::int64_t x, std::int64_t y, std::int64_t w,
                           std::int64_t h, const DateRef& minDate, const DateRef& maxDate) {
    workingDate = date;
    mDelegate = std::move(callback);
    parentControl = parent;

    delegateId_ = NextDelegateId();
    delegateRefs()[delegateId_] = shared_from_this();

    QWidget* anchor = parent->NativeWidget();
    // The parent's window owns the popup and may delete it at its own end, so the other methods
    // test the QPointers for null before touching the widgets.
    auto* popup = new QWidget(anchor->window(), Qt::Popup | Qt::FramelessWindowHint);
    popup_ = popup;
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* calendar = new QCalendarWidget(popup);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(calendar);
    DatePickerRef = calendar;

    if (date != nullptr) {
        setSelectedDate(date);
    } else {
        // workingDate stays null here, so the callback receives a newly made date object rather
        // than one the caller already holds.
        setSelectedDate(std::make_shared<fw::Date>(fw::Date::Now()));
    }
    // The limits come after the selection, and QCalendarWidget moves a selection outside them to
    // the nearest limit: with a minimum of 10 March, a given 5 March shows as 10 March. Only the
    // day of a limit counts, not its time.
    if (minDate != nullptr) {
        const QDateTime limit = dateToNSDate(minDate);
        if (limit.isValid()) calendar->setMinimumDate(limit.date());
    }
    if (maxDate != nullptr) {
        const QDateTime limit = dateToNSDate(maxDate);
        if (limit.isValid()) calendar->setMaximumDate(limit.date());
    }

    auto* bridge = new detail_datepicker::DelegateBridge(delegateId_, popup);
    NSDelegate = bridge;
    // clicked comes from the mouse only; setSelectedDate does not emit it, so moving by keys
    // changes the selection without reporting a choice.
    QObject::connect(calendar, &QCalendarWidget::clicked, bridge, [bridge](QDate day) { bridge->DayClicked(day); });
    popup->installEventFilter(bridge);
    // Key presses go to whichever inner widget has the focus, so the popup's own filter would not
    // be enough. The calendar must be in place by now, since widgets added later would go
    // unfiltered.
    for (QWidget* child : popup->findChildren<QWidget*>()) child->installEventFilter(bridge);
    // Place reads the popup's size, so the layout has to be settled first.
    popup->adjustSize();

    Place(anchor, x, y, w, h);
    popup->show();
    calendar->setFocus(Qt::PopupFocusReason);
}

void ZarvoDatePicker::Place(QWidget* anchorWidget, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    QWidget* popup = popup_.data();
    if (popup == nullptr || anchorWidget == nullptr) return;
    // The anchor: the point (x + w / 2, y), with the rectangle reaching h up
    // from it; the calendar hangs below it, centred.
    const QPointF local(static_cast<double>(x) + static_cast<double>(w) / 2.0, static_cast<double>(y));
    const QPoint point = anchorWidget->mapToGlobal(local).toPoint();
    const QSize size = popup->size();
    int left = point.x() - size.width() / 2;
    int top = point.y();
    QScreen* screen = QGuiApplication::screenAt(point);
    // screenAt gives null when the point lies on no screen.
    if (screen == nullptr) screen = anchorWidget->screen();
    if (screen != nullptr) {
        const QRect room = screen->availableGeometry();
        // QRect's bottom() is the last row inside, hence the + 1. With rows 0 to 1079, a point at
        // y 1000, h 20 and a popup 200 high, 1200 exceeds 1080, so top becomes 1000 - 20 - 200 =
        // 780. A negative h counts as 0.
        if (top + size.height() > room.bottom() + 1) {
            top = std::max(room.top(), point.y() - static_cast<int>(std::max<std::int64_t>(0, h)) - size.height());
        }
        // The inner max keeps the upper bound from falling below the lower one when the popup is
        // wider than the screen; std::clamp requires that order.
        left = std::clamp(left, room.left(), std::max(room.left(), room.right() + 1 - size.width()));
    }
    popup->move(left, top);
}

// ------------------------------------------------------------------ dates

QCalendarWidget* ZarvoDatePicker::NativeCalendar() const { return DatePickerRef.data(); }

QDateTime ZarvoDatePicker::NativeDate() const {
    const QCalendarWidget* calendar = DatePickerRef.data();
    if (calendar == nullptr) return {};
    // UTC has no daylight-saving gaps, so every time of day exists on every date and comes through
    // unshifted.
    return QDateTime(calendar->selectedDate(), timeOfDay_, Qt::UTC);
}

void ZarvoDatePicker::SetNativeDate(const QDateTime& value) {
    timeOfDay_ = value.time();
    if (QCalendarWidget* calendar = DatePickerRef.data()) calendar->setSelectedDate(value.date());
}

QDateTime ZarvoDatePicker::dateToNSDate(const DateRef& date) {
    if (date == nullptr) return {};
    const QDateTime full = date->ToQDateTime();
    if (!full.isValid()) return {};
    const QTime t = full.time();
    // The clock fields are copied, not converted between zones, and fractions of a second are
    // dropped: 14:30:15.250 becomes 14:30:15.
    return QDateTime(full.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

void ZarvoDatePicker::dateFromNSDate(const QDateTime& native, DateRef& target) {
    if (!native.isValid()) {
        // Clears only the caller's reference; the date object itself is not altered.
        target = nullptr;
        return;
    }
    if (target == nullptr) target = std::make_shared<fw::Date>();
    const QTime t = native.time();
    *target = fw::Date::FromQDateTime(QDateTime(native.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC));
}

ZarvoDatePicker::DateRef ZarvoDatePicker::SelectedDate() {
    // Copies the pointer, not the date, so the write below lands in the object workingDate shares
    // with the caller.
    DateRef target = workingDate;
    dateFromNSDate(NativeDate(), target);
    // Without a calendar the date keeps what it had.
    return workingDate != nullptr ? workingDate : target;
}

void ZarvoDatePicker::setSelectedDate(const DateRef& date) {
    const QDateTime native = dateToNSDate(date);
    if (native.isValid()) SetNativeDate(native);
}

std::shared_ptr<fw::Control> ZarvoDatePicker::Parent() const {
    auto parent = parentControl.lock();
    if (parent == nullptr || parent->Handle() == 0) return nullptr;
    return parent;
}

// ------------------------------------------------------------------ keys

void ZarvoDatePicker::HandleKeyDown(const std::string& key) {
    // The cast keeps bytes above 127 from turning negative. An empty key becomes 0, matches no
    // case and only restarts the pause timer.
    const int code = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    switch (code) {
        case 3:
        case 10:
        case 13:
        case 32: doDateSelected(SelectedDate()); break;
        case 27: doDateSelected(nullptr); break;
        case 28: MoveBy(-kDay); break;
        case 29: MoveBy(kDay); break;
        case 30: MoveBy(-7 * kDay); break;
        case 31: MoveBy(7 * kDay); break;
        default:
            if (code >= '0' && code <= '9') {
                keyPressBuffer += key;
                TypedEntry();
            }
            break;
    }
    KeyPressResetTimer->setMode(1);
}

void ZarvoDatePicker::MoveBy(double seconds) {
    DateRef date = SelectedDate();
    if (date == nullptr) return;
    *date = fw::Date::FromTotalSeconds(date->TotalSeconds() + seconds);
    // The calendar keeps its selection within the limits and the next SelectedDate copies that
    // back, so stepping past a limit ends at the limit.
    setSelectedDate(date);
}

void ZarvoDatePicker::TypedEntry() {
    const std::int64_t length = fw::Length(keyPressBuffer);
    // Other lengths wait for more digits; past 8, nothing is applied until the pause timer empties
    // the buffer.
    if (length != 2 && length != 4 && length != 8) return;
    DateRef date = SelectedDate();
    if (date == nullptr) return;
    std::int64_t year = date->Year();
    int month = date->Month();
    int day = date->Day();
    const int typedMonth = static_cast<int>(fw::Val(fw::Mid(keyPressBuffer, 0, 2)));
    if (typedMonth >= 1 && typedMonth <= 12) month = typedMonth;
    if (length >= 4) {
        const int typedDay = static_cast<int>(fw::Val(fw::Mid(keyPressBuffer, 2, 2)));
        if (typedDay >= 1 && typedDay <= 31) day = typedDay;
    }
    if (length == 8) year = static_cast<std::int64_t>(fw::Val(fw::Mid(keyPressBuffer, 4, 4)));
    // DaysInMonth asks for day 0 of the next month, which is the last day of this one. The whole
    // buffer is parsed again at each stage, so a day cut short earlier can recover: in 2023 "0229"
    // gives 28 February, and going on to "02292024" gives 29 February 2024.
    day = std::min(day, DaysInMonth(year, month));
    *date = fw::Date(year, month, day, date->Hour(), date->Minute(), date->Second());
    setSelectedDate(date);
}

void ZarvoDatePicker::handleKeyPressReset() { keyPressBuffer.clear(); }

// ------------------------------------------------------------------ reporting and closing

void ZarvoDatePicker::doDateSelected(const DateRef& date) {
    auto self = shared_from_this();  // the callback may let go of this picker
    if (auto parent = Parent()) {
        ZarvoRaise(mDelegate, parent, date);
    }
    // Armed even when the parent is gone and nobody was called. After a click outside, the popup
    // is already hidden, and this timer is what later clears the slot and the registry entry.
    SelectionCloseTimer.setMode(fw::Timer::ModeSingle);
}

void ZarvoDatePicker::SelectionCloseTimer_action() {
    // Clearing the slot and erasing the registry entry may drop the last other owners, so this
    // reference keeps the picker alive to the end of the method.
    auto self = shared_from_this();
    auto& current = CurrentSlot();
    if (current.get() == this) current.reset();
    // Closing the popup tells the delegate, which reports the dismissal while
    // this picker is still registered.
    if (QWidget* popup = popup_.data()) popup->close();
    auto& refs = delegateRefs();
    if (auto it = refs.find(delegateId_); it != refs.end() && it->second.get() == this) refs.erase(it);
}

void ZarvoDatePicker::CloseForCancel() {
    auto self = shared_from_this();
    if (dismissalPending_) return;
    QWidget* popup = popup_.data();
    if (popup == nullptr || !popup->isVisible()) {
        // Already closed (and reported): nothing more to report.
        SelectionCloseTimer.setMode(fw::Timer::ModeOff);
        // Reached, for example, when Cancel comes within the 300 ms after a click outside: the
        // rest of the close is done now instead of by the timer.
        SelectionCloseTimer_action();
        return;
    }
    auto& current = CurrentSlot();
    if (current.get() == this) current.reset();
    // Stops a close still waiting after a choice; DismissalTimer now does both the reporting and
    // the unregistering.
    SelectionCloseTimer.setMode(fw::Timer::ModeOff);
    // The popup's own close would report at once, inside Cancel: the
    // dismissal is left to DismissalTimer, which keeps this picker registered
    // until then.
    dismissalPending_ = true;
    // The flag has to be set before this call, because close() sends the Hide event at once and
    // NSDelegateClose checks the flag to stay silent.
    popup->close();
    DismissalTimer.setMode(fw::Timer::ModeSingle);
}

void ZarvoDatePicker::DismissalTimer_action() {
    auto self = shared_from_this();
    dismissalPending_ = false;
    fw::Guard("ZarvoDatePicker.Close", [&] {
        // The parent is looked up now, not when Cancel ran, so one closed in between gets no call.
        // Guard keeps a failing callback from skipping the erase below.
        if (auto parent = Parent()) {
            ZarvoRaise(mDelegate, parent, nullptr);
        }
    });
    auto& refs = delegateRefs();
    if (auto it = refs.find(delegateId_); it != refs.end() && it->second.get() == this) refs.erase(it);
}

// ------------------------------------------------------------------ native callbacks

void ZarvoDatePicker::NSDelegateDateChange(std::uint64_t delegate, const QDate& clicked) {
    auto& refs = delegateRefs();
    auto it = refs.find(delegate);
    if (it == refs.end()) return;
    // A copy, because the callback may open another picker or cancel this one, which can change
    // the registry and invalidate the iterator.
    auto picker = it->second;
    if (picker->dismissalPending_) return;  // cancelled
    if (QCalendarWidget* calendar = picker->DatePickerRef.data();
        calendar != nullptr && clicked.isValid() && calendar->selectedDate() != clicked) {
        calendar->setSelectedDate(clicked);
    }
    picker->doDateSelected(picker->SelectedDate());
    // Read afresh, since the callback may have caused the popup and its calendar to be destroyed.
    if (QCalendarWidget* calendar = picker->DatePickerRef.data()) calendar->update();
}

void ZarvoDatePicker::NSDelegateClose(std::uint64_t delegate) {
    auto& refs = delegateRefs();
    auto it = refs.find(delegate);
    if (it == refs.end()) return;
    auto picker = it->second;
    // After Cancel the dismissal comes from its timer.
    if (picker->dismissalPending_) return;
    picker->doDateSelected(nullptr);
}

void ZarvoDatePicker::NSDelegateKey(std::uint64_t delegate, const std::string& key) {
    auto& refs = delegateRefs();
    auto it = refs.find(delegate);
    if (it == refs.end()) return;
    auto picker = it->second;
    if (picker->dismissalPending_) return;  // cancelled
    picker->HandleKeyDown(key);
}
