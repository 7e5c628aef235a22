#pragma once
// What an output path asks for, chosen by its extension (and by --codec for .mov).
#include <string>

namespace kiv::render {

enum class OutputKind {
  kPngStill,     // one frame: the last one rendered
  kPngSequence,  // a printf pattern such as frame_%04d.png, one file per frame
  kMovProRes,    // ProRes 4444 with alpha
  kMovHap,       // HAP Alpha
  kMp4,          // H.264, composited over the background colour
  kGif,          // composited over the background colour
};

enum class MovCodec { kProRes, kHap };

// The kind for `path`, or false with `error` set for an extension we cannot
// write or a malformed frame pattern.
bool OutputKindFor(const std::string& path, MovCodec codec, OutputKind* kind, std::string* error);

// The size an encoder is given for frames of width x height. HAP works in 4x4
// blocks and 4:2:0 H.264 in 2x2, so their frames are padded at the right and
// bottom up to the next size they take; every other kind takes any size.
void EncodedSize(OutputKind kind, int width, int height, int* encodedWidth, int* encodedHeight);

bool KeepsAlpha(OutputKind kind);
const char* OutputKindName(OutputKind kind);

// The lower-case extension with its dot (".mov"), empty when there is none.
std::string ExtensionOf(const std::string& path);

}  // namespace kiv::render
