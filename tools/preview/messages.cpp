/*
 * Formats each message with a severity prefix, prints and flushes it (notes to standard output,
 * the rest to standard error), logs it, and keeps it for the panel until it is dismissed or ages
 * out.
 */
#include "tools/preview/messages.h"

#include <cstdio>

#include "tools/preview/preview_log.h"

namespace kiv::preview {

void Messages::Add(Severity severity, const std::string& text) {
  const char* kind = severity == Severity::kError     ? "error: "
                     : severity == Severity::kWarning ? "warning: "
                                                      : "";
  const std::string line = "kiv-preview: " + std::string(kind) + text;
  std::FILE* stream = severity == Severity::kNote ? stdout : stderr;
  std::fprintf(stream, "%s\n", line.c_str());
  std::fflush(stream);
  LogLine(line);
  // Only the newest kMessagesShown (6) stay: the seventh Add drops the oldest from the front.
  shown_.push_back({severity, text});
  while (shown_.size() > kMessagesShown) shown_.pop_front();
}

void Messages::Dismiss(std::size_t position) {
  if (position < shown_.size())
    shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(position));
}

}  // namespace kiv::preview
