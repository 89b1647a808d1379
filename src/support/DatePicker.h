#pragma once
// ZarvoDatePicker: a calendar for choosing one date, shown in a pop-up next to
// a point of a control, that reports the choice, or the dismissal, to a
// callback. The grid opens it on date cells with SelectDate, hands it the keys
// typed while it is open (HandleKeyDown), closes it with Cancel and asks the
// current picker for its Parent.
//
// The calendar is a QCalendarWidget inside a Qt::Popup widget placed below the
// anchor point (x + w / 2, y) of the parent control, the calendar centred on
// it (above the anchor rectangle when the screen has no room below). The
// popup grabs the keyboard, so an event filter on it hands every key press to
// the picker's HandleKeyDown. A click on a day reports that day; a click
// outside the popup closes it, which reports the dismissal.
//
//     ZarvoDatePicker::SelectDate(date, [](const std::shared_ptr<fw::Control>& parent,
//                                         const ZarvoDatePicker::DateRef& chosen) { ... },
//                                 grid, x, y, 1, h, nullptr, nullptr, false);
//
// Dates are shared objects (DateRef): the date given to SelectDate is kept by
// reference, and reading SelectedDate writes the calendar's date into that
// very object and returns it, so the callback receives the caller's own date
// object with the chosen fields. Only the six fields year, month, day, hour,
// minute and second pass between a date and the calendar; the calendar shows
// the day, and the time of day rides along unchanged.
//
// Keys (HandleKeyDown; the first character's code):
//   3, 10, 13, 32  Enter, line feed, Return, space: report SelectedDate
//   27             Escape: report the dismissal (none)
//   28, 29         left, right arrow: one day earlier, later
//   30, 31         up, down arrow: one week earlier, later
//   48 .. 57       digits: typed date entry; after 2 digits "MM" sets the
//                  month, after 4 "MMDD" the month and day, after 8
//                  "MMDDYYYY" also the year (a month outside 1 .. 12 or a day
//                  outside 1 .. 31 is left alone); a day beyond the month's
//                  last day becomes its last day
// Every key, listed or not, restarts a one-second wait after which the typed
// digits are forgotten.
//
// Reporting: the callback gets the parent control (while it lives and is not
// closed; otherwise no call) and the date or none; then the popup closes
// 300 ms later. Closing the popup (by that close, by Cancel, or by a click
// outside) reports the dismissal (none), once per closing, while the picker
// is still registered; so a choice is followed by a second answer, none, when
// the popup goes. Cancel itself reports nothing: it closes the popup at once
// and the dismissal follows from the scheduler as soon as the running code
// has returned (the callback may call Cancel without being entered again);
// Cancel on a popup that is already closed adds no answer. A failure in the
// callback reaches the caller of the report (for a click or a dismissal, the
// error sink) and the close is then not armed.
//
// Lifetime: a picker is held by the class-wide registry from SelectDate until
// its close, and by CurrentPicker while it is the current one. Closing clears
// CurrentPicker only when it is this picker (another may have opened within
// the 300 ms), and unregisters only this picker. Native callbacks find their
// picker through the registry, so one for a closed picker does nothing.
//
// Main thread only.

#include <QDateTime>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/widgets/Control.h"
#include "platform/core/Timer.h"
#include "platform/core/Variant.h"
#include "support/TimerKRM.h"

class QCalendarWidget;
class QWidget;

namespace detail_datepicker {
class DelegateBridge;
}

class ZarvoDatePicker final : public std::enable_shared_from_this<ZarvoDatePicker> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // A date object shared by reference; null is none.
    using DateRef = std::shared_ptr<fw::Date>;
    // The callback: the parent control and the date chosen, or none when the
    // picker was dismissed.
    using DateSelectedDelegate = std::function<void(const std::shared_ptr<fw::Control>& parent, const DateRef& date)>;

    // Opens a picker on `parent` and makes it the current one (a picker that
    // was current before is not closed). x, y, w, h are the anchor rectangle
    // in the parent's coordinates; minDate and maxDate bound the dates the
    // calendar offers when given; the flag has no effect. Without a date the
    // calendar shows the present date and time. Does nothing when the parent
    // is missing or closed.
    static void SelectDate(const DateRef& date, DateSelectedDelegate callback,
                           const std::shared_ptr<fw::Control>& parent, std::int64_t x, std::int64_t y, std::int64_t w,
                           std::int64_t h, const DateRef& minDate, const DateRef& maxDate, bool flag);
    // Closes the current picker at once; its dismissal is reported later
    // (see Reporting above). With none, does nothing.
    static void Cancel();
    // The picker opened last by SelectDate, until it closes; or null.
    static std::shared_ptr<ZarvoDatePicker> CurrentPicker();

    explicit ZarvoDatePicker(Passkey);
    ~ZarvoDatePicker();
    ZarvoDatePicker(const ZarvoDatePicker&) = delete;
    ZarvoDatePicker& operator=(const ZarvoDatePicker&) = delete;

    // Applies one key (see the top of the file).
    void HandleKeyDown(const std::string& key);
    // The parent control while it lives and is not closed, else null.
    std::shared_ptr<fw::Control> Parent() const;
    // The calendar's date, written into the date given to SelectDate and
    // returned; without one, a new date object at each reading.
    DateRef SelectedDate();
    // Shows `date` in the calendar (none changes nothing).
    void setSelectedDate(const DateRef& date);

    // Reports `date` (or none) to the callback and arms the close.
    void doDateSelected(const DateRef& date);
    // The key-pause timer's action: forgets the typed digits.
    void handleKeyPressReset();
    // The close: clears CurrentPicker when it is this picker, closes the
    // popup, unregisters this picker.
    void SelectionCloseTimer_action();
    // The dismissal after Cancel: reports none, then unregisters this picker.
    void DismissalTimer_action();

    // The native side: a date to the calendar's value (invalid for none or
    // out of the calendar's reach) and back (an invalid value makes the target
    // none; a none target becomes a new date object first).
    static QDateTime dateToNSDate(const DateRef& date);
    static void dateFromNSDate(const QDateTime& native, DateRef& target);

    // The native objects (null once gone), for tests and placement.
    QWidget* NativePopup() const { return popup_.data(); }
    QCalendarWidget* NativeCalendar() const;

private:
    friend class detail_datepicker::DelegateBridge;
    using Registry = std::unordered_map<std::uint64_t, std::shared_ptr<ZarvoDatePicker>>;

    // Delegate id -> the picker that owns it, held strongly until its close.
    static Registry& delegateRefs();
    static std::shared_ptr<ZarvoDatePicker>& CurrentSlot();

    void Open(const DateRef& date, DateSelectedDelegate callback, const std::shared_ptr<fw::Control>& parent,
              std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, const DateRef& minDate,
              const DateRef& maxDate);
    void Place(QWidget* anchorWidget, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
    // The calendar's date and time of day.
    QDateTime NativeDate() const;
    void SetNativeDate(const QDateTime& value);
    // Moves SelectedDate by `seconds`.
    void MoveBy(double seconds);
    void TypedEntry();
    // Cancel's close: the popup goes now, its dismissal from DismissalTimer.
    void CloseForCancel();

    // The native callbacks, found through the registry by delegate id.
    static void NSDelegateDateChange(std::uint64_t delegate, const QDate& clicked);
    static void NSDelegateClose(std::uint64_t delegate);
    static void NSDelegateKey(std::uint64_t delegate, const std::string& key);

    QPointer<QWidget> popup_;
    QPointer<QCalendarWidget> DatePickerRef;
    QPointer<detail_datepicker::DelegateBridge> NSDelegate;
    std::uint64_t delegateId_ = 0;
    QTime timeOfDay_;  // the time the calendar's date carries

    DateRef workingDate;
    DateSelectedDelegate mDelegate;
    std::weak_ptr<fw::Control> parentControl;
    std::string keyPressBuffer;
    std::shared_ptr<TimerKRM> KeyPressResetTimer;
    fw::Timer SelectionCloseTimer;
    fw::Timer DismissalTimer;
    bool dismissalPending_ = false;  // Cancel closed the popup; DismissalTimer reports
};
