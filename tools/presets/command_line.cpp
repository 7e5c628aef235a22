/*
 * Turns a parameter table, its current values, keyframe tracks and render settings into kiv-render
 * options, then joins them into one POSIX shell line. Parameters with keys get a --key instead of
 * a --set, and values equal to their defaults are left out. Render settings follow in a fixed
 * order. ShellCommand quotes only the arguments that need it.
 */
#include "tools/presets/command_line.h"

#include "tools/presets/decimal_text.h"
#include "tools/presets/keyframes.h"

namespace kiv::presets {
namespace {

bool NeedsQuotes(const std::string& text) {
  // An empty argument must be quoted, or the shell would drop it.
  if (text.empty()) return true;
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '/' || c == '=' || c == ':' ||
                       c == ',' || c == '+';
    // Any character outside the plain set (spaces, quotes, shell metacharacters, non-ASCII bytes)
    // forces quoting.
    if (!plain) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> RenderArguments(const ParameterTable& table,
                                         const std::vector<float>& values,
                                         const RenderSettings& render,
                                         const std::vector<ParameterKeys>& keys) {
  std::vector<std::string> arguments;
  // Parameters that `keys` move are marked by table position; keys naming no parameter mark
  // nothing.
  std::vector<bool> moving(table.size(), false);
  for (const ParameterKeys& parameter : keys) {
    const int position = FindParameter(table, parameter.name);
    if (position >= 0) moving[static_cast<std::size_t>(position)] = true;
  }
  // Only positions present in both the table and `values` are visited, so a shorter `values` just
  // ends the --set list early.
  for (std::size_t i = 0; i < table.size() && i < values.size(); ++i) {
    // The comparison with the default is exact, so a value only very close to its default still
    // gets a --set.
    if (values[i] == table[i].defaultValue || moving[i]) continue;
    arguments.push_back("--set");
    arguments.push_back(table[i].name + "=" + ValueText(table[i], values[i]));
  }
  for (const ParameterKeys& parameter : keys) {
    const int position = FindParameter(table, parameter.name);
    arguments.push_back("--key");
    arguments.push_back(
        (position >= 0 ? table[static_cast<std::size_t>(position)].name : parameter.name) + "=" +
        FormatKeyList(parameter.keys));
  }
  auto add = [&arguments](const char* option, const std::string& value) {
    arguments.push_back(option);
    arguments.push_back(value);
  };
  if (render.size) add("--size", FormatFrameSize(*render.size));
  if (render.fps) add("--fps", FormatFrameRate(*render.fps));
  if (render.bpm) add("--bpm", FormatDouble(*render.bpm));
  if (render.background) add("--background", FormatColour(*render.background));
  if (render.codec) add("--codec", *render.codec);
  // --premultiplied is a flag: it is written only when set and true, and nothing is written for
  // false.
  if (render.premultiplied && *render.premultiplied) arguments.push_back("--premultiplied");
  if (render.start) add("--start", FormatDouble(*render.start));
  if (render.duration) add("--duration", FormatDouble(*render.duration));
  if (render.frames) add("--frames", std::to_string(*render.frames));
  if (render.loop) add("--loop", FormatDouble(*render.loop));
  return arguments;
}

std::string ShellCommand(const std::vector<std::string>& arguments) {
  std::string command;
  for (const std::string& argument : arguments) {
    if (!command.empty()) command += ' ';
    if (!NeedsQuotes(argument)) {
      command += argument;
      continue;
    }
    // Inside single quotes nothing is special but the quote itself.
    command += '\'';
    // Each quote closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : argument) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += '\'';
  }
  return command;
}

}  // namespace kiv::presets
