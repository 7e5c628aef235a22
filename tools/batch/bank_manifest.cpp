/*
 * Turns a JSON manifest into the list of render jobs, one for each input and look or preset.
 * ReadBankManifest checks the keys first. It then expands "inputs" through ExpandInput, builds one
 * column per look or preset, and turns "render" into shared kiv-render arguments. Last, it crosses
 * every input with every column, filling the "output" pattern through FillPattern. Relative paths
 * anywhere in the manifest are taken from the manifest's own folder, and a job is rejected if its
 * output file is already claimed by an earlier job.
 */
#include "tools/batch/bank_manifest.h"

#include <glob.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "tools/presets/command_line.h"
#include "tools/presets/looks.h"
#include "tools/presets/preset_json.h"
#include "tools/render/output_format.h"
#include "tools/render/sequence_pattern.h"

namespace kiv::batch {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The files a folder input stands for: pictures and clips kiv-render reads.
bool IsMediaFile(const fs::path& path) {
  static const std::set<std::string> kExtensions = {
      ".png", ".jpg", ".jpeg", ".tif",  ".tiff", ".bmp", ".webp", ".gif", ".mov",
      ".mp4", ".m4v", ".mkv",  ".webm", ".avi",  ".mxf", ".mpg",  ".mpeg"};
  // Besides the extension check, a hidden name such as ".clip.mov" is excluded: rfind('.', 0) is 0
  // only when the name starts with a dot.
  return kExtensions.count(render::ExtensionOf(path.string())) > 0 &&
         path.filename().string().rfind('.', 0) != 0;
}

// Appends to `inputs`, so several manifest entries accumulate in order. A folder adds its media
// files, and anything else is treated as a glob pattern.
bool ExpandInput(const fs::path& folder, const std::string& text, std::vector<std::string>* inputs,
                 std::string* error) {
  const fs::path path = fs::path(text).is_absolute() ? fs::path(text) : folder / text;
  std::error_code code;
  // With an error code this never throws. A path that cannot be checked falls through to the glob
  // branch.
  if (fs::is_directory(path, code)) {
    std::vector<std::string> found;
    // Only the folder's own entries are listed, not subfolders. Entries that fail IsMediaFile are
    // dropped silently.
    for (const auto& entry : fs::directory_iterator(path, code)) {
      if (entry.is_regular_file() && IsMediaFile(entry.path())) found.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting keeps the job order the same from run to run.
    std::sort(found.begin(), found.end());
    if (found.empty()) {
      *error = "input folder '" + text + "' holds no picture or clip";
      return false;
    }
    inputs->insert(inputs->end(), found.begin(), found.end());
    return true;
  }
  glob_t matches{};
  // With flags 0 a pattern that matches nothing yields no paths. A plain existing file path
  // matches itself.
  const int status = ::glob(path.c_str(), 0, nullptr, &matches);
  std::vector<std::string> found;
  // A nonzero status (no match or a glob error) skips the loop and leaves `found` empty.
  for (std::size_t i = 0; status == 0 && i < matches.gl_pathc; ++i) {
    // Folders matched by a glob are not expanded; only regular files are kept.
    if (fs::is_regular_file(matches.gl_pathv[i], code)) found.push_back(matches.gl_pathv[i]);
  }
  ::globfree(&matches);
  if (found.empty()) {
    *error = "no input matches '" + text + "'";
    return false;
  }
  inputs->insert(inputs->end(), found.begin(), found.end());
  return true;
}

// The pattern with {input} and {look} filled in; false on any other {...}.
bool FillPattern(const std::string& pattern, const std::string& input, const std::string& look,
                 std::string* out, std::string* error) {
  std::string result;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '{') {
      result += pattern[i];
      continue;
    }
    // An unclosed '{' gives npos and so an empty name, which falls to the error. For example,
    // "{input}_{look}.mov" with "a" and "warm" gives "a_warm.mov".
    const std::size_t close = pattern.find('}', i);
    const std::string name = close == std::string::npos ? "" : pattern.substr(i + 1, close - i - 1);
    if (name == "input") {
      result += input;
    } else if (name == "look") {
      result += look;
    } else {
      *error = "bad \"output\" '" + pattern + "': it takes {input} and {look}";
      return false;
    }
    // Jumping to the '}' lets the loop's ++i resume just past it.
    i = close;
  }
  *out = result;
  return true;
}

// A string gives one item and an array of strings gives all of them. An array holding any
// non-string, or a value of any other type, gives an empty list, which callers report as an error.
std::vector<std::string> Strings(const Json& value) {
  std::vector<std::string> texts;
  if (value.is_string()) texts.push_back(value.get<std::string>());
  if (value.is_array()) {
    for (const Json& item : value) {
      if (!item.is_string()) return {};
      texts.push_back(item.get<std::string>());
    }
  }
  return texts;
}

}  // namespace

bool ReadBankManifest(const std::string& path, BankManifest* manifest, std::string* error) {
  auto fail = [&](const std::string& message) {
    *error = path + ": " + message;
    return false;
  };
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail("cannot read it");
  std::ostringstream text;
  text << file.rdbuf();
  Json root;
  try {
    root = Json::parse(text.str());
  } catch (const Json::parse_error& failure) {
    // The parse error's byte offset becomes a line and column, so the message reads
    // "bank.json:LINE:COL: bad JSON: ...".
    const presets::JsonSyntaxError located =
        presets::LocateJsonError(text.str(), failure.byte, failure.what());
    *error = path + ":" + std::to_string(located.line) + ":" + std::to_string(located.column) +
             ": bad JSON: " + located.reason;
    return false;
  } catch (const Json::exception& failure) {
    return fail(std::string("bad JSON: ") + failure.what());
  }
  if (!root.is_object())
    return fail("a manifest is a JSON object of inputs, looks, presets, output and render");
  // Made absolute here so every relative path in the manifest resolves against the manifest's
  // folder, whatever the working directory.
  const fs::path folder = fs::absolute(fs::path(path)).parent_path();
  // Any key outside the six is rejected before anything is expanded. "description" is accepted but
  // never read.
  for (const auto& [key, value] : root.items()) {
    if (key != "inputs" && key != "looks" && key != "presets" && key != "output" &&
        key != "render" && key != "description") {
      return fail("unknown key '" + key +
                  "'; a manifest holds inputs, looks, presets, output, render and description");
    }
  }

  // A missing "inputs" gives null here, and Strings turns that into an empty list and so the error
  // below.
  const std::vector<std::string> inputTexts = Strings(root.value("inputs", Json()));
  if (inputTexts.empty())
    return fail("\"inputs\" must name files, folders or globs (a text or a list of texts)");
  std::vector<std::string> inputs;
  std::string problem;
  for (const std::string& input : inputTexts) {
    if (!ExpandInput(folder, input, &inputs, &problem)) return fail(problem);
  }

  // The looks and presets: each a column of the bank.
  struct Column {
    std::string name, look, preset;
  };
  std::vector<Column> columns;
  if (root.contains("looks")) {
    const std::vector<std::string> looks = Strings(root["looks"]);
    if (looks.empty()) return fail("\"looks\" must be a look's name or a list of them");
    for (const std::string& look : looks) {
      presets::Preset preset;
      // Loading only checks that the look exists; the loaded preset is discarded.
      if (!presets::LoadLook(look, &preset, &problem)) return fail(problem);
      columns.push_back({look, look, ""});
    }
  }
  if (root.contains("presets")) {
    const std::vector<std::string> files = Strings(root["presets"]);
    if (files.empty()) return fail("\"presets\" must be a preset file or a list of them");
    for (const std::string& name : files) {
      const fs::path preset = fs::path(name).is_absolute() ? fs::path(name) : folder / name;
      presets::Preset read;
      if (!presets::ReadPresetFile(preset, &read, &problem)) return fail(problem);
      // The column name is the file's stem, so "looks/warm.json" fills {look} with "warm". Two
      // presets with the same stem collide in the duplicate-file check.
      columns.push_back({preset.stem().string(), "", preset.string()});
    }
  }
  // With neither looks nor presets, one column with no look or preset is made, and {look} becomes
  // "default".
  if (columns.empty()) columns.push_back({"default", "", ""});

  std::vector<std::string> settings;
  if (root.contains("render")) {
    presets::Preset render;
    // Wrapping the value as {"render": ...} lets ParsePreset check it as a preset's render
    // section. The text is dumped on a single line.
    const std::string wrapped = Json{{"render", root["render"]}}.dump();
    if (!presets::ParsePreset(wrapped, path, &render, &problem)) {
      // The wrapped text is one line: name the setting, not a line.
      const std::string prefix = path + ":1: ";
      return fail(problem.rfind(prefix, 0) == 0 ? problem.substr(prefix.size()) : problem);
    }
    // The checked settings become kiv-render arguments, appended to every job alike.
    settings = presets::RenderArguments({}, {}, render.render);
  }

  if (!root.contains("output") || !root["output"].is_string())
    return fail("\"output\" must be a name pattern such as \"bank/{input}_{look}.mov\"");
  const std::string pattern = root["output"].get<std::string>();
  // {input} is always required. {look} is required only with more than one column, since one
  // column cannot collide with itself.
  if (pattern.find("{input}") == std::string::npos ||
      (columns.size() > 1 && pattern.find("{look}") == std::string::npos)) {
    return fail("bad \"output\" '" + pattern +
                "': every job needs a name of its own: use {input}, and {look} with several looks");
  }

  // Holds each output file already claimed, so that two jobs writing one file are caught.
  std::set<std::string> files;
  for (const std::string& input : inputs) {
    for (const Column& column : columns) {
      BankJob job;
      job.input = input;
      job.look = column.look;
      job.preset = column.preset;
      std::string filled, codec;
      // {input} gets the input's stem, so "/clips/a.mov" fills in "a". Inputs differing only in
      // folder or extension therefore collide below.
      if (!FillPattern(pattern, fs::path(input).stem().string(), column.name, &filled, &problem))
        return fail(problem);
      const fs::path output = fs::path(filled).is_absolute() ? fs::path(filled) : folder / filled;
      job.output = output.string();
      // `output` keeps any ":CODEC" suffix for -o, while `file` is the bare path used for folders,
      // records and duplicate checks.
      render::SplitOutputCodec(job.output, &job.file, &codec);
      if (render::HasSequenceConversion(job.file))
        return fail("bad \"output\" '" + pattern +
                    "': a bank writes one file a job, not a sequence");
      // A codec its container cannot hold would fail every job at its start.
      render::OutputKind kind;
      if (!render::OutputKindFor(job.file, codec, {}, &kind, &problem))
        return fail("bad \"output\" '" + pattern + "': " + problem);
      // Jobs are printed one per line by --list, so a line break would split a job.
      if (job.input.find('\n') != std::string::npos || job.output.find('\n') != std::string::npos)
        return fail("a path with a line break cannot be a job of a list");
      if (!files.insert(job.file).second)
        return fail("two jobs write '" + job.file + "': make \"output\" tell them apart");
      // Argument order: input, then --look, then --preset, then the render settings, then -o with
      // the output.
      job.arguments.push_back(job.input);
      if (!job.look.empty()) job.arguments.insert(job.arguments.end(), {"--look", job.look});
      if (!job.preset.empty()) job.arguments.insert(job.arguments.end(), {"--preset", job.preset});
      job.arguments.insert(job.arguments.end(), settings.begin(), settings.end());
      job.arguments.insert(job.arguments.end(), {"-o", job.output});
      manifest->jobs.push_back(std::move(job));
    }
  }
  return true;
}

}  // namespace kiv::batch
