/*
 * Parses keyframe text, such as "2:0.5" or "4b:1:smooth", into key lists and writes lists back in
 * a form that parses again. It resolves a parameter's keys against the parameter table into a
 * track of seconds and values, and evaluates a track at any time. ParseKeyAssignment and
 * ParseKeyList check only the text. ResolveKeys then checks names, ranges, options and time order
 * before ValueAt may be used, so ValueAt can count on a non-empty track whose key times strictly
 * rise.
 */
#include "tools/presets/keyframes.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "tools/presets/decimal_text.h"

namespace kiv::presets {
namespace {

constexpr const char* kKeyForm =
    "use TIME:VALUE[:linear|smooth|hold], such as 2:0.5 or 4b:1:smooth";

std::string Trim(const std::string& text) {
  // Trims whitespace from both ends; an all-space text gives an empty string.
  std::size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

// On an unknown word `interpolation` is left as it was and false is answered.
bool InterpolationFromWord(const std::string& word, Interpolation* interpolation) {
  if (word == "linear") {
    *interpolation = Interpolation::kLinear;
  } else if (word == "smooth") {
    *interpolation = Interpolation::kSmooth;
  } else if (word == "hold") {
    *interpolation = Interpolation::kHold;
  } else {
    return false;
  }
  return true;
}

const char* WordOf(Interpolation interpolation) {
  switch (interpolation) {
    case Interpolation::kSmooth:
      return "smooth";
    case Interpolation::kHold:
      return "hold";
    case Interpolation::kLinear:
      break;
  }
  return "linear";
}

// Letters only and at least one, so "0.5" or "Leaf Paper" is no word.
bool IsWord(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
  });
}

bool ParseKey(const std::string& written, KeyText* key, std::string* error) {
  const std::string text = Trim(written);
  // Only the first colon ends the time; any later colons stay in the value part.
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    *error = "bad key '" + text + "': " + kKeyForm;
    return false;
  }
  KeyText result;
  std::string time = Trim(text.substr(0, colon));
  // A trailing b or B marks beats: "4b" is four beats, turned into seconds later in ResolveKeys.
  if (!time.empty() && (time.back() == 'b' || time.back() == 'B')) {
    result.beats = true;
    time.pop_back();
  }
  // Times are plain decimals of zero or more; "1e3", "-1" or an empty time is refused.
  if (!ParsePlainDecimal(time, &result.time) || result.time < 0.0) {
    *error = "bad time in key '" + text + "': give seconds (2.5) or beats (4b), 0 or more";
    return false;
  }
  result.value = Trim(text.substr(colon + 1));
  // A last field that is a word names the interpolation, unless the whole rest is
  // a label: "0:Leaf Paper" has no interpolation, "0:0.5:smooth" has.
  const std::size_t last = result.value.rfind(':');
  if (last != std::string::npos) {
    const std::string word = Trim(result.value.substr(last + 1));
    const std::string before = Trim(result.value.substr(0, last));
    double number = 0.0;
    // "0:0.5:smooth" leaves value "0.5" with smooth given. "0:0.5:smoth" is refused because its
    // last field is a word after a number. "0:a:b" keeps the value "a:b", since "a" is no number.
    if (InterpolationFromWord(word, &result.interpolation)) {
      result.interpolationGiven = true;
      result.value = before;
    } else if (IsWord(word) && ParsePlainDecimal(before, &number)) {
      *error =
          "unknown interpolation '" + word + "' in key '" + text + "': use linear, smooth or hold";
      return false;
    }
  }
  // A key with nothing after its colon, or with only an interpolation word there, is refused.
  if (result.value.empty()) {
    *error = "bad key '" + text + "': " + kKeyForm;
    return false;
  }
  *key = std::move(result);
  return true;
}

// After the last key the value holds, so an interpolation written there would do
// nothing; most likely it was meant for the way into that key.
std::string LastKeyInterpolationError(std::vector<KeyText> keys) {
  KeyText& last = keys.back();
  // The key is written before its flag is cleared, so the message shows it with its interpolation
  // word.
  const std::string written = FormatKeyList({last});
  last.interpolationGiven = false;
  std::string message = "':" + std::string(WordOf(last.interpolation)) + "' on the last key (" +
                        written +
                        ") does nothing: an interpolation shapes the way from its key to the next";
  // When the key before has no interpolation of its own, the word is moved to it in this local
  // copy to spell the suggested list. "0:0,2:1:smooth" suggests "0:0:smooth, 2:1".
  if (keys.size() > 1 && !keys[keys.size() - 2].interpolationGiven) {
    KeyText& before = keys[keys.size() - 2];
    before.interpolation = last.interpolation;
    before.interpolationGiven = true;
    return message + "; to shape the way into " + FormatKeyList({last}) +
           ", put it on the key before: " + FormatKeyList(keys);
  }
  return message + "; leave it out";
}

}  // namespace

// Splits on every comma and parses each piece as one key, so labels cannot hold commas. An empty
// text, an empty piece or a trailing comma fails in ParseKey.
bool ParseKeyList(const std::string& text, std::vector<KeyText>* keys, std::string* error) {
  std::vector<KeyText> result;
  std::size_t from = 0;
  // The condition is <= so that the piece after the last comma is parsed too; the loop runs at
  // least once, so `result` is never empty below.
  while (from <= text.size()) {
    std::size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    KeyText key;
    if (!ParseKey(text.substr(from, comma - from), &key, error)) return false;
    result.push_back(std::move(key));
    from = comma + 1;
  }
  // A list whose last key names an interpolation is refused as a whole, and `keys` is left
  // untouched.
  if (result.back().interpolationGiven) {
    *error = LastKeyInterpolationError(result);
    return false;
  }
  *keys = std::move(result);
  return true;
}

bool ParseKeyAssignment(const std::string& text, ParameterKeys* keys, std::string* error) {
  // Only the first '=' splits, so the key list may itself hold '=' characters; an empty name
  // before it is refused.
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) {
    *error = "bad --key '" + text + "': use NAME=TIME:VALUE,TIME:VALUE such as Debris=0:0,2:1";
    return false;
  }
  ParameterKeys result;
  result.name = Trim(text.substr(0, equals));
  // Keys from the command line get origin "--key"; ResolveKeys uses origin and line in its
  // messages only when the line is above zero.
  result.origin = "--key";
  std::string problem;
  if (!ParseKeyList(text.substr(equals + 1), &result.keys, &problem)) {
    *error = "bad --key '" + text + "': " + problem;
    return false;
  }
  *keys = std::move(result);
  return true;
}

std::string FormatKeyList(const std::vector<KeyText>& keys) {
  std::string text;
  for (const KeyText& key : keys) {
    if (!text.empty()) text += ", ";
    // Times are written by FormatDouble and the b suffix, and pieces are joined with ", ", which
    // ParseKeyList reads back because each piece is trimmed.
    text += FormatDouble(key.time) + (key.beats ? "b" : "") + ":" + key.value;
    if (key.interpolationGiven) text += std::string(":") + WordOf(key.interpolation);
  }
  return text;
}

bool ResolveKeys(const ParameterKeys& keys, const ParameterTable& table, double bpm, Track* track,
                 std::string* error) {
  // Messages start with "origin:line: " for keys read from a file line, and otherwise name the
  // --key's parameter.
  const std::string where = keys.line > 0 ? keys.origin + ":" + std::to_string(keys.line) + ": "
                                          : "bad --key for '" + keys.name + "': ";
  const int position = FindParameter(table, keys.name);
  if (position < 0) {
    *error = where + "unknown parameter '" + keys.name + "' (--list-params shows them all)";
    return false;
  }
  const host::ParameterInfo& info = table[static_cast<std::size_t>(position)];
  if (keys.keys.empty()) {
    *error = where + "no keys for " + DisplayNameOf(info);
    return false;
  }
  Track result;
  result.index = info.index;
  result.position = position;
  for (const KeyText& text : keys.keys) {
    ParameterValue value;
    std::string problem;
    // Each key's text is read the way a --set value is, so options take their labels.
    if (!ValueFromText(info, text.value, &value, &problem)) {
      *error = where + problem;
      return false;
    }
    // A host's automation stays inside the range; so do keys.
    if (!value.warning.empty()) {
      *error =
          where + "key at " + FormatDouble(text.time) + (text.beats ? "b" : " s") + ": " +
          DisplayNameOf(info) + " = " + text.value +
          (info.type == ffgl::kTypeOption ? " is not one of its options"
                                          : " is outside its range " + FormatFloat(info.minimum) +
                                                " .. " + FormatFloat(info.maximum));
      return false;
    }
    // Only an explicit non-hold word on an option parameter is refused; a missing word or "hold"
    // passes.
    if (info.type == ffgl::kTypeOption && text.interpolationGiven &&
        text.interpolation != Interpolation::kHold) {
      *error = where + "':" + WordOf(text.interpolation) + "' on the key " + FormatKeyList({text}) +
               " does nothing: " + DisplayNameOf(info) +
               " takes labels, and each holds until the next key; leave it out";
      return false;
    }
    Key key;
    // Beats become seconds at `bpm`: 4b at 120 bpm is 4 x 60 / 120 = 2 s.
    key.seconds = text.beats ? text.time * 60.0 / bpm : text.time;
    key.value = value.value;
    // An option has no values between its labels.
    key.interpolation = info.type == ffgl::kTypeOption ? Interpolation::kHold : text.interpolation;
    // Each key must be strictly later than the one before; equal times fail, and so does a time
    // that compares false, such as NaN.
    if (!result.keys.empty() && !(key.seconds > result.keys.back().seconds)) {
      *error = where + "the keys of " + DisplayNameOf(info) +
               " are not in order of time: give each key later than the one before (" +
               FormatKeyList(keys.keys) + ")";
      return false;
    }
    result.keys.push_back(key);
  }
  *track = std::move(result);
  return true;
}

float ValueAt(const Track& track, double seconds) {
  const std::vector<Key>& keys = track.keys;
  // Times before the first key or after the last clamp to that key's value.
  if (seconds <= keys.front().seconds) return keys.front().value;
  if (seconds >= keys.back().seconds) return keys.back().value;
  // The last key at or before `seconds`; the one after it exists.
  const auto next = std::upper_bound(keys.begin(), keys.end(), seconds,
                                     [](double t, const Key& key) { return t < key.seconds; });
  const Key& from = *(next - 1);
  const Key& to = *next;
  // u lies strictly between 0 and 1 here, and key times strictly rise, so the division never
  // divides by zero.
  const double u = (seconds - from.seconds) / (to.seconds - from.seconds);
  // The earlier key's interpolation shapes the way to the next one.
  switch (from.interpolation) {
    case Interpolation::kHold:
      return from.value;
    case Interpolation::kSmooth: {
      // Smoothstep eases in and out: u = 0.25 gives 0.15625 and u = 0.5 gives 0.5.
      const double eased = u * u * (3.0 - 2.0 * u);
      return static_cast<float>(from.value + (static_cast<double>(to.value) - from.value) * eased);
    }
    case Interpolation::kLinear:
      break;
  }
  // Linear: keys 0 at 0 s and 1 at 2 s give 0.25 at 0.5 s.
  return static_cast<float>(from.value + (static_cast<double>(to.value) - from.value) * u);
}

}  // namespace kiv::presets
