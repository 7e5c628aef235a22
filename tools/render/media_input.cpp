/*
 * Wraps an FFmpeg demuxer for one chosen stream. Open must succeed first, since Stream,
 * StartSeconds and Seek index format_->streams by the stream_ it picks. Seek turns seconds counted
 * from the stream's start into its time base. SendNextPacket feeds only the chosen stream's
 * packets to a decoder, and at the end of the file it sends the null packet that drains it.
 */
#include "tools/render/media_input.h"

namespace kiv::render {

MediaInput::~MediaInput() {
  if (format_ != nullptr) avformat_close_input(&format_);
}

MediaInput::Opened MediaInput::Open(const std::string& path, AVMediaType type,
                                    const AVInputFormat* format, std::string* error) {
  // A device's demuxer opens the path itself; everything else is a file.
  const bool device = format != nullptr && (format->flags & AVFMT_NOFILE) != 0;
  const std::string url = device ? path : FileUrl(path);
  int status = avformat_open_input(&format_, url.c_str(), format, nullptr);
  if (status >= 0) status = avformat_find_stream_info(format_, nullptr);
  if (status < 0) {
    *error = "cannot read '" + path + "': " + AvError(status);
    return Opened::kUnreadable;
  }
  stream_ = av_find_best_stream(format_, type, -1, -1, nullptr, 0);
  return stream_ < 0 ? Opened::kNoStream : Opened::kYes;
}

double MediaInput::StartSeconds() const {
  const AVStream& stream = Stream();
  return stream.start_time != AV_NOPTS_VALUE ? stream.start_time * av_q2d(stream.time_base) : 0.0;
}

int MediaInput::Seek(double seconds) {
  // For example, a start of 1.0 s with a time base of 1/1000 and seconds = 2.5 gives a target of
  // 3500, truncated toward zero.
  const auto target =
      static_cast<std::int64_t>((seconds + StartSeconds()) / av_q2d(Stream().time_base));
  return av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD);
}

MediaInput::Read MediaInput::SendNextPacket(AVCodecContext* codec, AVPacket* packet, int* status) {
  *status = av_read_frame(format_, packet);
  if (*status == AVERROR_EOF) {
    avcodec_send_packet(codec, nullptr);
    return Read::kEnd;
  }
  if (*status < 0) return Read::kFailed;
  *status = packet->stream_index == stream_ ? avcodec_send_packet(codec, packet) : 0;
  // Unreferenced after each read, so the caller can pass the same packet again.
  av_packet_unref(packet);
  return Read::kPacket;
}

}  // namespace kiv::render
