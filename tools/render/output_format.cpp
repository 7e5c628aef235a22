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

void EncodedSize(OutputKind kind, int width, int height, int* encodedWidth, int* encodedHeight) {
  const int block = kind == OutputKind::kMovHap ? 4 : kind == OutputKind::kMp4 ? 2 : 1;
  *encodedWidth = (width + block - 1) / block * block;
  *encodedHeight = (height + block - 1) / block * block;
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
