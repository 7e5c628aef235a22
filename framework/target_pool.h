#pragma once
// Process-wide RGBA8 render targets shared by every instance that renders at the same
// size on the same GL context. Sharing is sound because an instance clears, fills and
// consumes a pooled target within one frame call, and frame calls never interleave.
// Like the rest of the plug-in's process-wide GL state, the pool relies on the host
// making its calls one at a time.
#include "framework/render_target.h"

namespace kiv {

struct PoolEntry;

// One instance's reference to a pooled target.
class PoolSlot {
 public:
  PoolSlot() = default;
  ~PoolSlot() = default;  // Release() must have run with the context current
  PoolSlot(const PoolSlot&) = delete;
  PoolSlot& operator=(const PoolSlot&) = delete;

  // Refers the slot to a width x height target of the current context, sharing an
  // existing one when there is one. False leaves the slot empty.
  bool Acquire(int width, int height);
  // The same for the current context known as `context`; nullptr (a context that
  // cannot be told apart) gets a target of its own.
  bool Acquire(int width, int height, const void* context);
  // Gives the reference up; the last reference to an entry releases its target.
  void Release();

  // nullptr while the slot is empty.
  RenderTarget* Target() const;
  // Instances referring to the same entry as this slot (0 when empty).
  int SharedBy() const;

 private:
  PoolEntry* entry_ = nullptr;
};

// Number of pooled targets that exist on the current context.
int PoolEntriesOnCurrentContext();

}  // namespace kiv
