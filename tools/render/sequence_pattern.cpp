/*
 * Parses, formats and finds printf-style frame patterns. ConversionLength is the one scanner that
 * decides which '%' starts a conversion, so HasSequenceConversion recognises a pattern by the same
 * rule ParseSequencePattern parses it with. Parsing splits the text at its single conversion into
 * a prefix and a suffix, and FormatSequencePath rebuilds a name from them. After
 * SplitSequenceFolder moves the folder out of the prefix, FindSequence keeps only the file names
 * the pattern would write for their numbers.
 */
#include "tools/render/sequence_pattern.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kiv::render {
namespace {

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The length of the conversion the '%' at `at` starts, 0 when it stands for
// itself. Flags and digits make a conversion even without its letter, so that
// "%04.png" is caught as a broken pattern rather than taken as a name; but after
// them a word that is no d is an escaped name ("take%20two.mov").
std::size_t ConversionLength(const std::string& text, std::size_t at) {
  // Examples: "%04d" gives 4; "%s" gives 2; "%20two" gives 0, an escaped name; "%04.png" gives 3,
  // a broken conversion; "100%.png" gives 0.
  std::size_t end = at + 1;
  while (end < text.size() &&
         (text[end] == '-' || text[end] == '+' || text[end] == '#' || IsDigit(text[end]))) {
    ++end;
  }
  const bool flagged = end > at + 1;
  if (end < text.size() && IsLetter(text[end])) {
    return !flagged || text[end] == 'd' ? end + 1 - at : 0;
  }
  return flagged ? end - at : 0;
}

}  // namespace

bool HasSequenceConversion(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    // Both characters of "%%" are skipped, so the second one never starts a conversion.
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    if (ConversionLength(text, i) > 0) return true;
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
    const std::size_t length = ConversionLength(text, i);
    if (length == 0) {
      // A '%' that starts no conversion is kept as a literal character.
      side->push_back('%');
      continue;
    }
    // Only %d, %Nd and %0Nd.
    const std::string conversion = text.substr(i, length);
    // "%04d" gives zeros with width 4 and ends with j on the 'd'. "%-4d" or "%s" leave a character
    // other than 'd' at j and are rejected below.
    std::size_t j = 1;
    const bool zeros = j < conversion.size() && conversion[j] == '0';
    if (zeros) ++j;
    int width = 0;
    // Digits stop adding once width reaches 100, so a long run cannot overflow; j then stops short
    // of the 'd' and the pattern is rejected.
    while (j < conversion.size() && IsDigit(conversion[j]) && width < 100) {
      width = width * 10 + (conversion[j] - '0');
      ++j;
    }
    // Accepts only a 'd' as the last character, with at most 18 digits of width.
    if (j + 1 != conversion.size() || conversion[j] != 'd' || width > 18) {
      *error = "bad frame pattern '" + text +
               "': use %d or %0Nd (such as %04d) for the frame number, %% for a percent sign";
      return false;
    }
    if (++conversions > 1) {
      *error = "bad frame pattern '" + text + "': it has more than one frame number";
      return false;
    }
    result.width = width;
    result.zeros = zeros;
    // Literal text after the conversion goes into the suffix.
    side = &result.suffix;
    i += length - 1;
  }
  if (conversions == 0) {
    *error = "'" + text + "' is not a frame pattern: it has no %d";
    return false;
  }
  *pattern = std::move(result);
  return true;
}

std::string FormatSequencePath(const SequencePattern& pattern, std::int64_t number) {
  // The '*' takes the width from the pattern; 64 bytes hold 18 digits of padding or any 64-bit
  // number.
  char digits[64];
  std::snprintf(digits, sizeof digits, pattern.zeros ? "%0*lld" : "%*lld", pattern.width,
                static_cast<long long>(number));
  return pattern.prefix + digits + pattern.suffix;
}

bool SplitSequenceFolder(const SequencePattern& pattern, std::string* folder,
                         SequencePattern* names) {
  // A '/' after the conversion puts the frame number in a folder name.
  if (pattern.suffix.find('/') != std::string::npos) return false;
  const std::size_t slash = pattern.prefix.rfind('/');
  *names = pattern;
  if (slash == std::string::npos) {
    *folder = ".";
  } else {
    *folder = slash == 0 ? "/" : pattern.prefix.substr(0, slash);
    names->prefix = pattern.prefix.substr(slash + 1);
  }
  return true;
}

SequenceRange FindSequence(const SequencePattern& names,
                           const std::vector<std::string>& fileNames) {
  std::vector<std::int64_t> numbers;
  for (const std::string& name : fileNames) {
    // The name must be longer than prefix and suffix together, so at least one character is left
    // for the number.
    if (name.size() <= names.prefix.size() + names.suffix.size() ||
        name.compare(0, names.prefix.size(), names.prefix) != 0 ||
        name.compare(name.size() - names.suffix.size(), names.suffix.size(), names.suffix) != 0) {
      continue;
    }
    const std::string middle =
        name.substr(names.prefix.size(), name.size() - names.prefix.size() - names.suffix.size());
    const std::size_t digits = middle.find_first_not_of(' ');
    // Leading spaces are allowed because space padding writes them. A middle of only spaces is
    // skipped, and so is one of more than 18 digits, which keeps stoll in range.
    if (digits == std::string::npos || middle.size() - digits > 18) continue;
    if (!std::all_of(middle.begin() + static_cast<std::ptrdiff_t>(digits), middle.end(), IsDigit))
      continue;
    const std::int64_t number = std::stoll(middle.substr(digits));
    // Only names the pattern writes for that number: "f_7.png" is not frame 7 of f_%02d.png.
    if (FormatSequencePath(names, number) == name) numbers.push_back(number);
  }
  SequenceRange range;
  if (numbers.empty()) return range;
  std::sort(numbers.begin(), numbers.end());
  range.first = numbers.front();
  // The count spans from the lowest number to the highest, gaps included: files 1, 2 and 5 give
  // first 1, count 5 and one gap of 3 to 4.
  range.count = numbers.back() - numbers.front() + 1;
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    if (numbers[i] > numbers[i - 1] + 1) range.gaps.push_back({numbers[i - 1] + 1, numbers[i] - 1});
  }
  return range;
}

}  // namespace kiv::render
