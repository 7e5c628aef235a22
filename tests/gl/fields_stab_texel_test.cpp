// The input stabilisation reads the input and its previous result texel for texel where
// each pixel sits on one texel. What it stores must be exactly what it stored when it
// filtered both textures at the pixel's centre: both ways run here on the pipeline's own
// inputs, frame after frame, at the input's own size, with an input texture larger than its
// picture, and at half render size (where the input is still filtered down), and the
// stabilised pictures are compared bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fields/composed_texts.h"
#include "framework/pass_bindings.h"
#include "framework/screen_quad.h"
#include "glsl/fields.h"
#include "glsl/framework.h"
#include "support/pipeline_harness.h"
#include "support/same_bits.h"

namespace {

using kiv::fieldref::Image;
using kiv::test::DirectInstance;
using kiv::test::SameBits;
using kiv::test::TexelsThatDiffer;

// The former main: both textures filtered at the pixel's centre.
constexpr const char* kFilteredMain = R"(
out vec4 fragColor;

void main()
{
    fragColor = stabilise( texture( inputTexture, uv ), texture( prevTex, uv ) );
}
)";

// A figure whose soft alpha edge flickers and drifts, so that the stabilisation blends,
// follows and fills in colour.
std::vector<std::uint8_t> Flicker(int width, int height, int frame) {
  return kiv::test::Picture(width, height, [&](int x, int y) {
    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
    const float edge = 0.25f + 0.01f * static_cast<float>(frame % 3) + 0.004f * frame;
    const float alpha = kiv::fieldref::clamp(
        (0.5f - std::fabs(u - 0.5f) - edge) / 0.06f + 0.3f * std::sin(31.0f * v + frame), 0.0f,
        1.0f);
    return kiv::test::Pixel{0.2f + 0.6f * u, 0.7f * v, 0.5f, alpha};
  });
}

float Uniform(kiv::ShaderProgram& program, const char* name) {
  float value = 0.0f;
  glGetUniformfv(program.Handle(), program.UniformLocation(name), &value);
  return value;
}

struct StabCase {
  const char* name;
  int width, height;                  // viewport and picture
  int hardwareWidth, hardwareHeight;  // the input texture's allocation
  float renderScale;                  // "Render_Scale" option index
  int stabWidth, stabHeight;          // the pair the stabilisation writes
};

TEST(FieldsStabTexelForTexel, StoresExactlyWhatFilteringAtTheCentreStored) {
  const StabCase cases[] = {
      {"the input's own size, odd", 203, 117, 203, 117, kiv::kScaleFull, 203, 117},
      {"a texture larger than its picture", 200, 100, 256, 128, kiv::kScaleFull, 256, 128},
      {"half render size: the input filtered down", 320, 180, 320, 180, kiv::kScale50, 160, 90},
  };
  for (const StabCase& c : cases) {
    SCOPED_TRACE(c.name);
    DirectInstance instance(c.width, c.height);
    ASSERT_TRUE(instance.Ready());
    instance.Effect().Set("Render_Scale", c.renderScale);
    const FXBase& fx = instance.Effect();

    kiv::ShaderProgram filtered;
    ASSERT_TRUE(filtered.Build(kiv::glsl::framework_pass_vert, {},
                               std::string(kiv::glsl::fields_stab_input_step) + kFilteredMain));
    kiv::ScreenQuad quad;
    ASSERT_TRUE(quad.Create());
    kiv::RenderTarget expected;
    ASSERT_TRUE(expected.Create(c.stabWidth, c.stabHeight, GL_RGBA8));
    // The pipeline's own program, from the program cache, for the uniforms it sent.
    kiv::ShaderProgram live;

    kiv::host::InputTexture input(c.width, c.height, c.hardwareWidth, c.hardwareHeight);
    float blended = 0.0f;
    for (int frame = 0; frame < 6; ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
      input.Upload(Flicker(c.width, c.height, frame), 0x80402010u);
      ASSERT_EQ(instance.Frame(input, 5.0 + frame / 30.0), ffgl::kSuccess);
      if (!live.Ready()) {
        const bool filteredDown = c.stabWidth != c.hardwareWidth;
        ASSERT_TRUE(live.Build(
            kiv::glsl::framework_pass_vert, {},
            filteredDown ? kiv::StabInputScaledFragmentText() : kiv::StabInputFragmentText()));
      }
      const kiv::TargetPair& stab = fx.StabInputTargets();
      ASSERT_EQ(stab.half[0].Width(), c.stabWidth);
      ASSERT_EQ(stab.half[0].Height(), c.stabHeight);
      {
        const kiv::PassScope scope(expected);
        kiv::PassBindings bind(filtered);
        bind.Texture("inputTexture", 0, input.Handle());
        bind.Texture("prevTex", 1, stab.half[stab.read ^ 1].Texture());
        filtered.SetUniform("amin", Uniform(live, "amin"));
        filtered.SetUniform("warm", Uniform(live, "warm"));
        quad.Draw();
      }
      const Image stored = kiv::test::ReadTarget(kiv::test::ReadHalf(stab));
      const Image reference = kiv::test::ReadTarget(expected);
      EXPECT_TRUE(SameBits(stored, reference))
          << TexelsThatDiffer(stored, reference) << " stabilised texels differ";
      // Somewhere the alpha is neither the input's nor the previous one's: a blend.
      if (frame >= 2) {
        const Image in = kiv::test::ReadTexture(input.Handle(), c.hardwareWidth, c.hardwareHeight);
        for (int y = 0; y < stored.height && c.stabWidth == c.hardwareWidth; ++y) {
          for (int x = 0; x < stored.width; ++x) {
            blended = std::max(blended, std::fabs(stored.at(x, y).a - in.at(x, y).a));
          }
        }
      }
    }
    if (c.stabWidth == c.hardwareWidth) {
      EXPECT_GT(blended, 0.05f) << "the alpha was steadied";
    }

    expected.Release();
    quad.Release();
    live.Release();
    filtered.Release();
  }
}

}  // namespace
