#include "support/TimerKRM.h"

#include <utility>

TimerKRM::Registry& TimerKRM::IDRef() {
    // Lives for the rest of the process.
    static Registry* registry = new Registry;
    return *registry;
}

std::shared_ptr<TimerKRM> TimerKRM::Create() { return std::make_shared<TimerKRM>(Passkey{}); }

TimerKRM::TimerKRM(Passkey) : core_(&TimerKRM::MAC_callback) { IDRef(); }

TimerKRM::~TimerKRM() {
    // The core stops the scheduler timer as it goes.
    if (core_.Handle() != fw::kNoTimer) IDRef().erase(core_.Handle());
}

void TimerKRM::Register(fw::TimerHandle before) {
    const fw::TimerHandle after = core_.Handle();
    if (after == before) return;
    Registry& registry = IDRef();
    if (before != fw::kNoTimer) registry.erase(before);
    if (after != fw::kNoTimer) registry[after] = weak_from_this();
}

void TimerKRM::setMode(std::int64_t mode) {
    const fw::TimerHandle before = core_.Handle();
    core_.setMode(mode);
    Register(before);
}

void TimerKRM::setPeriod(double ms) {
    const fw::TimerHandle before = core_.Handle();
    core_.setPeriod(ms);
    Register(before);
}

void TimerKRM::Reset() {
    const fw::TimerHandle before = core_.Handle();
    core_.Reset();
    Register(before);
}

void TimerKRM::Raise(const Handler& event) {
    if (!event) return;
    // A copy: the handler may replace itself.
    const Handler handler = event;
    handler(*this);
}

void TimerKRM::Close() {
    const auto self = shared_from_this();
    Raise(CloseEvent);
    setMode(0);
}

void TimerKRM::MAC_callback(fw::TimerHandle handle) {
    const Registry& registry = IDRef();
    const auto it = registry.find(handle);
    if (it == registry.end()) return;
    // Held for the firing: a handler may drop the owner's reference.
    const std::shared_ptr<TimerKRM> timer = it->second.lock();
    if (!timer) return;
    timer->doActionMac();
}

void TimerKRM::doActionMac() {
    if (core_.Mode() <= 1) {
        // Fire once: the scheduler has invalidated its timer already; let go
        // of it and read Mode 0 before the handler runs.
        const fw::TimerHandle spent = core_.Fired();
        if (spent != fw::kNoTimer) IDRef().erase(spent);
    }
    Raise(Action);
}
