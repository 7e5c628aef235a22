#pragma once
// What the preview has to tell the user: each message goes to the terminal and
// the log at once and stays in the panel until dismissed.
#include <cstddef>
#include <deque>
#include <string>

namespace kiv::preview {

enum class Severity { kNote, kWarning, kError };

struct Message {
  Severity severity = Severity::kNote;
  std::string text;
};

class Messages {
 public:
  void Note(const std::string& text) { Add(Severity::kNote, text); }
  void Warning(const std::string& text) { Add(Severity::kWarning, text); }
  void Error(const std::string& text) { Add(Severity::kError, text); }

  const std::deque<Message>& Shown() const { return shown_; }
  void Dismiss(std::size_t position);
  void DismissAll() { shown_.clear(); }

 private:
  void Add(Severity severity, const std::string& text);
  std::deque<Message> shown_;
};

// The panel keeps the last few; standard error has them all.
inline constexpr std::size_t kMessagesShown = 6;

}  // namespace kiv::preview
