// Text for drawing: bytes in a named encoding read into a QString, with
// fallback readings so that a string always comes back.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <optional>

#include "grid/view/DataViewInternals.h"
#include "platform/draw/Graphics.h"

namespace ZarvoDataView::Internal {

namespace {

bool SameEncoding(std::string_view a, std::string_view b) {
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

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

std::optional<QString> ReadUtf8(std::string_view bytes) { return ReadNamed(bytes, "UTF-8"); }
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

QString DataViewInternals::stringToNSString(std::string_view bytes, std::string_view encoding) {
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

void DataViewInternals::DrawString(fw::Graphics& g, const std::string& text, std::int64_t x, std::int64_t y,
                                   std::int64_t w, std::int64_t h, std::int64_t align, std::int64_t valign,
                                   const std::string& font, bool bold, bool italic, double size, fw::Color colour,
                                   bool printing, std::int64_t wrapMode, bool opaqueBg, std::int64_t padding) {
    (void)wrapMode;
    if (w <= 0 || h <= 0) return;
    DrawStringTruncated(g, text, static_cast<double>(x), static_cast<double>(y), static_cast<double>(w),
                        static_cast<double>(h), align, valign, font, bold, italic, size == 0 ? 12.0 : size, colour,
                        printing, opaqueBg, padding);
}

void DataViewInternals::DrawStringTruncated(fw::Graphics& g, const std::string& text, double x, double y, double w,
                                            double h, std::int64_t align, std::int64_t valign,
                                            const std::string& font, bool bold, bool italic, double size,
                                            fw::Color colour, bool printing, bool opaqueBg, std::int64_t padding) {
    (void)align;
    (void)valign;
    (void)bold;
    (void)italic;
    (void)printing;
    (void)opaqueBg;
    (void)padding;
    g.SetTextFont(font);
    g.SetTextSize(size);
    g.SetForeColor(colour);
    g.DrawString(text, x, y + h / 2 + size / 3, w, true);
}
}  // namespace ZarvoDataView::Internal
