#pragma once
// Row pictures in the grid's XML documents as PNG bytes. Every grid control
// gives its stores this codec, so a row's picture travels with the rows it
// belongs to: drag data between grids, copies, saved documents.

#include <memory>
#include <string>
#include <string_view>

#include "grid/store/RowPictureCodec.h"

namespace ZarvoDataView {

class PngPictureCodec final : public Internal::RowPictureCodec {
public:
    // The picture's PNG bytes; empty for an object that is no picture.
    std::string Encode(const fw::Object& picture) const override;
    // The picture the bytes hold; null when they hold no image.
    fw::ObjectRef Decode(std::string_view bytes) const override;

    // The one codec the grid controls share.
    static const std::shared_ptr<const PngPictureCodec>& Shared();
};

}  // namespace ZarvoDataView
