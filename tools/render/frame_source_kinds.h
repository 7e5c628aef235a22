#pragma once
// The concrete inputs behind OpenFrameSource.
#include <memory>
#include <string>

#include "tools/render/frame_source.h"

namespace kiv::render {

std::unique_ptr<FrameSource> OpenDemoSource(FrameSize size);
std::unique_ptr<FrameSource> MakeStillSource(const std::string& path, Image image);
std::unique_ptr<FrameSource> OpenSequenceSource(const std::string& pattern, Failure* failure);
// A PNG or any picture FFmpeg reads becomes a still; anything else a video.
std::unique_ptr<FrameSource> OpenMediaSource(const std::string& path, Failure* failure);

// An image file decoded whole: PNG through libpng, anything else through FFmpeg.
bool ReadImageFile(const std::string& path, Image* image, std::string* error);

}  // namespace kiv::render
