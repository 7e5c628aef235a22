#pragma once
// Any video or image file FFmpeg can read, decoded frame by frame into straight
// RGBA8, keeping the alpha of formats that carry one.
#include <memory>
#include <optional>
#include <string>

#include "tools/render/cli_options.h"
#include "tools/render/ffmpeg_util.h"
#include "tools/render/image.h"
#include "tools/render/media_input.h"

namespace kiv::render {

class VideoDecoder {
 public:
  // `format`: a demuxer to use instead of guessing one from the file, such as
  // libavdevice's video4linux2 for a webcam.
  static std::unique_ptr<VideoDecoder> Open(const std::string& path, std::string* error,
                                            const AVInputFormat* format = nullptr);
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  int Width() const { return codec_->width; }
  int Height() const { return codec_->height; }
  bool HasAlpha() const;
  // A single picture (JPEG, TIFF, ...) rather than a clip.
  bool IsImage() const { return isImage_; }
  std::optional<FrameRate> Rate() const { return rate_; }
  // Seconds, when the container says; negative otherwise.
  double Duration() const { return duration_; }
  std::string CodecName() const;

  // Moves to the key frame at or before `seconds`.
  bool Seek(double seconds, std::string* error);

  // The next frame in presentation order, with its time in seconds from the
  // input's start and its duration. False at the end (error empty) or on a
  // decoding failure (error set).
  struct Decoded {
    FramePtr frame;
    double seconds = 0.0;
    double duration = 0.0;
  };
  bool Next(Decoded* decoded, std::string* error);

  // A decoded frame in straight RGBA8, top row first.
  bool ToRgba(const AVFrame& frame, Image* image, std::string* error);

 private:
  VideoDecoder() = default;
  bool ReceiveFrame(Decoded* decoded, std::string* error, bool* got);

  std::string path_;
  MediaInput input_;
  CodecContextPtr codec_;
  PacketPtr packet_;
  ScalePtr scale_;
  bool isImage_ = false;
  bool draining_ = false;
  double duration_ = -1.0;
  std::optional<FrameRate> rate_;
};

// One picture from any image file FFmpeg reads, straight RGBA8.
bool DecodeImageFile(const std::string& path, Image* image, std::string* error);

}  // namespace kiv::render
