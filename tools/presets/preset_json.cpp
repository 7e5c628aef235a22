/*
 * Reads preset JSON into a Preset and writes a preset back as JSON. ParsePreset runs a
 * PresetReader, whose ParseJson drives nlohmann's parser through a TrackingIterator. In the
 * parser's callback, the furthest byte read so far gives the line of each first- and second-level
 * key, which KeyLines stores as "/section" or "section/key", and every later message is placed by
 * those lines. Read then rejects keys given twice and unknown sections, and hands each known
 * section to its reader. ResolvePreset checks the parsed parameters against a plug-in table, and
 * FormatPreset builds an ordered_json whose sections keep the order they are written in.
 */
#include "tools/presets/preset_json.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tools/presets/codec_names.h"
#include "tools/presets/decimal_text.h"

namespace kiv::presets {
namespace {

// Keeps the file's order when a preset is written back.
using Json = nlohmann::ordered_json;

// Walks the text for the JSON parser and remembers how far it has read, so that
// the line of each key is known when the parser reports the key. nlohmann's
// values carry no positions of their own.
class TrackingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // furthest_ points at one variable shared by every copy; the parser copies iterators freely, so
  // whichever copy advances records how far reading got.
  TrackingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
  reference operator*() const { return *at_; }
  TrackingIterator& operator++() {
    ++at_;
    // Only ever moves forward, so a copy that lags behind cannot pull the mark back.
    if (at_ > *furthest_) *furthest_ = at_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++*this;
    return before;
  }
  // Equality compares positions only, which is what the parser's end test needs.
  bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const TrackingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char** furthest_;
};

int LineAt(const std::string& text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// Where each key of the two levels a preset has was written: "/parameters" and
// "parameters/Strips".
struct KeyLines {
  std::map<std::string, int> lines;
  std::string duplicate;  // the first key given twice, as "section/key"
  int duplicateLine = 0;

  int Of(const std::string& path) const {
    const auto found = lines.find(path);
    return found == lines.end() ? 1 : found->second;
  }
};

// nlohmann's message without its "[json.exception...] parse error at line 3,
// column 5: " prefix: the line is given our way.
std::string ParseErrorReason(const std::string& what) {
  // Drops everything up to the ": " after "column ", or failing that up to the first "] ", leaving
  // only the parser's own wording.
  const std::size_t column = what.find("column ");
  if (column != std::string::npos) {
    const std::size_t colon = what.find(": ", column);
    if (colon != std::string::npos) return what.substr(colon + 2);
  }
  const std::size_t bracket = what.find("] ");
  return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

class PresetReader {
 public:
  PresetReader(const std::string& text, const std::string& origin) : text_(text), origin_(origin) {}

  bool Read(Preset* preset, std::string* error) {
    Json root;
    if (!ParseJson(&root, error)) return false;
    // Checked before the root's shape. The text after the slash is the bare key: "/parameters"
    // gives "parameters", "parameters/Strips" gives "Strips".
    if (!keys_.duplicate.empty()) {
      const std::size_t slash = keys_.duplicate.find('/');
      return Fail(keys_.duplicateLine, "'" + keys_.duplicate.substr(slash + 1) + "' is given twice",
                  error);
    }
    if (!root.is_object()) {
      return Fail(1, "a preset is a JSON object such as {\"parameters\": {\"Strips\": 6}}", error);
    }
    Preset result;
    result.origin = origin_;
    // ordered_json yields the keys in file order, so the first failing key is the first one in the
    // file.
    for (const auto& [key, value] : root.items()) {
      // Top-level keys are stored with an empty section, hence the leading slash alone.
      const int line = keys_.Of("/" + key);
      if (key == "description") {
        if (!value.is_string()) return Fail(line, "\"description\" must be text", error);
        result.description = value.get<std::string>();
      } else if (key == "parameters") {
        if (!ReadParameters(value, line, &result.parameters, error)) return false;
      } else if (key == "keys") {
        if (!ReadKeys(value, line, &result.keys, error)) return false;
      } else if (key == "render") {
        if (!ReadRender(value, line, &result.render, error)) return false;
      } else {
        return Fail(line,
                    "unknown key '" + key +
                        "'; a preset holds \"description\", \"parameters\", \"keys\" and "
                        "\"render\"",
                    error);
      }
    }
    *preset = std::move(result);
    return true;
  }

 private:
  // Messages read "ORIGIN:LINE: reason", with the origin being a path or a look's file.
  bool Fail(int line, const std::string& reason, std::string* error) const {
    *error = origin_ + ":" + std::to_string(line) + ": " + reason;
    return false;
  }

  bool ParseJson(Json* root, std::string* error) {
    const char* furthest = text_.data();
    std::string section;
    // Depth 1 is a key of the root, depth 2 a key inside a section; deeper keys are ignored.
    // `section` keeps the latest top-level key, which encloses any depth-2 key reported after it.
    // The line comes from the furthest byte consumed when the key is reported.
    auto onEvent = [&](int depth, Json::parse_event_t event, Json& parsed) {
      if (event != Json::parse_event_t::key || depth > 2) return true;
      const std::string key = parsed.get<std::string>();
      const std::string path = (depth == 1 ? "" : section) + "/" + key;
      if (depth == 1) section = key;
      const int line = LineAt(text_, static_cast<std::size_t>(furthest - text_.data()));
      // emplace fails only for a path already seen, and only the first such path is kept. Paths
      // include their section, so "Mix" under both "parameters" and "keys" is no duplicate.
      if (!keys_.lines.emplace(path, line).second && keys_.duplicate.empty()) {
        keys_.duplicate = path;
        keys_.duplicateLine = line;
      }
      return true;
    };
    // Both ends share the same mark; the end iterator never advances, so only the parser's reading
    // moves it.
    const TrackingIterator first(text_.data(), &furthest);
    const TrackingIterator last(text_.data() + text_.size(), &furthest);
    try {
      *root = Json::parse(first, last, onEvent);
    } catch (const Json::parse_error& failure) {
      // parse_error carries a byte count, which LocateJsonError turns into a line and column.
      const JsonSyntaxError located = LocateJsonError(text_, failure.byte, failure.what());
      return Fail(located.line, "bad JSON: " + located.reason, error);
    } catch (const Json::exception& failure) {
      // Numbers beyond a double's range ("1e999").
      return Fail(LineAt(text_, static_cast<std::size_t>(furthest - text_.data())),
                  "bad JSON: " + ParseErrorReason(failure.what()), error);
    }
    return true;
  }

  bool ReadParameters(const Json& object, int line, std::vector<PresetParameter>* parameters,
                      std::string* error) {
    if (!object.is_object()) {
      return Fail(line, "\"parameters\" must be an object of NAME: value", error);
    }
    for (const auto& [name, value] : object.items()) {
      PresetParameter parameter;
      parameter.name = name;
      parameter.line = keys_.Of("parameters/" + name);
      if (value.is_number()) {
        parameter.isNumber = true;
        parameter.number = value.get<double>();
      } else if (value.is_string()) {
        parameter.text = value.get<std::string>();
      } else {
        // Arrays, objects, booleans and null are refused; dump() shows the value as JSON in the
        // message.
        return Fail(parameter.line,
                    "bad value " + value.dump() + " for '" + name +
                        "': give a number, or for an option its label",
                    error);
      }
      parameters->push_back(std::move(parameter));
    }
    return true;
  }

  // "keys": {"Debris": "0:0:smooth, 2:1"}, each parameter's keys as --key takes them.
  bool ReadKeys(const Json& object, int line, std::vector<ParameterKeys>* keys,
                std::string* error) {
    if (!object.is_object()) {
      return Fail(line, "\"keys\" must be an object of NAME: \"TIME:VALUE, ...\"", error);
    }
    for (const auto& [name, value] : object.items()) {
      ParameterKeys parameter;
      parameter.name = name;
      parameter.origin = origin_;
      parameter.line = keys_.Of("keys/" + name);
      if (!value.is_string()) {
        return Fail(parameter.line,
                    "bad keys " + value.dump() + " for '" + name +
                        "': give them as text, such as \"0:0:smooth, 2:1\"",
                    error);
      }
      std::string problem;
      // The text goes through ParseKeyList, the reader --key uses, and its message gets this key's
      // line in front.
      if (!ParseKeyList(value.get<std::string>(), &parameter.keys, &problem)) {
        return Fail(parameter.line, problem, error);
      }
      keys->push_back(std::move(parameter));
    }
    return true;
  }

  // A number setting of the "render" object, checked by `accept`.
  template <typename Accept>
  bool Number(const Json& value, int line, const std::string& key, const char* rule, Accept accept,
              std::optional<double>* setting, std::string* error) {
    // An integer in the JSON passes too, as get<double>() converts it; the same rule text serves a
    // wrong type and a refused value.
    if (!value.is_number() || !accept(value.get<double>())) {
      return Fail(line, "bad \"" + key + "\" " + value.dump() + ": " + rule, error);
    }
    *setting = value.get<double>();
    return true;
  }

  bool Text(const Json& value, int line, const std::string& key, const char* rule,
            std::string* text, std::string* error) {
    if (!value.is_string()) {
      return Fail(line, "bad \"" + key + "\" " + value.dump() + ": " + rule, error);
    }
    *text = value.get<std::string>();
    return true;
  }

  bool ReadRender(const Json& object, int line, RenderSettings* render, std::string* error) {
    if (!object.is_object()) {
      return Fail(line, "\"render\" must be an object of render settings", error);
    }
    for (const auto& [key, value] : object.items()) {
      const int at = keys_.Of("render/" + key);
      // Gives refusals in the render section the same "bad \"KEY\" VALUE: rule" shape that Number
      // and Text use.
      auto bad = [&](const char* rule) {
        return Fail(at, "bad \"" + key + "\" " + value.dump() + ": " + rule, error);
      };
      std::string text;
      if (key == "size") {
        constexpr const char* kRule = "use \"WIDTHxHEIGHT\" such as \"1280x720\", each 1 to 16384";
        if (!Text(value, at, key, kRule, &text, error)) return false;
        // The optional is engaged before parsing; on failure Read drops the whole Preset under
        // construction, so the half-filled setting never leaves the reader.
        if (!ParseFrameSize(text, &render->size.emplace())) return bad(kRule);
      } else if (key == "fps") {
        constexpr const char* kRule =
            "use a rate above 0 and up to 1000 such as 25, \"29.97\" or "
            "\"30000/1001\"";
        // A JSON number is turned back into its text, 25 as "25" and 29.97 as "29.97", so both
        // forms pass through ParseFrameRate.
        if (value.is_number()) {
          text = value.dump();
        } else if (!Text(value, at, key, kRule, &text, error)) {
          return false;
        }
        if (!ParseFrameRate(text, &render->fps.emplace())) return bad(kRule);
      } else if (key == "bpm") {
        if (!Number(
                value, at, key, "use a tempo above 0 and up to 1000",
                [](double v) { return v > 0.0 && v <= kMaxBpm; }, &render->bpm, error))
          return false;
      } else if (key == "background") {
        constexpr const char* kRule =
            "use \"#RRGGBB\" or black, white, grey, red, green, blue, magenta";
        if (!Text(value, at, key, kRule, &text, error)) return false;
        if (!ParseColour(text, &render->background.emplace())) return bad(kRule);
      } else if (key == "codec") {
        // One codec name, or a list of them, one per container.
        const std::string rule =
            "use a codec name or a list of them, one per container: " + CodecList();
        // A single value is wrapped in an array so that one loop handles both forms.
        const Json names = value.is_array() ? value : Json::array({value});
        std::vector<std::string> containers;
        for (const Json& name : names) {
          const CodecName* codec = name.is_string() ? FindCodec(name.get<std::string>()) : nullptr;
          if (codec == nullptr) return bad(rule.c_str());
          // Each container may take one codec only: a second codec for a container already named
          // fails here.
          for (const std::string& container : containers) {
            if (container == codec->container) {
              return Fail(at, "\"codec\" names two codecs for " + container + " files", error);
            }
          }
          containers.push_back(codec->container);
          render->codecs.push_back(codec->name);
        }
        // An empty array passes the loop untouched, so it is refused here.
        if (names.empty()) return bad(rule.c_str());
      } else if (key == "crf") {
        // is_number_integer refuses 23.0 and "23"; the range is checked on the 64-bit value before
        // the cast to int.
        if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
            value.get<std::int64_t>() > kMaxCrf) {
          return bad("use a whole number from 0 (best) to 51 (H.264, H.265) or 63 (VP9)");
        }
        render->crf = static_cast<int>(value.get<std::int64_t>());
      } else if (key == "speed") {
        constexpr const char* kRule =
            "use ultrafast, superfast, veryfast, faster, fast, medium, slow, slower or veryslow";
        if (!Text(value, at, key, kRule, &text, error)) return false;
        // Folded before the check and stored folded, so "Slow" is kept and written back as "slow".
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!IsSpeedName(text)) return bad(kRule);
        render->speed = text;
      } else if (key == "premultiplied") {
        if (!value.is_boolean()) return bad("use true or false");
        render->premultiplied = value.get<bool>();
      } else if (key == "start") {
        if (!Number(
                value, at, key, "use seconds, 0 or more", [](double v) { return v >= 0.0; },
                &render->start, error))
          return false;
      } else if (key == "duration") {
        if (!Number(
                value, at, key, "use seconds above 0", [](double v) { return v > 0.0; },
                &render->duration, error))
          return false;
      } else if (key == "loop") {
        if (!Number(
                value, at, key, "use seconds above 0", [](double v) { return v > 0.0; },
                &render->loop, error))
          return false;
      } else if (key == "frames") {
        if (!value.is_number_integer() || value.get<std::int64_t>() < 1) {
          return bad("use a whole number of frames, 1 or more");
        }
        render->frames = value.get<std::int64_t>();
      } else {
        return Fail(
            at,
            "unknown render setting '" + key +
                "'; use size, fps, bpm, background, codec, crf, speed, premultiplied, start, "
                "duration, frames or loop",
            error);
      }
    }
    // Checked after all keys, so their order in the file does not matter; the message names the
    // line of "frames".
    if (render->frames && render->duration) {
      return Fail(keys_.Of("render/frames"), "give \"frames\" or \"duration\", not both", error);
    }
    return true;
  }

  // Held by reference: a reader must not outlive the text and origin it was given, which
  // ParsePreset meets by using it as a temporary.
  const std::string& text_;
  const std::string& origin_;
  KeyLines keys_;
};

// Whole numbers are written without a point ("4", not "4.0").
Json NumberJson(double value) {
  // Below 9e15 every whole double is exact and fits an int64, so 4.0 is written 4 while 0.5 and
  // 1e16 stay doubles.
  if (value == std::floor(value) && std::fabs(value) < 9.0e15) {
    return Json(static_cast<std::int64_t>(value));
  }
  return Json(value);
}

}  // namespace

JsonSyntaxError LocateJsonError(const std::string& text, std::size_t byte,
                                const std::string& what) {
  // nlohmann counts from 1 the bytes it read, the faulty one last.
  const std::size_t offset = std::min(byte > 0 ? byte - 1 : 0, text.size());
  std::size_t lineStart = 0;
  if (offset > 0) {
    const std::size_t newline = text.rfind('\n', offset - 1);
    if (newline != std::string::npos) lineStart = newline + 1;
  }
  JsonSyntaxError located;
  located.line = LineAt(text, offset);
  located.column = static_cast<int>(offset - lineStart) + 1;
  located.reason = ParseErrorReason(what);
  return located;
}

bool ParsePreset(const std::string& text, const std::string& origin, Preset* preset,
                 std::string* error) {
  return PresetReader(text, origin).Read(preset, error);
}

bool ReadPresetFile(const std::string& path, Preset* preset, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot read preset '" + path + "': " + std::strerror(errno);
    return false;
  }
  std::ostringstream contents;
  contents << file.rdbuf();
  // bad() catches a read error after opening; an empty file is no error here and goes on to the
  // JSON parser.
  if (file.bad()) {
    *error = "cannot read preset '" + path + "'";
    return false;
  }
  return ParsePreset(contents.str(), path, preset, error);
}

bool ResolvePreset(const Preset& preset, const ParameterTable& table,
                   std::vector<ResolvedParameter>* values, std::vector<std::string>* warnings,
                   std::string* error) {
  // Keyed by the plug-in's parameter index, so a parameter given once by its name and again by
  // display name or in another case counts as set twice.
  std::map<std::uint32_t, int> setOnLine;
  std::vector<ResolvedParameter> resolved;
  for (const PresetParameter& parameter : preset.parameters) {
    const std::string where = preset.origin + ":" + std::to_string(parameter.line) + ": ";
    const int found = FindParameter(table, parameter.name);
    if (found < 0) {
      *error = where + "unknown parameter '" + parameter.name + "' (--list-params shows them all)";
      return false;
    }
    const host::ParameterInfo& info = table[static_cast<std::size_t>(found)];
    const auto [earlier, fresh] = setOnLine.emplace(info.index, parameter.line);
    if (!fresh) {
      *error = where + DisplayNameOf(info) + " is already set on line " +
               std::to_string(earlier->second);
      return false;
    }
    ParameterValue value;
    std::string problem;
    const bool ok = parameter.isNumber ? ValueFromNumber(info, parameter.number, &value, &problem)
                                       : ValueFromText(info, parameter.text, &value, &problem);
    if (!ok) {
      *error = where + problem;
      return false;
    }
    // Warnings do not stop resolving; each carries its place in the file.
    if (!value.warning.empty()) warnings->push_back(where + value.warning);
    resolved.push_back({info.index, value.value});
  }
  *values = std::move(resolved);
  return true;
}

std::string FormatPreset(const ParameterTable& table, const std::vector<float>& values,
                         const RenderSettings& render, const std::string& description,
                         const std::vector<ParameterKeys>& keys) {
  Json root = Json::object();
  if (!description.empty()) root["description"] = description;
  Json parameters = Json::object();
  // values goes by table position; writing stops at the shorter of the two.
  for (std::size_t i = 0; i < table.size() && i < values.size(); ++i) {
    const host::ParameterInfo& info = table[i];
    const float value = values[i];
    if (info.type == ffgl::kTypeOption && value >= 0.0f && value == std::floor(value) &&
        value < static_cast<float>(info.labels.size())) {
      parameters[info.name] = info.labels[static_cast<std::size_t>(value)];
    } else {
      // The float's shortest decimal, so 0.8f is written 0.8 and reads back the same.
      double number = 0.0;
      ParsePlainDecimal(FormatFloat(value), &number);
      parameters[info.name] = NumberJson(number);
    }
  }
  root["parameters"] = std::move(parameters);
  if (!keys.empty()) {
    Json section = Json::object();
    for (const ParameterKeys& parameter : keys) {
      // A name the table knows is written as the parameter's name, so a display name or another
      // case in the keys becomes the name; an unknown name is written as given.
      const int position = FindParameter(table, parameter.name);
      const std::string name =
          position >= 0 ? table[static_cast<std::size_t>(position)].name : parameter.name;
      section[name] = FormatKeyList(parameter.keys);
    }
    root["keys"] = std::move(section);
  }
  Json settings = Json::object();
  if (render.size) settings["size"] = FormatFrameSize(*render.size);
  if (render.fps) settings["fps"] = FormatFrameRate(*render.fps);
  if (render.bpm) settings["bpm"] = NumberJson(*render.bpm);
  if (render.background) settings["background"] = FormatColour(*render.background);
  // One codec is written as a string and several as an array, the two forms the reader accepts.
  if (render.codecs.size() == 1) settings["codec"] = render.codecs.front();
  if (render.codecs.size() > 1) settings["codec"] = render.codecs;
  if (render.crf) settings["crf"] = *render.crf;
  if (render.speed) settings["speed"] = *render.speed;
  if (render.premultiplied) settings["premultiplied"] = *render.premultiplied;
  if (render.start) settings["start"] = NumberJson(*render.start);
  if (render.duration) settings["duration"] = NumberJson(*render.duration);
  if (render.frames) settings["frames"] = *render.frames;
  if (render.loop) settings["loop"] = NumberJson(*render.loop);
  // Render settings that are all unset leave out the "render" section.
  if (!settings.empty()) root["render"] = std::move(settings);
  // Two-space indent and a final newline.
  return root.dump(2) + "\n";
}

}  // namespace kiv::presets
