#include "terminal/GlyphCache.h"

#include <QPainter>
#include <QString>
#include <QTextLayout>

namespace terminal {

void GlyphCache::Reset(const std::array<QFont, kStyles>& fonts, double cellWidth) {
    fonts_ = fonts;
    cellWidth_ = cellWidth;
    rawFonts_.assign(kStyles, QRawFont());
    rawLoaded_.fill(false);
    for (auto& known : asciiKnown_) known.fill(false);
    others_.clear();
    for (auto& clusters : clusters_) clusters.clear();
}

GlyphCache::Glyph GlyphCache::Find(char32_t c, Style style) {
    if (c < 128) {
        if (!asciiKnown_[style][c]) {
            ascii_[style][c] = Lookup(c, style);
            asciiKnown_[style][c] = true;
        }
        return ascii_[style][c];
    }
    const std::uint64_t key = (std::uint64_t{style} << 32) | c;
    const auto it = others_.constFind(key);
    if (it != others_.constEnd()) return *it;
    const Glyph glyph = Lookup(c, style);
    others_.insert(key, glyph);
    return glyph;
}

GlyphCache::Glyph GlyphCache::Lookup(char32_t c, Style style) {
    if (rawFonts_.empty()) return {};
    const QString text = QString::fromUcs4(&c, 1);
    const QRawFont& own = RawFont(style);
    if (own.isValid() && own.supportsCharacter(c)) {
        const QList<quint32> indexes = own.glyphIndexesForString(text);
        if (indexes.size() == 1 && indexes[0] != 0) return {static_cast<int>(style), indexes[0]};
    }
    // Whatever font Qt falls back to for it, when that makes one glyph.
    QTextLayout layout(text, fonts_[style]);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1) return {};
    return {FontIndex(runs[0].rawFont()), runs[0].glyphIndexes()[0]};
}

std::vector<GlyphCache::Placed> GlyphCache::LayOut(const QString& text, Style style, int cells) {
    std::vector<Placed> placed;
    QTextLayout layout(text, fonts_[style]);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const double span = cells * cellWidth_;
    const QPointF baseline(0, line.y() + line.ascent());
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const int font = FontIndex(run.rawFont());
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(indexes);
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            QPointF at = positions[i] - baseline;
            // Past the cells (a mark the font does not attach to the
            // character): centred on them, at the height it was given.
            if (!placed.empty() && at.x() > span - 0.5) at.setX((span - advances[i].x()) / 2);
            placed.push_back(Placed{font, indexes[i], at});
        }
    }
    return placed;
}

void GlyphCache::DrawCluster(QPainter& painter, const QString& text, Style style, int cells, QPointF origin,
                             double height, double ascent) {
    QHash<QString, std::vector<Placed>>& clusters = clusters_[style];
    auto it = clusters.find(text);
    if (it == clusters.end()) {
        if (clusters.size() >= kMaxClusters) clusters.clear();
        it = clusters.insert(text, LayOut(text, style, cells));
    }
    painter.save();
    painter.setClipRect(QRectF(origin.x(), origin.y() - ascent, cells * cellWidth_, height), Qt::IntersectClip);
    // One glyph run for each font, in the order they come.
    for (std::size_t first = 0; first < it->size();) {
        const int font = (*it)[first].font;
        QList<quint32> indexes;
        QList<QPointF> positions;
        std::size_t end = first;
        for (; end < it->size() && (*it)[end].font == font; ++end) {
            indexes.append((*it)[end].index);
            positions.append((*it)[end].at);
        }
        clusterRun_.setRawFont(RawFont(font));
        clusterRun_.setGlyphIndexes(indexes);
        clusterRun_.setPositions(positions);
        painter.drawGlyphRun(origin, clusterRun_);
        first = end;
    }
    painter.restore();
}

int GlyphCache::FontIndex(const QRawFont& font) {
    for (std::size_t i = 0; i < rawFonts_.size(); ++i) {
        if (RawFont(static_cast<int>(i)) == font) return static_cast<int>(i);
    }
    rawFonts_.push_back(font);
    return static_cast<int>(rawFonts_.size() - 1);
}

const QRawFont& GlyphCache::RawFont(int index) {
    const auto at = static_cast<std::size_t>(index);
    if (at < rawLoaded_.size() && !rawLoaded_[at]) {
        rawFonts_[at] = QRawFont::fromFont(fonts_[at]);
        rawLoaded_[at] = true;
    }
    return rawFonts_[at];
}

GlyphCache::Batch::Group& GlyphCache::Batch::GroupOf(int font) {
    for (Group& group : groups_) {
        if (group.font == font) return group;
    }
    for (Group& group : groups_) {
        if (group.font < 0) {
            group.font = font;
            return group;
        }
    }
    groups_.push_back(Group{font, {}, {}});
    return groups_.back();
}

void GlyphCache::Batch::Draw(QPainter& painter, double y) {
    for (Group& group : groups_) {
        if (group.font < 0) continue;
        if (!group.indexes.isEmpty()) {
            run_.setRawFont(cache_.RawFont(group.font));
            run_.setGlyphIndexes(group.indexes);
            run_.setPositions(group.positions);
            painter.drawGlyphRun(QPointF(0, y), run_);
        }
        group.font = -1;
        group.indexes.clear();
        group.positions.clear();
    }
}

}  // namespace terminal
