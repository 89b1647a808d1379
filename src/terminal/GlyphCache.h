#pragma once
// The glyphs a view draws, looked up once per character and font style and
// then drawn as glyph runs at the cells' positions, with no text layout on
// every paint. A character the style's own font lacks (a CJK ideograph in
// DejaVu Sans Mono) is laid out once to learn the fallback font and glyph
// that Qt chooses for it. A character with combining marks, or one that lays
// out as several glyphs, is a cluster: laid out once too, and drawn inside
// its own cells (text layout puts the marks that the font does not attach to
// the character after it, over the next cell).

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;

namespace terminal {

class GlyphCache {
public:
    enum Style : std::uint8_t { Regular, Bold, Italic, BoldItalic, kStyles };

    struct Glyph {
        int font = -1;  // an index into the raw fonts; -1: draw the character as text
        std::uint32_t index = 0;
        bool Drawable() const { return font >= 0; }
    };

    // The fonts of the four styles and the width of a cell; forgets every
    // glyph found so far.
    void Reset(const std::array<QFont, kStyles>& fonts, double cellWidth);
    const QFont& FontOf(Style style) const { return fonts_[style]; }

    Glyph Find(char32_t c, Style style);

    // Draws the cluster `text` (a character and its marks) that takes
    // `cells` cells from `origin` (the left end of its first cell, on the
    // baseline) with the painter's pen, inside those cells. A mark the
    // layout puts past the character's cells is centred on them.
    void DrawCluster(QPainter& painter, const QString& text, Style style, int cells, QPointF origin, double height,
                     double ascent);

    // Gathers glyphs for one colour and draws them together.
    class Batch {
    public:
        explicit Batch(GlyphCache& cache) : cache_(cache) {}
        void Add(const Glyph& glyph, double x) {
            Group& group = GroupOf(glyph.font);
            group.indexes.append(glyph.index);
            group.positions.append(QPointF(x, 0));
        }
        // Draws what was gathered with the painter's pen, on the baseline at `y`.
        void Draw(QPainter& painter, double y);

    private:
        struct Group {
            int font = -1;
            QVector<quint32> indexes;
            QVector<QPointF> positions;
        };
        Group& GroupOf(int font);

        GlyphCache& cache_;
        std::vector<Group> groups_;
        QGlyphRun run_;
    };

private:
    // A glyph of a cluster: its font, index and place from the cluster's
    // origin.
    struct Placed {
        int font = 0;
        std::uint32_t index = 0;
        QPointF at;
    };
    // Clusters kept laid out, each style at most this many (then forgotten).
    static constexpr qsizetype kMaxClusters = 4096;

    Glyph Lookup(char32_t c, Style style);
    std::vector<Placed> LayOut(const QString& text, Style style, int cells);
    int FontIndex(const QRawFont& font);
    // The raw font of an index; a style's own is loaded when first asked for
    // (a screen of plain text never needs the bold and italic ones).
    const QRawFont& RawFont(int index);

    std::array<QFont, kStyles> fonts_;
    std::vector<QRawFont> rawFonts_;  // the styles' own fonts first, then fallbacks
    std::array<bool, kStyles> rawLoaded_{};
    std::array<std::array<Glyph, 128>, kStyles> ascii_{};
    std::array<std::array<bool, 128>, kStyles> asciiKnown_{};
    QHash<std::uint64_t, Glyph> others_;
    double cellWidth_ = 1;
    std::array<QHash<QString, std::vector<Placed>>, kStyles> clusters_;
    QGlyphRun clusterRun_;
};

}  // namespace terminal
