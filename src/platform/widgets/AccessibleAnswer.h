#pragma once
// How an accessible interface of the framework's controls answers: at any
// moment of a control's life (no data yet, its data being replaced, hidden,
// closing, destroyed, rows gone under a cell an assistive technology still
// holds) it gives an empty or invalid value and never throws. Each answer
// checks what it reads first; AccessibleAnswer is the net under it: an
// exception that still escapes becomes `fallback` and a warning on standard
// error (the message handler), never the error sink, since a screen reader's
// question is no action of the user's and must not end the application.
//
// Qt calls the answers from anywhere: a widget hiding its children, a window
// closing, the bridge reading an event's source, an assistive technology's
// request over the bus.
//
// Main thread only.

#include <string_view>

namespace fw {

// Logs the exception being handled as a failed answer of `what`
// ("Grid.role"). Never throws.
void NoteFailedAccessibleAnswer(std::string_view what) noexcept;

template <class T, class F>
T AccessibleAnswer(std::string_view what, T fallback, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        NoteFailedAccessibleAnswer(what);
        return fallback;
    }
}

// For answers without a value (setText, doAction, the view's notices).
template <class F>
void AccessibleDo(std::string_view what, F&& body) noexcept {
    try {
        body();
    } catch (...) {
        NoteFailedAccessibleAnswer(what);
    }
}

}  // namespace fw
