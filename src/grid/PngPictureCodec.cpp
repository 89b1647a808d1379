/*
 * Converts a picture object to PNG bytes and back through QImage, reporting failure by an empty
 * string or a null reference instead of an exception; one const codec, created on first use, is
 * shared.
 */
#include "grid/PngPictureCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "platform/draw/Picture.h"

namespace ZarvoDataView {

std::string PngPictureCodec::Encode(const fw::Object& picture) const {
    const auto* p = dynamic_cast<const fw::Picture*>(&picture);
    if (p == nullptr) return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!p->ToQImage().save(&buffer, "PNG")) return {};
    return std::string(png.constData(), static_cast<std::size_t>(png.size()));
}

fw::ObjectRef PngPictureCodec::Decode(std::string_view bytes) const {
    // fromRawData does not copy, so the bytes must stay valid until decoding ends, which happens
    // within this statement.
    const QImage image =
        QImage::fromData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), "PNG");
    if (image.isNull()) return nullptr;
    return fw::Picture::FromQImage(image);
}

const std::shared_ptr<const PngPictureCodec>& PngPictureCodec::Shared() {
    static const auto codec = std::make_shared<const PngPictureCodec>();
    return codec;
}

}  // namespace ZarvoDataView
