#pragma once
// Small owners and helpers around the FFmpeg C API.
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace kiv::render {

// FFmpeg's text for an error code, such as "Invalid data found when processing input".
std::string AvError(int code);

// `path` as FFmpeg opens a plain file: given bare, a name such as "take:2.mov"
// reads as the URL protocol "take".
std::string FileUrl(const std::string& path);

struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ScaleDeleter {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using ScalePtr = std::unique_ptr<SwsContext, ScaleDeleter>;

// Keeps FFmpeg's own messages off the terminal unless something goes wrong;
// our errors say what failed. Call once before using the libraries.
void QuietFfmpegLog();

}  // namespace kiv::render
