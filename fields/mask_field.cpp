// Mask field: the mask pass and the two separable blur passes at field size.
#include "framework/fx_base.h"
#include "framework/pass_bindings.h"
#include "framework/pass_timer.h"
#include "framework/perf_texts.h"

namespace {

constexpr int kFullFrameMask = 2;

void SetFieldTexel(kiv::ShaderProgram& program, const kiv::FrameInputs& in) {
  program.SetUniform("fieldTexel", 1.0f / static_cast<float>(in.fieldWidth),
                     1.0f / static_cast<float>(in.fieldHeight));
}

}  // namespace

void FXBase::RunMaskPass(const kiv::FrameInputs& in) {
  const kiv::perf::FieldPassScope timed(kiv::perf::kMaskPass);
  // "Full Frame" overrides the mask source; an effect without "Scope" keys the person.
  const float maskMode = ParamValue("Scope", 1.0f) < 0.5f ? static_cast<float>(kFullFrameMask)
                                                          : ParamValue("Mask_Source", 0.0f);
  // With motion detection the pass also writes the motion field's luminance; without, that
  // output has no attachment and is dropped.
  const GLuint framebuffer =
      motionEnabled ? fields_.maskAndLuma.Framebuffer() : fields_.maskRaw.Framebuffer();
  const kiv::PassScope scope(framebuffer, fields_.maskRaw.Width(), fields_.maskRaw.Height());
  kiv::PassBindings bind(programs_.mask);
  kiv::ShaderProgram& program = bind.Program();
  bind.Texture("inputTexture", 0, in.inputTexture);
  program.SetUniform("maxUV", in.maxUV[0], in.maxUV[1]);
  SetFieldTexel(program, in);
  program.SetUniform("maskMode", maskMode);
  program.SetUniform("lumaKey", ParamValue("Luma_Key", 0.12f));
  Quad().Draw();
}

void FXBase::RunHorizontalBlur(const kiv::FrameInputs& in) {
  const kiv::perf::FieldPassScope timed(kiv::perf::kBlurHorizontalPass);
  const kiv::PassScope scope(fields_.maskScratch);
  kiv::PassBindings bind(programs_.blur);
  bind.Texture("src", 0, fields_.maskRaw.Texture());
  bind.Program().SetUniform("dir", 1.0f / static_cast<float>(in.fieldWidth), 0.0f);
  bind.Program().SetUniform("passIndex", 0.0f);
  Quad().Draw();
}

void FXBase::RunVerticalBlur(const kiv::FrameInputs& in) {
  const kiv::perf::FieldPassScope timed(kiv::perf::kBlurVerticalPass);
  const kiv::PassScope scope(fields_.maskRaw);
  kiv::PassBindings bind(programs_.blur);
  bind.Texture("src", 0, fields_.maskScratch.Texture());
  bind.Program().SetUniform("dir", 0.0f, 1.0f / static_cast<float>(in.fieldHeight));
  bind.Program().SetUniform("passIndex", 1.0f);
  Quad().Draw();
}
