#pragma once
// Text laid out once for the drawings that measure it and then draw it: the
// layout fonts by the settings they are made from, and lines of text laid
// out in them by the text, the font and the line settings. A text measured
// and drawn costs one shaping, and a text shown again (a row painted anew, a
// value repeated down a column) none. The layouts kept are bounded (the
// oldest used leaves first) and hold short texts only; a longer text is laid
// out afresh each time. Each thread keeps its own caches. A change of the
// installed fonts empties them, since their layouts hold the glyphs of the
// fonts found before.

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QTextOption>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

class QTextLayout;

namespace fw {

// What a layout font is made from: the family by its installed name (the
// system's family already put in for "System"), the style, the size in
// whole pixels and the letter spacing in pixels (0: the font's own).
struct LayoutFontSettings {
    QString family;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int pixelSize = 1;
    double letterSpacing = 0;
    bool operator==(const LayoutFontSettings&) const = default;
    // The family in the style, kerned and unhinted, at no size yet.
    QFont Styled() const;
};

// A layout font (kerned, unhinted) and its metrics, made together from
// their settings, with the vertical measures read once (each question to
// the metrics looks the font engine up again, and the capitals' height is
// measured anew each time); `serial` tells it from every other font made
// in the process.
struct LayoutFont {
    explicit LayoutFont(const LayoutFontSettings& settings);
    LayoutFontSettings settings;
    QFont font;
    QFontMetricsF metrics;
    qreal ascent;
    qreal descent;
    qreal lineSpacing;
    qreal capHeight;
    std::uint64_t serial;
};

// How a text is laid out, in units of `scale` layout pixels: the first
// baseline `ascent` below the layout's top and each further one `lineHeight`
// below the one before; lines `wrapWidth` wide broken as `mode` says, or
// with a wrapWidth of 0 or less one line as long as the text (its trailing
// spaces kept).
struct TextLayoutLines {
    double ascent = 0;
    double lineHeight = 0;
    double wrapWidth = 0;
    QTextOption::WrapMode mode = QTextOption::NoWrap;
    double scale = 1;
    bool operator==(const TextLayoutLines&) const = default;
};

class TextLayoutCache {
public:
    // Layouts kept at the most, and the longest text kept (UTF-16 units).
    static constexpr std::size_t kMostLayouts = 1024;
    static constexpr qsizetype kLongestKeptText = 256;
    // Fonts kept at the most; beyond, the fonts start anew.
    static constexpr std::size_t kMostFonts = 64;

    // The cache of the calling thread.
    static TextLayoutCache& ThisThread();

    // The layout font of these settings, made the first time it is asked.
    std::shared_ptr<const LayoutFont> Font(const LayoutFontSettings& settings);
    // `text` (line breaks already line separators) laid out in `font` as
    // `lines` says: the layout kept from before, or a new one.
    std::shared_ptr<const QTextLayout> LaidOut(const QString& text, const LayoutFont& font,
                                               const TextLayoutLines& lines);
    // Forgets every font and layout.
    void Clear();

    // Layouts made since the thread began (kept or not), and those kept now.
    std::int64_t LayoutsMade() const { return layoutsMade_; }
    std::size_t LayoutsKept() const { return layouts_.size(); }

private:
    // A layout's key with its hash, worked out once when the key is made
    // (a lookup's walk through its bucket and a removal then hash nothing).
    struct Key {
        Key(QString text, std::uint64_t font, const TextLayoutLines& lines);
        QString text;
        std::uint64_t font = 0;  // the font's serial
        TextLayoutLines lines;
        std::size_t hash = 0;
        bool operator==(const Key& other) const {
            return hash == other.hash && font == other.font && lines == other.lines && text == other.text;
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept { return key.hash; }
    };
    struct FontHash {
        std::size_t operator()(const LayoutFontSettings& settings) const noexcept;
    };
    struct Kept {
        Key key;
        std::shared_ptr<const QTextLayout> layout;
    };

    // Empties the caches when the installed fonts changed since they filled.
    void FollowFontChanges();
    std::shared_ptr<const QTextLayout> Make(const QString& text, const LayoutFont& font,
                                            const TextLayoutLines& lines);

    std::unordered_map<LayoutFontSettings, std::shared_ptr<const LayoutFont>, FontHash> fonts_;
    std::list<Kept> order_;  // the last used first
    std::unordered_map<Key, std::list<Kept>::iterator, KeyHash> layouts_;
    // The last layout asked for (a text is measured, then drawn), found
    // again without a lookup; the first of order_ when set.
    const Kept* last_ = nullptr;
    std::uint64_t fontGeneration_ = 0;
    std::int64_t layoutsMade_ = 0;
};

}  // namespace fw
