// Text for drawing: bytes in a named encoding read into a QString, with
// fallback readings so that a string always comes back.

#include <QByteArray>
#include <QFontDatabase>
#include <QLocale>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "grid/view/GridRenderer.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/LongText.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

bool SameEncoding(std::string_view a, std::string_view b) { return fw::EqualsCI(a, b); }

// One strict reading of the bytes; nullopt when they do not fit.
std::optional<QString> ReadAscii(std::string_view bytes) {
    for (unsigned char c : bytes) {
        if (c >= 0x80) return std::nullopt;
    }
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::optional<QString> ReadWith(QStringDecoder decoder, std::string_view bytes, int unit) {
    if (!decoder.isValid()) return std::nullopt;
    if (unit > 1 && bytes.size() % static_cast<std::size_t>(unit) != 0) return std::nullopt;
    QString out = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) return std::nullopt;
    return out;
}

std::optional<QString> ReadNamed(std::string_view bytes, const char* name, int unit = 1) {
    return ReadWith(QStringDecoder(name, QStringDecoder::Flag::Stateless), bytes, unit);
}

std::optional<QString> ReadUtf8(std::string_view bytes) {
    return ReadWith(QStringDecoder(QStringConverter::Utf8, QStringDecoder::Flag::Stateless), bytes, 1);
}
std::optional<QString> ReadMacRoman(std::string_view bytes) { return ReadNamed(bytes, "macintosh"); }
std::optional<QString> ReadUtf16LE(std::string_view bytes) {
    return ReadWith(QStringDecoder(QStringConverter::Utf16LE, QStringDecoder::Flag::Stateless), bytes, 2);
}

struct Reading {
    const char* encoding;
    std::optional<QString> (*read)(std::string_view);
};

// The encodings read directly, in the order they are matched.
const Reading kReadings[] = {
    {"US-ASCII", ReadAscii},
    {"Shift_JIS", [](std::string_view b) { return ReadNamed(b, "Shift_JIS"); }},
    {"UTF-8", ReadUtf8},
    {"ISO-8859-1",
     [](std::string_view b) {
         return ReadWith(QStringDecoder(QStringConverter::Latin1, QStringDecoder::Flag::Stateless), b, 1);
     }},
    {"ISO-8859-2", [](std::string_view b) { return ReadNamed(b, "ISO-8859-2"); }},
    {"macintosh", ReadMacRoman},
    {"UTF-16BE",
     [](std::string_view b) {
         return ReadWith(QStringDecoder(QStringConverter::Utf16BE, QStringDecoder::Flag::Stateless), b, 2);
     }},
    {"UTF-16LE", ReadUtf16LE},
    {"UTF-32",
     [](std::string_view b) {
         return ReadWith(QStringDecoder(QStringConverter::Utf32, QStringDecoder::Flag::Stateless), b, 4);
     }},
    {"UTF-32BE",
     [](std::string_view b) {
         return ReadWith(QStringDecoder(QStringConverter::Utf32BE, QStringDecoder::Flag::Stateless), b, 4);
     }},
    {"UTF-32LE",
     [](std::string_view b) {
         return ReadWith(QStringDecoder(QStringConverter::Utf32LE, QStringDecoder::Flag::Stateless), b, 4);
     }},
};

}  // namespace

QString GridRenderer::stringToNSString(std::string_view bytes, std::string_view encoding) {
    std::optional<QString> out;
    bool matched = false;
    for (const auto& reading : kReadings) {
        if (SameEncoding(encoding, reading.encoding)) {
            out = reading.read(bytes);
            matched = true;
            break;
        }
    }
    if (!matched) {
        if (encoding.empty()) {
            out = ReadAscii(bytes);
        } else {
            const std::string name(encoding);
            out = ReadNamed(bytes, name.c_str());
        }
    }
    // Bytes that do not fit their encoding: other readings of the same bytes.
    for (auto fallback : {ReadUtf8, ReadAscii, ReadMacRoman, ReadUtf16LE}) {
        if (out) break;
        out = fallback(bytes);
    }
    return out.value_or(QString());
}


// ---- text drawing ----
//
// Both renderers draw through the graphics' own text engine. The screen
// renderer places the text as a typesetter places its lines and frames: a
// baseline and box computed in the picture's upward coordinates (G - y for
// a top-down y, G the graphics' height), lines shortened with
// TruncateText, wrapped with WrapText, centred on their ink (TextInkBounds)
// and on the font's cap height. The printed renderer uses the graphics'
// own wrapping and shortening (DrawString with a wrap width).

namespace {

constexpr double kRightInset = 5;  // points inside the right edge, screen, right-aligned
constexpr double kPrintedRightInset = 3;

// The text settings a screen drawing changes on the graphics and gives back.
struct TextSettings {
    std::string font;
    double size;
    bool bold;
    bool italic;
};

TextSettings SaveText(const fw::Graphics& g) { return {g.TextFont(), g.TextSize(), g.Bold(), g.Italic()}; }

void RestoreText(fw::Graphics& g, const TextSettings& s) {
    g.SetTextFont(s.font);
    g.SetTextSize(s.size);
    g.SetBold(s.bold);
    g.SetItalic(s.italic);
}

bool IsSystemName(const std::string& font) { return font.empty() || fw::EqualsCI(font, "System"); }

bool IsLineBreak(QChar c) {
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// One line of text: line breaks become spaces.
QString OneLineText(const QString& text) {
    if (std::none_of(text.begin(), text.end(), IsLineBreak)) return text;
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : out) {
        if (IsLineBreak(c)) c = u' ';
    }
    return out;
}

std::string OneLine(const QString& text) { return OneLineText(text).toStdString(); }

// 1-based position of the first decimal separator, 0 when there is none.
qsizetype SeparatorPosition(const QString& text) {
    const qsizetype at = text.indexOf(QString::fromStdString(GridRenderer::DecimalSeparator()));
    return at < 0 ? 0 : at + 1;
}

// A screen line is shortened from the end (or ends) of its text that it
// keeps, reading only what can show (fw::LineToShorten): the text's bytes
// read as UTF-8, on one line.
std::string ScreenLineToShorten(const fw::Graphics& g, std::string_view text, double width,
                                fw::TruncationPlace place) {
    return fw::LineToShorten(g, text, width, place, [](std::string_view bytes) {
        return OneLine(GridRenderer::stringToNSString(bytes, "UTF-8"));
    });
}

// The same line in UTF-16: a text read whole goes there without a UTF-8
// copy between (a half of a surrogate pair left alone becomes what UTF-8
// makes of it, as the line in UTF-8 shows it).
QString ScreenLine(const fw::Graphics& g, std::string_view text, double width, fw::TruncationPlace place) {
    if (!fw::ReadsWhole(text)) return QString::fromStdString(ScreenLineToShorten(g, text, width, place));
    QString line = OneLineText(GridRenderer::stringToNSString(text, "UTF-8"));
    return line.isValidUtf16() ? line : QString::fromStdString(line.toStdString());
}

}  // namespace

std::string GridRenderer::DecimalSeparator() {
    static const std::string separator = QLocale().decimalPoint().toStdString();
    return separator;
}

void GridRenderer::DrawPictureNative(fw::Graphics* g, const fw::PictureRef& picture, std::int64_t dx,
                                     std::int64_t dy, std::int64_t dw, std::int64_t dh, std::int64_t sx,
                                     std::int64_t sy, std::int64_t sw, std::int64_t sh) {
    if (g == nullptr) throw fw::NilObjectException("No graphics to draw the picture into.");
    auto d = [](std::int64_t v) { return static_cast<double>(v); };
    g->DrawPicture(picture, d(dx), d(dy), d(dw), d(dh), d(sx), d(sy), d(sw), d(sh));
}

namespace {

// Whether a font family of that name is installed; each name is looked up
// once per process (fonts are installed before the first grid paints).
bool IsInstalledFamily(const std::string& name) {
    static std::unordered_map<std::string, bool> known;
    const auto found = known.find(name);
    if (found != known.end()) return found->second;
    const bool installed = QFontDatabase::hasFamily(QString::fromStdString(name));
    known.emplace(name, installed);
    return installed;
}

// The font of a screen drawing on `g`: the named font, or the system font of
// the size when the name is "System", empty or names no installed font;
// "SmallSystem" is the small system size at `smallScale` (backing scale ×
// zoom), whatever `size` says.
void ApplyScreenFont(fw::Graphics& g, const std::string& font, bool bold, bool italic, double size,
                     double smallScale) {
    if (fw::EqualsCI(font, "SmallSystem")) {
        g.SetTextFont("System");
        g.SetTextSize(fw::SystemFonts::SmallSystemFontSize() * smallScale);
    } else {
        const bool known = !IsSystemName(font) && IsInstalledFamily(font);
        g.SetTextFont(known ? font : std::string("System"));
        g.SetTextSize(size);
    }
    g.SetBold(bold);
    g.SetItalic(italic);
}

}  // namespace

void GridRenderer::DrawString(fw::Graphics& g, const TextPaintRequest& text) {
    const FrameScope scope(*this);
    // Text is always drawn smoothed here; there is no smoothing switch to turn off.
    const std::int64_t x = ZarvoGeometry::TruncToInteger(text.x);
    const std::int64_t y = ZarvoGeometry::TruncToInteger(text.y);
    const std::int64_t w = ZarvoGeometry::TruncToInteger(text.width);
    const std::int64_t h = ZarvoGeometry::TruncToInteger(text.height);
    if (w < 1 || h < 1) return;
    const double size = text.size == 0 ? 12 : text.size;
    if (text.wrapMode < 1 || text.align == Alignment::Decimal) {
        DrawTextLine(g, text, static_cast<double>(x), static_cast<double>(y), static_cast<double>(w),
                     static_cast<double>(h), size, text.printing);
    } else {
        DrawTextWrapped(g, text, x, y, w, h, size);
    }
}

void GridRenderer::DrawStringTruncated(fw::Graphics& g, const TextPaintRequest& text) {
    const FrameScope scope(*this);
    DrawTextLine(g, text, text.x, text.y, text.width, text.height, text.size, text.printing);
}

void GridRenderer::DrawTextLine(fw::Graphics& g, const TextPaintRequest& req, double x, double y, double w, double h,
                                double size, bool printing) {
    const std::string& text = req.text;
    const double pad = static_cast<double>(req.padding);

    if (printing) {
        const QString native = stringToNSString(text, "UTF-8");
        g.SetTextFont(req.font);
        g.SetTextSize(static_cast<double>(static_cast<float>(size)));
        g.SetForeColor(req.colour);
        g.SetItalic(req.italic);
        g.SetBold(req.bold);
        const double t = std::trunc(std::min(w, g.StringWidth(text)));
        const double ascent = g.TextAscent();
        const double lineHeight = g.TextHeight();
        double b = h / 2 - lineHeight / 2 + ascent;
        if (req.valign == VerticalAlignment::Top) b = ascent + pad;
        if (req.valign == VerticalAlignment::Bottom) b = h - lineHeight + ascent - pad;
        double left = 0;
        switch (req.align) {
            case Alignment::Default:
            case Alignment::Left: left = x; break;
            case Alignment::Center: left = x + w / 2 - t / 2; break;
            case Alignment::Right: left = x + w - t - kPrintedRightInset; break;
            case Alignment::Decimal: {
                // The separator itself ends on the right edge.
                const qsizetype p = SeparatorPosition(native);
                left = p > 0 ? x + w - g.StringWidth(native.left(p).toStdString()) : x + w - t;
                break;
            }
            case Alignment::Other: return;
        }
        g.DrawString(text, left, y + b, w, true);
        return;
    }

    // Screen: the colour stays set on the graphics, like a fill colour.
    g.SetForeColor(req.colour);
    const TextSettings saved = SaveText(g);
    bool keepFontAndSize = false;
    struct Restore {
        fw::Graphics& g;
        const TextSettings& saved;
        const bool& keep;
        const std::string& font;
        double size;
        ~Restore() {
            RestoreText(g, saved);
            if (keep) {
                g.SetTextFont(font);
                g.SetTextSize(size);
            }
        }
    } restore{g, saved, keepFontAndSize, req.font, size};
    const RendererViewport viewport = Frame().view;
    ApplyScreenFont(g, req.font, req.bold, req.italic, size, viewport.backingScale * viewport.zoom);

    const double G = g.Height();
    const double cap = g.CapHeight();
    // The box's bottom edge, counted upward from the graphics' bottom.
    const double B = std::trunc(G - h - y);

    const auto shorten = [&](fw::TruncationPlace place) {
        return g.TruncateLine(ScreenLine(g, text, w, place), w, place);
    };
    std::optional<QString> shortened;
    double decimalX = 0;
    switch (req.align) {
        case Alignment::Default:
        case Alignment::Left: shortened = shorten(fw::TruncationPlace::End); break;
        case Alignment::Center: shortened = shorten(fw::TruncationPlace::Middle); break;
        case Alignment::Right: shortened = shorten(fw::TruncationPlace::Start); break;
        case Alignment::Decimal: {
            // A long text without the separator's bytes is read only where it
            // can show, like a right-aligned one.
            const bool whole = fw::ReadsWhole(text) || text.find(DecimalSeparator()) != std::string::npos;
            const QString native = whole ? stringToNSString(text, "UTF-8") : QString();
            if (const qsizetype p = SeparatorPosition(native); p > 0) {
                // The characters before the separator end on the right edge;
                // the line is never shortened.
                keepFontAndSize = true;
                decimalX = x + w - g.StringWidth(OneLine(native.left(p - 1)));
                shortened = QString::fromStdString(OneLine(native));
            } else {
                const std::string line = ScreenLineToShorten(g, text, w, fw::TruncationPlace::Start);
                decimalX = x + w - std::min(w, g.StringWidth(line));
                shortened = g.TruncateLine(QString::fromStdString(line), w, fw::TruncationPlace::Start);
            }
            break;
        }
        case Alignment::Other: return;
    }
    if (!shortened || shortened->isEmpty()) return;

    // Only centred and right-aligned lines are placed by their ink.
    const bool byInk = req.align == Alignment::Center || req.align == Alignment::Right;
    const double inkWidth = byInk ? g.LineInkBounds(*shortened).width() : 0.0;
    double baseline = std::trunc(B + h / 2 - cap / 2);
    if (req.valign == VerticalAlignment::Top) baseline = std::trunc(B + h - cap - pad);
    if (req.valign == VerticalAlignment::Bottom) baseline = B + pad;
    double left = x;
    switch (req.align) {
        case Alignment::Center: left = x + w / 2 - inkWidth / 2; break;
        case Alignment::Right:
            left = x + w - inkWidth - kRightInset * viewport.appliedZoom * viewport.backingScale;
            break;
        case Alignment::Decimal:
            left = decimalX;
            // Capitals centred in the box, whatever the vertical code.
            baseline = B + h / 2 - cap / 2;
            break;
        default: break;
    }
    g.DrawLine(*shortened, left, G - baseline);
}

void GridRenderer::DrawTextWrapped(fw::Graphics& g, const TextPaintRequest& req, std::int64_t x, std::int64_t y,
                                   std::int64_t w, std::int64_t h, double size) {
    const std::string& text = req.text;
    const double X = static_cast<double>(x);
    const double Y = static_cast<double>(y);
    const double W = static_cast<double>(w);
    const double Hb = static_cast<double>(h);
    const double pad = static_cast<double>(req.padding);

    if (req.printing) {
        // The graphics' own wrapping; the whole block moves by its one-line
        // width, so centring and right alignment act on narrow texts only.
        g.SetTextFont(req.font);
        g.SetTextSize(size);
        g.SetForeColor(req.colour);
        g.SetItalic(req.italic);
        g.SetBold(req.bold);
        const double t = g.StringHeight(text, W);
        const double a = g.TextAscent();
        double b = std::max(a, a + Hb / 2 - t / 2);
        if (req.valign == VerticalAlignment::Top) b = a + pad;
        if (req.valign == VerticalAlignment::Bottom) b = a + Hb - t - pad;
        const double s = std::min(W, g.StringWidth(text));
        double left = 0;
        switch (req.align) {
            case Alignment::Default:
            case Alignment::Left: left = X; break;
            case Alignment::Center: left = X + W / 2 - s / 2; break;
            case Alignment::Right: left = X + W - s; break;
            default: return;
        }
        g.DrawString(text, left, Y + b, W, false);
        return;
    }

    const QString native = stringToNSString(text, "UTF-8");
    g.SetForeColor(req.colour);
    const TextSettings saved = SaveText(g);
    struct Restore {
        fw::Graphics& g;
        const TextSettings& saved;
        ~Restore() { RestoreText(g, saved); }
    };
    std::vector<fw::TextLineInfo> lines;
    double cap = 0;
    double lineHeight = 0;
    double ascent = 0;
    double suggestedWidth = 0;
    const RendererViewport viewport = Frame().view;
    const double smallScale = viewport.backingScale * viewport.zoom;
    {
        Restore restore{g, saved};
        ApplyScreenFont(g, req.font, req.bold, req.italic, size, smallScale);
        lines = g.WrapText(native.toStdString(), W, req.wrapMode == 1 ? fw::WrapMode::Words : fw::WrapMode::Characters);
        cap = g.CapHeight();
        lineHeight = g.TextHeight();
        ascent = g.TextAscent();
        for (const auto& l : lines) suggestedWidth = std::max(suggestedWidth, l.width);
    }
    const double suggestedHeight = static_cast<double>(lines.size()) * lineHeight;
    if (suggestedWidth == 0 || suggestedHeight == 0) {
        DrawTextLine(g, req, X, Y, W, Hb, size, false);
        return;
    }

    Restore restore{g, saved};
    ApplyScreenFont(g, req.font, req.bold, req.italic, size, smallScale);
    const double G = g.Height();
    // The frame: at least a cap height and a pixel tall, at most the box.
    const double frameHeight = std::max(cap + 1, std::min(Hb, suggestedHeight));
    double frameBottom = (G - Y - Hb) + (Hb - std::min(Hb, frameHeight)) / 2;
    if (req.valign == VerticalAlignment::Top) frameBottom = G - Y - pad - frameHeight;
    if (req.valign == VerticalAlignment::Bottom) frameBottom = G - Y - Hb + pad;
    const double frameTop = G - (frameBottom + frameHeight);

    // The lines the frame holds: those whose full height lies inside it.
    std::size_t visible = 0;
    while (visible < lines.size() && static_cast<double>(visible + 1) * lineHeight <= frameHeight + 1e-9) ++visible;

    auto lineLeft = [&](const fw::TextLineInfo& l) {
        if (req.align == Alignment::Center) return X + (W - l.width) / 2;
        if (req.align == Alignment::Right) return X + W - l.width;
        return X;
    };
    auto lineBaseline = [&](std::size_t i) { return frameTop + ascent + static_cast<double>(i) * lineHeight; };
    auto drawLine = [&](std::size_t i) {
        if (!lines[i].text.empty()) g.DrawString(lines[i].text, lineLeft(lines[i]), lineBaseline(i));
    };

    const bool fits = (W >= suggestedWidth && Hb >= suggestedHeight) || visible == lines.size();
    if (fits) {
        for (std::size_t i = 0; i < visible; ++i) drawLine(i);
        return;
    }
    if (visible == 0) return;

    // The last visible line carries the rest of the text, cut at its end.
    const fw::TextLineInfo& last = lines[visible - 1];
    const std::string rest = native.mid(fw::CharToUtf16Index(native, last.start)).toStdString();
    const std::optional<std::string> shortened = g.TruncateText(rest, W, fw::TruncationPlace::End);
    for (std::size_t i = 0; i + 1 < visible; ++i) drawLine(i);
    if (!shortened || shortened->empty()) return;
    if (visible == 1) {
        // A single line is centred on its ink in the box, whatever the
        // vertical code.
        const double inkHeight = g.TextInkBounds(*shortened).height();
        const double baseline = (G - Y - Hb) + (Hb - inkHeight) / 2;
        g.DrawString(*shortened, lineLeft(last), G - baseline);
    } else {
        g.DrawString(*shortened, lineLeft(last), lineBaseline(visible - 1));
    }
}

}  // namespace ZarvoDataView::Internal
