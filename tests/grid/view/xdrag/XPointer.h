#pragma once
// The X server's pointer and keyboard driven through the XTest extension
// (kept apart from Qt and GoogleTest, whose names the X headers' macros hit).

#include <memory>

namespace xdrag {

class XPointer {
public:
    // Connects to the server of $DISPLAY; ok() is false when it cannot.
    XPointer();
    ~XPointer();
    XPointer(const XPointer&) = delete;
    XPointer& operator=(const XPointer&) = delete;

    bool ok() const;
    // Screen coordinates.
    void MoveTo(int x, int y);
    // The left button.
    void Button(bool down);
    void Escape();

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace xdrag
