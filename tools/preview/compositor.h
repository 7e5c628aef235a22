#pragma once
// Draws the plug-in's output (and the input, side by side) into the window
// over the chosen background.
#include <memory>
#include <string>

#include "tools/presets/render_values.h"
#include "tools/preview/gl_objects.h"
#include "tools/preview/layout.h"

namespace kiv::preview {

struct Background {
  bool checkerboard = true;
  presets::Colour colour;  // when not a checkerboard
};

class Compositor {
 public:
  // Needs the window's context current; nullptr with `error` set on failure.
  static std::unique_ptr<Compositor> Create(std::string* error);
  // Deletes its GL objects: the window's context must still be current.
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // Clears the window and draws the textures (premultiplied, bottom row first)
  // at the layout's rectangles. `input` 0: none.
  void Draw(const PictureLayout& layout, int framebufferWidth, int framebufferHeight, GLuint output,
            GLuint input, const Background& background);

 private:
  Compositor() = default;
  void DrawPicture(const PixelRect& rect, int framebufferHeight, GLuint texture, bool exact);

  gl::Program program_;
  gl::VertexArray vertexArray_;
  gl::Sampler linear_;
  GLint rectLocation_ = -1, viewportLocation_ = -1, exactLocation_ = -1;
  GLint checkerLocation_ = -1, backgroundLocation_ = -1, pictureLocation_ = -1;
};

}  // namespace kiv::preview
