/*
 * Decides whether a bank job's output can be skipped, by keeping a record file next to it.
 * JobRecipe builds a text of the job's command line plus the identity of each file it reads (size
 * and modification time) and a digest of a built-in look's text. IsComplete compares that text
 * byte for byte with the record. RecordCommand produces the shell command that writes the record,
 * meant to run after the render succeeds.
 */
#include "tools/batch/job_record.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tools/presets/command_line.h"
#include "tools/presets/looks.h"

namespace kiv::batch {
namespace {

namespace fs = std::filesystem;

// Size and modification time to the nanosecond: a clip rewritten in place
// changes one or the other. "missing" when it cannot be read.
std::string FileIdentity(const std::string& path) {
  struct stat facts {};
  // A missing input gives "missing", which differs from any recipe made while it existed.
  if (::stat(path.c_str(), &facts) != 0) return "missing";
  char modified[64];
  // Nanoseconds are zero-padded to nine digits, so 5 ns reads "1700.000000005" rather than
  // "1700.5".
  std::snprintf(modified, sizeof modified, "%lld.%09ld",
                static_cast<long long>(facts.st_mtim.tv_sec),
                static_cast<long>(facts.st_mtim.tv_nsec));
  return std::to_string(facts.st_size) + " bytes, modified " + modified;
}

// FNV-1a: stable from build to build, unlike std::hash.
std::string Digest(const std::string& text) {
  // The 64-bit FNV offset basis and prime.
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  std::ostringstream out;
  out << std::hex << hash;
  return out.str();
}

std::string Lower(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> RecipeLines(const std::string& recipe) {
  std::vector<std::string> lines;
  std::istringstream in(recipe);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::string JobRecipe(const BankJob& job) {
  std::string recipe = "kiv-render " + presets::ShellCommand(job.arguments) + "\n";
  recipe += "input: " + FileIdentity(job.input) + "\n";
  if (!job.preset.empty()) recipe += "preset: " + FileIdentity(job.preset) + "\n";
  if (!job.look.empty()) {
    // Looks are matched case-insensitively. A look name that matches no built-in look adds no
    // line.
    for (const presets::Look& look : presets::BuiltInLooks()) {
      if (Lower(look.name) == Lower(job.look)) recipe += "look: " + Digest(look.text) + "\n";
    }
  }
  return recipe;
}

std::string RecordPath(const BankJob& job) {
  const fs::path file(job.file);
  // For example, "/out/a.mov" is recorded at "/out/.a.mov.kiv-job".
  return (file.parent_path() / ("." + file.filename().string() + ".kiv-job")).string();
}

bool IsComplete(const BankJob& job, const std::string& recipe) {
  std::error_code code;
  // A record whose output was deleted does not count as complete.
  if (!fs::is_regular_file(job.file, code)) return false;
  std::ifstream file(RecordPath(job), std::ios::binary);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  // Any difference at all, such as changed arguments, a touched input or an edited look, makes the
  // job pending again.
  return text.str() == recipe;
}

std::string RecordCommand(const BankJob& job, const std::string& recipe) {
  // printf reuses "%s\n" for each argument, so every recipe line is written back with its newline.
  // This restores the trailing newline that getline dropped, and IsComplete's exact match depends
  // on it.
  std::vector<std::string> arguments = {"printf", "%s\\n"};
  for (const std::string& line : RecipeLines(recipe)) arguments.push_back(line);
  // The record path is shell-quoted like the arguments before the redirection.
  return presets::ShellCommand(arguments) + " >" + presets::ShellCommand({RecordPath(job)});
}

}  // namespace kiv::batch
