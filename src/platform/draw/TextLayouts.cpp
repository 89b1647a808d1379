/*
 * Keeps shaped text per thread, so that measuring a text and then drawing it can share one layout.
 * A caller takes a font from Font and hands it to LaidOut, which returns a kept layout or builds
 * one in Make. Kept layouts sit in a list, last used first, and a hash map points into that list.
 * Both calls first compare a process-wide count of font changes with the cache's own and empty the
 * cache when they differ.
 */
#include "platform/draw/TextLayouts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QPointF>
#include <QTextLayout>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

namespace fw {

namespace {

// The line width of a text laid out on one line, in layout pixels.
constexpr double kUnboundedWidth = 1.0e7;

// Counts the changes of the installed fonts, once the application is there
// to tell them.
std::atomic<std::uint64_t> installedFontChanges{0};
// Layout fonts made in the process (each thread's).
std::atomic<std::uint64_t> fontsMade{0};

// Called at each lookup but connects just once. With no QGuiApplication yet it returns before the
// once flag is spent, so a later call can still connect.
void WatchInstalledFonts() {
    static std::once_flag watching;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr) return;
    std::call_once(watching, [app] {
        QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] { ++installedFontChanges; });
    });
}

std::size_t Mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

QFont MadeFont(const LayoutFontSettings& settings) {
    QFont font = settings.Styled();
    font.setPixelSize(settings.pixelSize);
    if (settings.letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, settings.letterSpacing);
    return font;
}

}  // namespace

QFont LayoutFontSettings::Styled() const {
    QFont font(family);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setKerning(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Initialisation follows the declared order of the fields: metrics reads font, and the measures
// read metrics, so reordering the fields would break it.
LayoutFont::LayoutFont(const LayoutFontSettings& settings)
    : settings(settings),
      font(MadeFont(settings)),
      metrics(font),
      ascent(metrics.ascent()),
      descent(metrics.descent()),
      lineSpacing(metrics.lineSpacing()),
      capHeight(metrics.capHeight()),
      serial(++fontsMade) {}

std::size_t TextLayoutCache::FontHash::operator()(const LayoutFontSettings& settings) const noexcept {
    std::size_t h = qHash(settings.family);
    h = Mix(h, static_cast<std::size_t>(settings.pixelSize));
    h = Mix(h, (settings.bold ? 1U : 0U) | (settings.italic ? 2U : 0U) | (settings.underline ? 4U : 0U));
    return Mix(h, std::hash<double>{}(settings.letterSpacing));
}

TextLayoutCache::Key::Key(QString keyText, std::uint64_t keyFont, const TextLayoutLines& keyLines)
    : text(std::move(keyText)), font(keyFont), lines(keyLines) {
    // One line: the wrap mode does not matter.
    if (lines.wrapWidth <= 0) {
        // Widths of 0 or less mean the same layout, so they are made equal before hashing: -5 and
        // 0 with different modes find one entry.
        lines.wrapWidth = 0;
        lines.mode = QTextOption::NoWrap;
    }
    std::size_t h = Mix(qHash(text), static_cast<std::size_t>(font));
    for (const double v : {lines.ascent, lines.lineHeight, lines.wrapWidth, lines.scale})
        h = Mix(h, std::hash<double>{}(v));
    hash = Mix(h, static_cast<std::size_t>(lines.mode));
}

TextLayoutCache& TextLayoutCache::ThisThread() {
    thread_local TextLayoutCache cache;
    return cache;
}

void TextLayoutCache::FollowFontChanges() {
    WatchInstalledFonts();
    const std::uint64_t now = installedFontChanges.load(std::memory_order_relaxed);
    if (now == fontGeneration_) return;
    Clear();
    fontGeneration_ = now;
}

void TextLayoutCache::Clear() {
    // last_ points into order_, so it is reset before the list's nodes go.
    last_ = nullptr;
    fonts_.clear();
    layouts_.clear();
    order_.clear();
}

std::shared_ptr<const LayoutFont> TextLayoutCache::Font(const LayoutFontSettings& settings) {
    FollowFontChanges();
    if (const auto found = fonts_.find(settings); found != fonts_.end()) return found->second;
    // At 64 fonts the whole map is emptied. Shared pointers held by callers keep their fonts
    // alive, and a font made again gets a new serial, so it does not find layouts kept under the
    // old one.
    if (fonts_.size() >= kMostFonts) fonts_.clear();
    auto font = std::make_shared<const LayoutFont>(settings);
    fonts_.emplace(settings, font);
    return font;
}

std::shared_ptr<const QTextLayout> TextLayoutCache::Make(const QString& text, const LayoutFont& font,
                                                         const TextLayoutLines& lines) {
    ++layoutsMade_;
    auto layout = std::make_shared<QTextLayout>(text, font.font);
    QTextOption option;
    option.setUseDesignMetrics(true);
    if (lines.wrapWidth > 0) {
        option.setWrapMode(lines.mode);
    } else {
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
    }
    layout->setTextOption(option);
    // Keeps the shaping data after endLayout, which Qt otherwise mostly discards, so drawing need
    // not shape again.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(lines.wrapWidth > 0 ? lines.wrapWidth * lines.scale : kUnboundedWidth);
        // A QTextLine is placed by its top, so its own ascent is taken off the wanted baseline.
        // With ascent 12, lineHeight 16, scale 2 and a line ascent of 20, the second line has its
        // baseline at (16 + 12) x 2 = 56 and its top at 36.
        line.setPosition(QPointF(0, (i * lines.lineHeight + lines.ascent) * lines.scale - line.ascent()));
    }
    layout->endLayout();
    return layout;
}

std::shared_ptr<const QTextLayout> TextLayoutCache::LaidOut(const QString& text, const LayoutFont& font,
                                                            const TextLayoutLines& lines) {
    FollowFontChanges();
    if (text.size() > kLongestKeptText) return Make(text, font, lines);
    Key key(text, font.serial, lines);
    if (last_ != nullptr && last_->key == key) return last_->layout;
    if (const auto found = layouts_.find(key); found != layouts_.end()) {
        // Splicing moves the node without invalidating iterators, so the one held in layouts_
        // stays right.
        order_.splice(order_.begin(), order_, found->second);
        last_ = &order_.front();
        return last_->layout;
    }
    std::shared_ptr<const QTextLayout> layout = Make(text, font, lines);
    if (order_.size() >= kMostLayouts) {
        if (last_ == &order_.back()) last_ = nullptr;
        // The map entry goes first, because its key is read from the list node that pop_back
        // destroys.
        layouts_.erase(order_.back().key);
        order_.pop_back();
    }
    order_.push_front({key, layout});
    layouts_.emplace(std::move(key), order_.begin());
    last_ = &order_.front();
    return layout;
}

}  // namespace fw
