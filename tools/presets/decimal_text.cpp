#include "tools/presets/decimal_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kiv::presets {

bool ParsePlainDecimal(const std::string& text, double* value) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t body = i;
  int digits = 0, points = 0;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (text[i] == '.') {
      ++points;
    } else {
      return false;
    }
  }
  if (digits == 0 || points > 1) return false;
  double parsed = 0.0;
  // from_chars reads the C locale's point whatever the process's locale is.
  const char* first = text.data() + body;
  const char* last = text.data() + text.size();
  const auto [end, code] = std::from_chars(first, last, parsed, std::chars_format::fixed);
  if (code != std::errc() || end != last || !std::isfinite(parsed)) return false;
  *value = body > 0 && text[0] == '-' ? -parsed : parsed;
  return true;
}

std::string FormatFloat(float value) {
  // Plain decimals only, as the presets and the command line take them; a float
  // needs at most 45 decimals (its smallest values) to read back exactly.
  for (int decimals = 0; decimals < 60; ++decimals) {
    const std::string text = FormatDecimal(static_cast<double>(value), decimals);
    if (std::strtof(text.c_str(), nullptr) == value) return text;
  }
  return FormatDecimal(static_cast<double>(value), 60);
}

std::string FormatDouble(double value) {
  for (int decimals = 0; decimals < 340; ++decimals) {
    const std::string text = FormatDecimal(value, decimals);
    if (std::strtod(text.c_str(), nullptr) == value) return text;
  }
  return FormatDecimal(value, 340);
}

std::string FormatDecimal(double value, int decimals) {
  char text[720];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string result = text;
  if (result.find('.') != std::string::npos) {
    while (result.back() == '0') result.pop_back();
    if (result.back() == '.') result.pop_back();
  }
  if (result == "-0") result = "0";
  return result;
}

}  // namespace kiv::presets
