#pragma once
// The preview's log file: FFmpeg's own lines, from whichever thread libav logs
// on (decoder threads among them), and the preview's messages beside them. The
// terminal and the panel carry only the preview's one-line messages; a clip
// that fails at every pass fills this file instead.
#include <string>

namespace kiv::preview {

// Starts the log of this run at LogPath() (the last run's is replaced) and
// sends libav's lines, warnings and worse, to it. False with `error` when the
// file cannot be written: libav's lines are then dropped, never shown.
bool StartLog(std::string* error);
// Closes the file; libav's lines are dropped from then on.
void StopLog();
// One line of the preview's own, as the terminal has it.
void LogLine(const std::string& line);

}  // namespace kiv::preview
