#pragma once
// Input pictures as the plug-in takes them: premultiplied, fitted into the
// output size with transparent bars (as hosts "fit" a clip), bottom row first.
#include <memory>

#include "tools/render/ffmpeg_util.h"
#include "tools/render/image.h"

namespace kiv::render {

class InputPreparer {
 public:
  InputPreparer(int width, int height) : width_(width), height_(height) {}

  // `straight`: straight alpha, top row first, any size.
  Image Prepare(const Image& straight);

 private:
  int width_, height_;
  ScalePtr scale_;
};

}  // namespace kiv::render
