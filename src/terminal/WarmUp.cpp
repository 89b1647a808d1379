#include "terminal/WarmUp.h"

#include <QDBusConnection>
#include <QLibraryInfo>

#include <cstdlib>
#include <string_view>
#include <system_error>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

namespace terminal {

namespace {

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::string WarmUp::PlatformPluginFor(const char* platform, const char* sessionType, const char* display,
                                      const std::string& pluginsFolder) {
    // Qt takes xcb when told so, and when told nothing on an X display
    // unless the session is Wayland's.
    const bool xcb = Set(platform) ? std::string_view(platform) == "xcb"
                                   : Set(display) && !(Set(sessionType) && std::string_view(sessionType) == "wayland");
    if (!xcb || pluginsFolder.empty()) return {};
    return pluginsFolder + "/platforms/libqxcb.so";
}

WarmUp::WarmUp(Work work) {
    // What the thread is to load, found here: Qt's paths are read on the
    // main thread.
    std::string plugin;
    if (work == Work::PlatformPlugin) {
        plugin = PlatformPluginFor(std::getenv("QT_QPA_PLATFORM"), std::getenv("XDG_SESSION_TYPE"),
                                   std::getenv("DISPLAY"),
                                   QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString());
        if (plugin.empty()) return;
    }
    try {
        thread_ = std::thread([work, plugin] {
            switch (work) {
                // Loaded as Qt loads a plugin (its symbols bound as they are
                // first called, where the library allows), and kept loaded,
                // as Qt keeps its platform plugin: Qt's own load finds it
                // there. One that fails to load fails Qt's too, which says why.
                case Work::PlatformPlugin: ::dlopen(plugin.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE); break;
                case Work::Fonts: FcInit(); break;
                case Work::SessionBus: QDBusConnection::sessionBus(); break;
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: the main thread does the work when it needs it.
    }
}

WarmUp::~WarmUp() { Wait(); }

void WarmUp::Wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace terminal
