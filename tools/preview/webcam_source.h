#pragma once
// A webcam as an input: libavdevice's video4linux2 demuxer on /dev/videoN,
// each frame taken as it arrives.
#include <memory>
#include <string>

#include "tools/render/failure.h"
#include "tools/render/frame_source.h"

namespace kiv::preview {

// A capture device rather than a file: a path under /dev/video, or any
// character device.
bool IsCaptureDevice(const std::string& path);

// FrameAt waits for the camera's next frame; the time asked is ignored. On
// failure (no such device, busy, not a camera) exit code 3 and the reason.
std::unique_ptr<render::FrameSource> OpenWebcamSource(const std::string& device,
                                                      render::Failure* failure);

}  // namespace kiv::preview
