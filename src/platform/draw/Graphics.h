#pragma once
// The framework's drawing surface, over QPainter.
//
// A Graphics draws into a widget being painted (constructed over the
// widget's active QPainter in its paintEvent), into a Picture
// (Picture::Graphics) or into a printer or PDF page (over that device's
// painter). Coordinates are in points from the top-left corner, y growing
// downwards, and keep the framework's conventions where they differ from
// Qt's:
//
// - Colours are fw::Color (transparency byte, 0 opaque).
// - Outlines lie inside the shape: DrawRect(0, 0, 10, 10) with a 1-point pen
//   covers pixels 0 … 9 (QPainter's drawRect would cover 0 … 10). The pen is
//   PenWidth wide and PenHeight high; a horizontal edge is PenHeight thick,
//   a vertical one PenWidth.
// - DrawLine(x1, y1, x2, y2) covers both end pixels: the pen's top-left
//   corner travels from (x1, y1) to (x2, y2).
// - Text sizes are in points at 72 dpi: TextSize 12 draws text 12 units
//   high whatever the device's dpi; a TextSize of 0 means the system font
//   size. The font names "System", "SmallSystem" and "" mean the system font
//   (SmallSystem at the small system size when TextSize is 0).
// - DrawString's y is the baseline of the first line.
// - ClearRect really clears (to transparent) in a picture, an image and a
//   transparency layer; on a widget or a printer it leaves what is there, so
//   a transparent control does not punch a hole through its parent.
//
// Sub-graphics: Clip(x, y, w, h) returns a graphics whose origin is (x, y)
// and which draws only inside that rectangle (and inside its parent's
// clip). It shares the parent's painter; both stay usable and may be used
// alternately, because every graphics applies its own transform, clip and
// settings to the painter for each call and restores the painter after.
// A sub-graphics starts with a copy of its parent's settings (colour, pen,
// anti-aliasing, text settings, interpolation, shadow); ScaleX and ScaleY in
// force at the parent are part of its origin, its own start at 1.
//
// Context state (as a drawing context keeps it): the transform changed by
// TranslateBy / ScaleBy, the clip narrowed by ClipToRect, Interpolation and
// the shadow are saved by SaveState and restored by RestoreState. The
// framework properties (ForeColor, pen, text settings, ScaleX/ScaleY) are
// not part of it. TranslateBy and ScaleBy act after ScaleX/ScaleY:
// TranslateBy(10, 0) moves by 10 units of the graphics whatever ScaleX is.
// Code written for a bottom-up drawing context passes its top-down
// rectangles here unflipped: there is no y flip anywhere in this layer.
//
// Text: one engine serves drawing and measuring. Text is laid out with
// QTextLayout in fonts sized in pixels (16 times the drawn size, so that
// fractional sizes stay exact) with unhinted glyph metrics, independent of
// any device's dpi; drawing scales that layout down. So StringWidth is
// exactly the advance DrawString draws, on a widget, a picture or a page.
// The layouts and their fonts are kept (TextLayouts.h): a text measured and
// then drawn, or drawn again in the same settings, is laid out once.
//
// Recording: a graphics made by RecordingGraphics (and every sub-graphics
// made from it) also records each drawing and state call with its
// arguments; see GraphicsCall.

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <initializer_list>
#include <vector>

#include "platform/core/Color.h"
#include "platform/draw/PictureFwd.h"

namespace fw {

class GraphicsLog;
struct LayoutFont;
struct LayoutFontSettings;

namespace detail {
class GraphicsSurface;
class PictureStore;
struct GraphicsState;
}  // namespace detail

// The framework's font units: how TextSize is read.
enum class TextUnit : int { Default = 0, Pixel = 1, Point = 2, Inch = 3, Millimeter = 4 };

// Where TruncateText shortens a text.
enum class TruncationPlace { End, Middle, Start };

// How wrapped text breaks: at word boundaries (a word longer than the line
// is still broken), or at any character.
enum class WrapMode { Words, Characters };

// One line of wrapped text: its text (without the line break), the position
// and count of its characters in the whole text, and its drawn width.
struct TextLineInfo {
    std::string text;
    std::int64_t start = 0;
    std::int64_t length = 0;
    double width = 0.0;
};

class Graphics {
public:
    // A graphics over `painter`, active on any paint device, covering width ×
    // height units from the painter's current origin. The painter's
    // transform and clip at this moment are the graphics' base; the painter
    // must outlive the graphics and every sub-graphics made from it. A null
    // painter fails with fw::NilObjectException, an inactive one with
    // fw::InvalidArgumentException.
    Graphics(QPainter* painter, double width, double height);
    virtual ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    double Width() const { return width_; }
    double Height() const { return height_; }

    // ---- Settings -------------------------------------------------------

    Color ForeColor() const { return foreColor_; }
    void SetForeColor(Color color) { foreColor_ = color; }
    // Pen size in units; negative values count as 0.
    double PenWidth() const { return penWidth_; }
    void SetPenWidth(double width);
    double PenHeight() const { return penHeight_; }
    void SetPenHeight(double height);
    // Anti-aliasing of shapes and pictures' edges (text is always smoothed).
    bool AntiAlias() const { return antiAlias_; }
    void SetAntiAlias(bool on) { antiAlias_ = on; }

    const std::string& TextFont() const { return textFont_; }
    void SetTextFont(std::string_view font);
    double TextSize() const { return textSize_; }
    void SetTextSize(double size);
    fw::TextUnit TextUnit() const { return textUnit_; }
    void SetTextUnit(fw::TextUnit unit);
    bool Bold() const { return bold_; }
    void SetBold(bool on);
    bool Italic() const { return italic_; }
    void SetItalic(bool on);
    bool Underline() const { return underline_; }
    void SetUnderline(bool on);
    // Extra space after every character, in hundredths of the text size.
    int CharacterSpacing() const { return characterSpacing_; }
    void SetCharacterSpacing(int spacing);

    // Every coordinate and size handed to this graphics is multiplied by
    // ScaleX (ScaleY) before drawing; 1 at first. Text sizes scale too.
    double ScaleX() const { return scaleX_; }
    void SetScaleX(double scale) { scaleX_ = scale; }
    double ScaleY() const { return scaleY_; }
    void SetScaleY(double scale) { scaleY_ = scale; }

    // Smoothing of scaled pictures (on at first); part of the context state.
    bool Interpolation() const;
    void SetInterpolation(bool on);

    // Device pixels per unit of this graphics, as now transformed (for a
    // window on a 2x screen at scale 1, 2).
    double DeviceScaleX() const;
    double DeviceScaleY() const;

    // ---- Context state --------------------------------------------------

    void SaveState();
    // Without a matching SaveState it does nothing.
    void RestoreState();
    void TranslateBy(double dx, double dy);
    void ScaleBy(double sx, double sy);
    // Narrows the clip to the rectangle (in current units).
    void ClipToRect(double x, double y, double width, double height);
    // The clip's bounds in current units; nullopt when nothing clips.
    std::optional<QRectF> ClipBounds() const;

    // A drop shadow for everything drawn from now on: offset (dx, dy)
    // (positive dy is downwards), blurred over `blur` (a Gaussian of standard
    // deviation blur / 2), in `color`. Offset and blur are in the root
    // graphics' units: like a drawing context's shadow they ignore
    // transforms, ScaleX/ScaleY and a sub-graphics' origin. A colour with
    // transparency 255 turns it off, as does ClearShadow.
    void SetShadow(double dx, double dy, double blur, Color color);
    void ClearShadow();

    // Transparency layers: drawing after Begin goes into a temporary
    // transparent image (of the whole surface, or of the rectangle given in
    // current units) which End composites onto what lies below, with the
    // layer's opacity and with the clip and shadow in force at Begin. Layers
    // nest and are shared by every graphics of the same surface; an End
    // without a Begin does nothing.
    void BeginTransparencyLayer(double opacity = 1.0);
    void BeginTransparencyLayer(double x, double y, double width, double height, double opacity = 1.0);
    void EndTransparencyLayer();

    // ---- Drawing --------------------------------------------------------

    void ClearRect(double x, double y, double width, double height);
    std::shared_ptr<Graphics> Clip(double x, double y, double width, double height);

    void DrawRect(double x, double y, double width, double height);
    void FillRect(double x, double y, double width, double height);
    // arcWidth and arcHeight are the diameters of the corner ellipses.
    void DrawRoundRect(double x, double y, double width, double height, double arcWidth, double arcHeight);
    void FillRoundRect(double x, double y, double width, double height, double arcWidth, double arcHeight);
    void DrawOval(double x, double y, double width, double height);
    void FillOval(double x, double y, double width, double height);
    void DrawLine(double x1, double y1, double x2, double y2);
    // Points as x1, y1, x2, y2, …; an odd last number is ignored. The
    // outline is closed.
    void DrawPolygon(std::span<const double> points);
    void DrawPolygon(const std::vector<QPointF>& points);
    void FillPolygon(std::span<const double> points);
    void FillPolygon(const std::vector<QPointF>& points);
    // A rounded bar whose ends are half circles (the radius is half the
    // smaller side): the knob of a scroller.
    void FillPill(double x, double y, double width, double height);
    // Strokes the pill's outline centred on its edge, lineWidth wide.
    void StrokePill(double x, double y, double width, double height, double lineWidth);
    // A stroke centred on the geometric line with flat ends, as a drawing
    // context strokes: to cover a row of pixels pass coordinates on pixel
    // centres (x + 0.5). With dash > 0 the line is dashed: dash units on,
    // gap units off, starting `phase` units into the pattern.
    void StrokeLine(double x1, double y1, double x2, double y2, double lineWidth, double dash = 0.0,
                    double gap = 0.0, double phase = 0.0);

    // Draws the picture at its natural size (Picture::DrawWidth/DrawHeight),
    // stretched to width × height, or its source rectangle (in the picture's
    // units, Width × Height) into the destination rectangle. Nothing is drawn
    // when a size is 0 or less. A null picture fails with
    // fw::NilObjectException.
    void DrawPicture(const PictureRef& picture, double x, double y);
    void DrawPicture(const PictureRef& picture, double x, double y, double width, double height);
    void DrawPicture(const PictureRef& picture, double destX, double destY, double destWidth, double destHeight,
                     double sourceX, double sourceY, double sourceWidth, double sourceHeight);

    // Runs `draw` with the painter set up for this graphics: its transform
    // (units of this graphics), clip, anti-aliasing and interpolation, inside
    // any open transparency layer and through the shadow. For drawing that
    // has no call here (a style primitive, a widget rendered into the
    // graphics). The painter's state is restored afterwards.
    void PaintNative(const std::function<void(QPainter&)>& draw);

    // ---- Text -----------------------------------------------------------

    // Draws `text` (UTF-8) with its first baseline at y. Line breaks in the
    // text start new lines, each TextHeight below the previous one. With
    // wrapWidth > 0 the text is wrapped at word boundaries to that width
    // (a word longer than the width is broken). With condense true (and
    // wrapWidth > 0) the text stays on one line, shortened at its end with
    // "…" to fit the width; when not even "…" fits, nothing is drawn.
    void DrawString(std::string_view text, double x, double y, double wrapWidth = 0.0, bool condense = false);

    // The advance of the text on one line (the widest line when it holds
    // line breaks), trailing spaces included.
    double StringWidth(std::string_view text) const;
    // The height of the text wrapped to wrapWidth (no wrapping for 0 or
    // less): its number of lines times TextHeight; 0 for an empty text.
    double StringHeight(std::string_view text, double wrapWidth = 0.0) const;
    double TextAscent() const;
    double TextDescent() const;
    // The line height: ascent, descent and leading.
    double TextHeight() const;
    double CapHeight() const;

    // The text shortened with "…" at its end, middle or start to fit the
    // width; the text itself when it fits; nullopt when not even "…" fits.
    // Characters are never split (grapheme clusters stay whole).
    std::optional<std::string> TruncateText(std::string_view text, double width,
                                            TruncationPlace place = TruncationPlace::End) const;
    // The lines of the text wrapped to the width.
    std::vector<TextLineInfo> WrapText(std::string_view text, double width, WrapMode mode = WrapMode::Words) const;
    // The bounds of the ink of the text on one line, relative to its
    // baseline origin (y negative above the baseline).
    QRectF TextInkBounds(std::string_view text) const;
    // The same shortening, ink bounds and drawing (at the baseline origin
    // x, y, unwrapped) for a text already in UTF-16, line breaks made spaces
    // as there: for a caller holding its line so, with no UTF-8 in between.
    std::optional<QString> TruncateLine(const QString& text, double width,
                                        TruncationPlace place = TruncationPlace::End) const;
    QRectF LineInkBounds(const QString& text) const;
    void DrawLine(const QString& text, double x, double y);
    // How many characters (UTF-16 code units) this graphics has laid out to
    // measure text, for any of the calls above, since it was made: the work
    // a measuring caller did, whatever the time it took.
    std::int64_t MeasuredCharacters() const noexcept { return measuredCharacters_; }
    // The font of the current text settings with its point size set to the
    // text size in units (so it draws at the same size on a 72-dpi device;
    // on another device scale it by 72 / the device's dpi).
    QFont Font() const;

protected:
    // A graphics drawing into `picture`, or into nothing when it is null
    // (then it only records), recording into `log` when given.
    Graphics(const PictureRef& picture, std::shared_ptr<GraphicsLog> log, double width, double height);

private:
    friend class Picture;

    Graphics(std::shared_ptr<detail::GraphicsSurface> surface, double width, double height);
    static std::shared_ptr<Graphics> ForPicture(std::shared_ptr<detail::PictureStore> store, double width,
                                                double height);
    static std::shared_ptr<detail::GraphicsSurface> SurfaceFor(const PictureRef& picture,
                                                               std::shared_ptr<GraphicsLog> log, double width,
                                                               double height);

    // Units of this graphics to surface units (the root graphics' units).
    QTransform UserToSurface() const;
    void Record(const char* name, std::vector<double> numbers, std::string_view text = {}, int child = -1) const;
    // The same for the literal lists most calls pass: nothing is built unless
    // the graphics records its calls.
    void Record(const char* name, std::initializer_list<double> numbers, std::string_view text = {},
                int child = -1) const;
    // Runs `draw` on the current target painter set up with this graphics'
    // transform, clip and hints (through a shadow when one is set).
    template <class Draw>
    // `userBounds`: what the drawing covers, in this graphics' units, when known.
    void Paint(Draw&& draw, bool shadowed = true, const QRectF* userBounds = nullptr);
    // Cuts a rectangle (this graphics' units) to the clip, when that is exact:
    // false when it cannot be (a rotated or skewed transform, a clip off whole
    // device pixels); an empty result means nothing is inside.
    bool ClipToState(QRectF& rect) const;
    void FillPath(const QPainterPath& path);
    void DrawPictureUnrecorded(const PictureRef& picture, double destX, double destY, double destWidth,
                               double destHeight, double sourceX, double sourceY, double sourceWidth,
                               double sourceHeight);
    void InvalidateFont();
    double EffectiveTextSize() const;
    LayoutFontSettings LayoutFontOf() const;
    const fw::LayoutFont& CurrentLayoutFont() const;
    const QFontMetricsF& Metrics() const;
    double LayoutWidth(const QString& text) const;
    std::optional<QString> Truncate(const QString& text, double width, TruncationPlace place) const;
    // Draws `laidOut` (line breaks already line separators) wrapped to
    // `wrapWidth` (0: unwrapped) at the baseline origin x, y.
    void DrawLaidOut(const QString& laidOut, double x, double y, double wrapWidth);

    std::shared_ptr<detail::GraphicsSurface> surface_;
    int id_ = 0;
    double width_ = 0.0;
    double height_ = 0.0;
    QTransform base_;  // this graphics' origin in surface units
    std::unique_ptr<detail::GraphicsState> state_;
    std::vector<detail::GraphicsState> savedStates_;

    Color foreColor_;
    double penWidth_ = 1.0;
    double penHeight_ = 1.0;
    bool antiAlias_ = true;
    std::string textFont_ = "System";
    double textSize_ = 0.0;
    fw::TextUnit textUnit_ = fw::TextUnit::Default;
    bool bold_ = false;
    bool italic_ = false;
    bool underline_ = false;
    int characterSpacing_ = 0;
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;

    // The layout font of the text settings, found when first needed.
    mutable std::shared_ptr<const fw::LayoutFont> layoutFont_;
    mutable std::int64_t measuredCharacters_ = 0;
    // The sub-graphics Clip made last (reused once only this graphics holds it).
    std::shared_ptr<Graphics> lastClip_;
};

// One recorded call: which graphics made it (0 the root, then each Clip in
// order of creation), the call's name and arguments, and the settings in
// force when it was made.
struct GraphicsCall {
    int graphics = 0;
    std::string name;
    std::vector<double> numbers;
    std::string text;
    int child = -1;  // Clip: the id of the new sub-graphics

    Color foreColor;
    double penWidth = 1.0;
    double penHeight = 1.0;
    bool antiAlias = true;
    std::string textFont;
    double textSize = 0.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    double scaleX = 1.0;
    double scaleY = 1.0;

    // The name and the numbers in their shortest exact form, then the text
    // in double quotes when there is one: "FillRect 0 0 10 20",
    // "DrawString 5 12.5 0 0 \"Hello\"".
    std::string ToString() const;
    // ToString followed by the colour: "FillRect 0 0 10 20 &h00FF0000".
    std::string ToStringWithColor() const;
};

class GraphicsLog {
public:
    std::vector<GraphicsCall> calls;
};

// A graphics for tests: records every drawing and state call of itself and
// of its sub-graphics, and, when asked to draw, also draws into a picture
// of its size that the test can inspect.
//
//   RecordingGraphics g(100, 50);
//   painter.Paint(g);
//   EXPECT_EQ(g.Lines("FillRect"), (std::vector<std::string>{"FillRect 0 0 10 20"}));
//   EXPECT_EQ(g.Calls()[0].foreColor, Color::RGB(255, 0, 0));
class RecordingGraphics final : public Graphics {
public:
    explicit RecordingGraphics(double width = 100, double height = 100, bool draw = false, double scale = 1.0);
    ~RecordingGraphics() override;

    const std::vector<GraphicsCall>& Calls() const { return log_->calls; }
    // ToString of every call, or of the calls with that name.
    std::vector<std::string> Lines() const;
    std::vector<std::string> Lines(std::string_view name) const;
    // The calls of one graphics (0 the root).
    std::vector<GraphicsCall> CallsOf(int graphics) const;
    void ClearCalls() { log_->calls.clear(); }
    // The picture drawn into, null when the graphics only records.
    PictureRef Picture() const { return picture_; }

private:
    RecordingGraphics(PictureRef picture, std::shared_ptr<GraphicsLog> log, double width, double height);

    PictureRef picture_;
    std::shared_ptr<GraphicsLog> log_;
};

}  // namespace fw
