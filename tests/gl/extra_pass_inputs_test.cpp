// What the pre and state passes are given, read straight from their targets: a probe
// effect writes its inputs into eight bands, the analysis fields hold known patterns, and
// the input picture sits in a padded texture. Then the units and uniforms the main pass
// leaves on the programs, and GL teardown releasing every target of these passes.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "framework/fx_base.h"
#include "host/ffglqs_param.h"
#include "support/field_reference.h"
#include "support/pipeline_harness.h"

namespace {

using kiv::fieldref::Image;
using kiv::fieldref::Rgba;
using kiv::fieldref::Vec2;
using kiv::test::Pixel;

constexpr int kPreWidth = 32, kPreHeight = 4;
constexpr int kStatePasses = 2;
constexpr float kProbeValue = 0.375f;

// Band k of eight across a target holds one group of the pass's inputs. The state pass's
// output is clamped at 0, so signed values are lifted by `offset` there.
constexpr const char* kProbeSource = R"GLSL(
int probeBand( vec2 uv ) { return int( clamp( uv.x * 8.0, 0.0, 7.0 ) ); }

vec4 probeInputs( vec2 uv, float offset )
{
	int band = probeBand( uv );
	if( band == 0 ) return srcPM( uv );
	if( band == 1 ) return field( uv );
	if( band == 2 ) return motionAt( uv );
	if( band == 3 ) return texture( physField, uv ) + offset;
	if( band == 4 ) return vec4( fieldTexel, beatClock, time );
	return vec4( resolution, maxUV );
}

vec4 fxPre( vec2 uv )
{
	int band = probeBand( uv );
	if( band == 6 ) return vec4( preTexel, Probe, 0.0 );
	if( band == 7 ) return vec4( Probe, uv, 7.0 );
	return probeInputs( uv, 0.0 );
}

vec4 fxState( vec2 uv )
{
	int band = probeBand( uv );
	if( band == 6 ) return vec4( stateTexel, stateDt, float( stateIter ) );
	if( band == 7 ) return vec4( preCell( uv ).w, preTexel, stateCell( uv ).w + 1.0 );
	return probeInputs( uv, 10.0 );
}

void main()
{
	vec2 uv = i_uv / maxUV;
	vec4 extra = stateAt( uv ) + preAt( uv ) + echoAt( 0, uv ) + echoAt( 1, uv ) + echoAt( 2, uv )
		+ echoAt( 3, uv ) + vec4( stateTexel, preTexel ) + echoAge + stateDt + float( echoCount );
	fragColor = srcPM( uv ) + 1e-6 * extra;
}
)GLSL";

// A 480-column field pattern of each kind, different in every texel and from each other.
Rgba MaskPattern(Vec2 uv) { return {uv.x, uv.y, 0.3f, 0.7f}; }
Rgba MotionPattern(Vec2 uv) { return {0.2f, 0.5f * uv.x, uv.y, 0.9f}; }
Rgba PhysicsPattern(Vec2 uv) { return {uv.x - 0.5f, 0.25f, -0.03f, 0.05f * uv.y}; }

class PassInputProbe : public FXBase {
 public:
  PassInputProbe() {
    EnablePre(kPreWidth, kPreHeight);
    EnableState(1.0f, kStatePasses);
    EnableHistory(2);
    AddRange(ffglqs::ParamRange::Create("Probe", 0.5f, {0.0f, 1.0f}));
    SetupEffect(kProbeSource, 0, 0, kiv::test::kFullFrame);
  }

  void Set(const std::string& name, float value) { ParameterByName(name)->SetValue(value); }
  GLuint MainHandle() { return MainProgram().Handle(); }

  // Known contents in place of this frame's fields, so a pass that reads the wrong
  // texture, or none, shows it.
  void OnFieldsReady() override {
    const kiv::FieldSet& fields = FieldTargets();
    const int w = fields.size.width, h = fields.size.height;
    kiv::test::WriteTexture(kiv::test::ReadHalf(fields.maskField).Texture(),
                            kiv::test::Pattern(w, h, MaskPattern));
    kiv::test::WriteTexture(kiv::test::ReadHalf(fields.motionField).Texture(),
                            kiv::test::Pattern(w, h, MotionPattern));
    kiv::test::WriteTexture(fields.physics.ReadField().Texture(),
                            kiv::test::Pattern(w, h, PhysicsPattern));
  }
};

using ProbeInstance = kiv::test::EffectInstance<PassInputProbe>;

// The picture fills 64 x 16 of a 128 x 32 texture; the rest is magenta.
constexpr int kWidth = 64, kHeight = 16;
constexpr int kHardwareWidth = 128, kHardwareHeight = 32;
constexpr std::uint32_t kMagenta = 0xFFFF00FFu;

Pixel PictureAt(int x, int y) {
  return {static_cast<float>(x) / kWidth, static_cast<float>(y) / kHeight, 0.25f, 1.0f};
}

// The input texture as the GPU samples it, padding included.
Image HardwareImage(const std::vector<std::uint8_t>& picture) {
  Image image(kHardwareWidth, kHardwareHeight, {1.0f, 0.0f, 1.0f, 1.0f});
  const Image inside = kiv::test::ToImage(picture, kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) image.at(x, y) = inside.at(x, y);
  return image;
}

struct PassExpectation {
  const char* pass;
  Vec2 resolution;
  Rgba band6;
  Rgba band7;  // NaN components are checked elsewhere
  float offset;
  float sampled;  // absolute tolerance of filtered samples (bands 0 to 3)
  float exact;    // relative tolerance of values passed as they are: the target's format
};

// Every texel of a probe target against what the pass must have been given.
void ExpectBands(const Image& target, const PassExpectation& e, const Image& input, int fieldHeight,
                 float beatClock, float time) {
  SCOPED_TRACE(e.pass);
  const Vec2 maxUV{static_cast<float>(kWidth) / kHardwareWidth,
                   static_cast<float>(kHeight) / kHardwareHeight};
  const Vec2 fieldTexel{1.0f / 480.0f, 1.0f / static_cast<float>(fieldHeight)};
  const Image mask = kiv::test::Pattern(480, fieldHeight, MaskPattern);
  const Image motion = kiv::test::Pattern(480, fieldHeight, MotionPattern);
  const Image phys = kiv::test::Pattern(480, fieldHeight, PhysicsPattern);
  const char* const names[8] = {"input",   "maskField", "motionField", "physField",
                                "scalars", "sizes",     "band 6",      "band 7"};
  int off[8] = {};
  for (int y = 0; y < target.height; ++y) {
    for (int x = 0; x < target.width; ++x) {
      const Vec2 uv = target.centre(x, y);
      const int band = static_cast<int>(uv.x * 8.0f);
      Rgba want;
      switch (band) {
        case 0:
          want = kiv::fieldref::sampleLinear(input, uv * maxUV);
          break;
        case 1:
          want = kiv::fieldref::sampleLinear(mask, uv);
          break;
        case 2:
          want = kiv::fieldref::sampleLinear(motion, uv);
          break;
        case 3: {
          const Rgba p = kiv::fieldref::sampleLinear(phys, uv);
          want = {p.r + e.offset, p.g + e.offset, p.b + e.offset, p.a + e.offset};
          break;
        }
        case 4:
          want = {fieldTexel.x, fieldTexel.y, beatClock, time};
          break;
        case 5:
          want = {e.resolution.x, e.resolution.y, maxUV.x, maxUV.y};
          break;
        case 6:
          want = e.band6;
          break;
        default:
          want = e.band7;
          break;
      }
      const Rgba got = target.at(x, y);
      const float gots[4] = {got.r, got.g, got.b, got.a};
      const float wants[4] = {want.r, want.g, want.b, want.a};
      for (int c = 0; c < 4; ++c) {
        if (std::isnan(wants[c])) continue;
        const float tolerance = band < 4 ? e.sampled : e.exact * std::fabs(wants[c]) + 1e-7f;
        if (!(std::fabs(gots[c] - wants[c]) <= tolerance) && ++off[band] <= 2) {
          ADD_FAILURE() << names[band] << " at texel " << x << ", " << y << " channel " << c << ": "
                        << gots[c] << ", expected " << wants[c];
        }
      }
    }
  }
}

// The sampler unit each name of a program points at.
struct UnitCheck {
  const char* sampler;
  int unit;
};

void ExpectUnits(GLuint program, std::initializer_list<UnitCheck> checks, const char* what) {
  for (const UnitCheck& check : checks) {
    const GLint location = glGetUniformLocation(program, check.sampler);
    ASSERT_GE(location, 0) << what << ": " << check.sampler << " is not used";
    GLint unit = -1;
    glGetUniformiv(program, location, &unit);
    EXPECT_EQ(unit, check.unit) << what << ": " << check.sampler;
  }
}

// The program of one entry of the framework's table as the cache shares it.
GLuint CachedProgram(const FXBase& effect, std::string_view name, kiv::ShaderProgram& program) {
  for (const FXBase::ProgramEntry& entry : FXBase::ProgramTable()) {
    if (entry.name != name) continue;
    if (!program.Build(effect.ProgramVertexText(entry), {}, effect.ProgramFragmentText(entry))) {
      return 0;
    }
    return program.Handle();
  }
  return 0;
}

TEST(ExtraPassInputs, PreAndStatePassesSeeTheFrameInputs) {
  ProbeInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  PassInputProbe& effect = instance.Effect();
  effect.Set("Probe", kProbeValue);
  // Half size: the pre-pass sees the render size, the state passes the viewport.
  effect.Set("Render_Scale", kiv::kScale50);
  kiv::host::InputTexture input(kWidth, kHeight, kHardwareWidth, kHardwareHeight);
  const auto picture = kiv::test::Picture(kWidth, kHeight, PictureAt);
  input.Upload(picture, kMagenta);

  // The bar phase wraps between the frames: beatClock 1.02 in the second.
  ASSERT_EQ(instance.Frame(input, 1.0, 0.95f), ffgl::kSuccess);
  ASSERT_EQ(instance.Frame(input, 1.03125, 0.02f), ffgl::kSuccess);

  const FXBase& fx = effect;
  const int fieldHeight = fx.FieldTargets().size.height;
  const float beatClock = 1.02f;
  const float time = fx.Clock().Time();
  const Image image = HardwareImage(picture);
  const float nan = std::nanf("");

  const Image pre = kiv::test::ReadTarget(fx.PreTarget());
  ASSERT_EQ(pre.width, kPreWidth);
  ASSERT_EQ(pre.height, kPreHeight);
  ExpectBands(pre,
              {"pre-pass",
               {32.0f, 16.0f},
               {1.0f / kPreWidth, 1.0f / kPreHeight, kProbeValue, 0.0f},
               {kProbeValue, nan, nan, 7.0f},
               0.0f,
               2e-3f,
               1e-6f},
              image, fieldHeight, beatClock, time);

  const Image state = kiv::test::ReadTarget(kiv::test::ReadHalf(fx.StateTargets()));
  ASSERT_EQ(state.width, kWidth);
  ASSERT_EQ(state.height, kHeight);
  ExpectBands(state,
              {"state pass",
               {static_cast<float>(kWidth), static_cast<float>(kHeight)},
               {1.0f / kWidth, 1.0f / kHeight, 1.0f / 32.0f, kStatePasses - 1.0f},
               // Two passes a frame, each counting on from the one before: four by now.
               {7.0f, 1.0f / kPreWidth, 1.0f / kPreHeight, 2.0f * kStatePasses},
               10.0f,
               1e-2f,
               1e-3f},
              image, fieldHeight, beatClock, time);

  // Every pass binds each input on the unit the main pass uses for it.
  kiv::ShaderProgram preProgram, stateProgram;
  const GLuint preHandle = CachedProgram(fx, "pre", preProgram);
  const GLuint stateHandle = CachedProgram(fx, "state", stateProgram);
  ASSERT_NE(preHandle, 0u);
  ASSERT_NE(stateHandle, 0u);
  ExpectUnits(preHandle,
              {{"inputTexture", 0}, {"maskField", 1}, {"motionField", 3}, {"physField", 5}}, "pre");
  ExpectUnits(stateHandle,
              {{"inputTexture", 0},
               {"maskField", 1},
               {"motionField", 3},
               {"preTex", 4},
               {"physField", 5},
               {"stateTex", 8}},
              "state");
  preProgram.Release();
  stateProgram.Release();

  // The main pass: the state, pre and echo inputs on their units, with their sizes.
  const GLuint main = effect.MainHandle();
  ExpectUnits(main,
              {{"preTex", 4},
               {"stateTex", 8},
               {"echoTex0", 9},
               {"echoTex1", 10},
               {"echoTex2", 11},
               {"echoTex3", 12}},
              "main");
  GLfloat stateTexel[2] = {0, 0}, preTexel[2] = {0, 0}, stateDt = 0;
  glGetUniformfv(main, glGetUniformLocation(main, "stateTexel"), stateTexel);
  glGetUniformfv(main, glGetUniformLocation(main, "preTexel"), preTexel);
  glGetUniformfv(main, glGetUniformLocation(main, "stateDt"), &stateDt);
  EXPECT_FLOAT_EQ(stateTexel[0], 1.0f / kWidth);
  EXPECT_FLOAT_EQ(stateTexel[1], 1.0f / kHeight);
  EXPECT_FLOAT_EQ(preTexel[0], 1.0f / kPreWidth);
  EXPECT_FLOAT_EQ(preTexel[1], 1.0f / kPreHeight);
  EXPECT_FLOAT_EQ(stateDt, 1.0f / 32.0f);
}

// GL teardown releases the pre target, both state halves and every echo slot.
TEST(ExtraPassInputs, TeardownReleasesTheirTargets) {
  ProbeInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  kiv::host::InputTexture input(kWidth, kHeight);
  input.Upload(kiv::test::Picture(kWidth, kHeight, PictureAt));
  ASSERT_EQ(instance.Frame(input, 1.0), ffgl::kSuccess);

  const FXBase& fx = instance.Effect();
  const kiv::RenderTarget* targets[] = {&fx.PreTarget(), &fx.StateTargets().half[0],
                                        &fx.StateTargets().half[1], &fx.EchoTarget(0),
                                        &fx.EchoTarget(1)};
  std::vector<GLuint> textures, framebuffers;
  for (const kiv::RenderTarget* target : targets) {
    ASSERT_TRUE(target->Exists());
    textures.push_back(target->Texture());
    framebuffers.push_back(target->Framebuffer());
  }
  instance.TearDown();
  for (std::size_t i = 0; i < textures.size(); ++i) {
    EXPECT_FALSE(targets[i]->Exists()) << "target " << i;
    EXPECT_EQ(glIsTexture(textures[i]), GL_FALSE) << "texture of target " << i;
    EXPECT_EQ(glIsFramebuffer(framebuffers[i]), GL_FALSE) << "framebuffer of target " << i;
  }
}

}  // namespace
