// Makes small clips with sound for the renderer's audio tests, and measures
// what a rendered file holds, independently of kiv-render's own code.
//
//   kiv_media_tool clip OUT SECONDS AUDIO [BURST]
//       a 64x36 25 fps clip (MPEG-4 video, a square crossing the frame) of SECONDS;
//       AUDIO none, pcm16 or pcm24 (for .mov) or aac: 48 kHz stereo, a 437 Hz sine at
//       half scale, or with BURST silence but for 0.1 s of a 1 kHz tone from BURST s on
//   kiv_media_tool probe FILE
//       video frames=N width=W height=H codec=C profile=P tag=T pixfmt=F
//       (profile: libavcodec's name with spaces as _, or none; tag: the container's
//       four characters; pixfmt: of the decoded frames, VP9's alpha included)
//       audio codec=C rate=R channels=N seconds=S onset=T wrap=W step=M
//       (onset: the first sample above 0.3; wrap: the jump from the last sample to the
//       first, as a loop plays round; step: the largest jump between neighbours)
//   kiv_media_tool frames FILE PATTERN
//       every video frame decoded to straight RGBA PNGs, PATTERN as frame_%02d.png,
//       through the colour matrix and range the stream is tagged with
//
// Exit codes: 0 done, 1 failed, 2 bad arguments.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "tools/render/png_io.h"

namespace {

constexpr int kWidth = 64, kHeight = 36, kFps = 25, kRate = 48000;

int Fail(const std::string& message) {
  std::fprintf(stderr, "kiv_media_tool: %s\n", message.c_str());
  return 1;
}

struct Encoder {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  ~Encoder() { avcodec_free_context(&codec); }
};

// Sends one frame, or nullptr to flush, then writes every packet the encoder has ready; false if
// the send or any write failed.
bool Drain(AVFormatContext* format, Encoder& encoder, AVFrame* frame) {
  if (avcodec_send_frame(encoder.codec, frame) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  bool ok = true;
  while (avcodec_receive_packet(encoder.codec, packet) == 0) {
    // One frame or one chunk of samples each, so the container's length is exact.
    if (packet->duration == 0 && encoder.codec->codec_type == AVMEDIA_TYPE_VIDEO)
      packet->duration = 1;
    av_packet_rescale_ts(packet, encoder.codec->time_base, encoder.stream->time_base);
    packet->stream_index = encoder.stream->index;
    // Once a write fails, ok stays false but the loop still takes the remaining packets, so the
    // encoder is left empty either way.
    ok = ok && av_interleaved_write_frame(format, packet) >= 0;
  }
  av_packet_free(&packet);
  return ok;
}

// Sets the codec up, opens it, then adds a stream whose parameters are copied from the opened
// context; on failure the context stays in encoder and its destructor frees it.
bool OpenEncoder(AVFormatContext* format, const char* name, Encoder& encoder,
                 void (*configure)(AVCodecContext&)) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) return false;
  encoder.codec = avcodec_alloc_context3(codec);
  configure(*encoder.codec);
  // The flag must be set before avcodec_open2, since opening is when the encoder builds the header
  // data the container then takes from the stream parameters.
  if (format->oformat->flags & AVFMT_GLOBALHEADER)
    encoder.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(encoder.codec, codec, nullptr) < 0) return false;
  encoder.stream = avformat_new_stream(format, nullptr);
  avcodec_parameters_from_context(encoder.stream->codecpar, encoder.codec);
  // Only a starting value: the muxer may change the stream time base in avformat_write_header,
  // which is why Drain rescales every packet.
  encoder.stream->time_base = encoder.codec->time_base;
  encoder.stream->avg_frame_rate = encoder.codec->framerate;
  return true;
}

// A negative burst means no burst: a 437 Hz sine at 0.5. Otherwise silence except a 1 kHz sine at
// 0.8 for t in [burst, burst + 0.1), starting at phase zero.
float Sample(std::int64_t n, double burst) {
  const double t = static_cast<double>(n) / kRate;
  if (burst < 0.0) return static_cast<float>(0.5 * std::sin(2.0 * M_PI * 437.0 * t));
  if (t < burst || t >= burst + 0.1) return 0.0f;
  return static_cast<float>(0.8 * std::sin(2.0 * M_PI * 1000.0 * (t - burst)));
}

int MakeClip(const std::string& path, double seconds, const std::string& audio, double burst) {
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str()) < 0)
    return Fail("cannot start " + path);
  Encoder video, sound;
  // MPEG-4 at 64x36 in 4:2:0, one tick per frame at 1/25 s, and a key frame at least every 5
  // frames.
  if (!OpenEncoder(format, "mpeg4", video, [](AVCodecContext& c) {
        c.width = kWidth;
        c.height = kHeight;
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        c.time_base = AVRational{1, kFps};
        c.framerate = AVRational{kFps, 1};
        c.gop_size = 5;
      }))
    return Fail("no mpeg4 encoder");
  const bool withAudio = audio != "none";
  if (withAudio) {
    const char* name = audio == "aac" ? "aac" : audio == "pcm24" ? "pcm_s24le" : "pcm_s16le";
    // The configure lambda must capture nothing to become a plain function pointer, so the chosen
    // format reaches it through this static, set before OpenEncoder calls it.
    static AVSampleFormat sampleFormat;
    // pcm24 is fed as 32-bit samples, which the encoder cuts to 24 bits; anything other than aac
    // or pcm24 falls back to 16-bit PCM.
    sampleFormat = audio == "aac"     ? AV_SAMPLE_FMT_FLTP
                   : audio == "pcm24" ? AV_SAMPLE_FMT_S32
                                      : AV_SAMPLE_FMT_S16;
    if (!OpenEncoder(format, name, sound, [](AVCodecContext& c) {
          c.sample_rate = kRate;
          c.sample_fmt = sampleFormat;
          av_channel_layout_default(&c.ch_layout, 2);
          c.bit_rate = 192000;
          c.time_base = AVRational{1, kRate};
        }))
      return Fail(std::string("cannot open the ") + name + " encoder");
  }
  // The header can only be written once every stream has been added.
  if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 ||
      avformat_write_header(format, nullptr) < 0)
    return Fail("cannot write " + path);

  AVFrame* picture = av_frame_alloc();
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = kWidth;
  picture->height = kHeight;
  av_frame_get_buffer(picture, 0);
  AVFrame* samples = av_frame_alloc();
  // Encoders that accept any count report a frame_size of 0, so they get chunks of 1024 samples;
  // others get exactly the size they ask for.
  const int chunk = withAudio && sound.codec->frame_size > 0 ? sound.codec->frame_size : 1024;
  // For example 2.0 s gives 50 frames and 96000 samples per channel.
  const auto frames = static_cast<std::int64_t>(std::llround(seconds * kFps));
  const auto totalSamples = static_cast<std::int64_t>(std::llround(seconds * kRate));
  std::int64_t written = 0;
  for (std::int64_t k = 0; k < frames; ++k) {
    av_frame_make_writable(picture);
    // The square moves from x = 0 on the first frame to x = 56 on the last, so it ends touching
    // the right edge; with 50 frames, frame 49 gives 49 * 56 / 49 = 56. The max keeps a one-frame
    // clip from dividing by zero.
    const int square = static_cast<int>(k * (kWidth - 8) / std::max<std::int64_t>(1, frames - 1));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // An 8x8 square in rows 14 to 21, about the middle of the 36 rows.
        const bool inside = x >= square && x < square + 8 && y >= 14 && y < 22;
        // Luma 235 for the square over 60 elsewhere; chroma stays at 128, so the picture is grey.
        picture->data[0][y * picture->linesize[0] + x] = inside ? 235 : 60;
      }
    }
    for (int plane = 1; plane < 3; ++plane) {
      for (int y = 0; y < kHeight / 2; ++y) {
        std::fill_n(picture->data[plane] + y * picture->linesize[plane], kWidth / 2, 128);
      }
    }
    // pts counts frames, in the 1/25 s time base of the video codec.
    picture->pts = k;
    if (!Drain(format, video, picture)) return Fail("encoding the video failed");
    // Audio up to the end of this frame.
    const std::int64_t until = std::min(totalSamples, (k + 1) * kRate / kFps);
    while (withAudio && written < until) {
      const int count = static_cast<int>(std::min<std::int64_t>(chunk, totalSamples - written));
      // A short chunk is written only as the last one in the file; before that, the loop waits
      // until a later frame extends until.
      if (count < chunk && until < totalSamples) break;
      av_frame_unref(samples);
      samples->nb_samples = count;
      samples->format = sound.codec->sample_fmt;
      samples->sample_rate = kRate;
      av_channel_layout_copy(&samples->ch_layout, &sound.codec->ch_layout);
      // Fresh buffers each time, since the encoder may still hold the previous frame's.
      av_frame_get_buffer(samples, 0);
      for (int i = 0; i < count; ++i) {
        const float value = Sample(written + i, burst);
        for (int c = 0; c < 2; ++c) {
          // FLTP is planar, one array per channel; the integer formats are interleaved, left then
          // right.
          if (sound.codec->sample_fmt == AV_SAMPLE_FMT_FLTP) {
            reinterpret_cast<float*>(samples->data[c])[i] = value;
          } else if (sound.codec->sample_fmt == AV_SAMPLE_FMT_S32) {
            // Samples never exceed 0.8 in size, so scaling by the full 32-bit range does not
            // overflow.
            reinterpret_cast<std::int32_t*>(samples->data[0])[i * 2 + c] =
                static_cast<std::int32_t>(std::lround(value * 2147483647.0));
          } else {
            reinterpret_cast<std::int16_t*>(samples->data[0])[i * 2 + c] =
                static_cast<std::int16_t>(std::lround(value * 32767.0));
          }
        }
      }
      // pts counts samples, matching the 1/48000 time base of the audio codec.
      samples->pts = written;
      written += count;
      if (!Drain(format, sound, samples)) return Fail("encoding the audio failed");
    }
  }
  // nullptr flushes each encoder so frames it still buffers are written before the trailer.
  Drain(format, video, nullptr);
  if (withAudio) Drain(format, sound, nullptr);
  av_write_trailer(format);
  avio_closep(&format->pb);
  avformat_free_context(format);
  av_frame_free(&picture);
  av_frame_free(&samples);
  return 0;
}

// FFmpeg's own VP9 decoder drops the alpha WebM carries beside the picture;
// libvpx's keeps it.
const AVCodec* DecoderFor(const AVStream* stream) {
  // The WebM demuxer reports alpha as the stream tag alpha_mode; only VP9 with the value 1 is sent
  // to libvpx, when that decoder is built in.
  const AVDictionaryEntry* alpha = av_dict_get(stream->metadata, "alpha_mode", nullptr, 0);
  if (stream->codecpar->codec_id == AV_CODEC_ID_VP9 && alpha != nullptr &&
      std::string(alpha->value) == "1") {
    if (const AVCodec* libvpx = avcodec_find_decoder_by_name("libvpx-vp9")) return libvpx;
  }
  // Everything else gets FFmpeg's default decoder for the codec, or nullptr if there is none.
  return avcodec_find_decoder(stream->codecpar->codec_id);
}

std::string NoSpaces(std::string text) {
  for (char& c : text) c = c == ' ' ? '_' : c;
  return text;
}

// Straight RGBA of a decoded frame, through the matrix and range it is tagged with.
kiv::render::Image ToRgba(const AVFrame* frame) {
  kiv::render::Image image(frame->width, frame->height);
  // Same size in and out, so swscale only converts; full horizontal chroma interpolation keeps
  // each pixel's own chroma, not a shared one.
  SwsContext* scale = sws_getContext(
      frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
      frame->height, AV_PIX_FMT_RGBA, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
      nullptr, nullptr);
  // Only a BT.709 tag selects the 709 matrix; untagged and other streams use swscale's default
  // coefficients.
  const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
  const int full = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
  // The source range follows the tag, the output is full range, and brightness 0 with contrast and
  // saturation at 1 << 16 (1.0 in 16.16 fixed point) leave the colours as they are.
  sws_setColorspaceDetails(scale, sws_getCoefficients(space), full, sws_getCoefficients(space), 1,
                           0, 1 << 16, 1 << 16);
  std::uint8_t* planes[1] = {image.pixels.data()};
  const int strides[1] = {static_cast<int>(image.RowBytes())};
  sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
  sws_freeContext(scale);
  return image;
}

// Decodes the best video stream and writes each frame as it comes out, numbering files from 0 in
// decode output order.
int DumpFrames(const std::string& path, const std::string& pattern) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(format, nullptr) < 0)
    return Fail("cannot read " + path);
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return Fail(path + " has no video");
  AVStream* stream = format->streams[index];
  const AVCodec* codec = DecoderFor(stream);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(context, stream->codecpar);
  if (avcodec_open2(context, codec, nullptr) < 0) return Fail("cannot decode " + path);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int count = 0;
  bool ok = true;
  auto receive = [&] {
    while (ok && avcodec_receive_frame(context, frame) == 0) {
      char name[4096];
      // pattern is used as a printf format with the frame count as its one argument; names longer
      // than the buffer are cut.
      std::snprintf(name, sizeof name, pattern.c_str(), count++);
      std::string error;
      // Fail returns 1, so a failed write sets ok to false and stops both the inner and the
      // reading loops.
      if (!kiv::render::WritePng(name, ToRgba(frame), true, &error)) ok = !Fail(error);
      av_frame_unref(frame);
    }
  };
  while (ok && av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index) {
      avcodec_send_packet(context, packet);
      receive();
    }
    av_packet_unref(packet);
  }
  // The empty packet drains frames the decoder still holds, such as reordered ones.
  avcodec_send_packet(context, nullptr);
  receive();
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  avformat_close_input(&format);
  if (ok) std::printf("%d frames\n", count);
  return ok ? 0 : 1;
}

int Probe(const std::string& path) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(format, nullptr) < 0)
    return Fail("cannot read " + path);
  // Each stream is decoded by reading the whole file once; streams with no decoder are skipped and
  // print nothing.
  for (unsigned s = 0; s < format->nb_streams; ++s) {
    AVStream* stream = format->streams[s];
    const AVCodec* codec = DecoderFor(stream);
    if (codec == nullptr) continue;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream->codecpar);
    // Gives the decoder the stream's time base for the packets it receives.
    context->pkt_timebase = stream->time_base;
    if (avcodec_open2(context, codec, nullptr) < 0) return Fail("cannot decode " + path);
    SwrContext* resample = nullptr;
    const bool audio = stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    std::vector<float> left;  // the first channel, as float
    std::int64_t frames = 0;
    AVPixelFormat decoded = AV_PIX_FMT_NONE;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&] {
      while (avcodec_receive_frame(context, frame) == 0) {
        ++frames;
        decoded = static_cast<AVPixelFormat>(frame->format);
        if (audio) {
          // Built once from the first frame's layout and format, so later frames are assumed to
          // match it.
          if (resample == nullptr) {
            AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            // Keep the first channel only: a matrix would mix them.
            swr_alloc_set_opts2(&resample, &mono, AV_SAMPLE_FMT_FLT, frame->sample_rate,
                                &frame->ch_layout, static_cast<AVSampleFormat>(frame->format),
                                frame->sample_rate, 0, nullptr);
            // One output row over the input channels: weight 1 for channel 0, 0 for the rest.
            std::vector<double> matrix(static_cast<std::size_t>(frame->ch_layout.nb_channels), 0.0);
            matrix[0] = 1.0;
            swr_set_matrix(resample, matrix.data(), frame->ch_layout.nb_channels);
            swr_init(resample);
          }
          // 64 spare samples so output the resampler had held back still fits.
          std::vector<float> out(static_cast<std::size_t>(frame->nb_samples) + 64);
          std::uint8_t* planes[1] = {reinterpret_cast<std::uint8_t*>(out.data())};
          const int made = swr_convert(resample, planes, static_cast<int>(out.size()),
                                       const_cast<const std::uint8_t**>(frame->extended_data),
                                       frame->nb_samples);
          // A negative result from swr_convert adds nothing.
          left.insert(left.end(), out.begin(), out.begin() + std::max(0, made));
        }
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == static_cast<int>(s)) {
        avcodec_send_packet(context, packet);
        receive();
      }
      av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    receive();
    if (audio) {
      const double rate = context->sample_rate;
      // Only a positive start time moves the onset; a missing or negative one counts as 0.
      const double origin = stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0
                                ? stream->start_time * av_q2d(stream->time_base)
                                : 0.0;
      double onset = -1.0, step = 0.0;
      for (std::size_t i = 0; i < left.size(); ++i) {
        // For pcm16 with BURST 0.5, sample 2 of the tone is 0.8 * sin(2π * 1000 * 2 / 48000) ≈
        // 0.207 and sample 3 ≈ 0.306, so onset = 0.5 + 3 / 48000 ≈ 0.5001. With no sample above
        // 0.3 it stays -1.
        if (onset < 0.0 && std::fabs(left[i]) > 0.3) onset = origin + i / rate;
        // For the 437 Hz sine at 0.5 the largest jump is about 0.5 * 2π * 437 / 48000 ≈ 0.0286.
        if (i > 0) step = std::max(step, static_cast<double>(std::fabs(left[i] - left[i - 1])));
      }
      const double wrap = left.empty() ? 0.0 : std::fabs(left.front() - left.back());
      std::printf(
          "audio codec=%s rate=%d channels=%d seconds=%.4f onset=%.4f wrap=%.5f step=%.5f\n",
          codec->name, context->sample_rate, context->ch_layout.nb_channels, left.size() / rate,
          onset, wrap, step);
    } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      const char* profile =
          avcodec_profile_name(stream->codecpar->codec_id, stream->codecpar->profile);
      // The format of the last decoded frame, or none if nothing decoded.
      const char* pixels = av_get_pix_fmt_name(decoded);
      char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
      av_fourcc_make_string(tag, stream->codecpar->codec_tag);
      std::printf("video frames=%lld width=%d height=%d codec=%s profile=%s tag=%s pixfmt=%s\n",
                  static_cast<long long>(frames), context->width, context->height,
                  avcodec_get_name(stream->codecpar->codec_id),
                  profile != nullptr ? NoSpaces(profile).c_str() : "none", NoSpaces(tag).c_str(),
                  pixels != nullptr ? pixels : "none");
    }
    swr_free(&resample);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    // The next stream reads the file again from its start.
    avformat_close_input(&format);
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0)
      return Fail("cannot read " + path);
  }
  avformat_close_input(&format);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_ERROR);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "clip" && (argc == 5 || argc == 6)) {
    // std::atof gives 0 for text that is not a number; a missing BURST becomes -1, the no-burst
    // case of Sample.
    return MakeClip(argv[2], std::atof(argv[3]), argv[4], argc == 6 ? std::atof(argv[5]) : -1.0);
  }
  if (mode == "probe" && argc == 3) return Probe(argv[2]);
  if (mode == "frames" && argc == 4) return DumpFrames(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: kiv_media_tool clip OUT SECONDS none|pcm16|pcm24|aac [BURST]\n"
               "       kiv_media_tool probe FILE\n"
               "       kiv_media_tool frames FILE PATTERN\n");
  return 2;
}
