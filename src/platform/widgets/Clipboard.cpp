/*
 * Moves text and typed bytes between the framework and the system clipboard. Nothing is kept here:
 * each call asks Qt for the clipboard and its present contents. Raw types go through the MIME
 * names that DragItem makes, so reading and writing agree on them.
 */
#include "platform/widgets/Clipboard.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QMimeData>

#include "platform/widgets/Drag.h"
#include "platform/core/Text.h"

namespace fw {
namespace {

QClipboard* Board() { return QGuiApplication::clipboard(); }

QString MimeFor(std::string_view type) { return ToQString(DragItem::MimeTypeFor(type)); }

}  // namespace

bool Clipboard::TextAvailable() {
    const QMimeData* data = Board()->mimeData();
    return data != nullptr && data->hasText();
}

std::string Clipboard::Text() { return FromQString(Board()->text()); }

void Clipboard::setText(std::string_view text) { Board()->setText(ToQString(text)); }

bool Clipboard::RawDataAvailable(std::string_view type) {
    const QMimeData* data = Board()->mimeData();
    return data != nullptr && data->hasFormat(MimeFor(type));
}

std::string Clipboard::RawData(std::string_view type) {
    const QMimeData* data = Board()->mimeData();
    if (data == nullptr) return {};
    const QByteArray bytes = data->data(MimeFor(type));
    // The length is passed along, so zero bytes inside the data survive.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void Clipboard::setRawData(std::string_view type, std::string_view data) {
    auto* mime = new QMimeData;
    mime->setData(MimeFor(type), QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    // The clipboard takes ownership of the object, so it is not deleted here.
    Board()->setMimeData(mime);
}

void Clipboard::AddRawData(std::string_view type, std::string_view data) {
    auto* mime = new QMimeData;
    if (const QMimeData* old = Board()->mimeData(); old != nullptr) {
        // Copied before setMimeData, which replaces the old contents.
        for (const QString& format : old->formats()) mime->setData(format, old->data(format));
    }
    // Set after the copy, so new data wins over an old entry of the same type.
    mime->setData(MimeFor(type), QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    Board()->setMimeData(mime);
}

void Clipboard::Clear() { Board()->clear(); }

}  // namespace fw
