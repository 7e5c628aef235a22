#include "tools/preview/preview_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

#include "tools/preview/preview_paths.h"

namespace kiv::preview {
namespace {

// libav logs from any thread, while the window's thread writes its own lines
// and opens and closes the file.
std::mutex g_mutex;
std::FILE* g_file = nullptr;

// "14:02:31 " before each line, so a line can be matched with what the window showed.
void WriteStamped(const std::string& line) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[16] = {};
  std::strftime(stamp, sizeof stamp, "%H:%M:%S ", &local);
  std::string whole = stamp + line;
  if (whole.back() != '\n') whole += '\n';
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_file == nullptr) return;
  std::fputs(whole.c_str(), g_file);
  std::fflush(g_file);
}

void OnLibavLine(void* object, int level, const char* format, va_list arguments) {
  if (level > av_log_get_level()) return;
  // libav may build one line from several calls: each thread gathers its own.
  thread_local std::string pending;
  thread_local int printPrefix = 1;
  char piece[1024];
  va_list copy;
  va_copy(copy, arguments);
  av_log_format_line2(object, level, format, copy, piece, sizeof piece, &printPrefix);
  va_end(copy);
  pending += piece;
  if (pending.empty() || pending.back() != '\n') return;
  WriteStamped(pending);
  pending.clear();
}

}  // namespace

bool StartLog(std::string* error) {
  // Warnings too: the file is where a broken clip is looked into.
  av_log_set_level(AV_LOG_WARNING);
  av_log_set_callback(OnLibavLine);
  const std::filesystem::path path = LogPath();
  std::error_code code;
  std::filesystem::create_directories(path.parent_path(), code);
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    *error = "cannot write the log " + path.string() + ": FFmpeg's own messages are not kept";
    return false;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  g_file = file;
  return true;
}

void StopLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_file != nullptr) std::fclose(g_file);
  g_file = nullptr;
}

void LogLine(const std::string& line) { WriteStamped(line); }

}  // namespace kiv::preview
