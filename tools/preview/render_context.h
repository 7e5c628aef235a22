#pragma once
// A GL context that the preview's render thread makes current for itself. It
// shares textures and sync objects with the window's context, so finished frames
// can be shown there without a copy.
namespace kiv::preview {

class RenderContext {
 public:
  virtual ~RenderContext() = default;
  // Makes the context current on the calling thread.
  virtual bool MakeCurrent() = 0;
  // Leaves no context current on the calling thread.
  virtual void Release() = 0;
};

}  // namespace kiv::preview
