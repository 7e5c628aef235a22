/*
 * Reads a framebuffer's pixels back without stalling, through a ring of pack buffers. Start()
 * queues a glReadPixels into the next free buffer behind a fence, and Finish() takes the copies
 * back in the order they were started, waiting on each fence and then mapping the buffer. The ring
 * advances one buffer per Start, and copies are finished oldest first. While fewer than Depth()
 * copies are pending, `next_` therefore always names a buffer with no copy in flight. All calls
 * need the same GL context current.
 */
#include "tools/ffglhost/pixel_reader.h"

#include <cassert>
#include <cstring>

namespace kiv::host {

PixelReader::PixelReader(int width, int height, int depth)
    : width_(width), height_(height), buffers_(static_cast<std::size_t>(depth > 0 ? depth : 1), 0) {
  // Each buffer gets storage for one whole frame up front; GL_STREAM_READ marks it as written by
  // GL and read back by the host.
  glGenBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
  for (GLuint buffer : buffers_) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(FrameBytes()), nullptr,
                 GL_STREAM_READ);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

PixelReader::~PixelReader() {
  // Fences still pending at destruction are deleted without being waited on, before their buffers
  // go.
  for (const InFlight& copy : pending_) glDeleteSync(copy.fence);
  glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
}

void PixelReader::Start(const HostFramebuffer& source) {
  assert(Pending() < Depth() && "PixelReader::Start: every buffer is in flight; Finish one first");
  GLint previous = 0;
  // The caller's read framebuffer binding is restored afterwards, so Start leaves that binding
  // unchanged.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source.Framebuffer());
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[next_]);
  // Rows are packed tightly with no padding, so the buffer's layout is exactly width x 4 bytes per
  // row, matching FrameBytes().
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // With a pack buffer bound the last argument is an offset into it, and the
  // call returns without waiting for the frame to finish.
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  pending_.push_back({next_, glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)});
  glFlush();  // so the fence is sure to signal
  next_ = (next_ + 1) % buffers_.size();
}

bool PixelReader::OldestDone() const {
  if (pending_.empty()) return false;
  // A zero timeout only polls the fence. No flush flag is needed because Start already flushed.
  const GLenum state = glClientWaitSync(pending_.front().fence, 0, 0);
  return state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED;
}

bool PixelReader::Finish(std::uint8_t* rgba, bool topRowFirst) {
  if (pending_.empty()) return false;
  // The copy leaves the queue before the wait, so it is out of Pending() even if mapping then
  // fails.
  const InFlight copy = pending_.front();
  pending_.pop_front();
  // Waits in one-second slices until the fence signals, flushing first so the fence is sure to be
  // reached.
  while (glClientWaitSync(copy.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) ==
         GL_TIMEOUT_EXPIRED) {
  }
  glDeleteSync(copy.fence);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[copy.buffer]);
  const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0,
                                        static_cast<GLsizeiptr>(FrameBytes()), GL_MAP_READ_BIT);
  const bool ok = mapped != nullptr;
  if (ok && topRowFirst) {
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    const auto* rows = static_cast<const std::uint8_t*>(mapped);
    for (int y = 0; y < height_; ++y) {
      // GL's row 0 is the bottom one: with height 4, GL row 0 lands in output row 3 and GL row 3
      // in output row 0.
      std::memcpy(rgba + rowBytes * (height_ - 1 - y), rows + rowBytes * y, rowBytes);
    }
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  } else if (ok) {
    std::memcpy(rgba, mapped, FrameBytes());
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  return ok;
}

}  // namespace kiv::host
