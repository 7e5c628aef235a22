#include "tools/preview/messages.h"

#include <cstdio>

namespace kiv::preview {

void Messages::Add(Severity severity, const std::string& text) {
  const char* kind = severity == Severity::kError     ? "error: "
                     : severity == Severity::kWarning ? "warning: "
                                                      : "";
  std::fprintf(severity == Severity::kNote ? stdout : stderr, "kiv-preview: %s%s\n", kind,
               text.c_str());
  std::fflush(severity == Severity::kNote ? stdout : stderr);
  shown_.push_back({severity, text});
  while (shown_.size() > kMessagesShown) shown_.pop_front();
}

void Messages::Dismiss(std::size_t position) {
  if (position < shown_.size())
    shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(position));
}

}  // namespace kiv::preview
