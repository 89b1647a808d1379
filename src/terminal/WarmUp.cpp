#include "terminal/WarmUp.h"

#include <QDBusConnection>

#include <system_error>

#include <fontconfig/fontconfig.h>

namespace terminal {

WarmUp::WarmUp(Work work) {
    try {
        thread_ = std::thread([work] {
            switch (work) {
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
