/*
 * Decides for every instance at once whether frame logging is on and which folder the log goes to.
 * Each due check rereads the environment variable and then takes the first candidate folder
 * holding a marker file, which also turns logging on.
 */
#include "framework/frame_log_switch.h"

#include "framework/perf_texts.h"
#include "platform/documents.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace kiv::perf {
namespace {

constexpr double kCheckInterval = 3.0;
// A next check further ahead than this means the clock went back.
constexpr double kClockWentBack = 10.0;

}  // namespace

void FrameLogSwitch::CheckIfDue(double now) {
  // A nextCheck_ more than 10 s ahead means the clock went back. For example, now 100 with
  // nextCheck_ 102 skips, while now 50 with nextCheck_ 102 checks at once.
  if (now < nextCheck_ && nextCheck_ <= now + kClockWentBack) return;
  nextCheck_ = now + kCheckInterval;
  enabled_ = platform::HasEnv(kPerfVariable);
  folder_.clear();
  BuildCandidatesIfEmpty();
  for (const std::string& folder : candidates_) {
    if (platform::FileStatusReadable(folder + kMarkerFile) ||
        platform::FileStatusReadable(folder + kMarkerFileWithExtension)) {
      enabled_ = true;
      folder_ = folder;
      break;
    }
  }
  // Switched on by the variable alone: the preferred folder.
  if (enabled_ && folder_.empty() && !candidates_.empty()) folder_ = candidates_.front();
}

void FrameLogSwitch::BuildCandidatesIfEmpty() {
  if (!candidates_.empty()) return;
  if (!systemLookupDone_) {
    systemLookupDone_ = true;
    // The system folder is asked for only once, even when it gives nothing. The environment
    // folders are read again each time the list is still empty.
    if (auto folder = platform::SystemKivFolder()) candidates_.push_back(std::move(*folder));
  }
  for (std::string& folder : platform::EnvironmentKivFolders()) {
    candidates_.push_back(std::move(folder));
  }
}

FrameLogSwitch& SharedFrameLogSwitch() {
  static FrameLogSwitch shared;
  return shared;
}

}  // namespace kiv::perf
