#pragma once
// The events a control and a window both raise, with their handler slots:
// opening and closing, keys, the mouse pressed, dragged, released and moved
// over it, the menu-enabling pass, and drags arriving from elsewhere.
//
// Self (Control or Window) derives from SharedEvents<Self>; its handlers
// receive it. A subclass overrides an Event_ function to handle the event
// itself; the base raises the slot of the same name (platform/core/ZarvoEvent.h):
// without a handler a press or a key is not taken (false) and a drag is not
// refused (false).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/ZarvoEvent.h"

namespace fw {

class DragItem;

template <class Self>
class SharedEvents {
public:
    virtual ~SharedEvents() = default;

    virtual void Event_Open() { ZarvoRaise(OnOpen, self()); }
    virtual void Event_Close() { ZarvoRaise(OnClose, self()); }
    virtual bool Event_KeyDown(const std::string& key) { return ZarvoRaise(OnKeyDown, false, self(), key); }
    virtual void Event_KeyUp(const std::string& key) { ZarvoRaise(OnKeyUp, self(), key); }
    virtual bool Event_MouseDown(std::int64_t x, std::int64_t y) { return ZarvoRaise(OnMouseDown, false, self(), x, y); }
    virtual void Event_MouseDrag(std::int64_t x, std::int64_t y) { ZarvoRaise(OnMouseDrag, self(), x, y); }
    virtual void Event_MouseUp(std::int64_t x, std::int64_t y) { ZarvoRaise(OnMouseUp, self(), x, y); }
    virtual void Event_MouseMove(std::int64_t x, std::int64_t y) { ZarvoRaise(OnMouseMove, self(), x, y); }
    virtual void Event_EnableMenuItems() { ZarvoRaise(OnEnableMenuItems, self()); }
    // True refuses the drag.
    virtual bool Event_DragEnter(const std::shared_ptr<DragItem>& item, std::int64_t action) {
        return ZarvoRaise(OnDragEnter, false, self(), item, action);
    }
    virtual void Event_DragExit(const std::shared_ptr<DragItem>& item, std::int64_t action) {
        ZarvoRaise(OnDragExit, self(), item, action);
    }
    virtual void Event_DropObject(const std::shared_ptr<DragItem>& item, std::int64_t action) {
        ZarvoRaise(OnDropObject, self(), item, action);
    }

    using Handler = std::function<void(Self&)>;
    Handler OnOpen, OnClose, OnEnableMenuItems;
    std::function<bool(Self&, const std::string&)> OnKeyDown;
    std::function<void(Self&, const std::string&)> OnKeyUp;
    std::function<bool(Self&, std::int64_t, std::int64_t)> OnMouseDown;
    std::function<void(Self&, std::int64_t, std::int64_t)> OnMouseDrag, OnMouseUp, OnMouseMove;
    std::function<bool(Self&, const std::shared_ptr<DragItem>&, std::int64_t)> OnDragEnter;
    std::function<void(Self&, const std::shared_ptr<DragItem>&, std::int64_t)> OnDragExit, OnDropObject;

protected:
    SharedEvents() = default;
    SharedEvents(const SharedEvents&) = delete;
    SharedEvents& operator=(const SharedEvents&) = delete;

private:
    Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace fw
