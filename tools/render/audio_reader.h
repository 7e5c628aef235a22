#pragma once
// An input's audio, decoded and read as one continuous run of planar float
// samples at a chosen rate from a chosen time on: silence stands in where the
// input has no sound (before its audio starts, after it ends).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/render/ffmpeg_util.h"
#include "tools/render/media_input.h"

struct SwrContext;

namespace kiv::render {

class AudioReader {
 public:
  // The best audio stream of `path`. Null with `error` empty when the input has
  // no audio, or set when its audio cannot be decoded.
  static std::unique_ptr<AudioReader> Open(const std::string& path, std::string* error);
  ~AudioReader();
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  int SampleRate() const { return codec_->sample_rate; }
  int Channels() const { return codec_->ch_layout.nb_channels; }
  // Bits a sample of the input holds: 16 for 16-bit PCM and most lossy codecs'
  // ordinary output, more for 24/32-bit and float sources.
  int SampleBits() const;
  // "aac, 48000 Hz, stereo".
  std::string Describe() const;

  // Reads from `seconds` into the input on, at `rate` samples a second, in
  // `layout`'s channels.
  bool Start(double seconds, int rate, const AVChannelLayout& layout, std::string* error);
  // The next `count` samples of every channel, appended.
  bool Read(std::int64_t count, std::vector<std::vector<float>>* channels, std::string* error);

 private:
  AudioReader() = default;
  // Decodes the next frame into the buffer; false at the end (error empty) or
  // on failure.
  bool DecodeMore(std::string* error);
  bool Convert(const AVFrame* frame, std::string* error);

  std::string path_;
  MediaInput input_;
  CodecContextPtr codec_;
  PacketPtr packet_;
  FramePtr frame_;
  SwrContext* resample_ = nullptr;
  bool draining_ = false;
  bool ended_ = false;

  double startSeconds_ = 0.0;  // where reading starts, in the input
  int rate_ = 0;
  bool anchored_ = false;  // the first frame after Start placed the run in time
  // Samples decoded and converted, not yet read; `skip` more are still to drop
  // (decoded from before the start).
  std::vector<std::vector<float>> buffer_;
  std::int64_t skip_ = 0;
};

}  // namespace kiv::render
