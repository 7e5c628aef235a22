// kiv-batch: a clip bank (inputs times looks) rendered by kiv-render, job by job,
// through GNU parallel on this machine or several; or its job list printed for a
// cluster's array jobs. Outputs already complete are skipped, so a rerun picks up
// where one stopped.
#include <signal.h>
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
#include "tools/batch/job_record.h"
#include "tools/batch/parallel_run.h"
#include "tools/batch/stale_partials.h"
#include "tools/ffglhost/gl_context.h"
#include "tools/presets/command_line.h"
#include "tools/render/output_transaction.h"

namespace kiv::batch {
namespace {

namespace fs = std::filesystem;

constexpr int kUsage = 2;
constexpr int kNoRunner = 4;
constexpr int kLogLines = 12;  // of a failed job's log, shown
// As kiv-render: one code for SIGINT, SIGTERM and SIGHUP, so that a script
// tests one.
constexpr int kInterrupted = 130;
// A job's shell reports a render killed by signal N as exit code 128 + N.
constexpr int kShellSignalBase = 128;

std::atomic<int> stopSignal{0};

// Ctrl-C reaches GNU parallel too; kill, scancel, systemd and a closed
// terminal reach kiv-batch alone. Either way parallel starts no more jobs and
// stops the running ones (each removes its partial file), and the summary
// still comes. A handler, not SIG_IGN, so that the programs started do not
// inherit it.
void OnSignal(int signal) {
  stopSignal = signal;
  StopParallel();
}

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

// Jobs at once on this machine when -j is not given. Mesa's software
// rasteriser already spreads one render over every core, so several jobs only
// fight over them; a GPU takes one job at a time well.
int DefaultJobs(std::string* why) {
  const int gpus = host::HardwareGpuCount();
  if (gpus == 0) {
    *why = "the GL here is software";
    return 1;
  }
  *why = std::to_string(gpus) + " GPU" + (gpus == 1 ? "" : "s") + " here";
  return gpus;
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  // A write to a parallel that has already ended fails instead.
  std::signal(SIGPIPE, SIG_IGN);
}

int Main(int argc, char** argv) {
  CLI::App app{
      "Renders a clip bank: every input of a manifest with every look or preset it names, one "
      "output a job, through kiv-render and GNU parallel. Outputs already rendered from the "
      "same command and the same input files are skipped. SIGINT, SIGTERM or SIGHUP start no "
      "more jobs and stop the running ones; the exit code is then 130.",
      "kiv-batch"};
  app.get_formatter()->column_width(30);
  app.set_version_flag("--version", std::string("kiv-batch ") + KIV_VERSION);
  std::string manifestPath, sshLoginFile, logs, renderer;
  int jobs = 0;
  bool list = false, force = false;
  app.add_option("manifest", manifestPath, "The bank's manifest (JSON)")
      ->required()
      ->type_name("BANK.json");
  app.add_option("-j,--jobs", jobs,
                 "Jobs at once on each machine (default here: 1 when GL is software, which uses "
                 "every core for one job; one per GPU otherwise; on the machines of "
                 "--sshloginfile: N of N/host, else one per core)")
      ->type_name("N");
  app.add_option("--sshloginfile", sshLoginFile,
                 "Run on the machines listed in this GNU parallel ssh login file (\":\" is this "
                 "one); each needs kiv-render at the same path and the same folders")
      ->type_name("FILE");
  app.add_flag("--list", list,
               "Print the commands of the jobs still to run, one a line (for a cluster's array "
               "jobs), and exit");
  app.add_flag("--force", force, "Render every job again, complete or not");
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
  // From here on a signal ends the run cleanly.
  InstallSignalHandlers();

  BankManifest manifest;
  std::string error;
  if (!ReadBankManifest(manifestPath, &manifest, &error)) return Error(kUsage, error);
  if (renderer.empty()) renderer = Beside("kiv-render");
  renderer = fs::absolute(renderer).string();
  if (!fs::is_regular_file(renderer))
    return Error(kNoRunner, "no kiv-render at '" + renderer + "'");

  // kiv-render writes under a hidden name and renames when complete, and the
  // job then records what it rendered from: an output is done when its record
  // matches the job as it stands.
  std::vector<const BankJob*> pending;
  std::vector<std::string> recipes, outputs;
  std::size_t skipped = 0;
  for (const BankJob& job : manifest.jobs) {
    outputs.push_back(job.file);
    const std::string recipe = JobRecipe(job);
    if (!force && IsComplete(job, recipe)) {
      ++skipped;
    } else {
      pending.push_back(&job);
      recipes.push_back(recipe);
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
  const std::vector<std::string> removed = RemoveStalePartials(outputs, render::HostName());
  if (!removed.empty()) {
    std::fprintf(stderr, "kiv-batch: removed %zu partial file%s that no render is writing\n",
                 removed.size(), removed.size() == 1 ? "" : "s");
  }
  std::vector<ParallelJob> parallelJobs;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    std::vector<std::string> arguments = {renderer};
    arguments.insert(arguments.end(), pending[i]->arguments.begin(), pending[i]->arguments.end());
    parallelJobs.push_back(
        {presets::ShellCommand(arguments), "", RecordCommand(*pending[i], recipes[i])});
  }
  if (list) {
    for (const ParallelJob& job : parallelJobs)
      std::printf("%s && %s\n", job.command.c_str(), job.onSuccess.c_str());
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
  // An older run's log would pass for this run's when a job never starts (a
  // machine whose login cannot run it): each job's log is made afresh by its job.
  for (std::size_t i = 0; i < pending.size(); ++i) {
    parallelJobs[i].log =
        (fs::path(logs) / (fs::path(pending[i]->file).filename().string() + ".log")).string();
    fs::remove(parallelJobs[i].log, code);
  }

  const auto start = std::chrono::steady_clock::now();
  ParallelSettings settings;
  settings.jobs = jobs;
  if (jobs == 0 && sshLoginFile.empty() && pending.size() > 1) {
    std::string why;
    settings.jobs = DefaultJobs(&why);
    std::fprintf(stderr, "kiv-batch: %d job%s at once: %s (-j sets it)\n", settings.jobs,
                 settings.jobs == 1 ? "" : "s", why.c_str());
  }
  settings.sshLoginFile = sshLoginFile;
  settings.jobLog = (fs::path(logs) / "joblog.tsv").string();
  settings.stopFile =
      (fs::path(logs) / (".stop-" + render::HostName() + "-" + std::to_string(::getpid())))
          .string();
  settings.progress = ::isatty(STDERR_FILENO) != 0;
  std::vector<JobEnd> ends;
  if (!RunInParallel(parallelJobs, settings, &ends, &error)) return Error(kNoRunner, error);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool interrupted = stopSignal != 0;

  std::size_t done = 0, failed = 0, stopped = 0, notStarted = 0;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const JobEnd& end = ends[i];
    const std::string& log = parallelJobs[i].log;
    const bool logged = fs::exists(log, code);
    // Stopped jobs are not in parallel's job log (it does not wait for them
    // to be reported); a job its stop file held back wrote no log.
    if (interrupted && !logged) {
      ++notStarted;
      continue;
    }
    if (interrupted && (!end.ran || end.signal != 0 || end.exitCode > kShellSignalBase)) {
      ++stopped;
      std::fprintf(stderr, "kiv-batch: stopped: %s\n", Describe(*pending[i]).c_str());
      continue;
    }
    std::string why;
    if (!end.ran) {
      why = "it did not run";
    } else if (end.signal != 0) {
      why = "killed by signal " + std::to_string(end.signal);
    } else if (end.exitCode == kInterrupted) {
      why = "interrupted";
    } else if (end.exitCode > kShellSignalBase && end.exitCode < kShellSignalBase + 32) {
      why = "killed by signal " + std::to_string(end.exitCode - kShellSignalBase);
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
    if (end.ran && !logged) {
      std::fprintf(stderr,
                   "kiv-batch: failed: %s (%s%s); it wrote no log: its command never started "
                   "there\n",
                   Describe(*pending[i]).c_str(), why.c_str(), where.c_str());
      continue;
    }
    std::fprintf(stderr, "kiv-batch: failed: %s (%s%s); its log %s:\n%s",
                 Describe(*pending[i]).c_str(), why.c_str(), where.c_str(), log.c_str(),
                 Tail(log).c_str());
  }
  if (interrupted) {
    std::fprintf(stderr,
                 "kiv-batch: interrupted: %zu done, %zu skipped, %zu failed, %zu stopped, %zu not "
                 "started in %.1f s; %zu left for a rerun; logs in %s\n",
                 done, skipped, failed, stopped, notStarted, seconds, failed + stopped + notStarted,
                 logs.c_str());
    return kInterrupted;
  }
  std::fprintf(stderr, "kiv-batch: %zu done, %zu skipped, %zu failed in %.1f s; logs in %s\n", done,
               skipped, failed, seconds, logs.c_str());
  return failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kiv::batch

int main(int argc, char** argv) { return kiv::batch::Main(argc, argv); }
