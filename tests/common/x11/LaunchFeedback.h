#pragma once
// What a desktop shows of a program being started and running, read on the
// test's X server ($DISPLAY) as a launcher and a task list read it: the
// startup notification messages (freedesktop.org's startup-notification
// protocol: "new:", "change:" and "remove:" messages, broadcast to the root
// window as client messages of 20 bytes each, _NET_STARTUP_INFO_BEGIN then
// _NET_STARTUP_INFO), and the pictures of a window's icon (_NET_WM_ICON).
// Kept apart from Qt and GoogleTest, whose names the X headers' macros hit.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xtest {

class StartupNotices {
public:
    // Connects and listens on the root window; ok() is false when it cannot.
    StartupNotices();
    ~StartupNotices();
    StartupNotices(const StartupNotices&) = delete;
    StartupNotices& operator=(const StartupNotices&) = delete;

    bool ok() const;
    // Broadcasts `message` as a launcher does before it starts a program
    // ("new: ID=… NAME=… SCREEN=0").
    void Send(const std::string& message);
    // The whole messages heard so far (those sent here too), in order.
    std::vector<std::string> Heard();

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

// One picture of a window's icon: its pixels 0xAARRGGBB (not premultiplied),
// row by row.
struct IconPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};
// The pictures of the window `id`'s _NET_WM_ICON, in the order the window
// gives them; none when it has none or is gone.
std::vector<IconPicture> WindowIcon(unsigned long id);

}  // namespace xtest
