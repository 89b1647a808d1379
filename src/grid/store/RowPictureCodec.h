#pragma once
// How a data store's XML form holds row pictures. The store keeps a row
// picture as an opaque object and draws nothing; the code that knows the
// picture class supplies a codec that turns a picture into bytes (PNG for the
// grid's pictures) and back. The XML form writes the bytes in base64.

#include <string>
#include <string_view>

#include "platform/core/Variant.h"

namespace ZarvoDataView::Internal {

class RowPictureCodec {
public:
    virtual ~RowPictureCodec() = default;
    // The picture's bytes; empty for an object this codec does not encode
    // (the row is then written without a picture).
    virtual std::string Encode(const fw::Object& picture) const = 0;
    // The picture made from bytes; null when they hold no picture.
    virtual fw::ObjectRef Decode(std::string_view bytes) const = 0;
};

}  // namespace ZarvoDataView::Internal
