#pragma once
// printf-style frame patterns for image sequences: "shot_%04d.png".
#include <cstdint>
#include <string>
#include <vector>

namespace kiv::render {

// One integer conversion "%d", "%Nd" or "%0Nd"; "%%" stands for a percent sign,
// and so does a '%' that starts no conversion ("100%.png").
struct SequencePattern {
  std::string prefix;
  std::string suffix;
  int width = 0;       // minimum number of digits
  bool zeros = false;  // pad with zeros rather than spaces
};

// True when `text` holds a '%' that starts a conversion: one followed by flags
// or digits, or by a letter ("%04d", "%s"). Such a text is meant as a pattern,
// a well-formed one or not.
bool HasSequenceConversion(const std::string& text);

// Parses a pattern with exactly one integer conversion; false with `error` set
// for anything else.
bool ParseSequencePattern(const std::string& text, SequencePattern* pattern, std::string* error);

std::string FormatSequencePath(const SequencePattern& pattern, std::int64_t number);

// The folder a pattern's files are in ("." for none), and the pattern of their
// names. False when the frame number is not in the file name ("f_%02d/a.png").
bool SplitSequenceFolder(const SequencePattern& pattern, std::string* folder,
                         SequencePattern* names);

// Numbers first .. last, all without a file.
struct SequenceGap {
  std::int64_t first = 0;
  std::int64_t last = 0;
};

struct SequenceRange {
  std::int64_t first = 0;
  std::int64_t count = 0;         // last - first + 1; 0: no file matches
  std::vector<SequenceGap> gaps;  // in order
};

// The numbered files among `fileNames` (names in the pattern's folder) that
// `names` formats exactly: from the lowest number to the highest, with the gaps.
SequenceRange FindSequence(const SequencePattern& names, const std::vector<std::string>& fileNames);

}  // namespace kiv::render
