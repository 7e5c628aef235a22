/*
 * Maps output paths and codec names to an OutputKind and answers questions about each kind.
 * kVideoKinds is the single table of video kinds. OutputKindFor resolves a path's extension and
 * optional codec against it and the preset codec list. EncodedSize, KeepsAlpha, IsVideo,
 * OutputKindName and CodecNameOf look a kind up in it. The PNG and GIF kinds are not in the table
 * and are handled as special cases.
 */
#include "tools/render/output_format.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tools/presets/codec_names.h"
#include "tools/render/sequence_pattern.h"

namespace kiv::render {
namespace {

struct VideoKind {
  OutputKind kind;
  const char* codec;  // as presets::CodecNames() names it
  const char* label;
  bool alpha;
  // Encoded frame sizes are rounded up to multiples of these; 1 means no rounding.
  int blockWidth, blockHeight;
};

constexpr VideoKind kVideoKinds[] = {
    {OutputKind::kMovProRes, "prores-4444", "ProRes 4444", true, 1, 1},
    {OutputKind::kMovProResXq, "prores-4444xq", "ProRes 4444 XQ", true, 1, 1},
    {OutputKind::kMovProRes422Hq, "prores-422hq", "ProRes 422 HQ", false, 2, 1},
    {OutputKind::kMovHap, "hap", "HAP", false, 4, 4},
    {OutputKind::kMovHapAlpha, "hap-alpha", "HAP Alpha", true, 4, 4},
    {OutputKind::kMovHapQ, "hap-q", "HAP Q", false, 4, 4},
    {OutputKind::kMp4, "h264", "H.264", false, 2, 2},
    {OutputKind::kMp4H265, "h265", "H.265", false, 2, 2},
    {OutputKind::kWebmVp9, "vp9", "VP9 with alpha", true, 2, 2},
};

// A linear search; gives nullptr for the PNG still, PNG sequence and GIF kinds.
const VideoKind* VideoKindOf(OutputKind kind) {
  for (const VideoKind& video : kVideoKinds) {
    if (video.kind == kind) return &video;
  }
  return nullptr;
}

const VideoKind* VideoKindNamed(const std::string& codec) {
  // "prores" is ProRes 4444 under its short name.
  const std::string name = codec == "prores" ? "prores-4444" : codec;
  for (const VideoKind& video : kVideoKinds) {
    if (name == video.codec) return &video;
  }
  return nullptr;
}

}  // namespace

// The lowercased extension with its dot, empty when the path has none: "Clip.MOV" gives ".mov".
std::string ExtensionOf(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

void SplitOutputCodec(const std::string& text, std::string* path, std::string* codec) {
  // Splits at the last colon only when what follows is a known codec. So "C:/out.mov" stays whole,
  // and so does "out.mov:typo", which OutputKindFor then reports. "out.mov:hap" gives the path
  // "out.mov" and the codec as FindCodec names it.
  const std::size_t colon = text.rfind(':');
  if (colon != std::string::npos && presets::FindCodec(text.substr(colon + 1)) != nullptr) {
    *path = text.substr(0, colon);
    *codec = presets::FindCodec(text.substr(colon + 1))->name;
    return;
  }
  *path = text;
  codec->clear();
}

bool OutputKindFor(const std::string& path, const std::string& codec,
                   const std::vector<std::string>& defaults, OutputKind* kind, std::string* error) {
  const std::string extension = ExtensionOf(path);
  auto noCodec = [&](const char* what) {
    *error = "'" + path + ":" + codec + "': " + what + " take no codec";
    return false;
  };
  // Frame patterns are checked before plain extensions, so a pattern ending in .png never becomes
  // a single still.
  if (HasSequenceConversion(path)) {
    SequencePattern parsed;
    if (!ParseSequencePattern(path, &parsed, error)) return false;
    if (extension != ".png") {
      *error = "unsupported output '" + path + "': frame sequences are written as .png";
      return false;
    }
    if (!codec.empty()) return noCodec(".png outputs");
    *kind = OutputKind::kPngSequence;
    return true;
  }
  if (extension == ".png" || extension == ".gif") {
    if (!codec.empty()) return noCodec(extension == ".png" ? ".png outputs" : ".gif outputs");
    *kind = extension == ".png" ? OutputKind::kPngStill : OutputKind::kGif;
    return true;
  }
  // A mistyped codec stays in the path, so "out.mov:hapq" has the extension ".mov:hapq"; the text
  // before its last colon tells this apart from an unsupported file type.
  if (extension != ".mov" && extension != ".mp4" && extension != ".webm") {
    // "out.mov:hapq": a codec name mistyped, not a file type.
    const std::size_t colon = path.rfind(':');
    const std::string before = colon == std::string::npos ? "" : ExtensionOf(path.substr(0, colon));
    if (before == ".mov" || before == ".mp4" || before == ".webm") {
      *error = "unknown codec '" + path.substr(colon + 1) + "' in '" + path + "': use " +
               presets::CodecList();
      return false;
    }
    *error = "unsupported output '" + path +
             "': use .png, a frame pattern such as out_%04d.png, .mov, .mp4, .webm or .gif";
    return false;
  }
  std::string name = codec;
  if (name.empty()) {
    // With no codec given, the preset defaults choose one for this container; failing that, each
    // container has its fixed fallback.
    name = presets::CodecForContainer(defaults, extension)
               .value_or(extension == ".mov"   ? "prores"
                         : extension == ".mp4" ? "h264"
                                               : "vp9");
  }
  const presets::CodecName* named = presets::FindCodec(name);
  const VideoKind* video = VideoKindNamed(name);
  // The name must be known both to the preset codec list and to kVideoKinds.
  if (named == nullptr || video == nullptr) {
    *error = "unknown codec '" + name + "': use " + presets::CodecList();
    return false;
  }
  // A codec whose container differs from the extension is refused, not moved to another container.
  if (extension != named->container) {
    *error = "'" + path + "': " + video->label + " is written in " + named->container +
             " files, not " + extension;
    return false;
  }
  *kind = video->kind;
  return true;
}

// Rounds up to whole blocks: HAP's 4×4 blocks turn 1922×1080 into 1924×1080. Kinds not in the
// table keep their size.
void EncodedSize(OutputKind kind, int width, int height, int* encodedWidth, int* encodedHeight) {
  const VideoKind* video = VideoKindOf(kind);
  const int blockWidth = video != nullptr ? video->blockWidth : 1;
  const int blockHeight = video != nullptr ? video->blockHeight : 1;
  *encodedWidth = (width + blockWidth - 1) / blockWidth * blockWidth;
  *encodedHeight = (height + blockHeight - 1) / blockHeight * blockHeight;
}

bool KeepsAlpha(OutputKind kind) {
  // PNG outputs always keep alpha, GIF never does, and video kinds follow the table.
  if (kind == OutputKind::kPngStill || kind == OutputKind::kPngSequence) return true;
  const VideoKind* video = VideoKindOf(kind);
  return video != nullptr && video->alpha;
}

bool IsVideo(OutputKind kind) { return VideoKindOf(kind) != nullptr; }

const char* OutputKindName(OutputKind kind) {
  switch (kind) {
    case OutputKind::kPngStill:
      return "PNG";
    case OutputKind::kPngSequence:
      return "PNG sequence";
    case OutputKind::kGif:
      return "GIF";
    default:
      return VideoKindOf(kind)->label;
  }
}

std::string CodecNameOf(OutputKind kind) {
  const VideoKind* video = VideoKindOf(kind);
  if (video == nullptr) return "";
  // ProRes 4444 answers with the short name "prores", which VideoKindNamed also accepts.
  return kind == OutputKind::kMovProRes ? "prores" : video->codec;
}

}  // namespace kiv::render
