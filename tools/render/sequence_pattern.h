#pragma once
// printf-style frame patterns for image sequences: "shot_%04d.png".
#include <cstdint>
#include <functional>
#include <string>

namespace kiv::render {

// One integer conversion "%d", "%Nd" or "%0Nd"; "%%" stands for a percent sign.
struct SequencePattern {
  std::string prefix;
  std::string suffix;
  int width = 0;       // minimum number of digits
  bool zeros = false;  // pad with zeros rather than spaces
};

// True when `text` holds a '%' that is not part of "%%", that is when it is
// meant as a pattern (a well-formed one or not).
bool HasSequenceConversion(const std::string& text);

// Parses a pattern with exactly one integer conversion; false with `error` set
// for anything else.
bool ParseSequencePattern(const std::string& text, SequencePattern* pattern, std::string* error);

std::string FormatSequencePath(const SequencePattern& pattern, std::int64_t number);

struct SequenceRange {
  std::int64_t first = 0;
  std::int64_t count = 0;  // 0: no file found
};

// The run of consecutive existing files: the first number among 0..kFirstSearch
// that exists, and how many follow it without a gap.
inline constexpr std::int64_t kFirstSearch = 9999;
SequenceRange FindSequence(const SequencePattern& pattern,
                           const std::function<bool(const std::string&)>& exists);

}  // namespace kiv::render
