#pragma once
// The input's audio carried into a .mov or .mp4 output, in step with its video:
// output time 0 is `inputStart` in the input, and it lasts as long as the video.
// .mov gets PCM (16-bit, or 24-bit from deeper sources), as VJ software reads
// it; .mp4 gets AAC. A loop's audio fades the same way as its picture, so it
// wraps without a click.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/ffmpeg_util.h"
#include "tools/render/output_format.h"

namespace kiv::render {

class AudioReader;

struct AudioPlan {
  std::string inputPath;
  double inputStart = 0.0;  // input seconds at the output's time 0
  // A seamless loop: its last `crossFade` seconds fade into the `crossFade`
  // seconds of input before `inputStart`; `loopSeconds` is the loop's length.
  double crossFade = 0.0;
  double loopSeconds = 0.0;
};

class AudioTrack {
 public:
  // Adds an audio stream to `output` (before its header is written). Null with
  // `error` set when the input's audio cannot be decoded or encoded.
  static std::unique_ptr<AudioTrack> Open(const AudioPlan& plan, OutputKind kind,
                                          AVFormatContext* output, std::string* error);
  ~AudioTrack();
  AudioTrack(const AudioTrack&) = delete;
  AudioTrack& operator=(const AudioTrack&) = delete;

  // Encodes and writes the audio up to `seconds` of the output.
  bool WriteUntil(double seconds, std::string* error);
  // Up to `seconds`, then everything the encoder still holds.
  bool Finish(double seconds, std::string* error);

 private:
  AudioTrack() = default;
  bool Encode(AVFrame* frame, std::string* error);
  // The next `count` output samples, the loop's fade applied.
  bool Produce(std::int64_t count, std::vector<std::vector<float>>* samples, std::string* error);

  AudioPlan plan_;
  std::unique_ptr<AudioReader> reader_;
  AVFormatContext* output_ = nullptr;
  AVStream* stream_ = nullptr;
  CodecContextPtr codec_;
  FramePtr frame_;
  PacketPtr packet_;
  int rate_ = 0;
  int chunk_ = 1024;                      // samples per encoded frame
  std::int64_t written_ = 0;              // output samples encoded
  bool finishing_ = false;                // the last frame may be short
  std::int64_t fadeStart_ = 0;            // output sample where the loop's fade begins
  std::vector<std::vector<float>> head_;  // the input before inputStart, for the fade
};

}  // namespace kiv::render
