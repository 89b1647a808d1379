/*
 * Keeps timers in two tables, one by handle and one sorted by firing time, and fires them either
 * from Qt's event loop or from a clock moved by hand. Both ways go through TakeDue, which removes
 * or re-times the timer before Run calls its callback. FireTimeSet and FiringDropped report
 * changes to the tables, and the Qt scheduler uses them to keep a single QTimer set for the
 * earliest firing. The two tables must stay in step: each entry's next time has one matching pair
 * in order_.
 */
#include "platform/core/Scheduler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>

#include "platform/core/Errors.h"

namespace fw {

namespace {

// Not owned; null stands for the default scheduler.
Scheduler* gCurrent = nullptr;

Scheduler& DefaultScheduler() {
    // Never destroyed: timers may be stopped during static destruction.
    static QtScheduler* scheduler = new QtScheduler;
    return *scheduler;
}

}  // namespace

// ---------------------------------------------------------------- Scheduler

Scheduler::Scheduler() : alive_(std::make_shared<const int>(0)) {}

Scheduler::~Scheduler() {
    // A scoped virtual scheduler has put its predecessor back before this base destructor runs, so
    // the predecessor stays installed.
    if (gCurrent == this) gCurrent = nullptr;
}

TimerHandle Scheduler::NewHandle() {
    // One counter for all schedulers, raised before use, so the first handle is 1 and kNoTimer is
    // never given out. Handles grow with creation, which is what makes ties fire in creation
    // order.
    static TimerHandle last = kNoTimer;
    return ++last;
}

Scheduler& CurrentScheduler() { return gCurrent != nullptr ? *gCurrent : DefaultScheduler(); }

Scheduler* SetScheduler(Scheduler* scheduler) {
    Scheduler* previous = gCurrent;
    gCurrent = scheduler;
    return previous;
}

double Microseconds() { return static_cast<double>(CurrentScheduler().Now()); }

// ------------------------------------------------------ TimerQueueScheduler

TimerHandle TimerQueueScheduler::CreateTimer(Micros firstFire, Micros interval, Callback callback) {
    const TimerHandle timer = NewHandle();
    // A negative interval is stored as 0 because TakeDue recognises a fire-once timer by comparing
    // with 0.
    entries_.insert_or_assign(timer, Entry{firstFire, interval > 0 ? interval : 0, std::move(callback)});
    AddToOrder(firstFire, timer);
    FireTimeSet(firstFire);
    return timer;
}

void TimerQueueScheduler::Invalidate(TimerHandle timer) {
    const auto it = entries_.find(timer);
    if (it == entries_.end()) return;
    const Micros dropped = it->second.next;
    RemoveFromOrder(dropped, timer);
    entries_.erase(it);
    // Reported after both tables are updated: the Qt override asks for the earliest remaining
    // firing.
    FiringDropped(dropped);
}

bool TimerQueueScheduler::IsValid(TimerHandle timer) const { return entries_.contains(timer); }

Micros TimerQueueScheduler::NextFireTime(TimerHandle timer) const {
    const auto it = entries_.find(timer);
    return it == entries_.end() ? 0 : it->second.next;
}

void TimerQueueScheduler::SetNextFireTime(TimerHandle timer, Micros when) {
    const auto it = entries_.find(timer);
    if (it == entries_.end() || it->second.next == when) return;
    const Micros dropped = it->second.next;
    RemoveFromOrder(dropped, timer);
    it->second.next = when;
    AddToOrder(when, timer);
    // The new time is announced before the old one is dropped. With the QTimer armed for 100, a
    // move to 50 re-arms it here and the drop of 100 is then ignored; a move to 300 changes
    // nothing here, and the drop arms it for whichever firing is now earliest.
    FireTimeSet(when);
    FiringDropped(dropped);
}

std::vector<TimerHandle> TimerQueueScheduler::Timers() const {
    std::vector<TimerHandle> out;
    out.reserve(order_.size());
    for (const auto& [when, timer] : order_) out.push_back(timer);
    return out;
}

std::optional<Micros> TimerQueueScheduler::EarliestFireTime() const {
    if (order_.empty()) return std::nullopt;
    return order_.begin()->first;
}

std::optional<TimerQueueScheduler::Due> TimerQueueScheduler::TakeDue(Micros now) {
    if (order_.empty() || order_.begin()->first > now) return std::nullopt;
    const auto [when, timer] = *order_.begin();
    order_.erase(order_.begin());
    const auto it = entries_.find(timer);
    Entry& entry = it->second;
    if (entry.interval == 0) {
        Due due{timer, std::move(entry.callback)};
        entries_.erase(it);
        return due;
    }
    // Firings missed while the loop was busy are not made up for: the timer
    // goes on at the first of its times after now.
    const Micros missed = (now - when) / entry.interval;
    // For a firing due at 1000 with interval 300, taken at 1700, missed is 2 and the next time is
    // 1900; taken exactly at 1000, it is 1300.
    entry.next = when + (missed + 1) * entry.interval;
    AddToOrder(entry.next, timer);
    // The callback is copied, so it survives its own run even if it invalidates its timer and the
    // entry is erased.
    return Due{timer, entry.callback};
}

void TimerQueueScheduler::AddToOrder(Micros when, TimerHandle timer) {
    const std::pair<Micros, TimerHandle> item(when, timer);
    order_.insert(std::lower_bound(order_.begin(), order_.end(), item), item);
}

void TimerQueueScheduler::RemoveFromOrder(Micros when, TimerHandle timer) {
    const std::pair<Micros, TimerHandle> item(when, timer);
    const auto it = std::lower_bound(order_.begin(), order_.end(), item);
    if (it != order_.end() && *it == item) order_.erase(it);
}

void TimerQueueScheduler::Run(const Due& due) noexcept {
    Guard(kTimerActionLocation, [&] { due.callback(due.timer); });
}

// -------------------------------------------------------------- QtScheduler

struct QtScheduler::Driver {
    // Becomes null when the application deletes the QTimer, so the destructor never deletes it
    // twice.
    QPointer<QTimer> timer;
    Micros armedFor = 0;  // the firing time the active timer stands for
};

QtScheduler::QtScheduler() : driver_(std::make_unique<Driver>()) {}

QtScheduler::~QtScheduler() { delete driver_->timer.data(); }

Micros QtScheduler::SteadyNow() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return kClockOrigin + duration_cast<microseconds>(steady_clock::now() - start).count();
}

Micros QtScheduler::Now() const { return SteadyNow(); }

TimerHandle QtScheduler::CreateTimer(Micros firstFire, Micros interval, Callback callback) {
    // Checked here because ArmFor returns silently when there is no application.
    if (QCoreApplication::instance() == nullptr) {
        throw UnsupportedOperationException("Timers need a running application.");
    }
    return TimerQueueScheduler::CreateTimer(firstFire, interval, std::move(callback));
}

void QtScheduler::FireTimeSet(Micros when) { ArmFor(when); }

void QtScheduler::ArmFor(Micros when) {
    QTimer* timer = driver_->timer.data();
    if (timer == nullptr) {
        // Gone with the application: nothing fires any more.
        if (QCoreApplication::instance() == nullptr) return;
        // A child of the application, so that it ends with it.
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // Capturing this is sound because the destructor deletes the QTimer, which ends the
        // connection.
        QObject::connect(timer, &QTimer::timeout, timer, [this] { Wake(); });
        driver_->timer = timer;
    } else if (timer->isActive() && driver_->armedFor <= when) {
        // An earlier wake-up is pending; it arms for what is left.
        return;
    }
    ArmAt(when);
}

void QtScheduler::ArmAt(Micros when) {
    QTimer* timer = driver_->timer.data();
    if (timer == nullptr) return;
    const Micros wait = when - Now();
    // Rounded up: a precise QTimer never fires before its interval is over.
    const double ms = wait <= 0 ? 0.0 : std::ceil(static_cast<double>(wait) / 1000.0);
    // A wait of 1500 µs becomes 2 ms. A wait beyond INT_MAX ms is cut short; Wake then finds
    // nothing due and arms for the rest.
    timer->start(static_cast<int>(std::min<double>(ms, INT_MAX)));
    driver_->armedFor = when;
}

void QtScheduler::FiringDropped(Micros when) {
    QTimer* timer = driver_->timer.data();
    if (timer == nullptr || !timer->isActive() || driver_->armedFor != when) return;
    // The QTimer stood for the firing that is gone: it waits for the next one
    // instead, or stops, rather than wake the loop for nothing.
    const auto next = EarliestFireTime();
    if (!next) {
        timer->stop();
    } else if (*next != when) {
        // When another timer is due at the same time, the QTimer is already right and is left
        // running.
        ArmAt(*next);
    }
}

void QtScheduler::Wake() {
    std::optional<Due> due = TakeDue(Now());
    // Armed again before the callback runs, so that the other timers keep
    // firing while it runs a nested event loop.
    if (const auto next = EarliestFireTime()) ArmFor(*next);
    if (due) Run(*due);
}

// --------------------------------------------------------- VirtualScheduler

VirtualScheduler::VirtualScheduler(Micros start) : now_(start) {}

int VirtualScheduler::Advance(Micros us) {
    if (us < 0) throw InvalidArgumentException("Virtual time cannot run backwards.");
    return AdvanceTo(now_ + us);
}

// Rounds to the nearest microsecond: 2.5 ms gives 2500.
int VirtualScheduler::AdvanceMs(double ms) { return Advance(std::llround(ms * 1000.0)); }

int VirtualScheduler::AdvanceTo(Micros when) {
    if (when < now_) throw InvalidArgumentException("Virtual time cannot run backwards.");
    constexpr int kMaxFiringsAtOneInstant = 100'000;
    int fired = 0;
    int atThisInstant = 0;
    while (const auto next = EarliestFireTime()) {
        if (*next > when) break;
        // A timer set in the past fires at the current reading, so the clock never steps back for
        // it, and it counts towards this instant's limit.
        if (*next > now_) {
            now_ = *next;
            atThisInstant = 0;
        }
        // Thrown before TakeDue, so the timer over the limit stays queued.
        if (++atThisInstant > kMaxFiringsAtOneInstant) {
            throw RuntimeException("Timers keep firing without time passing.");
        }
        const std::optional<Due> due = TakeDue(now_);
        // TakeDue cannot come back empty here, since the earliest firing is no later than now_.
        Run(*due);
        ++fired;
    }
    now_ = when;
    return fired;
}

// A repeating timer fires at most once here, as TakeDue moves it past now_, unless a callback
// moves it back.
int VirtualScheduler::RunDue() { return AdvanceTo(now_); }

ScopedVirtualScheduler::ScopedVirtualScheduler(Micros start)
    : VirtualScheduler(start), previous_(SetScheduler(this)) {}

ScopedVirtualScheduler::~ScopedVirtualScheduler() {
    // A scheduler installed since then is left in place.
    if (&CurrentScheduler() == this) SetScheduler(previous_);
}

}  // namespace fw
