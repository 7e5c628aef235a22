// kiv-batch: a clip bank (inputs times looks) rendered by kiv-render, job by job,
// through GNU parallel on this machine or several; or its job list printed for a
// cluster's array jobs. Outputs already complete are skipped, so a rerun picks up
// where one stopped.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/batch/bank_manifest.h"
#include "tools/batch/parallel_run.h"
#include "tools/presets/command_line.h"

namespace kiv::batch {
namespace {

namespace fs = std::filesystem;

constexpr int kUsage = 2;
constexpr int kNoRunner = 4;
constexpr int kLogLines = 12;  // of a failed job's log, shown
constexpr int kInterrupted = 130;

std::atomic<bool> interrupted{false};

// Ctrl-C reaches GNU parallel and the renderers too: parallel stops its jobs
// (each removes its partial file) and ends, and the summary still comes. A
// handler, not SIG_IGN, so that the programs started do not inherit it.
void OnSignal(int) { interrupted = true; }

int Error(int code, const std::string& message) {
  std::fprintf(stderr, "kiv-batch: error: %s\n", message.c_str());
  return code;
}

std::string Beside(const char* name) {
  std::error_code code;
  const fs::path self = fs::read_symlink("/proc/self/exe", code);
  return ((code ? fs::path(".") : self.parent_path()) / name).string();
}

// The last lines of a log, indented.
std::string Tail(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  if (lines.empty()) return "    (empty)\n";
  std::string text;
  const std::size_t from = lines.size() > kLogLines ? lines.size() - kLogLines : 0;
  for (std::size_t i = from; i < lines.size(); ++i) text += "    " + lines[i] + "\n";
  return text;
}

std::string Describe(const BankJob& job) {
  std::string text = fs::path(job.input).filename().string();
  if (!job.look.empty()) text += " with the look " + job.look;
  if (!job.preset.empty()) text += " with " + fs::path(job.preset).filename().string();
  return text + " -> " + job.file;
}

int Main(int argc, char** argv) {
  CLI::App app{
      "Renders a clip bank: every input of a manifest with every look or preset it names, one "
      "output a job, through kiv-render and GNU parallel. Outputs already complete are skipped.",
      "kiv-batch"};
  app.get_formatter()->column_width(30);
  app.set_version_flag("--version", std::string("kiv-batch ") + KIV_VERSION);
  std::string manifestPath, sshLoginFile, logs, renderer;
  int jobs = 0;
  bool list = false;
  app.add_option("manifest", manifestPath, "The bank's manifest (JSON)")
      ->required()
      ->type_name("BANK.json");
  app.add_option("-j,--jobs", jobs, "Jobs at once on each machine (default: one per core)")
      ->type_name("N");
  app.add_option("--sshloginfile", sshLoginFile,
                 "Run on the machines listed in this GNU parallel ssh login file (\":\" is this "
                 "one); each needs kiv-render at the same path and the same folders")
      ->type_name("FILE");
  app.add_flag("--list", list,
               "Print the commands of the jobs still to run, one a line (for a cluster's array "
               "jobs), and exit");
  app.add_option("--logs", logs,
                 "Folder of the jobs' logs (default: BANK.logs beside the manifest)")
      ->type_name("DIR");
  app.add_option("--renderer", renderer, "kiv-render (default: the one beside kiv-batch)")
      ->type_name("PATH");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::printf("%s\n", app.version().c_str());
    return 0;
  } catch (const CLI::ParseError& error) {
    return Error(kUsage, std::string(error.what()) + " (see --help)");
  }
  if (app.count("--jobs") && jobs < 1) return Error(kUsage, "bad -j: run at least one job");
  if (!sshLoginFile.empty() && !fs::is_regular_file(sshLoginFile))
    return Error(kUsage, "no ssh login file '" + sshLoginFile + "'");

  BankManifest manifest;
  std::string error;
  if (!ReadBankManifest(manifestPath, &manifest, &error)) return Error(kUsage, error);
  if (renderer.empty()) renderer = Beside("kiv-render");
  renderer = fs::absolute(renderer).string();
  if (!fs::is_regular_file(renderer))
    return Error(kNoRunner, "no kiv-render at '" + renderer + "'");

  // kiv-render writes under a hidden name and renames when complete, so a file
  // under the output's own name is a finished one; a partial one never is.
  std::vector<const BankJob*> pending;
  std::size_t skipped = 0;
  for (const BankJob& job : manifest.jobs) {
    std::error_code code;
    if (fs::is_regular_file(job.file, code)) {
      ++skipped;
    } else {
      pending.push_back(&job);
    }
  }
  // kiv-render writes into folders that exist: the bank's are made here, for
  // the jobs of a list too (clusters share their folders).
  for (const BankJob* job : pending) {
    std::error_code code;
    const fs::path folder = fs::path(job->file).parent_path();
    fs::create_directories(folder, code);
    if (!fs::is_directory(folder))
      return Error(5, "cannot make the folder '" + folder.string() + "'");
  }
  std::vector<std::string> commands;
  for (const BankJob* job : pending) {
    std::vector<std::string> arguments = {renderer};
    arguments.insert(arguments.end(), job->arguments.begin(), job->arguments.end());
    commands.push_back(presets::ShellCommand(arguments));
  }
  if (list) {
    for (const std::string& command : commands) std::printf("%s\n", command.c_str());
    std::fprintf(stderr, "kiv-batch: %zu job%s to run, %zu skipped (complete)\n", pending.size(),
                 pending.size() == 1 ? "" : "s", skipped);
    return 0;
  }

  if (logs.empty()) {
    const fs::path path = fs::absolute(manifestPath);
    logs = (path.parent_path() / (path.stem().string() + ".logs")).string();
  }
  logs = fs::absolute(logs).string();
  std::error_code code;
  fs::create_directories(logs, code);
  if (!fs::is_directory(logs)) return Error(kUsage, "cannot make the log folder '" + logs + "'");
  std::vector<std::string> logFiles;
  // An older run's log would pass for this run's when a job never starts (a
  // machine whose login cannot run it): each job's log is made afresh by its job.
  for (const BankJob* job : pending) {
    logFiles.push_back(
        (fs::path(logs) / (fs::path(job->file).filename().string() + ".log")).string());
    fs::remove(logFiles.back(), code);
  }

  const auto start = std::chrono::steady_clock::now();
  ParallelSettings settings;
  settings.jobs = jobs;
  settings.sshLoginFile = sshLoginFile;
  settings.jobLog = (fs::path(logs) / "joblog.tsv").string();
  settings.progress = ::isatty(STDERR_FILENO) != 0;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::vector<JobEnd> ends;
  if (!RunInParallel(commands, logFiles, settings, &ends, &error)) return Error(kNoRunner, error);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::size_t done = 0, failed = 0;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const JobEnd& end = ends[i];
    std::string why;
    if (!end.ran) {
      why = interrupted ? "interrupted" : "it did not run";
    } else if (end.signal != 0) {
      why = "killed by signal " + std::to_string(end.signal);
    } else if (end.exitCode != 0) {
      why = "exit code " + std::to_string(end.exitCode);
    } else if (!fs::is_regular_file(pending[i]->file, code)) {
      why = "it ended without its output";
    }
    if (why.empty()) {
      ++done;
      continue;
    }
    ++failed;
    const std::string where = end.ran && end.host != ":" ? ", on " + end.host : "";
    if (end.ran && !fs::exists(logFiles[i], code)) {
      std::fprintf(stderr,
                   "kiv-batch: failed: %s (%s%s); it wrote no log: its command never started "
                   "there\n",
                   Describe(*pending[i]).c_str(), why.c_str(), where.c_str());
      continue;
    }
    std::fprintf(stderr, "kiv-batch: failed: %s (%s%s); its log %s:\n%s",
                 Describe(*pending[i]).c_str(), why.c_str(), where.c_str(), logFiles[i].c_str(),
                 Tail(logFiles[i]).c_str());
  }
  std::fprintf(stderr, "kiv-batch: %zu done, %zu skipped, %zu failed in %.1f s; logs in %s\n", done,
               skipped, failed, seconds, logs.c_str());
  if (interrupted) return kInterrupted;
  return failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kiv::batch

int main(int argc, char** argv) { return kiv::batch::Main(argc, argv); }
