#pragma once
// The contact sheet as a frame sink: keeps the chosen frames as thumbnails and
// writes the sheet when the render ends.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tools/render/frame.h"

namespace kiv::render {

// `total`: the frames the render is expected to have, to spread the tiles over;
// when the render ends early the last frames fill the rest.
std::unique_ptr<FrameSink> MakeContactSheetSink(const std::string& path, int frameWidth,
                                                int frameHeight, std::optional<std::int64_t> total);

}  // namespace kiv::render
