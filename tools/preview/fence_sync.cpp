#include "tools/preview/fence_sync.h"

namespace kiv::preview {

FenceSync FenceSync::Insert() {
  FenceSync fence;
  fence.sync_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // A fence another context waits on must reach the GPU, or the wait may never end.
  glFlush();
  return fence;
}

void FenceSync::WaitThenRelease() {
  if (sync_ == nullptr) return;
  glWaitSync(sync_, 0, GL_TIMEOUT_IGNORED);
  Release();
}

bool FenceSync::Signalled() const {
  if (sync_ == nullptr) return true;
  const GLenum status = glClientWaitSync(sync_, 0, 0);
  return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
}

void FenceSync::Release() {
  if (sync_ != nullptr) glDeleteSync(std::exchange(sync_, nullptr));
}

}  // namespace kiv::preview
