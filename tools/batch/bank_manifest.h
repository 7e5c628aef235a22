#pragma once
// A clip bank's manifest: inputs (files, folders, globs) times looks and preset
// files, one output name pattern and the render settings every job shares; read
// from JSON and expanded into jobs, one input, one look, one output each.
#include <string>
#include <vector>

namespace kiv::batch {

struct BankJob {
  std::string input;                   // absolute
  std::string look;                    // a named look, or empty
  std::string preset;                  // a preset file (absolute), or empty
  std::string output;                  // as given to -o, absolute, with its ":CODEC" if any
  std::string file;                    // the output file alone: what a finished job leaves
  std::vector<std::string> arguments;  // kiv-render's, after the renderer itself
};

struct BankManifest {
  std::vector<BankJob> jobs;  // inputs in order, each with every look then every preset
};

// Reads `path` (relative paths in it are taken from its folder). False with
// `error` ("bank.json: ...") on bad JSON, an unknown key, no input found, a bad
// render setting, an unknown look, a pattern without {input} or two jobs
// writing the same file.
bool ReadBankManifest(const std::string& path, BankManifest* manifest, std::string* error);

}  // namespace kiv::batch
