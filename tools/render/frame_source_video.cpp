// A clip through FFmpeg, resampled to the output's frame rate by showing, at
// each output time, the latest frame that has begun.
#include <cmath>
#include <filesystem>

#include "tools/render/frame_source_kinds.h"
#include "tools/render/output_format.h"
#include "tools/render/png_io.h"
#include "tools/render/video_decoder.h"

namespace kiv::render {
namespace {

// Frame times come from integer time bases; this absorbs their rounding.
constexpr double kTimeSlack = 5e-4;

// Decodes forward only: current_ is the frame on show, pending_ the next one read ahead, and
// picture_ caches current_ as RGBA, so output times that fall between two input frames convert it
// once.
class VideoSource final : public FrameSource {
 public:
  VideoSource(std::string path, std::unique_ptr<VideoDecoder> decoder)
      : path_(std::move(path)), decoder_(std::move(decoder)) {}

  int Width() const override { return decoder_->Width(); }
  int Height() const override { return decoder_->Height(); }
  std::optional<FrameRate> Rate() const override { return decoder_->Rate(); }
  bool Endless() const override { return false; }
  std::optional<std::int64_t> FramesFrom(std::int64_t firstIndex, FrameRate rate) const override {
    // A negative duration means it is unknown, so no frame count is given.
    if (decoder_->Duration() < 0.0) return std::nullopt;
    // The slack stops rounding from adding a frame: 2.00001 s at 30 fps is 60.0003, less 0.0005 is
    // 59.9998, and the ceiling is 60 frames.
    const double frames = std::ceil(decoder_->Duration() * rate.Value() - kTimeSlack);
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(frames) - firstIndex);
  }

  std::shared_ptr<const Image> FrameAt(std::int64_t, double seconds, std::string* error) override {
    // A frame stamped a hair after the asked time, through time-base rounding, still counts as
    // begun.
    const double target = seconds + kTimeSlack;
    while (!ended_) {
      if (!pending_.frame) {
        if (!decoder_->Next(&pending_, error)) {
          // Next failing with an empty error is the input's end; with an error it is a decode
          // failure.
          if (!error->empty()) return nullptr;
          ended_ = true;
          break;
        }
      }
      // The first frame also stands for any time before it.
      if (pending_.seconds > target && current_.frame) break;
      // This frame has begun, or none is on show yet: it replaces current_, and the cached RGBA,
      // which belonged to the old frame, is dropped.
      current_ = std::move(pending_);
      pending_ = {};
      picture_.reset();
    }
    if (!current_.frame) return nullptr;  // an input without a single frame
    // After the input's end, the last frame lasts its own duration, else one frame at the source's
    // rate. For example, a last frame at 9.96 s lasting 0.04 s gives nullptr from 9.9995 s on.
    if (ended_) {
      const double length = current_.duration > 0.0 ? current_.duration : FrameLength();
      if (seconds >= current_.seconds + length - kTimeSlack) return nullptr;
    }
    // Converted lazily, only once per input frame.
    if (!picture_) {
      Image image;
      if (!decoder_->ToRgba(*current_.frame, &image, error)) return nullptr;
      picture_ = std::make_shared<const Image>(std::move(image));
    }
    return picture_;
  }

  std::string Describe() const override {
    return std::filesystem::path(path_).filename().string() + " (" + decoder_->CodecName() +
           (decoder_->HasAlpha() ? ", alpha" : "") + ")";
  }

  // A time of zero or less skips the seek, so decoding starts from the beginning.
  bool SeekTo(double seconds, std::string* error) override {
    if (seconds <= 0.0) return true;
    return decoder_->Seek(seconds, error);
  }
  // Gives the file so its audio can be read from the same path.
  std::string MediaPath() const override { return path_; }

 private:
  // The length of one frame at the decoder's rate, or 0 when that rate is unknown.
  double FrameLength() const {
    const auto rate = decoder_->Rate();
    return rate ? 1.0 / rate->Value() : 0.0;
  }

  std::string path_;
  std::unique_ptr<VideoDecoder> decoder_;
  VideoDecoder::Decoded current_, pending_;
  std::shared_ptr<const Image> picture_;  // current_ as RGBA, made when first asked
  bool ended_ = false;
};

}  // namespace

// A .png is read directly as a still. Anything else goes through FFmpeg: a file it calls an image
// has its first frame decoded into a still, and every other file becomes a VideoSource. Each
// failure is reported as ExitCode::kInput.
std::unique_ptr<FrameSource> OpenMediaSource(const std::string& path, Failure* failure) {
  std::string error;
  if (ExtensionOf(path) == ".png") {
    Image image;
    if (!ReadPng(path, &image, &error)) {
      *failure = Fail(ExitCode::kInput, error);
      return nullptr;
    }
    return MakeStillSource(path, std::move(image));
  }
  auto decoder = VideoDecoder::Open(path, &error);
  if (!decoder) {
    *failure = Fail(ExitCode::kInput, error);
    return nullptr;
  }
  if (decoder->IsImage()) {
    Image image;
    VideoDecoder::Decoded decoded;
    // Next can fail with no error when the file has no frame; the message is made up for that
    // case.
    if (!decoder->Next(&decoded, &error) || !decoder->ToRgba(*decoded.frame, &image, &error)) {
      *failure = Fail(ExitCode::kInput,
                      error.empty() ? "cannot read '" + path + "': no picture in it" : error);
      return nullptr;
    }
    return MakeStillSource(path, std::move(image));
  }
  return std::make_unique<VideoSource>(path, std::move(decoder));
}

}  // namespace kiv::render
