#pragma once
// What an output path asks for: chosen by its extension and its codec (its own
// ":CODEC", else the render's default codec for its container).
#include <string>
#include <vector>

namespace kiv::render {

enum class OutputKind {
  kPngStill,        // one frame: the last one rendered
  kPngSequence,     // a printf pattern such as frame_%04d.png, one file per frame
  kMovProRes,       // ProRes 4444 with alpha
  kMovProResXq,     // ProRes 4444 XQ with alpha
  kMovProRes422Hq,  // ProRes 422 HQ, composited over the background colour
  kMovHap,          // HAP (DXT1), composited over the background colour
  kMovHapAlpha,     // HAP Alpha (DXT5)
  kMovHapQ,         // HAP Q (scaled YCoCg DXT5), composited over the background colour
  kMp4,             // H.264, composited over the background colour
  kMp4H265,         // H.265, composited over the background colour
  kWebmVp9,         // VP9 with alpha
  kGif,             // composited over the background colour
};

// Splits "out.mov:hap" into its path and codec. A text whose part after the
// last colon names no codec is all path (codec left empty).
void SplitOutputCodec(const std::string& text, std::string* path, std::string* codec);

// The kind for `path` written with `codec` (empty: the one `defaults` gives for
// its container, else the container's own default), or false with `error` set
// for an extension we cannot write, a codec its container does not hold, or a
// malformed frame pattern.
bool OutputKindFor(const std::string& path, const std::string& codec,
                   const std::vector<std::string>& defaults, OutputKind* kind, std::string* error);

// The size an encoder is given for frames of width x height. HAP works in 4x4
// blocks, 4:2:0 video in 2x2 and ProRes 422 in pairs of columns, so their
// frames are padded at the right and bottom up to the next size they take;
// every other kind takes any size.
void EncodedSize(OutputKind kind, int width, int height, int* encodedWidth, int* encodedHeight);

bool KeepsAlpha(OutputKind kind);
bool IsVideo(OutputKind kind);  // a .mov, .mp4 or .webm: encoded, and carries the input's audio
const char* OutputKindName(OutputKind kind);  // "ProRes 4444 XQ"
// The codec's name as the command line gives it ("prores-4444xq"); empty for
// PNG and GIF.
std::string CodecNameOf(OutputKind kind);

// The lower-case extension with its dot (".mov"), empty when there is none.
std::string ExtensionOf(const std::string& path);

}  // namespace kiv::render
