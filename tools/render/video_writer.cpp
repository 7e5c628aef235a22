/*
 * Encodes rendered frames into a video file through libavcodec and libavformat. OpenVideoWriter
 * builds a VideoWriter whose Open picks container, encoder and pixel format from the output kind,
 * sets the encoder's options, opens the file, writes the header and allocates one reusable
 * picture. Each Write fixes the frame's alpha for the kind, pads it to the encoded size, converts
 * it into that picture and sends it to the encoder (through the palette filter for GIF), then lets
 * the audio track catch up to the video time. Finish drains the filter and encoder, ends the audio
 * and writes the trailer; Write and Finish need a successful Open first.
 */
#include "tools/render/video_writer.h"

#include <cstring>
#include <vector>

#include "tools/render/ffmpeg_util.h"
#include "tools/render/palette_filter.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace kiv::render {
namespace {

// H.264 at the quality x264 picks by itself: the demo with the showcase look
// at 640x360 takes 0.9 Mb/s, where 18 gave 1.5 Mb/s for a difference hard to
// see. H.265's 28 is x265's own default, about the same look; VP9's 32 is in
// the range its makers give for HD.
constexpr int kDefaultX264Crf = 23;
constexpr int kDefaultX265Crf = 28;
constexpr int kDefaultVp9Crf = 32;

// The container's short name, the encoder's name and the pixel format the encoder is fed.
struct Encoding {
  const char* container;
  const char* codec;
  AVPixelFormat pixelFormat;
};

Encoding EncodingFor(OutputKind kind) {
  switch (kind) {
    case OutputKind::kMovProRes422Hq:
      return {"mov", "prores_ks", AV_PIX_FMT_YUV422P10LE};
    case OutputKind::kMovHap:
    case OutputKind::kMovHapAlpha:
    case OutputKind::kMovHapQ:
      // HAP takes RGBA as it is; which HAP variant comes out is chosen by the "format" option in
      // SetEncoderOptions.
      return {"mov", "hap", AV_PIX_FMT_RGBA};
    case OutputKind::kMp4:
      return {"mp4", "libx264", AV_PIX_FMT_YUV420P};
    case OutputKind::kMp4H265:
      return {"mp4", "libx265", AV_PIX_FMT_YUV420P};
    case OutputKind::kWebmVp9:
      // YUVA420P keeps an alpha plane next to the 4:2:0 colour, so VP9 carries transparency.
      return {"webm", "libvpx-vp9", AV_PIX_FMT_YUVA420P};
    case OutputKind::kGif:
      // Open keeps picture_ in RGBA for GIF; the palette filter turns it into these PAL8 frames.
      return {"gif", "gif", AV_PIX_FMT_PAL8};
    // Any kind not listed, such as kMovProRes and kMovProResXq, gets ProRes in 10-bit 4:4:4 YUV
    // with alpha.
    default:
      return {"mov", "prores_ks", AV_PIX_FMT_YUVA444P10LE};
  }
}

// The encoder's own options for `kind`.
void SetEncoderOptions(const VideoSettings& settings, AVCodecContext& c, AVDictionary** options) {
  // Only the H.264 and H.265 presets read this.
  const std::string speed = settings.speed.empty() ? "medium" : settings.speed;
  switch (settings.kind) {
    case OutputKind::kMovProRes:
    case OutputKind::kMovProResXq: {
      const bool xq = settings.kind == OutputKind::kMovProResXq;
      c.profile = xq ? FF_PROFILE_PRORES_XQ : FF_PROFILE_PRORES_4444;
      av_dict_set(options, "profile", xq ? "4444xq" : "4444", 0);
      av_dict_set(options, "vendor", "apl0", 0);
      av_dict_set(options, "alpha_bits", "16", 0);
      break;
    }
    case OutputKind::kMovProRes422Hq:
      c.profile = FF_PROFILE_PRORES_HQ;
      av_dict_set(options, "profile", "hq", 0);
      av_dict_set(options, "vendor", "apl0", 0);
      break;
    case OutputKind::kMovHap:
      av_dict_set(options, "format", "hap", 0);
      break;
    case OutputKind::kMovHapAlpha:
      av_dict_set(options, "format", "hap_alpha", 0);
      break;
    case OutputKind::kMovHapQ:
      av_dict_set(options, "format", "hap_q", 0);
      break;
    case OutputKind::kMp4:
      av_dict_set(options, "preset", speed.c_str(), 0);
      // No --crf: 23 for x264; a given value such as 18 replaces it.
      av_dict_set_int(options, "crf", settings.crf.value_or(kDefaultX264Crf), 0);
      break;
    case OutputKind::kMp4H265:
      av_dict_set(options, "preset", speed.c_str(), 0);
      av_dict_set_int(options, "crf", settings.crf.value_or(kDefaultX265Crf), 0);
      // x265 prints its settings on standard error otherwise.
      av_dict_set(options, "x265-params", "log-level=error", 0);
      // The tag QuickTime and Apple devices play.
      c.codec_tag = MKTAG('h', 'v', 'c', '1');
      break;
    case OutputKind::kWebmVp9:
      // Constant quality: a bit rate of 0 leaves the rate to --crf.
      c.bit_rate = 0;
      av_dict_set_int(options, "crf", settings.crf.value_or(kDefaultVp9Crf), 0);
      av_dict_set(options, "deadline", "good", 0);
      av_dict_set(options, "cpu-used", "4", 0);
      av_dict_set(options, "row-mt", "1", 0);
      break;
    default:
      break;
  }
}

class VideoWriter final : public FrameSink {
 public:
  // Also runs after an Open that stopped partway; avio_closep only runs when the file was opened,
  // and the remaining members free themselves.
  ~VideoWriter() override {
    if (format_ != nullptr) {
      if (format_->pb != nullptr) avio_closep(&format_->pb);
      avformat_free_context(format_);
    }
  }

  bool Open(const std::string& path, const VideoSettings& settings, std::string* error) {
    settings_ = settings;
    const Encoding encoding = EncodingFor(settings.kind);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoding.codec);
    // Happens when this FFmpeg was built without that encoder, e.g. without libx264.
    if (codec == nullptr) {
      *error = std::string("this FFmpeg has no ") + encoding.codec + " encoder";
      return false;
    }
    // The muxer keeps the URL and opens the file again for +faststart.
    const std::string url = FileUrl(path);
    int status = avformat_alloc_output_context2(&format_, nullptr, encoding.container, url.c_str());
    if (status < 0)
      return Failed("cannot start the " + std::string(encoding.container) + " file", status, error);
    // Repeatable files: no library versions or creation times in them.
    format_->flags |= AVFMT_FLAG_BITEXACT;
    stream_ = avformat_new_stream(format_, nullptr);
    codec_.reset(avcodec_alloc_context3(codec));
    AVCodecContext& c = *codec_;
    // The encoded size may exceed settings.width x height; Padded fills the extra columns and rows
    // of every frame.
    EncodedSize(settings.kind, settings.width, settings.height, &c.width, &c.height);
    c.pix_fmt = encoding.pixelFormat;
    // The time base is the inverse of the rate, so one tick is one frame: at 30000/1001 it is
    // 1001/30000, and Write's frame counter is the pts.
    c.time_base = AVRational{settings.rate.denominator, settings.rate.numerator};
    c.framerate = AVRational{settings.rate.numerator, settings.rate.denominator};
    c.sample_aspect_ratio = AVRational{1, 1};
    c.flags |= AV_CODEC_FLAG_BITEXACT;
    c.thread_count = settings.threads;
    // Containers that want global headers get the codec's headers in extradata rather than in the
    // stream.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Only the YUV kinds get BT.709 limited-range tags; RGBA (HAP) and PAL8 (GIF) have no YUV
    // matrix to describe.
    if (c.pix_fmt != AV_PIX_FMT_RGBA && c.pix_fmt != AV_PIX_FMT_PAL8) {
      c.color_primaries = AVCOL_PRI_BT709;
      c.color_trc = AVCOL_TRC_BT709;
      c.colorspace = AVCOL_SPC_BT709;
      c.color_range = AVCOL_RANGE_MPEG;
    }
    AVDictionary* options = nullptr;
    SetEncoderOptions(settings, c, &options);
    // The encoder takes the options it knows; what is left is freed just after.
    status = avcodec_open2(codec_.get(), codec, &options);
    av_dict_free(&options);
    if (status < 0)
      return Failed(std::string("cannot start the ") + encoding.codec + " encoder", status, error);
    // Copied after avcodec_open2 so the stream gets the extradata the opened encoder produced.
    avcodec_parameters_from_context(stream_->codecpar, codec_.get());
    stream_->time_base = c.time_base;
    stream_->avg_frame_rate = c.framerate;
    // The audio stream has to exist before avformat_write_header, so it is added here; GIF never
    // carries audio.
    if (settings.audio && settings.kind != OutputKind::kGif) {
      audio_ = AudioTrack::Open(*settings.audio, settings.kind, format_, error);
      if (!audio_) return false;
    }

    // Formats flagged AVFMT_NOFILE do their own I/O and get no AVIO handle.
    if (!(format_->oformat->flags & AVFMT_NOFILE)) {
      status = avio_open(&format_->pb, url.c_str(), AVIO_FLAG_WRITE);
      if (status < 0) return Failed("cannot create '" + path + "'", status, error);
    }
    AVDictionary* muxing = nullptr;
    const std::string container = encoding.container;
    // +faststart moves the index to the front once writing ends; +write_colr stores the colour
    // tags set above, which HAP's RGBA does not have.
    if (container == "mp4") av_dict_set(&muxing, "movflags", "+faststart+write_colr", 0);
    if (container == "mov" && c.pix_fmt != AV_PIX_FMT_RGBA)
      av_dict_set(&muxing, "movflags", "+write_colr", 0);
    status = avformat_write_header(format_, &muxing);
    av_dict_free(&muxing);
    if (status < 0) return Failed("cannot write the file header", status, error);

    picture_.reset(av_frame_alloc());
    // GIF's picture stays RGBA because the palette filter takes RGBA; every other kind is filled
    // straight in the encoder's format.
    picture_->format = settings.kind == OutputKind::kGif ? AV_PIX_FMT_RGBA : c.pix_fmt;
    picture_->width = c.width;
    picture_->height = c.height;
    // ProRes takes its header's colour description from the frames.
    picture_->color_primaries = c.color_primaries;
    picture_->color_trc = c.color_trc;
    picture_->colorspace = c.colorspace;
    picture_->color_range = c.color_range;
    if (av_frame_get_buffer(picture_.get(), 0) < 0) {
      *error = "out of memory for the encoder's frames";
      return false;
    }
    if (settings.kind == OutputKind::kGif) {
      palette_ = PaletteFilter::Open(c.width, c.height, settings.rate, error);
      if (!palette_) return false;
    }
    packet_.reset(av_packet_alloc());
    return true;
  }

  // Works on a copy so the caller's frame is untouched.
  bool Write(const Frame& frame, std::string* error) override {
    Image image = frame.image;
    // Alpha kinds are unpremultiplied unless premultiplied colour was asked for; opaque kinds lose
    // alpha by compositing over the background colour.
    if (KeepsAlpha(settings_.kind)) {
      if (!settings_.premultiplied) Unpremultiply(image);
    } else {
      CompositeOver(image, settings_.background);
    }
    // The encoder may still hold a reference to the previous frame's buffers; this gives picture_
    // a buffer of its own before it is overwritten.
    if (av_frame_make_writable(picture_.get()) < 0) {
      *error = "out of memory for the encoder's frames";
      return false;
    }
    Fill(Padded(std::move(image)));
    picture_->pts = framesIn_++;
    // The filter can return no frame or several for one input; the ones it holds back come out in
    // Finish.
    if (palette_) {
      std::vector<FramePtr> paletted;
      if (!palette_->Push(picture_.get(), &paletted, error)) return false;
      for (FramePtr& out : paletted) {
        if (!Encode(out.get(), error)) return false;
      }
      return true;
    }
    if (!Encode(picture_.get(), error)) return false;
    // Audio goes up to the end of the frame just sent: at 25/1, after the first frame framesIn_ is
    // 1 and audio reaches 0.04 s.
    return !audio_ || audio_->WriteUntil(Seconds(framesIn_), error);
  }

  // The order matters: flush the palette filter (null push), then the encoder (null frame), then
  // the audio, and only then the trailer, which needs every packet written.
  bool Finish(std::string* error) override {
    if (palette_) {
      std::vector<FramePtr> paletted;
      if (!palette_->Push(nullptr, &paletted, error)) return false;
      for (FramePtr& out : paletted) {
        if (!Encode(out.get(), error)) return false;
      }
    }
    if (!Encode(nullptr, error)) return false;
    if (audio_ && !audio_->Finish(Seconds(framesIn_), error)) return false;
    const int status = av_write_trailer(format_);
    if (status < 0) return Failed("cannot finish the file", status, error);
    // Catches write errors on the file that av_write_trailer did not return.
    if (format_->pb != nullptr && format_->pb->error < 0) {
      return Failed("cannot write the file", format_->pb->error, error);
    }
    return true;
  }

 private:
  // Always false, so callers can return its result directly.
  bool Failed(const std::string& what, int status, std::string* error) {
    *error = what + ": " + AvError(status);
    return false;
  }

  // frames * denominator / numerator: 60 frames at 30000/1001 give 2.002 s.
  double Seconds(std::int64_t frames) const {
    return static_cast<double>(frames) * settings_.rate.denominator / settings_.rate.numerator;
  }

  // The picture grown to the encoder's size: the background colour (opaque
  // kinds) or transparency in the new columns and rows.
  Image Padded(Image image) const {
    const int width = codec_->width, height = codec_->height;
    if (image.width == width && image.height == height) return image;
    Image padded(width, height);
    const bool opaque = !KeepsAlpha(settings_.kind);
    const Rgb fill = settings_.background;
    // Runs only for opaque kinds; the loop condition checks opaque.
    for (std::size_t i = 0; opaque && i < padded.pixels.size(); i += 4) {
      padded.pixels[i] = fill.r;
      padded.pixels[i + 1] = fill.g;
      padded.pixels[i + 2] = fill.b;
      padded.pixels[i + 3] = 255;
    }
    // The source rows go to the top left, leaving the padding on the right and at the bottom.
    for (int y = 0; y < image.height; ++y) {
      std::memcpy(padded.Row(y), image.Row(y), image.RowBytes());
    }
    return padded;
  }

  // The picture in the encoder's pixel format: RGBA as is, YUV through swscale
  // with the BT.709 matrix the stream is tagged with.
  void Fill(const Image& image) {
    const std::uint8_t* source[1] = {image.pixels.data()};
    const int stride[1] = {static_cast<int>(image.RowBytes())};
    // Copied row by row because the frame's linesize can exceed the image's RowBytes.
    if (picture_->format == AV_PIX_FMT_RGBA) {
      for (int y = 0; y < image.height; ++y) {
        std::memcpy(picture_->data[0] + static_cast<std::ptrdiff_t>(y) * picture_->linesize[0],
                    image.Row(y), image.RowBytes());
      }
      return;
    }
    // Made on the first frame and reused; every image reaching here has the encoder's size after
    // Padded.
    if (!scale_) {
      scale_.reset(sws_getContext(image.width, image.height, AV_PIX_FMT_RGBA, image.width,
                                  image.height, static_cast<AVPixelFormat>(picture_->format),
                                  SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr,
                                  nullptr, nullptr));
      const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
      // Full-range RGBA in (1) to limited-range YUV out (0), brightness 0, contrast and saturation
      // 1 << 16, which is 1.0 in 16.16 fixed point.
      sws_setColorspaceDetails(scale_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    }
    sws_scale(scale_.get(), source, stride, 0, image.height, picture_->data, picture_->linesize);
  }

  // Sends a frame (null: the end) and writes every packet that comes out.
  bool Encode(AVFrame* frame, std::string* error) {
    // A null frame starts the flush; afterwards receive returns packets until AVERROR_EOF.
    int status = avcodec_send_frame(codec_.get(), frame);
    if (status < 0) return Failed("encoding failed", status, error);
    for (;;) {
      status = avcodec_receive_packet(codec_.get(), packet_.get());
      // EAGAIN means the encoder wants more input before it gives another packet.
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
      if (status < 0) return Failed("encoding failed", status, error);
      // avformat_write_header can change the stream's time base from the codec's, so timestamps
      // are converted per packet.
      av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      status = av_interleaved_write_frame(format_, packet_.get());
      if (status < 0) return Failed("cannot write the file", status, error);
    }
  }

  VideoSettings settings_;
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  CodecContextPtr codec_;
  FramePtr picture_;
  PacketPtr packet_;
  ScalePtr scale_;
  std::unique_ptr<PaletteFilter> palette_;
  std::unique_ptr<AudioTrack> audio_;
  // Frames passed to Write so far; it serves as the next pts and as the audio clock.
  std::int64_t framesIn_ = 0;
};

}  // namespace

std::unique_ptr<FrameSink> OpenVideoWriter(const std::string& path, const VideoSettings& settings,
                                           std::string* error) {
  auto writer = std::make_unique<VideoWriter>();
  // A failed Open leaves a partial writer, which the destructor releases here.
  if (!writer->Open(path, settings, error)) return nullptr;
  return writer;
}

}  // namespace kiv::render
