// The built-in demo subject as an input.
#include "tools/render/demo_subject.h"
#include "tools/render/frame_source_kinds.h"

namespace kiv::render {
namespace {

// Renders the demo subject afresh for each requested frame, at the size given when it was opened.
class DemoSource final : public FrameSource {
 public:
  explicit DemoSource(FrameSize size) : size_(size) {}
  int Width() const override { return size_.width; }
  int Height() const override { return size_.height; }
  bool Endless() const override { return true; }
  // Without an end of its own, the length is left to the renderer.
  std::optional<std::int64_t> FramesFrom(std::int64_t, FrameRate) const override {
    return std::nullopt;
  }
  // The picture depends only on the size and on seconds, so the index is ignored. Every call draws
  // a new image, so repeated frames are never shared objects, and the call never fails.
  std::shared_ptr<const Image> FrameAt(std::int64_t, double seconds, std::string*) override {
    return std::make_shared<const Image>(DrawDemoSubject(size_.width, size_.height, seconds));
  }
  std::string Describe() const override { return "the demo subject"; }

 private:
  FrameSize size_;
};

}  // namespace

std::unique_ptr<FrameSource> OpenDemoSource(FrameSize size) {
  return std::make_unique<DemoSource>(size);
}

}  // namespace kiv::render
