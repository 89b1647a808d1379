#pragma once
// Whether a program can reach a display before it makes its Qt application
// object (which ends the process when it finds none).

#include <cstdlib>
#include <initializer_list>

namespace fw {

// A Qt platform is chosen, or an X or Wayland display is named.
inline bool DisplayIsNamed() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace fw
