#pragma once
// The render settings a preset and kiv-render's command line share: output
// size, frame rate and background colour, as values and as the texts people
// write for them ("1280x720", "29.97", "#102030").
#include <cstdint>
#include <string>

namespace kiv::presets {

struct FrameSize {
  int width = 0;
  int height = 0;
};

// A frame rate as a fraction, so 30000/1001 stays exact in an output's time base.
struct FrameRate {
  int numerator = 30;
  int denominator = 1;
  double Value() const { return static_cast<double>(numerator) / denominator; }
};

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Colour& other) const {
    return r == other.r && g == other.g && b == other.b;
  }
};

inline constexpr int kMaxDimension = 16384;
inline constexpr double kMaxFrameRate = 1000.0;
inline constexpr double kMaxBpm = 1000.0;

// Each answers false on bad text and leaves the value alone.
// "WIDTHxHEIGHT", each 1 to kMaxDimension.
bool ParseFrameSize(const std::string& text, FrameSize* size);
// "25", "29.97" (the NTSC rates become their exact fractions) or "30000/1001".
bool ParseFrameRate(const std::string& text, FrameRate* rate);
// "#RRGGBB" or black, white, grey, red, green, blue, magenta.
bool ParseColour(const std::string& text, Colour* colour);

// Texts that the parsers above read back as the same value.
std::string FormatFrameSize(FrameSize size);
// "30", "29.97", "12.5"; a fraction no decimal states exactly stays "25/2".
std::string FormatFrameRate(FrameRate rate);
std::string FormatColour(Colour colour);

}  // namespace kiv::presets
