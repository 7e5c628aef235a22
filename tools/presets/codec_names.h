#pragma once
// The encoders a render can write, by the names the command line and preset
// files give them, each with the container it is written in; and the encoder
// quality settings (--crf, --speed) the lossy ones take.
#include <optional>
#include <string>
#include <vector>

namespace kiv::presets {

struct CodecName {
  const char* name;       // "prores-4444xq"
  const char* container;  // the extension of its files, ".mov"
};

// Every codec, in the order --help lists them.
const std::vector<CodecName>& CodecNames();

// The codec named `text` (any case), or null.
const CodecName* FindCodec(const std::string& text);

// "prores, prores-4444, ..., vp9", for messages.
std::string CodecList();

// Replaces the codec of the same container in `codecs` by `name`, or adds it:
// a render keeps one default codec per container.
void SetContainerCodec(const std::string& name, std::vector<std::string>* codecs);

// The codec `codecs` gives for `container`, if any.
std::optional<std::string> CodecForContainer(const std::vector<std::string>& codecs,
                                             const std::string& container);

// The encoder speed presets of H.264 and H.265, quickest first.
const std::vector<std::string>& SpeedNames();
bool IsSpeedName(const std::string& text);

// --crf: 0 (best) to 63, the largest VP9 takes; H.264 and H.265 stop at 51.
inline constexpr int kMaxCrf = 63;
inline constexpr int kMaxX26xCrf = 51;

}  // namespace kiv::presets
