/*
 * Decodes one audio stream with libavcodec and resamples it with libswresample to planar float at
 * the caller's rate and layout. Open must succeed and Start must run before Read. Start builds the
 * resampler and seeks. Read serves samples from buffer_ and calls DecodeMore whenever the buffer
 * runs dry. DecodeMore feeds packets to the decoder, places the first frame against startSeconds_
 * by padding silence or setting skip_, and flushes the resampler once at the end. After that, Read
 * pads with silence.
 */
#include "tools/render/audio_reader.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace kiv::render {

std::unique_ptr<AudioReader> AudioReader::Open(const std::string& path, std::string* error) {
  error->clear();
  std::unique_ptr<AudioReader> reader(new AudioReader());
  reader->path_ = path;
  // No audio is not an error.
  if (reader->input_.Open(path, AVMEDIA_TYPE_AUDIO, nullptr, error) != MediaInput::Opened::kYes)
    return nullptr;
  const AVStream& stream = reader->input_.Stream();
  const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
  if (codec == nullptr) {
    *error = "cannot read the audio of '" + path + "': no decoder for '" +
             avcodec_get_name(stream.codecpar->codec_id) + "' (--no-audio renders without it)";
    return nullptr;
  }
  reader->codec_.reset(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(reader->codec_.get(), stream.codecpar);
  reader->codec_->pkt_timebase = stream.time_base;
  const int status = avcodec_open2(reader->codec_.get(), codec, nullptr);
  if (status < 0 || reader->codec_->sample_rate <= 0 || reader->Channels() <= 0) {
    *error = "cannot read the audio of '" + path + "': " +
             (status < 0 ? AvError(status) : std::string("it has no sample rate or channels")) +
             " (--no-audio renders without it)";
    return nullptr;
  }
  // Streams that do not say where their channels go get the usual order.
  if (reader->codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    const int channels = reader->Channels();
    // The channel count is read before uninit, which clears the layout, and uninit frees whatever
    // the old layout held before the default one is written.
    av_channel_layout_uninit(&reader->codec_->ch_layout);
    av_channel_layout_default(&reader->codec_->ch_layout, channels);
  }
  reader->packet_.reset(av_packet_alloc());
  reader->frame_.reset(av_frame_alloc());
  return reader;
}

AudioReader::~AudioReader() { swr_free(&resample_); }

int AudioReader::SampleBits() const {
  const int raw = codec_->bits_per_raw_sample;
  if (raw > 0) return raw;
  switch (codec_->sample_fmt) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
      return 8;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
      return 16;
    default:
      // Lossy codecs decode to float, yet hold about 16 bits' worth.
      return codec_->codec->capabilities & AV_CODEC_CAP_LOSSLESS ? 24 : 16;
  }
}

std::string AudioReader::Describe() const {
  char layout[64] = "";
  av_channel_layout_describe(&codec_->ch_layout, layout, sizeof layout);
  return std::string(codec_->codec->name) + ", " + std::to_string(SampleRate()) + " Hz, " + layout;
}

bool AudioReader::Start(double seconds, int rate, const AVChannelLayout& layout,
                        std::string* error) {
  startSeconds_ = seconds;
  rate_ = rate;
  // There is one empty buffer per output channel, and the count comes from the requested layout,
  // not the input's.
  buffer_.assign(static_cast<std::size_t>(layout.nb_channels), {});
  swr_free(&resample_);
  // FFmpeg 5.1 takes the output layout by a pointer to non-const.
  AVChannelLayout output{};
  av_channel_layout_copy(&output, &layout);
  int status =
      swr_alloc_set_opts2(&resample_, &output, AV_SAMPLE_FMT_FLTP, rate, &codec_->ch_layout,
                          codec_->sample_fmt, codec_->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&output);
  if (status >= 0) status = swr_init(resample_);
  if (status < 0) {
    *error = "cannot convert the audio of '" + path_ + "': " + AvError(status);
    return false;
  }
  if (seconds > 0.0) {
    // A failed seek is not fatal: decoding from the start and dropping what
    // lies before `seconds` gives the same samples, only slower.
    if (input_.Seek(seconds) >= 0) {
      // After a successful seek, the decoder's frames from the old position are flushed so the
      // next frame received comes from the new one.
      avcodec_flush_buffers(codec_.get());
    }
  }
  return true;
}

bool AudioReader::Convert(const AVFrame* frame, std::string* error) {
  // swr_get_out_samples bounds the output from this input plus what the resampler still holds.
  // With a null frame it sizes the flush of that tail, and 0 means nothing is to be written.
  const int room = swr_get_out_samples(resample_, frame != nullptr ? frame->nb_samples : 0);
  if (room <= 0) return true;
  std::vector<std::vector<float>> converted(buffer_.size(),
                                            std::vector<float>(static_cast<std::size_t>(room)));
  std::vector<std::uint8_t*> planes;
  for (auto& channel : converted) planes.push_back(reinterpret_cast<std::uint8_t*>(channel.data()));
  const int made = swr_convert(
      resample_, planes.data(), room,
      frame != nullptr ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
      frame != nullptr ? frame->nb_samples : 0);
  if (made < 0) {
    *error = "cannot convert the audio of '" + path_ + "': " + AvError(made);
    return false;
  }
  for (std::size_t c = 0; c < buffer_.size(); ++c) {
    // Only the `made` samples are appended: `room` is just capacity, and the rest of `converted`
    // is discarded.
    buffer_[c].insert(buffer_[c].end(), converted[c].begin(), converted[c].begin() + made);
  }
  return true;
}

bool AudioReader::DecodeMore(std::string* error) {
  error->clear();
  for (;;) {
    const int received = avcodec_receive_frame(codec_.get(), frame_.get());
    if (received == 0) {
      if (!anchored_) {
        // The first frame places the run: what it starts before `seconds` is
        // dropped, a gap before it is silence.
        anchored_ = true;
        const std::int64_t pts = frame_->best_effort_timestamp;
        const double at = pts == AV_NOPTS_VALUE
                              ? 0.0
                              : pts * av_q2d(input_.Stream().time_base) - input_.StartSeconds();
        // offset is the gap, in output samples, between the first frame's start and startSeconds_.
        // A frame at 10.02 s with start 10.0 s at 48000 gives 960 zeros prepended. A frame at 9.99
        // s gives -480, so skip_ becomes 480.
        const auto offset = static_cast<std::int64_t>(std::llround((at - startSeconds_) * rate_));
        if (offset > 0) {
          for (auto& channel : buffer_)
            channel.insert(channel.end(), static_cast<std::size_t>(offset), 0.0f);
        } else {
          skip_ = -offset;
        }
      }
      const bool ok = Convert(frame_.get(), error);
      av_frame_unref(frame_.get());
      return ok;
    }
    if (received == AVERROR_EOF) {
      if (!ended_) {
        ended_ = true;
        // The first EOF returns true, so Read loops and calls again. The resampler is flushed only
        // if a frame was placed, since a stream that produced no frame has nothing buffered.
        if (anchored_ && !Convert(nullptr, error)) return false;  // the resampler's tail
        return true;
      }
      // Every call after the end returns false with an empty error, which Read takes as the cue to
      // pad with silence.
      return false;
    }
    if (received != AVERROR(EAGAIN)) {
      *error = "cannot decode the audio of '" + path_ + "': " + AvError(received);
      return false;
    }
    // Once the input has ended, no more packets can be sent, so another EAGAIN ends the run with
    // an empty error.
    if (draining_) return false;
    int status = 0;
    // A damaged packet costs its own samples only, as players treat it: what sending
    // answers is not looked at.
    switch (input_.SendNextPacket(codec_.get(), packet_.get(), &status)) {
      case MediaInput::Read::kEnd:
        draining_ = true;
        break;
      case MediaInput::Read::kFailed:
        *error = "cannot read the audio of '" + path_ + "': " + AvError(status);
        return false;
      case MediaInput::Read::kPacket:
        break;
    }
  }
}

bool AudioReader::Read(std::int64_t count, std::vector<std::vector<float>>* channels,
                       std::string* error) {
  // resize keeps what the caller's channels already hold, so the samples are appended after it.
  channels->resize(buffer_.size());
  std::int64_t left = count;
  while (left > 0) {
    // Drop what was decoded from before the start.
    const auto dropped =
        std::min<std::int64_t>(skip_, static_cast<std::int64_t>(buffer_[0].size()));
    if (dropped > 0) {
      for (auto& channel : buffer_) channel.erase(channel.begin(), channel.begin() + dropped);
      skip_ -= dropped;
    }
    const auto take = std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer_[0].size()));
    if (skip_ == 0 && take > 0) {
      for (std::size_t c = 0; c < buffer_.size(); ++c) {
        (*channels)[c].insert((*channels)[c].end(), buffer_[c].begin(), buffer_[c].begin() + take);
        buffer_[c].erase(buffer_[c].begin(), buffer_[c].begin() + take);
      }
      left -= take;
      continue;
    }
    if (!DecodeMore(error)) {
      // On failure, the samples already appended this call stay in `channels`.
      if (!error->empty()) return false;
      // The input's audio has ended: silence for the rest.
      for (auto& channel : *channels)
        channel.insert(channel.end(), static_cast<std::size_t>(left), 0.0f);
      return true;
    }
  }
  return true;
}

}  // namespace kiv::render
