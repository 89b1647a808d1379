#pragma once
// Who receives a pointer event over the grid: the grid itself, or the
// control of a live cell container laid over the cell under the pointer.
//
// An event filter on the view's widget (installed after the canvas's own, so
// it sees each event first) and on the widgets of the live containers:
//  - a press (or double click) asks the containers to be laid out for the
//    point; over a placed container it goes to the container's control under
//    the point (the container itself where none is), and a left press gives
//    that control the keyboard focus. A press the grid takes (on a drawn
//    scroll bar's band, while a bar's knob is dragged or while rows or cells
//    are dragged) goes to the grid, even over a container;
//  - the moves with a button held and the release of a press go where the
//    press went, as the press's grab;
//  - wheel and native gesture events over a container go to the grid, which
//    scrolls and zooms;
//  - everything else takes Qt's way.
//
// The hook reaches its view through GridHitHookHost. Points are the view's
// (widget pixels of its own widget). Main thread only.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class QEvent;
class QWidget;

namespace ZarvoDataView {
class CellContainer;
}

namespace ZarvoDataView::Internal {

// What the hit hook asks of its view.
class GridHitHookHost {
public:
    using ContainerRef = std::shared_ptr<ZarvoDataView::CellContainer>;
    virtual ~GridHitHookHost() = default;
    // The view's own widget; none while it has none.
    virtual QWidget* HitHookViewWidget() const = 0;
    // Whether the view is open and not closed (a closed view routes nothing).
    virtual bool HitHookViewLive() const = 0;
    // Whether a press at (x, y) is the grid's own whatever lies there: a
    // drawn scroll bar's knob dragged or its band under the point, or rows or
    // cells being dragged.
    virtual bool HitHookGridTakesPress(std::int64_t x, std::int64_t y) = 0;
    // The live containers laid out for (x, y): the one placed over the cell
    // there, or none.
    virtual ContainerRef HitHookPlaceContainer(std::int64_t x, std::int64_t y) = 0;
    // Where an error escaping the filter is reported.
    virtual std::string HitHookErrorLocation() const = 0;
};

class GridHitHook final : public QObject {
public:
    explicit GridHitHook(GridHitHookHost& host) : host_(host) {}

    // Filters the view's own widget (from the view's constructor; a view
    // without a widget yet is left unfiltered).
    void Install();
    // Filters the widgets of `container` as it is laid over a cell
    // (installing again only moves the filter to the front).
    void HookContainer(ZarvoDataView::CellContainer& container);
    // Routes a pointer event `watched` received; true when it was handed
    // elsewhere (the press's target, or the view).
    bool Route(QObject* watched, QEvent* event);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The widget a press at a view point belongs to: the view's own, or the
    // control of the live container placed over the cell there.
    QWidget* PressTarget(std::int64_t x, std::int64_t y, bool leftPress);

    GridHitHookHost& host_;
    // Where the last press went, while its gesture lasts.
    QPointer<QWidget> grab_;
    // An event is being handed on (it is not routed again).
    bool forwarding_ = false;
};

}  // namespace ZarvoDataView::Internal
