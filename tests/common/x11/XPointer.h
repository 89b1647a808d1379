#pragma once
// The X server's pointer and keyboard driven through the XTest extension
// (kept apart from Qt and GoogleTest, whose names the X headers' macros hit).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xtest {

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
    // Presses and releases button `button` (1 left, 2 middle, 3 right; 4
    // and 5 a notch of the wheel up and down).
    void Click(int button);
    // Turns NumLock on or off (the server's lock, as its key toggles it).
    void SetNumLock(bool on);
    void Escape();
    // Presses and releases the key of that X key name ("Return", "Down").
    void Key(const std::string& keysymName);
    // Presses the keys of those X key names in order and releases them in
    // the reverse order ({"Shift_L", "Insert"}).
    void Chord(const std::vector<std::string>& keysymNames);
    // Presses (`down`) or releases the key of that X key name alone, to hold
    // it over other input ("Control_L" over a click).
    void KeyHold(const std::string& keysymName, bool down);

    // The whole screen's pixels, 0xAARRGGBB row by row; empty when it cannot
    // be read.
    struct Pixels {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> argb;
    };
    Pixels Screenshot() const;

    // The names of the mapped windows below the root, as the X server holds
    // them (_NET_WM_NAME, else WM_NAME; their bytes as set), in stacking order.
    std::vector<std::string> WindowNames() const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace xtest
