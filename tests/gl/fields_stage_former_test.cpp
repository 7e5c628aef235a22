// The fields stage takes shortcuts that must not change a bit of what it stores: the mask
// pass hands the motion field its luminance, and the physics step reads last frame's signal
// from a two-channel copy. The former
// programs, kept in tests/glsl, run here on the pipeline's own inputs after every frame, pass
// after pass as the stage ran them before, and every field the stage stores is compared with
// theirs bit for bit: maskField, motionField, physField and physVTex, on busy moving pictures,
// odd sizes and float targets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fields/composed_texts.h"
#include "framework/frame_math.h"
#include "framework/pass_bindings.h"
#include "framework/screen_quad.h"
#include "glsl/fields.h"
#include "glsl/framework.h"
#include "glsl/tests/glsl.h"
#include "support/pipeline_harness.h"
#include "support/same_bits.h"

namespace {

using kiv::fieldref::Image;
using kiv::test::DirectInstance;
using kiv::test::SameBits;
using kiv::test::TexelsThatDiffer;

constexpr int kFrames = 7;

// The former physics step drawn once per result, `stage` choosing which.
constexpr const char* kPhysicsStageMain = R"(
uniform float stage;
out vec4 fragColor;

void main()
{
    vec4 physVTexel;
    vec4 physFieldTexel;
    physicsStep( physVTexel, physFieldTexel );
    fragColor = stage < 0.5 ? physVTexel : physFieldTexel;
}
)";

// A textured body with soft sides drifting right and down over a noisy, partly transparent
// background: luminance changes everywhere, edges move, alpha takes every value.
std::vector<std::uint8_t> BusyPicture(int width, int height, int frame) {
  return kiv::test::Picture(width, height, [&](int x, int y) {
    const float shift = 0.011f * static_cast<float>(frame);
    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) - shift;
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) + 0.4f * shift;
    const unsigned hash = (static_cast<unsigned>(x) * 73856093u) ^
                          (static_cast<unsigned>(y) * 19349663u) ^
                          (static_cast<unsigned>(frame) * 83492791u);
    const float noise = static_cast<float>(hash % 1000u) / 1000.0f;
    const float body = kiv::fieldref::clamp((0.25f - std::fabs(u - 0.45f)) / 0.05f, 0.0f, 1.0f) *
                       kiv::fieldref::clamp((0.4f - std::fabs(v - 0.5f)) / 0.08f, 0.0f, 1.0f);
    const float luma = 0.45f + 0.3f * std::sin(60.0f * u) * std::cos(11.0f * v) + 0.15f * noise;
    return kiv::test::Pixel{luma, 0.7f * luma + 0.2f * noise, 0.5f - 0.3f * body,
                            kiv::fieldref::clamp(body + 0.3f * noise - 0.1f, 0.0f, 1.0f)};
  });
}

struct Case {
  const char* name;
  int width, height;                  // the picture and the viewport
  int hardwareWidth, hardwareHeight;  // the input texture's allocation
  float edgeSmooth;                   // 0: stage "stab" draws nothing
  int maskPreset;
};

// A pass of the former stage: `program` into `target` with the textures bound on units
// 0, 1, 2 in order; `uniforms` sets the rest.
template <typename Uniforms>
void Draw(const kiv::ScreenQuad& quad, kiv::ShaderProgram& program, const kiv::RenderTarget& target,
          std::initializer_list<std::pair<const char*, GLuint>> textures, Uniforms uniforms) {
  const kiv::PassScope scope(target);
  kiv::PassBindings bind(program);
  int unit = 0;
  for (const auto& [name, texture] : textures) bind.Texture(name, unit++, texture);
  uniforms(program);
  quad.Draw();
}

float Uniform(kiv::ShaderProgram& program, const char* name) {
  float value[2] = {0.0f, 0.0f};
  glGetUniformfv(program.Handle(), program.UniformLocation(name), value);
  return value[0];
}

// Build the pipeline's own program from its text: the program cache hands back the one the
// pipeline drew with, whose uniforms still hold what it sent this frame.
void BuildPipeline(kiv::ShaderProgram& program, std::string_view fragment) {
  ASSERT_TRUE(program.Build(kiv::glsl::framework_pass_vert, {}, fragment));
}

void Compare(const char* what, const Image& stored, const Image& former) {
  EXPECT_TRUE(SameBits(stored, former))
      << TexelsThatDiffer(stored, former) << " " << what << " texels differ";
}

TEST(FieldsStageFormer, StoresExactlyWhatTheFormerPassesStored) {
  const Case cases[] = {
      {"odd size, stabilised input in a padded texture", 203, 117, 208, 120, 0.8f,
       kiv::test::kAlphaPerson},
      {"16:9, the host's input, luma key", 320, 180, 320, 180, 0.0f, kiv::test::kLumaPerson},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DirectInstance instance(c.width, c.height, kiv::test::kDrawInputMain, c.maskPreset);
    ASSERT_TRUE(instance.Ready());
    instance.Effect().Set("Edge_Smooth", c.edgeSmooth);
    instance.Effect().Set("Inertia", 1.4f);
    const FXBase& fx = instance.Effect();
    const int fieldHeight = kiv::FieldHeight(c.width, c.height);

    kiv::ShaderProgram formerMask, formerMotion, formerPhysics;
    ASSERT_TRUE(formerMask.Build(kiv::glsl::framework_pass_vert, {},
                                 kiv::glsl::tests_glsl_fields_former_mask));
    ASSERT_TRUE(formerMotion.Build(kiv::glsl::framework_pass_vert, {},
                                   kiv::glsl::tests_glsl_fields_former_motion));
    ASSERT_TRUE(formerPhysics.Build(
        kiv::glsl::framework_pass_vert, {},
        std::string(kiv::glsl::tests_glsl_fields_former_physics_step) + kPhysicsStageMain));
    kiv::ShaderProgram blur, mask, stab, motion, physics;
    BuildPipeline(blur, kiv::glsl::fields_blur_frag);
    BuildPipeline(mask, kiv::glsl::fields_mask_frag);
    BuildPipeline(stab, kiv::glsl::fields_stab_field_frag);
    BuildPipeline(motion, kiv::glsl::fields_motion_frag);
    BuildPipeline(physics, kiv::PhysicsFragmentText());
    kiv::ScreenQuad quad;
    ASSERT_TRUE(quad.Create());

    kiv::RenderTarget raw, scratch, maskField, motionField, physVTex, physField;
    for (kiv::RenderTarget* target :
         {&raw, &scratch, &maskField, &motionField, &physVTex, &physField}) {
      ASSERT_TRUE(target->Create(480, fieldHeight, GL_RGBA16F));
    }

    kiv::host::InputTexture input(c.width, c.height, c.hardwareWidth, c.hardwareHeight);
    const float maxUV[2] = {static_cast<float>(c.width) / static_cast<float>(c.hardwareWidth),
                            static_cast<float>(c.height) / static_cast<float>(c.hardwareHeight)};
    const float texel[2] = {1.0f / 480.0f, 1.0f / static_cast<float>(fieldHeight)};
    float moving = 0.0f, displaced = 0.0f, motionSeen = 0.0f;
    for (int frame = 0; frame < kFrames; ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
      input.Upload(BusyPicture(c.width, c.height, frame), 0x80402010u);
      // Uneven steps, so that every time-dependent uniform changes.
      ASSERT_EQ(instance.Frame(input, 3.0 + 0.019 * frame + 0.004 * (frame % 3)), ffgl::kSuccess);

      const kiv::FieldSet& fields = fx.FieldTargets();
      const GLuint picture = c.edgeSmooth > 0.0f
                                 ? kiv::test::ReadHalf(fx.StabInputTargets()).Texture()
                                 : input.Handle();
      // The halves this frame's passes read, now the other ones after the flips.
      const GLuint previousMask = fields.maskField.half[fields.maskField.read ^ 1].Texture();
      const GLuint previousMotion = fields.motionField.half[fields.motionField.read ^ 1].Texture();
      const int previousPhysics = fields.physics.read ^ 1;

      Draw(quad, formerMask, raw, {{"inputTexture", picture}}, [&](kiv::ShaderProgram& p) {
        p.SetUniform("maxUV", maxUV[0], maxUV[1]);
        p.SetUniform("fieldTexel", texel[0], texel[1]);
        p.SetUniform("maskMode", Uniform(mask, "maskMode"));
        p.SetUniform("lumaKey", Uniform(mask, "lumaKey"));
      });
      Draw(quad, blur, scratch, {{"src", raw.Texture()}}, [&](kiv::ShaderProgram& p) {
        p.SetUniform("dir", texel[0], 0.0f);
        p.SetUniform("passIndex", 0.0f);
      });
      Draw(quad, blur, raw, {{"src", scratch.Texture()}}, [&](kiv::ShaderProgram& p) {
        p.SetUniform("dir", 0.0f, texel[1]);
        p.SetUniform("passIndex", 1.0f);
      });
      Draw(quad, stab, maskField, {{"curTex", raw.Texture()}, {"prevTex", previousMask}},
           [&](kiv::ShaderProgram& p) {
             p.SetUniform("amin", Uniform(stab, "amin"));
             p.SetUniform("warm", Uniform(stab, "warm"));
           });
      Draw(quad, formerMotion, motionField,
           {{"inputTexture", picture}, {"prevTex", previousMotion}}, [&](kiv::ShaderProgram& p) {
             p.SetUniform("maxUV", maxUV[0], maxUV[1]);
             p.SetUniform("fieldTexel", texel[0], texel[1]);
             for (const char* name : {"sens", "decay", "warm"}) {
               p.SetUniform(name, Uniform(motion, name));
             }
           });
      for (int stage = 0; stage < 2; ++stage) {
        // The four-channel maskField the former step read, not the track field.
        Draw(quad, formerPhysics, stage == 0 ? physVTex : physField,
             {{"fieldTex", maskField.Texture()},
              {"physTex", fields.physics.field[previousPhysics].Texture()},
              {"physVTex", fields.physics.velocity[previousPhysics].Texture()}},
             [&](kiv::ShaderProgram& p) {
               p.SetUniform("fieldTexel", texel[0], texel[1]);
               for (const char* name : {"dt", "warm", "inertia"}) {
                 p.SetUniform(name, Uniform(physics, name));
               }
               p.SetUniform("stage", static_cast<float>(stage));
             });
      }

      Compare("maskField", kiv::test::ReadTarget(kiv::test::ReadHalf(fields.maskField)),
              kiv::test::ReadTarget(maskField));
      const Image storedMotion = kiv::test::ReadTarget(kiv::test::ReadHalf(fields.motionField));
      Compare("motionField", storedMotion, kiv::test::ReadTarget(motionField));
      const Image storedField = kiv::test::ReadTarget(fields.physics.ReadField());
      Compare("physVTex", kiv::test::ReadTarget(fields.physics.ReadVelocity()),
              kiv::test::ReadTarget(physVTex));
      Compare("physField", storedField, kiv::test::ReadTarget(physField));
      for (const auto& t : storedField.texels) {
        moving = std::max(moving, std::fabs(t.r));
        displaced = std::max(displaced, std::fabs(t.b));
      }
      for (const auto& t : storedMotion.texels) motionSeen = std::max(motionSeen, t.g);
    }
    // The comparison means something only if every field had work to do.
    EXPECT_GT(motionSeen, 0.5f) << "the motion field saw the picture change";
    EXPECT_GT(moving, 0.01f) << "the flow saw the body move";
    EXPECT_GT(displaced, 1e-4f) << "the spring was driven";

    for (kiv::RenderTarget* target :
         {&raw, &scratch, &maskField, &motionField, &physVTex, &physField}) {
      target->Release();
    }
    for (kiv::ShaderProgram* program :
         {&formerMask, &formerMotion, &formerPhysics, &blur, &mask, &stab, &motion, &physics}) {
      program->Release();
    }
    quad.Release();
  }
}

// An effect with a "Motion_Sens" of its own has no motion field: its mask pass draws into the
// mask alone, the luminance output going nowhere. Its mask field must be what the mask pass
// with both outputs gives the framework's own motion detection on the same pictures.
class OwnMotionEffect : public FXBase {
 public:
  OwnMotionEffect() {
    AddRange(ffglqs::ParamRange::Create("Motion_Sens", 0.5f, {0.0f, 1.0f}));
    SetupEffect("void main()\n{\n}\n", 0, 0, kiv::test::kAlphaPerson);
    SetMainText(kiv::test::kDrawInputMain);
  }
};

TEST(FieldsStageFormer, MaskWithoutMotionIsTheMaskWithMotion) {
  constexpr int kWidth = 203, kHeight = 117;
  kiv::test::EffectInstance<OwnMotionEffect> without(kWidth, kHeight);
  DirectInstance with(kWidth, kHeight);
  ASSERT_TRUE(without.Ready() && with.Ready());
  ASSERT_FALSE(without.Effect().FieldTargets().motionLuma.Exists());
  kiv::host::InputTexture input(kWidth, kHeight);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
    input.Upload(BusyPicture(kWidth, kHeight, frame));
    ASSERT_EQ(without.Frame(input, 1.0 + frame / 60.0), ffgl::kSuccess);
    ASSERT_EQ(with.Frame(input, 1.0 + frame / 60.0), ffgl::kSuccess);
    EXPECT_FALSE(without.Effect().FieldTargets().motionField.half[0].Exists());
    Compare("maskField",
            kiv::test::ReadTarget(kiv::test::ReadHalf(without.Effect().FieldTargets().maskField)),
            kiv::test::ReadTarget(kiv::test::ReadHalf(with.Effect().FieldTargets().maskField)));
  }
}

}  // namespace
