// Debris inside the frame pipeline: each debris frame steps the pieces from the frame's own
// fields and picture, captures newborn pieces' pictures and composes the output; frames
// without debris leave everything as it was; a new output size keeps the pieces; a debris
// program that does not build leaves frames without debris until GL teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gl/host_test_support.h"
#include "support/debris_bench.h"
#include "support/debris_reference.h"
#include "tools/ffglhost/stream_capture.h"

namespace {

using kiv::fieldref::Image;
using kiv::fieldref::Rgba;
using kiv::test::DirectInstance;
using kiv::test::Pieces;
using Piece = kiv::debrisref::Piece;
using Bytes = std::vector<std::uint8_t>;

// Wide and low keeps the analysis fields small (480 x 120).
constexpr int kWidth = 192, kHeight = 48;
constexpr int kInputWidth = 96, kInputHeight = 24;
constexpr float kLeafPaperOption = 4.0f;
constexpr float kNoneOption = 0.0f;
constexpr double kFps = 30.0;

// A soft-edged disc running left to right at 0.5 picture widths per second, with a
// coloured pattern the atlas can show.
Bytes RunningDisc(double t) {
  const float cx = 0.15f + 0.5f * static_cast<float>(std::fmod(t, 1.4));
  return kiv::test::Picture(kInputWidth, kInputHeight, [&](int x, int y) {
    const float u = (x + 0.5f) / kInputWidth, v = (y + 0.5f) / kInputHeight;
    const float dx = (u - cx) * 4.0f, dy = v - 0.5f;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float a = kiv::fieldref::clamp((0.25f - d) / 0.02f, 0.0f, 1.0f);
    return kiv::test::Pixel{0.5f + 0.5f * std::sin(30 * u), 0.6f, 0.5f + 0.5f * std::cos(20 * v),
                            a};
  });
}

Pieces ReadState(const FXBase& fx) { return kiv::test::ReadState(fx.DebrisState().Targets()); }

Bytes ReadAtlas(const FXBase& fx) {
  return kiv::test::ReadBytes(fx.DebrisState().Targets().ReadAtlas());
}

int Living(const Pieces& pieces) {
  return static_cast<int>(
      std::count_if(pieces.begin(), pieces.end(), [](const Piece& p) { return p.life > 0; }));
}

struct StepReport {
  int born = 0;
  int mismatched = 0;  // pieces off the model of the step
  int tilesOff = 0;    // atlas texels off the picture or the previous atlas
};

// One debris frame, checked against the model of the step from the frame's own fields,
// picture and parameters, and the atlas against the capture rule.
StepReport CheckedDebrisFrame(DirectInstance& instance, const kiv::host::InputTexture& input,
                              double t, const kiv::host::HostFramebuffer* output = nullptr) {
  const FXBase& fx = instance.Effect();
  const Pieces before = ReadState(fx);
  const Bytes atlasBefore = ReadAtlas(fx);
  const std::uint32_t framesBefore = fx.DebrisState().Clock().Frames();
  const ffgl::Result result =
      output != nullptr ? instance.Frame(input, t, *output) : instance.Frame(input, t);
  EXPECT_EQ(result, ffgl::kSuccess);
  EXPECT_EQ(fx.DebrisState().Clock().Frames(), framesBefore + 1) << "a debris frame";

  const kiv::FieldSet& fields = fx.FieldTargets();
  const Image mask = kiv::test::ReadTarget(kiv::test::ReadHalf(fields.maskField));
  const Image phys = kiv::test::ReadTarget(fields.physics.ReadField());
  const Image motion = kiv::test::ReadTarget(kiv::test::ReadHalf(fields.motionField));
  const kiv::RenderTarget* pictureTarget = fx.DebrisState().Picture();
  const Image picture = kiv::test::ReadTarget(*pictureTarget);
  const kiv::Size size = fx.DebrisState().PreparedSize();
  const kiv::DebrisMaterial& m = kiv::SelectDebrisMaterial(
      instance.Effect().ParameterByName("Material")->GetValue(), fx.AutoMaterial());

  kiv::debrisref::SimWorld world;
  world.picture = &picture;
  world.phys = &phys;
  world.mask = &mask;
  world.motion = &motion;
  world.useMotion = true;
  world.dt = fx.FrameStepSeconds();
  world.amount = instance.Effect().ParameterByName("Debris")->GetValue();
  world.inertia = instance.Effect().ParameterByName("Inertia")->GetValue();
  world.collide = instance.Effect().ParameterByName("Collide")->GetValue();
  world.ground = instance.Effect().ParameterByName("Ground")->GetValue();
  world.seed = fx.DebrisState().Clock().Seed();
  world.aspect = static_cast<float>(size.width) / static_cast<float>(size.height);
  world.m = {m.mG,     m.mTau,  m.mInherit, m.mPop,    m.mSpin, m.mLife, m.mSizeMin, m.mSizeMax,
             m.mSpawn, m.mDrip, m.mTurb,    m.mSizeBy, m.mRest, m.mFric, m.mCollide};

  StepReport report;
  const Pieces after = ReadState(fx);
  for (int i = 0; i < kiv::kDebrisPieces; ++i) {
    const Piece e = kiv::debrisref::step(i, before[i], world);
    const auto a = after[i].Texels(), x = e.Texels();
    bool same = true;
    for (int s = 0; s < 4; ++s) {
      const float ac[4] = {a[s].r, a[s].g, a[s].b, a[s].a};
      const float xc[4] = {x[s].r, x[s].g, x[s].b, x[s].a};
      for (int c = 0; c < 4; ++c) {
        same = same && std::fabs(ac[c] - xc[c]) <= 2e-3f + 2e-3f * std::fabs(xc[c]);
      }
    }
    report.mismatched += same ? 0 : 1;
    report.born += after[i].spawned == 1.0f ? 1 : 0;
  }

  // Newborn tiles hold the picture around the birth point; the rest is last frame's atlas.
  const Bytes atlas = ReadAtlas(fx);
  for (int y = 0; y < kiv::kAtlasHeight; ++y) {
    for (int x = 0; x < kiv::kAtlasWidth; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * kiv::kAtlasWidth + x) * 4;
      const Piece& p = after[(y / 32) * 12 + x / 32];
      if (p.spawned != 1.0f) {
        if (!std::equal(&atlas[at], &atlas[at] + 4, &atlasBefore[at])) ++report.tilesOff;
        continue;
      }
      const float lx = ((x % 32) + 0.5f) / 32 * 2 - 1, ly = ((y % 32) + 0.5f) / 32 * 2 - 1;
      const Rgba e = kiv::fieldref::sampleLinear(
          picture, {p.pos.x + lx * p.size / world.aspect, p.pos.y + ly * p.size});
      const float ex[4] = {e.r, e.g, e.b, e.a};
      for (int c = 0; c < 4; ++c) {
        if (std::abs(atlas[at + c] - static_cast<int>(std::lround(ex[c] * 255))) > 2) {
          ++report.tilesOff;
          break;
        }
      }
    }
  }
  return report;
}

class DebrisPipeline : public ::testing::Test {
 protected:
  DebrisPipeline() : instance_(kWidth, kHeight), input_(kInputWidth, kInputHeight) {}
  void SetUp() override {
    ASSERT_TRUE(instance_.Ready());
    Set("Material", kLeafPaperOption);
    Set("Debris", 1.0f);
  }
  void Set(const std::string& name, float value) { instance_.Effect().Set(name, value); }
  const FXBase& Fx() { return instance_.Effect(); }
  // Plain frames of the running disc until frame `until`.
  void RunTo(int until) {
    for (; frame_ < until; ++frame_) {
      input_.Upload(RunningDisc(frame_ / kFps));
      ASSERT_EQ(instance_.Frame(input_, 10.0 + frame_ / kFps), ffgl::kSuccess);
    }
  }
  StepReport Checked(const kiv::host::HostFramebuffer* output = nullptr) {
    input_.Upload(RunningDisc(frame_ / kFps));
    const StepReport r = CheckedDebrisFrame(instance_, input_, 10.0 + frame_ / kFps, output);
    ++frame_;
    return r;
  }

  DirectInstance instance_;
  kiv::host::InputTexture input_;
  int frame_ = 0;
};

TEST_F(DebrisPipeline, EachFrameStepsFromItsOwnFieldsAndCapturesNewbornPictures) {
  RunTo(6);  // the physics field needs a few frames to see the motion
  int born = 0;
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(testing::Message() << "frame " << frame_);
    const StepReport r = Checked();
    born += r.born;
    // Bilinear sampling of the fields may tip a candidate either side of a threshold.
    EXPECT_LE(r.mismatched, 2);
    EXPECT_EQ(r.tilesOff, 0);
  }
  EXPECT_GE(born, 5) << "the running disc throws pieces";
  EXPECT_GT(Living(ReadState(Fx())), 5);
  EXPECT_EQ(Fx().DebrisState().PreparedSize(), (kiv::Size{kWidth, kHeight}));
}

TEST_F(DebrisPipeline, OffThenOnContinuesWhereItStopped) {
  RunTo(10);
  const Pieces kept = ReadState(Fx());
  const Bytes atlas = ReadAtlas(Fx());
  const std::uint32_t frames = Fx().DebrisState().Clock().Frames();
  const float time = Fx().DebrisState().Clock().Time();
  ASSERT_GT(Living(kept), 3);
  // "None", then "Debris" at 0.001: no debris pass runs and no time passes for the pieces.
  for (auto [name, value] : {std::pair{"Material", kNoneOption}, std::pair{"Debris", 0.001f}}) {
    SCOPED_TRACE(name);
    Set("Material", kLeafPaperOption);
    Set("Debris", 1.0f);
    Set(name, value);
    RunTo(frame_ + 3);
    const Pieces now = ReadState(Fx());
    for (int i = 0; i < kiv::kDebrisPieces; ++i) {
      ASSERT_EQ(now[i].Texels()[0].r, kept[i].Texels()[0].r);
      ASSERT_EQ(now[i].life, kept[i].life);
      ASSERT_EQ(now[i].vel.y, kept[i].vel.y);
      ASSERT_EQ(now[i].z, kept[i].z);
    }
    EXPECT_EQ(ReadAtlas(Fx()), atlas);
    EXPECT_EQ(Fx().DebrisState().Clock().Frames(), frames);
    EXPECT_EQ(Fx().DebrisState().Clock().Time(), time);
  }
  // On again: the next step starts from the kept state.
  Set("Material", kLeafPaperOption);
  Set("Debris", 1.0f);
  const StepReport r = Checked();
  EXPECT_LE(r.mismatched, 2);
  EXPECT_EQ(r.tilesOff, 0);
  EXPECT_EQ(Fx().DebrisState().Clock().Frames(), frames + 1);
}

TEST_F(DebrisPipeline, NewOutputSizeKeepsThePiecesWhereTheyAre) {
  RunTo(10);
  const Pieces kept = ReadState(Fx());
  ASSERT_GT(Living(kept), 3);
  GLuint textures[4];
  for (int s = 0; s < 4; ++s) textures[s] = Fx().DebrisState().Targets().ReadState(s).Texture();

  // The host resizes: viewport change, then frames into a larger framebuffer.
  constexpr int kLarger = 2;
  const ffgl::Viewport viewport{0, 0, kWidth * kLarger, kHeight * kLarger};
  ASSERT_EQ(instance_.Effect().ViewportChanged(viewport), ffgl::kSuccess);
  const kiv::host::HostFramebuffer larger(kWidth * kLarger, kHeight * kLarger);
  const StepReport r = Checked(&larger);
  EXPECT_LE(r.mismatched, 2) << "positions stay relative to the picture";
  EXPECT_EQ(r.tilesOff, 0);
  EXPECT_EQ(Fx().DebrisState().PreparedSize(), (kiv::Size{kWidth * kLarger, kHeight * kLarger}));
  EXPECT_EQ(Fx().DebrisState().Picture()->Width(), kWidth * kLarger);
  for (int s = 0; s < 4; ++s) {
    // The same textures, one step on (the pair flipped once).
    EXPECT_EQ(
        Fx().DebrisState().Targets().state[s][Fx().DebrisState().Targets().read ^ 1].Texture(),
        textures[s]);
  }
}

// Output of the debris route with no piece alive: the main pass's picture, clamped to valid
// premultiplied colour, scaled to the output exactly like the final copy does.
TEST(DebrisRoute, WithoutPiecesTheOutputIsTheMainPicture) {
  kiv::test::Context();
  // The main pass writes colour above alpha on the left; the debris render must clamp it.
  const std::string main =
      "void main()\n{\n\tvec4 c = texture( inputTexture, i_uv );\n"
      "\tfragColor = vec4( c.rgb + ( i_uv.x < 0.3 ? 0.4 : 0.0 ), c.a );\n}\n";
  kiv::host::InputTexture input(kInputWidth, kInputHeight);
  input.Upload(kiv::test::Picture(kInputWidth, kInputHeight, [](int x, int y) {
    return kiv::test::Pixel{x / 96.0f, y / 24.0f, 0.4f, 0.3f + 0.7f * (x % 7) / 7.0f};
  }));
  for (float scale : {static_cast<float>(kiv::kScaleFull), static_cast<float>(kiv::kScale50)}) {
    SCOPED_TRACE(testing::Message() << "Render_Scale " << scale);
    DirectInstance debris(kWidth, kHeight, main), plain(kWidth, kHeight, main);
    ASSERT_TRUE(debris.Ready() && plain.Ready());
    debris.Effect().Set("Material", kLeafPaperOption);
    debris.Effect().Set("Debris", 1.0f);
    for (DirectInstance* instance : {&debris, &plain}) {
      instance->Effect().Set("Render_Scale", scale);
      ASSERT_EQ(instance->Frame(input, 3.0), ffgl::kSuccess);
    }
    ASSERT_EQ(debris.Effect().DebrisState().Clock().Frames(), 1u);
    const kiv::Size render = debris.Effect().DebrisState().PreparedSize();
    EXPECT_EQ(render.width, scale == kiv::kScale50 ? kWidth / 2 : kWidth);
    EXPECT_EQ(debris.Effect().ScaledSlot().Target(), nullptr) << "the debris route has its own";
    const Bytes a = debris.Output().ReadPixels(), b = plain.Output().ReadPixels();
    int off = 0, invalid = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
      for (int c = 0; c < 3; ++c) {
        // The plain route passes colour above alpha on; the debris route clamps it.
        const int expected = std::min(b[i + c], b[i + 3]);
        if (std::abs(a[i + c] - expected) > 1) ++off;
        if (a[i + c] > a[i + 3]) ++invalid;
      }
      if (std::abs(a[i + 3] - b[i + 3]) > 1) ++off;
    }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(invalid, 0);
  }
}

TEST(DebrisRoute, OnlyWithAMaterialAndEnoughDebris) {
  kiv::test::Context();
  struct Case {
    const char* name;
    float material, amount;
    bool runs;
  };
  const Case cases[] = {
      {"None", 0.0f, 1.0f, false},          {"Debris 0.001", 4.0f, 0.001f, false},
      {"Debris 0.002", 4.0f, 0.002f, true}, {"Auto", 1.0f, 0.35f, true},
      {"None, rounded", 0.4f, 1.0f, false},
  };
  kiv::host::InputTexture input(kInputWidth, kInputHeight);
  input.Upload(RunningDisc(0.0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DirectInstance instance(kWidth, kHeight);
    ASSERT_TRUE(instance.Ready());
    instance.Effect().Set("Material", c.material);
    instance.Effect().Set("Debris", c.amount);
    ASSERT_EQ(instance.Frame(input, 1.0), ffgl::kSuccess);
    const kiv::Debris& debris = instance.Effect().DebrisState();
    EXPECT_EQ(debris.Clock().Frames(), c.runs ? 1u : 0u);
    EXPECT_EQ(debris.Picture() != nullptr, c.runs);
    EXPECT_EQ(debris.Targets().AllExist(), c.runs);
    if (c.runs) {
      // The first debris frame finds every piece dead and nothing moving yet.
      EXPECT_EQ(Living(ReadState(instance.Effect())), 0);
    }
  }
}

// Swaps the GL shader-source entry point for one that breaks every debris text, the way a
// driver that rejects it would.
PFNGLSHADERSOURCEPROC g_realShaderSource = nullptr;
int g_debrisSources = 0;

void GLAD_API_PTR BreakDebrisSources(GLuint shader, GLsizei count, const GLchar* const* texts,
                                     const GLint* lengths) {
  std::string text;
  for (GLsizei i = 0; i < count; ++i) {
    text += lengths != nullptr && lengths[i] >= 0 ? std::string(texts[i], lengths[i])
                                                  : std::string(texts[i]);
  }
  if (text.find("uniform sampler2D s0Tex;") != std::string::npos) {
    ++g_debrisSources;
    text += "\nvoid kivBroken() { undeclaredByTheTest = 1; }\n";
  }
  const GLchar* broken = text.c_str();
  g_realShaderSource(shader, 1, &broken, nullptr);
}

struct BrokenDebrisSources {
  BrokenDebrisSources() {
    g_realShaderSource = glad_glShaderSource;
    g_debrisSources = 0;
    glad_glShaderSource = BreakDebrisSources;
  }
  ~BrokenDebrisSources() { glad_glShaderSource = g_realShaderSource; }
};

TEST(DebrisRoute, FailedProgramBuildRendersWithoutDebrisUntilTeardown) {
  kiv::test::Context();
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  instance.Effect().Set("Material", kLeafPaperOption);
  instance.Effect().Set("Debris", 1.0f);
  kiv::host::InputTexture input(kInputWidth, kInputHeight);
  input.Upload(RunningDisc(0.0));
  const kiv::Debris& debris = instance.Effect().DebrisState();
  std::string log;
  {
    const BrokenDebrisSources broken;
    kiv::host::StreamCapture capture(stdout);
    for (int frame = 0; frame < 4; ++frame) {
      ASSERT_EQ(instance.Frame(input, 1.0 + frame / kFps), ffgl::kSuccess) << "still drawn";
    }
    log = capture.Finish();
    EXPECT_EQ(g_debrisSources, 1) << "one failed build, not retried";
  }
  EXPECT_EQ(kiv::test::CountOccurrences(log, "Fragment Shader error: "), 1) << log;
  EXPECT_TRUE(debris.BuildFailed());
  EXPECT_FALSE(debris.ProgramsReady());
  EXPECT_EQ(debris.Clock().Frames(), 0u);
  EXPECT_EQ(debris.Picture(), nullptr);
  EXPECT_FALSE(debris.Targets().AllExist());
  // The frames took the ordinary route: the input as drawn by the main pass.
  const Bytes drawn = instance.Output().ReadPixels();
  const Bytes picture = RunningDisc(0.0);
  int off = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::size_t o = (static_cast<std::size_t>(y) * kWidth + x) * 4;
      const std::size_t i = (static_cast<std::size_t>(y * kInputHeight / kHeight) * kInputWidth +
                             x * kInputWidth / kWidth) *
                            4;
      off += std::abs(drawn[o + 3] - picture[i + 3]) > 40 ? 1 : 0;
    }
  }
  EXPECT_LT(off, kWidth * kHeight / 20);

  // GL teardown clears the failure; the next set-up builds the programs again.
  ASSERT_EQ(instance.Effect().GlTearDown(), ffgl::kSuccess);
  EXPECT_FALSE(debris.BuildFailed());
  const ffgl::Viewport viewport{0, 0, kWidth, kHeight};
  ASSERT_EQ(instance.Effect().GlSetUp(viewport), ffgl::kSuccess);
  ASSERT_EQ(instance.Frame(input, 2.0), ffgl::kSuccess);
  EXPECT_TRUE(debris.ProgramsReady());
  EXPECT_EQ(debris.Clock().Frames(), 1u);
}

TEST(DebrisRoute, TeardownReleasesEverythingAndKeepsTheClock) {
  kiv::test::Context();
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  instance.Effect().Set("Material", kLeafPaperOption);
  instance.Effect().Set("Debris", 1.0f);
  kiv::host::InputTexture input(kInputWidth, kInputHeight);
  input.Upload(RunningDisc(0.0));
  for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(instance.Frame(input, 1.0 + frame / kFps), 0u);
  const kiv::Debris& debris = instance.Effect().DebrisState();
  const int pooled = kiv::PoolEntriesOnCurrentContext();
  const int read = debris.Targets().read;
  const float time = debris.Clock().Time();
  ASSERT_EQ(instance.Effect().GlTearDown(), ffgl::kSuccess);
  EXPECT_FALSE(debris.ProgramsReady());
  EXPECT_EQ(debris.Picture(), nullptr);
  EXPECT_EQ(kiv::PoolEntriesOnCurrentContext(), pooled - 1);
  for (int half = 0; half < 2; ++half) {
    for (int s = 0; s < 4; ++s) EXPECT_FALSE(debris.Targets().state[s][half].Exists());
    EXPECT_FALSE(debris.Targets().atlas[half].Exists());
  }
  EXPECT_EQ(debris.PreparedSize(), kiv::Size{});
  // The clock, the frame counter and the ping-pong index go on.
  EXPECT_EQ(debris.Clock().Frames(), 3u);
  EXPECT_EQ(debris.Clock().Time(), time);
  EXPECT_EQ(debris.Targets().read, read);
  const ffgl::Viewport viewport{0, 0, kWidth, kHeight};
  ASSERT_EQ(instance.Effect().GlSetUp(viewport), ffgl::kSuccess);
  ASSERT_EQ(instance.Frame(input, 2.0), ffgl::kSuccess);
  EXPECT_EQ(debris.Clock().Frames(), 4u);
  EXPECT_EQ(Living(ReadState(instance.Effect())), 0) << "new targets start cleared";
}

}  // namespace
