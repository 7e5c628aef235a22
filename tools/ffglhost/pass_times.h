#pragma once
// The plug-in's pass timer, read from its standard error: with "FX_PASS_TIMES" set when the
// library loads it prints, every 30 frames, one line
//   passes ms: stab 0.123 fields 4.567 hist ... debris 0.000
// of stage names, each followed by the stage's average GPU milliseconds.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::host {

struct PassTimes {
  // In the order printed.
  std::vector<std::pair<std::string, double>> stages;

  // The stage's milliseconds; nothing when the line has no such stage.
  std::optional<double> Of(std::string_view stage) const;
  double Total() const;
};

// One pass-timer line (without or with its line feed); nothing for any other text.
std::optional<PassTimes> ParsePassTimesLine(std::string_view line);

// Every pass-timer line of `text`, in order; other lines are skipped.
std::vector<PassTimes> ParsePassTimes(std::string_view text);

// With "FX_PASS_TIMES" set to "fields" a second line follows each of those,
//   field passes ms: input_stab 1.234 reveal_change 0.000 ... inertia 0.000
// of each field pass's average milliseconds: read the same way.
std::optional<PassTimes> ParseFieldPassTimesLine(std::string_view line);
std::vector<PassTimes> ParseFieldPassTimes(std::string_view text);

}  // namespace kiv::host
