/*
 * Carries an input's audio into the output file alongside the video. Open reads the input through
 * an AudioReader, picks AAC, Vorbis or PCM by output kind, opens that encoder and adds its stream
 * to the output, then reads the loop's fade head from just before the start. WriteUntil pulls
 * samples through Produce, which blends that head into the loop's last stretch, converts them to
 * the encoder's sample format and hands frames to Encode, which drains packets into the output.
 * The calls go Open, then WriteUntil at later and later times, then one Finish, which allows a
 * short last frame and flushes the encoder.
 */
#include "tools/render/audio_track.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/render/audio_reader.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace kiv::render {
namespace {

// AAC and Vorbis at about 96 kb/s a channel: transparent for music, small beside the video.
constexpr int kAacBitsPerChannel = 96000;
// Used when the encoder lists supported rates and the input's rate is not among them.
constexpr int kFallbackRate = 48000;

// A null list means the codec states no rates, so any rate passes; otherwise the list ends at a 0
// entry.
bool Supports(const int* rates, int rate) {
  if (rates == nullptr) return true;
  for (; *rates != 0; ++rates) {
    if (*rates == rate) return true;
  }
  return false;
}

std::int16_t ToInt16(float sample) {
  // Scales [-1, 1] to 16 bits and rounds; 1.0 gives 32768, which the clamp brings to 32767, and
  // values past either end are clipped rather than wrapped.
  const float scaled = std::nearbyint(sample * 32768.0f);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

std::int32_t ToInt32(float sample) {
  // Done in double because float cannot hold 2147483647 exactly; clamped like ToInt16, for the
  // 32-bit words pcm_s24le takes.
  const double scaled = std::nearbyint(static_cast<double>(sample) * 2147483648.0);
  return static_cast<std::int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

}  // namespace

std::unique_ptr<AudioTrack> AudioTrack::Open(const AudioPlan& plan, OutputKind kind,
                                             AVFormatContext* output, std::string* error) {
  std::unique_ptr<AudioTrack> track(new AudioTrack());
  track->plan_ = plan;
  track->output_ = output;
  track->reader_ = AudioReader::Open(plan.inputPath, error);
  if (!track->reader_) {
    // Keeps the reader's own message when it set one.
    if (error->empty()) *error = "'" + plan.inputPath + "' has no audio";
    return nullptr;
  }
  AudioReader& reader = *track->reader_;
  // .mp4 carries AAC, .webm Vorbis, .mov PCM.
  const bool webm = kind == OutputKind::kWebmVp9;
  const bool mp4 = kind == OutputKind::kMp4 || kind == OutputKind::kMp4H265;
  const bool compressed = mp4 || webm;
  const bool deep = reader.SampleBits() > 16;
  const char* name = mp4 ? "aac" : webm ? "libvorbis" : deep ? "pcm_s24le" : "pcm_s16le";
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) {
    *error = std::string("this FFmpeg has no ") + name + " encoder for the audio";
    return nullptr;
  }
  track->codec_.reset(avcodec_alloc_context3(codec));
  AVCodecContext& c = *track->codec_;
  // For example, a 44100 Hz input with an encoder that lists only 48000 is encoded at 48000; the
  // reader is started at rate_ below, so it delivers that rate.
  c.sample_rate = Supports(codec->supported_samplerates, reader.SampleRate()) ? reader.SampleRate()
                                                                              : kFallbackRate;
  // The input's channel count in the usual order; AAC and Vorbis stop at eight.
  const int channels = compressed ? std::min(reader.Channels(), 8) : reader.Channels();
  av_channel_layout_default(&c.ch_layout, channels);
  // pcm_s24le takes its samples in 32-bit words.
  c.sample_fmt = compressed ? AV_SAMPLE_FMT_FLTP : deep ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
  // Counted on the clamped channel count: stereo gives 192000 b/s.
  if (compressed) c.bit_rate = static_cast<std::int64_t>(kAacBitsPerChannel) * channels;
  c.time_base = AVRational{1, c.sample_rate};
  // Asks the encoder for output that does not depend on its build, so a render repeats byte for
  // byte.
  c.flags |= AV_CODEC_FLAG_BITEXACT;
  // Containers that keep codec headers once in the file header need the encoder to put them in
  // extradata rather than in each packet.
  if (output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int status = avcodec_open2(&c, codec, nullptr);
  if (status < 0) {
    *error = std::string("cannot start the ") + name + " encoder for the audio: " + AvError(status);
    return nullptr;
  }
  track->stream_ = avformat_new_stream(output, nullptr);
  // Copied after avcodec_open2, so the stream gets the extradata and frame size the opened encoder
  // set.
  avcodec_parameters_from_context(track->stream_->codecpar, &c);
  track->stream_->time_base = c.time_base;
  track->rate_ = c.sample_rate;
  // An encoder with no fixed frame size reports 0 and leaves chunk_ at its 1024 default.
  if (c.frame_size > 0) track->chunk_ = c.frame_size;

  track->frame_.reset(av_frame_alloc());
  track->packet_.reset(av_packet_alloc());
  // Reading starts at the loop's head, which is kept for the fade.
  const auto fade = static_cast<std::int64_t>(std::llround(plan.crossFade * track->rate_));
  track->fadeStart_ =
      static_cast<std::int64_t>(std::llround(plan.loopSeconds * track->rate_)) - fade;
  // Starting crossFade seconds early makes the first fade samples read become head_, so the next
  // read begins at inputStart.
  if (!reader.Start(plan.inputStart - plan.crossFade, track->rate_, c.ch_layout, error)) {
    return nullptr;
  }
  // head_ gets one vector per channel of fade samples each; without a loop fade is 0 and head_
  // stays empty.
  if (fade > 0 && !reader.Read(fade, &track->head_, error)) return nullptr;
  return track;
}

AudioTrack::~AudioTrack() = default;

bool AudioTrack::Produce(std::int64_t count, std::vector<std::vector<float>>* samples,
                         std::string* error) {
  samples->clear();
  if (!reader_->Read(count, samples, error)) return false;
  // The fade length comes from head_, which is empty when there is no loop.
  const auto fade = static_cast<std::int64_t>(head_.empty() ? 0 : head_[0].size());
  if (fade == 0) return true;
  // Output sample n of the fade takes (j + 1) / fade of the head's sample j,
  // j = n - fadeStart: the last sample of the loop is the one just before its
  // first, as with the frames.
  for (std::int64_t i = 0; i < count; ++i) {
    // j is the place of output sample written_ + i within the fade; outside [0, fade) the sample
    // stays as read.
    const std::int64_t j = written_ + i - fadeStart_;
    if (j < 0 || j >= fade) continue;
    // The weight rises from 1/fade to exactly 1, so the loop's last sample is wholly head_'s last
    // one, the input sample just before inputStart, which leads straight into output sample 0.
    const float weight = static_cast<float>(j + 1) / static_cast<float>(fade);
    for (std::size_t c = 0; c < samples->size(); ++c) {
      float& sample = (*samples)[c][static_cast<std::size_t>(i)];
      sample = sample * (1.0f - weight) + head_[c][static_cast<std::size_t>(j)] * weight;
    }
  }
  return true;
}

bool AudioTrack::WriteUntil(double seconds, std::string* error) {
  // For example, 2.5 s at 48000 Hz is sample 120000.
  const auto target = static_cast<std::int64_t>(std::llround(seconds * rate_));
  std::vector<std::vector<float>> samples;
  while (written_ < target) {
    // Whole encoder frames until the end, whose last frame may be short.
    const std::int64_t count = std::min<std::int64_t>(chunk_, target - written_);
    // Before Finish, a short remainder waits for a later call, so every frame but the last is
    // chunk_ long, as fixed-frame-size encoders need.
    if (count < chunk_ && !finishing_) return true;
    if (!Produce(count, &samples, error)) return false;
    AVFrame& frame = *frame_;
    // Releases the frame's previous buffers and fields so av_frame_get_buffer can give it fresh
    // ones.
    av_frame_unref(&frame);
    frame.nb_samples = static_cast<int>(count);
    frame.format = codec_->sample_fmt;
    frame.sample_rate = rate_;
    av_channel_layout_copy(&frame.ch_layout, &codec_->ch_layout);
    if (av_frame_get_buffer(&frame, 0) < 0) {
      *error = "out of memory for the audio";
      return false;
    }
    const std::size_t channels = samples.size();
    for (std::size_t c = 0; c < channels; ++c) {
      for (std::int64_t i = 0; i < count; ++i) {
        const float value = samples[c][static_cast<std::size_t>(i)];
        const auto at = static_cast<std::size_t>(i);
        // Planar float has one plane per channel; the integer formats interleave in data[0], so
        // sample i of channel c sits at i * channels + c.
        switch (codec_->sample_fmt) {
          case AV_SAMPLE_FMT_FLTP:
            reinterpret_cast<float*>(frame.extended_data[c])[at] = value;
            break;
          case AV_SAMPLE_FMT_S32:
            reinterpret_cast<std::int32_t*>(frame.data[0])[at * channels + c] = ToInt32(value);
            break;
          default:
            reinterpret_cast<std::int16_t*>(frame.data[0])[at * channels + c] = ToInt16(value);
        }
      }
    }
    // pts counts samples, matching the 1/rate time base.
    frame.pts = written_;
    written_ += count;
    if (!Encode(&frame, error)) return false;
  }
  return true;
}

bool AudioTrack::Finish(double seconds, std::string* error) {
  finishing_ = true;
  // A null frame starts the encoder's drain, so Encode writes everything it still holds.
  return WriteUntil(seconds, error) && Encode(nullptr, error);
}

bool AudioTrack::Encode(AVFrame* frame, std::string* error) {
  int status = avcodec_send_frame(codec_.get(), frame);
  if (status < 0) {
    *error = "encoding the audio failed: " + AvError(status);
    return false;
  }
  for (;;) {
    status = avcodec_receive_packet(codec_.get(), packet_.get());
    // EAGAIN means the encoder wants more input and EOF that a drain is done; both end this round
    // without error.
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
    if (status < 0) {
      *error = "encoding the audio failed: " + AvError(status);
      return false;
    }
    // Packets come out in 1/rate; writing the header may have changed the stream's time base.
    av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    status = av_interleaved_write_frame(output_, packet_.get());
    if (status < 0) {
      *error = "cannot write the audio: " + AvError(status);
      return false;
    }
  }
}

}  // namespace kiv::render
