/*
 * Holds the fixed codec table and answers case-insensitive lookups into it. It also keeps one
 * codec per container in a caller's list and checks the x26x speed names. The table is a
 * function-local static, so the pointers FindCodec returns stay valid for the whole run.
 */
#include "tools/presets/codec_names.h"

#include <algorithm>
#include <cctype>

namespace kiv::presets {
namespace {

std::string Lower(std::string text) {
  // Bytes go through unsigned char so that bytes above 127 never reach tolower as negative values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

const std::vector<CodecName>& CodecNames() {
  static const std::vector<CodecName> kNames = {
      {"prores", ".mov"},       {"prores-4444", ".mov"}, {"prores-4444xq", ".mov"},
      {"prores-422hq", ".mov"}, {"hap", ".mov"},         {"hap-alpha", ".mov"},
      {"hap-q", ".mov"},        {"h264", ".mp4"},        {"h265", ".mp4"},
      {"vp9", ".webm"},
  };
  return kNames;
}

const CodecName* FindCodec(const std::string& text) {
  const std::string lower = Lower(text);
  for (const CodecName& codec : CodecNames()) {
    // Table names are all lower case, so comparing the lowered text makes the lookup
    // case-insensitive.
    if (lower == codec.name) return &codec;
  }
  return nullptr;
}

std::string CodecList() {
  std::string list;
  for (const CodecName& codec : CodecNames()) {
    if (!list.empty()) list += ", ";
    list += codec.name;
  }
  return list;
}

void SetContainerCodec(const std::string& name, std::vector<std::string>* codecs) {
  const CodecName* codec = FindCodec(name);
  // An unknown codec name leaves `codecs` untouched.
  if (codec == nullptr) return;
  const std::string container = codec->container;
  for (std::string& existing : *codecs) {
    const CodecName* other = FindCodec(existing);
    // Entries that name no known codec are skipped. With {"h264"}, "h265" gives {"h265"}, while
    // "vp9" gives {"h264", "vp9"}.
    if (other != nullptr && container == other->container) {
      // The table's own spelling is stored, so "H265" is kept as "h265".
      existing = codec->name;
      return;
    }
  }
  codecs->push_back(codec->name);
}

std::optional<std::string> CodecForContainer(const std::vector<std::string>& codecs,
                                             const std::string& container) {
  for (const std::string& name : codecs) {
    const CodecName* codec = FindCodec(name);
    // The first entry with that container wins, answered in the table's spelling.
    if (codec != nullptr && container == codec->container) return std::string(codec->name);
  }
  return std::nullopt;
}

const std::vector<std::string>& SpeedNames() {
  static const std::vector<std::string> kNames = {"ultrafast", "superfast", "veryfast",
                                                  "faster",    "fast",      "medium",
                                                  "slow",      "slower",    "veryslow"};
  return kNames;
}

bool IsSpeedName(const std::string& text) {
  const auto& names = SpeedNames();
  // Lowered first, so "Medium" is accepted.
  return std::find(names.begin(), names.end(), Lower(text)) != names.end();
}

}  // namespace kiv::presets
