#include "framework/program_cache.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace kiv::program_cache {
namespace {

std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::unique_ptr<ProgramCacheEntry>>& Entries() {
  static std::vector<std::unique_ptr<ProgramCacheEntry>> entries;
  return entries;
}

}  // namespace

ProgramCacheEntry* Acquire(const void* context, const std::string& key) {
  // A context that cannot be told apart from others shares nothing: its programs might
  // otherwise be handed to an instance on another context, where their names mean
  // something else.
  if (context == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(CacheMutex());
  for (auto& entry : Entries()) {
    // A stale entry (its program deleted behind our back) is skipped, not removed.
    if (entry->context == context && entry->key == key && glIsProgram(entry->program) == GL_TRUE) {
      ++entry->references;
      return entry.get();
    }
  }
  return nullptr;
}

ProgramCacheEntry* Insert(const void* context, std::string key, GLuint program) {
  auto entry = std::make_unique<ProgramCacheEntry>();
  entry->context = context;
  entry->key = std::move(key);
  entry->program = program;
  entry->references = 1;
  ProgramCacheEntry* raw = entry.get();
  std::lock_guard<std::mutex> lock(CacheMutex());
  Entries().push_back(std::move(entry));
  return raw;
}

void Release(ProgramCacheEntry* entry) {
  std::unique_ptr<ProgramCacheEntry> removed;
  {
    std::lock_guard<std::mutex> lock(CacheMutex());
    if (--entry->references > 0) return;
    auto& entries = Entries();
    auto it = std::find_if(entries.begin(), entries.end(),
                           [entry](const auto& e) { return e.get() == entry; });
    if (it == entries.end()) return;
    removed = std::move(*it);
    entries.erase(it);
  }
  // Deleted outside the lock, once the entry has left the list.
  if (glIsProgram(removed->program) == GL_TRUE) glDeleteProgram(removed->program);
}

std::size_t Size() {
  std::lock_guard<std::mutex> lock(CacheMutex());
  return Entries().size();
}

}  // namespace kiv::program_cache
