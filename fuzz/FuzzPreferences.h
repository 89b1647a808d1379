#pragma once
// A preferences store of the harness's own, for the harnesses whose input
// ends in a save of the session tables: in the scratch folder, opened once.

#include <cstdlib>
#include <filesystem>

#include "FuzzSupport.h"
#include "sessions/Preferences.h"

namespace fuzz {

inline void OpenScratchPreferences() {
    static const bool opened = [] {
        const std::filesystem::path config = ScratchFolder() / "config";
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        Preferences::initprefs();
        return true;
    }();
    (void)opened;
}

}  // namespace fuzz
