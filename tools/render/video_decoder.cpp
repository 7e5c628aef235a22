/*
 * Decodes one video stream with FFmpeg. Open finds the stream through MediaInput, chooses and
 * opens a decoder, and reads the size, duration and frame rate. Next pulls frames, feeding packets
 * until a frame comes out or the decoder is drained, and ToRgba converts each frame to 8-bit RGBA
 * with its colour matrix and range applied. Seek flushes the decoder and clears the draining state
 * so Next can go on. DecodeImageFile chains Open, one Next and ToRgba to read a single picture.
 */
#include "tools/render/video_decoder.h"

#include <cstring>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}

namespace kiv::render {
namespace {

// VP8 and VP9 keep alpha in side data that only libvpx's own decoders read.
const AVCodec* ChooseDecoder(const AVStream& stream) {
  const AVDictionaryEntry* alphaMode = av_dict_get(stream.metadata, "alpha_mode", nullptr, 0);
  // Only the value "1" picks libvpx; when that decoder is not available, the codec's default
  // decoder is used.
  if (alphaMode != nullptr && std::strcmp(alphaMode->value, "1") == 0) {
    const char* name = stream.codecpar->codec_id == AV_CODEC_ID_VP9   ? "libvpx-vp9"
                       : stream.codecpar->codec_id == AV_CODEC_ID_VP8 ? "libvpx"
                                                                      : nullptr;
    if (name != nullptr) {
      if (const AVCodec* codec = avcodec_find_decoder_by_name(name)) return codec;
    }
  }
  return avcodec_find_decoder(stream.codecpar->codec_id);
}

bool IsImageDemuxer(const AVInputFormat& format) {
  const std::string name = format.name;
  // image2 and every "*_pipe" demuxer read pictures; the length check keeps the bare name "_pipe"
  // out.
  return name == "image2" || (name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0);
}

}  // namespace

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::string& path, std::string* error,
                                                 const AVInputFormat* format) {
  std::unique_ptr<VideoDecoder> decoder(new VideoDecoder());
  decoder->path_ = path;
  switch (decoder->input_.Open(path, AVMEDIA_TYPE_VIDEO, format, error)) {
    case MediaInput::Opened::kUnreadable:
      return nullptr;
    case MediaInput::Opened::kNoStream:
      *error = "cannot read '" + path + "': it has no video";
      return nullptr;
    case MediaInput::Opened::kYes:
      break;
  }
  const AVStream& stream = decoder->input_.Stream();
  const AVCodec* codec = ChooseDecoder(stream);
  if (codec == nullptr) {
    *error = "cannot read '" + path + "': no decoder for its video codec '" +
             avcodec_get_name(stream.codecpar->codec_id) + "'";
    return nullptr;
  }
  decoder->codec_.reset(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(decoder->codec_.get(), stream.codecpar);
  decoder->codec_->thread_count = 0;  // as many as the machine has
  const int status = avcodec_open2(decoder->codec_.get(), codec, nullptr);
  if (status < 0) {
    *error = "cannot read '" + path + "': opening its decoder failed: " + AvError(status);
    return nullptr;
  }
  if (decoder->codec_->width <= 0 || decoder->codec_->height <= 0) {
    *error = "cannot read '" + path + "': its video has no size";
    return nullptr;
  }
  decoder->packet_.reset(av_packet_alloc());
  const AVFormatContext& container = *decoder->input_.Format();
  decoder->isImage_ = IsImageDemuxer(*container.iformat);
  // Prefers the stream's duration, then the container's in AV_TIME_BASE units; otherwise duration_
  // keeps its default.
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
    decoder->duration_ = stream.duration * av_q2d(stream.time_base);
  } else if (container.duration != AV_NOPTS_VALUE && container.duration > 0) {
    decoder->duration_ = static_cast<double>(container.duration) / AV_TIME_BASE;
  }
  AVRational rate = stream.avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream.r_frame_rate;
  // Uses the average rate, then r_frame_rate, and accepts it only up to 1000 fps. Image inputs
  // never get a rate, so the plan falls back to --fps or 30/1.
  if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 1000.0 && !decoder->isImage_) {
    decoder->rate_ = FrameRate{rate.num, rate.den};
  }
  return decoder;
}

bool VideoDecoder::HasAlpha() const {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(codec_->pix_fmt);
  return descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

std::string VideoDecoder::CodecName() const { return codec_->codec->name; }

bool VideoDecoder::Seek(double seconds, std::string* error) {
  const int status = input_.Seek(seconds);
  if (status < 0) {
    *error = "cannot seek in '" + path_ + "': " + AvError(status);
    return false;
  }
  // Drops frames the decoder still holds from before the seek; clearing draining_ lets a seek
  // after the end read again.
  avcodec_flush_buffers(codec_.get());
  draining_ = false;
  return true;
}

bool VideoDecoder::ReceiveFrame(Decoded* decoded, std::string* error, bool* got) {
  FramePtr frame(av_frame_alloc());
  const int status = avcodec_receive_frame(codec_.get(), frame.get());
  *got = false;
  // Neither EAGAIN nor EOF is an error: `got` stays false, and Next then feeds a packet or stops.
  if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
  if (status < 0) {
    *error = "cannot decode '" + path_ + "': " + AvError(status);
    return false;
  }
  const double base = av_q2d(input_.Stream().time_base);
  const std::int64_t pts = frame->best_effort_timestamp;
  // Seconds count from the input's start; a frame without a timestamp is placed at 0.
  decoded->seconds = pts == AV_NOPTS_VALUE ? 0.0 : pts * base - input_.StartSeconds();
  decoded->duration = frame->pkt_duration > 0 ? frame->pkt_duration * base : 0.0;
  decoded->frame = std::move(frame);
  *got = true;
  return true;
}

bool VideoDecoder::Next(Decoded* decoded, std::string* error) {
  error->clear();
  for (;;) {
    bool got = false;
    if (!ReceiveFrame(decoded, error, &got)) return false;
    if (got) return true;
    // Ends with false and an empty error, which callers tell apart from a failure that sets one.
    if (draining_) return false;  // the decoder is empty: the end
    int status = 0;
    const MediaInput::Read read = input_.SendNextPacket(codec_.get(), packet_.get(), &status);
    if (read == MediaInput::Read::kFailed) {
      *error = "cannot read '" + path_ + "': " + AvError(status);
      return false;
    }
    if (read == MediaInput::Read::kEnd) {
      // Once the packets run out, another pass collects the frames the decoder still holds; the
      // next empty receive ends the stream.
      draining_ = true;
      continue;
    }
    // EAGAIN from sending is tolerated: the loop receives a frame before it feeds again.
    if (status < 0 && status != AVERROR(EAGAIN)) {
      *error = "cannot decode '" + path_ + "': " + AvError(status);
      return false;
    }
  }
}

bool VideoDecoder::ToRgba(const AVFrame& frame, Image* image, std::string* error) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  // The cached context is handed in through release and reused while size and format stay the
  // same; whatever it returns is owned again.
  scale_.reset(sws_getCachedContext(scale_.release(), frame.width, frame.height, format,
                                    frame.width, frame.height, AV_PIX_FMT_RGBA,
                                    SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                    nullptr, nullptr));
  if (!scale_) {
    *error = "cannot convert the pictures of '" + path_ + "' from " +
             (av_get_pix_fmt_name(format) ? av_get_pix_fmt_name(format) : "their format") +
             " to RGBA";
    return false;
  }
  // Honour the clip's matrix and range; untagged clips follow the usual rule of
  // BT.709 for HD and BT.601 below it.
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  // Only non-RGB sources get a matrix; RGB frames convert without one.
  if (descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0) {
    int space = frame.colorspace;
    if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RESERVED) {
      // An untagged 1280x720 clip gets BT.709; a 480-line one gets BT.470BG.
      space = frame.height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
    }
    const bool fullRange = frame.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                           format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
    const int* coefficients = sws_getCoefficients(space);
    // The output is always full range, with brightness 0 and contrast and saturation at 1.0 in
    // 16.16 fixed point.
    sws_setColorspaceDetails(scale_.get(), coefficients, fullRange ? 1 : 0, coefficients, 1, 0,
                             1 << 16, 1 << 16);
  }
  Image result(frame.width, frame.height);
  std::uint8_t* planes[1] = {result.pixels.data()};
  const int strides[1] = {static_cast<int>(result.RowBytes())};
  sws_scale(scale_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
  // Formats without alpha are made opaque: every fourth byte from byte 3 is set to 255.
  if (descriptor == nullptr || (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) == 0) {
    for (std::size_t i = 3; i < result.pixels.size(); i += 4) result.pixels[i] = 255;
  }
  *image = std::move(result);
  return true;
}

bool DecodeImageFile(const std::string& path, Image* image, std::string* error) {
  auto decoder = VideoDecoder::Open(path, error);
  if (!decoder) return false;
  VideoDecoder::Decoded decoded;
  if (!decoder->Next(&decoded, error)) {
    // Next failing with no error means the stream ended before any picture.
    if (error->empty()) *error = "cannot read '" + path + "': it holds no picture";
    return false;
  }
  return decoder->ToRgba(*decoded.frame, image, error);
}

}  // namespace kiv::render
