#pragma once
// The name of the framework's off-screen picture and its shared reference,
// for headers that only hold or pass pictures (the class is in Picture.h).

#include <memory>

namespace fw {

class Picture;
using PictureRef = std::shared_ptr<Picture>;

}  // namespace fw
