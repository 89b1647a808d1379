#pragma once
// Small helpers shared by the undo component's sources (not a public header).

#include <memory>

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Control.h"
#include "platform/widgets/Window.h"
#include "undo/MorvaneInternals.h"

namespace MorvaneInternals::detail {

// An object as a Dictionary key or value.
template <class T>
fw::Variant Key(const std::shared_ptr<T>& object) {
    return fw::Variant(fw::ObjectRef(object));
}

inline fw::DictionaryRef NewDict() { return std::make_shared<fw::Dictionary>(); }
inline fw::DictionaryRef AsDict(const fw::Variant& v) { return v.AsObject<fw::Dictionary>(); }

inline Morvane_CustomUndo* Custom(const fw::Variant& v) { return dynamic_cast<Morvane_CustomUndo*>(v.RawObject()); }
template <class T>
Morvane_CustomUndo* Custom(const std::shared_ptr<T>& object) {
    return dynamic_cast<Morvane_CustomUndo*>(object.get());
}

// Whether a registry key's control or window has gone.
inline bool KeyGone(const fw::Variant& key) {
    fw::Object* object = key.RawObject();
    if (auto* control = dynamic_cast<fw::Control*>(object)) return control->IsClosed();
    if (auto* window = dynamic_cast<fw::Window*>(object)) return window->IsClosed();
    return false;
}

// The registry value under `key` (nil when the registry or the entry is missing).
inline fw::Variant Get(const fw::DictionaryRef& registry, const fw::Variant& key) {
    if (registry == nullptr) return {};
    const fw::Variant* v = registry->Find(key);
    return v != nullptr ? *v : fw::Variant();
}
inline bool Has(const fw::DictionaryRef& registry, const fw::Variant& key) {
    return registry != nullptr && registry->HasKey(key);
}

// Restores a flag when the scope ends, also when a failure passes through.
class FlagRestore {
public:
    FlagRestore(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
    ~FlagRestore() { flag_ = old_; }
    FlagRestore(const FlagRestore&) = delete;
    FlagRestore& operator=(const FlagRestore&) = delete;

private:
    bool& flag_;
    bool old_;
};

}  // namespace MorvaneInternals::detail
