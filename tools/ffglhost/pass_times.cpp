/*
 * Parses timing lines such as "passes ms: blur 1.2 mix 0.4", or the same after the "field passes
 * ms:" prefix, into ordered lists of stage names and milliseconds. ParseLines splits a text at
 * line feeds and keeps only the lines ParseLine accepts, so other output between them is ignored.
 * PassTimes::Of looks up one stage, and Total sums them all.
 */
#include "tools/ffglhost/pass_times.h"

#include <cstdlib>
#include <string>

namespace kiv::host {
namespace {

constexpr std::string_view kPrefix = "passes ms:";
constexpr std::string_view kFieldPrefix = "field passes ms:";

// The next word after any spaces, or an empty view at the end.
std::string_view NextWord(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::size_t end = 0;
  while (end < text.size() && text[end] != ' ') ++end;
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

// Accepts only a word strtod consumes whole: "1.5" gives 1.5, but "1.5ms" is rejected.
std::optional<double> Number(std::string_view word) {
  if (word.empty()) return std::nullopt;
  const std::string text(word);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

std::optional<PassTimes> ParseLine(std::string_view line, std::string_view prefix) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // The prefix must start the line exactly; a leading space keeps it from matching.
  if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
  line.remove_prefix(prefix.size());
  PassTimes times;
  // Words are read in pairs, name then time, so the example above gives {blur 1.2, mix 0.4}. A
  // missing or non-numeric time, or a name that is itself a number, rejects the whole line.
  for (std::string_view name = NextWord(line); !name.empty(); name = NextWord(line)) {
    const std::optional<double> ms = Number(NextWord(line));
    if (!ms || Number(name)) return std::nullopt;
    times.stages.emplace_back(std::string(name), *ms);
  }
  // A prefix with nothing after it is not a timing line.
  if (times.stages.empty()) return std::nullopt;
  return times;
}

std::vector<PassTimes> ParseLines(std::string_view text, std::string_view prefix) {
  std::vector<PassTimes> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (auto times = ParseLine(text.substr(0, end), prefix)) lines.push_back(std::move(*times));
    // The last line needs no line feed: when none is found, the rest of the text is consumed.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

}  // namespace

std::optional<double> PassTimes::Of(std::string_view stage) const {
  for (const auto& [name, ms] : stages) {
    // When a name appears twice, its first time is answered.
    if (name == stage) return ms;
  }
  return std::nullopt;
}

double PassTimes::Total() const {
  double total = 0.0;
  for (const auto& stage : stages) total += stage.second;
  return total;
}

std::optional<PassTimes> ParsePassTimesLine(std::string_view line) {
  return ParseLine(line, kPrefix);
}

std::vector<PassTimes> ParsePassTimes(std::string_view text) { return ParseLines(text, kPrefix); }

std::optional<PassTimes> ParseFieldPassTimesLine(std::string_view line) {
  return ParseLine(line, kFieldPrefix);
}

std::vector<PassTimes> ParseFieldPassTimes(std::string_view text) {
  return ParseLines(text, kFieldPrefix);
}

}  // namespace kiv::host
