/*
 * Turns the texts for frame size, frame rate and colour into values, and turns values back into
 * texts that the parsers read as the same value. The parsers share two local helpers: Lower for
 * matching without regard to case, and ParseWholeNumber for integers made only of digits.
 * FormatFrameRate checks its decimal text by parsing it again and comparing the two fractions.
 */
#include "tools/presets/render_values.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/presets/decimal_text.h"

namespace kiv::presets {
namespace {

// Upper bound on each term of a written fraction such as 30000/1001.
constexpr int kMaxRateTerm = 1000000;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ParseWholeNumber(const std::string& text, long long* value) {
  // Accepts digits only, with no sign, and at most 12 of them, so strtoll never sees a number too
  // large for long long.
  if (text.empty() || text.size() > 12) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  *value = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

}  // namespace

bool ParseFrameSize(const std::string& text, FrameSize* size) {
  // The text is lowercased only for this search, so 1280X720 splits as well; both halves must
  // still be all digits.
  const std::size_t x = Lower(text).find('x');
  if (x == std::string::npos) return false;
  long long width = 0, height = 0;
  if (!ParseWholeNumber(text.substr(0, x), &width) ||
      !ParseWholeNumber(text.substr(x + 1), &height)) {
    return false;
  }
  // The range is checked while the value is still long long, before it is narrowed to int.
  if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) return false;
  *size = FrameSize{static_cast<int>(width), static_cast<int>(height)};
  return true;
}

bool ParseFrameRate(const std::string& text, FrameRate* rate) {
  FrameRate result;
  const std::size_t slash = text.find('/');
  if (slash != std::string::npos) {
    long long numerator = 0, denominator = 0;
    if (!ParseWholeNumber(text.substr(0, slash), &numerator) ||
        !ParseWholeNumber(text.substr(slash + 1), &denominator) || numerator < 1 ||
        denominator < 1 || numerator > kMaxRateTerm || denominator > kMaxRateTerm) {
      return false;
    }
    result = FrameRate{static_cast<int>(numerator), static_cast<int>(denominator)};
  } else {
    double value = 0.0;
    if (!ParsePlainDecimal(text, &value) || value <= 0.0 || value > kMaxFrameRate) return false;
    // The usual NTSC rates as their exact fractions; any other decimal in thousandths.
    if (std::fabs(value - 29.97) < 0.005) {
      result = FrameRate{30000, 1001};
    } else if (std::fabs(value - 59.94) < 0.005) {
      result = FrameRate{60000, 1001};
    } else if (std::fabs(value - 23.976) < 0.0005) {
      // The tighter tolerance keeps 23.98 (0.004 away) from becoming 24000/1001; it falls through
      // to 23980/1000 instead.
      result = FrameRate{24000, 1001};
    } else if (value == std::floor(value)) {
      result = FrameRate{static_cast<int>(value), 1};
    } else {
      // The fraction is not reduced. Example: 12.5 gives lround(12500.0), so 12500/1000.
      result = FrameRate{static_cast<int>(std::lround(value * 1000.0)), 1000};
    }
  }
  // Checks the converted fraction as well: 0.0004 passes the value > 0 test but rounds to 0/1000,
  // which is refused here.
  if (result.numerator < 1 || result.Value() > kMaxFrameRate) return false;
  *rate = result;
  return true;
}

bool ParseColour(const std::string& text, Colour* colour) {
  static const struct {
    const char* name;
    Colour value;
  } kNamed[] = {{"black", {0, 0, 0}},      {"white", {255, 255, 255}}, {"grey", {128, 128, 128}},
                {"gray", {128, 128, 128}}, {"red", {255, 0, 0}},       {"green", {0, 255, 0}},
                {"blue", {0, 0, 255}},     {"magenta", {255, 0, 255}}};
  const std::string lower = Lower(text);
  for (const auto& named : kNamed) {
    if (lower == named.name) {
      *colour = named.value;
      return true;
    }
  }
  std::string hex = lower;
  // Named colours were already matched on the whole text; after that, one leading # is optional,
  // so ff8000 and #FF8000 both read.
  if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
  if (hex.size() != 6) return false;
  for (char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  // Six hex digits fill 24 bits; each shift followed by the uint8_t cast keeps one byte, so
  // #102030 gives r 0x10, g 0x20, b 0x30.
  const unsigned long value = std::strtoul(hex.c_str(), nullptr, 16);
  *colour = Colour{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                   static_cast<std::uint8_t>(value)};
  return true;
}

std::string FormatFrameSize(FrameSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string FormatFrameRate(FrameRate rate) {
  // Whole rates print as plain integers: 25/1 gives 25.
  if (rate.denominator == 1) return std::to_string(rate.numerator);
  // Thousandths and the NTSC rates read back exactly from three decimals.
  const std::string decimal = FormatDecimal(rate.Value(), 3);
  FrameRate back;
  // Cross-multiplying compares the fractions without reducing them, and the long long products
  // stay exact because both terms are capped. Example: 25/2 gives 12.5, which reads back as
  // 12500/1000; since 12500·2 = 25·1000, the decimal is kept.
  if (ParseFrameRate(decimal, &back) &&
      static_cast<long long>(back.numerator) * rate.denominator ==
          static_cast<long long>(rate.numerator) * back.denominator) {
    return decimal;
  }
  return std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator);
}

std::string FormatColour(Colour colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
  return text;
}

}  // namespace kiv::presets
