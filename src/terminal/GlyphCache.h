#pragma once
// The glyphs a view draws, looked up once per character and font style and
// then drawn as glyph runs at the cells' positions, with no text layout on
// every paint. A character the style's own font lacks (a CJK ideograph in
// DejaVu Sans Mono) is laid out once to learn the fallback font and glyph
// that Qt chooses for it; one that lays out as several glyphs is left to
// the caller to draw as text.

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPointF>
#include <QRawFont>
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

    // The fonts of the four styles; forgets every glyph found so far.
    void Reset(const std::array<QFont, kStyles>& fonts);
    const QFont& FontOf(Style style) const { return fonts_[style]; }

    Glyph Find(char32_t c, Style style);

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
    Glyph Lookup(char32_t c, Style style);
    int FontIndex(const QRawFont& font);

    std::array<QFont, kStyles> fonts_;
    std::vector<QRawFont> rawFonts_;  // the styles' own fonts first, then fallbacks
    std::array<std::array<Glyph, 128>, kStyles> ascii_{};
    std::array<std::array<bool, 128>, kStyles> asciiKnown_{};
    QHash<std::uint64_t, Glyph> others_;
};

}  // namespace terminal
