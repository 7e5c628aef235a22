#pragma once
// GIF colours: a 256-colour palette made for each frame and applied with error
// diffusion, through FFmpeg's palettegen and paletteuse filters.
#include <memory>
#include <string>
#include <vector>

#include "tools/render/cli_options.h"
#include "tools/render/ffmpeg_util.h"

struct AVFilterGraph;
struct AVFilterContext;

namespace kiv::render {

class PaletteFilter {
 public:
  static std::unique_ptr<PaletteFilter> Open(int width, int height, FrameRate rate,
                                             std::string* error);
  ~PaletteFilter();
  PaletteFilter(const PaletteFilter&) = delete;
  PaletteFilter& operator=(const PaletteFilter&) = delete;

  // Takes an opaque RGBA frame (null: the end) and appends every PAL8 frame the
  // filters have finished.
  bool Push(AVFrame* rgba, std::vector<FramePtr>* paletted, std::string* error);

 private:
  PaletteFilter() = default;
  AVFilterGraph* graph_ = nullptr;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
};

}  // namespace kiv::render
