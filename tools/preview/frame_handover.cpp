/*
 * Hands finished frames from the render thread to the window through a growing pool of slots. Each
 * slot holds a framebuffer and a state that goes free, drawing (BeginDraw), ready (FinishDraw),
 * shown (TakeNewest), then free again. One mutex guards the slots, drawing_ and finished_, so both
 * threads may call in at once. Two GL fences order the GPU work the mutex cannot: `drawn` marks a
 * frame's drawing done, and `released` marks the window's last reads of a framebuffer. BeginDraw
 * must be followed by FinishDraw or AbandonDraw before the next BeginDraw, and ReleaseAll must run
 * before destruction.
 */
#include "tools/preview/frame_handover.h"

#include <cassert>

namespace kiv::preview {

FrameHandover::~FrameHandover() {
  assert(slots_.empty() && "FrameHandover: ReleaseAll must run in the render thread's context");
}

host::HostFramebuffer* FrameHandover::BeginDraw(int width, int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  assert(drawing_ == nullptr && "FrameHandover::BeginDraw: a frame is already being drawn");
  Slot* chosen = nullptr;
  for (const auto& slot : slots_) {
    if (slot->state != State::kFree) continue;
    // Prefers a free slot whose framebuffer already has the requested size, so nothing is
    // reallocated; otherwise the first free slot found, which is resized below.
    if (chosen == nullptr ||
        (slot->target && slot->target->Width() == width && slot->target->Height() == height)) {
      chosen = slot.get();
    }
  }
  // One drawn, one finished and one shown at most: a third framebuffer is always free.
  if (chosen == nullptr) {
    slots_.push_back(std::make_unique<Slot>());
    chosen = slots_.back().get();
  }
  // The window may still have draws in flight that sample this texture.
  chosen->released.WaitThenRelease();
  // When a framebuffer comes out incomplete, the slot stays free with no target and drawing_ stays
  // null, so a null return must not be followed by FinishDraw.
  if (!chosen->target || chosen->target->Width() != width || chosen->target->Height() != height) {
    chosen->target.reset();
    chosen->target = std::make_unique<host::HostFramebuffer>(width, height);
    if (!chosen->target->Complete()) {
      chosen->target.reset();
      return nullptr;
    }
  }
  chosen->state = State::kDrawing;
  drawing_ = chosen;
  return chosen->target.get();
}

void FrameHandover::FinishDraw(double seconds, std::shared_ptr<const render::Image> picture) {
  // Inserted before taking the lock, right after the caller's draw commands in the render thread's
  // context, so its signal marks the end of this frame's GPU work.
  FenceSync drawn = FenceSync::Insert();
  std::lock_guard<std::mutex> lock(mutex_);
  assert(drawing_ != nullptr && "FrameHandover::FinishDraw: no frame begun");
  // At most one slot is ready at a time, because this loop frees any older ready slot before the
  // new one becomes ready; its fence is deleted since nobody will poll it.
  for (const auto& slot : slots_) {
    if (slot->state != State::kReady) continue;
    // Never taken: drawn over when its turn comes.
    slot->state = State::kFree;
    slot->drawn.Release();
  }
  Slot* slot = std::exchange(drawing_, nullptr);
  slot->drawn = std::move(drawn);
  slot->frame.texture = slot->target->Texture();
  slot->frame.width = slot->target->Width();
  slot->frame.height = slot->target->Height();
  slot->frame.seconds = seconds;
  slot->frame.picture = std::move(picture);
  // finished_ starts at 0 and is incremented first, so the third finished frame carries serial 3.
  slot->frame.serial = ++finished_;
  slot->state = State::kReady;
}

void FrameHandover::AbandonDraw() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The slot keeps its framebuffer, so a later BeginDraw of the same size reuses it.
  if (drawing_ != nullptr) std::exchange(drawing_, nullptr)->state = State::kFree;
}

void FrameHandover::ReleaseAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& slot : slots_) {
    // Deletes fences and framebuffers, so the render thread's context must be current; the
    // destructor asserts this ran.
    slot->drawn.Release();
    slot->released.Release();
    slot->target.reset();
  }
  slots_.clear();
  drawing_ = nullptr;
}

std::optional<ShownFrame> FrameHandover::TakeNewest() {
  std::lock_guard<std::mutex> lock(mutex_);
  Slot* ready = nullptr;
  // FinishDraw leaves at most one ready slot, so this finds it or nothing.
  for (const auto& slot : slots_) {
    if (slot->state == State::kReady) ready = slot.get();
  }
  // Still being drawn on the GPU: the frame shown now stays until it is done.
  if (ready == nullptr || !ready->drawn.Signalled()) return std::nullopt;
  // The previously shown slot goes back. Its released fence is made in the window's context, so
  // BeginDraw's GPU wait covers the window's draws still sampling it, and dropping picture lets
  // the input image go.
  for (const auto& slot : slots_) {
    if (slot->state != State::kShown) continue;
    slot->state = State::kFree;
    slot->frame.picture.reset();
    slot->released = FenceSync::Insert();
  }
  // The drawn fence has signalled and is deleted; the returned ShownFrame is a copy of the slot's
  // frame.
  ready->drawn.Release();
  ready->state = State::kShown;
  return ready->frame;
}

std::uint64_t FrameHandover::FramesFinished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

}  // namespace kiv::preview
