/*
 * Thin helpers over FFmpeg: error codes as text, a plain path as a "file:" URL, and log output
 * limited to errors.
 */
#include "tools/render/ffmpeg_util.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace kiv::render {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::string FileUrl(const std::string& path) { return "file:" + path; }

void QuietFfmpegLog() { av_log_set_level(AV_LOG_ERROR); }

}  // namespace kiv::render
