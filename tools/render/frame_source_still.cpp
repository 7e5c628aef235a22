// One picture, shown for as long as the render lasts.
#include <filesystem>

#include "tools/render/frame_source_kinds.h"
#include "tools/render/output_format.h"
#include "tools/render/png_io.h"
#include "tools/render/video_decoder.h"

namespace kiv::render {
namespace {

// Serves one decoded picture: the shared_ptr is made once here, so each FrameAt hands out the same
// Image with no copy of its pixels, whatever index or time is asked.
class StillSource final : public FrameSource {
 public:
  StillSource(std::string path, Image image)
      : path_(std::move(path)), image_(std::make_shared<const Image>(std::move(image))) {}
  int Width() const override { return image_->width; }
  int Height() const override { return image_->height; }
  // Endless, and FramesFrom gives no count, so the picture itself never ends the render.
  bool Endless() const override { return true; }
  std::optional<std::int64_t> FramesFrom(std::int64_t, FrameRate) const override {
    return std::nullopt;
  }
  std::shared_ptr<const Image> FrameAt(std::int64_t, double, std::string*) override {
    return image_;
  }
  std::string Describe() const override {
    return std::filesystem::path(path_).filename().string() + " (still)";
  }

 private:
  std::string path_;
  std::shared_ptr<const Image> image_;
};

}  // namespace

// ExtensionOf lowercases, so .PNG also goes to ReadPng; every other extension goes to
// DecodeImageFile.
bool ReadImageFile(const std::string& path, Image* image, std::string* error) {
  if (ExtensionOf(path) == ".png") return ReadPng(path, image, error);
  return DecodeImageFile(path, image, error);
}

// The path is kept only for Describe's label.
std::unique_ptr<FrameSource> MakeStillSource(const std::string& path, Image image) {
  return std::make_unique<StillSource>(path, std::move(image));
}

}  // namespace kiv::render
