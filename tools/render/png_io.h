#pragma once
// PNG files through libpng: any PNG read as 8-bit straight RGBA, RGBA written.
#include <string>

#include "tools/render/image.h"

namespace kiv::render {

// Palette, grey, 16-bit and tRNS files are expanded to 8-bit RGBA (alpha 255
// where the file has none). Top row first.
bool ReadPng(const std::string& path, Image* image, std::string* error);

// `fast` trades file size for speed, for sequences written frame by frame.
bool WritePng(const std::string& path, const Image& image, bool fast, std::string* error);

}  // namespace kiv::render
