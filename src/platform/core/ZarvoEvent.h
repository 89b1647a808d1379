#pragma once
// Event slots and raising them: the framework's controls and windows, the
// scrolling canvas and the grid built on it share this rule.
//
// An event is a std::function slot that the owner (a subclass, or code that
// holds the control) fills in; an empty slot means "no handler". Raising an
// event with no handler does nothing and answers the event's "no handler"
// value, which the raiser names at each call: false for a press, a key or a
// contextual menu (the next level is asked), false for a drag hover (false
// accepts the drop), nothing for the notifications. So "has a handler" is
// always distinguishable, and every raise site states what absence means.
//
// Handlers run synchronously on the main thread, and a failure inside one
// propagates to whoever raised the event.

#include <functional>
#include <utility>

template <class Signature>
using ZarvoEvent = std::function<Signature>;

// Raises `event` with `args`; without a handler answers `absent`.
template <class R, class... Params, class... Args>
R ZarvoRaise(const ZarvoEvent<R(Params...)>& event, R absent, Args&&... args) {
    if (!event) return absent;
    return event(std::forward<Args>(args)...);
}

// Raises a notification (an event without a result); nothing without a handler.
template <class... Params, class... Args>
void ZarvoRaise(const ZarvoEvent<void(Params...)>& event, Args&&... args) {
    if (event) event(std::forward<Args>(args)...);
}
