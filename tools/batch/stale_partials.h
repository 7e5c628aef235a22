#pragma once
// The hidden partial files kiv-render leaves when it is killed outright: which
// of them no process is writing any more, so that a rerun may remove them.
#include <chrono>
#include <string>
#include <vector>

namespace kiv::batch {

// A partial file of another machine (or of an older render that did not name
// its machine) is judged by age alone: no render goes this long without
// writing its file.
inline constexpr std::chrono::hours kForeignPartialAge{24};

// True when the partial file at `path` (named as kiv-render names them) has no
// writer: written on `host` by a PID that is gone, or by a PID now held by a
// process that started after the file was last written; from another machine,
// untouched for kForeignPartialAge. False for a file that is not a partial one.
bool IsStalePartial(const std::string& path, const std::string& host);

// Removes the stale partial files of `outputs` (final paths) from their
// folders; answers the paths removed.
std::vector<std::string> RemoveStalePartials(const std::vector<std::string>& outputs,
                                             const std::string& host);

}  // namespace kiv::batch
