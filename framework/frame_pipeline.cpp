// The per-frame work of every instance.
#include "framework/fx_base.h"

ffgl::Result FXBase::RenderFrame(const ffgl::FrameRecord& frame) {
  if (frame.inputTextureCount == 0 || frame.inputTextures == nullptr ||
      frame.inputTextures[0] == nullptr) {
    return ffgl::kFailure;
  }
  const ffgl::TextureRecord& input = *frame.inputTextures[0];
  kiv::ShaderProgram& main = MainProgram();
  glUseProgram(main.Handle());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, input.handle);
  main.SetUniform("inputTexture", 0);
  main.SetUniform("maxUV", static_cast<float>(input.width) / static_cast<float>(input.hardwareWidth),
                  static_cast<float>(input.height) / static_cast<float>(input.hardwareHeight));
  OnBeforeMainDraw();
  Quad().Draw();
  OnAfterMainDraw();
  glBindTexture(GL_TEXTURE_2D, 0);
  return ffgl::kSuccess;
}
