/*
 * Packs a drag's items into Qt MIME data and turns the data of a drop back into a DragItem. While
 * Drag() runs, a process-wide slot holds the item and the address of its data; FromMimeData
 * compares the address it is given with that slot, so a drop of our own drag gets the very same
 * object and other data is read into a new one. The getters and setters for text, file, picture
 * and raw data work on the current item, which NextItem, AddItem and FirstItem change.
 */
#include "platform/widgets/Drag.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include "platform/core/Errors.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Keyboard.h"
#include "platform/core/Text.h"
#include "platform/widgets/Window.h"

namespace fw {
namespace {

const char* const kRawPrefix = "application/x-marquell-";

// The drag this process has started and not yet finished: its item and the
// MIME data Qt carries for it.
struct OutgoingDrag {
    // Weak, so the slot does not keep the item alive; once it has gone, FromMimeData reads the
    // MIME data instead.
    std::weak_ptr<DragItem> item;
    // Used only for comparing addresses, not for reading; the QDrag owns the data.
    const QMimeData* data = nullptr;
};
OutgoingDrag& Outgoing() {
    static OutgoingDrag drag;
    return drag;
}

DragItem::Runner& CurrentRunner() {
    // An empty runner makes Drag() use QDrag::exec.
    static DragItem::Runner runner;
    return runner;
}

}  // namespace

// Starts with one empty item, because Current() indexes items_ without a check and needs at least
// one element.
DragItem::DragItem() : items_(1) {}

DragItem::DragItem(const std::shared_ptr<Window>& window, const Rect& bounds)
    : window_(window), bounds_(bounds), items_(1) {}

DragItem::~DragItem() = default;

std::string DragItem::MimeTypeFor(std::string_view rawType) { return kRawPrefix + std::string(rawType); }

bool DragItem::TextAvailable() const { return Current().text.has_value(); }
std::string DragItem::Text() const { return Current().text.value_or(std::string()); }
void DragItem::setText(std::string text) { Current().text = std::move(text); }

bool DragItem::FolderItemAvailable() const { return Current().path.has_value(); }
std::string DragItem::FolderItem() const { return Current().path.value_or(std::string()); }
void DragItem::setFolderItem(std::string path) { Current().path = std::move(path); }

bool DragItem::PictureAvailable() const { return Current().picture.has_value(); }
QImage DragItem::Picture() const { return Current().picture.value_or(QImage()); }
void DragItem::setPicture(QImage picture) { Current().picture = std::move(picture); }

const std::string* DragItem::FindRaw(std::string_view type) const {
    const auto& raw = Current().raw;
    // Walks the entries because the map's own lookup would need the key's exact spelling, while
    // types are matched with EqualsCI.
    for (const auto& [key, value] : raw) {
        if (EqualsCI(key, type)) return &value;
    }
    return nullptr;
}

bool DragItem::RawDataAvailable(std::string_view type) const { return FindRaw(type) != nullptr; }

std::string DragItem::RawData(std::string_view type) const {
    const std::string* found = FindRaw(type);
    return found != nullptr ? *found : std::string();
}

void DragItem::setRawData(std::string_view type, std::string data) {
    auto& raw = Current().raw;
    for (auto& [key, value] : raw) {
        if (EqualsCI(key, type)) {
            // The entry keeps the key it was first stored under, and MakeMimeData builds the MIME
            // type from that spelling.
            value = std::move(data);
            return;
        }
    }
    raw.emplace(std::string(type), std::move(data));
}

bool DragItem::NextItem() {
    // With 3 items and current_ at 1, 2 >= 3 is false and it moves to 2; the next call finds 3 >=
    // 3 and stays there.
    if (current_ + 1 >= ItemCount()) return false;
    ++current_;
    return true;
}

void DragItem::AddItem() {
    items_.emplace_back();
    current_ = ItemCount() - 1;
}

// MIME data holds one value per format, so the items are folded together: the files of all items
// form one URL list, while the text, the picture and each raw type come from the first item that
// has them. Which item a value belonged to is lost, which matters only to a receiver that does not
// get the DragItem itself.
QMimeData* DragItem::MakeMimeData() const {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QString text;
    bool hasText = false;
    for (const Item& item : items_) {
        if (item.path) urls.push_back(QUrl::fromLocalFile(ToQString(*item.path)));
        if (item.text && !hasText) {
            text = ToQString(*item.text);
            hasText = true;
        }
        if (item.picture && !data->hasImage()) data->setImageData(*item.picture);
        for (const auto& [type, bytes] : item.raw) {
            const QString mime = ToQString(MimeTypeFor(type));
            if (!data->hasFormat(mime)) {
                data->setData(mime, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
            }
        }
    }
    if (!urls.isEmpty()) data->setUrls(urls);
    if (hasText) data->setText(text);
    return data;
}

std::shared_ptr<DragItem> DragItem::FromMimeData(const QMimeData* data) {
    if (data == nullptr) return std::make_shared<DragItem>();
    OutgoingDrag& outgoing = Outgoing();
    if (outgoing.data == data) {
        if (auto item = outgoing.item.lock()) {
            // An earlier receiver may have left this shared object on a later item.
            item->FirstItem();
            return item;
        }
    }
    auto item = std::make_shared<DragItem>();
    item->local_ = false;
    // A new DragItem already has one empty item, which the first local file fills; AddItem is
    // needed from the second file on. Two files give ItemCount() 2, and no files still give 1.
    bool first = true;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        if (!first) item->AddItem();
        item->setFolderItem(FromQString(url.toLocalFile()));
        first = false;
    }
    // AddItem left the last file current. The text and the picture belong to the drag as a whole
    // and go on the first item, beside the first file.
    item->FirstItem();
    if (data->hasText()) item->setText(FromQString(data->text()));
    if (data->hasImage()) item->setPicture(qvariant_cast<QImage>(data->imageData()));
    return item;
}

std::int64_t DragItem::ActionFromQt(Qt::DropAction action, Qt::KeyboardModifiers modifiers) {
    // Without one of these keys the proposed action is ignored: a plain drag that Qt calls a move
    // gives 0, the same drag with Shift held gives 2.
    if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
        return ActionDefault;
    }
    switch (action) {
        case Qt::CopyAction: return ActionCopy;
        case Qt::MoveAction: return ActionMove;
        case Qt::LinkAction: return ActionLink;
        default: return ActionDefault;
    }
}

DragItem::Dropped DragItem::TakeDrop(std::shared_ptr<DragItem>& entered, QDropEvent& event) {
    Dropped dropped;
    if (entered == nullptr) return dropped;
    dropped.item = std::move(entered);
    // A second call with the same pointer then finds it empty and returns no item.
    entered.reset();
    dropped.item->FirstItem();
    dropped.action = ActionFromQt(event.proposedAction(), event.modifiers());
    event.acceptProposedAction();
    return dropped;
}

void DragItem::setRunner(Runner runner) { CurrentRunner() = std::move(runner); }

std::int64_t DragItem::Drag() {
    auto window = window_.lock();
    QWidget* source = window != nullptr ? window->ContentWidget() : nullptr;
    // Checked before anything is allocated or the slot is changed, so the throw leaves nothing to
    // undo.
    if (source == nullptr) throw NilObjectException("DragItem.Drag: the drag has no open window");
    QMimeData* data = MakeMimeData();
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    if (!dragPicture_.isNull()) {
        drag->setPixmap(QPixmap::fromImage(dragPicture_));
        const QPoint pointer(static_cast<int>(window->MouseX()), static_cast<int>(window->MouseY()));
        // The hot spot is the pointer's place within the picture: a pointer at 130, 80 and bounds
        // starting at 100, 60 give 30, 20.
        drag->setHotSpot(pointer - QPoint(static_cast<int>(bounds_.Left), static_cast<int>(bounds_.Top)));
    }
    OutgoingDrag& outgoing = Outgoing();
    // A drag started while another is still running puts the outer one's record back when it ends.
    const OutgoingDrag saved = outgoing;
    // Empty when no shared_ptr owns this item; a drop then reads the MIME data instead of getting
    // this object.
    outgoing.item = weak_from_this();
    outgoing.data = data;
    Qt::DropAction result = Qt::IgnoreAction;
    if (CurrentRunner()) {
        // Without its parent the QDrag has a single owner, the unique_ptr, which deletes it and
        // its data at the end of this block.
        drag->setParent(nullptr);
        std::unique_ptr<QDrag> owned(drag);
        try {
            result = CurrentRunner()(*drag);
        } catch (...) {
            // The data is deleted as the exception leaves; a slot still holding its address could
            // match unrelated data allocated there later.
            outgoing = saved;
            throw;
        }
    } else {
        result = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
    }
    outgoing = saved;
    Pointer::NoteButtons(Qt::NoButton);
    switch (result) {
        case Qt::CopyAction: return ActionCopy;
        case Qt::MoveAction: return ActionMove;
        case Qt::LinkAction: return ActionLink;
        // Keeps a refused or cancelled drag, Qt::IgnoreAction, apart from ActionDefault, which is
        // 0.
        default: return -1;
    }
}

}  // namespace fw
