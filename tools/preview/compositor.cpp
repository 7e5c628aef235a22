/*
 * Draws the preview window's picture: the plug-in output, and optionally its input, as textured
 * rectangles on the default framebuffer, placed by a PictureLayout. Create builds the shader
 * program and looks up its uniform locations once. Draw sets the shared state and uniforms, calls
 * DrawPicture for each texture, and resets the bindings to zero at the end.
 */
#include "tools/preview/compositor.h"

#include "glsl/tools/preview.h"

namespace kiv::preview {

std::unique_ptr<Compositor> Compositor::Create(std::string* error) {
  std::unique_ptr<Compositor> compositor(new Compositor());
  compositor->program_ =
      BuildProgram(glsl::tools_preview_picture_vertex, glsl::tools_preview_picture_fragment, error);
  // A failed build returns null, leaving `error` as BuildProgram set it.
  if (!compositor->program_) return nullptr;
  compositor->vertexArray_ = gl::MakeVertexArray();
  compositor->linear_ = MakeLinearSampler();
  const GLuint program = compositor->program_.Id();
  compositor->rectLocation_ = glGetUniformLocation(program, "rect");
  compositor->viewportLocation_ = glGetUniformLocation(program, "viewport");
  compositor->exactLocation_ = glGetUniformLocation(program, "exact");
  compositor->checkerLocation_ = glGetUniformLocation(program, "checker");
  compositor->backgroundLocation_ = glGetUniformLocation(program, "background");
  compositor->pictureLocation_ = glGetUniformLocation(program, "picture");
  return compositor;
}

Compositor::~Compositor() {
  program_.Release();
  vertexArray_.Release();
  linear_.Release();
}

void Compositor::Draw(const PictureLayout& layout, int framebufferWidth, int framebufferHeight,
                      GLuint output, GLuint input, const Background& background) {
  // Draws to the window's framebuffer with blending, scissor, depth and culling off, so state left
  // by other drawing does not affect the quads.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, framebufferWidth, framebufferHeight);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  // A fixed dark grey fills the window around the pictures.
  glClearColor(0.11f, 0.11f, 0.12f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);

  glUseProgram(program_.Id());
  glBindVertexArray(vertexArray_.Id());
  glUniform2f(viewportLocation_, static_cast<float>(framebufferWidth),
              static_cast<float>(framebufferHeight));
  glUniform1i(checkerLocation_, background.checkerboard ? 1 : 0);
  glUniform3f(backgroundLocation_, background.colour.r / 255.0f, background.colour.g / 255.0f,
              background.colour.b / 255.0f);
  // The picture sampler reads texture unit 0, which is where DrawPicture binds each texture.
  glUniform1i(pictureLocation_, 0);
  glActiveTexture(GL_TEXTURE0);
  // Only at a scale of exactly 1 is the picture drawn exact, with no sampler bound; any other
  // scale samples through the linear sampler.
  const bool exact = layout.scale == 1.0;
  if (output != 0) DrawPicture(layout.output, framebufferHeight, output, exact);
  // The input is drawn only when it has a texture and the layout gave it a width.
  if (input != 0 && layout.input.width > 0)
    DrawPicture(layout.input, framebufferHeight, input, exact);
  glBindSampler(0, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindVertexArray(0);
  glUseProgram(0);
}

void Compositor::DrawPicture(const PixelRect& rect, int framebufferHeight, GLuint texture,
                             bool exact) {
  if (rect.width <= 0 || rect.height <= 0) return;
  // The layout counts from the top; GL from the bottom.
  const int bottom = framebufferHeight - rect.y - rect.height;
  glUniform4f(rectLocation_, static_cast<float>(rect.x), static_cast<float>(bottom),
              static_cast<float>(rect.width), static_cast<float>(rect.height));
  glUniform1i(exactLocation_, exact ? 1 : 0);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Binding sampler 0 unbinds any sampler, so the texture's own filtering parameters apply.
  glBindSampler(0, exact ? 0 : linear_.Id());
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace kiv::preview
