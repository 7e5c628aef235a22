#pragma once
// The frames that kiv-winhost (the Windows build, under Wine) and kiv_frame_dump (the Linux
// build) both render, so that the two builds can be compared pixel for pixel: the input
// picture, the parameter values, the host times, and the file the final frame is written to.
// Two sets: still frames of the strips, and frames of a running subject that throws debris.
// Plain C++17 without GL or OS headers, because both toolchains compile it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kiv::testframes {

inline constexpr int kWidth = 64;
inline constexpr int kHeight = 48;
inline constexpr int kFrames = 4;

// Host time of frame `frame` (code 20): 60 frames per second, starting away from zero.
inline double HostTime(int frame) { return 10.0 + frame / 60.0; }

// Premultiplied RGBA8, bottom row first: an opaque subject with a colour ramp in the
// middle, a half-transparent one-pixel rim around it and a transparent border.
inline std::vector<std::uint8_t> TestPicture() {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool subject = x >= 17 && x < 47 && y >= 13 && y < 35;
      const bool rim = x >= 16 && x < 48 && y >= 12 && y < 36;
      const int alpha = subject ? 255 : rim ? 128 : 0;
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 4 * alpha / 255);
      p[1] = static_cast<std::uint8_t>(y * 5 * alpha / 255);
      p[2] = static_cast<std::uint8_t>(160 * alpha / 255);
      p[3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return rgba;
}

// Values under which a frame depends only on the picture and the host times, never on the
// wall clock: no sliding or flicker, every strip shown, no spring and no temporal smoothing
// of the subject's edges. Opaque strips keep a blank frame from passing for a match.
struct Setting {
  const char* name;
  float value;
};
inline constexpr Setting kSettings[] = {
    {"Strips", 2.0f}, {"Mono", 0.0f}, {"Speed", 0.0f},   {"Background", 1.0f},
    {"Tear", 0.5f},   {"Show", 1.0f}, {"Inertia", 0.0f}, {"Edge_Smooth", 0.0f},
};

// The debris set: a subject running right at 2 pixels a frame (at 60 frames per second,
// about 2.5 picture heights per second) throws "Leaf Paper" pieces from its outline; by the
// last frame many of them fly, in front of the picture and behind it. Same host times.
inline constexpr int kDebrisWidth = 128;
inline constexpr int kDebrisHeight = 72;
inline constexpr int kDebrisFrames = 24;

// Premultiplied RGBA8, bottom row first: an opaque block with a colour ramp, on transparency.
inline std::vector<std::uint8_t> DebrisPicture(int frame) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kDebrisWidth) * kDebrisHeight * 4, 0);
  const int left = 24 + 2 * frame;
  for (int y = 14; y < 58; ++y) {
    for (int x = left; x < left + 36 && x < kDebrisWidth; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kDebrisWidth + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 2);
      p[1] = static_cast<std::uint8_t>(y * 3);
      p[2] = 200;
      p[3] = 255;
    }
  }
  return rgba;
}

// The strips of the still set, with debris on. "Material" 4 is "Leaf Paper".
inline constexpr Setting kDebrisSettings[] = {
    {"Strips", 2.0f}, {"Mono", 0.0f},        {"Speed", 0.0f},    {"Tear", 0.5f},
    {"Show", 1.0f},   {"Inertia", 0.0f},     {"Edge_Smooth", 0.0f}, {"Material", 4.0f},
    {"Debris", 1.0f},
};
// The same frames without debris, to see that the pieces drew something.
inline constexpr Setting kNoDebrisSettings[] = {
    {"Strips", 2.0f}, {"Mono", 0.0f},        {"Speed", 0.0f},    {"Tear", 0.5f},
    {"Show", 1.0f},   {"Inertia", 0.0f},     {"Edge_Smooth", 0.0f}, {"Material", 0.0f},
    {"Debris", 1.0f},
};

// One set of frames: its size, its count, the picture of each frame, and the settings.
struct FrameSet {
  int width;
  int height;
  int frames;
  std::vector<std::uint8_t> (*picture)(int frame);
  const Setting* settings;
  std::size_t settingCount;
};

inline std::vector<std::uint8_t> StillPicture(int) { return TestPicture(); }

// The still frames with the fixed settings, or with the plug-in's defaults.
inline FrameSet StillFrames(bool fixedSettings) {
  return {kWidth, kHeight, kFrames, StillPicture, kSettings,
          fixedSettings ? sizeof kSettings / sizeof kSettings[0] : 0};
}

inline FrameSet DebrisFrames(bool withDebris) {
  return {kDebrisWidth,
          kDebrisHeight,
          kDebrisFrames,
          DebrisPicture,
          withDebris ? kDebrisSettings : kNoDebrisSettings,
          sizeof kDebrisSettings / sizeof kDebrisSettings[0]};
}

// Where a dump of the still frames at `path` puts its debris frame.
inline std::string DebrisFramePath(const std::string& path) { return path + ".debris"; }

// A dumped frame: the line "KIVFRAME <width> <height>\n", then width x height RGBA8
// pixels, bottom row first.
inline bool WriteFrame(const std::string& path, int width, int height,
                       const std::vector<std::uint8_t>& rgba, std::string* error) {
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  if (rgba.size() != bytes) {
    *error =
        "the frame holds " + std::to_string(rgba.size()) + " bytes, not " + std::to_string(bytes);
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot create " + path;
    return false;
  }
  const bool written = std::fprintf(file, "KIVFRAME %d %d\n", width, height) > 0 &&
                       std::fwrite(rgba.data(), 1, bytes, file) == bytes;
  if (std::fclose(file) != 0 || !written) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

inline bool ReadFrame(const std::string& path, int* width, int* height,
                      std::vector<std::uint8_t>* rgba, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = "cannot open " + path;
    return false;
  }
  int w = 0, h = 0;
  bool ok = std::fscanf(file, "KIVFRAME %d %d", &w, &h) == 2 && std::fgetc(file) == '\n' && w > 0 &&
            h > 0 && w <= 16384 && h <= 16384;
  if (ok) {
    rgba->resize(static_cast<std::size_t>(w) * h * 4);
    ok = std::fread(rgba->data(), 1, rgba->size(), file) == rgba->size() && std::fgetc(file) == EOF;
  }
  std::fclose(file);
  if (!ok) {
    *error = path + " is not a whole KIVFRAME file";
    return false;
  }
  *width = w;
  *height = h;
  return true;
}

}  // namespace kiv::testframes
