/*
 * Wraps a VideoDecoder opened on a video4linux2 device as an endless FrameSource. OpenWebcamSource
 * registers libavdevice's inputs once per process, checks that the demuxer and the device path
 * exist, and hands the opened decoder to WebcamSource. Each FrameAt then takes whatever frame the
 * decoder delivers next and converts it to RGBA, whatever index and time were asked for.
 */
#include "tools/preview/webcam_source.h"

#include <filesystem>
#include <mutex>

#include "tools/render/video_decoder.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

namespace kiv::preview {
namespace {

class WebcamSource final : public render::FrameSource {
 public:
  WebcamSource(std::string device, std::unique_ptr<render::VideoDecoder> decoder)
      : device_(std::move(device)), decoder_(std::move(decoder)) {}

  int Width() const override { return decoder_->Width(); }
  int Height() const override { return decoder_->Height(); }
  std::optional<render::FrameRate> Rate() const override { return decoder_->Rate(); }
  bool Endless() const override { return true; }
  // A live camera has no frame count, so no number of frames from a start can be given.
  std::optional<std::int64_t> FramesFrom(std::int64_t, render::FrameRate) const override {
    return std::nullopt;
  }

  std::shared_ptr<const render::Image> FrameAt(std::int64_t, double, std::string* error) override {
    render::VideoDecoder::Decoded decoded;
    if (!decoder_->Next(&decoded, error)) {
      // The decoder may stop without a message; the camera is then named, so a null frame never
      // comes back with an empty error.
      if (error->empty()) *error = "the webcam " + device_ + " stopped sending pictures";
      return nullptr;
    }
    render::Image image;
    if (!decoder_->ToRgba(*decoded.frame, &image, error)) return nullptr;
    return std::make_shared<const render::Image>(std::move(image));
  }

  std::string Describe() const override {
    return "webcam " + device_ + " (" + std::to_string(Width()) + "x" + std::to_string(Height()) +
           ")";
  }

 private:
  std::string device_;
  std::unique_ptr<render::VideoDecoder> decoder_;
};

}  // namespace

bool IsCaptureDevice(const std::string& path) {
  // A path starting with /dev/video counts even if it does not exist. Any other path counts only
  // when the filesystem reports a character device, and a stat error counts as not a device.
  if (path.rfind("/dev/video", 0) == 0) return true;
  std::error_code code;
  return std::filesystem::is_character_file(path, code);
}

std::unique_ptr<render::FrameSource> OpenWebcamSource(const std::string& device,
                                                      render::Failure* failure) {
  static std::once_flag registered;
  // call_once makes registration happen a single time, even when sources are opened from several
  // threads.
  std::call_once(registered, [] { avdevice_register_all(); });
  const AVInputFormat* format = av_find_input_format("video4linux2");
  if (format == nullptr) {
    *failure = render::Fail(render::ExitCode::kInput,
                            "this FFmpeg has no video4linux2 input for the webcam " + device);
    return nullptr;
  }
  std::error_code code;
  if (!std::filesystem::exists(device, code)) {
    *failure =
        render::Fail(render::ExitCode::kInput, "no webcam at " + device + " (is one plugged in?)");
    return nullptr;
  }
  std::string error;
  auto decoder = render::VideoDecoder::Open(device, &error, format);
  if (!decoder) {
    *failure = render::Fail(render::ExitCode::kInput, "cannot open the webcam: " + error);
    return nullptr;
  }
  return std::make_unique<WebcamSource>(device, std::move(decoder));
}

}  // namespace kiv::preview
