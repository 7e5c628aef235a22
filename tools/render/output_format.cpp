#include "tools/render/output_format.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tools/render/sequence_pattern.h"

namespace kiv::render {

std::string ExtensionOf(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

bool OutputKindFor(const std::string& path, MovCodec codec, OutputKind* kind, std::string* error) {
  const std::string extension = ExtensionOf(path);
  const bool pattern = HasSequenceConversion(path);
  if (pattern) {
    SequencePattern parsed;
    if (!ParseSequencePattern(path, &parsed, error)) return false;
    if (extension != ".png") {
      *error = "unsupported output '" + path + "': frame sequences are written as .png";
      return false;
    }
    *kind = OutputKind::kPngSequence;
    return true;
  }
  if (extension == ".png") {
    *kind = OutputKind::kPngStill;
  } else if (extension == ".mov") {
    *kind = codec == MovCodec::kHap ? OutputKind::kMovHap : OutputKind::kMovProRes;
  } else if (extension == ".mp4") {
    *kind = OutputKind::kMp4;
  } else if (extension == ".gif") {
    *kind = OutputKind::kGif;
  } else {
    *error = "unsupported output '" + path +
             "': use .png, a frame pattern such as out_%04d.png, .mov, .mp4 or .gif";
    return false;
  }
  return true;
}

std::string CheckOutputSize(OutputKind kind, int width, int height) {
  const auto size = std::to_string(width) + "x" + std::to_string(height);
  if (kind == OutputKind::kMovHap && (width % 4 != 0 || height % 4 != 0)) {
    return "HAP needs a width and height divisible by 4, and " + size +
           " is not; pick one with --size";
  }
  if (kind == OutputKind::kMp4 && (width % 2 != 0 || height % 2 != 0)) {
    return "H.264 needs an even width and height, and " + size + " is not; pick one with --size";
  }
  return {};
}

bool KeepsAlpha(OutputKind kind) { return kind != OutputKind::kMp4 && kind != OutputKind::kGif; }

const char* OutputKindName(OutputKind kind) {
  switch (kind) {
    case OutputKind::kPngStill:
      return "PNG";
    case OutputKind::kPngSequence:
      return "PNG sequence";
    case OutputKind::kMovProRes:
      return "ProRes 4444";
    case OutputKind::kMovHap:
      return "HAP Alpha";
    case OutputKind::kMp4:
      return "H.264";
    case OutputKind::kGif:
      return "GIF";
  }
  return "?";
}

}  // namespace kiv::render
