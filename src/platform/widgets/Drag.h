#pragma once
// The framework's DragItem: what a drag carries, over QDrag and QMimeData.
//
// A drag item holds one or more items, one of which is current (NextItem
// moves on). Each item may carry a text, a file (its path), a picture and
// raw data of any number of the framework's types ("rows", "cels", ...). The
// drag also has a picture that follows the pointer and the rectangle it
// starts from (in its window's coordinates).
//
// Raw data is private to this process: it travels as the MIME type
// "application/x-marquell-" followed by the type name, and a drop reads it
// only when the drag started in this process (the drop then receives the
// very DragItem object the drag started with, so a grid can recognise its own
// drag by identity). A drag from another program offers its text and its
// files (one item per file, in the drag's order) and no raw data.
//
// Action codes: 0 default (no modifier key held), 1 copy, 2 move, 3 link.
//
// Drag() hands the item to the system: a nested event loop (timers keep
// firing) that ends with the drop; it answers the action taken, or -1 when
// the drop was refused or cancelled. The mouse button counts as up after it.
//
// Main thread only.

#include <QImage>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/draw/Picture.h"
#include "platform/core/Variant.h"

class QDrag;
class QDropEvent;
class QMimeData;
class QWidget;

namespace fw {

class Window;
class Control;

class DragItem : public Object, public std::enable_shared_from_this<DragItem> {
public:
    static constexpr std::int64_t ActionDefault = 0;
    static constexpr std::int64_t ActionCopy = 1;
    static constexpr std::int64_t ActionMove = 2;
    static constexpr std::int64_t ActionLink = 3;

    // An empty item (one item, nothing in it).
    DragItem();
    // A drag from `window` whose picture covers `bounds` (window coordinates).
    DragItem(const std::shared_ptr<Window>& window, const Rect& bounds);
    ~DragItem() override;

    std::string ClassName() const override { return "DragItem"; }

    const Rect& Bounds() const noexcept { return bounds_; }

    // ---- the current item ----
    bool TextAvailable() const;
    std::string Text() const;
    void setText(std::string text);
    bool FolderItemAvailable() const;
    // The current item's file, as a path; empty when it has none.
    std::string FolderItem() const;
    void setFolderItem(std::string path);
    bool PictureAvailable() const;
    QImage Picture() const;
    void setPicture(QImage picture);
    bool RawDataAvailable(std::string_view type) const;
    std::string RawData(std::string_view type) const;
    void setRawData(std::string_view type, std::string data);
    // The framework's private raw data: the same store (every raw type is
    // private to the process here).
    std::string PrivateRawData(std::string_view type) const { return RawData(type); }
    void setPrivateRawData(std::string_view type, std::string data) { setRawData(type, std::move(data)); }

    // ---- items ----
    std::int64_t ItemCount() const noexcept { return static_cast<std::int64_t>(items_.size()); }
    std::int64_t CurrentIndex() const noexcept { return current_; }
    // Moves to the next item; false (staying on the last) when there is none.
    bool NextItem();
    void FirstItem() noexcept { current_ = 0; }
    // Adds an empty item and makes it current.
    void AddItem();

    // ---- the drag ----
    const QImage& DragPicture() const noexcept { return dragPicture_; }
    void setDragPicture(QImage picture) { dragPicture_ = std::move(picture); }
    void setDragPicture(const PictureRef& picture) {
        dragPicture_ = picture != nullptr ? picture->ToQImage() : QImage();
    }
    // Starts the system drag (see the top of the file).
    std::int64_t Drag();
    // Whether the item was made here (not read from another program's drag).
    bool FromThisProcess() const noexcept { return local_; }

    // ---- Qt ----
    // The MIME data that carries the item (the drag owns it once started).
    QMimeData* MakeMimeData() const;
    // The item a drop or paste of `data` offers (see the top of the file).
    static std::shared_ptr<DragItem> FromMimeData(const QMimeData* data);
    static std::int64_t ActionFromQt(Qt::DropAction action, Qt::KeyboardModifiers modifiers);
    // A drop of the drag that entered: takes `entered` (leaving it empty),
    // accepts the event's proposed action and answers the item, back at its
    // first item, with the framework's action; no item (and the event left
    // alone) when no drag entered.
    struct Dropped {
        std::shared_ptr<DragItem> item;
        std::int64_t action = ActionDefault;
    };
    static Dropped TakeDrop(std::shared_ptr<DragItem>& entered, QDropEvent& event);
    static std::string MimeTypeFor(std::string_view rawType);

    // What runs a started drag: by default QDrag::exec. Tests install a
    // runner that delivers drag and drop events itself (nullptr restores the
    // default); the drag counts as this process's own while it runs.
    using Runner = std::function<Qt::DropAction(QDrag&)>;
    static void setRunner(Runner runner);

private:
    struct Item {
        std::optional<std::string> text;
        std::optional<std::string> path;
        std::optional<QImage> picture;
        std::map<std::string, std::string> raw;  // keyed by the type as given
    };
    const Item& Current() const { return items_[static_cast<std::size_t>(current_)]; }
    Item& Current() { return items_[static_cast<std::size_t>(current_)]; }
    const std::string* FindRaw(std::string_view type) const;

    std::weak_ptr<Window> window_;
    Rect bounds_;
    std::vector<Item> items_;
    std::int64_t current_ = 0;
    QImage dragPicture_;
    bool local_ = true;
};

}  // namespace fw
