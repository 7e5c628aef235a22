#include "tools/render/sequence_pattern.h"

#include <cctype>
#include <cstdio>

namespace kiv::render {

bool HasSequenceConversion(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

bool ParseSequencePattern(const std::string& text, SequencePattern* pattern, std::string* error) {
  SequencePattern result;
  std::string* side = &result.prefix;
  int conversions = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      side->push_back(text[i]);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      side->push_back('%');
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool zeros = false;
    if (j < text.size() && text[j] == '0') {
      zeros = true;
      ++j;
    }
    int width = 0;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && width < 100) {
      width = width * 10 + (text[j] - '0');
      ++j;
    }
    if (j >= text.size() || text[j] != 'd' || width > 18) {
      *error =
          "bad frame pattern '" + text + "': use %d or %0Nd (such as %04d) for the frame number";
      return false;
    }
    if (++conversions > 1) {
      *error = "bad frame pattern '" + text + "': it has more than one frame number";
      return false;
    }
    result.width = width;
    result.zeros = zeros;
    side = &result.suffix;
    i = j;
  }
  if (conversions == 0) {
    *error = "'" + text + "' is not a frame pattern: it has no %d";
    return false;
  }
  *pattern = std::move(result);
  return true;
}

std::string FormatSequencePath(const SequencePattern& pattern, std::int64_t number) {
  char digits[64];
  std::snprintf(digits, sizeof digits, pattern.zeros ? "%0*lld" : "%*lld", pattern.width,
                static_cast<long long>(number));
  return pattern.prefix + digits + pattern.suffix;
}

SequenceRange FindSequence(const SequencePattern& pattern,
                           const std::function<bool(const std::string&)>& exists) {
  SequenceRange range;
  for (std::int64_t n = 0; n <= kFirstSearch; ++n) {
    if (!exists(FormatSequencePath(pattern, n))) continue;
    range.first = n;
    while (exists(FormatSequencePath(pattern, n))) ++n;
    range.count = n - range.first;
    break;
  }
  return range;
}

}  // namespace kiv::render
