#pragma once
// A move-only owner of a GL fence, the one GL object the render thread and the
// window hand to each other: "this frame is drawn" one way, "this frame is no
// longer shown" the other. Sync objects are shared between the two contexts.
#include <utility>

#include "platform/gl.h"

namespace kiv::preview {

class FenceSync {
 public:
  FenceSync() = default;
  ~FenceSync() = default;  // frees nothing on the GPU: see Release
  FenceSync(FenceSync&& other) noexcept : sync_(std::exchange(other.sync_, nullptr)) {}
  FenceSync& operator=(FenceSync&& other) noexcept {
    if (this != &other) {
      Release();
      sync_ = std::exchange(other.sync_, nullptr);
    }
    return *this;
  }
  FenceSync(const FenceSync&) = delete;
  FenceSync& operator=(const FenceSync&) = delete;

  // After everything issued so far in the current context, flushed so that the
  // other context can wait for it.
  static FenceSync Insert();
  // Makes the current context's later commands wait on the GPU for the fence,
  // then deletes it. Without a fence, nothing to wait for.
  void WaitThenRelease();
  // Whether the work before the fence is done, asked without waiting at all.
  // Without a fence, nothing is outstanding.
  bool Signalled() const;
  void Release();
  explicit operator bool() const { return sync_ != nullptr; }

 private:
  GLsync sync_ = nullptr;
};

}  // namespace kiv::preview
