/*
 * Keeps one process-wide list of pooled render targets and hands each slot a reference into it.
 * Acquire either joins an entry with the same context and size by adding a reference, or creates
 * and appends a new entry. Release drops a reference, and at zero it removes the entry and
 * releases its target. For example, two instances at 1920 x 1080 on one context share one entry
 * with 2 references, and the target lives until both have released.
 */
#include "framework/target_pool.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gl_loader.h"

namespace kiv {

struct PoolEntry {
  const void* context = nullptr;
  int width = 0;
  int height = 0;
  GLenum format = GL_RGBA8;
  int references = 0;
  RenderTarget target;

  // An unknown (null) context matches nothing, not even itself: two such contexts
  // cannot be told apart.
  bool Matches(const void* currentContext, int w, int h) const {
    return currentContext != nullptr && context == currentContext && width == w && height == h &&
           format == GL_RGBA8 && target.Exists();
  }
};

namespace {

// Entries are heap-allocated so slots can hold plain pointers while the list changes.
std::vector<std::unique_ptr<PoolEntry>>& Entries() {
  // A function-local static, built on the first call and shared by every slot.
  static std::vector<std::unique_ptr<PoolEntry>> entries;
  return entries;
}

}  // namespace

bool PoolSlot::Acquire(int width, int height) {
  return Acquire(width, height, platform::CurrentGlContext());
}

bool PoolSlot::Acquire(int width, int height, const void* context) {
  // A slot already on a matching entry keeps it without touching the reference count.
  if (entry_ != nullptr && entry_->Matches(context, width, height)) return true;
  // Drops the old reference first, so an entry this slot held alone is freed before a new one is
  // sought.
  Release();

  auto& entries = Entries();
  for (const auto& entry : entries) {
    if (entry->Matches(context, width, height)) {
      ++entry->references;
      entry_ = entry.get();
      return true;
    }
  }

  auto entry = std::make_unique<PoolEntry>();
  entry->context = context;
  entry->width = width;
  entry->height = height;
  entry->references = 1;
  // On failure the new entry is destroyed at return and the slot stays empty, since Release above
  // already cleared entry_.
  if (!entry->target.Create(width, height, GL_RGBA8)) return false;
  entry_ = entry.get();
  entries.push_back(std::move(entry));
  return true;
}

void PoolSlot::Release() {
  PoolEntry* entry = entry_;
  entry_ = nullptr;
  // Other slots still refer to the entry, so it stays in the list.
  if (entry == nullptr || --entry->references > 0) return;
  auto& entries = Entries();
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [entry](const auto& e) { return e.get() == entry; });
  if (found == entries.end()) return;
  // The entry is moved out of the list before its target is released, and it is freed when `owned`
  // goes out of scope.
  std::unique_ptr<PoolEntry> owned = std::move(*found);
  entries.erase(found);
  owned->target.Release();
}

RenderTarget* PoolSlot::Target() const { return entry_ != nullptr ? &entry_->target : nullptr; }

int PoolSlot::SharedBy() const { return entry_ != nullptr ? entry_->references : 0; }

int PoolEntriesOnCurrentContext() {
  const void* context = platform::CurrentGlContext();
  return static_cast<int>(
      std::count_if(Entries().begin(), Entries().end(),
                    [context](const auto& e) { return e->context == context; }));
}

}  // namespace kiv
