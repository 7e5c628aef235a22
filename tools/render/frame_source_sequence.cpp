// Numbered image files, one per output frame.
#include <filesystem>

#include "tools/render/frame_source_kinds.h"
#include "tools/render/sequence_pattern.h"

namespace kiv::render {
namespace {

class SequenceSource final : public FrameSource {
 public:
  SequenceSource(std::string text, SequencePattern pattern, SequenceRange range, Image first)
      : text_(std::move(text)),
        pattern_(std::move(pattern)),
        range_(range),
        width_(first.width),
        height_(first.height),
        first_(std::make_shared<const Image>(std::move(first))) {}

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool Endless() const override { return false; }
  std::optional<std::int64_t> FramesFrom(std::int64_t firstIndex, FrameRate) const override {
    return std::max<std::int64_t>(0, range_.count - firstIndex);
  }

  std::shared_ptr<const Image> FrameAt(std::int64_t index, double, std::string* error) override {
    if (index < 0 || index >= range_.count) return nullptr;
    if (index == 0 && first_) return std::move(first_);
    const std::string path = FormatSequencePath(pattern_, range_.first + index);
    Image image;
    if (!ReadImageFile(path, &image, error)) return nullptr;
    if (image.width != width_ || image.height != height_) {
      *error = "'" + path + "' is " + std::to_string(image.width) + "x" +
               std::to_string(image.height) + ", unlike the sequence's first frame (" +
               std::to_string(width_) + "x" + std::to_string(height_) + ")";
      return nullptr;
    }
    return std::make_shared<const Image>(std::move(image));
  }

  std::string Describe() const override {
    return std::filesystem::path(text_).filename().string() + " (" + std::to_string(range_.count) +
           " files from " + std::to_string(range_.first) + ")";
  }

 private:
  std::string text_;
  SequencePattern pattern_;
  SequenceRange range_;
  int width_, height_;
  std::shared_ptr<const Image> first_;  // read while opening; handed out once
};

}  // namespace

std::unique_ptr<FrameSource> OpenSequenceSource(const std::string& text, Failure* failure) {
  SequencePattern pattern;
  std::string error;
  if (!ParseSequencePattern(text, &pattern, &error)) {
    *failure = Fail(ExitCode::kInput, error);
    return nullptr;
  }
  const SequenceRange range = FindSequence(pattern, [](const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
  });
  if (range.count == 0) {
    *failure =
        Fail(ExitCode::kInput, "no files match '" + text + "' (numbers 0 to " +
                                   std::to_string(kFirstSearch) + " were tried for the first)");
    return nullptr;
  }
  Image first;
  if (!ReadImageFile(FormatSequencePath(pattern, range.first), &first, &error)) {
    *failure = Fail(ExitCode::kInput, error);
    return nullptr;
  }
  return std::make_unique<SequenceSource>(text, std::move(pattern), range, std::move(first));
}

}  // namespace kiv::render
