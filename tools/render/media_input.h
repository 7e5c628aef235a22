#pragma once
// A media file opened with FFmpeg for one of its streams: the demuxer, its stream
// information read, the best stream of one kind chosen, and its packets handed to a
// decoder.
#include <string>

#include "tools/render/ffmpeg_util.h"

namespace kiv::render {

class MediaInput {
 public:
  MediaInput() = default;
  ~MediaInput();
  MediaInput(const MediaInput&) = delete;
  MediaInput& operator=(const MediaInput&) = delete;

  enum class Opened { kYes, kUnreadable, kNoStream };
  // Opens `path` with the demuxer `format` (none: the one FFmpeg guesses) and chooses
  // its best stream of `type`. kUnreadable sets `error` to "cannot read 'PATH': " and
  // FFmpeg's reason; kNoStream leaves `error` alone.
  Opened Open(const std::string& path, AVMediaType type, const AVInputFormat* format,
              std::string* error);

  AVFormatContext* Format() const { return format_; }
  const AVStream& Stream() const { return *format_->streams[stream_]; }
  // Where the stream starts, in seconds: its times are counted from here.
  double StartSeconds() const;

  // Moves to the key frame at or before `seconds` after the stream's start; FFmpeg's
  // answer (negative on failure). The decoder still has to be flushed.
  int Seek(double seconds);

  enum class Read { kPacket, kEnd, kFailed };
  // Reads the next packet and sends it to `codec` when it is the chosen stream's
  // (`status`: what sending answered, 0 for another stream's packet). kEnd: the input
  // is read to its end and `codec` is told to drain. kFailed: `status` is the reading's.
  Read SendNextPacket(AVCodecContext* codec, AVPacket* packet, int* status);

 private:
  AVFormatContext* format_ = nullptr;
  int stream_ = -1;
};

}  // namespace kiv::render
